// Per-type resource handlers, bitmap resources as DIB sections, and lookup
// of the program's own exported functions by name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/addr32.h"
#include "platform/gdi.h"
#include "platform/wintypes.h"
#include "shell/resource.h"

// Set a type's load handler (the completion of typed load requests) or
// unload handler, keeping the other one.
bool ResSetTypeLoadHandler(uint32_t type, ResHandler handler);
bool ResSetTypeHandler(uint32_t type, ResUnloadHandler handler);
ResHandler ResTypeLoadHandler(uint32_t type);

// A bitmap resource as it stands in its data, pointers relocated.
struct BitmapResource {
    int32_t bitsPerPixel;
    int32_t mustBeZero;
    int32_t width;
    int32_t height;  // positive: bottom-up rows
    int32_t unused;
    Addr32<uint8_t> colours;  // red, green, blue per colour
    int32_t colourCount;
    Addr32<uint8_t> pixels;
    int32_t pixelBytes;
};
static_assert(sizeof(BitmapResource) == 36);
static_assert(offsetof(BitmapResource, colours) == 20 && offsetof(BitmapResource, pixels) == 28);

// Makes a DIB section from a bitmap resource (and a palette of its colours
// when palette is given; the information header to header when given).
// False, with nothing left behind, for a record whose sizes do not fit:
// at most 256 colours (2^bits for 8 bits and less) and no more pixel bytes
// than the section holds.
bool DibFromBitmapResource(const BitmapResource* record, HBITMAP* bitmap, HPALETTE* palette,
                           BITMAPINFOHEADER* header);

// The program's exported function name, or null. One trailing "_" is cut
// off in the caller's string first.
FARPROC FindProgramFunction(char* name);
