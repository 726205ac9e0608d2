// The terrain scene comes with its own issue; this declares the record with
// the fields the render context reads.
#pragma once

#include <cstdint>

struct SceneNode;
struct TerrainDetailRegulator;

// Scene state bits read here.
inline constexpr uint32_t kSceneHasLayer = 0x10;  // a linked scene is drawn as a layer
inline constexpr uint32_t kSceneIsLayer = 0x40;   // linked below a parent scene

struct TerrainScene {
    uint32_t flags;
    float heightUnit;
    // Transient triangle-list nodes of the frame.
    SceneNode* frameNodes;
    // Level 2 drives the light table; level 1 the ambient factor of terrain
    // materials.
    float lightLevel2;
    float lightLevel1;
    TerrainDetailRegulator* detailRegulator;
    uint8_t layerOptions;
    float layerHeight;
    uint32_t layerColour;  // palette index, blue, green, red
    TerrainScene* linkedScene;
    TerrainScene* parentScene;
};
