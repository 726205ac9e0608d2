// The flag game's logs as the two-process tests read them: the NETPOS
// samples of every aircraft, the kills, and the other machine's aircraft
// compared with its owner's own samples.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/net/vexproc.h"
#include "tests/support/testsupport.h"

namespace flaglog {

using vexproc::Env;

// The log's network errors, less a joiner's asking before its host listens
// (on a loaded machine the host starts late; the joiner asks again).
inline std::vector<std::string> NetworkErrors(const std::string& log) {
    std::vector<std::string> errors;
    for (size_t at = log.find("--NETWORK ERROR--"); at != std::string::npos;
         at = log.find("--NETWORK ERROR--", at + 1)) {
        const std::string line = log.substr(at, log.find('\n', at) - at);
        if (line.find("mplink5: no host answers on port") == std::string::npos) errors.push_back(line);
    }
    return errors;
}

struct Sample {
    int time = 0;  // game ms
    bool alive = false;
    double x = 0, y = 0, z = 0;
};
// By aircraft id and "local" or "remote".
using Positions = std::map<std::pair<std::string, std::string>, std::vector<Sample>>;

inline Positions PositionsOf(const std::string& log) {
    static const std::regex line("^NETPOS: (\\d+) ms (\\S+) (local|remote) (alive|dead) (\\S+) (\\S+) (\\S+)$");
    Positions positions;
    for (const std::string& text : vextest::Lines(log)) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        positions[{m[2], m[3]}].push_back(
            {std::stoi(m[1]), m[4] == "alive", std::stod(m[5]), std::stod(m[6]), std::stod(m[7])});
    }
    return positions;
}

inline double Distance(const Sample& a, const Sample& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Every remote aircraft of the viewer's log, while alive on both machines
// and not just back in play, lies within 3 m plus two frames' flight (and
// the flight of the two samples' time apart and of a link's delay) of its
// owner's own sample, from fromMs on; worst takes the largest distance seen.
// Returns how many samples were compared.
inline int ExpectMirrored(const Positions& viewer, const Positions& owner, const char* what, double delayMs = 0,
                          double* worst = nullptr, int fromMs = 0) {
    constexpr double kFrameMs = 1000.0 / 30;
    int compared = 0;
    for (const auto& [key, samples] : viewer) {
        if (key.second != "remote") continue;
        const auto own = owner.find({key.first, "local"});
        if (own == owner.end()) continue;  // the owner is a third machine
        const std::vector<Sample>& truth = own->second;
        int backAt = -100000;  // the last time it came back into play here
        for (size_t i = 0; i < samples.size(); ++i) {
            const Sample& seen = samples[i];
            if (i > 0 && seen.alive && !samples[i - 1].alive) backAt = seen.time;
            if (!seen.alive || seen.time - backAt < 2000 || seen.time < fromMs) continue;
            size_t k = 0;
            for (size_t j = 1; j < truth.size(); ++j)
                if (std::abs(truth[j].time - seen.time) < std::abs(truth[k].time - seen.time)) k = j;
            const Sample& real = truth[k];
            if (!real.alive || std::abs(real.time - seen.time) > 500) continue;
            const Sample& next = truth[k + 1 < truth.size() ? k + 1 : k];
            const Sample& last = truth[k > 0 ? k - 1 : k];
            const bool around = next.alive && last.alive && next.time > last.time;
            if (!around) continue;
            const double speed = Distance(next, last) / (next.time - last.time);  // m a ms
            const double tolerance = 3.0 + speed * (2 * kFrameMs + delayMs + std::abs(real.time - seen.time));
            if (worst) *worst = std::max(*worst, Distance(seen, real));
            EXPECT_LE(Distance(seen, real), tolerance)
                << what << ": " << key.first << " at " << seen.time << " ms, its owner's sample at " << real.time;
            ++compared;
        }
    }
    return compared;
}

// The game ms of the first "Kill at" line of the aircraft, -1 without one.
inline int KillTime(const std::string& log, const std::string& victim) {
    static const std::regex line("^STATUS: Kill at ([0-9.]+) s: player aircraft (.*)$");
    for (const std::string& text : vextest::Lines(log)) {
        std::smatch m;
        if (std::regex_match(text, m, line) && m[2].str().find(victim) != std::string::npos)
            return static_cast<int>(std::lround(std::stod(m[1]) * 1000));
    }
    return -1;
}

// The first time the aircraft is alive again in this log after being dead
// past the kill; -1 when it never is.
inline int BackInPlay(const std::vector<Sample>& samples, int killedAt) {
    bool dead = false;
    for (const Sample& s : samples) {
        if (s.time < killedAt) continue;
        if (!s.alive) dead = true;
        else if (dead) return s.time;
    }
    return -1;
}

// Two vexsim processes fly the flag game to its end over the link the
// switches give (the fault injector's); delayMs is its longest delay.
// The two machines' logs, the game flown and checked but for how it ended,
// which the caller checks.
struct Flown {
    std::string hostLog, joinLog;
};

inline Flown FlyTheFlagGame(const std::string& port, const Env& link, double delayMs) {
    vextest::TempDir hostRun, joinRun;
    const std::string input = vextest::DataSet() + "/input/";
    // The real clock at 30 frames a second; the frames only bound a run
    // that went wrong.
    Env common = {{"VEXMANUALCLOCK", "0"}, {"VEXFPSLIMIT", "30"}, {"VEXFLIGHTFRAMES", "3000"},
                  {"DEBUG_NETWORK", "NETPOS"}, {"VEXCAMPAIGNSEED", "1"}};
    common.insert(common.end(), link.begin(), link.end());
    Env host = common, join = common;
    host.insert(host.end(), {{"VEXNETSESSION", "host:2"}, {"VEXCHEATS", "1"}, {"VEXINPUT", input + "flaghost.txt"}});
    join.insert(join.end(), {{"VEXNETSESSION", "join"}, {"VEXINPUT", input + "flagwing.txt"}});
    const pid_t hostPid = vexproc::Start(hostRun, port, host);
    const pid_t joinPid = vexproc::Start(joinRun, port, join);
    EXPECT_EQ(vexproc::Wait(hostPid), 0);
    EXPECT_EQ(vexproc::Wait(joinPid), 0);
    Flown flown{vextest::ReadFile(hostRun.file("VexRuntime.ERR")), vextest::ReadFile(joinRun.file("VexRuntime.ERR"))};
    const std::string& hostLog = flown.hostLog;
    const std::string& joinLog = flown.joinLog;
    for (vextest::TempDir* run : {&hostRun, &joinRun}) {
        const std::string err = vextest::ReadFile(run->file("stderr.txt"));
        EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
        EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    }

    // The launch: the seed, the flag game, the players on alternate sides.
    EXPECT_NE(hostLog.find("STATUS: panelhub: seed "), std::string::npos) << hostLog;
    EXPECT_NE(hostLog.find("STATUS: panelhub: network game type 5, seed"), std::string::npos) << hostLog;
    EXPECT_NE(hostLog.find(": player 0 of 2 on side 2"), std::string::npos) << hostLog;
    EXPECT_NE(joinLog.find(": player 1 of 2 on side 1"), std::string::npos) << joinLog;
    for (const std::string* log : {&hostLog, &joinLog}) {
        for (int barrier = 1; barrier <= 4; ++barrier)
            EXPECT_NE(log->find("STATUS: NetConnection: barrier " + std::to_string(barrier) + " passed"),
                      std::string::npos)
                << barrier << "\n" << *log;
        EXPECT_TRUE(NetworkErrors(*log).empty()) << *log;
        EXPECT_EQ(log->find("Network syncronization failed"), std::string::npos) << *log;
    }

    // Each machine's own aircraft where the other shows it.
    const Positions hostSees = PositionsOf(hostLog), joinSees = PositionsOf(joinLog);
    EXPECT_TRUE(hostSees.count({"2/1/0/0", "local"}) && hostSees.count({"1/1/0/0", "remote"})) << hostLog;
    EXPECT_TRUE(joinSees.count({"1/1/0/0", "local"}) && joinSees.count({"2/1/0/0", "remote"})) << joinLog;
    if (!hostSees.count({"1/1/0/0", "remote"}) || !joinSees.count({"1/1/0/0", "local"})) return flown;
    double worst = 0;
    EXPECT_GE(ExpectMirrored(hostSees, joinSees, "on the host", delayMs, &worst), 20);
    EXPECT_GE(ExpectMirrored(joinSees, hostSees, "on the joiner", delayMs, &worst), 20);
    std::printf("the other machine's aircraft at most %.1f m from its owner's samples\n", worst);

    // The joiner's dive: a kill on both machines, and 10 s later its
    // aircraft flies again on both.
    const int killed = KillTime(joinLog, "of side 1, a crash");
    EXPECT_GT(killed, 0) << joinLog;
    const int killedThere = KillTime(hostLog, "of side 1, a crash");
    EXPECT_GT(killedThere, 0) << hostLog;
    if (killed <= 0 || killedThere <= 0) return flown;
    for (const auto& [positions, killedAt, what] :
         {std::tuple{&joinSees, killed, "the joiner"}, std::tuple{&hostSees, killedThere, "the host"}}) {
        const auto& samples = positions->at({"1/1/0/0", positions == &joinSees ? "local" : "remote"});
        const int back = BackInPlay(samples, killedAt);
        EXPECT_GE(back, killedAt + 10000 - 50) << what;
        EXPECT_LE(back, killedAt + 12000) << what;
        // Back in the air, not at the wreck.
        for (const Sample& s : samples) {
            if (s.time == back) {
                EXPECT_GT(s.z, 200.0) << what;
            }
        }
    }
    for (const std::string* log : {&hostLog, &joinLog})
        EXPECT_NE(log->find("STATUS: panelhub: left the network session"), std::string::npos) << *log;
    return flown;
}

}  // namespace flaglog
