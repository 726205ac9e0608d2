// Terrain level-of-detail tables, the mesh and texture level lookups and the
// distance haze.
#include "engine/lod.h"

#include <bit>
#include <cmath>

#include "engine/alloc.h"
#include "engine/display.h"
#include "engine/rcontext.h"
#include "engine/terrfile.h"
#include "engine/tpage.h"
#include "engine/tscene.h"
#include "engine/twalk.h"

namespace {

// Larger than any list index, so as the blend start of the last level it keeps the weight from
// TerrainMeshLevelAt at 0 there.
constexpr float kNoBlend = 1e33f;

// Drops the tables together with their haze entries. The level list is freed only under
// kContextLodOwnsLevels, because a list given to RenderContextSetTerrainLevels belongs to the
// caller. The flag is cleared as well, so that the next list is not taken for an owned one.
void FreeTables(RenderContext* context) {
    TerrainLodTables* tables = context->lodTables;
    if (!tables) return;
    if (context->flags & kContextLodOwnsLevels) EngineFree(tables->list);
    EngineFree(tables->haze);
    EngineFree(tables);
    context->lodTables = nullptr;
    context->flags &= ~kContextLodOwnsLevels;
}

// The comparison is unsigned and comes before the cast, so a huge list value becomes level 15 and
// not a negative index into the per-level arrays.
int32_t CapLevel(uint32_t level) { return level < kLodLevels ? int32_t(level) : kLodLevels - 1; }

// (start[levels] - start[levels - 1]) / (4 page size^2); 0 without levels.
float MaxDistanceFactor(const TerrainLodTables* tables, const TerrainScene* scene) {
    int n = scene->levels;
    if (n < 1 || n >= kLodLevels) return 0.0f;
    // With the default levels and n = 3, start[3] is 16 and start[2] is 4, which gives 12 / (4 *
    // page size squared).
    return (tables->start[n] - tables->start[n - 1]) / (scene->pageSize * scene->pageSize * 4.0f);
}

}  // namespace

// Overwrites the pointer without looking at it, so a caller that replaces tables has to free the
// old ones first.
EngineStatus TerrainLodTablesCreate(TerrainLodTables** tables) {
    *tables = EngineNewRecord<TerrainLodTables>();
    return *tables ? kStatusOk : kStatusNoMemory;
}

EngineStatus TerrainLodTablesDestroy(RenderContext* context) {
    FreeTables(context);
    return kStatusOk;
}

// Derives each level's start, slope and blend start from the list. The pointer is kept, not
// copied, so the list must live as long as the tables, and blend must already be set and not 0.
// The list {0, 1, 1, 1, 2} gives starts 0, 1 and 4, inverse steps 1 and 1/3 for levels 0 and 1,
// and last = 2.
EngineStatus TerrainLodTablesBuild(TerrainLodTables* tables, uint32_t* list, int32_t length) {
    tables->inverseBlend = 1.0f / tables->blend;
    tables->list = list;
    tables->length = length;
    // Levels below the first or above the last of the list keep these values.
    for (int i = 0; i < kLodLevels; ++i) {
        tables->start[i] = -1.0f;
        tables->inverseStep[i] = 0.0f;
        tables->blendStart[i] = 0.0f;
    }
    if (!list || length < 1) {
        tables->first = tables->last = 0;
        return kStatusOk;
    }
    tables->first = CapLevel(list[0]);
    tables->start[tables->first] = 0.0f;
    for (int32_t j = 1; j < length; ++j) {
        if (list[j] == list[j - 1]) continue;
        // A jump over several levels gives the skipped ones the same start: from 1 to 4 at index
        // 9, levels 2, 3 and 4 all start at 9. Both ends are capped, so values beyond 15 write
        // nothing more.
        for (int32_t level = CapLevel(list[j - 1]) + 1; level <= CapLevel(list[j]); ++level)
            tables->start[level] = float(j);
    }
    tables->last = CapLevel(list[length - 1]);
    float previous = -1.0f;
    for (int level = tables->first; level < tables->last; ++level) {
        float step = tables->start[level + 1] - tables->start[level];
        // A skipped level has a step of 0 and takes over the slope of the level before it, which
        // avoids a division by 0. The first level's step is at least 1, so previous is positive
        // from the first pass on.
        if (step > 0.0f) previous = 1.0f / step;
        tables->inverseStep[level] = previous;
        // 1 / previous is the step, so blending covers the last blend part of the level: a step of
        // 12 and a blend of 0.25 start it 9 past the level's start. A blend of 1 covers the whole
        // level.
        tables->blendStart[level] = (1.0f - tables->blend) / previous + tables->start[level];
    }
    tables->blendStart[tables->last] = kNoBlend;
    return kStatusOk;
}

// Builds a list in which each further level begins at four times the index, that is at twice the
// distance: starts 1, 4, 16, 64 and so on. It ends with the first entry of level 2n, so 2 scene
// levels give 65 entries. The caller owns the array; on failure it gets null and length 0.
EngineStatus TerrainLodDefaultLevels(const TerrainScene* scene, uint32_t** list, int32_t* length) {
    *list = nullptr;
    *length = 0;
    int n = scene->levels;
    // Keeps the shift below at 22 or less, about four million entries.
    if (n > kLodMaxSceneLevels) return kStatusSizeMismatch;
    size_t entries = n > 0 ? (size_t(1) << (4 * n - 2)) + 2 : 2;
    auto* levels = static_cast<uint32_t*>(EngineMallocZeroed(entries, sizeof(uint32_t)));
    if (!levels) return kStatusNoMemory;
    // Entry i is floor(log2 sqrt i) + 1, taken from the bit width so that
    // the powers of four fall exactly on their level.
    size_t i = 0;
    uint32_t level = 0;
    // With no scene levels the loop does not run and the list is the single entry 0.
    while (level < uint32_t(2 * (n > 0 ? n : 0)) && i + 1 < entries) {
        ++i;
        // Index 15 has bit width 4 and gets level 2; index 16 has width 5 and gets level 3.
        level = uint32_t((std::bit_width(i) - 1) / 2 + 1);
        levels[i] = level;
    }
    *list = levels;
    *length = int32_t(i + 1);
    return kStatusOk;
}

// The alternative to TerrainLodDefaultLevels with rings of equal width: the level is the truncated
// root of the index, so it grows linearly with distance. For 3 scene levels the list is 0, 1 three
// times, 2 five times, then 3, a length of 10. It stops at 1000 entries even if the scene's last
// level was not reached. The caller owns the array.
EngineStatus TerrainLodRootLevels(const TerrainScene* scene, uint32_t** list, int32_t* length) {
    constexpr int32_t kEntries = 1000;
    *list = nullptr;
    *length = 0;
    auto* levels = static_cast<uint32_t*>(EngineMallocZeroed(kEntries, sizeof(uint32_t)));
    if (!levels) return kStatusNoMemory;
    int32_t i = 0;
    while (i + 1 < kEntries && int32_t(levels[i]) < scene->levels) {
        ++i;
        levels[i] = uint32_t(std::sqrt(double(i)));
    }
    *list = levels;
    *length = i + 1;
    return kStatusOk;
}

// Rebuilds the context's tables for a scene, replacing a caller's list by the default one. Haze
// entries go with the old tables, so a haze table has to be built again afterwards.
EngineStatus TerrainLodTablesPrepare(RenderContext* context, TerrainScene* scene) {
    if (context->terrainMeshScale <= 0.0f) {
        // Chooses the scale so that index 1, where level 1 begins, lies at distance k before the
        // scene's detail is applied. A page of 64 with 65 samples gives k of about 11.3 and a
        // scale of 1/128. The scene needs more than one sample a side.
        float k = scene->pageSize * 16.0f / float(scene->samples - 1) * 0.7071067811865475f;
        context->terrainMeshScale = 1.0f / (k * k);
    }
    // Comes after the mesh scale, whose default it may take over.
    if (context->terrainTextureScale <= 0.0f) context->terrainTextureScale = context->terrainMeshScale;
    FreeTables(context);
    if (EngineStatus status = TerrainLodTablesCreate(&context->lodTables)) return status;
    TerrainLodTables* tables = context->lodTables;
    // TerrainLodTablesBuild divides by blend.
    tables->blend = 1.0f;
    tables->meshScale = context->terrainMeshScale;
    scene->meshFactor = scene->meshDetail * context->terrainMeshScale;
    uint32_t* list = nullptr;
    int32_t length = 0;
    if (EngineStatus status = TerrainLodDefaultLevels(scene, &list, &length)) {
        FreeTables(context);
        return status;
    }
    TerrainLodTablesBuild(tables, list, length);
    // Reads the starts, so it has to follow the build.
    tables->maxDistanceFactor = MaxDistanceFactor(tables, scene);
    // Set once the list is in the tables; from here on FreeTables frees it too.
    context->flags |= kContextLodOwnsLevels;
    return kStatusOk;
}

// Leaves existing tables alone, whichever list they hold, and unlike TerrainLodTablesPrepare does
// not touch the scales.
EngineStatus TerrainLodTablesDefault(RenderContext* context, TerrainScene* scene) {
    if (context->lodTables) return kStatusOk;
    if (EngineStatus status = TerrainLodTablesCreate(&context->lodTables)) return status;
    context->lodTables->blend = 1.0f;
    uint32_t* list = nullptr;
    int32_t length = 0;
    if (EngineStatus status = TerrainLodDefaultLevels(scene, &list, &length)) {
        FreeTables(context);
        return status;
    }
    // The look-ups that used to follow here threw their results away.
    TerrainLodTablesBuild(context->lodTables, list, length);
    context->flags |= kContextLodOwnsLevels;
    return kStatusOk;
}

// Because the flag is cleared by FreeTables and not set again, the list must stay alive until
// these tables are replaced or destroyed. It must not be a list the context itself owns, since
// that one is freed before the new tables are built.
EngineStatus RenderContextSetTerrainLevels(RenderContext* context, uint32_t* list, int32_t length) {
    FreeTables(context);
    if (EngineStatus status = TerrainLodTablesCreate(&context->lodTables)) return status;
    context->lodTables->blend = 1.0f;
    context->lodTables->meshScale = context->terrainMeshScale;
    return TerrainLodTablesBuild(context->lodTables, list, length);
}

// Lends the list: the pointer is good until the tables are freed. Without tables it gives null and
// 0.
EngineStatus RenderContextGetTerrainLevels(const RenderContext* context, uint32_t** list, int32_t* length) {
    const TerrainLodTables* tables = context->lodTables;
    *list = tables ? tables->list : nullptr;
    *length = tables ? tables->length : 0;
    return kStatusOk;
}

// Keeps the copy in the tables in step. The scene's meshFactor follows at the next
// TerrainLodTablesPrepare, which also replaces a scale of 0 or less by its default.
EngineStatus RenderContextSetTerrainMeshScale(RenderContext* context, float scale) {
    context->terrainMeshScale = scale;
    if (context->lodTables) context->lodTables->meshScale = scale;
    return kStatusOk;
}

EngineStatus RenderContextGetTerrainMeshScale(const RenderContext* context, float* scale) {
    *scale = context->terrainMeshScale;
    return kStatusOk;
}

// TerrainTextureLevelAt reads this from the context directly, so the tables hold no copy to
// update.
EngineStatus RenderContextSetTerrainTextureScale(RenderContext* context, float scale) {
    context->terrainTextureScale = scale;
    return kStatusOk;
}

EngineStatus RenderContextGetTerrainTextureScale(const RenderContext* context, float* scale) {
    *scale = context->terrainTextureScale;
    return kStatusOk;
}

// Uses the scaled squared ground distance as an index into the level list. With the default list,
// c = 7 falls in level 2, which starts at 4 and is 12 long, so with a blend of 1 the weight is
// 3/12 = 0.25. The tables must exist and distanceFactor must be set for the frame.
void TerrainMeshLevelAt(const RenderContext* context, const TerrainScene* scene, float x, float y, int32_t* level,
                        float* weight) {
    const TerrainLodTables* t = context->lodTables;
    float c = (x * x + y * y) * t->distanceFactor;
    float w = 0.0f;
    int32_t result = scene->levels;
    // Beyond the list, and any point whose distance is not a number, is
    // drawn at the coarsest level.
    if (c >= 0.0f && c < float(t->length)) {
        auto i = int32_t(t->list[int32_t(c)]);
        // A level raised to the minimum gets no weight, so the mesh there is not morphed.
        if (i < scene->minMeshLevel) {
            result = scene->minMeshLevel;
        } else if (i < scene->levels) {
            result = i;
            // Rises from 0 at the blend start to 1 at the next level's start, so the shape already
            // matches the coarser mesh when the level changes.
            if (c > t->blendStart[i]) w = ((c - t->start[i]) * t->inverseStep[i] - (1.0f - t->blend)) * t->inverseBlend;
        }
    }
    *level = result;
    if (weight) *weight = w;
}

// Unlike the mesh level this counts height too, and it has its own scale, so the two levels at a
// point may differ.
void TerrainTextureLevelAt(const RenderContext* context, const TerrainScene* scene, const float* v, int32_t* level,
                           int32_t* haze) {
    const TerrainLodTables* t = context->lodTables;
    float d = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    float e = scene->textureDetail * context->terrainTextureScale * d;
    int32_t result = e >= 0.0f && e < float(t->length) ? int32_t(t->list[int32_t(e)]) : scene->levels;
    *level = result < scene->levels ? result : scene->levels;
    // Without a haze table the caller's value stays as it was, so it should be set beforehand.
    if (haze && t->haze) {
        float h = d * t->hazeScale;
        *haze = h >= 0.0f && h < float(t->hazeCount) ? t->haze[int32_t(h)] : 0;
    }
}

int32_t TerrainRowLevelIntervals(const RenderContext* context, const TerrainScene* scene, float x, float y,
                                 const TerrainRow* row, float pairs[][2], int32_t* highest, int32_t* lowest) {
    int32_t level = 0;
    TerrainMeshLevelAt(context, scene, x, y, &level, nullptr);
    // From the point to the camera; the part behind the walk counts as on
    // the row.
    float qx = -x, qy = -y;
    if (row->major) {
        if ((row->directionY > 0 && qy < 0.0f) || (row->directionY <= 0 && qy > 0.0f)) qy = 0.0f;
    } else if ((row->directionX > 0 && qx < 0.0f) || (row->directionX <= 0 && qx > 0.0f)) {
        qx = 0.0f;
    }
    // The squared distance of the row from the camera; a major row runs along x.
    float across = row->major ? qy * qy : qx * qx;
    int32_t along = row->major ? row->directionX : row->directionY;
    const TerrainLodTables* t = context->lodTables;
    // One level above the point's own is enough to start from, but not above the row's start level
    // or the end of the start array.
    int32_t top = level + 1 < row->startLevel ? level + 1 : row->startLevel;
    if (top >= kLodLevels) top = kLodLevels - 1;
    *highest = top;
    *lowest = row->minLevel;
    for (int32_t i = top; i > row->minLevel; --i) {
        float r2 = t->start[i] / t->distanceFactor;
        // The row passes outside this ring, and so outside the smaller ones of the finer levels.
        // Pairs are therefore filled for levels above lowest, up to highest. A level marked -1
        // stops here too.
        if (r2 < across) {
            *lowest = i > row->minLevel ? i : row->minLevel;
            break;
        }
        // Half the chord the ring cuts from the row: a squared radius of 25 and a squared distance
        // of 9 give 4. The signs below put the entry first in the walking direction.
        float s = std::sqrt(r2 - across);
        pairs[i][0] = along > 0 ? -s : s;
        pairs[i][1] = along > 0 ? s : -s;
    }
    return level;
}

// Fills a table indexed by scaled squared distance, with the haze fraction in the low byte and a
// brightness row in the high byte. A software context also gets the table that maps a brightness
// row and a palette index to the nearest palette entry.
EngineStatus RenderContextBuildHazeTable(RenderContext* context, int32_t, int32_t present, int32_t size, float scale,
                                         float ratio) {
    TerrainLodTables* tables = context->lodTables;
    if (!tables) return kStatusNoDetailTables;
    // A ratio of 0 leaves no room between the haze start and its end, and 1
    // or more puts the start behind the eye.
    if (!(ratio > 0.0f && ratio < 1.0f) || size <= 0 || size > 0xFFFF) return kStatusUnsupported;
    int32_t n = size * size;
    auto* entries = static_cast<int16_t*>(EngineMallocZeroed(size_t(n), sizeof(int16_t)));
    if (!entries) return kStatusNoMemory;
    // g is the root distance where the haze begins, and m is chosen so that f is 1 at g and 1/64
    // at a. A size of 64 and a ratio of 0.5 give g = 32 and m of about 64.5.
    float a = float(size), g = (1.0f - ratio) * a, m = (a - g / 64.0f) * 64.0f / 63.0f, e = a / 2.0f;
    int32_t level = 0;
    // Runs from far to near because the brightness row goes up by one each time the distance has
    // halved since the last change.
    for (int32_t i = n - 1; i >= 0; --i) {
        float t = std::sqrt(float(i));
        if (t < e) {
            // The brightness table has 16 rows.
            if (level < 15) ++level;
            e = t / 2.0f;
        }
        float f = (m - t) / (m - g);
        if (f > 1.0f) f = 1.0f;
        int32_t low = int32_t(0.5f + 256.0f * f) - 1;
        low = low < 0 ? 0 : (low > 255 ? 255 : low);
        entries[i] = int16_t(low | level << 8);
    }
    EngineFree(tables->haze);
    tables->haze = entries;
    tables->hazeCount = n;
    tables->hazeScale = scale;
    tables->hazePerScale = float(n) / scale;
    const DisplayDevice* device = context->device;
    if (!device || !device->paletteColours) return kStatusNoPalette;
    if (!context->direct3D) {
        auto* brightness = static_cast<uint8_t*>(EngineMallocZeroed(16 * 256, 1));
        if (!brightness) return kStatusNoMemory;
        const uint8_t* palette = device->paletteColours;
        int count = device->paletteCount > 0 ? device->paletteCount : 256;
        for (int k = 0; k < 16; ++k) {
            // Row 8 leaves colours unchanged, row 0 halves them and row 15 multiplies them by
            // about 1.83.
            float gain = std::exp2(float(k - 8) * 0.125f);
            // Reads 256 palette entries whatever paletteCount says, so the colour array must be
            // that long.
            for (int i = 0; i < 256; ++i) {
                const uint8_t* entry = palette + 4 * i;
                auto scaled = [gain](uint8_t c) {
                    float v = float(c) * gain;
                    return uint8_t(v > 255.0f ? 255 : int(v));
                };
                EngineColour probe{0, scaled(entry[2]), scaled(entry[1]), scaled(entry[0])};
                PaletteNearestColour(palette, count, &probe);
                brightness[k * 256 + i] = probe.index;
            }
        }
        // The old table is replaced once the new one is complete, so a failed allocation leaves it
        // in use.
        EngineFree(context->haze.brightness);
        context->haze.brightness = brightness;
    }
    context->haze.present = present;
    return kStatusOk;
}

EngineStatus RenderContextFreeHazeTable(RenderContext* context) {
    TerrainLodTables* tables = context->lodTables;
    if (!tables) return kStatusNoDetailTables;
    if (!context->haze.present) return kStatusNoHazeTable;
    EngineFree(tables->haze);
    tables->haze = nullptr;
    tables->hazeCount = 0;
    EngineFree(context->haze.brightness);
    context->haze.brightness = nullptr;
    context->haze.present = 0;
    return kStatusOk;
}

namespace {

// The blend of h0 toward the integer mean of two neighbours.
float Blend(const TerrainScene* scene, int32_t h0, int32_t a1, int32_t a2, float weight) {
    // The shift drops a half: neighbours 20 and 31 have the mean 25, and with h0 = 10 and a weight
    // of 0.5 the height is 17.5 units.
    return (weight * float((a1 + a2) >> 1) + (1.0f - weight) * float(h0)) * TerrainSceneHeightUnit(scene);
}

}  // namespace

float TerrainSampleHeight(const RenderContext* context, const TerrainScene* scene, const TerrainCellCursor* cursor,
                          float x, float y, int32_t column, int32_t row) {
    const TerrainHeightData* data = cursor->page->heightData;
    const uint8_t* sample = data->heights->bytes + row * scene->samples + column;
    int32_t h0 = *sample;
    // At the coarsest level there is nothing coarser to blend toward.
    if (cursor->level >= scene->levels) return float(h0) * TerrainSceneHeightUnit(scene);
    int32_t level = 0;
    float weight = 0.0f;
    TerrainMeshLevelAt(context, scene, x, y, &level, &weight);
    // The point already lies in a coarser ring than the cursor's mesh, so the sample takes the
    // coarser shape completely.
    if (level > cursor->level) weight = 1.0f;
    if (weight <= 0.0f) return float(h0) * TerrainSceneHeightUnit(scene);
    // At level 1 the mask is 3: columns and rows divisible by 4 survive into level 2, the others
    // disappear.
    int32_t mask = (2 << cursor->level) - 1;
    bool columnAligned = (column & mask) == 0, rowAligned = (row & mask) == 0;
    // The strides step through the height bytes as through the cache.
    int32_t sx = cursor->cacheStride[0], sy = cursor->cacheStride[1];
    if (columnAligned && rowAligned) return float(h0) * TerrainSceneHeightUnit(scene);
    int32_t a = 0;
    if (!columnAligned && !rowAligned) a = sx - sy;
    else if (columnAligned) a = -sy;
    else a = sx;
    return Blend(scene, h0, sample[a], sample[-a], weight);
}

// Finds the neighbours from the level alone, without a cursor. At level 1, column 2 and row 4, the
// row survives and the column does not, so the mean is of columns 0 and 4 in the same row.
float TerrainSampleHeightAtLevel(const TerrainScene* scene, const uint8_t* sample, int32_t column, int32_t row,
                                 int32_t level, float weight) {
    int32_t h0 = *sample;
    if (level >= scene->levels || weight <= 0.0f) return float(h0) * TerrainSceneHeightUnit(scene);
    int32_t mask = (2 << level) - 1, c = 1 << level, rowStep = scene->samples * c;
    bool columnAligned = (column & mask) == 0, rowAligned = (row & mask) == 0;
    if (columnAligned && rowAligned) return float(h0) * TerrainSceneHeightUnit(scene);
    int32_t a = 0;
    if (!columnAligned && !rowAligned) a = c + rowStep;
    else if (columnAligned) a = rowStep;
    else a = c;
    return Blend(scene, h0, sample[a], sample[-a], weight);
}
