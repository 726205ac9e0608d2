// panelhub: the main user-interface module that runs the front end inside
// the program's main window: its screens in a window of its own, ending the
// front end with message 0x2003 to the main window (see README.md).
#pragma once

#include "platform/wintypes.h"

// The module's start-up and shutdown, called once by the program.
void PanelhubInit();
void PanelhubTerm();

// The module's entry, looked up by the name "Panelhub_".
extern "C" int Panelhub_(HINSTANCE instance, HWND mainWindow, int screen, int parameter);
using PanelhubEntry = int (*)(HINSTANCE, HWND, int, int);
