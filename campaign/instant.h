// Instant action: the player's flight with the chosen wingmen on a round
// trip over the theatre's nodes, and the chosen number of enemy aircraft as
// flights from the enemy's squadrons, each against an objective node from
// a distance that grows with the enemy's skill. Every draw comes from the
// campaign's seed in one fixed order, so a seed gives the same fight.
#pragma once

#include "shell/wopos.h"

class AirTaskingOrderElement;
class RandSeed;
class SideManager;

// The waypoint generator's routes as the mission generators call them.
// This base makes and retypes no waypoints.
class FlightRoutes {
public:
    virtual ~FlightRoutes() = default;
    // Start, navigation points and landing of a route already placed.
    virtual void Retype(AirTaskingOrderElement& flight) { (void)flight; }
    // A combat air patrol: out from start, around patrol, back to start.
    virtual void CapRoute(AirTaskingOrderElement& flight, const WOPosition& start, const WOPosition& patrol) {
        (void)flight, (void)start, (void)patrol;
    }
    // From start to a navigation point at centre and back.
    virtual void OutAndBack(AirTaskingOrderElement& flight, const WOPosition& start, const WOPosition& centre) {
        (void)flight, (void)start, (void)centre;
    }
    // A planned route to the flight's target (avoiding and recording threats).
    virtual void GenerateWaypoints(AirTaskingOrderElement& flight) { (void)flight; }
    // Up 1000 metres above the home base, landing at the target.
    virtual void FlagRoute(AirTaskingOrderElement& flight) { (void)flight; }
};

namespace instantaction {

inline constexpr int kMissionDescription = 9;
inline constexpr int kPlayerMission = 4;
inline constexpr int kEnemyMission = 9;

// What the player chose, and mission description 9's flight sizes.
struct Choices {
    int wingmen = 0;
    int enemyAircraft = 0;
    int enemySkill = 0;  // aircraft skill of side 1
    int minimumFlight = 1;
    int maximumFlight = 4;
};

// The player's side builds the player's flight, the other the enemy's.
// An aircraft type whose side types answer FixedDistance starts at the
// near distance without a draw.
void Generate(SideManager& side, const Choices& choices, RandSeed& seed, FlightRoutes& routes);
void GeneratePlayerFlight(SideManager& side, const Choices& choices, RandSeed& seed, FlightRoutes& routes);
void GenerateEnemyFlights(SideManager& side, const Choices& choices, RandSeed& seed, FlightRoutes& routes);

// The target point turned out by distance and angle, rounded into 24.8.
WOPosition Offset(const WOPosition& centre, int distance, float angle, Fint height);

}  // namespace instantaction
