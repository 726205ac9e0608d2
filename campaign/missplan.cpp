/*
 * Passes the sides' planning requests on to the target generator, the game-type generators, the
 * interactions and the flight routes. Attached side managers are kept by side number, and
 * InitialisePlanning and Targets look them up there, so a side has to be attached before either
 * does anything for it. Routes that are not PlanningRoutes still serve the route shapes, but the
 * steps only planning routes have are skipped. Methods that shape routes first call Use with the
 * planning side, which stays in force until the next Use.
 */
#include "campaign/missplan.h"

#include "campaign/camptabl.h"
#include "campaign/hthflag.h"
#include "campaign/missgen.h"
#include "campaign/planroute.h"
#include "theatre/ato.h"
#include "campaign/sidetabl.h"
#include "campaign/manager.h"
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "outside/tessel/tessel.h"
#include "theatre/misstarg.h"

namespace {
// Stands in wherever null routes are given, so routes_ is never null and is dereferenced without a
// check. Every such planner shares this one object.
FlightRoutes g_noRoutes;
constexpr int kSkillSide = 1;  // the enemy skill the choices give
constexpr int kHeadToHeadGame = 4;
}  // namespace

MissionPlanner::MissionPlanner(FlightRoutes* routes) : routes_(routes ? routes : &g_noRoutes) {}

void MissionPlanner::SetRoutes(FlightRoutes* routes) { routes_ = routes ? routes : &g_noRoutes; }

// Both objects are made on the first call and live until the program ends. The routes are declared
// first because the planner keeps a pointer to them and is destroyed before them.
MissionPlanner& MissionPlanner::Program() {
    static PlanningRoutes routes;
    static MissionPlanner planner(&routes);
    return planner;
}

// Null over the neutral routes or a test's own routes, so every caller has to check the result.
PlanningRoutes* MissionPlanner::Planning() const { return dynamic_cast<PlanningRoutes*>(routes_); }

// Does nothing unless the routes are PlanningRoutes, because Route is not part of the FlightRoutes
// interface. The element's own side is selected first, so a side chosen by an earlier call cannot
// supply the generator.
void MissionPlanner::GenerateWaypoints(AirTaskingOrderElement& element, const AirTaskingOrderElement* lead,
                                       const std::vector<WOPosition>& points, bool generated, bool boardPlanning) {
    if (PlanningRoutes* planning = Planning()) {
        planning->Use(element.Id().Side());
        planning->Route(element, lead, points, generated, boardPlanning);
    }
}

// Unlike GenerateWaypoints, the request goes to whatever routes are set; only the choice of side
// depends on planning routes.
void MissionPlanner::CapRoute(AirTaskingOrderElement& element, const WOPosition& from, const WOPosition& target) {
    if (PlanningRoutes* planning = Planning()) planning->Use(element.Id().Side());
    routes_->CapRoute(element, from, target);
}

void MissionPlanner::OutAndBack(AirTaskingOrderElement& element, const WOPosition& base, const WOPosition& target) {
    if (PlanningRoutes* planning = Planning()) planning->Use(element.Id().Side());
    routes_->OutAndBack(element, base, target);
}

// A side other than 1 or 2, or one not attached, gives a null manager and leaves the grids and
// generator as they were.
void MissionPlanner::InitialisePlanning(int side, int intelligence) {
    PlanningRoutes* planning = Planning();
    SideManager* manager = side == 1 || side == 2 ? sides_[side] : nullptr;
    if (planning && manager) planning->Initialise(*manager, intelligence);
}

// Works from the side number alone, so it needs no attached manager.
void MissionPlanner::ReleasePlanning(int side) {
    if (PlanningRoutes* planning = Planning()) planning->Release(side);
}

// Without player settings the wingmen, enemy count and skill keep the defaults of Choices. Without
// a mission description the flight limits do too, and the error is logged.
instantaction::Choices MissionPlanner::InstantActionChoices(const SideManager& side) {
    instantaction::Choices choices;
    if (const MissionSettings* settings = PlayerMissionSettings()) {
        choices.wingmen = settings->NumberOfWingmen();
        choices.enemyAircraft = settings->NumberOfEnemyAircraft();
        choices.enemySkill = settings->AircraftSkillLevel(kSkillSide);
    }
    const CTMan* tables = side.Tables();
    const struct MissionDescription* description = tables ? tables->Mission(instantaction::kMissionDescription) : nullptr;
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
    if (PlanningRoutes* planning = Planning()) planning->Use(side.Side());
    instantaction::Generate(side, InstantActionChoices(side), side.Manager().Seed(), *routes_);
}

// Without an opponent no generator runs. Game type 4 goes to head-to-head and every other value to
// flag.
void MissionPlanner::GenerateHeadToHead(SideManager& side, int gameType) {
    if (PlanningRoutes* planning = Planning()) planning->Use(side.Side());
    SideManager* other = side.Opponent();
    if (!other) {
        debug("ERROR: Game type %d: side %d has no opponent; no flights\n", gameType, side.Side());
        return;
    }
    const GenerationRequest* request = side.Manager().Request();
    if (gameType == kHeadToHeadGame) {
        const MissionSettings* settings = PlayerMissionSettings();
        // Missing settings or a missing request are allowed here: payload 0 and start location 1
        // are used instead.
        hthflag::GenerateHeadToHead(side, *other, settings ? settings->Payload() : 0,
                                    request ? request->PlayerStartLocation() : 1, *routes_);
    } else {
        hthflag::GenerateFlag(side, *other, request, *routes_);
    }
}

void MissionPlanner::Attach(SideManager& side) {
    side.SetPlanner(this);
    if (side.Side() == 1 || side.Side() == 2) sides_[side.Side()] = &side;
}

// The slot is cleared only if it still holds this manager, so detaching an old manager leaves a
// newer one attached for the same side.
void MissionPlanner::Detach(SideManager& side) {
    if ((side.Side() == 1 || side.Side() == 2) && sides_[side.Side()] == &side) sides_[side.Side()] = nullptr;
}

// Each lookup passes a null on to the next, so a missing manager, description or table ends in one
// test and an empty list. totalAircraft is the limit on the list: with 8, at most 8 targets come
// back, and the caller owns them.
std::vector<MissionTarget*> MissionPlanner::Targets(int side, int missionType, int totalAircraft, float weight) {
    std::vector<MissionTarget*> targets;
    SideManager* manager = side == 1 || side == 2 ? sides_[side] : nullptr;
    const CTMan* tables = manager ? manager->Tables() : nullptr;
    const struct MissionDescription* description = tables ? tables->Mission(missionType) : nullptr;
    // The side's table may be another kind of plan; only a SideTablePlan can give the SideTable
    // that the ratings read.
    const auto* plan = manager ? dynamic_cast<const SideTablePlan*>(&manager->Table()) : nullptr;
    const SideTable* table = plan ? plan->Table() : nullptr;
    if (!description || !table) return targets;
    // Declared before the generator, which keeps a reference to it for its whole life.
    const SideTableRatings ratings(*table);
    MissionGenerator generator(ratings, manager->Theatre(), side, manager->Manager().Seed());
    generator.FindTargets(*description, targets, totalAircraft, weight);
    return targets;
}

void MissionPlanner::AddPlayerSquadronCap(SideManager& side) {
    if (PlanningRoutes* planning = Planning()) planning->Use(side.Side());
    interactions::AddPlayerSquadronCap(side, *routes_);
}

void MissionPlanner::ClearOppositions(SideManager& side, AirTaskingOrderElement& element) {
    (void)side;
    interactions::ClearOppositions(element);
}

// False without an opponent. The pair record belongs to the planner rather than to this call, so
// ReleaseInteraction and ForgetFlight work on the same one.
bool MissionPlanner::Interact(SideManager& side) {
    if (PlanningRoutes* planning = Planning()) planning->Use(side.Side());
    SideManager* other = side.Opponent();
    if (!other) return false;
    interactions::Context context{side, *other, side.Manager().Seed(), *routes_, *this, Pairs(side.Side())};
    return interactions::Interact(context);
}

void MissionPlanner::ReadyAlert(SideManager& side, AirTaskingOrderElement& alert) {
    if (SideManager* other = side.Opponent()) interactions::ReadyAlert(side, alert, *other);
}

void MissionPlanner::ReleaseInteraction(SideManager& side, const AirTaskingOrderElement& own) {
    Pairs(side.Side()).Release(own);
}

// No side is given, so the flight is dropped from every slot; a slot that does not know it is
// still asked.
void MissionPlanner::ForgetFlight(const AirTaskingOrderElement& flight) {
    for (interactions::Pairs& pairs : pairs_) pairs.Forget(flight);
}

void MissionPlanner::PrepareTakeoff(SideManager& side) {
    if (PlanningRoutes* planning = Planning()) planning->PrepareTakeoff(side);
}
