// The terrain page manager: the current theatre's terrain, a grid of square
// pages that wraps both ways, each with a height resource (an n x n grid of
// 8-bit samples after two header bytes) in the theatre's terrain archives.
// It builds the page table and answers the height queries from it. Paging
// around the player for drawing is not built yet: heights are read on
// demand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
    // After a flight; true when the engine's terrain closed cleanly, which
    // it does with none open.
    bool ClearScene();
    // Per frame; returns 0.
    int Update(int frames);
    void ProcessLoadQueue(int milliseconds);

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
    // The window of pages around the player for a page size.
    static int32_t WindowWidth(int32_t pageSize) { return 2 * (32187 / pageSize) + 4; }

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

    TimingSection sections_[kSections];
    TheatreTerrain theatre_;
    std::vector<Page> pages_;
    std::vector<std::string> mounted_;
};

// The one terrain page manager, made by the main window (and by the flight
// start-up when missing).
extern TerrainPageManager* g_TerrainPageManager;

// The flight draws on a 16-bit screen (flight resolutions 3 to 5).
inline bool g_Flight16Bit = false;
