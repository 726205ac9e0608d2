// The terrain page manager: the current theatre's terrain, a grid of square
// pages that wraps both ways, each with a height resource (an n x n grid of
// 8-bit samples after two header bytes) and a compressed texture in the
// theatre's terrain archives. It builds the page table, keeps the pages of a
// square window around the player resident (loaded at once at the start,
// then predicted strip by strip as the player moves, through its own load
// queue within a budget), and answers the height queries from the resident
// pages, reading a missing one on demand.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class JpegQueue;
class Palette;
class ResQueue;
struct EngineSystem;
struct SearchPath;
struct TerrainScene;

#include "campaign/theatdesc.h"
#include "outside/corekit/corekit.h"
#include "shell/belowterr.h"
#include "shell/wopos.h"

class TerrainPageManager : public TerrainHeights {
public:
    TerrainPageManager();
    ~TerrainPageManager() override;
    TerrainPageManager(const TerrainPageManager&) = delete;
    TerrainPageManager& operator=(const TerrainPageManager&) = delete;

    // Takes the theatre's terrain: 1 at once when its first archive is the
    // one loaded; otherwise the old terrain goes, the archives are mounted
    // and the page table built (1). A theatre with a page size of 0 or
    // less, a sample count that is not 2^k + 1, an empty grid or no height
    // resource B + 1 is refused: 0, an ERROR, no terrain.
    int SetTheatreTerrain(const TheatreTerrain& theatre);
    bool HasTerrain() const { return !pages_.empty(); }

    // Drops the loaded terrain; true.
    bool RemoveTerrain();
    // Makes the window around the player resident at once (the start of a
    // flight, a jump); 0.
    int LoadAreaPages(const WOPosition& player);
    // After a flight: every page released, every pool empty, nothing locked;
    // true when the engine's terrain closed cleanly, which it does with none
    // open.
    bool ClearScene();
    // Per frame (sixtieths of a second): the player's page window predicted
    // while the simulator runs, the load queue run for the frames; 0.
    int Update(int frames);
    // The same for a given player (null: none) and time factor.
    int UpdateAt(int frames, const WOPosition* player, int timeFactor);
    void ProcessLoadQueue(int milliseconds);
    // Runs the load queue until it is empty.
    void FinishLoads();

    // The engine binding: the manager becomes the supplier of the terrain
    // scene's page heights and textures (the scene's size, height range and
    // page window from the theatre, its request callbacks, the default page
    // and the ocean texture). False, logged, when an engine step fails.
    // Textures decode into the palette's indices (null: grey levels), the
    // day's colours also at night.
    bool InitScene(EngineSystem* engine, TerrainScene* scene, SearchPath* path, const Palette* palette);
    // Forgets the scene (before it is destroyed); the pages stay resident.
    void UnbindScene();
    bool Bound() const { return scene_ != nullptr; }
    // The engine ids: a page's texture level (0 finest of those in use),
    // the default page height and texture, the ocean texture (0: none).
    int32_t LevelTextureId(int32_t heightId, int32_t level) const;
    int32_t DefaultHeightId() const { return defaultHeightId_; }
    int32_t DefaultTextureId() const { return defaultTextureId_; }
    int32_t OceanTextureId() const { return oceanTextureId_; }
    // The repeated textures decoded by InitScene.
    int RepeatTextures() const { return int(repeats_.size()); }
    // Pages whose heights and coarsest texture the engine holds now.
    int EngineHeights() const;
    // Pages whose texture of that level (0 finest of those in use; -1 the
    // coarsest) the engine holds now.
    int EngineTextures(int32_t level = -1) const;
    // Hands the engine what arrived since the last call and decodes the
    // waiting textures (the frame's update and the window's load do it).
    void FlushEngine();

    // The height queries (raw 24.8 fixed point). Without a theatre: the
    // flat ground (or a test's heights) that shell/belowterr.h answers.
    Fint TerrainHeight(const WOPosition& position) const;
    Fint PageMaxHeight(const WOPosition& position) const override;
    Fint CoarseHeight(const WOPosition& position) const { return PageMaxHeight(position); }
    Fint MaxHeightOnLine(const WOPosition& from, const WOPosition& to) const;
    // True while the line stays above every crossed page's maximum plus the
    // margin (whole units).
    bool LineAboveTerrain(const WOPosition& from, const WOPosition& to, float margin) const;
    // The page's first texture is a placeholder: repeated water.
    bool IsWaterPage(const WOPosition& position) const;
    // The position's height resource is resident (1 to 99 references).
    bool IsPageLoaded(const WOPosition& position) const;
    // The highest height the queries can give, in whole units: high - low.
    int TheatreMaxHeight() const { return HasTerrain() ? theatre_.high - theatre_.low : 0; }

    // The page of a position: column and row, wrapped.
    void PageOf(const WOPosition& position, int32_t& column, int32_t& row) const;
    int32_t Column(int32_t c) const { return Wrap(c, theatre_.columns); }
    int32_t Row(int32_t r) const { return Wrap(r, theatre_.rows); }
    int32_t HeightId(int32_t column, int32_t row) const;

    // The memory budget of the page pools for the machine's physical memory
    // (bytes).
    static uint64_t MemoryBudget(uint64_t physicalBytes);
    // The physical memory the budget is sized from (0: the machine's).
    static void SetPhysicalMemory(uint64_t bytes);
    static uint64_t PhysicalMemory();
    // The window of pages around the player for a page size.
    static int32_t WindowWidth(int32_t pageSize) { return 2 * (32187 / pageSize) + 4; }

    // The sizes SetTheatreTerrain chose: texture levels in use, window
    // width, the budget, the height item size.
    int32_t LevelsInUse() const { return levelsInUse_; }
    int32_t Window() const { return window_; }
    uint64_t Budget() const { return budget_; }
    int32_t HeightItemSize() const { return heightItemSize_; }
    // The side of a level's decoded texture (level 0 the finest).
    int32_t LevelSide(int32_t level) const;

    // The page pools, for tests and the memory statistics.
    enum PoolKind { kHeightPool, kCompressedPool, kRepeatPool, kLevelPool0, kPools = kLevelPool0 + 4 };
    size_t PoolCapacity(PoolKind pool) const { return pools_[pool].Capacity(); }
    size_t PoolInUse(PoolKind pool) const { return pools_[pool].InUse(); }
    size_t PoolItemSize(PoolKind pool) const { return pools_[pool].ItemSize(); }
    // The window: its centre page, pending releases, queued loads.
    int32_t CentreColumn() const { return centreColumn_; }
    int32_t CentreRow() const { return centreRow_; }
    int PendingReleases() const { return heightRing_.Size(); }
    int QueuedLoads() const;
    // The resident pages the window holds (unique pages).
    int HeldPages() const;
    // How often the whole window was loaded, and the real time (ms) those
    // loads took together.
    int WindowLoads() const { return windowLoads_; }
    int LoadAreaTime() const { return loadAreaTime_; }
    // The debug flag: reference counts logged as textures load.
    void SetDebugFlag(bool on) { debugFlag_ = on; }

    // TerrainHeights, for shell/belowterr.h.
    Fint MaxHeight() const override { return Fint::FromRaw(TheatreMaxHeight() * 256); }
    Fint Height(const WOPosition& position) const override { return TerrainHeight(position); }

    // The timing sections the manager registers.
    enum Section { kRemove, kAddNew, kPredHi, kRemoveHi, kAddNewHi, kPredict, kFree, kSections };
    TimingSection SectionOf(Section s) const { return sections_[s]; }

private:
    struct Page {
        uint8_t code = 255, second = 0;
        int32_t maxHeight = 0;  // raw
        int32_t heightId = 0;
        TerrainPageManager* owner = nullptr;
        int32_t column = 0, row = 0;
        uint8_t levelFlags[4] = {};
    };
    // A resource the window holds: its data, or the pool item a queued read
    // goes into.
    static constexpr int kMaxLevels = 3;
    struct Unique;
    struct Held {
        void* data = nullptr;
        void* item = nullptr;
        bool queued = false;
        TerrainPageManager* owner = nullptr;
        Unique* unique = nullptr;
    };
    // What the window holds of one unique page: its height block and its
    // compressed texture, and how many window pages hold it.
    struct Unique {
        int32_t heightId = 0;
        int holders = 0;
        Held height, texture;
        bool placeholder = false;
        bool shortReported = false;
        // The engine side: heights parsed; each texture level in use
        // decoded into an item of its pool and registered; what arrived
        // waits for the next flush. The coarsest level is wanted while the
        // page is held, a finer one while window pages of its square hold
        // it.
        bool engineHeights = false;
        bool heightsArrived = false, textureArrived = false;
        int levelHolders[kMaxLevels] = {};
        bool engineLevel[kMaxLevels] = {}, decodingLevel[kMaxLevels] = {};
        void* decoded[kMaxLevels] = {};
    };
    // Fixed items of the low arena, growing by a step when all are taken.
    class Pool {
    public:
        Pool() = default;
        ~Pool() { Destroy(); }
        Pool(const Pool&) = delete;
        Pool& operator=(const Pool&) = delete;
        bool Create(size_t items, size_t itemSize, size_t growth);
        void Destroy();
        void* Take();
        void Give(void* item);
        bool Owns(const void* item) const;
        size_t Capacity() const { return capacity_; }
        size_t InUse() const { return capacity_ - free_.size(); }
        size_t ItemSize() const { return itemSize_; }

    private:
        bool Grow(size_t items);
        std::vector<void*> chunks_;
        std::vector<std::pair<const uint8_t*, size_t>> spans_;
        std::vector<void*> free_;
        size_t itemSize_ = 0, growth_ = 0, capacity_ = 0;
    };
    // Deferred releases: {column, row} of pages leaving the window.
    class Ring {
    public:
        static constexpr int kSize = 200;
        bool Push(int32_t column, int32_t row);
        bool Pop(int32_t& column, int32_t& row);
        int Size() const { return (write_ - read_ + kSize) % kSize; }
        void Clear() { read_ = write_ = 0; }

    private:
        int32_t entries_[kSize][2] = {};
        int read_ = 0, write_ = 0;
    };
    static int32_t Wrap(int32_t v, int32_t n) {
        if (n <= 0) return 0;
        const int32_t m = v % n;
        return m < 0 ? m + n : m;
    }
    const Page& PageAt(int32_t column, int32_t row) const {
        return pages_[size_t(Column(column)) + size_t(theatre_.columns) * size_t(Row(row))];
    }
    // Walks the pages from one position's to the other's in unwrapped page
    // numbers; visit(page, step, steps) returns false to stop early.
    template <class F>
    void Walk(const WOPosition& from, const WOPosition& to, F&& visit) const;

    void SetCacheSizes();
    bool CreatePools();
    Unique& UniqueOf(int32_t column, int32_t row) const;
    // One more window page holding the unique page: made resident at once
    // (sync) or queued when it is the first; Release the other way.
    void Acquire(int32_t column, int32_t row, bool sync);
    void Release(int32_t column, int32_t row);
    // The compressed texture's id, 0 for none or a placeholder.
    int32_t TextureId(const Unique& u) const;
    void LoadNow(Held& held, int32_t id, PoolKind pool);
    // A queued read finished at once.
    void FinishNow(Held& held, int32_t id) const;
    void Queue(Held& held, int32_t id, PoolKind pool);
    void Drop(Held& held, int32_t id, PoolKind pool);
    void GiveBlock(PoolKind pool, void* data);
    static void OnLoaded(int id, void* data, void* user);
    // A queued compressed texture's completion: the page's levels that are
    // wanted are prepared from it at the next flush.
    static void PrepTextDUMMY(int id, void* data, void* user);
    using Completion = void (*)(int id, void* data, void* user);
    static Completion CompletionOf(const Held& held) {
        return held.unique && &held == &held.unique->texture ? &PrepTextDUMMY : &OnLoaded;
    }
    // Every page of the window (and every pending release) let go.
    void DropWindow();
    void Predict(const WOPosition& player, int timeFactor);
    void DrainRing(int count);
    // The engine side of the binding (render/terrbind.cpp).
    static void LoadHeightData(int32_t row, int32_t column, void* user);
    static void RequestTexture(int32_t row, int32_t column, int32_t level, void* user);
    static void PrepareTextureData(int32_t index, void* user, bool decoded);
    void Arrived(Held& held);
    void OnHeightLoaded(Unique& u);
    void PrepareTexture(Unique& u);
    // The finer levels' squares around the window's centre: a window page
    // inside level j's square holds that level.
    template <class F>
    void ForLevelSquare(int32_t level, int32_t centreColumn, int32_t centreRow, F&& visit) const;
    int32_t LevelHalfWidth(int32_t level) const { return (window_ / 4) * (level + 1); }
    void AcquireLevel(int32_t column, int32_t row, int32_t level);
    void ReleaseLevel(int32_t column, int32_t row, int32_t level);
    void DropLevel(Unique& u, int32_t level);
    // A level going checks the compressed texture it came from: still held,
    // and the data the JPEG queue decodes for it.
    void CheckRef(const Unique& u, int32_t level) const;
    void AcquireSquares(int32_t centreColumn, int32_t centreRow);
    void ReleaseSquares(int32_t centreColumn, int32_t centreRow);
    void MoveSquares(int32_t oldColumn, int32_t oldRow, int32_t newColumn, int32_t newRow);
    // The finest level of a unique page the engine holds; -1 none.
    int32_t FinestLevel(const Unique& u) const;
    // What the engine holds of a unique page goes (its last holder left).
    void ReleaseEngine(Unique& u);
    // The engine's pages of a unique page's copies are dropped (they ask
    // again) or lose their texture (they ask for it again).
    void RemoveEnginePages(const Unique& u, bool texturesOnly);
    void RepeatTexturePreload();
    bool RegisterTexture(const uint8_t* indices, int32_t width, int32_t height, int32_t id);
    bool RegisterHeights(const uint8_t* block, size_t bytes, int32_t id);
    void ReportOnce(int32_t id, const char* text);
    int32_t IndexOf(const Unique& u) const { return int32_t(&u - uniques_.data()); }
    // The window square: first page and side, in unwrapped page numbers.
    bool WholeGrid() const;
    template <class F>
    void ForWindow(int32_t centreColumn, int32_t centreRow, F&& visit) const;

    TimingSection sections_[kSections];
    TheatreTerrain theatre_;
    std::vector<Page> pages_;
    // Mutable: a height query finishes a queued read at once.
    mutable std::vector<Unique> uniques_;
    std::vector<std::string> mounted_;
    ResQueue* queue_ = nullptr;
    Pool pools_[kPools];
    Ring heightRing_;
    int32_t levelsInUse_ = 0, window_ = 0, heightItemSize_ = 0, largestTexture_ = 0;
    uint64_t budget_ = 0;
    bool windowPlaced_ = false;
    int32_t centreColumn_ = 0, centreRow_ = 0;
    WOPosition placedAt_;
    int windowLoads_ = 0;
    int loadAreaTime_ = 0;
    bool debugFlag_ = false;
    // The binding.
    EngineSystem* engine_ = nullptr;
    TerrainScene* scene_ = nullptr;
    std::unique_ptr<Palette> palette_;
    std::unique_ptr<JpegQueue> jpegs_;
    std::vector<int32_t> arrivals_;  // unique pages with something new
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> repeats_;
    int32_t defaultHeightId_ = 0, defaultTextureId_ = 0, oceanTextureId_ = 0;
    // Finer levels decode only while time runs at its normal rate.
    int timeFactor_ = 1;
    std::set<int32_t> reported_;
};

// The one terrain page manager, made by the main window (and by the flight
// start-up when missing).
extern TerrainPageManager* g_TerrainPageManager;

// The flight draws on a 16-bit screen (flight resolutions 3 to 5).
inline bool g_Flight16Bit = false;
