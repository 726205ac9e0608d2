// The base of every simulated thing in a flight (aircraft, ground units,
// ships, weapons, effects, structures, ejected crew) and of everything that
// can fight. An object shares its creation block with its controller and its
// renderer; only the world-object database (world/wod.h) makes, counts and
// frees it.
#pragma once

#include <cstdint>
#include <new>

#include "shell/blocklist.h"
#include "shell/matrix.h"
#include "shell/woflags.h"
#include "shell/woid.h"
#include "shell/wopos.h"

class ControlObject;
class NetMessage;
struct ObjectProperty;
class RenderObject;
class WeaponLoad;
class WOD;
class WOGroup;
class WOInit;
class WOOrient;

// Damage states.
enum DamageState : uint8_t {
    kDamageSound = 0,
    kDamageHeavy = 2,   // from 65 percent of the hit points
    kDamageLight = 3,   // from 25 percent
    kDamageDestroyed = 4,
};

class WorldObject {
public:
    // Network message types an object handles.
    enum Message : uint8_t {
        kMsgStateUpdate = 14,
        kMsgDamageState = 15,
        kMsgFlightConfig = 16,
        kMsgWeaponLock = 17,
        kMsgDetected = 18,
        kMsgCollision = 19,
        kMsgWingmanTarget = 20,
        kMsgRadarSignal = 21,
        kMsgManeuverState = 23,
        kMsgPrediction = 24,
    };

    // init may be null: the flags then come from the type's property record.
    WorldObject(uint16_t type, ControlObject* controller, RenderObject* renderer, const WOInit* init);
    WorldObject(const WorldObject&) = delete;
    WorldObject& operator=(const WorldObject&) = delete;
    // Gives a run-time id back to the pool.
    virtual ~WorldObject();

    // The controller's Move, then its Think.
    virtual void Update();
    virtual void Synchronize();
    virtual void ActivityChanged();
    // The object leaves the world: the controller lets go of what it holds
    // and the renderer hides the scene instance.
    virtual void Remove();
    virtual bool IsCombatant() const { return false; }
    // The damage points this object inflicts on victim.
    virtual int DamageAgainst(WorldObject* victim, float distance, float radius);
    virtual void HitGround(const WOPosition& point, WorldObject* launchTarget, bool* hitOut);
    // States 0-3 are reported to the other machines (and count in an
    // aircraft's flight); 4 has the object killed. Returns the state.
    virtual int ApplyDamage(int state, WorldObject* aggressor);
    virtual Mat3x3& GetOrientation(Mat3x3& matrix) const = 0;
    virtual void SetOrientation(const Mat3x3& matrix) = 0;
    virtual WOOrient* Orient() = 0;
    virtual const WOOrient* Orient() const = 0;
    // The object's ground outline; empty (with a debug line) here.
    virtual void BoundingPoly(BlockList<WOPosition>& list);
    virtual WeaponLoad* GetWeaponLoad() { return nullptr; }
    virtual void SetGroup(WOGroup* group) { (void)group; }
    virtual WOGroup* Group() { return nullptr; }
    virtual const WOGroup* Group() const { return nullptr; }
    virtual void SetParameter(int value) { (void)value; }
    // The model the object is drawn with: the type's other-side model for
    // an object of another side than the player's, when the type has one.
    virtual int32_t ModelNumber() const;
    virtual int32_t FallbackModel() const;
    // Applies a network message of types 14-24; others are ignored, and a
    // payload of another length than its type's is dropped with a
    // "--NETWORK ERROR--" line.
    virtual void ReceiveMessage(const NetMessage& message);
    // The object that launched a weapon; null for every other object. A
    // weapon never collides with it, and it is credited with the weapon's
    // kills.
    virtual WorldObject* Launcher() const { return nullptr; }

    // The controller learns of its death; the object is dead. Unless its
    // type leaves a wreck it leaves the world and is queued for deletion
    // (true).
    bool Kill(WorldObject* killer, WorldObject* weapon);
    int Refit(int arg);
    void RearmStores();
    float Speed() const;
    int RendererCall(uint32_t arg);
    // Saturates at 65535; the new total.
    int AddDamage(int points);
    // The damage state this object's strike gives victim (see the .cpp).
    int DamageTo(WorldObject* victim, float distance, float radius);
    bool CanCollide(const WorldObject* other) const;
    int Collide(WorldObject* other);

    // The type's property record; null when the database has none.
    const ObjectProperty* Property() const;
    // The type's hit points; 0 without a record.
    int HitPoints() const;

    ControlObject* Controller() const { return controller_; }
    RenderObject* Renderer() const { return renderer_; }
    WOFlags& Flags() { return flags_; }
    const WOFlags& Flags() const { return flags_; }
    WOPosition& Position() { return position_; }
    const WOPosition& Position() const { return position_; }
    const WOID& Id() const { return id_; }
    void SetId(const WOID& id) { id_ = id; }
    uint16_t Damage() const { return damage_; }
    void SetDamage(uint16_t damage) { damage_ = damage; }
    uint8_t GetDamageState() const { return damageState_; }
    void SetDamageState(uint8_t state) { damageState_ = state; }
    uint16_t Type() const { return type_; }
    int RefCount() const { return refCount_; }

    bool InDatabase() const { return flags_.HasState(WOFlags::kInDatabase); }
    bool IsAlive() const { return flags_.StatusBits() == WOFlags::kAlive; }
    bool IsLocal() const { return flags_.HasState(WOFlags::kLocal); }
    bool IsPlayer() const { return flags_.HasState(WOFlags::kPlayer); }
    // The object has a category and it lies within the mask.
    bool IsA(int categoryMask) const {
        return flags_.CategoryBits() != 0 && flags_.Within(categoryMask, 0xFF);
    }
    int Side() const { return id_.Side(); }

private:
    friend class WOD;

    // The message's WOID at offset, looked up; null when none exists.
    WorldObject* FindNamed(const NetMessage& message, int offset) const;
    // The launcher of a weapon aggressor is the killer and the weapon the
    // instrument; any other aggressor is the killer itself.
    static void Culprits(WorldObject* aggressor, WorldObject** killer, WorldObject** weapon);

    ControlObject* controller_;
    RenderObject* renderer_;
    WOFlags flags_;
    WOPosition position_;
    WOID id_;
    uint16_t damage_ = 0;
    uint8_t damageState_ = kDamageSound;
    uint16_t type_;
    int16_t refCount_ = 0;
    void* block_ = nullptr;  // the creation block, freed by the database
};

class CombatObject : public WorldObject {
public:
    using WorldObject::WorldObject;

    // Decoys a store releases offer themselves to weapons of this seeker
    // kind, with this effectiveness (percent).
    static constexpr int kHeatSeeker = 10;
    static constexpr int kRadarSeeker = 0;
    static constexpr int kDecoyEffectiveness = 35;

    bool IsCombatant() const override { return true; }
    // What ramming it does: its own hit points.
    int DamageAgainst(WorldObject* victim, float distance, float radius) override;
    virtual void WeaponApproaching(WorldObject* weapon, int flag);

    // Launches a round of store storeIndex at target (may be null) from
    // hardpoint (-1: the store's last loaded one). armed 0 drops the store
    // with its motor never burning. The new weapon, or null when none was
    // made (then nothing is sent).
    WorldObject* LaunchWeapon(int storeIndex, WorldObject* target, const WOID& weaponId, uint8_t armed,
                              int hardpoint);
    // The first store of that weapon type; null when the load has none.
    WorldObject* LaunchStoreOfType(uint16_t type, WorldObject* target, const WOID& weaponId, uint8_t armed);
    // A chaff or flare of store storeIndex, offered to every missile after
    // this object. An empty store releases nothing, except for a group a
    // human flies in. Returns the decoy.
    WorldObject* ReleaseDecoy(int storeIndex, const WOID& decoyId);
    // The weapon controller's news of a weapon of ours, for our controller.
    void WeaponLockedOn(WorldObject* weapon, WorldObject* target);
    void WeaponLockLost(WorldObject* weapon, WorldObject* target);

    uint8_t Suppressed() const { return suppressed_; }
    void SetSuppressed(uint8_t suppressed) { suppressed_ = suppressed; }

private:
    uint8_t suppressed_ = 0;
};

// The mission's invulnerability switch protects the players' aircraft.
bool Protected(const WorldObject& object);

// Object factories, exported as Create_<class>: with sizeOut they store the
// size and build nothing; else they construct in memory, told where the
// controller and the renderer will be (null for those not made).
using ObjectFactory = WorldObject* (*)(uint16_t type, int* sizeOut, void* memory, void* controllerMemory,
                                       void* rendererMemory, WOInit* init);

namespace wodetail {
// The factory convention for an object class constructed as
// T(type, controller, renderer, init).
template <class T>
WorldObject* Make(uint16_t type, int* sizeOut, void* memory, void* controllerMemory, void* rendererMemory,
                  WOInit* init) {
    if (sizeOut) {
        *sizeOut = static_cast<int>(sizeof(T));
        return nullptr;
    }
    return memory ? new (memory) T(type, static_cast<ControlObject*>(controllerMemory),
                                   static_cast<RenderObject*>(rendererMemory), init)
                  : nullptr;
}
}  // namespace wodetail
