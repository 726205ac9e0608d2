/*
 * Keeps the theatre's groups in numbered lists and turns a group's identifier back into the group.
 * Adding goes through Place, which picks or checks the slot; a new group then gets an identifier
 * built from that slot, and lookups follow the identifier's side and number back to it. A listed
 * group must therefore never change slot, so removal leaves a null behind instead of moving the
 * others. Flights, placed groups, static groups and strike packages still listed are deleted on
 * clearing, while battle groups are only forgotten.
 */
#include "theatre/theatre.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "outside/corekit/corekit.h"
#include "theatre/ato.h"
#include "theatre/gndgroup.h"
#include "theatre/stdbgrp.h"
#include "world/strike.h"

namespace {

// Guards the per-side arrays, which have eight lists: sides 0 to 7 pass.
bool ValidSide(int side) { return side >= 0 && side < Theatre::kSides; }

// Null both for a number outside the list and for an empty slot, so callers need one test only.
template <class T, int G>
T* Entry(const BlockList<T*, G>& list, int n) {
    return n >= 0 && n < list.Count() ? list[n] : nullptr;
}

// The list's slot for a group: a new number at the end, or the stored one.
// -1 (logged) when the number is taken or beyond what an identifier holds.
template <class T, int G>
int Place(BlockList<T*, G>& list, T* group, bool newId, int stored, const char* what) {
    const int n = newId ? list.Count() : stored;
    // Number 32767 is still accepted; once the count has reached 32768, new groups are refused.
    if (n > Theatre::kMaxGroupNumber) {
        debug("WARNING: %s number %d is beyond the theatre's lists; the group is not added", what, n);
        return -1;
    }
    // Only a stored number can meet a taken slot, since a new one lies just past the end. A null
    // slot inside the list counts as free, so a stored group can fill a gap.
    if (n < list.Count() && list[n]) {
        debug("WARNING: %s number %d is taken; the group is not added", what, n);
        return -1;
    }
    list.SetAt(n, group);
    return n;
}

template <class T, int G>
void Remove(BlockList<T*, G>& list, int n) {
    const int c = list.Count();
    if (n < 0 || n >= c) return;
    // Emptying a middle slot keeps the later groups' numbers valid. With three slots, removing
    // number 1 leaves the count at 3 and the next new group gets 3; removing number 2 drops the
    // count to 2, and the next new group gets 2 again.
    if (n != c - 1)
        list[n] = nullptr;
    else
        list.RemoveAtSwap(n);  // the last slot: the count drops (a list of one is freed)
}

template <class T, int G>
void DeleteAll(BlockList<T*, G>& list) {
    // Null slots need no test, as deleting null does nothing. The list is cleared afterwards so
    // that no dangling pointers stay in it.
    for (T* group : list) delete group;
    list.Clear();
}

void NewId(CampaignGroup& group, int type, int side, int n) {
    WOID id;
    id.Set(type, side, n, WOID::kGroupMember);
    group.SetId(id);
}

}  // namespace

// ---- GroupRef ------------------------------------------------------------

int GroupRef::GroupType() const { return group_ ? group_->GroupType() : battle_ ? CampaignGroup::kBattle : 0; }
// In these operations a reference holding neither pointer answers with a neutral value: the null
// identifier, no members, kNoType, an empty name or 0.
WOID GroupRef::Id() const { return group_ ? group_->Id() : battle_ ? battle_->Id() : WOID::Null(); }
int GroupRef::NumMembers() const { return group_ ? group_->NumMembers() : battle_ ? battle_->NumMembers() : 0; }
int GroupRef::MemberType(int member) const {
    return group_ ? group_->MemberType(member) : battle_ ? battle_->MemberType(member) : PersistentCampaignObject::kNoType;
}
const char* GroupRef::Name() const { return group_ ? group_->Name() : battle_ ? battle_->Name() : ""; }
int GroupRef::LiveValue() const { return group_ ? group_->LiveValue() : battle_ ? battle_->LiveValue() : 0; }
int GroupRef::TotalHitPoints() const {
    return group_ ? group_->TotalHitPoints() : battle_ ? battle_->TotalHitPoints() : 0;
}

// ---- adding --------------------------------------------------------------

Theatre::~Theatre() { Clear(); }

bool Theatre::AddFlight(AirTaskingOrderElement* element, bool newId, int side, bool sideIndependent) {
    if (!element || !ValidSide(side)) return false;
    // The identifier keeps the real side even when the flight goes to list 4. A side-independent
    // flight of side 1, added when that list has six slots, gets side 1, number 6 and the flag,
    // and FindFlight then reads slot 6 of list 4. For a stored identifier the argument must agree
    // with its flag, or the lookup goes to another list.
    const int list = sideIndependent ? kSideIndependentList : side;
    const int n = Place(flights_[list], element, newId, element->Id().GroupNumber(), "flight");
    if (n < 0) return false;
    if (newId) {
        NewId(*element, CampaignGroup::kFlight, side, n);
        WOID id = element->Id();
        id.SetSideIndependent(sideIndependent);
        element->SetId(id);
    }
    // Tracing runs when the environment variable H2H is set, whatever its value. The first line
    // prints the list number, which is 4 for a side-independent flight, and the later side line
    // prints the side from the identifier.
    if (std::getenv("H2H")) {
        const WOID id = element->Id();
        debug("Added ATO to side %d, id is %d\n", list, static_cast<int>(id.Word()));
        debug("H2H: Id - GroupType %d\n", id.GroupType());
        debug("H2H: Id - GroupId %d\n", id.GroupNumber());
        debug("H2H: Id - MemberIndex %d\n", id.Member());
        debug("H2H: Id - Side %d\n", id.Side());
        debug("H2H: Id - IsGroup %d\n", id.Member() == WOID::kGroupMember ? 1 : 0);
        debug("H2H: Id - IsSideIndependent %d\n", id.SideIndependent() ? 1 : 0);
    }
    return true;
}

bool Theatre::AddPlacedGroup(PlacedGroup* group, bool newId, int side) {
    if (!group || !ValidSide(side)) return false;
    const int n = Place(placed_[side], group, newId, group->Id().GroupNumber(), "placed group");
    if (n < 0) return false;
    if (newId) NewId(*group, CampaignGroup::kPlaced, side, n);
    return true;
}

bool Theatre::AddBattleGroup(StdBattleGroup* group, bool newId, int side) {
    if (!group || !ValidSide(side)) return false;
    const int n = Place(battle_[side], group, newId, group->Id().GroupNumber(), "battle group");
    if (n < 0) return false;
    // Built here and not through NewId, because a battle group record is not a CampaignGroup.
    if (newId) {
        WOID id;
        id.Set(CampaignGroup::kBattle, side, n, WOID::kGroupMember);
        group->SetId(id);
    }
    return true;
}

bool Theatre::AddStaticGroup(StaticGroup* group, bool newId) {
    if (!group) return false;
    const int n = Place(staticGroups_, group, newId, group->Id().GroupNumber(), "static group");
    if (n < 0) return false;
    // Static groups share one list, so the side in the identifier does not choose a slot. A new
    // one starts with side 7.
    if (newId) NewId(*group, CampaignGroup::kStatic, kUnsided, n);
    return true;
}

bool Theatre::AddStrikePackage(StrikePackage* package, bool newId) {
    if (!package) return false;
    const int n = Place(strikePackages_, package, newId, package->Id().GroupNumber(), "strike package");
    if (n < 0) return false;
    if (newId) package->SetId(n);
    return true;
}

// ---- finding -------------------------------------------------------------

GroupRef Theatre::FindGroup(WOID id) const {
    // A find that yields null gives an empty GroupRef, which tests false just like an unknown
    // group type.
    switch (id.GroupType()) {
        case CampaignGroup::kFlight: return GroupRef(static_cast<CampaignGroup*>(FindFlight(id)));
        case CampaignGroup::kPlaced: return GroupRef(static_cast<CampaignGroup*>(FindPlacedGroup(id)));
        case CampaignGroup::kStatic: return GroupRef(static_cast<CampaignGroup*>(FindStaticGroup(id)));
        case CampaignGroup::kBattle: return GroupRef(FindBattleGroup(id));
        default: return GroupRef();
    }
}

GroundGroup* Theatre::FindGroundGroup(WOID id) const {
    switch (id.GroupType()) {
        case CampaignGroup::kPlaced: return FindPlacedGroup(id);
        case CampaignGroup::kStatic: return FindStaticGroup(id);
        default: debugFatal("Unrecognised collection type");
    }
}

AirTaskingOrderElement* Theatre::FindFlight(WOID id) const {
    if (!ValidSide(id.Side())) return nullptr;
    return Entry(flights_[id.SideIndependent() ? kSideIndependentList : id.Side()], id.GroupNumber());
}

PlacedGroup* Theatre::FindPlacedGroup(WOID id) const {
    return ValidSide(id.Side()) ? Entry(placed_[id.Side()], id.GroupNumber()) : nullptr;
}

StdBattleGroup* Theatre::FindBattleGroup(WOID id) const {
    return ValidSide(id.Side()) ? Entry(battle_[id.Side()], id.GroupNumber()) : nullptr;
}

// The identifier's side is not looked at, so the group is found whatever side it carries.
StaticGroup* Theatre::FindStaticGroup(WOID id) const { return Entry(staticGroups_, id.GroupNumber()); }

// Takes the list directly, so side 4 also reaches the side-independent flights of other sides.
AirTaskingOrderElement* Theatre::FlightAt(int side, int n) const {
    return ValidSide(side) ? Entry(flights_[side], n) : nullptr;
}
PlacedGroup* Theatre::PlacedGroupAt(int side, int n) const { return ValidSide(side) ? Entry(placed_[side], n) : nullptr; }
StdBattleGroup* Theatre::BattleGroupAt(int side, int n) const {
    return ValidSide(side) ? Entry(battle_[side], n) : nullptr;
}
StaticGroup* Theatre::StaticGroupAt(int n) const { return Entry(staticGroups_, n); }
StrikePackage* Theatre::StrikePackageAt(int n) const { return Entry(strikePackages_, n); }

// These counts are list lengths and include null slots. A loop up to the count must test each
// entry it fetches for null.
int Theatre::FlightCount(int side) const { return ValidSide(side) ? flights_[side].Count() : 0; }
int Theatre::PlacedGroupCount(int side) const { return ValidSide(side) ? placed_[side].Count() : 0; }
int Theatre::BattleGroupCount(int side) const { return ValidSide(side) ? battle_[side].Count() : 0; }

// ---- removing and changing -----------------------------------------------

// A side-independent flight sits in list 4, where FindFlight looks for it.
void Theatre::RemoveFlight(WOID id) {
    if (!ValidSide(id.Side())) return;
    Remove(flights_[id.SideIndependent() ? kSideIndependentList : id.Side()], id.GroupNumber());
}

void Theatre::RemovePlacedGroup(WOID id) {
    if (ValidSide(id.Side())) Remove(placed_[id.Side()], id.GroupNumber());
}

void Theatre::RemoveStrikePackage(WOID id) { Remove(strikePackages_, id.GroupNumber()); }

// The old flight is not deleted and the new one's identifier is left alone, so the caller sees to
// both. A null element empties the slot without shortening the list.
bool Theatre::ReplaceFlight(WOID id, AirTaskingOrderElement* element) {
    if (!ValidSide(id.Side())) return false;
    auto& list = flights_[id.SideIndependent() ? kSideIndependentList : id.Side()];
    if (id.GroupNumber() >= list.Count()) return false;
    list[id.GroupNumber()] = element;
    return true;
}

// A bad side gives a census of zeros. Flights are counted by list, so side 4 includes the
// side-independent ones, while static groups are counted by the side in their identifiers.
Theatre::Census Theatre::SideCensus(int side) const {
    Census census;
    if (!ValidSide(side)) return census;
    std::vector<const Squadron*> squadrons;
    for (const AirTaskingOrderElement* flight : flights_[side]) {
        if (!flight) continue;
        ++census.flights;
        census.aircraft += flight->Assigned();
        if (flight->Target()) ++census.targets;
        const Squadron* squadron = flight->GetSquadron();
        // Each squadron counts once: three flights, two of them from the same squadron, give 2.
        if (squadron && std::find(squadrons.begin(), squadrons.end(), squadron) == squadrons.end())
            squadrons.push_back(squadron);
    }
    census.squadrons = static_cast<int>(squadrons.size());
    for (const PlacedGroup* group : placed_[side]) census.placed += group != nullptr;
    for (const StdBattleGroup* group : battle_[side]) census.battle += group != nullptr;
    for (const StaticGroup* group : staticGroups_) census.statics += group && group->Id().Side() == side;
    return census;
}

void Theatre::ChangeOwner(int from, int to) {
    // Going through all eight lists covers the side-independent flights too, as they sit in list
    // 4. Static groups are not touched.
    for (int side = 0; side < kSides; ++side) {
        for (AirTaskingOrderElement* flight : flights_[side]) {
            if (!flight) continue;
            // A flight without lineouts is the computer's throughout: its
            // lineouts say so once they exist.
            if (from == AircraftLineout::kLocalAI) flight->DefineLineout(0);
            flight->ReplaceLineoutOwner(from, to);
        }
        for (PlacedGroup* group : placed_[side])
            if (group && group->Owner() == from) group->SetOwner(static_cast<uint8_t>(to));
        for (StdBattleGroup* group : battle_[side])
            if (group && group->owner == from) group->owner = static_cast<uint8_t>(to);
    }
}

void Theatre::SetStaticGroups(StaticGroup* const* groups, int count) {
    // Groups listed before are dropped without being deleted. Each given group returns to the slot
    // of its stored number, so gaps can appear, and a second group with the same number is logged
    // and left out.
    staticGroups_.Clear();
    for (int i = 0; i < count; ++i)
        if (groups[i]) AddStaticGroup(groups[i], false);
}

void Theatre::RefreshStaticGroupSides() {
    for (StaticGroup* group : staticGroups_)
        if (group) group->UpdateSide();
}

// Battle groups and static groups stay listed. The static groups update their sides last, when the
// turn's groups are already gone.
void Theatre::ClearTurnGroups() {
    for (int side = 0; side < kSides; ++side) {
        DeleteAll(flights_[side]);
        DeleteAll(placed_[side]);
    }
    DeleteAll(strikePackages_);
    RefreshStaticGroupSides();
}

void Theatre::Clear() {
    // With the static groups deleted first, the side refresh at the end of ClearTurnGroups finds
    // an empty list. Battle groups must not go through delete, because their records lie inside
    // the side table's data.
    DeleteAll(staticGroups_);
    for (auto& list : battle_) list.Clear();
    ClearTurnGroups();
}

// The group factory: the classes a file's class-type byte may name.
CampaignGroup* CampaignGroup::Make(int classType) {
    // The caller owns the new object and must expect null for a class type not listed. The object
    // is in no list until one of the Add methods takes it.
    switch (classType) {
        case kClassFlight: return new AirTaskingOrderElement;
        case kClassMultiStatic: return new MultiStaticGroup;
        case kClassSingleStatic: return new SingleStaticGroup;
        case kClassPlaced: return new PlacedGroup;
        case kClassBackCompatPlaced: return new BackCompatPlacedGroup;
        default: return nullptr;
    }
}
