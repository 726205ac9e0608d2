#include "control/aiseam.h"

namespace aiseam {

namespace {
Actions* g_actions = nullptr;
}  // namespace

void SetActions(Actions* actions) { g_actions = actions; }

WorldObject* LaunchWeapon(WorldObject* launcher, int store, WorldObject* target, const WOID& weaponId, int armed,
                          int hardpoint) {
    return g_actions ? g_actions->LaunchWeapon(launcher, store, target, weaponId, armed, hardpoint) : nullptr;
}

void CreateExplosion(const WOPosition& position, uint16_t type, bool send) {
    if (g_actions) g_actions->CreateExplosion(position, type, send);
}

}  // namespace aiseam
