// A side's flights in time: waves by mission type, departures one mission
// interval apart at each base, escorts meeting their leads.
#include <algorithm>
#include <map>
#include <optional>

#include "campaign/side.h"
#include "outside/corekit/corekit.h"
#include "theatre/ato.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"
#include "world/strike.h"

namespace {

// Turns a side's air tasking order into departure and waypoint times. ScheduleATO groups flights
// by wave and base, spaces their departures, has ComputeWaypointTimes walk the routes, and calls
// AddEscortMissions last, since that needs the leads' waypoint times. Reschedule moves a flight
// that already has its times, for escorts and for the package around the player. Flight start and
// end times are in milliseconds, but waypoint times and the time passed to Reschedule are in
// seconds. Times out of range are logged and kept.
constexpr int kMaxTime = 65534;
constexpr int kWaves = 6;

bool ValidTime(int t) { return t > 0 && t <= kMaxTime; }

AirBase* BaseOf(const AirTaskingOrderElement& element) {
    Squadron* squadron = element.GetSquadron();
    return squadron ? squadron->GetAirBase() : nullptr;
}

}  // namespace

// Adds leg times to the flight's start and stores the sum as its end, which it returns in
// milliseconds. With fewer than two waypoints the flight ends as it starts, cut to a whole second.
int SideManager::ComputeWaypointTimes(AirTaskingOrderElement& element) {
    int t = element.StartTime() / 1000;
    WayList& route = element.Waypoints();
    if (route.Count() > 1) {
        const int type = element.AircraftType();
        int previous = route[0].speed;
        for (int i = 1; i < route.Count(); ++i) {
            Waypoint& from = route[i - 1];
            Waypoint& to = route[i];
            const int x = static_cast<int>(from.position.Distance(to.position));
            const int a = previous;
            const int b = to.speed;
            int leg = 0;
            // Leaving a type 0 point, the flight first has to reach the next point's speed: speed
            // 200, acceleration 10 and distance 10000 give 200 / 10 + 10000 / 200 = 70 seconds.
            if (from.type == 0) {
                from.timeAtWaypoint = t;
                const int accel = types_.Acceleration(type);
                if (accel > 0 && b > 0) leg = b / accel + x / b;
            } else if (to.type == 8) {
                const int decel = types_.Deceleration(type);
                if (decel > 0 && a > 0) leg = a / decel + x / a;
            } else if (a + b > 0) {
                // Other legs are flown at the average of the two speeds: 50000 between points of
                // 200 and 300 takes 100000 / 500 = 200 seconds.
                leg = 2 * x / (a + b);
            }
            if (!ValidTime(leg)) debug("ERROR: calculated invalid waypoint time (%d)", leg);
            t += leg;
            if (!ValidTime(t)) debug("ERROR: calculated invalid waypoint time (%d)", t);
            to.timeAtWaypoint = t;
            previous = b;
        }
    }
    const int end = t * 1000;
    element.SetTimes(element.StartTime(), end);
    return end;
}

// Moves a flight to a wanted departure, adjusted to its base's other departures, and returns the
// shift in milliseconds. Leg times do not depend on the start, so route and end move by that one
// shift.
int SideManager::Reschedule(AirTaskingOrderElement& element, int wanted) {
    int t = wanted;
    if (AirBase* base = BaseOf(element)) {
        const int interval = base->MissionInterval() / 1000;
        int d = 0;
        std::optional<int> c;
        for (int s = 0; s < base->NumSquadrons(); ++s) {
            const Squadron* squadron = base->SquadronAt(s);
            for (int f = 0; squadron && f < squadron->NumFlights(); ++f) {
                const AirTaskingOrderElement* flight = squadron->FlightAt(f);
                if (!flight || flight == &element) continue;
                const int takeoff = flight->StartTime() / 1000;
                if (takeoff > 0 && takeoff < t) d = std::max(d, takeoff);
                if (takeoff > t && (!c || takeoff < *c)) c = takeoff;
            }
        }
        // Here d is the latest departure before the wanted time, or 0, and c the earliest after
        // it. With an interval of 60, neighbours at 300 and 480 and a wanted time of 330, the
        // flight goes to 300 + 180 / 2 = 390.
        if (c) {
            if (t < d || t > *c)
                t = d;
            else if (*c - d <= interval || t - d < interval)
                t = d + (*c - d) / 2;  // the middle of the gap between the neighbours
        }
    }
    ComputeWaypointTimes(element);
    const int shift = t - element.StartTime() / 1000;
    WayList& route = element.Waypoints();
    for (int i = 0; i < route.Count(); ++i) {
        const int old = route[i].timeAtWaypoint;
        route[i].timeAtWaypoint = old + shift;
        if (!ValidTime(route[i].timeAtWaypoint))
            debug("ERROR: rescheduling flight gives invalid waypoint time!\nold time %d, new time %d\n", old,
                  route[i].timeAtWaypoint);
    }
    element.SetTimes(t * 1000, element.EndTime() + shift * 1000);
    return shift * 1000;
}

void SideManager::ScheduleATO(int cycleSeconds) {
    int waves[kMissionTypes] = {};
    int last = 0;
    for (int type = 0; type < kMissionTypes; ++type) {
        waves[type] = std::min(MissionWave(type), kWaves - 1);
        last = std::max(last, waves[type]);
    }
    const std::vector<AirBase*>& bases = theatre_.AirBasesOfSide(side_);
    // Per base (by id) and wave, the flights in ATO order.
    std::map<int, std::vector<AirTaskingOrderElement*>> table[kWaves];
    for (AirTaskingOrderElement* element : ato_) {
        const AirBase* base = element ? BaseOf(*element) : nullptr;
        const int type = element ? element->Mission() : 0;
        if (!base || type < 0 || type >= kMissionTypes) continue;
        table[waves[type]][base->Id()].push_back(element);
    }
    std::vector<AirTaskingOrderElement*> order;
    int waveStart = 0;
    // Waves count from 1; a type in wave 0 gets no departure in this loop.
    for (int w = 1; w <= last; ++w) {
        int next = waveStart;
        for (const AirBase* base : bases) {
            auto it = table[w].find(base->Id());
            if (it == table[w].end()) continue;
            int departure = waveStart;
            for (AirTaskingOrderElement* element : it->second) {
                element->SetTimes(departure, element->EndTime());
                departure += base->MissionInterval();
            }
            // The next wave waits for the busiest base. At an interval of 60 seconds, three
            // flights leave at 0, 60 and 120, and the next wave opens at 180 at every base.
            next = std::max(next, departure);
        }
        for (auto& [id, flights] : table[w]) order.insert(order.end(), flights.begin(), flights.end());
        waveStart = next;
    }
    for (AirTaskingOrderElement* element : order) {
        // A ready alert covers the whole cycle, so the departure it was given above is
        // overwritten.
        if (element->Mission() == kReadyAlert)
            element->SetTimes(0, cycleSeconds * 1000);
        else
            ComputeWaypointTimes(*element);
    }
    AddEscortMissions();
}

void SideManager::AddEscortMissions() {
    for (int i = 0; i < ato_.Count(); ++i) {
        AirTaskingOrderElement* escort = ato_[i];
        if (!escort) {
            debug("ERROR: NULL ato element in AddEscortMissions!\n");
            continue;
        }
        if (escort->Mission() != kFighterEscort) continue;
        ComputeWaypointTimes(*escort);
        StrikePackage* package = escort->GetStrikePackage();
        if (!package) {
            debug("ERROR: escort element doesn't have strike package!!\n");
            continue;
        }
        AirTaskingOrderElement* lead = theatre_.FindFlight(*package->Element(0));
        if (!lead) {
            debug("ERROR: escort element doesn't have a lead in it's package!!\n");
            continue;
        }
        // Where the escort joins, and when the lead passes that point.
        const Waypoint* join = nullptr;
        for (const Waypoint& point : escort->Waypoints())
            if (point.type == kJoinPoint) {
                join = &point;
                break;
            }
        const Waypoint* meet = nullptr;
        // The points match only if x and y are exactly equal; height is not compared.
        for (const Waypoint& point : lead->Waypoints())
            if (join && point.position.x == join->position.x && point.position.y == join->position.y) {
                meet = &point;
                break;
            }
        if (!join || !meet) {
            debug("ERROR: escort %d has no join point its lead passes; it is not aligned\n",
                  escort->Id().GroupNumber());
            continue;
        }
        // b is the escort's flying time to the join point, a the time the lead passes it. A lead
        // passing at 900 and an escort needing 400 ask for a departure at 500. A negative
        // difference would send the escort off before time 0, so the lead is moved instead.
        const int b = join->timeAtWaypoint - escort->StartTime() / 1000;
        const int a = meet->timeAtWaypoint;
        const int diff = a - b;
        if (diff < 0)
            Reschedule(*lead, -diff);
        else
            Reschedule(*escort, diff);
    }
}

// Nothing moves when the player flies in slot 1 or 2. Otherwise a player departure at 600 asks for
// 590 for slot 2 and 630 for the lead and the slots from 3 on; Reschedule may still shift these to
// fit the base.
void SideManager::ScheduleAroundPlayer(AirTaskingOrderElement& player) {
    StrikePackage* package = player.GetStrikePackage();
    if (!package) return;
    auto slot = [&](int i) { return theatre_.FindFlight(*package->Element(i)); };
    if (slot(1) == &player || slot(2) == &player) return;
    const int a = player.StartTime() / 1000;
    if (AirTaskingOrderElement* second = slot(2)) Reschedule(*second, a - 10);
    AirTaskingOrderElement* lead = slot(0);
    if (lead && lead != &player) Reschedule(*lead, a + 30);
    for (int i = 3; i < StrikePackage::kElements; ++i)
        if (AirTaskingOrderElement* other = slot(i); other && other != &player) Reschedule(*other, a + 30);
}
