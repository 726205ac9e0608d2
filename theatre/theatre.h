// The theatre's registry of groups: per side the flights, placed ground
// groups and battle groups, for the whole theatre the static groups and the
// strike packages. A group's identifier carries its place in its list;
// lists may hold null slots (removed groups, or slots below a stored number
// nothing has filled).
#pragma once

#include <cstdint>

#include "shell/blocklist.h"
#include "shell/woid.h"

class AirTaskingOrderElement;
class CampaignGroup;
class GroundGroup;
class PlacedGroup;
class StaticGroup;
class StrikePackage;
struct StdBattleGroup;

// A group found by identifier: a group object, or a battle group record
// (which has no behaviour table), with the group operations that
// dispatch on which it is.
class GroupRef {
public:
    GroupRef() = default;
    GroupRef(CampaignGroup* group) : group_(group) {}  // NOLINT: a group is a reference
    GroupRef(StdBattleGroup* battle) : battle_(battle) {}  // NOLINT

    explicit operator bool() const { return group_ || battle_; }
    CampaignGroup* Group() const { return group_; }
    StdBattleGroup* BattleGroup() const { return battle_; }

    int GroupType() const;
    WOID Id() const;
    int NumMembers() const;
    int MemberType(int member) const;
    const char* Name() const;
    int LiveValue() const;
    int TotalHitPoints() const;

private:
    CampaignGroup* group_ = nullptr;
    StdBattleGroup* battle_ = nullptr;
};

class Theatre {
public:
    static constexpr int kSides = 8;
    static constexpr int kSideIndependentList = 4;
    static constexpr int kUnsided = 7;
    // The largest group number an identifier holds.
    static constexpr int kMaxGroupNumber = 32767;

    Theatre() = default;
    virtual ~Theatre();
    Theatre(const Theatre&) = delete;
    Theatre& operator=(const Theatre&) = delete;

    // newId true: a new identifier (the list's count as group number);
    // false: the slot of the stored group number. False, with a WARNING and
    // nothing changed, for a taken slot, a bad side or a full list; the
    // caller keeps the group then.
    bool AddFlight(AirTaskingOrderElement* element, bool newId, int side, bool sideIndependent = false);
    bool AddPlacedGroup(PlacedGroup* group, bool newId, int side);
    bool AddBattleGroup(StdBattleGroup* group, bool newId, int side);
    bool AddStaticGroup(StaticGroup* group, bool newId);
    bool AddStrikePackage(StrikePackage* package, bool newId);

    // Null when nothing is there.
    GroupRef FindGroup(WOID id) const;
    // Group types 2 and 3 only: another type ends the program.
    GroundGroup* FindGroundGroup(WOID id) const;
    AirTaskingOrderElement* FindFlight(WOID id) const;
    PlacedGroup* FindPlacedGroup(WOID id) const;
    StdBattleGroup* FindBattleGroup(WOID id) const;
    StaticGroup* FindStaticGroup(WOID id) const;

    AirTaskingOrderElement* FlightAt(int side, int n) const;
    PlacedGroup* PlacedGroupAt(int side, int n) const;
    StdBattleGroup* BattleGroupAt(int side, int n) const;
    StaticGroup* StaticGroupAt(int n) const;
    StrikePackage* StrikePackageAt(int n) const;

    int FlightCount(int side) const;
    int PlacedGroupCount(int side) const;
    int BattleGroupCount(int side) const;
    int StaticGroupCount() const { return staticGroups_.Count(); }
    int StrikePackageCount() const { return strikePackages_.Count(); }

    // The group is not deleted. Nothing for a side of 8 or more, or a
    // number at or past the list's count.
    void RemoveFlight(WOID id);
    void RemovePlacedGroup(WOID id);
    void RemoveStrikePackage(WOID id);
    bool ReplaceFlight(WOID id, AirTaskingOrderElement* element);

    // What a side has in the registry: its groups by kind, the aircraft
    // of its flights, the squadrons they draw on and the flights with a target.
    struct Census {
        int flights = 0, aircraft = 0, squadrons = 0, targets = 0;
        int placed = 0, statics = 0, battle = 0;
    };
    Census SideCensus(int side) const;

    void ChangeOwner(int from, int to);
    // The static-group list rebuilt from the given groups (not deleted).
    void SetStaticGroups(StaticGroup* const* groups, int count);
    void RefreshStaticGroupSides();

    // Deletes the flights, placed groups and strike packages.
    void ClearTurnGroups();
    // Deletes the static groups and forgets the battle groups, then the turn's groups.
    void Clear();

private:
    BlockList<AirTaskingOrderElement*, 50> flights_[kSides];
    BlockList<PlacedGroup*, 10> placed_[kSides];
    BlockList<StdBattleGroup*, 10> battle_[kSides];
    BlockList<StaticGroup*, 10> staticGroups_;
    BlockList<StrikePackage*, 10> strikePackages_;
};
