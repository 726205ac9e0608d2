#include "campaign/playside.h"

#include "campaign/side.h"
#include "outside/corekit/corekit.h"
#include "theatre/airbase.h"
#include "theatre/ato.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"

std::vector<AirTaskingOrderElement*> PlayerSideBriefing::PlayerMissions() {
    std::vector<AirTaskingOrderElement*> missions;
    const Squadron* squadron = side_ ? side_->PlayerSquadron() : nullptr;
    for (int i = 0; squadron && i < squadron->NumFlights(); ++i)
        if (AirTaskingOrderElement* flight = squadron->FlightAt(i)) missions.push_back(flight);
    return missions;
}

AirTaskingOrderElement* PlayerSideBriefing::PreparePlayerFlight(int mission, int aircraft) {
    const std::vector<AirTaskingOrderElement*> missions = PlayerMissions();
    if (mission < 0 || mission >= static_cast<int>(missions.size())) return nullptr;
    AirTaskingOrderElement* flight = missions[size_t(mission)];
    // The mission as planned, before the player takes a seat in it.
    auto* saved = new AirTaskingOrderElement(*flight);
    // The copy belongs to no squadron until it is put back: the briefing may
    // keep it past the squadrons.
    saved->AttachSquadron(nullptr);
    // The player flies the chosen aircraft, the first one when the flight
    // has no such member; every other lineout is the computer's.
    // One player: a flight the player flew in an earlier turn is the
    // computer's again.
    for (int i = 0; theatre_ && i < theatre_->FlightCount(side_->Side()); ++i) {
        AirTaskingOrderElement* other = theatre_->FlightAt(side_->Side(), i);
        if (!other || other == flight || !other->HasPlayerLineout()) continue;
        for (int i = 0; i < AirTaskingOrderElement::kMaxAircraft; ++i)
            if (const AircraftLineout* lineout = other->Lineout(i);
                lineout && lineout->Owner() == AircraftLineout::kLocalPlayer)
                other->SetLineoutOwner(i, AircraftLineout::kLocalAI);
        other->SetFlag(AirTaskingOrderElement::kContainsPlayer, false);
    }
    // The seats of the flight's aircraft, once it flies with a player.
    flight->DefineLineout(0);
    int seat = aircraft;
    if (!flight->Lineout(seat)) seat = 0;
    for (int i = 0; i < AirTaskingOrderElement::kMaxAircraft; ++i)
        if (flight->Lineout(i))
            flight->SetLineoutOwner(i, i == seat ? AircraftLineout::kLocalPlayer : AircraftLineout::kLocalAI);
    if (!flight->Lineout(seat))
        debug("WARNING: the player's mission %d has no aircraft to fly: the player has no seat\n", mission);
    flight->SetFlag(AirTaskingOrderElement::kContainsPlayer, true);
    side_->SetPlayerFlight(flight);
    side_->PreparePlayerScore();
    return saved;
}

void PlayerSideBriefing::ReplaceFlight(AirTaskingOrderElement* selected, AirTaskingOrderElement* saved) {
    if (!side_ || !selected || !saved) return;
    // The briefing deletes the selected flight next: nothing may keep it.
    if (theatre_) theatre_->ReplaceFlight(selected->Id(), saved);
    if (Squadron* squadron = selected->GetSquadron()) {
        saved->AttachSquadron(squadron);
        squadron->ReplaceFlight(selected, saved);
    }
    side_->RemoveMission(selected);
    side_->AppendMission(saved);
}

void PlayerSideBriefing::ComputeWaypointTimes(AirTaskingOrderElement& flight) {
    if (side_) side_->ComputeWaypointTimes(flight);
}

int PlayerSideBriefing::PlayerSquadronBaseId() {
    const Squadron* squadron = side_ ? side_->PlayerSquadron() : nullptr;
    const AirBase* base = squadron ? squadron->GetAirBase() : nullptr;
    return base ? base->Id() : -1;
}
