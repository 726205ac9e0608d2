// A player side for the briefing's tests: a squadron of missions it owns, a
// copy of the mission as the saved one, and a record of the calls.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "campaign/brief.h"
#include "shell/wopos.h"
#include "theatre/ato.h"
#include "world/waypoint.h"

namespace brieftest {

class Side : public Briefing::Side {
public:
    std::vector<std::unique_ptr<AirTaskingOrderElement>> missions;
    std::vector<std::string> calls;
    int formations = 6;
    int lowest = 60, highest = 400;  // metres per second
    bool hasLimits = true;
    float boundary = 1e9f;  // positions beyond this x are clipped to it
    int baseId = -1;  // the player squadron's base

    // A mission whose route has one waypoint per type given, 600 s apart at
    // 1000 m and 150 m/s.
    AirTaskingOrderElement& AddMission(std::initializer_list<int> types) {
        auto flight = std::make_unique<AirTaskingOrderElement>();
        flight->SetMission(1);
        int time = 0;
        for (int type : types) {
            Waypoint w;
            w.type = static_cast<uint8_t>(type);
            w.position = WOPosition(Fint(1000.0 * time / 600), Fint(0.0), Fint(1000.0));
            w.timeAtWaypoint = time;
            w.speed = 150;
            flight->Waypoints().Append(w);
            time += 600;
        }
        missions.push_back(std::move(flight));
        return *missions.back();
    }

    std::vector<AirTaskingOrderElement*> PlayerMissions() override {
        std::vector<AirTaskingOrderElement*> list;
        for (auto& m : missions) list.push_back(m.get());
        return list;
    }
    AirTaskingOrderElement* PreparePlayerFlight(int mission, int) override {
        calls.push_back("PreparePlayerFlight");
        return new AirTaskingOrderElement(*missions[size_t(mission)]);
    }
    void ReplaceFlight(AirTaskingOrderElement* selected, AirTaskingOrderElement* saved) override {
        calls.push_back("ReplaceFlight");
        for (auto& m : missions)
            if (m.get() == selected) {
                (void)m.release();  // the briefing deletes it
                m.reset(saved);
            }
    }
    void ComputeWaypointTimes(AirTaskingOrderElement&) override { calls.push_back("ComputeWaypointTimes"); }
    void RefreshPlanningWaypoints(AirTaskingOrderElement&) override { calls.push_back("RefreshPlanningWaypoints"); }
    int FormationTypes() override { return formations; }
    bool SpeedLimits(const AirTaskingOrderElement&, int* low, int* high) override {
        *low = lowest;
        *high = highest;
        return hasLimits;
    }
    void AdoptSavedMission(AirTaskingOrderElement&) override { calls.push_back("AdoptSavedMission"); }
    int PlayerSquadronBaseId() override { return baseId; }
    void FillMissionBriefingData(int mission) override {
        calls.push_back("FillMissionBriefingData " + std::to_string(mission));
    }
    bool ClipToBoundary(const WOPosition&, WOPosition* position) override {
        if (position->x.Double() <= boundary) return false;
        position->x = Fint(double(boundary));
        return true;
    }
};

}  // namespace brieftest
