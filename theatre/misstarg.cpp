/*
 * Keeps the targets of missions: builds them from live groups or by class type, numbers and sorts
 * them, and saves and loads them as tagged records. Save writes the base fields first and then the
 * class's own, while Load takes one tag at a time and hands what it does not know to its parent
 * class, down to MissionTarget. A group is stored by identifier and looked up again through
 * Groups(), so a theatre must be set with BeginLoad or SetGroups before group tags are read. The
 * numbering and the theatre pointers are file-wide state shared by all targets.
 */
#include "theatre/misstarg.h"

#include <algorithm>

#include "outside/corekit/corekit.h"
#include "theatre/campdata.h"
#include "theatre/gndgroup.h"
#include "theatre/stdbgrp.h"
#include "theatre/theatre.h"

namespace {

// Declared ahead because each scope object takes its init function, and each init function refers
// back to its scope.
void InitRoot();
void InitSearch();
void InitLand();
void InitAir();
void InitIdentified();
void InitSea();
void InitPatrol();
void InitPoint();

// The last number follows the depth in the parent chain set up below: 1 for the root, 2 for its
// children, 3 for their children.
TagScope g_root("Mission Target", InitRoot, 1);
TagScope g_search("Search Target", InitSearch, 2);
TagScope g_land("Land Target", InitLand, 2);
TagScope g_air("Air Target", InitAir, 2);
TagScope g_identified("Air Target", InitIdentified, 3);
TagScope g_sea("Sea Target", InitSea, 2);
TagScope g_patrol("Sea Patrol Target", InitPatrol, 3);
TagScope g_point("Point Target", InitPoint, 2);

void InitRoot() {
    // The base owns tags 8 to 13, and subclasses number theirs from 14, so 14 and 15 mean
    // different things in different classes. Tag 13 is declared here, but the subclasses that use
    // it read and write it, as each has its own valid range.
    DefineScope(g_root, nullptr,
                {{8, "Value"}, {9, "Damage Capacity"}, {10, "Points"}, {11, "Number"}, {12, "Mission"}, {13, "Zone"}});
}
void InitSearch() { DefineScope(g_search, &g_root, {{14, "Flags"}, {15, "Theatre Zone"}}); }
void InitLand() { DefineScope(g_land, &g_root, {{14, "Group"}}); }
// AirTarget neither writes nor reads tag 14; its subclass uses 15.
void InitAir() { DefineScope(g_air, &g_root, {{14, "Unused"}}); }
void InitIdentified() { DefineScope(g_identified, &g_air, {{15, "Target Id"}}); }
void InitSea() { DefineScope(g_sea, &g_root, {{14, "Group"}}); }
void InitPatrol() { DefineScope(g_patrol, &g_sea, {{15, "Patrol Zone"}}); }
void InitPoint() { DefineScope(g_point, &g_root, {{14, "Position"}}); }

int g_numberBase = 0;
int g_counter = 0;
// Set only between BeginLoad and EndLoad, and takes precedence over g_groups during that time.
const Theatre* g_loadGroups = nullptr;
const Theatre* g_groups = nullptr;

// An exclusive upper bound one above the largest 16-bit value, so with it only the lower bound can
// reject a zone.
constexpr int kAnyZone = 65536;

}  // namespace

TagScope& MissionTarget::Scope() { return g_root; }
TagScope& SearchTarget::Scope() { return g_search; }
TagScope& LandTarget::Scope() { return g_land; }
TagScope& AirTarget::Scope() { return g_air; }
TagScope& IdentifiedAirTarget::Scope() { return g_identified; }
TagScope& SeaTarget::Scope() { return g_sea; }
TagScope& SeaPatrolTarget::Scope() { return g_patrol; }
TagScope& PointTarget::Scope() { return g_point; }

// ---- the family ----------------------------------------------------------

MissionTarget* MissionTarget::Make(int classType) {
    // An unknown class type gives null, which the caller must check for. The object returned is
    // the caller's to delete.
    switch (classType) {
        case kClassLand: return new LandTarget;
        case kClassAir: return new AirTarget;
        case kClassSea: return new SeaTarget;
        case kClassPoint: return new PointTarget;
        case kClassIdentifiedAir: return new IdentifiedAirTarget;
        case kClassSeaPatrol: return new SeaPatrolTarget;
        case kClassSearch: return new SearchTarget;
        default: return nullptr;
    }
}

void MissionTarget::SetNumberBase(int base) { g_numberBase = base; }
// Clears the base too, so SetNumberBase has to be called after this, not before.
void MissionTarget::ResetNumbering() { g_numberBase = g_counter = 0; }
// The number includes the base but the returned count does not: with base 100 after a reset, the
// first target gets 100 and the call returns 1, the next gets 101 and returns 2. Numbers wrap at
// 16 bits.
int MissionTarget::AssignNumber(MissionTarget& target) {
    target.number_ = static_cast<uint16_t>(g_counter + g_numberBase);
    return ++g_counter;
}

// Equal values give 1 whichever way round they are passed, so a tie is never reported as 0.
// SortByValue does not go through this function.
int MissionTarget::CompareByValue(const MissionTarget* a, const MissionTarget* b) {
    return b->value_ > a->value_ ? -1 : 1;
}

// Lowest value first; targets of equal value keep their order.
void MissionTarget::SortByValue(std::vector<MissionTarget*>& targets) {
    std::stable_sort(targets.begin(), targets.end(),
                     [](const MissionTarget* a, const MissionTarget* b) { return a->value_ < b->value_; });
}

void MissionTarget::BeginLoad(const Theatre* groups, int side) {
    (void)side;
    // Only the pointer is kept, so the theatre must stay alive until EndLoad.
    g_loadGroups = groups;
}
void MissionTarget::EndLoad() { g_loadGroups = nullptr; }
void MissionTarget::SetGroups(const Theatre* groups) { g_groups = groups; }
const Theatre* MissionTarget::Groups() { return g_loadGroups ? g_loadGroups : g_groups; }

// The zone is left to the subclasses, which write it under their own tag through PutZone.
void MissionTarget::Save(Fieldbook& file) const {
    file.PutTag(8);
    file.PutFloat(value_);
    file.PutTag(11);
    file.PutUInt16(number_);
    file.PutTag(10);
    file.PutUInt16(points_);
    file.PutTag(9);
    file.PutUInt32(damageCapacity_);
    file.PutTag(12);
    file.PutByte(static_cast<uint8_t>(missionType_));
}

void MissionTarget::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 8: value_ = file.GetFloat(); break;
        case 9: damageCapacity_ = file.GetUInt32(); break;
        case 10: points_ = file.GetUInt16(); break;
        case 11: number_ = file.GetUInt16(); break;
        case 12: missionType_ = file.GetByte(); break;
        default: file.UnhandledTag(tag, "Mission Target");
    }
}

void MissionTarget::PutZone(Fieldbook& file, int tag) const {
    // A negative id means no zone, and then the tag is left out altogether.
    if (zoneId_ < 0) return;
    file.PutTag(tag);
    file.PutUInt16(static_cast<uint16_t>(zoneId_));
}

void MissionTarget::GetZone(Fieldbook& file, int first, int end, const char* what) {
    // The value is read before it is judged, so a rejected zone still leaves the file at the next
    // tag. The range includes first and excludes end.
    const int id = file.GetUInt16();
    if (id < first || id >= end) {
        debug("WARNING: %s: %s %d is out of range; the target has no zone", file.FileName(), what, id);
        zoneId_ = -1;
        return;
    }
    zoneId_ = id;
}

// ---- search --------------------------------------------------------------

SearchTarget::SearchTarget(int zoneId, uint8_t category_, uint8_t subcategory_, uint8_t function_, int points,
                           uint32_t capacity)
    : category(category_), subcategory(subcategory_), function(static_cast<uint8_t>(function_ & 7)) {
    zoneId_ = zoneId;
    points_ = static_cast<uint16_t>(points);
    damageCapacity_ = capacity;
}

bool SearchTarget::Matches(WOID id) const {
    const Theatre* groups = Groups();
    const GroupRef group = groups ? groups->FindGroup(id) : GroupRef();
    if (!group) return false;
    // An identifier for a whole group is judged by the group's first member, any other by the
    // member it names.
    const WOFlags kind = id.Member() == WOID::kGroupMember
                             ? CampaignData::Type(group.MemberType(0)).flags
                             : CampaignData::Type(group.MemberType(id.Member())).flags;
    // Each bit set in the kind must also be set in the target's mask, and a field with no bits set
    // passes. With a category mask of binary 011, a kind of 001 matches and 100 does not. Only the
    // low three function bits count.
    return (kind.CategoryBits() & ~category) == 0 && (kind.SubCategory() & ~subcategory) == 0 &&
           (kind.Function() & ~function & 7) == 0;
}

void SearchTarget::Save(Fieldbook& file) const {
    MissionTarget::Save(file);
    file.PutTag(14);
    file.PutByte(category);
    file.PutByte(subcategory);
    file.PutByte(static_cast<uint8_t>(function & 7));
    PutZone(file, 15);
}

void SearchTarget::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 14:
            // The three bytes follow each other under one tag, so this order must stay the same as
            // in Save.
            category = file.GetByte();
            subcategory = file.GetByte();
            function = static_cast<uint8_t>(file.GetByte() & 7);
            break;
        case 15: GetZone(file, 0, kAnyZone, "search zone"); break;
        default: MissionTarget::Load(file, tag);
    }
}

// ---- land and sea --------------------------------------------------------

bool GroupTarget::SameGroup(WOID id) const {
    // The member part is not compared, so an identifier naming one member matches its whole group.
    return id.GroupType() == groupId_.GroupType() && id.GroupNumber() == groupId_.GroupNumber();
}

void GroupTarget::PutGroup(Fieldbook& file) const {
    // Goes by the stored identifier, not the group pointer, so a group that could not be found on
    // loading is still written back.
    if (groupId_.IsNull()) return;
    file.PutTag(14);
    PutIdList(file, groupId_);
}

// The zone of a land target is its node number. Points and damage capacity are taken once, here;
// CalculatePoints asks the group afresh.
LandTarget::LandTarget(int nodeNumber, GroundGroup* group, float value, int missionType)
    : GroupTarget(value, missionType), group_(group) {
    zoneId_ = nodeNumber;
    if (group) {
        groupId_ = group->Id();
        points_ = static_cast<uint16_t>(group->LiveValue());
        damageCapacity_ = static_cast<uint32_t>(group->TotalHitPoints());
    }
}

WOPosition LandTarget::Position() const { return group_ ? group_->Position() : WOPosition::Zero; }
const char* LandTarget::Name() const { return group_ ? group_->Name() : ""; }
int LandTarget::CalculatePoints() const { return group_ ? group_->LiveValue() : 0; }
// Null when no group was resolved, even if groupId_ still holds the loaded identifier.
WOID LandTarget::TargetId() const { return group_ ? group_->Id() : WOID::Null(); }

void LandTarget::Save(Fieldbook& file) const {
    MissionTarget::Save(file);
    PutGroup(file);
    PutZone(file, 13);
}

void LandTarget::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 13: GetZone(file, 0, GroundGroup::kMaxNodes, "land target node"); break;
        case 14: {
            groupId_ = GetIdList(file);
            group_ = nullptr;
            const int type = groupId_.GroupType();
            if (type != CampaignGroup::kPlaced && type != CampaignGroup::kStatic) {
                debug("WARNING: %s: land target group of type %d is not a ground group; the target has none",
                      file.FileName(), type);
                // Clearing the identifier as well keeps the rejected group from being written by
                // the next Save.
                groupId_ = WOID::Null();
                break;
            }
            // Without a theatre, or when the group is not in it, group_ is null while the
            // identifier stays.
            if (const Theatre* groups = Groups()) group_ = groups->FindGroundGroup(groupId_);
            break;
        }
        default: MissionTarget::Load(file, tag);
    }
}

SeaTarget::SeaTarget(int zoneId, StdBattleGroup* group, float value, int missionType)
    : GroupTarget(value, missionType), group_(group) {
    zoneId_ = zoneId;
    if (group) {
        groupId_ = group->Id();
        points_ = static_cast<uint16_t>(group->LiveValue());
        damageCapacity_ = static_cast<uint32_t>(group->TotalHitPoints());
    }
}

const char* SeaTarget::Name() const { return group_ ? group_->Name() : ""; }
// Unlike a land target, which gives 0, a sea target without a group is worth 1.
int SeaTarget::CalculatePoints() const { return group_ ? group_->LiveValue() : 1; }
WOID SeaTarget::TargetId() const { return group_ ? group_->Id() : WOID::Null(); }

// A target without a battle group writes no group.
void SeaTarget::Save(Fieldbook& file) const {
    MissionTarget::Save(file);
    // The zone goes before the group here and after it in LandTarget; Load accepts either order
    // because it handles each tag by itself.
    PutZone(file, 13);
    PutGroup(file);
}

void SeaTarget::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 13: GetZone(file, kFirstSeaZone, kAnyZone, "sea zone"); break;
        case 14: {
            groupId_ = GetIdList(file);
            group_ = nullptr;
            if (const Theatre* groups = Groups()) group_ = groups->FindBattleGroup(groupId_);
            break;
        }
        default: MissionTarget::Load(file, tag);
    }
}

void SeaPatrolTarget::AddPatrolZone(int zoneId) {
    // A full list drops the new zone with a warning and keeps the ones it has. Repeated zones are
    // not filtered out.
    if (patrolZones_.Count() >= blocklistdetail::kMaxCapacity) {
        debug("WARNING: a sea patrol holds at most %d zones; zone %d is skipped", blocklistdetail::kMaxCapacity, zoneId);
        return;
    }
    patrolZones_.Append(zoneId);
}

void SeaPatrolTarget::Save(Fieldbook& file) const {
    SeaTarget::Save(file);
    // Each zone gets a tag of its own, and Load appends one zone per tag, so the list comes back
    // in the same order.
    for (int zone : patrolZones_) {
        file.PutTag(15);
        file.PutUInt16(static_cast<uint16_t>(zone));
    }
}

void SeaPatrolTarget::Load(Fieldbook& file, Tag& tag) {
    if (tag.Number() != 15) {
        SeaTarget::Load(file, tag);
        return;
    }
    const int id = file.GetUInt16();
    // The value has already been read, so skipping a bad zone does not disturb the tags after it.
    if (id < kFirstSeaZone) {
        debug("WARNING: %s: patrol zone %d is not a sea zone; it is skipped", file.FileName(), id);
        return;
    }
    AddPatrolZone(id);
}

// ---- air and point -------------------------------------------------------

void AirTarget::Save(Fieldbook& file) const {
    MissionTarget::Save(file);
    PutZone(file, 13);
}

void AirTarget::Load(Fieldbook& file, Tag& tag) {
    if (tag.Number() == 13)
        GetZone(file, 0, kAnyZone, "air zone");
    else
        MissionTarget::Load(file, tag);
}

void IdentifiedAirTarget::Save(Fieldbook& file) const {
    AirTarget::Save(file);
    // Written even when the identifier is null, unlike the group of a land or sea target.
    file.PutTag(15);
    PutIdList(file, targetId_);
}

void IdentifiedAirTarget::Load(Fieldbook& file, Tag& tag) {
    if (tag.Number() == 15)
        targetId_ = GetIdList(file);
    else
        AirTarget::Load(file, tag);
}

PointTarget::PointTarget(const WOPosition& at, float value, int missionType, int zoneId)
    : MissionTarget(value, missionType), position_(at) {
    zoneId_ = zoneId;
}

int PointTarget::CalculatePoints() const {
    debug("WARNING: Calculate Target Points not implemented for PointTarget, returning 1\n");
    return 1;
}

void PointTarget::Save(Fieldbook& file) const {
    MissionTarget::Save(file);
    // The position is always written, while the zone after it appears only when there is one.
    file.PutTag(14);
    PutPositionWhole(file, position_);
    PutZone(file, 13);
}

void PointTarget::Load(Fieldbook& file, Tag& tag) {
    switch (tag.Number()) {
        case 13: GetZone(file, 0, kAnyZone, "point zone"); break;
        case 14: position_ = GetPositionWhole(file); break;
        default: MissionTarget::Load(file, tag);
    }
}
