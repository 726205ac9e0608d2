// The calls the AI controllers make into the weapon launches of combat
// objects and the run-time creation of explosions, which are being built
// beside them. Until they arrive the calls go to the installed actions
// (tests record them); with none installed nothing is launched or made.
// When they land, these give way to CombatObject::LaunchWeapon and
// ObjectManager::CreateExplosion.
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

// Null: none.
void SetActions(Actions* actions);

WorldObject* LaunchWeapon(WorldObject* launcher, int store, WorldObject* target, const WOID& weaponId, int armed,
                          int hardpoint);
void CreateExplosion(const WOPosition& position, uint16_t type, bool send);

constexpr uint16_t kDefaultExplosion = 0xFFFF;

}  // namespace aiseam
