// Cursor helpers beside SetCursor and LoadCursorA (platform/user.h): the
// cursor last set, the point-in-rectangle test, and the cursors modules
// carry.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wintypes.h"

// The cursor SetCursor last set (null before any).
HCURSOR GetCursor();
// Whether the point lies in the rectangle: left and top inside, right and
// bottom outside.
BOOL PtInRect(const RECT* rect, POINT point);

namespace platform {

// A cursor's picture: width x height (1-32 each) rows of '#' black, 'o'
// white, 'g' green and '.' clear, and the hot spot inside it.
struct CursorImage {
    const char* name;
    int width, height, hotX, hotY;
    const char* const* rows;
};
// A module carries its cursors by exporting this function under
// kCursorTableExport: its pictures, ended by one without a name.
// LoadCursorA (module, name) finds them by name, letter case aside.
using CursorTable = const CursorImage* (*)();
constexpr const char* kCursorTableExport = "VexCursorTable";

// The picture of a cursor LoadCursorA gave (a module's, or the system's
// arrow); null for anything else.
const CursorImage* CursorImageOf(HCURSOR cursor);

// A picture as 0xAARRGGBB pixels, row by row: black, white, green
// (0xff00ff00) and clear (0) for '#', 'o', 'g' and '.'.
std::vector<uint32_t> CursorPixels(const CursorImage& image);

}  // namespace platform
