/*
 * Flies a computer-controlled aircraft as a state machine. Think makes the decisions (when to
 * fire, bomb, drop decoys or dock), Move turns the current state into autopilot commands and steps
 * the motion, and radio calls, approaching weapons and weapon results switch states through
 * SetManeuverState. Two target systems work side by side: steering_ is what the aircraft flies
 * towards, attack_ what it shoots at, and in formation they differ. The evade state holds back
 * other changes until EndEvade releases them. An owner that is not an AirObject leaves the
 * controller unbound, and Think and Move then do nothing.
 */
#include "control/aiair.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "campaign/campaign.h"
#include "control/aiship.h"
#include "net/ghost.h"
#include "net/motionlink.h"
#include "outside/corekit/corekit.h"
#include "platform/random.h"
#include "shell/belowterr.h"
#include "shell/gameclock.h"
#include "shell/orient.h"
#include "shell/propmgr.h"
#include "shell/weapprop.h"
#include "world/aircraft.h"
#include "world/atc.h"
#include "world/eventlog.h"
#include "world/factory.h"
#include "world/flight.h"
#include "world/objman.h"
#include "world/radio.h"
#include "render/renderobj.h"
#include "render/viewman.h"
#include "world/weapload.h"
#include "world/weapon.h"
#include "world/wgeom.h"
#include "world/woinit.h"

namespace {

constexpr float kDamageCallInterval = 30.0f;
constexpr float kCounterFireInterval = 3.0f;
// The shortest time from one gun burst to the next.
constexpr float kBurstInterval = 1.0f;
// A gun pass closes to this share of the gun's range and fires from there:
// the range is the burst's reach over the ground, and a target flying away
// from the shooter takes a share of it.
constexpr float kGunPassReach = 0.5f;
constexpr float kAnnouncementInterval = 10.0f;
// Factor on the ceiling plus its margin above which Move kills the aircraft.
constexpr float kCeilingKill = 1.25f;
constexpr float kDockingDistance = 1000.0f;
constexpr int32_t kFormationBombRaise = 234496;  // 916 whole units

// One row per skill level, 0 to 5. Both the constructor and SkillRow clamp the level before
// indexing.
constexpr AIAircraft::Skill kSkills[AIAircraft::kSkillLevels] = {
    {0.5f, 100, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0, 0.4f},     {0.6f, 3, 0.3f, 1.0f, 0.1f, 0.707f, 1.0f, 1, 0.5f},
    {0.7f, 2, 0.3f, 0.75f, 0.3f, 0.5f, 1.0f, 2, 0.6f},      {0.8f, 1, 0.5f, 0.5f, 0.5f, 0.0f, 0.75f, 3, 0.7f},
    {1.0f, 0, 0.75f, 0.3f, 0.5f, 0.707f, 0.5f, 4, 0.8f},    {1.0f, 0, 0.9f, 0.1f, 0.85f, 0.707f, 0.5f, 4, 0.9f},
};

// Indexed directly by the state number, so the order has to follow the values of the state
// constants.
constexpr const char* kStateNames[AIAircraft::kStates] = {
    "dogfight",     "formation dogfight", "evade",        "follow waypoints", "return",
    "returning",    "on lead",            "on runway",    "docking",          "airshow",
    "bomb",         "formation bomb",     "CAP",          "rescue",           "taking off",
    "approach",     "landing",            "waiting",      "on ground",        "SAR",
    "taxi to runway", "taxi to space",    "done",         "no wingmen",       "bug out",
};

// Yields 0 to 0.9999 in steps of 0.0001. As 65536 is not a multiple of 10000, the remainders 0 to
// 5535 come from seven source values each and the others from six.
float Roll10000() { return static_cast<float>((platform::Random() & 0xFFFF) % 10000) / 10000.0f; }

const ObjectProperty* PropertyOf(uint16_t type) {
    PropertyManager* properties = PropertyManager::Instance();
    return properties ? properties->Get(type) : nullptr;
}

float SeekerHalfAngle(uint16_t type) {
    const ObjectProperty* p = PropertyOf(type);
    // An unknown type gets a cone of 0, so a shot would need an exact aim.
    return p ? WeaponProperty(*p).SeekerHalfAngle() : 0.0f;
}

bool IsGun(uint16_t type) {
    const ObjectProperty* p = PropertyOf(type);
    return p && p->category == WOFlags::kWeapon && p->subcategory == Weapon::kBullet;
}

// How close a gun pass closes in: the pilot's envelope, at most a share of
// the gun's whole range.
float GunPassReach(uint16_t type, float envelope) {
    const ObjectProperty* p = PropertyOf(type);
    return p ? std::min(envelope, WeaponProperty(*p).MaximumRange() * kGunPassReach) : envelope;
}

bool IsAircraft(const WorldObject* object) {
    const int c = object->Flags().CategoryBits();
    // Objects without a category count as aircraft, so they are fought in the air and not bombed.
    return c == 0 || c == WOFlags::kAircraft;
}

bool OnGround(const WorldObject* object) { return object->Flags().HasState(WOFlags::kOnGround); }

}  // namespace

const AIAircraft::Skill& AIAircraft::SkillRow(int level) {
    return kSkills[std::clamp(level, 0, kSkillLevels - 1)];
}

const char* AIAircraft::StateName(int state) {
    return state >= 0 && state < kStates ? kStateNames[state] : "unknown";
}

// Binds the autopilot, target systems and sensor to the owner and enters the waiting state. The
// order matters: SetManeuverState clears the target systems and starts a maneuver, so everything
// it touches has to be bound before it.
AIAircraft::AIAircraft(WorldObject* owner, WOInit* init)
    : owner_(dynamic_cast<AirObject*>(owner)),
      orient_(owner ? owner->Orient() : nullptr),
      dispenser_(owner, 1.0f) {
    int level = init ? init->skill : 0;
    if (level < 0 || level >= kSkillLevels) {
        // The level comes from outside; clamping it keeps the table index valid and the aircraft
        // usable.
        debug("WARNING: skill level %d of an AI aircraft outside 0-5: taken as %d\n", level,
              std::clamp(level, 0, kSkillLevels - 1));
        level = std::clamp(level, 0, kSkillLevels - 1);
    }
    skill_ = kSkills[level];
    if (orient_) orient_->SetAuxB(0.0f);
    // The cast gives null for any other kind of object, and the members below would have nothing
    // to act on.
    if (!owner_) return;
    model_.Attach(orient_, owner_->Type(), skill_.performanceFactor);
    model_.UpdateLimits(0.0, false);
    autopilot_.Bind(owner_, &steering_, &model_, skill_.performanceFactor);
    int role = 0;
    if (Flight* flight = OwnerFlight(); flight && flight->Mission() == Flight::kTransport) {
        Campaign* campaign = Campaign::Instance();
        // Role 2 is the one Move treats differently on landing: such a transport is done as soon
        // as it stops, without a taxi state.
        role = campaign && campaign->GenerationType() == 5 ? 2 : 1;
    }
    autopilot_.SetTransportRole(role);
    steering_.Bind(owner_, orient_);
    attack_.Bind(owner_, orient_);
    sensor_.Bind(owner_);
    radioSilent_ = 0;
    // No real state has this value, so the first change isn't held back as during evasion and is
    // logged as coming from "unknown".
    state_ = -1;
    SetManeuverState(STATE_WAITING_ON_GROUP);
    aggressive_ = 0;
    SetOnGround(false);
    sender_.Clear();
    dispenser_.SetDecoyProbability(skill_.countermeasures);
    dispenser_.LoadDefaultProgram(true);
    dispenser_.Restart();
    // The mere presence of the variable counts, whatever its value. Move then leaves the formation
    // states to be placed elsewhere.
    newFormation_ = std::getenv("oldFormation") ? 0 : 1;
    RebaseTimers();
    if (Motion().Connected()) ghost_ = std::make_unique<Ghost>(owner_);
}

AIAircraft::~AIAircraft() { Detach(); }

int AIAircraft::ResetMotion(int arg) {
    (void)arg;
    if (ghost_) ghost_->Reset(GameClock::GameTime());
    return 0;
}

void AIAircraft::TransferFrame(const WOMatrixOrient* oldFrame, const WOMatrixOrient* newFrame, float heading,
                               float pitch, float roll) {
    if (!owner_ || !oldFrame || !newFrame) return;
    ::TransferFrame(*owner_, *oldFrame, *newFrame, heading, pitch, roll);
    // A fixed point is held as coordinates of the old frame and must be converted along with the
    // aircraft, or it would mean another place.
    if (steering_.Mode() == TargetSystem::kFixedPoint)
        steering_.SetPosition(CarriedPoint(steering_.Point(), *oldFrame, *newFrame));
}

// Drops the links to other objects, including the threats kept by the dispenser; the destructor
// relies on it.
void AIAircraft::Detach() {
    groundTarget_.Clear();
    sender_.Clear();
    steering_.Clear();
    attack_.Clear();
    dispenser_.ClearThreats();
}

float AIAircraft::Now() const { return GameClock::GameSeconds(); }

void AIAircraft::RebaseTimers() {
    const float now = Now();
    // With all the timers at the present, the first damage call can go out at once, counter-fire
    // waits its full interval, and the first Move doesn't see a huge time step.
    lastCounterFire_ = nextDamageCall_ = nextAnnouncement_ = lastMove_ = spareTimer_ = now;
}

Flight* AIAircraft::OwnerFlight() const { return owner_ ? dynamic_cast<Flight*>(owner_->Group()) : nullptr; }

WorldObject* AIAircraft::Leader() const {
    Flight* flight = OwnerFlight();
    // This can be the owner itself, or null without a flight, so callers check for both.
    return flight ? flight->FirstMember() : nullptr;
}

// True when the flight is led by a local computer pilot. Then the aircraft draws its own targets
// on entering an attack state; behind a player it keeps the one the radio order assigned.
bool AIAircraft::LeaderIsLocalAI() const {
    const WorldObject* leader = Leader();
    return leader && leader->IsLocal() && !leader->IsPlayer();
}

bool AIAircraft::PlayerLed(const WorldObject* object) const {
    const WOGroup* group = object ? object->Group() : nullptr;
    const WorldObject* leader = group ? group->FirstMember() : nullptr;
    return leader && leader->IsPlayer();
}

bool AIAircraft::OwnerOnGround() const { return owner_ && OnGround(owner_); }

void AIAircraft::SetOnGround(bool onGround) {
    // The early return keeps the weapon load's ground entries from being switched again when
    // nothing changes. Flag and entries are changed together here, which is why callers don't set
    // the flag directly.
    if (!owner_ || OwnerOnGround() == onGround) return;
    if (WeaponLoad* load = owner_->GetWeaponLoad()) load->SetGroundEntries(onGround);
    owner_->Flags().SetState(WOFlags::kOnGround, onGround);
}

void AIAircraft::Say(int messageId, float channel) {
    // Recorded even if the message isn't sent. It goes out only to a player who leads the flight,
    // never from the leader itself, and not under radio silence.
    lastSaid_ = messageId;
    Flight* flight = OwnerFlight();
    WorldObject* leader = Leader();
    if (!flight || flight->Count() == 0 || leader == owner_ || !leader || !leader->IsPlayer() || radioSilent_) return;
    RadioDirector::Send(channel, owner_, &leader, messageId, 1);
}

// ---- radio commands

void AIAircraft::ReceiveRadioCall(WorldObject* sender, int messageId, float channel) {
    (void)channel;
    sender_.Set(sender);
    // On the ground a pilot can't take its leader's orders; the tower's own
    // calls only tell it what it is doing already and get no answer.
    const bool towerCall =
        messageId == ATC::kTaxiCall || messageId == ATC::kTakeoffCall || messageId == ATC::kLandingCall;
    if (messageId != kRadioSilence && messageId != kRadioOn && messageId != kStatus && !towerCall &&
        (state_ == STATE_TAKING_OFF || state_ == STATE_ON_GROUND || state_ == STATE_TAXI_TO_RUNWAY)) {
        Say(kUnable);
        return;
    }
    // The order concerns the target of the sender's flight leader, not that of the sender, so the
    // leader's controller is looked up. Any link of this chain may be missing, and the target then
    // stays null and is answered with "no targets" below.
    Flight* senderFlight = sender ? dynamic_cast<Flight*>(sender->Group()) : nullptr;
    WorldObject* senderLeader = senderFlight ? senderFlight->FirstMember() : nullptr;
    ControlObject* leaderControl = senderLeader ? senderLeader->Controller() : nullptr;
    WorldObject* target = nullptr;
    bool formation = false;
    switch (messageId) {
        case kAttackSelected: target = leaderControl ? leaderControl->SelectTarget() : nullptr; break;
        case kAttackMyTargetFormation: formation = true; [[fallthrough]];
        case kAttackMyTarget: target = leaderControl ? leaderControl->CurrentTarget() : nullptr; break;
        case kAttackNextFormation: formation = true; [[fallthrough]];
        case kAttackNext: target = senderFlight ? senderFlight->NextOppositionMember() : nullptr; break;
        case kRadioSilence:
            // Say is mute once the flag is set, so the answer goes out first; kRadioOn clears the
            // flag before answering for the same reason.
            Say(kRogerSilence);
            radioSilent_ = 1;
            return;
        case kRadioOn:
            radioSilent_ = 0;
            Say(kRogerSilence);
            return;
        case kGoHome:
            if (state_ == STATE_TAKING_OFF || state_ == STATE_LANDING || state_ == STATE_ON_GROUND ||
                state_ == STATE_TAXI_TO_RUNWAY || state_ == STATE_TAXI_TO_SPACE || state_ == STATE_DONE) {
                Say(kUnable);
            } else {
                Say(kLanding);
                SetManeuverState(STATE_LANDING);
            }
            return;
        case kRejoin:
            // The answer depends on how freely the pilot can leave what he does. In formation
            // attacks he is with the leader already and goes straight on lead; while evading, the
            // change to RETURN is only stored and taken up when the evasion ends.
            switch (state_) {
                case STATE_FORMATION_DOGFIGHT:
                case STATE_FORMATION_BOMB: SetManeuverState(STATE_ON_LEAD); break;
                case STATE_EVADE:
                    Say(kUnable);
                    SetManeuverState(STATE_RETURN);
                    break;
                case STATE_RETURN:
                case STATE_RETURN_IN_PROCESS:
                case STATE_DOCKING: Say(kReturning); break;
                case STATE_ON_LEAD: Say(kOnLead); break;
                case STATE_LANDING:
                    // From step 9 of the landing sequence on, the approach is no longer broken
                    // off.
                    if (autopilot_.SequenceCounter() >= 9)
                        Say(kUnable);
                    else
                        SetManeuverState(STATE_RETURN);
                    break;
                default: SetManeuverState(STATE_RETURN); break;
            }
            return;
        case kStatus: Say(kAllGood); return;
        case kSplashGround:
        case kSplashShip:
        case kSplashAir: Say(messageId); return;
        default: return;
    }
    // The target has to be set before the state changes, because entering an attack state looks
    // for it in attack_ and falls back to returning or flying on lead if there is none.
    switch (AssignTarget(target, formation)) {
        case kAssigned: {
            Say(messageId == kAttackSelected ? kEngagingSelected : kEngaging);
            const bool air = IsAircraft(target);
            SetManeuverState(air ? (formation ? STATE_FORMATION_DOGFIGHT : STATE_DOGFIGHT)
                                 : (formation ? STATE_FORMATION_BOMB : STATE_BOMB));
            break;
        }
        case kNoWeapon: Say(kNoWeapons); break;
        case kSelf: Say(kUnable); break;
        default: Say(kNoTargets); break;
    }
}

// Points the weapons at a target after checking that the load has something for it, and the
// steering at the leader or the target. The result tells the caller which radio answer fits; the
// state is left alone.
int AIAircraft::AssignTarget(WorldObject* target, bool formation) {
    if (target == owner_) return kSelf;
    if (!target) return kNoTarget;
    uint16_t type = 0;
    bool capable = false;
    // An aircraft standing on the ground is handled as a ground target when the weapon is chosen.
    if (!IsAircraft(target) || OnGround(target)) {
        groundTarget_.Set(target);
        ChooseGroundWeapon(&type, &capable);
    } else {
        // The choice of weapon reads the range from attack_, so the target is set there before
        // asking.
        attack_.Follow(target, false);
        ChooseAirWeapon(target, skill_.envelope, &type, &capable);
    }
    if (!capable) {
        groundTarget_.Clear();
        return kNoWeapon;
    }
    attack_.Follow(target, false);
    // In formation the aircraft goes on flying by its leader while the weapons follow the target.
    if (formation && Leader())
        steering_.Follow(Leader(), true);
    else
        steering_.Follow(target, false);
    return kAssigned;
}

void AIAircraft::AssignOpposition(Flight& flight, bool formation) {
    // A member still on its deck or runway is no mark for an air fight: the
    // pilot takes the next one it can engage, so that the draw does not end
    // the flight's fight against the others at once.
    const int members = flight.Opposition() ? std::max(flight.Opposition()->Count(), 1) : 1;
    // Goes at most once round the opposing flight. Any result but kNoWeapon ends the search, also
    // "no target", as further draws are only worthwhile when a particular member can't be engaged.
    for (int i = 0; i < members; ++i)
        if (AssignTarget(flight.NextOppositionMember(), formation) != kNoWeapon) return;
}

void AIAircraft::RejoinLeader() {
    // Only the states that fly by the leader are steered at it again; in the others the steering
    // belongs to the task in hand.
    if (state_ == STATE_FORMATION_DOGFIGHT || state_ == STATE_RETURN || state_ == STATE_ON_LEAD ||
        state_ == STATE_FORMATION_BOMB) {
        if (WorldObject* leader = Leader(); leader && leader != owner_) steering_.Follow(leader, true);
    }
}

void AIAircraft::AdoptManeuverState(WorldObject* object) {
    if (auto* other = object ? dynamic_cast<AIAircraft*>(object->Controller()) : nullptr)
        SetManeuverState(other->ManeuverState());
}

void AIAircraft::DetectedBy(WorldObject* detector, int level) {
    (void)level;
    // Detection by the own side or from the ground is no reason to look for a fight.
    if (!detector || detector->Side() == owner_->Side() || OnGround(detector)) return;
    if (Flight* flight = OwnerFlight()) flight->CheckOpposition(detector->Group());
}

void AIAircraft::FollowWaypoints() {
    Flight* flight = OwnerFlight();
    if (Waypoint* w = flight ? flight->CurrentWaypoint() : nullptr) steering_.SetPosition(w->position);
    autopilot_.StartManeuver(20);
}

WorldObject* AIAircraft::CurrentTarget() {
    // The bombing states keep their target in groundTarget_, since StartBombing turns attack_ into
    // a fixed point above it.
    if (state_ == STATE_BOMB || state_ == STATE_FORMATION_BOMB) return groundTarget_.Get();
    return attack_.Target();
}

int AIAircraft::EvaluateDamage(WorldObject* striker, int points, int hitPoints, int percent, int state) {
    // The base class gets the striker as reported. Only afterwards is a weapon replaced by its
    // launcher, so that the flight turns against whoever fired and not against the missile.
    const int result = AIBase::EvaluateDamage(striker, points, hitPoints, percent, state);
    if (striker) {
        const int c = striker->Flags().CategoryBits();
        if ((c == WOFlags::kWeapon || c == 0) && striker->Launcher()) striker = striker->Launcher();
        if (Flight* flight = OwnerFlight(); flight && striker->Group()) flight->SetOpposition(striker->Group());
    }
    // Under steady hits the call is repeated at most every 30 seconds.
    if (Now() >= nextDamageCall_) {
        nextDamageCall_ = Now() + kDamageCallInterval;
        Say(kTakingDamage);
    }
    return result;
}

bool AIAircraft::Destroyed(WorldObject* killer, WorldObject* weapon) {
    (void)killer, (void)weapon;
    Say(kGoingDown);
    return true;
}

// ---- weapon results and threats

void AIAircraft::WeaponLockedOn(WorldObject* weapon, WorldObject* target) {
    (void)weapon;
    // Held at zero because a result can also come in for a weapon that was not counted, such as a
    // gun burst.
    inFlight_ = std::max(0, inFlight_ - 1);
    if (target) {
        if (target->IsAlive()) {
            // Hit and kill are each called once per shot; the flags are cleared again when the
            // next weapon is released.
            if (IsAircraft(target) && !missSaid_) {
                missSaid_ = true;
                Say(kHit);
            }
        } else if (!killSaid_) {
            killSaid_ = true;
            Say(target->Flags().CategoryBits() == WOFlags::kNaval ? kSplashShip
                : OnGround(target)                                ? kSplashGround
                                                                  : kSplashAir);
        }
    }
    // For the current target, a hit makes the pilot ready again, and the attack goes on while it
    // lives and ends when it is dead. For another target, remaining weapons in flight are awaited
    // first, and a current target then keeps the attack going.
    if (target && target == attack_.Target()) {
        readyToFire_ = true;
        if (target->IsAlive()) return;
    } else if (target) {
        if (inFlight_ > 0) return;
        if (attack_.Target()) {
            readyToFire_ = true;
            return;
        }
    } else if (attack_.Target()) {
        return;
    }
    EndAttack();
}

void AIAircraft::WeaponLockLost(WorldObject* weapon, WorldObject* target) {
    (void)weapon;
    inFlight_ = std::max(0, inFlight_ - 1);
    // Losing the lock on anything but the current target only lowers the count.
    if (!target || target != attack_.Target()) return;
    if (state_ != STATE_EVADE && target->IsAlive() && !lockLostSaid_) {
        lockLostSaid_ = true;
        Say(kLockLost);
    }
    // Frees the pilot for another shot, since readyToFire_ was cleared at the release.
    readyToFire_ = true;
}

void AIAircraft::WeaponApproaching(WorldObject* weapon, int flag) {
    if (!weapon || OwnerOnGround()) return;
    WorldObject* launcher = weapon->Launcher();
    // Only a weapon that the dispenser accepts as a threat starts the evasion; the counter-fire
    // below is tried in either case.
    if (dispenser_.Offer(reinterpret_cast<Weapon*>(weapon))) {
        dispenser_.ThreatClose();
        if (state_ != STATE_EVADE) {
            if (flag == 0) Say(kMissileInbound);
            autopilot_.Reset();
            // The state to resume is noted only on entering the evasion, so a second missile
            // doesn't replace it with STATE_EVADE. It is stored after the change of state, from a
            // copy taken before.
            const int current = state_;
            SetManeuverState(STATE_EVADE);
            resume_ = current;
        }
        if (launcher && launcher->IsAlive() && !OnGround(launcher))
            if (Flight* flight = OwnerFlight()) flight->CheckOpposition(launcher->Group());
    }
    CounterFire(launcher);
}

// Shoots back at the launcher of an incoming weapon, without changing the target the pilot is
// engaged on. The chance is drawn first, then the interval is checked, so a failed draw doesn't
// use up the interval.
void AIAircraft::CounterFire(WorldObject* launcher) {
    if (!launcher || !launcher->IsAlive() || OnGround(launcher)) return;
    if (Roll10000() > skill_.aggression) return;
    if (Now() - lastCounterFire_ < kCounterFireInterval) return;
    lastCounterFire_ = Now();
    uint16_t type = 0;
    bool capable = false;
    // The whole envelope is allowed here, not the pilot's usual share of it.
    if (!ChooseAirWeapon(launcher, 1.0f, &type, &capable)) return;
    Vectort<Fint> local;
    // In the aircraft's own axes, heading and pitch of the launcher's position are the angles off
    // the nose, which can be compared with the seeker's cone directly.
    orient_->WorldToLocal(local, launcher->Position());
    const Vectort<float> v{local.x.Float(), local.y.Float(), local.z.Float()};
    const float cone = SeekerHalfAngle(type);
    if (std::fabs(VectorHeading(v)) > cone || std::fabs(VectorPitch(v)) > cone) return;
    WeaponLoad* load = owner_->GetWeaponLoad();
    if (!load) return;
    Launch(load->Selected(), launcher);
    ++inFlight_;
    ReleaseCall(type);
}

void AIAircraft::Launch(int store, WorldObject* target) {
    // A refused launch leaves the load untouched, so no round is lost for it.
    if (!owner_->LaunchWeapon(store, target, WOID(), 1, -1)) return;
    if (WeaponLoad* load = owner_->GetWeaponLoad()) load->Fire(store, load->Count(store) - 1);
}

void AIAircraft::ReleaseCall(uint16_t weaponType) {
    const ObjectProperty* p = PropertyOf(weaponType);
    if (!p) return;
    const int kind = WeaponProperty(*p).SeekerKind();
    // Seekers of other kinds are fired without a call.
    if (kind == 10)
        Say(kSayLock);
    else if (kind == 0)
        Say(kSayFox);
}

// The result lets DogfightFire shoot at a negative aspect. It is drawn anew after each shot, so a
// pilot isn't bold or careful for a whole fight.
void AIAircraft::DrawAggression() { aggressive_ = Roll10000() <= skill_.aggression ? 1 : 0; }

// ---- maneuver states

void AIAircraft::SetManeuverState(int state) {
    // Every change starts from "in the air"; the ground states below set the flag again. This runs
    // even when the evasion holds the change back.
    SetOnGround(false);
    // During evasion a new state is only remembered, and the last request wins. Code that really
    // has to leave the evasion must write state_ itself, as EndEvade does.
    if (state_ == STATE_EVADE) {
        if (state != STATE_EVADE) resume_ = state;
        return;
    }
    const int previous = state_;
    state_ = state;
    if (previous != state && owner_)
        debug("aircraft %d/%d: %s -> %s\n", owner_->Id().GroupNumber(), owner_->Id().Member(), StateName(previous),
              StateName(state));
    Flight* flight = OwnerFlight();
    WorldObject* leader = Leader();
    const bool isLeader = leader == owner_;
    if (state == STATE_TAKING_OFF) {
        int index = 0;
        if (flight)
            for (int i = 0; i < flight->Count(); ++i)
                if (flight->Member(i) == owner_) index = i;
        ATC* atc = CATCForParkID(owner_->Park(), 4);
        // Staggers the take-offs by place in the flight: with an interval of 20 seconds the third
        // member, index 2, starts 40 seconds from now. Without a traffic control all may go at
        // once.
        takeoffTime_ = Now() + float(index) * (atc ? atc->TakeoffInterval() : 0.0f);
    }
    switch (state) {
        case STATE_DOGFIGHT:
            if (LeaderIsLocalAI() && flight) AssignOpposition(*flight, false);
            autopilot_.Reset();
            StartAirAttack(STATE_RETURN);
            break;
        // Unlike the free dogfight, the autopilot isn't reset, so the aircraft keeps flying on its
        // leader.
        case STATE_FORMATION_DOGFIGHT:
            if (LeaderIsLocalAI() && flight) AssignOpposition(*flight, true);
            StartAirAttack(STATE_ON_LEAD);
            break;
        case STATE_FOLLOW_WAYPOINTS:
            if (Waypoint* w = flight ? flight->CurrentWaypoint() : nullptr) steering_.SetPosition(w->position);
            // A wingman gets the waypoint as its steering point, but only a leader or a lone
            // aircraft starts the maneuver towards it.
            if (isLeader || !flight) {
                autopilot_.Reset();
                autopilot_.StartManeuver(20);
            }
            break;
        case STATE_RETURN:
            Say(kReturning);
            autopilot_.Reset();
            autopilot_.StartManeuver(20);
            // A leader has nobody to return to: it resumes the route and reports the task as
            // complete. A wingman steers for the leader, and the state goes straight on to
            // RETURN_IN_PROCESS, where Think watches for the moment to dock.
            if (isLeader || !flight || !leader) {
                SetManeuverState(STATE_FOLLOW_WAYPOINTS);
                if (flight) flight->CountCompletion();
            } else {
                steering_.Follow(leader, true);
                SetOnGround(false);
                state_ = STATE_RETURN_IN_PROCESS;
            }
            break;
        case STATE_ON_LEAD:
            Say(kOnLead);
            if (leader && leader != owner_) steering_.Follow(leader, true);
            break;
        case STATE_ON_RUNWAY:
        case STATE_TAKING_OFF:
        case STATE_ON_GROUND:
        case STATE_TAXI_TO_RUNWAY:
        case STATE_TAXI_TO_SPACE:
        case STATE_DONE:
            // Undoes the clearing at the top of this method. Targets are dropped as well, so
            // nothing steers or fires from the ground.
            SetOnGround(true);
            steering_.Clear();
            attack_.Clear();
            autopilot_.Reset();
            break;
        case STATE_RUN_AIRSHOW:
        case STATE_WAITING_ON_GROUP:
        case STATE_BUG_OUT:
            steering_.Clear();
            attack_.Clear();
            autopilot_.Reset();
            autopilot_.StartManeuver(20);
            break;
        case STATE_LANDING:
            attack_.Clear();
            steering_.Clear();
            autopilot_.Reset();
            autopilot_.StartManeuver(20);
            break;
        case STATE_BOMB:
            if (LeaderIsLocalAI() && flight) AssignTarget(flight->NextGroundTarget(), false);
            autopilot_.Reset();
            StartBombing();
            break;
        case STATE_FORMATION_BOMB:
            if (LeaderIsLocalAI() && flight) AssignTarget(flight->NextOppositionMember(), true);
            StartFormationBombing();
            break;
        case STATE_SAR:
            // Only the leader searches; the others stay with it.
            if (isLeader) {
                autopilot_.Reset();
                autopilot_.StartManeuver(20);
            } else {
                SetManeuverState(STATE_ON_LEAD);
                ResumeTask();
            }
            break;
        default: break;
    }
}

// Prepares a fight against the target already held by attack_. Without one it goes to the fallback
// state, which differs for free and formation fights.
void AIAircraft::StartAirAttack(int fallback) {
    if (WorldObject* target = attack_.Target()) {
        shots_ = 0;
        readyToFire_ = true;
        // Zero lies in the past, so the first gun burst needn't wait.
        nextBurst_ = 0.0f;
        if (WOGroup* group = target->Group())
            if (Flight* flight = OwnerFlight()) group->RelayRadarSignal(flight, target);
        DrawAggression();
        return;
    }
    ResumeTask();
    SetManeuverState(fallback);
}

void AIAircraft::StartFormationBombing() {
    if (WorldObject* target = attack_.Target()) {
        readyToFire_ = true;
        groundTarget_.Set(target);
        WOPosition p = target->Position();
        // The raise keeps the steering point above the target. It is in raw units, of which 256
        // make one whole unit.
        p.z = Fint::FromRaw(p.z.Raw() + kFormationBombRaise);
        steering_.SetPosition(p);
        steering_.Update();
        return;
    }
    ResumeTask();
    SetManeuverState(STATE_ON_LEAD);
}

// Aims both target systems at a fixed point above the target for a steady approach, and keeps the
// target itself in groundTarget_. It relies on AssignTarget having selected the weapon, whose kind
// limits the height.
void AIAircraft::StartBombing() {
    WorldObject* target = attack_.Target();
    if (!target) {
        Say(kNoTargets);
        ResumeTask();
        SetManeuverState(STATE_RETURN);
        return;
    }
    readyToFire_ = true;
    autopilot_.StartManeuver(20);
    groundTarget_.Set(target);
    WOPosition p = target->Position();
    // Height above the target in whole units.
    const int32_t h = (owner_->Position().z.Raw() - p.z.Raw()) >> 8;
    WeaponLoad* load = owner_->GetWeaponLoad();
    const uint16_t type = load ? load->StoreTypeAt(load->Selected()) : 0;
    const ObjectProperty* w = PropertyOf(type);
    const bool bombLike = w && (w->category == WOFlags::kWeapon || w->category == 0) && w->subcategory <= 1;
    int32_t raise = h;
    // Keeps the approach at least 500 above the target and caps it by weapon: from 300 up it
    // becomes 500, and from 9000 up it is 4000 for functions 2 and 0, but stays 9000 for function
    // 1, whose cap is 12308. Other weapons keep their height.
    if (h < 500)
        raise = 500;
    else if (bombLike && (w->function == 2 || w->function == 0) && h > 4000)
        raise = 4000;
    else if (bombLike && (w->function == 1 || w->function == 0) && h > 12308)
        raise = 12308;
    // The approach keeps its height above the target, also over high ground.
    p.z = Fint::FromRaw(p.z.Raw() + raise * 256);
    attack_.SetPosition(p);
    attack_.Update();
    steering_.SetPosition(p);
    steering_.Update();
}

void AIAircraft::ResumeTask() {
    // The flight's count says its lead has done what the flight asked: a
    // wingman that finds nothing to attack must not end its lead's fight.
    if (Flight* flight = OwnerFlight(); flight && Leader() == owner_) flight->CountCompletion();
    // Wingmen drop the target too, although only the leader is counted.
    attack_.Clear();
}

void AIAircraft::EndEvade() {
    // With a state in formation or no useful one to resume, the first call merely stores RETURN,
    // because the evasion still holds changes back; the next call finds RETURN here and leaves
    // through the lines below.
    const int next = resume_;
    if (next == STATE_ON_LEAD || next == STATE_EVADE) {
        SetManeuverState(STATE_RETURN);
        return;
    }
    // Written directly, since SetManeuverState would only store the new state as long as this one
    // is STATE_EVADE.
    state_ = STATE_RETURN;
    SetManeuverState(next);
}

void AIAircraft::EndAirAttack() {
    if (state_ == STATE_FORMATION_DOGFIGHT) {
        SetManeuverState(STATE_ON_LEAD);
        return;
    }
    Flight* flight = OwnerFlight();
    // A flight held by a human gets its pilot back; others leave the fight area first.
    SetManeuverState(flight && flight->HumanHeld() ? STATE_RETURN : STATE_BUG_OUT);
}

void AIAircraft::EndGroundAttack() {
    // Clears the target but not the state, so the test below still sees which kind of attack this
    // was.
    ResumeTask();
    SetManeuverState(state_ == STATE_FORMATION_BOMB ? STATE_ON_LEAD : STATE_RETURN);
}

void AIAircraft::EndAttack() {
    // In other states, evasion included, a late weapon result changes nothing.
    if (state_ == STATE_DOGFIGHT || state_ == STATE_FORMATION_DOGFIGHT)
        EndAirAttack();
    else if (state_ == STATE_BOMB || state_ == STATE_FORMATION_BOMB)
        EndGroundAttack();
}

// ---- decisions

void AIAircraft::Think() {
    if (!owner_) return;
    // The debug chase switches the ground entries with every step of its
    // counter.
    if (ChaseDebugCounter >= 1)
        if (WeaponLoad* load = owner_->GetWeaponLoad()) load->SetGroundEntries(ChaseDebugCounter % 2 == 0);
    // Brings the steering values up to date before the docking test reads them.
    steering_.Update();
    const bool threatClose = dispenser_.ThreatClose();
    switch (state_) {
        case STATE_DOGFIGHT:
        case STATE_FORMATION_DOGFIGHT:
            if (attack_.HasAirTarget()) {
                DogfightFire();
            } else {
                Say(kNoTargets);
                SetManeuverState(state_ == STATE_DOGFIGHT ? STATE_BUG_OUT : STATE_ON_LEAD);
            }
            break;
        case STATE_EVADE:
            if (threatClose) {
                int kind = 0, count = 0;
                // The dispenser's program decides when and how many decoys go out; a count of 0
                // releases nothing in this step.
                dispenser_.NextAction(int(GameClock::GameTime()), &kind, &count);
                for (int i = 0; i < count && kind != ChaffFlareDispenser::kNothing; ++i)
                    owner_->ReleaseDecoy(kind == ChaffFlareDispenser::kReleaseChaff ? 3 : 4, WOID());
            } else {
                dispenser_.Restart();
            }
            break;
        case STATE_RETURN_IN_PROCESS: {
            WorldObject* leader = Leader();
            // Docking starts when the leader is within 1000, less than 0.349 radians (20 degrees)
            // off in heading, and neither approaching nor receding at 50 or more. The limit on the
            // speed keeps the aircraft from overshooting its leader.
            if (leader && WOPositionDistance(owner_->Position(), leader->Position()) <= kDockingDistance &&
                std::fabs(steering_.HeadingError()) < 0.349 && steering_.ClosureRate() > -50 &&
                steering_.ClosureRate() < 50) {
                SetManeuverState(STATE_DOCKING);
                owner_->SetApproachDistance(-1.0f);
            }
            break;
        }
        case STATE_BOMB:
        case STATE_FORMATION_BOMB:
            // After a release this stays false until a weapon result sets it again, so there is
            // one release per result.
            if (readyToFire_) BombingRun();
            break;
        default: break;
    }
}

// Decides in each step whether to shoot: weapon, range, aim, time on target and aspect must all
// agree. A pilot outside a player's flight also breaks off when his shots are used up.
void AIAircraft::DogfightFire() {
    WorldObject* target = attack_.Target();
    Flight* flight = OwnerFlight();
    const bool ownPlayerLed = PlayerLed(owner_);
    if (!ownPlayerLed && shots_ >= skill_.shotLimit) {
        EndAirAttack();
        return;
    }
    // The clock runs only while the solution holds from step to step. The flag is cleared here and
    // set again once the aim fits, so a single miss restarts it: with a delay of 0.5 and the aim
    // held since 10.0, the shot can fall from 10.5 on.
    if (!solutionHeld_) solutionStart_ = Now();
    solutionHeld_ = false;
    if (!readyToFire_) return;
    uint16_t type = 0;
    bool capable = false;
    if (!ChooseAirWeapon(target, skill_.envelope, &type, &capable)) {
        // Out of range with a usable weapon means closing in further; without one the fight ends.
        if (!capable) {
            Say(kNoWeapons);
            EndAirAttack();
        }
        return;
    }
    // Skill scales the seeker's cone, so pilots differ in how exactly they aim.
    const float cone = SeekerHalfAngle(type) * skill_.aimCone;
    if (std::fabs(attack_.HeadingError()) > cone || std::fabs(attack_.PitchError()) > cone) return;
    solutionHeld_ = true;
    if (Now() - solutionStart_ < skill_.fireDelay) return;
    float aspect = attack_.Aspect();
    // A negative aspect is taken only when the last draw made the pilot aggressive. From there on
    // only the size counts: -0.8 passes a threshold of 0.707, and -0.6 doesn't.
    if (aspect < 0) {
        if (!aggressive_) return;
        aspect = -aspect;
    }
    if (aspect < skill_.aspectThreshold) return;
    const bool gun = IsGun(type);
    if (gun && Now() < nextBurst_) return;
    // The shot limit counts missiles: the gun's bursts are bounded by its rounds.
    if (!gun) ++shots_;
    // Blocks further shots until a result comes back, and allows the calls for hit, kill and lost
    // lock once more.
    readyToFire_ = lockLostSaid_ = missSaid_ = killSaid_ = false;
    DrawAggression();
    WeaponLoad* load = owner_->GetWeaponLoad();
    Launch(load ? load->Selected() : 0, target);
    ReleaseCall(type);
    (void)flight;
    if (gun) {
        // A burst reports nothing back and one seldom kills: the pilot stays
        // on the target's tail and fires again once he holds the solution
        // anew, a missile shooter's break-off is not his.
        readyToFire_ = true;
        solutionHeld_ = false;
        nextBurst_ = Now() + kBurstInterval;
        return;
    }
    ++inFlight_;
    // When neither side is led by a player, one missile ends the attack. Against a player's flight
    // it goes on to the shot limit, and in a player's flight until another event ends it.
    if (!PlayerLed(target) && !ownPlayerLed) {
        Say(kNoTargets);
        EndAirAttack();
        return;
    }
    if (!ownPlayerLed && shots_ >= skill_.shotLimit) EndAirAttack();
}

// Selects the store to use and reports two separate things: the return value says that it can be
// fired now, capable that the load has something for this target at all. The caller closes in on
// the second without the first.
bool AIAircraft::ChooseAirWeapon(WorldObject* target, float fraction, uint16_t* typeOut, bool* capableOut) {
    attack_.Update();
    WeaponLoad* load = owner_->GetWeaponLoad();
    int index = -1;
    float minimum = 0, maximum = 0;
    bool capable = false;
    bool inRange = load && target &&
                   load->ChooseWeapon(target->Flags(), fraction, attack_.Range(), index, minimum, maximum, capable,
                                      false, false);
    // With no missile in range (none left, or the target inside their
    // minimum range) the gun is the weapon of a close fight.
    if (load && target && !inRange) {
        int gun = -1;
        float gunMinimum = 0, gunMaximum = 0;
        bool gunCapable = false;
        if (load->ChooseWeapon(target->Flags(), fraction, attack_.Range(), gun, gunMinimum, gunMaximum, gunCapable,
                               true, false) &&
            IsGun(load->StoreTypeAt(gun))) {
            // The gun's maximum is cut to half its whole range, so the range test is made again:
            // with a maximum of 1200 and a whole range of 2000 the limit is 1000, and at 1100 the
            // gun is capable but not yet in range.
            index = gun, minimum = gunMinimum, maximum = GunPassReach(load->StoreTypeAt(gun), gunMaximum);
            capable = true;
            inRange = attack_.Range() <= maximum;
        } else if (index < 0 && gun >= 0) {
            // With no other store chosen, a gun out of range is still selected, so that the
            // pursuit gets its range to close to.
            index = gun, minimum = gunMinimum, maximum = gunMaximum, capable = gunCapable;
            if (IsGun(load->StoreTypeAt(gun))) maximum = GunPassReach(load->StoreTypeAt(gun), maximum);
        }
    }
    // Nothing was chosen: the selection and the last ranges stay as they were.
    if (index < 0) {
        if (capableOut) *capableOut = false;
        return false;
    }
    load->SetSelected(index);
    if (typeOut) *typeOut = load->StoreTypeAt(index);
    // Kept for Move, which passes them to the pursuit as the distances to hold.
    chosenMinimum_ = minimum;
    chosenMaximum_ = maximum;
    if (capableOut) *capableOut = capable;
    return inRange;
}

// Works on groundTarget_ and returns the number left of the chosen store, 0 for none. Range is not
// part of the answer; BombingRun checks it itself.
int AIAircraft::ChooseGroundWeapon(uint16_t* typeOut, bool* capableOut) {
    WorldObject* target = groundTarget_.Get();
    if (capableOut) *capableOut = false;
    if (!target) return 0;
    WeaponLoad* load = owner_->GetWeaponLoad();
    int index = -1;
    float minimum = 0, maximum = 0;
    bool capable = false;
    if (load)
        load->ChooseWeapon(target->Flags(), 1.0f, attack_.Range(), index, minimum, maximum, capable, false, true);
    // Also covers a missing load, for which the index stays at -1, so load is valid below.
    if (index < 0) return 0;
    load->SetSelected(index);
    if (typeOut) *typeOut = load->StoreTypeAt(index);
    chosenMinimum_ = minimum;
    chosenMaximum_ = maximum;
    if (capableOut) *capableOut = capable;
    return load->Count(index);
}

// Runs while the aircraft is ready to release. It chooses the weapon, waits until range or
// predicted impact fits, turns away when it is too close, and releases one or more stores.
void AIAircraft::BombingRun() {
    WorldObject* target = groundTarget_.Get();
    if (!target) {
        Say(kNoTargets);
        EndGroundAttack();
        return;
    }
    // A skill level without shots doesn't bomb either.
    if (skill_.shotLimit == 0) {
        Say(kUnable);
        EndGroundAttack();
        return;
    }
    attack_.Update();
    uint16_t type = 0;
    bool capable = false;
    const int n = ChooseGroundWeapon(&type, &capable);
    if (n < 1) {
        if (!capable) {
            Say(kNoWeapons);
            EndGroundAttack();
        }
        return;
    }
    const ObjectProperty* w = PropertyOf(type);
    const double h = attack_.HeadingError();
    // Turns to the opposite heading, choosing the sign that keeps the angle within half a turn: an
    // error of 0.5 gives -2.64, one of -0.5 gives 2.64.
    auto turnAway = [&] { autopilot_.StartManeuver(34, h > 0 ? h - 3.14 : h + 3.14); };
    int release = 1;
    // Weapons of this subcategory are fired from a range window within the seeker's cone; all
    // others fall freely and need the impact point computed below.
    if (w && w->category == WOFlags::kWeapon && w->subcategory == 2) {
        if (attack_.Range() < chosenMinimum_) {
            turnAway();
            return;
        }
        if (attack_.Range() > chosenMaximum_) return;
        if (std::fabs(h) > WeaponProperty(*w).SeekerHalfAngle() * skill_.bombingTolerance) return;
    } else {
        Mat3x3 m;
        orient_->GetMatrix(m);
        const float speed = orient_->GetAuxA();
        // Release velocity: the speed along the aircraft's first axis, plus a push of 3 along its
        // third.
        const Vectort<float> v = m.Row(0).Normalized() * speed + m.Row(2).Normalized() * 3.0f;
        WOPosition impact;
        float fall = 0, groundRange = 0;
        if (!BombImpactPoint(&impact, &fall, &groundRange, owner_->Position(), target->Position(), v)) return;
        const float r = TimeOfFlight(type, fall);
        // Accepted miss distance, which grows with the result of TimeOfFlight but is 10 when that
        // is below 10.
        const float R = r < 10 ? 10.0f : skill_.bombingTolerance * r;
        const float D2 = WOPositionDistanceSquared2D(owner_->Position(), target->Position());
        const float M2 = WOPositionDistanceSquared2D(target->Position(), impact);
        // The target is nearer than the bomb would carry, so it would be overshot. With a carry of
        // 1000 and a tolerance of 100 the limit is 980000, about 990 in distance: at 980 the
        // aircraft turns away for another run.
        if (D2 < groundRange * groundRange - 2 * R * R) {
            turnAway();
            return;
        }
        // Not yet near enough to the impact point; the run goes on and is tested again in the next
        // step.
        if (M2 > R * R) return;
        // A single bomb is split off because the remainder by zero is undefined. With 5 left the
        // draw gives 1 to 4, so at least one stays for another pass.
        release = n == 1 ? 1 : int((platform::Random() & 0xFFFF) % (n - 1)) + 1;
    }
    readyToFire_ = lockLostSaid_ = missSaid_ = killSaid_ = false;
    WeaponLoad* load = owner_->GetWeaponLoad();
    for (int i = 0; i < release; ++i) {
        Launch(load ? load->Selected() : 0, target);
        // Counted for each store, because each is expected to report back by itself.
        ++inFlight_;
    }
    lastRelease_ = release;
    if (w && WeaponProperty(*w).SeekerKind() == 3)
        Say(kSayRifle);
    else if (w && (w->category == WOFlags::kWeapon || w->category == 0) && (w->subcategory == 2 || w->subcategory == 0))
        Say(kSayPickle);
    else
        Say(kSayBombs);
    autopilot_.StartManeuver(20);
    Flight* flight = OwnerFlight();
    // A flight not held by a human makes one pass. Otherwise the target is kept and the next
    // weapon result allows another release.
    if (!flight || !flight->HumanHeld()) {
        groundTarget_.Clear();
        EndGroundAttack();
    }
}

// Solves the fall under a gravity of 9.8 without drag for the moment the height of the ground
// point is reached. From 490 up in level flight the root is 98 and the time 10, so at a speed of
// 200 the bomb lands 2000 ahead.
bool BombImpactPoint(WOPosition* impact, float* time, float* groundRange, const WOPosition& release,
                     const WOPosition& ground, const Vectort<float>& velocity) {
    const double h = (double(release.z.Raw()) - ground.z.Raw()) / 256.0;
    const double vz = velocity.z;
    const double discriminant = vz * vz + 19.6 * h;
    // Thrown upwards, the bomb would not reach the height of a target this far above.
    if (discriminant < 0) return false;
    const double t = (vz + std::sqrt(discriminant)) / 9.8;
    // Written as a negation so that a NaN is rejected too.
    if (!(t >= 0)) return false;
    WOPosition at;
    at.x = Fint(release.x.Float() + velocity.x * t);
    at.y = Fint(release.y.Float() + velocity.y * t);
    at.z = ground.z;
    // Each output is optional; null skips it.
    if (impact) *impact = at;
    if (groundRange) *groundRange = WOPositionDistance2D(release, at);
    if (time) *time = float(t);
    return true;
}

// ---- motion

void AIAircraft::TrackingAnnouncement() {
    WorldObject* target = attack_.Target();
    if (!target || Now() <= nextAnnouncement_) return;
    const WOGroup* group = target->Group();
    // Only a target whose group is held by a human gets told that it is being tracked.
    if (!group || !group->HumanHeld()) return;
    const ObjectProperty* p = PropertyOf(target->Type());
    if (!p) return;
    const PropertyArc& radar = p->Arc(0);
    const double azimuth = radar.angles[0], up = radar.angles[1];
    // Twice the radar's range is allowed, so the warning can come before the radar could really
    // hold the target.
    if (attack_.HeadingError() > azimuth || attack_.PitchError() > up || attack_.Range() > 2.0f * radar.range) return;
    if (ControlObject* c = target->Controller()) c->DetectedBy(owner_, 7);
    nextAnnouncement_ += kAnnouncementInterval;
}

// Moves the aircraft by one step: limits first, then either the running maneuver or the command
// that belongs to the state, and last the autopilot's step. It also ends states whose flying is
// finished, such as take-off, landing and docking.
void AIAircraft::Move() {
    if (!owner_) return;
    const float now = Now();
    const float dt = now - lastMove_;
    lastMove_ = now;
    switch (state_) {
        case STATE_ON_RUNWAY:
        case STATE_TAKING_OFF:
        case STATE_LANDING_APPROACH:
        case STATE_LANDING:
        case STATE_ON_GROUND:
        case STATE_TAXI_TO_RUNWAY:
        case STATE_TAXI_TO_SPACE:
        // On or near the ground the tests for ceiling and terrain are left out; touching the
        // surface is normal there and would count as a crash.
        case STATE_DONE: break;
        default: {
            const float altitude = owner_->Position().z.Float();
            const float ceiling = autopilot_.CeilingLimit() + AutoPilot::kAltitudeMargin;
            // A type without a ceiling in its data is never killed for it.
            if (ceiling > 0 && altitude > kCeilingKill * ceiling) {
                if (g_ObjectManager) g_ObjectManager->Kill(owner_, nullptr, owner_, true);
                // Nothing may be moved after the kill.
                return;
            }
            Fint height;
            if (AtOrBelowTerrain(owner_->Position(), height)) {
                // Set onto the surface first, so that the impact happens at ground level and not
                // below it.
                owner_->Position().z = height;
                owner_->HitGround(owner_->Position(), nullptr, nullptr);
            }
        }
    }
    const bool placedByFlight = newFormation_ ? (state_ == STATE_ON_GROUND || state_ == STATE_DONE)
                                              : (state_ == STATE_FORMATION_DOGFIGHT || state_ == STATE_ON_LEAD ||
                                                 state_ == STATE_DOCKING || state_ == STATE_FORMATION_BOMB ||
                                                 state_ == STATE_ON_GROUND || state_ == STATE_DONE);
    // The aircraft is placed by something else in these states, so neither the model nor the ghost
    // is stepped here.
    if (placedByFlight) return;
    // For landing the limits are computed with the plain factor of 1, whatever the skill, and the
    // pilot's own factor is put back right after.
    if (state_ == STATE_LANDING) model_.SetPerformanceFactor(1.0f);
    model_.UpdateLimits(dt, OwnerOnGround());
    if (state_ == STATE_LANDING) model_.SetPerformanceFactor(skill_.performanceFactor);
    Flight* flight = OwnerFlight();
    // A running maneuver has priority: the command of the state has to wait until it is finished,
    // which is also how turning away from a target is flown to its end.
    if (autopilot_.IsManeuvering()) {
        autopilot_.SetTurnThreshold(state_ == STATE_BOMB || state_ == STATE_FORMATION_BOMB
                                        ? AutoPilot::kBombingTurnThreshold
                                        : AutoPilot::kTurnThreshold);
        autopilot_.StepManeuver();
    } else {
        switch (state_) {
            case STATE_DOGFIGHT:
                if (steering_.HasAirTarget()) {
                    autopilot_.Pursue(2, chosenMinimum_, chosenMaximum_);
                    TrackingAnnouncement();
                }
                break;
            case STATE_FORMATION_DOGFIGHT:
            case STATE_RETURN_IN_PROCESS:
            case STATE_ON_LEAD:
            case STATE_FORMATION_BOMB:
                // Flies on the leader at a distance of 30 to 50. If the leader is gone, RETURN
                // sorts out whom to follow next.
                if (steering_.HasAirTarget())
                    autopilot_.Pursue(2, 30, 50);
                else
                    SetManeuverState(STATE_RETURN);
                break;
            case STATE_EVADE: {
                float distance = 0;
                dispenser_.NearestThreat(&distance);
                // The evasion lasts as long as the dispenser knows a threat, and this is where it
                // ends.
                if (WorldObject* threat = dispenser_.Nearest())
                    autopilot_.Evade(threat);
                else
                    EndEvade();
                break;
            }
            case STATE_FOLLOW_WAYPOINTS: {
                Waypoint* w = flight ? flight->CurrentWaypoint() : nullptr;
                // An interrupted fight may have left the steering on another object, so the
                // route's point is set again.
                if (w && steering_.Mode() != TargetSystem::kFixedPoint) steering_.SetPosition(w->position);
                autopilot_.FlyToWaypoint(w ? float(w->speed) : orient_->GetAuxA(), false);
                break;
            }
            case STATE_DOCKING:
                if (steering_.HasAirTarget()) {
                    autopilot_.Pursue(2, 30, 50);
                    // Close enough to count as being in formation.
                    if (steering_.Range() < 50) SetManeuverState(STATE_ON_LEAD);
                } else {
                    SetManeuverState(STATE_RETURN);
                }
                break;
            case STATE_RUN_AIRSHOW: autopilot_.Airshow(); break;
            case STATE_BOMB:
                // The bombing speed follows the present one, held between 193 and 308 and cut to a
                // whole number. After a release no new command is given.
                if (readyToFire_)
                    autopilot_.FlyToWaypoint(float(int(std::clamp(orient_->GetAuxA(), 193.0f, 308.0f))), false);
                break;
            case STATE_TAKING_OFF:
                // Waits for the turn that SetManeuverState worked out from the place in the
                // flight.
                if (now >= takeoffTime_) {
                    bool onGround = OwnerOnGround();
                    const bool done = autopilot_.TakeOff(onGround);
                    // The flag goes through a local and back through SetOnGround, so the weapon
                    // load's ground entries follow at lift-off.
                    SetOnGround(onGround);
                    if (done) {
                        debug("aircraft %d/%d: airborne\n", owner_->Id().GroupNumber(), owner_->Id().Member());
                        eventlog::Object("Take-off", *owner_);
                        if (flight && Leader() == owner_) flight->CountCompletion();
                        SetManeuverState(STATE_RETURN);
                    }
                }
                break;
            case STATE_LANDING: {
                bool onGround = OwnerOnGround();
                const int transport = autopilot_.TransportRole() == 2;
                const int result = autopilot_.Land(onGround, transport ? 0 : 1);
                SetOnGround(onGround);
                if (result == AutoPilot::kLandConfigure)
                    if (WeaponLoad* load = owner_->GetWeaponLoad()) load->SetGroundEntries(true);
                if (result == AutoPilot::kLandStopped) {
                    debug("aircraft %d/%d: landed\n", owner_->Id().GroupNumber(), owner_->Id().Member());
                    eventlog::Object("Landing", *owner_);
                    // A transport in role 2 ends its task where it stops; the others go on to the
                    // taxi state.
                    if (transport) {
                        ResumeTask();
                        SetManeuverState(STATE_DONE);
                    } else {
                        SetManeuverState(STATE_TAXI_TO_SPACE);
                    }
                }
                break;
            }
            case STATE_SAR:
                if (autopilot_.SearchAndRescue(now, steering_.Point())) {
                    if (flight) flight->CountCompletion();
                    SetManeuverState(STATE_FOLLOW_WAYPOINTS);
                }
                break;
            case STATE_TAXI_TO_RUNWAY: {
                ATC* atc = CATCForParkID(owner_->Park(), 4);
                if (!atc || !atc->IsUsable()) break;
                // The top bit of the parking number marks that this aircraft has started to taxi,
                // so the slot is claimed, the call made and the picture switched on only once.
                // While the slot is in use the aircraft waits and asks again in the next step.
                if ((owner_->Park().Value() & int32_t(0x80000000u)) == 0) {
                    if (atc->SlotState(owner_->Park())) break;
                    atc->SetSlotByte(owner_->Park());
                    atc->CallAircraft(owner_, ATC::kTaxiCall);
                    owner_->SetPark(ParkID::FromValue(owner_->Park().Value() | int32_t(0x80000000u)));
                    if (RenderObject* r = owner_->Renderer()) r->SetActive(1);
                }
                autopilot_.SetControlInUse(atc);
                // Returns true at the end of the way. The slot is then occupied and the take-off
                // state entered, which works out the waiting time.
                if (autopilot_.TaxiToRunway(atc->IsCarrier(), owner_->GroundClearance())) {
                    atc->OccupySlot(owner_->Park());
                    atc->CallAircraft(owner_, ATC::kTakeoffCall);
                    SetManeuverState(STATE_TAKING_OFF);
                }
                break;
            }
            case STATE_TAXI_TO_SPACE:
                // No way back is flown: the aircraft is done in the same step and its picture is
                // switched off.
                ResumeTask();
                SetManeuverState(STATE_DONE);
                if (RenderObject* r = owner_->Renderer()) r->SetActive(0);
                break;
            case STATE_BUG_OUT:
                if (autopilot_.BugOut(now)) {
                    if (flight) flight->CountCompletion();
                    SetManeuverState(STATE_RETURN);
                }
                break;
            default: break;
        }
    }
    // Applies the commands set above, whichever branch gave them. The ghost follows afterwards, so
    // that it sees the new position.
    autopilot_.Step();
    if (ghost_) ghost_->Update(GameClock::GameTime());
}

extern "C" ControlObject* Create_AIAircraft(uint16_t type, int* sizeOut, void* memory, WorldObject* owner,
                                           WOInit* init) {
    (void)type;
    return controldetail::Make<AIAircraft>(sizeOut, memory, owner, init);
}

VEX_FACTORY_MARK(kController, Create_AIAircraft);
