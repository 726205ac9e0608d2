// What the SDL device tests ask the X server directly, kept apart from the
// Windows names (Xlib's macros clash with them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xscreen {

// An X server of the test program's own (Xvfb) with a screen of the given
// size ("1024x768x24"), for the rest of the program: DISPLAY names it once
// this is true. False when Xvfb is not installed or takes no connection.
// The first call decides; later calls give its answer.
bool StartServer(const std::string& screen);

// Waits up to seconds for the server of DISPLAY to take a connection.
bool WaitReady(int seconds);
// The window's pixels as 0x00RRGGBB, top row first; empty when it cannot.
std::vector<uint32_t> Pixels(unsigned long window, int width, int height);
// What a window manager sends when the user closes the window.
void AskToClose(unsigned long window);

// A top-level window of that name, 0 when there is none.
unsigned long FindWindow(const char* name);
// Where a window is on the screen, and its size and the screen's.
struct Place {
    int x = 0, y = 0, width = 0, height = 0;
    int screenWidth = 0, screenHeight = 0;
};
bool PlaceOf(unsigned long window, Place* place);

}  // namespace xscreen
