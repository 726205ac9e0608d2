// Fuzzes the reader of the speech program's WAV output and the radio filter
// behind it.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/sound/speech.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<int16_t> samples;
    uint32_t rate = 0;
    if (soundtools::ReadWav(std::string_view(reinterpret_cast<const char*>(data), size), &samples, &rate))
        soundtools::RadioFilter(samples, rate, 11025);
    return 0;
}
