// One side of a campaign: its squadrons and their basing, its air tasking
// order, target lists and mission mix, the kills and losses of the turn,
// its campaign score and intelligence level, and the three records it is
// saved in. Every random number comes from the campaign's seed.
//
// The later planning steps (target generation, routes, threat grids, the
// interactions, mission scores) are reached through SidePlanner; until
// they exist the default answers neutrally: no targets, no route, no
// threats, scores 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "campaign/mscore.h"
#include "campaign/sideplan.h"
#include "shell/blocklist.h"
#include "shell/woid.h"
#include "shell/wopos.h"
#include "theatre/airbase.h"

class AirTaskingOrderElement;
class Briefing;
class CampaignManager;
class CTMan;
class Fieldbook;
class MissionTarget;
class PilotSettings;
class Node;
class GroundGroup;
class CustomLoadout;
class Loadout;
class SideTable;
struct ObjectAvailability;
class PlacedGroup;
class RandSeed;
class Squadron;
class Tag;
class TagScope;
class TactSeaZone;
class StrikePackage;
class GenerationRequest;
class SideRequest;
class TheatreMan;
struct DestructionRecord;

// One destroyed object as a side keeps it.
struct KillRecord {
    enum Flag : uint16_t { kEscortee = 0x02, kPlayerFlightLoss = 0x04, kByPlayerFlight = 0x08 };

    uint16_t victimType = 0xFFFF;
    uint16_t killerType = 0xFFFF;
    uint16_t weaponType = 0xFFFF;
    uint16_t flags = 0;
    uint8_t victimSide = 7;
    uint8_t killerSide = 7;
    int32_t position[3] = {};  // 24.8 fixed point

    static KillRecord FromType(uint16_t type);
    static KillRecord FromEvent(const DestructionRecord& event);
};

// The planning steps a side hands on. Every answer of the default is
// neutral.
class SideManager;

class SidePlanner {
public:
    virtual ~SidePlanner() = default;
    // The targets of a mission type for the side, which the side then owns
    // (the mission generator's; none here).
    virtual std::vector<MissionTarget*> Targets(int side, int missionType, int totalAircraft, float weight) {
        return (void)side, (void)missionType, (void)totalAircraft, (void)weight, std::vector<MissionTarget*>();
    }
    // Mission verification: the route, escorts and package of a new flight;
    // false refuses it (the side's own verification).
    virtual bool VerifyMission(SideManager& side, AirTaskingOrderElement& element, bool force);
    // Undoes what verification built around a refused flight.
    virtual void DropMission(SideManager& side, AirTaskingOrderElement& element);
    // The lead of the strike package the flight is in; null for none.
    virtual const AirTaskingOrderElement* PackageLead(const AirTaskingOrderElement& element) {
        return (void)element, nullptr;
    }
    // The damage capacity of the aircraft type's default loadout for the
    // mission type (the loadout classes'); -1 while it is not known.
    virtual int LoadoutDamageCapacity(const SideManager& side, int aircraftType, int missionType) {
        return (void)side, (void)aircraftType, (void)missionType, -1;
    }
    // The generators of the other game types, and the combat air patrol a
    // player squadron without a flight flies over its base.
    virtual void GenerateInstantAction(SideManager& side) { (void)side; }
    virtual void GenerateHeadToHead(SideManager& side, int gameType) { (void)side, (void)gameType; }
    virtual void AddPlayerSquadronCap(SideManager& side) { (void)side; }
    // The interactions: the side forgets a flight's leg threats and the
    // oppositions its waypoints expect.
    virtual void ClearOppositions(SideManager& side, AirTaskingOrderElement& element) { (void)side, (void)element; }
    // The waypoint generator's routes: through the points (generated: a
    // planned route between them), a patrol around the target from a
    // point, out from the base to the target and back. Here no route.
    virtual void GenerateWaypoints(AirTaskingOrderElement& element, const AirTaskingOrderElement* lead,
                                   const std::vector<WOPosition>& points, bool generated, bool boardPlanning) {
        (void)element, (void)lead, (void)points, (void)generated, (void)boardPlanning;
    }
    // A sea patrol target's patrol zones (none here).
    virtual int PatrolZoneCount(const MissionTarget& target) { return (void)target, 0; }
    virtual WOPosition PatrolZonePosition(const MissionTarget& target, int i) {
        return (void)target, (void)i, WOPosition();
    }
    virtual void CapRoute(AirTaskingOrderElement& element, const WOPosition& from, const WOPosition& target) {
        (void)element, (void)from, (void)target;
    }
    virtual void OutAndBack(AirTaskingOrderElement& element, const WOPosition& base, const WOPosition& target) {
        (void)element, (void)base, (void)target;
    }
    // The turn's threat grids and route finder, at the intelligence level.
    virtual void InitialisePlanning(int side, int intelligence) { (void)side, (void)intelligence; }
    virtual void ReleasePlanning(int side) { (void)side; }
    // The interaction step of the player's side against its opponent; true
    // when it changed flights (here nothing is done).
    virtual bool Interact(SideManager& side) { return (void)side, false; }
    // At take-off: the ready alert's launch against the opponent, the
    // opposing flight paired with an own flight let go, a flight about to
    // be deleted forgotten, and the forces the turn did not know added to
    // the side's grids with its flights' leg threats read again.
    virtual void ReadyAlert(SideManager& side, AirTaskingOrderElement& alert) { (void)side, (void)alert; }
    virtual void ReleaseInteraction(SideManager& side, const AirTaskingOrderElement& own) { (void)side, (void)own; }
    virtual void ForgetFlight(const AirTaskingOrderElement& flight) { (void)flight; }
    virtual void PrepareTakeoff(SideManager& side) { (void)side; }
    // A mission score's result for the flown mission.
    virtual int TargetResult() const { return 0; }
};

// What the current mission request asks of the side's generation.
struct MissionOrders {
    int missionType = 0;          // 0: the mission mix picks
    int numAircraft = 0;          // 0: a description's flight size
    int targetSelectionMode = 1;  // 1 the most valuable, 2 random kept, 3 random taken, 4 by index, 5 none
    int targetId = 0;
    int squadronSelectionMode = 0;  // 0 the best, 1 random, 2 by index
    bool checkAbilities = true;
    int squadron = 0;
    bool force = false;
    bool doScheduling = true;
    // The flight's route: 1 generated, 3 a patrol from a random point near
    // the target, 4 the full path, 5 through the nodes to visit, 7 the path
    // from the squadron's base, 8 out from the base and back.
    int waypointMode = 1;
    std::vector<WOPosition> path;
    std::vector<int> nodesToVisit;
    int minRange = 0, maxRange = 0;  // metres, for mode 3
    bool boardPlanning = false;
    bool evaluateThreat = true;  // verification weighs the route's threats
};

class SideManager : public AirBaseSide {
public:
    static constexpr int kMissionTypes = 22;
    static constexpr int kCategories = 6;
    static constexpr int kReadyAlert = 8;
    static constexpr int kFighterEscort = 10;
    static constexpr int kJoinPoint = 10;  // the escort's waypoint type where it meets its package
    static constexpr uint16_t kNoSquadron = 0xFFFF;
    static constexpr int kThreatCategories = 6;

    // The side plans with the manager's seed, clock and request over the
    // theatre; table and types are not owned.
    SideManager(CampaignManager& manager, TheatreMan& theatre, SidePlan& table, int side,
                const SideTypes& types = SideTypes::Database());
    ~SideManager() override;
    SideManager(const SideManager&) = delete;
    SideManager& operator=(const SideManager&) = delete;

    void SetOpponent(SideManager* opponent) { opponent_ = opponent; }
    SideManager* Opponent() const { return opponent_; }
    // Mission categories, waves and the squadron shares; without tables
    // every type is of category 0 and no type is scheduled.
    void SetTables(const CTMan* tables) { tables_ = tables; }
    // Null: the neutral planner.
    void SetPlanner(SidePlanner* planner);

    int Side() const { return side_; }
    SidePlan& Table() const { return table_; }
    SidePlanner& Planner() const { return *planner_; }
    TheatreMan& Theatre() const { return theatre_; }
    CampaignManager& Manager() const { return manager_; }
    const CTMan* Tables() const { return tables_; }
    const SideTypes& Types() const { return types_; }

    // ---- life of a side ----
    void Clear();
    void Step(int cycle, bool skipBattleGroups);
    // True when the side has won; logs its objectives.
    bool CheckObjectives(bool allSidesReached);
    // The ratio of objective zones held; false (no ratio) without any.
    bool ObjectiveRatio(float* ratio) const;
    bool ReachedObjectiveThreshold() const { return reachedThreshold_ != 0; }
    void ResetScore() { score_ = table_.initialScore; }
    void SetNumberOfPlayers(int n) { players_ = n; }
    int NumberOfPlayers() const { return players_; }
    int Score() const { return score_; }
    void SetScore(int score) { score_ = score; }
    // The player's mission score record, cleared at each side step.
    MissionScore& FlightScore() { return flightScore_; }
    const MissionScore& FlightScore() const { return flightScore_; }
    float MissionWeight(int type) const { return table_.MissionWeight(type); }
    uint16_t PlayerAircraftType() const { return table_.playerAircraftType; }
    uint16_t PlayerSquadronAircraftType() const { return table_.playerSquadronAircraftType; }
    int TypeValue(int type) const { return table_.TypeValue(type); }
    // The side's plan (its stock above all).
    const SidePlan& Plan() const { return table_; }
    int MissionCategory(int type) const;
    int MissionWave(int type) const;

    // ---- planning ----
    // The turn's intelligence level and the planner's set-up. After a load
    // the loaded level stands and nothing is drawn.
    void InitialisePlanning(SideManager* opponent);
    // From the enemy's skill level (0-5).
    int DrawIntelligenceLevel(int enemySkill);
    void ReleasePlanning();
    int IntelligenceLevel() const { return intelligence_; }
    // The enemy skill of the player's mission settings for this side.
    int EnemySkillLevel() const;

    // ---- squadrons and basing ----
    // A configured mission's squadron details as the side's aircraft stock
    // (copies; an entry without a squadron size is one squadron of its
    // total, one without bases bases as its type in the side's own stock);
    // the side table indexes the list instead of its own records.
    void SetAvailability(const BlockList<ObjectAvailability*, 10>& list);
    void CreateSquadrons();
    void BaseSquadrons();
    void RebaseSquadrons();
    bool PlaceSquadron(Squadron& squadron, bool mandatory);
    void Replenish();
    bool CanFly(const Squadron& squadron, const MissionTarget* target, int missionType, int aircraft,
                int escortedType, const AirBase* base, bool checkAbilities) const;
    Squadron* RandomSquadron(const MissionTarget* target, int missionType, int aircraft, int escortedType,
                             const AirBase* base, bool checkAbilities);
    Squadron* BestSquadron(const MissionTarget* target, int missionType, int aircraft, int escortedType,
                           const AirBase* base) const;
    // The errors found (and mended by rebasing).
    int CheckSquadrons();
    int NumSquadrons() const { return squadrons_.Count(); }
    Squadron* SquadronAt(int i) const { return i >= 0 && i < squadrons_.Count() ? squadrons_[i] : nullptr; }
    Squadron* PlayerSquadron() const { return playerSquadron_; }
    int TotalAircraft() const { return totalAircraft_; }

    // ---- the air tasking order ----
    int NumMissions() const { return ato_.Count(); }
    AirTaskingOrderElement* MissionAt(int i) const { return i >= 0 && i < ato_.Count() ? ato_[i] : nullptr; }
    // Takes a planned flight into the order (registered in the theatre).
    bool AddMission(AirTaskingOrderElement* element);
    // Out of the order (the caller unregisters and deletes it).
    void RemoveMission(AirTaskingOrderElement* element) {
        for (int i = 0; i < ato_.Count(); ++i)
            if (ato_[i] == element) {
                for (int j = i + 1; j < ato_.Count(); ++j) ato_[j - 1] = ato_[j];
                ato_.RemoveAtSwap(ato_.Count() - 1);
                break;
            }
        if (playerFlight_ == element) SetPlayerFlight(nullptr);
    }
    // Into the order only: the caller registered it (head-to-head files the
    // local player's flight under the other side).
    void AppendMission(AirTaskingOrderElement* element) {
        if (element) ato_.Append(element);
    }
    AirTaskingOrderElement* PlayerFlight() const { return playerFlight_; }
    void SetPlayerFlight(AirTaskingOrderElement* flight);
    int MissionsInCategory(int category) const {
        return category >= 0 && category < kCategories ? missionsPerCategory_[category] : 0;
    }
    int CurrentPercentage(int category) const {
        return category >= 0 && category < kCategories ? percentage_[0][category] : 0;
    }
    void SetCurrentPercentage(int category, int value) {
        if (category >= 0 && category < kCategories) percentage_[0][category] = value;
    }

    // ---- ground forces ----
    // Forces into every node the opponent does not hold; the nodes in
    // placement order (by value for this side, lowest first).
    void PlaceGroundForces();
    // The members of the side's placed groups back into its stock, before
    // the zones' step deletes the groups.
    void ReturnGroundForces();
    // The stock's used counts from the side's placed groups, once the
    // ground placement has kept the legions it could place.
    void CountGroundForces();
    bool PlaceNodeForces(Node& node);
    void PlaceFallbackForces(Node& node);
    // Which of the side table's battle groups join the theatre: all of
    // them when the request generates battle groups, else those its zone
    // requests put into their sea zones; then each makes its ships.
    void SelectBattleGroups(const GenerationRequest* request);
    // A configured mission's forces: the nodes its zone settings ask to
    // have them, then each zone request's own standard forces.
    void PlaceRequestedForces(const GenerationRequest& request);

    // ---- air tasking ----
    void SetOrders(const MissionOrders& orders);
    // The side's order for the turn; how many flights it holds.
    int GenerateMissions(SideManager* opponent);
    // New missions on the player's request: the opponent's flights lose
    // their oppositions, the side steps and plans again.
    int RegenerateMissions(SideManager* opponent);
    void GenerateCampaignMissions();
    // A configured mission's side: planning, then targets, priorities and
    // flights as the request's side details ask; start positions,
    // callsigns and each flight's regeneration from the request.
    void Configure(SideManager* opponent, const GenerationRequest& request);
    void GenerateConfigured(const GenerationRequest& request, const SideRequest& details);
    // One flight per mission request ("ERROR: Couldn't build specified ATO
    // Element!" for one that cannot be made).
    void GenerateRequestedMissions(const GenerationRequest& request, const SideRequest& details);
    void BuildTargetLists();
    void GenerateATO();
    // One attempt: the new flight or null, and the type worked on (0 ends).
    AirTaskingOrderElement* GenerateMission(int* type);
    bool BuildMission(AirTaskingOrderElement& element, MissionTarget* target, int type, AirBase* base);
    void DropMission(AirTaskingOrderElement& element);
    void GeneratePlayerSquadronMissions();
    void SetStartPositions(int location);
    // Names every flight of each strike package from the campaign tables'
    // flight names, from a random start (only a side with a player
    // squadron); flights outside packages keep their names.
    void AssignCallsigns();
    MissionTarget* SelectTarget(int type);
    // The flight's route by the orders' waypoint mode; false, with an
    // ERROR, for a mode or request that gives it none.
    bool GenerateFlightWaypoints(AirTaskingOrderElement& element, const AirTaskingOrderElement* lead);

    // ---- verification, strike packages and sea patrols ----
    // True when the flight may fly; a failure that is not forced undoes its
    // additions (the caller deletes the flight).
    bool VerifyMission(AirTaskingOrderElement& element, bool force, bool noEscorts);
    // Recommended aircraft x the loadout's damage capacity; -1 while the
    // loadouts' capacities are not known.
    int StrikeCapacity(const AirTaskingOrderElement& element) const;
    bool CheckStrikeCapacity(AirTaskingOrderElement& element, bool noAdditions);
    // A flight of the element's package in the slot (1 fighter escort, 2
    // ground escort, 3-5 more strikes); null when it cannot be built.
    AirTaskingOrderElement* AddPackageFlight(AirTaskingOrderElement& element, int slot, int type, AirBase* base);
    void RemovePackage(AirTaskingOrderElement& element, StrikePackage& package, bool tellSides);
    void RemovePackageElement(StrikePackage& package, int slot, bool tellSides);
    void PackageCapability(int out[kThreatCategories], const StrikePackage* package,
                           const AirTaskingOrderElement& element) const;
    // The flight in a slot of the package; null for an empty slot.
    AirTaskingOrderElement* PackageFlight(const StrikePackage& package, int slot) const;
    // What verification built around a refused flight undone: its package
    // (when it leads one) and its patrol zones back to the free list.
    void UndoVerification(AirTaskingOrderElement& element);
    void RebuildPatrolZones();
    void BuildPatrolRoute(AirTaskingOrderElement& element);
    const std::vector<TactSeaZone*>& FreePatrolZones() const { return freePatrolZones_; }

    // ---- the front end's planning map ----
    // The side's patrol and early-warning stations, the player's routes and
    // the surface threats the side shows.
    void FillMissionPlanningData();
    // The player's flight's route and its escort's (nothing without one).
    void RefreshPlanningWaypoints();

    // ---- the player's flight and the briefing's data ----
    // The player squadron's flights, in its order.
    std::vector<AirTaskingOrderElement*> PlayerMissions() const;
    // The player squadron's missions into the briefing's list (nothing
    // without a player squadron); a package without its lead gets an
    // ERROR and no summary.
    void FillMissionSummaries();
    // The mission becomes the player's flight, with aircraft taken from the
    // last flight that has some when it has none; the copy of it as it was
    // before, which the caller owns (null for a bad index).
    AirTaskingOrderElement* PreparePlayerFlight(int mission, int lineout);
    void FillMissionBriefingData(int mission);
    // The briefing's largest fuel load: the base fuel and what the
    // loadout's tanks carry (none: the base fuel alone).
    int UpdateMaximumFuel(const Loadout* loadout) const;
    // What lineout i of the flight carries: its custom loadout, else its
    // mission's standard one; null for none.
    const Loadout* LineoutStores(const AirTaskingOrderElement& flight, int i) const;

    // ---- lineouts' loadouts (sidelout.cpp) ----
    // The flight's lineouts (mission: the flight's own when 0). With custom,
    // each new lineout carries a copy of its mission's standard loadout,
    // its weapons taken from the side table's stock.
    void DefineLineouts(AirTaskingOrderElement& flight, bool custom, int mission);
    // Whether the request lets the flight's lineouts carry custom loadouts:
    // the player squadron's flights, when it allows them.
    bool CustomLoadoutsFor(const AirTaskingOrderElement& flight) const;
    // The slot view of what lineout i carries, in the side's work record;
    // null for a lineout without a loadout.
    const CustomLoadout* LineoutLoadout(const AirTaskingOrderElement& flight, int i);
    // The view becomes lineout i's custom loadout (one is made for a
    // lineout on its standard stores); then the maximum fuel.
    void SetLineoutLoadout(AirTaskingOrderElement& flight, int i, const CustomLoadout& loadout);
    // Lineout i's custom loadout goes back to its mission's standard
    // stores, weapons given back and taken again; then the maximum fuel.
    void SetDefaultLoadout(AirTaskingOrderElement& flight, int i);
    // The briefing's editing of the player's flight: n more aircraft, the
    // new lineouts with custom loadouts (refused, false, as the flight
    // refuses them); n fewer, the weapons of the lineouts that go given
    // back first.
    bool AddToFlight(AirTaskingOrderElement& flight, int n);
    void RemoveFromFlight(AirTaskingOrderElement& flight, int n);
    // The weapons of the flight's custom loadouts back into the stock.
    void RecoverLoadouts(AirTaskingOrderElement& flight);
    // After a mission: the player squadron's flights' custom loadouts.
    void RecoverPlayerLoadouts();
    // A STATUS line per player-squadron flight whose lineouts carry custom
    // loadouts: each aircraft's weapons and fuel.
    void LogCustomLoadouts() const;
    // The side table whose stock the weapons come from; null without one.
    SideTable* WeaponTable() const;
    ObjectAvailability* WeaponAvailability(int type) const;
    // The request's seating of several players: separate squadrons fly the
    // first mission, separate flights the first aircraft, alternate sides
    // half the aircraft index.
    void ApplyPlayerArrangement(int* mission, int* aircraft) const;
    // Where the escort flies with the lead: its start and end waypoints and
    // the lead's join and leave; -1 for none.
    void EscortWaypoints(const AirTaskingOrderElement* lead, const AirTaskingOrderElement* escort, int* join,
                         int* leave, int* start, int* end) const;
    // A flight about to fly as the player's, or going away: an own flight
    // loses its leg threats, another side's every reference of this side.
    void PrepareForPlayerFlight(AirTaskingOrderElement& element);
    // The replacement stands where old stood: theatre, order, squadron and
    // player flight.
    void ReplaceFlight(AirTaskingOrderElement* old, AirTaskingOrderElement* replacement);

    // ---- mission mix and target priority ----
    using TargetLists = std::vector<MissionTarget*>[kMissionTypes];
    void ComputeMissionPercentages();
    void ComputeMissionMix();
    void PrioritiseTargets();
    // The next mission type to plan from the lists; 0 for none.
    int PickMissionType(const TargetLists& lists, bool honourMaxima) const;
    void ReturnSetAsideTargets();
    // Where the side is expected to fly its air patrols (the opponent's
    // threat grids read them); refilled on each call.
    const std::vector<WOPosition>& AirPatrolPositions();
    // A candidate target of the type, which the side then owns.
    void AddCandidate(MissionTarget* target);
    // A target the side owns without offering it as a candidate.
    void KeepTarget(MissionTarget* target) {
        if (target) createdTargets_.push_back(target);
    }
    int MissionMix(int type) const { return type >= 0 && type < kMissionTypes ? missionMix_[type] : 0; }
    const std::vector<MissionTarget*>& Candidates(int type) const { return candidates_[Clamp(type)]; }
    const std::vector<MissionTarget*>& Priorities(int type) const { return priorityTargets_[Clamp(type)]; }
    const std::vector<MissionTarget*>& SetAside() const { return setAside_; }
    // What the interaction guarantee takes off the lists: the next mission
    // type of the priority lists (target maxima honoured; 0 for none) and
    // the highest-valued target of one (null when it is empty); the
    // set-aside targets themselves.
    int PickPriorityMissionType() const { return PickMissionType(priorityTargets_, true); }
    MissionTarget* TakeHighestPriority(int type) { return TakeLast(priorityTargets_[Clamp(type)]); }
    std::vector<MissionTarget*>& SetAsideTargets() { return setAside_; }
    MissionTarget* PlayerSquadronTarget(int type) const { return playerTargets_[Clamp(type)]; }

    // ---- scheduling ----
    void ScheduleATO(int cycleSeconds);
    // The flight's waypoint times from its start; its end time (ms).
    int ComputeWaypointTimes(AirTaskingOrderElement& element);
    // Moves the flight's take-off to about wanted (s), clear of its base's
    // other departures; the shift (ms).
    int Reschedule(AirTaskingOrderElement& element, int wanted);
    void AddEscortMissions();
    // The player's package around the player's take-off: the second escort
    // 10 s before, the lead and the other flights 30 s after.
    void ScheduleAroundPlayer(AirTaskingOrderElement& player);

    // ---- kills, losses and score ----
    void RecordDestruction(const DestructionRecord& event);
    void RecordBulkLoss(uint16_t type, int count) override;
    void LoseStock(int type, int count);
    int ScoreTurn(int gained, int lost, SideManager& opponent, int pointsPerNode, int costFactor, int spread);
    // The player flight's mission score as it takes off: what it is worth,
    // what it is to destroy and what it escorts.
    void PreparePlayerScore();
    // Before take-off: the leg threats read again over what the turn did
    // not know (board-level planning), every flight with aircraft given its
    // lineouts, sea patrols sighting, planning let go, the player's package
    // timed around the player, the pilots seated, the flights left without
    // aircraft removed, the debriefing told the flight's size.
    // The number of flights removed.
    int PreparePlayerMission(SideManager* opponent);
    // Every flight of every squadron takes its parking places from its
    // squadron's air base; the number of aircraft given one.
    int AssignDepartureRunways();
    // A flight leaves the order, its package and the theatre; every side
    // forgets it; it is deleted.
    void RemoveFlightWithoutAircraft(int atoIndex);
    // The ready alert launches when its first enemy arrives.
    void ReadyAlert(AirTaskingOrderElement& alert) { planner_->ReadyAlert(*this, alert); }
    void ReleaseInteraction(const AirTaskingOrderElement& own) { planner_->ReleaseInteraction(*this, own); }
    // The mission score's three results into the debriefing, each logged.
    void FillDamageAssessment();
    void RepairAirBases(const std::vector<AirBase*>& bases);
    const std::vector<KillRecord>& PlayerTypeKills() const { return kills_[0]; }
    const std::vector<KillRecord>& OtherKills() const { return kills_[1]; }
    const std::vector<KillRecord>& OwnLosses() const { return kills_[2]; }
    unsigned NodesLostLastTurn() const { return nodesLost_; }
    int TargetValueDestroyed() const { return targetValueDestroyed_; }
    // The player's result against the target in the last scored turn.
    int TargetResult() const { return targetResult_; }
    // The player flight's time in the air (s), for the target's scoring.
    void SetPlayerFlightSeconds(int seconds) { playerFlightSeconds_ = seconds; }
    // VEXPLAYERPOINTS: read once a run, on first use; Read reads it again.
    static int PlayerPoints();
    static void ReadPlayerPoints();

    // ---- the player squadron's pilots ----
    // None for pilot id 255 or an id no profile of the player squadron has.
    static PilotSettings* FindPilotSettings(int pilotId);
    void AssignPilots();
    void CountSorties(const Squadron& squadron);
    void CreditPilotKill(WOID killer, int victimType);
    void RecordPilotLoss(const DestructionRecord& event);
    void RecordFlightHours(AirTaskingOrderElement& flight, int endSeconds);
    void RecordPlayerFlightHours(int endSeconds);
    void RecordSquadronFlightHours();
    // The game clock's time (s) of the flight, for a lost pilot's hours.
    void SetGameSeconds(int seconds) { gameSeconds_ = seconds; }
    // After take-off: the player squadron's sorties counted, planning let go.
    void AfterTakeoff();

    // ---- save and load ----
    void SaveBattleGroups(Fieldbook& file) const;
    void SaveState(Fieldbook& file) const;
    // The player side's record carries the player's briefing.
    void SaveForces(Fieldbook& file, bool playerSide) const;
    // The player's briefing the side saves and loads when it is the
    // player's (null: none; a loaded one is read and dropped).
    void SetBriefing(Briefing* briefing) { briefing_ = briefing; }
    Briefing* PlayerBriefing() const { return briefing_; }
    void BeginLoad();
    void EndLoad(SideManager* opponent);
    bool LoadWithinScope(Fieldbook& file);
    static TagScope& Scope();

    // One line per squadron and base, the player's squadron and what is
    // planned: the start-up log's picture of the side.
    void LogSummary() const;

private:
    static void LoadTag(void* side, Fieldbook& file, Tag& tag);
    void LoadBattleGroup(Fieldbook& file);
    // The sea zone a request's zone id names; null for none.
    TactSeaZone* RequestedSeaZone(int zoneId) const;
    bool TakeFreePatrolZone(TactSeaZone* zone);
    void ClearTurnLists();
    static int Clamp(int type) { return type > 0 && type < kMissionTypes ? type : 0; }
    static MissionTarget* TakeLast(std::vector<MissionTarget*>& list) {
        if (list.empty()) return nullptr;
        MissionTarget* target = list.back();
        list.pop_back();
        return target;
    }
    bool SharePasses(int type) const;
    bool PlaceForces(Node& node, float least, bool fallback);
    // The groups become the node's for the side, each placed in the theatre.
    void SettleForces(Node& node, std::vector<GroundGroup*>& groups);
    const std::vector<Node*>& PlacementOrder();
    void ChoosePlayerSquadronTargets();
    void NumberTarget(MissionTarget& target);
    void TryLanding();
    const char* MissionText(int type, bool second) const;
    // The time (s) at the flight's target waypoint.
    int TimeOnTarget(const AirTaskingOrderElement& flight) const;
    void ShowSummaryAircraft(const AirTaskingOrderElement& flight, int assigned);
    void RecordOwnLoss(const DestructionRecord& event);
    void RecordSideKill(const DestructionRecord& event);
    bool PlayerFlightMadeKill(const DestructionRecord& event) const;
    AirTaskingOrderElement* FlightOf(WOID id) const;
    void CreditNodes(const KillRecord& record);
    static PilotSettings* PilotOf(const AirTaskingOrderElement* flight, int member);
    std::vector<AirBase*> BasingList(int kind) const;
    int FreeOfReserve(const Squadron& squadron, int missionType) const;

    // Fields in the order the side keeps them.
    SidePlan& table_;
    CampaignManager& manager_;
    TheatreMan& theatre_;
    const SideTypes& types_;
    int side_;
    int players_ = 0;
    BlockList<Squadron*, 10> squadrons_;  // owned
    Squadron* playerSquadron_ = nullptr;
    AirTaskingOrderElement* playerFlight_ = nullptr;
    uint8_t reachedThreshold_ = 0;
    int percentage_[2][kCategories] = {};
    unsigned nodesLost_ = 0;
    int playerCommitted_[2] = {};  // category 0 and category 1 missions
    int missionMix_[kMissionTypes] = {};
    int totalAircraft_ = 0;
    int missionsPerCategory_[kCategories] = {};
    std::vector<Node*> placementOrder_;
    std::vector<WOPosition> patrolPositions_;
    TargetLists candidates_;
    TargetLists priorityTargets_;
    TargetLists assignedTargets_;
    MissionTarget* playerTargets_[kMissionTypes] = {};
    std::vector<MissionTarget*> setAside_;
    std::vector<MissionTarget*> createdTargets_;  // owned
    BlockList<AirTaskingOrderElement*, 50> ato_;  // the theatre owns the flights
    int intelligence_ = 0;
    bool loadedIntelligence_ = false;
    int score_ = 0;
    MissionScore flightScore_;
    int targetValueDestroyed_ = 0;
    MissionTarget* playerTarget_ = nullptr;
    int playerFlightSeconds_ = 0;
    int replenishedCycle_ = -1;  // the cycle whose replacements came
    int targetResult_ = 0;
    int gameSeconds_ = 0;
    std::vector<KillRecord> kills_[3];
    std::vector<TactSeaZone*> freePatrolZones_;

    MissionOrders orders_;
    const CTMan* tables_ = nullptr;
    SidePlanner* planner_;
    Briefing* briefing_ = nullptr;
    bool planning_ = false;
    SideManager* opponent_ = nullptr;
    // Made at its first use: it loads the hardpoint-slot table, and the
    // last side to let go of its own gives the table back.
    std::shared_ptr<CustomLoadout> workLoadout_;
};
