/*
 * Serialises palette entries and raw 8-bit images into byte vectors; nothing is written to disk
 * here.
 */
#include "outside/graphics/writers.h"

#include "outside/graphics/fileio.h"

std::vector<uint8_t> WritePaletteData(const std::vector<PaletteEntry>& entries) {
    std::vector<uint8_t> out;
    for (const PaletteEntry& e : entries) out.insert(out.end(), {e.r, e.g, e.b, e.a});
    return out;
}

std::vector<uint8_t> WriteRawImage(int width, int height, int param, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out;
    uint32_t words[kRawImageHeaderSize / 4] = {};
    words[kRawImageWidthWord] = static_cast<uint32_t>(width);
    words[kRawImageHeightWord] = static_cast<uint32_t>(height);
    words[kRawImageParamWord] = static_cast<uint32_t>(param);
    words[kRawImagePixelWord] = kRawImageHeaderSize;
    for (uint32_t w : words) graphics::Put32(out, w);
    out.insert(out.end(), pixels.begin(), pixels.end());
    // Pads with 0 or cuts the pixels to width x height, so the length matches the header: 4 x 2
    // gives 36 + 8 = 44 bytes. A negative side counts as 0.
    out.resize(kRawImageHeaderSize + static_cast<size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0), 0);
    return out;
}
