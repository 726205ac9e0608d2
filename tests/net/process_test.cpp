// Two vexsim processes meet in a network session over the loopback
// address, by the Loopback and by the LAN service: one hosts for two
// players, the other joins; both logs show the join, the two call signs, the
// lobby and, after a short flight of the launched game, the leave.
#include <gtest/gtest.h>

#include <string>

#include "tests/net/vexproc.h"
#include "tests/support/testsupport.h"

namespace {

using vexproc::Env;

class TwoProcesses : public testing::Test {
protected:
    pid_t Start(vextest::TempDir& run, const Env& env) {
        // The session is flown, a few frames.
        Env with = env;
        with.push_back({"VEXFLIGHTFRAMES", "30"});
        return vexproc::Start(run, port_, with);
    }
    static int Wait(pid_t pid) { return vexproc::Wait(pid); }
    // Runs a host for two and a joiner with the extra switches; both must
    // show the join, the two call signs, the lobby and the leave.
    void Meet(const Env& extra, const char* service) {
        vextest::TempDir hostRun, joinRun;
        Env host = extra, join = extra;
        host.push_back({"VEXNETSESSION", "host:2"});
        join.push_back({"VEXNETSESSION", "join"});
        const pid_t hostPid = Start(hostRun, host);
        const pid_t joinPid = Start(joinRun, join);
        EXPECT_EQ(Wait(hostPid), 0);
        EXPECT_EQ(Wait(joinPid), 0);
        const std::string hostLog = vextest::ReadFile(hostRun.file("VexRuntime.ERR"));
        const std::string joinLog = vextest::ReadFile(joinRun.file("VexRuntime.ERR"));
        EXPECT_NE(hostLog.find("STATUS: panelhub: network session hosted"), std::string::npos) << hostLog;
        EXPECT_NE(joinLog.find("STATUS: panelhub: network session joined"), std::string::npos) << joinLog;
        // The lobby: the join accepted, a chat line each way, the launch.
        EXPECT_NE(hostLog.find("\"Wing\" (Guest pilot) accepted"), std::string::npos) << hostLog;
        EXPECT_NE(joinLog.find("STATUS: panelhub: join accepted by player"), std::string::npos) << joinLog;
        EXPECT_NE(hostLog.find("chat from \"Wing\": hello from the wing"), std::string::npos) << hostLog;
        EXPECT_NE(joinLog.find("chat from \"Lead\": welcome to the lobby"), std::string::npos) << joinLog;
        EXPECT_NE(hostLog.find("STATUS: panelhub: launched"), std::string::npos) << hostLog;
        EXPECT_NE(joinLog.find("STATUS: panelhub: the host launched"), std::string::npos) << joinLog;
        for (const std::string* log : {&hostLog, &joinLog}) {
            EXPECT_NE(log->find(std::string("STATUS: panelhub: network service ") + service), std::string::npos)
                << *log;
            EXPECT_NE(log->find("STATUS: panelhub: 2 players in the network session"), std::string::npos) << *log;
            EXPECT_NE(log->find("\"Lead\" (Host pilot)"), std::string::npos) << *log;
            EXPECT_NE(log->find("\"Wing\" (Guest pilot)"), std::string::npos) << *log;
            EXPECT_NE(log->find("STATUS: panelhub: left the network session"), std::string::npos) << *log;
            EXPECT_EQ(log->find("Sanitizer"), std::string::npos);
        }
        for (vextest::TempDir* run : {&hostRun, &joinRun}) {
            const std::string err = vextest::ReadFile(run->file("stderr.txt"));
            EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
            EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
        }
    }
    // Ports of this test's own.
    std::string port_ = vexproc::FreePortBase();
};

TEST_F(TwoProcesses, AHostAndAJoinerSeeEachOtherAndLeave) { Meet({}, "Loopback"); }

// The LAN service bound to the loopback address: found by a query to that
// address, as on an interface without a broadcast address.
TEST_F(TwoProcesses, OverTheLanServiceToo) { Meet({{"VEXNETLAN", "127.0.0.1"}}, "LAN"); }

}  // namespace
