// The view manager: the player's view keys turned into camera requests. It
// keeps the current and the previous command (so a repeated key can go
// back), re-runs the current outside view when the player zooms or turns
// it, and every frame keeps the special views alive: a view waiting for
// its target, target views losing their target, the fly-by and landing
// cameras and the padlock. It also sets up the death and ejection cameras.
#pragma once

#include <cstdint>

#include "shell/woref.h"
#include "shell/wopos.h"

class View;
class WorldObject;

// The view commands of the player's keys, each exported by the shell.
#define VEX_VIEW_COMMANDS(X)                                                                                    \
    X(ViewRot) X(ZoomIn) X(ZoomOut) X(MoveView) X(SnapView) X(VirtualCockpitToggle) X(FullScreenView)           \
    X(ChaseView) X(TargetChaseView) X(WeaponView) X(TacticalView) X(TargetView) X(FlyByView) X(DownView)        \
    X(SatelliteView) X(NormalView) X(CockpitViewToggle) X(PadlockView) X(IncomingMissileView) X(LandingView)    \
    X(CarrierPadlockView) X(ViewSwapToggle) X(NormPadlockToggle)

class ViewManager {
public:
    using Command = int (ViewManager::*)(int);
    enum PadlockKind : int32_t { kPadlockTarget = 0, kPadlockMissile = 1, kPadlockCarrier = 2 };

    // Made at simulation start, unless it exists, over the flight's camera
    // (the render manager; tests give their own); destroyed at its end.
    static void Create(View* camera = nullptr);
    static void Destroy();
    static ViewManager* Instance() { return s_instance; }

#define VEX_VIEW_COMMAND_DECLARATION(name) int name(int value);
    VEX_VIEW_COMMANDS(VEX_VIEW_COMMAND_DECLARATION)
#undef VEX_VIEW_COMMAND_DECLARATION

    // The command of an exported name ("ChaseView", or "ChaseView_" with
    // the trailing '_' cut); null for an unknown name or null.
    static Command FindCommand(const char* name);
    // Records the command (null name: none) with its argument as current;
    // false when the caller is to stop (toggle-back went to the previous
    // command instead).
    bool SetViewCommand(const char* name, int argument);

    // Every simulation frame, before rendering.
    void Update();
    // The view commands a list gives for this counted frame of the flight,
    // each with argument 0: "frame:Command" entries, comma-separated (the
    // VEXVIEWKEYS switch). Entries that do not parse or name no command are
    // skipped with a WARNING when the list is read.
    void RunScripted(const char* list, uint32_t frame);
    // Stage 0 from the eject key, 1 once the seat flies.
    void EjectionView(int stage);
    // An object exploded in full (explosion: its effect or wreck, null for
    // none). The local player's death raises the spirit and the camera
    // stays on it; otherwise a camera watching the object follows the
    // explosion.
    void DeathView(WorldObject* object, WorldObject* explosion);
    // Within range of the player's object (range 0: about 45,519 units);
    // true without a player.
    static bool InRange(const WOPosition& at, float range);

    // The no-panel flag: cockpit views without the flat panel.
    bool ViewToggle() const { return noPanel_; }
    float Distance() const { return distance_; }
    float ZoomStep() const { return zoomStep_; }
    const float* Angles() const { return angles_; }
    Command Current() const { return current_.command; }
    Command Previous() const { return previous_.command; }
    int CurrentArgument() const { return current_.argument; }
    bool CommandView() const { return commandView_; }
    bool VirtualCockpit() const { return virtualCockpit_; }
    bool Padlock() const { return padlock_; }
    int PadlockKind() const { return padlockKind_; }
    bool TargetViewUp() const { return targetView_; }
    bool Pending() const { return pending_; }
    bool FlyBy() const { return flyBy_; }
    bool Landing() const { return landing_; }
    bool ToggleBack() const { return toggleBack_; }

private:
    struct Recorded {
        Command command = nullptr;
        int argument = 0;
    };
    explicit ViewManager(View* camera);
    ~ViewManager();

    View& Camera() const;
    // The common request step: Reset, fill, SetView.
    void Request(int type, int kind, int mode);
    // False (and the view waits) while the target's model is not ready.
    bool TargetReady(WorldObject* target, Command retry);
    void HandBackPending();
    void PadlockStep();
    // Outside views shared by the selection and the refresh.
    void ChaseRequest();
    void SatelliteRequest();
    void DownRequest();

    View* camera_;
    float distance_ = 0.0f;
    float zoomStep_ = 0.0f;
    float angles_[3] = {};
    Recorded previous_;
    Recorded current_;
    bool noPanel_ = false;
    bool toggleBack_ = false;
    bool commandView_ = true;
    bool virtualCockpit_ = false;
    bool targetView_ = false;
    bool pending_ = false;
    bool flyBy_ = false;
    bool landing_ = false;
    Command pendingCommand_ = nullptr;
    WORef pendingObject_;
    float lastMoveTime_ = 0.0f;
    bool padlock_ = false;
    int32_t padlockKind_ = kPadlockTarget;
    WORef padlockObject_;
    // The scripted list whose entries were checked.
    const char* checkedList_ = nullptr;

    inline static ViewManager* s_instance = nullptr;
};

// The chase camera's debug counter: the shell's debug keys raise and lower
// it (never below 0); kept, no view reads it.
inline int32_t ChaseDebugCounter = 0;
