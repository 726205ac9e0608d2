// The campaign manager: one campaign or single game, its seed, clock,
// weather, players, campaign tables and generation request, and the
// "Campaign Manager" record that saves and replays it with the theatre
// manager's state. The sides join it with their own issue: until then a
// side tag's record is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "campaign/clock.h"
#include "shell/woid.h"
#include "theatre/randseed.h"

class CTMan;
class Fieldbook;
class SideManager;
class GenerationRequest;
class Tag;
class TagScope;
class TheatreMan;

// Where the manager reads resource 60001, the campaign tables: the
// program's resource system, installed before the campaign is created.
// Without a source (tools, tests of their own) there are no tables.
namespace campaigntables {
struct Source {
    void* (*load)(int id, size_t* size) = nullptr;  // null: not there
    void (*release)(void* block) = nullptr;
    bool (*mount)(const char* archive) = nullptr;  // found through the settings
    int objectTypes = 0;  // the property database's object types
};
void SetSource(const Source& source);
const Source& CurrentSource();
// The program's resource system and settings as the source (in programs
// that link them).
Source ResourceSource(int objectTypes);
}  // namespace campaigntables

// What the sides answer the manager, filled by the side managers when they
// come; until then every hook is null and the manager answers neutrally.
namespace campaignsides {
// A side's campaign score (SideManager::Score); side 1 or 2.
using Score = float (*)(int side);
void SetScore(Score score);
Score CurrentScore();
}  // namespace campaignsides

// Where the turn's evaluation tells the debriefing what happened: the front
// line's moves and the campaign's outcome. The program installs the user
// interface's debriefing data; null calls tell nobody.
namespace campaigndebrief {
struct Calls {
    void (*alliedAdvance)(const char* nodeName) = nullptr;
    void (*enemyAdvance)(const char* nodeName) = nullptr;
    void (*stalemate)(const char* nodeName) = nullptr;
    void (*campaignState)(int outcome, int winner) = nullptr;
};
void Set(const Calls& calls);
const Calls& Current();
}  // namespace campaigndebrief

// Where long campaign operations report their progress (stage, percent);
// the user interface keeps its messages flowing there. Null: nobody.
namespace campaignprogress {
enum Stage { kSelectTheatre = 0, kGenerateTheatre = 1, kGenerateMissions = 2, kPlacement = 3 };
using Handler = void (*)(int stage, int percent);
void SetHandler(Handler handler);
void Update(int stage, int percent);
}  // namespace campaignprogress

// The sides a campaign holds, as its record saves and loads them: three
// passes of one tag 8 each per side (its battle groups, its state, its
// forces).
class CampaignSideRecords {
public:
    virtual ~CampaignSideRecords() = default;
    // Tag 8, the slot and the side's record of the pass, for every side.
    virtual void SaveSides(Fieldbook& file, int pass) const = 0;
    // The side record at the file's position into the side of the slot;
    // false when the slot holds no side.
    virtual bool LoadSide(Fieldbook& file, int slot) = 0;
    // Where the manager's theatre selection and turn sequence reach the
    // sides. Every side forgets its campaign state; progress reports
    // (stage, 12 x slot) after each side when asked.
    virtual void ClearSides(bool progress) { (void)progress; }
    // The tables' side tables are in (null tables: they are about to go):
    // the sides plan from them.
    virtual void TablesLoaded(CTMan* tables) { (void)tables; }
    // Every side's turn step (at the end of a sequence and of a turn).
    virtual void StepSides() {}
    // Every side's placed groups give their members back to its stock:
    // the zones' step is about to delete them.
    virtual void ReturnGroundForces() {}
    // Take-off: every side readies its missions for the flight, and after
    // the take-off counts its sorties and lets its planning go.
    virtual void PrepareSidesForTakeoff() {}
    virtual void SidesAfterTakeoff() {}
    // A configured mission's sides: each its players and the request's
    // squadrons as its stock, the theatre's air bases, then the squadrons.
    virtual void ConfigureSides(GenerationRequest& request) { (void)request; }
    // The player's briefing record (of the player's side) at the file's
    // position; false when the side has no briefing or the record fails.
    virtual bool LoadPlayerBriefing(Fieldbook& file, int side) { return (void)file, (void)side, false; }
    // The side manager of side 1 or 2; null for none.
    virtual SideManager* SideAt(int side) const { return (void)side, nullptr; }
    // The side of the slot chooses its battle groups from the request
    // (null: none).
    virtual void SelectBattleGroups(int slot, const GenerationRequest* request) { (void)slot, (void)request; }
    // Every side's requested ground forces of a configured mission.
    virtual void PlaceRequestedForces(const GenerationRequest& request) { (void)request; }
    // Every side configures its flights from the request against its
    // opponent.
    virtual void ConfigureMissions(const GenerationRequest& request) { (void)request; }
};

class CampaignManager {
public:
    enum State { kBlueWon = 0, kRedWon = 1, kStalemate = 2, kRunning = 3 };
    static constexpr int kGenerationTypes = 9;  // CAMPAIGN_GENERATION 0-8
    static constexpr int kConfigured = 8;       // the request is the caller's
    static constexpr int kSaveVersion = 4;

    // The manager's defaults, a "Campaign Manager" record read as the
    // manager is built: the carrier airfields above all.
    static constexpr const char* kDefaultsFile = "theatre/cvfields.tag";

    // theatreSlots: how many theatre-description slots there are; ids from
    // 0 below it are theatres. The theatre manager (null: none) gets the
    // defaults file's carrier airfields.
    explicit CampaignManager(int theatreSlots, TheatreMan* theatre = nullptr);
    ~CampaignManager();
    CampaignManager(const CampaignManager&) = delete;
    CampaignManager& operator=(const CampaignManager&) = delete;

    // The campaign tables (null when resource 60001 is absent or refused).
    CTMan* Tables() const { return tables_.get(); }
    // The theatre list's descriptions into the tables (again), from the
    // tables' source; nothing without tables.
    void LoadTheatreDescriptions();
    // The theatre manager the campaign's theatre lives in (the campaign's
    // own; null: the theatre is its id alone).
    void SetTheatreMan(TheatreMan* theatre) { theatre_ = theatre; }
    TheatreMan* Theatre() const { return theatre_; }
    // Loads the theatre file (and the game type's overlay) into the theatre
    // manager; set by whoever knows the data set's files.
    using TheatreLoader = void (*)(void* context);
    void SetTheatreLoader(TheatreLoader loader, void* context) { loader_ = loader, loaderContext_ = context; }

    RandSeed& Seed() { return seed_; }
    uint16_t BaseSeed() const { return baseSeed_; }
    uint16_t RegenerationSeed() const { return regenerationSeed_; }
    int TheatreId() const { return theatreId_; }
    int TheatreSlots() const { return theatreSlots_; }
    void SetTheatreSlots(int slots) { theatreSlots_ = slots > 0 ? slots : 0; }
    CampaignClock& Clock() { return clock_; }
    const MeteorologicalData& Weather() const { return weather_; }
    int State() const { return state_; }
    void SetState(int state) { state_ = state; }
    int GenerationType() const { return generationType_; }
    GenerationRequest* Request() const { return request_; }
    bool MissionsGenerated() const { return missionsGenerated_; }

    bool ServerStatus() const { return server_ != 0; }
    void SetServerStatus(bool server) { server_ = server ? 1 : 0; }
    int NumberOfPlayers() const { return players_; }
    // Side 1 gets n / 2 and side 2 the rest, but an odd player flies on the
    // player's side.
    void SetNumberOfPlayers(int count);
    int NumberOfPlayersOnSide(int side) const;
    int PlayerNumber() const { return playerNumber_; }
    void SetPlayerNumber(int number) { playerNumber_ = static_cast<uint16_t>(number); }
    int PlayerSide() const { return playerSide_; }
    void SetPlayerSide(int side) { playerSide_ = side; }

    // The current theatre's daylight windows (the data set's theatre's until
    // the descriptions are read).
    const DaylightTimes& Daylight() const { return daylight_; }
    void SetDaylightTimes(const DaylightTimes& times) { daylight_ = times; }

    // A fresh request for the type (the same type ends the sequence, another
    // clears the campaign); the player's start location from the mission
    // settings' beginning. A request handed over by Configure stays its
    // owner's.
    void SelectGenerationType(int type);
    // Takes the caller's request as type 8's.
    void Configure(GenerationRequest* request);
    // Configure with the "Generation Request" record of a tagged file, which
    // the manager keeps; false (logged, nothing changed) for a file that
    // does not open or holds no request.
    bool GenerateConfiguredMissionFromFile(const char* fileName);
    // Fatal for an id outside the slots; the current id only clears the
    // sides' campaign state.
    void SelectTheatre(int id);
    void EndSequence();
    // Back to no theatre.
    void Clear();
    // The theatre's files into the theatre manager (through the loader).
    void LoadTheatre();
    // The first turn's clock.
    void StartClock() { clock_.Start(seed_, daylight_); }
    // The start of a mission generation: the base seed, then new weather.
    void BeginMissionGeneration();
    // The theatre's side tables for the game type: the type's own ids from
    // its generation description, else the theatre's defaults.
    void LoadTheatreData();
    // Every side's take-off preparations; the escorts of each strike
    // package lower its legs' threats.
    void Takeoff();
    // (1 - v / 10) for an escort's value v, kept within 0 and 1.
    static double SuppressionFactor(int value);

    // The turn sequence. The sides' and the theatre's parts join with their
    // own issues; the manager's own part (clock, weather, seeds, state and
    // progress) runs here.
    void GenerateTheatre();
    void GenerateMissions();
    void RegenerateMissions();
    // The next turn: the sides step, the battle groups move and are
    // sighted, the air bases are updated and the squadrons rebased, the
    // turn's flights, legions and packages go with the zones' step, and the
    // clock advances. False, with an ERROR, for a campaign that is won.
    bool StepCampaign();

    // What the sides and the theatre found in an evaluation.
    struct TurnFindings {
        bool redObjectives = false;
        bool blueObjectives = false;
        int redAirBases = 1;  // on the map and intact
        int blueAirBases = 1;
        bool playerBaseLost = false;
        bool playerBaseWasCarrier = false;
    };
    // The debriefing's outcome (0: none to report) and winner (4: none).
    struct Outcome {
        int outcome = 0;
        int winner = 4;
    };
    // Decides the campaign after a flight from what the turn found; a
    // forced state other than -1 stands over it.
    Outcome EvaluateCampaign(const TurnFindings& findings, int forcedState);
    // The evaluation after a flight as the sides and the theatre find it:
    // without full-map generation only the sides score the turn; with it
    // the front line moves, the air bases update and are repaired, the
    // sides score and test their objectives and rebase, then the campaign
    // is decided (EvaluateCampaign). pointsPerNode: the theatre
    // description's value of a node.
    Outcome EvaluateTurn(int pointsPerNode, int forcedState);

    // The world-object id of the player's aircraft: the first player
    // lineout of the player squadron's flights (the opposing side's squadron
    // when the player's side has none); the null id, with an ERROR, when
    // there is none. The answer is kept until the next call.
    const WOID& PlayerId();
    // A carrier landing of a player-squadron pilot into the pilot's record;
    // false when the flight, aircraft, pilot or profile is not there.
    bool RecordLanding(WOID id, int grade, int wire);

    // The front end's data between flights: the briefing data after a
    // mission generation or a load, the planning map's on request.
    void FillBriefingData();
    void FillMissionPlanningData();

    // Null: a campaign without sides (their tags are skipped).
    void SetSideRecords(CampaignSideRecords* sides) { sides_ = sides; }

    // The "Campaign Manager" record: written whole, loaded by replaying its
    // tags. A record that names a theatre outside the slots or an unknown
    // generation type is refused whole (an ERROR) and the running campaign
    // stays as it was.
    void Save(Fieldbook& file) const;
    void SaveWithinScope(Fieldbook& file) const;
    bool LoadWithinScope(Fieldbook& file);
    static TagScope& Scope();

private:
    struct Staged;
    static void LoadTag(void* staged, Fieldbook& file, Tag& tag);
    void Commit(Staged& staged);
    void Apply(Staged& staged);
    void ReleaseTables();
    void ForgetRequest();
    // The zones' turn step, the sides' ground forces returned first.
    void StepZones();

    RandSeed seed_;
    uint16_t baseSeed_ = 0;
    uint16_t regenerationSeed_ = 0;
    int theatreId_ = -1;
    int theatreSlots_;
    CampaignClock clock_;
    int state_ = kRunning;
    MeteorologicalData weather_;
    int generationType_ = 0;
    GenerationRequest* request_ = nullptr;
    std::unique_ptr<GenerationRequest> ownRequest_;
    std::unique_ptr<GenerationRequest> fileRequest_;  // the last one read from a file
    void* tablesBlock_ = nullptr;
    std::unique_ptr<CTMan> tables_;
    TheatreMan* theatre_ = nullptr;
    TheatreLoader loader_ = nullptr;
    void* loaderContext_ = nullptr;
    bool theatreLoaded_ = false;  // the theatre's files are in the theatre manager
    uint8_t server_ = 1;
    uint16_t players_ = 1;
    uint16_t playerNumber_ = 0;
    int playerSide_ = 2;
    bool missionsGenerated_ = false;
    DaylightTimes daylight_;
    CampaignSideRecords* sides_ = nullptr;
    WOID playerId_;
};
