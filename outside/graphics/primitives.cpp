/*
 * Draws images, text, lines, circles, arcs and boxes into raw pixel memory, with one set of
 * functions for 8-bit and one for 16-bit pixels. DrawingSurface::Of describes a buffer and
 * attaches the set for its depth; callers then draw through that table of function pointers. Ink
 * turns a colour index into a pixel, Span, Inside and Whole limit the area, and RowAt gives the
 * row to write. Lines share Walk, circles share CircleRows, and compound shapes are built from
 * simpler ones. No drawing function keeps state between calls.
 */
#include "outside/graphics/primitives.h"

#include <algorithm>
#include <cmath>

#include "outside/graphics/font.h"

namespace {

// A surface whose pixel size is not sizeof(P) is refused, so using the 8-bit set on a 16-bit
// surface draws nothing. The pitch may exceed the bytes of a row but not fall short of them.
template <class P>
bool Usable(const DrawingSurface& s) {
    return s.memory && s.width > 0 && s.height > 0 && s.bytesPerPixel == static_cast<int>(sizeof(P)) &&
           s.pitch >= s.width * s.bytesPerPixel;
}

template <class P>
P* RowAt(const DrawingSurface& s, int y) {
    // The pitch is in bytes, so the offset is added before the cast to P. Callers must have
    // clipped y first: a negative y would become a huge size_t.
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
    // The mask keeps the lookup inside 256 entries, so index 256 reads entry 0. Without a table
    // the index itself becomes the pixel.
    return s.colors ? s.colors[index & 0xFF] : static_cast<uint16_t>(index);
}

// The part of [from, from + size) inside [lo, hi).
struct Span {
    // first is inclusive, last exclusive. From -3 with size 10 in the range 0 to 8 gives 0 and 7;
    // from 9 leaves first at 9 and cuts last to 8, which counts as empty. The 64-bit sum cannot
    // wrap for int positions and sizes.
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
    // Bit 8 of param turns keying on and the low byte is the key: 0x105 leaves out index 5, while
    // 0 draws index 0 as well.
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
    // The pen moves in the loop header, so the continue below still steps past characters that are
    // clipped or missing from the font. The loop ends once the pen reaches the right clip edge.
    for (const char* p = text; *p && cellX < c.right; cellX += font->Advance(static_cast<unsigned char>(*p++))) {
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

// The clip rectangle cut to the surface.
BufferRect Inside(const DrawingSurface& s, const BufferRect& clip) {
    return {std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, s.width),
            std::min(clip.bottom, s.height)};
}

BufferRect Whole(const DrawingSurface& s) { return {0, 0, s.width, s.height}; }

template <class P>
void Plot(const DrawingSurface& s, const BufferRect& c, int64_t x, int64_t y, P ink) {
    // Only c is tested, so it must already lie inside the surface, as Inside and Whole make it.
    // The test precedes the narrowing of y to int.
    if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) RowAt<P>(s, static_cast<int>(y))[x] = ink;
}

// Bresenham from (x0, y0) to (x1, y1), both ends included; keep(n) says
// whether pixel n is drawn. Points far outside any surface are walked only
// over the part near the clip rectangle.
template <class P, class Keep>
void Walk(const DrawingSurface& s, const BufferRect& c, int64_t x0, int64_t y0, int64_t x1, int64_t y1, P ink,
          Keep keep) {
    if (c.left >= c.right || c.top >= c.bottom) return;
    if ((x0 < c.left && x1 < c.left) || (x0 >= c.right && x1 >= c.right) || (y0 < c.top && y1 < c.top) ||
        (y0 >= c.bottom && y1 >= c.bottom))
        return;
    const int64_t dx = x1 > x0 ? x1 - x0 : x0 - x1, dy = y1 > y0 ? y1 - y0 : y0 - y1;
    const int64_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // Lines longer than any surface by far are hostile input: bounded.
    if (dx > (int64_t(1) << 20) || dy > (int64_t(1) << 20)) return;
    // The sign and size of err decide which axis steps next. From (0, 0) to (3, 1) it starts at 2,
    // and the pixels are (0, 0), (1, 0), (2, 1), (3, 1).
    int64_t err = dx - dy;
    for (int64_t n = 0;; ++n) {
        // n also counts pixels that Plot clips away, so dashes and styles stay anchored to the
        // start point wherever the clip rectangle lies.
        if (keep(n)) Plot<P>(s, c, x0, y0, ink);
        if (x0 == x1 && y0 == y1) break;
        // Both tests use this one value from before either step, so a single pass can move
        // diagonally.
        const int64_t e2 = 2 * err;
        if (e2 > -dy) err -= dy, x0 += sx;
        if (e2 < dx) err += dx, y0 += sy;
    }
}

template <class P>
void DrawClippedLine(const DrawingSurface& s, int x0, int y0, int x1, int y1, int colour, const BufferRect& clip) {
    if (!Usable<P>(s)) return;
    Walk<P>(s, Inside(s, clip), x0, y0, x1, y1, Ink<P>(s, colour), [](int64_t) { return true; });
}

template <class P>
void DrawLine(const DrawingSurface& s, int x0, int y0, int x1, int y1, int colour) {
    DrawClippedLine<P>(s, x0, y0, x1, y1, colour, Whole(s));
}

template <class P>
void DrawDashedLine(const DrawingSurface& s, int x0, int y0, int x1, int y1, int dash, int colour,
                    const BufferRect& clip) {
    if (!Usable<P>(s)) return;
    // With dash 3, pixels 0 to 2 are drawn, 3 to 5 left out, 6 to 8 drawn. Testing dash <= 0 first
    // prevents a division by zero.
    Walk<P>(s, Inside(s, clip), x0, y0, x1, y1, Ink<P>(s, colour),
            [dash](int64_t n) { return dash <= 0 || (n / dash) % 2 == 0; });
}

template <class P>
void DrawStyledLine(const DrawingSurface& s, int x0, int y0, int x1, int y1, uint32_t pattern, int colour) {
    if (!Usable<P>(s)) return;
    Walk<P>(s, Whole(s), x0, y0, x1, y1, Ink<P>(s, colour),
            [pattern](int64_t n) { return (pattern >> (n % 32)) & 1; });
}

// Midpoint circle: visit(x, y) for each of the eight octant points, or
// span(y, x0, x1) for each filled row.
template <class Row>
void CircleRows(int radius, Row row) {
    // Walks one octant, from the axis to the diagonal, and err decides when x shrinks. Radius 3
    // yields (3, 0), (3, 1), (2, 2); radius 0 yields only (0, 0).
    int x = radius, y = 0, err = 1 - radius;
    while (x >= y) {
        row(x, y);
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
}

template <class P>
void DrawClippedCircle(const DrawingSurface& s, int cx, int cy, int radius, int colour, const BufferRect& clip) {
    if (!Usable<P>(s) || radius < 0 || radius > (1 << 16)) return;
    const BufferRect c = Inside(s, clip);
    const P ink = Ink<P>(s, colour);
    const int64_t x0 = cx, y0 = cy;
    CircleRows(radius, [&](int x, int y) {
        // The octant point is mirrored over both axes and the diagonal. Points on those lines are
        // written twice, harmlessly, with the same ink.
        Plot<P>(s, c, x0 + x, y0 + y, ink), Plot<P>(s, c, x0 - x, y0 + y, ink);
        Plot<P>(s, c, x0 + x, y0 - y, ink), Plot<P>(s, c, x0 - x, y0 - y, ink);
        Plot<P>(s, c, x0 + y, y0 + x, ink), Plot<P>(s, c, x0 - y, y0 + x, ink);
        Plot<P>(s, c, x0 + y, y0 - x, ink), Plot<P>(s, c, x0 - y, y0 - x, ink);
    });
}

template <class P>
void DrawCircle(const DrawingSurface& s, int cx, int cy, int radius, int colour) {
    DrawClippedCircle<P>(s, cx, cy, radius, colour, Whole(s));
}

// from and to are both inclusive while c.right is exclusive, hence the - 1 below. If from is
// greater than to, nothing is drawn.
template <class P>
void FillRow(const DrawingSurface& s, const BufferRect& c, int64_t y, int64_t from, int64_t to, P ink) {
    if (y < c.top || y >= c.bottom) return;
    P* out = RowAt<P>(s, static_cast<int>(y));
    for (int64_t x = std::max<int64_t>(from, c.left); x <= std::min<int64_t>(to, c.right - 1); ++x) out[x] = ink;
}

template <class P>
void DrawClippedFilledCircle(const DrawingSurface& s, int cx, int cy, int radius, int colour,
                             const BufferRect& clip) {
    if (!Usable<P>(s) || radius < 0 || radius > (1 << 16)) return;
    const BufferRect c = Inside(s, clip);
    const P ink = Ink<P>(s, colour);
    const int64_t x0 = cx, y0 = cy;
    CircleRows(radius, [&](int x, int y) {
        // The first two rows fill the band around the centre; the next two, with x and y swapped,
        // fill the caps above and below it.
        FillRow<P>(s, c, y0 + y, x0 - x, x0 + x, ink), FillRow<P>(s, c, y0 - y, x0 - x, x0 + x, ink);
        FillRow<P>(s, c, y0 + x, x0 - y, x0 + y, ink), FillRow<P>(s, c, y0 - x, x0 - y, x0 + y, ink);
    });
}

template <class P>
void DrawFilledCircle(const DrawingSurface& s, int cx, int cy, int radius, int colour) {
    DrawClippedFilledCircle<P>(s, cx, cy, radius, colour, Whole(s));
}

template <class P>
void DrawArc(const DrawingSurface& s, int cx, int cy, int radius, float start, float end, int colour) {
    // Written as !(start <= end), the test also refuses NaN angles.
    if (!Usable<P>(s) || radius < 0 || radius > (1 << 16) || !(start <= end) || end - start > 720.0f) return;
    const BufferRect c = Whole(s);
    const P ink = Ink<P>(s, colour);
    // One step per pixel of circumference.
    const int steps = std::max(8, static_cast<int>((end - start) / 360.0f * 6.2831853f * radius) + 1);
    // Both ends are plotted. A quarter circle of radius 10 has a length of about 15.7, giving 16
    // steps and 17 points.
    for (int i = 0; i <= steps; ++i) {
        const double a = (start + (end - start) * i / steps) * 0.017453292519943295;
        // Screen y grows downward, so sine on x and minus cosine on y put 0 degrees at the top and
        // 90 at the right.
        Plot<P>(s, c, cx + std::lround(radius * std::sin(a)), cy - std::lround(radius * std::cos(a)), ink);
    }
}

template <class P>
void DrawFilledBox(const DrawingSurface& s, int left, int top, int right, int bottom, int colour) {
    if (!Usable<P>(s)) return;
    const BufferRect c = Whole(s);
    const P ink = Ink<P>(s, colour);
    for (int64_t y = std::max(top, 0); y <= std::min(bottom, s.height - 1); ++y) FillRow<P>(s, c, y, left, right, ink);
}

template <class P>
void DrawRectangle(const DrawingSurface& s, int left, int top, int right, int bottom, int colour) {
    DrawLine<P>(s, left, top, right, top, colour);
    DrawLine<P>(s, right, top, right, bottom, colour);
    DrawLine<P>(s, right, bottom, left, bottom, colour);
    DrawLine<P>(s, left, bottom, left, top, colour);
}

template <class P>
void DrawPixel(const DrawingSurface& s, int x, int y, int colour) {
    if (Usable<P>(s)) Plot<P>(s, Whole(s), x, y, Ink<P>(s, colour));
}

template <class P>
void DrawDot(const DrawingSurface& s, int x, int y, int colour) {
    DrawFilledBox<P>(s, x, y, x + 1, y + 1, colour);
}

template <class P>
void DrawMarker(const DrawingSurface& s, int x, int y, int size, int colour) {
    DrawLine<P>(s, x - size, y, x + size, y, colour);
    DrawLine<P>(s, x, y - size, x, y + size, colour);
}

template <class P>
void DrawSymbol(const DrawingSurface& s, int x, int y, int size, int colour) {
    DrawRectangle<P>(s, x - size, y - size, x + size, y + size, colour);
}

template <class P>
void DrawVerticalText(const DrawingSurface& s, const char* text, const Font* font, int x, int y, int colour) {
    if (!text || !font) return;
    char one[2] = {0, 0};
    int64_t row = y;
    for (const char* p = text; *p && row < s.height; ++p, row += font->charHeight) {
        one[0] = *p;
        // Characters wholly above the surface are skipped but still take up their row, so the text
        // below keeps its place.
        if (row + font->charHeight > 0) DrawText<P>(s, one, font, x, static_cast<int>(row), colour);
    }
}

template <class P>
void DrawSprite(const DrawingSurface& s, const uint8_t* pixels, int width, int height, int x, int y) {
    DrawImage<P>(s, pixels, width, height, kImageKeyed | 0, x, y);
}

// Entries match the fields of Primitives by position. Some fields share a signature, such as
// Circle and FilledCircle, so swapping them would compile and draw the wrong shape.
template <class P>
constexpr Primitives kSet = {DrawImage<P>,          DrawPlainImage<P>,     DrawText<P>,
                             DrawClippedText<P>,    DrawLine<P>,           DrawClippedLine<P>,
                             DrawDashedLine<P>,     DrawStyledLine<P>,     DrawCircle<P>,
                             DrawFilledCircle<P>,   DrawClippedCircle<P>,  DrawClippedFilledCircle<P>,
                             DrawArc<P>,            DrawRectangle<P>,      DrawFilledBox<P>,
                             DrawPixel<P>,          DrawDot<P>,            DrawMarker<P>,
                             DrawSymbol<P>,         DrawVerticalText<P>,   DrawSprite<P>};

bool created = false;

}  // namespace

// The address is a constant, so the pointer is set before any dynamic initialiser runs and does
// not depend on Create.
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
    // The surface only borrows this memory and the palette's colour table, so it must not be used
    // after either goes away. With a null palette colors stays null, and the 16-bit set writes
    // plain indices.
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
