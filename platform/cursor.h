// Two cursor helpers beside SetCursor and LoadCursorA (platform/user.h):
// the cursor last set, and the point-in-rectangle test.
#pragma once

#include "platform/wintypes.h"

// The cursor SetCursor last set (null before any).
HCURSOR GetCursor();
// Whether the point lies in the rectangle: left and top inside, right and
// bottom outside.
BOOL PtInRect(const RECT* rect, POINT point);
