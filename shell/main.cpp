// Process entry of vexsim: --help, the module-level set-up, then WinMain.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/module.h"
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
    return WinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWNORMAL);
}
