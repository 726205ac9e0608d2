#include "campaign/brief.h"

#include "outside/corekit/corekit.h"

bool Briefing::TransferAircraft(int, int, int) { return false; }

bool Briefing::MakePriorityMission(int) { return false; }

int Briefing::SelectPlayerMission(int mission, int aircraft) {
    mission_ = mission;
    aircraft_ = aircraft;
    return 0;
}

int Briefing::CancelPlayerMission() { return 0; }

int Briefing::SetMissionBriefingData(int) { return 0; }

int Briefing::SetMissionPlanningData() { return 0; }

int Briefing::Takeoff() { return 0; }

int Briefing::Pilot(int, int) const { return -1; }

bool Briefing::SetPilot(int, int, int) { return false; }

bool Briefing::SetWaypointsToDefault() { return false; }

bool Briefing::ModifyWaypoint(int, int, int, int, const WOPosition&) { return false; }

bool Briefing::InsertWaypoint(int, int, int, int, const WOPosition&) { return false; }

bool Briefing::DeleteWaypoint(int) { return false; }

int Briefing::NumWeaponAvailable(int, int) const { return 0; }

int Briefing::SetLoadoutToDefault(int aircraft) {
    loadouts_.erase(aircraft);
    return 0;
}

const CustomLoadout* Briefing::Loadout(int aircraft) const {
    auto it = loadouts_.find(aircraft);
    return it == loadouts_.end() ? nullptr : &it->second;
}

void Briefing::SetLoadout(int aircraft, const CustomLoadout* loadout) {
    if (loadout)
        loadouts_.insert_or_assign(aircraft, *loadout);
    else
        loadouts_.erase(aircraft);
}

int Briefing::Fuel(int) const { return 0; }

int Briefing::SuggestedFuel(const AirTaskingOrderElement*) const { return kNoMissionFuel; }

int Briefing::SetFuel(int, int) {
    debug("WARNING: aircraft has no loadout\n");
    return 0;
}

bool Briefing::AddToPlayerFlight(int) { return false; }

bool Briefing::RemoveFromPlayerFlight(int) { return false; }
