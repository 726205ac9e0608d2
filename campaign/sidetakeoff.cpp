// A side's flights made ready to fly: leg threats read again, lineouts,
// the sea patrols' sightings, pilots, the flights left without aircraft
// removed, and the parking places they leave from.
#include "campaign/campaign.h"
#include "campaign/manager.h"
#include "campaign/side.h"
#include "outside/corekit/corekit.h"
#include "outside/tessel/tessel.h"
#include "theatre/airbase.h"
#include "theatre/ato.h"
#include "theatre/misstarg.h"
#include "theatre/squadron.h"
#include "theatre/stdbgrp.h"
#include "theatre/tactsea.h"
#include "theatre/theatrmn.h"
#include "uidata/uidata.h"
#include "world/strike.h"

namespace {
// Makes one side's planned flights ready to leave. PreparePlayerMission first gives the flights
// with aircraft their lineouts and marks what the sea patrols saw, then releases the planning
// data, schedules around the player and assigns pilots. Only after that does it remove the flights
// left without aircraft, through RemoveFlightWithoutAircraft. AssignDepartureRunways walks the
// squadrons' flights and fills in the parking places of their lineouts, so it needs the lineouts
// to exist already.
constexpr int kTakeoffSeaPatrol = 15;
constexpr int kSightedByPatrol = 2;
}  // namespace

int SideManager::PreparePlayerMission(SideManager* opponent) {
    const GenerationRequest* request = manager_.Request();
    // Forces the turn's planning did not know go into the grids; the
    // flights' leg threats are read again over them.
    if (request && request->DoBoardLevelPlanning() && planning_ && opponent) planner_->PrepareTakeoff(*this);
    // Null unless the player's target is at sea; the patrols below must not mark this group as
    // sighted.
    const StdBattleGroup* playerGroup =
        playerTarget_ && playerTarget_->AsSeaTarget() ? playerTarget_->AsSeaTarget()->BattleGroup() : nullptr;
    for (AirTaskingOrderElement* flight : ato_) {
        // A flight without aircraft gets no lineouts here; the last loop removes it.
        if (!flight || flight->Assigned() == 0) continue;
        DefineLineouts(*flight, CustomLoadoutsFor(*flight), 0);
        if (flight->Mission() != kTakeoffSeaPatrol || flight == playerFlight_) continue;
        const SeaPatrolTarget* patrol = flight->Target() ? flight->Target()->AsSeaPatrolTarget() : nullptr;
        for (int i = 0; patrol && i < patrol->NumPatrolZones(); ++i) {
            const TactSeaZone* zone = RequestedSeaZone(patrol->PatrolZoneAt(i));
            StdBattleGroup* group = zone ? zone->BattleGroup() : nullptr;
            if (!group || side_ < 0 || side_ >= StdBattleGroup::kSides) continue;
            if (group == playerGroup) {
                debug("ERROR: saw player's target!\n");
                continue;
            }
            group->seenBy[side_] = kSightedByPatrol;
        }
    }
    ReleasePlanning();
    if (playerFlight_) ScheduleAroundPlayer(*playerFlight_);
    AssignPilots();
    // The last flight takes the removed one's place and is looked at next.
    int removed = 0;
    // The index moves on only when the entry stays. With flights A, B, C and A empty, C moves to
    // place 0, i stays 0 and C is tested next. A null entry counts as staying.
    for (int i = 0; i < ato_.Count();) {
        if (ato_[i] && ato_[i]->Assigned() == 0) {
            RemoveFlightWithoutAircraft(i);
            ++removed;
        } else {
            ++i;
        }
    }
    // Read after the removals, which clear playerFlight_ if the player's own flight had no
    // aircraft.
    if (playerFlight_)
        if (UIDebriefingData* debriefing = UIDebriefingData::Instance())
            debriefing->SetNumAircraftAssignedToPlayersFlight(playerFlight_->Assigned());
    return removed;
}

// Unlinks the flight from its package, the side's list, the theatre and both sides' planners, and
// deletes it last, because these steps still read its id or its address.
void SideManager::RemoveFlightWithoutAircraft(int atoIndex) {
    AirTaskingOrderElement* flight = MissionAt(atoIndex);
    if (!flight) return;
    debug("Removing group %d(%d)\n", atoIndex, flight->Id().GroupNumber());
    if (StrikePackage* package = flight->GetStrikePackage()) {
        if (PackageFlight(*package, 0) == flight) {
            debug("WARNING: deleting main flight from a strike package!\n");
            for (int slot = 1; slot < StrikePackage::kElements; ++slot)
                if (const AirTaskingOrderElement* other = PackageFlight(*package, slot); other && other->Assigned() > 0)
                    debug("ERROR: Flight(%d) of %d %s's on %s have no lead!\n", slot, other->Assigned(),
                          types_.Name(other->AircraftType()).c_str(), MissionText(other->Mission(), false));
        }
        // PackageFlight looks flights up in the theatre by id, so the slots are cleared while the
        // flight is still registered there.
        for (int slot = 0; slot < StrikePackage::kElements; ++slot)
            if (PackageFlight(*package, slot) == flight) package->SetElement(slot, WOID::Null());
        flight->SetStrikePackage(nullptr);
    }
    ato_.RemoveAtSwap(atoIndex);
    if (playerFlight_ == flight) SetPlayerFlight(nullptr);
    theatre_.RemoveFlight(flight->Id());
    PrepareForPlayerFlight(*flight);
    if (opponent_ && opponent_ != this) opponent_->PrepareForPlayerFlight(*flight);
    planner_->ForgetFlight(*flight);
    // Both sides may share one planner, which has then already forgotten the flight.
    if (opponent_ && &opponent_->Planner() != planner_) opponent_->Planner().ForgetFlight(*flight);
    delete flight;  // leaves its squadron
}

// Returns how many aircraft got a place. A squadron without an air base is passed over by the loop
// condition.
int SideManager::AssignDepartureRunways() {
    int placed = 0;
    for (Squadron* squadron : squadrons_) {
        AirBase* base = squadron ? squadron->GetAirBase() : nullptr;
        for (int f = 0; base && f < squadron->NumFlights(); ++f) {
            AirTaskingOrderElement* flight = squadron->FlightAt(f);
            for (int i = 0; flight && i < flight->Assigned(); ++i)
                if (AircraftLineout* lineout = flight->Lineout(i)) {
                    lineout->SetParkingPlace(base->AssignRunway(true, false));
                    // A null place is stored but not counted: four lineouts with three places
                    // found add 3.
                    placed += lineout->ParkingPlace().IsNull() ? 0 : 1;
                }
        }
    }
    return placed;
}
