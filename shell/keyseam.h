// The calls the key actions make into the world: the side of the player's
// object.
#pragma once

#include "world/objman.h"
#include "world/wobject.h"

namespace keyseam {

// The side nibble of ObjectManager::Player: 1 or 2; 0 while there is no
// player object.
inline int PlayerSide() {
    const WorldObject* player = g_ObjectManager ? g_ObjectManager->Player() : nullptr;
    return player ? player->Side() : 0;
}

}  // namespace keyseam
