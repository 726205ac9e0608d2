// The controller base: the "pilot" that decides and moves for a world object
// each frame. Controllers live in their object's creation block and are made
// only by their exported factories (see the factory convention below); every
// slot but Think, Move and Kind has a default a new controller may keep.
#pragma once

#include <cstdint>
#include <new>

#include "platform/random.h"

class NetMessage;
class WOGroup;
class WOInit;
class WOMatrixOrient;
class WorldObject;

// What ControlObject::Kind answers.
enum ControlType : int {
    kControlStatic = -1,     // objects that never move
    kControlPlayer = 1,      // the player's controller and the ejection seat
    kControlAI = 2,          // every AI controller, ballistic and spirit
    kControlPredictor = 3,   // objects simulated on another machine
};

class ControlObject {
public:
    ControlObject() = default;
    ControlObject(const ControlObject&) = delete;
    ControlObject& operator=(const ControlObject&) = delete;
    // The database runs it in place; the block is freed with the object's.
    virtual ~ControlObject() = default;

    virtual void Synchronize() {}
    virtual void ActivityChanged() {}
    virtual void Think() = 0;
    virtual void Move() = 0;
    virtual void AdoptManeuverState(WorldObject* object) { (void)object; }
    virtual int DefaultQuery() { return 0; }
    // A sensor of detector found this object's flight at level 1-7.
    virtual void DetectedBy(WorldObject* detector, int level) {
        (void)detector;
        (void)level;
    }
    // A radar of the group illuminates the object.
    virtual void RadarSignal(WOGroup* signal) { (void)signal; }
    virtual void WeaponLockedOn(WorldObject* weapon, WorldObject* target) {
        (void)weapon;
        (void)target;
    }
    virtual void WeaponLockLost(WorldObject* weapon, WorldObject* target) {
        (void)weapon;
        (void)target;
    }
    virtual void WeaponApproaching(WorldObject* weapon, int flag) {
        (void)weapon;
        (void)flag;
    }
    virtual WorldObject* CurrentTarget() { return nullptr; }
    virtual WorldObject* SelectTarget() { return nullptr; }
    // After the owner's weapons and damage are reset (WorldObject::Refit).
    virtual int ResetMotion(int arg) {
        (void)arg;
        return 0;
    }
    virtual void DesignateTarget(WorldObject* object) { (void)object; }
    // The damage state the owner takes: above 25 percent a roll r of 1..99
    // below percent - 25 destroys it.
    virtual int EvaluateDamage(WorldObject* striker, int points, int hitPoints, int percent, int state) {
        (void)striker;
        (void)points;
        (void)hitPoints;
        if (percent > 25) {
            const int r = (platform::Random() & 0xFFFF) % 99 + 1;
            if (r < percent - 25) return 4;
        }
        return state;
    }
    virtual bool Destroyed(WorldObject* killer, WorldObject* weapon) {
        (void)killer;
        (void)weapon;
        return true;
    }
    virtual void SetParameter(int value) { (void)value; }
    // Re-expresses the owner's pose from one moving reference frame to
    // another (a carrier that moved under it) by three angle increments.
    virtual void TransferFrame(const WOMatrixOrient* oldFrame, const WOMatrixOrient* newFrame, float heading,
                               float pitch, float roll) {
        (void)oldFrame;
        (void)newFrame;
        (void)heading;
        (void)pitch;
        (void)roll;
    }
    virtual void FollowWaypoints() {}
    // A network state message of a remotely simulated object.
    virtual void ReceiveUpdate(const NetMessage& message) { (void)message; }
    virtual void ReceiveRadioText(WorldObject* speaker, const char* text, float channel) {
        (void)speaker;
        (void)text;
        (void)channel;
    }
    virtual void ReceiveRadioCall(WorldObject* speaker, int messageId, float channel) {
        (void)speaker;
        (void)messageId;
        (void)channel;
    }
    virtual void PreStartInitialize() {}
    // The owner leaves the world: drop the references, views and
    // dispensers the controller holds.
    virtual void Detach() {}
    virtual int Kind() const = 0;
};

// Controller factories, exported as Create_<class>: with sizeOut they store
// the size and build nothing (even when memory is given); else with memory
// they construct in place for owner and return the controller; else null.
using ControllerFactory = ControlObject* (*)(uint16_t type, int* sizeOut, void* memory, WorldObject* owner,
                                             WOInit* init);

namespace controldetail {
// The factory convention for a controller class constructed as
// T(owner, init).
template <class T>
ControlObject* Make(int* sizeOut, void* memory, WorldObject* owner, WOInit* init) {
    if (sizeOut) {
        *sizeOut = static_cast<int>(sizeof(T));
        return nullptr;
    }
    return memory ? new (memory) T(owner, init) : nullptr;
}
}  // namespace controldetail
