// The controller of the player's own aircraft. It turns the pilot's stick,
// throttle and switches into the player flight model's control record, runs
// that model every frame, answers the model's questions about the world (it
// is the model's owner), decides ground contact, landings on runways and
// carrier decks and catapult launches, and keeps the aircraft's avionics
// state for the cockpit and the key actions. Exactly one exists during a
// flight; everything reaches it through g_PlayerControl.
#pragma once

#include <cstdint>
#include <memory>

#include "control/controlo.h"
#include "control/dispense.h"
#include "flight/controls.h"
#include "flight/flightmodel.h"
#include "shell/matrix.h"
#include "shell/orient.h"
#include "shell/woref.h"
#include "shell/wopos.h"

class ATC;
class Flight;
class Ghost;
struct ObjectProperty;
class WOGroup;
class WOInit;
class WorldObject;

// Every key-action operation of the controller, one int argument each. The
// shell exports one function per name that forwards to the operation.
#define VEX_PLAYER_KEY_ACTIONS(X)                                                                                  \
    X(SetFlightStick) X(SetRudder) X(SetThrottle) X(ThrottleInc) X(AfterburnerToggle) X(SetFlapsPos)              \
    X(WeaponFire) X(TargetSelect) X(HUDCenterSelect) X(SetAutopilot) X(SetMasterArm) X(SetAirBrake)               \
    X(TailHookToggle) X(ChaffDispense) X(SetDumpFuel) X(ECMToggle) X(FlareDispense) X(ToggleLandingGear)          \
    X(IFFCheckTarget) X(JettExternStores) X(EngineToggle) X(AltimeterToggle) X(SetRadarAltimeter)                 \
    X(WaypointNext) X(WaypointPrev) X(TargetInfo) X(ActiveRadarToggle) X(PrepAutoShoot) X(Com1ChgChannel)         \
    X(SetAutoDispense) X(SetWheelBrake) X(Com1UHFToggle) X(UHFFreqAdjust) X(ArmWeapon) X(WeaponNext)              \
    X(WeaponPrev) X(WeaponModeToggle) X(SetHUDBrightness) X(SetHUDDeclutter) X(TargetDel) X(MFDNextMode)          \
    X(MFDPrevMode) X(MFDPongMode) X(MFDTacticalMode) X(MFDNext) X(SetCurrentMFD) X(NextTarget) X(RadarHorzFOV)    \
    X(RadarVertFOV) X(SlewRadar) X(SetHUDMode) X(HUDNextMode) X(HUDPrevMode) X(AOALimiterToggle)                  \
    X(HelmetHUDToggle) X(SoundCut) X(SetSpinRecoveryMode) X(MFDDesignateTarget) X(MFDBlackHot) X(MFDMoveCursor)   \
    X(MFDZoom) X(CatapultShot) X(CallTheBall) X(DesignateCCIP) X(DebugReset) X(DebugStop) X(DebugJoyToggle)       \
    X(DebugBoomBoom) X(DebugKillEm) X(DebugHitEm) X(ReplenishPlayerWeapons) X(SetPlayerLoadout)

// ==== damage of the aircraft's systems (weapons/damage/targeting/sound
//      block owner) ====
#include <functional>
#include <vector>

#include "control/pldamage.h"
#include "control/sensor.h"
// ==== end of the damage block ====

class PlayerControl : public ControlObject, public FlightModelOwner {
public:
    static constexpr float kStartCom1Frequency = 225.0f;
    static constexpr int kMinimumBingo = 1500;
    static constexpr int kMaximumBingo = 14400;
    static constexpr float kKeyboardStep = 0.08726646f;       // 5 degrees
    static constexpr float kDebugKeyboardStep = 0.017453292f;  // 1 degree
    static constexpr int kHUDBrightnessSteps = 13;
    static constexpr int kMFDs = 3;
    static constexpr int kMFDPages = 15;

    // Controller autopilot modes.
    enum Mode : int {
        kHeadingHold = 1,
        kAltitudeHold = 2,
        kAttitudeHold = 4,
        kCruisePower = 8,
        kApproachPower = 16,
        kCarrierLanding = 32,
        kMode64 = 64,
        kSteerToWaypoint = 128,
        kVOR = 256,
        kMode512 = 512,
    };

    // The panel switches, in the cockpit's order.
    enum Switch : int {
        kFuelDump,
        kApproachSteering,
        kRadarEmitting,
        kDatalinkPicture,
        kSecondRadio,
        kHUDDeclutter,
        kCom1UHF,
        kJammer,
        kAutoDispense,
        kHelmetDisplay,
        kSpinRecovery,
        kSpinRecoveryAuto,
        kLeftEngineFire,
        kRightEngineFire,
        kCatapultHold,
        kSwitches
    };

    // With no owner (a controller made for the key dispatcher alone) every
    // frame step does nothing.
    explicit PlayerControl(WorldObject* owner = nullptr, WOInit* init = nullptr);
    ~PlayerControl() override;

    // ---- the controller table
    void Think() override;
    void Move() override;
    WorldObject* CurrentTarget() override { return currentTarget_.Get(); }
    int ResetMotion(int arg) override;
    bool Destroyed(WorldObject* killer, WorldObject* weapon) override;
    void TransferFrame(const WOMatrixOrient* oldFrame, const WOMatrixOrient* newFrame, float heading, float pitch,
                       float roll) override;
    void FollowWaypoints() override {}
    void PreStartInitialize() override;
    void Detach() override;
    int Kind() const override { return kControlPlayer; }

    // ---- the flight model's owner
    float GroundHeight() override;
    float GroundHeightAt(const WOPosition& position) override;
    bool RunwayQuery(const WOPosition& position) override;
    bool DeckQuery(const WOPosition& position) override;
    bool CarrierState(WOPosition& position, float& heading, float& speed, WOPosition& deckPoint,
                      float& deckAngle) override;
    void CheckGroundContact(const WOPosition& position, float& lateralError, float& verticalError) override;
    void RaiseGear() override;
    void SetFlaps(int direction) override;
    void Crash() override;
    void MarkEvent() override { refitPending_ = true; }

    // ---- life cycle and ground state
    // Half the fuel, at least the minimum.
    static int BingoFor(int fuel) { return fuel / 2 < kMinimumBingo ? kMinimumBingo : fuel / 2; }
    void CreateFlightModel();
    KvFlightModel* Model() const { return model_.get(); }
    bool OnGround() const;
    void SetOnGround(bool on);
    void SetManeuverState(int state);
    int ManeuverStateValue() const { return maneuverState_; }
    // Ground or deck height (metres) under a position, and the traffic
    // control whose runway or deck the aircraft is over.
    ATC* GroundHeightUnder(const WOPosition& position, float& height);
    void SetGear(bool down, bool updateModel);
    // The carrier of the owner's traffic control; null for an airfield.
    WorldObject* LandingPlatform() const;
    // The weapon the player launched last, while it flies.
    WorldObject* LastWeapon() const { return lastWeapon_.Get(); }

    // ---- think and move
    void PollAxes(int now);
    void GroundCheck();
    bool LandingAttitudeOk(bool& hard, ATC* atc);
    void SafeGroundReset(WOPosition& position, Fint contactHeight);
    void MonitorCarrierApproach(int now);
    void SetCatapultHold(bool hold);
    void Launched();
    void Landed(int wire = 0);  // wire > 0: a trap on that wire
    void ResumeRoute();
    void RouteChanged();
    void UpdateApproachInputs();
    void SyncAutopilotModes();
    void CheckRearmAtBase(const WOPosition& position);

    // ---- key actions (each answers 0)
#define VEX_KEY_ACTION_DECLARE(name) int name(int value);
    VEX_PLAYER_KEY_ACTIONS(VEX_KEY_ACTION_DECLARE)
#undef VEX_KEY_ACTION_DECLARE
    // Cockpit buttons.
    void AdjustBingoFuel(bool up);
    void SetRadarElevation(int degrees);
    void SetRadarRange(int range);
    void SetMFDPage(int page);
    void NextRadarPage();
    void PrevRadarPage();
    void ShowRadarTrackPage();
    void InitMFDPages(bool onGround);
    bool CanEngageACLS() const;

    // ---- what the request dispatcher, the chat line and the cockpit read
    bool AcceptKeyActions() const { return acceptKeyActions_; }
    void SetAcceptKeyActions(bool accept) { acceptKeyActions_ = accept; }
    PlayerDamage& Damage() { return damage_; }
    const PlayerDamage& Damage() const { return damage_; }
    float Com1Frequency() const { return com1Frequency_; }
    ControlInput& PilotInput() { return input_; }
    const ControlInput& PilotInput() const { return input_; }
    AutoPilotInput& AutopilotInput() { return autopilot_; }
    int ControllerModes() const { return modes_; }
    bool SwitchOn(int which) const { return which >= 0 && which < kSwitches && switches_[which]; }
    int Fuel() const { return fuel_; }
    int BingoFuel() const { return bingoFuel_; }
    int AltimeterMode() const { return altimeterMode_; }
    int SteeringChoice() const { return steeringChoice_; }
    int RadarAzimuth() const { return radarAzimuth_; }
    int RadarBars() const { return radarBars_; }
    int RadarElevation() const { return radarElevation_; }
    int RadarRange() const { return radarRange_; }
    const WOMatrixOrient& Frame() const { return frame_; }
    int WeaponMode() const { return weaponMode_; }
    int HUDMode() const { return hudMode_; }
    int LastRadarPage() const { return lastRadarPage_; }
    int HUDBrightness() const { return hudBrightness_; }
    int ChaffCount() const { return chaffCount_; }
    // The countermeasure programmer; null before the controller's set-up.
    ChaffFlareDispenser* Dispenser() { return dispenser_.get(); }
    // One step of the dispenser's program while a decoyed threat is close
    // (each Think while automatic dispensing is on).
    void RunAutoDispense(int now);
    // One decoy of the chaff (else flare) station released, its sound
    // played when asked, and unless ammunition is unlimited its store and
    // count spent.
    void DispenseDecoy(bool chaff, bool sound);
    int FlareCount() const { return flareCount_; }
    int NavigationBase() const { return navigationBase_; }
    void SetNavigationBase(int base) { navigationBase_ = base; }
    Fint HeightAboveGround() const { return heightAboveGround_; }
    bool OnDeck() const { return onDeck_; }
    // How the last flight of the aircraft ended: -1 not landed since its
    // start or take-off, 0 landed, else the wire of the trap.
    int LandingWire() const { return landingWire_; }
    bool MasterArm() const { return masterArm_; }
    int ArmingState() const { return armingState_; }
    int TargetPosition() const { return targetPosition_; }
    int CurrentMFD() const { return currentMFD_; }
    int MFDPage(int display) const { return display >= 0 && display < kMFDs ? mfdPage_[display] : 0; }
    bool RadarPageShown() const { return radarPageShown_; }
    bool StoresPageShown() const { return storesPageShown_; }
    float KeyboardStep() const { return keyboardStep_; }
    float DebugRate(int index) const { return index >= 0 && index < 6 ? debugRates_[index] : 0.0f; }
    WorldObject* Owner() const { return owner_; }
    // What the other machines believe of the aircraft; null outside a
    // network game.
    const Ghost* NetGhost() const { return ghost_.get(); }

    // ==== weapons, damage, targeting and sound members (their owner adds
    //      and defines them here) ====
    // A model made elsewhere (tests, tools) becomes the aircraft's.
    void UseFlightModel(std::unique_ptr<KvFlightModel> model);
    // Weapons and stores (plweapon.cpp).
    void FireWeapons(int now);
    bool CanLaunch(int station);
    void JettisonStation(int hardpoint);
    // Without a pod left, the displays showing its page show page 10.
    void DropPodPages();
    // Tells the model the drag and weight of every store carried.
    void SetUpStores();
    // A store of kind 0x40 (the pod of display page 2) or 0x80 (a
    // designator) is carried on a hardpoint.
    bool CarriesPodStore() const { return HasStoreKind(0x40); }
    bool HasStoreKind(int subcategoryMask) const;
    // The stores record of round of store for the model: what it adds
    // (sign 1) or takes away (sign -1).
    WEAPON StoresRecord(int store, int round, float sign) const;
    // The share of the external tanks' capacity still filled at fuel (0
    // without tanks).
    static float JettisonShare(int fuel, int tankCapacity);
    // Whether the load factor lets a store of the kind go: bombs 0.5-5 g,
    // missiles 0-8 g, anything else unless its station is damaged.
    enum StoreKind : int { kOtherStore, kBomb, kMissile };
    static bool LoadFactorAllows(StoreKind kind, float g, bool stationDamaged);
    // The gun's burst: rounds fired one by one through fire while rounds
    // are left, going on while fewer than a fresh draw of 1-4 have gone;
    // unlimited ammunition keeps the rounds. The rounds fired.
    static int GunBurst(int& rounds, bool unlimited, const std::function<void()>& fire);
    // Damage (plweapon.cpp).
    int EvaluateDamage(WorldObject* striker, int points, int hitPoints, int percent, int state) override;
    void RollEngineFires();
    // Choosing the store (plweapon.cpp): whether it engages a probe of the
    // weapon mode (forward: the second mask list, else the first), the HUD
    // mode a store gives (mode: what it leaves), a chosen station's arming,
    // target and HUD mode.
    bool StoreFitsMode(const ObjectProperty& store, bool forward) const;
    // The store's mask list of the pass (0 first, 1 second) engages the
    // target; a store without a second list answers by its first.
    static bool StoreEngages(const ObjectProperty& store, const WOFlags& target, int pass);
    static int HUDModeForStore(const ObjectProperty* store, int mode);
    void StationChosen(int station);
    // Empties the target list and lets go of the current target.
    void ReleaseTarget();
    static constexpr int kFriendlyTone = 244;
    // Targeting and threats (pltarget.cpp).
    // The object becomes the current target at the front of the list (or
    // where it stands in it) when the selected store can engage it.
    void DesignateTarget(WorldObject* object) override;
    // A target-point marker at the position is designated.
    void DesignateAt(const WOPosition& position);
    // The radar's picture, every five seconds and after a range change: the
    // air and ground passes fill the contacts, the target list keeps what
    // is still seen.
    void RadarScan();
    // The contacts view (air and ground, in scan order) and the air
    // contacts; entries that died since the scan read null.
    int ContactCount() const { return static_cast<int>(contacts_.size()); }
    WorldObject* Contact(int index) const;
    int AirContactCount() const { return static_cast<int>(airContacts_.size()); }
    WorldObject* AirContact(int index) const;
    // The groups of hostile ground sites seen (kept between scans) and the
    // other ground groups of the last scan; a group whose members all died
    // reads null.
    int HostileGroupCount() const { return static_cast<int>(hostileGroups_.size()); }
    WOGroup* HostileGroup(int index) const;
    int OtherGroupCount() const { return static_cast<int>(otherGroups_.size()); }
    WOGroup* OtherGroup(int index) const;
    // The target list's entry (null past its end or once it died).
    WorldObject* TargetAt(int index) const;
    int TargetsKept() const { return targetsKept_; }
    WorldObject* CurrentTargetObject() const { return currentTarget_.Get(); }
    // Threats (plthreat.cpp): what the warning receiver hears goes into
    // the three radar-warning lists and starts the threat tones.
    void DetectedBy(WorldObject* detector, int level) override;
    // The first member of the emitting group illuminates the aircraft.
    void RadarSignal(WOGroup* signal) override;
    void TrackIncomingWeapons();
    void ExpireThreats(int now);
    // A STATUS line whenever the lists' sizes change.
    void ReportThreats(int now);
    enum ThreatList : int { kSearchList, kTrackList, kLaunchList, kThreatLists };
    int ThreatCount(int list) const {
        return list >= 0 && list < kThreatLists ? static_cast<int>(threats_[list].size()) : 0;
    }
    // Null past the list's end or once the object died.
    WorldObject* Threat(int list, int index) const;
    void ClearTargets();
    // The cosine between the nose and the direction to the object, both
    // level.
    float AspectScore(const WorldObject* object) const;
    // PrepAutoShoot's score of a contact at distance (whole units) and
    // aspect.
    static float AutoShootScore(float distance, float aspect);
    // The target list the pilot steps through (front first).
    void SetTargetList(WorldObject* const* objects, int count);
    int TargetListCount() const { return static_cast<int>(targetList_.size()); }
    int TargetIndex() const { return targetIndex_; }
    void SetCurrentTarget(WorldObject* object);
    // Voice warnings, radio and mission status (plvoice.cpp).
    void CheckMissionStatus();
    int MissionStatus() const { return missionStatus_; }
    // The radio: texts and calls that reach the player.
    void ReceiveRadioText(WorldObject* speaker, const char* text, float channel) override;
    void ReceiveRadioCall(WorldObject* speaker, int messageId, float channel) override;
    // A weapon of the player hit: a dead target leaves the lists, and a
    // wingman calls the hit or the kill.
    void WeaponLockedOn(WorldObject* weapon, WorldObject* target) override;
    // The voice warning of a weapon homing on the aircraft.
    void MissileWarning(int now);
    void VoiceWarnings(int now);
    // What the warnings look at, gathered once a pass.
    struct WarningInputs {
        Fint heightAboveGround;     // of the aircraft
        float verticalSpeed = 0.0f;  // feet per second, up
        bool lsoEngaged = false;     // the landing-signal officer watches the approach
        bool engineFire[2] = {};
        int fuel = 0;
        int bingo = 0;
        float knots = 0.0f;
        bool onDeck = false;
        bool gearDown = false;
    };
    void VoiceWarnings(int now, const WarningInputs& in);
    // Seconds to the ground at the vertical speed; 0 when not descending.
    static float TimeToGround(Fint heightAboveGround, float verticalSpeed);
    enum Warning : int {
        kWarnGround, kWarnSink, kWarnFire1, kWarnFire2, kWarnFuelLow, kWarnBingo, kWarnSlow, kWarnSlowLow,
        kWarnLow, kWarnings
    };
    // The missile warning keeps its hold time after the nine above.
    static constexpr int kWarnMissile = kWarnings;
    int WarningCount(int warning) const { return warning >= 0 && warning < 11 ? warningCounts_[warning] : 0; }
    // Sounds (plsound.cpp).
    void InitSounds();
    void UpdateSounds();
    // The engine loop's pitch by the RPM, and its spool-down once both
    // engines are off and have run down.
    void EngineSoundPitch(float rpm, bool switchOn);
    void StopSounds();
    void FlapSound();
    // A one-shot sound of the aircraft (key of the player's sound list).
    void PlayOneShot(int key);
    void PlayCockpitSound(int key) { PlayOneShot(key); }
    void PlayEjectSound() { PlayOneShot(kEjectSound); }
    // The sound of a loop slot (0 for none); setting a slot to the key it
    // holds changes nothing.
    enum SoundSlot : int {
        kPaddleSlot, kGroundLaunchSlot, kAirLaunchSlot, kGroundSearchSlot, kAirSearchSlot, kGroundLockSlot,
        kAirLockSlot, kEngineSlot, kSpareSlot1, kGunSlot, kGearSlot, kSpareSlot2, kLockToneSlot,
        kSecondLockSlot, kAfterburnerSlot, kOverspeedSlot, kFlapsSlot, kSoundSlots
    };
    int SlotKey(int slot) const { return slot >= 0 && slot < kSoundSlots ? soundSlots_[slot] : 0; }
    // The gun's trigger as WeaponFire leaves it for the next Move.
    void SetGunTrigger(bool pulled) { gunTrigger_ = pulled; }
    void SetSlot(int slot, int key);
    static constexpr int kEjectSound = 212;
    static constexpr int kLockToneKey = 257, kSecondLockKey = 250;
    static constexpr int kStallTone = 255;
    // The stall tone's pitch for an angle of attack in whole degrees.
    static int StallPitch(int degrees);
    // The engine loop's pitch for the faster engine's RPM (percent).
    static int EnginePitch(float rpm);
    // The lock tone for a target at cosine c off the nose and a seeker of
    // cosine s: rising from 17050 at the seeker's edge to 22050 on the
    // nose; silent outside the seeker.
    static void LockTone(float c, float s, int& pitch, float& volume);
    bool soundCut_ = false;  // SoundCut toggles it
    // The six threat-tone times (ms): air search, lock, launch; ground.
    int threatToneTime_[6] = {};

private:
    // A group held by one of its living members, so a deleted group is
    // never reached: the entry reads null once none of them lives.
    struct GroupRef {
        mutable WORef member;
        WOGroup* Get() const;
    };
    static bool AddGroup(std::vector<GroupRef>& list, WOGroup* group);
    static bool HasContact(const std::vector<WORef>& list, const WorldObject* object);
    static void AddContact(std::vector<WORef>& list, WorldObject* object);
    struct ThreatEntry {
        WORef object;
        int expiry = 0;
    };
    std::vector<ThreatEntry> threats_[kThreatLists];
    int loggedThreats_[kThreatLists] = {};
    // Whether the warning receiver passes this event on.
    bool ReceiverHears() const;
    void AddThreat(int list, WorldObject* object, int expiry);
    // The groups and contacts views take the source of a threat.
    void NoteThreatSource(WorldObject* source);
    // Whether the source's first sensor reaches within 100 miles of the
    // aircraft, scaled by how visible the flight is.
    bool WithinToneRange(const WorldObject& source) const;
    // Whether the radar's system lets it emit this scan.
    bool RadarWorks() const;
    std::vector<WORef> targetList_;
    std::vector<WORef> contacts_;
    std::vector<WORef> airContacts_;
    std::vector<GroupRef> hostileGroups_;
    std::vector<GroupRef> otherGroups_;
    Sensor radarSensor_;
    int loggedContacts_ = 0, loggedAirContacts_ = 0;
    int soundSlots_[kSoundSlots] = {};
    int previousGearState_ = 0;
    bool engineOnSound_ = false;
    // The engine loop's spool-down: its end (game seconds, 0 none) and the
    // pitch it falls from.
    float spoolDownEnd_ = 0.0f;
    int spoolDownPitch_ = 0;
    bool engineStartPlaying_ = false;
    // The gun: the loop follows the start's end and runs while its slot
    // holds it, then the run-out plays.
    bool gunLoopRunning_ = false;
    static void GunStartEnded(void* user);
    static bool GunLoopStatus(int key, void* user);
    // The lock tone's pitch and volume at every frame while its slot holds it.
    static bool LockToneStatus(int key, void* user);

public:
    // ==== end of the weapons, damage, targeting and sound block ====

private:
    // Current time in simulation milliseconds.
    static int Now();
    Flight* PlayerFlight() const;
    WOGroup* OwnerGroup() const;
    // The ground or air start of a new model or a refit.
    void StartState(bool refit);
    bool AnyEngineOn() const { return input_.LeftEngineEngaged() || input_.RightEngineEngaged(); }
    void DebugFly(float dt, Vectort<float>& position, Mat3x3& orientation);
    void CrashOrReset(WOPosition& position, Fint contactHeight);
    void GiveGrade(int grade, int wire);
    void SayWaveOff();
    void ChatText(const char* sender, int textId, int number = -1);
    void CheckBoundary(const WOPosition& position, int now);
    bool StepMFDPage(int step);
    // The fuel the aircraft's loadout gives it.
    int LoadoutFuel() const;
    // Every store's drag and weight to the model (sign 1) or out of it (-1).
    void StoresToModel(float sign, bool warn);
    // The load's current station after a refill and the flight's external
    // stores item.
    void AfterLoadChange();

    WorldObject* owner_ = nullptr;
    PlayerDamage damage_;
    std::unique_ptr<KvFlightModel> model_;
    std::unique_ptr<Ghost> ghost_;
    float groundHeight_ = 0.0f;

    // Weapons and targets (the weapons block keeps the rest).
    WORef lastWeapon_;
    bool gunTrigger_ = false;
    bool fireRequest_ = false;
    int otherModeStation_ = 5;
    bool masterArm_ = false;
    int armingStart_ = 0;
    int armingReady_ = 0;
    int armingState_ = 0;
    int16_t targetIndex_ = 0;
    WORef currentTarget_;
    int targetsKept_ = 0;
    int targetCapacity_ = 0;
    int targetPosition_ = 0;

    bool missionMessages_ = false;
    int missionStatus_ = 0;
    int spinTimer_ = 0;
    int warningClock_ = 0;
    int warningHold_[11] = {};
    int stallToneTime_ = 0;
    int approachCheckTime_ = 0;
    int radarScanTime_ = 0;
    int reloadTime_ = 0;
    int randomFailureTime_ = 0;
    int warningCounts_[11] = {};

    bool stickPresent_ = false;
    bool throttleAxis_ = false;
    bool rudderAxis_ = false;
    bool acceptKeyActions_ = true;
    float debugRates_[6] = {};  // X, Y, Z rates; three speeds along the rows
    float keyboardStep_ = kKeyboardStep;
    ControlInput input_;
    AutoPilotInput autopilot_;
    int modes_ = 0;
    int lastMoveTime_ = 0;
    int maneuverState_ = 20;
    bool switches_[kSwitches] = {};
    int lastVoiceVariant_ = 0;
    Vectort<Fint> catapultPoint_;
    bool refreshCatapultPoint_ = false;
    // Where it came to rest on the deck, in the deck's coordinates.
    Vectort<Fint> restPoint_;
    bool restingOnDeck_ = false;
    float launchHoldTime_ = 0.0f;
    // Shot off the catapult and not yet in the air: the launch is logged
    // at lift-off, with its airspeed.
    bool catapultShot_ = false;
    float airspeedInTheAir_ = 0.0f;  // knots, the last seen in the air
    int fuel_ = 0;
    int bingoFuel_ = kMinimumBingo;
    int altimeterMode_ = 0;
    int steeringChoice_ = 0;
    int radarAzimuth_ = 140;
    int radarBars_ = 6;
    int radarElevation_ = 0;
    int radarRange_ = 80;
    WOPosition framePosition_;
    WOMatrixOrient frame_{&framePosition_};
    bool radarPageShown_ = false;
    bool storesPageShown_ = false;
    int weaponMode_ = 0;
    int hudMode_ = 0;
    int lastRadarPage_ = 7;
    int hudBrightness_ = 0;
    float com1Frequency_ = kStartCom1Frequency;
    int chaffCount_ = 0;
    int flareCount_ = 0;
    int navigationBase_ = 0;
    Fint heightAboveGround_ = Fint::FromRaw(25600);
    Fint lowAltitude_ = Fint::FromRaw(25600);
    Fint previousHeightAboveGround_;
    bool onDeck_ = false;
    int landingWire_ = -1;
    std::unique_ptr<ChaffFlareDispenser> dispenser_;
    bool refitPending_ = false;
    bool rearmPending_ = false;

    // The cockpit's displays.
    int currentMFD_ = 0;
    int mfdPage_[kMFDs] = {0, 9, 3};
    int rememberedPage_[2] = {};
};

// The player's controller while a flight runs; null outside one.
inline PlayerControl* g_PlayerControl = nullptr;
// The model the player's controller made; null while none exists.
inline KvFlightModel* g_PlayerFlightModel = nullptr;
// Cleared while the aircraft is outside the campaign boundary: the stick
// does not reach the model then.
inline bool g_PlayerHasControl = false;

// The debug fly mode (simple kinematics in place of the flight model):
// toggled by the shell's debug key, cleared when the controller makes its
// flight model.
inline bool g_DebugFlyMode = false;


extern "C" ControlObject* Create_PlayerVornControl(uint16_t type, int* sizeOut, void* memory, WorldObject* owner,
                                                   WOInit* init);
