// The front end's real host (see README.md).
#pragma once

#include "platform/wintypes.h"

// Runs the front end from the screen until its window closes, then posts
// 0x2003 with the exit code to the main window.
int PanelhubRunFrontEnd(HINSTANCE instance, HWND mainWindow, int screen, int parameter);
