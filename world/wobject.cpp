/*
 * Carries the behaviour simulated objects share: motion is passed on to the controller and hiding
 * to the renderer, while damage and network messages are handled here. A strike goes from Collide
 * through DamageTo, which adds points to the victim and turns them into a state, to ApplyDamage,
 * which reports that state or has the object killed. The local flag decides which machine acts:
 * DamageTo adds points only to a local victim, and Collide works only for a local, living object.
 * Controller and renderer may be null, so calls through them are guarded.
 */
#include "world/wobject.h"

#include <cstdlib>
#include <cstring>

#include "campaign/campaign.h"
#include "control/controlo.h"
#include "net/msg.h"
#include "net/wire.h"
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "render/renderobj.h"
#include "shell/orient.h"
#include "shell/propmgr.h"
#include "world/wod.h"
#include "world/woinit.h"
#include "world/woseam.h"

namespace {

constexpr int kDamagedConfigItem = 4;
constexpr int kMaxDamage = 0xFFFF;

template <class T>
T Read(const NetMessage& message, int offset) {
    // Copied bytewise because fields need not be aligned: the damage points, for one, lie at
    // offset 1. Nothing is checked here, so the payload length must have been tested before.
    T value;
    std::memcpy(&value, message.Payload() + offset, sizeof value);
    return value;
}

}  // namespace

bool Protected(const WorldObject& object) {
    if (!object.IsPlayer()) return false;
    const MissionSettings* settings = PlayerMissionSettings();
    return settings && settings->Invulnerable() != 0;
}

// During construction controller and renderer are only the addresses where WOD::Create will build
// them afterwards, so they must not be called through here. The database and deletion states are
// cleared from init's flags because they belong to the object they were copied from; Create and
// QueueDelete set them anew.
WorldObject::WorldObject(uint16_t type, ControlObject* controller, RenderObject* renderer, const WOInit* init)
    : controller_(controller),
      renderer_(renderer),
      flags_(WOFlags::FromBytes(WOFlags::kLocal | WOFlags::kOnGround, 9, 0, 0)),
      type_(type) {
    if (init) {
        flags_ = init->flags;
        flags_.SetState(WOFlags::kInDatabase, false);
        flags_.SetState(WOFlags::kQueuedForDeletion, false);
        id_ = init->id;
        return;
    }
    if (const ObjectProperty* p = Property()) flags_ = p->Flags();
    if (std::getenv("GARVISH")) debug("No init data for object %d\n", type);
}

WorldObject::~WorldObject() {
    if (id_.IsRuntime()) id_.ReleaseRuntime();
}

const ObjectProperty* WorldObject::Property() const {
    PropertyManager* properties = PropertyManager::Instance();
    return properties ? properties->Get(type_) : nullptr;
}

void WorldObject::Update() {
    if (!controller_) return;
    controller_->Move();
    controller_->Think();
}

void WorldObject::Synchronize() {
    if (controller_) controller_->Synchronize();
}

void WorldObject::ActivityChanged() {
    if (controller_) controller_->ActivityChanged();
}

// Nothing is freed here. For an object that leaves no wreck this runs twice, from Kill and again
// from WOD::DeleteQueued, so an override has to bear a second call.
void WorldObject::Remove() {
    if (controller_) controller_->Detach();
    if (renderer_) {
        renderer_->SetVisibilityMode(RenderObject::kShownByRange, false);
        renderer_->SetShown(false);
    }
}

int WorldObject::DamageAgainst(WorldObject* victim, float distance, float radius) {
    (void)victim;
    (void)distance;
    (void)radius;
    return 0;
}

// An object that is dead or not local returns early and leaves hitOut as the caller set it. A
// player's object gets past that test but is not destroyed here.
void WorldObject::HitGround(const WOPosition& point, WorldObject* launchTarget, bool* hitOut) {
    (void)point;
    (void)launchTarget;
    if (!CanCollide(nullptr)) return;
    if (hitOut) *hitOut = false;
    if (!IsPlayer()) ApplyDamage(kDamageDestroyed, nullptr);
}

void WorldObject::Culprits(WorldObject* aggressor, WorldObject** killer, WorldObject** weapon) {
    if (aggressor && aggressor->IsA(WOFlags::kWeapon)) {
        *killer = aggressor->Launcher();
        *weapon = aggressor;
    } else {
        *killer = aggressor;
        *weapon = nullptr;
    }
}

// A state outside 0 to 4 is handed back with no effect. The numbers do not rise with severity,
// since heavy is 2 and light is 3, so only the comparison with destroyed has a meaning as an
// order.
int WorldObject::ApplyDamage(int state, WorldObject* aggressor) {
    if (state < 0 || state > kDamageDestroyed) return state;
    WorldObject* killer = nullptr;
    WorldObject* weapon = nullptr;
    Culprits(aggressor, &killer, &weapon);
    const bool aircraft = IsA(WOFlags::kAircraft);
    if (state < kDamageDestroyed) {
        woseam::NotifyDamageState(this, weapon, killer);
        if (aircraft && state != kDamageSound) woseam::AddConfigItem(Group(), kDamagedConfigItem, true);
        return state;
    }
    if (aircraft && damageState_ != kDamageSound) woseam::RemoveConfigItem(Group(), kDamagedConfigItem, true);
    woseam::Kill(this, weapon, killer, true);
    return state;
}

void WorldObject::BoundingPoly(BlockList<WOPosition>& list) {
    list.Clear();
    debug("warning: bounding poly not yet defined for this class\n");
}

int32_t WorldObject::ModelNumber() const {
    const ObjectProperty* p = Property();
    if (!p) return 0;
    const Campaign* campaign = Campaign::Instance();
    // Without a campaign the player counts as side 0.
    const int playerSide = campaign ? campaign->PlayerSide() : 0;
    if (Side() != playerSide && p->otherSideModelId != 0) return p->otherSideModelId;
    return p->modelId;
}

int32_t WorldObject::FallbackModel() const {
    const ObjectProperty* p = Property();
    return p ? p->fallbackModelId : 0;
}

WorldObject* WorldObject::FindNamed(const NetMessage& message, int offset) const {
    return woseam::FindObject(WOID::FromWord(Read<uint32_t>(message, offset)));
}

void WorldObject::ReceiveMessage(const NetMessage& message) {
    const int type = message.Type();
    if (type < kMsgStateUpdate || type > kMsgPrediction || type == 22) return;
    // The fields are read at fixed offsets: only a payload of the type's
    // exact length is read.
    if (!netwire::FormFits(type, message.Length())) {
        debug("--NETWORK ERROR-- message %d for object type %d dropped: a payload of %d bytes fits no form\n", type,
              type_, message.Length());
        return;
    }
    switch (type) {
        case kMsgStateUpdate:
            if (controller_) controller_->ReceiveUpdate(message);
            return;
        case kMsgDamageState:
            // A late message must not change the damage of an object already dead. The values are
            // stored directly, without ApplyDamage, so a received state is not reported again.
            if (!IsAlive()) return;
            damageState_ = Read<uint8_t>(message, 0);
            damage_ = Read<uint16_t>(message, 1);
            return;
        case kMsgFlightConfig: {
            const int item = Read<int32_t>(message, 0);
            // A nonzero byte removes the item and zero adds it. The last argument is false for
            // changes that arrive by message, where ApplyDamage passes true for its own.
            if (Read<uint8_t>(message, 4))
                woseam::RemoveConfigItem(Group(), item, false);
            else
                woseam::AddConfigItem(Group(), item, false);
            return;
        }
        case kMsgWeaponLock: {
            WorldObject* weapon = FindNamed(message, 0);
            WorldObject* target = weapon ? FindNamed(message, 4) : nullptr;
            if (!target || !controller_) return;
            if (Read<uint8_t>(message, 8))
                controller_->WeaponLockedOn(weapon, target);
            else
                controller_->WeaponLockLost(weapon, target);
            return;
        }
        case kMsgDetected: {
            if (!IsLocal()) return;
            WorldObject* detector = FindNamed(message, 0);
            if (detector && controller_) controller_->DetectedBy(detector, Read<int32_t>(message, 4));
            return;
        }
        case kMsgCollision: {
            WorldObject* other = FindNamed(message, 0);
            // The roles are swapped on purpose: Collide does nothing unless the object it is
            // called on is local, so the strike is worked out here only when the named object
            // belongs to this machine.
            if (other && IsAlive()) other->Collide(this);
            return;
        }
        case kMsgWingmanTarget: {
            if (!IsLocal() || !IsPlayer()) return;
            WorldObject* target = FindNamed(message, 0);
            if (target && controller_) controller_->DesignateTarget(target);
            return;
        }
        case kMsgRadarSignal: {
            if (!IsLocal()) return;
            WorldObject* source = FindNamed(message, 0);
            if (source && controller_) controller_->RadarSignal(source->Group());
            return;
        }
        case kMsgManeuverState:
            woseam::SetFlightState(Group(), Read<int32_t>(message, 0));
            return;
        case kMsgPrediction:
            if (!IsLocal()) woseam::Predict(this, message);
            return;
        default:
            return;
    }
}

// The controller is told before the status turns to dead, so it still finds the object as it was.
// A type without a property record is treated as leaving no wreck. Deletion is only queued, which
// keeps the object valid for the callers still using it when this returns.
bool WorldObject::Kill(WorldObject* killer, WorldObject* weapon) {
    if (controller_) controller_->Destroyed(killer, weapon);
    flags_.SetStatusBits(WOFlags::kDead);
    const ObjectProperty* p = Property();
    if (p && p->remainsAfterDeath) return false;
    Remove();
    if (g_WOD) g_WOD->QueueDelete(this);
    return true;
}

int WorldObject::Refit(int arg) {
    RearmStores();
    damage_ = 0;
    damageState_ = kDamageSound;
    return controller_ ? controller_->ResetMotion(arg) : 0;
}

void WorldObject::RearmStores() {
    if (WeaponLoad* load = GetWeaponLoad()) woseam::Rearm(load);
}

float WorldObject::Speed() const {
    const WOOrient* orient = Orient();
    return orient ? orient->GetAuxA() : 0.0f;
}

int WorldObject::RendererCall(uint32_t arg) {
    if (renderer_) renderer_->SetActive(arg != 0);
    return 0;
}

int WorldObject::AddDamage(int points) {
    // Negative points count as 0, so damage never falls through this method.
    if (points < 0) points = 0;
    const int total = damage_ + points;
    damage_ = static_cast<uint16_t>(total > kMaxDamage ? kMaxDamage : total);
    return damage_;
}

int WorldObject::DamageTo(WorldObject* victim, float distance, float radius) {
    // A victim of another machine gets no points and counts as sound; its owner works out the
    // damage.
    if (!victim || !victim->IsLocal()) return kDamageSound;
    const int points = DamageAgainst(victim, distance, radius);
    const int total = victim->AddDamage(points);
    const ObjectProperty* p = victim->Property();
    const int hitPoints = p ? p->hitPoints : 0;
    // A type with no hit points is destroyed by any strike, and leaving here also keeps the
    // division below from a zero divisor.
    if (hitPoints == 0) return kDamageDestroyed;
    // The division cuts off fractions: with 300 hit points a total of 194 gives 64 percent and
    // light damage, and 200 gives 66 percent and heavy damage.
    const int percent = total * 100 / hitPoints;
    int state = percent >= 100  ? kDamageDestroyed
                : percent >= 65 ? kDamageHeavy
                : percent >= 25 ? kDamageLight
                                : kDamageSound;
    // The controller may replace a lesser state with its own verdict but is not asked about a
    // destroyed one.
    if (state != kDamageDestroyed && victim->controller_)
        state = victim->controller_->EvaluateDamage(this, points, hitPoints, percent, state);
    victim->damageState_ = static_cast<uint8_t>(state);
    return state;
}

bool WorldObject::CanCollide(const WorldObject* other) const {
    if (!IsLocal() || !IsAlive()) return false;
    if (!other) return true;
    if (!other->IsAlive()) return false;
    // A weapon never strikes its own launcher, whichever is asked.
    return Launcher() != other && other->Launcher() != this;
}

int WorldObject::Collide(WorldObject* other) {
    if (!CanCollide(other)) return 0;
    if (!other) {
        debug("ERROR: attempting collision with NULL object!\n");
        return 0;
    }
    // Both strikes are worked out before either is applied, so neither is computed after the other
    // side has been killed. A protected object skips DamageTo altogether and so gathers no points
    // either.
    const int toOther = Protected(*other) ? 0 : DamageTo(other, 0.0f, 0.0f);
    const int toThis = Protected(*this) ? 0 : other->DamageTo(this, 0.0f, 0.0f);
    if (other->IsLocal()) other->ApplyDamage(toOther, this);
    return ApplyDamage(toThis, other);
}

int WorldObject::HitPoints() const {
    const ObjectProperty* p = Property();
    return p ? p->hitPoints : 0;
}

// In a collision of objects with 300 and 200 hit points, the weaker takes 150 percent and is
// destroyed, while the stronger, undamaged before, takes 66 percent and is heavily damaged.
int CombatObject::DamageAgainst(WorldObject* victim, float distance, float radius) {
    (void)victim, (void)distance, (void)radius;
    return HitPoints();
}

void CombatObject::WeaponApproaching(WorldObject* weapon, int flag) {
    if (ControlObject* controller = Controller()) controller->WeaponApproaching(weapon, flag);
}
