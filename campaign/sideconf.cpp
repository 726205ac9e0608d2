// A configured mission's side: its targets, priorities and flights made as
// the request's side details ask, with the campaign's air tasking steps.
#include "campaign/manager.h"
#include "campaign/side.h"
#include "outside/corekit/corekit.h"
#include "outside/tessel/tessel.h"
#include "theatre/ato.h"
#include "theatre/misstarg.h"

namespace {

// Carries out a configured mission request for one side. Configure turns the side's default
// mission settings into orders_ and prepares planning against the opponent, then
// GenerateConfigured runs three stages in turn, each steered by its own mode: targets, priorities
// and flights. Where flights are requested one by one, GenerateRequestedMissions swaps orders_ for
// each of them and puts the defaults back. orders_ is set before any of this runs and cleared at
// the end.
MissionOrders OrdersOf(const MissionRequest& mission, const SideRequest& side, const GenerationRequest& request) {
    MissionOrders orders;
    orders.missionType = mission.missionType;
    orders.numAircraft = mission.numAircraft;
    orders.targetSelectionMode = mission.targetSelectionMode;
    orders.targetId = mission.targetId;
    orders.squadronSelectionMode = mission.squadronSelectionMode;
    orders.squadron = mission.squadron;
    orders.checkAbilities = mission.checkAbilities;
    orders.force = mission.forceMissionGeneration;
    orders.doScheduling = mission.doScheduling;
    orders.evaluateThreat = mission.evaluateThreat;
    orders.waypointMode = mission.waypointGenerationMode;
    orders.nodesToVisit = mission.nodesToVisit;
    orders.minRange = side.MinRandomRangeToTarget();
    orders.maxRange = side.MaxRandomRangeToTarget();
    orders.boardPlanning = request.DoBoardLevelPlanning();
    return orders;
}

}  // namespace

// A side the request gives no details for is left entirely untouched, its orders included.
void SideManager::Configure(SideManager* opponent, const GenerationRequest& request) {
    const SideRequest* details = request.SideDetails(side_);
    if (!details) return;
    orders_ = OrdersOf(details->DefaultMissionRequest(), *details, request);
    InitialisePlanning(opponent);
    GenerateConfigured(request, *details);
    SetStartPositions(request.NonPlayerStartLocation());
    AssignCallsigns();
    // This has to wait until the flights exist. ato_ may hold null entries, so each is tested
    // before its flag is set by mission type.
    for (AirTaskingOrderElement* element : ato_)
        if (element)
            element->SetFlag(AirTaskingOrderElement::kRegenerate,
                             request.MissionIsRegeneratable(static_cast<uint8_t>(element->Mission())));
    orders_ = MissionOrders{};
}

void SideManager::GenerateConfigured(const GenerationRequest& request, const SideRequest& details) {
    switch (details.DefaultTargetGenerationMode()) {
        case 1: BuildTargetLists(); break;
        case 2: {
            const int type = details.DefaultMissionRequest().missionType;
            // Type 0 is refused along with values past the end, so 1 to kMissionTypes - 1 pass.
            // The break leaves only this switch: the priority and flight stages below still run.
            if (type <= 0 || type >= kMissionTypes) {
                debug("ERROR: Don't know which mission type to generate air targets for!\n");
                break;
            }
            for (MissionTarget* target : planner_->Targets(side_, type, totalAircraft_, MissionWeight(type)))
                AddCandidate(target);
            RebuildPatrolZones();
            break;
        }
        default: break;
    }
    switch (details.DefaultMissionRequest().targetSelectionMode) {
        case 0: break;
        case 1: PrioritiseTargets(); break;
        default:
            // Every candidate in its own order, numbered afresh.
            MissionTarget::ResetNumbering();
            // Side 2 gets base 27000, apart from the 1000, 2000, 3000 and 6000 offsets that
            // PrioritiseTargets uses.
            MissionTarget::SetNumberBase(side_ * 10000 + 7000);
            for (int t = 0; t < kMissionTypes; ++t) {
                // The list is copied, not moved as in PrioritiseTargets, so the same targets stay
                // in candidates_ too.
                priorityTargets_[t] = candidates_[t];
                for (MissionTarget* target : priorityTargets_[t])
                    if (target) NumberTarget(*target);
            }
            break;
    }
    switch (details.DefaultATOGenerationMode()) {
        case 1:
        case 2: GenerateATO(); break;
        case 3: GenerateRequestedMissions(request, details); break;
        default: break;
    }
}

void SideManager::GenerateRequestedMissions(const GenerationRequest& request, const SideRequest& details) {
    for (int i = 0; i < details.NumMissionRequests(); ++i) {
        const MissionRequest& mission = *details.MissionRequestAt(i);
        // GenerateMission is passed no request, so this mission's settings have to be in orders_
        // before the call.
        orders_ = OrdersOf(mission, details, request);
        int type = 0;
        AirTaskingOrderElement* element = GenerateMission(&type);
        if (!element) {
            debug("ERROR: Couldn't build specified ATO Element!\n");
            // One request that fails does not stop those after it.
            continue;
        }
        DefineLineouts(*element, CustomLoadoutsFor(*element), mission.loadoutMission);
    }
    // Configure still has start positions and callsigns to do, and these run under the side's
    // default orders, not the last mission's.
    orders_ = OrdersOf(details.DefaultMissionRequest(), details, request);
}
