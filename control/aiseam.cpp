/*
 * Sends launches and explosions either to the installed actions or to the world, so callers need
 * not know which is in force.
 */
#include "control/aiseam.h"

#include "world/objman.h"
#include "world/wobject.h"

namespace aiseam {

namespace {
Actions* g_actions = nullptr;
}  // namespace

void SetActions(Actions* actions) { g_actions = actions; }

WorldObject* LaunchWeapon(WorldObject* launcher, int store, WorldObject* target, const WOID& weaponId, int armed,
                          int hardpoint) {
    if (g_actions) return g_actions->LaunchWeapon(launcher, store, target, weaponId, armed, hardpoint);
    // This test must precede the cast, which checks nothing itself; a launcher that is no
    // combatant yields null.
    if (!launcher || !launcher->IsCombatant()) return nullptr;
    return static_cast<CombatObject*>(launcher)->LaunchWeapon(store, target, weaponId, static_cast<uint8_t>(armed),
                                                              hardpoint);
}

void CreateExplosion(const WOPosition& position, uint16_t type, bool send) {
    // Without actions or an object manager the request is dropped.
    if (g_actions) g_actions->CreateExplosion(position, type, send);
    else if (g_ObjectManager) g_ObjectManager->CreateExplosion(position, type, send);
}

}  // namespace aiseam
