// The enemy's threats over the campaign area, one grid per altitude level:
// each 8000-metre cell holds the strengths of infrared SAMs, radar SAMs,
// anti-aircraft artillery and fighters (255 marks a cell off the map). A
// side paints its opponent's known forces at the start of a planning turn;
// the waypoint generator reads the grid to route around them.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/wopos.h"
#include "theatre/theatrmn.h"

class CampaignManager;
class RandSeed;
class SideManager;

// One altitude level: width x height cells of four bytes, row-major.
class ThreatGrid {
public:
    static constexpr uint8_t kOffMap = 255;

    // A grid of no cells keeps one cell so that the clamped reads stay
    // inside it.
    ThreatGrid(int width, int height);
    ~ThreatGrid();
    ThreatGrid(const ThreatGrid&) = delete;
    ThreatGrid& operator=(const ThreatGrid&) = delete;

    // The cell's four bytes, the coordinates clamped to the grid (with
    // warnings under MARL).
    uint8_t* CellAt(int x, int y);
    const uint8_t* CellAt(int x, int y) const { return const_cast<ThreatGrid*>(this)->CellAt(x, y); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Every cell to zero, as a new grid.
    void Clear();

private:
    uint8_t* cells_;
    int width_, height_;
};

// What the manager asks of the opposing forces' types: the threat radius
// (metres, the longest weapon range of the type's default loadout; 0 adds
// nothing) and base rating n (1-3) of the campaign tables. The program's
// answers read the loadouts and the campaign manager's tables.
class ThreatTypes {
public:
    virtual ~ThreatTypes() = default;
    // The longest weapon range of a type's standard loadout for its side.
    virtual int Radius(const CampaignManager& manager, int objectType, int side) const;
    virtual int Rating(const CampaignManager& manager, int objectType, int n) const;
    static const ThreatTypes& Database();
    static void SetDatabase(const ThreatTypes* types);  // null: the program's
};

class ThreatGridManager {
public:
    static constexpr int kCellSize = 8000;
    static constexpr int kNoLevel = 0xFFFF;
    static constexpr int kPatrolRadius = 80450;
    static constexpr int kPatrolStrength = 12;

    ThreatGridManager() = default;
    ~ThreatGridManager() { ReleaseGrids(); }
    ThreatGridManager(const ThreatGridManager&) = delete;
    ThreatGridManager& operator=(const ThreatGridManager&) = delete;

    // The turn's grids at the levels (metres, ascending) with the
    // opponent's forces known at the intelligence percentage.
    void Build(TheatreMan& theatre, SideManager& opposing, CampaignManager& manager, const std::vector<int>& levels,
               int intelligence);
    // The opponent's forces the turn's build did not know.
    void AddUnknownThreats(TheatreMan& theatre, SideManager& opposing, CampaignManager& manager);
    void ReleaseGrids();

    // The grids alone over the extents, with no forces (tests and the
    // benchmarks paint their own); the seed draws the random cell points.
    void BuildEmpty(const BoundaryExtents& extents, const std::vector<int>& levels, RandSeed* seed);
    void Fill(TheatreMan& theatre, SideManager& opposing, CampaignManager& manager, bool known);
    void MarkOffMap(const TheatreMan& theatre);
    void AddThreat(int radius, int cx, int cy, int s1, int s2, int s3, int s4);

    void CellOf(const WOPosition& position, int& column, int& row) const;
    WOPosition CellCentre(int column, int row) const;
    // Two draws of the campaign's seed.
    WOPosition RandomPointInCell(int column, int row) const;
    int LevelFor(int altitude) const;

    int NumLevels() const { return static_cast<int>(grids_.size()); }
    // Null outside the levels.
    ThreatGrid* Grid(int level) const {
        return level >= 0 && level < NumLevels() ? grids_[size_t(level)] : nullptr;
    }
    // Any level outside the list reads as level 0; null without grids.
    ThreatGrid* GridOrFirst(int level) const { return Grid(level) ? Grid(level) : Grid(0); }
    const std::vector<int>& Levels() const { return levels_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const BoundaryExtents& Extents() const { return extents_; }
    int Intelligence() const { return intelligence_; }
    int ThreatSide() const { return threatSide_; }
    int PlanningSide() const { return planningSide_; }
    RandSeed* Seed() const { return seed_; }

    // The extents the grids cover: the boundary's, or without boundary
    // points the nodes' (a WARNING), never an empty area.
    static BoundaryExtents PlanningExtents(TheatreMan& theatre);

    // testThreatHigh and testThreatLow are read once a run; Read reads them again.
    static void ReadSwitches();

private:
    void SizeGrids(const BoundaryExtents& extents, const std::vector<int>& levels);
    template <class Group>
    void AddGroup(const CampaignManager& manager, const Group& group);

    std::vector<ThreatGrid*> grids_;  // owned
    std::vector<int> levels_;
    int width_ = 0, height_ = 0;
    BoundaryExtents extents_ = {};
    uint8_t intelligence_ = 0;
    uint8_t threatSide_ = 0;
    uint8_t planningSide_ = 0;
    RandSeed* seed_ = nullptr;
};
