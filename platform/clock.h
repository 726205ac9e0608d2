// The millisecond clock behind timeGetTime and Sleep. Tests swap in a manual
// clock that moves only when told to (or when the program sleeps), so runs
// repeat exactly.
#pragma once

#include "platform/wintypes.h"

DWORD timeGetTime();
void Sleep(DWORD milliseconds);

namespace platform {

// Switches to a manual clock starting at start; Sleep then advances it
// instead of waiting.
void UseManualClock(DWORD start = 0);
// Moves the manual clock on (no effect on the real clock).
void AdvanceClock(DWORD milliseconds);
// Back to the real monotonic clock.
void UseRealClock();
bool ClockIsManual();

}  // namespace platform
