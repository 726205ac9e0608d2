/*
 * Turns a clip fan into ramp-filled 8-bit triangles. The background flags pick the ramp, then
 * every vertex is converted to whole pixels and a fixed-point ramp position before the first
 * triangle is filled, so a rejected vertex leaves the buffer untouched. Rejections still return
 * success.
 */
#include "engine/skyseam.h"

#include "engine/display.h"
#include "engine/swprim.h"
#include "engine/system.h"

namespace {

constexpr uint8_t kOutlineColour = 127;

}  // namespace

EngineStatus SoftwareSkyFan(RenderContext* context, const ClipFan* fan) {
    DisplayDevice* device = context->device;
    if (!fan || fan->count < 3 || !device || device->pixelClass != kPixelIndexed) return kStatusOk;
    const RenderBackground& b = context->background;
    bool ground = b.flags & kBackgroundGroundRamp;
    const uint8_t* ramp = ground ? b.groundRamp : b.skyRamp;
    int32_t count = ground ? b.groundRampLength : b.skyRampLength;
    const RasterTarget& t = device->target;
    if (!ramp || count <= 0 || !t.pixels) return kStatusOk;
    int n = fan->count < kFanMaxVertices ? fan->count : kFanMaxVertices;
    bool subPixel = context->flags & kContextSoftware;
    RampPoint points[kFanMaxVertices];
    for (int i = 0; i < n; ++i) {
        const ClipVertex* v = fan->vertices[i];
        if (!v) return kStatusOk;
        RampPoint& p = points[i];
        if (subPixel) {
            int32_t x = TruncateToInt(v->screenX), y = TruncateToInt(v->screenY);
            // Screen coordinates are in 1/32 pixel in this mode: 100 becomes pixel 3, and
            // negatives are held at 0.
            p.x = x < 0 ? 0 : x >> 5;
            p.y = y < 0 ? 0 : y >> 5;
        } else {
            p.x = TruncateToInt(v->screenX);
            p.y = TruncateToInt(v->screenY);
        }
        // Clipping never leaves a vertex this far out.
        if (p.x < -t.width || p.x > 2 * t.width || p.y < -t.height || p.y > 2 * t.height) return kStatusOk;
        // The ramp position carries 20 fraction bits, and light 1 lands on the last entry: light
        // 0.5 with 65 entries gives 32 x 1048576.
        p.z = TruncateToInt(v->light * float(count - 1) * 1048576.0f);
    }
    bool outline = context->engine && (context->engine->debugFlags & kEngineDebugWireFrame3D);
    // Four vertices give the triangles (0, 1, 2) and (0, 2, 3).
    for (int k = 1; k + 1 < n; ++k) {
        FillRampTriangle8(points[0], points[k], points[k + 1], t.pixels, t.pitch, ramp, count, t.width, t.height);
        if (outline) {
            const RampPoint &a = points[k + 1], &c = points[k], &o = points[0];
            DrawTriangleOutline8({a.x, a.y}, {c.x, c.y}, {o.x, o.y}, t.pixels, t.pitch, kOutlineColour, t.width,
                                 t.height);
        }
    }
    return kStatusOk;
}
