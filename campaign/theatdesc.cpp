/*
 * Vets a loaded resource block as a theatre description and answers the lookups that need a
 * fallback or a copy. A block goes through Check first, which tests its address words and counts
 * against the block's bounds and hands back a pointer into that same block. The file, terrain and
 * band lookups then read the tables without testing bounds again. Where the record gives no file,
 * terrain or bands of its own, they fall back to a default file or to built-in values. One shared
 * pointer holds the data set's description, which stands in when the current one names no theatre
 * file or has no render part.
 */
#include "campaign/theatdesc.h"

#include <cstring>

#include "outside/corekit/corekit.h"

namespace {

// Borrowed, not owned: whoever sets it keeps the description alive while it is set.
const TheatreDesc* g_dataSet = nullptr;

// A game type out of range gives null, just like an empty slot, so callers with a default file
// fall back to it in both cases.
const char* ForGameType(const Addr32<const char> (&files)[TheatreDesc::kGameTypes], int gameType) {
    return gameType >= 0 && gameType < TheatreDesc::kGameTypes ? files[gameType].get() : nullptr;
}

// True when [p, p + bytes) lies in the block.
bool Within(const uint8_t* block, size_t size, const void* p, size_t bytes) {
    const auto* q = static_cast<const uint8_t*>(p);
    // The size is compared with the room left after q, not added to the pointer, so a huge count
    // cannot wrap round. The tests on q come first and keep that difference from going negative.
    // In a block of 1508 bytes, 8 bytes at offset 1500 fit and 9 do not.
    return q >= block && q <= block + size && bytes <= size_t(block + size - q);
}

// A text word: null, or the address of a text ended inside the block.
bool TextWithin(const uint8_t* block, size_t size, const Addr32<const char>& text) {
    if (text.isNull()) return true;
    if (text.isResourceId()) return false;
    const char* p = text.get();
    // One byte must fit because Within accepts the block's very end for zero bytes; memchr then
    // has at least one byte to search.
    if (!Within(block, size, p, 1)) return false;
    return std::memchr(p, 0, size_t(block + size - reinterpret_cast<const uint8_t*>(p))) != nullptr;
}

// A byte table: null, or count bytes inside the block (even addressed: an
// odd word is a resource id).
bool BytesWithin(const uint8_t* block, size_t size, const Addr32<const uint8_t>& table, size_t count) {
    // Null passes whatever the count, so a caller that needs the table tests for null itself, as
    // the bands and the map ramp do.
    if (table.isNull()) return true;
    return !table.isResourceId() && Within(block, size, table.get(), count);
}

// Refusing negatives here matters because the counts are later cast to size_t, where -1 would
// become a huge size.
bool CountIn(int32_t value, int32_t most) { return value >= 0 && value <= most; }

// The render, terrain, sky and map part: its names, lists and tables lie in
// the block and its counts within their limits.
bool RenderPartWithin(const uint8_t* bytes, size_t size, const TheatreDesc& d) {
    using T = TheatreDesc;
    bool ok = TextWithin(bytes, size, d.modelArchives[0]) && TextWithin(bytes, size, d.modelArchives[1]) &&
              TextWithin(bytes, size, d.renderArchive) && TextWithin(bytes, size, d.movingMapArchive);
    const int32_t archives = d.terrainArchiveCount;
    ok = ok && CountIn(archives, T::kMostArchives) && (archives == 0 || !d.terrainArchives.isNull());
    if (ok && archives > 0) {
        const auto* list = d.terrainArchives.get();
        // The list's own address, alignment and extent are proved before the loop reads any entry.
        // A null entry fails, since Terrain builds a string from each one.
        ok = !d.terrainArchives.isResourceId() && reinterpret_cast<uintptr_t>(list) % 4 == 0 &&
             Within(bytes, size, list, size_t(archives) * sizeof *list);
        for (int32_t a = 0; ok && a < archives; ++a) ok = !list[a].isNull() && TextWithin(bytes, size, list[a]);
    }
    ok = ok && CountIn(d.terrainColumns, T::kMostPages) && CountIn(d.terrainRows, T::kMostPages) &&
         CountIn(d.uniqueColumns, T::kMostPages) && CountIn(d.uniqueRows, T::kMostPages) &&
         CountIn(d.pageSamples, T::kMostSamples) && CountIn(d.textureLevels, T::kMostArchives);
    // Leaves before the products below are formed from counts that failed. Within the limits they
    // stay small: 4096 x 4096 unique pages need 33,554,432 page table bytes.
    if (!ok) return false;
    const size_t uniques = size_t(d.uniqueColumns) * size_t(d.uniqueRows);
    const size_t samples = size_t(d.pageSamples);
    ok = BytesWithin(bytes, size, d.pageTable, 2 * uniques) &&
         BytesWithin(bytes, size, d.defaultHeight, samples * samples + 2) &&
         BytesWithin(bytes, size, d.defaultTexture, T::kDefaultTextureBytes);
    // A count above zero needs a table, while a zero count may go with a null one. The count is
    // tested before its cast to a size.
    for (int night = 0; night < 2; ++night)
        ok = ok && CountIn(d.skyCounts[night], T::kMostBand) && CountIn(d.hazeCounts[night], T::kMostBand) &&
             (d.skyCounts[night] == 0 || !d.skyBands[night].isNull()) &&
             (d.hazeCounts[night] == 0 || !d.hazeBands[night].isNull()) &&
             BytesWithin(bytes, size, d.skyBands[night], size_t(d.skyCounts[night])) &&
             BytesWithin(bytes, size, d.hazeBands[night], size_t(d.hazeCounts[night]));
    ok = ok && CountIn(d.mapImageWidth, T::kMostImageSide) && CountIn(d.mapImageHeight, T::kMostImageSide) &&
         CountIn(d.mapRampCount, T::kMostBand) && (d.mapRampCount == 0 || !d.mapRamp.isNull()) &&
         CountIn(d.mapTileRows, T::kMostPages) && CountIn(d.mapTileColumns, T::kMostPages);
    // A null height image passes even when the image size is set; HeightImage then answers null.
    return ok && BytesWithin(bytes, size, d.heightImage, size_t(d.mapImageWidth) * size_t(d.mapImageHeight)) &&
           BytesWithin(bytes, size, d.mapRamp, size_t(d.mapRampCount));
}

// Copies the bytes, so the result does not depend on the record's lifetime; a null table or zero
// count gives an empty band.
std::vector<uint8_t> Band(const Addr32<const uint8_t>& band, int32_t count) {
    const uint8_t* p = band.get();
    return p && count > 0 ? std::vector<uint8_t>(p, p + count) : std::vector<uint8_t>{};
}

// Each part runs from 0 to 5, so indices go from 16 to 231: Cube(4, 4, 5) is 16 + 144 + 24 + 5 =
// 189.
constexpr uint8_t Cube(int r, int g, int b) { return uint8_t(16 + 36 * r + 6 * g + b); }

}  // namespace

const char* TheatreDesc::TheatreFile(int gameType) const {
    const char* own = ForGameType(theatreFiles, gameType);
    return own ? own : theatreFile.get();
}

const char* TheatreDesc::OverlayFile(int gameType) const { return ForGameType(overlayFiles, gameType); }

const char* TheatreDesc::NodeGridFile(int gameType) const {
    const char* own = ForGameType(nodeGridFiles, gameType);
    return own ? own : nodeGridFile.get();
}

TheatreTerrain TheatreDesc::Terrain() const {
    TheatreTerrain t;
    if (!HasTerrainPart()) {
        // The data set's: 16 x 16 pages of 10240 units, 33 samples a side,
        // heights to 2550, two texture levels, open sea beyond the window.
        constexpr int32_t kPages = 16, kUnique = kPages * kPages;
        t.archives = {theatreterrain::kHeightArchive, theatreterrain::kTextureArchive};
        t.columns = t.rows = t.uniqueColumns = t.uniqueRows = kPages;
        t.heightBase = theatreterrain::kHeightBase;
        // With 256 unique pages the step is 512 + 2 + 202 = 716, and the page table id below is
        // 40000 + 512 + 1 = 40513.
        t.textureStep = theatreterrain::TextureStep(kUnique);
        t.pageSize = 10240;
        t.high = 2550;
        t.levels = theatreterrain::kTextureLevels;
        t.samples = 33;
        t.pageTableId = theatreterrain::PageTableId(kUnique);
        // 2 + 33 x 33 = 1091 bytes, all zero but the exponent set next: a flat page at sample
        // value 0.
        t.defaultHeight.assign(2 + size_t(t.samples) * size_t(t.samples), 0);
        t.defaultHeight[0] = 5;  // 33 = 2^5 + 1
        t.defaultTexture.assign(kDefaultTextureBytes, theatreterrain::kSeaIndex);
        // Log2 of 128 for width and height, written after the fill because it replaces the first
        // two sea bytes.
        t.defaultTexture[0] = t.defaultTexture[1] = 7;
        return t;
    }
    for (int32_t a = 0; a < terrainArchiveCount; ++a) t.archives.emplace_back(terrainArchives.get()[a].get());
    t.columns = terrainColumns, t.rows = terrainRows;
    t.uniqueColumns = uniqueColumns, t.uniqueRows = uniqueRows;
    t.heightBase = heightBase, t.textureStep = textureStep;
    t.pageSize = pageSize;
    t.low = lowHeight, t.high = highHeight;
    t.levels = textureLevels;
    t.samples = pageSamples;
    t.pageTableId = pageTableId;
    const size_t uniques = size_t(uniqueColumns) * size_t(uniqueRows), n = size_t(pageSamples);
    // These copies use the same sizes RenderPartWithin checked, so the two must change together. A
    // null table leaves its vector empty.
    if (const uint8_t* p = pageTable.get()) t.pageTable.assign(p, p + 2 * uniques);
    if (const uint8_t* p = defaultHeight.get()) t.defaultHeight.assign(p, p + n * n + 2);
    if (const uint8_t* p = defaultTexture.get()) t.defaultTexture.assign(p, p + kDefaultTextureBytes);
    return t;
}

std::vector<uint8_t> TheatreDesc::SkyBand(bool night) const {
    // The day count alone chooses between the record's bands and the built-in ones, for the night
    // band too.
    if (skyCounts[0] > 0) return Band(skyBands[night], skyCounts[night]);
    if (night) return {Cube(0, 1, 2), Cube(0, 0, 2), Cube(0, 0, 1), Cube(0, 0, 1), Cube(0, 0, 0)};
    return {Cube(4, 4, 5), Cube(3, 4, 5), Cube(3, 3, 5), Cube(2, 4, 5), Cube(1, 3, 5)};
}

std::vector<uint8_t> TheatreDesc::HazeBand(bool night) const {
    // Tests the sky count, not the haze count, so that sky, haze and gradient angle switch to the
    // record's values together.
    if (skyCounts[0] > 0) return Band(hazeBands[night], hazeCounts[night]);
    if (night) return {Cube(0, 1, 1), Cube(0, 0, 1), Cube(0, 0, 1), Cube(0, 0, 0)};
    return {Cube(4, 4, 5), Cube(4, 4, 4), Cube(4, 5, 5), Cube(3, 4, 5)};
}

// Has no built-in fallback: without a ramp the result is empty.
std::vector<uint8_t> TheatreDesc::MapRamp() const { return Band(mapRamp, mapRampCount); }

namespace theatredesc {

TheatreDesc* Check(void* block, size_t size, int32_t id) {
    // Size and alignment are settled before the cast, since every later test reads fields of the
    // record.
    if (!block || size < sizeof(TheatreDesc) || reinterpret_cast<uintptr_t>(block) % alignof(TheatreDesc) != 0) {
        debug("ERROR: theatre description %d: %zu bytes, not a description of %zu\n", id, block ? size : 0,
              sizeof(TheatreDesc));
        return nullptr;
    }
    auto* desc = static_cast<TheatreDesc*>(block);
    const auto* bytes = static_cast<const uint8_t*>(block);
    bool ok = TextWithin(bytes, size, desc->languageFormat) && TextWithin(bytes, size, desc->sideTableArchive) &&
              TextWithin(bytes, size, desc->theatreFile) && TextWithin(bytes, size, desc->nodeGridFile);
    for (int t = 0; t < TheatreDesc::kGameTypes; ++t)
        ok = ok && TextWithin(bytes, size, desc->theatreFiles[t]) && TextWithin(bytes, size, desc->overlayFiles[t]) &&
             TextWithin(bytes, size, desc->nodeGridFiles[t]);
    const int32_t songs = desc->songCount;
    if (ok && songs != 0) {
        const auto* files = desc->songFiles.get();
        const auto* ids = desc->songIds.get();
        // A negative count fails here, while zero skips the block and leaves both list words
        // untested. Both lists must hold the full count: three songs need 12 bytes in each.
        ok = songs > 0 && !desc->songFiles.isResourceId() && !desc->songIds.isResourceId() && files && ids &&
             reinterpret_cast<uintptr_t>(files) % 4 == 0 && reinterpret_cast<uintptr_t>(ids) % 4 == 0 &&
             Within(bytes, size, files, size_t(songs) * sizeof *files) &&
             Within(bytes, size, ids, size_t(songs) * sizeof *ids);
        for (int32_t s = 0; ok && s < songs; ++s) ok = !files[s].isNull() && TextWithin(bytes, size, files[s]);
    }
    if (!ok) {
        debug("ERROR: theatre description %d: a file name, text or song list lies outside its %zu bytes\n", id, size);
        return nullptr;
    }
    if (!RenderPartWithin(bytes, size, *desc)) {
        debug("ERROR: theatre description %d: a terrain, sky or map table lies outside its %zu bytes or a count is "
              "out of range\n",
              id, size);
        return nullptr;
    }
    // The handle and the texts are the program's once loaded.
    desc->languageLibrary = 0;
    // An overlong text is cut to 254 characters, not refused. This comes after all the tests, so a
    // rejected block is left unchanged.
    desc->name[TheatreDesc::kTextLength - 1] = 0;
    for (char* text : desc->texts) text[TheatreDesc::kTextLength - 1] = 0;
    return desc;
}

const TheatreDesc* DataSet() { return g_dataSet; }
void SetDataSet(const TheatreDesc* description) { g_dataSet = description; }

// TheatreFile(0) also answers the default file. A description with files for other game types but
// neither of these gives way to the data set's, which may be null.
const TheatreDesc* Naming(const TheatreDesc* current) {
    return current && current->TheatreFile(0) ? current : g_dataSet;
}

const TheatreDesc* Rendering(const TheatreDesc* current) {
    if (current && current->HasRenderPart()) return current;
    // Without a data set the current description still serves, through its built-in render
    // defaults; the result is null when both are missing.
    return g_dataSet ? g_dataSet : current;
}

}  // namespace theatredesc
