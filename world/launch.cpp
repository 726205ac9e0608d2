// Launches of weapons and decoys from the stores of a fighting object.
#include <cmath>
#include <vector>

#include "control/controlo.h"
#include "shell/orient.h"
#include "shell/propmgr.h"
#include "shell/randtab.h"
#include "shell/weapprop.h"
#include "world/combatseam.h"
#include "world/eventlog.h"
#include "world/objman.h"
#include "world/weapload.h"
#include "world/weapon.h"
#include "world/wgeom.h"
#include "world/wobject.h"
#include "world/wogroup.h"

namespace {

// Both are rounded radians, the unit that atan2 returns.
constexpr double kQuarterTurn = 1.57;
constexpr double kHalfTurn = 3.14159;

// Null without a property manager, so each caller tests the result.
const ObjectProperty* PropertyOf(uint16_t type) {
    const PropertyManager* properties = PropertyManager::Instance();
    return properties ? properties->Get(type) : nullptr;
}

// Where a round of a store leaves its launcher, and pointing which way.
struct Release {
    WOPosition point;
    Mat3x3 orientation;
    int subcategory = 0;
};

// A hardpoint of 0 or more picks that round, and a negative one the last loaded: with four rounds
// in the store, index 3. The orientation starts as the launcher's own, and later turns are applied
// to it.
Release ReleaseOf(const CombatObject& launcher, const WeaponLoad& load, int store, uint16_t type, int hardpoint) {
    Release release;
    launcher.GetOrientation(release.orientation);
    // An empty store (a human's flight may still release decoys) has no
    // last loaded round: its first one stands in.
    int round = hardpoint >= 0 ? hardpoint : load.Count(store) - 1;
    if (round < 0) round = 0;
    Vectort<Fint> local;
    load.HardpointPosition(local, store, round);
    // Hardpoints are given in the launcher's own frame, so the point has to be turned and moved
    // into the world.
    launcher.Orient()->LocalToWorld(release.point, local);
    const ObjectProperty* p = PropertyOf(type);
    release.subcategory = p ? p->subcategory : 0;
    // Stores that leave without a burning motor fall off along the flight
    // path, not the nose: only the local player's aircraft has a model that
    // knows its angle of attack.
    const bool missile = release.subcategory == Weapon::kMissile;
    // This takes in missiles with an ignition delay and everything that is neither missile nor
    // bullet. Missiles that light at once and bullets keep the direction of the nose. At an angle
    // of attack of 0.1 the orientation is pitched by -0.1.
    if ((missile && Combat().IgnitionDelay(type) > 0.0f) || (!missile && release.subcategory != Weapon::kBullet)) {
        float alpha = 0.0f;
        if (launcher.IsPlayer() && launcher.IsLocal() && Combat().PlayerAngleOfAttack(alpha))
            release.orientation.PreRotateY(-alpha);
    }
    return release;
}

// A ground or naval launcher's round goes straight up at a target on the
// ground, else it points at the target.
void AimAt(const CombatObject& launcher, const WorldObject& target, Release& release) {
    // Here the round leaves from the launcher's own position, not from the hardpoint.
    if (target.Flags().HasState(WOFlags::kOnGround)) {
        release.point = launcher.Position();
        release.orientation.PreRotateY(kQuarterTurn);
        return;
    }
    // The angles are taken in the launcher's frame because release.orientation already holds its
    // attitude. A target at local (100, 0, -100) gives heading 0 and a pitch of atan2(100, 100),
    // about 0.785.
    Vectort<Fint> local;
    launcher.Orient()->WorldToLocal(local, target.Position());
    const Vectort<double> d = local.ToDouble();
    const double heading = std::atan2(d.y, d.x);
    double pitch = std::atan2(-d.z, std::hypot(d.x, d.y));
    if (pitch > kQuarterTurn) pitch = kHalfTurn - pitch;
    if (pitch < -kQuarterTurn) pitch = -kHalfTurn - pitch;
    release.orientation.PreRotateZ(heading);
    release.orientation.PreRotateY(pitch);
}

// Row 0 of the orientation is taken as the direction of flight, so any sideways drift is ignored.
Vectort<float> ForwardVelocity(const WorldObject& object) {
    Mat3x3 m;
    return object.GetOrientation(m).Row(0) * object.Speed();
}

// Every object the burst's straight path meets within the gun's range is
// queued to collide with the bullet.
void QueueGunHits(const CombatObject& launcher, WorldObject* bullet, const WOPosition& from, uint16_t type) {
    const ObjectProperty* p = PropertyOf(type);
    if (!p || !g_ObjectManager) return;
    const float range = WeaponProperty(*p).MaximumRange();
    // The bullet carries the launcher's speed on top of its own.
    const float speed = launcher.Speed() + Combat().BulletSpeed(type);
    if (range <= 0.0f || speed <= 0.0f) return;
    // A range of 2000 at a speed of 1000 gives 2 seconds. The test above keeps the divisor over
    // zero.
    const float flight = range / speed;  // seconds to the end of the range
    Mat3x3 m;
    const Vectort<float> path = launcher.GetOrientation(m).Row(0) * speed;
    for (WorldObject* object :
         g_ObjectManager->Grid().ObjectsInRange(from, static_cast<int32_t>(range), false, &StrikeMask())) {
        // The launcher lies within its own search range and would otherwise be hit by its own
        // burst.
        if (object == &launcher || !object->IsAlive()) continue;
        const ObjectProperty* q = object->Property();
        // The sweep takes the radius scaled by 256, so 10 becomes 2560; an object without a
        // property is treated as a point.
        const auto radius = static_cast<int32_t>((q ? q->radius : 0.0f) * 256.0f);
        const int strength =
            SweptCollision(from, flight, path, object->Position(), flight, ForwardVelocity(*object), radius);
        // The loop does not stop at the first hit, so one burst can be queued against several
        // objects.
        if (strength > 0) g_ObjectManager->AddCollisionPair(bullet, object, strength);
    }
}

// Function 0 works on both kinds of seeker, 1 on radar only and 2 on heat only. Weapons with any
// other seeker are never fooled.
bool DecoyFools(int decoyFunction, int seekerKind) {
    if (seekerKind == CombatObject::kHeatSeeker) return decoyFunction == 2 || decoyFunction == 0;
    if (seekerKind == CombatObject::kRadarSeeker) return decoyFunction == 1 || decoyFunction == 0;
    return false;
}

}  // namespace

// Returns null when the store has no type or the weapon cannot be made. The load is only read
// here, so this method neither checks that a round is left nor takes one off.
WorldObject* CombatObject::LaunchWeapon(int storeIndex, WorldObject* target, const WOID& weaponId, uint8_t armed,
                                        int hardpoint) {
    const WeaponLoad* load = GetWeaponLoad();
    const uint16_t type = load ? load->StoreTypeAt(storeIndex) : 0;
    if (type == 0) return nullptr;
    Release release = ReleaseOf(*this, *load, storeIndex, type, hardpoint);
    // Stays at its default except for a bomb with a target, where it is the impact point worked
    // out from the launcher's velocity.
    Vectort<Fint> aim;
    if (release.subcategory == Weapon::kBomb && target)
        aim = ImpactPoint(type, Position(), target->Position(), ForwardVelocity(*this));
    // Must run before the weapon is created, since it can change both the release point and the
    // orientation.
    if (target && target->IsAlive() && IsA(WOFlags::kGroundForce | WOFlags::kNaval)) AimAt(*this, *target, release);

    WorldObject* weapon =
        Combat().CreateWeapon(type, release.point, release.orientation, this, target, aim, weaponId, armed);
    if (!weapon) return nullptr;
    eventlog::Object("Weapon launch", *weapon,
                     ", from " + eventlog::Label(*this) + (target ? ", at " + eventlog::Label(*target) : ""));

    const bool bullet = release.subcategory == Weapon::kBullet;
    // Only aircraft and ships are warned, and never about bullets.
    if (target && !bullet && target->IsA(WOFlags::kAircraft | WOFlags::kNaval))
        if (auto* combatant = dynamic_cast<CombatObject*>(target)) combatant->WeaponApproaching(weapon, 0);
    if (bullet) {
        // A ship's gun does not trace its path but draws a chance: with a limit of 50 the
        // remainders 0 to 50 hit, with 10 those from 0 to 10. A hit is queued at strength 100.
        if (IsA(WOFlags::kNaval)) {
            const ObjectProperty* p = PropertyOf(type);
            const int chance = p && (p->function & 1) ? 50 : 10;
            if (target && g_ObjectManager && NextRandom() % 100 <= chance)
                g_ObjectManager->AddCollisionPair(weapon, target, 100);
        } else if (IsLocal()) {
            // Only a local launcher traces its burst, so a copy of the launch on another machine
            // queues no hits of its own.
            QueueGunHits(*this, weapon, release.point, type);
        }
    }
    if (IsLocal())
        Combat().SendWeaponLaunch(storeIndex, weapon->Id(), Id(), target ? target->Id() : WOID::Null(), armed);
    if (IsPlayer()) Combat().CountLaunch(*this, release.subcategory);
    return weapon;
}

// The -1 leaves the choice of round to ReleaseOf, which takes the last one loaded.
WorldObject* CombatObject::LaunchStoreOfType(uint16_t type, WorldObject* target, const WOID& weaponId,
                                             uint8_t armed) {
    const WeaponLoad* load = GetWeaponLoad();
    const int store = load ? load->StoreIndexOf(type) : -1;
    return store < 0 ? nullptr : LaunchWeapon(store, target, weaponId, armed, -1);
}

// Releases the decoy and then offers it to each missile that is chasing this object. The decoy is
// returned even if none is.
WorldObject* CombatObject::ReleaseDecoy(int storeIndex, const WOID& decoyId) {
    const WeaponLoad* load = GetWeaponLoad();
    if (!load) return nullptr;
    // An empty store ends the release, except in a human-held group.
    if (load->Count(storeIndex) <= 0) {
        const WOGroup* group = Group();
        if (!group || !group->HumanHeld()) return nullptr;
    }
    const uint16_t type = load->StoreTypeAt(storeIndex);
    if (type == 0) return nullptr;
    const Release release = ReleaseOf(*this, *load, storeIndex, type, -1);
    WorldObject* decoy =
        Combat().CreateWeapon(type, release.point, release.orientation, this, nullptr, Vectort<Fint>(), decoyId, 1);
    if (!decoy) return nullptr;
    if (IsLocal()) Combat().SendWeaponLaunch(storeIndex, decoy->Id(), Id(), WOID::Null(), 1);
    if (!g_ObjectManager) return decoy;
    // A copy: a seduced weapon's controller may change the list.
    const DeletionView& missiles = g_ObjectManager->Missiles();
    std::vector<Weapon*> chasing;
    for (int i = 0; i < missiles.Count(); ++i) {
        auto* weapon = dynamic_cast<Weapon*>(missiles.At(i));
        // Missiles after other targets are left alone, even when the decoy falls close to them.
        if (weapon && weapon != decoy && weapon->Target() == this) chasing.push_back(weapon);
    }
    const int function = decoy->Flags().Function();
    for (Weapon* weapon : chasing) {
        const ObjectProperty* p = weapon->Property();
        // The seeker kind only decides whether the decoy is offered; the outcome is left to
        // OfferDecoy.
        if (p && DecoyFools(function, WeaponProperty(*p).SeekerKind()))
            Combat().OfferDecoy(weapon, decoy, kDecoyEffectiveness);
    }
    return decoy;
}

// This and WeaponLockLost only pass the news to the controller; an object without one ignores it.
void CombatObject::WeaponLockedOn(WorldObject* weapon, WorldObject* target) {
    if (ControlObject* controller = Controller()) controller->WeaponLockedOn(weapon, target);
}

void CombatObject::WeaponLockLost(WorldObject* weapon, WorldObject* target) {
    if (ControlObject* controller = Controller()) controller->WeaponLockLost(weapon, target);
}
