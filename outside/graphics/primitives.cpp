#include "outside/graphics/primitives.h"

#include <algorithm>

#include "outside/graphics/font.h"

namespace {

template <class P>
bool Usable(const DrawingSurface& s) {
    return s.memory && s.width > 0 && s.height > 0 && s.bytesPerPixel == static_cast<int>(sizeof(P)) &&
           s.pitch >= s.width * s.bytesPerPixel;
}

template <class P>
P* RowAt(const DrawingSurface& s, int y) {
    return reinterpret_cast<P*>(static_cast<uint8_t*>(s.memory) + static_cast<size_t>(y) * s.pitch);
}

// A palette index as a pixel of the surface.
template <class P>
P Ink(const DrawingSurface& s, int index);
template <>
uint8_t Ink<uint8_t>(const DrawingSurface&, int index) {
    return static_cast<uint8_t>(index);
}
template <>
uint16_t Ink<uint16_t>(const DrawingSurface& s, int index) {
    return s.colors ? s.colors[index & 0xFF] : static_cast<uint16_t>(index);
}

// The part of [from, from + size) inside [lo, hi).
struct Span {
    int first, last;
    Span(int64_t from, int64_t size, int lo, int hi)
        : first(static_cast<int>(std::max<int64_t>(from, lo))),
          last(static_cast<int>(std::clamp<int64_t>(from + size, lo, hi))) {}
    bool Empty() const { return first >= last; }
};

template <class P>
void DrawImage(const DrawingSurface& s, const uint8_t* pixels, int width, int height, int param, int x, int y) {
    if (!Usable<P>(s) || !pixels || width <= 0 || height <= 0) return;
    Span cols(x, width, 0, s.width), rows(y, height, 0, s.height);
    if (cols.Empty() || rows.Empty()) return;
    bool keyed = param & kImageKeyed;
    auto key = static_cast<uint8_t>(param);
    P colors[256];
    for (int i = 0; i < 256; ++i) colors[i] = Ink<P>(s, i);
    for (int py = rows.first; py < rows.last; ++py) {
        const uint8_t* in = pixels + static_cast<size_t>(py - y) * width;
        P* out = RowAt<P>(s, py);
        for (int px = cols.first; px < cols.last; ++px) {
            uint8_t v = in[px - x];
            if (!keyed || v != key) out[px] = colors[v];
        }
    }
}

template <class P>
void DrawPlainImage(const DrawingSurface& s, const uint8_t* pixels, int width, int height, int x, int y) {
    DrawImage<P>(s, pixels, width, height, 0, x, y);
}

template <class P>
void DrawClippedText(const DrawingSurface& s, const char* text, const Font* font, int x, int y, int colour,
                     const BufferRect& clip) {
    if (!Usable<P>(s) || !text || !font || font->charWidth <= 0 || font->charHeight <= 0) return;
    BufferRect c{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, s.width),
                 std::min(clip.bottom, s.height)};
    Span rows(y, font->charHeight, c.top, c.bottom);
    if (rows.Empty() || c.left >= c.right) return;
    P ink = Ink<P>(s, colour);
    int64_t cellX = x;
    for (const char* p = text; *p && cellX < c.right; ++p, cellX += font->charWidth) {
        auto code = static_cast<unsigned char>(*p);
        Span cols(cellX, font->charWidth, c.left, c.right);
        if (cols.Empty() || !font->Covers(code)) continue;
        for (int py = rows.first; py < rows.last; ++py) {
            P* out = RowAt<P>(s, py);
            for (int px = cols.first; px < cols.last; ++px)
                if (font->Pixel(code, static_cast<int>(px - cellX), py - y)) out[px] = ink;
        }
    }
}

template <class P>
void DrawText(const DrawingSurface& s, const char* text, const Font* font, int x, int y, int colour) {
    DrawClippedText<P>(s, text, font, x, y, colour, {0, 0, s.width, s.height});
}

template <class P>
constexpr Primitives kSet = {DrawImage<P>, DrawPlainImage<P>, DrawText<P>, DrawClippedText<P>};

bool created = false;

}  // namespace

const Primitives* const PrimitiveManager::s_primitives8 = &kSet<uint8_t>;
const Primitives* const PrimitiveManager::s_primitives16 = &kSet<uint16_t>;

bool PrimitiveManager::Create() {
    created = true;
    return true;
}

void PrimitiveManager::Destroy() { created = false; }

bool PrimitiveManager::Created() { return created; }

DrawingSurface DrawingSurface::Of(Buffer& buffer, const Palette* palette) {
    DrawingSurface s;
    s.memory = buffer.GetMemoryPtr(true, true);
    s.bytesPerPixel = buffer.BytesPerPixel();
    s.primitives = s.bytesPerPixel == 1 ? PrimitiveManager::s_primitives8 : PrimitiveManager::s_primitives16;
    s.width = buffer.Width();
    s.height = buffer.Height();
    s.pitch = buffer.Pitch();
    s.pitchPixels = buffer.Width();
    if (palette) s.colors = palette->ColorData(s.bytesPerPixel == 2 ? buffer.Format() : kFormat565);
    return s;
}
