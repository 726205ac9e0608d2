// The front end's art archive, uiart.nob: resource ids from 10001 (odd),
// the palette 10001, the framework's check-box, radio-button and thumb
// images, a background and the rest of the images the framework names,
// each with its id written on it, and the version resource 10953. Ids in
// between hold empty "NONE" resources.
#pragma once

#include <cstdint>
#include <vector>

#include "outside/graphics/palette.h"
#include "tools/nob/nobwriter.h"

class Buffer;
struct Font;

namespace uiart {

constexpr int kBase = 10000;
constexpr int kPaletteId = 10001;
constexpr int kBackgroundId = 10003;
constexpr int kVersionId = 10953;

// The palette: index 0 black, the framework's six colours at 1-6, magenta
// (the transparent colour) at 7, greys 8-15, a 6 x 6 x 6 colour cube from
// 16, greys to the end.
std::vector<PaletteEntry> Palette();
// The nearest index of a colour in the palette.
int Nearest(const std::vector<PaletteEntry>& palette, uint8_t r, uint8_t g, uint8_t b);

struct Image {
    int id = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> indices;  // top row first
};
// Every image of the archive, drawn with the font's glyphs (none drawn when
// the font is null).
std::vector<Image> Images(const Font* font);
// A colour-mapped TGA of an image in the palette.
std::vector<uint8_t> TgaOf(const Image& image, const std::vector<PaletteEntry>& palette);

// Draws the image of the id, as the program draws a bitmap resource: from
// the destination's top left, no larger than it. False when there is none.
bool DrawImage(const std::vector<Image>& images, int id, Buffer* target, int left, int top, int right, int bottom);

// The archive; the version byte goes in resource 10953.
nob::Archive Archive(const Font* font, uint8_t version);

}  // namespace uiart
