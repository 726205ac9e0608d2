// Model drawing: a geometry node's model at the level of detail for its
// distance, its sub-objects transformed and lit once per frame into the
// engine root's scratch buffer, its element list walked back to front and
// handed to the primitive stage; group nodes and triangle-list nodes.
#pragma once

#include <cstdint>

#include "engine/status.h"

struct RenderContext;
struct TerrainScene;
struct SceneNode;
struct ClipVertex;
struct ModelElement;
struct ModelPolygon;
struct PolygonSet;
struct ModelSprite;
struct PointSet;
struct LineSet;
struct GroupTreeNode;
struct Material;

// One model vertex of one frame, projected.
struct TransformedVertex {
    uint32_t flags;  // outcodes, kClipFogged
    float screenX, screenY;
    float depth;  // z / w, not below 0
    float rhw;
    float fog;
    uint32_t key;  // the normal and texture pair the clip vertex was built for; 0 none
    ClipVertex* clip;
};

// Node option: the node is clipped against the ground under it.
inline constexpr uint32_t kNodeGroundPlane = 0x200;

// A vertex this far behind the eye plane is behind the near plane.
inline constexpr float kModelNearLimit = -0.0001f;

EngineStatus NodeRender(RenderContext* context, TerrainScene* scene, SceneNode* node);
EngineStatus SelectLodByDistance(RenderContext* context, SceneNode* node, const double* cameraPosition, int* level);

// Scratch-buffer bookkeeping; 1 when the buffer cannot grow.
EngineStatus NodePoolBegin(RenderContext* context, SceneNode* node);
EngineStatus NodePoolReserveVertices(RenderContext* context, SceneNode* node, int32_t count);
EngineStatus NodePoolReserveLights(RenderContext* context, SceneNode* node, int32_t count);
// Moves the node's tables after the buffer moved from oldBase.
void NodePoolRelocate(RenderContext* context, SceneNode* node, const uint8_t* oldBase);

// Per current sub-object, once a frame.
EngineStatus NodeTransformVertices(RenderContext* context, SceneNode* node);
EngineStatus NodeLightVertices(RenderContext* context, TerrainScene* scene, SceneNode* node);

EngineStatus ModelDrawElements(RenderContext* context, TerrainScene* scene, SceneNode* node, ModelElement* element);
EngineStatus ModelDrawPolygonSet(RenderContext* context, TerrainScene* scene, SceneNode* node, const PolygonSet* set);
EngineStatus ModelDrawSprite(RenderContext* context, TerrainScene* scene, SceneNode* node, const ModelSprite* sprite);
EngineStatus NodeGroundPlane(RenderContext* context, TerrainScene* scene, SceneNode* node);
EngineStatus NodeDrawTriangleList(RenderContext* context, TerrainScene* scene, SceneNode* node);
EngineStatus NodeDrawGroup(RenderContext* context, TerrainScene* scene, SceneNode* node);
EngineStatus GroupTreeDraw(RenderContext* context, TerrainScene* scene, GroupTreeNode* tree, const float* eye);

// The width and height axes of a sprite facing along toward (unit, to the
// eye) on a node with the given up and forward axes; both normalised.
void SpriteAxes(const float* toward, const float* up, const float* forward, float* right, float* height);

// The material of an index in the node's table, or the scene's when the node
// has none; none for an index beyond the table.
Material* NodeMaterial(const TerrainScene* scene, SceneNode* node, int32_t index);

// The primitives of the current sub-object.
EngineStatus ModelDrawPolygon(RenderContext* context, TerrainScene* scene, SceneNode* node,
                              const ModelPolygon* polygon);
EngineStatus ModelDrawPoints(RenderContext* context, TerrainScene* scene, SceneNode* node, const PointSet* set);
EngineStatus ModelDrawLines(RenderContext* context, TerrainScene* scene, SceneNode* node, const LineSet* set);
