#include "world/creation.h"

#include "world/objman.h"
#include "world/wobject.h"

WorldObject* CreateWeapon(uint16_t type, const WOPosition& position, const Mat3x3& orientation, WorldObject* launcher,
                          WorldObject* target, const Vectort<Fint>& velocity, const WOID& id, int32_t value) {
    (void)type, (void)position, (void)orientation, (void)launcher, (void)target, (void)velocity, (void)id,
        (void)value;
    return nullptr;
}

WorldObject* CreateEffect(uint16_t type, const WOPosition& position, const Mat3x3& orientation) {
    (void)type, (void)position, (void)orientation;
    return nullptr;
}

WorldObject* CreateNetworkEffect(uint16_t type, const WOPosition& position, const Mat3x3& orientation, bool send) {
    (void)send;
    return CreateEffect(type, position, orientation);
}

WorldObject* CreateEjection(WorldObject* object, const Mat3x3& orientation, const WOPosition& position,
                            const Vectort<float>& velocity) {
    (void)object, (void)orientation, (void)position, (void)velocity;
    return nullptr;
}

int ObjectManager::SurfaceKind(const WOPosition& position) { return (void)position, 0; }
void ObjectManager::CreateExplosion(const WOPosition& position, uint16_t type, bool send) {
    (void)position, (void)type, (void)send;
}
void ObjectManager::Explode(WorldObject* object, bool notify) { (void)object, (void)notify; }
void ObjectManager::ExplosionEffects(uint16_t type, const WOPosition& position) { (void)type, (void)position; }
WorldObject* ObjectManager::CreateWreckage(uint16_t type, const Mat3x3& orientation, const WOPosition& position,
                                           bool mainOnly, int overkill) {
    (void)type, (void)orientation, (void)position, (void)mainOnly, (void)overkill;
    return nullptr;
}
WorldObject* ObjectManager::CreateDeathViewObject(const WOPosition& position, const Mat3x3& orientation,
                                                  WorldObject* victim) {
    (void)position, (void)orientation, (void)victim;
    return nullptr;
}
WorldObject* ObjectManager::CreateTargetPoint(const WOPosition& position, const Mat3x3& orientation,
                                              WorldObject* owner) {
    (void)position, (void)orientation, (void)owner;
    return nullptr;
}
