// tessel: the campaign-generation library. A GenerationRequest describes the
// mission the generator is asked for; the program reads back what the
// request allows (custom loadouts) and which destroyed flights come back
// (the regeneration rules). See README.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/blocklist.h"

class Fieldbook;

// What a request makes available of one object type: the record a side
// table builds in place (22 bytes) and a side's squadron entries hand over.
// The planning reads total, reference total and used at 8, 10 and 12.
struct ObjectAvailability {
    uint16_t type = 0;
    uint16_t initialTotal = 0;
    uint16_t minimumStrength = 0;
    uint16_t replenishPeriod = 0;  // turns between replacements; 0: none ever come
    uint16_t total = 0;
    uint16_t referenceTotal = 0;
    uint16_t used = 0;
    uint16_t replacements = 0;  // how many come each period
    uint8_t reserved2 = 0;
    uint8_t squadronSize = 0;
    uint8_t primaryBase = 0;
    uint8_t secondaryBase = 0;
    uint8_t requestedBaseId = 255;
    uint8_t reserved3 = 0;

    static constexpr int kNever = 0x7FFFFFFF;

    // Total minus used, never below 0.
    int Free() const { return total > used ? total - used : 0; }
    // n taken back into stock (the used count never falls below 0).
    void Recover(int n);
    // The turn's replacements, added to the total: every period-th turn
    // from turn 1 on; their number (0: none this turn).
    int Replenish(int turn);
    // Turns until the next replacements; kNever when none come.
    int TurnsToNextReplenish(int turn) const;
};
static_assert(offsetof(ObjectAvailability, total) == 8 && offsetof(ObjectAvailability, used) == 12 &&
              offsetof(ObjectAvailability, squadronSize) == 17 && offsetof(ObjectAvailability, requestedBaseId) == 20 &&
              sizeof(ObjectAvailability) == 22);

// One flight a configured side asks for, or, as a side's default, how
// every flight of it is made.
struct MissionRequest {
    int missionType = 0;            // 0: the mission mix picks
    int numAircraft = 0;            // 0: the mission description's size
    int targetSelectionMode = 1;    // 1 the most valuable, 2 random kept, 3 random taken, 4 by index, 5 none
    int targetId = 0;
    int squadronSelectionMode = 0;  // 0 the best, 1 random, 2 by index
    int squadron = 0;
    bool checkAbilities = true;
    bool forceMissionGeneration = false;
    bool doScheduling = true;
    bool evaluateThreat = true;
    int waypointGenerationMode = 1;
    std::vector<int> nodesToVisit;
    int loadoutMission = 0;  // the lineouts' mission; 0: the flight's own
};

// What a request asks of targets, as a side's default or for one zone:
// which target kinds to make (0 sea, 1 static ground, 2 ground, 3 air),
// whether the mission descriptions' target limits hold and whether the
// zones' values are skipped. Mission 0 is every mission type.
class TargetRequest {
public:
    static constexpr int kKinds = 4;
    int ZoneId() const { return zoneId_; }
    void SetZoneId(int id) { zoneId_ = id; }
    int Mission() const { return mission_; }
    void SetMission(int mission) { mission_ = mission; }
    // False for a kind beyond 0-3.
    bool Generate(int kind) const { return kind >= 0 && kind < kKinds && generate_[kind]; }
    void SetGenerate(int kind, bool on) {
        if (kind >= 0 && kind < kKinds) generate_[kind] = on;
    }
    bool ImposeTargetLimits() const { return imposeLimits_; }
    void SetImposeTargetLimits(bool on) { imposeLimits_ = on; }
    bool SkipValueChecks() const { return skipChecks_; }
    void SetSkipValueChecks(bool on) { skipChecks_ = on; }

private:
    int zoneId_ = 0;
    int mission_ = 0;
    bool generate_[kKinds] = {true, true, true, true};
    bool imposeLimits_ = true;
    bool skipChecks_ = false;
};

// One side's part of a request: its squadron entries and how its targets,
// priorities and flights are made. The side owns every entry it made, also
// one taken off the list, and frees them with itself.
class SideRequest {
public:
    // Targets: 0 none, 1 every mission type, 2 the default mission's type.
    // Flights: 0 none, 1 and 2 the generation loop, 3 one per mission request.
    int DefaultTargetGenerationMode() const { return targetMode_; }
    void SetDefaultTargetGenerationMode(int mode) { targetMode_ = mode; }
    int DefaultATOGenerationMode() const { return atoMode_; }
    void SetDefaultATOGenerationMode(int mode) { atoMode_ = mode; }
    MissionRequest& DefaultMissionRequest() { return defaultMission_; }
    const MissionRequest& DefaultMissionRequest() const { return defaultMission_; }
    int NumMissionRequests() const { return static_cast<int>(missions_.size()); }
    const MissionRequest* MissionRequestAt(int i) const {
        return i >= 0 && i < NumMissionRequests() ? &missions_[static_cast<size_t>(i)] : nullptr;
    }
    MissionRequest& AddMissionRequest() { return missions_.emplace_back(); }
    // Metres from the target of a patrol's random start (waypoint mode 3).
    int MinRandomRangeToTarget() const { return minRange_; }
    int MaxRandomRangeToTarget() const { return maxRange_; }
    void SetRandomRangeToTarget(int least, int most) { minRange_ = least, maxRange_ = most; }

    SideRequest() = default;
    SideRequest(const SideRequest& other) { *this = other; }
    SideRequest& operator=(const SideRequest& other);

    BlockList<ObjectAvailability*, 10>& SquadronDetails() { return squadrons_; }
    const BlockList<ObjectAvailability*, 10>& SquadronDetails() const { return squadrons_; }
    // A new entry at the end of the list.
    ObjectAvailability* AddSquadron(uint16_t type, uint16_t aircraft);

    // What every zone's targets are, unless a target request says otherwise.
    TargetRequest& DefaultTargetDetails() { return defaultTargets_; }
    const TargetRequest& DefaultTargetDetails() const { return defaultTargets_; }
    int NumTargetRequests() const { return static_cast<int>(targets_.size()); }
    // Null for an index beyond the requests.
    const TargetRequest* TargetRequestAt(int index) const {
        return index >= 0 && index < NumTargetRequests() ? &targets_[static_cast<size_t>(index)] : nullptr;
    }
    // The reference holds until the next request is added.
    TargetRequest& AddTargetRequest() { return targets_.emplace_back(); }

private:
    std::vector<std::unique_ptr<ObjectAvailability>> owned_;
    BlockList<ObjectAvailability*, 10> squadrons_;
    int targetMode_ = 1;
    int atoMode_ = 1;
    MissionRequest defaultMission_;
    std::vector<MissionRequest> missions_;
    int minRange_ = 0, maxRange_ = 0;
    TargetRequest defaultTargets_;
    std::vector<TargetRequest> targets_;
};

// One zone of a request: the standard ground forces each side asks for
// there (an object type in the low 16 bits).
class ZoneRequest {
public:
    static constexpr int kSides = 8;
    static constexpr int NO_BATTLE_GROUP = -1;

    // The zone: ids from 500 up name the sea zone at index id - 500, lower
    // ids the node of that id.
    int ZoneId() const { return zoneId_; }
    void SetZoneId(int id) { zoneId_ = id; }
    bool Active() const { return active_; }
    void SetActive(bool on) { active_ = on; }
    bool AllowTargets() const { return allowTargets_; }
    void SetAllowTargets(bool on) { allowTargets_ = on; }
    bool GenerateStatics() const { return generateStatics_; }
    void SetGenerateStatics(bool on) { generateStatics_ = on; }
    bool GeneratePlaced() const { return generatePlaced_; }
    void SetGeneratePlaced(bool on) { generatePlaced_ = on; }
    // The side table's battle group put into this sea zone for a side.
    int BattleGroupRequested() const { return battleGroup_; }
    int BattleGroupSide() const { return battleGroupSide_; }
    void RequestBattleGroup(int group, int side) { battleGroup_ = group, battleGroupSide_ = side; }
    int NumStandardForcesRequested(int side) const;
    // 0 for an index outside the side's list.
    uint32_t StandardForce(int side, int index) const;
    // Takes the force off; the ones after it move down.
    void CancelStandardForce(int side, int index);
    void RequestStandardForce(int side, uint32_t force);

private:
    int zoneId_ = 0;
    bool active_ = true;
    bool allowTargets_ = true;
    bool generateStatics_ = true;
    bool generatePlaced_ = true;
    int battleGroup_ = NO_BATTLE_GROUP;
    int battleGroupSide_ = 0;
    std::vector<uint32_t> forces_[kSides];
};

class GenerationRequest {
public:
    static constexpr int kMissionTypes = 256;
    static constexpr int kSides = 8;

    // Allows no custom loadouts; no mission regenerates.
    GenerationRequest();

    // The "Generation Request" record (README.md): read into this request,
    // which starts empty; false, logged, when the file holds none here. A
    // tag with a value out of range is reported and skipped.
    bool LoadFromFieldbook(Fieldbook& file);
    void SaveToFieldbook(Fieldbook& file) const;

    // 0: keep the campaign's seed.
    uint16_t RandomSeed() const { return randomSeed_; }
    void SetRandomSeed(uint16_t seed) { randomSeed_ = seed; }
    int TheatreId() const { return theatreId_; }  // -1: none
    void SetTheatreId(int id) { theatreId_ = id; }

    // The player this machine seats and the side each player flies for
    // (1 or 2; 2 for a player the request does not name).
    int PlayerNumber() const { return playerNumber_; }
    void SetPlayerNumber(int player) { playerNumber_ = player; }
    int SideForPlayer(int player) const;
    void SetSideForPlayer(int player, int side);
    // Where the player's flight starts: 1-3 (SetPlayerStartLocation refuses
    // anything else), unless the request ignores the player's options.
    int PlayerStartLocation() const { return startLocation_; }
    bool SetPlayerStartLocation(int location);
    bool IgnorePlayerStartLocationOptions() const { return ignoreStartOptions_; }
    void SetIgnorePlayerStartLocationOptions(bool ignore) { ignoreStartOptions_ = ignore; }
    // The node grid the legions are placed on; null: the theatre's own.
    const char* NodePlacementFile() const { return nodePlacement_.empty() ? nullptr : nodePlacement_.c_str(); }
    void SetNodePlacementFile(const char* name) { nodePlacement_ = name ? name : ""; }
    // 0: a random time of day, else the daylight level 1-4.
    int TimeOfDay() const { return timeOfDay_; }
    void SetTimeOfDay(int level) { timeOfDay_ = level; }

    bool AllowCustomLoadouts() const { return customLoadouts_; }
    void SetAllowCustomLoadouts(bool allow) { customLoadouts_ = allow; }
    // Where the computer's flights start: 1-3, as the player's.
    int NonPlayerStartLocation() const { return nonPlayerStart_; }
    bool SetNonPlayerStartLocation(int location);
    // The whole map's front line moves after each flight (a campaign);
    // otherwise only the sides score.
    bool DoFullMapGeneration() const { return fullMap_; }
    void SetFullMapGeneration(bool on) { fullMap_ = on; }
    bool DoBoardLevelPlanning() const { return boardPlanning_; }
    void SetBoardLevelPlanning(bool on) { boardPlanning_ = on; }
    bool DoMissionScheduling() const { return scheduling_; }
    void SetMissionScheduling(bool on) { scheduling_ = on; }
    bool GenerateBattleGroups() const { return battleGroups_; }
    void SetGenerateBattleGroups(bool on) { battleGroups_ = on; }
    // The player's flight grows to this many wingmen (255: as generated).
    int NumberOfPlayerWingmen() const { return wingmen_; }
    void SetNumberOfPlayerWingmen(int n) { wingmen_ = n < 0 || n > 255 ? 255 : n; }
    // How several players sit: each in the first mission of the squadron,
    // each in the first aircraft of a flight, or on alternate sides (two
    // players to an aircraft index).
    bool PlayersInSeperateSquadrons() const { return separateSquadrons_; }
    void SetPlayersInSeperateSquadrons(bool on) { separateSquadrons_ = on; }
    bool PlayersInSeperateFlights() const { return separateFlights_; }
    void SetPlayersInSeperateFlights(bool on) { separateFlights_ = on; }
    bool PlayersOnAlturnateSides() const { return alternateSides_; }
    void SetPlayersOnAlturnateSides(bool on) { alternateSides_ = on; }
    // At most this many players (0: no limit given).
    int MaximumNumberOfPlayers() const { return maximumPlayers_; }
    void SetMaximumNumberOfPlayers(int n) { maximumPlayers_ = n < 0 ? 0 : n; }

    // A destroyed flight of this mission type is flown again.
    bool MissionIsRegeneratable(uint8_t mission) const { return delays_[mission] >= 0; }
    // Simulation milliseconds until a regenerated flight starts again; 0 for
    // a mission that does not regenerate or a type beyond 0-255.
    int RegenerationDelay(int mission) const;
    // The mission regenerates after delayMs (a negative delay counts as 0);
    // ClearMission takes it off again. Types beyond 0-255 are ignored.
    void SetRegeneration(int mission, int delayMs);
    void ClearMission(int mission);
    // No mission regenerates.
    void ClearRegeneration();

    // Whether the request asks anything of the side (false beyond 0-7).
    bool UseSide(int side) const { return side >= 0 && side < kSides && useSide_[side]; }
    void SetUseSide(int side, bool use) {
        if (side >= 0 && side < kSides) useSide_[side] = use;
    }
    // Null for a side beyond 0-7.
    SideRequest* SideDetails(int side) { return side >= 0 && side < kSides ? &sides_[side] : nullptr; }
    const SideRequest* SideDetails(int side) const { return side >= 0 && side < kSides ? &sides_[side] : nullptr; }
    // What a zone without a request of its own gets.
    ZoneRequest& DefaultZoneSettings() { return defaultZone_; }
    const ZoneRequest& DefaultZoneSettings() const { return defaultZone_; }
    int NumberZoneRequests() const { return static_cast<int>(zones_.size()); }
    // Null for an index beyond the zones.
    ZoneRequest* ZoneRequestAt(int index) {
        return index >= 0 && index < NumberZoneRequests() ? &zones_[static_cast<size_t>(index)] : nullptr;
    }
    const ZoneRequest* ZoneRequestAt(int index) const {
        return index >= 0 && index < NumberZoneRequests() ? &zones_[static_cast<size_t>(index)] : nullptr;
    }
    // The reference holds until the next zone is added.
    ZoneRequest& AddZoneRequest() { return zones_.emplace_back(); }

private:
    static constexpr int kPlayers = 16;
    uint16_t randomSeed_ = 0;
    int theatreId_ = -1;
    int playerNumber_ = 0;
    uint8_t playerSides_[kPlayers] = {};  // 0: not named
    int startLocation_ = 1;
    bool ignoreStartOptions_ = false;
    int timeOfDay_ = 0;
    bool customLoadouts_ = false;
    int nonPlayerStart_ = 1;
    bool fullMap_ = false;
    bool boardPlanning_ = false;
    bool scheduling_ = false;
    bool battleGroups_ = false;
    int maximumPlayers_ = 0;
    int wingmen_ = 255;
    bool separateSquadrons_ = false;
    bool separateFlights_ = false;
    bool alternateSides_ = false;
    bool useSide_[kSides] = {};
    SideRequest sides_[kSides];
    ZoneRequest defaultZone_;
    std::vector<ZoneRequest> zones_;
    std::string nodePlacement_;
    int32_t delays_[kMissionTypes];  // -1: not regeneratable
};
