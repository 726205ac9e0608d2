// Terrain height data: height files reduced to the scene's page side,
// their bounds and packed normals, shared by pages through height entries.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/alloc.h"
#include "engine/search.h"
#include "engine/terrfile.h"
#include "engine/terrkey.h"
#include "outside/corekit/corekit.h"

namespace {

// Accepts 2, 3, 5, 9, 17, 33 and 65, one more than a power of two, so that a side can be halved
// and still keep both border samples.
bool IsHeightSide(int32_t side) {
    for (int n = 0; n <= kTerrainMaxLevels; ++n)
        if ((1 << n) + 1 == side) return true;
    return false;
}

// Once a terrain is open or has heights, every entry must match its side.
bool SideFixed(const TerrainScene* scene) { return scene->flags & (kSceneOpen | kSceneHasHeights); }

// Needs the ownership flags as they were when the data was attached, so callers clear them only
// afterwards. The flags cover just the byte arrays; the cells, the cache and the record are freed
// either way. Page copies point at the same cells and are unusable after this.
void FreeData(TerrainHeightEntry* entry) {
    TerrainHeightData* data = entry->data;
    if (!data) return;
    EngineFree(data->cache);
    if (data->normals && !(entry->flags & kNormalsNotOwned)) EngineFree(data->normals->bytes);
    EngineFree(data->normals);
    if (data->heights && !(entry->flags & kHeightsNotOwned)) EngineFree(data->heights->bytes);
    EngineFree(data->heights);
    EngineFree(data);
    entry->data = nullptr;
}

// A data record of that side with a zeroed cache and two empty cells.
TerrainHeightData* NewData(int32_t side) {
    auto* data = EngineNewRecord<TerrainHeightData>();
    if (!data) return nullptr;
    data->side = side;
    data->heights = EngineNewRecord<TerrainByteCell>();
    data->normals = EngineNewRecord<TerrainByteCell>();
    data->cache = static_cast<TerrainVertexCacheEntry*>(
        EngineMallocZeroed(static_cast<size_t>(side) * side, sizeof(TerrainVertexCacheEntry)));
    // One check covers the three allocations, so a caller gets either a complete record or null.
    if (!data->heights || !data->normals || !data->cache) {
        EngineFree(data->heights);
        EngineFree(data->normals);
        EngineFree(data->cache);
        EngineFree(data);
        return nullptr;
    }
    return data;
}

// 261 when no terrain is open, else the table's answer.
EngineStatus FindEntry(const TerrainScene* scene, int32_t id, TerrainHeightEntry** out) {
    *out = nullptr;
    return scene->heightTable ? TerrainFind(scene->heightTable, id, out) : kStatusUnknownId;
}

// The caller must have checked that the height table exists. Only an absent key leads to a new
// entry; other lookup failures are passed on. An entry made here has no file name, which makes
// TerrainSceneReleaseHeights take it out of the table and free it.
EngineStatus FindOrMakeEntry(TerrainScene* scene, int32_t id, TerrainHeightEntry** out) {
    EngineStatus status = TerrainFind(scene->heightTable, id, out);
    if (status != kStatusKeyAbsent) return status;
    auto* entry = EngineNewRecord<TerrainHeightEntry>();
    if (!entry) return kStatusNoMemory;
    entry->id = id;
    status = HashTableInsert(scene->heightTable, TerrainKey(id), entry);
    if (status != kStatusOk) {
        EngineFree(entry);
        return status;
    }
    *out = entry;
    return kStatusOk;
}

// Turns byte extremes into heights: with a unit of 0.5, bytes 200 and 10 give 100 and 5. For a
// layer with a parent the lowest byte is not used, and the lower bound is derived from the upper
// one.
void SetBounds(const TerrainScene* scene, TerrainHeightEntry* entry, int32_t highestByte, int32_t lowestByte) {
    float u = TerrainSceneHeightUnit(scene);
    entry->highest = u * static_cast<float>(highestByte);
    entry->lowest = u * static_cast<float>(lowestByte);
    if ((scene->flags & kSceneIsLayer) && scene->parentScene) entry->lowest = entry->highest * scene->parentScene->layerScale;
}

// One halving: side m to (m >> 1) + 1. Along an axis on which the output is
// at an end only the centre counts, so borders average along the border and
// meet the neighbouring page's.
void Halve(const std::vector<float>& in, int32_t m, std::vector<float>& out) {
    // The side must be odd, so that sample 2 * (n - 1) is the last one of the input: 65 gives 33,
    // and 5 gives 3.
    int32_t n = (m >> 1) + 1;
    out.assign(static_cast<size_t>(n) * n, 0.0f);
    for (int32_t j = 0; j < n; ++j) {
        // Leaving out the neighbours at the ends also keeps the reads inside the input, since row
        // -1 or row m would be needed there.
        bool rowsToo = j > 0 && j < n - 1;
        for (int32_t k = 0; k < n; ++k) {
            bool columnsToo = k > 0 && k < n - 1;
            float sum = 0, weight = 0;
            for (int32_t dj = -1; dj <= 1; ++dj) {
                if (dj && !rowsToo) continue;
                for (int32_t dk = -1; dk <= 1; ++dk) {
                    if (dk && !columnsToo) continue;
                    float w = (dj ? 0.5f : 1.0f) * (dk ? 0.5f : 1.0f);
                    sum += w * in[static_cast<size_t>(2 * j + dj) * m + 2 * k + dk];
                    // The weights add up to 4 inside, 2 on a border and 1 at a corner, so corners
                    // are copied unchanged and dividing by the sum keeps results in the input's
                    // range.
                    weight += w;
                }
            }
            out[static_cast<size_t>(j) * n + k] = sum / weight;
        }
    }
}

// Maps -1..1 to 0..15 per axis: 0 becomes 8, -1 becomes 0, and 1 reaches 16 and is clamped to 15.
// A level spot therefore packs to kFlatNormal. Z is not stored.
uint8_t PackNormal(float x, float y) {
    auto q = [](float v) {
        int32_t n = static_cast<int32_t>(0.5f + (v + 1.0f) * 8.0f);
        return static_cast<uint8_t>(n < 0 ? 0 : n > 15 ? 15 : n);
    };
    return static_cast<uint8_t>(q(y) << 4 | q(x));
}

void BuildNormals(const TerrainScene* scene, const uint8_t* heights, int32_t side, uint8_t* normals) {
    float u = TerrainSceneHeightUnit(scene);
    // The side is at least 2 here, so the divisor is not zero.
    float spacing = scene->pageSize / static_cast<float>(side - 1);
    auto h = [&](int32_t r, int32_t c) { return u * static_cast<float>(heights[static_cast<size_t>(r) * side + c]); };
    for (int32_t r = 0; r < side; ++r) {
        for (int32_t c = 0; c < side; ++c) {
            bool left = c > 0, right = c < side - 1, up = r > 0, down = r < side - 1;
            // Left minus right, so ground rising towards higher columns leans the normal to
            // negative x. At a border the sample itself stands in for the missing neighbour.
            float dx = h(r, left ? c - 1 : c) - h(r, right ? c + 1 : c);
            float dy = h(up ? r - 1 : r, c) - h(down ? r + 1 : r, c);
            // The number of sample steps the difference spans: two inside, one at a border.
            // Without it border slopes would come out at half their steepness.
            float ax = left && right ? 2.0f : 1.0f;
            float ay = up && down ? 2.0f : 1.0f;
            // The cross product of the two slope vectors. Inside, with spacing 2, dx 4 and dy 0, x
            // is 16 and z is 16; normalized x is about 0.707, which packs to 14, and the byte is
            // 0x8E.
            float x = spacing * ay * dx, y = spacing * ax * dy, z = spacing * spacing * ax * ay;
            float length2 = x * x + y * y + z * z;
            // Skips the square root for vectors already close to unit length and the division for
            // a zero one. Z needs no scaling because it is not packed.
            if (length2 > 0 && (length2 < 0.9999f || length2 > 1.0001f)) {
                float inverse = 1.0f / std::sqrt(length2);
                x *= inverse;
                y *= inverse;
            }
            normals[static_cast<size_t>(r) * side + c] = PackNormal(x, y);
        }
    }
}

// Only widens the scene's range; releasing heights does not narrow it again.
void RaiseSceneBounds(TerrainScene* scene, const TerrainHeightEntry* entry) {
    if (entry->highest > scene->currentHighest) scene->currentHighest = entry->highest;
    if (entry->lowest < scene->currentLowest) scene->currentLowest = entry->lowest;
}

// Hands the status back so that a caller can log and return in one statement.
EngineStatus Refuse(const char* name, int32_t id, EngineStatus status, const char* why) {
    debug("ERROR: height file \"%s\" (id %d) refused (status %d): %s", name, id, status, why);
    return status;
}

}  // namespace

float TerrainSceneHeightUnit(const TerrainScene* scene) {
    float u = scene->heightUnit;
    // A unit of -2 under a parent layer scale of -4 becomes 0.5. Without a parent, or with a scale
    // of 0, the negative unit is returned as it is.
    if (u < 0 && scene->parentScene && scene->parentScene->layerScale != 0) u /= scene->parentScene->layerScale;
    return u;
}

// Fills the entry of that id from side x side bytes, making the entry if needed. The bytes are
// copied or reduced, so the caller may free them afterwards. The reference count is left to the
// caller.
EngineStatus TerrainSceneParseHeights(EngineSystem*, TerrainScene* scene, const uint8_t* bytes, int32_t side, int32_t id) {
    if (!scene->heightTable) return kStatusUnknownId;
    if (!IsHeightSide(side)) return kStatusSizeMismatch;
    TerrainHeightEntry* entry = nullptr;
    EngineStatus status = FindOrMakeEntry(scene, id, &entry);
    if (status != kStatusOk) return status;
    bool loaded = entry->flags & kHeightLoaded;
    // A refused entry that was never loaded goes again (a registered one
    // leaves the table).
    auto refuse = [&](EngineStatus why) {
        if (!loaded) TerrainSceneReleaseHeights(scene, entry);
        return why;
    };
    if (loaded && entry->data->side != scene->samples) return refuse(kStatusSizeMismatch);

    // Ends as the mesh level count plus one: 5 gives 3 and 65 gives 7.
    int32_t b = 0;
    while ((1 << b) < side) ++b;
    int32_t levels = b, halvings = 0;
    // Only files finer than the scene are reduced. With scene levels 4, a side of 65 has b = 7, so
    // levels is 5 and two halvings give 33 and then 17. A coarser file keeps its own side.
    if (b > scene->levels + 1) {
        levels = scene->levels + 1;
        halvings = b - scene->levels - 1;
    }
    int32_t outSide = (1 << (levels - 1)) + 1;
    // A terrain keeps one page side: another one would be walked with the
    // wrong sample count.
    if ((loaded || SideFixed(scene)) && outSide != scene->samples) return refuse(kStatusSizeMismatch);

    size_t count = static_cast<size_t>(outSide) * outSide;
    TerrainHeightData* data = entry->data;
    uint8_t* heights = nullptr;
    uint8_t* normals = nullptr;
    // Owned arrays of a loaded entry are overwritten in place. Arrays belonging to the program
    // must not be written to, so new ones take their place.
    if (!loaded || (entry->flags & (kHeightsNotOwned | kNormalsNotOwned))) {
        heights = static_cast<uint8_t*>(EngineMalloc(count));
        normals = static_cast<uint8_t*>(EngineMalloc(count));
        if (!loaded) data = NewData(outSide);
        if (!heights || !normals || !data) {
            EngineFree(heights);
            EngineFree(normals);
            if (!loaded && data) {
                // Parks the record on the entry so that FreeData can take it apart. That also
                // clears entry->data, so the release inside refuse does not free it twice.
                entry->data = data;
                FreeData(entry);
            }
            return refuse(kStatusNoMemory);
        }
        if (loaded) {
            if (!(entry->flags & kHeightsNotOwned)) EngineFree(data->heights->bytes);
            if (!(entry->flags & kNormalsNotOwned)) EngineFree(data->normals->bytes);
            entry->flags &= ~(kHeightsNotOwned | kNormalsNotOwned);
        }
        // Stored through the cells, so pages holding private copies of the record see the new
        // arrays too.
        data->heights->bytes = heights;
        data->normals->bytes = normals;
        entry->data = data;
    }
    heights = data->heights->bytes;
    normals = data->normals->bytes;
    // The first data loaded sets the page side: a 33-sample file in a scene of 6 levels that is
    // not fixed yet leaves samples at 33 and levels at 5.
    if (!loaded) {
        scene->samples = outSide;
        scene->levels = levels - 1;
    }

    // Heights parse in buffers of their own: model drawing holds pointers
    // into the engine's scratch buffer, and a page may load mid-frame.
    if (halvings > 0) {
        // Works in floats so that fractions survive from one halving to the next; they are cut off
        // once, at the end, where 7.75 becomes 7.
        std::vector<float> a(bytes, bytes + static_cast<size_t>(side) * side), next;
        int32_t m = side;
        for (int32_t i = 0; i < halvings; ++i) {
            Halve(a, m, next);
            a.swap(next);
            m = (m >> 1) + 1;
        }
        for (size_t i = 0; i < count; ++i) heights[i] = static_cast<uint8_t>(a[i]);
    } else {
        std::memcpy(heights, bytes, count);
    }
    // Scans the reduced heights, not the file's, so the bounds match what pages draw. Starting
    // from inverted extremes lets the first sample set both.
    uint8_t lo = 255, hi = 0;
    for (size_t i = 0; i < count; ++i) {
        if (heights[i] < lo) lo = heights[i];
        if (heights[i] > hi) hi = heights[i];
    }
    SetBounds(scene, entry, hi, lo);
    BuildNormals(scene, heights, outSide, normals);
    entry->levels = levels;
    entry->flags |= kHeightLoaded;
    return kStatusOk;
}

// For an entry without data the two arrays are kept by pointer, not copied, so they must outlive
// their use by the entry and its pages. The bounds come from the caller and are not checked
// against the heights.
EngineStatus TerrainSceneAddHeightData(EngineSystem*, TerrainScene* scene, uint8_t* heights, uint8_t* normals,
                                       int32_t highestByte, int32_t lowestByte, int32_t side, int32_t id) {
    if (!scene->heightTable) return kStatusUnknownId;
    // The arrays are taken as samples x samples: a caller of another side
    // would be read past its end.
    if (side != scene->samples) return kStatusSizeMismatch;
    TerrainHeightEntry* entry = nullptr;
    EngineStatus status = FindOrMakeEntry(scene, id, &entry);
    if (status != kStatusOk) return status;
    bool loaded = entry->flags & kHeightLoaded;
    if (loaded && entry->data->side != scene->samples) return kStatusSizeMismatch;
    entry->levels = scene->levels + 1;
    if (!loaded) {
        TerrainHeightData* data = NewData(scene->samples);
        if (!data) {
            TerrainSceneReleaseHeights(scene, entry);
            return kStatusNoMemory;
        }
        data->heights->bytes = heights;
        data->normals->bytes = normals;
        entry->data = data;
    }
    // Only the low byte counts: 256 is taken as 0 and -1 as 255.
    SetBounds(scene, entry, highestByte & 0xFF, lowestByte & 0xFF);
    entry->flags |= kHeightLoaded | kHeightsNotOwned | kNormalsNotOwned;
    return kStatusOk;
}

// The first page uses the entry's own data record. Later pages get a record with a vertex cache of
// their own but the same height and normal cells, so pages do not overwrite each other's cached
// vertices.
EngineStatus TerrainPageAttachHeights(TerrainScene* scene, TerrainPage* page, int32_t id) {
    TerrainHeightEntry* entry = nullptr;
    EngineStatus status = FindEntry(scene, id, &entry);
    if (status != kStatusOk) return status;
    scene->flags |= kSceneHasHeights;
    page->flags = (page->flags & ~kPageLoaded) | (entry->flags & kHeightLoaded ? kPageLoaded : 0);
    if (!(entry->flags & kHeightLoaded)) return kStatusPageNotLoaded;
    if (entry->references == 0) {
        entry->references = 1;
        page->heightData = entry->data;
    } else {
        const TerrainHeightData* shared = entry->data;
        auto* copy = EngineNewRecord<TerrainHeightData>();
        size_t count = static_cast<size_t>(shared->side) * shared->side;
        // Needs no zeroing, as the loop below fills the whole cache.
        if (copy) copy->cache = static_cast<TerrainVertexCacheEntry*>(EngineMalloc(count * sizeof(TerrainVertexCacheEntry)));
        if (!copy || !copy->cache) {
            EngineFree(copy);
            page->flags &= ~kPageLoaded;
            return kStatusNoMemory;
        }
        copy->side = shared->side;
        copy->heights = shared->heights;
        copy->normals = shared->normals;
        // Stamps restart at 0, so the frame stamps of the page using the entry's own record are
        // not carried over.
        for (size_t i = 0; i < count; ++i) copy->cache[i] = {shared->cache[i].vertex, 0};
        page->heightData = copy;
        ++entry->references;
    }
    page->heightEntry = entry;
    RaiseSceneBounds(scene, entry);
    return kStatusOk;
}

// Reads the entry's file on first use: one side byte, then side x side heights, with anything
// after them ignored. An entry already loaded is only attached.
EngineStatus TerrainPageLoadHeights(TerrainScene* scene, TerrainPage* page, int32_t id) {
    TerrainHeightEntry* entry = nullptr;
    EngineStatus status = FindEntry(scene, id, &entry);
    if (status != kStatusOk) return status;
    if (entry->flags & kHeightLoaded) {
        status = TerrainPageAttachHeights(scene, page, id);
        if (status == kStatusOk) page->flags |= kPageLoaded;
        return status;
    }
    const char* name = entry->fileName ? entry->fileName : "";
    FILE* file = nullptr;
    if (!entry->fileName || SearchPathOpenFile(scene->searchPath, name, "rb", &file) != kStatusOk)
        return Refuse(name, id, kStatusHeightFileShort, "the file cannot be opened");
    int first = std::fgetc(file);
    // Read as a signed byte, so values above 127 turn negative and fail the side check.
    int32_t side = first == EOF ? -1 : static_cast<int8_t>(first);
    if (!IsHeightSide(side)) {
        std::fclose(file);
        return Refuse(name, id, kStatusHeightFileShort,
                      first == EOF ? "the side byte is missing" : "the side is not 2, 3, 5, 9, 17, 33 or 65");
    }
    size_t bytes = static_cast<size_t>(side) * side;
    auto* raw = static_cast<uint8_t*>(EngineMalloc(bytes));
    if (!raw) {
        std::fclose(file);
        return Refuse(name, id, kStatusNoMemory, "out of memory");
    }
    size_t got = std::fread(raw, 1, bytes, file);
    std::fclose(file);
    if (got != bytes) {
        EngineFree(raw);
        return Refuse(name, id, kStatusHeightFileShort, "the heights are short");
    }
    // Looks the same entry up again by id. The entry has a file name here, so even a refusal
    // leaves it in the table, and entry and name stay valid for the message below.
    status = TerrainSceneParseHeights(scene->engine, scene, raw, side, id);
    EngineFree(raw);
    if (status != kStatusOk)
        return Refuse(name, id, status, status == kStatusSizeMismatch ? "its side differs from the terrain's" : "out of memory");
    RaiseSceneBounds(scene, entry);
    entry->references = 1;
    page->heightEntry = entry;
    page->heightData = entry->data;
    page->flags |= kPageLoaded;
    scene->flags |= kSceneHasHeights;
    return kStatusOk;
}

EngineStatus TerrainPageDetachHeights(TerrainScene* scene, TerrainPage* page) {
    TerrainHeightEntry* entry = page->heightEntry;
    // A record other than the entry's own is this page's private copy. Only its cache and the
    // record are freed, since the cells belong to the entry. This must come before the release,
    // which may free the entry and its data.
    if (entry && page->heightData && page->heightData != entry->data) {
        EngineFree(page->heightData->cache);
        EngineFree(page->heightData);
    }
    if (entry) TerrainSceneReleaseHeights(scene, entry);
    page->heightEntry = nullptr;
    page->heightData = nullptr;
    page->flags &= ~kPageLoaded;
    return kStatusOk;
}

bool TerrainPageHeightBounds(const TerrainPage* page, float* lowest, float* highest) {
    const TerrainHeightEntry* entry = page->heightEntry;
    // Without an entry the outputs are left untouched.
    if (!entry) return false;
    *lowest = entry->lowest;
    *highest = entry->highest;
    return true;
}

// Gives 0 for a page without heights, which looks the same as an entry whose id is 0.
EngineStatus TerrainPageGetHeightId(const TerrainPage* page, int32_t* id) {
    *id = page->heightEntry ? page->heightEntry->id : 0;
    return kStatusOk;
}

// Drops one reference; at a count of 1 or 0 the data goes. An entry with a file name stays in the
// table so that it can be loaded again, while one without is removed and freed, leaving the
// caller's pointer dangling.
EngineStatus TerrainSceneReleaseHeights(TerrainScene* scene, TerrainHeightEntry* entry) {
    if (entry->references > 1) {
        --entry->references;
        return kStatusOk;
    }
    entry->references = 0;
    // Must precede the clearing of the flags, which tell FreeData whose arrays these are.
    FreeData(entry);
    entry->flags &= ~(kHeightLoaded | kHeightsNotOwned | kNormalsNotOwned);
    if (!entry->fileName) {
        if (scene->heightTable) HashTableRemove(scene->heightTable, TerrainKey(entry->id));
        EngineFree(entry);
    }
    return kStatusOk;
}

EngineStatus TerrainSceneReleaseHeightsById(TerrainScene* scene, int32_t id) {
    TerrainHeightEntry* entry = nullptr;
    EngineStatus status = FindEntry(scene, id, &entry);
    return status == kStatusOk ? TerrainSceneReleaseHeights(scene, entry) : status;
}

EngineStatus TerrainSceneAddHeightRef(TerrainScene* scene, int32_t id) {
    return TerrainChangeReference<TerrainHeightEntry>(scene->heightTable, id, 1);
}

// Changes only the count: reaching 0 frees nothing, unlike TerrainSceneReleaseHeights, and the
// next attach then hands out the entry's own record.
EngineStatus TerrainSceneDropHeightRef(TerrainScene* scene, int32_t id) {
    return TerrainChangeReference<TerrainHeightEntry>(scene->heightTable, id, -1);
}

// Does not touch the height table, so when the last reference goes the caller has to see that the
// table no longer leads to the entry.
EngineStatus TerrainHeightEntryFree(TerrainHeightEntry* entry) {
    if (!entry) return kStatusOk;
    if (entry->references > 1) {
        --entry->references;
        return kStatusOk;
    }
    TerrainHeightEntryDiscard(entry);
    return kStatusOk;
}

// Pages still attached would be left with dangling entry and cell pointers, so they have to be
// freed or detached first. The file name belongs to the entry and goes with it.
void TerrainHeightEntryDiscard(TerrainHeightEntry* entry) {
    FreeData(entry);
    EngineFree(entry->fileName);
    EngineFree(entry);
}
