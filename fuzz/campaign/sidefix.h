// The sides the side-record fuzz target and its seeder share: object types
// with aircraft among them, and a campaign whose two sides hold stock.
#pragma once

#include "campaign/manager.h"
#include "campaign/sides.h"

namespace sidefix {

class Types : public SideTypes {
public:
    int Category(int type) const override { return type >= 40 && type < 50 ? kAircraftCategory : 2; }
    WOFlags Flags(int type) const override { return WOFlags::FromObjectType(Category(type), 0, 0, false); }
    int Value(int) const override { return 40; }
    int CruiseSpeed(int) const override { return 250; }
    int Acceleration(int) const override { return 10; }
    int Deceleration(int) const override { return 5; }
};

inline void Start(CampaignManager& manager, CampaignSides& sides) {
    manager.Seed().SetSeed(1);
    manager.SelectGenerationType(1);
    manager.SelectTheatre(0);
    manager.StartClock();
    for (int side = 1; side <= 2; ++side) {
        SidePlan& plan = sides.Plan(side);
        plan.playerAircraftType = plan.playerSquadronAircraftType = 40;
        ObjectAvailability record;
        record.type = 40;
        record.initialTotal = record.total = 8;
        record.squadronSize = 4;
        plan.stock.records = {record};
    }
}

}  // namespace sidefix
