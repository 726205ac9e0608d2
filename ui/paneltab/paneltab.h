// paneltab: the front end's options window with its five tabs (system,
// graphics, player preferences, keyboard remap, theatre set-up).
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

// Runs the options window, owned by owner, showing initialTab (0-4) first,
// and returns when it closes: 0 by button 50002 or the system close command
// (and when the window cannot open), 1 by button 50003.
extern "C" int Paneltab(HINSTANCE instance, HWND owner, int initialTab);
extern "C" int32_t PaneltabReference;
