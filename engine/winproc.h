// The window procedure of the window the engine makes for itself when a
// display device is opened without one: no cursor over it, Esc closes it,
// and its destruction ends the message loop.
#pragma once

#include "platform/user.h"

LRESULT CALLBACK EngineWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
