// The sides the side tests, the side-record fuzz target and its seeder and
// the side benchmark share: jet-like object types (aircraft 40-49, ground
// forces else), a campaign of two sides over a theatre, and flights planned
// for a side's squadrons.
#pragma once

#include <cstdint>

#include "campaign/brief.h"
#include "campaign/manager.h"
#include "campaign/sides.h"
#include "theatre/ato.h"
#include "theatre/theatrmn.h"

namespace sidefix {

class Types : public SideTypes {
public:
    int Category(int type) const override { return type >= 40 && type < 50 ? kAircraftCategory : 2; }
    WOFlags Flags(int type) const override { return WOFlags::FromObjectType(Category(type), 0, 0, false); }
    int Value(int) const override { return 40; }
    int Range(int) const override { return 600000; }
    int CruiseSpeed(int) const override { return 250; }
    int MaxSpeed(int) const override { return 600; }
    int StallSpeed(int) const override { return 60; }
    int Acceleration(int) const override { return 10; }
    int Deceleration(int) const override { return 5; }
};

// A stock record of aircraft based first at the side's first base, then
// at any base.
inline ObjectAvailability Stock(uint16_t type, int total, int size) {
    ObjectAvailability record;
    record.type = type;
    record.initialTotal = record.total = static_cast<uint16_t>(total);
    record.squadronSize = static_cast<uint8_t>(size);
    record.primaryBase = 5;
    record.secondaryBase = 7;
    return record;
}

// A campaign manager whose two sides hold stock of type 40, the player's.
struct Campaign {
    CampaignManager manager{4};
    TheatreMan theatre;
    Types types;
    Briefing briefing;  // the player's, saved with the player's side
    CampaignSides sides{manager, theatre, types};

    Campaign() {
        manager.SetSideRecords(&sides);
        sides.SetPlayerBriefing(&briefing);
        manager.Seed().SetSeed(1);
        manager.SelectGenerationType(1);
        manager.SelectTheatre(0);
        manager.StartClock();
        for (int side = 1; side <= 2; ++side) {
            SidePlan& plan = sides.Plan(side);
            plan.playerAircraftType = plan.playerSquadronAircraftType = 40;
            plan.stock.records = {Stock(40, 8, 4)};
        }
    }
    ~Campaign() { manager.SetSideRecords(nullptr); }
};

// A flight of two for every step-th squadron of the side: take-off, a point
// out east, landing.
inline void PlanFlights(SideManager& side, int step) {
    for (int i = 0; i < side.NumSquadrons(); i += step) {
        auto* flight = new AirTaskingOrderElement(2 + i % 3, side.SquadronAt(i), nullptr);
        flight->SetSquadron(side.SquadronAt(i));
        flight->AssignAircraft(2, false);
        flight->SetTimes(60000 * i, 600000);
        Waypoint point;
        point.type = 0;
        flight->Waypoints().Append(point);
        point.type = 1;
        point.position.x = Fint(30000.0);
        flight->Waypoints().Append(point);
        point.type = 8;
        point.position.x = Fint(0.0);
        flight->Waypoints().Append(point);
        if (!side.AddMission(flight)) delete flight;
    }
}

}  // namespace sidefix
