// Waypoints and routes: one point of a flight's route (where, how fast,
// what to do there, what threatens the leg ending there) and the route
// itself. Waypoints save and load themselves in the tag scope "Waypoint".
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/blocklist.h"
#include "shell/woid.h"
#include "shell/wopos.h"

class Fieldbook;
class Tag;
class TagScope;

class Waypoint {
public:
    static constexpr uint8_t kKeepFormation = 255;
    static constexpr int kLegThreats = 6;
    static constexpr int kTypes = 14;

    Waypoint();
    Waypoint(const Waypoint& other);
    Waypoint& operator=(const Waypoint& other) = default;
    ~Waypoint();
    friend bool operator==(const Waypoint& a, const Waypoint& b);

    // The number of waypoints alive in the process.
    static int LiveCount();

    // The short name of the type ("S", "N", ... "TP"); "" outside 0-13.
    const char* TypeName() const;
    WOPosition* Position() { return &position; }

    // Opens the "Waypoint" scope, writes the tags and closes it.
    void Save(Fieldbook& file) const;
    // Reads a "Waypoint" record at the file's position; false when none.
    bool Load(Fieldbook& file);
    // The tag callback of Load, for callers that read the record themselves.
    static void LoadTag(void* waypoint, Fieldbook& file, Tag& tag);
    static TagScope& Scope();

    uint8_t formation = kKeepFormation;  // formation type from here on
    WOPosition position;
    WOID opposition;                     // the group expected here
    int32_t reactionRange = 16000;       // whole units
    int32_t timeAtWaypoint = 0;
    uint8_t type = 1;                    // 0-13
    uint8_t radarUsage = 3;
    uint16_t speed = 150;
    uint8_t legThreats[kLegThreats] = {};  // of the leg ending here
};
static_assert(sizeof(Waypoint) == 40);
// Where the planning map's waypoint details have always found the fields.
static_assert(offsetof(Waypoint, formation) == 0 && offsetof(Waypoint, position.x) == 4 &&
              offsetof(Waypoint, position.y) == 8 && offsetof(Waypoint, position.z) == 12 &&
              offsetof(Waypoint, type) == 28 && offsetof(Waypoint, speed) == 30);

// A route.
class WayList : public BlockList<Waypoint, 10> {
public:
    // In whole units: legs added one by one, the total truncated after each.
    int Length() const;
    // The sum of leg threat index (0-5) over the route; 0 for another index.
    int TotalLegThreat(int index) const;
};

// The name of mission type n from the campaign tables.
const char* MissionTypeName(int n);
// Mission description n of the campaign tables (576 bytes); null while the
// campaign has no tables.
const void* MissionDescription(int n);
