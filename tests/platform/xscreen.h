// What the SDL device tests ask the X server directly, kept apart from the
// Windows names (Xlib's macros clash with them).
#pragma once

#include <cstdint>
#include <vector>

namespace xscreen {

// Waits up to seconds for the server of DISPLAY to take a connection.
bool WaitReady(int seconds);
// The window's pixels as 0x00RRGGBB, top row first; empty when it cannot.
std::vector<uint32_t> Pixels(unsigned long window, int width, int height);
// What a window manager sends when the user closes the window.
void AskToClose(unsigned long window);

}  // namespace xscreen
