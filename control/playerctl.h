// The controller of the player's own aircraft. First form: the process-wide
// pointer that the key actions, the cockpit and the views reach it through,
// the flags the request dispatcher reads, and the key-action operations,
// each of which answers 0 and changes nothing until the aircraft's systems
// exist.
#pragma once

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

// The damage of the player aircraft's systems. First form: no damage
// table is loaded, so every system is intact.
class PlayerDamage {
public:
    static constexpr int kRadio = 28;
    // The damage of a system in percent: 0 intact, 100 or more destroyed.
    int SystemPercent(int system) const {
        (void)system;
        return 0;
    }
};

class PlayerControl {
public:
    static constexpr float kStartCom1Frequency = 225.0f;

    // At most one exists; it is the current controller while it lives.
    PlayerControl();
    ~PlayerControl();
    PlayerControl(const PlayerControl&) = delete;
    PlayerControl& operator=(const PlayerControl&) = delete;

    // While false the request dispatcher ignores every key action.
    bool AcceptKeyActions() const { return acceptKeyActions_; }
    void SetAcceptKeyActions(bool accept) { acceptKeyActions_ = accept; }

    PlayerDamage& Damage() { return damage_; }
    const PlayerDamage& Damage() const { return damage_; }
    // The first radio's frequency: a positive channel of the radio.
    float Com1Frequency() const { return com1Frequency_; }

#define VEX_KEY_ACTION_FIRST_FORM(name) \
    int name(int value) {               \
        (void)value;                    \
        return 0;                       \
    }
    VEX_PLAYER_KEY_ACTIONS(VEX_KEY_ACTION_FIRST_FORM)
#undef VEX_KEY_ACTION_FIRST_FORM

private:
    bool acceptKeyActions_ = true;
    PlayerDamage damage_;
    float com1Frequency_ = kStartCom1Frequency;
};

// The player's controller while a flight runs; null outside one.
inline PlayerControl* g_PlayerControl = nullptr;

// The debug fly mode (simple kinematics in place of the flight model):
// toggled by the shell's debug key, cleared when the controller makes its
// flight model.
inline bool g_DebugFlyMode = false;

inline PlayerControl::PlayerControl() { g_PlayerControl = this; }

inline PlayerControl::~PlayerControl() {
    if (g_PlayerControl == this) g_PlayerControl = nullptr;
}
