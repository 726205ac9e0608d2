// Process entry of vexsim: the module-level set-up, then WinMain.
#include "platform/module.h"
#include "platform/user.h"
#include "shell/crashrpt.h"
#include "shell/randtab.h"
#include "shell/winmain.h"

int main() {
    CrashReportInstall();
    BuildRandomTables();
    char commandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
}
