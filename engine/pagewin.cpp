// The page window: a power-of-two square of page slots around the camera's
// page, never larger than the world.
#include "engine/alloc.h"
#include "engine/tpage.h"
#include "engine/tscene.h"

namespace {

// Subtracting one flips the lowest set bit and those below it, so the AND is zero only for a power
// of two: 8 & 7 is 0, 6 & 5 is 4. A world of 0 sets no limit.
bool Fits(int32_t size, int32_t world) { return size > 0 && (size & (size - 1)) == 0 && (world == 0 || size <= world); }

}  // namespace

// Width and height must be set and the old slots freed first, because the pointer is simply
// overwritten.
EngineStatus TerrainSceneAllocPageWindow(TerrainScene* scene) {
    TerrainPageWindow& w = scene->window;
    w.slots = static_cast<TerrainPage**>(EngineMallocZeroed(static_cast<size_t>(w.width) * w.height, sizeof(TerrainPage*)));
    w.valid = 0;
    return w.slots ? kStatusOk : kStatusNoMemory;
}

EngineStatus TerrainSceneFreePageWindow(TerrainScene* scene) {
    EngineFree(scene->window.slots);
    scene->window.slots = nullptr;
    scene->window.valid = 0;
    return kStatusOk;
}

EngineStatus TerrainSceneSetPageWindowSize(TerrainScene* scene, int32_t width, int32_t height) {
    // Both sizes are checked before the free, so a refused size leaves the current window
    // untouched.
    if (!Fits(width, scene->worldColumns) || !Fits(height, scene->worldRows)) return kStatusGridSize;
    TerrainSceneFreePageWindow(scene);
    TerrainPageWindow& w = scene->window;
    w.width = width;
    w.height = height;
    w.columnMask = width - 1;
    w.rowMask = height - 1;
    return TerrainSceneAllocPageWindow(scene);
}
