// Board-level planning: once both sides have their routes, each side's
// patrols (combat air patrols, and the patrol legs of other flights) become
// the expected opposition of the enemy waypoints whose legs cross the
// patrolled area after the patrol begins.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/wopos.h"

class AirTaskingOrderElement;
class Waypoint;

class Board {
public:
    // Minimum x, minimum y, maximum x, maximum y, whole metres.
    struct Box {
        int32_t minX, minY, maxX, maxY;
    };
    using Flights = std::vector<AirTaskingOrderElement*>;

    // The two sides' flights, borrowed.
    Board(const Flights& side1, const Flights& side2);
    ~Board() = default;
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Writes nothing but the oppositions of waypoints.
    void Plan();

    static Box RouteBox(const AirTaskingOrderElement& flight);
    static bool BoxesOverlap(const Box& a, const Box& b);
    // The patrol area of the flight's first type 4 waypoint; false, with a
    // WARNING, for a flight without one (it is left out).
    bool CapArea(const AirTaskingOrderElement& flight);
    void SetArea(const Waypoint& a, const Waypoint& b);
    // The leg (whole metres) meets the current area's box.
    bool LegCrossesArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    const Box& AreaBox() const { return area_.box; }
    float AreaStart() const { return area_.start; }

    enum Class { kPatrol = 0, kPatrolRoute = 1, kOther = 2 };
    static Class ClassOf(const AirTaskingOrderElement& flight);

private:
    void AssignOpposition(const AirTaskingOrderElement& patrol, const Flights& list, const std::vector<Box>& boxes);
    void PatrolRouteAreas(const AirTaskingOrderElement& flight, int otherSide);

    const Flights* sides_[2];
    Flights lists_[2][3];          // per side: patrol, patrol-route, other flights
    std::vector<Box> boxes_[2][3];  // their route boxes, in list order
    struct Area {
        WOPosition orbit[2];
        float start = 0.0f;
        float reaction = 0.0f;
        Box box = {0, 0, 0, 0};
    } area_;
};
