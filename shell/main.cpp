// Process entry of vexsim: the module-level set-up, then WinMain.
#include <sysexits.h>

#include "outside/corekit/corekit.h"
#include "platform/module.h"
#include "platform/signals.h"
#include "platform/user.h"
#include "shell/progstart.h"
#include "shell/winmain.h"

int main() {
    PrepareProgram();
    platform::QuitOnSignals();
    char commandLine[] = "";
    int code = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
    // A run that ended on a signal, or whose log lost lines, says so in its
    // status (after the normal shutdown): 128 + the signal, as a shell
    // shows a process the signal ended; EX_IOERR for the log.
    if (code == 0 && platform::QuitSignal()) code = 128 + platform::QuitSignal();
    if (code == 0 && debug_write_failed()) code = EX_IOERR;
    return code;
}
