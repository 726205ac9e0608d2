// Fuzzes the input-script reader: each input is a script, read, its timed
// events applied and its front-end steps run (no window exists, so a step
// that needs a control ends the steps).
#include <cstdint>
#include <string_view>

#include "outside/corekit/corekit.h"
#include "platform/clock.h"
#include "platform/inputscript.h"
#include "platform/user.h"

namespace {
void Quiet(const char*, void*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        debug_set_sink(Quiet, nullptr);
        platform::UseManualClock(0);
        return true;
    }();
    (void)once;
    platform::input::Reset();
    platform::ClearMessageBoxes();  // the answers steps give
    platform::input::ParseScript(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    platform::AdvanceClock(100000);
    platform::input::Pump();
    for (int i = 0; i < 64 && platform::input::RunIdleStep(); ++i) {
    }
    return 0;
}
