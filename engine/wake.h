// Wake strips: a ready-made triangle-list node drawing a band on the sea
// behind a ship, rebuilt every frame from the ship's wake points.
#pragma once

#include <cstdint>

#include "engine/status.h"

struct RenderContext;
struct SceneNode;
struct ClipVertex;
struct Material;

// The most segment rows a strip draws; each gives four triangles.
inline constexpr int32_t kWakeMaxRows = 20;
inline constexpr int32_t kWakeMaxTriangles = 4 * kWakeMaxRows;
inline constexpr uint32_t kWakeNodeOptions = 0x45B;

struct WakePoint {
    double x, y;
    int32_t u;  // 1/256 units
    uint8_t alpha;
};

// Three points across the wake at one place; segment rows are linked.
struct WakeRow {
    WakePoint points[3];
    WakeRow* next;
};

EngineStatus WakeNodeCreate(SceneNode** out, Material* material);
// 1 when the holder is empty.
EngineStatus WakeNodeDestroy(SceneNode** holder);
// Rows past the table's twenty are not drawn.
EngineStatus WakeNodeBuild(RenderContext* context, SceneNode* node, const SceneNode* camera, const WakeRow* head,
                           const WakeRow* rows);
void WakeVertexSet(ClipVertex* vertex, const WakePoint& point, float* box, const double* origin);
