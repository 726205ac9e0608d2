/*
 * Carries a weapon from launch to the damage it does on arrival. The launch data sets its place,
 * heading, speed, launcher and target; the last two later decide which machine works out the
 * damage. On impact the object struck directly is damaged first, then the others within the blast,
 * and finally the weapon destroys itself. A warhead's points are reduced by armour first and by
 * distance second.
 */
#include "world/weapon.h"

#include "shell/propmgr.h"
#include "shell/weapprop.h"
#include "world/gridmgr.h"
#include "world/objman.h"
#include "world/woinit.h"
#include "world/factory.h"

int ArmourShifted(int damage, int armour, int penetration) {
    // Each level left after penetration halves the points: 100 points against armour 3 with
    // penetration 1 become 100 >> 2 = 25.
    if (armour <= penetration) return damage;
    const int shift = armour - penetration;
    return shift >= 16 ? 0 : damage >> shift;
}

int BlastFalloff(int damage, float distance, float radius) {
    // For 80 points and a radius of 100: 80 up to distance 50, 40 up to 100, 20 up to 200, then 0.
    // A negative distance, inside the object's own radius, gives full damage.
    if (radius <= 0.0f || distance <= radius / 2) return damage;
    if (distance <= radius) return damage / 2;
    if (distance <= 2 * radius) return damage / 4;
    return 0;
}

const WOFlags& StrikeMask() {
    static const WOFlags mask = WOFlags::FromBytes(
        0xFF, WOFlags::kAlive | (3 << 2) | (7 << 4),
        WOFlags::kAircraft | WOFlags::kGroundForce | WOFlags::kPassive | WOFlags::kNaval, 0xFF);
    return mask;
}

Weapon::Weapon(uint16_t type, ControlObject* controller, RenderObject* renderer, const WOInit* init)
    : WorldObject(type, controller, renderer, init), orient_(&Position()) {
    if (!init) return;
    WOID id = Id();
    id.AllocateRuntime();
    SetId(id);
    Position() = *init->Position();
    orient_.SetMatrix(*init->Orientation());
    // Other launch data leaves launcher and target unset.
    if (const auto* weapon = dynamic_cast<const WeaponInit*>(init)) {
        orient_.SetAuxA(weapon->launchSpeed);
        launcher_.Set(weapon->launcher);
        target_.Set(weapon->target);
    }
}

void Weapon::Remove() {
    WorldObject::Remove();
    launcher_.Clear();
    target_.Clear();
}

bool Weapon::DamageComputedHere() const {
    if (IsDecoy()) return false;
    if (const WorldObject* target = Target()) return target->IsLocal();
    if (const WorldObject* launcher = Launcher()) return launcher->IsLocal();
    return false;
}

int Weapon::DamageAgainst(WorldObject* victim, float distance, float radius) {
    const ObjectProperty* own = Property();
    const ObjectProperty* other = victim ? victim->Property() : nullptr;
    if (!own || !other || IsDecoy()) return 0;
    const WeaponProperty warhead(*own);
    // The penetration used depends on whether the victim is a hard target.
    const int damage = ArmourShifted(warhead.Damage(), other->armour, warhead.Penetration(other->hardTarget != 0));
    return BlastFalloff(damage, distance, radius);
}

void Weapon::HitGround(const WOPosition& point, WorldObject* launchTarget, bool* hitOut) {
    // Cleared first, so each early return reports a miss.
    if (hitOut) *hitOut = false;
    if (!CanCollide(nullptr)) return;
    const int subcategory = Flags().SubCategory();
    const ObjectProperty* own = Property();
    if ((subcategory != kBomb && subcategory != kMissile) || !own || !DamageComputedHere()) return;
    const WOFlags& kMask = StrikeMask();
    const float blast = WeaponProperty(*own).BlastRadius();
    bool hit = false;
    WorldObject* struck = nullptr;
    if (g_ObjectManager) {
        GridManager& grid = g_ObjectManager->Grid();
        // Widens the search by the largest radius among these categories, because the loop below
        // measures to an object's edge: its centre may lie outside the blast while its edge is
        // inside.
        const int32_t largest = grid.LargestCategoryRadius(kMask.CategoryBits());
        if (point != WOPosition::Invalid) {
            struck = grid.NearestObject(point, largest, &kMask);
            if (struck && !Protected(*struck)) {
                struck->ApplyDamage(DamageTo(struck, 0.0f, blast), this);
                hit = struck == launchTarget;
            }
        }
        // A copy: applying damage may run further queries.
        const std::vector<WorldObject*> around =
            grid.ObjectsInRange(Position(), static_cast<int32_t>(blast) + largest + 1, false, &kMask);
        for (WorldObject* object : around) {
            // The object struck directly has had its damage already. IsAlive is asked at each turn
            // because earlier damage in this loop may have destroyed the object.
            if (object == struck || !object->IsAlive() || Protected(*object)) continue;
            const ObjectProperty* p = object->Property();
            const float radius = p ? p->radius : 0.0f;
            // Distance to the edge, not the centre: 80 away with a radius of 30 counts as 50.
            const int g = static_cast<int>(Position().Distance(object->Position()) - radius);
            if (g > blast) continue;
            object->ApplyDamage(DamageTo(object, static_cast<float>(g), blast), this);
            if (object == launchTarget) hit = true;
        }
    }
    // Comes after the loop, which still passes this weapon as the source of the damage.
    ApplyDamage(kDamageDestroyed, nullptr);
    if (hitOut) *hitOut = hit;
}

VEX_OBJECT_FACTORY(Create_Weapon, Weapon);
