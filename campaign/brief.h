// The player's mission briefing: which mission of the player squadron the
// player flies, in which aircraft, and the edits of that mission's flight.
// First form: no squadron has missions yet, so nothing is ever selected for
// real. The indexes are kept as asked, loadouts are kept per aircraft as
// set, and everything else answers as a briefing without a mission.
#pragma once

#include <map>

#include "campaign/custload.h"

class AirTaskingOrderElement;
class WOPosition;

class Briefing {
public:
    static constexpr int kNoMissionFuel = 16000;  // pounds suggested without a mission

    bool TransferAircraft(int from, int to, int count);
    bool MakePriorityMission(int mission);
    int SelectPlayerMission(int mission, int aircraft);
    int CancelPlayerMission();
    int SetMissionBriefingData(int mission);
    int SetMissionPlanningData();
    int Takeoff();
    int MissionIndex() const { return mission_; }  // -1: none
    int AircraftIndex() const { return aircraft_; }

    int Pilot(int row, int column) const;  // -1: none
    bool SetPilot(int row, int column, int pilot);

    // Waypoint edits of the selected mission: speed in metres per second,
    // positions in fixed point. Each answers whether the flight changed.
    bool SetWaypointsToDefault();
    bool ModifyWaypoint(int index, int formation, int type, int speed, const WOPosition& position);
    bool InsertWaypoint(int index, int formation, int type, int speed, const WOPosition& position);
    bool DeleteWaypoint(int index);

    // Stores of that type left in the side's stock; never below 0.
    int NumWeaponAvailable(int storeType, int aircraft) const;
    int SetLoadoutToDefault(int aircraft);
    // The aircraft's stores, or null when it has none.
    const CustomLoadout* Loadout(int aircraft) const;
    // A copy becomes the aircraft's stores; null gives them back.
    void SetLoadout(int aircraft, const CustomLoadout* loadout);
    int Fuel(int aircraft) const;  // pounds
    int SuggestedFuel(const AirTaskingOrderElement* mission) const;
    int SetFuel(int aircraft, int pounds);
    bool AddToPlayerFlight(int aircraft);
    bool RemoveFromPlayerFlight(int aircraft);

private:
    int mission_ = -1;
    int aircraft_ = -1;
    std::map<int, CustomLoadout> loadouts_;
};
