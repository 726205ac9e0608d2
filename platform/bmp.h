// BMP files of pixel memory: the one writer behind screenshots, frame
// dumps and golden images.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi.h"

namespace platform {

// Pixels as they lie in memory, top row first.
struct Picture {
    int width = 0, height = 0;
    int bits = 0;   // 8 (palette indices), 16 or 32
    int pitch = 0;  // bytes from one row to the next
    const BYTE* pixels = nullptr;
    DWORD masks[3] = {};  // red, green, blue of 16 and 32 bits
    bool hasPalette = false;
    PALETTEENTRY palette[256] = {};  // 8 bits; a grey ramp without one
};

// BITMAPFILEHEADER, a 40-byte BITMAPINFOHEADER (bottom-up rows padded to 4
// bytes, 2835 pixels per metre), then at 8 bits 256 colour-table entries;
// 16-bit 5-5-5 and 32-bit 8-8-8 are plain BI_RGB, other masks
// BI_BITFIELDS. Empty for a picture without pixels or of another depth.
std::vector<uint8_t> EncodeBmp(const Picture& picture);
// Writes the file (a Windows path is mapped); false with an "ERROR: <what>:"
// line when it cannot.
bool WriteBmp(const char* path, const Picture& picture, const char* what);

}  // namespace platform
