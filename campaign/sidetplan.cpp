// A side's plan read from its side table.
#include <algorithm>

#include "campaign/sideplan.h"
#include "campaign/sidetabl.h"
#include "theatre/gndgroup.h"

// Turns a side table into the plan the side manager reads. SetTable copies the planning values,
// type values and stock into the plan's own fields, and the other methods put their questions to
// the table. Without a valid table, mission ability, force drawing, force creation and resetting
// fall back to SidePlan, while the battle group methods do nothing or answer none. SetTable has to
// run before the rest, and the table must stay alive as long as it is set, since only its pointer
// is kept.
void SideTablePlan::SetTable(SideTable* table, RandSeed* seed) {
    table_ = table && table->IsValid() ? table : nullptr;
    seed_ = seed;
    if (!table_) {
        // A table's values must not outlive it; a plan given by hand stays.
        if (hadTable_) SidePlan::operator=(SidePlan());
        hadTable_ = false;
        return;
    }
    hadTable_ = true;
    // Back to the defaults first, so that a field the table does not fill cannot keep a value from
    // an earlier table.
    SidePlan::operator=(SidePlan());
    if (const sidetable::PlanningValues* p = table_->Planning()) {
        initialScore = p->initialScore;
        objectiveThreshold = p->objectiveThreshold;
        victoryRatio = p->victoryRatio;
        repairPointsPerTurn = p->repairPointsPerTurn;
        repairPointsPerBase = p->repairPointsPerBase;
        std::copy(std::begin(p->missionWeights), std::end(p->missionWeights), missionWeights);
        std::copy(std::begin(p->categoryShareLow), std::end(p->categoryShareLow), minimumShare);
        std::copy(std::begin(p->categoryShareHigh), std::end(p->categoryShareHigh), maximumShare);
        patrolShare = p->capShare;
        nodesLostThreshold = p->nodesLostThreshold;
        nodesLostPenalty = p->nodesLostPenalty;
        nodeShareThreshold = p->nodeShareThreshold;
        nodeSharePenalty = p->nodeSharePenalty;
        lowStrengthThreshold = p->lowStrengthThreshold;
        highStrengthThreshold = p->highStrengthThreshold;
        lowStrengthAdjustment = p->lowStrengthAdjustment;
        highStrengthAdjustment = p->highStrengthAdjustment;
    }
    playerAircraftType = static_cast<uint16_t>(table_->PlayerAircraftType());
    playerSquadronAircraftType = static_cast<uint16_t>(table_->PlayerSquadronAircraftType());
    // Indexed by object type. If type 7 is the highest with a value there are 8 slots, and the
    // types below it without one hold 0.
    typeValues.assign(size_t(table_->TypeValueSlots()), 0);
    for (int type = 0; type < table_->TypeValueSlots(); ++type) typeValues[size_t(type)] = table_->TypeValue(type);
    Restock();
}

// Copies the table's records, so what CreateForce takes from the stock leaves the table's own
// records unchanged.
void SideTablePlan::Restock() {
    const std::span<const ObjectAvailability> own = table_->OwnAvailability();
    stock.records.assign(own.begin(), own.end());
}

// Maps the plan's table number to the side table's force table; -1 means there is none, and
// DrawForce then returns -1 without a draw.
int SideTablePlan::ForceTableFor(int table) {
    if (table >= 0 && table < 5) return kForceTableOfStatus[table];
    if (table == kExtraAirDefence) return kExtraAirDefenceTable;
    if (table == kFallbackForces) return kFallbackTable;
    return -1;
}

int SideTablePlan::MissionAbility(int aircraftType, int missionType) const {
    if (!table_) return SidePlan::MissionAbility(aircraftType, missionType);
    const sidetable::Capability* capability = table_->Capability(aircraftType);
    // Mission type 0 is refused along with those past the end, so valid types run from 1 to
    // kMissionTypes - 1.
    if (!capability || missionType <= 0 || missionType >= kMissionTypes) return 0;
    return capability->missions[missionType];
}

void SideTablePlan::ResetForces() {
    if (!table_) return SidePlan::ResetForces();
    // The table goes first: Restock copies its records and would otherwise bring back the used-up
    // stock.
    table_->Reset();
    Restock();
}

void SideTablePlan::ReplenishBattleGroups(int cycle) {
    if (table_) table_->ReplenishBattleGroups(cycle);
}

int SideTablePlan::NumBattleGroups() const { return table_ ? table_->NumBattleGroups() : 0; }

StdBattleGroup* SideTablePlan::BattleGroupAt(int number) const {
    return table_ ? table_->BattleGroupAt(number) : nullptr;
}

int SideTablePlan::DrawForce(int table, RandSeed& seed) const {
    if (!table_) return SidePlan::DrawForce(table, seed);
    const int forceTable = ForceTableFor(table);
    return forceTable >= 0 ? table_->PickStandardForce(forceTable, seed) : -1;
}

bool SideTablePlan::CreateForce(int force, float strength, int side, std::vector<GroundGroup*>& groups) {
    if (!table_) return SidePlan::CreateForce(force, strength, side, groups);
    const sidetable::StandardForce* standard = table_->StandardForce(force);
    // Needs both a known force and the seed given to SetTable; otherwise the caller's list is left
    // as it was.
    if (!standard || !seed_) return false;
    // The groups take their members from the side's stock, as its squadrons do.
    for (PlacedGroup* group : table_->CreateForceGroups(*standard, &stock, *seed_, strength))
        groups.push_back(group);
    // True means the force was found, even if no group came out of it.
    return true;
}
