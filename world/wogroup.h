// Groups of world objects: every mission object belongs to one (a flight, a
// legion, a cluster or a battle group). WOGroup holds the members and the
// group's id and activity level and passes the object manager's per-frame
// calls on to its members; ForceGroup adds a route with a cursor on it.
#pragma once

#include <cstdint>
#include <memory>

#include "shell/blocklist.h"
#include "shell/woid.h"
#include "shell/wopos.h"
#include "world/waypoint.h"

class Formation;
class WorldObject;

class WOGroup {
public:
    // The group kinds of the id's low three bits.
    enum Kind : int { kFlight = 1, kLegion = 2, kCluster = 3, kBattleGroup = 4 };
    // Activity levels (low 7 bits of the activity byte).
    static constexpr uint8_t kActivityLow = 1;
    static constexpr uint8_t kActivityMedium = 2;
    static constexpr uint8_t kActivityHigh = 3;
    static constexpr uint8_t kActivityUnset = 127;
    // Flag byte bits.
    static constexpr uint8_t kHumanHeld = 1;
    static constexpr uint8_t kLocalLogic = 2;

    WOGroup() = default;
    // Members belong to the world-object database, not to the group: any
    // still listed are detached and queued for deletion there.
    virtual ~WOGroup();
    WOGroup(const WOGroup&) = delete;
    WOGroup& operator=(const WOGroup&) = delete;

    virtual void Update();
    virtual void Synchronize();
    virtual void PreStartInitialize();
    // Detaches, removes and queues every member for deletion; the list ends
    // empty.
    virtual void DestroyMembers();
    // Kills the member; when that reports a kill the member leaves the group.
    virtual bool KillMember(WorldObject* member, WorldObject* killer, WorldObject* weapon);
    virtual void SetOpposition(WOGroup* group) { (void)group; }
    virtual void SetActivityLevel(uint8_t level);
    // Values a group takes from its mission record: two a legion or a
    // cluster keeps, one a flight keeps from its tasking.
    virtual int32_t RecordValue() const { return 0; }
    virtual int32_t RecordValueB() const { return 0; }
    virtual int32_t ElementValue() const { return 0; }
    virtual class Formation* Formation() = 0;
    virtual int Mission() const = 0;
    virtual void SetFormation(int type) { (void)type; }
    // The emitting group's radar illuminates the member.
    virtual void RelayRadarSignal(WOGroup* signal, WorldObject* member) { (void)signal, (void)member; }
    virtual int CurrentWaypointRadarUsage() const { return 0; }
    // Signature factors of the sensors' detection: radar and visual.
    virtual float RadarSignature() const { return 1.0f; }
    virtual float VisualSignature() const { return 1.0f; }
    virtual bool IsOnGround() const { return true; }

    // False when the object is not a member. The last member's leaving is
    // reported as the group's death before the list changes; the members
    // behind the gap learn their new index.
    bool RemoveMember(WorldObject* member);
    WorldObject* FindMember(const WOID& id) const;
    // The first member's position; zero for an empty group.
    const WOPosition& Position() const;
    void ReplenishWeapons();
    // The campaign value of the living members.
    int32_t AliveValue() const;

    // Appends the member and tells it its group and index (creation).
    void AddMember(WorldObject* member);
    int Count() const { return members_.Count(); }
    WorldObject* Member(int index) const { return index >= 0 && index < members_.Count() ? members_[index] : nullptr; }
    WorldObject* FirstMember() const { return Member(0); }

    const WOID& Id() const { return id_; }
    void SetId(const WOID& id) { id_ = id; }
    int Kind() const { return id_.GroupType(); }
    int Side() const { return id_.Side(); }
    int GroupNumber() const { return id_.GroupNumber(); }

    uint8_t ActivityLevel() const { return activity_ & 0x7F; }
    uint8_t ActivityByte() const { return activity_; }
    uint8_t Flags() const { return flags_; }
    void SetFlags(uint8_t flags) { flags_ = flags; }
    bool HumanHeld() const { return (flags_ & kHumanHeld) != 0; }

    // Null until named.
    const char* Name() const { return name_.get(); }
    void SetName(const char* name);

protected:
    // Stores the level, keeping bit 7 of the activity byte.
    void StoreActivityLevel(uint8_t level) {
        activity_ = static_cast<uint8_t>((activity_ & 0x80) | (level & 0x7F));
    }

private:
    BlockList<WorldObject*, 20> members_;
    WOID id_;
    uint8_t activity_ = kActivityUnset;
    uint8_t flags_ = kLocalLogic;
    std::unique_ptr<char[]> name_;
};

// A group that follows a route: flights and battle groups.
class ForceGroup : public WOGroup {
public:
    int CurrentWaypointRadarUsage() const override;

    // Each step returns the current waypoint (null when there is none); on
    // an empty route every step leaves the cursor at -1.
    Waypoint* StartRoute();
    Waypoint* AdvanceWaypoint();
    Waypoint* SkipToNextWaypoint();
    // Returns the new current index.
    int BackToPreviousWaypoint();

    Waypoint* CurrentWaypoint() { return WaypointAt(current_); }
    Waypoint* PreviousWaypoint() { return WaypointAt(previous_); }
    const Waypoint* CurrentWaypoint() const { return WaypointAt(current_); }
    const Waypoint* PreviousWaypoint() const { return WaypointAt(previous_); }
    int CurrentIndex() const { return current_; }
    int PreviousIndex() const { return previous_; }

    WayList& Route() { return route_; }
    const WayList& Route() const { return route_; }
    const WOPosition& ReferencePosition() const { return reference_; }
    void SetReferencePosition(const WOPosition& position) { reference_ = position; }
    uint16_t RouteCounter() const { return routeCounter_; }

private:
    Waypoint* WaypointAt(int index) { return index >= 0 && index < route_.Count() ? &route_[index] : nullptr; }
    const Waypoint* WaypointAt(int index) const {
        return index >= 0 && index < route_.Count() ? &route_[index] : nullptr;
    }
    // Index step of the next-waypoint actions; false on an empty route.
    bool StepForward();

    WayList route_;
    int16_t current_ = -1;
    int16_t previous_ = -1;
    uint16_t routeCounter_ = 0;
    WOPosition reference_;
};
