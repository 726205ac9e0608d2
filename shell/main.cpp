// Process entry of vexsim: the module-level set-up, then WinMain.
#include "platform/devices.h"
#include "platform/module.h"
#include "platform/user.h"
#include "shell/crashrpt.h"
#include "shell/randtab.h"
#include "shell/winmain.h"
#if VEX_HAVE_SDL
#include "platform/sdldev.h"
#endif
#if VEX_HAVE_MUSIC
#include "platform/music.h"
#endif

int main() {
    CrashReportInstall();
    BuildRandomTables();
#if VEX_HAVE_SDL
    platform::devices::SetOpener(platform::sdl::Open);
#endif
#if VEX_HAVE_MUSIC
    platform::devices::SetMusicOpener(platform::music::Open);
#endif
    char commandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
}
