/*
 * Forwards the clock calls to the program-wide GameClock and the local player to NetIds.
 */
#include "net/networld.h"

#include <time.h>

#include "shell/gameclock.h"

uint32_t ClockNetWorld::GameTime() { return GameClock::GameTime(); }
void ClockNetWorld::SetGameTime(uint32_t ms) { GameClock::SetGameTime(ms); }
uint32_t ClockNetWorld::RealTime() { return GameClock::RealTime(); }
uint32_t ClockNetWorld::FrameCount() { return GameClock::FrameCount(); }

void ClockNetWorld::Sleep(int ms) {
    if (ms <= 0) return;
    // 1500 ms becomes 1 s and 500,000,000 ns; nanosleep rejects a nanosecond field of a full
    // second.
    timespec wait{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&wait, nullptr);
}

void ClockNetWorld::SetNetIdsPlayer(int player) { NetIds::SetLocalPlayer(player); }

NetWorld* NetWorld::Program() {
    static ClockNetWorld world;
    return &world;
}
