// The activity map of the object manager: a coarse grid of the theatre
// whose cells say how closely the area must be simulated, 3 near a player,
// 2 in a wider ring and 1 everywhere else.
#include <algorithm>
#include <cstring>

#include "campaign/theatdesc.h"
#include "outside/corekit/corekit.h"
#include "world/objman.h"
#include "world/wobject.h"
#include "world/wodview.h"
#include "world/wogroup.h"

namespace {

constexpr int kCellShift = 20;   // a cell is 2^20 raw units (4096 whole units) a side
constexpr int kCellUnits = 4096;
constexpr int kMaxCells = 256;   // cell coordinates are 8-bit

int CellX(const WOPosition& p) { return (p.x.Raw() >> kCellShift) & 0xFF; }
int CellY(const WOPosition& p) { return (p.y.Raw() >> kCellShift) & 0xFF; }

// A theatre smaller than a cell still has one: the map is never empty.
int32_t CellsFor(int64_t units) {
    const int64_t cells = (units + kCellUnits - 1) / kCellUnits;
    return static_cast<int32_t>(std::clamp<int64_t>(cells, 1, kMaxCells));
}

}  // namespace

void ObjectManager::BuildActivityMap() {
    const TheatreDesc* theatre = CurrentTheatreDesc();
    if (!theatre) {
        debug("WARNING: No theatre description: the activity map is one cell\n");
        mapWidth_ = mapHeight_ = 1;
    } else {
        mapWidth_ = CellsFor(int64_t{theatre->Width()} * theatre->Scale());
        mapHeight_ = CellsFor(int64_t{theatre->Height()} * theatre->Scale());
    }
    cells_ = std::make_unique<uint8_t[]>(static_cast<size_t>(mapWidth_) * mapHeight_);
    ResetActivityMap();
}

void ObjectManager::ResetActivityMap() {
    if (!cells_) return;
    std::memset(cells_.get(), WOGroup::kActivityLow, static_cast<size_t>(mapWidth_) * mapHeight_);
    const int players = std::min(players_.Count(), kMaxPlayers);
    for (int i = 0; i < players; ++i) {
        const WOPosition& p = players_.At(i)->Position();
        lastCellX_[i] = CellX(p);
        lastCellY_[i] = CellY(p);
        MarkSquare(lastCellX_[i], lastCellY_[i], farRadius_, WOGroup::kActivityMedium);
    }
    for (int i = 0; i < players; ++i) MarkSquare(lastCellX_[i], lastCellY_[i], nearRadius_, WOGroup::kActivityHigh);
}

uint8_t ObjectManager::ActivityLevelAt(const WOPosition& position) const {
    if (!cells_) return WOGroup::kActivityLow;
    const int x = std::min(CellX(position), mapWidth_ - 1);
    const int y = std::min(CellY(position), mapHeight_ - 1);
    return cells_[y * mapWidth_ + x];
}

void ObjectManager::MarkSquare(int cellX, int cellY, int radius, uint8_t level) {
    if (!cells_) return;
    const int cx = std::min(cellX & 0xFF, mapWidth_ - 1);
    const int cy = std::min(cellY & 0xFF, mapHeight_ - 1);
    const int r = radius & 0xFF;
    const int firstRow = std::clamp(cy - r, 0, mapHeight_ - 1), lastRow = std::clamp(cy + r, 0, mapHeight_ - 1);
    const int firstColumn = std::clamp(cx - r, 0, mapWidth_ - 1), lastColumn = std::clamp(cx + r, 0, mapWidth_ - 1);
    for (int row = firstRow; row <= lastRow; ++row)
        std::memset(&cells_[row * mapWidth_ + firstColumn], level, static_cast<size_t>(lastColumn - firstColumn + 1));
}

void ObjectManager::SetLegionActivity() {
    for (const GroupList& side : legionsById_)
        for (WOGroup* legion : side)
            if (legion) legion->SetActivityLevel(ActivityLevelAt(legion->Position()));
}

// A group is judged by its first member; only when that cell's level
// differs from the group's do the other members get a look.
void ObjectManager::UpdateGroupActivity(WOGroup* group) {
    uint8_t level = ActivityLevelAt(group->Position());
    const uint8_t current = group->ActivityLevel();
    if (level == current) return;
    for (int i = 1; i < group->Count() && level < WOGroup::kActivityHigh; ++i)
        level = std::max(level, ActivityLevelAt(group->Member(i)->Position()));
    if (level != current) group->SetActivityLevel(level);
}

void ObjectManager::UpdateActivity() {
    const int players = std::min(players_.Count(), kMaxPlayers);
    bool changed = false;
    for (int i = 0; i < players; ++i) {
        const WOPosition& p = players_.At(i)->Position();
        const int x = CellX(p), y = CellY(p);
        if (x == lastCellX_[i] && y == lastCellY_[i]) continue;
        MarkSquare(lastCellX_[i], lastCellY_[i], farRadius_, WOGroup::kActivityLow);
        lastCellX_[i] = x;
        lastCellY_[i] = y;
        changed = true;
    }
    // Clearing one player's old square may have cut into another's: all are
    // marked again, the near squares last so that 3 wins.
    if (changed) {
        for (int i = 0; i < players; ++i) MarkSquare(lastCellX_[i], lastCellY_[i], farRadius_, WOGroup::kActivityMedium);
        for (int i = 0; i < players; ++i) MarkSquare(lastCellX_[i], lastCellY_[i], nearRadius_, WOGroup::kActivityHigh);
    }
    for (WOGroup* flight : activeFlights_) UpdateGroupActivity(flight);
    for (WOGroup* group : battleGroups_)
        if (group->Count() > 0) UpdateGroupActivity(group);
    if (!changed) return;
    for (const GroupList& side : legionsById_) {
        for (WOGroup* legion : side) {
            if (!legion) continue;
            const uint8_t level = ActivityLevelAt(legion->Position());
            if (level != legion->ActivityLevel()) legion->SetActivityLevel(level);
        }
    }
}
