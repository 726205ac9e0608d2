// What the scene's frame calls in other parts of the engine: the layer
// scene, the ground quads and the node draw (engine/mdraw.h).
#pragma once

#include <cstdint>

#include "engine/gquad.h"
#include "engine/layer.h"
#include "engine/mdraw.h"
#include "engine/nodesort.h"
#include "engine/status.h"

struct RenderContext;
struct TerrainScene;
struct SceneNode;
struct ClipVertex;
struct Material;

// The type data of a triangle-list node (option 0x400): triangles of three
// clip-vertex references each, all in one material.
struct TriangleListData {
    uint32_t reserved;
    int32_t count;
    ClipVertex** triangles;
    Material* material;
};

// Walks the terrain rows far to near, drawing cells and the nodes behind
// each row (engine/twalk.cpp).
EngineStatus TerrainDraw(RenderContext* context, TerrainScene* scene);
