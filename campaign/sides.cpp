/*
 * Runs the campaign for both sides at once: it owns the two side managers and their plans and
 * takes them together through table loading, configuration, mission generation, take-off and
 * saving. Planning values flow from the side tables into the plans; the sides then make squadrons
 * and, after those, missions. New missions go through board planning, interactions and summaries,
 * in that order. The briefing's questions about the player's side are answered by whichever side
 * the player is on at that moment. A snapshot writes both sides in three tagged passes, and
 * restoring reads them back after clearing.
 */
#include "campaign/sides.h"

#include "campaign/board.h"
#include "campaign/brief.h"
#include "campaign/campaign.h"
#include "campaign/camptabl.h"
#include "campaign/missplan.h"
#include "campaign/sidetabl.h"
#include "outside/corekit/corekit.h"
#include "outside/fieldbook/fieldbook.h"
#include "outside/settings/settings.h"
#include "outside/tessel/tessel.h"
#include "theatre/airbase.h"
#include "theatre/ato.h"
#include "theatre/gndgroup.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"
#include "world/formtype.h"

CampaignSides::CampaignSides(CampaignManager& manager, TheatreMan& theatre, const SideTypes& types)
    : manager_(manager), theatre_(theatre) {
    // Sides are numbered 1 and 2 but stored at 0 and 1. Both must exist before either can be told
    // its opponent, hence the calls after the loop.
    for (int i = 0; i < 2; ++i) sides_[i] = std::make_unique<SideManager>(manager, theatre, plans_[i], i + 1, types);
    sides_[0]->SetOpponent(sides_[1].get());
    sides_[1]->SetOpponent(sides_[0].get());
    for (auto& side : sides_) {
        side->SetTables(manager.Tables());
        MissionPlanner::Program().Attach(*side);
    }
    // A loaded placed group finds its legion among its side table's.
    PlacedGroup::SetCompositionSource([](int side, const uint8_t index[3]) -> const LegionComposition* {
        // Asks for the cache and table at each call, so it captures nothing and follows a table
        // that is loaded later. Without a cache or a table the answer is null.
        const CampaignCache* cache = CampaignCache::Instance();
        const auto* table = static_cast<const SideTable*>(cache ? cache->SideTable(side) : nullptr);
        return table ? table->Composition(index) : nullptr;
    });
}

CampaignSides::~CampaignSides() {
    PlacedGroup::SetCompositionSource(nullptr);
    for (auto& side : sides_) {
        // Undoes the constructor's Attach. The side is detached from the program's planner while
        // it still exists, as Detach takes a reference to it.
        MissionPlanner::Program().Detach(*side);
        side.reset();
    }
}

// The gate for side numbers from files, flights and requests: anything but 1 or 2 gives null,
// which the callers test.
SideManager* CampaignSides::Side(int side) const { return side == 1 || side == 2 ? sides_[side - 1].get() : nullptr; }

void CampaignSides::Clear() {
    for (auto& side : sides_) side->Clear();
    theatre_.ClearTurnGroups();
}

void CampaignSides::ClearSides(bool progress) {
    for (int i = 0; i < 2; ++i) {
        sides_[i]->Clear();
        if (progress) campaignprogress::Update(campaignprogress::kSelectTheatre, 12 * (i + 1));
    }
    theatre_.ClearTurnGroups();
}

void CampaignSides::TablesLoaded(CTMan* tables) {
    for (int i = 0; i < 2; ++i) {
        SideTable* table = tables ? tables->SideTableOf(i + 1) : nullptr;
        plans_[i].SetTable(table, &manager_.Seed());
        sides_[i]->SetTables(manager_.Tables());
        // As a side made on the table: its score at least 1.
        if (plans_[i].Table()) sides_[i]->SetScore(plans_[i].initialScore ? plans_[i].initialScore : 1);
    }
}

void CampaignSides::StepSides() { Step(false); }

void CampaignSides::ReturnGroundForces() {
    for (auto& side : sides_) side->ReturnGroundForces();
}

void CampaignSides::PrepareSidesForTakeoff() {
    for (auto& side : sides_) {
        // This goes first because it removes flights without aircraft; runways are then given out
        // only to those that remain.
        const int removed = side->PreparePlayerMission(side->Opponent());
        const int placed = side->AssignDepartureRunways();
        debug("STATUS: Take-off: side %d: %d flights ready, %d removed without aircraft, %d aircraft at parking "
              "places\n",
              side->Side(), side->NumMissions(), removed, placed);
        side->LogCustomLoadouts();
    }
}

void CampaignSides::SidesAfterTakeoff() {
    for (auto& side : sides_) side->AfterTakeoff();
}

void CampaignSides::SetPlayerBriefing(Briefing* briefing) {
    for (auto& side : sides_) side->SetBriefing(briefing);
    if (briefing) briefing->SetSide(&briefingSide_);
}

void CampaignSides::FillMissionSummaries() {
    for (auto& side : sides_) side->FillMissionSummaries();
}

// Looked up on each call rather than kept, so a change of the player's side takes effect at once.
// The methods that forward to it treat null as nothing to do and answer null, false, -1 or an
// empty list.
SideManager* PlayerSideBriefing::Player() const { return sides_.Side(sides_.Manager().PlayerSide()); }

std::vector<AirTaskingOrderElement*> PlayerSideBriefing::PlayerMissions() {
    SideManager* side = Player();
    return side ? side->PlayerMissions() : std::vector<AirTaskingOrderElement*>();
}

bool PlayerSideBriefing::HasPlayerSquadron() {
    const SideManager* side = Player();
    return side && side->PlayerSquadron();
}

AirTaskingOrderElement* PlayerSideBriefing::PreparePlayerFlight(int mission, int aircraft) {
    SideManager* side = Player();
    return side ? side->PreparePlayerFlight(mission, aircraft) : nullptr;
}

void PlayerSideBriefing::ReplaceFlight(AirTaskingOrderElement* selected, AirTaskingOrderElement* saved) {
    if (SideManager* side = Player()) side->ReplaceFlight(selected, saved);
}

void PlayerSideBriefing::ComputeWaypointTimes(AirTaskingOrderElement& flight) {
    if (SideManager* side = Player()) side->ComputeWaypointTimes(flight);
}

void PlayerSideBriefing::RefreshPlanningWaypoints(AirTaskingOrderElement&) {
    if (SideManager* side = Player()) side->RefreshPlanningWaypoints();
}

int PlayerSideBriefing::FormationTypes() { return g_FormationTypeList.Count(); }

// False without a player side, leaving both outputs untouched, or when the top speed is 0, as for
// a type with no performance data; in that case both have been written.
bool PlayerSideBriefing::SpeedLimits(const AirTaskingOrderElement& flight, int* lowest, int* highest) {
    const SideManager* side = Player();
    if (!side) return false;
    *lowest = side->Types().StallSpeed(flight.AircraftType());
    *highest = side->Types().MaxSpeed(flight.AircraftType());
    return *highest > 0;
}

// True only when the position was clipped. A point already inside the boundary, or no player side,
// gives false and leaves it unchanged.
bool PlayerSideBriefing::ClipToBoundary(const WOPosition& from, WOPosition* position) {
    const SideManager* side = Player();
    if (!side || side->Theatre().InsideCampaignBoundary(*position)) return false;
    *position = side->Theatre().ClipToBoundary(*position, from);
    return true;
}

void PlayerSideBriefing::AdoptSavedMission(AirTaskingOrderElement& mission) {
    // The loaded copy joins the player squadron when it is put back
    // (ReplaceFlight): until then the briefing may outlive the squadron.
    mission.AttachSquadron(nullptr);
}

int PlayerSideBriefing::PlayerSquadronBaseId() {
    const SideManager* side = Player();
    const AirBase* base = side && side->PlayerSquadron() ? side->PlayerSquadron()->GetAirBase() : nullptr;
    return base ? base->Id() : -1;
}

void PlayerSideBriefing::FillMissionBriefingData(int mission) {
    if (SideManager* side = Player()) side->FillMissionBriefingData(mission);
}

void PlayerSideBriefing::ApplyPlayerArrangement(int* mission, int* aircraft) {
    if (SideManager* side = Player()) side->ApplyPlayerArrangement(mission, aircraft);
}

void PlayerSideBriefing::PrepareForTakeoff(AirTaskingOrderElement& flight) {
    // The owner comes from the flight's own id, not from the player's side. Its ready alert is
    // handled before either side prepares for the flight, and its interaction is released last.
    SideManager* owner = sides_.Side(flight.Id().Side());
    if (owner && flight.Mission() == SideManager::kReadyAlert) owner->ReadyAlert(flight);
    for (int slot = 1; slot <= 2; ++slot)
        if (SideManager* side = sides_.Side(slot)) side->PrepareForPlayerFlight(flight);
    if (owner) owner->ReleaseInteraction(flight);
}

const CustomLoadout* PlayerSideBriefing::LineoutLoadout(AirTaskingOrderElement& flight, int i) {
    SideManager* side = Player();
    return side ? side->LineoutLoadout(flight, i) : nullptr;
}

void PlayerSideBriefing::SetLineoutLoadout(AirTaskingOrderElement& flight, int i, const CustomLoadout& loadout) {
    if (SideManager* side = Player()) side->SetLineoutLoadout(flight, i, loadout);
}

void PlayerSideBriefing::SetDefaultLoadout(AirTaskingOrderElement& flight, int i) {
    if (SideManager* side = Player()) side->SetDefaultLoadout(flight, i);
}

const Loadout* PlayerSideBriefing::LineoutStores(AirTaskingOrderElement& flight, int i) {
    const SideManager* side = Player();
    return side ? side->LineoutStores(flight, i) : nullptr;
}

ObjectAvailability* PlayerSideBriefing::WeaponAvailability(int type) {
    const SideManager* side = Player();
    return side ? side->WeaponAvailability(type) : nullptr;
}

bool PlayerSideBriefing::AddToFlight(AirTaskingOrderElement& flight, int n) {
    SideManager* side = Player();
    return side && side->AddToFlight(flight, n);
}

void PlayerSideBriefing::RemoveFromFlight(AirTaskingOrderElement& flight, int n) {
    if (SideManager* side = Player()) side->RemoveFromFlight(flight, n);
}

bool CampaignSides::LoadPlayerBriefing(Fieldbook& file, int side) {
    SideManager* manager = Side(side);
    Briefing* briefing = manager ? manager->PlayerBriefing() : nullptr;
    return briefing && briefing->LoadAndReselect(file);
}

void CampaignSides::Step(bool skipBattleGroups) {
    for (auto& side : sides_) side->Step(manager_.Clock().Cycle(), skipBattleGroups);
}

void CampaignSides::ConfigureSides(GenerationRequest& request) {
    // Both sides have their player count and any requested availability before battle groups are
    // chosen, and the groups are placed in the sea zones before sightings are brought up to date.
    for (auto& side : sides_) {
        side->SetNumberOfPlayers(manager_.NumberOfPlayersOnSide(side->Side()));
        if (SideRequest* details = request.SideDetails(side->Side())) side->SetAvailability(details->SquadronDetails());
    }
    for (auto& side : sides_)
        if (request.UseSide(side->Side())) side->SelectBattleGroups(&request);
    if (request.GenerateBattleGroups()) theatre_.SeaZoneMan().PlaceBattleGroups(theatre_, false);
    theatre_.SeaZoneMan().UpdateSightings(theatre_);
    // The squadrons base at the theatre's air bases, made first when the
    // theatre brought none.
    if (theatre_.AirBaseCount() == 0) {
        theatre_.CreateLandAirBases();
        theatre_.CreateCarrierAirBases();
        theatre_.CreateCATCs();
    }
    for (auto& side : sides_) side->CreateSquadrons();
    LogSummary();
}

void CampaignSides::SelectBattleGroups(int slot, const GenerationRequest* request) {
    if (SideManager* side = Side(slot)) side->SelectBattleGroups(request);
}

namespace {

// A request's file name stays inside the data folders: no absolute path,
// no way up.
bool InsideDataFolders(const std::string& name) {
    // Refuses "/nodes.txt", "../nodes.txt" and "c:nodes.txt" but lets "maps/nodes.txt" through.
    // Two dots in a row anywhere are enough, so "a..b" is refused as well.
    return !name.empty() && name[0] != '/' && name[0] != '\\' && name.find("..") == std::string::npos &&
           name.find(':') == std::string::npos;
}

}  // namespace

void CampaignSides::PlaceRequestedForces(const GenerationRequest& request) {
    for (auto& side : sides_) side->PlaceRequestedForces(request);
    // Then the legions go onto the request's node grid. The theatre's own
    // grid holds every node in order and misreads a request that leaves
    // nodes out, so without a file of its own nothing is placed.
    const char* asked = request.NodePlacementFile();
    if (!asked) return;
    // A refused name and a file that is not found end up the same: null, a logged error and no
    // legions. The sides' own requested forces have been handled by then and are not undone.
    const char* found = InsideDataFolders(asked) ? FileSettings::Find(asked, false) : nullptr;
    if (!found) {
        debug("ERROR: the configured mission's node placement file \"%s\" is not in the data folders; no legions "
              "are placed\n",
              asked);
        return;
    }
    theatre_.PlaceGroundForces(found);
    CountGroundForces();
}

void CampaignSides::ConfigureMissions(const GenerationRequest& request) {
    for (auto& side : sides_) side->Configure(side->Opponent(), request);
    LogSummary();
}

void CampaignSides::GenerateTheatre() {
    // The sides base their squadrons at the theatre's air bases: a theatre
    // loaded without them gets them from its airfields first.
    if (theatre_.AirBaseCount() == 0) theatre_.CreateLandAirBases();
    for (auto& side : sides_) side->CreateSquadrons();
}

// Works side by side: one that already has groups is left alone, so a second call does not double
// them. True means at least one side was without groups and had its placement run.
bool CampaignSides::PlaceGroundForces() {
    if (theatre_.ActiveNodes().Count() == 0) return false;
    bool placed = false;
    // The last turn's groups went with its zones' step.
    for (auto& side : sides_)
        if (theatre_.PlacedGroupCount(side->Side()) == 0) {
            side->PlaceGroundForces();
            placed = true;
        }
    return placed;
}

void CampaignSides::CountGroundForces() {
    for (auto& side : sides_) side->CountGroundForces();
}

void CampaignSides::GenerateMissions() {
    // Missions generated again without a campaign step between.
    bool leftovers = false;
    // Missions held by a side and flights still in the theatre are both signs of an earlier round;
    // either one on either side makes both sides step first.
    for (auto& side : sides_) leftovers = leftovers || side->NumMissions() > 0 || theatre_.FlightCount(side->Side()) > 0;
    if (leftovers) Step(false);
    // A loop of its own, so both sides have their mix before either generates missions against its
    // opponent.
    for (auto& side : sides_) side->ComputeMissionMix();
    for (auto& side : sides_) side->GenerateMissions(side->Opponent());
    PlanBoard();
    ResolveInteractions();
    // Last, because planning and interactions may still move the flights the summaries describe.
    FillMissionSummaries();
}

void CampaignSides::RegenerateMissions() {
    for (auto& side : sides_) side->RegenerateMissions(side->Opponent());
    PlanBoard();
    ResolveInteractions();
    FillMissionSummaries();
}

void CampaignSides::PlanBoard() {
    const GenerationRequest* request = manager_.Request();
    if (!request || !request->DoBoardLevelPlanning()) return;
    Board::Flights flights[2];
    for (int i = 0; i < 2; ++i)
        for (int m = 0; m < sides_[i]->NumMissions(); ++m) flights[i].push_back(sides_[i]->MissionAt(m));
    Board(flights[0], flights[1]).Plan();
}

void CampaignSides::ResolveInteractions() {
    const GenerationRequest* request = manager_.Request();
    SideManager* player = Side(manager_.PlayerSide());
    if (!request || !request->DoBoardLevelPlanning() || !player || !player->Opponent()) return;
    // Interact answers whether it moved flights. A move leads to one more board plan and no
    // further round of interactions, so the two cannot chase each other.
    if (!player->Planner().Interact(*player)) return;
    debug("STATUS: Interactions: side %d's flights moved\n", player->Side());
    // The moved flights meet new legs: the board is planned once more.
    PlanBoard();
}

void CampaignSides::LogSummary() const {
    for (const auto& side : sides_) side->LogSummary();
}

void CampaignSides::SaveSides(Fieldbook& file, int pass) const {
    const int playerSide = manager_.PlayerSide();
    for (const auto& side : sides_) {
        // Each record is tag 8, the side number as a byte, then the part for this pass: 0 battle
        // groups, 1 state, otherwise forces. RestoreTag reads tag and byte in the same order, so
        // both must change together.
        file.PutTag(8);
        file.PutByte(static_cast<uint8_t>(side->Side()));
        if (pass == 0)
            side->SaveBattleGroups(file);
        else if (pass == 1)
            side->SaveState(file);
        else
            side->SaveForces(file, side->Side() == playerSide);
    }
}

// False means only a bad side number. A missing record is logged, EndLoad still runs to match
// BeginLoad, and the answer is true.
bool CampaignSides::LoadSide(Fieldbook& file, int slot) {
    SideManager* side = Side(slot);
    if (!side) return false;
    side->BeginLoad();
    if (!side->LoadWithinScope(file))
        debug("ERROR: %s: side %d: no side record after its tag; nothing is loaded\n", file.FileName(), slot);
    side->EndLoad(side->Opponent());
    return true;
}

std::vector<uint8_t> CampaignSides::Snapshot() const {
    Fieldbook file;
    file.OpenForWrite();
    file.OpenScope(CampaignManager::Scope());
    // Three passes over two sides give six tagged records, with both sides' battle groups ahead of
    // any state and both states ahead of any forces.
    for (int pass = 0; pass < 3; ++pass) SaveSides(file, pass);
    file.CloseScope();
    return file.Bytes();
}

namespace {

void RestoreTag(void* sides, Fieldbook& file, Tag& tag) {
    // Other tags are ignored. The side byte has to be taken off the file before LoadSide, which
    // starts reading at what was written after it.
    if (tag.Number() != 8) return;
    const int slot = file.GetByte();
    static_cast<CampaignSides*>(sides)->LoadSide(file, slot);
}

}  // namespace

void CampaignSides::Restore(const std::vector<uint8_t>& bytes) {
    // Clearing comes first, so if the bytes cannot be opened the sides stay cleared rather than
    // keeping what they had.
    Clear();
    Fieldbook file;
    file.SetFileName("the sides before the load");
    if (file.OpenForRead(bytes.data(), bytes.size())) file.LoadWithinScope(CampaignManager::Scope(), this, RestoreTag);
}
