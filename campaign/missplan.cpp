#include "campaign/missplan.h"

#include "campaign/camptabl.h"
#include "campaign/hthflag.h"
#include "campaign/manager.h"
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "outside/tessel/tessel.h"

namespace {
FlightRoutes g_noRoutes;
constexpr int kSkillSide = 1;  // the enemy skill the choices give
constexpr int kHeadToHeadGame = 4;
}  // namespace

MissionPlanner::MissionPlanner(FlightRoutes* routes) : routes_(routes ? routes : &g_noRoutes) {}

MissionPlanner& MissionPlanner::Program() {
    static MissionPlanner planner;
    return planner;
}

instantaction::Choices MissionPlanner::InstantActionChoices(const SideManager& side) {
    instantaction::Choices choices;
    if (const MissionSettings* settings = PlayerMissionSettings()) {
        choices.wingmen = settings->NumberOfWingmen();
        choices.enemyAircraft = settings->NumberOfEnemyAircraft();
        choices.enemySkill = settings->AircraftSkillLevel(kSkillSide);
    }
    const CTMan* tables = side.Tables();
    const MissionDescription* description = tables ? tables->Mission(instantaction::kMissionDescription) : nullptr;
    if (description) {
        choices.minimumFlight = description->minimumFlight;
        choices.maximumFlight = description->maximumFlight;
    } else {
        debug("ERROR: Instant action: no mission description %d; enemy flights of 1 to 4\n",
              instantaction::kMissionDescription);
    }
    return choices;
}

void MissionPlanner::GenerateInstantAction(SideManager& side) {
    instantaction::Generate(side, InstantActionChoices(side), side.Manager().Seed(), *routes_);
}

void MissionPlanner::GenerateHeadToHead(SideManager& side, int gameType) {
    SideManager* other = side.Opponent();
    if (!other) {
        debug("ERROR: Game type %d: side %d has no opponent; no flights\n", gameType, side.Side());
        return;
    }
    const GenerationRequest* request = side.Manager().Request();
    if (gameType == kHeadToHeadGame) {
        const MissionSettings* settings = PlayerMissionSettings();
        hthflag::GenerateHeadToHead(side, *other, settings ? settings->Payload() : 0,
                                    request ? request->PlayerStartLocation() : 1, *routes_);
    } else {
        hthflag::GenerateFlag(side, *other, request, *routes_);
    }
}
