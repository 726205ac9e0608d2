/*
 * Runs a campaign from theatre selection through generation, takeoff, scoring and turn steps to
 * save and load. Theatre, sides, clock, weather and tables do the detailed work, and the manager
 * keeps them in order. Selecting a generation type builds the request, and selecting a theatre
 * clears the old one and loads its side tables before the sides use them. Clear undoes this in
 * reverse, so the sides drop their references before the theatre and tables go. Loading stages tag
 * values until a theatre tag commits the type and theatre, and applies clock, weather, seeds and
 * state after the last tag.
 */
#include "campaign/manager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "campaign/camptabl.h"
#include "campaign/sidetabl.h"
#include "campaign/theatdesc.h"
#include "outside/corekit/corekit.h"
#include "outside/fieldbook/fieldbook.h"
#include "outside/settings/settings.h"
#include "outside/tessel/tessel.h"
#include "campaign/side.h"
#include "theatre/squadron.h"
#include "theatre/cvfields.h"
#include "theatre/persist.h"
#include "theatre/airbase.h"
#include "theatre/airfield.h"
#include "theatre/ato.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
#include "world/strike.h"

namespace {

// Null until a handler is set, and Update then does nothing, so generation runs the same with or
// without a progress display.
campaignprogress::Handler g_progress = nullptr;
// The manager's constructor reads this source, so it has to be set before a manager is made.
// Blocks are given back through whatever release call stands here at that time, so the source
// should not change while a manager holds tables.
campaigntables::Source g_tables;
campaignsides::Score g_score = nullptr;
campaigndebrief::Calls g_debrief;
constexpr int kTablesId = 60001;
// The data set's theatre's side tables until the theatre descriptions name
// them.
constexpr const char* kSideTableArchive = "sidetabl.nob";
// The last resort in LoadTheatreData, taken when neither the generation description nor the
// theatre description names a table.
constexpr int kRedSideTable = 60101, kBlueSideTable = 60103;
// Index into a capability's mission values. Takeoff reads the escort's value there.
constexpr int kEscortMission = 11;
// Each entry is zero and so fails the greater-than-zero test. It gives theatreTable an array to
// refer to when there is no theatre description.
constexpr int32_t kNoTables[TheatreDesc::kGameTypes] = {};

// The data set's theatre: first light 05:30, sunrise 06:30, sunset 18:30,
// dark at 19:30.
constexpr DaylightTimes kDataSetDaylight{19800, 23400, 66600, 70200};

// The player's start location for the mission settings' beginning: 0 on
// deck, 1 and 2 in the air, 3 at the target area; 0 for none of these.
int StartLocationFor(int beginMission) {
    // The result is a different numbering from the argument: 0 on deck becomes 2, both air starts
    // become 1, and 3 stays 3. Anything else, such as the -1 passed when there are no mission
    // settings, gives 0, and the caller then leaves the request's location alone.
    switch (beginMission) {
        case 0: return 2;
        case 1:
        case 2: return 1;
        case 3: return 3;
        default: return 0;
    }
}

}  // namespace

void campaigntables::SetSource(const Source& source) { g_tables = source; }
const campaigntables::Source& campaigntables::CurrentSource() { return g_tables; }
void campaignsides::SetScore(Score score) { g_score = score; }
campaignsides::Score campaignsides::CurrentScore() { return g_score; }

void campaigndebrief::Set(const Calls& calls) { g_debrief = calls; }
const campaigndebrief::Calls& campaigndebrief::Current() { return g_debrief; }

void campaignprogress::SetHandler(Handler handler) { g_progress = handler; }
void campaignprogress::Update(int stage, int percent) {
    if (g_progress) g_progress(stage, percent);
}

// What a record's tags said, applied only once the whole record has read
// well, in the order its tags replay the campaign.
struct CampaignManager::Staged {
    // The manager being loaded. LoadTag is static and reaches it only through this pointer.
    CampaignManager* manager = nullptr;
    // Set by an unusable generation type or theatre before the commit. LoadWithinScope then
    // returns false without calling Apply.
    bool refused = false;
    bool committed = false;  // the type and the theatre were applied at tag 9
    // Held back until Commit or Apply, because selecting a type clears the theatre or ends the
    // sequence.
    std::optional<int> generationType;
    std::optional<int> theatre;
    bool sawClock = false;
    // Starts as a copy of the manager's clock, so a clock record that fails halfway leaves the
    // real one alone.
    CampaignClock clock;
    std::optional<uint16_t> seed, baseSeed, regenerationSeed;
    std::optional<int> state;
    bool sawWeather = false;
    MeteorologicalData weather;
    // Can only turn the manager's flag on. A record without the tag leaves the flag as the
    // selections set it.
    bool missionsGenerated = false;
    bool ended = false;  // the end marker was read
    int theatreSlots = 0;
    CampaignSideRecords* sides = nullptr;
    // Owned here until Apply passes them to the theatre, so a refused record deletes them.
    std::vector<std::unique_ptr<CarrierAirfield>> carrierAirfields;
};

// A slot count below zero becomes 0, and then no theatre id passes the range checks. The seed
// starts from the C library's random numbers until a request or a loaded record sets another.
CampaignManager::CampaignManager(int theatreSlots, TheatreMan* theatre)
    : seed_(static_cast<uint16_t>(std::rand())), theatreSlots_(theatreSlots > 0 ? theatreSlots : 0),
      theatre_(theatre), daylight_(kDataSetDaylight) {
    const campaigntables::Source& source = g_tables;
    size_t size = 0;
    // The manager holds the block for as long as the tables object made from it, and ReleaseTables
    // gives both up together.
    if (source.load) tablesBlock_ = source.load(kTablesId, &size);
    if (tablesBlock_) {
        tables_ = std::make_unique<CTMan>(tablesBlock_, size, source.objectTypes);
        // After this tables_ is null, and the rest of the class goes on without tables: default
        // requests, no side tables, cost factor 0 and spread 1.
        if (!tables_->IsValid()) ReleaseTables();  // the tables logged why
    }
    LoadTheatreDescriptions();
    // The defaults stand before any campaign; without the file there are
    // no carrier airfields.
    if (const char* path = FileSettings::Find(kDefaultsFile, false)) {
        // The defaults go through the same tag reader as a saved campaign. Without a theatre tag
        // nothing is committed, so Apply sets just the values the file held and adds its carrier
        // airfields.
        Fieldbook file;
        file.SetFileName(path);
        if (file.OpenForRead()) LoadWithinScope(file);
        file.Close();
    }
}

// Clear comes first because it still uses the tables object to free the side tables, which
// ReleaseTables then destroys.
CampaignManager::~CampaignManager() {
    Clear();
    ReleaseTables();
    ForgetRequest();
}

void CampaignManager::LoadTheatreDescriptions() {
    if (tables_) tables_->LoadTheatreDescriptions({g_tables.mount, g_tables.load, g_tables.release});
}

// The tables object is destroyed before the block it was made from is released. Calling this again
// does nothing, since both pointers are null by then.
void CampaignManager::ReleaseTables() {
    tables_.reset();
    if (tablesBlock_ && g_tables.release) g_tables.release(tablesBlock_);
    tablesBlock_ = nullptr;
}

// request_ may point at ownRequest_, so both go together. A request handed to Configure by a
// caller is only let go of here, not deleted.
void CampaignManager::ForgetRequest() {
    ownRequest_.reset();
    request_ = nullptr;
}

// A negative count becomes 0, which Configure logs as having no players.
void CampaignManager::SetNumberOfPlayers(int count) { players_ = static_cast<uint16_t>(count < 0 ? 0 : count); }

// An odd player goes to the local player's side, so the two sides always add up to the whole
// count. With 5 players and the local player on side 1, side 1 gets 2 + 1 = 3 and side 2 gets 5 -
// 2 - 1 = 2. With the local player on side 2 it is 2 and 3. Other sides have none.
int CampaignManager::NumberOfPlayersOnSide(int side) const {
    const int half = players_ / 2, odd = players_ % 2;
    if (side == 1) return half + (playerSide_ == 1 ? odd : 0);
    if (side == 2) return players_ - half - (playerSide_ == 1 ? odd : 0);
    return 0;
}

// Ends the turn's work but keeps the theatre and the generation type. The session goes back to one
// player, number 0 on side 2, with this machine as server. Callers that need other values set them
// afterwards, as Apply does with a saved state.
void CampaignManager::EndSequence() {
    // The sides' turn step, then the zones': the turn's flights, placed
    // groups and strike packages go; the next generation places anew.
    if (theatreId_ >= 0) {
        if (sides_) sides_->StepSides();
        StepZones();
    }
    state_ = kRunning;
    server_ = 1;
    players_ = 1;
    playerNumber_ = 0;
    playerSide_ = 2;
    missionsGenerated_ = false;
}

// The sides take back their ground forces before the theatre steps its zones. Without a theatre
// neither happens.
void CampaignManager::StepZones() {
    if (!theatre_) return;
    if (sides_) sides_->ReturnGroundForces();
    theatre_->StepZones();
}

// Does nothing when no theatre is selected, so it can be called repeatedly. The theatre id is
// reset last because EndSequence steps the sides and zones only while the id is still valid.
void CampaignManager::Clear() {
    if (theatreId_ < 0) return;
    EndSequence();
    // The sides let go of the theatre's bases and groups and of the side
    // tables before either goes.
    if (sides_) {
        sides_->ClearSides(false);
        sides_->TablesLoaded(nullptr);
    }
    if (theatre_) theatre_->Clear();
    if (tables_) tables_->FreeSideTables();
    theatreLoaded_ = false;
    theatreId_ = -1;
}

// Choosing the current type again ends the sequence and keeps the theatre, while another type
// drops the theatre too, since the side tables depend on the type. Either way a new request
// replaces the old one, and the player's side and start location are worked out from it.
void CampaignManager::SelectGenerationType(int type) {
    if (type == generationType_)
        EndSequence();
    else
        Clear();
    // Under the configured type request_ belongs to the caller of Configure, so only the pointer
    // is dropped, on the next line.
    if (generationType_ != kConfigured) ForgetRequest();
    request_ = nullptr;
    generationType_ = type;
    // The tables' generation description for the type; without the tables
    // a default request.
    const GenerationDescription* description = tables_ ? tables_->Generation(type) : nullptr;
    ownRequest_ = description ? description->MakeRequest() : std::make_unique<GenerationRequest>();
    request_ = ownRequest_.get();
    // A description names no player: the request's is this machine's.
    request_->SetPlayerNumber(playerNumber_);
    // Follows SetPlayerNumber, because the side is looked up by the number just put into the
    // request.
    playerSide_ = request_->SideForPlayer(request_->PlayerNumber());
    // Such a request keeps its own start location, whatever the player's mission settings say.
    if (request_->IgnorePlayerStartLocationOptions()) return;
    const MissionSettings* mission = PlayerMissionSettings();
    const int location = StartLocationFor(mission ? mission->BeginMission() : -1);
    if (location)
        request_->SetPlayerStartLocation(location);
    else
        debug("ERROR: unknown player start position, using default\n");
}

// Sets up a campaign from a ready request instead of a generation description. The request stays
// the caller's and only its address is kept, so it must live until another type or request is
// chosen. A null request leaves the manager cleared, with the configured type and no request.
void CampaignManager::Configure(GenerationRequest* request) {
    Clear();
    if (generationType_ != kConfigured) ForgetRequest();
    ownRequest_.reset();
    generationType_ = kConfigured;
    request_ = request;
    if (!request_) return;
    // A random seed of 0 means none was given, and the current sequence goes on.
    if (request_->RandomSeed()) seed_.SetSeed(request_->RandomSeed());
    const int maximum = request_->MaximumNumberOfPlayers();
    // This and the next two checks only log, and configuring goes on with the values as they are.
    if (maximum > 0 && players_ > maximum) debug("ERROR: Number of players exceeds limits\n");
    if (players_ == 0) debug("ERROR: No players!\n");
    playerNumber_ = static_cast<uint16_t>(request_->PlayerNumber());
    if (playerNumber_ > players_) debug("ERROR: Local player is invalid\n");
    playerSide_ = request_->SideForPlayer(request_->PlayerNumber());
    // A request comes from outside (a file): a theatre that is not there is
    // refused, not fatal.
    const int id = request_->TheatreId();
    // SelectTheatre treats an id out of range as fatal, so it is tested here first. With 3 slots,
    // ids 0 to 2 pass.
    if (id >= 0 && id < theatreSlots_) {
        SelectTheatre(id);
        StartClock();
        // A time of day of 0 leaves the clock as StartClock set it. Another value is laid over the
        // started clock, so this has to come second.
        if (request_->TimeOfDay()) clock_.SetDaylight(request_->TimeOfDay(), seed_, daylight_);
        state_ = kRunning;
        LoadTheatre();
        if (sides_) sides_->ConfigureSides(*request_);
    } else {
        debug("ERROR: the configured mission's theatre %d is not one of the %d theatres; none is selected\n", id,
              theatreSlots_);
    }
    // Taken before the weather draws from the sequence, as in BeginMissionGeneration.
    baseSeed_ = seed_.Seed();
    weather_.Generate(seed_);
    // The forces are placed before the missions are configured. Both need the theatre loaded
    // above, so they are skipped when the request's theatre was refused.
    if (sides_ && theatreId_ >= 0) {
        sides_->PlaceRequestedForces(*request_);
        sides_->ConfigureMissions(*request_);
    }
    missionsGenerated_ = true;
}

// The current campaign is not touched until the file has been read whole, so a false result leaves
// it as it was. True means that the request was read and configured. A theatre that Configure
// refused shows only in the log.
bool CampaignManager::GenerateConfiguredMissionFromFile(const char* fileName) {
    Fieldbook file;
    file.SetFileName(fileName ? fileName : "");
    if (!file.OpenForRead()) return false;  // the library names the file
    auto request = std::make_unique<GenerationRequest>();
    const bool read = request->LoadFromFieldbook(file);
    file.Close();
    if (!read) return false;
    Configure(request.get());
    fileRequest_ = std::move(request);  // after: the one before may be the current request until now
    return true;
}

// Selecting the current theatre again only clears the sides and keeps the loaded tables. Another
// one first clears everything, then loads its tables and hands them to the sides. An id out of
// range is fatal, so callers with ids from outside must check them first.
void CampaignManager::SelectTheatre(int id) {
    using campaignprogress::Update;
    Update(campaignprogress::kSelectTheatre, 0);
    // With no theatre selected theatreId_ is -1. The second test keeps an id of -1 from passing as
    // a reselection, so it reaches the fatal check below.
    if (id == theatreId_ && id >= 0) {
        if (sides_) sides_->ClearSides(true);
        Update(campaignprogress::kSelectTheatre, 100);
        return;
    }
    if (id < 0 || id >= theatreSlots_) debugFatal("Invalid Theatre Id: %d (0-%d)", id, theatreSlots_);
    Clear();
    Update(campaignprogress::kSelectTheatre, 20);
    // Set after Clear, which puts -1 here, and before LoadTheatreData, which looks up the
    // theatre's description by it.
    theatreId_ = id;
    LoadTheatreData();
    Update(campaignprogress::kSelectTheatre, 40);
    // LoadTheatreData took the tables away from the sides, and this gives them back. The pointer
    // is null when the campaign tables are missing.
    if (sides_) sides_->TablesLoaded(tables_.get());
    Update(campaignprogress::kSelectTheatre, 60);
    Update(campaignprogress::kSelectTheatre, 80);  // the terrain
    Update(campaignprogress::kSelectTheatre, 100);  // the map's bounds
}

// Finds the archive and the two side table ids, then loads both blocks. The sides let go of the
// old tables before those are freed. When the archive cannot be mounted, the old tables are
// already gone and the sides have none.
void CampaignManager::LoadTheatreData() {
    if (!tables_) return;
    if (sides_) sides_->TablesLoaded(nullptr);
    tables_->FreeSideTables();
    const campaigntables::Source& source = g_tables;
    // The theatre's description names its side tables; the data set's
    // fixed ones stand for a description without them.
    const TheatreDesc* theatre = tables_->TheatreDescription(theatreId_);
    const char* archive = theatre && theatre->sideTableArchive.get() ? theatre->sideTableArchive.get() : kSideTableArchive;
    // A source without a mount call is taken to have its resources at hand, so loading goes ahead.
    if (!source.load || (source.mount && !source.mount(archive))) {
        debug("ERROR: the side tables' archive %s is not there; the sides have no tables\n", archive);
        return;
    }
    const GenerationDescription* description = tables_->Generation(generationType_);
    // Guards the index into the per-type arrays. A type outside them uses the theatre's general
    // table.
    const bool ownType = generationType_ >= 0 && generationType_ < TheatreDesc::kGameTypes;
    // Takes the theatre's table for this type, then its general table, then the fixed id, with
    // zero or less meaning not given. If the red entry for the type is 0 and redTable is 500, the
    // result is 500. If both are 0 it is 60101.
    auto theatreTable = [&](const int32_t (&byType)[TheatreDesc::kGameTypes], int32_t fallback, int fixed) {
        if (theatre && ownType && byType[generationType_] > 0) return int(byType[generationType_]);
        return theatre && fallback > 0 ? int(fallback) : fixed;
    };
    // Red first, then blue, so index i belongs to side i + 1. A table named by the generation
    // description goes before anything the theatre names.
    const int ids[2] = {description && description->redSideTable > 0
                            ? description->redSideTable
                            : theatreTable(theatre ? theatre->redTables : kNoTables, theatre ? theatre->redTable : 0,
                                           kRedSideTable),
                        description && description->blueSideTable > 0
                            ? description->blueSideTable
                            : theatreTable(theatre ? theatre->blueTables : kNoTables, theatre ? theatre->blueTable : 0,
                                           kBlueSideTable)};
    CTMan::SideBlock blocks[2];
    for (int i = 0; i < 2; ++i) {
        // A missing block is logged and left null, so one side's missing table does not keep the
        // other's from loading.
        blocks[i].block = source.load(ids[i], &blocks[i].size);
        if (!blocks[i].block) debug("ERROR: side table %d is not in %s; side %d has none\n", ids[i], archive, i + 1);
    }
    // The release call goes along with the blocks, because this method does not free them itself.
    tables_->LoadSideTables(blocks[0], blocks[1], source.objectTypes, source.release);
}

// Finds the first flight of the player's squadron that has a player in its lineout. The result is
// a reference to a member that the next call overwrites, so copy it to keep it. It is the null id
// when no player is found.
const WOID& CampaignManager::PlayerId() {
    playerId_ = WOID::Null();
    if (playerSide_ != 1 && playerSide_ != 2) debugFatal("No opposing side\n");
    const SideManager* side = sides_ ? sides_->SideAt(playerSide_) : nullptr;
    const Squadron* squadron = side ? side->PlayerSquadron() : nullptr;
    if (!squadron) {
        debug("ERROR: Trying to get Player Id. No player squadron on side %d\n", playerSide_);
        debug("Checking opposite side (might be a multiplayer hack!\n");
        // 3 - side swaps the two sides: 1 gives 2 and 2 gives 1. The opposite side is tried only
        // when the player's side has no player squadron, not when that squadron has no player in
        // it.
        const SideManager* other = sides_ ? sides_->SideAt(3 - playerSide_) : nullptr;
        squadron = other ? other->PlayerSquadron() : nullptr;
    }
    for (int i = 0; squadron && i < squadron->NumFlights(); ++i) {
        const AirTaskingOrderElement* flight = squadron->FlightAt(i);
        const WOID id = flight ? flight->PlayerLineoutId() : WOID::Null();
        if (id.IsNull()) continue;
        playerId_ = id;
        debug("STATUS: Found player id %d/%d/%d (%ld) \n", id.Side(), id.GroupNumber(), id.Member(),
              static_cast<long>(id.Word()));
        // The environment variable adds log lines only, and the id returned is the same.
        if (std::getenv("H2H")) {
            debug("H2H: Id - GroupType %d\n", id.GroupType());
            debug("H2H: Id - GroupId %d\n", id.GroupNumber());
            debug("H2H: Id - MemberIndex %d\n", id.Member());
            debug("H2H: Id - Side %d\n", id.Side());
            debug("H2H: Id - IsGroup %d\n", id.Member() == WOID::kGroupMember ? 1 : 0);
            debug("H2H: Id - IsSideIndependent %d\n", id.SideIndependent() ? 1 : 0);
        }
        return playerId_;
    }
    debug("ERROR: Trying to get Player Id - no player on side %d!\n", playerSide_);
    return playerId_;
}

// Follows the id from flight to aircraft to pilot and returns false at the first link that is
// missing, with nothing recorded.
bool CampaignManager::RecordLanding(WOID id, int grade, int wire) {
    debug("Recording landing for %d/%d on side %d - grade %d, wire %d\n", id.GroupNumber(), id.Member(), id.Side(),
          grade, wire);
    const AirTaskingOrderElement* flight = theatre_ ? theatre_->FindFlight(id) : nullptr;
    if (!flight) {
        debug(" - ATO doesn't exist\n");
        return false;
    }
    // The member number is tested against the flight's size before it is used as an index.
    const AircraftLineout* lineout = id.Member() < flight->NumMembers() ? flight->Lineout(id.Member()) : nullptr;
    if (!lineout) {
        debug(" - aircraft doesn't exist\n");
        return false;
    }
    if (lineout->PilotId() == AircraftLineout::kNoPilot) {
        debug(" - no pilot\n");
        return false;
    }
    PilotSettings* pilot = SideManager::FindPilotSettings(lineout->PilotId());
    if (!pilot) return false;
    debug(" - actually recording\n");
    pilot->RecordLandingAttempt(grade, wire);
    return true;
}

// Each point takes away a tenth: 0 gives 1.0, 4 gives 0.6, and 10 or more gives 0. A negative
// value is held at 1.0, so it can never raise a threat.
double CampaignManager::SuppressionFactor(int value) { return std::clamp(1.0 - value / 10.0, 0.0, 1.0); }

// Between the sides' preparation and their step after takeoff, each strike package's escort lowers
// the threats along the routes of the package's flights. A package without an escort flight keeps
// its threats.
void CampaignManager::Takeoff() {
    if (!theatre_) return;
    if (sides_) sides_->PrepareSidesForTakeoff();
    for (int p = 0; p < theatre_->StrikePackageCount(); ++p) {
        StrikePackage* package = theatre_->StrikePackageAt(p);
        const WOID* escortId = package ? package->Element(2) : nullptr;
        const AirTaskingOrderElement* escort = escortId ? theatre_->FindFlight(*escortId) : nullptr;
        if (!escort) continue;
        // Looked up by the escort's aircraft type and its own side. Without tables or an entry the
        // value is 0, the factor 1.0, and the threats stay the same.
        const sidetable::Capability* capability =
            tables_ ? tables_->SideTableCapability(escort->AircraftType(), escort->Id().Side()) : nullptr;
        const double factor = SuppressionFactor(capability ? capability->missions[kEscortMission] : 0);
        // Covers each element, so the escort's own route is eased as well.
        for (int e = 0; e < StrikePackage::kElements; ++e) {
            AirTaskingOrderElement* flight = theatre_->FindFlight(*package->Element(e));
            if (!flight) continue;
            WayList& waypoints = flight->Waypoints();
            // Entries 1 to 3 are scaled and entry 0 is left alone. The cast drops the fraction: a
            // threat of 7 at factor 0.6 becomes 4. The waypoints are changed in place, so a second
            // run would scale them again.
            for (int w = 0; w < waypoints.Count(); ++w)
                for (int leg = 1; leg <= 3; ++leg)
                    waypoints[w].legThreats[leg] = static_cast<uint8_t>(waypoints[w].legThreats[leg] * factor);
        }
    }
    if (!server_) theatre_->ChangeOwner(1, 2);
    if (sides_) sides_->SidesAfterTakeoff();
}

// Without a loader theatreLoaded_ keeps its value. Save writes the theatre's state only when that
// flag is set, so a theatre that was selected but not loaded is saved by its id alone.
void CampaignManager::LoadTheatre() {
    if (!loader_) return;
    loader_(loaderContext_);
    theatreLoaded_ = true;
}

// The base seed is the seed as it stood before the weather drew from it, so the order of these two
// lines matters.
void CampaignManager::BeginMissionGeneration() {
    baseSeed_ = seed_.Seed();
    weather_.Generate(seed_);
    missionsGenerated_ = true;
}

// Starts the clock and loads the theatre, then lets each existing side choose its battle groups
// and landing zones. The groups are put on the map only after the last slot, once the choices are
// made.
void CampaignManager::GenerateTheatre() {
    using campaignprogress::Update;
    Update(campaignprogress::kGenerateTheatre, 0);
    StartClock();
    state_ = kRunning;
    LoadTheatre();
    Update(campaignprogress::kGenerateTheatre, 30);
    Update(campaignprogress::kPlacement, 0);
    for (int slot = 0; slot < 8; ++slot) {
        if (sides_ && sides_->SideAt(slot)) {
            sides_->SelectBattleGroups(slot, request_);
            // Sea zones for a landing are picked only for a side that found a landing zone.
            if (theatre_ && theatre_->ChooseLandingZone(slot)) theatre_->SelectLandingSeaZones(slot);
        }
        // Whole-number division: slot 3 reports 37 and slot 7 reports 87, so this stage never
        // reports 100 itself.
        Update(campaignprogress::kPlacement, 100 * slot / 8);
    }
    Update(campaignprogress::kGenerateTheatre, 40);
    if (theatre_) {
        // Sightings are worked out from where the groups stand, so placing comes first.
        theatre_->SeaZoneMan().PlaceBattleGroups(*theatre_, false);
        theatre_->SeaZoneMan().UpdateSightings(*theatre_);
    }
    for (int percent : {50, 60, 70, 90, 100}) Update(campaignprogress::kGenerateTheatre, percent);
}

void CampaignManager::GenerateMissions() {
    using campaignprogress::Update;
    Update(campaignprogress::kGenerateMissions, 0);
    BeginMissionGeneration();
    // BeginMissionGeneration has just set the flag, so it is taken back until the end of this
    // method.
    missionsGenerated_ = false;  // set once the missions are made
    Update(campaignprogress::kGenerateMissions, 5);
    Update(campaignprogress::kGenerateMissions, 20);
    // Each side's mission mix, then its missions, once the sides exist;
    // the slots are listed on one line.
    Update(campaignprogress::kGenerateMissions, 30);
    char slots[40] = "";
    // Each pass writes a digit, a comma and the terminator at twice the slot number, and the next
    // pass overwrites the terminator. The result is 0,1,2,3,4,5,6,7, with the last comma kept: 16
    // characters, well within the buffer.
    for (int slot = 0; slot < 8; ++slot) std::snprintf(slots + 2 * slot, 3, "%d,", slot);
    debug("Generate Missions: Start (%s).\n", slots);
    Update(campaignprogress::kGenerateMissions, 70);
    Update(campaignprogress::kGenerateMissions, 100);
    missionsGenerated_ = true;
}

void CampaignManager::RegenerateMissions() {
    debug("Regenerate Missions: ");
    regenerationSeed_ = seed_.Seed();
}

// Moves the campaign on by one turn. A stalemate is resumed, while any other state but running
// returns false and changes nothing. Without a theatre only the clock advances.
bool CampaignManager::StepCampaign() {
    if (state_ == kStalemate) {
        debug("STATUS: Stepping stalemated campaign, resuming campaign\n");
        state_ = kRunning;
    }
    if (state_ != kRunning) {
        debug("ERROR: Trying to step campaign when no campaign in progress.\n");
        return false;
    }
    if (theatreId_ >= 0) {
        if (sides_) sides_->StepSides();
        SideManager* red = sides_ ? sides_->SideAt(1) : nullptr;
        SideManager* blue = sides_ ? sides_->SideAt(2) : nullptr;
        if (theatre_) {
            // Groups move before sightings are updated, and air bases are updated before the
            // squadrons below look for a base.
            theatre_->SeaZoneMan().MoveBattleGroups(*theatre_);
            theatre_->SeaZoneMan().UpdateSightings(*theatre_);
            theatre_->UpdateAirBases(red, blue);
        }
        for (SideManager* side : {red, blue})
            if (side) side->RebaseSquadrons();
        StepZones();
    }
    clock_.Advance(seed_, daylight_);
    // The missions belonged to the turn just ended and have to be generated again. Until then a
    // save leaves out the weather too.
    missionsGenerated_ = false;
    return true;
}

// The tests run from weakest to strongest, and a later one overwrites an earlier: objectives,
// stalemate, air bases, the player's base, then the forced state. The result holds the outcome and
// the winning side, and state_ is set beside it. The two can differ, as a forced state does not
// change the result.
CampaignManager::Outcome CampaignManager::EvaluateCampaign(const TurnFindings& f, int forcedState) {
    Outcome result;
    if (f.redObjectives) {
        state_ = kRedWon;
        debug("STATUS: Campaign won by Red - objectives achieved\n");
        result = {1, 1};
    }
    // Blue's result stands when both sides reach their objectives.
    if (f.blueObjectives) {
        state_ = kBlueWon;
        debug("STATUS: Campaign won by Blue - objectives achieved\n");
        result = {1, 2};
    }
    if (state_ != kBlueWon && state_ != kRedWon) {
        const int cycle = clock_.Cycle();
        // Cycles 30, 35, 40 and so on are stalemates, and cycles between them, such as 33, set the
        // state back to running. Before cycle 30 the state is left alone. A win by objectives
        // skips this test.
        if (cycle == 30 || (cycle > 30 && cycle % 5 == 0)) {
            state_ = kStalemate;
            debug("STATUS: Campaign stalemated\n");
            result.outcome = 4;
        } else if (cycle > 30) {
            state_ = kRunning;
        }
    }
    // Red is tested first, so Blue wins when neither side has a usable base left. This replaces a
    // win by objectives.
    if (f.redAirBases <= 0) {
        state_ = kBlueWon;
        debug("STATUS: Campaign won by Blue - all red airbases destroyed or captured\n");
        result = {2, 2};
    } else if (f.blueAirBases <= 0) {
        state_ = kRedWon;
        debug("STATUS: Campaign won by Red - all Blue airbases destroyed or captured\n");
        result = {2, 1};
    }
    if (f.playerBaseLost) {
        if (playerSide_ == 1) {
            state_ = kBlueWon;
            debug("STATUS: Campaign won by Blue - red player has no bases\n");
        } else if (playerSide_ == 2) {
            state_ = kRedWon;
            debug("STATUS: Campaign won by Red - blue player has no bases\n");
        } else {
            debug("ERROR: unknown player side in evaluate campaign!\n");
        }
        // Only a lost carrier gives outcome 3, with the other side as winner. For a base on land
        // the state changes, but the result stays as the tests above left it.
        if (f.playerBaseWasCarrier && (playerSide_ == 1 || playerSide_ == 2)) result = {3, 3 - playerSide_};
    }
    // -1 stands for no forced state.
    if (forcedState != -1) state_ = forcedState;
    missionsGenerated_ = false;
    return result;
}

// Scores the turn and, with full map generation, moves the front line and judges the campaign. The
// order matters: the front moves first, air bases follow it, scoring and objectives come next, and
// the squadrons rebase last, so that a squadron without a base can be detected.
CampaignManager::Outcome CampaignManager::EvaluateTurn(int pointsPerNode, int forcedState) {
    SideManager* red = sides_ ? sides_->SideAt(1) : nullptr;
    SideManager* blue = sides_ ? sides_->SideAt(2) : nullptr;
    // Nothing can be scored without both sides and a theatre, but a forced state is still set.
    if (!red || !blue || !theatre_) {
        missionsGenerated_ = false;
        if (forcedState != -1) state_ = forcedState;
        return {};
    }
    const int costFactor = tables_ ? tables_->CostFactor() : 0;
    const int spread = tables_ ? tables_->Spread() : 1;
    // With no full map there is no front to move: both sides score with no nodes won or lost, and
    // the campaign's state is not judged.
    if (!request_ || !request_->DoFullMapGeneration()) {
        red->ScoreTurn(0, 0, *blue, pointsPerNode, costFactor, spread);
        blue->ScoreTurn(0, 0, *red, pointsPerNode, costFactor, spread);
        missionsGenerated_ = false;
        return {};
    }
    BlockList<Node*, 20> becameRed, becameBlue, becameContested, stillContested;
    theatre_->MoveFrontLine(becameRed, becameBlue, becameContested, stillContested);
    // Reports each node by name. A call that is not set or a null node is skipped.
    auto tell = [](void (*call)(const char*), const BlockList<Node*, 20>& nodes) {
        for (const Node* node : nodes)
            if (call && node) call(node->Name());
    };
    // The same change reads differently for each player. With the player on side 2, a node turned
    // red is an enemy advance and one turned blue an allied advance.
    tell(playerSide_ == 1 ? g_debrief.alliedAdvance : g_debrief.enemyAdvance, becameRed);
    tell(playerSide_ == 2 ? g_debrief.alliedAdvance : g_debrief.enemyAdvance, becameBlue);
    tell(g_debrief.stalemate, becameContested);
    tell(g_debrief.stalemate, stillContested);
    SideManager* playerSide = sides_->SideAt(playerSide_);
    const Squadron* playerSquadron = playerSide ? playerSide->PlayerSquadron() : nullptr;
    const AirBase* playerBase = playerSquadron ? playerSquadron->GetAirBase() : nullptr;
    TurnFindings findings;
    // Noted before the air bases are updated and the squadrons rebased, because the squadron may
    // have no base to ask afterwards.
    findings.playerBaseWasCarrier = playerBase && playerBase->Basing() == AirBase::kCarrier;
    theatre_->UpdateAirBases(red, blue);
    red->RepairAirBases(theatre_->AirBasesOfSide(1));
    red->RecoverPlayerLoadouts();
    blue->RepairAirBases(theatre_->AirBasesOfSide(2));
    blue->RecoverPlayerLoadouts();
    // Each side is given its own gains first and its losses second, so the two counts change
    // places in the next call.
    red->ScoreTurn(becameRed.Count(), becameBlue.Count(), *blue, pointsPerNode, costFactor, spread);
    blue->ScoreTurn(becameBlue.Count(), becameRed.Count(), *red, pointsPerNode, costFactor, spread);
    theatre_->UpdateFrontNodes();
    // Worked out before either side checks its objectives, so both checks get the same answer.
    const bool allReached = red->ReachedObjectiveThreshold() && blue->ReachedObjectiveThreshold();
    findings.redObjectives = red->CheckObjectives(allReached);
    findings.blueObjectives = blue->CheckObjectives(allReached);
    // Bases on the map and intact.
    auto usable = [this](int side) {
        int n = 0;
        for (const AirBase* base : theatre_->AirBasesOfSide(side))
            if (base && base->Basing() != AirBase::kOffMap && !base->IsDamaged()) ++n;
        return n;
    };
    // Damaged and off-map bases do not count, so a side can lose by air bases while it still holds
    // some.
    findings.redAirBases = usable(1);
    findings.blueAirBases = usable(2);
    red->RebaseSquadrons();
    blue->RebaseSquadrons();
    // Tested after rebasing, so it is true only when the squadron was left without a base. Without
    // a player squadron it is false.
    findings.playerBaseLost = playerSquadron && !playerSquadron->GetAirBase();
    const Outcome outcome = EvaluateCampaign(findings, forcedState);
    if (outcome.outcome != 0 && g_debrief.campaignState) g_debrief.campaignState(outcome.outcome, outcome.winner);
    return outcome;
}

// ---- save and load --------------------------------------------------------

TagScope& CampaignManager::Scope() { return cvfields::Scope(); }

// The order is part of the format, because loading replays the tags as they come. The generation
// type stands before the theatre, which is loaded by type, and sides and strike packages come
// after it, since they are read into a theatre already selected.
void CampaignManager::Save(Fieldbook& file) const {
    file.PutTag(21);
    file.PutInt32(kSaveVersion);
    file.PutTag(10);
    clock_.SaveWithinScope(file);
    file.PutTag(11);
    file.PutUInt16(seed_.Seed());
    file.PutTag(12);
    file.PutUInt16(baseSeed_);
    file.PutTag(13);
    file.PutUInt16(regenerationSeed_);
    file.PutTag(14);
    file.PutByte(static_cast<uint8_t>(state_));
    file.PutTag(15);
    file.PutByte(static_cast<uint8_t>(generationType_));
    if (theatreId_ >= 0) {
        file.PutTag(9);
        file.PutByte(static_cast<uint8_t>(theatreId_));
        // Loading tells from whether a record follows the theatre id if there is a state to read,
        // so nothing may be written between the two.
        if (theatre_ && theatreLoaded_) theatre_->SaveState(file);
    }
    const bool sides = sides_ && theatreId_ >= 0;
    // The sides are written in three passes, 0 to 2, with the clock, the weather and the strike
    // packages between them.
    if (sides) sides_->SaveSides(file, 0);
    // The second copy is the one a load keeps.
    file.PutTag(10);
    clock_.SaveWithinScope(file);
    // The weather is written only along with generated missions. A load without it keeps the
    // weather the manager already had.
    if (missionsGenerated_) {
        file.PutTag(20);
        file.PutTag(17);
        weather_.SaveWithinScope(file);
    }
    if (sides) sides_->SaveSides(file, 1);
    for (int i = 0; theatre_ && i < theatre_->StrikePackageCount(); ++i) {
        if (const StrikePackage* package = theatre_->StrikePackageAt(i)) {
            file.PutTag(16);
            package->Save(file);
        }
    }
    if (sides) sides_->SaveSides(file, 2);
    // The end marker. Without it a load ignores the saved campaign state and does not fill the
    // briefing data.
    file.PutTag(19);
}

void CampaignManager::SaveWithinScope(Fieldbook& file) const {
    file.OpenScope(cvfields::Scope());
    Save(file);
    file.CloseScope();
}

// Reads the tags into a staging record and applies it at the end. False means that there was no
// campaign scope or that the record was refused. A theatre tag changes the manager while the
// reading still goes on, because the records after it need the loaded theatre.
bool CampaignManager::LoadWithinScope(Fieldbook& file) {
    Staged staged;
    staged.manager = this;
    staged.clock = clock_;
    staged.weather = weather_;
    staged.theatreSlots = theatreSlots_;
    staged.sides = sides_;
    if (!file.LoadWithinScope(cvfields::Scope(), &staged, LoadTag)) {
        debug("ERROR: %s: no campaign here; nothing is loaded\n", file.FileName());
        return false;
    }
    if (staged.refused) return false;
    Apply(staged);
    return true;
}

// Called by the file library once for each tag, with the staging record passed as self.
void CampaignManager::LoadTag(void* self, Fieldbook& file, Tag& tag) {
    auto& staged = *static_cast<Staged*>(self);
    const uint64_t errors = file.ReadErrors();
    // The caller's argument is read from the file before this body runs, so a failed read shows as
    // a higher error count and gives no value. The count is taken anew for each tag, so an earlier
    // error does not spoil later ones.
    auto read = [&](auto value) { return file.ReadErrors() == errors ? std::optional(value) : std::nullopt; };
    switch (tag.Number()) {
        case 8: {
            // A side tag before any theatre has no side to go into.
            const std::optional<int> slot = read(int(file.GetByte()));
            if (!staged.theatre) {
                debug("ERROR: %s: side record before any theatre; it is skipped\n", file.FileName());
            } else if (slot && !staged.refused && (!staged.sides || !staged.sides->LoadSide(file, *slot))) {
                debug("ERROR: %s: side record of slot %d, which holds no side; it is skipped\n", file.FileName(),
                      *slot);
            }
            break;
        }
        case 9: {
            const std::optional<int> id = read(int(file.GetByte()));
            // The id comes from a byte and cannot be negative, so only the upper bound is tested.
            const bool bad = !id || *id >= staged.theatreSlots;
            // Before a commit there is no campaign to fall back on, so a bad theatre refuses the
            // record. After one the earlier theatre stands and only the tag is skipped.
            if (bad && !staged.committed) {
                debug("ERROR: %s: theatre %d is not one of the %d theatres; the campaign is not loaded\n",
                      file.FileName(), id.value_or(-1), staged.theatreSlots);
                staged.refused = true;
            } else if (bad) {
                debug("ERROR: %s: theatre %d is not one of the %d theatres; it is skipped\n", file.FileName(),
                      id.value_or(-1), staged.theatreSlots);
            } else if (!staged.refused) {
                // The theatre's state record follows: the type and the
                // theatre are applied here, its files loaded, then the
                // state read into it.
                staged.theatre = id;
                CampaignManager& manager = *staged.manager;
                manager.Commit(staged);
                // No state record: the theatre had not been generated.
                if (file.AtRecord()) {
                    manager.LoadTheatre();
                    if (manager.theatre_ && !manager.theatre_->LoadState(file))
                        debug("ERROR: %s: no theatre state after theatre %d; the theatre is as its files give it\n",
                              file.FileName(), *id);
                }
            }
            break;
        }
        case 10:
            if (staged.clock.LoadWithinScope(file)) staged.sawClock = true;
            break;
        case 11: staged.seed = read(file.GetUInt16()); break;
        case 12: staged.baseSeed = read(file.GetUInt16()); break;
        case 13: staged.regenerationSeed = read(file.GetUInt16()); break;
        case 14: {
            const std::optional<int> state = read(int(file.GetByte()));
            // Accepted values go up to kRunning. The value is kept aside because selecting a type
            // or theatre can set the state to running again.
            if (state && *state <= kRunning) staged.state = state;
            else debug("ERROR: %s: campaign state %d is unknown; it is skipped\n", file.FileName(), state.value_or(-1));
            break;
        }
        case 15: {
            const std::optional<int> type = read(int(file.GetByte()));
            // An unknown type refuses the record before the commit and is skipped after it. A
            // known one waits for the theatre, or is selected at once if a theatre has been
            // committed, which clears that theatre when the type differs.
            if ((!type || *type >= kGenerationTypes) && staged.committed) {
                debug("ERROR: %s: generation type %d is unknown; it is skipped\n", file.FileName(), type.value_or(-1));
            } else if (!type || *type >= kGenerationTypes) {
                debug("ERROR: %s: generation type %d is unknown; the campaign is not loaded\n", file.FileName(),
                      type.value_or(-1));
                staged.refused = true;
            } else if (staged.committed) {
                staged.manager->SelectGenerationType(*type);
            } else {
                staged.generationType = type;
            }
            break;
        }
        case 17:
            if (staged.weather.LoadWithinScope(file)) staged.sawWeather = true;
            break;
        case 19: staged.ended = true; break;
        case 20: staged.missionsGenerated = true; break;
        case 21: {
            const std::optional<int32_t> version = read(file.GetInt32());
            // Only a message: reading goes on with any version. A version that could not be read
            // counts as different too.
            if (version != kSaveVersion) debug("ERROR: Attempting to load old save game format, may fail\n");
            break;
        }
        case 16: {
            // A package keeps its stored id; one that does not load, or whose
            // slot is taken, is dropped.
            TheatreMan* theatre = staged.manager->theatre_;
            if (!staged.committed || !theatre) {
                debug("ERROR: %s: strike package before any theatre; it is skipped\n", file.FileName());
                break;
            }
            auto package = std::make_unique<StrikePackage>();
            if (!package->Load(file)) {
                debug("ERROR: %s: a strike package tag without its record; it is skipped\n", file.FileName());
                break;
            }
            // Once the theatre has accepted the package, it must not be deleted here. One that was
            // turned down is deleted at the end of this case.
            if (theatre->AddStrikePackage(package.get(), false)) package.release();
            break;
        }
        case 18:
            // Never written (the briefing travels in the player side's
            // record), but read into the player side's briefing.
            if (!staged.committed || staged.refused || !staged.sides ||
                !staged.sides->LoadPlayerBriefing(file, staged.manager->playerSide_))
                debug("ERROR: %s: a briefing record with no player side to take it; it is skipped\n",
                      file.FileName());
            break;
        case 22: {
            // Never written (they come from cvfields.tag), but a record that
            // holds them adds them once it has read whole.
            auto airfield = std::make_unique<CarrierAirfield>();
            if (!airfield->LoadWithinScope(file)) {
                debug("ERROR: %s: a carrier airfield tag without its record; it is skipped\n", file.FileName());
                break;
            }
            staged.carrierAirfields.push_back(std::move(airfield));
            break;
        }
        default: file.UnhandledTag(tag, "Campaign Manager doesn't understand"); break;
    }
}

// The type goes first, because selecting a new one clears the theatre, and the theatre's side
// tables are chosen by type. A second theatre tag changes only the theatre.
void CampaignManager::Commit(Staged& staged) {
    if (!staged.committed && staged.generationType) SelectGenerationType(*staged.generationType);
    staged.committed = true;
    SelectTheatre(*staged.theatre);
}

// Runs after the last tag of a record that was not refused. Values the record did not hold leave
// the manager's own in place.
void CampaignManager::Apply(Staged& staged) {
    // For a record without a theatre, where Commit never ran and the type is still waiting.
    if (!staged.committed && staged.generationType) SelectGenerationType(*staged.generationType);
    if (staged.sawClock) clock_ = staged.clock;
    if (staged.sawWeather) weather_ = staged.weather;
    if (staged.missionsGenerated) missionsGenerated_ = true;
    // The state and the seeds stand as saved once the record has replayed:
    // selecting the type and the theatre restarted the sequence.
    if (staged.seed) seed_.SetSeed(*staged.seed);
    if (staged.baseSeed) baseSeed_ = *staged.baseSeed;
    if (staged.regenerationSeed) regenerationSeed_ = *staged.regenerationSeed;
    // The state is taken only from a record read to its end marker. Otherwise the one set by the
    // selections stands.
    if (staged.ended && staged.state) state_ = *staged.state;
    for (std::unique_ptr<CarrierAirfield>& airfield : staged.carrierAirfields) {
        // Without a theatre the airfields stay with the staging record and are deleted with it.
        if (!theatre_) break;
        airfield->BuildLayout();
        theatre_->AddCarrierAirfield(airfield.release());  // the theatre owns it
    }
    // A whole campaign (not the defaults file) shows as the saved one did.
    if (staged.ended && staged.committed) FillBriefingData();
}
