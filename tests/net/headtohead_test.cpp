// Eight vexsim processes in one head-to-head game on the loopback address,
// on the real clock, 30 simulated seconds: every machine passes the four
// barriers and shows every other machine's aircraft where its owner logged
// it; one joiner leaves after 15 s and the other seven report "Player Wing
// quit the game" and lose its aircraft. Only these facts are checked: a
// run of several processes is not repeatable byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/net/flaglog.h"
#include "tests/net/vexproc.h"
#include "tests/support/testsupport.h"

namespace {

using flaglog::Positions;
using vexproc::Env;

constexpr int kMachines = 8;
constexpr int kQuitter = 1;

// Head-to-head ids are side-independent: each machine flies its own on
// side 2 and the others' on side 1, so aircraft are keyed without the side.
Positions WithoutSides(const Positions& positions) {
    Positions keyed;
    for (const auto& [key, samples] : positions) keyed[{key.first.substr(key.first.find('/') + 1), key.second}] = samples;
    return keyed;
}

// The one aircraft a machine flies itself.
std::string LocalAircraft(const Positions& positions) {
    for (const auto& [key, samples] : positions)
        if (key.second == "local") return key.first;
    return "";
}

TEST(HeadToHead, EightMachinesFlyOneGameAndOneLeaves) {
    const std::string port = vexproc::FreePortBase(56000);
    std::vector<vextest::TempDir> runs(kMachines);
    const Env common = {{"VEXMANUALCLOCK", "0"}, {"VEXFPSLIMIT", "30"}, {"DEBUG_NETWORK", "NETPOS"},
                        {"VEXCAMPAIGNSEED", "1"}};
    std::vector<pid_t> pids;
    for (int i = 0; i < kMachines; ++i) {
        Env env = common;
        env.push_back({"VEXNETSESSION", i == 0 ? "host:8:4" : "join"});
        env.push_back({"VEXFLIGHTFRAMES", i == kQuitter ? "450" : "900"});
        pids.push_back(vexproc::Start(runs[i], port, env));
    }
    for (pid_t pid : pids) EXPECT_EQ(vexproc::Wait(pid), 0);
    std::vector<std::string> logs;
    std::vector<Positions> seen;
    for (vextest::TempDir& run : runs) {
        logs.push_back(vextest::ReadFile(run.file("VexRuntime.ERR")));
        seen.push_back(WithoutSides(flaglog::PositionsOf(logs.back())));
        const std::string err = vextest::ReadFile(run.file("stderr.txt"));
        EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
        EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    }
    EXPECT_NE(logs[0].find("STATUS: panelhub: network game type 4"), std::string::npos) << logs[0];
    std::vector<std::string> own;
    for (int i = 0; i < kMachines; ++i) {
        for (int barrier = 1; barrier <= 4; ++barrier)
            EXPECT_NE(logs[i].find("STATUS: NetConnection: barrier " + std::to_string(barrier) + " passed"),
                      std::string::npos)
                << "machine " << i << " barrier " << barrier << "\n" << logs[i];
        EXPECT_TRUE(flaglog::NetworkErrors(logs[i]).empty()) << logs[i];
        own.push_back(LocalAircraft(seen[i]));
        ASSERT_FALSE(own.back().empty()) << "machine " << i << "\n" << logs[i];
    }
    // Every machine's aircraft on every other, where its owner logged it.
    double worst = 0;
    for (int viewer = 0; viewer < kMachines; ++viewer)
        for (int owner = 0; owner < kMachines; ++owner) {
            if (owner == viewer) continue;
            EXPECT_TRUE(seen[viewer].count({own[owner], "remote"})) << viewer << " sees no " << own[owner];
            Positions one;
            if (seen[viewer].count({own[owner], "remote"}))
                one[{own[owner], "remote"}] = seen[viewer].at({own[owner], "remote"});
            const std::string what = "machine " + std::to_string(owner) + " on " + std::to_string(viewer);
            // From the first second on: until its owner's first state
            // comes, an aircraft stands where this machine placed it.
            EXPECT_GE(flaglog::ExpectMirrored(one, seen[owner], what.c_str(), 0, &worst, 1000),
                      owner == kQuitter ? 5 : 10)
                << what;
        }
    std::printf("the other machines' aircraft at most %.1f m from their owners' samples\n", worst);
    // The joiner that left: the others tell of it and fly on without its
    // aircraft.
    const std::vector<flaglog::Sample>& last = seen[kQuitter].at({own[kQuitter], "local"});
    for (int i = 0; i < kMachines; ++i) {
        if (i == kQuitter) continue;
        EXPECT_NE(logs[i].find("STATUS: NetConnection: Player Wing quit the game"), std::string::npos)
            << "machine " << i << "\n" << logs[i];
        for (const flaglog::Sample& s : seen[i][{own[kQuitter], "remote"}]) {
            if (s.time > last.back().time + 2000) {
                EXPECT_FALSE(s.alive) << "machine " << i << " at " << s.time;
            }
        }
        EXPECT_NE(logs[i].find("STATUS: FlyWindow: the flight ends"), std::string::npos) << logs[i];
    }
}

}  // namespace
