// Ground quads: a textured rectangle laid on the terrain under a node and
// turned with it (a shadow), drawn by the node's model drawing just before
// the node as a fan of four triangles about its centre.
#pragma once

#include <cstdint>

#include "engine/status.h"

struct RenderContext;
struct TerrainScene;
struct SceneNode;
struct Material;

// Quad flags.
inline constexpr uint32_t kQuadFollowTerrain = 0x1;  // each corner takes the height under it
inline constexpr uint32_t kQuadKeepAbove = 0x2;      // nothing below the node's lowest point
inline constexpr uint32_t kQuadAdded = 0x80;

// Axis selectors: bits 0-6 a row of the node's matrix, bit 7 negates it.
inline constexpr uint8_t kQuadSelectorNegate = 0x80;
inline constexpr uint8_t kQuadFirstAxisDefault = 0x82;  // minus z: where the node looks
inline constexpr uint8_t kQuadSecondAxisDefault = 0x0;

struct GroundQuad {
    uint32_t flags;
    float halfSecond;
    float halfFirst;
    float offset[3];  // x and y move the centre; z is added to every height
    Material* material;
    uint8_t firstAxis;
    uint8_t secondAxis;
};

// Every operation but GroundQuadGetSize answers 773 on a node without a
// quad.
EngineStatus GroundQuadCreate(SceneNode* node);
EngineStatus GroundQuadFree(SceneNode* node);
EngineStatus GroundQuadSetSize(SceneNode* node, float a, float b);
EngineStatus GroundQuadGetSize(const SceneNode* node, float* a, float* b);
EngineStatus GroundQuadSetMaterial(SceneNode* node, Material* material);
EngineStatus GroundQuadGetMaterial(const SceneNode* node, Material** material);
EngineStatus GroundQuadSetOffset(SceneNode* node, float x, float y, float z);
EngineStatus GroundQuadGetOffset(const SceneNode* node, float* x, float* y, float* z);
EngineStatus GroundQuadSetFollowTerrain(SceneNode* node, int on);
// 0 or 1 (773 without a quad).
EngineStatus GroundQuadFollowsTerrain(const SceneNode* node);
EngineStatus GroundQuadSetKeepAbove(SceneNode* node, int on);
// 0 or 2 (773 without a quad).
EngineStatus GroundQuadKeepsAbove(const SceneNode* node);
EngineStatus GroundQuadSetFlags(SceneNode* node, uint32_t word, int add);
// Draws the node's quad through the context's triangle slots; the first
// failing slot's status.
EngineStatus GroundQuadDraw(RenderContext* context, TerrainScene* scene, SceneNode* node);
