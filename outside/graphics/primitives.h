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
