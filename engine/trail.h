// Particle trails: a smoke or vapour trail behind a moving node. At a fixed
// interval of the scene's clock the owner's emitter point becomes a new
// segment of a ring; every frame the live segments become camera-facing
// ribbons and end puffs, handed to the scene as pooled triangle-list nodes
// on its per-frame list. A released trail fades out from an anchor node.
#pragma once

#include <cstdint>

#include "engine/status.h"

struct RenderContext;
struct TerrainScene;
struct SceneNode;
struct Material;
struct ClipVertex;

// Trail flags.
inline constexpr uint32_t kTrailHeadOnly = 0x1;
inline constexpr uint32_t kTrailVelocity = 0x2;
inline constexpr uint32_t kTrailGrowth = 0x4;
inline constexpr uint32_t kTrailEmitterOffset = 0x8;
inline constexpr uint32_t kTrailFadeAge = 0x10;
inline constexpr uint32_t kTrailLifetime = 0x20;
inline constexpr uint32_t kTrailRingFull = 0x40;
inline constexpr uint32_t kTrailOrphaned = 0x100;
inline constexpr uint32_t kTrailSeamMet = 0x200;
inline constexpr uint32_t kTrailNoWrap = 0x400;
inline constexpr uint32_t kTrailDrift = 0x800;

// Segment build results.
inline constexpr int32_t kTrailSkip = 0;
inline constexpr int32_t kTrailPuff = 1;
inline constexpr int32_t kTrailRibbon = 2;
inline constexpr int32_t kTrailRibbonPuff = 3;
inline constexpr int32_t kTrailNothing = 4;

struct TrailSegment {
    uint32_t step;  // 0: a dead slot
    float advance;
    float texture;
    double position[3];
    float direction[3];  // towards the next newer segment
    float side[3];
    float up[3];
    int32_t result;
    ClipVertex* vertices[4];  // edge P, inner R, inner V, edge Q; null until built this frame
};

struct ParticleSystem {
    uint32_t flags;
    uint32_t steps;
    float phase;
    uint32_t interval;         // milliseconds, at least 1
    uint32_t currentInterval;  // the interval in force
    int32_t emitNow;
    uint32_t lastEmission;
    TrailSegment* lastHead;
    int32_t lastResult;
    float velocity[3];
    float drift[3];
    float emitterOffset[3];
    float halfWidth;
    float textureStretch;
    float textureRate;
    float growth;
    float textureFall;
    float taper;
    int32_t velocityRamp;
    int32_t lifetime;
    int32_t fadeAge;
    int32_t capacity;
    int32_t live;
    int32_t poolCapacity;
    int32_t poolUsed;
    float alphaFade;
    float lodFactor;
    int32_t puffIndex;
    int32_t puffCount;
    Material** puffMaterials;  // the caller's array
    int32_t ribbonCount;
    Material** ribbonMaterials;  // the caller's array
    SceneNode* owner;
    uint8_t* colourTable;  // not owned
    float rebase;
    TrailSegment* head;
    TrailSegment* tail;
    TrailSegment* ring;
    SceneNode** pool;
};

EngineStatus ParticleSystemCreate(ParticleSystem** out);
EngineStatus ParticleSystemAttach(ParticleSystem* trail, SceneNode* node);
EngineStatus ParticleSystemGetOwner(const ParticleSystem* trail, SceneNode** owner);
EngineStatus NodeGetParticleSystem(const SceneNode* node, ParticleSystem** trail);
EngineStatus ParticleSystemSetCapacity(ParticleSystem* trail, int32_t segments);
// An interval of 0 counts as 1 ms.
EngineStatus ParticleSystemSetInterval(ParticleSystem* trail, uint32_t milliseconds);
EngineStatus ParticleSystemSetWidth(ParticleSystem* trail, float width);
EngineStatus ParticleSystemSetTextureStretch(ParticleSystem* trail, float stretch);
EngineStatus ParticleSystemSetGrowth(ParticleSystem* trail, float growth);
EngineStatus ParticleSystemSetVelocity(ParticleSystem* trail, float x, float y, float z);
EngineStatus ParticleSystemSetVelocityRamp(ParticleSystem* trail, int32_t steps);
EngineStatus ParticleSystemSetDrift(ParticleSystem* trail, float x, float y, float z);
EngineStatus ParticleSystemSetEmitterOffset(ParticleSystem* trail, float x, float y, float z);
EngineStatus ParticleSystemSetFadeAge(ParticleSystem* trail, int32_t steps);
EngineStatus ParticleSystemSetLifetime(ParticleSystem* trail, int32_t steps);
EngineStatus ParticleSystemSetTaper(ParticleSystem* trail, float taper);
EngineStatus ParticleSystemSetAlphaFade(ParticleSystem* trail, float fraction);
EngineStatus ParticleSystemSetLodFactor(ParticleSystem* trail, float factor);
EngineStatus ParticleSystemSetColourTable(ParticleSystem* trail, uint8_t* table);
EngineStatus ParticleSystemGetColourTable(const ParticleSystem* trail, uint8_t** table);
EngineStatus ParticleSystemSetMaterials(ParticleSystem* trail, int32_t count, Material** materials);
EngineStatus ParticleSystemSetPuffMaterials(ParticleSystem* trail, int32_t count, Material** materials);
EngineStatus ParticleSystemSetWrap(ParticleSystem* trail, int on);
EngineStatus ParticleSystemHeadOnly(ParticleSystem* trail);
EngineStatus ParticleSystemFullTrail(ParticleSystem* trail);
// The per-frame work, from the owner's scene's placement pass.
EngineStatus ParticleSystemUpdate(RenderContext* context, TerrainScene* scene, ParticleSystem* trail);
// An owner in a scene hands the trail to an anchor there, where it fades
// out by itself; otherwise, or when already handed over, it is freed.
EngineStatus ParticleSystemRelease(ParticleSystem* trail);
