/*
 * Remembers whether the movie system is open and otherwise stubs playback out: starting a movie
 * logs its file name and returns -1 whatever the open flag says, and messages get 0.
 */
#include "outside/video/video.h"

#include "outside/corekit/corekit.h"

namespace {
bool g_open = false;
}

void Movie_SysOpen() { g_open = true; }

void Movie_SysClose() { g_open = false; }

bool Movie_SysIsOpen() { return g_open; }

int Movie_Init(HWND, const char* fileName, int, int, int, int) {
    debug("WARNING: Movie_Init: no movie playback in this build (%s)\n", fileName ? fileName : "(none)");
    return -1;
}

void Movie_Play() {}
void Movie_Stop() {}
void Movie_Pause() {}
void Movie_Rewind() {}
void Movie_Paint() {}
void Movie_Term() {}
void Movie_PaletteChanged(int) {}

LRESULT Movie_HandleMessage(WPARAM, LPARAM) { return 0; }
