/*
 * Marks the waypoints whose legs lead through an enemy patrol's area with that patrol's id. Plan()
 * sorts both sides' flights into classes, each flight beside the box around its route, and then
 * takes the patrols one by one. The current patrol's area is kept in area_, which SetArea() fills
 * and AssignOpposition() reads, so the area has to be set before each assignment.
 */
#include "campaign/board.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "campaign/waypgen.h"
#include "outside/corekit/corekit.h"
#include "theatre/ato.h"
#include "world/waypoint.h"

namespace {

constexpr int kBoardCapWaypoint = 4;
constexpr int kBoardPatrolPoint = 2;
// Compared with a flight's mission, unlike the two above, which are waypoint types.
constexpr int kBoardFighterEscort = 10;

// The aircraft classification holds no bit but bit 0 in its category,
// sub-category and function.
bool PlainFighter(const AirTaskingOrderElement& flight) {
    return RouteTypes::Database().Flags(flight.AircraftType()).WithinFunction(1, 1, 1);
}

}  // namespace

Board::Board(const Flights& side1, const Flights& side2) : sides_{&side1, &side2} {}

// The mission decides first: 7 to 9 are patrols whatever their route, and those listed as kOther
// stay so even with a patrol point. The route is looked at for the remaining missions.
Board::Class Board::ClassOf(const AirTaskingOrderElement& flight) {
    switch (flight.Mission()) {
        case 7: case 8: case 9: return kPatrol;
        case 1: case 2: case 3: case 4: case 13: case 14: return kOther;
        default: break;
    }
    for (const Waypoint& w : flight.Waypoints())
        if (w.type == kBoardPatrolPoint) return kPatrolRoute;
    return kOther;
}

// The largest reaction range on the route widens every side: waypoints at x 100 and 300 with
// ranges 20 and 50 give 50 to 350. An empty route gives a box whose minimum lies above its
// maximum, so that it overlaps no ordinary area.
Board::Box Board::RouteBox(const AirTaskingOrderElement& flight) {
    const WayList& route = flight.Waypoints();
    if (route.Count() == 0) return {INT_MAX, INT_MAX, 0, 0};
    Box box = {INT_MAX, INT_MAX, 0, 0};
    int32_t reach = 0;
    for (const Waypoint& w : route) {
        const int32_t x = w.position.x.Units(), y = w.position.y.Units();
        box.minX = std::min(box.minX, x);
        box.minY = std::min(box.minY, y);
        box.maxX = std::max(box.maxX, x);
        box.maxY = std::max(box.maxY, y);
        reach = std::max(reach, w.reactionRange);
    }
    box.minX -= reach, box.minY -= reach, box.maxX += reach, box.maxY += reach;
    return box;
}

// Boxes that merely touch count as overlapping.
bool Board::BoxesOverlap(const Box& a, const Box& b) {
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

// Start time and reaction range both come from a; b adds nothing but its position.
void Board::SetArea(const Waypoint& a, const Waypoint& b) {
    area_.orbit[0] = a.position;
    area_.orbit[1] = b.position;
    area_.start = static_cast<float>(a.timeAtWaypoint);
    area_.reaction = static_cast<float>(a.reactionRange);
    const float r = area_.reaction;
    const float ax = float(a.position.x.Units()), ay = float(a.position.y.Units());
    const float bx = float(b.position.x.Units()), by = float(b.position.y.Units());
    area_.box = {static_cast<int32_t>(std::min(ax, bx) - r), static_cast<int32_t>(std::min(ay, by) - r),
                 static_cast<int32_t>(std::max(ax, bx) + r), static_cast<int32_t>(std::max(ay, by) + r)};
}

bool Board::CapArea(const AirTaskingOrderElement& flight) {
    const WayList& route = flight.Waypoints();
    for (int i = 0; i < route.Count(); ++i) {
        if (route[i].type != kBoardCapWaypoint) continue;
        // The orbit is flown between the two waypoints after the patrol point, so both must exist;
        // otherwise the flight ends at the warning.
        if (i + 2 >= route.Count()) break;
        SetArea(route[i + 1], route[i + 2]);
        // Replaces the time SetArea() took from the first orbit point, so it must follow that
        // call: the area counts from the patrol point's own time.
        area_.start = static_cast<float>(route[i].timeAtWaypoint);
        return true;
    }
    debug("WARNING: flight %d of mission type %d patrols without a combat air patrol point; it opposes no "
          "flight\n",
          flight.Id().GroupNumber(), flight.Mission());
    return false;
}

bool Board::LegCrossesArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    // The segment clipped against the box, one axis at a time.
    const Box& b = area_.box;
    // t0 and t1 bound the part of the leg still inside, as fractions of its length. For a box from
    // x 0 to 10 and a leg from x -10 to 10, the left side raises t0 to 0.5 and the right side
    // leaves t1 at 1. The leg misses once t0 would pass t1; touching an edge counts as crossing.
    double t0 = 0.0, t1 = 1.0;
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    auto clip = [&](double p, double q) {
        // The leg runs parallel to this side, so it is either wholly within it or wholly beyond
        // it.
        if (p == 0.0) return q >= 0.0;
        const double t = q / p;
        if (p < 0.0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    return clip(-dx, double(x1) - b.minX) && clip(dx, double(b.maxX) - x1) && clip(-dy, double(y1) - b.minY) &&
           clip(dy, double(b.maxY) - y1);
}

// boxes[n] must belong to list[n]; Plan() appends to both together to keep them in step.
void Board::AssignOpposition(const AirTaskingOrderElement& patrol, const Flights& list,
                             const std::vector<Box>& boxes) {
    const bool pOk = PlainFighter(patrol);
    for (size_t n = 0; n < list.size(); ++n) {
        AirTaskingOrderElement& f = *list[n];
        const bool fOk = PlainFighter(f);
        // An escort is matched with plain fighters alone, and the next line applies the same rule
        // the other way round.
        if (patrol.Mission() == kBoardFighterEscort && !fOk) continue;
        if (f.Mission() == kBoardFighterEscort && !pOk) continue;
        // A cheap test of the whole route that spares checking its legs.
        if (!BoxesOverlap(boxes[n], area_.box)) continue;
        WayList& route = f.Waypoints();
        for (int j = 1; j < route.Count(); ++j) {
            const Waypoint& a = route[j - 1];
            Waypoint& b = route[j];
            // The leg is over before the patrol begins.
            if (static_cast<float>(b.timeAtWaypoint) < area_.start) continue;
            if (LegCrossesArea(a.position.x.Units(), a.position.y.Units(), b.position.x.Units(),
                               b.position.y.Units()))
                b.opposition = patrol.Id();
        }
    }
}

void Board::PatrolRouteAreas(const AirTaskingOrderElement& flight, int otherSide) {
    const WayList& route = flight.Waypoints();
    for (int i = 0; i < route.Count(); ++i) {
        if (route[i].type != kBoardPatrolPoint) continue;
        // The last patrol point has no leg of its own.
        if (i + 1 >= route.Count()) break;
        SetArea(route[i], route[i + 1]);
        AssignOpposition(flight, lists_[otherSide][kPatrolRoute], boxes_[otherSide][kPatrolRoute]);
        AssignOpposition(flight, lists_[otherSide][kOther], boxes_[otherSide][kOther]);
        // With the loop's own increment this moves past both points of the pair: after points 3
        // and 4 the search goes on at 5.
        ++i;
    }
}

// A later patrol overwrites the opposition an earlier one set on the same waypoint. The patrol
// routes come last, so their marks replace those of the patrols in the first pass.
void Board::Plan() {
    for (int s = 0; s < 2; ++s)
        for (AirTaskingOrderElement* flight : *sides_[s]) {
            if (!flight) continue;
            const Class c = ClassOf(*flight);
            lists_[s][c].push_back(flight);
            boxes_[s][c].push_back(RouteBox(*flight));
        }
    // Side 2's patrols first, then side 1's.
    for (int s : {1, 0}) {
        const int other = 1 - s;
        for (AirTaskingOrderElement* p : lists_[s][kPatrol]) {
            // Without a patrol point area_ would still describe an earlier flight, so this one is
            // passed over.
            if (!CapArea(*p)) continue;
            for (int c : {kPatrol, kPatrolRoute, kOther}) AssignOpposition(*p, lists_[other][c], boxes_[other][c]);
        }
    }
    for (int s : {1, 0})
        for (AirTaskingOrderElement* p : lists_[s][kPatrolRoute]) PatrolRouteAreas(*p, 1 - s);
}
