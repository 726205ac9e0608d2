// vexsim's front end with its real host (no phase script): the title goes
// on to the menu, a screen that is not installed is refused with its
// message, and exit answered Yes ends the program.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/testsupport.h"

namespace {

int RunVexsim(vextest::TempDir& run, const std::string& script) {
    const std::string program = vextest::BuildDir() + "/bin/vexsim";
    const std::string runtime = run.file("runtime");
    mkdir(runtime.c_str(), 0700);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(run.path().c_str()) != 0) _exit(90);
        for (const char* name : {"VEXPANELHUB", "VEXPANELWND", "VEXFLYWINDOW", "VEXNETSESSION", "VEXSOUNDWAV", "DISPLAY",
                                 "WAYLAND_DISPLAY", "VEXMSGBOX"})
            unsetenv(name);
        setenv("VEXHEADLESS", "1", 1);
        setenv("VEXMANUALCLOCK", "1", 1);
        setenv("VEXDATA", vextest::DataSet().c_str(), 1);
        setenv("VEXSETTINGS", run.file("vexsettings.ini").c_str(), 1);
        setenv("VEXREGISTRY", run.file("registry.ini").c_str(), 1);
        setenv("VEXOBJECTS", ("vexmenu" + std::to_string(getpid())).c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("VEXINPUT", script.c_str(), 1);
        const std::string out = run.file("stderr.txt");
        if (!freopen(out.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0) _exit(91);
        alarm(120);  // a front end that never ends is a failure, not a hang
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(92);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

size_t At(const std::string& log, const std::string& line) { return log.find(line); }

TEST(FrontEndHost, TheMenuScriptRefusesAMissingScreenAndExits) {
    vextest::TempDir run;
    EXPECT_EQ(RunVexsim(run, vextest::SourceDir() + "/data/input/menu.txt"), 0);
    const std::string log = vextest::ReadFile(run.file("VexRuntime.ERR"));
    const size_t menu = At(log, "STATUS: input script: control 1101 is there with its text");
    const size_t refused = At(log, "MessageBoxA \"vexsim\": \"This screen is not installed.\"");
    const size_t asked = At(log, "MessageBoxA \"vexsim\": \"Leave vexsim?\" (flags 0x4) -> IDYES");
    const size_t ended = At(log, "STATUS: panelhub: front end ends with code 0");
    const size_t main = At(log, "STATUS: Front end: end with code 0");
    ASSERT_NE(menu, std::string::npos) << log;
    ASSERT_NE(refused, std::string::npos) << log;
    ASSERT_NE(asked, std::string::npos) << log;
    ASSERT_NE(ended, std::string::npos) << log;
    ASSERT_NE(main, std::string::npos) << log;
    EXPECT_LT(menu, refused);
    EXPECT_LT(refused, asked);
    EXPECT_LT(asked, ended);
    EXPECT_LT(ended, main);  // 0x2003 comes after the window is gone
    EXPECT_EQ(At(log, "ERROR"), std::string::npos) << log;
}

}  // namespace
