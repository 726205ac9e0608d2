// Terrain texture sets: levels of decreasing resolution per page, read from
// the descriptor's image files or handed over by the program. With a shared
// Direct3D device every level is a material around its image, otherwise
// the image itself.
#include <cstring>

#include "engine/alloc.h"
#include "engine/material.h"
#include "engine/system.h"
#include "engine/teximage.h"
#include "engine/terrfile.h"
#include "engine/terrkey.h"
#include "outside/corekit/corekit.h"

namespace {

// NewMaterial assigns this as the whole flags word, so a terrain material starts with no other
// flag bit set.
constexpr uint32_t kTerrainMaterialKind = 4;

// Levels are stored as void*, and this test alone decides whether one is cast to Material or to
// TextureImage. Its answer for a scene must therefore stay the same from the moment a level is
// stored until it is freed. A scene without an engine takes the image path.
bool Direct3DPath(const TerrainScene* scene) { return scene->engine && scene->engine->direct3D; }

// A material level is freed outright together with its device state, while its image, like a bare
// image level, only loses one reference and survives if someone else holds it.
void FreeLevel(const TerrainScene* scene, void* level) {
    if (!level) return;
    if (Direct3DPath(scene)) TerrainTextureLevelRelease(static_cast<Material*>(level));
    else TextureImageRelease(static_cast<TextureImage*>(level));
}

// Empties the slots but keeps the set, its arrays and its file names, so TerrainPageLoadTextures
// can read the levels again later.
void FreeLevels(const TerrainScene* scene, TerrainTextureSet* set) {
    for (int32_t i = 0; i < set->levelCount; ++i) {
        FreeLevel(scene, set->levels[i]);
        set->levels[i] = nullptr;
    }
    // With the flag left on, the next TerrainPageLoadTextures would only count a reference and
    // leave the page with empty levels.
    set->flags &= ~kTextureSetLoaded;
}

// A terrain material: white, lit by the scene's light levels as they are now.
Material* NewMaterial(const TerrainScene* scene, int32_t rampSize) {
    auto* material = EngineNewRecord<Material>();
    auto* state = EngineNewRecord<MaterialDeviceState>();
    // Both records are requested before either is checked, so one exit covers either failure and
    // no material exists without its device state.
    if (!material || !state) {
        EngineFree(material);
        EngineFree(state);
        return nullptr;
    }
    material->flags = kTerrainMaterialKind;
    material->colour = {255, 255, 255, 255};
    material->ambient = scene->lightLevel1;
    material->diffuse = scene->lightLevel2;
    material->rampSize = rampSize;
    material->deviceState.set(state);
    return material;
}

// Grows both arrays of a set to count slots; new slots are empty.
EngineStatus Grow(TerrainTextureSet* set, int32_t count) {
    // A set is not shrunk: asking for fewer slots than it has succeeds and changes nothing.
    if (count <= set->levelCount) return kStatusOk;
    if (count > kTerrainMaxTextureLevels) return kStatusUnsupported;
    // Both arrays are obtained before the set is touched, so a failed allocation leaves it exactly
    // as it was. Growing from 2 slots to 4 moves slots 0 and 1 and leaves 2 and 3 null.
    auto* levels = static_cast<void**>(EngineMallocZeroed(count, sizeof(void*)));
    auto* names = static_cast<char**>(EngineMallocZeroed(count, sizeof(char*)));
    if (!levels || !names) {
        EngineFree(levels);
        EngineFree(names);
        return kStatusNoMemory;
    }
    // The pointers move to the new arrays, so only the old arrays themselves are freed below, not
    // the levels or names they point to.
    for (int32_t i = 0; i < set->levelCount; ++i) {
        levels[i] = set->levels[i];
        names[i] = set->fileNames[i];
    }
    EngineFree(set->levels);
    EngineFree(set->fileNames);
    set->levels = levels;
    set->fileNames = names;
    set->levelCount = count;
    return kStatusOk;
}

// Leaves null in out when the scene has no table, and reports that as kStatusUnknownId. With a
// table, the status is whatever TerrainFind gives.
EngineStatus FindSet(const TerrainScene* scene, int32_t id, TerrainTextureSet** out) {
    *out = nullptr;
    if (!scene->textureTable) return kStatusUnknownId;
    return TerrainFind(scene->textureTable, id, out);
}

// Loads file name slot `name` of `from` into level k of `into`, then
// prepares it for the engine's target.
EngineStatus LoadLevel(TerrainScene* scene, TerrainTextureSet* into, const TerrainTextureSet* from, int32_t k) {
    // The two sets can differ in length when TerrainPageReloadTextureLevel passes a named set, so
    // k is checked against the set that supplies the name.
    const char* name = k < from->levelCount ? from->fileNames[k] : nullptr;
    if (!name || !*name) {
        debug("ERROR: texture set %d level %d refused (status %d): the level has no file name", from->id, k,
              kStatusUnknownId);
        return kStatusUnknownId;
    }
    if (Direct3DPath(scene)) {
        auto* material = static_cast<Material*>(into->levels[k]);
        // An existing material is kept and only its image is exchanged. A new one goes into the
        // slot before the file is read, so the set owns it even if the read fails.
        if (!material) {
            material = NewMaterial(scene, 0);
            if (!material) return kStatusNoMemory;
            into->levels[k] = material;
        }
        // The old image is released before the new one is read. If the load then fails, the slot
        // holds a material with a null image, not a pointer to a released one.
        TextureImageRelease(material->image.get());
        material->image.set(nullptr);
        TextureImage* image = nullptr;
        EngineStatus status = TextureImageLoad(scene->searchPath, name, &image);
        if (status != kStatusOk) return status;
        material->image.set(image);
        return EngineSystemPrepareMaterial(scene->engine, material);
    }
    TextureImageRelease(static_cast<TextureImage*>(into->levels[k]));
    into->levels[k] = nullptr;
    TextureImage* image = nullptr;
    EngineStatus status = TextureImageLoad(scene->searchPath, name, &image);
    if (status != kStatusOk) return status;
    // The image is stored before it is prepared, so when preparing fails the slot still owns it
    // and the caller sees the error status.
    into->levels[k] = image;
    return TextureImagePrepare(scene->engine, image);
}

// Counts a page once per set: loading levels 0, 1 and 2 one after another through
// TerrainPageLoadTextureLevel adds one reference, not three.
void Bind(TerrainPage* page, TerrainTextureSet* set) {
    if (page->textureSet == set) return;
    ++set->references;
    page->textureSet = set;
}

}  // namespace

// Frees the set whatever its reference count says. A set that is in the scene's table has to be
// removed from it first, or the table keeps a dangling pointer.
void TerrainTextureSetFree(TerrainScene* scene, TerrainTextureSet* set) {
    if (!set) return;
    for (int32_t i = 0; i < set->levelCount; ++i) {
        // The arrays are tested because a new set whose first Grow failed arrives here without
        // them.
        if (set->levels) FreeLevel(scene, set->levels[i]);
        if (set->fileNames) EngineFree(set->fileNames[i]);
    }
    EngineFree(set->levels);
    EngineFree(set->fileNames);
    EngineFree(set);
}

// Binds the page without reading any file. When the id is not found, the page keeps the set it
// had.
EngineStatus TerrainPageUseTexture(TerrainScene* scene, TerrainPage* page, int32_t id) {
    TerrainTextureSet* set = nullptr;
    EngineStatus status = FindSet(scene, id, &set);
    if (status != kStatusOk) return status;
    page->textureSet = set;
    ++set->references;
    return kStatusOk;
}

EngineStatus TerrainPageLoadTextures(TerrainScene* scene, TerrainPage* page, int32_t id) {
    TerrainTextureSet* set = nullptr;
    EngineStatus status = FindSet(scene, id, &set);
    if (status != kStatusOk) return status;
    page->textureSet = set;
    // Another page has already had every level read, so this page only adds its reference.
    if (set->flags & kTextureSetLoaded) {
        ++set->references;
        return kStatusOk;
    }
    bool direct3D = Direct3DPath(scene);
    if (direct3D) ++set->references;
    // The flag covers the set as a whole, so a retry after a failure starts at level 0 again.
    // LoadLevel releases the image a slot still holds before it reads the file.
    for (int32_t i = 0; i < set->levelCount; ++i) {
        status = LoadLevel(scene, set, set, i);
        if (status != kStatusOk) {
            // The levels read so far stay; the rest are tried again later.
            FreeLevel(scene, set->levels[i]);
            set->levels[i] = nullptr;
            return status;
        }
    }
    set->flags |= kTextureSetLoaded;
    if (!direct3D) ++set->references;
    return kStatusOk;
}

// Gives the set its own reference to the image; the caller's reference stays the caller's. An id
// not yet in the table gets a new set, which no page references so far.
EngineStatus TerrainPageSetTextureData(TerrainScene* scene, TextureImage* image, int32_t id, int32_t level) {
    if (!scene->textureTable) return kStatusUnknownId;
    if (level < 0 || level >= kTerrainMaxTextureLevels) return kStatusUnsupported;
    TerrainTextureSet* set = nullptr;
    EngineStatus status = TerrainFind(scene->textureTable, id, &set);
    if (status == kStatusKeyAbsent) {
        set = EngineNewRecord<TerrainTextureSet>();
        if (!set) return kStatusNoMemory;
        set->id = id;
        status = Grow(set, level + 1);
        // The set enters the table only once it has its slots. If either step fails the table does
        // not own it, so it is freed here.
        if (status == kStatusOk) status = HashTableInsert(scene->textureTable, TerrainKey(id), set);
        if (status != kStatusOk) {
            TerrainTextureSetFree(scene, set);
            return status;
        }
    } else if (status != kStatusOk) {
        return status;
    }
    if (level < set->levelCount) {
        // The level no longer comes from a file. With the name gone, LoadLevel refuses this slot
        // instead of replacing the program's image.
        EngineFree(set->fileNames[level]);
        set->fileNames[level] = nullptr;
    } else if ((status = Grow(set, level + 1)) != kStatusOk) {
        return status;
    }
    void* old = set->levels[level];
    if (Direct3DPath(scene)) {
        Material* material = NewMaterial(scene, 1);
        if (!material) return kStatusNoMemory;
        material->image.set(image);
        // Counted before the old level is freed, because that level may wrap the same image. If it
        // held the sole reference, the count goes 1, 2, 1 instead of reaching zero and freeing the
        // image.
        ++image->references;
        // The level it replaces is freed, device texture and all.
        FreeLevel(scene, old);
        set->levels[level] = material;
        return EngineSystemPrepareMaterial(scene->engine, material);
    }
    ++image->references;
    // Setting the image that is already in the slot must not add a reference, so the one just
    // taken is given back.
    if (old != image) FreeLevel(scene, old);
    else --image->references;
    set->levels[level] = image;
    return kStatusOk;
}

EngineStatus TerrainPageLoadTextureLevel(TerrainScene* scene, TerrainPage* page, int32_t id, int32_t level) {
    TerrainTextureSet* set = nullptr;
    EngineStatus status = FindSet(scene, id, &set);
    if (status != kStatusOk) return status;
    if (level < 0) return kStatusUnsupported;
    Bind(page, set);
    // Slots added here have no file name, so a level past the old count makes the set longer and
    // is then refused by LoadLevel with kStatusUnknownId.
    if ((status = Grow(set, level + 1)) != kStatusOk) return status;
    return LoadLevel(scene, set, set, level);
}

// The new level goes into the page's own set, so every page sharing that set sees it. The id must
// exist even on the software path, where the named set is looked up but not read.
EngineStatus TerrainPageReloadTextureLevel(TerrainScene* scene, TerrainPage* page, int32_t id, int32_t level) {
    TerrainTextureSet* named = nullptr;
    EngineStatus status = FindSet(scene, id, &named);
    if (status != kStatusOk) return status;
    TerrainTextureSet* own = page->textureSet;
    if (!own || level < 0) return kStatusUnknownId;
    if ((status = Grow(own, level + 1)) != kStatusOk) return status;
    // The software path reads the page's own name for the level.
    return LoadLevel(scene, own, Direct3DPath(scene) ? named : own, level);
}

// A null set or a level out of range counts as already free. The level goes regardless of
// references, and clearing the loaded flag makes the next TerrainPageLoadTextures read the files
// again.
EngineStatus TerrainTextureSetFreeLevel(TerrainScene* scene, TerrainTextureSet* set, int32_t level) {
    if (!set || level < 0 || level >= set->levelCount) return kStatusOk;
    FreeLevel(scene, set->levels[level]);
    set->levels[level] = nullptr;
    set->flags &= ~kTextureSetLoaded;
    return kStatusOk;
}

EngineStatus TerrainPageFreeTextureLevel(TerrainScene* scene, TerrainPage* page, int32_t level) {
    return TerrainTextureSetFreeLevel(scene, page->textureSet, level);
}

EngineStatus TerrainSceneFreeTextureLevel(TerrainScene* scene, int32_t id, int32_t level) {
    TerrainTextureSet* set = nullptr;
    EngineStatus status = FindSet(scene, id, &set);
    return status == kStatusOk ? TerrainTextureSetFreeLevel(scene, set, level) : status;
}

EngineStatus TerrainPageShareTexture(TerrainPage* page, const TerrainPage* other) {
    page->textureSet = other->textureSet;
    if (page->textureSet) ++page->textureSet->references;
    page->flags |= other->flags & kPageLoaded;
    return kStatusOk;
}

// At zero references only the level data is freed. The set stays in the table with its names,
// unlike in TerrainPageDropTextureSet, which destroys it.
EngineStatus TerrainPageReleaseTexture(TerrainScene* scene, TerrainPage* page) {
    TerrainTextureSet* set = page->textureSet;
    page->textureSet = nullptr;
    if (!set) return kStatusOk;
    if (set->references > 0) --set->references;
    if (set->references == 0) FreeLevels(scene, set);
    return kStatusOk;
}

EngineStatus TerrainPageDropTextureSet(TerrainScene* scene, TerrainPage* page) {
    TerrainTextureSet* set = page->textureSet;
    page->textureSet = nullptr;
    if (!set || !set->levels) return kStatusOk;
    // A count of 2 drops to 1 and the set stays; a count of 1, or one already at 0, goes on to the
    // removal.
    if (set->references > 0 && --set->references > 0) return kStatusOk;
    // The key is built from the set's id, so the removal has to come before the free. The set is
    // freed even if the removal fails, and that status is returned.
    EngineStatus status = scene->textureTable ? HashTableRemove(scene->textureTable, TerrainKey(set->id)) : kStatusOk;
    TerrainTextureSetFree(scene, set);
    return status;
}

// Does the counting of TerrainPageReleaseTexture without a page, so a page that points to the set
// keeps its pointer.
EngineStatus TerrainTextureSetRelease(TerrainScene* scene, TerrainTextureSet* set) {
    if (set->references > 0) --set->references;
    if (set->references == 0) FreeLevels(scene, set);
    return kStatusOk;
}

EngineStatus TerrainSceneReleaseTextureById(TerrainScene* scene, int32_t id) {
    TerrainTextureSet* set = nullptr;
    EngineStatus status = FindSet(scene, id, &set);
    if (status != kStatusOk) return status;
    if (set->references > 0) --set->references;
    if (set->references > 0) return kStatusOk;
    // As in TerrainPageDropTextureSet, the entry leaves the table before the set is freed, and the
    // removal's status is the result.
    status = HashTableRemove(scene->textureTable, TerrainKey(id));
    TerrainTextureSetFree(scene, set);
    return status;
}

// Mirrors TerrainSceneDropTextureRef, which makes the same call with -1.
EngineStatus TerrainSceneAddTextureRef(TerrainScene* scene, int32_t id) {
    return TerrainChangeReference<TerrainTextureSet>(scene->textureTable, id, 1);
}

EngineStatus TerrainSceneDropTextureRef(TerrainScene* scene, int32_t id) {
    return TerrainChangeReference<TerrainTextureSet>(scene->textureTable, id, -1);
}
