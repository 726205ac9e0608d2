// The render context's per-frame vertex: camera-relative position, outcodes,
// screen position, depth, 1/w, texture coordinates, light and fog. Handed out
// by RenderContextAllocClipVertex from the frame's pool and never freed one
// by one.
#pragma once

#include <cstdint>

#include "engine/status.h"

struct RenderContext;
struct Material;
struct TextureImage;

// Vertex flag bits.
inline constexpr uint32_t kClipLit = 0x8;          // the light value is used
inline constexpr uint32_t kClipFogged = 0x10;      // the fog value is used
inline constexpr uint32_t kClipUnprojected = 0x100;
// Outcode of clip plane k: 0x10000 << k (near, far, left, below, right,
// above, then a node's ground plane).
inline constexpr uint32_t kOutNear = 0x10000;
inline constexpr uint32_t kOutFar = 0x20000;
inline constexpr uint32_t kOutLeft = 0x40000;
inline constexpr uint32_t kOutBelow = 0x80000;
inline constexpr uint32_t kOutRight = 0x100000;
inline constexpr uint32_t kOutAbove = 0x200000;
inline constexpr uint32_t kOutViewPlanes = 0x3F0000;

struct ClipVertex {
    float x, y, z;          // world axes, relative to the camera
    uint32_t flags;
    float screenX, screenY;  // 1/32 pixel on the software path
    float depth;
    float rhw;               // 1/w
    float u, v;
    float light;
    float fog;               // 1.0 = no fog
    // The software front ends cache the raster vertex made from this one:
    // the texture it was made for, a converted mark and its index.
    uint16_t convertedMark;
    uint16_t rasterIndex;
    const TextureImage* rasterTexture;
    // The Direct3D path caches its conversion by flush stamp and material.
    uint32_t flushStamp;
    const Material* convertedFor;
    uint8_t alpha, blue, green, red;
};

// The projection slot of both slot sets: projects a vertex still marked
// kClipUnprojected with the context's model-view-projection matrix, sets its
// outcodes, fog, screen position, depth and 1/w. Always 0.
EngineStatus ClipVertexProject(RenderContext* context, ClipVertex* vertex);
