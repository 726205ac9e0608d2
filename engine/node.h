// Scene nodes and their camera data. The node operations come with the
// terrain scene; this declares the record with the fields the render context
// reads, in their order.
#pragma once

#include <cstdint>

#include "engine/matrix.h"

// Camera flag bits.
inline constexpr uint32_t kCameraViewportSet = 0x1;
inline constexpr uint32_t kCameraScreenMapped = 0x2;  // scale and offset in the context's units
inline constexpr uint32_t kCameraWindow = 0x8;        // a sub-window is in force

struct CameraData {
    uint32_t flags;
    float viewAngle;  // degrees, the full vertical angle
    float aspect;     // width / height
    float nearDistance;
    float farDistance;
    float nominalFar;
    int32_t originX, originY;        // as the render context uses it
    int32_t setOriginX, setOriginY;  // as set
    uint32_t width, height;
    float scaleX, scaleY;
    float offsetX, offsetY;
    // The window in -1..1 of the viewport: maximum, then minimum.
    float windowX1, windowY1;
    float windowX0, windowY0;
};

// Node state bits read here.
inline constexpr uint32_t kNodePivotOffset = 0x40000;
// Node types.
inline constexpr uint32_t kNodeCamera = 0;

struct SceneNode {
    uint32_t state;
    uint32_t type;
    void* typeData;  // the CameraData of a camera
    double position[3];
    // Where the model origin lies from the position, along the node's axes;
    // only while kNodePivotOffset is set.
    float pivotOffset[3];
    // Rows 0-2 the axes; the node looks along minus row 2.
    Matrix44 matrix;
};

inline CameraData* NodeCameraData(const SceneNode* node) {
    return node && node->type == kNodeCamera ? static_cast<CameraData*>(node->typeData) : nullptr;
}
