// The long-text source reader takes any bytes: every text it keeps has no
// line break of its own and only the inserts it allows.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "outside/corekit/corekit.h"
#include "tools/lib/vextools.h"

namespace {
void QuietLongTexts(const char*, void*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = (debug_set_sink(QuietLongTexts, nullptr), true);
    (void)once;
    settings::StringMap texts;
    vextools::ParseLongTexts(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", texts);
    for (const auto& entry : texts) {
        if (entry.first > 0xFFFF || entry.second.find('\n') != std::string::npos) __builtin_trap();
        // A text may end in "%%" pairs, never in a lone "%".
        const std::string& t = entry.second;
        size_t run = 0;
        for (size_t i = t.size(); i > 0 && t[i - 1] == '%'; --i) ++run;
        if (run % 2) __builtin_trap();
    }
    return 0;
}
