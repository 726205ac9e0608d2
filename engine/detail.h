// The per-frame detail step and the detail regulator: how much terrain
// detail a frame may use, by the camera's height and, optionally, by the
// measured frame time or the triangles drawn.
#pragma once

#include <cstdint>

#include "engine/status.h"

struct RenderContext;
struct TerrainScene;
struct CycleTimer;

// Regulator flags.
inline constexpr uint32_t kRegulatorHistoryValid = 0x1;
inline constexpr uint32_t kRegulatorFrameTime = 0x2;
inline constexpr uint32_t kRegulatorPrimitives = 0x4;

inline constexpr int32_t kRegulatorHistoryMax = 100;

// Regulator states: where the last measurement fell.
inline constexpr int32_t kRegulatorInBand = 0;
inline constexpr int32_t kRegulatorAbove = 1;
inline constexpr int32_t kRegulatorBelow = 2;

struct TerrainDetailRegulator {
    uint32_t flags;
    uint32_t minLevel;
    float nearFarScale;
    float lowHeight;
    uint32_t maxLevel;
    float farFarScale;
    float highHeight;
    // Copied together to a linked scene: thresholds, spare words, inverse
    // target and the shared timer.
    uint32_t lowerTarget;
    uint32_t upperTarget;
    uint32_t ignoreBelow;
    uint32_t ignoreAbove;
    uint32_t spare0;
    float inverseTarget;
    uint32_t spare1[2];
    CycleTimer* timer;
    uint32_t* history;
    int32_t historySize;
    uint32_t historyWords[2];
    int32_t state;
};

EngineStatus TerrainSceneSetDetailRegulator(TerrainScene* scene, uint32_t minLevel, float lowHeight,
                                            float nearFarScale, float highHeight, uint32_t maxLevel,
                                            float farFarScale);
EngineStatus TerrainSceneGetDetailRegulator(const TerrainScene* scene, float* lowHeight, uint32_t* minLevel,
                                            float* nearFarScale, float* highHeight, uint32_t* maxLevel,
                                            float* farFarScale);
// 2 for a rate or budget of 0.
EngineStatus TerrainSceneSetFrameRate(TerrainScene* scene, uint32_t framesPerSecond);
EngineStatus TerrainSceneGetFrameRate(const TerrainScene* scene, uint32_t* framesPerSecond);
EngineStatus TerrainSceneSetPrimitiveBudget(TerrainScene* scene, uint32_t triangles);
EngineStatus TerrainSceneGetPrimitiveBudget(const TerrainScene* scene, uint32_t* triangles);
EngineStatus TerrainSceneStopDetailModes(TerrainScene* scene);
EngineStatus TerrainSceneSetDetailHistory(TerrainScene* scene, int32_t size);
EngineStatus TerrainSceneGetDetailHistory(const TerrainScene* scene, int32_t* size);
EngineStatus TerrainSceneCopyDetailRegulator(TerrainScene* destination, const TerrainScene* source);
EngineStatus TerrainSceneFreeDetailRegulator(TerrainScene* scene);
EngineStatus TerrainSceneDetailStep(RenderContext* context, TerrainScene* scene);
EngineStatus TerrainRegulateByFrameTime(RenderContext* context, TerrainScene* scene, TerrainDetailRegulator* r);
EngineStatus TerrainRegulateByPrimitives(RenderContext* context, TerrainScene* scene, TerrainDetailRegulator* r);
