// Process entry of vexsim: --help, the module-level set-up, then WinMain.
#include <sysexits.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "outside/corekit/corekit.h"
#include "platform/module.h"
#include "platform/signals.h"
#include "platform/user.h"
#include "shell/progstart.h"
#include "shell/switches.h"
#include "shell/winmain.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            switches::PrintUsage(stdout, "vexsim");
            return 0;
        }
    }
    // The rest is WinMain's command line, which it does not read.
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    PrepareProgram();
    platform::QuitOnSignals();
    int code = WinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWNORMAL);
    // A run that ended on a signal, or whose log lost lines, says so in its
    // status (after the normal shutdown): 128 + the signal, as a shell
    // shows a process the signal ended; EX_IOERR for the log.
    if (code == 0 && platform::QuitSignal()) code = 128 + platform::QuitSignal();
    if (code == 0 && debug_write_failed()) code = EX_IOERR;
    return code;
}
