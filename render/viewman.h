// The view manager: the camera views of a flight. First form: its life
// cycle and the calls of the shell; with no world objects there is nothing
// to track, snap to or follow.
#pragma once

#include <cstdint>

class WorldObject;

// The view commands of the player's keys.
#define VEX_VIEW_COMMANDS(X)                                                                                    \
    X(ViewRot) X(ZoomIn) X(ZoomOut) X(MoveView) X(SnapView) X(VirtualCockpitToggle) X(FullScreenView)           \
    X(ChaseView) X(TargetChaseView) X(WeaponView) X(TacticalView) X(TargetView) X(FlyByView) X(DownView)        \
    X(SatelliteView) X(NormalView) X(CockpitViewToggle) X(PadlockView) X(IncomingMissileView) X(LandingView)    \
    X(CarrierPadlockView) X(ViewSwapToggle)

class ViewManager {
public:
    // Made at simulation start, unless it exists; destroyed at its end.
    static void Create() {
        if (!s_instance) s_instance = new ViewManager;
    }
    static void Destroy() {
        delete s_instance;
        s_instance = nullptr;
    }
    static ViewManager* Instance() { return s_instance; }

    void Update() {}
    void EjectionView(int stage) { (void)stage; }
    // An object exploded in full, leaving wreck (null for none). The local
    // player's death opens the death view: the pilot's keys go quiet and
    // the spirit rises from the place of death. No camera follows it yet.
    void ExplosionNotice(WorldObject* object, WorldObject* wreck);

    // One int argument each; the shell exports one function per name that
    // forwards to the command. First form: no camera to move, each answers 0.
#define VEX_VIEW_COMMAND_FIRST_FORM(name) \
    int name(int value) {                 \
        (void)value;                      \
        return 0;                         \
    }
    VEX_VIEW_COMMANDS(VEX_VIEW_COMMAND_FIRST_FORM)
#undef VEX_VIEW_COMMAND_FIRST_FORM

    // Set when the player switched to the outside views.
    bool ViewToggle() const { return viewToggle_; }

private:
    ViewManager() = default;
    inline static ViewManager* s_instance = nullptr;
    bool viewToggle_ = false;
};

// The chase camera's debug counter: the shell's debug keys raise and lower
// it (never below 0), the view code reads it.
inline int32_t ChaseDebugCounter = 0;
