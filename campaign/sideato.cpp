// A side's air tasking order: the turn's candidate targets, the generation
// loop that gives each chosen target a flight of a squadron, and the
// player squadron's own missions.
#include <algorithm>

#include "campaign/camptabl.h"
#include "campaign/manager.h"
#include "campaign/side.h"
#include "outside/corekit/corekit.h"
#include "outside/tessel/tessel.h"
#include "theatre/ato.h"
#include "theatre/campdata.h"
#include "theatre/misstarg.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"
#include "world/strike.h"

namespace {

// Progress stages, passed as the first argument of every Update call made while targets are listed
// and flights generated.
constexpr int kTargetStage = 6;
constexpr int kGenerationStage = 8;
// Generation type 4. GenerateMissions returns early for the player's side in this type, so only
// the other side plans flights.
constexpr int kHeadToHead = 4;

}  // namespace

void SideManager::SetOrders(const MissionOrders& orders) { orders_ = orders; }

void SideManager::SetStartPositions(int location) {
    for (AirTaskingOrderElement* element : ato_)
        if (element) element->SetStartPosition(static_cast<uint8_t>(location));
}

// Names packages rather than lone flights. A random index picks the first name, and each flight
// found in a package takes the next one, wrapping at the end of the table: with 10 names and a
// start of 8, four flights get 8, 9, 0 and 1.
void SideManager::AssignCallsigns() {
    const int names = tables_ ? tables_->NumFlightNames() : 0;
    if (!playerSquadron_ || names <= 0) return;
    int next = manager_.Seed().Random(names);
    for (AirTaskingOrderElement* element : ato_) {
        StrikePackage* package = element ? element->GetStrikePackage() : nullptr;
        if (!package) continue;  // a flight of its own keeps its name
        const WOID* lead = package->Element(0);
        AirTaskingOrderElement* leader = lead ? theatre_.FindFlight(*lead) : nullptr;
        // A package is reached once for each of its flights in the order. Waiting for its lead
        // keeps the others from naming it again and using up more names.
        if (leader && leader != element) continue;
        for (int e = 0; e < StrikePackage::kElements; ++e) {
            AirTaskingOrderElement* flight = theatre_.FindFlight(*package->Element(e));
            if (!flight) continue;
            flight->SetOwnName(CampaignData::Text(tables_->FlightName(next)));
            next = (next + 1) % names;
        }
    }
}

// Returns the size of the whole tasking order afterwards, not the number of flights this call
// added.
int SideManager::GenerateMissions(SideManager* opponent) {
    const int game = manager_.GenerationType();
    if (game == kHeadToHead && side_ == manager_.PlayerSide()) return 0;
    GenerationRequest* request = manager_.Request();
    // A configured mission is made again from its request.
    if (game == CampaignManager::kConfigured) {
        if (request)
            Configure(opponent, *request);
        else
            debug("ERROR: a configured mission without its request generates nothing\n");
        return ato_.Count();
    }
    // Comes before the switch because every generation type below goes through the planner.
    InitialisePlanning(opponent);
    // The computer's flights start where the request puts them.
    const int start = request ? request->NonPlayerStartLocation() : 1;
    switch (game) {
        case 3:
            planner_->GenerateInstantAction(*this);
            SetStartPositions(start);
            break;
        case 4:
        // These types leave the start positions as the planner set them; the request's start
        // location is not applied.
        case 5: planner_->GenerateHeadToHead(*this, game); break;
        case 1:
        case 2:
        case 6:
            GenerateCampaignMissions();
            SetStartPositions(start);
            AssignCallsigns();
            break;
        default: debugFatal("Trying to generate missions of unknown type\n");
    }
    // Marks each flight by its mission type, so the request decides which ones can be regenerated.
    // Without a request the flags stay as they were.
    for (AirTaskingOrderElement* element : ato_)
        if (element && request)
            element->SetFlag(AirTaskingOrderElement::kRegenerate,
                             request->MissionIsRegeneratable(static_cast<uint8_t>(element->Mission())));
    return ato_.Count();
}

int SideManager::RegenerateMissions(SideManager* opponent) {
    // The opponent's flights are cleared through the opponent's own planner, before this side
    // steps on and plans afresh.
    if (opponent)
        for (AirTaskingOrderElement* element : opponent->ato_)
            if (element) opponent->planner_->ClearOppositions(*opponent, *element);
    Step(1, false);
    return GenerateMissions(opponent);
}

// The order matters: the target lists feed the generation loop, and the player squadron's pass
// then draws on what is left in them. Scheduling comes last so that it also covers the flights
// added for the player.
void SideManager::GenerateCampaignMissions() {
    BuildTargetLists();
    PrioritiseTargets();
    GenerateATO();
    // Spaces the sides 10000 apart: side 1 starts from 15000 and side 2 from 25000.
    MissionTarget::SetNumberBase(side_ * 10000 + 5000);
    GeneratePlayerSquadronMissions();
    // Reached with no flights only if both the general loop and the player's own pass gave the
    // squadron nothing.
    if (playerSquadron_ && playerSquadron_->NumFlights() == 0) planner_->AddPlayerSquadronCap(*this);
    if (orders_.doScheduling) ScheduleATO(static_cast<int>(manager_.Clock().CycleSeconds()));
}

void SideManager::BuildTargetLists() {
    using campaignprogress::Update;
    Update(kTargetStage, 0);
    // Categories form the outer loop, so candidates are added category by category; a mission type
    // is taken only in the pass that matches its own category.
    for (int category = 0; category < kCategories; ++category)
        for (int t = 0; t < kMissionTypes; ++t) {
            const struct MissionDescription* description = tables_ ? tables_->Mission(t) : nullptr;
            if (!description || description->category != category || description->targetFlags[5]) continue;
            for (MissionTarget* target : planner_->Targets(side_, t, totalAircraft_, MissionWeight(t)))
                AddCandidate(target);
            // Percentage over 132 steps, 22 to a category. Type 10 in category 2 is step 54 and
            // reports 40.
            Update(kTargetStage, (t + 22 * category) * 100 / 132);
        }
    RebuildPatrolZones();
    Update(kTargetStage, 100);
}

void SideManager::GenerateATO() {
    using campaignprogress::Update;
    Update(kGenerationStage, 0);
    // A rough guess at the number of attempts, used only for the progress figure: 40 aircraft and
    // 25 targets give 25, so the fifth attempt reports 20. The floor of 1 prevents a division by
    // zero.
    int divisor = std::min(totalAircraft_, static_cast<int>(createdTargets_.size()));
    if (divisor < 2) divisor = 1;
    for (int attempts = 1;; ++attempts) {
        int type = 0;
        GenerateMission(&type);
        Update(kGenerationStage, 100 * attempts / divisor);
        // Only type 0 ends the loop. A failed attempt still reports its type, so generation goes
        // on with another target.
        if (type == 0) break;
    }
}

// Modes 1 and 3 take the target out of the list, while modes 2 and 4 leave it there. Null means no
// target was selected, and the caller still goes on to build the mission with it.
MissionTarget* SideManager::SelectTarget(int type) {
    std::vector<MissionTarget*>& list = priorityTargets_[Clamp(type)];
    if (list.empty()) return nullptr;
    RandSeed& seed = manager_.Seed();
    switch (orders_.targetSelectionMode) {
        case 1: {
            MissionTarget* target = list.back();
            list.pop_back();
            return target;
        }
        case 2: return list[static_cast<size_t>(seed.Random(static_cast<int>(list.size())))];
        case 3: {
            const auto at = list.begin() + seed.Random(static_cast<int>(list.size()));
            MissionTarget* target = *at;
            list.erase(at);
            return target;
        }
        case 4:
            if (orders_.targetId >= 0 && orders_.targetId < static_cast<int>(list.size()))
                return list[static_cast<size_t>(orders_.targetId)];
            debug("ERROR: target %d is not among the %d targets of mission type %d\n", orders_.targetId,
                  static_cast<int>(list.size()), type);
            return nullptr;
        case 5: return nullptr;
        default: debug("ERROR: can't handle target selection type in SelectTarget\n"); return nullptr;
    }
}

AirTaskingOrderElement* SideManager::GenerateMission(int* type) {
    int t = orders_.missionType;
    // Type 0 or a type out of range means the orders name no mission type, so one is picked from
    // the priority lists.
    if (t <= 0 || t >= kMissionTypes) t = PickMissionType(priorityTargets_, true);
    if (priorityTargets_[Clamp(t)].empty()) t = 0;
    *type = t;
    if (t == 0) return nullptr;
    MissionTarget* target = SelectTarget(t);
    auto* element = new AirTaskingOrderElement();
    // The flight is registered with the theatre before it is built, so each later failure has to
    // take it out again.
    if (!theatre_.AddFlight(element, true, side_)) {
        delete element;
        return nullptr;
    }
    if (BuildMission(*element, target, t, nullptr)) {
        ++missionsPerCategory_[MissionCategory(t)];
        assignedTargets_[t].push_back(target);
        return element;
    }
    // Failed targets of categories 1 and 5 are kept aside instead of being forgotten.
    if (target && (MissionCategory(t) == 1 || MissionCategory(t) == 5)) setAside_.push_back(target);
    // Undone in this order because the theatre removes the flight by its Id, which must be read
    // before the element is deleted.
    DropMission(*element);
    theatre_.RemoveFlight(element->Id());
    delete element;
    // Mode 2 left the target in the list, so a failed one is erased here or it could be drawn
    // again.
    if (orders_.targetSelectionMode == 2) {
        auto& list = priorityTargets_[t];
        list.erase(std::remove(list.begin(), list.end(), target), list.end());
    }
    return nullptr;
}

// Picks flight size and squadron, then lets the planner verify the result. The element joins the
// tasking order only after passing, so on false the caller can discard it without touching ato_.
bool SideManager::BuildMission(AirTaskingOrderElement& element, MissionTarget* target, int type, AirBase* base) {
    const struct MissionDescription* description = tables_ ? tables_->Mission(type) : nullptr;
    int aircraft = orders_.numAircraft;
    // Zero leaves the size to chance: a draw of 50 or more takes the type's maximum flight, 49 or
    // less its minimum.
    if (aircraft == 0) {
        const int draw = manager_.Seed().Random(100);
        aircraft = description ? (draw > 49 ? description->maximumFlight : description->minimumFlight) : 1;
    }
    if (aircraft > AirTaskingOrderElement::kMaxAircraft) {
        debug("WARNING: a flight of %d aircraft asked for mission type %d; it gets %d\n", aircraft, type,
              AirTaskingOrderElement::kMaxAircraft);
        aircraft = AirTaskingOrderElement::kMaxAircraft;
    }
    if (aircraft < 1) aircraft = 1;
    // Stays -1 when there is no lead or this flight is the lead itself; otherwise the squadron
    // choice is told the lead's aircraft type.
    int escorted = -1;
    const AirTaskingOrderElement* lead = planner_->PackageLead(element);
    if (!lead && element.GetStrikePackage()) lead = PackageFlight(*element.GetStrikePackage(), 0);
    if (lead && lead != &element) escorted = lead->AircraftType();
    Squadron* squadron = nullptr;
    switch (orders_.squadronSelectionMode) {
        case 0: squadron = BestSquadron(target, type, aircraft, escorted, base); break;
        case 1: squadron = RandomSquadron(target, type, aircraft, escorted, base, orders_.checkAbilities); break;
        case 2: squadron = SquadronAt(orders_.squadron); break;
        default: debug("ERRROR: unrecognised SquadronSelectionMode\n"); break;
    }
    if (!squadron) return false;
    element.Setup(squadron, aircraft, type, target);
    if (!planner_->VerifyMission(*this, element, orders_.force)) return false;
    ato_.Append(&element);
    // Keeps a running count of the player squadron's aircraft committed to categories 0 and 1.
    if (squadron == playerSquadron_) {
        const int category = MissionCategory(type);
        if (category == 0) playerCommitted_[0] += aircraft;
        if (category == 1) playerCommitted_[1] += aircraft;
    }
    return true;
}

void SideManager::DropMission(AirTaskingOrderElement& element) { planner_->DropMission(*this, element); }

// Tries to give the player squadron one flight of each mission type it can fly and does not have
// yet. It sets flights up directly instead of through BuildMission, since the squadron is already
// fixed.
void SideManager::GeneratePlayerSquadronMissions() {
    const int game = manager_.GenerationType();
    if ((game != 2 && game != 6) || !playerSquadron_) return;
    for (int t = 0; t < kMissionTypes; ++t) {
        auto& list = priorityTargets_[t];
        // Tops each list up to five from the back of the candidates: a list of three with four
        // candidates takes two and leaves two.
        for (int i = static_cast<int>(list.size()); i < 5 && !candidates_[t].empty(); ++i) {
            list.push_back(candidates_[t].back());
            candidates_[t].pop_back();
        }
    }
    // Zero means the type is still wanted, 1 that the aircraft has no ability for it, 2 that the
    // squadron already flies it. Both non-zero marks are skipped below.
    int marks[kMissionTypes] = {};
    const int aircraftType = playerSquadron_->AircraftType();
    for (int t = 1; t < kMissionTypes; ++t) {
        if (table_.MissionAbility(aircraftType, t) == 0) marks[t] = 1;
        for (int f = 0; f < playerSquadron_->NumFlights(); ++f)
            if (playerSquadron_->FlightAt(f)->Mission() == t) marks[t] = 2;
    }
    const TheatreZone* home = playerSquadron_->GetAirBase() ? playerSquadron_->GetAirBase()->Zone() : nullptr;
    for (int t = 1; t < kMissionTypes; ++t) {
        if (marks[t] != 0) continue;
        auto& list = priorityTargets_[t];
        // Ready alert keeps at most one target, the first in the home base's zone; the rest are
        // thrown away.
        if (t == kReadyAlert) {
            auto it = std::find_if(list.begin(), list.end(), [&](const MissionTarget* m) { return m->Zone() == home; });
            MissionTarget* kept = it != list.end() ? *it : nullptr;
            list.clear();
            if (kept) list.push_back(kept);
        }
        if (list.empty() && !playerTargets_[t]) continue;
        // Works back through the list, discarding each target that fails verification. Once the
        // list is empty, playerTargets_ supplies one last attempt, made with the force argument
        // set. The first success ends the search for this type.
        for (;;) {
            const bool forced = list.empty();
            MissionTarget* target = forced ? playerTargets_[t] : list.back();
            if (!forced) list.pop_back();
            // As many aircraft as the squadron's last flight has (one
            // when it has none yet).
            const int last = playerSquadron_->NumFlights();
            const int aircraft = last > 0 ? std::max(1, playerSquadron_->FlightAt(last - 1)->Assigned()) : 1;
            auto* element = new AirTaskingOrderElement();
            if (!theatre_.AddFlight(element, true, side_)) {
                delete element;
                // Gives up on this mission type only; the outer loop carries on with the next.
                break;
            }
            element->Setup(playerSquadron_, aircraft, t, target);
            if (planner_->VerifyMission(*this, *element, forced)) {
                ato_.Append(element);
                break;
            }
            theatre_.RemoveFlight(element->Id());
            delete element;
            if (forced) break;
        }
    }
}
