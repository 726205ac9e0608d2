/*
 * Keeps a square window of terrain pages resident around the player and answers height queries
 * from them. Setting a theatre mounts its archives, builds one record per grid page and one per
 * unique page, sizes the memory pools and creates the load queue. Several grid pages can share a
 * unique page, so its holder count decides when data is loaded and dropped. Loading an area fills
 * the window at once; after that the per-frame update moves it, queueing arriving pages and
 * passing leaving ones through a ring that spreads out their release. Height and line queries also
 * work for pages outside the window.
 */
#include "render/terrpage.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "outside/graphics/palette.h"
#include "outside/jpeg/jpeg.h"
#include "outside/settings/settings.h"
#include "platform/arena.h"
#include "shell/gameclock.h"
#include "shell/resource.h"
#include "shell/resqueue.h"
#include "shell/simulator.h"
#include "world/objman.h"
#include "world/wobject.h"

TerrainPageManager* g_TerrainPageManager = nullptr;

namespace {

// With n = 33, m is 32 and 32 & 31 is 0, so it passes; with n = 32, 31 & 30 is 30 and it fails.
// Refusing n below 2 keeps m at 1 or more, since m = 0 would pass the bit test.
bool IsTwoToTheKPlusOne(int32_t n) {
    if (n < 2) return false;
    const int32_t m = n - 1;
    return (m & (m - 1)) == 0;
}

// Placeholder texture blocks (data plus the 8-byte header) are under 100
// bytes.
constexpr int32_t kPlaceholderBlock = 100;

// The unwrapped page number of a raw coordinate. Flooring, not truncating:
// a point just below 0 lies on the page below, as its fraction says.
int32_t PageNumber(int32_t raw, int32_t pageSize) {
    // Raw coordinates carry 8 fraction bits, which the final shift removes. With a page size of
    // 1000, raw 256000 gives q = 256 and page 1, while raw -1 gives q = 0, lowered to -1, and page
    // -1.
    int32_t q = raw / pageSize;
    if (raw % pageSize != 0 && raw < 0) --q;
    return q >> 8;
}

// The load queue: read in chunks of 6000 bytes, 200,000 a second to start
// with.
constexpr int kQueueChunk = 6000, kQueueRate = 200000;
// A ring holding more than this many releases works the oldest off at once.
constexpr int kRingPending = 100;
// The resource system's block header before every resource's data.
constexpr size_t kBlockHeader = 8;

// Zero means that no size was set, and PhysicalMemory then asks the system.
uint64_t g_physicalMemory = 0;

// Items are at least 8 bytes and a multiple of 8, so neighbours in a chunk stay aligned: 0 becomes
// 8, 9 becomes 16 and 108 becomes 112.
size_t RoundItem(size_t bytes) { return (std::max<size_t>(bytes, 8) + 7) / 8 * 8; }

// The signed page difference b - a on a wrapping axis of n pages, the
// shorter way round.
int32_t WrappedDifference(int32_t a, int32_t b, int32_t n) {
    // On 64 pages, going from 62 to 1 gives -61, which is under -32 and becomes 3. A distance of
    // exactly half the axis keeps the sign it came with.
    int32_t d = (b - a) % n;
    if (d > n / 2) d -= n;
    if (d < -n / 2) d += n;
    return d;
}

}  // namespace

// ---- pools and rings ----------------------------------------------------------

bool TerrainPageManager::Pool::Create(size_t items, size_t itemSize, size_t growth) {
    Destroy();
    itemSize_ = RoundItem(itemSize);
    growth_ = std::max<size_t>(growth, 1);
    return Grow(std::max<size_t>(items, 1));
}

// Each growth adds a separate chunk and moves none, so items already handed out keep their
// addresses. The free list is filled from the end, which makes Take hand out the lowest address of
// the new chunk first.
bool TerrainPageManager::Pool::Grow(size_t items) {
    void* chunk = platform::LowAlloc(items * itemSize_);
    if (!chunk) return false;
    chunks_.push_back(chunk);
    auto* bytes = static_cast<uint8_t*>(chunk);
    spans_.emplace_back(bytes, items * itemSize_);
    free_.reserve(free_.size() + items);
    for (size_t i = items; i-- > 0;) free_.push_back(bytes + i * itemSize_);
    capacity_ += items;
    return true;
}

// Items still in use die with their chunks, so whoever holds one must let go of it first;
// RemoveTerrain is ordered for this.
void TerrainPageManager::Pool::Destroy() {
    for (void* chunk : chunks_) platform::LowFree(chunk);
    chunks_.clear();
    spans_.clear();
    free_.clear();
    capacity_ = 0;
}

void* TerrainPageManager::Pool::Take() {
    if (itemSize_ == 0) return nullptr;
    if (free_.empty() && !Grow(growth_)) return nullptr;
    void* item = free_.back();
    free_.pop_back();
    return item;
}

// Null is accepted, so a caller may hand back the result of a failed Take without testing it. A
// second return of the same item is not noticed and would hand it out twice.
void TerrainPageManager::Pool::Give(void* item) {
    if (item) free_.push_back(item);
}

// Tells pool items from blocks allocated elsewhere: the address must lie inside one of the chunks
// and on an item boundary, so a pointer into the middle of an item does not count.
bool TerrainPageManager::Pool::Owns(const void* item) const {
    const auto* p = static_cast<const uint8_t*>(item);
    for (const auto& [start, bytes] : spans_)
        if (p >= start && p < start + bytes) return (size_t(p - start) % itemSize_) == 0;
    return false;
}

// One slot stays empty, because equal read and write positions mean an empty ring. A full ring
// refuses the entry, and the caller must then deal with the page itself.
bool TerrainPageManager::Ring::Push(int32_t column, int32_t row) {
    if (Size() == kSize - 1) return false;
    entries_[write_][0] = column, entries_[write_][1] = row;
    write_ = (write_ + 1) % kSize;
    return true;
}

bool TerrainPageManager::Ring::Pop(int32_t& column, int32_t& row) {
    if (read_ == write_) return false;
    column = entries_[read_][0], row = entries_[read_][1];
    read_ = (read_ + 1) % kSize;
    return true;
}

TerrainPageManager::TerrainPageManager()
    : sections_{TimingSectionNew("Terr Remove"),    TimingSectionNew("Terr Add New"),
                TimingSectionNew("Terr Pred HI"),   TimingSectionNew("Terr Remove HI"),
                TimingSectionNew("Terr Add New HI"), TimingSectionNew("Terr Predict"),
                TimingSectionNew("Terr Free")} {}

TerrainPageManager::~TerrainPageManager() { RemoveTerrain(); }

void TerrainPageManager::SetPhysicalMemory(uint64_t bytes) { g_physicalMemory = bytes; }

uint64_t TerrainPageManager::PhysicalMemory() {
    if (g_physicalMemory) return g_physicalMemory;
    // sysconf returns -1 on failure; the result is then 0, which MemoryBudget turns into its
    // smallest budget.
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) : 0;
}

// Up to 16 MB of memory the budget is 2.5 + 4 = 6.5 MB; above that a quarter of the excess is
// added. With 64 MB it is 2.5 + 12 + 4 = 18.5 MB. The comparison before the subtraction keeps the
// unsigned value from wrapping.
uint64_t TerrainPageManager::MemoryBudget(uint64_t physicalBytes) {
    constexpr uint64_t kBase = 0x280000, kSixteen = 16ull << 20;
    uint64_t budget = kBase + (physicalBytes > kSixteen ? (physicalBytes - kSixteen) / 4 : 0);
    return std::max(budget, kBase) + 0x400000;
}

int TerrainPageManager::SetTheatreTerrain(const TheatreTerrain& theatre) {
    // The first archive's name alone identifies the theatre: if it matches, the present terrain
    // and its window stay, whatever the other fields hold.
    if (HasTerrain() && !theatre.archives.empty() && !theatre_.archives.empty() &&
        theatre.archives[0] == theatre_.archives[0])
        return 1;
    RemoveTerrain();
    // Later code divides by the page size and takes remainders by the unique counts, so these must
    // be positive before anything is built.
    if (theatre.pageSize <= 0 || !IsTwoToTheKPlusOne(theatre.samples) || theatre.columns <= 0 || theatre.rows <= 0 ||
        theatre.uniqueColumns <= 0 || theatre.uniqueRows <= 0) {
        debug("ERROR: SetTheatreTerrain: a page size of %d, %d samples a side, %d x %d pages (%d x %d unique): "
              "no terrain\n",
              theatre.pageSize, theatre.samples, theatre.columns, theatre.rows, theatre.uniqueColumns,
              theatre.uniqueRows);
        return 0;
    }
    for (const std::string& name : theatre.archives) {
        const char* path = FileSettings::Find(name.c_str(), false);
        if (!path || std::strlen(path) > 259) {
            debug("ERROR: SetTheatreTerrain: the terrain archive %s is missing\n", name.c_str());
            RemoveTerrain();
            return 0;
        }
        if (int status = ResAdd(path, 0)) {
            debug("ERROR: SetTheatreTerrain: could not mount %s (%d)\n", path, status);
            RemoveTerrain();
            return 0;
        }
        // Recorded one by one, so that a failure at a later archive lets RemoveTerrain unmount
        // exactly those already added.
        mounted_.push_back(path);
    }
    // This is the height resource of page (0, 0), and its absence shows that the archives hold no
    // usable heights.
    if (ResSize(theatre.heightBase + 1) <= 0) {
        debug("ERROR: SetTheatreTerrain: no height resource %d: no terrain\n", theatre.heightBase + 1);
        RemoveTerrain();
        return 0;
    }
    theatre_ = theatre;
    const size_t tableBytes = size_t(theatre_.uniqueColumns) * size_t(theatre_.uniqueRows) * 2;
    // A table supplied by the caller wins over the resource. If the resource is missing or too
    // short the table stays empty, and the pages below get the full height range as their maximum.
    if (theatre_.pageTable.empty() && theatre_.pageTableId != 0) {
        if (void* table = ResLoad(theatre_.pageTableId)) {
            const int size = ResSize(theatre_.pageTableId);
            if (size >= 0 && size_t(size) >= tableBytes) {
                const auto* bytes = static_cast<const uint8_t*>(table);
                theatre_.pageTable.assign(bytes, bytes + tableBytes);
            } else {
                debug("ERROR: SetTheatreTerrain: the page table %d has %d bytes, under %zu: every page may be "
                      "the highest\n",
                      theatre_.pageTableId, size, tableBytes);
            }
            ResFree(table);
        } else {
            debug("ERROR: SetTheatreTerrain: no page table %d: every page may be the highest\n", theatre_.pageTableId);
        }
    }
    // Scales both ends of the height range before the page maxima are derived from it. atof gives
    // 0 for text that is not a number, which flattens the range to 0.
    if (const char* giant = std::getenv("VEXGIGANTOR")) {
        const double k = std::atof(giant);
        theatre_.low = static_cast<int32_t>(theatre_.low * k);
        theatre_.high = static_cast<int32_t>(theatre_.high * k);
    }
    // The page table.
    const int64_t range = int64_t(theatre_.high) - theatre_.low;
    const bool table = theatre_.pageTable.size() >= tableBytes;
    pages_.assign(size_t(theatre_.columns) * size_t(theatre_.rows), Page{});
    for (int32_t r = 0; r < theatre_.rows; ++r)
        for (int32_t c = 0; c < theatre_.columns; ++c) {
            Page& p = pages_[size_t(c) + size_t(theatre_.columns) * size_t(r)];
            p.heightId = HeightId(c, r);
            p.owner = this;
            p.column = c, p.row = r;
            if (table) {
                const size_t unique = size_t(r % theatre_.uniqueRows) * size_t(theatre_.uniqueColumns) +
                                      size_t(c % theatre_.uniqueColumns);
                p.code = theatre_.pageTable[2 * unique];
                p.second = theatre_.pageTable[2 * unique + 1];
                // The code is a fraction of 255 of the height range, stored with 8 fraction bits.
                // With a range of 5100, code 51 gives 51 * 5100 / 255 = 1020 units, or 261120 raw.
                // The range is 64-bit, so the product cannot overflow before the cast.
                p.maxHeight = static_cast<int32_t>(p.code * range / 255 * 256);
            } else {
                p.maxHeight = static_cast<int32_t>(range * 256);
            }
        }
    // The codes now live in the page records, so the table's memory can go.
    theatre_.pageTable.clear();
    uniques_.assign(size_t(theatre_.uniqueColumns) * size_t(theatre_.uniqueRows), Unique{});
    largestTexture_ = 0;
    for (int32_t r = 0; r < theatre_.uniqueRows; ++r)
        for (int32_t c = 0; c < theatre_.uniqueColumns; ++c) {
            Unique& u = uniques_[size_t(c) + size_t(theatre_.uniqueColumns) * size_t(r)];
            u.heightId = HeightId(c, r);
            // The load callbacks receive only a pointer to one of these entries and find the
            // manager through its owner. Queued requests and the back pointers refer into
            // uniques_, so the vector must not be resized while they exist.
            u.height.owner = u.texture.owner = this;
            u.height.unique = u.texture.unique = &u;
            // A missing texture has size 0 and is not a placeholder. The largest block found sets
            // the item size of the compressed pool, so each of these textures fits in one item.
            const int32_t block = theatre_.textureStep > 0 ? ResBlockSize(u.heightId + theatre_.textureStep) : 0;
            u.placeholder = block >= 1 && block < kPlaceholderBlock;
            largestTexture_ = std::max(largestTexture_, block);
        }
    // CreatePools works from the window width, level count, budget and item size set here, so this
    // must come first.
    SetCacheSizes();
    if (!CreatePools()) {
        debug("ERROR: SetTheatreTerrain: no memory for the page pools: no terrain\n");
        RemoveTerrain();
        return 0;
    }
    // Read on the main thread within each frame's budget, not by a reader
    // thread: which pages are resident at a frame then follows the run's
    // clock alone, and a repeated run sees the same ground.
    queue_ = ResQueue::Create(false, kQueueChunk, kQueueRate);
    if (!queue_) debug("WARNING: SetTheatreTerrain: no load queue for the terrain: pages load at once\n");
    SetTerrainHeights(this);
    debug("TerrainPageManager: the theatre terrain %s: %d x %d pages of %d units, %s, %d of %d texture levels\n",
          theatre_.archives[0].c_str(), theatre_.columns, theatre_.rows, theatre_.pageSize,
          table ? "with its page table" : "no page table", levelsInUse_, theatre_.levels);
    return 1;
}

// The order matters: dropping the window needs the queue, the unique records and the theatre's
// sizes, while queued requests and loaded pages use pool memory. The pools therefore go after the
// queue and the archives, and the theatre is reset last. It also cleans up after a
// SetTheatreTerrain that failed half way.
bool TerrainPageManager::RemoveTerrain() {
    if (HasTerrain()) SetTerrainHeights(nullptr);
    DropWindow();
    UnbindScene();
    if (queue_) {
        queue_->Clear();
        ResQueue::Destroy(queue_);
        queue_ = nullptr;
    }
    for (const std::string& path : mounted_)
        if (ResRemove(path.c_str()) != RES_OK) {
            debugFatal("Could not remove terrain NOB: %s\n", path.c_str());
            break;
        }
    mounted_.clear();
    pages_.clear();
    uniques_.clear();
    for (Pool& pool : pools_) pool.Destroy();
    theatre_ = TheatreTerrain{};
    levelsInUse_ = window_ = heightItemSize_ = largestTexture_ = 0;
    budget_ = 0;
    return true;
}

void TerrainPageManager::SetCacheSizes() {
    const int32_t detail = std::max(SystemSettings::TerrainDetail(), 0);
    // Detail 0 uses one level and each further step adds one, up to what the theatre has: 3 levels
    // at detail 1 give 2. A theatre without levels gives 0, and then no textures are loaded.
    levelsInUse_ = theatre_.levels > 0 ? std::min(theatre_.levels, detail + 1) : 0;
    budget_ = MemoryBudget(PhysicalMemory());
    window_ = WindowWidth(theatre_.pageSize);
    // Taken from the first page. A page with a larger block does not fit a pool item and is loaded
    // through ResLoad instead.
    heightItemSize_ = ResBlockSize(theatre_.heightBase + 1);
}

// With two levels in use the sides are 128 and 32; otherwise they are 32, 32 and 16. Levels not in
// use give 0.
int32_t TerrainPageManager::LevelSide(int32_t level) const {
    static constexpr int32_t kTwo[] = {1, 4}, kOther[] = {4, 4, 8};
    if (level < 0 || level >= std::min(levelsInUse_, 3)) return 0;
    return 128 / (levelsInUse_ == 2 ? kTwo[level] : kOther[level]);
}

bool TerrainPageManager::CreatePools() {
    const size_t w = size_t(window_), cu = size_t(theatre_.uniqueColumns), ru = size_t(theatre_.uniqueRows);
    uint64_t textureBytes = 0;
    for (int32_t j = levelsInUse_ - 1; j >= 0 && j < 3; --j) {
        // The last level covers the whole window and lower ones a part of it: with three levels
        // and a window of 8, levels 2, 1 and 0 span 8, 8 and 4 pages. No span needs to exceed the
        // number of unique pages on its axis.
        const size_t span = j == levelsInUse_ - 1 ? w : size_t(j + 1) * w / 2;
        const size_t a = std::min(cu, span), b = std::min(ru, span);
        const size_t pixels = size_t(LevelSide(j)) * size_t(LevelSide(j));
        if (!pools_[kLevelPool0 + j].Create(a * b, pixels, std::max(a, b))) return false;
        textureBytes += uint64_t(pools_[kLevelPool0 + j].Capacity()) * pools_[kLevelPool0 + j].ItemSize();
    }
    const uint64_t left = budget_ > textureBytes ? budget_ - textureBytes : 0;
    const uint64_t h = uint64_t(std::max(heightItemSize_, 1));
    // Heights get what the textures left of the budget, but at least a full window and at most a
    // third of the unique pages. For 64 x 64 unique pages and a window of 16 that is between 256
    // and 1365 items. The pool can still grow later.
    const uint64_t heights = std::min<uint64_t>(cu * ru / 3, std::max<uint64_t>(w * w, left / h));
    const size_t square = std::min(cu, w) * std::min(ru, w), side = std::max(std::min(cu, w), std::min(ru, w));
    return pools_[kHeightPool].Create(size_t(heights), size_t(heightItemSize_), w) &&
           (largestTexture_ <= 0 || pools_[kCompressedPool].Create(square, size_t(largestTexture_), side)) &&
           pools_[kRepeatPool].Create(1000, 108, 100);
}

// ---- the page window ---------------------------------------------------------

TerrainPageManager::Unique& TerrainPageManager::UniqueOf(int32_t column, int32_t row) const {
    // Window coordinates may run past the grid's edges, so both are wrapped. Different pages can
    // reach the same record, which is why it counts holders.
    return uniques_[size_t(Wrap(column, theatre_.uniqueColumns)) +
                    size_t(theatre_.uniqueColumns) * size_t(Wrap(row, theatre_.uniqueRows))];
}

// Here half the window already spans all unique pages on both axes, so the window never has to
// move and UpdateAt leaves it alone.
bool TerrainPageManager::WholeGrid() const {
    return window_ / 2 >= theatre_.uniqueColumns && window_ / 2 >= theatre_.uniqueRows;
}

// The window is half open: width 8 around column 10 visits 6 to 13. When the whole grid fits, the
// centre is ignored and the visit starts at (0, 0). Acquiring and releasing must use the same
// centre, or the holder counts no longer balance.
template <class F>
void TerrainPageManager::ForWindow(int32_t centreColumn, int32_t centreRow, F&& visit) const {
    if (WholeGrid()) {
        const int32_t side = std::max(theatre_.uniqueColumns, theatre_.uniqueRows);
        for (int32_t r = 0; r < std::min(side, theatre_.rows); ++r)
            for (int32_t c = 0; c < std::min(side, theatre_.columns); ++c) visit(c, r);
        return;
    }
    const int32_t half = window_ / 2;
    for (int32_t r = centreRow - half; r < centreRow + half; ++r)
        for (int32_t c = centreColumn - half; c < centreColumn + half; ++c) visit(c, r);
}

// Resource data starts 8 bytes into its block, so the item address is found by stepping back over
// the header. Blocks that did not come from this pool fail Owns and are left alone.
void TerrainPageManager::GiveBlock(PoolKind pool, void* data) {
    void* block = static_cast<uint8_t*>(data) - kBlockHeader;
    if (pools_[pool].Owns(block)) pools_[pool].Give(block);
}

// The first holder starts the loads and later ones just raise the count, so a unique page that
// appears several times in the window is read once. Each call needs one matching Release.
void TerrainPageManager::Acquire(int32_t column, int32_t row, bool sync) {
    Unique& u = UniqueOf(column, row);
    const int32_t textureId = TextureId(u);
    if (u.holders++ == 0) {
        if (sync) {
            LoadNow(u.height, u.heightId, kHeightPool);
            if (textureId) LoadNow(u.texture, textureId, kCompressedPool);
        } else {
            Queue(u.height, u.heightId, kHeightPool);
            if (textureId) Queue(u.texture, textureId, kCompressedPool);
        }
        return;
    }
    // A page loaded at once finishes what another page of its kind queued.
    if (sync) {
        FinishNow(u.height, u.heightId);
        FinishNow(u.texture, textureId);
    }
}

// Completing the request runs the callback, which clears the queued mark. An entry that is not
// queued is left as it is, so callers need not test first.
void TerrainPageManager::FinishNow(Held& held, int32_t id) const {
    if (!held.queued || !queue_) return;
    queue_->LoadNow(id);
    if (held.queued) {
        // The read failed and the entry keeps the item: it is not given
        // back.
        held.queued = false;
        held.item = nullptr;
        debug("ERROR: TerrainPageManager: Could not load resource %d\n", id);
    }
}

// The data goes when the last holder leaves, and a release without a holder is ignored.
// ReleaseEngine runs while the height and texture data are still held.
void TerrainPageManager::Release(int32_t column, int32_t row) {
    Unique& u = UniqueOf(column, row);
    if (u.holders <= 0 || --u.holders > 0) return;
    ReleaseEngine(u);
    Drop(u.height, u.heightId, kHeightPool);
    Drop(u.texture, TextureId(u), kCompressedPool);
}

// Zero means there is nothing to load. Acquire and Release both take the id from here, so Drop
// cancels the same request that was queued.
int32_t TerrainPageManager::TextureId(const Unique& u) const {
    // A placeholder is the shared water and loads nothing.
    if (levelsInUse_ <= 0 || u.placeholder || largestTexture_ <= 0) return 0;
    const int32_t id = u.heightId + theatre_.textureStep;
    return ResBlockSize(id) > 0 ? id : 0;
}

void TerrainPageManager::LoadNow(Held& held, int32_t id, PoolKind pool) {
    // Going through the queue even for an immediate load places the data in a pool item. A
    // resource that is already resident or too large cannot use one and goes to ResLoad below.
    if (!ResGetBlock(id) && queue_ && ResBlockSize(id) <= int32_t(pools_[pool].ItemSize())) {
        if (void* item = pools_[pool].Take()) {
            if (queue_->Add(id, CompletionOf(held), &held, item)) {
                held.item = item;
                // Must be set before FinishNow, which returns at once for an entry that is not
                // queued.
                held.queued = true;
                FinishNow(held, id);
                return;
            }
            pools_[pool].Give(item);
        }
    }
    // Resident already, or larger than the pool's items.
    held.data = ResLoad(id);
    if (!held.data) debug("ERROR: LoadAreaPages: Could not load resource %d\n", id);
    else Arrived(held);
}

// Falls back to an immediate load whenever the request cannot be queued: no queue, data already
// resident, a block larger than the pool's items, no free item, or a refused request.
void TerrainPageManager::Queue(Held& held, int32_t id, PoolKind pool) {
    if (!queue_ || ResGetBlock(id) || ResBlockSize(id) > int32_t(pools_[pool].ItemSize())) {
        LoadNow(held, id, pool);
        return;
    }
    void* item = pools_[pool].Take();
    if (!item || !queue_->Add(id, CompletionOf(held), &held, item)) {
        pools_[pool].Give(item);
        LoadNow(held, id, pool);
        return;
    }
    // Kept until the read completes, so that Drop can return the item if the page leaves the
    // window first.
    held.item = item;
    held.queued = true;
}

void TerrainPageManager::PrepTextDUMMY(int id, void* data, void* user) {
    Held& held = *static_cast<Held*>(user);
    if (held.owner && held.owner->debugFlag_)
        debug("PrepTextDUMMY: Ref count for texture %d is %d 0x%x\n", id, ResRefCount(id),
              unsigned(reinterpret_cast<uintptr_t>(data)));
    OnLoaded(id, data, user);
}

// Completion callback of the queue; user is the entry given to Add. From here on the data pointer
// stands for the pool item, which GiveBlock finds again by stepping back over the header.
void TerrainPageManager::OnLoaded(int id, void* data, void* user) {
    Held& held = *static_cast<Held*>(user);
    held.queued = false;
    // After a failed read the entry keeps the item: it is not given back.
    held.item = nullptr;
    held.data = data;
    if (!data) debug("ERROR: TerrainPageManager: Could not load resource %d\n", id);
    else if (held.owner) held.owner->Arrived(held);
}

void TerrainPageManager::Drop(Held& held, int32_t id, PoolKind pool) {
    if (held.queued) {
        // The request is cancelled before its item is returned; otherwise the read could write
        // into an item already handed out again.
        queue_->Remove(id);
        pools_[pool].Give(held.item);
        held.item = nullptr;
        held.queued = false;
    } else if (held.data) {
        // The item returns to the pool only when ResFree reports success; until then the block
        // stays where it is.
        if (ResFree(held.data)) GiveBlock(pool, held.data);
        held.data = nullptr;
    }
}

int TerrainPageManager::LoadAreaPages(const WOPosition& player) {
    if (!HasTerrain()) return 0;
    const uint32_t start = GameClock::RealTime();
    // Must run before the new centre is stored, because the old pages are released by the old
    // centre.
    DropWindow();
    PageOf(player, centreColumn_, centreRow_);
    placedAt_ = player;
    windowPlaced_ = true;
    ForWindow(centreColumn_, centreRow_, [&](int32_t c, int32_t r) {
        Acquire(c, r, true);
        if (!debugFlag_) return;
        const Unique& u = UniqueOf(c, r);
        if (const int32_t id = TextureId(u)) {
            debug("2LoadAP: Ref count for texture %d is %d\n", id, ResRefCount(id));
            debug("LoadAP refcount for %d = %d\n", LevelTextureId(u.heightId, levelsInUse_ - 1), u.holders);
        }
    });
    AcquireSquares(centreColumn_, centreRow_);
    FlushEngine();
    ++windowLoads_;
    const int elapsed = int(GameClock::RealTime() - start);
    loadAreaTime_ += elapsed;
    debug("TerrainPageManager: the window of %d x %d pages around page (%d, %d): %d resident\n", window_, window_,
          centreColumn_, centreRow_, HeldPages());
    debug("LoadAreaPages:  Time = %d\n", elapsed);
    debug("LoadAreaPages: Time = %d\n", loadAreaTime_);
    return 0;
}

void TerrainPageManager::DrainRing(int count) {
    int32_t c, r;
    for (int i = 0; i < count && heightRing_.Pop(c, r); ++i) Release(c, r);
}

void TerrainPageManager::DropWindow() {
    // Pages in the ring have left the window but still count as holders, so they are released here
    // too. The ring holds at most kSize - 1 entries, so this count empties it.
    DrainRing(Ring::kSize);
    if (windowPlaced_) {
        ReleaseSquares(centreColumn_, centreRow_);
        ForWindow(centreColumn_, centreRow_, [&](int32_t c, int32_t r) { Release(c, r); });
    }
    windowPlaced_ = false;
}

// Moves the window towards the player in one step, once the player is a page size or more from
// where it was last placed. The overlap of old and new window stays untouched; just the pages on
// the edges change hands.
void TerrainPageManager::Predict(const WOPosition& player, int timeFactor) {
    DrainRing(timeFactor);
    // No new move starts until the releases of the last one are worked off, timeFactor of them per
    // call.
    if (heightRing_.Size() > 0) return;
    const double dx = (player.x.Raw() >> 8) - (placedAt_.x.Raw() >> 8);
    const double dy = (player.y.Raw() >> 8) - (placedAt_.y.Raw() >> 8);
    const double dz = (player.z.Raw() >> 8) - (placedAt_.z.Raw() >> 8);
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < theatre_.pageSize) return;
    int32_t column, row;
    PageOf(player, column, row);
    // The shorter way round keeps a step over the seam small: on 64 columns, from 63 to 0 is +1
    // and not -63. Beyond half a window the pages are reloaded at once instead.
    const int32_t dc = WrappedDifference(centreColumn_, column, theatre_.columns);
    const int32_t dr = WrappedDifference(centreRow_, row, theatre_.rows);
    const int32_t half = window_ / 2;
    if (std::abs(dc) > half || std::abs(dr) > half) {
        LoadAreaPages(player);
        return;
    }
    // The new centre stays unwrapped so the two windows can be compared across the seam. With 64
    // columns, a window of 8 and a move from 63 to 64, the old one covers 59 to 66 and the new one
    // 60 to 67: 59 leaves and 67, which is column 3, arrives.
    const int32_t oc = centreColumn_, orow = centreRow_, nc = oc + dc, nr = orow + dr;
    auto inside = [half](int32_t c, int32_t r, int32_t cc, int32_t cr) {
        return c >= cc - half && c < cc + half && r >= cr - half && r < cr + half;
    };
    ForWindow(oc, orow, [&](int32_t c, int32_t r) {
        if (inside(c, r, nc, nr)) return;
        // With 100 releases waiting this works off one, so the new entry brings the ring back to
        // 100. If the ring still refuses the page, it is released on the spot.
        if (heightRing_.Size() >= kRingPending) DrainRing(heightRing_.Size() - kRingPending + 1);
        if (!heightRing_.Push(Column(c), Row(r))) Release(c, r);
    });
    ForWindow(nc, nr, [&](int32_t c, int32_t r) {
        if (!inside(c, r, oc, orow)) Acquire(c, r, false);
    });
    MoveSquares(oc, orow, nc, nr);
    centreColumn_ = column, centreRow_ = row;
    placedAt_ = player;
}

// Without a running simulator there is no player position; the window then stays where it is, but
// queued loads go on.
int TerrainPageManager::Update(int frames) {
    const WorldObject* player = nullptr;
    if (g_Simulator && g_Simulator->State() == Simulator::kRunning && g_ObjectManager)
        player = g_ObjectManager->Player();
    const int t = std::max(1, static_cast<int>(GameClock::TimeFactor()));
    return UpdateAt(frames, player ? &player->Position() : nullptr, t);
}

int TerrainPageManager::UpdateAt(int frames, const WOPosition* player, int timeFactor) {
    if (!HasTerrain() || !windowPlaced_ || WholeGrid()) {
        FlushEngine();
        return 0;
    }
    const int t = std::max(timeFactor, 1);
    timeFactor_ = t;
    if (player) Predict(*player, t);
    if (queue_ && t == 1) {
        queue_->Process(frames);
    } else if (queue_) {
        // In accelerated time the queue gets a larger budget and up to ten rounds, ending early
        // once about a tenth of it is gone: from 50 requests it stops at 45.
        const int start = queue_->Size();
        for (int i = 0; i < 10 && queue_->Size() > 0; ++i) {
            queue_->Process(frames * t);
            std::this_thread::yield();
            if (queue_->Size() <= start * 9 / 10) break;
        }
    }
    FlushEngine();
    return 0;
}

void TerrainPageManager::ProcessLoadQueue(int milliseconds) {
    if (queue_) queue_->Process(milliseconds);
}

// Blocks until the queue is empty, with a bound on the rounds so that a request that never leaves
// the queue cannot hang the caller.
void TerrainPageManager::FinishLoads() {
    // A failed request stops a call; each call finishes at least one.
    for (int i = 0; queue_ && queue_->Size() > 0 && i < 100000; ++i) queue_->Process(0);
}

// Releases the data of every unique page whatever its holder count, and sets the counts to 0 so
// that the next LoadAreaPages starts afresh. The archives, page records and pools stay.
bool TerrainPageManager::ClearScene() {
    DropWindow();
    for (Unique& u : uniques_) {
        ReleaseEngine(u);
        Drop(u.height, u.heightId, kHeightPool);
        Drop(u.texture, TextureId(u), kCompressedPool);
        u.holders = 0;
    }
    FinishLoads();
    return true;
}

int TerrainPageManager::QueuedLoads() const { return queue_ ? queue_->Size() : 0; }

// Counts unique pages, not window positions, and includes those still queued.
int TerrainPageManager::HeldPages() const {
    int n = 0;
    for (const Unique& u : uniques_) n += u.height.data != nullptr || u.height.queued;
    return n;
}

// Height ids lie two apart, row by row over the unique pages. With base 1000 and 16 unique
// columns, column 18 in row 1 wraps to column 2 and gives 1000 + 2 * 18 + 1 = 1037.
int32_t TerrainPageManager::HeightId(int32_t column, int32_t row) const {
    const int32_t cu = std::max(theatre_.uniqueColumns, 1), ru = std::max(theatre_.uniqueRows, 1);
    return theatre_.heightBase + 2 * (Wrap(row, ru) * cu + Wrap(column, cu)) + 1;
}

void TerrainPageManager::PageOf(const WOPosition& position, int32_t& column, int32_t& row) const {
    column = Column(PageNumber(position.x.Raw(), theatre_.pageSize));
    row = Row(PageNumber(position.y.Raw(), theatre_.pageSize));
}

// Finds the page, picks the sample cell under the position and interpolates inside it. Missing or
// short data gives height 0.
Fint TerrainPageManager::TerrainHeight(const WOPosition& position) const {
    if (!HasTerrain()) return ::TerrainHeight(position);
    int32_t column, row;
    PageOf(position, column, row);
    Unique& unique = UniqueOf(column, row);
    const int32_t id = unique.heightId;
    const int32_t n = theatre_.samples;
    // A resident page answers from its data; a queued one is finished at
    // once; any other is read for the query alone.
    FinishNow(unique.height, id);
    void* data = unique.height.data;
    const bool own = data == nullptr;
    // Data read for this query alone is not kept in the page's entry, so each path below must free
    // it.
    if (own) data = ResLoad(id);
    if (!data) {
        if (std::getenv("TERRHEIGHT")) {
            debug("Could not load height data %d (%d, %d)\n", id, column, row);
            debug("... returning terrain height of zero\n");
        }
        return Fint::FromRaw(0);
    }
    // A block is 2 leading bytes and then n * n one-byte samples: 33 samples a side need 1091
    // bytes. The check keeps the sample reads inside the block, and the message appears once per
    // unique page.
    if (ResSize(id) < n * n + 2) {
        if (!unique.shortReported)
            debug("ERROR: TerrainHeight: the height block %d has %d bytes, under %d: height 0\n", id, ResSize(id),
                  n * n + 2);
        unique.shortReported = true;
        if (own) ResFree(data);
        return Fint::FromRaw(0);
    }
    // Positions are turned into pages, and the fraction within the page into sample steps. At 2.25
    // pages with 33 samples a side, su is 0.25 * 32 = 8, the start of cell 8. Flooring keeps the
    // fraction right for negative positions too.
    const double u = position.x.Raw() / 256.0 / theatre_.pageSize, v = position.y.Raw() / 256.0 / theatre_.pageSize;
    const double su = (u - std::floor(u)) * (n - 1), sv = (v - std::floor(v)) * (n - 1);
    // A fraction that rounds up to 1 stays in the last cell.
    const int32_t cx = std::clamp(static_cast<int32_t>(std::floor(su)), 0, n - 2);
    const int32_t cy = std::clamp(static_cast<int32_t>(std::floor(sv)), 0, n - 2);
    const double fx = su - cx, fy = sv - cy;
    // The samples are read while the lock holds.
    const uint8_t* s = static_cast<const uint8_t*>(data) + 2;
    const double a = s[cx + n * cy], b = s[cx + 1 + n * cy], c = s[cx + n * (cy + 1)], d = s[cx + 1 + n * (cy + 1)];
    if (own) ResFree(data);
    // The cell is two flat triangles split along the edge from b to c, where fx + fy = 1. With a,
    // b, c, d = 10, 20, 30, 60, the point (0.25, 0.25) gives 17.5 from a, b and c, and (0.75,
    // 0.75) gives 42.5 from b, c and d. Both formulas agree on the shared edge.
    const double h = fx + fy > 1.0 ? (1.0 - fx) * (c - d) + (d - b) * fy + b : (c - a) * fy + a + (b - a) * fx;
    const double raw = h * (double(theatre_.high) - theatre_.low) / 255.0 * 256.0;
    return Fint::FromRaw(static_cast<int32_t>(std::lround(raw)));
}

// Answers from the page record, so no height data needs to be loaded.
Fint TerrainPageManager::PageMaxHeight(const WOPosition& position) const {
    if (!HasTerrain()) return ::PageMaxHeight(position);
    int32_t column, row;
    PageOf(position, column, row);
    return Fint::FromRaw(PageAt(column, row).maxHeight);
}

// Steps along the longer axis and moves the other one whenever the accumulated error reaches half
// a page. From (0, 0) to (4, 2) it visits (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2). Pages merely
// clipped at a diagonal step are not visited. The visitor returns false to stop early.
template <class F>
void TerrainPageManager::Walk(const WOPosition& from, const WOPosition& to, F&& visit) const {
    // Unwrapped page numbers, so a line across the seam steps over it.
    int32_t c0 = PageNumber(from.x.Raw(), theatre_.pageSize), r0 = PageNumber(from.y.Raw(), theatre_.pageSize);
    const int32_t c1 = PageNumber(to.x.Raw(), theatre_.pageSize), r1 = PageNumber(to.y.Raw(), theatre_.pageSize);
    const int32_t dc = std::abs(c1 - c0), dr = std::abs(r1 - r0);
    const int32_t sc = c1 >= c0 ? 1 : -1, sr = r1 >= r0 ? 1 : -1;
    const int32_t steps = std::max(dc, dr);
    int32_t error = 0;
    for (int32_t step = 0;; ++step) {
        if (!visit(PageAt(c0, r0), step, steps)) return;
        if (step == steps) return;
        if (dc >= dr) {
            c0 += sc;
            error += dr;
            if (2 * error >= dc) r0 += sr, error -= dc;
        } else {
            r0 += sr;
            error += dc;
            if (2 * error >= dr) c0 += sc, error -= dr;
        }
    }
}

// Takes the largest page maximum along the walk, starting from 0. With no terrain set, just the
// pages at the two ends are compared.
Fint TerrainPageManager::MaxHeightOnLine(const WOPosition& from, const WOPosition& to) const {
    if (!HasTerrain()) return Fint::FromRaw(std::max(::PageMaxHeight(from).Raw(), ::PageMaxHeight(to).Raw()));
    int32_t highest = 0;
    Walk(from, to, [&](const Page& p, int32_t, int32_t) {
        highest = std::max(highest, p.maxHeight);
        return true;
    });
    return Fint::FromRaw(highest);
}

// Compares whole units: each visited page's bound is its share of the height range plus the
// margin. A line exactly at the bound counts as above it.
bool TerrainPageManager::LineAboveTerrain(const WOPosition& from, const WOPosition& to, float margin) const {
    if (!HasTerrain()) return ::LineAboveTerrain(from, to, Fint(margin));
    const int32_t z1 = from.z.Raw() >> 8, z2 = to.z.Raw() >> 8;
    const int32_t range = theatre_.high - theatre_.low;
    const int32_t extra = static_cast<int32_t>(margin);
    auto bound = [&](const Page& p) { return p.code * range / 255 + extra; };
    bool above = true;
    Walk(from, to, [&](const Page& p, int32_t step, int32_t steps) {
        // Both ends lie on one page, so both heights are tested here; the slope below would divide
        // by zero.
        if (steps == 0) {
            above = z1 >= bound(p) && z2 >= bound(p);
            return false;
        }
        // The height changes by the same whole amount per page: from 1000 to 600 in 4 steps the
        // pages are tested at 1000, 900, 800, 700 and 600.
        const int32_t z = z1 + step * ((z2 - z1) / steps);
        if (bound(p) > z) {
            above = false;
            return false;
        }
        return true;
    });
    return above;
}

bool TerrainPageManager::IsWaterPage(const WOPosition& position) const {
    if (!HasTerrain()) return false;
    int32_t column, row;
    PageOf(position, column, row);
    // Judged by the size of the texture block, as for the placeholders in SetTheatreTerrain, so
    // the page need not be loaded. A missing texture has size 0 and is not water.
    const int32_t block = ResBlockSize(PageAt(column, row).heightId + theatre_.textureStep);
    return block >= 1 && block < kPlaceholderBlock;
}

bool TerrainPageManager::IsPageLoaded(const WOPosition& position) const {
    if (!HasTerrain()) return false;
    int32_t column, row;
    PageOf(position, column, row);
    // Asks the resource system rather than this manager's entries, so a height block that
    // something else made resident counts too, while a request still waiting for its data does
    // not.
    const int32_t id = PageAt(column, row).heightId;
    const int refs = ResRefCount(id);
    return ResGetBlock(id) != nullptr && refs >= 1 && refs <= 99;
}
