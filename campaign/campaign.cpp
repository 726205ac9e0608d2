/*
 * Owns the one campaign and the cache that publishes its parts, and passes the front end's calls
 * on to the manager, the theatre and the two sides. The constructor builds theatre, manager and
 * sides in that order and links them by plain pointers; the destructor unlinks them before it
 * frees them. Generating a theatre loads it and fills it with bases, squadrons and ground forces;
 * generating missions then places the forces again where needed and has each side plan. The
 * theatre and the sides draw on the manager's tables and seed, so many queries here look the
 * tables up first and answer zero, null or empty text without them.
 */
#include "campaign/campaign.h"
#include "campaign/camptabl.h"
#include "campaign/loadout.h"
#include "campaign/sides.h"
#include "campaign/sidetabl.h"
#include "campaign/theatdesc.h"

#include <algorithm>
#include <new>

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "shell/wopos.h"
#include "theatre/airbase.h"
#include "theatre/ato.h"
#include "theatre/campgrp.h"
#include "theatre/cvfields.h"
#include "theatre/misstarg.h"
#include "theatre/squadron.h"
#include "theatre/stdbgrp.h"
#include "theatre/theatrmn.h"

namespace {
// Both are made on demand and stay until their Destroy; Instance gives null before and after.
CampaignCache* g_cache = nullptr;
Campaign* g_campaign = nullptr;
}  // namespace

// Later calls return the same cache. The nothrow form makes a failed allocation arrive at the
// assert as a null instead of an exception.
CampaignCache* CampaignCache::Create() {
    if (!g_cache) {
        g_cache = new (std::nothrow) CampaignCache;
        QX_MemAssert(g_cache != nullptr, 0, g_cache);
    }
    return g_cache;
}

void CampaignCache::Destroy() {
    delete g_cache;
    // Cleared so that a later Create makes a new cache rather than returning the freed one.
    g_cache = nullptr;
}

CampaignCache* CampaignCache::Instance() { return g_cache; }

Campaign* Campaign::Create() {
    // The cache has to exist before the campaign, whose constructor enters its parts there and
    // skips that step when there is none.
    CampaignCache::Create();
    if (!g_campaign) {
        g_campaign = new (std::nothrow) Campaign;
        QX_MemAssert(g_campaign != nullptr, 0, g_campaign);
    }
    return g_campaign;
}

void Campaign::Destroy() {
    // The campaign goes before the cache, because its destructor still takes its own entries out
    // of it.
    delete g_campaign;
    g_campaign = nullptr;
    CampaignCache::Destroy();
}

Campaign* Campaign::Instance() { return g_campaign; }

namespace {

// The theatre slots of the settings' theatre list (its ids, the theatres
// that are not unavailable), until the descriptions are read from the
// theatre archives.
int ListedTheatreSlots() {
    // Only the ids are entered, with null in place of a description: the settings' list is freed
    // before the count is returned, so nothing may point into it. Status 2 marks a theatre that is
    // left out.
    TheatreSlots slots;
    TheaterSettings* first = TheaterSettings::LoadTheaterDescriptions(nullptr);
    for (TheaterSettings* t = first; t; t = t->Next())
        if (t->TheaterStatus() != 2) slots.Put(t->TheaterId(), nullptr);
    TheaterSettings::FreeTheaterDescriptions(first);
    return slots.Count();
}

}  // namespace

// The theatre is made before the manager, which is given a pointer to it. Everything else is
// linked in the body, once both exist.
Campaign::Campaign()
    : theatreMan_(std::make_unique<class TheatreMan>()), manager_(std::make_unique<CampaignManager>(0, theatreMan_.get())) {
    // The campaign's theatre is the one its air bases stand in, even when a
    // mission's own theatre was made first.
    AirBase::SetTheatre(theatreMan_.get());
    // The theatre draws from the campaign's one seed (landing zones, battle
    // groups, sightings, the legions' places), so a campaign replays whole.
    theatreMan_->SetRandom(&manager_->Seed());
    // Captures nothing and looks the campaign up at each call. While the constructor still runs
    // Create has not stored the pointer yet, and such a call gets 1, an even ratio.
    theatreMan_->SetPointsRatio([](int side) {
        const Campaign* campaign = Instance();
        return campaign ? campaign->SidePointsRatio(side) : 1.0f;
    });
    // The manager calls back into this object whenever it needs the theatre loaded; the pointer
    // stays good because the campaign owns the manager.
    manager_->SetTheatreLoader([](void* campaign) { static_cast<Campaign*>(campaign)->LoadTheatre(); }, this);
    // The sides work on both the manager and the theatre, so they are built after them and go
    // first in the destructor.
    sides_ = std::make_unique<CampaignSides>(*manager_, *theatreMan_);
    manager_->SetSideRecords(sides_.get());
    sides_->SetPlayerBriefing(&briefing_);
    briefing_.SetManager(manager_.get());
    // The cache lends out these pointers and owns none of them. The theatre is entered twice, as
    // itself and as its base type.
    if (CampaignCache* cache = CampaignCache::Instance()) {
        cache->SetTheatreMan(theatreMan_.get());
        cache->SetTheatre(static_cast<class Theatre*>(theatreMan_.get()));
        cache->SetCampaignManager(manager_.get());
        cache->SetCampaignTables(manager_->Tables());
    }
}

Campaign::~Campaign() {
    // The manager lets go of the sides first, so it does not hold a pointer to freed records while
    // the rest is taken down.
    manager_->SetSideRecords(nullptr);
    sides_.reset();
    CampaignCache* cache = CampaignCache::Instance();
    // Entries are cleared only if they are still this campaign's, so those that someone else has
    // put there since are left alone.
    if (cache && cache->TheatreMan() == theatreMan_.get()) {
        cache->SetTheatreMan(nullptr);
        cache->SetTheatre(nullptr);
    }
    if (cache && cache->CampaignManager() == manager_.get()) {
        cache->SetCampaignManager(nullptr);
        cache->SetCampaignTables(nullptr);
    }
    manager_.reset();  // before the theatre it clears
}

// Serves only when no description names the files; LoadTheatre otherwise asks the description.
const char* Campaign::OverlayFile(int generationType) {
    return generationType == kCampaign2 ? "theatre/theatre2.thr" : nullptr;
}

namespace {

// The description that names the theatre's files; null: the fixed names.
const TheatreDesc* FilesOf(const Campaign& campaign) {
    // The theatre index is checked first, so the current description is asked for only when there
    // is one.
    return theatredesc::Naming(campaign.IsValidTheatre(campaign.Theatre()) ? campaign.CurrentTheatreDesc() : nullptr);
}

}  // namespace

// Picks the theatre file and overlay for the generation type, loads them and logs what came of it.
// The manager reaches this through the loader set in the constructor.
void Campaign::LoadTheatre() {
    const int type = manager_->GenerationType();
    const class TheatreDesc* desc = FilesOf(*this);
    // A description may leave the theatre file open for a type; the fixed name then stands in.
    const char* file = desc && desc->TheatreFile(type) ? desc->TheatreFile(type) : kTheatreFile;
    const char* found = FileSettings::Find(file, false);
    // With a description its answer is final, so a null here means no overlay and the fixed one is
    // not tried.
    const char* overlay = desc ? desc->OverlayFile(type) : OverlayFile(type);
    if (overlay) {
        // When the search fails, the error is logged and the name goes to the theatre as it was.
        if (const char* path = FileSettings::Find(overlay, false))
            overlay = path;
        else
            debug("ERROR: couldn't find Single Mission overlay file %s\n", overlay);
    }
    class TheatreMan& theatre = *theatreMan_;
    if (desc) {
        const char* grid = desc->NodeGridFile(type);
        debug("Theatre: description \"%s\": theatre file %s, overlay %s, node grid %s, front budget %d\n",
              desc->Name(), file, desc->OverlayFile(type) ? desc->OverlayFile(type) : "none",
              grid ? grid : kNodeGridFile, desc->frontBudget);
    }
    // Set on every load, to 0 without a description, so that the budget of an earlier theatre does
    // not carry over.
    theatre.SetFrontBudget(desc ? desc->frontBudget : 0);
    // If the search found nothing, the bare name is passed and the theatre deals with it.
    theatre.LoadTheatreFile(found ? found : file, overlay, true);
    theatre.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
    int points = 0;
    // Counted for the log line alone.
    for (int i = 0; i < theatre.NumFebaLines(); ++i) points += theatre.NumFebaPoints(i);
    debug("Theatre: %d nodes, %d active, %d contested, %d sea zones, %d static groups, %d boundary points\n",
          theatre.NodeCount(), theatre.ActiveNodes().Count(), theatre.Contested().Count(), theatre.SeaZoneCount(),
          theatre.StaticGroupCount(), theatre.BoundaryPointCount());
    debug("Theatre: the forward edge: %d line(s), %d point(s); front nodes: red %d, blue %d\n",
          theatre.NumFebaLines(), points, theatre.FrontNodes(1).Count(), theatre.FrontNodes(2).Count());
}

// Choosing a type drops a configured request made earlier. The flag alone decides that; the stored
// request keeps its contents.
bool Campaign::SelectGenerationType(int type) {
    debug("Campaign System: Selecting Mission Generation Type %d\n", type);
    hasRequest_ = false;
    manager_->SelectGenerationType(type);
    return true;
}

// Also steers the theatre, which was given this same seed, so it must be set before whatever is
// meant to replay.
void Campaign::SetRandomSeed(uint16_t seed) {
    debug("Campaign System: Setting Random Seed %d\n", seed);
    manager_->Seed().SetSeed(seed);
}

// Answers with the number the manager holds afterwards, which need not be the one asked for.
int Campaign::SetNumberOfPlayers(int count) {
    debug("Campaign System: Setting Number of Players %d\n", count);
    manager_->SetNumberOfPlayers(count);
    return manager_->NumberOfPlayers();
}

// Unlike the call for the whole campaign this returns the count as given, even when the side has
// no manager to take it.
int Campaign::SetNumberOfPlayersSide(int side, int count) {
    debug("Campaign System: Setting Number of Players %d on side %d\n", count, side);
    if (SideManager* manager = Side(side)) manager->SetNumberOfPlayers(count);
    return count;
}

int Campaign::SetPlayerNumber(int number) {
    debug("Campaign System: Setting Player Number %d\n", number);
    manager_->SetPlayerNumber(number);
    return manager_->PlayerNumber();
}

int Campaign::SetPlayerSide(int side) {
    debug("Campaign System: Setting Player Side %d\n", side);
    manager_->SetPlayerSide(side);
    return side;
}

// Only the low byte counts: 1 switches the server on, 256 leaves it off. The answer is the
// manager's state afterwards.
int Campaign::SetServerStatus(int status) {
    debug("Campaign System: Setting Server Status %d\n", status & 0xFF);
    manager_->SetServerStatus((status & 0xFF) != 0);
    return manager_->ServerStatus();
}

void Campaign::LoadTheatreDescriptions() { manager_->LoadTheatreDescriptions(); }

int Campaign::FreeTheatreDescriptions() {
    if (CTMan* tables = manager_->Tables()) tables->FreeTheatreDescriptions();
    return 0;
}

const TheatreDesc* Campaign::ListedTheatreDesc(int index) const {
    const CTMan* tables = manager_->Tables();
    return tables ? tables->TheatreDescription(index) : nullptr;
}

int Campaign::NumTheatres() const {
    const CTMan* tables = manager_->Tables();
    return tables ? tables->NumTheatres() : 0;
}

int Campaign::SelectTheatre(int index) {
    debug("Campaign System: Selecting Theatre %d\n", index);
    // Counted afresh for each selection and set first, so the manager has the current slots when
    // the index arrives.
    manager_->SetTheatreSlots(ListedTheatreSlots());
    manager_->SelectTheatre(index);
    debug("   - done.\n");
    return index;
}

// Callers run this only after the sides report that they have placed their ground forces. The
// sides count their forces at the end, once the legions stand on the grid.
void Campaign::PlaceLegions() {
    // The node grid of the description's game type.
    const class TheatreDesc* desc = FilesOf(*this);
    const char* grid = desc ? desc->NodeGridFile(manager_->GenerationType()) : nullptr;
    // The fixed grid serves both without a description and when the description names none for
    // this type.
    if (!grid) grid = kNodeGridFile;
    const char* found = FileSettings::Find(grid, false);
    theatreMan_->PlaceGroundForces(found ? found : grid);
    sides_->CountGroundForces();
}

void Campaign::PlaceTheatre() {
    theatreMan_->CreateLandAirBases();
    theatreMan_->CreateCarrierAirBases();
    theatreMan_->CreateCATCs();
    for (const std::string& line : theatreMan_->AirBaseLines()) debug("%s\n", line.c_str());
}

// Each step builds on the one before: the manager's theatre, then its air bases, then the
// squadrons, then the ground forces. The summary comes last so that it covers them all. Returns 0
// in every case.
int Campaign::GenerateTheatre() {
    debug("Campaign System: Generating Theatre\n");
    manager_->GenerateTheatre();
    // A new theatre only: a loaded one brings its air bases in its state.
    PlaceTheatre();
    // The squadrons, then the first turn's ground forces, each side's into
    // its nodes and the legions onto the node grid.
    sides_->GenerateTheatre();
    if (sides_->PlaceGroundForces()) PlaceLegions();
    sides_->LogSummary();
    debug("   - done.\n");
    return 0;
}

int Campaign::GenerateMission() {
    debug("Campaign System: Generating Mission\n");
    manager_->GenerateMissions();
    // After a campaign step the sides put their forces into their nodes
    // again and the legions go onto the node grid; then each side plans.
    if (sides_->PlaceGroundForces()) PlaceLegions();
    sides_->GenerateMissions();
    sides_->LogSummary();
    // Comes after the planning, since the briefing data describes the missions just made.
    manager_->FillBriefingData();
    debug("   - done.\n");
    return 0;
}

// Plans again from the present position: the ground forces are not placed anew and the briefing
// data is not filled, unlike in GenerateMission.
int Campaign::RegenerateMissions() {
    debug("Campaign System: Regenerating Mission\n");
    manager_->RegenerateMissions();
    sides_->RegenerateMissions();
    debug("   - done.\n");
    return 0;
}

// Moves only the manager on; the forces are put into their nodes again by the next
// GenerateMission.
int Campaign::StepCampaign() {
    debug("Campaign System: Stepping Campaign\n");
    manager_->StepCampaign();
    debug("   - done.\n");
    return 0;
}

CampaignManager::Outcome Campaign::EvaluateMission(int forcedState) {
    debug("Campaign System: Evaluating Mission\n");
    const class TheatreDesc* desc = IsValidTheatre(Theatre()) ? CurrentTheatreDesc() : nullptr;
    // Without a valid theatre a node is worth 0 points. The forced state is passed on untouched.
    const CampaignManager::Outcome outcome = manager_->EvaluateTurn(desc ? desc->pointsPerNode : 0, forcedState);
    debug("   - done.\n");
    return outcome;
}

int Campaign::EndSequence() {
    debug("Campaign System: End Sequence\n");
    manager_->EndSequence();
    debug("   - done.\n");
    return 0;
}

// The slots go in before the request, because the theatre it names is looked at when the manager
// is configured.
bool Campaign::GenerateConfigurableMission(class GenerationRequest* request) {
    debug("Campaign System: Generating Configured Mission\n");
    manager_->SetTheatreSlots(ListedTheatreSlots());  // the request names its theatre
    SetGenerationRequest(request);
    // The manager gets the campaign's own copy, not the caller's request, which may go away after
    // this call. A null request is passed on as null.
    manager_->Configure(hasRequest_ ? &request_ : nullptr);
    return false;
}

bool Campaign::GenerateConfiguredMissionFromFile(const char* fileName) {
    debug("Campaign System: Generating Configured Mission\n");
    manager_->SetTheatreSlots(ListedTheatreSlots());
    // The file takes the place of a request made earlier, so that one no longer counts.
    hasRequest_ = false;
    return manager_->GenerateConfiguredMissionFromFile(fileName);
}

// A null puts a default request in place of the old one and marks it as absent.
void Campaign::SetGenerationRequest(const class GenerationRequest* request) {
    hasRequest_ = request != nullptr;
    request_ = request ? *request : ::GenerationRequest();
}

// Returns 0 whether the record was accepted or refused; a null file changes nothing but the slot
// count.
int Campaign::Load(Fieldbook* file) {
    debug("Campaign System: Loading Mission\n");
    manager_->SetTheatreSlots(ListedTheatreSlots());
    if (file) {
        // The loaded sides replace the running ones, which come back if the
        // campaign record is refused.
        const std::vector<uint8_t> before = sides_->Snapshot();
        sides_->Clear();
        // The side's flights may already be gone here; Clear deletes only the briefing's own copy
        // and merely forgets the selected flight.
        briefing_.Clear();  // a save without a briefing has none
        if (!manager_->LoadWithinScope(*file)) sides_->Restore(before);
    }
    debug("   - done.\n");
    return 0;
}

int Campaign::Save(Fieldbook* file) {
    debug("Campaign System: Saving Mission\n");
    if (file) manager_->SaveWithinScope(*file);
    debug("   - done.\n");
    return 0;
}

// An installed finder takes over completely: the tables are not asked, even when it finds nothing.
// With neither, the result is empty.
StandardLoadouts Campaign::MissionLoadout(int objectType, int side) const {
    if (standardloadouts::Finder finder = standardloadouts::Installed()) return finder(objectType, side);
    const CTMan* tables = manager_->Tables();
    return tables ? tables->StandardLoadoutsOf(objectType, side) : StandardLoadouts{};
}

const char* Campaign::MissionName(int missionType) const {
    const CTMan* tables = manager_->Tables();
    // The keyword struct is needed, because inside this class the plain name means the member
    // function. An unknown mission type gives empty text, not null.
    const struct MissionDescription* mission = tables ? tables->Mission(missionType) : nullptr;
    return mission ? mission->name : "";
}

const char* Campaign::MissionDescription(int missionType) const {
    const CTMan* tables = manager_->Tables();
    const struct MissionDescription* mission = tables ? tables->Mission(missionType) : nullptr;
    return mission ? mission->description : "";
}

int Campaign::ObjectRating(int objectType, int n) const {
    const CTMan* tables = manager_->Tables();
    return tables ? tables->ObjectRating(objectType, n) : 0;
}

int Campaign::BaseObjectRating(int objectType, int n) const {
    const CTMan* tables = manager_->Tables();
    return tables ? tables->BaseObjectRating(objectType, n) : 0;
}

// Works on the base ratings and starts at 0, so an object with no ratings, or only negative ones,
// answers 0.
int Campaign::MaxObjectRating(int objectType) const {
    int best = 0;
    for (int n = 0; n < CTMan::kRatings; ++n) best = std::max(best, BaseObjectRating(objectType, n));
    return best;
}

int Campaign::ObjectMissionValue(int objectType, int side, int missionType) const {
    const CTMan* tables = manager_->Tables();
    const sidetable::Capability* capability = tables ? tables->SideTableCapability(objectType, side) : nullptr;
    const struct MissionDescription* mission = tables ? tables->Mission(missionType) : nullptr;
    if (!capability || !mission) return 0;
    // Missions of category 0 have a value per mission type; the others share the general one. The
    // type serves as an index only after the table has recognised it, so an unknown one has
    // already returned 0.
    return mission->category != 0 ? capability->general : capability->missions[missionType];
}

int32_t Campaign::OpponentTypeValue(int objectType, int side) const {
    if (side != 1 && side != 2) debugFatal("No opposing side\n");
    const CTMan* tables = manager_->Tables();
    // With sides 1 and 2, three minus one side is the other.
    const SideTable* opponent = tables ? tables->SideTableOf(3 - side) : nullptr;
    return opponent ? opponent->TypeValue(objectType) : 0;
}

// The theatre asks for this through the function set in the constructor. With 30 points against 10
// the ratio is 3; against an opponent at 0 or below it is 30. A side other than 1 or 2 is fatal.
float Campaign::SidePointsRatio(int side) const {
    if (side != 1 && side != 2) debugFatal("No opposing side\n");
    // The sides' campaign scores, unless another source is installed.
    const campaignsides::Score score = campaignsides::CurrentScore();
    auto of = [&](int s) { return score ? score(s) : static_cast<float>(sides_->Side(s)->Score()); };
    // An opponent without points yet counts as one: the ratio stays finite.
    const float opponent = of(3 - side);
    return of(side) / (opponent > 0.0f ? opponent : 1.0f);
}

bool Campaign::SetRemotePlayer(WOID id) {
    debug("SET REMOTE PLAYER: looking for id %d/%d/%d\n", id.Side(), id.GroupNumber(), id.Member());
    AirTaskingOrderElement* flight = theatreMan_->FindFlight(id);
    if (!flight) {
        debug(" - error, couldn't find element!\n");
        return false;
    }
    // A flight this machine does not fly has no lineouts yet; a member
    // beyond its lineouts has none to mark.
    flight->DefineLineout(0);
    // Tested only after the lineouts are defined, since that can change the count. A flight of two
    // has members 0 and 1; member 2 is refused.
    if (id.Member() >= flight->NumMembers()) {
        debug("ERROR: SET REMOTE PLAYER: member %d of a flight of %d lineouts; nothing is marked\n", id.Member(),
              flight->NumMembers());
        return false;
    }
    constexpr uint8_t kRemotePlayer = 3;  // the lineout's owner code
    flight->SetLineoutOwner(id.Member(), kRemotePlayer);
    debug(" - element found\n");
    return true;
}

Squadron* Campaign::PlayerSquadron(int side) const {
    const SideManager* manager = Side(side);
    return manager ? manager->PlayerSquadron() : nullptr;
}

// Can be null for a side without a manager; its users here all test for that.
SideManager* Campaign::Side(int side) const { return sides_->Side(side); }

// Both sides get the record, whichever one the victim belongs to. Static and battle groups are
// kept by the theatre, so their damage is also entered there; for other kinds the sides' records
// are all that changes here.
void Campaign::RecordDestruction(const DestructionRecord& record) {
    for (int side = 1; side <= 2; ++side)
        if (SideManager* manager = Side(side)) manager->RecordDestruction(record);
    const int kind = record.victim.GroupType();
    if (kind == CampaignGroup::kStatic || kind == CampaignGroup::kBattle)
        theatreMan_->DamageGroupMember(record.victim, record.victimDamage);
}

void Campaign::RecordPlayerFlightHours(uint32_t seconds) {
    if (SideManager* manager = Side(PlayerSide())) manager->RecordPlayerFlightHours(static_cast<int>(seconds));
}

// Follows the player's side to its flight and on to the target. A gap anywhere along the way logs
// an error and gives the null id.
WOID Campaign::PlayerTargetId() const {
    const SideManager* manager = Side(PlayerSide());
    const AirTaskingOrderElement* flight = manager ? manager->PlayerFlight() : nullptr;
    const MissionTarget* target = flight ? flight->Target() : nullptr;
    if (!target) {
        debug("ERROR: No player target!\n");
        return WOID::Null();
    }
    return target->TargetId();
}

// The value 2 is the mark that IsBattleGroupReported looks for. An unknown group or a side outside
// the array is ignored, and that query then answers false.
void Campaign::SetBattleGroupReported(WOID group, int side) {
    StdBattleGroup* record = theatreMan_->FindBattleGroup(group);
    if (record && side >= 0 && side < StdBattleGroup::kSides) record->seenBy[side] = 2;
}

bool Campaign::IsBattleGroupReported(WOID group, int side) const {
    const StdBattleGroup* record = theatreMan_->FindBattleGroup(group);
    return record && side >= 0 && side < StdBattleGroup::kSides && record->seenBy[side] == 2;
}

namespace {
// A plan without a table holds no type (0xFFFF).
int TableType(int type) { return type == 0xFFFF ? 0 : type; }
}  // namespace

// The aircraft type of the player's own flight plan, where the next method gives the squadron's.
// Zero stands both for no side and for no type.
int Campaign::PlayerSideObjectType1() const {
    const SideManager* side = Side(PlayerSide());
    return side ? TableType(side->PlayerAircraftType()) : 0;
}

int Campaign::PlayerSideObjectType2() const {
    const SideManager* side = Side(PlayerSide());
    return side ? TableType(side->PlayerSquadronAircraftType()) : 0;
}


double Campaign::GridRotation() const { return theatreMan_->AverageGridRotation(); }

void Campaign::GetLatLongFromXY(const WOPosition& p, float* latitude, float* longitude) const {
    double lat = 0.0, lon = 0.0;
    // On failure both outputs keep what they held, so the caller should set them beforehand.
    if (!theatreMan_->GetLatLongFromXY(p, lat, lon)) return;
    *latitude = static_cast<float>(lat);
    *longitude = static_cast<float>(lon);
}

void Campaign::GetUTMFromXY(const WOPosition& p, char* column, char* row, int* easting, int* northing) const {
    // The caller's numbers are read first and written back after the call, so they must hold a
    // value on entry and keep it if the theatre sets nothing.
    int32_t e = *easting, n = *northing;
    theatreMan_->GetUTMFromXY(p, *column, *row, e, n);
    *easting = e;
    *northing = n;
}

int Campaign::SideAt(const WOPosition& p) const { return theatreMan_->SideAtPosition(p); }

bool Campaign::InsideCampaignBoundary(const WOPosition& p) const { return theatreMan_->InsideCampaignBoundary(p); }

float Campaign::DistanceToCampaignBoundary(const WOPosition& p) const { return theatreMan_->DistanceInsideBoundary(p); }

void Campaign::ComputeWorldLocation(float latitude, float longitude, WOPosition* p) const {
    theatreMan_->ComputeWorldLocation(latitude, longitude, *p);
}

const char* TheatreDesc::ArchiveName() const { return nullptr; }
