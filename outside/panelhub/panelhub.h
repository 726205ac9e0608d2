// panelhub: the main user-interface module that runs the front end inside
// the program's main window: its screens in a window of its own, or, while
// the phase script VEXPANELHUB is set, no screens, each front end ending with
// the next code of the script (see README.md). Either ends the front end
// with message 0x2003 to the main window.
#pragma once

#include "platform/wintypes.h"

// Reads the script (environment variable VEXPANELHUB) and starts at its
// first code.
void PanelhubInit();
void PanelhubTerm();

// The module's entry, looked up by the name "Panelhub_".
extern "C" int Panelhub_(HINSTANCE instance, HWND mainWindow, int screen, int parameter);
using PanelhubEntry = int (*)(HINSTANCE, HWND, int, int);
