// The player's side as the briefing reaches it: the player squadron's
// missions, the player's flight made of one of them (the player in the
// chosen aircraft, the side's player flight and target), and the re-timing
// of its route.
#pragma once

#include "campaign/brief.h"

class SideManager;
class TheatreMan;

class PlayerSideBriefing : public Briefing::Side {
public:
    // Null: a briefing of no side (nothing to select). The theatre holds
    // the side's flights.
    void SetSide(SideManager* side, TheatreMan* theatre) {
        side_ = side;
        theatre_ = theatre;
    }
    SideManager* Get() const { return side_; }

    std::vector<AirTaskingOrderElement*> PlayerMissions() override;
    AirTaskingOrderElement* PreparePlayerFlight(int mission, int aircraft) override;
    void ReplaceFlight(AirTaskingOrderElement* selected, AirTaskingOrderElement* saved) override;
    void ComputeWaypointTimes(AirTaskingOrderElement& flight) override;
    void RefreshPlanningWaypoints(AirTaskingOrderElement& flight) override { (void)flight; }
    int FormationTypes() override { return 0; }
    bool SpeedLimits(const AirTaskingOrderElement& flight, int* lowest, int* highest) override {
        return (void)flight, (void)lowest, (void)highest, false;
    }
    bool ClipToBoundary(const WOPosition& from, WOPosition* position) override {
        return (void)from, (void)position, false;
    }
    int PlayerSquadronBaseId() override;

private:
    SideManager* side_ = nullptr;
    TheatreMan* theatre_ = nullptr;
};
