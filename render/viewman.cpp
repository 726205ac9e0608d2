/*
 * Turns view commands and game events into camera requests, and keeps the tracking views going
 * from frame to frame. A command normally records itself through SetViewCommand, which clears the
 * mode flags, then resets the camera's request, fills in objects, angles in degrees and distances,
 * and passes it on with Request. Update reads those flags to follow a padlock, retry a view that
 * waited for its target's model, leave a target out of range, or move the fly-by and landing
 * cameras. Zoom and rotation change the shared distance_ and angles_ and rerun the recorded
 * command with argument 1.
 */
#include "render/viewman.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "control/playerctl.h"
#include "input/player.h"
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "cockpit/avionics.h"
#include "render/renderobj.h"
#include "render/rendman.h"
#include "shell/gameclock.h"
#include "shell/matrix.h"
#include "shell/propmgr.h"
#include "shell/simulator.h"
#include "shell/woflags.h"
#include "world/objman.h"
#include "world/weapon.h"
#include "world/wobject.h"

namespace {

// The request groups of the pilot's keys, which the death view switches off.
constexpr int kFirstPilotGroup = 2, kLastPilotGroup = 7;
constexpr float kToDegrees = 57.29577951f;
// Needed where a command writes the camera's workingAngles itself: those are radians, while
// requestedAngles and angles_ are degrees.
constexpr float kToRadians = 0.017453293f;
// The squared range of a target view, about 45,519 units.
constexpr double kTargetRangeSquared = 2071990016.0;
// The player's controller reports the landing phase in these state bits.
constexpr int kLandingPhase = 0x260;
// Panel look steps are at least this far apart in game time.
constexpr float kMoveInterval = 0.5f;
// In units, between camera and player. FlyByView sets its point about 1000 units along the
// player's first axis, so the player can pass it and get 1100 away before Update places the next
// one.
constexpr float kFlyByReach = 1100.0f;

// Set while SetViewCommand runs a command itself.
bool g_recordingViewCommand = false;

// Pairs a command's text name with its method, so that scripts and SetViewCommand can look it up.
struct NamedCommand {
    const char* name;
    ViewManager::Command command;
};
// Built from the VEX_VIEW_COMMANDS list, so the name and the method pointer come from the same
// token and cannot drift apart. The names carry no added underscore; FindCommand drops a trailing
// one from its input.
constexpr NamedCommand kViewCommands[] = {
#define VEX_VIEW_COMMAND_ENTRY(name) {#name, &ViewManager::name},
    VEX_VIEW_COMMANDS(VEX_VIEW_COMMAND_ENTRY)
#undef VEX_VIEW_COMMAND_ENTRY
};

WorldObject* ViewedPlayer() { return g_ObjectManager ? g_ObjectManager->Player() : nullptr; }
WorldObject* PlayersTarget() { return g_PlayerControl ? g_PlayerControl->CurrentTarget() : nullptr; }

// The largest extent of the object's property record, in units.
float ObjectSize(const WorldObject* object) {
    const ObjectProperty* property = object ? object->Property() : nullptr;
    if (!property) return 0.0f;
    // Extents are raw values with 256 to the unit: a largest extent of 7680 gives a size of 30.0.
    // Objects without a property record count as size 0, which also makes the distances derived
    // from them 0.
    int32_t largest = property->fullExtent[0];
    for (int32_t e : property->fullExtent) largest = e > largest ? e : largest;
    return float(largest) / 256.0f;
}

bool GroundOrPassive(const WorldObject* object) {
    return object->Flags().Within(WOFlags::kGroundForce | WOFlags::kPassive, 0xFF);
}

// A target view's distance: three sizes, six for ground forces and passive
// objects.
float TargetDistance(const WorldObject* target, bool doubled) {
    // For a size of 30 this gives 90 units, or 180 when doubling is asked for and the object is a
    // ground force or passive.
    return 3.0f * ObjectSize(target) * (doubled && GroundOrPassive(target) ? 2.0f : 1.0f);
}

// An object without a renderer has nothing to wait for.
bool ModelReady(const WorldObject* object) {
    RenderObject* r = object ? object->Renderer() : nullptr;
    return !r || r->ResourcesReady();
}

// Always shown (0) while a view waits for it, range-based (2) after.
void SetVisibility(WorldObject* object, int mode) {
    if (RenderObject* r = object ? object->Renderer() : nullptr) r->SetVisibilityMode(static_cast<uint8_t>(mode), true);
}

Mat3x3 OrientationOf(const WorldObject& object) {
    Mat3x3 m;
    object.GetOrientation(m);
    return m;
}

// The point at offsets along the object's first two axes, in whole units.
WOPosition Offset(const WOPosition& at, const Mat3x3& m, float along0, float along1) {
    auto raw = [&](int axis, int32_t base) {
        // Works per world axis in whole units, then rounds to raw 1/256 steps before adding to the
        // raw base. With an identity matrix, offsets of 1000 and 20 add 256000 to raw x and 5120
        // to raw y.
        const double units = double(m.m[0][axis]) * along0 + double(m.m[1][axis]) * along1;
        return base + static_cast<int32_t>(std::lround(units * 256.0));
    };
    return WOPosition::FromRaw(raw(0, at.x.Raw()), raw(1, at.y.Raw()), raw(2, at.z.Raw()));
}

// Degrees read back from the camera's radians, to a thousandth so that the
// panel steps compare exactly.
float Degrees(float radians) { return std::round(radians * kToDegrees * 1000.0f) / 1000.0f; }

// The start-up snaps are no change of view.
bool g_quietViews = false;

void Announce(const char* view, int argument) {
    if (g_quietViews) return;
    debug("STATUS: View: %s (%d) at %.1f s\n", view, argument, static_cast<double>(GameClock::GameSeconds()));
}

}  // namespace

void ViewManager::Create(View* camera) {
    // A second call while an instance exists changes nothing, and its camera argument is ignored.
    if (!s_instance) s_instance = new ViewManager(camera);
}

void ViewManager::Destroy() {
    delete s_instance;
    s_instance = nullptr;
}

ViewManager::ViewManager(View* camera) : camera_(camera) {
    g_quietViews = true;
    // The order matters: the look-up snap ends as the previous command and the forward cockpit as
    // the current one, which is the view the flight starts in.
    SnapView(1);
    SnapView(0);
    g_quietViews = false;
}

ViewManager::~ViewManager() {
    // Runs while the object references are still held, because it has to reach the pending
    // object's renderer to restore its visibility.
    HandBackPending();
    padlockObject_.Clear();
    // The world's objects go after the views: the camera lets go of them
    // now, so none outlives the flight.
    Camera().Release();
}

View& ViewManager::Camera() const {
    // Without a flight camera the requests go to one nobody draws.
    static View none;
    // An explicitly given camera wins over the render manager, which is itself usable as a View.
    // The lookup is repeated on every call, so a render manager that appears later is picked up.
    if (camera_) return *camera_;
    return g_RenderManager ? *g_RenderManager : none;
}

ViewManager::Command ViewManager::FindCommand(const char* name) {
    if (!name || !*name) return nullptr;
    size_t length = std::strlen(name);
    // One trailing underscore is ignored, so "SnapView_" and "SnapView" find the same entry.
    // Lengths are compared as well, which keeps a mere prefix from matching.
    if (name[length - 1] == '_') --length;
    for (const NamedCommand& c : kViewCommands)
        if (std::strlen(c.name) == length && std::strncmp(c.name, name, length) == 0) return c.command;
    return nullptr;
}

// Records a command as the current view and clears the mode flags; the caller sets its own flags
// afterwards. False means that the toggle has already brought the previous view back, so the
// caller must return without sending a request. virtualCockpit_ and noPanel_ are left as they are,
// since they carry over between views.
bool ViewManager::SetViewCommand(const char* name, int argument) {
    // A command run from the swap below calls back into here. It gets true, so it fills its
    // request, but the recorded history stays untouched.
    if (g_recordingViewCommand) return true;
    g_recordingViewCommand = true;
    padlock_ = commandView_ = targetView_ = pending_ = flyBy_ = landing_ = false;
    const Command f = FindCommand(name);
    // With swapping on, repeating a command returns to the one before it. After ChaseView 0 and
    // SnapView 0, a second SnapView 0 runs ChaseView 0 again. Both the command and its argument
    // must match, and an unnamed command (null) can't match.
    if (toggleBack_ && f && f == current_.command && argument == current_.argument) {
        current_ = previous_;
        if (current_.command) (this->*current_.command)(current_.argument);
        g_recordingViewCommand = false;
        return false;
    }
    previous_ = current_;
    // An unnamed view stores a null command here, which makes zoom and rotation skip their rerun
    // while it is current.
    current_ = {f, argument};
    g_recordingViewCommand = false;
    return true;
}

void ViewManager::Request(int type, int kind, int mode) { Camera().SetView(type, kind, mode); }

int ViewManager::NormalView(int) {
    // Cleared first because SnapView reads the flag to choose between the panel and the virtual
    // cockpit.
    virtualCockpit_ = false;
    return SnapView(0);
}

int ViewManager::SnapView(int direction) {
    if (!SetViewCommand("SnapView_", direction)) return 0;
    commandView_ = true;
    View& v = Camera();
    v.Reset();
    // Directions 1 and 2 are codes for looking straight up; other values are used directly as the
    // azimuth in degrees, so 90 asks for azimuth 90 at level elevation.
    const bool up = direction == 1 || direction == 2;
    v.requestedAngles[0] = 0.0f;
    v.requestedAngles[1] = up ? 90.0f : 0.0f;
    v.requestedAngles[2] = up ? 0.0f : float(direction);
    v.requestedObjects[0].Set(ViewedPlayer());
    v.requestedCount = 1;
    Request(View::kAttached, noPanel_, virtualCockpit_ ? View::kVirtualCockpit : View::kCockpit);
    Announce(up ? "look up" : "cockpit", direction);
    return 0;
}

int ViewManager::FullScreenView(int argument) {
    View& v = Camera();
    // A negative first angle marks the full-screen display, so the same command issued again leads
    // back to the forward cockpit. The test comes before SetViewCommand, so that SnapView does the
    // recording.
    if (v.appliedAngles[0] < 0.0f) return SnapView(0);
    if (!SetViewCommand("FullScreenView_", argument)) return 0;
    commandView_ = true;
    virtualCockpit_ = false;
    v.Reset();
    // The -1 in all three angles is a marker rather than a direction; MoveView and this method
    // test the camera's applied first angle for it.
    for (float& a : v.requestedAngles) a = -1.0f;
    v.requestedObjects[0].Set(ViewedPlayer());
    v.requestedCount = 1;
    Request(View::kAttached, noPanel_, View::kCockpit);
    Announce("full-screen display", argument);
    return 0;
}

// Moves the look direction one step from the angles the camera last applied, not from the last
// request. The virtual cockpit turns 2 degrees per call, while the panel jumps between fixed
// directions at a limited rate. Outside the cockpit views it does nothing.
int ViewManager::MoveView(int step) {
    // The environment is read once, on the first call. When the variable is set, the virtual
    // cockpit's elevation is not held between -15 and 90 degrees.
    static const bool noLimit = std::getenv("noviewlimit") != nullptr;
    if (!commandView_) return 0;
    if (!SetViewCommand(nullptr, step)) return 0;
    // SetViewCommand has just cleared the flag; without setting it again, the next step would be
    // refused at the top.
    commandView_ = true;
    View& v = Camera();
    float a0 = Degrees(v.appliedAngles[0]);
    float elevation = Degrees(v.appliedAngles[1]);
    float azimuth = Degrees(v.appliedAngles[2]);
    if (a0 < 0.0f) return SnapView(0);
    int mode = View::kCockpit;
    if (virtualCockpit_) {
        a0 = 0.0f;
        // Steps 2 to 5 are diagonals that change both angles: 3 goes up and raises the azimuth, 2
        // goes up and lowers it, 5 and 4 do the same downwards. Steps 1 and -1 change elevation
        // alone, 45 and -45 azimuth alone.
        if (step == 1 || step == 2 || step == 3) {
            elevation += 2.0f;
            if (!noLimit && elevation > 90.0f) elevation = 90.0f;
        }
        if (step == 4 || step == 5 || step == -1) {
            elevation -= 2.0f;
            if (!noLimit && elevation < -15.0f) elevation = -15.0f;
        }
        if (step == 3 || step == 5 || step == 45) {
            azimuth += 2.0f;
            if (azimuth > 360.0f) azimuth -= 360.0f;
        }
        if (step == 2 || step == 4 || step == -45) {
            azimuth -= 2.0f;
            if (azimuth < -360.0f) azimuth += 360.0f;
        }
        mode = View::kVirtualCockpit;
    } else {
        const float now = GameClock::GameSeconds();
        // Within half a second of the last panel step the angles stay as read, and the request
        // below just repeats the present direction.
        if (now - lastMoveTime_ > kMoveInterval) {
            lastMoveTime_ = now;
            constexpr float kNear = 0.0001f;
            const bool level = std::fabs(elevation) <= kNear;
            if (step == 1) {
                elevation += 45.0f;
                // Looking up from 90 gives 135, which becomes elevation 45 with the azimuth turned
                // by 180: from azimuth 0 the view ends at 180.
                if (elevation > 90.0f) {
                    // Over the top to the rear.
                    elevation = 45.0f;
                    azimuth += 180.0f;
                }
            } else if (step == -1) {
                if (level) {
                    // Looking below level is possible only when facing forward, from 315 through 0
                    // to 45. From a raised view the same step lowers the elevation by 45.
                    if (azimuth >= 315.0f || azimuth <= 45.0f) elevation -= 45.0f;
                } else if (elevation > 0.0f) {
                    elevation -= 45.0f;
                }
            } else if (level || elevation > 0.0f) {
                // At level or raised elevation the azimuth turns freely, except straight up, where
                // turning is ignored.
                if (elevation < 90.0f) azimuth += float(step);
            } else if (step < 0) {
                // Below level, a left step is taken only from 0 to 45 and a right step only from 0
                // or from 315 up. With 45-degree steps this keeps the view on 315, 0 and 45.
                if (azimuth >= 0.0f && azimuth <= 45.0f) azimuth += float(step);
            } else if (std::fabs(azimuth) <= kNear || azimuth >= 315.0f) {
                azimuth += float(step);
            }
            while (azimuth > 360.0f) azimuth -= 360.0f;
            // The loop leaves exactly 360 alone, so it is folded to 0 here. That keeps the later
            // tests for azimuth 0 true after a step from 315 by 45.
            if (std::fabs(azimuth - 360.0f) <= kNear) azimuth = 0.0f;
            // A 45-degree step down from 0 gives -45, which is stored as 315, the form the forward
            // tests above expect.
            if (azimuth < 0.0f) azimuth = 315.0f;
        }
    }
    v.Reset();
    v.requestedAngles[0] = a0;
    v.requestedAngles[1] = elevation;
    v.requestedAngles[2] = azimuth;
    v.requestedObjects[0].Set(ViewedPlayer());
    v.requestedCount = 1;
    Request(View::kAttached, noPanel_, mode);
    return 0;
}

// Flips the panel setting in any view, but sends a request only when the panel cockpit is showing.
// There is no Reset and no SetViewCommand, so this method leaves the requested angles and the
// recorded command alone.
int ViewManager::CockpitViewToggle(int) {
    WorldObject* player = ViewedPlayer();
    if (!player) return 0;
    noPanel_ = !noPanel_;
    if (commandView_ && !virtualCockpit_) {
        View& v = Camera();
        v.requestedObjects[0].Set(player);
        v.requestedCount = 1;
        Request(View::kAttached, noPanel_, View::kCockpit);
        Announce(noPanel_ ? "cockpit without the panel" : "cockpit with the panel", 0);
    }
    return 0;
}

int ViewManager::VirtualCockpitToggle(int) {
    virtualCockpit_ = !virtualCockpit_;
    // An outside view stays on screen; the new setting then takes effect with the next cockpit
    // view.
    if (commandView_) SnapView(0);
    return 0;
}

int ViewManager::ViewSwapToggle(int) {
    toggleBack_ = !toggleBack_;
    return 0;
}

int ViewManager::NormPadlockToggle(int) {
    padlock_ = !padlock_;
    return 0;
}

int ViewManager::PadlockView(int argument) {
    if (!SetViewCommand("PadlockView_", argument)) return 0;
    commandView_ = virtualCockpit_ = true;
    // This kind stores no object: PadlockStep asks for the player's current target on each step,
    // so the view follows a change of target.
    padlockKind_ = kPadlockTarget;
    padlock_ = !padlock_;
    Announce("padlock", argument);
    return 0;
}

int ViewManager::CarrierPadlockView(int) {
    padlockKind_ = kPadlockCarrier;
    padlockObject_.Set(g_PlayerControl ? g_PlayerControl->LandingPlatform() : nullptr);
    // Without a landing platform the mode flags stay as they were. This command is not recorded
    // through SetViewCommand, so the current and previous views are unchanged.
    if (padlockObject_.Get()) {
        commandView_ = virtualCockpit_ = padlock_ = true;
        Announce("carrier padlock", 0);
    }
    return 0;
}

// Finds the nearest loose weapon whose target is the player and locks the virtual cockpit onto it.
// Nearness counts x and y only; the height difference is ignored, and of equally near weapons the
// first in the list is kept.
int ViewManager::IncomingMissileView(int) {
    padlockKind_ = kPadlockMissile;
    WorldObject* player = ViewedPlayer();
    WorldObject* nearest = nullptr;
    if (player && g_ObjectManager) {
        double best = 0.0;
        DeletionView& loose = g_ObjectManager->LooseObjects();
        for (int i = 0; i < loose.Count(); ++i) {
            auto* weapon = dynamic_cast<Weapon*>(loose.At(i));
            if (!weapon || weapon->Target() != player) continue;
            const double dx = (weapon->Position().x - player->Position().x).Double();
            const double dy = (weapon->Position().y - player->Position().y).Double();
            const double d = dx * dx + dy * dy;
            if (!nearest || d < best) nearest = weapon, best = d;
        }
    }
    padlockObject_.Set(nearest);
    if (nearest) {
        commandView_ = virtualCockpit_ = padlock_ = true;
        Announce("incoming missile padlock", 0);
    }
    return 0;
}

// Builds the whole chase request from angles_ and distance_. It serves both the first press and
// the later zoom and rotation steps, so neither value is reset here.
void ViewManager::ChaseRequest() {
    View& v = Camera();
    v.Reset();
    for (int i = 0; i < 3; ++i) v.requestedAngles[i] = angles_[i];
    v.requestedConeAngle = 10.0f;
    v.requestedTrailing = true;
    v.requestedObjects[0].Set(ViewedPlayer());
    v.requestedCount = 1;
    v.requestedDistance = distance_;
    v.minimumDistance = ObjectSize(ViewedPlayer());
    Request(View::kChase, 1, View::kOutside);
}

int ViewManager::ChaseView(int argument) {
    WorldObject* player = ViewedPlayer();
    if (!player) return 0;
    // Argument 0 starts the view with its default distance and angles. Other values, as passed by
    // zoom and rotation, keep the present ones and skip the recording.
    if (argument == 0) {
        if (!SetViewCommand("ChaseView_", argument)) return 0;
        distance_ = 30.0f, zoomStep_ = 10.0f;
        // On the ground the chase starts at elevation -17 and azimuth 15 instead of directly in
        // line with the aircraft.
        const bool onGround = player->Flags().HasState(WOFlags::kOnGround);
        angles_[0] = 0.0f;
        angles_[1] = onGround ? -17.0f : 0.0f;
        angles_[2] = onGround ? 15.0f : 0.0f;
        ChaseRequest();
        Announce("chase", argument);
        return 0;
    }
    ChaseRequest();
    return 0;
}

// Tells whether the target can be shown now. If not, it notes the command for Update to retry and
// makes the object visible regardless of range meanwhile. Callers run it after SetViewCommand,
// which clears pending_, and before Reset, so the camera keeps its earlier request during the
// wait.
bool ViewManager::TargetReady(WorldObject* target, Command retry) {
    if (ModelReady(target)) return true;
    if (!pending_) {
        pending_ = true;
        pendingCommand_ = retry;
        SetVisibility(target, 0);
        pendingObject_.Set(target);
    }
    return false;
}

// Returns the waited-for object to range-based visibility and lets go of it. With no pending
// object it does nothing harmful, so it can be called at any time.
void ViewManager::HandBackPending() {
    if (WorldObject* object = pendingObject_.Get()) SetVisibility(object, 2);
    pendingObject_.Clear();
}

int ViewManager::TargetChaseView(int argument) {
    WorldObject* target = PlayersTarget();
    if (!target || !InRange(target->Position(), 0.0f)) return 0;
    View& v = Camera();
    if (argument != 0) {
        // For zoom and rotation the camera's working values are changed directly, in radians,
        // instead of sending a new request. The objects and the minimum distance set at the start
        // therefore stay.
        for (int i = 0; i < 3; ++i) v.workingAngles[i] = angles_[i] * kToRadians;
        v.workingDistance = distance_;
        return 0;
    }
    if (!SetViewCommand("TargetChaseView_", argument)) return 0;
    if (!TargetReady(target, &ViewManager::TargetChaseView)) return 0;
    distance_ = TargetDistance(target, true), zoomStep_ = 3.0f;
    for (float& a : angles_) a = 0.0f;
    v.Reset();
    v.requestedConeAngle = 10.0f;
    v.requestedTrailing = true;
    v.requestedObjects[0].Set(target);
    v.requestedCount = 1;
    v.requestedDistance = distance_;
    v.minimumDistance = ObjectSize(target);
    Request(View::kChase, 1, View::kOutside);
    targetView_ = true;
    Announce("target chase", argument);
    return 0;
}

int ViewManager::WeaponView(int argument) {
    WorldObject* weapon = g_PlayerControl ? g_PlayerControl->LastWeapon() : nullptr;
    if (!weapon) return 0;
    View& v = Camera();
    if (argument != 0) {
        for (int i = 0; i < 3; ++i) v.workingAngles[i] = angles_[i] * kToRadians;
        v.workingDistance = distance_;
        return 0;
    }
    if (!SetViewCommand("WeaponView_", argument)) return 0;
    // Three sizes away, with a third of that, one size, as the nearest zoom distance set below.
    distance_ = 3.0f * ObjectSize(weapon), zoomStep_ = 10.0f;
    for (float& a : angles_) a = 0.0f;
    auto* armed = dynamic_cast<Weapon*>(weapon);
    WorldObject* target = armed ? armed->Target() : nullptr;
    v.Reset();
    v.requestedConeAngle = -10.0f;
    v.requestedTrailing = true;
    v.requestedObjects[0].Set(weapon);
    v.requestedObjects[1].Set(target);
    // A weapon with a target is shown beside it as a pair; one without, or an object that is no
    // Weapon, is simply chased.
    v.requestedCount = target ? 2 : 1;
    v.requestedDistance = distance_;
    v.minimumDistance = distance_ / 3.0f;
    Request(target ? View::kPair : View::kChase, 1, View::kOutside);
    Announce("weapon", argument);
    return 0;
}

int ViewManager::TargetView(int argument) {
    WorldObject* target = PlayersTarget();
    if (!target || !InRange(target->Position(), 0.0f)) return 0;
    View& v = Camera();
    if (argument != 0) {
        v.workingDistance = distance_;
        return 0;
    }
    if (!SetViewCommand("TargetView_", argument)) return 0;
    if (!TargetReady(target, &ViewManager::TargetView)) return 0;
    distance_ = TargetDistance(target, true), zoomStep_ = 10.0f;
    v.Reset();
    // The target is the base object and the player the second. TacticalView uses the same pair in
    // the opposite order.
    v.requestedObjects[0].Set(target);
    v.requestedObjects[1].Set(ViewedPlayer());
    v.requestedCount = 2;
    v.requestedDistance = distance_;
    v.minimumDistance = ObjectSize(target);
    Request(View::kPair, 1, View::kOutside);
    targetView_ = true;
    Announce("target", argument);
    return 0;
}

int ViewManager::TacticalView(int argument) {
    WorldObject* target = PlayersTarget();
    if (!target || !InRange(target->Position(), 0.0f)) return 0;
    View& v = Camera();
    if (argument != 0) {
        v.workingDistance = distance_;
        return 0;
    }
    if (!SetViewCommand("TacticalView_", argument)) return 0;
    if (!TargetReady(target, &ViewManager::TacticalView)) return 0;
    // No doubling for ground targets here, so a third of the distance equals the target's size and
    // serves as the minimum below.
    distance_ = TargetDistance(target, false), zoomStep_ = 10.0f;
    v.Reset();
    v.requestedObjects[0].Set(ViewedPlayer());
    v.requestedObjects[1].Set(target);
    v.requestedCount = 2;
    v.requestedDistance = distance_;
    v.minimumDistance = distance_ / 3.0f;
    Request(View::kPair, 1, View::kOutside);
    targetView_ = true;
    Announce("tactical", argument);
    return 0;
}

void ViewManager::SatelliteRequest() {
    View& v = Camera();
    v.Reset();
    v.requestedObjects[0].Set(ViewedPlayer());
    v.requestedCount = 1;
    v.requestedDistance = distance_;
    v.minimumDistance = ObjectSize(ViewedPlayer());
    Request(View::kAbove, 1, View::kOutside);
}

int ViewManager::SatelliteView(int argument) {
    if (!ViewedPlayer()) return 0;
    if (argument == 0) {
        if (!SetViewCommand("SatelliteView_", argument)) return 0;
        // Starts 305 units above. The first zoom step is 10 times the factor 2, so zooming in
        // leads to 285.
        distance_ = 305.0f, zoomStep_ = 10.0f;
        SatelliteRequest();
        Announce("satellite", argument);
        return 0;
    }
    SatelliteRequest();
    return 0;
}

void ViewManager::DownRequest() {
    View& v = Camera();
    v.Reset();
    // Straight down from the player itself: an attached view without a distance, so distance_
    // plays no part in this request.
    v.requestedAngles[1] = -90.0f;
    v.requestedObjects[0].Set(ViewedPlayer());
    v.requestedCount = 1;
    Request(View::kAttached, 1, View::kOutside);
}

int ViewManager::DownView(int argument) {
    if (!ViewedPlayer()) return 0;
    if (argument == 0) {
        if (!SetViewCommand("DownView_", argument)) return 0;
        distance_ = 0.0f, zoomStep_ = 10.0f;
        DownRequest();
        Announce("down", argument);
        return 0;
    }
    DownRequest();
    return 0;
}

namespace {

// Scales the zoom step with distance, so that far views move quickly and near ones finely. With a
// step of 10, 30 units shrink by 5 to 25; as 25 is not above the last limit, the next step is 1.
float ZoomFactor(float distance) {
    if (distance > 5000.0f) return 10.0f;
    if (distance > 1000.0f) return 5.0f;
    if (distance > 100.0f) return 2.0f;
    if (distance > 50.0f) return 1.0f;
    if (distance > 25.0f) return 0.5f;
    return 0.1f;
}

}  // namespace

int ViewManager::ZoomIn(int) {
    // The minimum is tested before the step is taken, and it belongs to the camera's current
    // request. The views that set a minimum do so when they start.
    if (Camera().minimumDistance < distance_) distance_ -= zoomStep_ * ZoomFactor(distance_);
    if (current_.command) (this->*current_.command)(1);
    return 0;
}

int ViewManager::ZoomOut(int) {
    distance_ += zoomStep_ * ZoomFactor(distance_);
    if (current_.command) (this->*current_.command)(1);
    return 0;
}

int ViewManager::ViewRot(int direction) {
    switch (direction) {
        case 1:
            // The limit is tested before the step, so an angle off the 5-degree grid can pass it
            // slightly: 78 becomes 83, and likewise -77 becomes -82 below.
            if (angles_[1] < 80.0f) angles_[1] += 5.0f;
            // On the ground the elevation stops at 0. From the starting -17 the steps give -12,
            // -7, -2 and then 3, which is held at 0.
            if (WorldObject* player = ViewedPlayer())
                if (player->Flags().HasState(WOFlags::kOnGround) && angles_[1] > 0.0f) angles_[1] = 0.0f;
            break;
        case 2:
            if (angles_[1] > -80.0f) angles_[1] -= 5.0f;
            break;
        case 3: angles_[2] += 5.0f; break;
        case 4: angles_[2] -= 5.0f; break;
        default: break;
    }
    if (current_.command) (this->*current_.command)(1);
    return 0;
}

int ViewManager::FlyByView(int argument) {
    WorldObject* player = ViewedPlayer();
    if (!player) return 0;
    // Taken from the player's present place and axes, then kept as a fixed position while the
    // player flies on.
    const WOPosition at = Offset(player->Position(), OrientationOf(*player), 1000.0f, 20.0f);
    // Read before SetViewCommand clears the flag. It tells a new fly-by from a renewal by Update,
    // which is not announced again.
    const bool placed = flyBy_;
    if (!SetViewCommand(nullptr, argument)) return 0;
    flyBy_ = true;
    View& v = Camera();
    v.Reset();
    v.requestedDistance = 5.0f;
    v.fixedPositions[0] = at;
    v.requestedCount = 1;
    v.requestedObjects[1].Set(player);
    Request(View::kPair, 1, View::kOutside);
    if (!placed) Announce("fly-by", argument);
    return 0;
}

int ViewManager::LandingView(int argument) {
    WorldObject* player = ViewedPlayer();
    WOPosition reference;
    // Outside the landing phase, or without a landing reference from the avionics, the current
    // view is left untouched.
    if (!player || !g_PlayerControl || !(g_PlayerControl->ControllerModes() & kLandingPhase)) return 0;
    if (!g_Avionics || !g_Avionics->LandingReference(reference)) return 0;
    const bool placed = landing_;
    // Update calls this each frame with 1, which must not be recorded: SetViewCommand would clear
    // the flags and overwrite the view history every time.
    if (argument == 0 && !SetViewCommand("LandingView_", 0)) return 0;
    // The point lies 20 units back along the player's first axis and 20 along the second, measured
    // from the landing reference and not from the player.
    const WOPosition at = Offset(reference, OrientationOf(*player), -20.0f, 20.0f);
    landing_ = true;
    View& v = Camera();
    v.Reset();
    v.fixedPositions[0] = at;
    v.requestedCount = 1;
    v.requestedObjects[1].Set(player);
    Request(View::kPair, 1, View::kOutside);
    if (!placed) Announce("landing", argument);
    return 0;
}

void ViewManager::EjectionView(int stage) {
    if (!SetViewCommand("TargetChaseView_", stage)) return;
    WorldObject* seat = g_ObjectManager ? g_ObjectManager->EjectionObject() : nullptr;
    if (!seat) return;
    View& v = Camera();
    if (stage == 1) {
        if (!TargetReady(seat, &ViewManager::TargetChaseView)) return;
        distance_ = 80.0f, zoomStep_ = 10.0f;
        // Stage 1 chases the seat with the azimuth turned by 180 degrees and the elevation at -30.
        // Other stages show the seat and the aircraft as a pair at 40 units.
        angles_[0] = 0.0f, angles_[1] = -30.0f, angles_[2] = 180.0f;
        targetView_ = true;
        v.Reset();
        for (int i = 0; i < 3; ++i) v.requestedAngles[i] = angles_[i];
        v.requestedConeAngle = 10.0f;
        v.requestedTrailing = true;
        v.requestedObjects[0].Set(seat);
        v.requestedCount = 1;
        v.requestedDistance = distance_;
        v.minimumDistance = 10.0f;
        Request(View::kChase, 1, View::kOutside);
        Announce("ejection seat chase", stage);
        return;
    }
    distance_ = 40.0f, zoomStep_ = 10.0f;
    v.Reset();
    v.requestedDistance = distance_;
    v.requestedObjects[0].Set(seat);
    v.requestedCount = 1;
    // The aircraft left behind, not the seat the player now is.
    v.requestedObjects[1].Set(g_ObjectManager->PlayerAircraft());
    Request(View::kPair, 1, View::kOutside);
    Announce("ejection", stage);
}

// Compares squared distances in all three axes, which saves the square root. A range of 0 selects
// the standard target range, and without a player everything counts as in range.
bool ViewManager::InRange(const WOPosition& at, float range) {
    WorldObject* player = ViewedPlayer();
    if (!player) return true;
    const double dx = (at.x - player->Position().x).Double();
    const double dy = (at.y - player->Position().y).Double();
    const double dz = (at.z - player->Position().z).Double();
    const double d = dx * dx + dy * dy + dz * dz;
    return range == 0.0f ? d <= kTargetRangeSquared : d <= double(range) * double(range);
}

void ViewManager::PadlockStep() {
    WorldObject* player = ViewedPlayer();
    if (!player) return;
    WorldObject* target = nullptr;
    switch (padlockKind_) {
        case kPadlockMissile: {
            WorldObject* missile = padlockObject_.Get();
            bool flying = false;
            if (missile && g_ObjectManager) {
                DeletionView& loose = g_ObjectManager->LooseObjects();
                // The stored missile is looked up among the loose objects on every step. Once it
                // is no longer there, the reference is dropped and the view snaps back below.
                for (int i = 0; i < loose.Count() && !flying; ++i) flying = loose.At(i) == missile;
            }
            if (flying)
                target = missile;
            else
                padlockObject_.Clear();
            break;
        }
        case kPadlockCarrier:
            // Asked for again on each step, so the lock follows a change of platform and ends when
            // there is none.
            if (padlockObject_.Get() && g_PlayerControl) padlockObject_.Set(g_PlayerControl->LandingPlatform());
            target = padlockObject_.Get();
            break;
        default: target = PlayersTarget(); break;
    }
    if (!target) {
        // Going through SetViewCommand clears padlock_, which ends the tracking. virtualCockpit_
        // stays set.
        SnapView(0);
        return;
    }
    View& v = Camera();
    v.Reset();
    v.requestedObjects[0].Set(player);
    v.requestedObjects[1].Set(target);
    v.requestedCount = 2;
    Request(View::kLocked, noPanel_, View::kVirtualCockpit);
}

void ViewManager::Update() {
    // The retry waits on the player's current target, not on the stored object. Losing the target
    // cancels the waiting view.
    if (pending_) {
        WorldObject* target = PlayersTarget();
        if (target && ModelReady(target)) {
            // Cleared before the command runs, because the command may itself start a new wait
            // that must not be wiped out.
            pending_ = false;
            pendingObject_.Clear();
            if (pendingCommand_) (this->*pendingCommand_)(0);
        } else if (!target) {
            pending_ = false;
            HandBackPending();
        }
    } else if (pendingObject_.Get()) {
        // Reached when another command has cleared pending_ during the wait: the object still has
        // its forced visibility and is given back here.
        HandBackPending();
    }
    View& v = Camera();
    // The first matching mode wins. A padlock set without SetViewCommand may leave an older flag
    // standing, and this order puts the padlock ahead of it.
    if (padlock_ && virtualCockpit_) {
        PadlockStep();
    } else if (targetView_) {
        // Checks the object the camera is working with, which need not be the player's present
        // target.
        if (WorldObject* watched = v.workingObjects[0].Get())
            if (!InRange(watched->Position(), 0.0f)) SnapView(0);
    } else if (flyBy_) {
        if (WorldObject* player = ViewedPlayer()) {
            const Vectort<double> p = player->Position().ToDouble();
            const double dx = v.position[0] - p.x, dy = v.position[1] - p.y, dz = v.position[2] - p.z;
            if (dx * dx + dy * dy + dz * dz > double(kFlyByReach) * kFlyByReach) FlyByView(0);
        }
    } else if (landing_) {
        LandingView(1);
    }
}

// Runs the entries of a comma-separated "frame:command" list whose number equals this frame, in
// list order and with argument 0. An entry is not made up for later if its frame number is not
// passed in.
void ViewManager::RunScripted(const char* list, uint32_t frame) {
    if (!list) return;
    for (const char* p = list; *p;) {
        const char* end = std::strchr(p, ',');
        const size_t length = end ? size_t(end - p) : std::strlen(p);
        char entry[64] = {};
        // Copies at most 63 characters; the zeroed buffer supplies the terminator. Parsing goes on
        // from the full entry length, so a long entry does not disturb the next.
        std::memcpy(entry, p, length < sizeof entry - 1 ? length : sizeof entry - 1);
        p += length + (end ? 1 : 0);
        char* name = std::strchr(entry, ':');
        char* last = nullptr;
        const long at = name ? std::strtol(entry, &last, 10) : 0;
        const Command command = name ? FindCommand(name + 1) : nullptr;
        // The number must be positive and end exactly at the colon, so "12x:SnapView" is skipped,
        // as is an unknown name.
        if (!name || last != name || at <= 0 || !command) {
            if (list != checkedList_) debug("WARNING: view list: the entry \"%s\" is skipped\n", entry);
            continue;
        }
        if (uint32_t(at) == frame) (this->*command)(0);
    }
    // Remembers the pointer, not the text, so that bad entries are reported on the first pass over
    // a list and not on every frame.
    checkedList_ = list;
}

// Has two cases. The local player's death, unless ejected or invulnerable, moves the camera to a
// substitute object at the wreck. Any other death matters only to an outside view watching that
// object, whose camera is kept on the place or the explosion and moved back if needed.
void ViewManager::DeathView(WorldObject* object, WorldObject* explosion) {
    if (!object) return;
    View& v = Camera();
    const bool localPlayer = object->Flags().HasState(WOFlags::kPlayer) && object->Flags().HasState(WOFlags::kLocal);
    const MissionSettings* mission = PlayerMissionSettings();
    if (localPlayer && !(g_Simulator && g_Simulator->State() == Simulator::kPlayerEjected) &&
        !(mission && mission->Invulnerable())) {
        if (Player* hub = Player::Instance())
            for (int group = kFirstPilotGroup; group <= kLastPilotGroup; ++group) hub->Deactivate(group);
        // A hair beside the wreck, upside down as the world's frames are.
        WOPosition at = object->Position();
        at.y = Fint::FromRaw(at.y.Raw() + 3);
        Mat3x3 orientation;
        orientation.PreRotateX(3.14159f);
        WorldObject* spirit = g_ObjectManager ? g_ObjectManager->CreateDeathViewObject(at, orientation, object) : nullptr;
        if (!spirit) return;
        spirit->SetOrientation(orientation);
        noPanel_ = true;
        // Clearing every mode flag keeps Update from replacing the death view, and with
        // toggleBack_ off a repeated command cannot swap back.
        toggleBack_ = commandView_ = virtualCockpit_ = targetView_ = pending_ = flyBy_ = landing_ = padlock_ = false;
        v.Reset();
        v.requestedDistance = distance_;
        v.requestedObjects[0].Set(spirit);
        v.requestedObjects[1].Set(explosion);
        v.fixedPositions[0] = spirit->Position();
        // Without an explosion the camera looks at the place of death.
        v.fixedPositions[1] = explosion ? explosion->Position() : object->Position();
        v.requestedCount = 2;
        Request(View::kLocked, 1, View::kOutside);
        Announce("death", 0);
        return;
    }
    // The cockpit views hold the player rather than an object being watched, so they stay as they
    // are.
    if (commandView_) return;
    int slot = -1;
    for (int i = 0; i < 2 && slot < 0; ++i)
        if (v.workingObjects[i].Get() == object) slot = i;
    if (slot < 0) return;
    const bool ground = GroundOrPassive(object);
    float factor = ground ? 20.0f : 1.0f;
    float size = ObjectSize(object);
    if (WorldObject* other = v.workingObjects[1 - slot].Get())
        if (other->Flags().CategoryBits() == WOFlags::kEffect && other->Flags().SubCategory() == 2) {
            size = std::fmax(size, ObjectSize(other));
            factor = std::fmax(factor, ground ? 20.0f : 8.0f);
        }
    if (explosion) {
        // The explosion takes the dead object's slot, so the camera goes on watching the same
        // place through a live object.
        v.workingObjects[slot].Set(explosion);
        v.workingPositions[slot] = explosion->Position();
        factor = std::fmax(factor, 4.0f);
    } else {
        v.workingObjects[slot].Set(nullptr);
        // With no object left in the slot, the last position is stored as both the fixed and the
        // working one.
        v.fixedPositions[slot] = object->Position();
        v.workingPositions[slot] = object->Position();
        factor = std::fmax(factor, 8.0f);
    }
    // The distance can grow but not shrink. An aircraft of size 20 with an explosion needs 4 times
    // 20, so a camera at 60 units moves to 80 and one at 100 stays. A ground object of that size
    // needs 400.
    v.workingDistance = std::fmax(v.workingDistance, factor * size);
    if (slot == 0 && object->Flags().Within(WOFlags::kAircraft, 0xFF)) {
        v.workingAngles[0] = angles_[0] * kToRadians;
        v.workingAngles[1] = angles_[1] * kToRadians;
        // If the lost object was an aircraft in the base slot, the camera swings round to the
        // opposite side. angles_ itself keeps its value, so the half turn does not accumulate.
        v.workingAngles[2] = (angles_[2] + 180.0f) * kToRadians;
    }
}
