// The calls the key actions make into parts of the program that are still
// being built: the side of the player's object. Each
// answers as that part does when it has nothing to do; when a part arrives,
// its function here gives way to the real call named beside it.
#pragma once

namespace keyseam {

// ---- the player's object (ObjectManager::Player, its side nibble)
// 1 or 2; 0 while there is no player object.
inline int PlayerSide() { return 0; }

}  // namespace keyseam
