// vexsim processes of a network test: each in its own run folder, on this
// test's own ports of the loopback address, headless, its log in the run
// folder's VexRuntime.ERR and its output in stderr.txt.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/testsupport.h"

namespace vexproc {

using Env = std::vector<std::pair<std::string, std::string>>;

// True when a UDP socket can take the port on 127.0.0.1 now.
inline bool PortFree(int port) {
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
inline std::string FreePortBase(int from = 36000) {
    for (int base = from + (getpid() % 2000) * 8; base < 65000; base += 8) {
        bool free = true;
        for (int port = base; port < base + 8 && free; ++port) free = PortFree(port);
        if (free) return std::to_string(base);
    }
    return std::to_string(from);
}

// Starts vexsim with the phase script "0" on the manual clock (env may set
// VEXMANUALCLOCK to "0" for the real one) and the extra switches.
inline pid_t Start(vextest::TempDir& run, const std::string& port, const Env& env) {
    const std::string program = vextest::BuildDir() + "/bin/vexsim";
    const std::string runtime = run.file("runtime");
    mkdir(runtime.c_str(), 0700);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(run.path().c_str()) != 0) _exit(90);
    for (const char* name : {"VEXPANELWND", "VEXFLYWINDOW", "VEXINPUT", "VEXSOUNDWAV", "VEXNETLAN", "DISPLAY",
                             "WAYLAND_DISPLAY", "VEXCHEATS", "DEBUG_NETWORK", "VEXFLIGHTFRAMES", "VEXSHOTFRAMES",
                             "VEXTESTMISSION", "VEXNETFAULTS"})
        unsetenv(name);
    const Env common = {
        {"VEXHEADLESS", "1"},
        {"VEXDATA", vextest::DataSet()},
        {"VEXSETTINGS", run.file("vexsettings.ini")},
        {"VEXREGISTRY", run.file("registry.ini")},
        {"VEXOBJECTS", "vexnet" + std::to_string(getpid()) + run.path().substr(run.path().size() - 4)},
        {"XDG_RUNTIME_DIR", runtime},
        {"VEXPANELHUB", "0"},
        {"VEXUIMODULE", "PHASEHUB.DLL"},
        {"VEXMANUALCLOCK", "1"},
        {"VEXNETPORT", port}};
    for (const Env* list : {&common, &env})
        for (const auto& [name, value] : *list) {
            if (name == "VEXMANUALCLOCK" && value == "0")
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
    const std::string out = run.file("stderr.txt");
    if (!freopen(out.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0) _exit(91);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(92);
}

// The exit code, 128 + the signal for a killed process.
inline int Wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace vexproc
