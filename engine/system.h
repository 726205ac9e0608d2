// The engine root: one per run, created before any scene, display device or
// render context and destroyed after them.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/status.h"
#include "platform/gdi.h"

struct DisplayState;
struct Direct3DDevice;
struct HashTable;

// Debug flag bits.
inline constexpr uint32_t kEngineDebugLog = 0x10;
// Wire-frame on the software path: no background, no filler.
inline constexpr uint32_t kEngineDebugWireFrame = 0x400;
// Wire-frame fill on the Direct3D device.
inline constexpr uint32_t kEngineDebugWireFrame3D = 0x2;

inline constexpr int kEngineScratchSize = 1024;
// The longest working directory the root keeps (its buffer has one more).
inline constexpr int kEngineMaxDirectory = 1024;
inline constexpr int kTexturePaletteSize = 256;

struct EngineSystem {
    int scratchSize;
    // Per-frame scratch: the cursor returns to the start at every frame
    // start and whenever the render traversal stands at matrix depth 0 or 1.
    uint8_t* scratch;
    uint8_t* scratchCursor;
    uint32_t debugFlags;
    // "debug.log", open exactly while kEngineDebugLog is set.
    FILE* debugLog;
    // The process's working directory when the root was made.
    char* workingDirectory;
    // The state of the last display device opened that is not offscreen.
    DisplayState* primaryDisplay;
    // Shared by every render context, or null.
    Direct3DDevice* direct3D;
    // Shared by every true-colour texture converted for an 8-bit display.
    PALETTEENTRY texturePalette[kTexturePaletteSize];
    int texturePaletteCount;
    // Colour (red << 16 | green << 8 | blue) to its texture palette index.
    HashTable* textureColours;
};

// 0; 1 when memory runs out; 2305 when the working directory cannot be read.
// On failure nothing is kept and *out is left as it was.
EngineStatus EngineSystemCreate(EngineSystem** out);
// Frees the root and what it owns; closes nothing (the caller clears the log
// bit first and destroys contexts, devices and scenes before the root).
EngineStatus EngineSystemDestroy(EngineSystem* engine);
// Sets the Direct3D device's largest texture size; without a device it does
// nothing, and the limits are not kept for a later one.
EngineStatus EngineSystemSetTextureLimits(EngineSystem* engine, int maxWidth, int maxHeight);
// Stores the flags and opens or closes "debug.log" to follow the log bit;
// a log that cannot be opened clears the bit.
EngineStatus EngineSystemSetDebugFlags(EngineSystem* engine, uint32_t flags);

// The diagnostic hook the device code calls before it returns a failure. It
// discards its arguments: failures reach the program as statuses alone.
void EngineDebugPrint(const void* owner, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
