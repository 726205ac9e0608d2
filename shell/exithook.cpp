#include "shell/exithook.h"

#include <unistd.h>

#include <cstdio>

#include "outside/corekit/corekit.h"
#include "platform/user.h"

const char* ExitCaption(int status) {
    switch (status) {
    case 2:
        return "Assertion failed";
    case 3:
        return "Debug fatal exit";
    case 4:
        return "Insufficient core";
    default:
        return "Unknown exit code";
    }
}

extern "C" {

void QX_Startup() {}

void QX_Shutdown() {}

void QX_ExitFunction(int status, const char* text) {
    if (status != 0)
        MessageBoxA(nullptr, text ? text : "", ExitCaption(status), MB_TOPMOST | MB_SETFOREGROUND | MB_ICONERROR);
    debug("Th-th-that's all folks!\n");
    if (status != 0) {
        // The process ends here, wherever it failed: the static objects'
        // destructors would tear down world state that is half built or
        // still in use (a traffic control reading its freed air base), so
        // they do not run. The log is written through at every line.
        std::fflush(nullptr);
        _exit(status);
    }
    PostQuitMessage(0);
}

}  // extern "C"
