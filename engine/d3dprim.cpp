/*
 * Decides which points, lines, triangles and terrain cells reach the device's batch. Culling comes
 * first, because binding a material flushes the batch and may load a texture. The material or page
 * texture is then made current, and only after that are vertices emitted, since they are converted
 * for whatever is bound. Terrain cells within the view go out as whole fans, while those touching
 * a view plane are passed to TerrainDrawCellFan.
 */
#include "engine/d3dprim.h"

#include "engine/d3dseam.h"
#include "engine/material.h"
#include "engine/swprim.h"
#include "engine/tpage.h"
#include "engine/twalk.h"

namespace {

// The point is bound with edge anti-aliasing added to the options.
constexpr uint32_t kPointOption = kOptionAntiAlias;

EngineStatus Bind(RenderContext* context, const Material* material, uint32_t options) {
    // Only the material pointer is compared, so the options take effect just when the material
    // changes. Skipping the call keeps successive primitives of one material in the same batch.
    if (material == Direct3DBoundMaterial(context)) return kStatusOk;
    return Direct3DBindTexture(context, material, options);
}

}  // namespace

EngineStatus Direct3DTriangle(RenderContext* context, TerrainScene*, const Material* material, ClipVertex** list) {
    if (!list) return kStatusOk;
    // A triangle outside one screen edge is left to the emit operation.
    if ((list[0]->flags | list[1]->flags | list[2]->flags) & kOutNear) return kStatusOk;
    EngineStatus status = Bind(context, material, context->renderOptions);
    if (status != kStatusOk) return status;
    status = Direct3DEmitTriangle(context, list[0], list[1], list[2]);
    if (status != kStatusOk) return status;
    // A triangle that the emit operation drops as off screen also returns kStatusOk, so it is
    // counted too.
    ++context->objectTriangles;
    return kStatusOk;
}

EngineStatus Direct3DPoint(RenderContext* context, TerrainScene*, const Material* material, ClipVertex** list) {
    if (!list) return kStatusOk;
    EngineStatus status = Bind(context, material, context->renderOptions | kPointOption);
    if (status != kStatusOk) return status;
    return Direct3DEmitPoint(context, list[0]);
}

EngineStatus Direct3DLine(RenderContext* context, TerrainScene*, const Material* material, ClipVertex** list) {
    if (!list) return kStatusOk;
    if ((list[0]->flags | list[1]->flags) & kOutNear) return kStatusOk;
    EngineStatus status = Bind(context, material, context->renderOptions);
    if (status != kStatusOk) return status;
    return Direct3DEmitLine(context, list[0], list[1]);
}

EngineStatus Direct3DTerrainCell(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor) {
    context->cellStatistics += 2;
    if (!cursor->page || (cursor->page->flags & kPageCulled)) return kStatusOk;
    TerrainCellFan fan;
    if (EngineStatus status = TerrainBuildCellFan(context, scene, cursor, &fan)) return status;
    if (fan.flags & kFanCulled) return kStatusOk;
    // Facing is judged before any clipping; vertices behind the eye have no
    // screen position to judge by.
    if (!(fan.flags & kOutNear) && !TerrainFanFacesViewer(&fan, cursor->windingReversed)) {
        fan.flags |= kFanCulled;
        return kStatusOk;
    }
    // Direct3DEmitFan neither clips nor checks flags, so only fans clear of the view planes may go
    // past this line.
    if (fan.flags & kOutViewPlanes) return TerrainDrawCellFan(context, scene, cursor, &fan);
    if (EngineStatus status = TerrainSelectPageTexture(context, scene, cursor)) return status;
    const auto* image = static_cast<const TextureImage*>(cursor->texture);
    if (image && (image->format & kImageHidden)) return kStatusOk;
    if (EngineStatus status = Direct3DEmitFan(context, &fan, cursor->windingReversed)) return status;
    // A fan of n vertices makes n - 2 triangles, so five vertices add 3.
    context->terrainTriangles += uint32_t(fan.count - 2);
    return kStatusOk;
}

EngineStatus Direct3DTerrainTriangle(RenderContext* context, TerrainScene* scene, TerrainCellCursor* cursor,
                                     ClipVertex** list) {
    uint32_t f0 = list[0]->flags, f1 = list[1]->flags, f2 = list[2]->flags;
    // Being outside one common plane drops the triangle, but a single vertex behind the near plane
    // is enough. The reversed list below and the swap in Direct3DEmitTriangle together append 2,
    // 0, 1, which is the list's own winding.
    if ((f0 & f1 & f2 & kOutViewPlanes) || ((f0 | f1 | f2) & kOutNear)) return kStatusOk;
    if (!TerrainTriangleFacesViewer(list)) return kStatusOk;
    if (EngineStatus status = TerrainSelectPageTexture(context, scene, cursor)) return status;
    const auto* image = static_cast<const TextureImage*>(cursor->texture);
    if (image && (image->format & kImageHidden)) return kStatusOk;
    // Direct3D takes clockwise triangles in the opposite order.
    if (EngineStatus status = Direct3DEmitTriangle(context, list[2], list[1], list[0])) return status;
    ++context->terrainTriangles;
    return kStatusOk;
}
