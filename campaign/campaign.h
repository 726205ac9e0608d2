// The campaign singleton and the campaign cache. First form: the life cycle,
// the values the shell and the front end set and read, and neutral answers
// for the rest of the facade; the campaign manager, its tables and the
// theatre descriptions come with the planner itself.
#pragma once

#include <cstdint>
#include <memory>

#include "campaign/brief.h"
#include "outside/fieldbook/fieldbook.h"
#include "shell/vectort.h"
#include "shell/woid.h"
#include "outside/tessel/tessel.h"

class AircraftLoadouts;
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

    void* SideTable(int side) const { return Slot(side); }
    void* SideAvailability(int side) const { return Slot(side + 8); }
    void* CampaignManager() const { return slots_[16]; }
    void* CampaignTables() const { return slots_[17]; }
    void* TheatreMan() const { return slots_[18]; }
    void* Theatre() const { return slots_[19]; }

    void SetSideTable(int side, void* table) { SetSlot(side, table); }
    void SetSideTableEntry(int side, void* list) { SetSlot(side + 8, list); }
    void SetCampaignManager(void* manager) { slots_[16] = manager; }
    void SetCampaignTables(void* tables) { slots_[17] = tables; }
    void* SetTheatreMan(void* man) { return slots_[18] = man; }
    void* SetTheatre(void* theatre) { return slots_[19] = theatre; }

private:
    // Sides outside 0..7 have no slot: reads give null, writes are dropped.
    void* Slot(int side) const { return side >= 0 && side < 8 ? slots_[side] : nullptr; }
    void SetSlot(int side, void* p) {
        if (side >= 0 && side < 8) slots_[side] = p;
    }

    void* slots_[kSlots] = {};
};

// The weather of the campaign: the cloud cover (0 none) and the cloud
// deck's altitude in feet.
struct MeteorologicalData {
    int32_t cloudCover = 0;
    uint16_t cloudAltitude = 0;
};

// The campaign's clock. First form: the daylight level and a cycle that
// stands still (no campaign time passes before the planner steps it).
class CampaignClock {
public:
    uint32_t Cycle() const { return cycle_; }
    uint32_t CycleStart() const { return cycleStart_; }  // seconds
    uint32_t CycleEnd() const { return cycleEnd_; }
    // Cycle end minus cycle start.
    uint32_t CycleSeconds() const { return cycleEnd_ - cycleStart_; }

    // 2 dawn, 1 daylight, 3 dusk, 4 night.
    int Daylight() const { return daylight_; }
    int SetDaylight(int level) { return daylight_ = level; }

private:
    int daylight_ = 1;
    uint32_t cycle_ = 0;
    uint32_t cycleStart_ = 0;
    uint32_t cycleEnd_ = 0;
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

    int GenerationType() const { return generation_; }
    bool SelectGenerationType(int type);

    uint16_t RandomSeed() const { return seed_; }
    void SetRandomSeed(uint16_t seed) { seed_ = seed; }

    CampaignClock* Clock() { return &clock_; }
    // The weather: the data set's clear sky until the planner keeps its own.
    const MeteorologicalData& MetData() const { return metData_; }
    // The distance to the campaign boundary's nearest edge: 1e8 when the
    // theatre has none, as every theatre has so far.
    float DistanceToCampaignBoundary(const WOPosition& position) const {
        (void)position;
        return 1e8f;
    }
    int SetDaylight(int level) { return clock_.SetDaylight(level); }
    // The setters answer the value they stored.
    int NumberOfPlayers() const { return players_; }
    int SetNumberOfPlayers(int count) { return players_ = count; }
    int SetNumberOfPlayersSide(int side, int count);
    int PlayerNumber() const { return playerNumber_; }
    int SetPlayerNumber(int number) { return playerNumber_ = number; }
    int PlayerSide() const { return playerSide_; }
    int SetPlayerSide(int side) { return playerSide_ = side; }
    bool ServerStatus() const { return server_; }
    int SetServerStatus(int status) { return server_ = (status & 0xFF) != 0; }
    // 0 won by side 1, 1 won by side 2, 2 stalemate, 3 running.
    int CampaignState() const { return 3; }

    // The turn sequence; nothing to generate or step before the planner
    // but the theatre.
    int SelectTheatre(int index) { return theatre_ = index; }
    // The theatre manager loads the theatre file (with the game type's
    // overlay), every zone active and the front line built; a file that
    // does not load leaves an empty theatre (ERROR). Answers 0.
    int GenerateTheatre();
    int GenerateMission() { return 0; }
    int RegenerateMissions() { return 0; }
    // Keeps a copy of the request as the current one (null: none); the
    // planner that generates from it comes later (false).
    bool GenerateConfigurableMission(GenerationRequest* request);
    // The request the current mission was generated from; null before one.
    const class GenerationRequest* GenerationRequest() const { return hasRequest_ ? &request_ : nullptr; }
    void SetGenerationRequest(const class GenerationRequest* request);
    int StepCampaign() { return 0; }
    int Load(Fieldbook* file);
    int Save(Fieldbook* file);

    // The standard loadouts of an object type for a side; null for a type
    // without them.
    const AircraftLoadouts* MissionLoadout(int objectType, int side) const;
    const char* MissionName(int missionType) const;
    Squadron* PlayerSquadron(int side) const;
    Briefing* PlayerBriefing() { return &briefing_; }
    // The campaign's tables. First form: no type has an entry, so every
    // value and rating is 0, and the player side flies the aircraft type
    // its mission names (0: none of its own).
    int TypeValue(int objectType) const { return (void)objectType, 0; }
    int ObjectRating(int objectType, int n) const { return (void)objectType, (void)n, 0; }
    int PlayerSideObjectType1() const { return 0; }

    // The description of a theatre; null while no descriptions are loaded
    // (callers skip a theatre without one).
    const class TheatreDesc* TheatreDesc(int index) const;
    const class TheatreDesc* CurrentTheatreDesc() const { return TheatreDesc(theatre_); }
    int Theatre() const { return theatre_; }  // -1: none
    static int DefaultTheatre() { return -1; }
    void LoadTheatreDescriptions() {}
    int FreeTheatreDescriptions() { return 0; }
    bool IsValidTheatre(int index) const { return TheatreDesc(index) != nullptr; }
    int NumTheatres() const { return 0; }

    // Positions and the theatre's geography, as the theatre manager has
    // them: until a theatre is generated, no map reference is written and
    // the grid has no rotation.
    // Radians from the world's y axis to the map's north.
    double GridRotation() const;
    // The flight's losses; the records they go into come with the planner.
    void RecordDestruction(const DestructionRecord& record) { (void)record; }
    // The group the player's mission is to destroy; none without a mission.
    WOID PlayerTargetId() const { return WOID::Null(); }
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
    // The campaign's one theatre manager, registered in the campaign cache.
    class TheatreMan* TheatreMan() const { return theatreMan_.get(); }

    // The data set's theatre by its fixed names until the theatre
    // descriptions name them.
    static constexpr const char* kTheatreFile = "theatre/theatre.thr";
    static constexpr const char* kNodeGridFile = "theatre/nodegrid.bin";
    // The single-mission overlay of a game type; null when it has none.
    static const char* OverlayFile(int generationType);

private:
    Campaign();
    ~Campaign();

    int generation_ = kNone;
    uint16_t seed_ = 0;
    CampaignClock clock_;
    MeteorologicalData metData_;
    int players_ = 1;
    int playerNumber_ = 0;
    int playerSide_ = 1;
    bool server_ = false;
    int theatre_ = -1;
    Briefing briefing_;
    class GenerationRequest request_;
    bool hasRequest_ = false;
    std::unique_ptr<class TheatreMan> theatreMan_;
};
