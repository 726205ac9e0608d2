// The object manager: owner of a mission's world. It builds the groups from
// the campaign's mission, runs the per-frame passes (flight starts, the
// activity map, updates, the end-of-frame resolution), answers look-ups by
// id and tears the mission down. Kills and group removals asked for while
// groups are updated wait for EndFrame, so no member list changes under a
// walk.
#pragma once

#include <cstdint>
#include <memory>

#include "shell/blocklist.h"
#include "shell/matrix.h"
#include "shell/woid.h"
#include "shell/woref.h"
#include "shell/wopos.h"
#include "world/gridmgr.h"
#include "world/wodview.h"

class ATC;
class ControlObject;
struct DestructionRecord;
class Flight;
class MissionTheatre;
class TheatreDesc;
class TheatreMan;
class WOD;
class WOGroup;
class WorldObject;

// Watches the end-of-frame steps and group deaths as they run (tests and
// debugging): "collide" per collision pair, "kills", "kill" per victim
// processed, "removal" per group, "revivals", "revived" per object back in
// play, "verify", and "destroyed" with the members the group still had
// when its death was reported.
class ObjectManagerRecorder {
public:
    virtual ~ObjectManagerRecorder() = default;
    virtual void Record(const char* step, const void* subject, int value) = 0;
    // A loss as it goes to the campaign.
    virtual void Destruction(const DestructionRecord& record) { (void)record; }
};

class ObjectManager {
public:
    static constexpr int kSides = 8;
    static constexpr int kMaxPlayers = 8;  // player objects the activity map follows
    static constexpr int kNearRadius = 2;  // cells at level 3 around a player
    static constexpr int kFarRadius = 12;  // cells at level 2
    static constexpr int kDefaultMapCells = 256;

    // Registers the three views with the database (the program's when none
    // is given).
    explicit ObjectManager(WOD* database = nullptr);
    ~ObjectManager();
    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;

    // ---- life of a mission
    // theatre: the campaign's (its generated mission) or the test mission's.
    void CreateMissionObjects(WOD* database, TheatreMan* theatre);
    // Every group and object of the mission is gone when this returns.
    void DestroyMissionObjects();
    void StartSimulation();
    void SynchronizeGroups();
    void EndSimulationGroups();
    // The description the grid and the activity map take their size from;
    // null (the default) asks the campaign for the current one.
    void UseTheatreDesc(const TheatreDesc* theatre) { theatreOverride_ = theatre; }

    // ---- per-frame passes, in frame order
    void StartDueFlights();
    void UpdateActivity();
    void UpdateAll();
    void EndFrame();

    // ---- look-ups
    WorldObject* FindObject(const WOID& id) const;
    // Null for the null id, kind 0, a number beyond the list and, with a
    // warning, kinds 5-7 that arrive from messages and files.
    WOGroup* FindGroup(const WOID& id) const;
    // Ids the program made itself: kinds 5-7 end the program.
    WOGroup* FindOwnGroup(const WOID& id) const;
    // The object the player now is: the death-view camera, the ejection
    // object, then the aircraft; null (with a warning once per stretch
    // without one) when none is alive.
    WorldObject* Player() const;
    WorldObject* PlayerAircraft() const { return playerAircraft_.Get(); }
    ControlObject* PlayerController() const;
    WOGroup* PlayerFlight() const { return playerFlight_; }
    WorldObject* EjectionObject() const { return ejectionObject_.Get(); }
    void SetLocalPlayer(WorldObject* object);
    void ViewPositionChanged(const WOPosition& position) { (void)position; }
    const WOID& PlayerTargetId() const { return playerTargetId_; }
    // True while the mission built is the campaign's own (not the test
    // mission): the flight's reports go to the campaign.
    bool FliesCampaignMission() const { return campaignMission_; }
    // The group of the player's mission target: the campaign's when the
    // mission is built.
    void SetPlayerTargetId(const WOID& id) { playerTargetId_ = id; }

    // ---- group lists
    void AddGroup(WOGroup* group);
    void QueueGroupRemoval(WOGroup* group);
    void ProcessGroupRemovals();
    void RemoveGroup(WOGroup* group);
    // A group lost its last member.
    void GroupDestroyed(WOGroup* group);
    Flight* TakeWaitingFlight(int mission, int side, const ATC* control);
    // Start time of the first waiting flight; -1 when none waits.
    int32_t NextFlightStartTime() const;
    void AddCollisionPair(WorldObject* first, WorldObject* second, int32_t hits);

    // ---- kills and revivals
    // A kill by an object (weapon and aggressor may be null). False when
    // the victim is not alive or the kill is not allowed.
    // spentType: the type of a weapon released at low fidelity (no object
    // of it flies), named by the kill's log line.
    bool Kill(WorldObject* victim, WorldObject* weapon, WorldObject* aggressor, bool explode,
              uint16_t spentType = 0);
    // A kill credited to side (the opposing side of the victim's).
    // The log line names the cause: the type of a weapon spent at low
    // fidelity (spentType), else the cause's text (", to air defences");
    // with both, the weapon and the text.
    bool KillBySide(WorldObject* victim, int side, uint16_t spentType = 0, const char* cause = nullptr);
    // The player's mission target only falls to aircraft of the player's
    // flight or of flights on the same tasking.
    bool KillAllowed(WorldObject* victim, WorldObject* aggressor) const;
    // The queued kills, last in first out.
    void ProcessKills();
    bool ProcessKill(WorldObject* victim, WorldObject* weapon, WorldObject* aggressor, uint16_t spentType = 0);
    void ProcessBoardKill(WorldObject* victim, int side, uint16_t spentType = 0, const char* cause = nullptr);
    // A weapon's own death, reported to the other machines with byte.
    void DestroyWeapon(WorldObject* weapon, int byte);
    // Respawned players whose time has come rejoin their flights.
    void ProcessRevivals();
    int RevivalCount() const { return revivals_.Count(); }
    int QueuedKillCount() const { return killQueue_.Count(); }
    void ExplodeAndNotify(WorldObject* object, bool explode);

    // ---- explosions, wrecks and debris
    static constexpr uint16_t kDefaultExplosion = 34;  // what type 0xFFFF makes
    // The type's hit points; 1 for a type with none.
    static int HitPoints(const WorldObject& object);
    // Surface kinds of a position: 1 in the air, 2 over a resident terrain
    // page, 0 otherwise.
    static int SurfaceKind(const WOPosition& position);
    // Explosion effects and wreckage of type at position; type 0xFFFF is
    // the default explosion. With send the other machines make it too.
    void CreateExplosion(const WOPosition& position, uint16_t type, bool send);
    // The explosion of a destroyed object; with notify the other machines
    // are told.
    void Explode(WorldObject* object, bool notify);
    void ExplosionEffects(uint16_t type, const WOPosition& position);
    // The main wreck (returned; null when none) and, unless mainOnly, the
    // debris of a destroyed object of type. overkill is the damage over the
    // hit points in percent, or the shortfall when negative.
    WorldObject* CreateWreckage(uint16_t type, const Mat3x3& orientation, const WOPosition& position, bool mainOnly,
                                int overkill);
    // The camera of the death view, hidden, watching victim.
    WorldObject* CreateDeathViewObject(const WOPosition& position, const Mat3x3& orientation, WorldObject* victim);
    // The marker of a designated ground point; the previous one is deleted
    // at the end of the frame.
    WorldObject* CreateTargetPoint(const WOPosition& position, const Mat3x3& orientation, WorldObject* owner);
    WorldObject* DeathViewObject() const { return deathViewObject_.Get(); }
    WorldObject* TargetPoint() const { return targetPoint_.Get(); }
    void SetEjectionObject(WorldObject* object) { ejectionObject_.Set(object); }

    // ---- the activity map
    void BuildActivityMap();
    void ResetActivityMap();
    uint8_t ActivityLevelAt(const WOPosition& position) const;
    void SetLegionActivity();
    void MarkSquare(int cellX, int cellY, int radius, uint8_t level);
    int ActivityWidth() const { return mapWidth_; }
    int ActivityHeight() const { return mapHeight_; }
    bool HasActivityMap() const { return cells_ != nullptr; }

    // ---- what the rest of the world reads
    GridManager& Grid() { return grid_; }
    const GroupList& ActiveGroups() const { return activeGroups_; }
    const GroupList& ActiveFlights() const { return activeFlights_; }
    const GroupList& WaitingFlights() const { return waitingFlights_; }
    const GroupList& ReserveFlights() const { return reserveFlights_; }
    const GroupList& BattleGroups() const { return battleGroups_; }
    const GroupList& Legions() const { return legions_; }
    const GroupList& Clusters() const { return clusters_; }
    DeletionView& LooseObjects() { return looseObjects_; }
    DeletionView& Missiles() { return missiles_; }
    AllObjectsView& Players() { return players_; }
    bool Resolving() const { return resolving_; }
    void SetRecorder(ObjectManagerRecorder* recorder) { recorder_ = recorder; }

    // Files a group of the mission by id; used while the mission is built
    // (flights also join the waiting list, in start-time order).
    void FileMissionGroup(WOGroup* group);

private:
    struct KillRecord {
        WorldObject* victim = nullptr;
        WorldObject* weapon = nullptr;
        WorldObject* aggressor = nullptr;
        int side = 0;
        bool board = false;
        uint16_t spentType = 0;
        const char* cause = nullptr;  // static text
    };
    struct RevivalRecord {
        WORef object;
        int64_t due = 0;  // game time, ms
    };

    // The object the player now is, without the warning of Player.
    WorldObject* CurrentPlayer() const;
    static DestructionRecord Destruction(const WorldObject* victim);
    void RecordDestruction(const DestructionRecord& record);

    // Outcomes of a player's death: 0 refused, 1 killed, 4 respawns.
    int LocalPlayerKilled(WorldObject* victim, WorldObject* weapon, WorldObject* aggressor);
    int NetworkPlayerKilled(WorldObject* victim, WorldObject* weapon, WorldObject* aggressor);

    struct CollisionPair {
        WorldObject* first = nullptr;
        WorldObject* second = nullptr;
        int32_t hits = 0;
    };

    GroupList* ByIdList(int kind, int side);
    const GroupList* ByIdList(int kind, int side) const;
    static int FlightSide(const WOID& id) { return id.SideIndependent() ? 4 : id.Side() & 7; }
    void StartFlight(Flight* flight);
    void ActivateFlight(Flight* flight);
    // Out of the active, waiting or reserve list, wherever it is.
    void TakeOutFlight(Flight* flight);
    void ReportFlightCount() const;
    void SortWaitingFlights();
    const TheatreDesc* CurrentTheatreDesc() const;
    void UpdateGroupActivity(WOGroup* group);
    // Frees the mission's groups and empties every list.
    void DeleteGroups();
    // Per side, the legions and then the battle groups of the by-id lists.
    template <class F>
    void ForEachLegionAndBattleGroup(F f) {
        for (int side = 0; side < kSides; ++side) {
            for (WOGroup* legion : legionsById_[side])
                if (legion) f(legion);
            for (WOGroup* group : battleGroupsById_[side])
                if (group) f(group);
        }
    }
    void Note(const char* step, const void* subject = nullptr, int value = 0) const {
        if (recorder_) recorder_->Record(step, subject, value);
    }

    WOD* database_;
    GroupList legionsById_[kSides];
    GroupList clustersById_;
    GroupList flightsById_[kSides];
    GroupList battleGroupsById_[kSides];
    GroupList clusters_;
    GroupList legions_;
    GroupList activeFlights_;
    GroupList battleGroups_;
    GroupList activeGroups_;
    GroupList waitingFlights_;
    GroupList reserveFlights_;
    GroupList removalQueue_;
    bool resolving_ = false;
    GridManager grid_;

    // The activity map.
    std::unique_ptr<uint8_t[]> cells_;
    int32_t mapWidth_ = kDefaultMapCells;
    int32_t mapHeight_ = kDefaultMapCells;
    int32_t lastCellX_[kMaxPlayers] = {};
    int32_t lastCellY_[kMaxPlayers] = {};
    int32_t nearRadius_ = kNearRadius;
    int32_t farRadius_ = kFarRadius;

    DeletionView looseObjects_;
    DeletionView missiles_;
    AllObjectsView players_;
    WORef playerAircraft_;
    WOGroup* playerFlight_ = nullptr;
    WORef ejectionObject_;
    WOID playerTargetId_;
    WORef deathViewObject_;
    WORef targetPoint_;
    BlockList<CollisionPair, 50> collisionPairs_;
    BlockList<KillRecord, 20> killQueue_;
    BlockList<RevivalRecord, 10> revivals_;

    const TheatreDesc* theatreOverride_ = nullptr;
    // The map the mission names, when the campaign has no description.
    const TheatreDesc* missionTheatreDesc_ = nullptr;
    ObjectManagerRecorder* recorder_ = nullptr;
    mutable bool warnedNoPlayer_ = false;
    // Debug switch WARPDEADOBJECTS, read when the manager is made: shot-down
    // aircraft are moved aside instead of destroyed and stay in play, dead
    // (no kill reaches them again); the loss is recorded all the same.
    bool warpDeadObjects_;
    bool missionBuilt_ = false;
    bool campaignMission_ = false;
    std::unique_ptr<MissionTheatre> campaignBases_;
};

// The program's object manager, made by the main window.
extern ObjectManager* g_ObjectManager;
