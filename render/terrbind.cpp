// The terrain page manager's engine side: the manager supplies the terrain
// scene's page heights and textures. What the load queue delivers is handed
// to the engine at the next flush, outside the engine's own frame walk: the
// heights parsed under their resource id, the coarsest texture level
// decoded by the JPEG queue into a level-pool item and registered under its
// level id. The engine asks for a page's heights and texture through the
// request callbacks; a page that is not resident gets the default page, a
// water page the ocean texture.
#include <algorithm>
#include <cstring>

#include "engine/alloc.h"
#include "engine/hash.h"
#include "engine/material.h"
#include "engine/terrfile.h"
#include "engine/teximage.h"
#include "engine/tpage.h"
#include "engine/tscene.h"
#include "outside/corekit/corekit.h"
#include "outside/graphics/palette.h"
#include "outside/jpeg/jpeg.h"
#include "render/terrpage.h"
#include "shell/resource.h"

namespace {

constexpr uint32_t kTableBuckets = 64;
// The decoded side of the repeated textures (and so of the ocean).
constexpr int32_t kRepeatSide = 128;
// This caps the textures kept, not the ids tried: an entry that cannot be decoded is skipped
// without counting.
constexpr int kMaxRepeats = 100;
// Everything waiting is decoded in one go: what a frame shows then follows
// the run, not the machine's speed.
constexpr int64_t kNoTimeLimit = INT64_MAX / 2;

// Gives the largest power of two not above v, so 20 gives 16 and 16 stays 16. Anything below 2
// gives 1.
int32_t RoundDownPow2(int32_t v) {
    int32_t p = 1;
    while (p * 2 <= v) p *= 2;
    return p;
}

// Gives the smallest power of two not below v, so 12 gives 16 and 16 stays 16. Zero and negative
// values give 1.
int32_t RoundUpPow2(int32_t v) {
    int32_t p = 1;
    while (p < v) p *= 2;
    return p;
}

}  // namespace

// Level 0 is the finest. The coarsest level in use lands theatre_.levels steps above the height
// id, however many levels are in use: with 5 levels and 3 in use, level 0 is 3 steps up and level
// 2 is 5 steps up.
int32_t TerrainPageManager::LevelTextureId(int32_t heightId, int32_t level) const {
    return heightId + (level + theatre_.levels - levelsInUse_ + 1) * theatre_.textureStep;
}

// Wraps the palette indices in an engine image, files it as a texture set under id and takes a
// reference on that set. The reference is what DropLevel and UnbindScene give back through
// TerrainSceneReleaseTextureById.
bool TerrainPageManager::RegisterTexture(const uint8_t* indices, int32_t width, int32_t height, int32_t id) {
    TextureImage* image = nullptr;
    if (TextureImageFromIndices(engine_, indices, width, height, &image) != kStatusOk) return false;
    EngineStatus status = TerrainPageSetTextureData(scene_, image, id, 0);
    // The set holds the image now; the manager holds the set.
    TextureImageRelease(image);
    // Skipped when the set was refused, so a failed registration leaves no reference to give back.
    if (status == kStatusOk) status = TerrainSceneAddTextureRef(scene_, id);
    return status == kStatusOk;
}

// The block is two leading bytes, which are skipped, then one byte for each of n x n samples. At
// 129 samples a side it must hold at least 129 * 129 + 2 = 16643 bytes; a shorter one is refused
// before the engine reads it.
bool TerrainPageManager::RegisterHeights(const uint8_t* block, size_t bytes, int32_t id) {
    const int32_t n = theatre_.samples;
    if (bytes < size_t(n) * size_t(n) + 2) return false;
    return TerrainSceneParseHeights(engine_, scene_, block + 2, n, id) == kStatusOk &&
           TerrainSceneAddHeightRef(scene_, id) == kStatusOk;
}

// The id alone decides: a second message under the same id is dropped even when its text differs.
// The text must hold exactly one %d, for the id. InitScene empties the set, so each binding
// reports afresh.
void TerrainPageManager::ReportOnce(int32_t id, const char* text) {
    if (reported_.insert(id).second) debug(text, id);
}

// Binds the manager to a scene: checks the theatre's sizes, empties the scene, sets its measures
// and tables, installs the callbacks, then registers the default, ocean and already resident data.
// A false return leaves the manager unbound, since scene_ is set only after the last check that
// can fail, though the scene itself may already have been emptied.
bool TerrainPageManager::InitScene(EngineSystem* engine, TerrainScene* scene, SearchPath* path,
                                   const Palette* palette) {
    UnbindScene();
    if (!HasTerrain() || !engine || !scene) return false;
    (void)path;  // every page comes from the archives, none from files
    // Finds the smallest k with 2^k + 1 >= samples; the test below then demands equality. 129
    // samples give k = 7 and pass; 128 also stop at 7, but 129 != 128, so they are refused.
    int32_t k = 0;
    while ((1 << k) + 1 < theatre_.samples) ++k;
    if ((1 << k) + 1 != theatre_.samples || k > kTerrainMaxLevels) {
        debug("ERROR: InitScene: %d samples a side is not 2^k + 1 (k at most %d) (status 273)\n", theatre_.samples,
              kTerrainMaxLevels);
        return false;
    }
    if (theatre_.columns > kTerrainMaxWorldPages || theatre_.rows > kTerrainMaxWorldPages) {
        debug("ERROR: InitScene: %d x %d pages are more than the engine takes\n", theatre_.columns, theatre_.rows);
        return false;
    }
    // Whatever an earlier terrain left in the scene goes.
    TerrainSceneFreePages(scene, scene->firstPage);
    scene->firstPage = nullptr;
    TerrainSceneFreeFileTables(scene);
    // Heights are counted from the theatre's low end, so the scene gets only the range. One byte
    // step is a 255th of it: a range of 5100 makes 20 units a step.
    const float range = float(theatre_.high - theatre_.low);
    scene->pageSize = float(theatre_.pageSize);
    scene->inversePageSize = 1.0f / scene->pageSize;
    scene->heightTop = scene->currentLowest = range;
    scene->heightUnit = range / 255.0f;
    scene->samples = theatre_.samples;
    scene->levels = k;
    scene->worldColumns = theatre_.columns;
    scene->worldRows = theatre_.rows;
    scene->worldSizeX = float(theatre_.columns) * scene->pageSize;
    scene->worldSizeY = float(theatre_.rows) * scene->pageSize;
    scene->inverseWorldSizeX = 1.0f / scene->worldSizeX;
    scene->inverseWorldSizeY = 1.0f / scene->worldSizeY;
    // The page table: the window rounded up to a power of two, but no wider
    // than the grid.
    const int32_t side = std::min({RoundUpPow2(window_), RoundDownPow2(theatre_.columns), RoundDownPow2(theatre_.rows)});
    // For a window of 12 pages on a 20 x 10 grid the side is min(16, 16, 8) = 8. Any status but
    // zero is a refusal.
    if (EngineStatus status = TerrainSceneSetPageWindowSize(scene, side, side)) {
        debug("ERROR: InitScene: a page table of %d x %d is refused (status %d)\n", side, side, status);
        return false;
    }
    if (HashTableCreate(&scene->heightTable, kTableBuckets, kHashValueKeys) != kStatusOk ||
        HashTableCreate(&scene->textureTable, kTableBuckets, kHashValueKeys) != kStatusOk) {
        debug("ERROR: InitScene: no memory for the height and texture tables\n");
        return false;
    }
    scene->flags |= kSceneOpen | kSceneHasHeights;
    // The engine keeps this manager's address with both callbacks, so UnbindScene must clear them
    // before the manager goes or takes another scene.
    TerrainSceneSetPageRequest(scene, &LoadHeightData, this);
    TerrainSceneSetTextureRequest(scene, &RequestTexture, this);
    // These are set before anything is registered below, because RegisterHeights and
    // RegisterTexture work through both members.
    engine_ = engine;
    scene_ = scene;
    // An own copy: the caller's palette may be dimmed for the night later.
    palette_.reset();
    if (palette) {
        palette_ = std::make_unique<Palette>(Palette::kMaxEntries);
        for (int i = 0; i < Palette::kMaxEntries; ++i) palette_->SetEntry(i, palette->GetEntry(i));
    }
    if (!jpegs_) jpegs_ = std::make_unique<JpegQueue>();
    reported_.clear();

    // These ids serve here only as keys in the engine; the data come from theatre_ and repeats_.
    // With a height base of 1000, a 10 x 10 grid, 4 levels and a step of 500, the default heights
    // get 1203, the default texture 3203 and the ocean 3211.
    const int32_t d = theatre_.heightBase + 2 * theatre_.columns * theatre_.rows + 3;
    const int32_t nt = theatre_.levels * theatre_.textureStep;
    // Both defaults must be there or neither is registered. An id left at 0 means "none" to the
    // request callbacks.
    if (!theatre_.defaultHeight.empty() && !theatre_.defaultTexture.empty()) {
        if (RegisterHeights(theatre_.defaultHeight.data(), theatre_.defaultHeight.size(), d)) {
            defaultHeightId_ = d;
        } else {
            debug("ERROR: InitScene: the default page height (%zu bytes) is refused\n", theatre_.defaultHeight.size());
        }
        const std::vector<uint8_t>& t = theatre_.defaultTexture;
        // The first two bytes are the base-2 logarithms of width and height, at most 9 (512
        // texels). 7 and 7 mean 128 x 128, so the data must hold 2 + 16384 bytes; a larger
        // exponent gives a side of 0 and is refused.
        const int32_t w = t.size() >= 2 && t[0] <= 9 ? 1 << t[0] : 0, h = t.size() >= 2 && t[1] <= 9 ? 1 << t[1] : 0;
        if (w > 0 && h > 0 && t.size() >= 2 + size_t(w) * size_t(h) && RegisterTexture(t.data() + 2, w, h, d + nt))
            defaultTextureId_ = d + nt;
        else
            debug("InitScene: Error preparing default ocean texture\n");
    }
    RepeatTexturePreload();
    // The last texture of the run becomes the ocean's. Without any, water pages fall through to
    // the default texture.
    if (!repeats_.empty()) {
        const std::vector<uint8_t>& last = repeats_.back().second;
        if (RegisterTexture(last.data(), kRepeatSide, kRepeatSide, d + nt + 2 * theatre_.levels))
            oceanTextureId_ = d + nt + 2 * theatre_.levels;
        else
            debug("InitScene: Error preparing default ocean texture\n");
    }
    // What is resident already goes to the engine at the next flush.
    for (Unique& u : uniques_) {
        // Arrived ignores what is delivered while no scene is bound, so the flags are rebuilt here
        // from the data held.
        u.heightsArrived = u.height.data != nullptr;
        u.textureArrived = u.texture.data != nullptr;
        if (u.heightsArrived || u.textureArrived) arrivals_.push_back(IndexOf(u));
    }
    FlushEngine();
    debug("TerrainPageManager: bound to the terrain scene: a page table of %d x %d, %d repeated textures, %s\n", side,
          side, RepeatTextures(), defaultHeightId_ ? "a default page" : "no default page");
    return true;
}

// Decodes the run of repeated textures into memory of its own. UnbindScene leaves that list alone,
// so a later binding finds it filled and returns at once.
void TerrainPageManager::RepeatTexturePreload() {
    if (!repeats_.empty() || levelsInUse_ <= 0) return;
    const int32_t lastHeight = HeightId(theatre_.uniqueColumns - 1, theatre_.uniqueRows - 1);
    // The run starts two ids past the last unique page's id at levels - 1 steps. With a last
    // height id of 1201, 4 levels and a step of 500 that is 2703; with a height base of 1000 it
    // must stop before 3001.
    int32_t id = lastHeight + (theatre_.levels - 1) * theatre_.textureStep + 2;
    // The page table may sit where the run starts.
    if (id == theatre_.pageTableId) id += 2;
    // The run ends before the first page's coarsest level id.
    const int32_t end = theatre_.heightBase + 1 + theatre_.levels * theatre_.textureStep;
    // The first id without a resource ends the run, so a gap hides whatever follows it.
    for (; int(repeats_.size()) < kMaxRepeats && id < end && ResSize(id) > 0; id += 2) {
        void* data = ResLoad(id);
        if (!data) {
            debugFatal("... Could not preload repeated texture resource %d\n", id);
            break;
        }
        std::vector<uint8_t> pixels(size_t(kRepeatSide) * kRepeatSide);
        JpegQueue::Source source;
        source.data = static_cast<const uint8_t*>(data);
        source.size = size_t(ResSize(id));
        source.destination = pixels.data();
        source.width = source.height = kRepeatSide;
        source.palette = palette_.get();
        const bool decoded = DecodeJpeg(source);
        // The source points into this resource, so it can be freed only after the decoding.
        ResFree(data);
        if (!decoded) {
            debug("ERROR: RepeatTexturePreload: the repeated texture %d cannot be decoded\n", id);
            continue;
        }
        repeats_.emplace_back(id, std::move(pixels));
    }
}

// Takes back everything the engine was given, then forgets the scene. ReleaseEngine needs scene_,
// so the pointers are cleared last. Without a scene it still empties the decode queue and returns
// the level buffers, and calling it twice does no harm.
void TerrainPageManager::UnbindScene() {
    if (scene_) {
        for (Unique& u : uniques_) ReleaseEngine(u);
        if (defaultHeightId_) TerrainSceneReleaseHeightsById(scene_, defaultHeightId_);
        if (defaultTextureId_) TerrainSceneReleaseTextureById(scene_, defaultTextureId_);
        if (oceanTextureId_) TerrainSceneReleaseTextureById(scene_, oceanTextureId_);
        TerrainSceneSetPageRequest(scene_, nullptr, nullptr);
        TerrainSceneSetTextureRequest(scene_, nullptr, nullptr);
    }
    for (Unique& u : uniques_) {
        u.heightsArrived = u.textureArrived = false;
        for (int32_t j = 0; j < kMaxLevels; ++j) {
            // The queue entry goes before its buffer returns to the pool; otherwise a later decode
            // would write into a buffer that may have a new holder.
            if (u.decodingLevel[j] && jpegs_) jpegs_->RemoveFromQueue(IndexOf(u) * kMaxLevels + j);
            u.decodingLevel[j] = false;
            if (u.decoded[j]) pools_[kLevelPool0 + j].Give(u.decoded[j]);
            u.decoded[j] = nullptr;
        }
    }
    arrivals_.clear();
    defaultHeightId_ = defaultTextureId_ = oceanTextureId_ = 0;
    engine_ = nullptr;
    scene_ = nullptr;
}

// Only notes the delivery; the engine is not touched until FlushEngine. The held item is one of
// its unique page's two, and its address tells which. A page can be listed twice, but the flags
// are cleared on first handling, so the second entry does nothing.
void TerrainPageManager::Arrived(Held& held) {
    if (!scene_ || !held.unique) return;
    Unique& u = *held.unique;
    (&held == &u.height ? u.heightsArrived : u.textureArrived) = true;
    arrivals_.push_back(IndexOf(u));
}

void TerrainPageManager::FlushEngine() {
    if (!scene_) {
        arrivals_.clear();
        return;
    }
    std::vector<int32_t> arrivals;
    // The list is swapped out first, so whatever is queued during the loop waits for the next
    // flush and cannot disturb the iteration.
    arrivals.swap(arrivals_);
    for (int32_t index : arrivals) {
        Unique& u = uniques_[size_t(index)];
        if (u.heightsArrived) OnHeightLoaded(u);
        if (u.textureArrived) PrepareTexture(u);
    }
    // Finished decodes come back through PrepareTextureData, so textures are registered here. This
    // runs even when nothing new arrived.
    if (jpegs_) jpegs_->Process(INT32_MAX, kNoTimeLimit);
}

int TerrainPageManager::EngineHeights() const {
    return int(std::count_if(uniques_.begin(), uniques_.end(), [](const Unique& u) { return u.engineHeights; }));
}

// A negative level asks for the coarsest one in use; a level out of range counts 0.
int TerrainPageManager::EngineTextures(int32_t level) const {
    const int32_t j = level < 0 ? levelsInUse_ - 1 : level;
    if (j < 0 || j >= kMaxLevels) return 0;
    return int(std::count_if(uniques_.begin(), uniques_.end(), [j](const Unique& u) { return u.engineLevel[j]; }));
}

// Gives the lowest level number registered with the engine, or -1 when the page has none.
int32_t TerrainPageManager::FinestLevel(const Unique& u) const {
    for (int32_t j = 0; j < std::min<int32_t>(levelsInUse_, kMaxLevels); ++j)
        if (u.engineLevel[j]) return j;
    return -1;
}

template <class F>
void TerrainPageManager::ForLevelSquare(int32_t level, int32_t centreColumn, int32_t centreRow, F&& visit) const {
    // The square is half open: a half width of 2 around column 10 covers columns 8 to 11, 16 pages
    // in all. It is not clipped at the grid's edge, so visit can receive coordinates outside it.
    const int32_t half = LevelHalfWidth(level);
    for (int32_t r = centreRow - half; r < centreRow + half; ++r)
        for (int32_t c = centreColumn - half; c < centreColumn + half; ++c) visit(c, r);
}

// Holders are counted on the unique page, which several world pages can share. Only the first
// holder queues work, and only when the compressed texture is resident; otherwise its arrival does
// so later.
void TerrainPageManager::AcquireLevel(int32_t column, int32_t row, int32_t level) {
    Unique& u = UniqueOf(column, row);
    if (u.levelHolders[level]++ == 0 && scene_ && u.texture.data) {
        u.textureArrived = true;
        arrivals_.push_back(IndexOf(u));
    }
}

void TerrainPageManager::ReleaseLevel(int32_t column, int32_t row, int32_t level) {
    Unique& u = UniqueOf(column, row);
    // The first test keeps the count from going below zero; the level is dropped only when its
    // last holder leaves.
    if (u.levelHolders[level] <= 0 || --u.levelHolders[level] > 0) return;
    DropLevel(u, level);
}

// Only reports, changing nothing: the compressed texture should still be held while a level made
// from it is decoded or registered, and a queued decode should read from that same block.
void TerrainPageManager::CheckRef(const Unique& u, int32_t level) const {
    const int32_t id = u.heightId + theatre_.textureStep;
    if (!u.texture.data) {
        debug("Tex id %d already freed from compress pool1\n", id);
        return;
    }
    const uint8_t* decoding = jpegs_ ? jpegs_->DataOf(IndexOf(u) * kMaxLevels + level) : nullptr;
    if (decoding && decoding != u.texture.data)
        debug("CheckRef: Serious data mismatch %x %x (id %d, lod %d\n",
              unsigned(reinterpret_cast<uintptr_t>(decoding)), unsigned(reinterpret_cast<uintptr_t>(u.texture.data)),
              id, level);
}

// Undoes a level at whatever stage it has reached: waiting in the decode queue, registered with
// the engine, or merely holding a buffer. CheckRef comes first because it looks up the queue entry
// that the next step removes.
void TerrainPageManager::DropLevel(Unique& u, int32_t level) {
    if (u.engineLevel[level] || u.decodingLevel[level]) CheckRef(u, level);
    if (u.decodingLevel[level] && jpegs_) jpegs_->RemoveFromQueue(IndexOf(u) * kMaxLevels + level);
    u.decodingLevel[level] = false;
    if (u.engineLevel[level] && scene_) {
        // Cleared before the pages lose their texture, so that a renewed request finds the next
        // level through FinestLevel and not the one being released.
        u.engineLevel[level] = false;
        // Its pages take the next level they have.
        RemoveEnginePages(u, true);
        TerrainSceneReleaseTextureById(scene_, LevelTextureId(u.heightId, level));
    }
    u.engineLevel[level] = false;
    if (u.decoded[level]) pools_[kLevelPool0 + level].Give(u.decoded[level]);
    u.decoded[level] = nullptr;
}

// Finer levels than the coarsest: a square each, up to L - 2.
void TerrainPageManager::AcquireSquares(int32_t centreColumn, int32_t centreRow) {
    // The coarsest level, L - 1, has no square: PrepareTexture wants it for every held page. With
    // one level in use the loop starts at -1 and does nothing.
    for (int32_t j = std::min<int32_t>(levelsInUse_, kMaxLevels) - 2; j >= 0; --j)
        ForLevelSquare(j, centreColumn, centreRow, [&](int32_t c, int32_t r) { AcquireLevel(c, r, j); });
}

// Must be given the same centre the squares were acquired with, or the holder counts no longer
// match.
void TerrainPageManager::ReleaseSquares(int32_t centreColumn, int32_t centreRow) {
    for (int32_t j = std::min<int32_t>(levelsInUse_, kMaxLevels) - 2; j >= 0; --j)
        ForLevelSquare(j, centreColumn, centreRow, [&](int32_t c, int32_t r) { ReleaseLevel(c, r, j); });
}

// Touches only the pages in which the two squares differ. With a half width of 2, moving from
// column 10 to 11 changes columns 8-11 into 9-12: column 8 is released, column 12 acquired, and
// the rest keep their count and their decoded levels.
void TerrainPageManager::MoveSquares(int32_t oldColumn, int32_t oldRow, int32_t newColumn, int32_t newRow) {
    for (int32_t j = std::min<int32_t>(levelsInUse_, kMaxLevels) - 2; j >= 0; --j) {
        const int32_t half = LevelHalfWidth(j);
        auto inside = [half](int32_t c, int32_t r, int32_t cc, int32_t cr) {
            return c >= cc - half && c < cc + half && r >= cr - half && r < cr + half;
        };
        ForLevelSquare(j, oldColumn, oldRow, [&](int32_t c, int32_t r) {
            if (!inside(c, r, newColumn, newRow)) ReleaseLevel(c, r, j);
        });
        ForLevelSquare(j, newColumn, newRow, [&](int32_t c, int32_t r) {
            if (!inside(c, r, oldColumn, oldRow)) AcquireLevel(c, r, j);
        });
    }
}

void TerrainPageManager::OnHeightLoaded(Unique& u) {
    u.heightsArrived = false;
    // Between delivery and flush the page may have lost its data or its last holder; either way
    // there is nothing to register.
    if (u.engineHeights || !u.height.data || u.holders <= 0) return;
    const int32_t size = ResSize(u.heightId);
    if (!RegisterHeights(static_cast<const uint8_t*>(u.height.data), size_t(std::max(size, 0)), u.heightId)) {
        ReportOnce(u.heightId, "ERROR: TerrainPageManager: the height block %d is refused: the default page stands in\n");
        return;
    }
    // Set before the pages are removed, because LoadHeightData reads it when they are asked for
    // again.
    u.engineHeights = true;
    // Pages showing the default ask again.
    RemoveEnginePages(u, false);
}

// Queues a decode of the page's one compressed texture for each level wanted, each at that level's
// own side. Levels already registered or queued are passed over, so calling it again for a new
// level holder adds only what is missing.
void TerrainPageManager::PrepareTexture(Unique& u) {
    u.textureArrived = false;
    if (!u.texture.data || u.holders <= 0 || levelsInUse_ <= 0) return;
    const int32_t id = TextureId(u);
    const int32_t size = id ? ResSize(id) : 0;
    if (size <= 0) return;
    const int32_t coarsest = std::min<int32_t>(levelsInUse_, kMaxLevels) - 1;
    for (int32_t j = coarsest; j >= 0; --j) {
        // The finer levels are not decoded while time runs faster.
        const bool wanted = j == coarsest || (u.levelHolders[j] > 0 && timeFactor_ == 1);
        if (!wanted || u.engineLevel[j] || u.decodingLevel[j]) continue;
        Pool& pool = pools_[kLevelPool0 + j];
        // The buffer belongs to the unique page from here until DropLevel, UnbindScene or a
        // failure gives it back to the pool of its level.
        if (!u.decoded[j]) u.decoded[j] = pool.Take();
        if (!u.decoded[j]) {
            debugFatal("Error: PrepareTexture: malloc for texture data item %d failed", LevelTextureId(u.heightId, j));
            return;
        }
        const int32_t side = LevelSide(j);
        // The key packs page and level into one number, index * kMaxLevels + level, and
        // PrepareTextureData takes it apart again. The queue reads the compressed block later, so
        // that block must stay in place until the entry is decoded or removed.
        if (!jpegs_->Add(static_cast<const uint8_t*>(u.texture.data), size_t(size),
                         static_cast<uint8_t*>(u.decoded[j]), side, side, palette_.get(), IndexOf(u) * kMaxLevels + j,
                         this, &PrepareTextureData)) {
            pool.Give(u.decoded[j]);
            u.decoded[j] = nullptr;
            continue;
        }
        u.decodingLevel[j] = true;
    }
}

// Called by the decode queue with the packed key. Registers the decoded level, or returns its
// buffer to the pool when decoding or registration failed.
void TerrainPageManager::PrepareTextureData(int32_t index, void* user, bool decoded) {
    auto* self = static_cast<TerrainPageManager*>(user);
    const int32_t level = index % kMaxLevels;
    if (index < 0 || size_t(index / kMaxLevels) >= self->uniques_.size()) return;
    Unique& u = self->uniques_[size_t(index / kMaxLevels)];
    u.decodingLevel[level] = false;
    if (!self->scene_ || !u.decoded[level]) return;
    const int32_t side = self->LevelSide(level);
    const int32_t id = self->LevelTextureId(u.heightId, level);
    // An undecodable texture leaves the page what it has.
    if (!decoded || !self->RegisterTexture(static_cast<const uint8_t*>(u.decoded[level]), side, side, id)) {
        debug("PrepareTextureData: Error preparing texture %d (%d) , lod %d\n", id, u.heightId, level);
        self->pools_[kLevelPool0 + level].Give(u.decoded[level]);
        u.decoded[level] = nullptr;
        return;
    }
    // Set before the test below, so FinestLevel counts this level. If level 0 arrives while level
    // 2 shows, the pages drop their texture and ask again; if level 1 arrives after that, 0 is
    // still the finest and they are left alone.
    u.engineLevel[level] = true;
    // The finest level a page has is the one it shows.
    if (self->FinestLevel(u) == level) self->RemoveEnginePages(u, true);
}

void TerrainPageManager::ReleaseEngine(Unique& u) {
    u.heightsArrived = u.textureArrived = false;
    if (!scene_) return;
    // The pages go first, since they use the heights and textures released after them.
    if (u.engineHeights || FinestLevel(u) >= 0) RemoveEnginePages(u, false);
    if (u.engineHeights) TerrainSceneReleaseHeightsById(scene_, u.heightId);
    u.engineHeights = false;
    for (int32_t j = 0; j < kMaxLevels; ++j) DropLevel(u, j);
}

// Visits each world page that repeats this unique one. Index 7 with 4 unique columns is column 3,
// row 1, so it covers columns 3, 7, 11 and so on, in every uniqueRows-th row from 1. With
// texturesOnly a page keeps its heights and only loses its texture set; otherwise the whole page
// is freed and must be requested anew.
void TerrainPageManager::RemoveEnginePages(const Unique& u, bool texturesOnly) {
    const int32_t index = IndexOf(u);
    const int32_t uc = index % theatre_.uniqueColumns, ur = index / theatre_.uniqueColumns;
    for (int32_t r = ur; r < theatre_.rows; r += theatre_.uniqueRows)
        for (int32_t c = uc; c < theatre_.columns; c += theatre_.uniqueColumns) {
            TerrainPage* page = nullptr;
            if (TerrainSceneGetPage(scene_, &page, c, r, 0) != kStatusOk || !page) continue;
            if (texturesOnly) {
                TerrainPageDropTextureSet(scene_, page);
            } else {
                TerrainPageRelease(scene_, page);
                EngineFree(page);
            }
        }
}

// The engine passes row before column, while TerrainSceneGetPage and UniqueOf take column first.
// The page's own heights are tried first, then the default ones, also when attaching its own
// fails.
void TerrainPageManager::LoadHeightData(int32_t row, int32_t column, void* user) {
    auto* self = static_cast<TerrainPageManager*>(user);
    if (!self->scene_) return;
    TerrainPage* page = nullptr;
    if (TerrainSceneGetPage(self->scene_, &page, column, row, 0) != kStatusOk || !page) return;
    const Unique& u = self->UniqueOf(column, row);
    if (u.engineHeights && TerrainPageAttachHeights(self->scene_, page, u.heightId) == kStatusOk) return;
    if (!self->defaultHeightId_) {
        self->ReportOnce(u.heightId, "Error: LoadHeightData: Could not set height %d, BUT DEFAULT IS NULL\n");
        return;
    }
    if (TerrainPageAttachHeights(self->scene_, page, self->defaultHeightId_) != kStatusOk)
        self->ReportOnce(self->defaultHeightId_, "Could not set default page height info %d\n");
}

void TerrainPageManager::RequestTexture(int32_t row, int32_t column, int32_t level, void* user) {
    (void)level;  // each page has its one level in use
    auto* self = static_cast<TerrainPageManager*>(user);
    if (!self->scene_) return;
    TerrainPage* page = nullptr;
    // A page that already has a texture set is left as it is; RemoveEnginePages must drop the set
    // before a better level can show.
    if (TerrainSceneGetPage(self->scene_, &page, column, row, 0) != kStatusOk || !page || page->textureSet) return;
    const Unique& u = self->UniqueOf(column, row);
    const int32_t finest = self->FinestLevel(u);
    // This id is only for the messages. The finest level is never above levelsInUse_ - 1, so it
    // always names the coarsest level in use, even when finest is -1.
    const int32_t id = self->LevelTextureId(u.heightId, std::max(finest, self->levelsInUse_ - 1));
    if (finest >= 0 && TerrainPageUseTexture(self->scene_, page, self->LevelTextureId(u.heightId, finest)) == kStatusOk)
        return;
    // A water page without a level of its own tries the ocean texture and, failing that, goes on
    // to the default one. Both "is null" messages use the same id, so when both textures are
    // missing only the ocean's is printed.
    if (u.placeholder) {
        if (self->oceanTextureId_ && TerrainPageUseTexture(self->scene_, page, self->oceanTextureId_) == kStatusOk)
            return;
        if (!self->oceanTextureId_) self->ReportOnce(id, "Could not set texture %d, BUT  OCEAN DEFAULT IS NULL!!!\n");
    }
    if (!self->defaultTextureId_) {
        self->ReportOnce(id, "Could not set texture %d, BUT DEFAULT IS NULL!!!\n");
        return;
    }
    if (TerrainPageUseTexture(self->scene_, page, self->defaultTextureId_) != kStatusOk)
        self->ReportOnce(self->defaultTextureId_, "Could not set default page texture info %d\n");
}
