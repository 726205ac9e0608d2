// paneltab: the front end's options window with its five tabs. First form:
// the entry and its reference word; the window comes with the options tabs.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

// Runs the options window and returns when it closes: 0, nothing changed
// (the window does not open yet).
extern "C" int Paneltab(HINSTANCE instance, HWND owner, int initialTab);
extern "C" int32_t PaneltabReference;
