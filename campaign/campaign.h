// The campaign singleton and the campaign cache. First form: the life cycle,
// the values the shell and the front end set and read, and neutral answers
// for the rest of the facade; the campaign manager, its tables and the
// theatre descriptions come with the planner itself.
#pragma once

#include <cstdint>
#include <memory>

#include "campaign/brief.h"
#include "campaign/clock.h"
#include "campaign/manager.h"
#include "outside/fieldbook/fieldbook.h"
#include "shell/vectort.h"
#include "shell/woid.h"
#include "outside/tessel/tessel.h"

class AircraftLoadouts;
struct StandardLoadouts;
class CampaignSides;
class SideManager;
class Squadron;
class TheatreDesc;
class TheatreMan;
class WOPosition;

// Registry of twenty pointers through which world-model and planner classes
// find the side tables, the campaign tables, the manager and the theatre.
// It owns none of them.
class CampaignCache {
public:
    static constexpr int kSlots = 20;

    static CampaignCache* Create();  // once; later calls keep the existing one
    static void Destroy();
    static CampaignCache* Instance();

    void* SideTable(int side) const { return Slot(side, 0); }
    void* SideAvailability(int side) const { return Slot(side, 8); }
    void* CampaignManager() const { return slots_[16]; }
    void* CampaignTables() const { return slots_[17]; }
    void* TheatreMan() const { return slots_[18]; }
    void* Theatre() const { return slots_[19]; }

    void SetSideTable(int side, void* table) { SetSlot(side, 0, table); }
    void SetSideTableEntry(int side, void* list) { SetSlot(side, 8, list); }
    void SetCampaignManager(void* manager) { slots_[16] = manager; }
    void SetCampaignTables(void* tables) { slots_[17] = tables; }
    void* SetTheatreMan(void* man) { return slots_[18] = man; }
    void* SetTheatre(void* theatre) { return slots_[19] = theatre; }

private:
    // Sides outside 0..7 have no slot: reads give null, writes are dropped.
    // first: 0 the side tables, 8 their availability lists.
    void* Slot(int side, int first) const { return side >= 0 && side < 8 ? slots_[first + side] : nullptr; }
    void SetSlot(int side, int first, void* p) {
        if (side >= 0 && side < 8) slots_[first + side] = p;
    }

    void* slots_[kSlots] = {};
};

// A loss of a flight, as the kill manager hands it to the campaign.
struct DestructionRecord {
    // How the victim went.
    enum Kind : uint8_t {
        kCrash = 1,           // no weapon, no aggressor (terrain, fire)
        kPlayerInState8 = 2,  // the player's aircraft while the flight is in state 8
        kCollision = 3,       // an aggressor without a weapon
        kSelf = 4,            // the victim was its own aggressor
        kWeapon = 5,
        kBoard = 6,           // credited to a side
    };

    WOID victim;
    WOID aggressor;  // null without one
    int16_t victimDamage = 0;
    int16_t victimType = 0;
    int16_t weaponType = -1;     // -1: none
    int16_t aggressorType = -1;  // -1: none
    int8_t killerSide = 7;
    Vectort<Fint> position;
    uint8_t always255 = 255;
    uint8_t kind = kCrash;
};

class Campaign {
public:
    // Game types (CAMPAIGN_GENERATION).
    enum Generation {
        kNone = 0,
        kCampaign1 = 1,
        kCampaign2 = 2,
        kInstantAction = 3,
        kHeadToHead = 4,
        kCaptureTheFlag = 5,
        kCooperative = 6,
        kConfigurable = 8,
    };

    static Campaign* Create();  // creates the cache, then the campaign once
    static void Destroy();
    static Campaign* Instance();

    // The campaign manager, which holds the campaign the facade answers for.
    CampaignManager* Manager() const { return manager_.get(); }

    int GenerationType() const { return manager_->GenerationType(); }
    bool SelectGenerationType(int type);

    uint16_t RandomSeed() const { return manager_->Seed().Seed(); }
    void SetRandomSeed(uint16_t seed);

    CampaignClock* Clock() { return &manager_->Clock(); }
    // The current theatre's daylight windows; the data set's theatre's
    // until the descriptions are read from the theatre archives.
    DaylightTimes DaylightWindows() const { return manager_->Daylight(); }
    // 1 daylight, 2 dawn, 3 dusk, 4 night, at the clock's time.
    int Daylight() const { return manager_->Clock().Daylight(DaylightWindows()); }
    const MeteorologicalData& MetData() const { return manager_->Weather(); }
    // The distance to the campaign boundary's nearest edge: 0 outside it,
    // 1e8 when the loaded theatre has none.
    float DistanceToCampaignBoundary(const WOPosition& position) const;
    // Puts the clock at random inside the daylight level; the new time of day.
    uint32_t SetDaylight(int level) {
        return manager_->Clock().SetDaylight(level, manager_->Seed(), DaylightWindows());
    }
    // The setters answer the value they stored.
    int NumberOfPlayers() const { return manager_->NumberOfPlayers(); }
    int SetNumberOfPlayers(int count);
    int SetNumberOfPlayersSide(int side, int count);
    int PlayerNumber() const { return manager_->PlayerNumber(); }
    int SetPlayerNumber(int number);
    int PlayerSide() const { return manager_->PlayerSide(); }
    int SetPlayerSide(int side);
    bool ServerStatus() const { return manager_->ServerStatus(); }
    int SetServerStatus(int status);
    // 0 won by Blue (side 2), 1 won by Red (side 1), 2 stalemate, 3 running.
    int CampaignState() const { return manager_->State(); }

    // The turn sequence: the manager's clock, weather and seeds; the sides'
    // and the generators' parts come with their own issues.
    int SelectTheatre(int index);
    int GenerateTheatre();
    int GenerateMission();
    int RegenerateMissions();
    // Keeps a copy of the request as the configured one (null: none); the
    // planner that generates from it comes later (false).
    bool GenerateConfigurableMission(GenerationRequest* request);
    // The request the current mission was generated from; null before one.
    const class GenerationRequest* GenerationRequest() const {
        return hasRequest_ ? &request_ : manager_->Request();
    }
    void SetGenerationRequest(const class GenerationRequest* request);
    // The configured mission of a request file (CampaignManager's).
    bool GenerateConfiguredMissionFromFile(const char* fileName);
    int StepCampaign();
    // After a flight: the turn evaluated (CampaignManager::EvaluateTurn with
    // the current theatre description's points per node); a forced state
    // other than -1 stands over the result. The debriefing's outcome.
    CampaignManager::Outcome EvaluateMission(int forcedState);
    // A saved campaign's "Campaign Manager" record, in an open file.
    int Load(Fieldbook* file);
    int Save(Fieldbook* file);

    // The standard loadouts of an object type for a side: the entry of the
    // side table's default-loadout index (none for a type without one).
    StandardLoadouts MissionLoadout(int objectType, int side) const;
    // The texts of an AirMissionType's mission description; "" without one.
    const char* MissionName(int missionType) const;
    const char* MissionDescription(int missionType) const;
    Squadron* PlayerSquadron(int side) const;
    Briefing* PlayerBriefing() { return &briefing_; }
    // Rating n (0-5) of an object type from the campaign tables' defence
    // and base ratings; 0 when the type has none.
    int ObjectRating(int objectType, int n) const;
    int BaseObjectRating(int objectType, int n) const;
    // The largest of the type's six base ratings.
    int MaxObjectRating(int objectType) const;
    // The side table's value of a type for a mission: its general value when
    // the mission's category is not 0; 0 without a record.
    int ObjectMissionValue(int objectType, int side, int missionType) const;
    // What the opposing side's table says the type is worth (side 1 asks
    // side 2's and the reverse; fatal for another side); 0 without a value.
    int32_t OpponentTypeValue(int objectType, int side) const;
    // The player's own aircraft type and the player squadron's aircraft
    // type of the player side's table; 0 while the side has no table.
    int PlayerSideObjectType1() const;
    int PlayerSideObjectType2() const;
    // A side's campaign score over its opponent's (the sides' scores, or
    // the installed campaignsides::Score), an opponent without points
    // counting as one. Fatal for a side other than 1 and 2.
    float SidePointsRatio(int side) const;
    // Marks the flight member of the id as flown by a remote player; false
    // for an id without a flight or a member beyond its lineouts.
    bool SetRemotePlayer(WOID id);

    // The description of a theatre from the theatre list; the test
    // mission's map stands for theatre 0 without one. Null for none
    // (callers skip a theatre without one).
    const class TheatreDesc* TheatreDesc(int index) const;
    // The theatre list's description alone (null for none).
    const class TheatreDesc* ListedTheatreDesc(int index) const;
    const class TheatreDesc* CurrentTheatreDesc() const { return TheatreDesc(Theatre()); }
    int Theatre() const { return manager_->TheatreId(); }  // -1: none
    static int DefaultTheatre() { return -1; }
    void LoadTheatreDescriptions();
    int FreeTheatreDescriptions();
    bool IsValidTheatre(int index) const { return TheatreDesc(index) != nullptr; }
    // The description slots (the highest listed theatre id + 1).
    int NumTheatres() const;

    // Positions and the theatre's geography, as the theatre manager has
    // them: until a theatre is generated, no map reference is written and
    // the grid has no rotation.
    // Radians from the world's y axis to the map's north.
    double GridRotation() const;
    // A loss in the flown mission: every side records it, then a static or
    // battle group's member takes the damage in the theatre.
    void RecordDestruction(const DestructionRecord& record);
    // The player's aircraft in the campaign's flights (CampaignManager's).
    const WOID& PlayerId() { return manager_->PlayerId(); }
    // A carrier landing into the pilot's record (CampaignManager's).
    bool RecordLanding(WOID id, int grade, int wire) { return manager_->RecordLanding(id, grade, wire); }
    bool RecordLandingAttempt(WOID id, int grade, int wire) { return RecordLanding(id, grade, wire); }
    // The player side's flight time into its pilots' records.
    void RecordPlayerFlightHours(uint32_t seconds);
    // The object id of the player side's current target; the null id, with
    // "ERROR: No player target!", when the player's flight has none.
    WOID PlayerTargetId() const;
    // A battle group's sighting by a side: 2 once reported (false and
    // nothing set for a group the theatre does not hold).
    void SetBattleGroupReported(WOID group, int side);
    bool IsBattleGroupReported(WOID group, int side) const;
    void GetLatLongFromXY(const WOPosition& position, float* latitude, float* longitude) const;
    void GetUTMFromXY(const WOPosition& position, char* column, char* row, int* easting, int* northing) const;
    void ComputeWorldLocation(float latitude, float longitude, WOPosition* position) const;
    // The side holding the node nearest the position; 4 when the theatre
    // has no nodes.
    int SideAt(const WOPosition& position) const;
    bool InsideCampaignBoundary(const WOPosition& position) const;
    // The end of a play sequence; nothing to wind down before the campaign
    // manager exists.
    int EndSequence();
    // The theatre part of GenerateTheatre alone: the theatre file with the
    // game type's overlay, every zone active and the front line built; a
    // file that does not load leaves an empty theatre (ERROR).
    void LoadTheatre();
    // After a new theatre's load: the air bases and their traffic
    // controllers.
    void PlaceTheatre();
    // Each turn, once the sides have put their forces into their nodes: the
    // legions onto the game type's node grid.
    void PlaceLegions();
    // The campaign's one theatre manager, registered in the campaign cache.
    class TheatreMan* TheatreMan() const { return theatreMan_.get(); }
    // Red (1) and Blue (2); null for another side.
    SideManager* Side(int side) const;
    CampaignSides& Sides() const { return *sides_; }

    // The data set's theatre by its fixed names until the theatre
    // descriptions name them.
    static constexpr const char* kTheatreFile = "theatre/theatre.thr";
    static constexpr const char* kNodeGridFile = "theatre/nodegrid.bin";
    static constexpr const char* kCarrierAirfieldFile = CampaignManager::kDefaultsFile;
    // The single-mission overlay of a game type; null when it has none.
    static const char* OverlayFile(int generationType);

private:
    Campaign();
    ~Campaign();
    // The theatre outlives the manager, which clears it.
    std::unique_ptr<class TheatreMan> theatreMan_;
    std::unique_ptr<CampaignManager> manager_;
    Briefing briefing_;
    class GenerationRequest request_;
    bool hasRequest_ = false;
    // Goes first: the sides hold the theatre's and the manager's records.
    std::unique_ptr<CampaignSides> sides_;
};
