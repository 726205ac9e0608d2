// Two vexsim processes meet in a network session over the loopback
// address, by the Loopback and by the LAN service: one hosts for two
// players, the other joins; both logs show the join, the two call signs and
// the leave.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/testsupport.h"

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// True when a UDP socket can take the port on 127.0.0.1 now.
bool PortFree(int port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    close(fd);
    return free;
}

// The first base from this process's own whose eight ports are all free,
// so that no other run's session sits where the joiner looks.
std::string FreePortBase() {
    for (int base = 36000 + (getpid() % 2000) * 8; base < 65000; base += 8) {
        bool free = true;
        for (int port = base; port < base + 8 && free; ++port) free = PortFree(port);
        if (free) return std::to_string(base);
    }
    return "36000";
}

class TwoProcesses : public testing::Test {
protected:
    pid_t Start(vextest::TempDir& run, const Env& env) {
        const std::string program = vextest::BuildDir() + "/bin/vexsim";
        const std::string runtime = run.file("runtime");
        mkdir(runtime.c_str(), 0700);
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid != 0) return pid;
        if (chdir(run.path().c_str()) != 0) _exit(90);
        for (const char* name :
             {"VEXPANELWND", "VEXFLYWINDOW", "VEXINPUT", "VEXSOUNDWAV", "VEXNETLAN", "DISPLAY", "WAYLAND_DISPLAY"})
            unsetenv(name);
        const Env common = {
            {"VEXHEADLESS", "1"},
            {"VEXDATA", vextest::DataSet()},
            {"VEXSETTINGS", run.file("vexsettings.ini")},
            {"VEXREGISTRY", run.file("registry.ini")},
            {"VEXOBJECTS", "vexnet" + std::to_string(getpid()) + run.path().substr(run.path().size() - 4)},
            {"XDG_RUNTIME_DIR", runtime},
            {"VEXPANELHUB", "0"},
            {"VEXMANUALCLOCK", "1"},
            {"VEXNETPORT", port_}};
        for (const Env* list : {&common, &env})
            for (const auto& [name, value] : *list) setenv(name.c_str(), value.c_str(), 1);
        const std::string out = run.file("stderr.txt");
        if (!freopen(out.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0) _exit(91);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(92);
    }
    static int Wait(pid_t pid) {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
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
    std::string port_ = FreePortBase();
};

TEST_F(TwoProcesses, AHostAndAJoinerSeeEachOtherAndLeave) { Meet({}, "Loopback"); }

// The LAN service bound to the loopback address: found by a query to that
// address, as on an interface without a broadcast address.
TEST_F(TwoProcesses, OverTheLanServiceToo) { Meet({{"VEXNETLAN", "127.0.0.1"}}, "LAN"); }

}  // namespace
