// The routes of the program's campaign: each side's threat grids and
// waypoint generator for a planning turn, reached by the side managers'
// route requests and by the mission generators' route shapes. A route is
// made by the generator of the side that is planning (the generators call
// Use), or else of the flight's own side.
#pragma once

#include <vector>

#include "campaign/instant.h"
#include "campaign/threatgrid.h"
#include "campaign/waypgen.h"

class SideManager;

class PlanningRoutes : public FlightRoutes {
public:
    // The levels of every side's threat grids (metres).
    static const std::vector<int>& Levels();

    // The side's grids painted with its opponent's forces and its generator
    // made ready; Release lets both go.
    void Initialise(SideManager& side, int intelligence);
    void Release(int side);
    // The side whose generator makes the next routes (0: the flight's own).
    void Use(int side) { current_ = side == 1 || side == 2 ? side : 0; }

    WaypointGenerator* Generator(int side) { return side == 1 || side == 2 ? &sides_[side - 1].generator : nullptr; }
    ThreatGridManager* Grids(int side) { return side == 1 || side == 2 ? &sides_[side - 1].grids : nullptr; }

    // A side manager's route: through the points (avoid: around the
    // threats), recording the leg threats when asked.
    void Route(AirTaskingOrderElement& flight, const AirTaskingOrderElement* lead,
               const std::vector<WOPosition>& points, bool avoid, bool record);
    // Before take-off with board-level planning: the forces the turn did
    // not know join the grids and the flights' leg threats are read again.
    void PrepareTakeoff(SideManager& side);

    // Straight routes (no way around the threats) for every request: the
    // benchmarks' baseline.
    static void SetStraight(bool straight);

    void Retype(AirTaskingOrderElement& flight) override;
    void CapRoute(AirTaskingOrderElement& flight, const WOPosition& start, const WOPosition& patrol) override;
    void OutAndBack(AirTaskingOrderElement& flight, const WOPosition& start, const WOPosition& centre) override;
    void GenerateWaypoints(AirTaskingOrderElement& flight) override;
    void FlagRoute(AirTaskingOrderElement& flight) override;

private:
    WaypointGenerator* For(const AirTaskingOrderElement& flight);

    struct SidePlanning {
        ThreatGridManager grids;
        WaypointGenerator generator;
    };
    SidePlanning sides_[2];
    int current_ = 0;
};
