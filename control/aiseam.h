// The weapon launches and explosions of the AI controllers, in one place:
// CombatObject::LaunchWeapon and ObjectManager::CreateExplosion, unless
// actions are installed (tests record them there).
#pragma once

#include <cstdint>

#include "shell/woid.h"
#include "shell/wopos.h"

class WorldObject;

namespace aiseam {

class Actions {
public:
    virtual ~Actions() = default;
    virtual WorldObject* LaunchWeapon(WorldObject* launcher, int store, WorldObject* target, const WOID& weaponId,
                                      int armed, int hardpoint) = 0;
    // Type 0xFFFF: the default explosion.
    virtual void CreateExplosion(const WOPosition& position, uint16_t type, bool send) = 0;
};

// Null: the real calls.
void SetActions(Actions* actions);

WorldObject* LaunchWeapon(WorldObject* launcher, int store, WorldObject* target, const WOID& weaponId, int armed,
                          int hardpoint);
void CreateExplosion(const WOPosition& position, uint16_t type, bool send);

constexpr uint16_t kDefaultExplosion = 0xFFFF;

}  // namespace aiseam
