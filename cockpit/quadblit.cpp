#include "cockpit/quadblit.h"

#include "outside/corekit/corekit.h"
#include "outside/graphics/primitives.h"
#include "raster/fillers.h"

namespace {

RasterVertex Vertex(int x, int y, float u, float v) {
    RasterVertex r{};
    r.x = x * 32;
    r.y = y * 32;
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

bool g_cornersLogged = false;

}  // namespace

bool QuadBlit(const DrawingSurface& surface, const CockpitPoint* corners, int cornerCount, const void* texels,
              int pitch, const CockpitRect& source) {
    if (!surface.memory || !texels || !corners || cornerCount != 4 || surface.width <= 0 || surface.height <= 0 ||
        (surface.bytesPerPixel != 1 && surface.bytesPerPixel != 2))
        return false;
    for (int i = 0; i < 4; ++i)
        if (corners[i].x < 0 || corners[i].y < 0 || corners[i].x > surface.width || corners[i].y > surface.height) {
            if (!g_cornersLogged)
                debug("ERROR: QuadBlit: corner (%d, %d) lies outside the %d x %d surface: the quad is not drawn\n",
                      corners[i].x, corners[i].y, surface.width, surface.height);
            g_cornersLogged = true;
            return false;
        }
    const int width = surface.bytesPerPixel == 1 ? pitch : pitch / 2;
    int log2 = 0;
    while (log2 < 10 && (1 << log2) != width) ++log2;
    if (log2 < 5 || log2 > 9 || source.left < 0 || source.top < 0 || source.right > width ||
        source.right <= source.left || source.bottom <= source.top || source.bottom > width)
        return false;
    const FillerKind kind = surface.bytesPerPixel == 1 ? FillerKind::TexTri8UnlitOpaque : FillerKind::TexTri16Direct;
    const TriangleFiller filler = FindTriangleFiller(kind, TextureSizeKey(uint32_t(width), uint32_t(width)));
    if (!filler) return false;
    // Just short of the exclusive edges, so no texel past the rectangle is
    // read however the quad is turned.
    const float uLeft = float(source.left * 32), uRight = float(source.right * 32 - 1);
    const float vTop = float(source.top * 32), vBottom = float(source.bottom * 32 - 1);
    const RasterVertex c0 = Vertex(corners[0].x, corners[0].y, uLeft, vTop);
    const RasterVertex c1 = Vertex(corners[1].x, corners[1].y, uRight, vTop);
    const RasterVertex c2 = Vertex(corners[2].x, corners[2].y, uRight, vBottom);
    const RasterVertex c3 = Vertex(corners[3].x, corners[3].y, uLeft, vBottom);
    const RasterTarget target = TargetOf(surface, surface.pitchPixels > 0 ? surface.pitchPixels : surface.width);
    filler(&c0, &c1, &c3, &target, texels, nullptr, nullptr);
    filler(&c1, &c2, &c3, &target, texels, nullptr, nullptr);
    return true;
}

void DrawTriangle(const DrawingSurface& surface, int colour, int x0, int y0, int x1, int y1, int x2, int y2) {
    if (!surface.memory || surface.width <= 0 || surface.height <= 0) return;
    const RasterVertex a = Vertex(x0, y0, 32.0f, 32.0f), b = Vertex(x1, y1, 32.0f, 32.0f),
                       c = Vertex(x2, y2, 32.0f, 32.0f);
    if (surface.bytesPerPixel == 1) {
        const uint8_t index = uint8_t(colour);
        const RasterTarget target = TargetOf(surface, surface.pitchPixels > 0 ? surface.pitchPixels : surface.width);
        RasterFlatTriangle8(&a, &b, &c, &target, nullptr, nullptr, &index);
    } else if (surface.bytesPerPixel == 2) {
        const uint16_t pixel = surface.colors ? surface.colors[colour & 0xFF] : uint16_t(colour);
        const RasterTarget target = TargetOf(surface, surface.pitch);
        RasterFlatTriangle16(&a, &b, &c, &target, nullptr, nullptr, &pixel);
    }
}
