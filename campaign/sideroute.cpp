// A flight's route by the way its request asks for one, made by the
// planner's waypoint generator.
#include <cmath>

#include "campaign/manager.h"
#include "campaign/side.h"
#include "theatre/tactsea.h"
#include "outside/corekit/corekit.h"
#include "theatre/ato.h"
#include "theatre/misstarg.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"

namespace {

constexpr int kSeaPatrol = 15;

// Raw values count in 1/256 of a unit: a shift of 1.5 adds 384, and finer shifts are rounded to
// the nearest step.
Fint Moved(Fint at, double by) { return Fint::FromRaw(at.Raw() + static_cast<int32_t>(std::lround(by * 256.0))); }

}  // namespace

// The order's waypoint mode picks the way of routing, and false means the flight was given no
// route. The lead flight reaches the generator only in modes 1 and 5; the path modes pass null for
// it, and the others take no lead at all.
bool SideManager::GenerateFlightWaypoints(AirTaskingOrderElement& element, const AirTaskingOrderElement* lead) {
    const MissionTarget* target = element.Target();
    const int group = element.Id().GroupNumber();
    switch (orders_.waypointMode) {
        case 1: {
            std::vector<WOPosition> points;
            if (element.Mission() == kSeaPatrol && target) {
                // The patrol route verification built, else the planner's.
                if (const SeaPatrolTarget* patrol = target->AsSeaPatrolTarget(); patrol && patrol->NumPatrolZones() > 0) {
                    // Zones that cannot be found are left out, so the route may have fewer points
                    // than the target has zones.
                    for (int i = 0; i < patrol->NumPatrolZones(); ++i)
                        if (const TactSeaZone* zone = RequestedSeaZone(patrol->PatrolZoneAt(i)))
                            points.push_back(zone->Position());
                } else {
                    for (int i = 0; i < planner_->PatrolZoneCount(*target); ++i)
                        points.push_back(planner_->PatrolZonePosition(*target, i));
                }
            }
            // The points are empty unless this is a sea patrol with a target; the generator is
            // called all the same.
            planner_->GenerateWaypoints(element, lead, points, true, orders_.boardPlanning);
            return true;
        }
        case 3: {
            if (!target) {
                debug("ERROR: flight %d: a patrol near its target, but it has none; it gets no route\n", group);
                return false;
            }
            RandSeed& seed = manager_.Seed();
            // With distances from 20000 to 30000 the span is 10000, and a non-negative draw gives
            // 20000 to 29999: the upper end itself is not reached. Skipping the draw at a zero
            // span also takes one number less from the manager's seed, which shifts what later
            // draws get.
            const int span = orders_.maxRange - orders_.minRange;
            // A range of one distance needs no draw.
            const int draw = span > 0 ? orders_.minRange + seed.Next() % span : orders_.minRange;
            const int d = static_cast<int16_t>(draw);
            // One of 10000 even steps of a full turn: 2500 gives a quarter turn, which moves the
            // drawn point away from the target along y alone.
            const double angle = static_cast<double>(seed.Next() % 10000) / 10000.0 * 6.2831855;
            const WOPosition at = target->Position();
            WOPosition from = at;
            from.x = Moved(at.x, d * std::cos(angle));
            from.y = Moved(at.y, d * std::sin(angle));
            planner_->CapRoute(element, from, at);
            return true;
        }
        case 4:
        case 7:
            // Mode 7's path from the squadron's base is routed as the full
            // path is.
            if (orders_.path.empty()) {
                debug("ERROR: Can't generate waypoints from path, no path!!\n");
                return false;
            }
            planner_->GenerateWaypoints(element, nullptr, orders_.path, false, orders_.boardPlanning);
            return true;
        case 5: {
            std::vector<WOPosition> points;
            // The points keep the order's sequence of nodes. A missing node costs only itself; the
            // route fails when none is left.
            for (int id : orders_.nodesToVisit) {
                const Node* node = theatre_.NodeAt(id);
                if (!node) {
                    debug("ERROR: flight %d: node %d to visit is not among the %d nodes; it is left out\n", group,
                          id, theatre_.NodeCount());
                    continue;
                }
                points.push_back(node->Position());
            }
            if (points.empty()) {
                debug("ERROR: can't generate waypoints - no nodes in visit list!\n");
                return false;
            }
            planner_->GenerateWaypoints(element, lead, points, false, orders_.boardPlanning);
            return true;
        }
        case 8: {
            const Squadron* squadron = element.GetSquadron();
            const AirBase* base = squadron ? squadron->GetAirBase() : nullptr;
            // The route is made from the base's and the target's positions, so both must exist; a
            // squadron without an air base is turned down like no squadron.
            if (!base || !target) {
                debug("ERROR: flight %d: out and back needs a based squadron and a target; it gets no route\n",
                      group);
                return false;
            }
            planner_->OutAndBack(element, base->Position(), target->Position());
            return true;
        }
        case 2:
        case 6:
            debug("ERROR: flight %d: waypoint generation type %d is not implemented; the flight gets no route\n",
                  group, orders_.waypointMode);
            return false;
        default:
            debug("ERROR: don't know how to make waypoints (generation type %d)!\n", orders_.waypointMode);
            return false;
    }
}
