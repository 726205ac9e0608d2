// Drawing on an archive image's indices: boxes, frames and text in the
// font's glyphs, clipped to the image. Nothing is drawn with a null font.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "outside/graphics/font.h"
#include "tools/uiart/uiartwriter.h"

namespace uiart {

struct Pen {
    Image& image;
    void Fill(int left, int top, int right, int bottom, int index) {
        for (int y = std::max(0, top); y < std::min(image.height, bottom); ++y)
            for (int x = std::max(0, left); x < std::min(image.width, right); ++x)
                image.indices[size_t(y) * image.width + x] = uint8_t(index);
    }
    void Frame(int left, int top, int right, int bottom, int index) {
        Fill(left, top, right, top + 1, index);
        Fill(left, bottom - 1, right, bottom, index);
        Fill(left, top, left + 1, bottom, index);
        Fill(right - 1, top, right, bottom, index);
    }
    int TextWidth(const Font* font, const std::string& text) const {
        return font ? int(text.size()) * (font->charWidth - 2) : 0;
    }
    void Text(const Font* font, const std::string& text, int x, int y, int index) {
        if (!font) return;
        for (unsigned char c : text) {
            if (font->Covers(c))
                for (int gy = 0; gy < font->charHeight; ++gy)
                    for (int gx = 0; gx < font->charWidth; ++gx)
                        if (font->Pixel(c, gx, gy)) Fill(x + gx, y + gy, x + gx + 1, y + gy + 1, index);
            x += font->charWidth - 2;
        }
    }
    // The text in the middle of the image.
    void Centred(const Font* font, const std::string& text, int index) {
        const int h = font ? font->charHeight : 0;
        Text(font, text, (image.width - TextWidth(font, text)) / 2 + 1, (image.height - h) / 2, index);
    }
};

}  // namespace uiart
