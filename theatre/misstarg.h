// Mission targets: what a planned flight is sent against (a ground group, a
// battle group at sea, the air over a zone, an identified group, a point, a
// sea patrol, or objects of a kind in a zone), with the family's numbering
// and records. A target is saved inside its flight's record by class type.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/blocklist.h"
#include "shell/woflags.h"
#include "shell/woid.h"
#include "shell/wopos.h"
#include "theatre/persist.h"

class GroundGroup;
class Node;
class TheatreZone;
class Theatre;
class LandTarget;
class AirTarget;
class SeaTarget;
class PointTarget;
class IdentifiedAirTarget;
class SeaPatrolTarget;
class SearchTarget;
struct StdBattleGroup;

// Abstract base of the target family: a concrete target must supply Position, Name,
// CalculatePoints and Matches. The remaining queries have neutral answers here (null, or a null
// id), so a derived class overrides only those it can answer.
class MissionTarget : public Persistent {
public:
    // ClassType() returns these numbers and Make() takes them, and a saved record is identified by
    // them. Renumbering an entry would make existing records load as another kind, so a new kind
    // needs a new number.
    enum ClassTypeCode : int {
        kClassRoot = 0,
        kClassLand = 1,
        kClassAir = 2,
        kClassSea = 3,
        kClassPoint = 4,
        kClassIdentifiedAir = 5,
        kClassSeaPatrol = 6,
        kClassSearch = 7
    };
    static constexpr int kFirstSeaZone = 500;

    MissionTarget() = default;
    // Sets only value and mission type. The zone stays -1, and number, points and damage capacity
    // stay 0 until their own setters or AssignNumber fill them.
    MissionTarget(float value, int missionType) : value_(value), missionType_(missionType) {}
    ~MissionTarget() override = default;

    // The zone named by id (-1 none). Zones are not built yet, so the
    // pointers answer null and the ids are kept for the records.
    virtual TheatreZone* Zone() const { return nullptr; }
    // The word class is needed in the return type: inside this class the method Node hides the
    // type Node, so the plain name would not name a type.
    virtual class Node* Node() const { return nullptr; }
    virtual TheatreZone* SeaZone() const { return nullptr; }
    virtual WOPosition Position() const = 0;
    virtual const char* Name() const = 0;
    virtual int CalculatePoints() const = 0;
    // Null for targets that are not tied to one identified thing. The land, sea and identified air
    // targets override it.
    virtual WOID TargetId() const { return WOID::Null(); }
    virtual bool Matches(WOID id) const = 0;

    // Checked downcasts without RTTI: each answers null here and this in the class it names. A
    // derived class inherits its parent's answer, so an IdentifiedAirTarget answers AsAirTarget as
    // well, and a SeaPatrolTarget answers AsSeaTarget. Code that tells the kinds apart must
    // therefore ask for the narrower kind first, or compare ClassType().
    virtual LandTarget* AsLandTarget() { return nullptr; }
    virtual const LandTarget* AsLandTarget() const { return nullptr; }
    virtual AirTarget* AsAirTarget() { return nullptr; }
    virtual const AirTarget* AsAirTarget() const { return nullptr; }
    virtual SeaTarget* AsSeaTarget() { return nullptr; }
    virtual const SeaTarget* AsSeaTarget() const { return nullptr; }
    virtual PointTarget* AsPointTarget() { return nullptr; }
    virtual const PointTarget* AsPointTarget() const { return nullptr; }
    virtual IdentifiedAirTarget* AsIdentifiedAirTarget() { return nullptr; }
    virtual const IdentifiedAirTarget* AsIdentifiedAirTarget() const { return nullptr; }
    virtual SeaPatrolTarget* AsSeaPatrolTarget() { return nullptr; }
    virtual const SeaPatrolTarget* AsSeaPatrolTarget() const { return nullptr; }
    virtual SearchTarget* AsSearchTarget() { return nullptr; }
    virtual const SearchTarget* AsSearchTarget() const { return nullptr; }

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    // The virtual GetScope lets code holding a base pointer reach the tag table of the object's
    // real class, while the static Scope needs no object. Every class in the family declares both,
    // because an inherited GetScope would answer the parent's table.
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kClassRoot; }
    static TagScope& Scope();

    float Value() const { return value_; }
    int Number() const { return number_; }
    int Points() const { return points_; }
    uint32_t DamageCapacity() const { return damageCapacity_; }
    int MissionType() const { return missionType_; }
    // Keeps only the low 16 bits, so 70000 would be stored as 4464. Callers have to stay within 0
    // to 65535.
    void SetPoints(int points) { points_ = static_cast<uint16_t>(points); }
    void SetDamageCapacity(uint32_t capacity) { damageCapacity_ = capacity; }
    int ZoneId() const { return zoneId_; }
    // Only the id is kept and the pointer is dropped, so Zone() still answers null afterwards. The
    // id is stored as given, with no range check at this point.
    void SetZone(TheatreZone* zone, int zoneId) {
        (void)zone;
        zoneId_ = zoneId;
    }

    // The base and the counter belong to the class, not to one target, so a change here affects
    // every number handed out afterwards. With base 1000 and the counter at 5, the next target
    // becomes 1005.
    static void SetNumberBase(int base);
    static void ResetNumbering();
    // number = counter + base (16 bits), then the counter grows; returns it.
    static int AssignNumber(MissionTarget& target);
    // -1 when b's value is greater than a's, otherwise 1.
    static int CompareByValue(const MissionTarget* a, const MissionTarget* b);
    // Ascending by value, equal values in their order.
    static void SortByValue(std::vector<MissionTarget*>& targets);

    // The collections loaded land and sea targets find their groups in, and
    // that search targets match against.
    static void BeginLoad(const Theatre* groups, int side);
    static void EndLoad();
    static void SetGroups(const Theatre* groups);

    // The caller receives a raw pointer to a new object. A new target class must be known here as
    // well as in ClassTypeCode, or its records cannot be turned back into objects.
    static MissionTarget* Make(int classType);
    static MissionTarget* Create(int classType) { return CreateKnown<MissionTarget>(classType); }
    // Names the family for the Persistent template, so callers get a MissionTarget pointer without
    // a cast.
    static MissionTarget* LoadByType(Fieldbook& file) { return Persistent::LoadByType<MissionTarget>(file); }

protected:
    static const Theatre* Groups();
    void PutZone(Fieldbook& file, int tag) const;
    // Reads a zone id; ids outside [first, end) are refused (WARNING, none).
    void GetZone(Fieldbook& file, int first, int end, const char* what);

    // The sort key of CompareByValue and SortByValue.
    float value_ = 0.0f;
    // Stays 0 until AssignNumber runs. Being 16 bits wide, the sum of counter and base wraps past
    // 65535.
    uint16_t number_ = 0;
    uint16_t points_ = 0;
    uint32_t damageCapacity_ = 0;
    int missionType_ = 0;
    // The id is the only record of the zone, since no zone pointer is stored beside it.
    int zoneId_ = -1;
};

// A target described by what an object is, through its category, subcategory and function, instead
// of by a group or an id. It therefore has no single position and no target id to offer.
class SearchTarget : public MissionTarget {
public:
    SearchTarget() = default;
    SearchTarget(int zoneId, uint8_t category, uint8_t subcategory, uint8_t function, int points, uint32_t capacity);

    // Zero stands for "no position" here and in the air and sea targets. Code that needs a real
    // place should not steer by it without checking the kind of target.
    WOPosition Position() const override { return WOPosition::Zero; }
    const char* Name() const override { return "Search Target (HARDWIRED STRING)"; }
    // Answers the stored figure, so SetPoints changes the result directly. An air target, by
    // contrast, ignores points_ and answers a constant.
    int CalculatePoints() const override { return points_; }
    bool Matches(WOID id) const override;
    SearchTarget* AsSearchTarget() override { return this; }
    const SearchTarget* AsSearchTarget() const override { return this; }

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kClassSearch; }
    static TagScope& Scope();

    uint8_t category = 0;
    uint8_t subcategory = 0;
    uint8_t function = 0;  // three bits
};

// Shared by the land and sea targets: the group they name, and its
// identifier as read while the group is not in the collections.
class GroupTarget : public MissionTarget {
public:
    using MissionTarget::MissionTarget;
    WOID GroupId() const { return groupId_; }

protected:
    bool SameGroup(WOID id) const;
    void PutGroup(Fieldbook& file) const;
    WOID groupId_;
};

class LandTarget : public GroupTarget {
public:
    LandTarget() = default;
    LandTarget(int nodeNumber, GroundGroup* group, float value, int missionType);

    WOPosition Position() const override;
    const char* Name() const override;
    int CalculatePoints() const override;
    WOID TargetId() const override;
    // Without a resolved group the target matches nothing, even when the id kept from the record
    // equals the one asked about. The null test also comes first so that SameGroup runs only for a
    // target that has its group.
    bool Matches(WOID id) const override { return group_ && SameGroup(id); }
    LandTarget* AsLandTarget() override { return this; }
    const LandTarget* AsLandTarget() const override { return this; }
    GroundGroup* Group() const { return group_; }

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kClassLand; }
    static TagScope& Scope();

private:
    // Null for a default-built target and while the group has not been found, so users of Group()
    // must test it. The group has to outlive this pointer.
    GroundGroup* group_ = nullptr;  // not owned
};

class AirTarget : public MissionTarget {
public:
    AirTarget() = default;
    // The zone is assigned in the body because the base constructor has no parameter for it and a
    // derived class cannot initialise a base member in its own list.
    AirTarget(int zoneId, float value, int missionType) : MissionTarget(value, missionType) { zoneId_ = zoneId; }

    WOPosition Position() const override { return WOPosition::Zero; }
    const char* Name() const override { return ""; }
    int CalculatePoints() const override { return 200; }
    // Decided by the group type inside the id alone. The target's zone plays no part, so an id of
    // group type 1 matches wherever its owner is.
    bool Matches(WOID id) const override { return id.GroupType() == 1; }
    AirTarget* AsAirTarget() override { return this; }
    const AirTarget* AsAirTarget() const override { return this; }

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kClassAir; }
    static TagScope& Scope();
};

// An air target that also remembers one id. The id can be replaced later through SetTargetId,
// while the zone, value and mission type are handled by the parents.
class IdentifiedAirTarget : public AirTarget {
public:
    IdentifiedAirTarget() = default;
    IdentifiedAirTarget(WOID id, int zoneId, float value, int missionType)
        : AirTarget(zoneId, value, missionType), targetId_(id) {}

    WOID TargetId() const override { return targetId_; }
    void SetTargetId(WOID id) { targetId_ = id; }
    IdentifiedAirTarget* AsIdentifiedAirTarget() override { return this; }
    const IdentifiedAirTarget* AsIdentifiedAirTarget() const override { return this; }

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kClassIdentifiedAir; }
    static TagScope& Scope();

private:
    WOID targetId_;
};

class SeaTarget : public GroupTarget {
public:
    SeaTarget() = default;
    SeaTarget(int zoneId, StdBattleGroup* group, float value, int missionType);

    WOPosition Position() const override { return WOPosition::Zero; }
    const char* Name() const override;
    int CalculatePoints() const override;
    WOID TargetId() const override;
    // Follows the same rule as LandTarget: no battle group, no match.
    bool Matches(WOID id) const override { return group_ && SameGroup(id); }
    SeaTarget* AsSeaTarget() override { return this; }
    const SeaTarget* AsSeaTarget() const override { return this; }
    StdBattleGroup* BattleGroup() const { return group_; }

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kClassSea; }
    static TagScope& Scope();

private:
    // Null until a battle group is given or found. Destroying the target leaves the group alone.
    StdBattleGroup* group_ = nullptr;  // not owned
};

// A sea target with a list of zones to patrol, kept in addition to the single zoneId_ of the base.
// It takes over SeaTarget's constructors, so a new one starts with an empty list.
class SeaPatrolTarget : public SeaTarget {
public:
    using SeaTarget::SeaTarget;

    SeaPatrolTarget* AsSeaPatrolTarget() override { return this; }
    const SeaPatrolTarget* AsSeaPatrolTarget() const override { return this; }
    void AddPatrolZone(int zoneId);
    int NumPatrolZones() const { return patrolZones_.Count(); }
    // Any index outside the list answers -1, the same value that means no zone elsewhere. With two
    // zones, 0 and 1 give ids while 2 and -1 both give -1, so callers may probe without asking for
    // the count first.
    int PatrolZoneAt(int index) const { return index >= 0 && index < patrolZones_.Count() ? patrolZones_[index] : -1; }

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kClassSeaPatrol; }
    static TagScope& Scope();

private:
    BlockList<int, 10> patrolZones_;  // zone ids
};

// A bare place on the map. It owns its position, so unlike the group targets it depends on no
// other object staying alive.
class PointTarget : public MissionTarget {
public:
    PointTarget() = default;
    PointTarget(const WOPosition& at, float value, int missionType, int zoneId);

    WOPosition Position() const override { return position_; }
    const char* Name() const override { return "Point Target"; }
    int CalculatePoints() const override;
    // A point is not an object, so no id can match it. The cast to void only keeps the unused
    // parameter from raising a warning.
    bool Matches(WOID id) const override { return (void)id, false; }
    PointTarget* AsPointTarget() override { return this; }
    const PointTarget* AsPointTarget() const override { return this; }

    void Save(Fieldbook& file) const override;
    void Load(Fieldbook& file, Tag& tag) override;
    TagScope& GetScope() const override { return Scope(); }
    int ClassType() const override { return kClassPoint; }
    static TagScope& Scope();

private:
    WOPosition position_;
};
