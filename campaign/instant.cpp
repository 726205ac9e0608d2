/*
 * Builds both sides' flights for a single fight, one side to a call. Generate compares the side
 * with the manager's player side and runs either the one-flight builder or the enemy builder.
 * Either way a flight is set up on a squadron, filed with AddMission and then handed to
 * FlightRoutes; if the filing is refused, the flight is deleted here. Enemy flights are sized and
 * filed in a first pass and get target, height and positions in a second. Both passes draw from
 * the same seed, so adding, dropping or moving a draw changes all that follow it.
 */
#include "campaign/instant.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "campaign/manager.h"
#include "campaign/side.h"
#include "outside/corekit/corekit.h"
#include "theatre/airbase.h"
#include "theatre/ato.h"
#include "theatre/misstarg.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
#include "world/waypoint.h"

namespace instantaction {

namespace {

constexpr int kMaxFlight = AirTaskingOrderElement::kMaxAircraft;
constexpr int kLowestAltitude = 3000, kAltitudeSpread = 7000;
constexpr int kNearStart = 30000, kFlightSpacing = 20000;
constexpr int kFarBase = 41000, kFarPerSkill = 11000, kEndPerSkill = 10500;

// Splits a full turn in radians into 10000 steps: a draw of 2500 gives 0.25 * 6.2831855, a quarter
// turn.
float DrawAngle(RandSeed& seed) {
    return static_cast<float>(seed.Next() % 10000) / 10000.0f * 6.2831855f;
}

// The spread is added to the floor, so a draw of 8500 leaves 1500 and gives 4500.
Fint DrawAltitude(RandSeed& seed) { return Fint(static_cast<double>(kLowestAltitude + seed.Next() % kAltitudeSpread)); }

Waypoint RoutePoint(const WOPosition& at) {
    Waypoint point;
    point.formation = 0;
    point.position = at;
    return point;
}

int FreeAircraft(const Squadron& squadron) { return squadron.NumAircraft() - squadron.Assigned(); }

}  // namespace

// Angle 0 moves along x and a quarter turn along y. The centre's own height is dropped for the one
// passed in.
WOPosition Offset(const WOPosition& centre, int distance, float angle, Fint height) {
    const double a = static_cast<double>(angle), d = static_cast<double>(distance);
    WOPosition at = centre;
    at.x += Fint(d * std::cos(a));
    at.y += Fint(d * std::sin(a));
    at.z = height;
    return at;
}

void Generate(SideManager& side, const Choices& choices, RandSeed& seed, FlightRoutes& routes) {
    if (side.Side() == side.Manager().PlayerSide())
        GeneratePlayerFlight(side, choices, seed, routes);
    else
        GenerateEnemyFlights(side, choices, seed, routes);
}

void GeneratePlayerFlight(SideManager& side, const Choices& choices, RandSeed& seed, FlightRoutes& routes) {
    const auto& nodes = side.Theatre().ActiveNodes();
    Squadron* squadron = side.PlayerSquadron();
    AirBase* base = squadron ? squadron->GetAirBase() : nullptr;
    if (nodes.Count() == 0 || !base) {
        debug("ERROR: Instant action: side %d has %s; no player's flight\n", side.Side(),
              nodes.Count() == 0 ? "no active nodes" : "no based player's squadron");
        return;
    }
    // The player is counted on top of the wingmen: 3 wingmen make 4 aircraft, and a negative
    // choice counts as none.
    int aircraft = (choices.wingmen < 0 ? 0 : choices.wingmen) + 1;
    if (aircraft > kMaxFlight) {
        debug("WARNING: Instant action: %d wingmen asked for; the player's flight is of %d\n", choices.wingmen,
              kMaxFlight);
        aircraft = kMaxFlight;
    }
    auto* target = new AirTarget(nodes[0]->Id(), 1.0f, kEnemyMission);
    side.AddCandidate(target);
    auto* flight = new AirTaskingOrderElement;
    flight->Setup(squadron, aircraft, kPlayerMission, target);
    // One draw serves the whole route, so home and nodes lie at the same height.
    const Fint altitude = DrawAltitude(seed);
    WOPosition home = base->Position();
    home.z = altitude;
    WayList& route = flight->Waypoints();
    route.Append(RoutePoint(home));
    // The loop starts at 1 because node 0 is the target. With three nodes the route is home, node
    // 1, node 2, home.
    for (int i = 1; i < nodes.Count(); ++i) {
        WOPosition at = nodes[i]->Position();
        at.z = altitude;
        route.Append(RoutePoint(at));
    }
    route.Append(RoutePoint(home));
    if (!side.AddMission(flight)) {
        debug("ERROR: Instant action: the theatre refused the player's flight\n");
        delete flight;
        return;
    }
    debug("STATUS: Instant action: player's flight of %d aircraft (%d wingmen), target node %d\n",
          flight->Assigned(), aircraft - 1, nodes[0]->Id());
    routes.Retype(*flight);
}

void GenerateEnemyFlights(SideManager& side, const Choices& choices, RandSeed& seed, FlightRoutes& routes) {
    int remaining = choices.enemyAircraft;
    if (remaining < 1) return;
    std::vector<Node*> objectives;
    // Gathered before any flight is filed, so a theatre without objectives is left unchanged.
    for (Node* node : side.Theatre().ActiveNodes())
        if (node->HasFlag(Node::kObjective)) objectives.push_back(node);
    if (objectives.empty()) {
        debug("ERROR: Instant action: no objective node for side %d's %d enemy aircraft; none are built\n",
              side.Side(), remaining);
        return;
    }
    const int least = choices.minimumFlight;
    const int most = choices.maximumFlight > kMaxFlight ? kMaxFlight : choices.maximumFlight;

    std::vector<Squadron*> working;
    for (int i = 0; i < side.NumSquadrons(); ++i) working.push_back(side.SquadronAt(i));
    std::vector<AirTaskingOrderElement*> flights;
    while (remaining > 0 && !working.empty()) {
        const size_t k = seed.Next() % working.size();
        Squadron* squadron = working[k];
        // The last squadron fills the drawn slot, so each squadron is drawn at most once and gives
        // at most one flight. Fewer aircraft than asked for can result.
        working[k] = working.back();
        working.pop_back();
        int n = std::min({FreeAircraft(*squadron), most, remaining});
        if (n <= 0) continue;  // a squadron without free aircraft is passed over
        // With least 1 and n 4, a draw of 6 gives 1 + 6 % 4 = 3. When least is not below n, n
        // stands and no draw is made.
        if (least < n) n = least + seed.Next() % (n - least + 1);
        auto* flight = new AirTaskingOrderElement;
        flight->Setup(squadron, n, kEnemyMission, nullptr);
        if (!side.AddMission(flight)) {
            debug("ERROR: Instant action: the theatre refused an enemy flight\n");
            delete flight;
            // Flights filed before the refusal still get their targets and routes below.
            break;
        }
        flights.push_back(flight);
        remaining -= n;
    }
    for (Node* node : objectives) side.AddCandidate(new AirTarget(node->Id(), 1.0f, kEnemyMission));
    // Read after the objectives are added, because the modulo below needs a list that is not
    // empty.
    const auto& targets = side.Candidates(kEnemyMission);
    const int skill = choices.enemySkill < 0 ? 0 : choices.enemySkill;
    // Skill 0 gives 41000 here and an end radius of 10500; skill 2 gives 63000 and 31500.
    const int far = kFarBase + kFarPerSkill * skill;
    const int endRadius = kEndPerSkill * (skill + 1);
    for (size_t i = 0; i < flights.size(); ++i) {
        AirTaskingOrderElement& flight = *flights[i];
        MissionTarget* target = targets[seed.Next() % targets.size()];
        const TheatreZone* zone = side.Theatre().Zone(target->ZoneId());
        const WOPosition centre = zone ? zone->Position() : WOPosition::Zero;
        const Fint altitude = DrawAltitude(seed);
        flight.SetTarget(target);
        int distance = kNearStart;
        if (!side.Types().FixedDistance(flight.AircraftType())) distance += seed.Next() % (far - kNearStart);
        // Each later flight starts 20000 further out, so the third (i = 2) adds 40000 to its
        // distance.
        distance += kFlightSpacing * static_cast<int>(i);
        const float startAngle = DrawAngle(seed);
        const WOPosition start = Offset(centre, distance, startAngle, altitude);
        const int radius = seed.Next() % endRadius;
        const float endAngle = DrawAngle(seed);
        const WOPosition end = Offset(centre, radius, endAngle, altitude);
        const Squadron* squadron = flight.GetSquadron();
        debug("STATUS: Instant action: enemy flight of %d from %s (type %d), target node %d, %d m out\n",
              flight.Assigned(), squadron ? squadron->Name() : "no squadron", flight.AircraftType(),
              target->ZoneId(), distance);
        routes.CapRoute(flight, start, end);
    }
}

}  // namespace instantaction
