// The four display key actions reach the page on the current display:
// the cockpit's display host installs where they go (none without one).
#pragma once

namespace mfdaction {

// Page slots: 7 designate, 8 black hot, 9 move cursor, 10 zoom.
inline void (*g_reach)(int slot, int value) = nullptr;

inline void Reach(int slot, int value) {
    if (g_reach) g_reach(slot, value);
}

}  // namespace mfdaction
