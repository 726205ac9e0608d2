#include "campaign/manager.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "outside/corekit/corekit.h"
#include "outside/fieldbook/fieldbook.h"
#include "outside/settings/settings.h"
#include "outside/tessel/tessel.h"
#include "theatre/cvfields.h"
#include "theatre/persist.h"

namespace {

campaignprogress::Handler g_progress = nullptr;

// The data set's theatre: first light 05:30, sunrise 06:30, sunset 18:30,
// dark at 19:30.
constexpr DaylightTimes kDataSetDaylight{19800, 23400, 66600, 70200};

// The player's start location for the mission settings' beginning: 0 on
// deck, 1 and 2 in the air, 3 at the target area; 0 for none of these.
int StartLocationFor(int beginMission) {
    switch (beginMission) {
        case 0: return 2;
        case 1:
        case 2: return 1;
        case 3: return 3;
        default: return 0;
    }
}

}  // namespace

void campaignprogress::SetHandler(Handler handler) { g_progress = handler; }
void campaignprogress::Update(int stage, int percent) {
    if (g_progress) g_progress(stage, percent);
}

// What a record's tags said, applied only once the whole record has read
// well, in the order its tags replay the campaign.
struct CampaignManager::Staged {
    bool refused = false;
    std::optional<int> generationType;
    std::optional<int> theatre;
    bool sawClock = false;
    CampaignClock clock;
    std::optional<uint16_t> seed, baseSeed, regenerationSeed;
    std::optional<int> state;
    bool sawWeather = false;
    MeteorologicalData weather;
    bool missionsGenerated = false;
    bool ended = false;  // the end marker was read
    int theatreSlots = 0;
    CampaignSideRecords* sides = nullptr;
};

CampaignManager::CampaignManager(int theatreSlots)
    : seed_(static_cast<uint16_t>(std::rand())), theatreSlots_(theatreSlots > 0 ? theatreSlots : 0),
      daylight_(kDataSetDaylight) {}

CampaignManager::~CampaignManager() {
    Clear();
    ForgetRequest();
}

void CampaignManager::ForgetRequest() {
    ownRequest_.reset();
    request_ = nullptr;
}

void CampaignManager::SetNumberOfPlayers(int count) { players_ = static_cast<uint16_t>(count < 0 ? 0 : count); }

int CampaignManager::NumberOfPlayersOnSide(int side) const {
    const int half = players_ / 2, odd = players_ % 2;
    if (side == 1) return half + (playerSide_ == 1 ? odd : 0);
    if (side == 2) return players_ - half - (playerSide_ == 1 ? odd : 0);
    return 0;
}

void CampaignManager::EndSequence() {
    // The sides' and the zones' turn steps join with the sides issue.
    state_ = kRunning;
    server_ = 1;
    players_ = 1;
    playerNumber_ = 0;
    playerSide_ = 2;
    missionsGenerated_ = false;
}

void CampaignManager::Clear() {
    if (theatreId_ < 0) return;
    EndSequence();
    theatreId_ = -1;
}

void CampaignManager::SelectGenerationType(int type) {
    if (type == generationType_)
        EndSequence();
    else
        Clear();
    if (generationType_ != kConfigured) ForgetRequest();
    request_ = nullptr;
    generationType_ = type;
    // The tables' generation description for the type fills the request
    // once the campaign tables are read; until then a default one.
    ownRequest_ = std::make_unique<GenerationRequest>();
    request_ = ownRequest_.get();
    playerSide_ = request_->SideForPlayer(request_->PlayerNumber());
    if (request_->IgnorePlayerStartLocationOptions()) return;
    const MissionSettings* mission = PlayerMissionSettings();
    const int location = StartLocationFor(mission ? mission->BeginMission() : -1);
    if (location)
        request_->SetPlayerStartLocation(location);
    else
        debug("ERROR: unknown player start position, using default\n");
}

void CampaignManager::Configure(GenerationRequest* request) {
    if (generationType_ != kConfigured) ForgetRequest();
    ownRequest_.reset();
    generationType_ = kConfigured;
    request_ = request;
    if (request_) playerSide_ = request_->SideForPlayer(request_->PlayerNumber());
}

void CampaignManager::SelectTheatre(int id) {
    using campaignprogress::Update;
    Update(campaignprogress::kSelectTheatre, 0);
    if (id == theatreId_ && id >= 0) {
        // The sides forget their campaign state here, each reporting
        // 12 x its slot, once the side managers exist.
        Update(campaignprogress::kSelectTheatre, 100);
        return;
    }
    if (id < 0 || id >= theatreSlots_) debugFatal("Invalid Theatre Id: %d (0-%d)", id, theatreSlots_);
    Clear();
    Update(campaignprogress::kSelectTheatre, 20);
    theatreId_ = id;
    Update(campaignprogress::kSelectTheatre, 40);  // the theatre's side tables
    Update(campaignprogress::kSelectTheatre, 60);  // sides 1 and 2
    Update(campaignprogress::kSelectTheatre, 80);  // the terrain
    Update(campaignprogress::kSelectTheatre, 100);  // the map's bounds
}

void CampaignManager::BeginMissionGeneration() {
    baseSeed_ = seed_.Seed();
    weather_.Generate(seed_);
    missionsGenerated_ = true;
}

void CampaignManager::GenerateTheatre() {
    using campaignprogress::Update;
    Update(campaignprogress::kGenerateTheatre, 0);
    StartClock();
    state_ = kRunning;
    Update(campaignprogress::kGenerateTheatre, 30);
    Update(campaignprogress::kPlacement, 0);
    for (int slot = 0; slot < 8; ++slot) Update(campaignprogress::kPlacement, 100 * slot / 8);
    for (int percent : {40, 50, 60, 70, 90, 100}) Update(campaignprogress::kGenerateTheatre, percent);
}

void CampaignManager::GenerateMissions() {
    using campaignprogress::Update;
    Update(campaignprogress::kGenerateMissions, 0);
    BeginMissionGeneration();
    missionsGenerated_ = false;  // set once the missions are made
    Update(campaignprogress::kGenerateMissions, 5);
    Update(campaignprogress::kGenerateMissions, 20);
    // Each side's mission mix, then its missions, once the sides exist;
    // the slots are listed on one line.
    Update(campaignprogress::kGenerateMissions, 30);
    char slots[40] = "";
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

bool CampaignManager::StepCampaign() {
    if (state_ == kStalemate) {
        debug("STATUS: Stepping stalemated campaign, resuming campaign\n");
        state_ = kRunning;
    }
    if (state_ != kRunning) {
        debug("ERROR: Trying to step campaign when no campaign in progress.\n");
        return false;
    }
    clock_.Advance(seed_, daylight_);
    missionsGenerated_ = false;
    return true;
}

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
        if (cycle == 30 || (cycle > 30 && cycle % 5 == 0)) {
            state_ = kStalemate;
            debug("STATUS: Campaign stalemated\n");
            result.outcome = 4;
        } else if (cycle > 30) {
            state_ = kRunning;
        }
    }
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
        if (f.playerBaseWasCarrier && (playerSide_ == 1 || playerSide_ == 2)) result = {3, 3 - playerSide_};
    }
    if (forcedState != -1) state_ = forcedState;
    missionsGenerated_ = false;
    return result;
}

// ---- save and load --------------------------------------------------------

TagScope& CampaignManager::Scope() { return cvfields::Scope(); }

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
    }
    const bool sides = sides_ && theatreId_ >= 0;
    if (sides) sides_->SaveSides(file, 0);
    // The second copy is the one a load keeps.
    file.PutTag(10);
    clock_.SaveWithinScope(file);
    if (missionsGenerated_) {
        file.PutTag(20);
        file.PutTag(17);
        weather_.SaveWithinScope(file);
    }
    if (sides) {
        sides_->SaveSides(file, 1);
        sides_->SaveSides(file, 2);
    }
    file.PutTag(19);
}

void CampaignManager::SaveWithinScope(Fieldbook& file) const {
    file.OpenScope(cvfields::Scope());
    Save(file);
    file.CloseScope();
}

bool CampaignManager::LoadWithinScope(Fieldbook& file) {
    Staged staged;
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

void CampaignManager::LoadTag(void* self, Fieldbook& file, Tag& tag) {
    auto& staged = *static_cast<Staged*>(self);
    const uint64_t errors = file.ReadErrors();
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
            if (!id || *id >= staged.theatreSlots) {
                debug("ERROR: %s: theatre %d is not one of the %d theatres; the campaign is not loaded\n",
                      file.FileName(), id.value_or(-1), staged.theatreSlots);
                staged.refused = true;
            } else {
                staged.theatre = id;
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
            if (state && *state <= kRunning) staged.state = state;
            else debug("ERROR: %s: campaign state %d is unknown; it is skipped\n", file.FileName(), state.value_or(-1));
            break;
        }
        case 15: {
            const std::optional<int> type = read(int(file.GetByte()));
            if (!type || *type >= kGenerationTypes) {
                debug("ERROR: %s: generation type %d is unknown; the campaign is not loaded\n", file.FileName(),
                      type.value_or(-1));
                staged.refused = true;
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
            if (version != kSaveVersion) debug("ERROR: Attempting to load old save game format, may fail\n");
            break;
        }
        case 16:
        case 18:
        case 22:
            // Strike packages, the player's briefing and the carrier
            // airfields come with the theatre, the sides and the air bases.
            break;
        default: file.UnhandledTag(tag, "Campaign Manager doesn't understand"); break;
    }
}

void CampaignManager::Apply(const Staged& staged) {
    if (staged.generationType) SelectGenerationType(*staged.generationType);
    if (staged.theatre) SelectTheatre(*staged.theatre);
    if (staged.sawClock) clock_ = staged.clock;
    if (staged.sawWeather) weather_ = staged.weather;
    if (staged.missionsGenerated) missionsGenerated_ = true;
    // The state and the seeds stand as saved once the record has replayed:
    // selecting the type and the theatre restarted the sequence.
    if (staged.seed) seed_.SetSeed(*staged.seed);
    if (staged.baseSeed) baseSeed_ = *staged.baseSeed;
    if (staged.regenerationSeed) regenerationSeed_ = *staged.regenerationSeed;
    if (staged.ended && staged.state) state_ = *staged.state;
}
