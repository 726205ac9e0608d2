// Process entry of vexsim: the module-level set-up, then WinMain.
#include "platform/module.h"
#include "platform/user.h"
#include "shell/progstart.h"
#include "shell/winmain.h"

int main() {
    PrepareProgram();
    char commandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
}
