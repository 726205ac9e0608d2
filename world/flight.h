// A flight of one to four aircraft flying one element of the air tasking
// order. It keeps the flight-level maneuver state and commands its members;
// at medium and high activity every member flies itself (hi-fi), at low
// activity the flight moves along its route as one body (lo-fi) and settles
// its fights by numbers (world/engage.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "shell/blocklist.h"
#include "shell/vectort.h"
#include "shell/woid.h"
#include "world/formation.h"
#include "world/wodview.h"
#include "world/wogroup.h"

class AirTaskingOrderElement;
class ATC;
class CATC;
class FlightMemberInit;
class Squadron;
class MissionTheatre;
class WOInit;
class WorldObject;

// The flight-level maneuver states (also what members are commanded).
enum ManeuverState : int32_t {
    STATE_DOGFIGHT = 0,
    STATE_FORMATION = 1,
    STATE_EVADE = 2,
    STATE_WAYPOINTS = 3,
    STATE_REJOIN = 4,
    STATE_WING_FORMATION = 6,
    STATE_RUNWAY = 7,
    STATE_DOCKING = 8,
    STATE_ATTACK = 10,
    STATE_WING_FOLLOW = 11,
    STATE_PATROL = 12,
    STATE_TAKEOFF = 14,
    STATE_LANDING = 16,
    STATE_WAIT = 18,
    STATE_RELEASE = 19,
    STATE_PARKED = 20,
    STATE_DONE = 22,
};

// What the flight asks of its sensor: bind it to the lead with a kind, a
// side filter and a report flag, and list the groups it detects. A flight
// runs the lead's detection passes (control/fsensor.h); this base detects
// nothing (tests give their own).
class FlightSensor {
public:
    // Detection selectors.
    static constexpr int kEnemyGroups = 2;
    static constexpr int kListedGroups = 32;

    virtual ~FlightSensor() = default;
    virtual void Configure(WorldObject* lead, int kind, int sideFilter, int report) {
        boundTo = lead, this->kind = kind, this->sideFilter = sideFilter, this->report = report;
    }
    // Whole units.
    virtual float MaximumRange() const { return 0.0f; }
    // Appends the detected groups of the selector.
    virtual void Detect(int selector, BlockList<WOGroup*>& out) { (void)selector, (void)out; }

    WorldObject* boundTo = nullptr;
    int kind = 0;
    int sideFilter = 0;
    int report = 0;
};

class Flight : public ForceGroup {
public:
    static constexpr int kMaxMembers = 4;
    static constexpr int kConfigValues = 6;
    static constexpr int kConfigItems = 12;
    // Flight flag bits.
    static constexpr uint8_t kOppositionContact = 1;
    static constexpr uint8_t kWaitsForBattleManager = 2;  // due flights go to the reserve
    static constexpr uint8_t kRestartsWhenDestroyed = 4;  // back to the waiting list on death
    // Start modes.
    enum StartMode : uint8_t { kParked = 0, kOnRunway = 1, kAirborne = 2, kOnApproach = 3 };
    // Mission types the flight treats specially.
    static constexpr int kDefenceSuppression = 11;
    static constexpr int kEarlyWarning = 14;
    static constexpr int kTransport = 13;
    // Waypoint types.
    static constexpr int kWaypointTarget = 2;
    static constexpr int kWaypointBomb = 3;
    static constexpr int kWaypointRelease = 7;
    static constexpr int kWaypointPatrolLoop = 6;
    static constexpr int kWaypointLand = 8;
    // Arrival distance, whole units, horizontal.
    static constexpr float kArrivalDistance = 1000.0f;
    // Lo-fi legs are flown at least this fast (units per second); one lo-fi
    // update handles at most one arrival more than the route has waypoints.
    static constexpr float kMinimumLegSpeed = 1.0f;

    // An empty flight (tests, and the base of Flight (element)).
    Flight();
    // Builds the flight from the element with its members.
    explicit Flight(const AirTaskingOrderElement& element);
    ~Flight() override;

    // ---- the group's operations
    void Update() override;
    void Synchronize() override;
    void PreStartInitialize() override;
    bool KillMember(WorldObject* member, WorldObject* killer, WorldObject* weapon) override;
    void SetOpposition(WOGroup* group) override;
    void SetActivityLevel(uint8_t level) override;
    int32_t ElementValue() const override { return elementValue_; }
    class Formation* Formation() override { return &formation_; }
    int Mission() const override { return missionType_; }
    void SetFormation(int type) override;
    void RelayRadarSignal(WOGroup* signal, WorldObject* member) override;
    int CurrentWaypointRadarUsage() const override;
    float RadarSignature() const override { return largestSum_; }
    float VisualSignature() const override { return largestBase_; }
    bool IsOnGround() const override;

    // ---- state and commands
    void SetState(int32_t state);
    int32_t State() const { return state_; }
    int32_t SavedState() const { return savedState_; }
    // Members first..last; only the lead while the wingmen are uncoupled.
    void CommandMembers(int32_t state, int first);
    void CommandLead(int32_t state);
    // What member i was last commanded (the state its controller flies).
    int32_t MemberState(int index) const;
    void SetStartTime(int32_t ms);
    void CountCompletion() { ++completionCount_; }
    uint8_t CompletionCount() const { return completionCount_; }
    int16_t AircraftType() const;
    bool IsOnRunwayOrLowActivity() const;
    bool MemberInFormation(int index) const;
    // The opposition flight's members in rotation; for a flight attacking
    // without one, those of the ground group or battle group its waypoint
    // names as the target.
    WorldObject* NextOppositionMember();
    // The next target of a pilot's bombing run: a flight suppressing air
    // defences takes the ground threats of its target list in turn; other
    // strikes, and one whose list has run out, the living members of the
    // ground group their waypoint names, else the opposition's members.
    WorldObject* NextGroundTarget();
    void JoinMember(WorldObject* object);
    // A member was found by another side's sensor or fired on by it: the
    // detector's group becomes the opposition as SetOpposition takes it, if
    // it is a flight of another side with members and this flight is not
    // pressing on to its bombing target.
    void CheckOpposition(WOGroup* group);
    // The traffic control of the base the flight's squadron flies from
    // (the base's adapter and its control); null when none serves it.
    CATC* HomeBase() const;
    ATC* HomeATC() const;
    // The flight on whose request this one was launched; null for a
    // flight that flies its own element.
    const WOID& SecondId() const { return secondId_; }
    void SetSecondId(const WOID& id) { secondId_ = id; }

    // ---- per-frame steps (public for the object manager's tests)
    void HiFiUpdate(float now, float dt);
    void LoFiUpdate(float dt, bool sync);
    bool LoFiMove(float& dt, bool sync);
    void LoFiLeg();
    void LoFiSettle();
    void LoFiTakeoff();
    void WaypointProgress();
    void ApplyWaypointState();
    void ContactSearch();
    void SetUpStart();
    void FormationCommands(bool force);
    void ParkMembers(int first);
    void LineUpOnRunway();
    void PlaceOnRunway(WorldObject* member);
    // The lead at the previous waypoint heading for the current one at
    // the leg speed.
    void PlaceLead();

    // ---- engagements and configuration coefficients (world/engage.cpp)
    void InitCoefficients();
    void AddConfigItem(int item, bool send);
    void RemoveConfigItem(int item, bool send);
    // How many members carry the item (0 for an item outside the table).
    int ConfigItemCount(int item) const { return item >= 0 && item < kConfigItems ? itemCounters_[item] : 0; }
    void ScaleBaseCoefficient(float factor);
    WorldObject* NextTarget();
    void TargetScan();
    void BombingRun();
    int BombGroup(WOGroup* target);
    void BombShip(WorldObject* ship);
    void SuppressGroundDefences();
    int AirToAir(Flight* enemy);
    void DogfightCheck();
    void AirDefenceLosses();
    // Some member still has rounds of a store that can engage a member of
    // the group (an airborne fighter when the group is null).
    bool ArmedAgainst(const WOGroup* group) const;
    // An AI flight on its route with nothing left to fire for its task
    // (the bombing target ahead, else an air fight) flies to its landing
    // waypoint; true when it turned home.
    bool HomeWhenDisarmed();
    // An AI flight whose route still leads to a bombing target with
    // members left: it flies on to it and seeks no air fight on the way
    // (being hit still makes the attacker its opposition).
    bool PressesOn() const;
    // spentType: the enemy's weapon (0 for the leg's air defences).
    void ApplyLosses(int count, uint16_t spentType = 0);
    float LargestConfigSum() const { return largestSum_; }
    float LargestBaseCoefficient() const { return largestBase_; }
    // Aircraft lost in dogfights and to air defences (BOARDDEATHS).
    static int s_dogfightDeaths;
    static int s_airDefenceDeaths;

    // ---- what the flight keeps
    uint8_t StartMode() const { return startMode_; }
    void SetStartMode(uint8_t mode) { startMode_ = mode; }
    int32_t StartTime() const { return startTime_; }
    int32_t SecondTime() const { return secondTime_; }
    uint8_t FlightFlags() const { return flightFlags_; }
    void SetFlightFlags(uint8_t flags) { flightFlags_ = flags; }
    bool HasOppositionContact() const { return (flightFlags_ & kOppositionContact) != 0; }
    const WOID& TargetId() const { return targetId_; }
    Squadron* SquadronRecord() const { return squadron_; }
    Flight* Opposition() const { return opposition_; }
    bool WingmenCoupled() const { return wingmenCoupled_; }
    float ReactionRange() const { return reactionRange_; }
    float NextSearchTime() const { return nextSearchTime_; }
    float SearchInterval() const { return searchInterval_; }
    float LastUpdateTime() const { return lastUpdateTime_; }
    float SkillFactor() const { return skillFactor_; }
    // Level 0-5 of the members' skill; another level leaves it unchanged.
    void SetSkillFactor(int level);
    float LoFiTime() const { return lofiTime_; }
    const Vectort<Fint>& LoFiVelocity() const { return lofiVelocity_; }
    bool NewFormation() const { return newFormation_ != 0; }
    bool TargetViewActive() const { return targetViewActive_; }
    bool TargetsPresent() const { return targetsPresent_; }
    FilteredView& TargetView() { return targetView_; }
    FlightSensor& Sensor() { return *sensor_; }
    void SetSensor(std::unique_ptr<FlightSensor> sensor);
    // The leg speed of the previous waypoint, units per second (at least
    // the minimum leg speed).
    float LegSpeed() const;

    // The theatre the flights find their bases in; set while a mission is
    // built.
    static void SetTheatre(MissionTheatre* theatre) { s_theatre = theatre; }
    static MissionTheatre* CurrentTheatre() { return s_theatre; }
    // The bases of a mission flown in the campaign's theatre (none of its
    // own); the theatre's are used when it has them.
    static void SetBases(MissionTheatre* bases) { s_bases = bases; }

    // Test hooks: the mission's fields a test sets up without an element.
    void SetMissionType(int32_t type) { missionType_ = type; }
    void SetTargetId(const WOID& id) { targetId_ = id; }
    void SetSquadron(Squadron* squadron) { squadron_ = squadron; }
    void SetWingmenCoupled(bool coupled) { wingmenCoupled_ = coupled; }

private:
    // Logs the flight's engagement of an opponent group, once until it
    // engages another.
    void LogEngagement(const WOGroup& opponent, const char* tail);
    // Tells the member's own controller (AI pilot or the player) its state.
    void CommandMember(int index, int32_t state);
    // The AI and the player flight's part of HiFiUpdate.
    void AIFlightLogic();
    void PlayerFlightLogic();
    bool LocalLeadOrPlayer() const;
    // The member whose position counts as the flight's (a player flight's
    // own player aircraft).
    WorldObject* ReferenceMember() const;
    void ConfigureSensorForState();
    void SetTargetView(bool active);
    void SetSearchInterval(int radarUsage);
    void MemberInit(int index, FlightMemberInit& init, const AirTaskingOrderElement& element);
    // Orients every member along the horizontal direction.
    void TurnMembers(const Vectort<float>& direction);
    void PlaceMember(WorldObject* member, const WOPosition& at, const Vectort<float>& direction, float speed);
    void WarnZeroSpeed() const;

    int32_t missionType_ = 0;
    Squadron* squadron_ = nullptr;  // not owned
    uint8_t startMode_ = kParked;
    uint8_t flightFlags_ = 0;
    WOID targetId_;
    int32_t elementValue_ = 0;
    int32_t startTime_ = 0;
    int32_t secondTime_ = 0;
    uint8_t completionCount_ = 0;
    // The waypoint whose attack the pilots have flown at high activity: the
    // flight heads on to it without starting the attack again.
    int attackFlownAt_ = -1;
    uint8_t targetCursor_ = 0;
    int32_t state_ = STATE_DOGFIGHT;
    int32_t savedState_ = STATE_DOGFIGHT;
    Flight* opposition_ = nullptr;  // not owned
    WOID loggedOpponent_;  // of the last engagement logged
    bool wingmenCoupled_ = false;
    bool targetViewActive_ = false;
    bool targetsPresent_ = false;
    float reactionRange_ = 0.0f;
    float nextSearchTime_ = 0.0f;
    float lastUpdateTime_ = 0.0f;
    float searchInterval_ = 32000.0f;
    std::unique_ptr<FlightSensor> sensor_;
    float lofiTime_ = 0.0f;
    float skillFactor_ = 1.0f;
    Vectort<Fint> lofiVelocity_;
    uint8_t newFormation_ = 1;
    float configSums_[kConfigValues] = {};
    float baseCoefficients_[kConfigValues] = {};
    float largestSum_ = 0.0f;
    float largestBase_ = 0.0f;
    uint8_t itemCounters_[kConfigItems] = {};
    // The weapon type the last bombing run released, its kills' weapon.
    uint16_t spentType_ = 0;
    FilteredView targetView_;
    class Formation formation_;
    uint8_t formationType_ = 255;
    float lastDistance_ = 0.0f;

    // Not in the element: what members were commanded, the requester, the
    // member records kept per member, the zero-speed warning.
    int32_t memberStates_[kMaxMembers] = {};
    WOID secondId_;
    std::vector<std::unique_ptr<FlightMemberInit>> memberInits_;
    mutable bool warnedZeroSpeed_ = false;

    static MissionTheatre* s_theatre;
    static MissionTheatre* s_bases;
};
