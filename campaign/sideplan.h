// What a side manager reads of its side table and of the object types:
// the side's planning values (scores, thresholds, repair points, mission
// weights and abilities, the player's aircraft types), its stock of object
// types, and each type's category, value and performance. Both are our own
// narrow views, so the side's planning reads the same whether the values
// come from the data set's side tables or from a test's fixture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/woflags.h"
#include "theatre/avail.h"

class GroundGroup;
class RandSeed;
class SideTable;
struct StdBattleGroup;

class SidePlan {
public:
    static constexpr int kMissionTypes = 22;

    virtual ~SidePlan() = default;

    int initialScore = 0;
    float objectiveThreshold = 0.5f;
    float victoryRatio = 0.75f;
    int repairPointsPerTurn = 0;
    int repairPointsPerBase = 0;
    uint16_t playerAircraftType = 0xFFFF;
    uint16_t playerSquadronAircraftType = 0xFFFF;
    float missionWeights[kMissionTypes] = {};
    // The mission mix: per mission category the least and most share of
    // the missions, the combat air patrols' share, and how the war going
    // badly or well moves the first category's share.
    static constexpr int kCategories = 6;
    float minimumShare[kCategories] = {};
    float maximumShare[kCategories] = {};
    float patrolShare = 0.0f;
    int nodesLostThreshold = 0x7FFFFFFF;
    float nodesLostPenalty = 0.0f;
    float nodeShareThreshold = 0.0f;
    float nodeSharePenalty = 0.0f;
    float lowStrengthThreshold = 0.0f;
    float highStrengthThreshold = 1e9f;
    float lowStrengthAdjustment = 0.0f;
    float highStrengthAdjustment = 0.0f;
    // Values of object types by type number; 0 beyond the end.
    std::vector<int> typeValues;
    // The types the side has, with their totals: squadrons are made from
    // them and losses taken off them.
    Availability stock;

    // The ability of an aircraft type for a mission type (above 0: it can
    // fly it). By default every aircraft type flies every mission type.
    virtual int MissionAbility(int aircraftType, int missionType) const {
        return (void)aircraftType, missionType > 0 && missionType < kMissionTypes ? 1 : 0;
    }
    // A new campaign: battle groups and availability back to their start.
    virtual void ResetForces() {
        for (ObjectAvailability& record : stock.records) {
            record.total = record.initialTotal;
            record.used = 0;
        }
    }
    // The battle groups' replenishment of the turn (none here).
    virtual void ReplenishBattleGroups(int cycle) { (void)cycle; }
    // The naval battle groups by their number in the table (none here;
    // null for a number without one).
    virtual int NumBattleGroups() const { return 0; }
    virtual StdBattleGroup* BattleGroupAt(int number) const { return (void)number, nullptr; }

    // Ground forces. The force tables: one per node status (0-4), one for
    // extra air defence, a fallback.
    enum ForceTable : int { kExtraAirDefence = 5, kFallbackForces = 6 };
    // A standard force drawn from the table by its chances; -1 for none
    // (here no table holds any).
    virtual int DrawForce(int table, RandSeed& seed) const { return (void)table, (void)seed, -1; }
    // The force's groups at that strength (1 full), appended to groups; the
    // caller owns them. False for a force id the table does not have.
    virtual bool CreateForce(int force, float strength, int side, std::vector<GroundGroup*>& groups) {
        return (void)force, (void)strength, (void)side, (void)groups, false;
    }

    float MissionWeight(int type) const { return type >= 0 && type < kMissionTypes ? missionWeights[type] : 0.0f; }
    int TypeValue(int type) const {
        return type >= 0 && type < static_cast<int>(typeValues.size()) ? typeValues[type] : 0;
    }
};

// The plan of a side table: its planning values, player types, type values
// and stock copied in, its capability values as the mission abilities, its
// force tables and standard forces as the ground forces, its battle groups
// replenished. The six force tables serve node status 0 (contested), 1
// (front), 2 (held) and 4 (landing zone) as tables 0-3, then extra air
// defence (4) and the fallback (5). Without a table the plan keeps the
// values it was given and answers as its base.
class SideTablePlan : public SidePlan {
public:
    static constexpr int kForceTableOfStatus[5] = {0, 1, 2, -1, 3};
    static constexpr int kExtraAirDefenceTable = 4, kFallbackTable = 5;

    // The table's values replace the plan's, the seed draws the entries of
    // the forces it makes. Null lets go of a table: the plan's values go
    // back to the defaults (a plan that never had a table keeps its own).
    void SetTable(SideTable* table, RandSeed* seed);
    SideTable* Table() const { return table_; }
    // The force table that serves SidePlan's table number (a node status
    // or kExtraAirDefence or kFallbackForces); -1 for none.
    static int ForceTableFor(int table);

    int MissionAbility(int aircraftType, int missionType) const override;
    void ResetForces() override;
    void ReplenishBattleGroups(int cycle) override;
    int NumBattleGroups() const override;
    StdBattleGroup* BattleGroupAt(int number) const override;
    int DrawForce(int table, RandSeed& seed) const override;
    bool CreateForce(int force, float strength, int side, std::vector<GroundGroup*>& groups) override;

private:
    void Restock();

    SideTable* table_ = nullptr;
    RandSeed* seed_ = nullptr;
    bool hadTable_ = false;
};

// What the planner asks of an object type. The base answers neutrally
// (no category, value or speed); the program installs the property
// database's answers; tests give their own.
class SideTypes {
public:
    static constexpr int kAircraftCategory = 1;  // WOFlags::kAircraft

    virtual ~SideTypes() = default;
    virtual int Category(int type) const;
    // What an air base's basing masks test.
    virtual WOFlags Flags(int type) const;
    virtual int Value(int type) const;
    virtual std::string Name(int type) const;
    // Metres; whole units of the property record.
    virtual int Range(int type) const;
    virtual int CruiseSpeed(int type) const;
    virtual int StallSpeed(int type) const;
    virtual int MaxSpeed(int type) const;
    // Metres per second squared: speeding up after take-off, slowing for
    // the landing.
    virtual int Acceleration(int type) const;
    virtual int Deceleration(int type) const;
    // Metres: the type's first sensor's range (0 without one).
    virtual int SensorRange(int type) const { return (void)type, 0; }
    // The type's instant-action flights always start at the near distance
    // (the player aircraft's record class does).
    virtual bool FixedDistance(int type) const { return (void)type, false; }

    // An aircraft type: no category bit besides the aircraft one.
    bool IsAircraft(int type) const { return Category(type) == kAircraftCategory; }

    // The installed answers (the neutral ones until one is installed).
    static const SideTypes& Database();
    static void SetDatabase(const SideTypes* types);
    // The property database's answers (sideprop.cpp, which needs the shell).
    static const SideTypes& PropertyDatabase();
};
