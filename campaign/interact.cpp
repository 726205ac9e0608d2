/*
 * Brings the two sides' flights together. Interact is the main step: it sorts the player
 * squadron's flights, lets RelocateCapFlights move patrols onto nodes the enemy targets, sends
 * free enemy flights with SendAgainst, and turns to GuaranteeInteraction for a flight that still
 * has no one to meet. The helpers take flights out of the lists they are given, which keeps one
 * enemy from being matched twice. Matches are kept in Pairs, whose two vectors must stay in step.
 * AddPlayerSquadronCap and ReadyAlert are called on their own, and ReadyAlert reads the
 * oppositions stored on the opponent's waypoints.
 */
#include "campaign/interact.h"

#include <algorithm>
#include <climits>

#include "campaign/camptabl.h"
#include "campaign/side.h"
#include "outside/corekit/corekit.h"
#include "theatre/airbase.h"
#include "theatre/ato.h"
#include "theatre/misstarg.h"
#include "theatre/randseed.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
#include "world/waypoint.h"

namespace interactions {

namespace {

bool AirToAir(int mission) { return mission == kPatrol || mission == kAirSuperiority || mission == kSweep; }

int TargetZone(const AirTaskingOrderElement& flight) { return flight.Target() ? flight.Target()->ZoneId() : -1; }

void Erase(std::vector<int>& ids, int id) { ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end()); }

bool Holds(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Compares addresses only and does not look into the flights.
bool Holds(const Flights& flights, const AirTaskingOrderElement* flight) {
    return std::find(flights.begin(), flights.end(), flight) != flights.end();
}

// Returns a copy because RelocateCapFlights erases nodes from it; the result is empty when the
// side has no tables or the mission no description.
std::vector<int> Band(SideManager& side, int mission) {
    const CTMan* tables = side.Tables();
    const struct MissionDescription* d = tables ? tables->Mission(mission) : nullptr;
    if (!d) return {};
    const auto& band = side.Theatre().NodesInFebaBand(side.Side(), static_cast<float>(d->febaNear),
                                                     static_cast<float>(d->febaFar));
    return std::vector<int>(band.begin(), band.end());
}

// A copy of the mission list, so Interact can strike out matched flights while the side keeps
// them.
Flights Order(const SideManager& side) {
    Flights flights;
    for (int i = 0; i < side.NumMissions(); ++i) flights.push_back(side.MissionAt(i));
    return flights;
}

// True when a flight of the opponent already names the flight as the one it
// meets on some leg.
bool AlreadyOpposed(const SideManager& opponent, const AirTaskingOrderElement& flight) {
    for (const AirTaskingOrderElement* x : Order(opponent))
        for (const Waypoint& point : x->Waypoints())
            if (point.opposition == flight.Id()) return true;
    return false;
}

}  // namespace

void Pairs::Record(AirTaskingOrderElement& y, AirTaskingOrderElement& x) {
    own.push_back(&y);
    opposing.push_back(&x);
}

// Changes only the opposing flight; the pair itself stays in the lists until Forget or Clear.
void Pairs::Release(const AirTaskingOrderElement& y) {
    for (size_t i = 0; i < own.size(); ++i)
        if (own[i] == &y) {
            ClearOppositions(*opposing[i]);
            ClearLegThreats(*opposing[i]);
            return;
        }
}

void Pairs::Forget(const AirTaskingOrderElement& flight) {
    // Runs from the back so that erasing at i leaves the positions still to be visited unmoved.
    // The test before the decrement also covers empty lists.
    for (size_t i = own.size(); i-- > 0;)
        if (own[i] == &flight || opposing[i] == &flight) {
            own.erase(own.begin() + static_cast<std::ptrdiff_t>(i));
            opposing.erase(opposing.begin() + static_cast<std::ptrdiff_t>(i));
        }
}

void ClearLegThreats(AirTaskingOrderElement& flight) {
    for (Waypoint& point : flight.Waypoints())
        for (uint8_t& threat : point.legThreats) threat = 0;
}

void ClearOppositions(AirTaskingOrderElement& flight) {
    for (Waypoint& point : flight.Waypoints()) point.opposition = WOID();
}

// Looks in both directions: first at the flights x's waypoints name, then at whether a flight of d
// names x. The second search is for patrols and air superiority only, so a sweep counts only by
// what it names itself.
bool IsInteracting(const Theatre& theatre, const AirTaskingOrderElement& x, const Flights& d) {
    for (const Waypoint& point : x.Waypoints())
        if (!point.opposition.IsNull() && Holds(d, theatre.FindFlight(point.opposition))) return true;
    if (x.Mission() != kPatrol && x.Mission() != kAirSuperiority) return false;
    for (const AirTaskingOrderElement* flight : d)
        for (const Waypoint& point : flight->Waypoints())
            if (point.opposition == x.Id()) return true;
    return false;
}

// n7 and n9 are the nodes open to a patrol or an air superiority flight; a7 and a9 are those of
// them that an enemy flight targets. Each flight of own tries attacked nodes until one verifies.
void RelocateCapFlights(Context& c, Flights& own, Flights& enemy) {
    if (own.empty()) return;
    // The number base is shared by all targets, so each routine here sets its own before it
    // assigns numbers.
    MissionTarget::SetNumberBase(kRelocationNumbers);
    SideManager& p = c.player;
    std::vector<int> n7 = Band(p, kPatrol), n9 = Band(p, kAirSuperiority);
    // A node that any patrol or air superiority flight of this side already covers is no place to
    // move another.
    for (const AirTaskingOrderElement* flight : Order(p))
        if (flight->Mission() == kPatrol || flight->Mission() == kAirSuperiority) {
            Erase(n7, TargetZone(*flight));
            Erase(n9, TargetZone(*flight));
        }
    // A node in both bands counts for air superiority alone: with n7 {3, 5} and n9 {5, 8}, n7
    // becomes {3}. So a7 and a9 cannot share a node.
    for (const int id : n9) Erase(n7, id);
    std::vector<int> a7, a9;
    for (const AirTaskingOrderElement* x : enemy) {
        const int z = TargetZone(*x);
        // Two enemy flights with the same target enter the node once.
        if (Holds(n7, z) && !Holds(a7, z)) a7.push_back(z);
        if (Holds(n9, z) && !Holds(a9, z)) a9.push_back(z);
    }
    for (auto it = own.begin(); it != own.end() && !(a7.empty() && a9.empty());) {
        AirTaskingOrderElement& y = **it;
        bool met = false;
        // Kept from before the tries, because SetMission below may change the flight's type while
        // the choice of list should still follow the type it came with.
        const int mission = y.Mission();
        if (mission != kPatrol && mission != kAirSuperiority) {
            if (mission != kSweep) debug("ERROR: Non CAP/AS mission in CAP/AS relocation code\n");
            ++it;
            continue;
        }
        while (!met && !(a7.empty() && a9.empty())) {
            std::vector<int>& first = mission == kPatrol ? a7 : a9;
            // The list of the flight's own type comes first, and the other serves once that is
            // empty.
            std::vector<int>& from = first.empty() ? (mission == kPatrol ? a9 : a7) : first;
            const int id = from.back();
            // The node is used up whether or not the move verifies, so the loop is sure to end.
            from.pop_back();
            TheatreZone* zone = p.Theatre().Zone(id);
            Node* node = zone ? zone->AsNode() : nullptr;
            if (!node || !y.Target()) continue;
            y.Target()->SetZone(node, id);
            // The node's owner decides the new type, whichever list the node came from.
            y.SetMission(node->Side() == p.Side() ? kPatrol : kAirSuperiority);
            y.Waypoints().Clear();
            if (!c.planner.VerifyMission(p, y, false)) continue;
            p.ComputeWaypointTimes(y);
            MissionTarget::AssignNumber(*y.Target());
            // The first enemy flight bound for this node becomes the opponent. Erasing it
            // invalidates x, so the loop must stop there.
            for (auto x = enemy.begin(); x != enemy.end(); ++x)
                if (TargetZone(**x) == id) {
                    c.pairs.Record(y, **x);
                    enemy.erase(x);
                    met = true;
                    break;
                }
        }
        if (met)
            it = own.erase(it);
        else
            ++it;
    }
}

bool SendAgainst(Context& c, AirTaskingOrderElement& y, Flights& candidates) {
    if (candidates.empty()) return false;
    // With three candidates a draw of 7 picks index 1, and the last candidate takes its place. The
    // test for an empty list must come first because of the modulo.
    const size_t k = c.seed.Next() % candidates.size();
    AirTaskingOrderElement& x = *candidates[k];
    candidates[k] = candidates.back();
    candidates.pop_back();
    // The enemy flight is aimed at the zone y is bound for and becomes a patrol, whatever it flew
    // before.
    auto* target = new AirTarget(TargetZone(y), 0.0f, kPatrol);
    c.opponent.KeepTarget(target);
    x.SetTarget(target);
    x.SetMission(kPatrol);
    x.Waypoints().Clear();
    c.routes.GenerateWaypoints(x);
    c.pairs.Record(y, x);
    // Times are computed last, since they belong to the waypoints just generated.
    c.opponent.ComputeWaypointTimes(x);
    return true;
}

bool Interact(Context& c) {
    SideManager& p = c.player;
    Squadron* squadron = p.PlayerSquadron();
    if (!squadron) return false;
    Flights a, b;
    AirTaskingOrderElement* alert = nullptr;
    for (int i = 0; i < squadron->NumFlights(); ++i) a.push_back(squadron->FlightAt(i));
    for (AirTaskingOrderElement* flight : a) {
        if (flight->Mission() == kReadyAlert) alert = flight;
        else if (AirToAir(flight->Mission())) b.push_back(flight);
    }
    // A ready alert that is the squadron's only flight is matched like a fighter mission. Beside
    // other flights it is removed: the side, the theatre and the local list all let go of it
    // before the delete.
    if (alert) {
        if (a.size() == 1) {
            b.push_back(alert);
        } else {
            p.RemoveMission(alert);
            p.Theatre().RemoveFlight(alert->Id());
            a.erase(std::find(a.begin(), a.end(), alert));
            delete alert;
        }
    }
    // A squadron whose flights include none for air combat ends here. One with no flights at all
    // goes on, with nothing to match.
    if (b.empty() && !a.empty()) return false;
    Flights enemy = Order(c.opponent);
    RelocateCapFlights(c, b, enemy);
    // Collected after the relocation, which may have changed missions. It holds moved flights too,
    // so that an enemy already meeting one of them is not sent elsewhere.
    Flights d;
    for (AirTaskingOrderElement* flight : a)
        if (AirToAir(flight->Mission()) || flight->Mission() == kReadyAlert) d.push_back(flight);
    // The enemy flights still free, by use: patrols, then air superiority and sweeps, then other
    // missions whose aircraft type is able to fly one of the first two.
    Flights e7, e9, e0;
    for (AirTaskingOrderElement* x : enemy) {
        if (x->GetStrikePackage() || IsInteracting(p.Theatre(), *x, d)) continue;
        if (x->Mission() == kPatrol)
            e7.push_back(x);
        else if (x->Mission() == kAirSuperiority || x->Mission() == kSweep)
            e9.push_back(x);
        else if (p.Table().MissionAbility(x->AircraftType(), kPatrol) > 0 ||
                 p.Table().MissionAbility(x->AircraftType(), kAirSuperiority) > 0)
            e0.push_back(x);
    }
    p.ReturnSetAsideTargets();
    for (AirTaskingOrderElement* y : b) {
        const TheatreZone* zone = y->Target() ? p.Theatre().Zone(y->Target()->ZoneId()) : nullptr;
        // Any owner but the player's side makes the zone hostile, and enemy patrols are tried
        // there first. Over an own zone, or without one, air superiority and sweeps come first.
        const bool hostile = zone && zone->Side() != p.Side();
        Flights* order[3] = {hostile ? &e7 : &e9, hostile ? &e9 : &e7, &e0};
        bool sent = false;
        for (Flights* candidates : order)
            if ((sent = SendAgainst(c, *y, *candidates))) break;
        // A flight the enemy already meets on its route has its interaction;
        // a new mission would take the player away from it.
        if (!sent && !AlreadyOpposed(c.opponent, *y)) GuaranteeInteraction(c, *y);
    }
    return true;
}

void GuaranteeInteraction(Context& c, AirTaskingOrderElement& y) {
    SideManager& p = c.player;
    // A new mission from the priority lists, highest value first.
    MissionTarget::SetNumberBase(kGuaranteeNumbers);
    // A type of 0 means that the lists have nothing more to offer.
    for (int t = p.PickPriorityMissionType(); t != 0; t = p.PickPriorityMissionType()) {
        MissionTarget* target = p.TakeHighestPriority(t);
        if (!target) break;
        y.SetMission(t);
        y.SetTarget(target);
        y.Waypoints().Clear();
        if (c.planner.VerifyMission(p, y, false)) {
            // Only a target that verified gets a number, so rejected ones use none up.
            MissionTarget::AssignNumber(*target);
            p.ComputeWaypointTimes(y);
            return;
        }
    }
    // Else the best of the targets set aside.
    MissionTarget::SetNumberBase(kGuaranteeSetAsideNumbers);
    std::vector<MissionTarget*>& aside = p.SetAsideTargets();
    if (aside.empty()) {
        debug("ERROR: Interaction guarentee failed!\n");
        return;
    }
    MissionTarget::SortByValue(aside);
    MissionTarget* target = aside.back();
    // Taken off the list so that the next flight in need cannot be given the same target.
    aside.pop_back();
    MissionTarget::AssignNumber(*target);
    y.SetTarget(target);
    y.SetMission(target->MissionType());
    y.Waypoints().Clear();
    c.routes.GenerateWaypoints(y);
    p.ComputeWaypointTimes(y);
}

AirTaskingOrderElement* AddPlayerSquadronCap(SideManager& side, FlightRoutes& routes) {
    Squadron* squadron = side.PlayerSquadron();
    const AirBase* base = squadron ? squadron->GetAirBase() : nullptr;
    const TheatreZone* zone = base ? base->Zone() : nullptr;
    if (!zone) {
        debug("ERROR: Side %d: no based player's squadron for its patrol\n", side.Side());
        return nullptr;
    }
    auto* target = new AirTarget(zone->Id(), 1.0f, kPatrol);
    MissionTarget::SetNumberBase(kFallbackNumbers);
    MissionTarget::AssignNumber(*target);
    // The side holds the target from here on, so a refusal below deletes the flight alone.
    side.KeepTarget(target);
    auto* flight = new AirTaskingOrderElement;
    flight->Setup(squadron, 2, kPatrol, target);
    if (!side.AddMission(flight)) {
        debug("ERROR: Side %d: the theatre refused the player squadron's patrol\n", side.Side());
        delete flight;
        return nullptr;
    }
    routes.GenerateWaypoints(*flight);
    side.ComputeWaypointTimes(*flight);
    return flight;
}

// Finds the earliest enemy arrival against the alert and sets start times from it. With enemies
// due at 900 and 600 seconds, the alert starts at 600000 and other patrols over its zone at (600 +
// 300) * 1000 = 900000. If no enemy names the alert, no times change.
void ReadyAlert(SideManager& side, AirTaskingOrderElement& alert, SideManager& opponent) {
    AirTaskingOrderElement* first = nullptr;
    int32_t best = INT32_MAX;
    for (AirTaskingOrderElement* g : Order(opponent))
        for (const Waypoint& point : g->Waypoints())
            if (point.opposition == alert.Id()) {
                if (point.timeAtWaypoint < best) {
                    best = point.timeAtWaypoint;
                    first = g;
                }
                // Only the first waypoint of a flight that names the alert counts as its arrival.
                break;
            }
    if (!first) {
        debug("ERROR: Couldn't find target for Ready Alert\n");
        return;
    }
    ClearLegThreats(*first);
    ClearOppositions(*first);
    alert.SetTimes(best * 1000, alert.EndTime());
    const int zone = TargetZone(alert);
    for (AirTaskingOrderElement* flight : Order(side))
        if (flight->Mission() == kPatrol && TargetZone(*flight) == zone && flight != &alert) {
            flight->SetTimes((best + kAlertPatrolDelaySeconds) * 1000, flight->EndTime());
            // Follows SetTimes because the waypoint times have to agree with the new start.
            side.ComputeWaypointTimes(*flight);
        }
}

}  // namespace interactions
