// The creation manager: objects made during a flight, and the explosion of a
// destroyed object with its wreck and flying debris.
#include "world/creation.h"

#include <algorithm>
#include <cstdlib>
#include <numbers>

#include "control/ballistic.h"
#include "net/netconn.h"
#include "outside/corekit/corekit.h"
#include "render/terrpage.h"
#include "render/viewman.h"
#include "shell/belowterr.h"
#include "shell/propmgr.h"
#include "shell/randtab.h"
#include "world/objman.h"
#include "world/weapon.h"
#include "world/wobject.h"
#include "world/wod.h"
#include "world/woinit.h"

namespace {

// Raw coordinates carry eight fraction bits, so 2560 / 256 gives the 10 units.
constexpr int32_t kNearGroundRaw = 2560;  // 10 units: below it a position is on the surface
constexpr int kControllerSpecial = 0;     // wrecks, debris, ejection seat, death view
constexpr int kControllerWeapon = 2;
constexpr int kNoController = -1;
constexpr uint8_t kExplodingEffect = 2;  // effect subcategory that explodes and leaves wreckage
// In percent of the hit points. With 100 hit points, an aircraft that took 149 damage falls as one
// whole wreck; at 150 the model comes from the wreck table instead.
constexpr int kIntactWreckOverkill = 150;

// The database makes the object when the type table has a factory for the
// type; without one (a special type the data set leaves unset, a type of
// another data set) nothing is made.
WorldObject* Make(WOD* database, uint16_t type, int controller, WOInit* init) {
    // A refusal is silent: callers get null for a missing database, kNoType or a type without a
    // factory, and must test for it.
    const WODTypeEntry* entry = WOD::TypeEntry(type);
    if (!database || type == WOInit::kNoType || !entry || !entry->object) return nullptr;
    return database->Create(type, controller, 1, init);
}

// What an effect-like object is made with besides type and place.
struct EffectParts {
    WorldObject* source = nullptr;
    int32_t model = -1;             // -1: the type's own
    int16_t sourceType = -1;        // -1: the source's
};

// Effects, wrecks, debris and the player's special objects: one record of
// the effect kind, its own position the place given.
WorldObject* MakeEffect(WOD* database, uint16_t type, int controller, const WOPosition& position,
                        const Mat3x3& orientation, const EffectParts& parts = {}, EffectInit* record = nullptr) {
    // A caller that passes its own record can read it after the object is made, as CreateWreckage
    // does with the flags. Otherwise a local record serves for the length of the call.
    EffectInit local;
    EffectInit& init = record ? *record : local;
    // Whatever the caller had put in the record is lost here, so extra settings must come through
    // parts.
    init.Reset();
    init.SetType(type);
    init.source = parts.source;
    init.position = init.effectPosition = position;
    init.orientation = orientation;
    init.modelNumber = parts.model;
    init.sourceTypeOverride = parts.sourceType;
    init.controllerIndex = controller;
    return Make(database, type, controller, &init);
}

// Null without a property manager as well as for a type it has no record of; callers treat both
// alike.
const ObjectProperty* PropertyOf(uint16_t type) {
    const PropertyManager* properties = PropertyManager::Instance();
    return properties ? properties->Get(type) : nullptr;
}

// Without a property manager the answer is kNoType, which Make refuses, so the special effect is
// simply left out.
uint16_t Special(int slot) {
    const PropertyManager* properties = PropertyManager::Instance();
    return properties ? properties->SpecialType(slot) : WOInit::kNoType;
}

// No category bit may lie outside the mask. A pure aircraft passes kAircraft | kNaval, an aircraft
// that also has a ground-force bit fails it, and category 0 fails every mask.
bool CategoryWithin(const ObjectProperty& p, int mask) { return p.category != 0 && (p.category & ~mask) == 0; }

bool Deaths() { return std::getenv("DEATHS") != nullptr; }

bool NearGround(const WOPosition& position) {
    // The sum is taken in 64 bits so that a terrain height close to the top of the 32-bit range
    // cannot wrap. A position exactly 10 units up already counts as in the air.
    return int64_t{position.z.Raw()} < int64_t{TerrainHeight(position).Raw()} + kNearGroundRaw;
}

// Answers 2 where a terrain page is loaded and 0 where none is, or where there is no page manager.
// The value 1 is kept free for positions in the air.
int SurfaceBelow(const WOPosition& position) {
    return g_TerrainPageManager && g_TerrainPageManager->IsPageLoaded(position) ? 2 : 0;
}

// Level, upright: how a wreck lies on the surface.
const Mat3x3& GroundOrientation() {
    // Built once, on first use, by half a turn about X; callers hold a reference to it, so it must
    // stay static.
    static const Mat3x3 level = [] {
        Mat3x3 m;
        m.PreRotateX(std::numbers::pi);
        return m;
    }();
    return level;
}

// Uniform in [low, low + span).
float Spread(float low, float span) { return low + span * static_cast<float>(NextRandom() % 10000) / 10000.0f; }

// Pieces whose controller is not a BallisticControl stay where they are made. A piece with no
// controller is covered too, since dynamic_cast of null gives null.
void Throw(WorldObject* piece, const Vectort<float>& velocity) {
    if (auto* ballistic = dynamic_cast<BallisticControl*>(piece->Controller())) ballistic->SetVelocity(velocity);
}

// How the pieces of a type scatter.
struct Scatter {
    bool flat = false;     // thrown low and wide (ground forces, structures)
    bool damaged = false;  // pieces show heavy or light damage
};

// The whole category has to fit a mask, so a type mixing, say, aircraft and ground-force bits gets
// neither flat scatter nor damaged pieces.
Scatter ScatterOf(const ObjectProperty& p) {
    if (CategoryWithin(p, WOFlags::kGroundForce | WOFlags::kPassive)) return {true, true};
    if (CategoryWithin(p, WOFlags::kAircraft | WOFlags::kNaval)) return {false, true};
    return {};
}

// The low random bit picks kDamageHeavy or the state numbered one above it.
uint8_t PieceDamage() { return static_cast<uint8_t>(kDamageHeavy + (NextRandom() & 1)); }

}  // namespace

WorldObject* CreateWeapon(uint16_t type, const WOPosition& position, const Mat3x3& orientation, WorldObject* launcher,
                          WorldObject* target, const Vectort<Fint>& velocity, const WOID& id, int32_t value) {
    // One record serves every launch.
    static WeaponInit init;
    // The record still holds the previous launch. Without the reset, a launch that has no launcher
    // would keep the side put into the id for the last one.
    init.Reset();
    init.SetType(type);
    // The launcher's side goes into the id's side nibble.
    if (launcher) init.id.SetSide(launcher->Side());
    init.launcher = launcher;
    init.target = target;
    init.position = position;
    init.orientation = orientation;
    init.launchSpeed = launcher ? launcher->Speed() : 0.0f;
    init.aim = velocity;
    // Just the low byte survives: 1 stays 1, but 256 would become 0.
    init.armed = static_cast<uint8_t>(value);
    init.controllerIndex = kControllerWeapon;
    WorldObject* weapon = Make(g_WOD, type, kControllerWeapon, &init);
    if (weapon && InNetworkGame()) {
        // The launching machine named it; the id the pool gave goes back.
        WOID own = weapon->Id();
        // The pool's id must be copied and released before SetId replaces it; afterwards nothing
        // would know which id to give back.
        own.ReleaseRuntime();
        weapon->SetId(id);
    }
    return weapon;
}

WorldObject* CreateEffect(uint16_t type, const WOPosition& position, const Mat3x3& orientation) {
    return MakeEffect(g_WOD, type, kNoController, position, orientation);
}

WorldObject* CreateNetworkEffect(uint16_t type, const WOPosition& position, const Mat3x3& orientation, bool send) {
    // The message carries type and position but no orientation, and it goes out whether or not
    // this machine manages to make the effect.
    if (send && InNetworkGame()) g_NetConnection->SendEffect(type, position);
    return CreateEffect(type, position, orientation);
}

WorldObject* CreateEjection(WorldObject* object, const Mat3x3& orientation, const WOPosition& position,
                            const Vectort<float>& velocity) {
    // The abandoned object travels as the source. An EjectionObject keeps that pointer and has the
    // source killed when its state becomes 1.
    WorldObject* seat = MakeEffect(g_WOD, Special(PropertyManager::kEjectionObject), kControllerSpecial, position,
                                   orientation, {.source = object});
    if (!seat) return nullptr;
    if (WOOrient* orient = seat->Orient()) orient->SetVelocity(velocity);
    if (g_ObjectManager) g_ObjectManager->SetEjectionObject(seat);
    return seat;
}

// ---- the object manager's explosions

int ObjectManager::HitPoints(const WorldObject& object) {
    const ObjectProperty* p = object.Property();
    // Never below 1, so Explode can divide by it even for an object without a property record.
    return p && p->hitPoints > 0 ? p->hitPoints : 1;
}

// Gives 0, 1 or 2, with 1 for the air. ExplosionEffects adds the number to a base slot to pick the
// effect, so the three special slots must stay in this order.
int ObjectManager::SurfaceKind(const WOPosition& position) { return NearGround(position) ? SurfaceBelow(position) : 1; }

void ObjectManager::CreateExplosion(const WOPosition& position, uint16_t type, bool send) {
    // Replaced before anything else so that the effects, the wreckage and the network message all
    // use the same type.
    if (type == WOInit::kNoType) type = kDefaultExplosion;
    ExplosionEffects(type, position);
    // Overkill 0 holds back the main wreck unless the type is an exploding effect, and the debris
    // count, pieces * 1 / 100, is 0 for fewer than 100 pieces.
    CreateWreckage(type, Mat3x3(), position, false, 0);
    if (send && InNetworkGame()) g_NetConnection->SendExplosion(type, position);
}

void ObjectManager::Explode(WorldObject* object, bool notify) {
    if (!object) return;
    if (object->IsA(WOFlags::kEffect) && object->Flags().SubCategory() != kExplodingEffect) return;
    const bool bullet = object->IsA(WOFlags::kWeapon) && object->Flags().SubCategory() == Weapon::kBullet;
    // Sent by the machine that owns the object, and before the explosion is worked out here.
    // Bullets are left out and explode locally without a message.
    if (notify && object->IsLocal() && !bullet && InNetworkGame()) g_NetConnection->SendExplode(object);

    const int hitPoints = HitPoints(*object);
    const int damage = object->Damage();
    // Two scales in one number. A destroyed object gets a percentage of at least 100: 300 damage
    // on 200 hit points gives 150. One that explodes earlier gets its negative shortfall: 50 on
    // 200 gives -150, which leaves no main wreck.
    const int overkill = damage >= hitPoints ? damage * 100 / hitPoints : damage - hitPoints;
    if (Deaths())
        debug("Exploding object %ld: Overkill %d (%d of %d)\n", static_cast<long>(object->Id().Word()), overkill,
              damage, hitPoints);

    Mat3x3 orientation;
    object->GetOrientation(orientation);
    const WOPosition position = object->Position();
    const RenderObject* renderer = object->Renderer();
    // Nobody sees it go: only what stays behind is made.
    if ((!renderer || !renderer->Shown()) && object != CurrentPlayer()) {
        // With mainOnly set no debris is made, and neither effects nor the death view follow. The
        // player's own object takes the full path even when it is not shown.
        CreateWreckage(object->Type(), orientation, position, true, overkill);
        return;
    }
    ExplosionEffects(object->Type(), position);
    // The wreck may be null, because the type leaves none or because it was laid down in place;
    // DeathView is called all the same.
    WorldObject* wreck = CreateWreckage(object->Type(), orientation, position, false, overkill);
    if (ViewManager* views = ViewManager::Instance()) views->DeathView(object, wreck);
}

void ObjectManager::ExplosionEffects(uint16_t type, const WOPosition& position) {
    const ObjectProperty* p = PropertyOf(type);
    if (Deaths())
        debug("EXPLOSION: Source %s, position %d,%d,%d, Terrain Height %d\n", p ? p->displayName : "none",
              position.x.Raw() >> 8, position.y.Raw() >> 8, position.z.Raw() >> 8,
              TerrainHeight(position).Raw() >> 8);
    const int kind = SurfaceKind(position);
    const Mat3x3 level;
    // A type without a property record gets both effects, since there are no flags to choose by.
    if (!p) {
        CreateEffect(Special(PropertyManager::kSurfaceEffect0 + kind), position, level);
        CreateEffect(Special(PropertyManager::kExplosionEffect0 + kind), position, level);
        return;
    }
    // The surface effect needs kind 2, so it is skipped in the air and where no page is loaded.
    // Weapons leave it out even when flagged for it.
    if (p->surfaceEffectFlag && kind == 2 && !CategoryWithin(*p, WOFlags::kWeapon))
        CreateEffect(Special(PropertyManager::kSurfaceEffect0 + 2), position, level);
    if (p->explosionFlag) CreateEffect(Special(PropertyManager::kExplosionEffect0 + kind), position, level);
}

// Entry 0 of the wreck table is the main wreck and the entries after it are debris. Null does not
// prove that nothing was made: a wreck laid down in place and debris without a main wreck both end
// in null.
WorldObject* ObjectManager::CreateWreckage(uint16_t type, const Mat3x3& orientation, const WOPosition& position,
                                           bool mainOnly, int overkill) {
    const ObjectProperty* p = PropertyOf(type);
    const uint16_t* types = p ? p->wreckTypes.get() : nullptr;
    const int32_t* values = p ? p->wreckValues.get() : nullptr;
    const int pieces = types ? p->wreckCount : 0;
    if (pieces <= 0) return nullptr;
    // A type with no value table yields -1, which leaves the piece its own model.
    auto value = [&](int i) { return values ? values[i] : -1; };

    const bool nearGround = NearGround(position);
    // The same answer as SurfaceKind, worked out here because nearGround also chooses the
    // orientation.
    const int kind = nearGround ? SurfaceBelow(position) : 1;
    const Mat3x3& wreckOrientation = nearGround ? GroundOrientation() : orientation;
    const Scatter scatter = ScatterOf(*p);
    const bool aircraft = CategoryWithin(*p, WOFlags::kAircraft);
    const bool exploding = CategoryWithin(*p, WOFlags::kEffect) && p->subcategory == kExplodingEffect;

    EffectInit init;
    WorldObject* wreck = nullptr;
    // An exploding effect leaves its main piece whatever the overkill, which is how
    // CreateExplosion gets one with overkill 0.
    if (overkill > 0 || exploding) {
        int32_t model = value(0);
        if (aircraft && overkill < kIntactWreckOverkill) {
            model = p->wreckValue;
        } else if (CategoryWithin(*p, WOFlags::kWeapon) && kind != 1) {
            // A weapon at the surface leaves nothing at all over a loaded page, nor when its table
            // has no second entry; the return skips the debris too. Otherwise the second value is
            // the model for the first type.
            if (kind == 2 || pieces < 2) return nullptr;
            model = value(1);
        }
        // The cast to int16_t loses nothing, as Effect casts back: 40000 travels as -25536 and
        // comes out as 40000. Just 65535 would be taken for -1, no override.
        wreck = MakeEffect(database_, types[0], kControllerSpecial, position, wreckOrientation,
                           {.model = model, .sourceType = static_cast<int16_t>(type)}, &init);
        if (wreck) {
            wreck->SetDamageState(kDamageHeavy);
            // A type whose record carries bit 4 (the radar bit, which a
            // ballistic object reads as "landed") is laid down where it is.
            if (init.flags.HasState(WOFlags::kHasRadar)) return nullptr;
            // Moves along the first row of its orientation at 80 to 120, which near the ground is
            // the level matrix's row, not the object's own heading.
            Throw(wreck, wreckOrientation.Row(0) * Spread(80.0f, 40.0f));
            if (aircraft && overkill < kIntactWreckOverkill)
                if (auto* ballistic = dynamic_cast<BallisticControl*>(wreck->Controller()))
                    ballistic->SetIntactWreck(true);
        }
    }

    // Over a loaded page near the ground, debris is made for naval types alone.
    if (mainOnly || pieces == 1 || (kind == 2 && !CategoryWithin(*p, WOFlags::kNaval))) return wreck;
    WOPosition from = position;
    // Debris of anything but an aircraft starts half of fullExtent[1] above the position instead
    // of at it.
    if (!aircraft) from.z = Fint::FromRaw(from.z.Raw() + p->fullExtent[1] / 2);
    // Twelve pieces at overkill 150 give 12 * 100 / 100 = 12, so entries 1 to 11 fly. At -40 the
    // clamp makes it 12 * 1 / 100 = 0 and none do. The clamp also keeps the count within the
    // table.
    const int count = exploding ? pieces : pieces * std::clamp(overkill, 1, 100) / 100;
    for (int i = 1; i < count; ++i) {
        // The mask replaces a modulo, so kRandomRotations has to be a power of two.
        const Mat3x3& tumble = RandomRotations[NextRandom() & (kRandomRotations - 1)];
        WorldObject* piece = MakeEffect(database_, types[i], kControllerSpecial, from, tumble,
                                        {.model = value(i), .sourceType = static_cast<int16_t>(type)});
        if (!piece) continue;
        if (scatter.damaged) piece->SetDamageState(PieceDamage());
        Vectort<float> direction = RandomDirection(scatter.flat);
        if (scatter.flat) {
            // A direction of (0.6, 0.2, 0.1) becomes (0.3, 0.1, 0.2). Its length changes as well,
            // so the speed is no longer Spread's figure alone.
            direction.x *= 0.5f;
            direction.y *= 0.5f;
            direction.z *= 2.0f;
        }
        Throw(piece, direction * Spread(50.0f, 30.0f));
    }
    return wreck;
}

WorldObject* ObjectManager::CreateDeathViewObject(const WOPosition& position, const Mat3x3& orientation,
                                                  WorldObject* victim) {
    WorldObject* camera = MakeEffect(database_, Special(PropertyManager::kDeathViewCamera), kControllerSpecial,
                                     position, orientation, {.source = victim});
    if (!camera) return nullptr;
    // Reached only when a camera was made; on failure the earlier reference stays as it was.
    deathViewObject_.Set(camera);
    if (RenderObject* renderer = camera->Renderer()) renderer->SetShown(false);
    return camera;
}

WorldObject* ObjectManager::CreateTargetPoint(const WOPosition& position, const Mat3x3& orientation,
                                              WorldObject* owner) {
    (void)owner;
    // There is at most one marker. The old one is queued for deletion and the reference cleared
    // first, so a failure below leaves no marker rather than one about to go.
    if (WorldObject* previous = targetPoint_.Get(); previous && database_) database_->QueueDelete(previous);
    targetPoint_.Clear();
    WorldObject* marker =
        MakeEffect(database_, Special(PropertyManager::kTargetPoint), kNoController, position, orientation);
    if (!marker) return nullptr;
    targetPoint_.Set(marker);
    if (RenderObject* renderer = marker->Renderer()) renderer->SetShown(false);
    return marker;
}
