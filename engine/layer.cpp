// The layer scene drawn inside its parent's frame: the fade close to the
// layer, the underside from below, the top from above.
#include "engine/layer.h"

#include <algorithm>
#include <cstring>

#include "engine/alloc.h"
#include "engine/detail.h"
#include "engine/display.h"
#include "engine/node.h"
#include "engine/occluder.h"
#include "engine/rcontext.h"
#include "engine/tquery.h"
#include "engine/tscene.h"
#include "platform/random.h"
#include "raster/walkcore.h"

namespace {

using raster_detail::SaturateToInt32;

EngineStatus SetOption(TerrainScene* scene, uint8_t bit, int on) {
    if (on) {
        scene->layerOptions |= bit;
    } else {
        scene->layerOptions &= uint8_t(~bit);
    }
    return kStatusOk;
}

// Renders the layer with the camera lowered by the layer height, so that
// the layer's heights (relative to that height) come out in place. A flat
// layer without pages has nothing to draw: its failed frame would end the
// parent's.
EngineStatus RenderLowered(RenderContext* context, TerrainScene* layer, SceneNode* camera, double lowered) {
    if (!(layer->flags & kSceneOpen)) return kStatusOk;
    // Only z changes, and it stays lowered; the callers put the saved position back.
    camera->position[2] = lowered;
    return TerrainSceneRender(context, layer, camera);
}

uint8_t Byte(uint32_t word, int k) { return uint8_t(word >> (8 * k)); }

}  // namespace

// Ties the two scenes together but does not switch the layer on; that is left to
// TerrainSceneEnableLayer. The layer takes the scene's material pointer and count as they are now,
// so a later change in the scene is not followed.
EngineStatus TerrainSceneLinkLayer(TerrainScene* scene, TerrainScene* layer) {
    scene->linkedScene = layer;
    layer->parentScene = scene;
    layer->flags |= kSceneIsLayer;
    layer->materials = scene->materials;
    layer->materialCount = scene->materialCount;
    layer->layerSpare[0] = scene->layerSpare[0];
    layer->layerSpare[1] = scene->layerSpare[1];
    // The scene's regulator wins when both have one; otherwise whichever side has one supplies the
    // other.
    if (scene->detailRegulator) return TerrainSceneCopyDetailRegulator(layer, scene);
    if (layer->detailRegulator) return TerrainSceneCopyDetailRegulator(scene, layer);
    return kStatusOk;
}

EngineStatus TerrainSceneEnableLayer(TerrainScene* scene) {
    if (scene->linkedScene) scene->flags |= kSceneHasLayer;
    return kStatusOk;
}

EngineStatus TerrainSceneDisableLayer(TerrainScene* scene) {
    scene->flags &= ~kSceneHasLayer;
    return kStatusOk;
}

EngineStatus TerrainSceneSetLayerHeight(TerrainScene* scene, float height, float scale) {
    scene->layerHeight = height;
    scene->layerScale = scale;
    return kStatusOk;
}

EngineStatus TerrainSceneSetLayerThreshold(TerrainScene* scene, float threshold) {
    scene->layerThickness = threshold;
    return kStatusOk;
}

// The band is both the distance at which the fade takes over and the divisor that turns a distance
// into a fade amount.
EngineStatus TerrainSceneSetLayerFadeBand(TerrainScene* scene, float band) {
    scene->layerFadeBand = band;
    return kStatusOk;
}

// Does not touch the fog table; TerrainSceneBuildLayerFogTable has to run again for the table to
// follow a new colour.
EngineStatus TerrainSceneSetLayerColour(TerrainScene* scene, uint32_t colour) {
    scene->layerColour = colour;
    return kStatusOk;
}

EngineStatus TerrainSceneSetLayerFogTable(TerrainScene* scene, uint8_t* table) {
    // The scene owns its table: the old one is freed unless the same pointer is handed in again.
    if (scene->layerFogTable != table) EngineFree(scene->layerFogTable);
    scene->layerFogTable = table;
    return kStatusOk;
}

EngineStatus TerrainSceneBuildLayerFogTable(RenderContext* context, TerrainScene* scene) {
    const uint32_t w = scene->layerColour;
    const EngineColour colour{Byte(w, 0), Byte(w, 1), Byte(w, 2), Byte(w, 3)};
    return RenderContextBuildFogTable(context, &colour, &scene->layerFogTable);
}

EngineStatus TerrainSceneSetLayerTopFirst(TerrainScene* scene, int on) { return SetOption(scene, kLayerTopFirst, on); }
EngineStatus TerrainSceneSetLayerSolid(TerrainScene* scene, int on) { return SetOption(scene, kLayerSolid, on); }
EngineStatus TerrainSceneSetLayerOvercast(TerrainScene* scene, int on) { return SetOption(scene, kLayerOvercast, on); }

EngineStatus TerrainSceneSetLayerSpare(TerrainScene* scene, const float* pair) {
    scene->layerSpare[0] = pair[0];
    scene->layerSpare[1] = pair[1];
    if (scene->linkedScene) {
        scene->linkedScene->layerSpare[0] = pair[0];
        scene->linkedScene->layerSpare[1] = pair[1];
    }
    return kStatusOk;
}

// b is the share of fog colour, varied at random on each call between 0.5 and (1 + amount) / 2.
// For amount 1 and a random value halfway, b is 0.75, and a layer byte of 100 with a fog byte of
// 200 mixes to 25 + 150 = 175.
EngineStatus TerrainSceneDrawLayerFade(RenderContext* context, TerrainScene* scene, float amount) {
    float b = (float(platform::Random()) / float(platform::kRandMax) * amount + 1.0f) * 0.5f;
    // Amounts of -1 or less can push b to 0 or below: -3 with a random value halfway gives -0.25,
    // raised to 0.1.
    if (b <= 0.0f) b = 0.1f;
    const DisplayDevice* device = context->device;
    const int32_t pixelClass = device ? device->pixelClass : kPixelTrueColour;
    const uint8_t* table = scene->layerFogTable;
    const uint32_t layer = scene->layerColour;
    EngineColour colour{Byte(layer, 0), Byte(layer, 1), Byte(layer, 2), Byte(layer, 3)};
    if (pixelClass == kPixelIndexed) {
        if (table) {
            // Picks one of 16 rows of 256 entries: b = 0.6 gives 1638, hence row 6, read at the
            // fog colour's index. Without a table the plain layer colour stays.
            int32_t row = std::clamp(SaturateToInt32((1.0f - b) * 4095.0f) >> 8, 0, 15);
            colour = EngineColour{table[row * 256 + context->fogColour.index], 0, 0, 0};
        }
    } else {
        auto mix = [b](uint8_t mine, uint8_t fog) {
            return uint8_t(SaturateToInt32((1.0f - b) * float(mine)) + SaturateToInt32(b * float(fog)));
        };
        const EngineColour& fog = context->fogColour;
        colour = EngineColour{0xFF, mix(colour.blue, fog.blue), mix(colour.green, fog.green),
                              mix(colour.red, fog.red)};
    }
    const CameraData* camera = context->cameraData;
    if (pixelClass == kPixelTrueColour3D || table) {
        float f = b * (camera ? camera->nominalFar : 0.0f);
        RenderContextBeginFrame(context, scene, &colour, scene->layerFogTable, f, 2.0f * f, 1);
        return kStatusOk;
    }
    if (!device || !camera) return kStatusOk;
    return DisplayDeviceClearRect(context->device, camera->originX, camera->originY, int32_t(camera->width),
                                  int32_t(camera->height), EngineColourWord(colour));
}

EngineStatus TerrainSceneRenderLayerBefore(RenderContext* context, TerrainScene* scene, SceneNode* camera) {
    TerrainScene* layer = scene->linkedScene;
    if (!layer) return kStatusOk;
    const double z = camera->position[2];
    const float top = scene->layerHeight, scale = scene->layerScale;
    const float threshold = scene->layerThickness, band = scene->layerFadeBand;
    double h = 0.0;
    // From above, this call only settles how the layer will be shown; TerrainSceneRenderLayerAfter
    // draws its top unless the fade replaces it.
    if (top < z) {
        if (TerrainSceneHeightAt(layer, camera->position, &h) == kStatusHitTerrain && h > threshold) {
            // h is relative to the layer height: z = 1060, height 1000 and h = 50 leave 10, so a
            // band of 40 gives amount 0.25.
            float above = float(z - top - h);
            if (above < band) {
                RenderContextSetCamera(context, camera);
                TerrainSceneDrawLayerFade(context, scene, above / band);
                layer->flags |= kSceneSkipLayerAfter;
            }
        }
        if (layer->flags & kSceneSkipLayerAfter) return kStatusOk;
        // TerrainSceneRenderLayerAfter makes the same call before it draws, so on this path the
        // swaps come in pairs.
        if (layer->flags & kSceneAlternateFog) TerrainSceneSwapFog(context, layer);
        return kStatusOk;
    }
    // A failed query lets the camera's height stand in for the thickness.
    if (TerrainSceneHeightAt(layer, camera->position, &h) != kStatusHitTerrain) h = z;
    if (h > threshold) {
        // With height 1000, scale -0.5 and h = 60 the underside is at 970; a camera at 950 with a
        // band of 40 is close enough, and the amount is 20 / 40 = 0.5.
        double underside = top + scale * h;
        if (z + band > underside) {
            RenderContextSetCamera(context, camera);
            TerrainSceneDrawLayerFade(context, scene, float((underside - z) / band));
            return kStatusOk;
        }
    }
    double saved[3];
    std::memcpy(saved, camera->position, sizeof saved);
    const double lowered = z - top;
    if (scene->layerOptions & kLayerTopFirst) {
        // The layer's occluders are switched off for this first pass only and are back on for the
        // underside.
        if (layer->occluderRoot) OccluderSoftOff(layer->occluderRoot);
        RenderLowered(context, layer, camera, lowered);
        if (layer->occluderRoot) OccluderSoftOn(layer->occluderRoot);
    }
    // The underside hangs below the layer height; the unit is put back as
    // it was rather than divided, so a scale of 0 cannot spoil it.
    const float unit = layer->heightUnit;
    layer->flags |= kSceneMirrored;
    layer->heightUnit = unit * scale;
    RenderLowered(context, layer, camera, lowered);
    std::memcpy(camera->position, saved, sizeof saved);
    // If rendering left the camera in another scene, it is moved back, as the parent goes on using
    // it.
    if (camera->scene != scene) {
        NodeDetach(camera);
        TerrainSceneAddNode(scene, camera);
    }
    for (int i = 0; i < 3; ++i) camera->matrix.m[12 + i] = 0.0f;
    // Both changes served the underside alone; left in place they would spoil the layer's next
    // ordinary render.
    layer->heightUnit = unit;
    layer->flags &= ~kSceneMirrored;
    return kStatusOk;
}

EngineStatus TerrainSceneRenderLayerAfter(RenderContext* context, TerrainScene* scene, SceneNode* camera) {
    TerrainScene* layer = scene->linkedScene;
    if (!layer) return kStatusOk;
    const double z = camera->position[2];
    // A camera below the layer was dealt with by TerrainSceneRenderLayerBefore.
    if (scene->layerHeight > z) return kStatusOk;
    if (layer->flags & kSceneSkipLayerAfter) {
        // The mark holds for one frame: it is cleared here so that the next call of
        // TerrainSceneRenderLayerBefore decides afresh.
        layer->flags &= ~kSceneSkipLayerAfter;
        return kStatusOk;
    }
    if (layer->flags & kSceneAlternateFog) TerrainSceneSwapFog(context, layer);
    double saved[3];
    std::memcpy(saved, camera->position, sizeof saved);
    // Rendering the layer with the lowered camera may replace the context's matrices; the parent's
    // are kept and restored for whatever still uses them.
    const Matrix44 view = context->viewProjection, modelView = context->modelViewProjection;
    const Matrix44 inverse = context->inverseViewProjection;
    RenderLowered(context, layer, camera, z - scene->layerHeight);
    std::memcpy(camera->position, saved, sizeof saved);
    context->viewProjection = view;
    context->modelViewProjection = modelView;
    context->inverseViewProjection = inverse;
    return kStatusOk;
}
