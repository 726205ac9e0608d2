/*
 * Hangs a second terrain scene on the main one as its cloud layer. The static tests read the
 * weather, the settings and the environment, and need no deck to exist. The constructor makes the
 * path and the scene, links the layer, sets its look and enables it, in that order. When a step
 * fails scene_ stays null, and Start then does nothing. The main scene must outlive the deck,
 * since the destructor unlinks it.
 */
#include "render/cloud.h"

#include <cstdlib>
#include <cstring>

#include "campaign/campaign.h"
#include "engine/layer.h"
#include "engine/rcontext.h"
#include "engine/search.h"
#include "engine/tscene.h"
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"

namespace {

constexpr float kMetresPerFoot = 0.3048f;
// The deck's underside hangs below its height by a fifth of its samples;
// the view fades into it within 100 units.
constexpr float kUndersideScale = -0.2f, kFadeBand = 100.0f;

}  // namespace

float CloudLayer::AltitudeFor(const MeteorologicalData& weather) {
    // Any value counts here, even "NO"; without the variable a cloud altitude of 10000 feet gives
    // 3048.
    if (std::getenv("VEXCLOUDS")) return 5000.0f;
    return float(weather.cloudAltitude) * kMetresPerFoot;
}

bool CloudLayer::Wanted(const MeteorologicalData& weather) {
    // The setting is tested first, so VEXCLOUDS cannot bring back a deck that the player switched
    // off.
    if (SystemSettings::DisplayClouds() != 1) return false;
    const char* forced = std::getenv("VEXCLOUDS");
    if (weather.cloudCover == 0 && !forced) return false;
    if (forced && std::strcmp(forced, "NO") == 0) {
        debug("Clouds forced off\n");
        return false;
    }
    return true;
}

CloudLayer::CloudLayer(EngineSystem* engine, TerrainScene* main, RenderContext* context, float altitude,
                       uint32_t colour, bool night)
    : main_(main), altitude_(altitude) {
    if (!engine || !main || SearchPathCreate(engine, ".", 0, &path_) != kStatusOk) {
        path_ = nullptr;
        debug("WARNING: CloudLayer: no search path: no cloud deck\n");
        return;
    }
    if (TerrainSceneCreate(engine, &scene_) != kStatusOk) {
        scene_ = nullptr;
        return;
    }
    scene_->levels = main->levels;
    scene_->worldColumns = scene_->worldRows = 1;
    TerrainSceneLinkLayer(main, scene_);
    // The fog table is built only once height, colour and fade band have all been accepted.
    if (TerrainSceneSetLayerHeight(main, altitude, kUndersideScale) == kStatusOk &&
        TerrainSceneSetLayerColour(main, colour) == kStatusOk &&
        TerrainSceneSetLayerFadeBand(main, kFadeBand) == kStatusOk && context)
        TerrainSceneBuildLayerFogTable(context, main);
    if (context && !(night && !context->direct3D)) RenderContextBuildLightTable(context, scene_);
    TerrainSceneEnableLayer(main);
}

CloudLayer::~CloudLayer() {
    if (scene_) {
        // Unlinks only if the main scene still points at this deck; a layer linked later by
        // someone else stays.
        if (main_ && main_->linkedScene == scene_) {
            TerrainSceneDisableLayer(main_);
            main_->linkedScene = nullptr;
        }
        TerrainSceneDestroy(scene_);
    }
    if (path_) SearchPathDestroy(path_);
}

void CloudLayer::Start() {
    if (!scene_ || !main_) return;
    // Seen from above the deck is an overcast; the deck has no heights.
    main_->layerOptions |= kLayerOvercast;
    scene_->flags &= ~kSceneHasHeights;
}
