// The per-frame detail step and the detail regulator.
#include "engine/detail.h"

#include <cmath>
#include <cstring>

#include "engine/alloc.h"
#include "engine/lod.h"
#include "engine/node.h"
#include "engine/rcontext.h"
#include "engine/timer.h"
#include "engine/tscene.h"

namespace {

// The record is made on first use, so setters work on a scene that has none yet; null means the
// allocation failed.
TerrainDetailRegulator* Regulator(TerrainScene* scene) {
    if (!scene->detailRegulator) scene->detailRegulator = EngineNewRecord<TerrainDetailRegulator>();
    return scene->detailRegulator;
}

// The two mode bits exclude each other: both are cleared before one is set, and a mode of 0 leaves
// neither. The history bit is untouched.
void SetMode(TerrainDetailRegulator* r, uint32_t mode) {
    r->flags = (r->flags & ~(kRegulatorFrameTime | kRegulatorPrimitives)) | mode;
}

// A layer and its parent regulate together.
EngineStatus ShareWithLinked(TerrainScene* scene) {
    // Both the flag and the pointer are needed. The copy makes a regulator for the other scene if
    // it has none, and the first failure ends the sharing.
    if ((scene->flags & kSceneHasLayer) && scene->linkedScene) {
        if (EngineStatus status = TerrainSceneCopyDetailRegulator(scene->linkedScene, scene)) return status;
    }
    if ((scene->flags & kSceneIsLayer) && scene->parentScene) {
        if (EngineStatus status = TerrainSceneCopyDetailRegulator(scene->parentScene, scene)) return status;
    }
    return kStatusOk;
}

// With 3 levels, a level of 5 becomes 3 and a level of 2 stays 2.
int32_t LevelsCap(uint32_t level, int32_t levels) { return int32_t(level) < levels ? int32_t(level) : levels; }

// The camera height's place in the band: far distance and finest level.
void ApplyBand(RenderContext* context, TerrainScene* scene, const TerrainDetailRegulator* r, CameraData* camera) {
    // The height becomes a fraction d of the band, 0 at lowHeight and 1 at highHeight: with 100
    // and 500, a height of 300 gives 0.5. The caller must have checked that low is below high, or
    // the division has no meaning.
    double h = context->cameraPosition[2];
    double low = r->lowHeight, high = r->highHeight;
    double d;
    if (h >= 0.0) {
        d = (h - low) / (high - low);
    } else if ((scene->flags & kSceneIsLayer) && scene->parentScene) {
        // Here the sign comes from the parent's layerScale: at -300 in the same band the quotient
        // is -200 / (400 * layerScale), which is 0.5 for a scale of -1.
        d = (h + low) / ((high - low) * scene->parentScene->layerScale);
    } else {
        // Negative heights mirror the band: -300 between 100 and 500 gives 200 / 400 = 0.5, as
        // +300 does.
        d = -(h + low) / (high - low);
    }
    // Outside an explicit frame the scale applies to the nominal distance, so repeated steps do
    // not compound; in an explicit frame it applies to the camera's current farDistance.
    float f0 = (context->flags & kContextExplicitFrame) ? camera->farDistance : camera->nominalFar;
    if (d < 0.0) {
        camera->farDistance = r->nearFarScale * f0;
        scene->minMeshLevel = int32_t(r->minLevel);
    } else if (d > 1.0) {
        camera->farDistance = r->farFarScale * f0;
        scene->minMeshLevel = LevelsCap(r->maxLevel, scene->levels);
    } else {
        float s = float(r->nearFarScale + d * (r->farFarScale - r->nearFarScale));
        camera->farDistance = s * f0;
        // The difference is taken signed, so a maxLevel below minLevel interpolates downwards
        // instead of wrapping. Levels 1 to 4 at d = 0.5 give 1 + int(1.5) = 2.
        int32_t spread = int32_t(r->maxLevel) - int32_t(r->minLevel);
        scene->minMeshLevel = LevelsCap(uint32_t(int32_t(r->minLevel) + int32_t(d * spread)), scene->levels);
    }
}

// Moves meshFactor by the ratio of the measurement m to its target. The state remembers the side
// of the previous miss, so that repeated misses correct harder and a change of side corrects more
// gently.
EngineStatus Regulate(TerrainScene* scene, TerrainDetailRegulator* r, uint32_t m) {
    // Outliers, such as one long stall, change neither the factor nor the state. Since 0 is never
    // above ignoreBelow, a measurement of 0 stops here and cannot multiply meshFactor down to 0.
    if (m <= r->ignoreBelow || m >= r->ignoreAbove) return kStatusOk;
    float multiplier;
    if (m > r->upperTarget) {
        float ratio = float(m) * r->inverseTarget;
        // A ratio of 1.44 gives 2.07 after another miss above, 1.2 after one below and 1.44 from
        // inside the band.
        multiplier = r->state == kRegulatorAbove ? ratio * ratio
                     : r->state == kRegulatorBelow ? std::sqrt(ratio)
                                                   : ratio;
        r->state = kRegulatorAbove;
    } else if (m < r->lowerTarget) {
        float ratio = float(m) * r->inverseTarget;
        multiplier = r->state == kRegulatorAbove ? std::sqrt(ratio)
                     : r->state == kRegulatorBelow ? ratio * ratio
                                                   : ratio;
        // Corrections downwards are squared once more: a ratio of 0.81 ends as 0.66 from inside
        // the band, 0.43 after another miss below and 0.81 after a miss above.
        multiplier *= multiplier;
        r->state = kRegulatorBelow;
    } else {
        r->state = kRegulatorInBand;
        return kStatusOk;
    }
    // The linked and parent scenes take the same multiplier, which keeps the factors of scenes
    // that regulate together in proportion.
    scene->meshFactor *= multiplier;
    if (scene->linkedScene) scene->linkedScene->meshFactor *= multiplier;
    if (scene->parentScene) scene->parentScene->meshFactor *= multiplier;
    return kStatusOk;
}

// In either state both regulators return before they measure, so meshFactor, the state and the
// timer stay as they are.
bool Holds(const RenderContext* context) { return context->flags & (kContextInScene | kContextOffscreen); }

}  // namespace

// Stores the height band only and starts no mode. The detail step uses the band, and any
// regulation, only while lowHeight is below highHeight. The band is not passed on to linked
// scenes, so each needs its own call.
EngineStatus TerrainSceneSetDetailRegulator(TerrainScene* scene, uint32_t minLevel, float lowHeight,
                                            float nearFarScale, float highHeight, uint32_t maxLevel,
                                            float farFarScale) {
    TerrainDetailRegulator* r = Regulator(scene);
    if (!r) return kStatusNoMemory;
    r->minLevel = minLevel;
    r->lowHeight = lowHeight;
    r->nearFarScale = nearFarScale;
    r->highHeight = highHeight;
    r->maxLevel = maxLevel;
    r->farFarScale = farFarScale;
    r->state = kRegulatorInBand;
    return kStatusOk;
}

EngineStatus TerrainSceneGetDetailRegulator(const TerrainScene* scene, float* lowHeight, uint32_t* minLevel,
                                            float* nearFarScale, float* highHeight, uint32_t* maxLevel,
                                            float* farFarScale) {
    const TerrainDetailRegulator* r = scene->detailRegulator;
    if (!r) return kStatusNoRegulator;
    *lowHeight = r->lowHeight;
    *minLevel = r->minLevel;
    *nearFarScale = r->nearFarScale;
    *highHeight = r->highHeight;
    *maxLevel = r->maxLevel;
    *farFarScale = r->farFarScale;
    return kStatusOk;
}

EngineStatus TerrainSceneSetFrameRate(TerrainScene* scene, uint32_t framesPerSecond) {
    // A rate of 0 has no frame time to aim at.
    if (framesPerSecond == 0) return kStatusUnsupported;
    TerrainDetailRegulator* r = Regulator(scene);
    if (!r) return kStatusNoMemory;
    // A later call keeps the existing timer, which a linked scene may hold as well.
    if (!r->timer) {
        if (EngineStatus status = CycleTimerCreate(&r->timer)) return status;
    }
    // The target is a frame time in billionths of a second. For 30 frames it is 33,333,333, with a
    // quiet band of about 30.0 to 36.7 million and measurements used only between 12.0 and 73.3
    // million. Even at 1 frame per second the largest limit, 2.2e9, fits in 32 bits.
    double x = 1e9 / double(framesPerSecond);
    r->lowerTarget = uint32_t(x * 0.8999999985098839);
    r->upperTarget = uint32_t(x * 1.1000000014901161);
    r->ignoreBelow = uint32_t(x * 0.3600000047683716);
    r->ignoreAbove = uint32_t(x * 2.2000000029802322);
    r->inverseTarget = float(1.0 / x);
    SetMode(r, kRegulatorFrameTime);
    return ShareWithLinked(scene);
}

EngineStatus TerrainSceneGetFrameRate(const TerrainScene* scene, uint32_t* framesPerSecond) {
    // The rate is recovered from inverseTarget, which the primitive mode also uses, so the answer
    // has meaning only while a frame rate was the last target set.
    const TerrainDetailRegulator* r = scene->detailRegulator;
    if (!r) return kStatusNoRegulator;
    // Rounded: the float inverse lies just below 1 / target, and a plain
    // truncation gave back 29 for 30.
    *framesPerSecond = uint32_t(0.5 + double(r->inverseTarget) * 1e9);
    return kStatusOk;
}

EngineStatus TerrainSceneSetPrimitiveBudget(TerrainScene* scene, uint32_t triangles) {
    if (triangles == 0) return kStatusUnsupported;
    TerrainDetailRegulator* r = Regulator(scene);
    if (!r) return kStatusNoMemory;
    // A budget of 10,000 gives a quiet band of 9,000 to 11,000 triangles and ignores counts up to
    // 1,000.
    float x = float(triangles);
    r->lowerTarget = uint32_t(0.9f * x);
    r->upperTarget = uint32_t(1.1f * x);
    r->ignoreBelow = uint32_t(0.1f * x);
    // Far beyond any frame: 5000 budgets saturate at the largest count.
    float above = 5000.0f * x;
    // The test comes before the cast because converting a float beyond the range of uint32_t is
    // undefined; a budget of 1,000,000 gives 5e9 and saturates.
    r->ignoreAbove = above >= 4294967295.0f ? UINT32_MAX : uint32_t(above);
    r->inverseTarget = 1.0f / x;
    SetMode(r, kRegulatorPrimitives);
    return ShareWithLinked(scene);
}

EngineStatus TerrainSceneGetPrimitiveBudget(const TerrainScene* scene, uint32_t* triangles) {
    const TerrainDetailRegulator* r = scene->detailRegulator;
    if (!r) return kStatusNoRegulator;
    *triangles = r->inverseTarget > 0.0f ? uint32_t(0.5f + 1.0f / r->inverseTarget) : 0;
    return kStatusOk;
}

// Only the mode ends: band, targets and timer remain, and the next detail step that runs for this
// scene sets meshFactor back to its base value. Linked scenes keep their own mode.
EngineStatus TerrainSceneStopDetailModes(TerrainScene* scene) {
    if (scene->detailRegulator) SetMode(scene->detailRegulator, 0);
    return kStatusOk;
}

EngineStatus TerrainSceneSetDetailHistory(TerrainScene* scene, int32_t size) {
    TerrainDetailRegulator* r = scene->detailRegulator;
    if (!r) return kStatusNoRegulator;
    if (size > kRegulatorHistoryMax) size = kRegulatorHistoryMax;
    if (size < 0) size = 0;
    // The old history is dropped before the new one is allocated, and the size is stored only
    // after success, so a failure leaves a null pointer with size 0.
    r->flags &= ~kRegulatorHistoryValid;
    EngineFree(r->history);
    r->history = nullptr;
    r->historySize = 0;
    if (size > 0) {
        r->history = static_cast<uint32_t*>(EngineMallocZeroed(size_t(size), sizeof(uint32_t)));
        if (!r->history) return kStatusNoMemory;
        r->historySize = size;
    }
    r->historyWords[0] = r->historyWords[1] = 0;
    return kStatusOk;
}

EngineStatus TerrainSceneGetDetailHistory(const TerrainScene* scene, int32_t* size) {
    *size = scene->detailRegulator ? scene->detailRegulator->historySize : 0;
    return kStatusOk;
}

EngineStatus TerrainSceneCopyDetailRegulator(TerrainScene* destination, const TerrainScene* source) {
    TerrainDetailRegulator* to = Regulator(destination);
    if (!to) return kStatusNoMemory;
    // From a scene without one the new regulator stays as made.
    const TerrainDetailRegulator* from = source->detailRegulator;
    if (!from) return kStatusOk;
    to->lowerTarget = from->lowerTarget;
    to->upperTarget = from->upperTarget;
    to->ignoreBelow = from->ignoreBelow;
    to->ignoreAbove = from->ignoreAbove;
    to->spare0 = from->spare0;
    to->inverseTarget = from->inverseTarget;
    std::memcpy(to->spare1, from->spare1, sizeof to->spare1);
    // The timer is shared: only the scene that made it frees it.
    to->timer = from->timer;
    // A source without a mode leaves the destination's mode alone. Band, history and state are not
    // copied at all.
    uint32_t mode = from->flags & (kRegulatorFrameTime | kRegulatorPrimitives);
    if (mode) SetMode(to, mode);
    return kStatusOk;
}

EngineStatus TerrainSceneFreeDetailRegulator(TerrainScene* scene) {
    TerrainDetailRegulator* r = scene->detailRegulator;
    if (!r) return kStatusOk;
    // A timer shared with a linked scene goes with the last of the two.
    TerrainScene* other = scene->linkedScene ? scene->linkedScene : scene->parentScene;
    // Two null timers also compare equal, and then there is nothing to destroy.
    bool shared = other && other->detailRegulator && other->detailRegulator->timer == r->timer;
    if (!shared) CycleTimerDestroy(r->timer);
    EngineFree(r->history);
    EngineFree(r);
    // Once this is null, the other scene's later call finds no sharer and destroys the timer
    // itself.
    scene->detailRegulator = nullptr;
    return kStatusOk;
}

EngineStatus TerrainRegulateByFrameTime(RenderContext* context, TerrainScene* scene, TerrainDetailRegulator* r) {
    if (Holds(context) || !r->timer) return kStatusOk;
    int32_t elapsed = 0, cost = 0;
    // The timer is read before it restarts, so the reading covers the time since the previous
    // unheld call. With a shared timer, a call for either scene restarts it for both.
    CycleTimerRead(r->timer, &elapsed, &cost);
    CycleTimerReset(r->timer);
    CycleTimerStart(r->timer);
    // A negative reading becomes 0, which Regulate ignores; cast directly it would be a huge
    // unsigned count.
    return Regulate(scene, r, uint32_t(elapsed < 0 ? 0 : elapsed));
}

EngineStatus TerrainRegulateByPrimitives(RenderContext* context, TerrainScene* scene, TerrainDetailRegulator* r) {
    if (Holds(context)) return kStatusOk;
    // The counts have gathered since the detail step last cleared them, so this must run before
    // that clearing.
    return Regulate(scene, r, context->terrainTriangles + context->objectTriangles);
}

EngineStatus TerrainSceneDetailStep(RenderContext* context, TerrainScene* scene) {
    TerrainLodTables* tables = context->lodTables;
    if (scene && tables && !(scene->flags & kSceneDetailStepOff)) {
        float base = scene->meshDetail * context->terrainMeshScale;
        float minF = base * 0.125f;
        // For a unit view direction this runs from 1 when looking level to 3 when looking straight
        // up or down.
        float d = 2.0f * std::fabs(context->viewDirection[2]) + 1.0f;
        float maxF = tables->maxDistanceFactor;
        // Written as a negation so that a NaN is replaced too, along with zero and negative
        // factors.
        if (!(scene->meshFactor > 0.0f)) scene->meshFactor = base;
        TerrainDetailRegulator* r = scene->detailRegulator;
        CameraData* camera = context->cameraData;
        bool band = r && r->lowHeight < r->highHeight;
        if (camera) {
            if (!band) {
                if (!(context->flags & kContextExplicitFrame)) camera->farDistance = camera->nominalFar;
            } else {
                ApplyBand(context, scene, r, camera);
            }
        }
        if (band && (r->flags & kRegulatorFrameTime)) {
            TerrainRegulateByFrameTime(context, scene, r);
        } else if (band && (r->flags & kRegulatorPrimitives)) {
            TerrainRegulateByPrimitives(context, scene, r);
        } else {
            scene->meshFactor = base;
        }
        float f = d * scene->meshFactor;
        // The limited value is written back to meshFactor, so that regulation cannot run ever
        // further past a limit and then need many frames to return. With maxF 8 and d 2, a factor
        // of 5 gives f = 10: distanceFactor becomes 8 and meshFactor 4.
        if (f >= maxF) {
            tables->distanceFactor = maxF;
            scene->meshFactor = maxF / d;
        } else if (f < minF) {
            tables->distanceFactor = minF;
            scene->meshFactor = minF / d;
        } else {
            tables->distanceFactor = f;
        }
        // Comes after the band so that it overrides the level chosen there once the camera is
        // above the layer height.
        if ((scene->flags & kSceneHasLayer) && scene->layerHeight < context->cameraPosition[2])
            scene->minMeshLevel = scene->levels;
    }
    // Cleared only after the regulator has read them, and even without a scene. Inside a scene
    // they go on adding up.
    if (!(context->flags & kContextInScene)) {
        context->cellStatistics = 0;
        context->terrainTriangles = 0;
        context->objectTriangles = 0;
    }
    return kStatusOk;
}
