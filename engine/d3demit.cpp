// The Direct3D binding and emit operations: points, lines, triangles and
// terrain fans become clockwise indexed triangles of the batch, which
// survive the device's default counter-clockwise culling. Kept in an object
// of their own so that a test program can define them itself.
#include <cmath>

#include "engine/d3ddev.h"
#include "engine/rcseam.h"
#include "engine/twalk.h"

namespace {

// Added in full to the copied edge of a line. The other edge stays on the line's own vertices, so
// the strip lies to one side of them.
constexpr float kLineHalfWidth = 1.4142135f;
constexpr float kPointSize = 2.0f;

}  // namespace

const Material* Direct3DBoundMaterial(const RenderContext* context) {
    return context->direct3D ? context->direct3D->boundMaterial : nullptr;
}

EngineStatus Direct3DBindTexture(RenderContext* context, const Material* material, uint32_t options) {
    Direct3DDevice* d = context->direct3D;
    if (!d || !material) return kStatusOk;
    // Pending triangles were converted for the old material, so they must go out before any state
    // changes.
    Direct3DBatchFlush(d);
    TextureImage* image = material->image.get();
    if (image) {
        if (EngineStatus st = Direct3DMakeResident(context, image); st != kStatusOk) return st;
    }
    const MaterialDeviceState* state = material->deviceState.get();
    const auto* record = state ? static_cast<const Direct3DMaterialRecord*>(state->deviceMaterial.get()) : nullptr;
    d->device->SetLightState(D3DLIGHTSTATE_MATERIAL, record ? record->handle : d->defaultMaterial->handle);
    // An image that never got a device texture draws untextured.
    const DeviceTexture* t = Direct3DTextureOf(image);
    bool textured = t && t->videoSurface;
    d->device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, textured ? t->handle : 0);
    d->device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, textured && Direct3DImageKeyed(image) ? 1 : 0);
    float alpha = state ? state->alpha : 1.0f;
    // The material decides these two bits, whatever the caller passed: options 0x20 with alpha 0.5
    // on an additive material become 0xE0.
    options = alpha >= 1.0f ? options & ~kOptionModulateAlpha : options | kOptionModulateAlpha;
    options = material->flags & kMaterialAdditive ? options | kOptionAdditive : options & ~kOptionAdditive;
    Direct3DSetOptions(context, options);
    // Recorded last, so after a residency failure the previous material still counts as bound and
    // the next attempt is not skipped.
    d->boundMaterial = material;
    return kStatusOk;
}

EngineStatus Direct3DEmitTriangle(RenderContext* context, ClipVertex* v0, ClipVertex* v1, ClipVertex* v2) {
    Direct3DDevice* d = context->direct3D;
    if (!d) return kStatusOk;
    // The flags are ANDed, so a triangle is dropped only when all three vertices lie outside the
    // same plane. Swapping v1 and v2 below reverses the winding.
    if (v0->flags & v1->flags & v2->flags & kOutViewPlanes) return kStatusOk;
    Direct3DAppendTriangle(d, v0, v2, v1);
    return kStatusOk;
}

EngineStatus Direct3DEmitPoint(RenderContext* context, ClipVertex* v) {
    if (!context->direct3D) return kStatusOk;
    v->screenX = std::trunc(v->screenX);
    v->screenY = std::trunc(v->screenY);
    ClipVertex* a = Direct3DCopyVertex(context, v);
    ClipVertex* b = a ? Direct3DCopyVertex(context, v) : nullptr;
    if (!b) return kStatusNoMemory;
    // A smaller coordinate would put a corner at a negative position. A point at (10.7, 20.3)
    // truncates to (10, 20) and gets corners (8, 20) and (10, 18).
    if (v->screenX < kPointSize || v->screenY < kPointSize) return kStatusOk;
    a->screenX -= kPointSize;
    b->screenY -= kPointSize;
    return Direct3DEmitTriangle(context, b, a, v);
}

EngineStatus Direct3DEmitLine(RenderContext* context, ClipVertex* v0, ClipVertex* v1) {
    if (!context->direct3D) return kStatusOk;
    if ((v0->flags | v1->flags) & kOutViewPlanes) return kStatusOk;
    for (ClipVertex* v : {v0, v1}) {
        v->screenX = std::trunc(v->screenX);
        v->screenY = std::trunc(v->screenY);
    }
    ClipVertex* c0 = Direct3DCopyVertex(context, v0);
    ClipVertex* c1 = c0 ? Direct3DCopyVertex(context, v1) : nullptr;
    if (!c1) return kStatusNoMemory;
    float dx = v1->screenX - v0->screenX, dy = v1->screenY - v0->screenY;
    // A steep line is widened in x, a flat one in y. The sign follows the line's direction to keep
    // both triangles clockwise: (10,10) to (10,20) steps x by -1.41, and the reverse direction by
    // +1.41.
    if (std::fabs(dy) >= std::fabs(dx)) {
        float step = v0->screenY > v1->screenY ? kLineHalfWidth : -kLineHalfWidth;
        c0->screenX += step;
        c1->screenX += step;
    } else {
        float step = v0->screenX > v1->screenX ? -kLineHalfWidth : kLineHalfWidth;
        c0->screenY += step;
        c1->screenY += step;
    }
    Direct3DEmitTriangle(context, c0, c1, v1);
    Direct3DEmitTriangle(context, c0, v1, v0);
    return kStatusOk;
}

EngineStatus Direct3DEmitFan(RenderContext* context, const TerrainCellFan* fan, int reverse) {
    Direct3DDevice* d = context->direct3D;
    if (!d || !fan || fan->count < 3) return kStatusOk;
    // The cap bounds the walk to kFanMax vertices. Five vertices give (0,1,2), (0,2,3), (0,3,4),
    // or reversed (0,4,3), (0,3,2), (0,2,1). These skip Direct3DEmitTriangle, so nothing here
    // swaps the order or tests the flags.
    int n = fan->count > kFanMax ? kFanMax : fan->count;
    ClipVertex* const* v = fan->vertices;
    // Fans go into the triangle list as (v0, vk, vk+1), in their own order.
    for (int k = 1; k + 1 < n; ++k) {
        if (reverse) {
            Direct3DAppendTriangle(d, v[0], v[n - k], v[n - k - 1]);
        } else {
            Direct3DAppendTriangle(d, v[0], v[k], v[k + 1]);
        }
    }
    return kStatusOk;
}

