// What a program linked as vexsim sets up before WinMain: the crash report,
// the random tables, and the real devices and music where the program links
// them (VEX_HAVE_SDL, VEX_HAVE_MUSIC, set by vex_program in CMake).
#pragma once

#include "platform/devices.h"
#include "shell/crashrpt.h"
#include "shell/randtab.h"
#if VEX_HAVE_SDL
#include "platform/sdldev.h"
#endif
#if VEX_HAVE_MUSIC
#include "platform/music.h"
#endif

inline void PrepareProgram() {
    CrashReportInstall();
    BuildRandomTables();
#if VEX_HAVE_SDL
    platform::devices::SetOpener(platform::sdl::Open);
#endif
#if VEX_HAVE_MUSIC
    platform::devices::SetMusicOpener(platform::music::Open);
#endif
}
