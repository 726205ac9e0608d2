// Materials: preparation, release and the software texture selection.
#include "engine/material.h"

#include "engine/alloc.h"

EngineStatus TextureImageReleaseDevice(TextureImage* image) {
    if (!image) return kStatusOk;
    // Device textures are made only on a Direct3D target, which comes with
    // its own issue; without one there is nothing to release.
    image->engine = nullptr;
    return kStatusOk;
}

EngineStatus MaterialRelease(Material* material) {
    if (!material) return kStatusOk;
    TextureImageReleaseDevice(material->image.get());
    if (MaterialDeviceState* state = material->deviceState.get()) state->deviceMaterial.setWord(0);
    return kStatusOk;
}

void MaterialFree(Material* material) {
    if (!material) return;
    MaterialRelease(material);
    EngineFree(material->deviceState.get());
    EngineFree(material);
}
