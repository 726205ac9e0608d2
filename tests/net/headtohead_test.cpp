// Head-to-head flown by eight vexsim processes on the loopback address, on
// the real clock: every machine passes the barriers and shows all eight
// aircraft, its own where the owner logs it; one joiner leaves its flight
// early (Escape) and its aircraft is killed on the seven others with
// "Player Wing quit the game". Only these facts are checked: a run of many
// processes is not repeatable byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/net/vexproc.h"
#include "tests/support/testsupport.h"

namespace {

using vexproc::Env;

constexpr int kMachines = 8;

struct Seen {
    int time = 0;  // game ms
    bool local = false, alive = false;
    double x = 0, y = 0, z = 0;
};
// Game second -> flight group number -> the aircraft as the machine shows it.
using Sky = std::map<int, std::map<int, Seen>>;

Sky SkyOf(const std::string& log) {
    static const std::regex line("^NETPOS: (\\d+) ms \\d+/1/(\\d+)/0 (local|remote) (alive|dead) (\\S+) (\\S+) (\\S+)$");
    Sky sky;
    for (const std::string& text : vextest::Lines(log)) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        const int time = std::stoi(m[1]);
        sky[time / 1000][std::stoi(m[2])] = {time, m[3] == "local", m[4] == "alive", std::stod(m[5]), std::stod(m[6]),
                                             std::stod(m[7])};
    }
    return sky;
}

std::string Script(vextest::TempDir& run, int escapeAtMs) {
    const std::string path = run.file("escape.txt");
    vextest::WriteFile(path, std::to_string(escapeAtMs) + " key 1 down\n" + std::to_string(escapeAtMs + 100) +
                                 " key 1 up\n");
    return path;
}

TEST(HeadToHead, EightMachinesFlyTogetherAndOneLeaves) {
    const std::string port = vexproc::FreePortBase(52000);
    std::vector<vextest::TempDir> runs(kMachines);
    std::vector<pid_t> pids;
    constexpr int kQuitter = kMachines - 1;
    for (int i = 0; i < kMachines; ++i) {
        // Everyone leaves by Escape at a time of the run's clock; the
        // frames only bound a run that went wrong.
        const int escape = i == kQuitter ? 28000 : 42000;
        const Env env = {{"VEXMANUALCLOCK", "0"},
                         {"VEXFPSLIMIT", "30"},
                         {"VEXFLIGHTFRAMES", "3000"},
                         {"DEBUG_NETWORK", "NETPOS"},
                         {"VEXINPUT", Script(runs[i], escape)},
                         {"VEXNETSESSION", i == 0 ? "host:8:4" : "join"}};
        pids.push_back(vexproc::Start(runs[i], port, env));
    }
    for (const pid_t pid : pids) EXPECT_EQ(vexproc::Wait(pid), 0);
    std::vector<std::string> logs;
    for (vextest::TempDir& run : runs) {
        logs.push_back(vextest::ReadFile(run.file("VexRuntime.ERR")));
        const std::string err = vextest::ReadFile(run.file("stderr.txt"));
        EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    }

    std::set<int> numbers;
    std::vector<Sky> skies;
    std::vector<int> own(kMachines, -1);  // each machine's own flight
    for (int i = 0; i < kMachines; ++i) {
        const std::string& log = logs[i];
        EXPECT_NE(log.find("STATUS: panelhub: network game type 4, seed"), std::string::npos) << log;
        std::smatch m;
        if (std::regex_search(log, m, std::regex("network game type 4, seed -?\\d+: player (\\d) of 8")))
            numbers.insert(std::stoi(m[1]));
        for (int barrier = 1; barrier <= 4; ++barrier)
            EXPECT_NE(log.find("STATUS: NetConnection: barrier " + std::to_string(barrier) + " passed"),
                      std::string::npos)
                << i << "\n" << log;
        EXPECT_EQ(log.find("--NETWORK ERROR--"), std::string::npos) << log;
        skies.push_back(SkyOf(log));
        for (const auto& [second, aircraft] : skies.back())
            for (const auto& [group, seen] : aircraft)
                if (seen.local) own[i] = group;
    }
    EXPECT_EQ(numbers.size(), size_t(kMachines)) << "every machine its own player number";

    // At 10 s every machine shows all eight aircraft flying, one its own,
    // each within reach of where its owner shows it then.
    constexpr int kSecond = 10;
    for (int i = 0; i < kMachines; ++i) {
        ASSERT_TRUE(skies[i].count(kSecond)) << logs[i];
        const auto& aircraft = skies[i].at(kSecond);
        EXPECT_EQ(aircraft.size(), size_t(kMachines)) << i;
        int locals = 0;
        for (const auto& [group, seen] : aircraft) {
            EXPECT_TRUE(seen.alive) << i << ": " << group;
            locals += seen.local;
            for (int owner = 0; owner < kMachines; ++owner) {
                if (owner == i || own[owner] != group || !skies[owner].count(kSecond)) continue;
                const Seen& real = skies[owner].at(kSecond).at(group);
                const double apart = std::hypot(std::hypot(seen.x - real.x, seen.y - real.y), seen.z - real.z);
                // 3 m, and two frames' flight and the samples' time apart
                // at the head-to-head's 250 m/s at most.
                const double tolerance = 3.0 + 0.25 * (2000.0 / 30 + std::abs(seen.time - real.time));
                EXPECT_LT(apart, tolerance) << "machine " << i << ", aircraft " << group << " at " << seen.time
                                            << " ms, its owner's sample at " << real.time;
            }
        }
        EXPECT_EQ(locals, 1) << i;
    }

    // The quitter's aircraft is killed on the seven others.
    ASSERT_GE(own[kQuitter], 0);
    for (int i = 0; i < kMachines; ++i) {
        if (i == kQuitter) continue;
        EXPECT_NE(logs[i].find("STATUS: NetConnection: Player Wing quit the game"), std::string::npos) << logs[i];
        EXPECT_TRUE(std::regex_search(logs[i], std::regex("STATUS: Kill at [0-9.]+ s: player aircraft " +
                                                          std::to_string(own[kQuitter]) + "/0 ")))
            << i << "\n" << logs[i];
    }
}

}  // namespace
