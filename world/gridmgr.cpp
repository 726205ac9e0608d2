/*
 * Files groups of world objects by map sector and answers range and path queries from that index.
 * Build sizes the grid, files the groups and gives each sector a ceiling height; Verify later
 * refiles flights and battle groups that have changed sector, while legions and clusters stay
 * where they were filed. A query turns its position or path into a box, visits the sectors under
 * it, filters whole groups and, where objects are wanted, tests their members. Results are
 * returned as references to vectors kept in the manager, so a later query can overwrite an earlier
 * answer.
 */
#include "world/gridmgr.h"

#include <algorithm>
#include <cmath>

#include "campaign/theatdesc.h"
#include "outside/corekit/corekit.h"
#include "shell/belowterr.h"
#include "shell/propmgr.h"
#include "world/wogroup.h"
#include "world/wobject.h"

namespace {

constexpr int kAircraft = WOFlags::kAircraft;
constexpr int kGround = WOFlags::kGroundForce;
constexpr int kWeapon = WOFlags::kWeapon;
constexpr int kEffect = WOFlags::kEffect;
constexpr int kPassive = WOFlags::kPassive;
constexpr int kNaval = WOFlags::kNaval;
constexpr int kAllCategories = 127;
// The categories object queries look at without a mask: aircraft, ground,
// passive and naval.
constexpr int kObjectCategories = kAircraft | kGround | kPassive | kNaval;
constexpr int64_t kUnit = Fint::kOne;

const WOPosition& PositionOf(const WorldObject* object) { return object->Position(); }
WOFlags FlagsOf(const WorldObject* object) { return object->Flags(); }

// A null mask lets everything through, so callers can hand on an optional mask without testing it.
bool Matches(const WOFlags& flags, const WOFlags* mask) {
    return !mask || flags.WithinFunction(mask->CategoryBits(), mask->SubCategory(), mask->Function());
}

// A mask asking for weapons or effects, which never come in groups.
bool AsksForWeaponsOrEffects(const WOFlags* mask) {
    // Only a mask with nothing but the one category counts: weapons mixed with aircraft answer
    // false, since the aircraft part can still find groups.
    if (!mask || mask->CategoryBits() == 0) return false;
    const int category = mask->CategoryBits();
    return (category & ~kWeapon) == 0 || (category & ~kEffect) == 0;
}

int32_t TypeRadius(int type) {
    const PropertyManager* properties = PropertyManager::Instance();
    const ObjectProperty* record = properties ? properties->Get(type) : nullptr;
    // Without a record the radius is 0, which makes the object a bare point in the collision
    // tests.
    return record ? record->radiusUnits : 0;
}

int64_t Raw(const WOPosition& p, int axis) { return p[axis].Raw(); }

template <class List>
bool RemoveFrom(List& list, WOGroup* group) {
    for (int i = 0; i < list.Count(); ++i) {
        if (list[i] == group) {
            // Returning straight after the removal means the loop never goes on over a changed
            // list. Only the first match goes, so a group filed twice would keep one entry.
            list.RemoveAtSwap(i);
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- geometry

void GridManager::SetGeometry(const TheatreDesc* theatre) {
    if (!theatre) {
        debug("WARNING: No theatre description: the sector grid is one sector\n");
        lastColumn_ = lastRow_ = 0;
    } else {
        // The product is formed in 64 bits, because the map's extent in fixed point can pass the
        // 32-bit range.
        const int64_t extentX = int64_t{theatre->Width()} * theatre->Scale() * kUnit;
        const int64_t extentY = int64_t{theatre->Height()} * theatre->Scale() * kUnit;
        // The mask keeps the last column within 0 to 255, so the grid has at most 256 columns, and
        // rows likewise. An extent of exactly two sectors gives last column 2 and thus three
        // columns, which keeps a position right on the far edge inside the grid.
        lastColumn_ = static_cast<int32_t>((std::max<int64_t>(extentX, 0) >> kSectorShift) & 0xFF);
        lastRow_ = static_cast<int32_t>((std::max<int64_t>(extentY, 0) >> kSectorShift) & 0xFF);
    }
    columns_ = lastColumn_ + 1;
    rows_ = lastRow_ + 1;
    sectorCount_ = columns_ * rows_;
}

int GridManager::SectorOf(const WOPosition& position) const {
    const int32_t x = position.x.Raw(), y = position.y.Raw();
    // Negative coordinates must be turned away before the shift: they would give a negative
    // column, which passes the upper-bound test below and would produce a wrong index.
    if (sectorCount_ == 0 || x < 0 || y < 0) return kNoSector;
    const int column = x >> kSectorShift, row = y >> kSectorShift;
    if (column > lastColumn_ || row > lastRow_) return kNoSector;
    // Sectors are numbered row by row: with 10 columns, column 3 of row 2 is sector 23.
    // MobileRecordFor splits the number again the same way.
    return column + row * columns_;
}

// ---- building and upkeep

void GridManager::Build(const TheatreDesc* theatre, const GroupList& flights, const GroupList& legions,
                        const GroupList& clustersById, const GroupList& battleGroups) {
    // The order matters from here on: the geometry sizes the index vectors, the index vectors must
    // exist before a group is filed, and the ceilings need to know which sectors hold static
    // groups.
    Clear();
    SetGeometry(theatre);
    mobileIndex_.assign(sectorCount_ + 1, -1);
    staticIndex_.assign(sectorCount_ + 1, -1);
    ceiling_.assign(sectorCount_ + 1, 0);

    // Every type counts, the highest number included.
    if (const PropertyManager* properties = PropertyManager::Instance()) {
        for (int type = 0; type < properties->TypeCount(); ++type) {
            const ObjectProperty* record = properties->Get(type);
            // The category value itself is the array index, so anything from kCategorySlots up has
            // to be skipped. The queries later read the slots of single category bits only.
            if (!record || record->category >= kCategorySlots) continue;
            categoryRadii_[record->category] = std::max(categoryRadii_[record->category], record->radiusUnits);
            // The shift drops the eight fraction bits, since the ceilings are kept in whole units:
            // an extent of 5120 counts as 20.
            if (record->category == kPassive) tallestPassive_ = std::max(tallestPassive_, record->fullExtent[1] >> 8);
        }
    }

    // The box indexes hold the highest group number too.
    int highest = -1;
    for (WOGroup* cluster : clustersById) {
        if (!cluster) continue;
        AddCluster(cluster);
        highest = std::max(highest, cluster->GroupNumber());
    }
    // 0xFFFF marks a box not worked out yet; StaticBox fills the entry on first use. Empty
    // clusters count towards the highest number too, although AddStatic doesn't file them.
    clusterBoxIndex_.assign(highest + 1, 0xFFFF);
    highest = -1;
    for (WOGroup* legion : legions) {
        if (!legion) continue;
        AddLegion(legion);
        highest = std::max(highest, legion->GroupNumber());
    }
    legionBoxIndex_.assign(highest + 1, 0xFFFF);

    // kNoSector makes AddMobile work the sector out from the group's own position.
    for (WOGroup* flight : flights)
        if (flight) AddFlight(flight, kNoSector);
    for (WOGroup* group : battleGroups)
        if (group) AddBattleGroup(group, kNoSector);

    for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < columns_; ++column) {
            // The ceiling is the highest terrain found at the sector's four corners, raised by the
            // tallest passive type if the sector holds any static group. Corners at 100, 140, 90
            // and 120 with a tallest type of 60 give 200, or 140 in a sector without a static
            // record. Clusters and legions must be filed before this runs.
            int32_t top = INT32_MIN;
            for (int corner = 0; corner < 4; ++corner) {
                const int cx = column + (corner == 1 || corner == 2), cy = row + (corner >= 2);
                const WOPosition p = WOPosition::FromRaw(cx << kSectorShift, cy << kSectorShift, 0);
                top = std::max(top, TerrainHeight(p).Units());
            }
            const int sector = column + row * columns_;
            if (staticIndex_[sector] >= 0) top += tallestPassive_;
            ceiling_[sector] = top;
        }
    }

    for (StaticRecord& record : static_) {
        record.clusters.ShrinkWrap();
        record.legions.ShrinkWrap();
    }
    for (MobileRecord& record : mobile_) {
        record.flights.ShrinkWrap();
        record.battleGroups.ShrinkWrap();
    }
    static_.shrink_to_fit();
    mobile_.shrink_to_fit();
}

void GridManager::Clear() {
    mobileIndex_ = {};
    staticIndex_ = {};
    static_ = {};
    mobile_ = {};
    for (int side = 0; side < 8; ++side) {
        flightSectors_[side] = {};
        battleGroupSectors_[side] = {};
    }
    ceiling_ = {};
    clusterBoxIndex_ = {};
    legionBoxIndex_ = {};
    clusterBoxes_ = {};
    legionBoxes_ = {};
    std::fill(std::begin(groupExtents_), std::end(groupExtents_), Vectort<Fint>());
    std::fill(std::begin(categoryRadii_), std::end(categoryRadii_), 0);
    tallestPassive_ = 0;
    // With the sector count at 0, SectorOf finds no sector, MakeBox refuses its box and Verify
    // returns at once, so the manager can be called between Clear and the next Build and simply
    // finds nothing.
    columns_ = rows_ = lastColumn_ = lastRow_ = sectorCount_ = 0;
}

std::vector<int32_t>& GridManager::SideList(const WOGroup* group) {
    std::vector<int32_t>* lists = group->Kind() == WOGroup::kFlight ? flightSectors_ : battleGroupSectors_;
    std::vector<int32_t>& list = lists[group->Side() & 7];
    // The list grows to cover the group's number, so callers may index it with that number
    // straight away. New entries hold -1, meaning filed in no sector. Only the low three bits of
    // the side pick the list.
    if (static_cast<int>(list.size()) <= group->GroupNumber()) list.resize(group->GroupNumber() + 1, -1);
    return list;
}

const std::vector<int32_t>* GridManager::SideListIfAny(const WOGroup* group) const {
    const std::vector<int32_t>* lists = group->Kind() == WOGroup::kFlight ? flightSectors_ : battleGroupSectors_;
    return &lists[group->Side() & 7];
}

int GridManager::RecordedSector(const WOGroup* group) const {
    const std::vector<int32_t>& list = *SideListIfAny(group);
    const int number = group->GroupNumber();
    // Unlike SideList this doesn't grow the list; a number beyond its end reads as -1, the same as
    // a group that is known but filed nowhere.
    return number < static_cast<int>(list.size()) ? list[number] : -1;
}

int GridManager::MobileRecordFor(int sector, bool create) {
    if (sector < 0 || sector >= sectorCount_) return -1;
    // Records exist only for sectors that hold or have held a mobile group since the last
    // clean-up, so -1 is an ordinary answer when create is false.
    if (mobileIndex_[sector] >= 0 || !create) return mobileIndex_[sector];
    MobileRecord record;
    record.column = static_cast<uint16_t>(sector % columns_);
    record.row = static_cast<uint16_t>(sector / columns_);
    // Adding a record can move the whole vector, so a MobileRecord reference taken before a
    // creating call must not be used after it.
    mobile_.push_back(std::move(record));
    return mobileIndex_[sector] = static_cast<int32_t>(mobile_.size() - 1);
}

void GridManager::AddMobile(WOGroup* group, int sector, bool flight) {
    std::vector<int32_t>& side = SideList(group);
    // The position is asked for only when the group has members. A sector handed in by the caller
    // is taken as it is and must lie inside the grid.
    if (sector == kNoSector && group->Count() > 0) sector = SectorOf(group->Position());
    if (group->Count() == 0 || sector == kNoSector) {
        side[group->GroupNumber()] = -1;
        return;
    }
    // An earlier entry isn't looked for here: a group already filed has to be taken out of its old
    // record first, as Verify does, or it would be listed twice.
    MobileRecord& record = mobile_[MobileRecordFor(sector, true)];
    side[group->GroupNumber()] = sector;
    (flight ? record.flights : record.battleGroups).Append(group);
    UpdateGroupExtent(group);
}

void GridManager::AddFlight(WOGroup* flight, int sector) { AddMobile(flight, sector, true); }

void GridManager::AddBattleGroup(WOGroup* group, int sector) { AddMobile(group, sector, false); }

void GridManager::AddStatic(WOGroup* group, bool cluster) {
    if (group->Count() == 0) return;
    const WOPosition& p = group->Position();
    const int sector = SectorOf(p);
    // A static group off the map is reported and left out, so no query will find it. Mobile groups
    // in the same position are only marked -1, because Verify can file them once they come onto
    // the map.
    if (sector == kNoSector) {
        debug("ERROR: %s %d placed off map at %d,%d,%d\n", cluster ? "Cluster" : "Legion", group->GroupNumber(),
              p.x.Units(), p.y.Units(), p.z.Units());
        return;
    }
    if (staticIndex_[sector] < 0) {
        static_.emplace_back();
        staticIndex_[sector] = static_cast<int32_t>(static_.size() - 1);
    }
    StaticRecord& record = static_[staticIndex_[sector]];
    (cluster ? record.clusters : record.legions).Append(group);
    UpdateGroupExtent(group);
}

void GridManager::AddLegion(WOGroup* legion) { AddStatic(legion, false); }

void GridManager::AddCluster(WOGroup* cluster) { AddStatic(cluster, true); }

void GridManager::RemoveGroup(WOGroup* group) {
    const int kind = group->Kind();
    if (kind != WOGroup::kFlight && kind != WOGroup::kBattleGroup && kind != WOGroup::kLegion &&
        kind != WOGroup::kCluster)
        debugFatal("GridManager: Can't remove group of unknown type\n");
    const int sector = SectorOf(group->Position());
    if (kind == WOGroup::kFlight || kind == WOGroup::kBattleGroup) {
        // The note is cleared before the lists are searched, so RecordedSector answers -1 for the
        // group from here on.
        SideList(group)[group->GroupNumber()] = -1;
        if (sector == kNoSector) return;
        auto listOf = [&](MobileRecord& r) -> BlockList<WOGroup*, 5>& {
            return kind == WOGroup::kFlight ? r.flights : r.battleGroups;
        };
        // The sector under the group's present position is the likely place and is tried first.
        // The group may have moved since it was filed, so the other records are searched when it
        // isn't there. A record left empty stays until the next Verify.
        const int here = MobileRecordFor(sector, false);
        if (here >= 0 && RemoveFrom(listOf(mobile_[here]), group)) return;
        for (int i = static_cast<int>(mobile_.size()) - 1; i >= 0; --i)
            if (RemoveFrom(listOf(mobile_[i]), group)) return;
        return;
    }
    if (sector == kNoSector) return;
    auto listOf = [&](StaticRecord& r) -> BlockList<WOGroup*, 5>& {
        return kind == WOGroup::kCluster ? r.clusters : r.legions;
    };
    // The same two steps serve static groups, which have no side list to clear: first the sector
    // under the position, then the remaining records.
    const int here = staticIndex_[sector];
    if (here >= 0 && RemoveFrom(listOf(static_[here]), group)) return;
    for (int i = static_cast<int>(static_.size()) - 1; i >= 0; --i)
        if (RemoveFrom(listOf(static_[i]), group)) return;
}

void GridManager::DeleteMobileRecord(int record) {
    const MobileRecord& gone = mobile_[record];
    // The index entry has to be cleared first, because gone refers to the slot that the next line
    // may overwrite.
    mobileIndex_[gone.column + gone.row * columns_] = -1;
    // The last record fills the gap, so deletion doesn't shift the others. The moved record's
    // index entry still names its old place, and the caller must rebuild mobileIndex_ before using
    // it again, as Verify does.
    if (record != static_cast<int>(mobile_.size()) - 1) mobile_[record] = std::move(mobile_.back());
    mobile_.pop_back();
}

void GridManager::Verify(const GroupList& activeFlights, const GroupList& battleGroups) {
    if (sectorCount_ == 0) return;
    auto refile = [&](WOGroup* group, bool flight) {
        const int recorded = RecordedSector(group);
        int current = group->Count() > 0 ? SectorOf(group->Position()) : kNoSector;
        // Side lists hold -1 for no sector, so the answer is brought to the same form before
        // comparing. A group that stays off the map then counts as unmoved.
        if (current == kNoSector) current = -1;
        if (recorded == current) return;
        // A group recorded nowhere gives -1 here and skips the removal, going straight on to being
        // filed.
        const int record = MobileRecordFor(recorded, false);
        if (record >= 0) {
            if (flight) {
                if (!RemoveFrom(mobile_[record].flights, group)) {
                    const WOPosition& p = group->Position();
                    debug("WARNING: Flight %d|%d @ %d,%d,%d not in sector %d(%d,%d)\n", group->Side(),
                          group->GroupNumber(), p.x.Units(), p.y.Units(), p.z.Units(), recorded,
                          recorded % columns_, recorded / columns_);
                    // The record of the noted sector didn't hold the flight, so the others are
                    // searched; otherwise filing it below could leave it listed in two sectors.
                    for (int i = static_cast<int>(mobile_.size()) - 1; i >= 0; --i)
                        if (RemoveFrom(mobile_[i].flights, group)) break;
                }
            } else {
                RemoveFrom(mobile_[record].battleGroups, group);
            }
        }
        if (current < 0)
            SideList(group)[group->GroupNumber()] = -1;
        else
            AddMobile(group, current, flight);
    };
    for (WOGroup* flight : activeFlights)
        if (flight) refile(flight, true);
    for (WOGroup* group : battleGroups)
        if (group) refile(group, false);

    bool deleted = false;
    // Going from the back makes deleting during the loop work: the record moved into the gap comes
    // from a higher place that was already checked. Deleting record 2 of five moves record 4
    // there, which needs no second look.
    for (int i = static_cast<int>(mobile_.size()) - 1; i >= 0; --i) {
        if (mobile_[i].flights.Count() == 0 && mobile_[i].battleGroups.Count() == 0) {
            DeleteMobileRecord(i);
            deleted = true;
        }
    }
    if (deleted) {
        // Deletion has moved records about, so the whole index is written anew from the column and
        // row each record carries.
        std::fill(mobileIndex_.begin(), mobileIndex_.end(), -1);
        for (size_t i = 0; i < mobile_.size(); ++i)
            mobileIndex_[mobile_[i].column + mobile_[i].row * columns_] = static_cast<int32_t>(i);
    }
}

// ---- boxes and extents

GridManager::Box GridManager::GroupBox(const WOGroup* group) {
    Box box{};
    // The group must have at least one member, which the callers check. Bounds are 64-bit raw
    // values, so margins can be added later without overflow.
    const WOPosition& first = PositionOf(group->FirstMember());
    for (int a = 0; a < 3; ++a) box.min[a] = box.max[a] = Raw(first, a);
    for (int i = 1; i < group->Count(); ++i) {
        const WOPosition& p = PositionOf(group->Member(i));
        for (int a = 0; a < 3; ++a) {
            box.min[a] = std::min(box.min[a], Raw(p, a));
            box.max[a] = std::max(box.max[a], Raw(p, a));
        }
    }
    return box;
}

GridManager::Box GridManager::StaticBox(WOGroup* group) {
    const bool cluster = group->Kind() == WOGroup::kCluster;
    std::vector<uint16_t>& index = cluster ? clusterBoxIndex_ : legionBoxIndex_;
    std::vector<Box>& boxes = cluster ? clusterBoxes_ : legionBoxes_;
    const int number = group->GroupNumber();
    // A group numbered beyond what Build saw has no index entry and gets its box worked out on
    // every call.
    if (number >= static_cast<int>(index.size())) return GroupBox(group);
    if (index[number] == 0xFFFF) {
        index[number] = static_cast<uint16_t>(boxes.size());
        // The box is kept from its first use until Clear, so later changes among the members don't
        // show in it. That suits groups that stay put; flights and battle groups go through
        // GroupBox each time.
        boxes.push_back(GroupBox(group));
    }
    return boxes[index[number]];
}

// Keeps, for each category and axis, the farthest any filed group's members lay from the group's
// position. A group is filed only under its own position, so MakeBox widens queries by this much
// to reach groups whose centre lies outside the range but whose members lie within it.
void GridManager::UpdateGroupExtent(const WOGroup* group) {
    if (group->Count() < 2) return;
    const int category = FlagsOf(group->FirstMember()).CategoryBits();
    if (category >= kCategorySlots) return;
    const Box box = GroupBox(group);
    const WOPosition& first = group->Position();
    Vectort<Fint>& extent = groupExtents_[category];
    for (int a = 0; a < 3; ++a) {
        // With members from x 10 to 50 and the group's position at 20, the larger side counts: 30,
        // not half the width. The extent only grows until Clear resets it.
        const int64_t half = std::max(box.max[a] - Raw(first, a), Raw(first, a) - box.min[a]);
        if (half > extent[a].Raw()) extent[a] = Fint::FromRaw(static_cast<int32_t>(std::min<int64_t>(half, INT32_MAX)));
    }
}

// ---- queries

int32_t GridManager::LargestCategoryRadius(int categories) const {
    int32_t largest = 0;
    // Steps through the single-bit slots, the same indexes Build filled by category. The answer is
    // in whole units, and 0 if no asked category has a type.
    for (int bit = 1; bit < kCategorySlots; bit <<= 1)
        if (categories & bit) largest = std::max(largest, categoryRadii_[bit]);
    return largest;
}

bool GridManager::MakeBox(Box& box, const WOPosition& low, const WOPosition& high, int32_t margin,
                          int wideningCategories, const WOFlags* wideningMask, const char* queryName,
                          const WOPosition& position, int32_t range) {
    for (int a = 0; a < 3; ++a) {
        box.min[a] = Raw(low, a) - margin;
        box.max[a] = Raw(high, a) + margin;
    }
    // Widening applies without a mask, or with one whose subcategory and function are both
    // nonzero. Any other mask leaves the box at the plain margin.
    if (!wideningMask || (wideningMask->SubCategory() != 0 && wideningMask->Function() != 0)) {
        int64_t widen[3] = {};
        for (int bit = 1; bit < kCategorySlots; bit <<= 1) {
            if (!(wideningCategories & bit)) continue;
            for (int a = 0; a < 3; ++a) widen[a] = std::max<int64_t>(widen[a], groupExtents_[bit][a].Raw());
        }
        for (int a = 0; a < 3; ++a) {
            box.min[a] -= widen[a];
            box.max[a] += widen[a];
        }
    }
    // Heights are never clipped by the map's extent: only x and y decide
    // whether the box lies on the map.
    for (int a = 0; a < 3; ++a) box.min[a] = std::max<int64_t>(box.min[a], 0);
    // The upper bound is the last raw coordinate of the last column, one less than the start of
    // the column after it.
    box.max[0] = std::min<int64_t>(box.max[0], (int64_t{lastColumn_ + 1} << kSectorShift) - 1);
    box.max[1] = std::min<int64_t>(box.max[1], (int64_t{lastRow_ + 1} << kSectorShift) - 1);
    if (box.max[0] < kUnit || box.max[1] < kUnit || sectorCount_ == 0) {
        if (sectorCount_ == 0) return false;  // no mission built: nothing to find
        debug("WARNING: Entire test area off the map in %s!\n", queryName);
        // CheckCollisions is the caller whose name starts with C; its message gives both ends of
        // the path instead of a position.
        if (queryName[0] == 'C')
            debug(" - start (%d,%d,%d), end (%d,%d,%d), Collision Radius %d\n", low.x.Units(), low.y.Units(),
                  low.z.Units(), high.x.Units(), high.y.Units(), high.z.Units(), range);
        else
            debug(" - pos (%d,%d,%d), range %d\n", position.x.Units(), position.y.Units(), position.z.Units(), range);
        return false;
    }
    return true;
}

bool GridManager::Accept(const Query& query, WOGroup* group, bool isStatic) {
    if (group->Count() == 0) return false;
    // The first member speaks for the whole group here, so object queries still have to test each
    // member against their own mask.
    if (!Matches(FlagsOf(group->FirstMember()), query.mask)) return false;
    if (query.airborneOnly && group->IsOnGround()) return false;
    // A static group's box comes from the store, while a mobile group's is measured afresh because
    // its members move.
    if (query.useBoxes && !(isStatic ? StaticBox(group) : GroupBox(group)).Intersects(query.box)) return false;
    // This measures to the group's position, not to its members; a group with only an outlying
    // member in range fails it.
    if (query.exact && !group->Position().WithinRange(query.position, static_cast<float>(query.range))) return false;
    return true;
}

void GridManager::Collect(Query& query, std::vector<WOGroup*>& out) {
    const bool groupsNote = query.kinds != kAircraft && AsksForWeaponsOrEffects(query.mask);
    ForEachSector(query.box, [&](int sector) {
        const int mobile = mobileIndex_[sector];
        // Clusters, legions and battle groups are skipped where the query's floor is at or above
        // the sector's ceiling: a floor of 300 passes over a sector with ceiling 200 and searches
        // one with 350. Flights are tested outside this condition, as they aren't bound to the
        // terrain. With ceilingTest off, only flights are collected.
        if (query.ceilingTest && ceiling_[sector] > query.bottom) {
            if (const int s = staticIndex_[sector]; s >= 0) {
                StaticRecord& record = static_[s];
                if (query.kinds & kPassive)
                    for (WOGroup* g : record.clusters)
                        if (Accept(query, g, true)) out.push_back(g);
                if (query.kinds & kGround)
                    for (WOGroup* g : record.legions)
                        if (Accept(query, g, true)) out.push_back(g);
            }
            if (mobile >= 0 && (query.kinds & kNaval))
                for (WOGroup* g : mobile_[mobile].battleGroups)
                    if (Accept(query, g, false)) out.push_back(g);
        }
        if (mobile >= 0 && (query.kinds & kAircraft))
            for (WOGroup* g : mobile_[mobile].flights)
                if (Accept(query, g, false)) out.push_back(g);
        if (groupsNote) debug("Sector Grid Manager:: Weapons and effects don't come in groups!");
    });
}

const std::vector<WOGroup*>& GridManager::Run(Query& q, int wideningCategories, const WOFlags* wideningMask,
                                              const char* queryName, std::vector<WOGroup*>& out) {
    // Clearing before the box is tried means a query off the map returns an empty list rather than
    // the previous answer.
    out.clear();
    // The range comes in whole units and is turned into fixed point in 32 bits, so the product has
    // to fit an int32_t.
    if (MakeBox(q.box, q.position, q.position, q.range * static_cast<int32_t>(kUnit), wideningCategories, wideningMask,
                queryName, q.position, q.range))
        Collect(q, out);
    return out;
}

namespace {

// Whole units: the floor of the ceiling test, depth below the position.
int32_t Bottom(const WOPosition& position, int32_t depth) {
    // A height of 500 units is raw 128000; less a depth of 200 units, 51200, it gives 76800 and so
    // a floor of 300. The 64-bit sum can't overflow for a large depth.
    return static_cast<int32_t>((int64_t{position.z.Raw()} - int64_t{depth} * kUnit) >> 8);
}

}  // namespace

// The answer lives in groupResults_, which the other group queries and the object queries built on
// this one fill too. Calling any of them while walking the returned list would change it
// underfoot. Depth only lowers the floor of the ceiling test and doesn't enlarge the box.
const std::vector<WOGroup*>& GridManager::GroupsInRange(const WOPosition& position, int32_t range, int32_t depth,
                                                        bool useBoxes, const WOFlags* mask) {
    Query q{position, range};
    q.bottom = Bottom(position, depth);
    q.kinds = mask ? mask->CategoryBits() & (kPassive | kGround | kNaval | kAircraft) : kAllCategories;
    q.mask = mask;
    q.useBoxes = useBoxes;
    return Run(q, mask ? mask->CategoryBits() : kAllCategories, mask, "GroupsInRange", groupResults_);
}

const std::vector<WOGroup*>& GridManager::AirborneFlightsInRange(const WOPosition& position, int32_t range,
                                                                 bool useBoxes, bool exact) {
    Query q{position, range};
    // Without the ceiling test the sectors' ground-bound groups aren't looked at, and no floor
    // needs to be set.
    q.ceilingTest = false;
    q.kinds = kAircraft;
    q.useBoxes = useBoxes;
    q.exact = exact;
    q.airborneOnly = true;
    return Run(q, kAircraft, nullptr, "GroupsInRange", groupResults_);
}

const std::vector<WOGroup*>& GridManager::AllGroupsInRange(const WOPosition& position, int32_t range, bool useBoxes,
                                                           bool exact) {
    Query q{position, range};
    q.bottom = Bottom(position, range);
    q.kinds = kAllCategories;
    q.useBoxes = useBoxes;
    q.exact = exact;
    return Run(q, kGround | kPassive | kNaval, nullptr, "GroupsInRange", groupResults_);
}

const std::vector<WOGroup*>& GridManager::FlightsInRange(const WOPosition& position, int32_t range, bool exact,
                                                         const WOFlags* mask) {
    // Any category besides aircraft empties the answer, even if aircraft are asked for too; a mask
    // without category bits goes on to the search. The answer has its own vector, so it outlasts a
    // following GroupsInRange.
    if (mask && (mask->CategoryBits() & ~kAircraft) != 0) {
        flightResults_.clear();
        return flightResults_;
    }
    Query q{position, range};
    q.ceilingTest = false;
    q.kinds = kAircraft;
    q.mask = mask;
    q.exact = exact;
    return Run(q, kAircraft, mask, "FlightsInRange", flightResults_);
}

namespace {

// The mask object queries hand to GroupsInRange: the caller's categories,
// anything else.
WOFlags GroupMaskFor(const WOFlags* mask) {
    // The caller's subcategory and function aren't passed on, which is why the object queries test
    // every member again with the caller's own mask.
    return WOFlags::FromBytes(WOFlags::kLocal | WOFlags::kOnGround, 0x79,
                              static_cast<uint8_t>(mask ? mask->CategoryBits() : kObjectCategories), 0xFF);
}

void NoteWeaponsOrEffects(const WOFlags* mask) {
    if (AsksForWeaponsOrEffects(mask)) debug("Sector Grid Manager:: Can't do weapons or effects yet!");
}

}  // namespace

// `exact` also asks for the groups' boxes: a group whose box misses the
// query box has no member within the range, so the exact member test below
// loses nothing.
const std::vector<WorldObject*>& GridManager::ObjectsInRange(const WOPosition& position, int32_t range, bool exact,
                                                             const WOFlags* mask) {
    objectResults_.clear();
    NoteWeaponsOrEffects(mask);
    const WOFlags groupMask = GroupMaskFor(mask);
    const float reach = static_cast<float>(range);
    for (WOGroup* group : GroupsInRange(position, range, range, exact, &groupMask)) {
        for (int i = 0; i < group->Count(); ++i) {
            WorldObject* member = group->Member(i);
            if (!Matches(FlagsOf(member), mask)) continue;
            // Without exact, each matching member of a found group is returned, including those
            // that stand beyond the range.
            if (exact && !PositionOf(member).WithinRange(position, reach)) continue;
            objectResults_.push_back(member);
        }
    }
    return objectResults_;
}

const std::vector<int16_t>& GridManager::CountTypesInRange(const WOPosition& position, int32_t range, bool exact,
                                                           const WOFlags* mask) {
    const PropertyManager* properties = PropertyManager::Instance();
    // The vector is indexed by type number and starts at zero for each call. Without a property
    // manager it is empty, and the bounds test below then drops every member.
    typeCounts_.assign(properties ? properties->TypeCount() : 0, 0);
    NoteWeaponsOrEffects(mask);
    const WOFlags groupMask = GroupMaskFor(mask);
    const float reach = static_cast<float>(range);
    for (WOGroup* group : GroupsInRange(position, range, range, exact, &groupMask)) {
        for (int i = 0; i < group->Count(); ++i) {
            const WorldObject* member = group->Member(i);
            if (!Matches(FlagsOf(member), mask)) continue;
            if (exact && !PositionOf(member).WithinRange(position, reach)) continue;
            const int type = member->Type();
            if (type < static_cast<int>(typeCounts_.size())) ++typeCounts_[type];
        }
    }
    return typeCounts_;
}

WorldObject* GridManager::NearestObject(const WOPosition& position, int32_t range, const WOFlags* mask) {
    NoteWeaponsOrEffects(mask);
    const WOFlags groupMask = GroupMaskFor(mask);
    WorldObject* nearest = nullptr;
    // Starting one unit past the range lets a member at exactly the range still win. With range
    // 100, one at 100.5 is also accepted and one at 101 is not. On a tie the first one found
    // stays.
    float best = static_cast<float>(range) + 1.0f;
    for (WOGroup* group : GroupsInRange(position, range, range, true, &groupMask)) {
        for (int i = 0; i < group->Count(); ++i) {
            WorldObject* member = group->Member(i);
            if (!Matches(FlagsOf(member), mask)) continue;
            const float distance = position.Distance(PositionOf(member));
            if (distance < best) {
                best = distance;
                nearest = member;
            }
        }
    }
    return nearest;
}

// Works on segment_, which CheckCollisions must have set up for the current path, and leaves the
// best hit there, so hits are compared across all groups and sectors of one check.
void GridManager::TestMembers(WOGroup* group) {
    Segment& s = segment_;
    for (int i = 0; i < group->Count(); ++i) {
        WorldObject* member = group->Member(i);
        if (member == s.ignore || !Matches(FlagsOf(member), s.mask)) continue;
        const Vectort<float> d = PositionOf(member).ToFloat() - s.start;
        const float along = d.Dot(s.direction);
        // Holding the projection between 0 and the length makes a member behind the start or past
        // the end measure to that end point.
        const float t = std::clamp(along, 0.0f, s.length);
        // Squared distance of the member from the nearest point of the
        // segment: the whole path counts, not only its start.
        const float off = d.Dot(d) - 2.0f * t * along + t * t;
        const float reach = static_cast<float>(TypeRadius(member->Type())) + s.radius;
        if (off > reach * reach) continue;
        // Hits are ranked by whole units from the path's start. Members at 40.2 and 40.7 both
        // count as 40, and the one tested first stays.
        const int32_t distance = static_cast<int32_t>(std::sqrt(d.Dot(d)));
        if (distance < s.best) {
            s.best = distance;
            s.hit = member;
        }
    }
}

WorldObject* GridManager::CheckCollisions(const WOPosition& start, const WOPosition& end, int32_t collisionRadius,
                                          const WOFlags* mask, const WorldObject* ignore) {
    if (AsksForWeaponsOrEffects(mask)) debug("Sector Grid Manager:: Weapons and effects don't come in groups!");
    WOPosition low, high;
    // The path may run either way along each axis, so its ends are sorted axis by axis to give the
    // box proper low and high corners.
    for (int a = 0; a < 3; ++a) {
        low[a] = Fint::FromRaw(std::min(start[a].Raw(), end[a].Raw()));
        high[a] = Fint::FromRaw(std::max(start[a].Raw(), end[a].Raw()));
    }
    Query q;
    q.mask = mask;
    q.useBoxes = true;
    // A member is hit when its own radius reaches the path, so the box
    // reaches as far as the largest radius of the categories asked for.
    const int kinds = mask ? mask->CategoryBits() : kAllCategories;
    const int64_t reach = LargestCategoryRadius(kinds);
    // The collision radius is already fixed point, while reach is in whole units. A radius of 512
    // and a reach of 30 give 512 + 7680 = 8192, or 32 units. The sum is capped rather than
    // wrapped.
    const int32_t margin = static_cast<int32_t>(std::min<int64_t>(collisionRadius + reach * kUnit, INT32_MAX));
    if (!MakeBox(q.box, low, high, margin, kinds, mask, "CheckCollisions", start, collisionRadius >> 8)) {
        return nullptr;
    }
    Segment& s = segment_;
    s.start = start.ToFloat();
    const Vectort<float> path = end.ToFloat() - s.start;
    s.length = path.Length();
    s.direction = path.Normalized();
    s.radius = static_cast<float>(collisionRadius) / static_cast<float>(kUnit);
    s.mask = mask;
    s.ignore = ignore;
    // Starting at the largest value lets the first member touched become the hit; the old hit must
    // be cleared too, or a check without contact would return the previous one.
    s.best = INT32_MAX;
    s.hit = nullptr;

    const int32_t bottom = static_cast<int32_t>(q.box.min[2] >> 8);
    ForEachSector(q.box, [&](int sector) {
        // The floor is the bottom of the widened box in whole units, so static groups are passed
        // over where the path runs well above the sector. Battle groups are not held to this test
        // here, unlike in Collect.
        if (const int st = staticIndex_[sector]; st >= 0 && ceiling_[sector] > bottom) {
            StaticRecord& record = static_[st];
            if (kinds & kPassive)
                for (WOGroup* g : record.clusters)
                    if (Accept(q, g, true)) TestMembers(g);
            if (kinds & kGround)
                for (WOGroup* g : record.legions)
                    if (Accept(q, g, true)) TestMembers(g);
        }
        if (const int m = mobileIndex_[sector]; m >= 0) {
            MobileRecord& record = mobile_[m];
            if (kinds & kAircraft)
                for (WOGroup* g : record.flights)
                    if (Accept(q, g, false)) TestMembers(g);
            if (kinds & kNaval)
                for (WOGroup* g : record.battleGroups)
                    if (Accept(q, g, false)) TestMembers(g);
        }
    });
    return s.hit;
}

// The type's radius is turned into the fixed point CheckCollisions expects. The object is passed
// as the one to ignore, since it sits at the start of the path and would otherwise be its own
// nearest hit.
WorldObject* GridManager::CollisionsFromObject(const WorldObject* object, const WOPosition& end, const WOFlags* mask) {
    return CheckCollisions(object->Position(), end, TypeRadius(object->Type()) * static_cast<int32_t>(kUnit), mask,
                           object);
}

// Distances count from start, so the answer is the obstacle nearest to that point, not to the
// object, which is itself ignored.
WorldObject* GridManager::CollisionsToObject(const WorldObject* object, const WOPosition& start, const WOFlags* mask) {
    return CheckCollisions(start, object->Position(), TypeRadius(object->Type()) * static_cast<int32_t>(kUnit), mask,
                           object);
}

// The reach adds the object's radius to the largest of the categories asked for, not to each
// member's own. With 10 and 50, a member of radius 5 standing 40 away is returned too, so callers
// get candidates. The object itself is not left out if its group is filed and it matches the mask.
const std::vector<WorldObject*>& GridManager::ObjectsTouching(const WorldObject* object, const WOFlags* mask) {
    const int32_t reach =
        LargestCategoryRadius(mask ? mask->CategoryBits() : kObjectCategories) + TypeRadius(object->Type());
    return ObjectsInRange(object->Position(), reach, true, mask);
}
