// Drawing into locked buffer memory: the drawing surface and the 8-bit and
// 16-bit primitive sets. Colours are palette indices; the 16-bit set turns
// them into pixels through the surface's colour table. Every primitive clips
// to the surface (and to a clip rectangle where it takes one).
#pragma once

#include <cstdint>

#include "outside/graphics/buffer.h"

struct Font;
struct Primitives;

struct DrawingSurface {
    void* memory = nullptr;
    const Primitives* primitives = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;        // bytes per row
    int pitchPixels = 0;  // pixels per row
    int bytesPerPixel = 1;
    const uint16_t* colors = nullptr;  // 16-bit pixel of every palette index

    // The surface over a buffer's memory (GetMemoryPtr) with the primitive
    // set of its depth and the palette's colours in the buffer's format.
    static DrawingSurface Of(Buffer& buffer, const Palette* palette);
};

// The image draw parameter: 0 draws every pixel; kImageKeyed | k leaves
// pixels of index k (0-255) out.
constexpr int kImageKeyed = 0x100;

struct Primitives {
    // An 8-bit indexed image of width x height with its top-left at (x, y).
    void (*Image)(const DrawingSurface& surface, const uint8_t* pixels, int width, int height, int param, int x, int y);
    // The same with every pixel drawn.
    void (*PlainImage)(const DrawingSurface& surface, const uint8_t* pixels, int width, int height, int x, int y);
    // Text with its top-left at (x, y), one character cell per character;
    // codes the font lacks leave their cell untouched.
    void (*Text)(const DrawingSurface& surface, const char* text, const Font* font, int x, int y, int colour);
    void (*ClippedText)(const DrawingSurface& surface, const char* text, const Font* font, int x, int y, int colour,
                        const BufferRect& clip);

    // Shapes. Clip rectangles have exclusive right and bottom edges; every
    // shape also stays inside the surface. Lines include both end points.
    void (*Line)(const DrawingSurface& surface, int x0, int y0, int x1, int y1, int colour);
    void (*ClippedLine)(const DrawingSurface& surface, int x0, int y0, int x1, int y1, int colour,
                        const BufferRect& clip);
    // Dashes of dash pixels drawn, dash pixels left out, from (x0, y0);
    // a dash of 0 or less draws the whole line.
    void (*DashedLine)(const DrawingSurface& surface, int x0, int y0, int x1, int y1, int dash, int colour,
                       const BufferRect& clip);
    // Pixel n of the line is drawn when bit (n mod 32) of pattern is set.
    void (*StyledLine)(const DrawingSurface& surface, int x0, int y0, int x1, int y1, uint32_t pattern, int colour);
    void (*Circle)(const DrawingSurface& surface, int cx, int cy, int radius, int colour);
    void (*FilledCircle)(const DrawingSurface& surface, int cx, int cy, int radius, int colour);
    void (*ClippedCircle)(const DrawingSurface& surface, int cx, int cy, int radius, int colour,
                          const BufferRect& clip);
    void (*ClippedFilledCircle)(const DrawingSurface& surface, int cx, int cy, int radius, int colour,
                                const BufferRect& clip);
    // The part of the circle from angle start to end, degrees clockwise
    // from straight up.
    void (*Arc)(const DrawingSurface& surface, int cx, int cy, int radius, float start, float end, int colour);
    // The outline through the four corners (all inclusive).
    void (*Rectangle)(const DrawingSurface& surface, int left, int top, int right, int bottom, int colour);
    // Every pixel from (left, top) to (right, bottom), inclusive.
    void (*FilledBox)(const DrawingSurface& surface, int left, int top, int right, int bottom, int colour);
    void (*Pixel)(const DrawingSurface& surface, int x, int y, int colour);
    // A 2 x 2 dot with its top-left at (x, y).
    void (*Dot)(const DrawingSurface& surface, int x, int y, int colour);
    // An upright cross of arms size pixels long about (x, y).
    void (*Marker)(const DrawingSurface& surface, int x, int y, int size, int colour);
    // The contact symbol: an open square of half side size about (x, y).
    void (*Symbol)(const DrawingSurface& surface, int x, int y, int size, int colour);
    // Text written downward, one character under the other.
    void (*VerticalText)(const DrawingSurface& surface, const char* text, const Font* font, int x, int y,
                         int colour);
    // An 8-bit image with index 0 left out (a cockpit sprite).
    void (*Sprite)(const DrawingSurface& surface, const uint8_t* pixels, int width, int height, int x, int y);
};

class PrimitiveManager {
public:
    // The sets are usable at any time; Create and Destroy bracket the
    // program's use of them.
    static bool Create();
    static void Destroy();
    static bool Created();

    static const Primitives* const s_primitives8;
    static const Primitives* const s_primitives16;
};
