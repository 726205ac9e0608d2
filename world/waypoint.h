// One point of a route and the route itself. Minimal form: the fields the
// groups' route cursor reads; persistence and the route operations come with
// the waypoints themselves.
#pragma once

#include <cstdint>

#include "shell/blocklist.h"
#include "shell/woid.h"
#include "shell/wopos.h"

struct Waypoint {
    uint8_t formation = 255;  // 255: keep the current formation
    WOPosition position;
    WOID opposition;
    int32_t reactionRange = 16000;
    int32_t timeAtWaypoint = 0;
    uint8_t type = 1;
    uint8_t radarUsage = 3;
    uint16_t speed = 150;
    uint8_t legThreats[6] = {};
};

using WayList = BlockList<Waypoint, 10>;
