// Ground groups made from the campaign's mission: a legion is a placed
// group of ground units (each member its own object type), a cluster a
// static group of structures, some of them already dead. Both are built
// with their members; CreateMember is the creation every group kind shares.
#pragma once

#include <cstdint>

#include "shell/blocklist.h"
#include "world/wogroup.h"
#include "world/woinit.h"

class PlacedGroup;
class StaticGroup;
class WOD;

// Makes the record's object for the group and appends it; a dead record
// whose type leaves nothing behind makes only the type's destroyed-object
// effect. Answers the member, or null when none was added.
WorldObject* CreateMember(WOGroup* group, int index, WOInit* init);

// The mission's ground forces skill (0-5) for a side's groups: the
// player's side reads the friendly setting, every other the enemy one.
int GroundForcesSkill(int side);

// The database the groups create their members through; the program's
// when none is set.
WOD* GroupDatabase();
void SetGroupDatabase(WOD* database);

// A cluster member's record with the positions of its parts.
class PartsInit : public PlacedInit {
public:
    void Reset() override { *this = PartsInit(); }

    BlockList<WOPosition, 8> parts;
};

class Legion : public WOGroup {
public:
    // value: the world's value of the group (the mission gives it).
    explicit Legion(const PlacedGroup& group, int32_t value = 0);

    void Update() override;
    bool KillMember(WorldObject* member, WorldObject* killer, WorldObject* weapon) override;
    void SetActivityLevel(uint8_t level) override;
    int32_t RecordValue() const override { return value_; }
    int32_t RecordValueB() const override { return value_; }
    class Formation* Formation() override;
    int Mission() const override { return mission_; }
    int CurrentWaypointRadarUsage() const override { return radarUsage_; }
    uint8_t FormationType() const { return formationType_; }

private:
    int32_t value_ = 0;
    uint8_t formationType_ = 255;
    int32_t mission_ = 0;
    int32_t radarUsage_ = 0;
};

class Cluster : public WOGroup {
public:
    explicit Cluster(const StaticGroup& group, int32_t value = 0);

    int32_t RecordValue() const override { return value_; }
    int32_t RecordValueB() const override { return value_; }
    // Clusters have no formation: asking ends the program.
    class Formation* Formation() override;
    int Mission() const override { return 0; }

private:
    int32_t value_ = 0;
    PlacedInit plain_;
    PartsInit withParts_;
};
