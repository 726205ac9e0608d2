/*
 * Flies the player's own aircraft: stick, throttle and switches go into a flight model, and its
 * result goes back to the owning world object. PreStartInitialize builds the model for a ground or
 * an air start; from then on Think reads the axes and does the timed bookkeeping, while Move steps
 * the model between two ground checks. Position and attitude exist both in the owner and in the
 * model, so the deck ride and the ground reset write both. Being on the ground is also held in
 * several places (the owner's flag, onDeck_, maneuverState_ and the model's state), which Landed
 * and Launched change together. The global pointers to the control and its model are plain views
 * and are cleared before the objects go.
 */
#include "control/playerctl.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "campaign/campaign.h"
#include "cockpit/avionics.h"
#include "control/aiship.h"
#include "control/playerseam.h"
#include "control/plsound.h"
#include "input/joystick.h"
#include "input/player.h"
#include "net/ghost.h"
#include "net/motionlink.h"
#include "outside/arcade/arcade.h"
#include "outside/corekit/corekit.h"
#include "outside/expert/expert.h"
#include "outside/settings/settings.h"
#include "shell/belowterr.h"
#include "shell/gameclock.h"
#include "world/aircraft.h"
#include "world/atc.h"
#include "world/eventlog.h"
#include "world/factory.h"
#include "world/flight.h"
#include "world/lso.h"
#include "world/objman.h"
#include "world/radio.h"
#include "world/ship.h"
#include "world/weapon.h"
#include "world/woseam.h"

namespace {

constexpr float kRadiansToDegrees = 57.29578f;
// SetManeuverState sets the owner's on-ground flag for these states and leaves it clear for the
// others.
constexpr int kOnGroundStates[] = {7, 14, 18, 20, 21, 22};
constexpr int kGearItem = 5;
constexpr int kFlapItem = 6;
// The lever's data runs backwards: thrust is (100 - data) / 100, so 0 asks for full thrust and 100
// for none.
constexpr int kThrottleRequest = 65;
constexpr float kApproachRange = 2414.016f;  // a mile and a half
constexpr float kRestKnots = 0.05f;  // slower than this on a deck it stands

// Sounds and texts.
constexpr int kSoundTrap = 203;
constexpr int kSoundLaunch = 205;
constexpr int kSoundHooked = 206;
constexpr int kSoundReleased = 208;
constexpr int kSoundUpsideDownCarrier = 235;
constexpr int kSoundUpsideDown = 264;
constexpr int kTextReset = 24640;
constexpr int kTextBackInside = 24641;
constexpr int kTextTrapped = 24644;
constexpr int kTextLeaving = 24645;
constexpr int kRadioBolter = 24792;

const MissionSettings* Mission() { return PlayerMissionSettings(); }
// Without mission settings the choices fall back to model 0, limited fuel and an aircraft that can
// be destroyed.
int FlightModelSetting() { return Mission() ? Mission()->FlightModel() : 0; }
bool UnlimitedFuel() { return Mission() && Mission()->UnlimitedFuel() == 1; }
bool Invulnerable() { return Mission() && Mission()->Invulnerable() == 1; }

WOPosition ToFint(const Vectort<float>& metres) { return {Fint(metres.x), Fint(metres.y), Fint(metres.z)}; }
// Positions count in 1/256 metre. Rounding to the nearest step gives contact heights that compare
// exactly with stored positions: 2.3 m becomes raw 589.
Fint RoundedMetres(float metres) { return Fint::FromRaw(static_cast<int32_t>(std::lround(metres * 256.0f))); }

// Whole knots, as the log gives an airspeed.
std::string Knots(float knots) { return std::to_string(static_cast<int>(std::lround(knots))); }

// Degrees in 0..360 of a horizontal direction.
float BearingDegrees(float x, float y) {
    // Zero lies along the x axis and the angle grows towards y. atan2 answers in -180..180, so a
    // negative angle is raised by a full turn: (0, -1) gives -90 and comes out as 270.
    float degrees = std::atan2(y, x) * kRadiansToDegrees;
    return degrees < 0.0f ? degrees + 360.0f : degrees;
}

}  // namespace

// The flight model is not built here; that waits for CreateFlightModel, so methods called before
// then must cope with a null model_. A null owner is accepted too, and what needs one is skipped.
PlayerControl::PlayerControl(WorldObject* owner, WOInit* init) : owner_(owner) {
    (void)init;
    framePosition_ = owner ? owner->Position() : WOPosition();
    input_.Reset();
    autopilot_.Reset();
    TimingSectionNew("PC Think");
    TimingSectionNew("PC Move");
    TimingSectionNew("PC Sound");
    if (owner_) {
        owner_->Flags().SetState(WOFlags::kPlayer, true);
        SetOnGround(true);
        dispenser_ = std::make_unique<ChaffFlareDispenser>(owner_, 1.0f);
        dispenser_->LoadDefaultProgram(true);
        dispenser_->Restart();
        dispenser_->SetRepeatLimit(3);
    }
    if (Player* hub = Player::Instance()) {
        if (Joystick* stick = hub->GetJoystick(0)) {
            stickPresent_ = true;
            // Either a Z axis or a first slider makes the lever the master of thrust. Without one
            // PollAxes leaves the thrust as other controls set it.
            throttleAxis_ = stick->HasZ() || stick->HasSlider1();
            rudderAxis_ = stick->HasZrot();
        }
    }
    InitMFDPages(false);
    switches_[kRadarEmitting] = true;
    switches_[kHelmetDisplay] = true;
    if (const PilotSettings* pilot = PlayerPilotSettings()) hudBrightness_ = pilot->HUDBrightness();
    if (WeaponLoad* load = owner_ ? owner_->GetWeaponLoad() : nullptr) {
        load->SetSelected(load->StoreCount() < 7 ? 5 : 6);
        chaffCount_ = load->Count(3);
        flareCount_ = load->Count(4);
    }
    fuel_ = LoadoutFuel();
    // Derived from the fuel just loaded, so fuel_ has to be set first.
    bingoFuel_ = BingoFor(fuel_);
    // A ghost exists only when the motion link is already connected at construction; later uses
    // therefore test ghost_.
    if (owner_ && Motion().Connected()) ghost_ = std::make_unique<Ghost>(owner_);
    g_PlayerControl = this;
    g_PlayerHasControl = true;
}

PlayerControl::~PlayerControl() {
    StopSounds();
    playersound::Current().Close(owner_);
    // Cleared only if it still points at this control's model, since another control may have put
    // its own there. It must happen while model_ still holds the address to compare with.
    if (g_PlayerFlightModel == model_.get()) g_PlayerFlightModel = nullptr;
    model_.reset();
    if (g_PlayerControl == this) g_PlayerControl = nullptr;
}

int PlayerControl::Now() { return static_cast<int>(GameClock::GameTime()); }

WOGroup* PlayerControl::OwnerGroup() const { return owner_ ? owner_->Group() : nullptr; }
// Null when the owner has no group or its group is not a Flight, so callers have to check it.
Flight* PlayerControl::PlayerFlight() const { return dynamic_cast<Flight*>(OwnerGroup()); }

bool PlayerControl::OnGround() const { return owner_ && owner_->Flags().HasState(WOFlags::kOnGround); }

void PlayerControl::SetOnGround(bool on) {
    if (owner_) owner_->Flags().SetState(WOFlags::kOnGround, on);
}

// Clears the on-ground flag first and sets it again only for the ground states. State 4 does not
// last: it counts a completion on the flight, follows the waypoints and ends as 3. So
// SetManeuverState(4) leaves maneuverState_ at 3, while 14 leaves it at 14 with the flag set.
void PlayerControl::SetManeuverState(int state) {
    SetOnGround(false);
    maneuverState_ = state;
    if (state == 3) {
        FollowWaypoints();
    } else if (state == 4) {
        if (Flight* flight = PlayerFlight()) flight->CountCompletion();
        FollowWaypoints();
        maneuverState_ = 3;
    } else if (std::find(std::begin(kOnGroundStates), std::end(kOnGroundStates), state) !=
               std::end(kOnGroundStates)) {
        SetOnGround(true);
    }
}

// ---- life cycle

void PlayerControl::PreStartInitialize() {
    // The order matters: the load is settled before the model is built, because the model's
    // constructor takes the fuel. The ground or air start itself is decided in StartState, which
    // CreateFlightModel calls.
    AfterLoadChange();
    if (OnGround()) InitMFDPages(true);
    CreateFlightModel();
    // Parked on a carrier's deck: aboard its traffic control and hooked to
    // the catapult, as the deck crew would have it.
    if (onDeck_ && owner_) {
        float ground = 0.0f;
        ATC* deck = GroundHeightUnder(owner_->Position(), ground);
        if (deck && deck->IsCarrier()) {
            deck->RegisterAircraft(owner_, true);
            // Done after CreateFlightModel because the hold is written into the model as well as
            // into the switch.
            SetCatapultHold(true);
        }
    }
    // Move measures its step from this time. Left at an old value, the first step would cover all
    // the time that passed before the start.
    lastMoveTime_ = Now();
    if (model_ && owner_) model_->Init(owner_->Orient());
    if (ghost_) ghost_->Start(static_cast<uint32_t>(Now()));
    if (owner_) {
        const Vectort<float> at = owner_->Position().ToFloat();
        debug("Player: %s start at (%.0f, %.0f, %.1f), speed %.1f%s\n", onDeck_ ? "ground" : "air", at.x, at.y, at.z,
              owner_->Speed(), switches_[kCatapultHold] ? ", on the catapult" : "");
    }
    if (Flight* flight = PlayerFlight()) missionMessages_ = flight->TargetId() != WOID();
    InitSounds();
}

void PlayerControl::StartState(bool refit) {
    const float speed = owner_ ? owner_->Speed() : 0.0f;
    const Flight* flight = PlayerFlight();
    // A standing aircraft counts as a ground start even if its flight starts airborne, and so does
    // one without a flight. An air start needs both a speed outside -0.01..0.01 and a flight in
    // airborne mode.
    const bool ground = (speed > -0.01f && speed < 0.01f) || !flight || flight->StartMode() != Flight::kAirborne;
    const int gameType = playerseam::Player().GameType();
    if (ground) {
        // On the ground the weapons start armed only in game type 3; in the air they start armed
        // in all types but 8.
        if (gameType == 3) masterArm_ = true, armingState_ = 2;
        if (!refit) altimeterMode_ = 1;
        input_.SetLeftEngineEngaged(false);
        input_.SetRightEngineEngaged(false);
        input_.SetWheelBrakeEngaged(true);
        input_.SetFlap(refit ? 0.5f : 1.0f);
        if (refit) woseam::AddConfigItem(OwnerGroup(), kFlapItem, true);
        input_.SetPercentThrust(0.0f);
        onDeck_ = true;
        SetManeuverState(14);
    } else {
        if (gameType != 8) masterArm_ = true, armingState_ = 2;
        input_.SetLeftEngineEngaged(true);
        input_.SetRightEngineEngaged(true);
        input_.SetWheelBrakeEngaged(false);
        // Nine tenths is the thrust of an air start without a lever. With one, its present setting
        // is read instead, so that the first poll does not make the thrust jump: data 25 gives
        // 0.75.
        float throttle = 0.9f;
        if (Player* hub = Player::Instance(); hub && throttleAxis_) {
            PlayerRequest request(PlayerRequest::Plain, -1, 0);
            hub->PollRequest(kThrottleRequest, request);
            throttle = (100.0f - static_cast<float>(request.data)) / 100.0f;
        }
        input_.SetPercentThrust(throttle);
        onDeck_ = false;
        SetManeuverState(4);
    }
}

// Places the aircraft, settles its start state and then builds the model from the result. An
// existing model is kept and only hooked up again, which is why ResetMotion drops the old one
// before it calls this.
void PlayerControl::CreateFlightModel() {
    g_DebugFlyMode = false;
    if (!owner_) return;
    // A reference, not a copy: setting at.z below moves the owner itself.
    WOPosition& at = owner_->Position();
    float ground = 0.0f;
    ATC* deck = GroundHeightUnder(at, ground);
    // The height of the aircraft's position when its wheels stand on the surface: ground plus
    // clearance. With ground at 20 m and a clearance of 2 m it is 22 m.
    const Fint contact = RoundedMetres(ground + GroundHeight());
    // Put on a deck the aircraft starts there at rest, whatever start its
    // flight has: at flying speed on the deck it could only crash.
    const bool putOnDeck = !(at.z > contact) && deck && deck->IsCarrier();
    if (putOnDeck) {
        at.z = contact;
        // Facing along the deck, as on its catapult.
        if (auto* air = dynamic_cast<AirObject*>(owner_)) air->SetPose(at, deck->RunwayDirection(air->Park()), 0.0f, false);
        // Move keeps the speed in this same slot. Zeroing it before StartState makes the aircraft
        // start standing, even in a flight set to start airborne.
        owner_->Orient()->SetAuxA(0.0f);
    }
    StartState(false);
    Mat3x3 m;
    owner_->GetOrientation(m);
    // Row 0 of an orientation is the nose direction, here and in the other methods.
    const Vectort<float> direction = m.Row(0);
    if (!model_) {
        const int kind = FlightModelSetting();
        const Vectort<float> p = at.ToFloat();
        const float speed = owner_->Speed();
        // Read after StartState, which has just set the thrust to suit the ground or air start.
        const float throttle = input_.PercentThrust();
        if (kind == 0) {
            model_ = std::make_unique<ArcadeMdl>(this, p.x, p.y, p.z, direction.x, direction.y, direction.z, speed,
                                                 throttle, static_cast<float>(fuel_));
        } else if (kind == 1) {
            model_ = std::make_unique<ExpertMdl>(this, p.x, p.y, p.z, direction.x, direction.y, direction.z, speed,
                                                 throttle, static_cast<float>(fuel_));
            // The expert model's finer motion would send far more often.
            if (ghost_) {
                ghost_->SetPositionThreshold(6.0f);
                ghost_->SetAngleThreshold(2.0f);
            }
        } else {
            debug("WARNING: Player: flight model %d unknown: no flight model\n", kind);
        }
        // A plain pointer for other code; model_ stays the owner. An unknown model kind stores
        // null here, and the method ends at the next test.
        g_PlayerFlightModel = model_.get();
    }
    if (!model_) return;
    model_->SetControls(&input_);
    model_->SetAPControls(&autopilot_);
    // Snaps the model's gear to its end position, down on the deck and up in the air, so that a
    // start does not begin with the gear travelling.
    SetGear(onDeck_, true);
    if (OnGround()) {
        model_->TouchDown();
        model_->SetState(0);
    }
    model_->SetUnlimitedFuel(UnlimitedFuel());
    model_->SetCatapultHold(switches_[kCatapultHold]);
    SetUpStores();
}

// Brings the aircraft back to its starting condition: targets, weapons, damage and input are
// cleared or refilled first, then the model is thrown away and built anew. Always returns 0.
int PlayerControl::ResetMotion(int arg) {
    (void)arg;
    if (ghost_) ghost_->Reset(static_cast<uint32_t>(Now()));
    lastWeapon_.Clear();
    currentTarget_.Clear();
    ClearTargets();
    gunTrigger_ = fireRequest_ = false;
    launchHoldTime_ = 0.0f;
    catapultShot_ = false;
    ReplenishPlayerWeapons(0);
    // A scan runs right here, so the timed one in Think is put off by five seconds.
    radarScanTime_ = Now() + 5000;
    RadarScan();
    damage_.ResetCounters();
    switches_[kLeftEngineFire] = switches_[kRightEngineFire] = false;
    input_.Reset();
    StartState(true);
    SetGear(onDeck_, true);
    ATC* atc = nullptr;
    if (onDeck_ && owner_) {
        float distance = 0.0f;
        atc = playerseam::Player().NearestATC(owner_->Position(), 1 << (owner_->Side() - 1), &distance);
        if (atc) atc->RegisterAircraft(owner_, true);
    }
    // The global pointer goes before the model it points to, as in the destructor.
    if (g_PlayerFlightModel == model_.get()) g_PlayerFlightModel = nullptr;
    model_.reset();
    CreateFlightModel();
    // Comes after the rebuild, so that the new model receives the hold and not the one just
    // discarded.
    if (onDeck_ && atc && atc->IsCarrier()) SetCatapultHold(true);
    // The flag follows what the new model says; with no model the aircraft counts as standing on
    // the ground.
    SetOnGround(!model_ || !model_->Airborne());
    autopilot_.Reset();
    // The refitted aircraft starts afresh: nothing still flies at it.
    if (g_ObjectManager && owner_) {
        const DeletionView& weapons = g_ObjectManager->Missiles();
        for (int i = 0; i < weapons.Count(); ++i)
            if (auto* weapon = dynamic_cast<Weapon*>(weapons.At(i)); weapon && weapon->Target() == owner_)
                weapon->SetTarget(nullptr);
    }
    return 0;
}

void PlayerControl::Detach() {
    ClearTargets();
    // The radar's picture holds the objects too: they go with the world.
    contacts_.clear();
    airContacts_.clear();
    hostileGroups_.clear();
    otherGroups_.clear();
    for (auto& threats : threats_) threats.clear();
    lastWeapon_.Clear();
    currentTarget_.Clear();
}

bool PlayerControl::Destroyed(WorldObject* killer, WorldObject* weapon) {
    (void)killer, (void)weapon;
    StopSounds();
    RadioDirector::StopSpeech();
    return true;
}

// ---- the flight model's owner

float PlayerControl::GroundHeight() {
    // The distance from the aircraft's position down to its wheels' contact, or 0 for an owner
    // that is not an AirObject.
    const auto* air = dynamic_cast<const AirObject*>(owner_);
    return air ? air->GroundClearance() : 0.0f;
}

// Returns the traffic control only while the owner is over its runway, with the height of that
// surface. Otherwise it returns null and gives the terrain height under the position passed in.
// GroundCheck takes null to mean that there is nothing to land on. Each call also stores the
// height in groundHeight_, which Move subtracts for the height above ground, so a query has a side
// effect.
ATC* PlayerControl::GroundHeightUnder(const WOPosition& position, float& height) {
    ATC* atc = nullptr;
    if (owner_) {
        float distance = 0.0f;
        // The mask holds one bit for the owner's own side: side 1 gives 1, side 2 gives 2, side 3
        // gives 4. The shift needs a side of at least 1.
        atc = playerseam::Player().NearestATC(owner_->Position(), 1 << (owner_->Side() - 1), &distance);
    }
    if (atc && atc->IsOverRunway(owner_->Position())) {
        height = atc->GroundHeight(owner_->Position());
    } else {
        atc = nullptr;
        height = TerrainHeight(position).Float();
    }
    groundHeight_ = height;
    return atc;
}

float PlayerControl::GroundHeightAt(const WOPosition& position) {
    float height = 0.0f;
    GroundHeightUnder(position, height);
    return height;
}

// The base is the one nearest the owner, but the point tested against its runway is the position
// passed in.
bool PlayerControl::RunwayQuery(const WOPosition& position) {
    if (!owner_) return false;
    float distance = 0.0f;
    ATC* atc = playerseam::Player().NearestATC(owner_->Position(), 1 << (owner_->Side() - 1), &distance);
    return atc && atc->IsOverRunway(position);
}

bool PlayerControl::DeckQuery(const WOPosition& position) {
    if (!owner_) return false;
    float distance = 0.0f;
    ATC* atc = playerseam::Player().NearestATC(owner_->Position(), 1 << (owner_->Side() - 1), &distance);
    return atc && atc->Carrier() && atc->IsOverRunway(position);
}

// Finds the ship through the aircraft's parking place and not by distance. If that base has no
// ship it returns false and leaves the outputs untouched.
bool PlayerControl::CarrierState(WOPosition& position, float& heading, float& speed, WOPosition& deckPoint,
                                 float& deckAngle) {
    const auto* air = dynamic_cast<const AirObject*>(owner_);
    ATC* atc = air ? playerseam::Player().ForParkID(air->Park()) : nullptr;
    Ship* ship = atc ? atc->Carrier() : nullptr;
    if (!ship) return false;
    position = ship->Position();
    Mat3x3 m;
    ship->GetOrientation(m);
    heading = BearingDegrees(m.m[0][0], m.m[0][1]);
    speed = ship->Speed();
    deckPoint = atc->RunwayThreshold(air->Park());
    const Vectort<float> d = atc->RunwayDirection(air->Park());
    // The landing direction is reported apart from the ship's heading, as the two need not be the
    // same.
    deckAngle = BearingDegrees(d.x, d.y);
    return true;
}

// Despite its name it works out how far the aircraft is off its course. The outputs keep the
// caller's values when neither mode is on or the route has no next leg; they become zero when
// there is no approach or the two reference points coincide on the map.
void PlayerControl::CheckGroundContact(const WOPosition& position, float& lateralError, float& verticalError) {
    if (!(modes_ & (kCarrierLanding | kVOR))) return;
    const bool vor = modes_ & kVOR;
    Vectort<float> a, b;
    if (vor) {
        Flight* flight = PlayerFlight();
        Waypoint* from = flight ? flight->CurrentWaypoint() : nullptr;
        // The course runs from the current waypoint to the one after it, so on the last waypoint
        // there is no line to hold.
        Waypoint* to = flight ? flight->Route().Count() > flight->CurrentIndex() + 1
                                              ? &flight->Route()[flight->CurrentIndex() + 1]
                                              : nullptr
                                    : nullptr;
        if (!from || !to) return;
        a = from->Position()->ToFloat(), b = to->Position()->ToFloat();
    } else {
        // The carrier approach: the avionics' two references, none without
        // an approach (or with the third steering choice).
        if (steeringChoice_ == 2 || !g_Avionics || !g_Avionics->approachActive) {
            lateralError = verticalError = 0.0f;
            return;
        }
        a = g_Avionics->ApproachReference(0), b = g_Avionics->ApproachReference(1);
    }
    const Vectort<float> p = position.ToFloat();
    Vectort<float> line{b.x - a.x, b.y - a.y, 0.0f};
    const float length = std::hypot(line.x, line.y);
    if (length <= 0.0f) {
        lateralError = verticalError = 0.0f;
        return;
    }
    line = line * (1.0f / length);
    const Vectort<float> offset{p.x - a.x, p.y - a.y, 0.0f};
    const float along = offset.Dot(line);
    const Vectort<float> perpendicular{offset.x - line.x * along, offset.y - line.y * along, 0.0f};
    // The sign tells the side of the line. For a line along x and an offset of (100, 30), the part
    // along it is 100, the rest is (0, 30) and cross is 30, so the lateral error is +30 metres.
    const float cross = line.x * perpendicular.y - line.y * perpendicular.x;
    lateralError = std::hypot(perpendicular.x, perpendicular.y) * (cross > 0.0f ? 1.0f : -1.0f);
    // The waypoint course ends here with an error in metres and no vertical part. The carrier
    // approach goes on to replace both errors with values in feet.
    if (vor) return;
    // Small deviations are softened: below half a degree a becomes 2|a|a.
    auto soften = [](float v) { return std::fabs(v) < 0.5f ? 2.0f * std::fabs(v) * v : v; };
    const float d = std::sqrt((p.x - a.x) * (p.x - a.x) + (p.y - a.y) * (p.y - a.y) + (p.z - a.z) * (p.z - a.z));
    // Softening calms the steering near the centre without a jump at the limit: 0.2 becomes 0.08,
    // while 0.5 gives 0.5 by either rule.
    const float lineUp = soften(g_Avionics->Deviation(10)), glide = soften(g_Avionics->Deviation(9));
    // Turns the angle into an offset at the present distance, then metres into feet: one degree at
    // 1000 m gives about 57 feet. The glide angle changes sign on the way.
    lateralError = std::sin(lineUp * 0.017453293f) * d * 3.28084f;
    verticalError = std::sin(-glide * 0.017453293f) * d * 3.28084f;
}

void PlayerControl::RaiseGear() { SetGear(false, false); }
void PlayerControl::SetFlaps(int direction) { SetFlapsPos(direction); }

// The owner may no longer be alive when this returns; GroundCheck tests for that before it touches
// the aircraft again.
void PlayerControl::Crash() {
    if (!owner_) return;
    debug("Player: crashed at %d ms\n", Now());
    if (g_ObjectManager)
        g_ObjectManager->Kill(owner_, nullptr, nullptr, true);
    else
        woseam::Kill(owner_, nullptr, nullptr, true);
}

// Keeps the gear's copies in step: the input, the aircraft, the group's configuration item and, if
// asked, the model. Raising the gear also releases the wheel brake. With updateModel false the
// model's gear position is not forced, so RaiseGear does not snap it up.
void PlayerControl::SetGear(bool down, bool updateModel) {
    auto* air = dynamic_cast<AirObject*>(owner_);
    input_.SetGearDown(down);
    if (air) air->SetGearDown(down);
    if (down) {
        woseam::AddConfigItem(OwnerGroup(), kGearItem, true);
    } else {
        input_.SetWheelBrakeEngaged(false);
        woseam::RemoveConfigItem(OwnerGroup(), kGearItem, true);
    }
    if (updateModel && model_) {
        model_->SetPosGear(down ? 1.0f : 0.0f);
        model_->SetGearState(down ? 1 : 0);
    }
}

WorldObject* PlayerControl::LandingPlatform() const {
    const auto* air = dynamic_cast<const AirObject*>(owner_);
    ATC* atc = air ? playerseam::Player().ForParkID(air->Park()) : nullptr;
    return atc ? atc->Carrier() : nullptr;
}

// ---- think

void PlayerControl::PollAxes(int now) {
    (void)now;
    Player* hub = Player::Instance();
    // Without control, as outside the campaign boundary, the stick and rudder are centred but the
    // thrust stays as it was.
    if (!g_PlayerHasControl || !hub) {
        input_.SetAil(0.0f);
        input_.SetStab(0.0f);
        input_.SetRudder(0.0f);
        return;
    }
    auto poll = [hub](int code) {
        PlayerRequest request(PlayerRequest::Plain, -1, 0);
        hub->PollRequest(code, request);
        return static_cast<float>(request.data);
    };
    if (stickPresent_) {
        input_.SetAil(poll(15) / 100.0f);
        // The pitch axis is turned round on its way in: data 50 becomes -0.5.
        input_.SetStab(-poll(16) / 100.0f);
    }
    if (rudderAxis_) {
        const float rudder = poll(19) / 100.0f;
        input_.SetRudder(rudder);
        // These flags tell Move that the rudder was worked since its last step. Move clears them
        // after each step and centres the rudder when neither has been set again.
        input_.SetRightRudder(rudder > 0.0f);
        input_.SetLeftRudder(rudder < 0.0f);
    }
    if (throttleAxis_) {
        // With the engines off the lever has no effect, so thrust stays at zero until one is
        // running.
        if (!AnyEngineOn())
            input_.SetPercentThrust(0.0f);
        else
            input_.SetPercentThrust((100.0f - poll(kThrottleRequest)) / 100.0f);
    }
    // The afterburner goes out as soon as the thrust falls below 95 percent; this does not light
    // it again when the lever goes back up.
    if (input_.AfterburnerEngaged() && input_.PercentThrust() < 0.95f) input_.SetAfterburnerEngaged(false);
}

void PlayerControl::Think() {
    if (!owner_ || !owner_->IsAlive()) return;
    const int now = Now();
    if (refitPending_) {
        // Cleared before the call, so that a refit asked for while this one runs is not lost.
        refitPending_ = false;
        owner_->Refit(0);
    }
    // After an ejection the player is the seat, and the stick is let go.
    const WorldObject* seat = g_ObjectManager ? g_ObjectManager->Player() : nullptr;
    const bool ejected = seat && seat != owner_;
    // Flight controls damaged to 100 percent no longer answer the stick, just as after an
    // ejection.
    if ((stickPresent_ || throttleAxis_ || rudderAxis_) && !ejected &&
        damage_.SystemPercent(PlayerDamage::kFlightControls) < 100) {
        PollAxes(now);
    } else {
        input_.SetAil(0.0f);
        input_.SetStab(0.0f);
        input_.SetRudder(0.0f);
        input_.SetRightRudder(true);
        input_.SetLeftRudder(true);
    }

    // The display frame: up to 30 degrees of pitch and 60 of bank taken out.
    const WorldObject* current = seat ? seat : owner_;
    framePosition_ = current->Position();
    Mat3x3 m;
    current->GetOrientation(m);
    frame_.SetMatrix(m);
    // The limits are 30 and 60 degrees in radians. With the wings level, 40 degrees of pitch
    // leaves 10 in the frame; with the nose level, 45 degrees of bank leaves none.
    const float pitch = std::clamp(frame_.Pitch(), -0.5235988f, 0.5235988f);
    const float bank = std::clamp(frame_.Roll(), -1.0471976f, 1.0471976f);
    m.PreRotateY(-pitch);
    m.PreRotateX(-bank);
    frame_.SetMatrix(m);

    // Id 0 stands for no chosen base. The choice is dropped once its base is gone or out of
    // service.
    if (navigationBase_) {
        ATC* base = playerseam::Player().ById(navigationBase_);
        if (!base || base->Status() == ATC::kOutOfService) navigationBase_ = 0;
    }

    // The afterburner adds 0.5 and speed beyond Mach 1 adds its excess over 5.6: Mach 1.56 with
    // the afterburner lit gives 0.5 + 0.1 = 0.6.
    float visibility = input_.AfterburnerEngaged() ? 0.5f : 0.0f;
    if (model_ && model_->SpeedMach() > 1.0f) visibility += (model_->SpeedMach() - 1.0f) / 5.6f;
    if (Flight* flight = PlayerFlight()) flight->ScaleBaseCoefficient(visibility);

    if (now > radarScanTime_) {
        radarScanTime_ = now + 5000;
        RadarScan();
    }
    ExpireThreats(now);
    TrackIncomingWeapons();
    ReportThreats(now);
    if (switches_[kAutoDispense]) RunAutoDispense(now);
    if (armingState_ == 1 && now > armingReady_) armingState_ = 2;
    // Dumping stops at 3000, so it cannot drain the last of the fuel. The switch is settled first
    // and then passed to the model, which thus sees the stop in the same think.
    if (switches_[kFuelDump] && fuel_ <= 3000) switches_[kFuelDump] = false;
    if (model_) model_->SetDumpingFuel(switches_[kFuelDump]);
    CheckMissionStatus();
    const int view = playerseam::Player().ViewKind();
    if ((view == 2 || view == 3) && !(model_ && model_->OnRunway())) VoiceWarnings(now);

    // True only in the think in which the aircraft sinks through lowAltitude_ with the gear down,
    // so the landing state is sent once for each descent. An aircraft held by the catapult is left
    // out.
    if (input_.GearDown() && previousHeightAboveGround_ > lowAltitude_ && heightAboveGround_ < lowAltitude_ &&
        !(model_ && (model_->CatapultHold() || model_->OnCatapult()))) {
        woseam::SetFlightState(OwnerGroup(), STATE_LANDING);
    }
    // Stored after the test above; stored before it, the two heights would be equal and no
    // crossing would ever show.
    previousHeightAboveGround_ = heightAboveGround_;

    // While an engine burns it brings further damage at intervals of five seconds, one hit for
    // each engine on fire.
    if ((switches_[kLeftEngineFire] || switches_[kRightEngineFire]) && now > randomFailureTime_) {
        const int hitPoints = owner_->HitPoints();
        for (int engine : {kLeftEngineFire, kRightEngineFire}) {
            if (!switches_[engine]) continue;
            const int state = damage_.RandomHit(5, hitPoints, PlayerDamage::kEngineLeft);
            owner_->ApplyDamage(state, nullptr);
        }
        randomFailureTime_ = now + 5000;
    }

    if (!onDeck_) MonitorCarrierApproach(now);

    if (!model_ || !model_->SpinWarning()) {
        // Without a spin warning the timer stays five seconds ahead, so recovery begins only after
        // a warning has lasted that long. If the last calm think was at 20000 ms, recovery starts
        // in the first think after 25000.
        spinTimer_ = now + 5000;
        // Only a recovery that was switched on here is switched off here; one that the player
        // chose stays on.
        if (switches_[kSpinRecovery] && switches_[kSpinRecoveryAuto]) {
            SetSpinRecoveryMode(0);
            switches_[kSpinRecoveryAuto] = false;
        }
    }
    if (now > spinTimer_ && !switches_[kSpinRecovery]) {
        SetSpinRecoveryMode(1);
        switches_[kSpinRecoveryAuto] = true;
    }
}

// ---- move

void PlayerControl::Move() {
    if (!owner_ || !owner_->IsAlive()) return;
    // Brings groundHeight_ and the contact state up to date for the step that follows.
    GroundCheck();
    const int now = Now();
    const float dt = static_cast<float>(now - lastMoveTime_) / 1000.0f;
    lastMoveTime_ = now;
    // The clock counts whole milliseconds, so this skips a step in which it has not moved on, and
    // no time is lost. Debug flight goes on regardless, as its rates apply per call and not per
    // second.
    if (!g_DebugFlyMode && dt < 0.001f) return;

    // The step works on these copies; the owner receives them afterwards.
    Vectort<float> position = owner_->Position().ToFloat();
    Mat3x3 orientation;
    owner_->GetOrientation(orientation);
    // The course errors must be fresh before the model flies the autopilot with them.
    UpdateApproachInputs();
    if (damage_.SystemPercent(PlayerDamage::kFlightControls) >= 100) autopilot_.Reset();

    if (g_DebugFlyMode) {
        DebugFly(dt, position, orientation);
    } else if (model_) {
        if (!input_.RightRudder() && !input_.LeftRudder()) input_.SetRudder(0.0f);
        model_->Execute(dt, &input_, &autopilot_, position, orientation);
        SyncAutopilotModes();
        if (!UnlimitedFuel()) fuel_ = static_cast<int>(model_->FuelStatus());
        input_.SetRightRudder(false);
        input_.SetLeftRudder(false);
        const WOPosition at = ToFint(position);
        CheckBoundary(at, now);
        // Measured from the aircraft's position and not from its wheels, so a parked aircraft
        // shows its ground clearance here and not zero. The ground height is that of the latest
        // ground query.
        heightAboveGround_ = Fint::FromRaw(at.z.Raw() - static_cast<int32_t>(std::lround(groundHeight_ * 256.0f)));
        owner_->Position() = at;
        owner_->SetOrientation(orientation);
        if (WOOrient* orient = owner_->Orient()) {
            orient->SetAuxA(model_->SpeedMeters());
            orient->SetAuxB(model_->AccelMeters());
        }
    }

    CheckRearmAtBase(owner_->Position());
    UpdateSounds();
    FireWeapons(now);
    if (ghost_) ghost_->Update(static_cast<uint32_t>(now));
    // The step may have brought the aircraft to the ground or off the deck. Checking again settles
    // that within the same move.
    GroundCheck();
}

// Rates 0 to 2 turn about the aircraft's own axes and 3 to 5 step along them, in whole amounts per
// call. The time step serves only to work out the speed that is stored.
void PlayerControl::DebugFly(float dt, Vectort<float>& position, Mat3x3& orientation) {
    orientation.PreRotateX(debugRates_[0]);
    orientation.PreRotateY(debugRates_[1]);
    orientation.PreRotateZ(debugRates_[2]);
    const Vectort<float> step =
        orientation.Row(0) * debugRates_[3] + orientation.Row(1) * debugRates_[4] + orientation.Row(2) * debugRates_[5];
    position = position + step;
    const WOPosition at = ToFint(position);
    owner_->Position() = at;
    owner_->SetOrientation(orientation);
    if (WOOrient* orient = owner_->Orient()) {
        // A step shorter than a millisecond keeps the last speed.
        if (dt >= 0.001f) orient->SetAuxA(std::sqrt(step.Dot(step)) / dt);
        orient->SetAuxB(0.0f);
    }
    // Asked for again at the new place, as the height found before the move belongs to the old
    // one.
    float ground = 0.0f;
    GroundHeightUnder(at, ground);
    heightAboveGround_ = Fint::FromRaw(at.z.Raw() - static_cast<int32_t>(std::lround(ground * 256.0f)));
}

void PlayerControl::CheckBoundary(const WOPosition& at, int now) {
    if (!playerseam::Player().InsideCampaignBoundary(at)) {
        // SetAutopilot is used as a toggle here, hence the tests of modes_: a second call on the
        // next move would switch the mode off again.
        if (!(modes_ & kSteerToWaypoint)) SetAutopilot(kSteerToWaypoint);
        if (!(modes_ & kAltitudeHold)) SetAutopilot(kAltitudeHold);
        g_PlayerHasControl = false;
        // Two clocks hold the message back: warningClock_ for three seconds and this message's own
        // slot for six. Shown at 10000 ms, it can come again only after 16000.
        if (now > warningClock_ && now > warningHold_[10]) {
            playerseam::Player().ChatText("", kTextLeaving, -1);
            warningClock_ = now + 3000;
            warningHold_[10] = now + 6000;
        }
    } else {
        if (!g_PlayerHasControl) {
            playerseam::Player().ChatText("", kTextBackInside, -1);
            // Runs once on the way back in, because control is restored just below. Both modes are
            // switched off even if the player had set them before leaving.
            if (modes_ & kSteerToWaypoint) SetAutopilot(kSteerToWaypoint);
            if (modes_ & kAltitudeHold) SetAutopilot(kAltitudeHold);
        }
        g_PlayerHasControl = true;
    }
}

// The landing officer's flag lets only one grade through, however many contacts follow while it
// stays set.
void PlayerControl::GiveGrade(int grade, int wire) {
    if (LSO::GradeGiven()) return;
    LSO::SetGradeGiven(true);
    playerseam::Player().RecordLandingAttempt(grade, wire);
}

void PlayerControl::SayWaveOff() {
    playerseam::Player().InterruptSpeech(4);
    playerseam::Player().Say(-5, owner_, kRadioBolter);
}

// With invulnerability the aircraft is lifted clear of the ground instead of being lost, but
// SafeGroundReset still ends in a crash where it cannot reset the model. The position is changed
// through the reference.
void PlayerControl::CrashOrReset(WOPosition& position, Fint contactHeight) {
    debug("Player: ground contact at %.1f m (contact %.1f), speed %.0f knots\n", position.z.Float(),
          contactHeight.Float(), model_ ? model_->SpeedKnots() : 0.0f);
    if (Invulnerable())
        SafeGroundReset(position, contactHeight);
    else
        Crash();
}

// Decides between flying, landing, rolling and crashing from the height above the contact height.
// It works on a copy, p, and writes it back at the end if the aircraft still lives.
void PlayerControl::GroundCheck() {
    if (!owner_) return;
    // Before the model's step that touches down: the airspeed the trap logs.
    if (model_ && model_->Airborne()) airspeedInTheAir_ = model_->SpeedKnots();
    WOPosition p = owner_->Position();
    const float z = p.z.Float();
    float g = 0.0f;
    ATC* atc = GroundHeightUnder(p, g);
    const Fint c = RoundedMetres(GroundHeight() + g);
    const float contact = c.Float();
    // One metre of margin keeps small bumps from counting as flight. With the contact height at 22
    // m the aircraft is up above 23 m.
    if (z > contact + 1.0f) {
        // On the wire it is pulled back down to the deck instead of being taken for a take-off.
        if (model_ && model_->OnWire()) {
            p.z = c;
        } else if (OnGround()) {
            // This is where a take-off is noticed: still marked as on the ground, yet more than a
            // metre above it. Launched clears the mark, so it happens once.
            Launched();
            SetManeuverState(4);
        }
        if (model_) {
            model_->OverRunway(atc != nullptr);
            model_->OnRunway(false);
        }
    } else {
        if (autopilot_.AutoPilotEngaged()) {
            autopilot_.Reset();
            modes_ = 0;
        }
        bool crashed = false, landed = false;
        const bool held = model_ && (model_->CatapultHold() || model_->OnCatapult());
        // Only the first touch is judged. An aircraft already on the ground, or held by the
        // catapult, passes over this.
        if (!OnGround() && !held) {
            // A touchdown needs a runway below and a position not under its surface. With the
            // surface at 20 m and contact at 22 m, heights from 20 to 23 m can be a landing; lower
            // ones count as flying into it.
            if (!atc || z < g) {
                CrashOrReset(p, c);
                crashed = true;
            } else {
                const bool carrier = atc->IsCarrier();
                // Being upside down only brings the sound; whether the landing holds is for the
                // gear and attitude test that follows.
                if (model_ && model_->WorldUp().z < 0.0f)
                    playerseam::Player().PlaySound(carrier ? kSoundUpsideDownCarrier : kSoundUpsideDown);
                bool hard = false;
                if (model_ && model_->PosGear() >= 0.95f && LandingAttitudeOk(hard, atc)) {
                    if (carrier) {
                        int wire = 0;
                        if (input_.TailHookDown()) {
                            Mat3x3 attitude;
                            owner_->GetOrientation(attitude);
                            wire = atc->DeckQuery(p, attitude);
                        }
                        // A positive wire is a trap and 0 a miss, which is also the result with
                        // the hook up. After a miss the aircraft is neither landed nor crashed and
                        // may fly on. A negative answer leaves the matter to the next check.
                        if (wire >= 0) {
                            if (input_.TailHookDown()) LSO::ResetCallState();
                            if (wire == 0) {
                                if (!LSO::GradeGiven()) {
                                    GiveGrade(4, 0);
                                    SayWaveOff();
                                }
                            } else {
                                // The officer's grade marks itself given: ask only once.
                                int grade = 0;  // given earlier in the approach
                                if (!LSO::GradeGiven()) {
                                    // A hard but acceptable attitude fixes the grade at 3 without
                                    // asking the landing officer.
                                    grade = hard ? 3 : LSO::Grade(wire, model_->VerticalSpeed());
                                    playerseam::Player().RecordLandingAttempt(grade, wire);
                                }
                                LSO::SetGradeGiven(true);
                                debug("Player: trapped on wire %d, grade %d at %d ms\n", wire, grade, Now());
                                model_->OnWire(true);
                                playerseam::Player().PlaySound(kSoundTrap);
                                playerseam::Player().ChatText("LSO", kTextTrapped, wire);
                                Landed(wire);
                                landed = true;
                            }
                        }
                    } else {
                        Landed();
                        landed = true;
                    }
                } else {
                    if (carrier && !LSO::GradeGiven()) {
                        GiveGrade(4, 0);
                        SayWaveOff();
                    }
                    CrashOrReset(p, c);
                    crashed = true;
                }
            }
        }
        // A contact already answered by a crash or a reset must not be settled on the surface as
        // well.
        if (!crashed && owner_->IsAlive()) {
            if (atc) {
                if (model_) {
                    model_->OverRunway(true);
                    model_->OnRunway(true);
                }
                // On a deck it rides with the ship, trapped or not: the
                // model's roll is over the deck.
                if (atc->IsCarrier() && !landed) atc->RegisterAircraft(owner_, false);
                // A touchdown up to a metre above the contact height puts
                // the wheels on the surface: the model must not roll on
                // above it (it would take the gap for a deck edge).
                if (z < contact || landed) {
                    p.z = c;
                    if (model_) {
                        const Vectort<float> metres = p.ToFloat();
                        model_->SetPosition(metres.x, metres.y, metres.z);
                    }
                }
            } else {
                if (model_) {
                    model_->OverRunway(false);
                    model_->OnRunway(false);
                }
                // Off the runway, rolling is tolerated up to 60 knots and faster is a ground
                // contact. This is how an aircraft that leaves the runway at speed comes to grief.
                if (!Invulnerable() && model_ && model_->SpeedKnots() > 60.0f) CrashOrReset(p, c);
            }
        }
    }
    // SafeGroundReset has raised p itself through the reference, so this write keeps the new
    // height and does not undo it.
    if (owner_->IsAlive()) owner_->Position() = p;
}

// Angles are in degrees, each with an outer limit that fails the landing and an inner one that
// only marks it hard. A pitch of 16 with level wings is accepted as hard; 21 is refused. The nose
// may go 20 up but only 10 down. hard can be true on a refusal too.
bool PlayerControl::LandingAttitudeOk(bool& hard, ATC* atc) {
    hard = false;
    if (!model_) return false;
    const float pitch = model_->Theta(), bank = model_->Phi();
    if (pitch <= -7.0f) hard = true;
    if (pitch <= -10.0f) return false;
    if (pitch >= 15.0f) hard = true;
    if (pitch >= 20.0f) return false;
    if (bank <= -10.0f) hard = true;
    if (bank <= -15.0f) return false;
    if (bank >= 15.0f) hard = true;
    if (bank >= 20.0f) return false;
    const auto* air = dynamic_cast<const AirObject*>(owner_);
    // Without a base or a parking place there is no runway direction to compare with, so attitude
    // alone decides.
    if (!atc || !air) return true;
    Vectort<float> runway = atc->RunwayDirection(air->Park());
    Mat3x3 m;
    owner_->GetOrientation(m);
    Vectort<float> heading = m.Row(0);
    heading.z = runway.z = 0.0f;
    const float a = std::sqrt(heading.Dot(heading)), b = std::sqrt(runway.Dot(runway));
    if (a <= 0.0f || b <= 0.0f) return true;
    // Rounding can carry the quotient just past 1, where acos has no answer; the clamp prevents
    // that.
    const float cosine = std::clamp(heading.Dot(runway) / (a * b), -1.0f, 1.0f);
    // The nose must point within 15 degrees of the runway's direction, measured on the horizontal.
    return std::acos(cosine) <= 0.2617994f;
}

void PlayerControl::SafeGroundReset(WOPosition& position, Fint contactHeight) {
    // The expert model is not reset in flight, and without a model there is nothing to reset, so
    // both cases crash.
    if (FlightModelSetting() == 1 || !model_) {
        Crash();
        return;
    }
    Mat3x3 m;
    owner_->GetOrientation(m);
    Vectort<float> forward = m.Row(0);
    forward.z = 0.0f;
    const float length = std::sqrt(forward.Dot(forward));
    // With the nose straight up or down there is no heading to keep, and the x axis stands in for
    // it.
    forward = length > 0.0f ? forward * (1.0f / length) : Vectort<float>{1.0f, 0.0f, 0.0f};
    // Level: the heading kept, the frame's own up and right axes from it.
    Mat3x3 level;
    level.PreRotateZ(std::atan2(forward.y, forward.x));
    Mat3x3 frame;
    owner_->GetOrientation(frame);
    // An aircraft that came in upside down is levelled upside down, by half a turn about its own
    // long axis.
    const bool flipped = frame.Row(2).z < 0.0f;
    if (flipped) level.PreRotateX(3.14159265f);
    // Fifty metres above the contact height: from 22 m the aircraft goes on at 72 m.
    position.z = Fint(contactHeight.Float() + 50.0f);
    const Vectort<float> metres = position.ToFloat();
    model_->SetPosition(metres.x, metres.y, metres.z);
    model_->SetDirection(level);
    owner_->SetOrientation(level);
    owner_->Position().z = position.z;
    playerseam::Player().ChatText("Betty", kTextReset, -1);
}

// Hold and catapult run are opposites in the model: releasing the hold starts the run. GroundCheck
// treats both as held, so neither is judged as a landing.
void PlayerControl::SetCatapultHold(bool hold) {
    if (model_) {
        model_->SetCatapultHold(hold);
        model_->OnCatapult(!hold);
    }
    switches_[kCatapultHold] = hold;
    if (hold) {
        // The point is not taken here, because it is kept in the ship's frame; the next
        // TransferFrame has that frame and records it.
        refreshCatapultPoint_ = true;
        playerseam::Player().PlaySound(kSoundHooked);
    } else {
        playerseam::Player().PlaySound(kSoundReleased);
    }
}

void PlayerControl::Launched() {
    SetOnGround(false);
    onDeck_ = false;
    landingWire_ = -1;
    float distance = 0.0f;
    if (owner_) {
        ATC* atc = playerseam::Player().NearestATC(owner_->Position(), 1 << (owner_->Side() - 1), &distance);
        if (atc && atc->IsCarrier()) playerseam::Player().PlaySound(kSoundLaunch);
    }
    if (model_) {
        model_->LiftOff();
        // State 2 goes with LiftOff as state 0 goes with TouchDown in Landed.
        model_->SetState(2);
        // Off the deck now, with the deck's velocity: the airspeed below.
        if (auto* jet = dynamic_cast<JetMdl*>(model_.get())) jet->FollowOwnersContact();
    }
    if (catapultShot_ && owner_) {
        const float knots = model_ ? model_->SpeedKnots() : 0.0f;
        eventlog::Object("Catapult launch", *owner_, ", airspeed " + Knots(knots) + " kt at lift-off");
    }
    // Cleared whether or not it was logged, so that a later rolling take-off is not written down
    // as a catapult launch.
    catapultShot_ = false;
    debug("Player: airborne at %d ms\n", Now());
    if (owner_) eventlog::Object("Take-off", *owner_);
}

void PlayerControl::Landed(int wire) {
    SetManeuverState(14);
    Flight* flight = PlayerFlight();
    // Only the flight's first member moves the whole flight to the landed state.
    if (flight && flight->FirstMember() == owner_) flight->SetState(14);
    SetOnGround(true);
    onDeck_ = true;
    landingWire_ = wire;
    if (model_) {
        model_->TouchDown();
        model_->SetState(0);
    }
    if (autopilot_.AutoPilotEngaged() || modes_) {
        input_.SetLeftEngineEngaged(false);
        input_.SetRightEngineEngaged(false);
        if (!input_.WheelBrakeEngaged()) SetWheelBrake(0);
        input_.SetPercentThrust(0.0f);
    }
    const auto* air = dynamic_cast<const AirObject*>(owner_);
    if (ATC* atc = air ? playerseam::Player().ForParkID(air->Park()) : nullptr) atc->RegisterAircraft(owner_, false);
    debug("Player: landed at %d ms\n", Now());
    // The speed is the last one GroundCheck saw while the model was airborne. Only a wire above 0
    // is logged as a trap.
    if (owner_ && wire > 0)
        eventlog::Object("Trap", *owner_,
                         ", wire " + std::to_string(wire) + ", airspeed " + Knots(airspeedInTheAir_) +
                             " kt before the trap");
    else if (owner_)
        eventlog::Object("Landing", *owner_);
}

void PlayerControl::ResumeRoute() {
    // Does nothing on the deck or in the landed state. Otherwise the aircraft returns to its
    // approach (16) or to its route (3).
    if (onDeck_ || maneuverState_ == 14) return;
    SetManeuverState(switches_[kApproachSteering] ? 16 : 3);
}

void PlayerControl::RouteChanged() { FollowWaypoints(); }

void PlayerControl::MonitorCarrierApproach(int now) {
    if (now <= approachCheckTime_ || !owner_) return;
    float distance = 0.0f;
    ATC* atc = playerseam::Player().NearestATC(owner_->Position(), 1 << (owner_->Side() - 1), &distance);
    if (!atc || !atc->IsCarrier() || distance >= kApproachRange) {
        // Away from a carrier another look in three seconds is enough; within a mile and a half it
        // looks each second.
        approachCheckTime_ = now + 3000;
        return;
    }
    const auto* air = dynamic_cast<const AirObject*>(owner_);
    const ParkID park = air ? air->Park() : ParkID();
    const ATC::Approach approach = atc->ApproachValue(owner_->Position(), park);
    const float e1 = approach.lineUpError, e2 = approach.glideError;
    Mat3x3 m;
    owner_->GetOrientation(m);
    // Positive when the nose is within 90 degrees of the landing direction, which rules out an
    // aircraft flying past the other way.
    const bool alongDeck = m.Row(0).Dot(atc->RunwayDirection(park)) > 0.0f;
    if (std::fabs(e1) < 1.5f) {
        if (std::fabs(e2) <= 0.5f && alongDeck) {
            LSO::Update(input_.GearDown(), input_.TailHookDown(), e2, e1, model_ ? model_->Alpha() : 0.0f,
                        approach.distance, model_ ? model_->VerticalSpeed() : 0.0f, false);
        } else if (LSO::Engaged() && LSO::WavedOff()) {
            // The flag goes up before the attempt is recorded, so that a touchdown that follows
            // does not earn a second grade.
            LSO::SetGradeGiven(true);
            playerseam::Player().RecordLandingAttempt(5, 0);
            LSO::ResetCallState();
        }
    } else if (LSO::Engaged() && alongDeck) {
        // Drifting off the line ends an approach the officer was following: grade 5 if he had
        // waved it off, otherwise 4 with the radio call.
        LSO::SetGradeGiven(true);
        if (LSO::WavedOff()) {
            playerseam::Player().RecordLandingAttempt(5, 0);
        } else {
            playerseam::Player().RecordLandingAttempt(4, 0);
            SayWaveOff();
        }
        LSO::ResetCallState();
    }
    approachCheckTime_ = now + 1000;
}

void PlayerControl::UpdateApproachInputs() {
    if (!owner_) return;
    if (modes_ & (kCarrierLanding | kVOR)) {
        // The automatic landing follows the approach station's ship.
        if (WorldObject* ship = (modes_ & kCarrierLanding) && g_Avionics ? g_Avionics->LandingShip() : nullptr) {
            autopilot_.SetShipPosition(ship->Position());
            autopilot_.SetDME(WOPositionDistance(ship->Position(), owner_->Position()));
            Mat3x3 m;
            ship->GetOrientation(m);
            autopilot_.SetShipHeading(BearingDegrees(m.m[0][0], m.m[0][1]));
        }
        // Starts from the previous errors, because CheckGroundContact can return without setting
        // them; the autopilot then keeps what it had.
        float lateral = autopilot_.LateralCourseError(), vertical = autopilot_.VerticalCourseError();
        CheckGroundContact(owner_->Position(), lateral, vertical);
        autopilot_.SetLateralCourseError(lateral);
        autopilot_.SetVerticalCourseError(vertical);
    } else if (modes_ & kSteerToWaypoint) {
        Flight* flight = PlayerFlight();
        if (Waypoint* waypoint = flight ? flight->CurrentWaypoint() : nullptr) {
            const Vectort<float> d = waypoint->Position()->ToFloat() - owner_->Position().ToFloat();
            autopilot_.SetTrueHeading(BearingDegrees(d.x, d.y));
        }
    }
}

void PlayerControl::SyncAutopilotModes() {
    const int model = autopilot_.AutoPilotEngaged();
    // Taken before the mask below clears the bit: steering to a waypoint is flown through the
    // model's heading hold and lives as long as that does.
    const bool keepSteer = (modes_ & kSteerToWaypoint) && (model & kHeadingHold);
    // Modes that the model no longer flies are dropped, except for the bits in 0x240, which stay
    // whatever it reports.
    modes_ &= model | 0x240;
    if (keepSteer) modes_ |= kSteerToWaypoint;
    if (!(modes_ & 0x260) && switches_[kApproachSteering]) {
        // Cleared before ResumeRoute, which reads this switch: still set, it would choose the
        // approach again instead of the route.
        switches_[kApproachSteering] = false;
        ResumeRoute();
    }
}

void PlayerControl::CheckRearmAtBase(const WOPosition& position) {
    if (!playerseam::Player().NetworkActive() || playerseam::Player().GameType() == 6) return;
    Flight* flight = PlayerFlight();
    Waypoint* first = flight && flight->Route().Count() > 0 ? &flight->Route()[0] : nullptr;
    // Home is within 3704 metres, two nautical miles, of the first waypoint and below raw 0x13100,
    // which is 78080 / 256 = 305 metres above the ground.
    const bool home = heightAboveGround_.Raw() < 0x13100 && first &&
                      WOPositionDistance2D(position, *first->Position()) <= 3704.0f;
    if (!home) {
        // The aircraft has to leave home before it is rearmed again, so each return fills the
        // weapons once and not on every move.
        rearmPending_ = true;
    } else if (rearmPending_) {
        ReplenishPlayerWeapons(0);
        rearmPending_ = false;
    }
}

void PlayerControl::TransferFrame(const WOMatrixOrient* oldFrame, const WOMatrixOrient* newFrame, float heading,
                                  float pitch, float roll) {
    if (!owner_ || !oldFrame || !newFrame) return;
    // In the air the model flies with its own velocity, the deck's given to
    // it as it left.
    if (model_ && model_->Airborne()) return;
    // The old frame is the one the owner's position still belongs to, so the point must be taken
    // before the transfer.
    if (refreshCatapultPoint_) {
        oldFrame->WorldToLocal(catapultPoint_, owner_->Position());
        refreshCatapultPoint_ = false;
    }
    // The aircraft rides the deck as every aircraft aboard does; hooked to the
    // catapult it is put back on its catapult point, so that nothing the
    // model does while held walks it off the deck as the ship turns.
    const bool held = switches_[kCatapultHold];
    // Standing still off the catapult it keeps the point where it stopped:
    // carried relative to the frame, the rounding of every move walks it
    // across the deck while the ship turns.
    const bool resting = !held && onDeck_ && model_ && !model_->Airborne() && model_->SpeedKnots() < kRestKnots;
    // Recorded only as the rest begins. Taking it again on each move would bring back the creeping
    // it is there to stop.
    if (resting && !restingOnDeck_) oldFrame->WorldToLocal(restPoint_, owner_->Position());
    restingOnDeck_ = resting;
    // The catapult point comes first, then the resting point. Null carries a rolling aircraft
    // along from where it is now.
    const Vectort<Fint>* point = held ? &catapultPoint_ : resting ? &restPoint_ : nullptr;
    ::TransferFrame(*owner_, *oldFrame, *newFrame, heading, pitch, roll, point);
    // The model must learn of the ride, or its next step would start from its old place and undo
    // it.
    if (model_) {
        const Vectort<float> metres = owner_->Position().ToFloat();
        model_->SetPosition(metres.x, metres.y, metres.z);
        Mat3x3 turned;
        owner_->GetOrientation(turned);
        model_->SetDirection(turned);
    }
}

extern "C" ControlObject* Create_PlayerVornControl(uint16_t type, int* sizeOut, void* memory, WorldObject* owner,
                                                   WOInit* init) {
    (void)type;
    return controldetail::Make<PlayerControl>(sizeOut, memory, owner, init);
}
VEX_FACTORY_MARK(kController, Create_PlayerVornControl);
