/*
 * Draws textured quads and flat triangles into a surface's memory. A quad is first checked against
 * the surface and the texel sheet, then either copied row by row or split into two triangles for a
 * filler chosen by pixel size and sheet width. Triangles skip those checks and rely on clamped
 * coordinates and the fillers' clipping. Both hand the fillers vertices in 1/32 pixel. The one
 * piece of shared state is the flag that limits the corner error to a single log line.
 */
#include "cockpit/quadblit.h"

#include <algorithm>
#include <cstring>

#include "outside/corekit/corekit.h"
#include "outside/graphics/primitives.h"
#include "raster/fillers.h"

namespace {

// x and y in 1/32 pixel.
RasterVertex Vertex(int x, int y, float u, float v) {
    // q, shade and opacity are the same at every corner, so only position and texel vary across a
    // triangle.
    RasterVertex r{};
    r.x = x;
    r.y = y;
    r.q = 32.0f;
    r.u = u;
    r.v = v;
    r.shade = 32.0f;
    r.opacity = 32.0f;
    return r;
}

RasterTarget TargetOf(const DrawingSurface& s, int pitch) {
    RasterTarget t{};
    t.pixels = static_cast<uint8_t*>(s.memory);
    t.pitch = pitch;
    t.width = s.width;
    t.height = s.height;
    return t;
}

// Shared by all quads: after the first bad corner, later ones are refused silently rather than
// filling the log each frame.
bool g_cornersLogged = false;

// An unturned quad the size of its source rectangle.
bool TexelForPixel(const CockpitPoint* c, const CockpitRect& source) {
    // Corners (10,20), (74,20), (74,52), (10,52) with a 64 x 32 source pass: the edges are
    // straight and both sizes match. A mirrored quad fails, as its width or height comes out
    // negative.
    return c[0].y == c[1].y && c[2].y == c[3].y && c[0].x == c[3].x && c[1].x == c[2].x &&
           c[1].x - c[0].x == source.right - source.left && c[3].y - c[0].y == source.bottom - source.top;
}

}  // namespace

bool QuadBlit(const DrawingSurface& surface, const CockpitPoint* corners, int cornerCount, const void* texels,
              int pitch, const CockpitRect& source) {
    return QuadBlitFilled(surface, corners, cornerCount, texels, pitch, source, true);
}

bool QuadBlitFilled(const DrawingSurface& surface, const CockpitPoint* corners, int cornerCount, const void* texels,
                    int pitch, const CockpitRect& source, bool copyWhenUnturned) {
    if (!surface.memory || !texels || !corners || cornerCount != 4 || surface.width <= 0 || surface.height <= 0 ||
        (surface.bytesPerPixel != 1 && surface.bytesPerPixel != 2))
        return false;
    // A corner may equal the width or height, because the right and bottom edges are exclusive.
    // One corner outside refuses the whole quad, which also keeps the row copy below within the
    // surface.
    for (int i = 0; i < 4; ++i)
        if (corners[i].x < 0 || corners[i].y < 0 || corners[i].x > surface.width || corners[i].y > surface.height) {
            if (!g_cornersLogged)
                debug("ERROR: QuadBlit: corner (%d, %d) lies outside the %d x %d surface: the quad is not drawn\n",
                      corners[i].x, corners[i].y, surface.width, surface.height);
            g_cornersLogged = true;
            return false;
        }
    // The pitch is in bytes, so 256 means 256 texels at 8 bits but 128 at 16 bits.
    const int width = surface.bytesPerPixel == 1 ? pitch : pitch / 2;
    int log2 = 0;
    while (log2 < 10 && (1 << log2) != width) ++log2;
    // Width 128 stops the search at 7; width 100 matches no power of two, runs to 10 and is
    // refused. The sheet is treated as square, so the width also limits the source's bottom.
    if (log2 < 5 || log2 > 9 || source.left < 0 || source.top < 0 || source.right > width ||
        source.right <= source.left || source.bottom <= source.top || source.bottom > width)
        return false;
    const int rowPixels = surface.pitchPixels > 0 ? surface.pitchPixels : surface.width;
    if (copyWhenUnturned && TexelForPixel(corners, source)) {
        // What the fillers would draw, a row at a time.
        const size_t bytes = size_t(surface.bytesPerPixel);
        const size_t rowBytes = size_t(source.right - source.left) * bytes;
        // Both pointers start at the rectangle's top-left pixel and then advance by whole rows,
        // since the surface and the texels have different row lengths.
        auto* out = static_cast<uint8_t*>(surface.memory) + (size_t(corners[0].y) * size_t(rowPixels) + size_t(corners[0].x)) * bytes;
        const auto* in = static_cast<const uint8_t*>(texels) + (size_t(source.top) * size_t(width) + size_t(source.left)) * bytes;
        for (int y = source.top; y < source.bottom; ++y) {
            std::memcpy(out, in, rowBytes);
            out += size_t(rowPixels) * bytes;
            in += size_t(width) * bytes;
        }
        return true;
    }
    const FillerKind kind = surface.bytesPerPixel == 1 ? FillerKind::TexTri8UnlitOpaque : FillerKind::TexTri16Direct;
    const TriangleFiller filler = FindTriangleFiller(kind, TextureSizeKey(uint32_t(width), uint32_t(width)));
    if (!filler) return false;
    // The fillers draw the columns up to a right edge and the rows short
    // of a bottom one. The right and bottom corners and their texel edges
    // sit 1/32 short of them, so the quad covers the pixels short of its
    // right and bottom corners, texel for pixel when it is not turned, and
    // no sample reads past the rectangle however it is turned.
    const float uLeft = float(source.left * 32), uRight = float(source.right * 32 - 1);
    const float vTop = float(source.top * 32), vBottom = float(source.bottom * 32 - 1);
    // For source columns 0 to 64 on pixels 10 to 74, x runs from 320 to 2367 and u from 0 to 2047.
    // Both span 2047, so one pixel steps exactly one texel.
    const RasterVertex c0 = Vertex(corners[0].x * 32, corners[0].y * 32, uLeft, vTop);
    const RasterVertex c1 = Vertex(corners[1].x * 32 - 1, corners[1].y * 32, uRight, vTop);
    const RasterVertex c2 = Vertex(corners[2].x * 32 - 1, corners[2].y * 32 - 1, uRight, vBottom);
    const RasterVertex c3 = Vertex(corners[3].x * 32, corners[3].y * 32 - 1, uLeft, vBottom);
    const RasterTarget target = TargetOf(surface, rowPixels);
    // The two triangles share the diagonal from top right to bottom left and together cover the
    // quad.
    filler(&c0, &c1, &c3, &target, texels, nullptr, nullptr);
    filler(&c1, &c2, &c3, &target, texels, nullptr, nullptr);
    return true;
}

void DrawTriangle(const DrawingSurface& surface, int colour, int x0, int y0, int x1, int y1, int x2, int y2) {
    // No corner check here: a triangle may reach outside the surface.
    if (!surface.memory || surface.width <= 0 || surface.height <= 0) return;
    // Beyond the fillers' reach either way: kept from overflowing.
    auto at = [](int v) { return int(std::clamp<int64_t>(int64_t(v) * 32, -(int64_t(1) << 26), int64_t(1) << 26)); };
    // Flat fillers get no texels, so the u and v given here are only placeholders.
    const RasterVertex a = Vertex(at(x0), at(y0), 32.0f, 32.0f), b = Vertex(at(x1), at(y1), 32.0f, 32.0f),
                       c = Vertex(at(x2), at(y2), 32.0f, 32.0f);
    if (surface.bytesPerPixel == 1) {
        const uint8_t index = uint8_t(colour);
        const RasterTarget target = TargetOf(surface, surface.pitchPixels > 0 ? surface.pitchPixels : surface.width);
        RasterFlatTriangle8(&a, &b, &c, &target, nullptr, nullptr, &index);
    } else if (surface.bytesPerPixel == 2) {
        // With a colour table the low eight bits pick an entry; without one the colour is already
        // the 16-bit pixel.
        const uint16_t pixel = surface.colors ? surface.colors[colour & 0xFF] : uint16_t(colour);
        const RasterTarget target = TargetOf(surface, surface.pitch);
        RasterFlatTriangle16(&a, &b, &c, &target, nullptr, nullptr, &pixel);
    }
}
