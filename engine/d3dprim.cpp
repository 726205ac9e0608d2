#include "engine/d3dprim.h"

#include "engine/d3dseam.h"

namespace {

// The point is bound with edge anti-aliasing added to the options.
constexpr uint32_t kPointOption = kOptionAntiAlias;

EngineStatus Bind(RenderContext* context, const Material* material, uint32_t options) {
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
