// Two vexsim processes meet in a network session over the loopback
// address: one hosts for two players, the other joins; both logs show the
// join, the two call signs and the leave.
#include <gtest/gtest.h>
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
             {"VEXPANELWND", "VEXFLYWINDOW", "VEXINPUT", "VEXSOUNDWAV", "DISPLAY", "WAYLAND_DISPLAY"})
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
    // Ports of this test's own.
    std::string port_ = std::to_string(36000 + (getpid() % 3000) * 8);
};

TEST_F(TwoProcesses, AHostAndAJoinerSeeEachOtherAndLeave) {
    vextest::TempDir hostRun, joinRun;
    const pid_t host = Start(hostRun, {{"VEXNETSESSION", "host:2"}});
    const pid_t joiner = Start(joinRun, {{"VEXNETSESSION", "join"}});
    EXPECT_EQ(Wait(host), 0);
    EXPECT_EQ(Wait(joiner), 0);
    const std::string hostLog = vextest::ReadFile(hostRun.file("VexRuntime.ERR"));
    const std::string joinLog = vextest::ReadFile(joinRun.file("VexRuntime.ERR"));
    EXPECT_NE(hostLog.find("STATUS: panelhub: network session hosted"), std::string::npos) << hostLog;
    EXPECT_NE(joinLog.find("STATUS: panelhub: network session joined"), std::string::npos) << joinLog;
    for (const std::string* log : {&hostLog, &joinLog}) {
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

}  // namespace
