// Provisional: the display device record as the render context reads it,
// until the display device arrives with its own issue.
#pragma once

#include <cstdint>

#include "engine/status.h"
#include "raster/raster.h"

struct EngineSystem;
struct RenderContext;

inline constexpr uint32_t kDeviceNo3D = 0x20;
inline constexpr uint32_t kDeviceOffscreen = 0x100;

inline constexpr int32_t kPixelClassIndexed = 0;
inline constexpr int32_t kPixelClass3D = 1;
inline constexpr int32_t kPixelClassSoftware = 4;

struct DisplayState {
    uint32_t stateFlags;
    char* driverText;
    int32_t pixelClass;
    int32_t conversionKind;
    int32_t bitsPerPixel;
    // The owning device's red, green, blue triples (width, mask, shift) and
    // its texture triples.
    const int32_t* channels;
    const int32_t* textureChannels;
};

struct DisplayDevice {
    RasterTarget target;  // pixels, pitch and the red, green, blue triples
    int32_t textureChannels[9];
    EngineSystem* engine;
    uint32_t flags;
    int32_t width;
    int32_t height;
    int32_t pixelClass;
    int32_t bitsPerPixel;
    uint8_t* paletteColours;  // red, green, blue, unused
    void* pixelLookup;
    int32_t paletteCount;
    RenderContext* renderContext;
    DisplayState* state;
};

EngineStatus DisplayDeviceLock(DisplayDevice* device, uint8_t** pixels);
EngineStatus DisplayDeviceUnlock(DisplayDevice* device);
EngineStatus DisplayDeviceClearRect(DisplayDevice* device, int32_t x, int32_t y, int32_t width, int32_t height,
                                    uint32_t colour);
