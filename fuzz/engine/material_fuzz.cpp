// Fuzzes material files; an image line may name "t.bin", which exists.
#include "engine/material.h"
#include "engine/teximage.h"
#include "fuzz/engine/fuzzfiles.h"
#include "tools/terrain/terrwriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const fuzzfiles::Folder& folder = fuzzfiles::TheFolder();
    // Saved once, on the first input, because the image stays the same while m.mat is rewritten
    // each time.
    static const bool ready =
        terrwriter::SaveFile(folder.path + "/t.bin", terrwriter::WriteBinImage(4, 4, std::vector<uint8_t>(256, 1)));
    if (!ready) std::abort();
    folder.Write("m.mat", bytes, size);
    fuzzfiles::NoLeftovers check;
    Material* material = nullptr;
    // An accepted material is released before check compares block counts; a refused one must
    // leave the pointer null.
    if (MaterialLoad(folder.search, "m.mat", &material) == kStatusOk) TerrainTextureLevelRelease(material);
    else if (material) std::abort();
    return 0;
}
