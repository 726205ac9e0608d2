// What a side shows on the front end's planning map: its patrol and
// early-warning stations, the player's route and its escort's, and the
// surface threats it knows of.
#include <algorithm>

#include "campaign/manager.h"
#include "campaign/side.h"
#include "theatre/ato.h"
#include "theatre/gndgroup.h"
#include "theatre/misstarg.h"
#include "theatre/stdbgrp.h"
#include "theatre/theatrmn.h"
#include "uidata/details.h"
#include "uidata/uidata.h"
#include "world/strike.h"

namespace {

// Fills the front end's planning data with a side's stations, routes and surface threats.
// FillMissionPlanningData goes through the flights for stations, has RefreshPlanningWaypoints draw
// the routes, then adds the placed groups and the battle groups under different rules of
// visibility. RefreshPlanningWaypoints also works by itself, since it wipes the old waypoints
// first. Both do nothing when there is no planning data.
constexpr int kPlanningStationRadius = 32186;  // metres

// Drops the low eight bits of the raw value, so a raw 2560 becomes 10.
int PlanningMetres(Fint value) { return value.Raw() >> 8; }

}  // namespace

void SideManager::RefreshPlanningWaypoints() {
    UIMissionPlanningData* planning = UIMissionPlanningData::Instance();
    if (!planning || !playerFlight_) return;
    planning->WipeWaypointData();
    const AirTaskingOrderElement* main = playerFlight_;
    const AirTaskingOrderElement* escort = nullptr;
    // Without a package the player's own route is the main one and no escort is shown. In a
    // package, flight 0 is the main route and flight 1 the escort, unless the player flies
    // something other than the lead: then the player's flight takes the escort's place, even if it
    // is flight 2.
    if (const StrikePackage* package = playerFlight_->GetStrikePackage()) {
        const AirTaskingOrderElement* lead = PackageFlight(*package, 0);
        if (lead) main = lead;
        escort = PackageFlight(*package, 1);
        if (lead && lead != playerFlight_) escort = playerFlight_;
    }
    for (int i = 0; i < main->Waypoints().Count(); ++i) planning->AddMainFlightWaypoint(main->Waypoints()[i]);
    for (int i = 0; escort && i < escort->Waypoints().Count(); ++i)
        planning->AddEscortFlightWaypoint(escort->Waypoints()[i]);
}

void SideManager::FillMissionPlanningData() {
    UIMissionPlanningData* planning = UIMissionPlanningData::Instance();
    if (!planning) return;
    for (const AirTaskingOrderElement* flight : ato_) {
        const MissionTarget* target = flight ? flight->Target() : nullptr;
        if (!target) continue;
        const WOPosition at = target->Position();
        const int mission = flight->Mission();
        if (mission == 7 || mission == 9 || mission == 20)
            planning->AddCAP(PlanningMetres(at.x), PlanningMetres(at.y), kPlanningStationRadius, side_);
        else if (mission == 14)
            planning->AddAWACS(PlanningMetres(at.x), PlanningMetres(at.y), kPlanningStationRadius, side_);
    }
    RefreshPlanningWaypoints();
    // The weapons' ranges come with the side table's loadout sets; until
    // then a threat shows its sensor range alone.
    for (int i = 0; i < theatre_.PlacedGroupCount(side_); ++i) {
        const PlacedGroup* group = theatre_.PlacedGroupAt(side_, i);
        // The side with the player's squadron shows all its placed groups; for the other, each
        // group must pass a chance based on intelligence_.
        if (!group || (!playerSquadron_ && !group->PositionChance(intelligence_))) continue;
        const WOPosition at = group->Position();
        auto* threat = new UISurfaceThreatDetails(group->Name(), PlanningMetres(at.x), PlanningMetres(at.y));
        int sensor = 0;
        for (int m = 0; m < group->NumMembers(); ++m) {
            const int type = group->MemberType(m);
            threat->AddTypeInfo(static_cast<unsigned short>(type), types_.Flags(type));
            sensor = std::max(sensor, types_.SensorRange(type));
        }
        threat->SetRanges(0, 0, sensor);
        planning->AddSurfaceThreat(threat, side_);
    }
    const int viewer = manager_.PlayerSide();
    for (int i = 0; i < theatre_.BattleGroupCount(side_); ++i) {
        const StdBattleGroup* group = theatre_.BattleGroupAt(side_, i);
        // The viewer is checked against the array's bounds before it indexes seenBy, so the order
        // of these tests matters.
        if (!group || viewer < 0 || viewer >= StdBattleGroup::kSides || !group->seenBy[viewer]) continue;
        bool live = false;
        // Stops at the first living member; a group with none left is not shown.
        for (int m = 0; m < group->NumMembers() && !live; ++m) live = group->IsMemberAlive(m);
        if (!live) continue;
        const WOPosition at = group->Position();
        auto* threat = new UISurfaceThreatDetails(group->Name(), PlanningMetres(at.x), PlanningMetres(at.y));
        int sensor = 0, previous = -1;
        for (int m = 0; m < group->NumMembers(); ++m) {
            const int type = group->MemberType(m);
            // Dead members add neither type nor range. Only neighbouring repeats are merged:
            // living types 5, 5, 8, 5 are listed as 5, 8, 5.
            if (!group->IsMemberAlive(m) || type == previous) continue;
            previous = type;
            threat->AddTypeInfo(static_cast<unsigned short>(type), types_.Flags(type));
            sensor = std::max(sensor, types_.SensorRange(type));
        }
        // The group's sensor range is the longest among the members counted, not a sum.
        threat->SetRanges(0, 0, sensor);
        planning->AddSurfaceThreat(threat, side_);
    }
}
