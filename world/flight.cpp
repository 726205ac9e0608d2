/*
 * Runs a flight of aircraft as one group, from its tasking element through take-off, route, fights
 * and attacks to landing. Update sends each step down one of two paths: near the player the
 * members fly themselves and the flight's logic reacts to their progress, while at low activity
 * the group is moved along its legs by the time left on them. Both paths share state_, the route
 * and the opposition, and both change state through SetState, which also hands the pilots their
 * orders. PreStartInitialize sets the time from which the next step is measured.
 */
#include "world/flight.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "campaign/campaign.h"
#include "campaign/loadout.h"
#include "campaign/theatre.h"
#include "control/aiair.h"
#include "control/battlemgr.h"
#include "control/controlo.h"
#include "control/fsensor.h"
#include "control/playerctl.h"
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "render/terrpage.h"
#include "shell/gameclock.h"
#include "shell/matrix.h"
#include "shell/orient.h"
#include "shell/propmgr.h"
#include "world/aircraft.h"
#include "world/atc.h"
#include "world/eventlog.h"
#include "world/legion.h"
#include "world/objman.h"
#include "world/wobject.h"
#include "world/wod.h"
#include "world/woinit.h"

namespace {

// The home base's places in world coordinates: its traffic control's
// answers, which follow a carrier's ship; a base whose control is not made
// answers for itself.
class HomePlaces {
public:
    explicit HomePlaces(CATC* base) : base_(base), atc_(base ? base->Control() : nullptr) {}
    // Test this before asking for any place: without a base both pointers are null and the getters
    // would read through base_.
    explicit operator bool() const { return base_ != nullptr; }
    WOPosition Parking(ParkID id) const { return atc_ ? atc_->ParkingSpotPosition(id) : base_->ParkingSpotPosition(id); }
    Vectort<float> ParkingDirection(ParkID id) const {
        return atc_ ? atc_->ParkingSpotDirection(id) : base_->ParkingSpotDirection(id);
    }
    WOPosition Threshold(ParkID id) const { return atc_ ? atc_->RunwayThreshold(id) : base_->RunwayThreshold(id); }
    WOPosition FarEnd(ParkID id) const { return atc_ ? atc_->RunwayFarEnd(id) : base_->RunwayFarEnd(id); }
    Vectort<float> Direction(ParkID id) const {
        return atc_ ? atc_->RunwayDirection(id) : base_->RunwayDirection(id);
    }
    WOPosition Initial(ParkID id) const { return atc_ ? atc_->RunwayInitialPoint(id) : base_->RunwayInitialPoint(id); }
    WOPosition Position() const { return atc_ ? atc_->Position() : base_->position; }

private:
    CATC* base_;
    ATC* atc_;
};

ParkID ParkOf(const WorldObject* member) {
    // The cast gives null for a null member as well as for one that is no AirObject, so callers
    // may pass FirstMember() of an empty flight and get the null place.
    const auto* aircraft = dynamic_cast<const AirObject*>(member);
    return aircraft ? aircraft->Park() : ParkID::Null();
}

}  // namespace

// HomeBase looks in s_theatre first and turns to s_bases only while s_theatre is null. The
// constructor reads the element's value from s_theatre alone.
MissionTheatre* Flight::s_theatre = nullptr;
MissionTheatre* Flight::s_bases = nullptr;

namespace {

// A waypoint speed of 0 is flown at the type's cruise speed. The aircraft
// records carry none yet: the waypoints' own default stands in.
constexpr float kCruiseSpeed = 150.0f;
// Lower bound of a leg's length, so that LoFiLeg can divide by it when the lead already stands on
// its waypoint.
constexpr float kShortestLeg = 5e-6f;
constexpr float kTakeoffSpeed = 40.0f;
constexpr float kTaxiSpeed = 10.0f;
constexpr float kApproachSpeed = 113.0f;
// Serves as a search interval in seconds: close to nine hours, so the next search in effect does
// not come.
constexpr float kNoSearch = 32000.0f;
// Of the factors SetSkillFactor can set, only the 0.0 of level 0 lies below this; such a flight
// looks for no contacts.
constexpr float kMinimumSearchSkill = 0.05f;
// Contacts lower than this above the highest terrain of their page are
// not taken.
constexpr float kContactFloor = 150.0f;

float Now() { return GameClock::GameSeconds(); }

bool IsRemote(const WorldObject* member) { return !member->IsLocal(); }
// A human's aircraft on this machine is neither remote nor local AI, so code that moves or
// commands members has to treat it as a third case.
bool IsLocalAI(const WorldObject* member) { return member->IsLocal() && !member->IsPlayer(); }

Vectort<float> Horizontal(const WOPosition& from, const WOPosition& to) {
    // The height difference is dropped, so a climb or descent between the two places does not
    // count towards the direction.
    return {to.x.Float() - from.x.Float(), to.y.Float() - from.y.Float(), 0.0f};
}

// Level with the nose (the first row) along the direction: turned about the
// vertical first, then over by pi about the nose, as every aircraft flies
// upright. The other order would mirror the heading across the x axis.
Mat3x3 HeadingMatrix(const Vectort<float>& direction) {
    Mat3x3 matrix;
    // A direction of (0, 1) gives a turn of pi/2. For (0, 0) atan2 gives 0, a heading along x that
    // means nothing, which is why TurnMembers and PlaceMember test for it before they call this.
    matrix.PreRotateZ(std::atan2(static_cast<double>(direction.y), static_cast<double>(direction.x)));
    matrix.PreRotateX(std::numbers::pi);
    return matrix;
}

// The highest terrain of a position's page, whole units: the page table's,
// sea level without a terrain page manager.
float PageTop(const WOPosition& position) {
    return g_TerrainPageManager ? g_TerrainPageManager->PageMaxHeight(position).Float() : 0.0f;
}

// The lead on the route, the wingmen in formation behind it.
void FormUp(Flight& flight) {
    flight.CommandLead(STATE_WAYPOINTS);
    flight.CommandMembers(STATE_WING_FORMATION, 1);
}

// A lead rolling faster than speed takes the flight into the take-off, the
// wingmen commanded to wingmenState.
void TakeOffAbove(Flight& flight, float speed, int32_t wingmenState) {
    // The lead has to exist; HiFiUpdate returns for an empty flight before its logic gets here. A
    // lead at exactly the given speed still waits.
    if (flight.FirstMember()->Speed() <= speed) return;
    flight.SetState(STATE_TAKEOFF);
    flight.CommandMembers(wingmenState, 1);
}

}  // namespace

Flight::Flight() : sensor_(std::make_unique<FlightSensorPass>()) {
    SetId(WOID::FromWord(1));
    // The variable's presence counts, not its value. With it set, the flight itself puts the
    // wingmen into their slots during the hi-fi route and rejoin states, by way of
    // FormationCommands.
    newFormation_ = std::getenv("oldFormation") ? 0 : 1;
}

Flight::~Flight() {
    // Takes the target view out of the database before the view is destroyed along with the
    // flight.
    SetTargetView(false);
    if (std::getenv("BOARDDEATHS")) {
        debug("Aircraft deaths - %d in dogfights, %d to air defenses\n", s_dogfightDeaths, s_airDefenceDeaths);
        s_dogfightDeaths = s_airDefenceDeaths = 0;
    }
}

// ---- the group's operations

void Flight::Update() {
    // A finished flight leaves before its clock is touched, and neither path runs for it again
    // from here.
    if (state_ == STATE_DONE) return;
    const float now = Now();
    const float dt = now - lastUpdateTime_;
    lastUpdateTime_ = now;
    if (ActivityLevel() > kActivityLow)
        HiFiUpdate(now, dt);
    else
        LoFiUpdate(dt, false);
}

// Catches up by the low-fidelity path whatever the activity level. Passing true for sync makes a
// patrolling flight stop at the waypoint it reaches instead of flying its loop through the whole
// time passed.
void Flight::Synchronize() {
    const float now = Now();
    const float dt = now - lastUpdateTime_;
    lastUpdateTime_ = now;
    LoFiUpdate(dt, true);
}

void Flight::PreStartInitialize() {
    WOGroup::PreStartInitialize();
    // Without this the first step would cover the time since lastUpdateTime_ was last set. The
    // first contact search falls due as soon as the clock moves on.
    lastUpdateTime_ = nextSearchTime_ = Now();
    for (int i = 0; i < Count(); ++i) Member(i)->Flags().SetState(WOFlags::kHasRadar, false);
}

bool Flight::KillMember(WorldObject* member, WorldObject* killer, WorldObject* weapon) {
    // Worked out while the member is still on the list. Only a local AI lead with a wingman behind
    // it has anything to hand over here.
    const bool leadGoes = member == FirstMember() && IsLocalAI(member) && Count() > 1;
    if (leadGoes) {
        WorldObject* next = Member(1);
        if (ControlObject* controller = next->Controller()) controller->AdoptManeuverState(member);
        // Once the lead is off the list, the shift below moves slot 1 into slot 0. Copying the
        // lead's state here therefore lets its successor carry on with the same order.
        memberStates_[1] = memberStates_[0];
        sensor_->Configure(next, sensor_->kind, sensor_->sideFilter, sensor_->report);
    }
    // The place is looked up before the base class takes the member out; afterwards it could no
    // longer be found. A member that is not on the list gives -1 and leaves the states alone.
    const int index = [&] {
        for (int i = 0; i < Count(); ++i)
            if (Member(i) == member) return i;
        return -1;
    }();
    const bool killed = ForceGroup::KillMember(member, killer, weapon);
    if (killed && index >= 0) {
        // The commanded states follow their members down the list.
        for (int i = index; i + 1 < kMaxMembers; ++i) memberStates_[i] = memberStates_[i + 1];
        // The freed last slot gets the same state that MemberState returns for an index out of
        // range.
        memberStates_[kMaxMembers - 1] = STATE_DOGFIGHT;
    }
    if (killed && leadGoes) {
        // Each wingman has moved up one place, so what was member 2 is now member 1. Local ones in
        // the listed states are given their new index as the parameter.
        for (int i = 1; i < Count(); ++i) {
            WorldObject* wingman = Member(i);
            const int s = memberStates_[i];
            if (wingman->IsLocal() && (s == 1 || s == 4 || s == 6 || s == 11))
                if (ControlObject* controller = wingman->Controller()) controller->SetParameter(i);
        }
    }
    return killed;
}

void Flight::SetOpposition(WOGroup* group) {
    if (!group) return;
    if (group == opposition_ && state_ == STATE_DOGFIGHT) return;
    // opposition_ can hold only a flight. Any other kind of group clears it, yet still raises the
    // contact flag.
    opposition_ = group->Kind() == kFlight ? static_cast<Flight*>(group) : nullptr;
    flightFlags_ |= kOppositionContact;
}

void Flight::CheckOpposition(WOGroup* group) {
    // Passes on only a flight of another side that still has members. A flight that presses on
    // with its task then ignores even that one.
    if (!group || group == this || group->Kind() != kFlight || group->Side() == Side() || group->Count() == 0) return;
    if (PressesOn()) return;
    SetOpposition(group);
}

void Flight::SetActivityLevel(uint8_t level) {
    if (level == kActivityLow) {
        if (missionType_ == kTransport && Campaign::Instance() &&
            Campaign::Instance()->GenerationType() == Campaign::kCaptureTheFlag) {
            debug("WARNING !!!! Activity called for transport with level low: changing to high\n");
            level = kActivityHigh;
        } else {
            // The leg is laid first because LoFiSettle takes a flight out of a dogfight or release
            // without laying one of its own. It starts from where the lead is now, so the flight
            // goes on from there without a jump. The new level is stored after both.
            LoFiLeg();
            LoFiSettle();
        }
    }
    WOGroup::SetActivityLevel(level);
}

void Flight::SetFormation(int type) {
    if (type == Waypoint::kKeepFormation && formationType_ != 255) return;
    if (type == formationType_ && formationType_ != 255) return;
    // 255 stands for no formation chosen and is built as type 0. Neither early return applies
    // while formationType_ is 255, so the constructor's second call builds the positions again,
    // this time for the real number of members.
    formationType_ = static_cast<uint8_t>(type);
    formation_.type = type == 255 ? 0 : type;
    formation_.BuildPositions(AircraftType(), std::max(Count(), 1));
}

void Flight::RelayRadarSignal(WOGroup* signal, WorldObject* member) {
    if (!signal || !member) return;
    if (ControlObject* controller = member->Controller()) controller->RadarSignal(signal);
}

int Flight::CurrentWaypointRadarUsage() const { return ForceGroup::CurrentWaypointRadarUsage(); }

bool Flight::IsOnGround() const {
    const WorldObject* lead = FirstMember();
    // A flight without a lead counts as being on the ground.
    return !lead || lead->Flags().HasState(WOFlags::kOnGround);
}

// ---- state and commands

void Flight::LogEngagement(const WOGroup& opponent, const char* tail) {
    // Only the last opponent is remembered: meeting the same group again at once adds no line, but
    // A, then B, then A gives three.
    if (opponent.Id() == loggedOpponent_) return;
    loggedOpponent_ = opponent.Id();
    eventlog::Group("Engagement", *this, std::string(tail) + ", against " + eventlog::GroupLabel(opponent));
}

// Gives the orders that go with a state and writes state_ after them, so code in the cases still
// sees the state being left. States without a case of their own change nothing but state_.
void Flight::SetState(int32_t state) {
    switch (state) {
        case STATE_DOGFIGHT:
            if (opposition_) LogEngagement(*opposition_, "");
            // AIFlightLogic leaves this state as soon as the count is not zero. A count left over
            // from the state before would end the fight at the next update.
            completionCount_ = 0;
            CommandMembers(STATE_DOGFIGHT, 0);
            // state_ still holds the state the flight was in before the fight.
            savedState_ = state_;
            break;
        case STATE_REJOIN:
            // A strike drawn into a fight by an attacker turns back to its
            // target, not into the same fight again.
            if (PressesOn()) flightFlags_ &= static_cast<uint8_t>(~kOppositionContact);
            completionCount_ = 0;
            CommandMembers(STATE_REJOIN, 0);
            break;
        case STATE_RUNWAY:
            // The lead rolls alone. The wingmen wait until TakeOffAbove finds it fast enough and
            // orders them off too.
            CommandLead(STATE_TAKEOFF);
            CommandMembers(STATE_WAIT, 1);
            break;
        case STATE_ATTACK:
            if (const Waypoint* w = CurrentWaypoint(); w && !w->opposition.IsNull() && g_ObjectManager)
                if (const WOGroup* target = g_ObjectManager->FindGroup(w->opposition)) LogEngagement(*target, "");
            // With the target view active the route logic has been scanning already. Otherwise the
            // sensor is set for the attack and scans once now, before the pilots get their orders.
            if (!targetViewActive_) {
                sensor_->Configure(FirstMember(), 2, 2, 1);
                TargetScan();
            }
            completionCount_ = 0;
            CommandMembers(STATE_ATTACK, 0);
            break;
        case STATE_TAKEOFF: completionCount_ = 0; break;
        case STATE_LANDING:
        case STATE_RELEASE:
            completionCount_ = 0;
            CommandMembers(state, 0);
            break;
        case STATE_PARKED:
            CommandLead(STATE_PARKED);
            CommandMembers(STATE_WAIT, 1);
            break;
        case STATE_DONE:
            if (BattleMgr* manager = BattleMgr::Get(Side())) manager->FlightDone(this);
            break;
        default: break;
    }
    state_ = state;
    // Comes after the assignment because it may call SetState again for a landing, attack, release
    // or patrol. After SetState(STATE_WAYPOINTS) the flight can therefore already be in one of
    // those states.
    if (state == STATE_WAYPOINTS) ApplyWaypointState();
}

void Flight::CommandMembers(int32_t state, int first) {
    // Uncoupled wingmen get no orders: last is then 0, so a call starting at 1 reaches nobody and
    // one starting at 0 reaches the lead alone. With four coupled members, a start of 1 reaches
    // members 1 to 3.
    const int last = wingmenCoupled_ ? Count() - 1 : std::min(Count() - 1, 0);
    for (int i = std::max(first, 0); i <= last && i < kMaxMembers; ++i) CommandMember(i, state);
}

void Flight::CommandLead(int32_t state) { CommandMember(0, state); }

namespace {

// A fight the flight joins from the air.
bool IsFight(int32_t state) {
    return state == AIAircraft::STATE_DOGFIGHT || state == AIAircraft::STATE_FORMATION_DOGFIGHT ||
           state == AIAircraft::STATE_BOMB || state == AIAircraft::STATE_FORMATION_BOMB;
}

// Still on the ground on the way out: parked, taxiing, lined up or rolling.
bool OnTheWayOut(const AIAircraft& pilot) {
    const int s = pilot.ManeuverState();
    return s == AIAircraft::STATE_ON_GROUND || s == AIAircraft::STATE_TAXI_TO_RUNWAY ||
           s == AIAircraft::STATE_ON_RUNWAY || s == AIAircraft::STATE_TAKING_OFF;
}

}  // namespace

void Flight::CommandMember(int index, int32_t state) {
    WorldObject* member = Member(index);
    // Other machines command their own members.
    if (!member || IsRemote(member)) return;
    ControlObject* controller = member->Controller();
    auto* pilot = dynamic_cast<AIAircraft*>(controller);
    // A member the flight's fight finds still on its way out takes off
    // first and joins afterwards: sent into the fight from the ground it
    // would never lift off.
    if (pilot && IsFight(state) && OnTheWayOut(*pilot)) return;
    // Kept whatever controller the member has, since FormationCommands and MemberInFormation read
    // it. An order refused above leaves the earlier state in place.
    memberStates_[index] = state;
    if (pilot)
        pilot->SetManeuverState(state);
    else if (auto* player = dynamic_cast<PlayerControl*>(controller))
        player->SetManeuverState(state);
}

int32_t Flight::MemberState(int index) const {
    // An index out of range reads as a dogfight, which is no formation state, so nothing is put
    // into a slot on the strength of it.
    return index >= 0 && index < kMaxMembers ? memberStates_[index] : STATE_DOGFIGHT;
}

void Flight::SetStartTime(int32_t ms) {
    // The whole timetable moves with the start: going from 60000 to 90000 adds 30000 to every
    // waypoint's time.
    const int32_t shift = ms - startTime_;
    for (Waypoint& waypoint : Route()) waypoint.timeAtWaypoint += shift;
    startTime_ = ms;
}

int16_t Flight::AircraftType() const {
    // The squadron's type goes before the lead's own, which can differ when MemberInit gives a
    // local player the campaign's type. With neither there is only 0.
    if (squadron_) return static_cast<int16_t>(squadron_->AircraftType());
    const WorldObject* lead = FirstMember();
    return lead ? static_cast<int16_t>(lead->Type()) : 0;
}

bool Flight::IsOnRunwayOrLowActivity() const {
    return ActivityLevel() == kActivityLow || state_ == STATE_RUNWAY || state_ == STATE_PARKED;
}

bool Flight::MemberInFormation(int index) const {
    const WorldObject* member = Member(index);
    if (!member || !IsLocalAI(member)) return false;
    const int s = MemberState(index);
    return s == STATE_FORMATION || s == STATE_WING_FORMATION || s == STATE_WING_FOLLOW;
}

WorldObject* Flight::NextOppositionMember() {
    // An opposition with no members left counts as none.
    WOGroup* group = opposition_ && opposition_->Count() > 0 ? opposition_ : nullptr;
    // Its pilots bomb the target the low-fidelity run would: without it they
    // would break off at once and the attack start again every frame.
    if (!group && state_ == STATE_ATTACK && g_ObjectManager)
        if (const Waypoint* w = CurrentWaypoint(); w && !w->opposition.IsNull() && w->opposition.GroupType() != kFlight)
            group = g_ObjectManager->FindGroup(w->opposition);
    if (!group || group->Count() == 0) return nullptr;
    // Calls take turns through the group: with two members they return 0, 1, 0. The cursor is
    // checked before use because the group may have shrunk since the last call.
    if (targetCursor_ >= group->Count()) targetCursor_ = 0;
    return group->Member(targetCursor_++);
}

void Flight::JoinMember(WorldObject* object) {
    if (!object) return;
    StartRoute();
    wingmenCoupled_ = Count() >= 2;
    InitCoefficients();
    Mat3x3 identity;
    identity.PreRotateX(std::numbers::pi);
    // Level and upright along x, by the same half turn about the nose as in HeadingMatrix. It
    // stands where no home base or leg gives the member a heading below.
    object->SetOrientation(identity);
    // The first member alone sets the flight's state, so a later one joining does not throw a
    // flight under way back to its start. state_ is written directly, which avoids the orders
    // SetState would send to the other members.
    const bool lead = object == FirstMember();
    switch (startMode_) {
        case kOnRunway:
            PlaceOnRunway(object);
            if (lead) state_ = STATE_RUNWAY;
            CommandLead(STATE_TAKEOFF);
            break;
        case kAirborne: {
            const Waypoint* from = PreviousWaypoint();
            const Waypoint* to = CurrentWaypoint();
            // The joining member appears at the start of the current leg, already at the leg's
            // speed.
            if (from && to) PlaceMember(object, from->position, Horizontal(from->position, to->position), LegSpeed());
            if (lead) state_ = STATE_WAYPOINTS;
            CommandLead(STATE_WAYPOINTS);
            break;
        }
        default:
            if (const HomePlaces home{HomeBase()}) {
                const ParkID park = ParkOf(object);
                PlaceMember(object, home.Parking(park), home.ParkingDirection(park), 0.0f);
            }
            if (lead) state_ = STATE_PARKED;
            CommandLead(STATE_PARKED);
            break;
    }
}

CATC* Flight::HomeBase() const {
    const MissionTheatre* bases = s_theatre ? s_theatre : s_bases;
    // Null without a squadron or a theatre, as well as when no base is its home, so callers have
    // to be ready for no base.
    if (!bases || !squadron_) return nullptr;
    for (int i = 0; i < bases->CATCCount(); ++i)
        if (CATC* base = bases->CATCAt(i); base && base->IsHomeOf(squadron_)) return base;
    return nullptr;
}

ATC* Flight::HomeATC() const {
    CATC* base = HomeBase();
    return base ? base->Control() : nullptr;
}

void Flight::SetSkillFactor(int level) {
    static constexpr float kFactors[] = {0.0f, 0.5f, 0.5f, 0.75f, 0.8f, 1.0f};
    // Levels 1 and 2 share a factor, and a level outside 0 to 5 keeps the present one. The factor
    // scales the reaction range: level 3 turns a range of 20000 into 15000.
    if (level >= 0 && level <= 5) skillFactor_ = kFactors[level];
}

void Flight::SetSensor(std::unique_ptr<FlightSensor> sensor) {
    // sensor_ is used without a null test elsewhere, so passing null puts the default pass back.
    // Nothing of the old sensor's configuration is carried over.
    sensor_ = sensor ? std::move(sensor) : std::make_unique<FlightSensorPass>();
}

float Flight::LegSpeed() const {
    const Waypoint* from = PreviousWaypoint();
    // The speed of a leg belongs to the waypoint behind the flight. A speed of zero or less
    // becomes the cruise speed, as LoFiLeg divides by the result.
    float speed = from ? static_cast<float>(from->speed) : kCruiseSpeed;
    if (speed <= 0.0f) {
        WarnZeroSpeed();
        speed = kCruiseSpeed;
    }
    return std::max(speed, kMinimumLegSpeed);
}

void Flight::WarnZeroSpeed() const {
    if (warnedZeroSpeed_) return;
    warnedZeroSpeed_ = true;
    debug("WARNING: flight %d of side %d has a waypoint speed of 0: flown at cruise speed %.0f\n", GroupNumber(),
          Side(), static_cast<double>(kCruiseSpeed));
}

// ---- hi-fi

bool Flight::LocalLeadOrPlayer() const {
    const WorldObject* lead = FirstMember();
    // Where the lead is another machine's AI aircraft, this machine updates the members but leaves
    // the flight's logic alone.
    return lead && (lead->IsPlayer() || lead->IsLocal());
}

void Flight::HiFiUpdate(float now, float dt) {
    (void)dt;
    (void)now;
    WorldObject* lead = FirstMember();
    if (!lead) return;
    // The lead moves first, then the flight's logic looks at its new place and speed, and the
    // wingmen update last, so that they act on orders given in this same step.
    lead->Update();
    if (LocalLeadOrPlayer()) {
        if (HumanHeld())
            PlayerFlightLogic();
        else
            AIFlightLogic();
    }
    for (int i = 1; i < Count(); ++i) Member(i)->Update();
}

void Flight::AIFlightLogic() {
    WorldObject* lead = FirstMember();
    switch (state_) {
        case STATE_DOGFIGHT:
        case STATE_ATTACK:
            // The attack is marked as flown before the rejoin. When the flight later returns to
            // its route, ApplyWaypointState finds the mark and does not start the same attack
            // again.
            if (completionCount_ != 0) {
                // The targets found for it have had their attack.
                if (state_ == STATE_ATTACK) attackFlownAt_ = CurrentIndex(), targetsPresent_ = false;
                SetState(STATE_REJOIN);
            }
            break;
        case STATE_WAYPOINTS:
        case STATE_PATROL:
            WaypointProgress();
            if (HomeWhenDisarmed()) break;
            ContactSearch();
            if (targetViewActive_) TargetScan();
            // Targets from the scan go before an enemy flight, and a contact leads to a fight only
            // if the flight has arms against it.
            if (targetsPresent_)
                SetState(STATE_ATTACK);
            else if (lead->Flags().WithinFunction(1, 1, 1) && HasOppositionContact() && ArmedAgainst(opposition_))
                SetState(STATE_DOGFIGHT);
            else if (!newFormation_)
                FormationCommands(false);
            break;
        case STATE_REJOIN:
            WaypointProgress();
            // If WaypointProgress has just begun a landing or an attack, SetState has zeroed the
            // count, so this does not pull the flight back onto its route.
            if (completionCount_ != 0) SetState(STATE_WAYPOINTS);
            if (!newFormation_) FormationCommands(false);
            break;
        case STATE_RUNWAY:
            TakeOffAbove(*this, kTakeoffSpeed, STATE_TAKEOFF);
            break;
        case STATE_TAKEOFF:
        case STATE_RELEASE:
            if (completionCount_ != 0) SetState(STATE_WAYPOINTS);
            break;
        case STATE_LANDING:
            if (completionCount_ != 0) SetState(STATE_DONE);
            break;
        case STATE_PARKED:
            // A parked flight's lead needs to pass only taxi speed, 10 against the 40 on the
            // runway. The wingmen's order stays STATE_PARKED.
            TakeOffAbove(*this, kTaxiSpeed, STATE_PARKED);
            break;
        default: break;
    }
}

void Flight::PlayerFlightLogic() {
    // Has no contact search, target scan or fight of its own: what a human's flight engages is not
    // decided here.
    switch (state_) {
        case STATE_WAYPOINTS:
        case STATE_PATROL:
            WaypointProgress();
            if (!newFormation_) FormationCommands(false);
            break;
        case STATE_REJOIN:
            WaypointProgress();
            if (!newFormation_) FormationCommands(false);
            if (completionCount_ != 0) SetState(STATE_WAYPOINTS);
            break;
        case STATE_RUNWAY:
            TakeOffAbove(*this, kTakeoffSpeed, STATE_TAKEOFF);
            break;
        case STATE_TAKEOFF:
            if (completionCount_ != 0) SetState(STATE_WAYPOINTS);
            break;
        case STATE_LANDING:
            // Uncoupled first, so that the orders and formation placing that follow no longer
            // reach the wingmen.
            wingmenCoupled_ = false;
            SetState(STATE_TAKEOFF);
            break;
        case STATE_PARKED:
            // Unlike an AI flight, this one does not wait for the lead to gather speed.
            SetState(STATE_TAKEOFF);
            CommandMembers(STATE_PARKED, 1);
            break;
        default: break;
    }
}

WorldObject* Flight::ReferenceMember() const {
    // In a human-held flight the human on this machine counts, even when flying as a wingman, so
    // waypoints are reached by that aircraft and not by the lead. Null only for an empty flight.
    if (HumanHeld()) {
        for (int i = 0; i < Count(); ++i)
            if (Member(i)->IsPlayer() && Member(i)->IsLocal()) return Member(i);
    }
    return FirstMember();
}

void Flight::SetSearchInterval(int radarUsage) {
    static constexpr float kIntervals[] = {kNoSearch, 60.0f, 30.0f, 10.0f};
    // Usage 1, 2 and 3 search every 60, 30 and 10 seconds; 0 and anything outside the table do not
    // search.
    searchInterval_ = radarUsage >= 0 && radarUsage <= 3 ? kIntervals[radarUsage] : kNoSearch;
}

void Flight::ConfigureSensorForState() {
    if (state_ == STATE_ATTACK)
        sensor_->Configure(FirstMember(), 2, 2, 1);
    else
        sensor_->Configure(FirstMember(), 61, 1, 0);
}

void Flight::WaypointProgress() {
    // Near the player, take-off and landing are flown by the pilots, and passing a waypoint then
    // must not move the route on. The low-fidelity path has no such restriction.
    if (ActivityLevel() > kActivityLow && (state_ == STATE_LANDING || state_ == STATE_TAKEOFF)) return;
    const WorldObject* reference = ReferenceMember();
    const Waypoint* current = CurrentWaypoint();
    if (!reference || !current) return;
    // Heights never count: a flight reaches a waypoint above or below it.
    const float distance = std::floor(WOPositionDistance2D(reference->Position(), current->position));
    // The distance was rounded down, so a fraction of a unit beyond the limit still counts as
    // arrived.
    if (distance > kArrivalDistance) return;
    if (current->type == kWaypointLand) {
        // The route is not moved past the landing waypoint. A human's flight stays in its state
        // there.
        if (!HumanHeld()) SetState(STATE_LANDING);
        return;
    }
    AdvanceWaypoint();
    attackFlownAt_ = -1;
    // The waypoint just reached is now the previous one. At a patrol loop, two steps back undo the
    // advance and go one further: with the loop at 4, the current index goes from 4 to 5 and back
    // to 3, so the flight shuttles between the two.
    if (const Waypoint* previous = PreviousWaypoint(); previous && previous->type == kWaypointPatrolLoop) {
        BackToPreviousWaypoint();
        BackToPreviousWaypoint();
    }
    const Waypoint* next = CurrentWaypoint();
    if (!next) return;
    debug("Flight: flight %d of side %d reached waypoint %d at %.1f s (%s), heading for %d\n", GroupNumber(), Side(),
          PreviousIndex(), static_cast<double>(Now()), ActivityLevel() > kActivityLow ? "hi-fi" : "lo-fi",
          CurrentIndex());
    reactionRange_ = static_cast<float>(next->reactionRange) * skillFactor_;
    SetSearchInterval(next->radarUsage);
    // Makes a search due at once under the new waypoint's settings, instead of after the rest of
    // the old interval.
    nextSearchTime_ = Now();
    // Comes before ApplyWaypointState, because that may start an attack, which sets up the sensor
    // for itself.
    ConfigureSensorForState();
    ApplyWaypointState();
    if (WorldObject* lead = FirstMember()) {
        WorldObject* follower = lead;
        const Campaign* campaign = Campaign::Instance();
        const int generation = campaign ? campaign->GenerationType() : 0;
        // In these two kinds of campaign a human lead is not told to follow the waypoints. The
        // first human on this machine among the other members is told instead, if there is one.
        if (lead->IsPlayer() && (generation == Campaign::kCaptureTheFlag || generation == Campaign::kCooperative)) {
            follower = nullptr;
            for (int i = 1; i < Count() && !follower; ++i)
                if (Member(i)->IsPlayer() && Member(i)->IsLocal()) follower = Member(i);
        }
        if (follower && follower->Controller()) follower->Controller()->FollowWaypoints();
    }
}

void Flight::SetTargetView(bool active) {
    // Repeated calls do nothing, so the view is registered and withdrawn once for each change.
    if (active == targetViewActive_) return;
    targetViewActive_ = active;
    WOD* database = GroupDatabase();
    if (active) {
        // Registered while active, so the database withdraws what it deletes.
        if (database) database->AddView(&targetView_);
        return;
    }
    // Found targets go together with the view; a left-over targetsPresent_ would send the flight
    // into an attack on something it no longer watches.
    ObjectList(targetView_).Clear();
    targetsPresent_ = false;
    if (database) database->RemoveView(&targetView_);
}

void Flight::ApplyWaypointState() {
    const Waypoint* current = CurrentWaypoint();
    const Waypoint* previous = PreviousWaypoint();
    if (!current) return;
    const bool ai = !HumanHeld();
    // The waypoint ahead is looked at first: landing, bombing and target waypoints act while the
    // flight is on its way to them. Release and patrol act once their waypoint lies behind. The
    // first match wins, and anything else just ends the target view.
    if (current->type == kWaypointLand) {
        if (ai) SetState(STATE_LANDING);
        SetTargetView(false);
    } else if (current->type == kWaypointBomb) {
        // Pilots who found nothing to bomb would start the attack again every
        // frame on their way to the waypoint.
        const bool flown = ActivityLevel() > kActivityLow && attackFlownAt_ == CurrentIndex();
        // At low activity the mark is not consulted, since flown needs a level above low.
        if (ai && !flown) SetState(STATE_ATTACK);
        SetTargetView(false);
    } else if (current->type == kWaypointTarget) {
        // Only an AI flight sent to suppress defences watches for targets on the way.
        SetTargetView(ai && missionType_ == kDefenceSuppression);
    } else if (previous && previous->type == kWaypointRelease) {
        if (ai) SetState(STATE_RELEASE);
        SetTargetView(false);
    } else if (previous && (previous->type == 4 || previous->type == 5 || previous->type == kWaypointPatrolLoop)) {
        // Unlike the landing, attack and release above, a patrol also applies to a human's flight.
        SetState(STATE_PATROL);
        SetTargetView(false);
    } else {
        SetTargetView(false);
    }
}

void Flight::ContactSearch() {
    if (state_ == STATE_LANDING || state_ == STATE_TAKEOFF) return;
    const float now = Now();
    if (!(nextSearchTime_ < now)) return;
    // The next search is set before the checks below, so a flight that gives up there waits out
    // the interval too.
    nextSearchTime_ = now + searchInterval_;
    if (skillFactor_ < kMinimumSearchSkill) return;
    // A strike on its way looks for no fight; the contact an attacker's
    // hit gave it stands.
    if (PressesOn()) return;
    // A contact has to be found anew at each search. opposition_ itself stays, so that the
    // comparison below can still favour it.
    flightFlags_ &= static_cast<uint8_t>(~kOppositionContact);
    const WorldObject* lead = FirstMember();
    if (!lead) return;
    BlockList<WOGroup*> candidates;
    sensor_->Detect(FlightSensor::kEnemyGroups, candidates);
    WOGroup* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (WOGroup* candidate : candidates) {
        if (!candidate || candidate->Count() == 0) continue;
        const WOPosition& at = candidate->Position();
        // Measured from the highest point of the page, not from the ground below the group: over a
        // page reaching 400, a group at 500 is only 100 above it and is passed over.
        if (at.z.Float() - PageTop(at) < kContactFloor) continue;
        const float distance = WOPositionDistance(lead->Position(), at);
        // During an attack the reaction range does not apply, and the nearest group counts however
        // far away it is.
        if (state_ != STATE_ATTACK && distance > reactionRange_) continue;
        if (!nearest || distance < nearestDistance) nearest = candidate, nearestDistance = distance;
    }
    if (!nearest) return;
    // A farther contact keeps the opposition the flight already has.
    if (opposition_ && opposition_ != nearest && opposition_->Count() > 0 &&
        WOPositionDistance(lead->Position(), opposition_->Position()) <= nearestDistance) {
        flightFlags_ |= kOppositionContact;
        return;
    }
    opposition_ = nearest->Kind() == kFlight ? static_cast<Flight*>(nearest) : nullptr;
    flightFlags_ |= kOppositionContact;
}

// ---- lo-fi

void Flight::LoFiUpdate(float dt, bool sync) {
    const Campaign* campaign = Campaign::Instance();
    // A transport in this kind of campaign is not flown at low fidelity: its level is raised and
    // this step goes through the hi-fi path.
    if (missionType_ == kTransport && campaign && campaign->GenerationType() == Campaign::kCaptureTheFlag) {
        debug("WARNING !!!!!! TRANSPORT ACTIVITY LEVEL PROBLEM. NEEDS TO BE FIXED !!!!!!!!!!!\n");
        debug("problem, transport is lofi\n");
        debug("canging activity to high \n");
        StoreActivityLevel(kActivityHigh);
        debug("calling highfi\n");
        HiFiUpdate(Now(), dt);
        return;
    }
    // Coincident waypoints or a shuttle could pass arrivals forever within
    // one step: the rest of the step waits for the next update.
    const int most = Route().Count() + 1;
    // Each true from LoFiMove is one arrival, and dt, passed by reference, comes back as the time
    // left over. With 10 seconds to fly and 4 left on the leg, the flight arrives, fights what
    // there is to fight, and spends the other 6 on the next leg.
    for (int arrivals = 0; arrivals < most && LoFiMove(dt, sync); ++arrivals) {
        if (state_ == STATE_ATTACK) BombingRun();
        const Waypoint* current = CurrentWaypoint();
        if (missionType_ == kDefenceSuppression && current && current->type == kWaypointTarget)
            SuppressGroundDefences();
        DogfightCheck();
        AirDefenceLosses();
        if (dt <= 0.0f) break;
    }
    // Runs after every step, arrival or not, so that a state waiting for pilots to finish it, such
    // as a take-off, does not hold up the flight.
    LoFiSettle();
}

bool Flight::LoFiMove(float& dt, bool sync) {
    if (!(dt > 0.0f) || Count() == 0 || state_ == STATE_LANDING) return false;
    // The leg outlasts the step: the members move by velocity times dt and there is no arrival.
    // Aircraft flown by humans are left where they are throughout.
    if (lofiTime_ > dt) {
        lofiTime_ -= dt;
        const Vectort<Fint> step{Fint(lofiVelocity_.x.Float() * dt), Fint(lofiVelocity_.y.Float() * dt),
                                 Fint(lofiVelocity_.z.Float() * dt)};
        for (int i = 0; i < Count(); ++i) {
            WorldObject* member = Member(i);
            if (member->IsPlayer()) continue;
            member->Position().x += step.x;
            member->Position().y += step.y;
            member->Position().z += step.z;
        }
        return false;
    }
    dt -= lofiTime_;
    lofiTime_ = 0.0f;
    // Setting the members exactly on the waypoint drops the rounding of the small steps, so
    // WaypointProgress finds an AI lead at distance 0 and counts the arrival.
    if (const Waypoint* target = CurrentWaypoint()) {
        for (int i = 0; i < Count(); ++i)
            if (!Member(i)->IsPlayer()) Member(i)->Position() = target->position;
    }
    WaypointProgress();
    if (state_ != STATE_LANDING) LoFiLeg();
    // While catching up, a patrol would go round its loop for as long as time was left. The rest
    // of the step is dropped instead.
    if (state_ == STATE_PATROL && sync) {
        dt = 0.0f;
        return false;
    }
    return true;
}

void Flight::LoFiLeg() {
    const Waypoint* target = CurrentWaypoint();
    const WorldObject* lead = FirstMember();
    if (!target || !lead) return;
    const float speed = LegSpeed();
    const Vectort<float> to{target->position.x.Float() - lead->Position().x.Float(),
                            target->position.y.Float() - lead->Position().y.Float(),
                            target->position.z.Float() - lead->Position().z.Float()};
    // For a target 3000 along x and 4000 along y at the same height and a speed of 250, the length
    // is 5000, the velocity (150, 200, 0) and the time 20 seconds. Height counts towards the
    // length but not towards the heading given to TurnMembers.
    const float length = std::max(std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z), kShortestLeg);
    lofiVelocity_ = {Fint(to.x / length * speed), Fint(to.y / length * speed), Fint(to.z / length * speed)};
    lofiTime_ = length / speed;
    TurnMembers({to.x, to.y, 0.0f});
    lastDistance_ = length;
}

void Flight::TurnMembers(const Vectort<float>& direction) {
    // A purely vertical leg has no heading, so the members keep the one they have.
    if (direction.x == 0.0f && direction.y == 0.0f) return;
    const Mat3x3 matrix = HeadingMatrix(direction);
    for (int i = 0; i < Count(); ++i)
        if (!Member(i)->IsPlayer()) Member(i)->SetOrientation(matrix);
}

void Flight::PlaceMember(WorldObject* member, const WOPosition& at, const Vectort<float>& direction, float speed) {
    member->Position() = at;
    if (direction.x != 0.0f || direction.y != 0.0f) member->SetOrientation(HeadingMatrix(direction));
    if (WOOrient* orient = member->Orient()) {
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
        // The speed is stored even without a direction. The velocity needs one to be divided by
        // its length, and otherwise stays as it was.
        orient->SetAuxA(speed);
        if (length > 0.0f)
            orient->SetVelocity({direction.x / length * speed, direction.y / length * speed, 0.0f});
    }
}

void Flight::PlaceLead() {
    WorldObject* lead = FirstMember();
    const Waypoint* from = PreviousWaypoint();
    const Waypoint* to = CurrentWaypoint();
    // The lead goes to the start of the current leg; the wingmen are moved to it by
    // FormationCommands. Without a complete leg nothing moves.
    if (!lead || !from || !to) return;
    PlaceMember(lead, from->position, Horizontal(from->position, to->position), LegSpeed());
}

void Flight::LoFiSettle() {
    switch (state_) {
        case STATE_DOGFIGHT:
        case STATE_RELEASE:
            FormUp(*this);
            SetState(STATE_WAYPOINTS);
            FormationCommands(false);
            break;
        case STATE_RUNWAY:
        case STATE_TAKEOFF:
        case STATE_PARKED:
            LoFiTakeoff();
            // After the take-off the flight goes onto its route just as a rejoining one does.
            [[fallthrough]];
        case STATE_REJOIN:
            // The order of these steps matters. FormUp gives the wingmen a formation state,
            // without which FormationCommands passes over the local AI ones, and PlaceLead has to
            // come before LoFiLeg, which measures the leg from the lead's position.
            FormUp(*this);
            SetState(STATE_WAYPOINTS);
            PlaceLead();
            LoFiLeg();
            FormationCommands(false);
            break;
        case STATE_LANDING: {
            if (CATC* base = HomeBase(); base && base->Control()) ParkMembers(0);
            // No home base counts the same as a carrier here, and the renderers get 0.
            const bool airfield = HomeBase() && HomeBase()->Basing() != CATC::kCarrier;
            for (int i = 0; i < Count(); ++i)
                if (!Member(i)->IsPlayer()) Member(i)->RendererCall(airfield ? 1 : 0);
            // The members are ordered here because SetState gives them none for STATE_DONE; it
            // only reports the flight to its side's battle manager.
            CommandMembers(STATE_DONE, 0);
            SetState(STATE_DONE);
            debug("Flight: flight %d of side %d landed at low fidelity at %.1f s\n", GroupNumber(), Side(),
                  static_cast<double>(Now()));
            eventlog::Group("Landing", *this, eventlog::kLowFidelity);
            break;
        }
        default: break;
    }
}

void Flight::LoFiTakeoff() {
    bool onGround = false;
    for (int i = 0; i < Count(); ++i) {
        WorldObject* member = Member(i);
        if (!HomeATC()) debug("WARNING: Controller not found or invalid in Flight::LoFiTakeoff()\n");
        // Read before the next line clears the flag. One member still on the ground is enough for
        // the flight's take-off line.
        onGround = onGround || member->Flags().HasState(WOFlags::kOnGround);
        member->Flags().SetState(WOFlags::kOnGround, false);
    }
    // Members that took off one by one near the player said so themselves.
    if (onGround) eventlog::Group("Take-off", *this, eventlog::kLowFidelity);
}

// ---- start-up and placement

void Flight::SetUpStart() {
    if (HumanHeld()) {
        const ConfigurableMissionSettings* configurable = ConfigurableMissionSettings::Instance();
        // A configurable mission of type 1 keeps the start mode the element gave. In other cases
        // the player's settings replace it.
        if (!(configurable && configurable->IsConfigurableMission() && configurable->Type() == 1)) {
            const MissionSettings* settings = PlayerMissionSettings();
            const int begin = settings ? settings->BeginMission() : 0;
            // 0 starts in the air, 3 on the approach and any other value on the runway. Without
            // settings begin is 0, so the flight starts in the air.
            startMode_ = begin == 0 ? kAirborne : begin == 3 ? kOnApproach : kOnRunway;
        }
        // A player never starts parked.
        if (startMode_ == kParked) startMode_ = kOnRunway;
    }
    // Without a leg there is no place in the air to start from: the flight
    // starts on its base's runway.
    if (startMode_ == kAirborne && (!PreviousWaypoint() || !CurrentWaypoint())) {
        debug("WARNING: Flight: flight %d of side %d has no leg to start airborne on: it starts on its runway\n",
              GroupNumber(), Side());
        startMode_ = kOnRunway;
    }
    switch (startMode_) {
        case kParked:
            SetState(STATE_PARKED);
            completionCount_ = 0;
            ParkMembers(0);
            break;
        case kOnRunway:
            if (std::getenv("vexwingmenInLots")) {
                SetState(STATE_PARKED);
                // Has to follow SetState, which has just ordered the lead to stay parked. The lead
                // alone goes to the threshold while the wingmen keep their parking places.
                CommandLead(STATE_TAKEOFF);
                if (WorldObject* lead = FirstMember()) {
                    const ParkID park = ParkOf(lead);
                    if (const HomePlaces home{HomeBase()})
                        PlaceMember(lead, home.Threshold(park), Horizontal(home.Threshold(park), home.FarEnd(park)),
                                    0.0f);
                }
                ParkMembers(1);
            } else {
                SetState(STATE_RUNWAY);
                LineUpOnRunway();
            }
            break;
        case kAirborne:
            SetState(STATE_WAYPOINTS);
            // Follows SetState so that the formation orders are the last ones given. The wingmen
            // are then placed around the lead, which must already be in position; forcing it moves
            // human wingmen along too.
            FormUp(*this);
            PlaceLead();
            FormationCommands(true);
            break;
        case kOnApproach:
            if (const HomePlaces home{HomeBase()}) {
                SetReferencePosition(home.Position());
                WorldObject* lead = FirstMember();
                if (lead && lead->IsLocal()) {
                    // The lead starts at the runway's initial point, heading for the base.
                    const WOPosition initial = home.Initial(ParkOf(lead));
                    PlaceMember(lead, initial, Horizontal(initial, home.Position()), kApproachSpeed);
                }
            }
            SetState(STATE_WAYPOINTS);
            FormUp(*this);
            FormationCommands(false);
            break;
        default: break;
    }
}

void Flight::FormationCommands(bool force) {
    if (!wingmenCoupled_) return;
    WorldObject* lead = FirstMember();
    if (!lead) return;
    Mat3x3 leadMatrix;
    lead->GetOrientation(leadMatrix);
    for (int i = 1; i < Count(); ++i) {
        WorldObject* wingman = Member(i);
        const int s = MemberState(i);
        bool place = false;
        // Local AI wingmen are placed only while their order is a formation or docking one, so one
        // in a fight is not snatched back. Humans, on this machine or another, move only when
        // forced; AI aircraft of other machines are placed regardless.
        if (IsLocalAI(wingman))
            place = s == STATE_FORMATION || s == STATE_WING_FORMATION || s == STATE_WING_FOLLOW || s == STATE_DOCKING;
        else if (wingman->IsPlayer())
            place = force;
        else
            place = IsRemote(wingman);
        if (!place) continue;
        Vectort<Fint> offset;
        formation_.SlotOffset(offset, i);
        // Slots are laid out relative to the lead. Turning the offset by its orientation keeps a
        // wingman in the same place beside it on any heading.
        const Vectort<Fint> turned = leadMatrix.TransformFint(offset);
        wingman->Position() = WOPosition(lead->Position().x + turned.x, lead->Position().y + turned.y,
                                         lead->Position().z + turned.z);
        wingman->SetOrientation(leadMatrix);
        // Carries over the speed that PlaceMember keeps in this value, so the wingman does not
        // fall behind at once.
        if (const WOOrient* from = lead->Orient())
            if (WOOrient* to = wingman->Orient()) to->SetAuxA(from->GetAuxA());
    }
}

void Flight::ParkMembers(int first) {
    const HomePlaces home{HomeBase()};
    if (!home) return;
    // A start of 1 leaves the lead where it is, as for a lead already put on the runway. Without a
    // home base nobody is moved.
    for (int i = std::max(first, 0); i < Count(); ++i) {
        WorldObject* member = Member(i);
        const ParkID park = ParkOf(member);
        PlaceMember(member, home.Parking(park), home.ParkingDirection(park), 0.0f);
        member->Flags().SetState(WOFlags::kOnGround, true);
    }
}

void Flight::LineUpOnRunway() {
    const HomePlaces home{HomeBase()};
    if (!home) return;
    const ParkID park = ParkOf(FirstMember());
    const WOPosition threshold = home.Threshold(park);
    const Vectort<float> along = Horizontal(threshold, home.FarEnd(park));
    const float length = std::sqrt(along.x * along.x + along.y * along.y);
    // When the threshold and the far end coincide, the difference gives no direction and the
    // base's own runway direction is used.
    const Vectort<float> unit = length > 0.0f ? Vectort<float>{along.x / length, along.y / length, 0.0f}
                                              : home.Direction(park);
    const ObjectProperty* property = PropertyManager::Instance() ? PropertyManager::Instance()->Get(AircraftType()) : nullptr;
    // Types without extents line up as a small fighter would.
    const float typeLength = property && property->FullExtent(1).Raw() > 0 ? property->FullExtent(1).Float() : 20.0f;
    const float span = property && property->FullExtent(0).Raw() > 0 ? property->FullExtent(0).Float() : 15.0f;
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        // The last member lines up first on the threshold; the lead ahead.
        const int slot = count - 1 - i;
        // Four aircraft 20 long stand 0, 30, 60 and 90 along the runway: the last member has slot
        // 0 on the threshold and the lead slot 3 at 90.
        const float back = static_cast<float>(slot) * 1.5f * typeLength;
        // Neighbours stand on opposite sides of the centre line, half a span out: with a span of
        // 15, even slots get 7.5 and odd ones -7.5. A single aircraft stays in the middle.
        const float side = count == 1 ? 0.0f : (slot % 2 == 0 ? 0.5f : -0.5f) * span;
        // The sideways step is the runway direction turned by a quarter: on a runway along x, a
        // positive side moves the aircraft towards positive y.
        const WOPosition at(threshold.x + Fint(unit.x * back - unit.y * side),
                            threshold.y + Fint(unit.y * back + unit.x * side), threshold.z);
        PlaceMember(Member(i), at, unit, 0.0f);
        Member(i)->Flags().SetState(WOFlags::kOnGround, true);
    }
}

void Flight::PlaceOnRunway(WorldObject* member) {
    const HomePlaces home{HomeBase()};
    if (!home || !member) return;
    const ParkID park = ParkOf(member);
    const WOPosition threshold = home.Threshold(park);
    // A joining member stands on the threshold itself, without the spacing of LineUpOnRunway.
    PlaceMember(member, threshold, Horizontal(threshold, home.FarEnd(park)), 0.0f);
    member->Flags().SetState(WOFlags::kOnGround, true);
}

// ---- construction from the element

Flight::Flight(const AirTaskingOrderElement& element) : Flight() {
    StoreActivityLevel(kActivityLow);
    missionType_ = element.Mission();
    squadron_ = element.GetSquadron();
    startMode_ = element.StartPosition();
    const uint8_t flags = element.Flags();
    // Bit 1 of the element's flags stays in bit 1 and bit 0 moves to bit 2, so 1 becomes 4, 2
    // stays 2 and 3 becomes 6.
    flightFlags_ = static_cast<uint8_t>(((flags >> 1) & 1) << 1 | (flags & 1) << 2);
    targetId_ = element.Target() ? element.Target()->TargetId() : WOID::Null();
    elementValue_ = s_theatre ? s_theatre->ExtraOf(element.Id()).value : 0;
    startTime_ = element.StartTime();
    secondTime_ = element.EndTime();
    SetName("Flight");
    // Set before the members are made, because MemberInit builds their ids from the flight's.
    SetId(element.Id());
    for (const Waypoint& waypoint : element.Waypoints()) Route().Append(waypoint);
    StartRoute();
    SetFormation(formationType_);
    const int count = std::min<int>(element.Assigned(), kMaxMembers);
    // One record is reset and used again for the members in turn. It is gone when the constructor
    // ends, whereas those in memberInits_ stay with the flight.
    FlightMemberInit shared;
    for (int i = 0; i < count; ++i) {
        FlightMemberInit* init = &shared;
        // A regenerating flight keeps a record per member.
        if (flags & AirTaskingOrderElement::kRegenerate) {
            memberInits_.push_back(std::make_unique<FlightMemberInit>());
            init = memberInits_.back().get();
        } else {
            shared.Reset();
        }
        MemberInit(i, *init, element);
        CreateMember(this, i, init);
    }
    // Has to be known before SetUpStart, since both CommandMembers and FormationCommands leave the
    // wingmen out while it is false.
    wingmenCoupled_ = Count() >= 2;
    SetFormation(formationType_);
    SetUpStart();
    sensor_->Configure(FirstMember(), 61, 1, 0);
    if (const Waypoint* current = CurrentWaypoint()) {
        reactionRange_ = static_cast<float>(current->reactionRange) * skillFactor_;
        SetSearchInterval(current->radarUsage);
    }
    if (const WorldObject* lead = FirstMember(); lead && lead->Controller())
        lead->Controller()->FollowWaypoints();
    InitCoefficients();
    // Comes last, so the battle manager gets to know the flight once its members, start and sensor
    // are in place.
    if (BattleMgr* manager = BattleMgr::Get(Side())) manager->RegisterFlight(this);
}

void Flight::MemberInit(int index, FlightMemberInit& init, const AirTaskingOrderElement& element) {
    init.SetType(static_cast<uint16_t>(element.AircraftType()));
    WOID id = Id();
    id.Set(id.GroupType(), id.Side(), id.GroupNumber(), index);
    // A head-to-head flight's members keep its side independence: each
    // machine files its own player's flight on its own side.
    id.SetSideIndependent(Id().SideIndependent());
    init.id = id;
    init.flags.SetStatusBits(WOFlags::kAlive);
    init.SetGroup(this);
    init.spare = 0;
    const Campaign* campaign = Campaign::Instance();
    const int playerSide = campaign ? campaign->PlayerSide() : 1;
    const MissionSettings* settings = PlayerMissionSettings();
    // Without mission settings the skill stays 0, which gives a factor of 0 and so no contact
    // searches.
    int skill = 0;
    if (settings) {
        if (Side() == playerSide && element.HasPlayerLineout())
            skill = settings->WingmenSkillLevel();
        else
            skill = settings->AircraftSkillLevel(Side() == playerSide ? 2 : 1);
    }
    if (skill < 0 || skill > 5) {
        debug("WARNING: skill level %d of flight %d is outside 0-5: %d taken\n", skill, GroupNumber(),
              std::clamp(skill, 0, 5));
        // SetSkillFactor ignores a level outside 0 to 5 and the member's record holds it in a
        // byte, so it is brought into range before either uses it: 7 becomes 5.
        skill = std::clamp(skill, 0, 5);
    }
    init.skill = static_cast<uint8_t>(skill);
    SetSkillFactor(skill);
    const AircraftLineout* lineout = element.Lineout(index);
    // A member without a lineout is flown by this machine's AI.
    const int owner = lineout ? int{lineout->Owner()} : int{AircraftLineout::kLocalAI};
    // A lineout's custom loadout is flown; without one the aircraft flies
    // its mission's standard stores.
    if (lineout) {
        init.parkId = lineout->ParkingPlace();
        init.customLoadout = lineout->CustomLoadout();
    }
    switch (owner) {
        case AircraftLineout::kLocalPlayer:
            init.controllerIndex = kControlPlayer;
            init.flags.SetState(WOFlags::kPlayer, true);
            init.flags.SetState(WOFlags::kLocal, true);
            // The player's aircraft may be of another type than the squadron's; a type of 0 or
            // less keeps the element's.
            if (campaign && campaign->PlayerSideObjectType1() > 0)
                init.SetType(static_cast<uint16_t>(campaign->PlayerSideObjectType1()));
            // Marks the whole flight, not just this member. SetUpStart reads it for the start
            // mode, and HiFiUpdate chooses the player's logic by it.
            SetFlags(Flags() | kHumanHeld);
            break;
        case AircraftLineout::kLocalAI:
            init.controllerIndex = kControlAI;
            init.flags.SetState(WOFlags::kPlayer, false);
            init.flags.SetState(WOFlags::kLocal, true);
            break;
        case AircraftLineout::kRemote:
            // Aircraft of other machines, whether flown by a human or not, get the predictor here,
            // and CommandMember gives them no orders.
            init.controllerIndex = kControlPredictor;
            init.flags.SetState(WOFlags::kPlayer, false);
            init.flags.SetState(WOFlags::kLocal, false);
            break;
        case AircraftLineout::kRemotePlayer:
            init.controllerIndex = kControlPredictor;
            init.flags.SetState(WOFlags::kPlayer, true);
            init.flags.SetState(WOFlags::kLocal, false);
            SetFlags(Flags() | kHumanHeld);
            break;
        default:
            debug("WARNING: Unrecognised owner\n");
            init.controllerIndex = -1;
            break;
    }
}
