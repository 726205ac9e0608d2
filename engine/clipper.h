// Clipping primitives against the render context's planes: the view volume
// (near, far, left, below, right, above) and the ground plane of the node
// being drawn.
#pragma once

#include "engine/clipvert.h"
#include "engine/status.h"

struct RenderContext;
struct TerrainScene;
struct SceneNode;
struct Material;

inline constexpr int kClipPlanes = 7;
inline constexpr int kPlaneNear = 0;
inline constexpr int kPlaneFar = 1;
inline constexpr int kPlaneAbove = 5;
inline constexpr int kPlaneGround = 6;

constexpr uint32_t PlaneOutcode(int plane) { return 0x10000u << plane; }

// A convex polygon under clipping: a triangle grows by at most one corner a
// plane.
struct ClipPolygon {
    int32_t count;
    ClipVertex* vertices[3 + kClipPlanes];
};

// True for a material that draws nothing: none, or one whose texture is
// hidden.
bool MaterialDrawsNothing(const Material* material);

// Clips in place against one plane; the count becomes 0 when nothing is
// left. 1 when a vertex cannot be taken from the pool.
EngineStatus ClipPolygonPlane(RenderContext* context, ClipPolygon* polygon, int plane);
// The point where the edge from an inside vertex to an outside one crosses a
// plane, as a new projected vertex from the pool (1 when there is none).
EngineStatus ClipVertexOnPlane(RenderContext* context, int plane, const ClipVertex* inside,
                               const ClipVertex* outside, ClipVertex** out);
// The engine's clipped-triangle and clipped-line slots: clip against the
// view planes from the given one on, then call the triangle or line slot.
EngineStatus ClipTriangle(RenderContext* context, TerrainScene* scene, const Material* material,
                          ClipVertex** triangle, int plane);
EngineStatus ClipLine(RenderContext* context, TerrainScene* scene, const Material* material, ClipVertex** line,
                      int plane);
// Clips a triangle against the planes the node asks for and draws what is
// left as a fan from its first corner through the triangle slot.
EngineStatus ClipPolygonAndDraw(RenderContext* context, TerrainScene* scene, const SceneNode* node,
                                const Material* material, ClipVertex** triangle);
