// The side planner with the mission generators: targets, instant action,
// head-to-head and flag, the interactions, over the waypoint generator's
// routes (the program's planner plans them; a test's routes record them).
#pragma once

#include "campaign/instant.h"
#include "campaign/interact.h"
#include "campaign/side.h"

class MissionPlanner : public SidePlanner {
public:
    // Routes null: the neutral ones; not owned.
    explicit MissionPlanner(FlightRoutes* routes = nullptr);

    // The routes the generators ask for (null: the neutral ones; not owned).
    void SetRoutes(FlightRoutes* routes);

    // The side plans through this planner, which finds its targets by side.
    void Attach(SideManager& side);
    void Detach(SideManager& side);

    // The mission generator's targets over the side's table; none for a
    // side without one.
    std::vector<MissionTarget*> Targets(int side, int missionType, int totalAircraft, float weight) override;
    void GenerateInstantAction(SideManager& side) override;
    // Game type 4 head-to-head, 5 flag, against the side's opponent.
    void GenerateHeadToHead(SideManager& side, int gameType) override;
    void AddPlayerSquadronCap(SideManager& side) override;
    void ClearOppositions(SideManager& side, AirTaskingOrderElement& element) override;
    // The side managers' routes and planning turns, through the program's
    // planning routes (nothing over other routes).
    void GenerateWaypoints(AirTaskingOrderElement& element, const AirTaskingOrderElement* lead,
                           const std::vector<WOPosition>& points, bool generated, bool boardPlanning) override;
    void CapRoute(AirTaskingOrderElement& element, const WOPosition& from, const WOPosition& target) override;
    void OutAndBack(AirTaskingOrderElement& element, const WOPosition& base, const WOPosition& target) override;
    void InitialisePlanning(int side, int intelligence) override;
    void ReleasePlanning(int side) override;
    class PlanningRoutes* Planning() const;

    // The interaction step of the player's side against its opponent.
    bool Interact(SideManager& side) override;
    interactions::Pairs& Pairs(int side) { return pairs_[side == 2 ? 2 : 1]; }
    void ReadyAlert(SideManager& side, AirTaskingOrderElement& alert) override;
    void ReleaseInteraction(SideManager& side, const AirTaskingOrderElement& own) override;
    void ForgetFlight(const AirTaskingOrderElement& flight) override;
    // Board-level planning's take-off threat update, through the program's
    // planning routes.
    void PrepareTakeoff(SideManager& side) override;

    // The player's choices and the flight sizes of mission description 9
    // (1 to 4, with an ERROR, while the campaign has no tables).
    static instantaction::Choices InstantActionChoices(const SideManager& side);

    // One planner for every side of the program's campaign.
    static MissionPlanner& Program();

private:
    FlightRoutes* routes_;
    SideManager* sides_[3] = {};
    interactions::Pairs pairs_[3];
};
