/*
 * Paints the opposing side's forces as circles of strength onto one coarse cell grid per altitude
 * level, for route planning to read as cost. Build settles the threat and planning sides, sizes
 * the grids, marks the cells off the map and then adds the forces known at the given intelligence.
 * AddUnknownThreats later lays the remaining groups over the same grids, so it depends on the
 * sides, intelligence and grids that Build left. Positions become cells through the stored
 * extents, and grids and levels share one index.
 */
#include "campaign/threatgrid.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "campaign/camptabl.h"
#include "campaign/loadout.h"
#include "campaign/manager.h"
#include "campaign/side.h"
#include "outside/corekit/corekit.h"
#include "theatre/gndgroup.h"
#include "theatre/randseed.h"
#include "theatre/stdbgrp.h"
#include "theatre/zone.h"

namespace {

// Borrowed, not owned: whoever installs a database must keep it alive while it is set.
const ThreatTypes* g_threatTypes = nullptr;

// Presence alone counts: testThreatLow=0 still switches it on.
bool ThreatSwitch(const char* name) { return std::getenv(name) != nullptr; }
bool g_switchesRead = false;
bool g_high = false, g_low = false;

bool Marl() { return std::getenv("MARL") != nullptr; }

}  // namespace

// ---- ThreatGrid -------------------------------------------------------------

ThreatGrid::ThreatGrid(int width, int height)
    : cells_(nullptr), width_(width > 0 ? width : 0), height_(height > 0 ? height : 0) {
    // The size must match the one in Clear. The empty parentheses zero the cells, so a new grid
    // holds no threat.
    const size_t n = size_t(std::max(1, width_ * height_)) * 4;
    cells_ = new uint8_t[n]();
}

ThreatGrid::~ThreatGrid() { delete[] cells_; }

// This wipes the off-map marks too, so MarkOffMap has to run again before threats are added.
void ThreatGrid::Clear() { std::memset(cells_, 0, size_t(std::max(1, width_ * height_)) * 4); }

uint8_t* ThreatGrid::CellAt(int x, int y) {
    const bool marl = Marl();
    if (x < 0) {
        if (marl) debug("*** WARNING *** gridX (%i) < 0\n", x);
        x = 0;
    }
    if (x >= width_) {
        if (marl) debug("*** WARNING *** gridX (%i) >= gridWidth\n", x);
        // With a width of 0 this gives -1, which the last checks bring back to 0.
        x = width_ - 1;
    }
    if (y < 0) {
        if (marl) debug("*** WARNING *** gridY (%i) < 0\n", y);
        y = 0;
    }
    if (y >= height_) {
        if (marl) debug("*** WARNING *** gridY (%i) >= gridHeight\n", y);
        y = height_ - 1;
    }
    // A grid of no cells has its one spare cell.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    return cells_ + 4 * (size_t(x) + size_t(y) * size_t(width_));
}

// ---- the forces' types ------------------------------------------------------

int ThreatTypes::Radius(const CampaignManager& manager, int objectType, int side) const {
    // An installed finder takes precedence over the campaign tables. With neither, the loadouts
    // stay as default-constructed.
    StandardLoadouts loadouts;
    if (standardloadouts::Finder finder = standardloadouts::Installed())
        loadouts = finder(objectType, side);
    else if (const CTMan* tables = manager.Tables())
        loadouts = tables->StandardLoadoutsOf(objectType, side);
    const Loadout* loadout = loadouts.Composition(0);
    if (!loadout) return 0;
    const LoadoutTypes& types = LoadoutTypes::Database();
    // Starting from 0 makes a loadout without weapon types return 0, which AddGroup skips.
    int longest = 0;
    for (int i = 0; i < loadout->NumWeaponTypes(); ++i)
        if (const uint16_t* type = loadout->WeaponType(i)) longest = std::max(longest, types.Range(*type));
    return longest;
}

int ThreatTypes::Rating(const CampaignManager& manager, int objectType, int n) const {
    const CTMan* tables = manager.Tables();
    return tables ? tables->BaseObjectRating(objectType, n) : 0;
}

const ThreatTypes& ThreatTypes::Database() {
    static const ThreatTypes program;
    return g_threatTypes ? *g_threatTypes : program;
}

void ThreatTypes::SetDatabase(const ThreatTypes* types) { g_threatTypes = types; }

// ---- ThreatGridManager --------------------------------------------------------

void ThreatGridManager::ReadSwitches() {
    g_high = ThreatSwitch("testThreatHigh");
    g_low = ThreatSwitch("testThreatLow");
    g_switchesRead = true;
}

BoundaryExtents ThreatGridManager::PlanningExtents(TheatreMan& theatre) {
    // A boundary whose points span no area falls through to the nodes.
    if (theatre.BoundaryPointCount() > 0) {
        BoundaryExtents e = theatre.ComputeBoundaryExtents();
        if (e.maxX > e.minX && e.maxY > e.minY) return e;
    }
    BoundaryExtents e = {0, 0, 0, 0};
    for (int i = 0; i < theatre.NodeCount(); ++i) {
        const WOPosition p = theatre.NodeAt(i)->Position();
        const int32_t x = p.x.Units(), y = p.y.Units();
        // The first node seeds both corners; otherwise the zeros would pull the extents to the
        // origin.
        if (i == 0) e = {x, y, x, y};
        e.minX = std::min(e.minX, x);
        e.maxX = std::max(e.maxX, x);
        e.minY = std::min(e.minY, y);
        e.maxY = std::max(e.maxY, y);
    }
    // At least one cell either way.
    if (e.maxX - e.minX < kCellSize) e.maxX = e.minX + kCellSize;
    // The maximum moves and the minimum stays, because cells are counted from the minimum corner.
    // Without nodes the result is one cell, 0 to 8000 both ways.
    if (e.maxY - e.minY < kCellSize) e.maxY = e.minY + kCellSize;
    debug("WARNING: the theatre has no campaign boundary; planning over its %d nodes' extents (%d, %d) to (%d, %d)\n",
          theatre.NodeCount(), e.minX, e.minY, e.maxX, e.maxY);
    return e;
}

void ThreatGridManager::SizeGrids(const BoundaryExtents& extents, const std::vector<int>& levels) {
    ReleaseGrids();
    levels_ = levels;
    extents_ = extents;
    // Rounds up so that a partial cell is covered: 20000 metres give (20000 + 7999) / 8000 = 3
    // columns.
    width_ = std::max(1, (extents.maxX - extents.minX + kCellSize - 1) / kCellSize);
    height_ = std::max(1, (extents.maxY - extents.minY + kCellSize - 1) / kCellSize);
    // Grid i belongs to level i; AddThreat and LevelFor rely on this pairing.
    for (size_t i = 0; i < levels_.size(); ++i) grids_.push_back(new ThreatGrid(width_, height_));
}

// Leaves the sides and the intelligence as they were. The seed is borrowed and may be null, in
// which case RandomPointInCell draws from the campaign's.
void ThreatGridManager::BuildEmpty(const BoundaryExtents& extents, const std::vector<int>& levels, RandSeed* seed) {
    seed_ = seed;
    SizeGrids(extents, levels);
}

void ThreatGridManager::Build(TheatreMan& theatre, SideManager& opposing, CampaignManager& manager,
                              const std::vector<int>& levels, int intelligence) {
    intelligence_ = static_cast<uint8_t>(intelligence);
    threatSide_ = static_cast<uint8_t>(opposing.Side());
    // Sides 1 and 2 plan against each other, while side 4 plans against itself. Fill uses the
    // planning side to index a battle group's sightings.
    switch (threatSide_) {
        case 1: planningSide_ = 2; break;
        case 2: planningSide_ = 1; break;
        case 4: planningSide_ = 4; break;
        default: debugFatal("Illegal node side\n");
    }
    if (Marl()) {
        debug("Threat level list size: %i     levels:\n", int(levels.size()));
        for (int level : levels) debug("    %i\n", level);
    }
    seed_ = &manager.Seed();
    SizeGrids(PlanningExtents(theatre), levels);
    // The marks go in before the forces, because AddThreat passes over cells already marked.
    MarkOffMap(theatre);
    Fill(theatre, opposing, manager, true);
}

// Adds on top of what is painted, so a second call would count the same groups twice.
void ThreatGridManager::AddUnknownThreats(TheatreMan& theatre, SideManager& opposing, CampaignManager& manager) {
    Fill(theatre, opposing, manager, false);
}

void ThreatGridManager::ReleaseGrids() {
    for (ThreatGrid* grid : grids_) delete grid;
    grids_.clear();
}

// Marks cells in the two-cell edge band or outside the boundary, and spreads each mark three cells
// around. On a grid 20 wide without boundary, columns 0-1 and 18-19 mark 0-4 and 15-19, leaving
// 5-14. Ten columns or fewer leave no free cell.
void ThreatGridManager::MarkOffMap(const TheatreMan& theatre) {
    const bool boundary = theatre.BoundaryPointCount() > 0;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            // Without a boundary only the edge band is off the map.
            if (x >= 2 && y >= 2 && x < width_ - 2 && y < height_ - 2 &&
                (!boundary || theatre.InsideCampaignBoundary(CellCentre(x, y))))
                continue;
            for (int by = std::max(0, y - 3); by <= std::min(height_ - 1, y + 3); ++by)
                for (int bx = std::max(0, x - 3); bx <= std::min(width_ - 1, x + 3); ++bx)
                    for (ThreatGrid* grid : grids_) std::memset(grid->CellAt(bx, by), ThreatGrid::kOffMap, 4);
        }
}

// Serves placed groups and battle groups alike. Living members each add their own circle around
// the group's one cell, so larger groups weigh more, and destroyed ones drop out.
template <class Group>
void ThreatGridManager::AddGroup(const CampaignManager& manager, const Group& group) {
    const ThreatTypes& types = ThreatTypes::Database();
    int cx = 0, cy = 0;
    CellOf(group.Position(), cx, cy);
    for (int j = 0; j < group.NumMembers(); ++j) {
        if (!group.IsMemberAlive(j)) continue;
        const int type = group.MemberType(j);
        const int radius = types.Radius(manager, type, threatSide_);
        // Tested before AddThreat, so the test switches cannot give a radius to a type without
        // range.
        if (radius <= 0) continue;
        AddThreat(radius, cx, cy, types.Rating(manager, type, 1), types.Rating(manager, type, 2),
                  types.Rating(manager, type, 3), 0);
    }
}

// The known flag splits the groups into two passes, true and false, so that a group painted in one
// is skipped in the other.
void ThreatGridManager::Fill(TheatreMan& theatre, SideManager& opposing, CampaignManager& manager, bool known) {
    const int side = threatSide_;
    for (int i = 0; i < theatre.PlacedGroupCount(side); ++i) {
        const PlacedGroup* group = theatre.PlacedGroupAt(side, i);
        if (!group || group->PositionChance(intelligence_) != known) continue;
        AddGroup(manager, *group);
    }
    for (int i = 0; i < theatre.BattleGroupCount(side); ++i) {
        const StdBattleGroup* group = theatre.BattleGroupAt(side, i);
        if (!group) continue;
        // The bound is checked first to protect the array; a planning side beyond it counts as
        // having seen nothing.
        const bool sighted = planningSide_ < StdBattleGroup::kSides && group->seenBy[planningSide_] != 0;
        if (sighted != known) continue;
        AddGroup(manager, *group);
    }
    // Patrols belong to the first pass; painting them in both would double them.
    if (!known) return;
    for (const WOPosition& p : opposing.AirPatrolPositions()) {
        int cx = 0, cy = 0;
        CellOf(p, cx, cy);
        AddThreat(kPatrolRadius, cx, cy, 0, 0, 0, kPatrolStrength);
    }
}

void ThreatGridManager::AddThreat(int radius, int cx, int cy, int s1, int s2, int s3, int s4) {
    if (!g_switchesRead) ReadSwitches();
    if (g_high)
        radius = 80000;
    else if (g_low)
        radius = 10000;
    // One and a half times the radius in cells, nearly rounded up: 10000 metres give 1.875 + 0.99,
    // so 2, and 80000 give 15.
    const int n = static_cast<int>(radius * 1.5 / kCellSize + 0.99);
    const float b = static_cast<float>(n) * static_cast<float>(n);
    const float c = b / 2.0f;
    const int strengths[4] = {s1, s2, s3, s4};
    for (size_t level = 0; level < grids_.size(); ++level) {
        const int d = levels_[level] / kCellSize;
        // Breaking off, rather than skipping, relies on the levels being in ascending order.
        if (static_cast<float>(d * d) > b) break;
        ThreatGrid& grid = *grids_[level];
        for (int y = std::max(0, cy - n); y <= std::min(height_ - 1, cy + n); ++y)
            for (int x = std::max(0, cx - n); x <= std::min(width_ - 1, cx + n); ++x) {
                // Squared distance in cells, height included, compared with the squared reach so
                // that no root is needed.
                const int i = (x - cx) * (x - cx) + (y - cy) * (y - cy) + d * d;
                uint8_t* cell = grid.CellAt(x, y);
                if (static_cast<float>(i) > b || cell[0] == ThreatGrid::kOffMap) continue;
                const float fi = static_cast<float>(i);
                // Full strength holds up to half the squared reach, then fades to one half at the
                // rim. For n = 2, b is 4 and c is 2: at i = 4 the factor is 1 - 2/4 = 0.5, so
                // strength 9 adds 4. The centre cell and its direct neighbours do not fade.
                const bool fade = i > 1 && fi > c;
                const float f = fade ? 1.0f - (fi - c) / b : 1.0f;
                for (int k = 0; k < 4; ++k) {
                    const int add = fade ? static_cast<int>(static_cast<float>(strengths[k]) * f) : strengths[k];
                    // The cap of 254 keeps 255 free as the off-map mark.
                    cell[k] = static_cast<uint8_t>(std::min(254, cell[k] + add));
                }
            }
    }
}

// Shifting by 8 turns the raw fixed-point value into whole metres. The result is not clamped, so a
// group outside the extents can still reach into the grid.
void ThreatGridManager::CellOf(const WOPosition& position, int& column, int& row) const {
    column = ((position.x.Raw() >> 8) - extents_.minX) / kCellSize;
    row = ((position.y.Raw() >> 8) - extents_.minY) / kCellSize;
}

WOPosition ThreatGridManager::CellCentre(int column, int row) const {
    return WOPosition(Fint::FromUnits(column * kCellSize + extents_.minX + kCellSize / 2),
                      Fint::FromUnits(row * kCellSize + extents_.minY + kCellSize / 2), Fint());
}

// The draws go into named values because the order in which arguments are evaluated is not fixed,
// and a repeatable campaign needs x drawn before y.
WOPosition ThreatGridManager::RandomPointInCell(int column, int row) const {
    RandSeed& seed = seed_ ? *seed_ : RandSeed::Campaign();
    const int s1 = seed.Next();
    const int s2 = seed.Next();
    return WOPosition(Fint::FromUnits(column * kCellSize + extents_.minX + s1 % (kCellSize / 2)),
                      Fint::FromUnits(row * kCellSize + extents_.minY + s2 % (kCellSize / 2)), Fint());
}

// Picks the last level strictly below the altitude. With levels 0, 5000 and 10000, 5000 gives
// index 0 and 5001 gives 1. An altitude not above the first level gives kNoLevel, which
// GridOrFirst reads as the first grid.
int ThreatGridManager::LevelFor(int altitude) const {
    int found = kNoLevel;
    for (size_t i = 0; i < levels_.size(); ++i)
        if (levels_[i] < altitude) found = static_cast<int>(i);
    return found;
}
