// Starts the resource system once for a fuzzing process, with the log
// silenced: a reader refusing a broken input is what the fuzzer expects.
#pragma once

#include "outside/corekit/corekit.h"
#include "platform/clock.h"
#include "shell/resource.h"

namespace vexfuzz {

inline bool StartResources() {
    static const bool started = [] {
        debug_set_sink([](const char*, void*) {}, nullptr);
        return ResInit(timeGetTime, false, 0x4000, 200000);
    }();
    return started;
}

}  // namespace vexfuzz
