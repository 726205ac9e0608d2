// The interactions between the sides' flights: the player's side moves its
// air patrols onto nodes the enemy attacks and sends enemy fighters against
// the player's flights, so that its air-to-air missions meet someone; and
// the smaller services around it: the player squadron's fallback patrol,
// the ready alert's launch time, and which own flight meets which enemy.
#pragma once

#include <vector>

#include "campaign/instant.h"

class AirTaskingOrderElement;
class RandSeed;
class SidePlanner;
class SideManager;
class Theatre;

namespace interactions {

inline constexpr int kPatrol = 7, kReadyAlert = 8, kAirSuperiority = 9, kSweep = 20;
inline constexpr int kRelocationNumbers = 50000, kFallbackNumbers = 100;
inline constexpr int kGuaranteeNumbers = 55000, kGuaranteeSetAsideNumbers = 56000;
inline constexpr int kAlertPatrolDelaySeconds = 300;

using Flights = std::vector<AirTaskingOrderElement*>;

// Own flight i was set to meet opposing flight i. Neither list owns them.
struct Pairs {
    Flights own, opposing;
    void Record(AirTaskingOrderElement& own, AirTaskingOrderElement& opposing);
    // The opposing flight of own forgets its oppositions and leg threats.
    void Release(const AirTaskingOrderElement& own);
    // Every pair the flight is in goes (the flight is being deleted).
    void Forget(const AirTaskingOrderElement& flight);
    void Clear() { own.clear(), opposing.clear(); }
};

// What the interaction step works with: the player's side, its opponent,
// the seed, the routes and the verification of a moved flight.
struct Context {
    SideManager& player;
    SideManager& opponent;
    RandSeed& seed;
    FlightRoutes& routes;
    SidePlanner& planner;
    Pairs& pairs;
};

void ClearLegThreats(AirTaskingOrderElement& flight);
// The waypoints expect no one (the take-off preparation of the flight
// comes with the player's flight).
void ClearOppositions(AirTaskingOrderElement& flight);
// x names one of d as its opposition, or (x a patrol or air superiority
// flight) one of d names x.
bool IsInteracting(const Theatre& theatre, const AirTaskingOrderElement& x, const Flights& d);

// The interaction step, run by the player's side; false when nothing was done.
bool Interact(Context& c);
// Flights of own that are moved leave it; the enemy flights they meet leave enemy.
void RelocateCapFlights(Context& c, Flights& own, Flights& enemy);
// A random flight of candidates (it leaves them) becomes a patrol over y's target.
bool SendAgainst(Context& c, AirTaskingOrderElement& y, Flights& candidates);
// Where no enemy could be sent against y: y flies a new mission, the first
// the priority lists give that verifies, else the best target set aside
// (an ERROR when there is none; y keeps what it had).
void GuaranteeInteraction(Context& c, AirTaskingOrderElement& y);

// A patrol of two over the player squadron's base; null without one.
AirTaskingOrderElement* AddPlayerSquadronCap(SideManager& side, FlightRoutes& routes);
// The ready alert launches when the first enemy expected against it
// arrives; own patrols over its zone 300 s later.
void ReadyAlert(SideManager& side, AirTaskingOrderElement& alert, SideManager& opponent);

}  // namespace interactions
