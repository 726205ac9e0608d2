// panelhub: the main user-interface module that runs the front end inside
// the program's main window. This build is the headless host: it runs no
// screens and ends every front end with the next code of its script (see
// README.md), posted to the main window as message 0x2003.
#pragma once

#include "platform/wintypes.h"

// Reads the script (environment variable VEXPANELHUB) and starts at its
// first code.
void PanelhubInit();
void PanelhubTerm();

// The module's entry, looked up by the name "Panelhub_".
extern "C" int Panelhub_(HINSTANCE instance, HWND mainWindow, int screen, int parameter);
using PanelhubEntry = int (*)(HINSTANCE, HWND, int, int);
