// Spoken radio calls for the data set: a text spoken by the espeak-ng
// program, trimmed of its silence and put through a radio's band.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace soundtools {

// An espeak-ng voice: its name with a variant ("en-us+m3"), pitch 0-99
// and speed in words per minute.
struct SpeechVoice {
    std::string name;
    int pitch = 50;
    int speed = 175;
};

struct SpeechRequest {
    const SpeechVoice* voice = nullptr;
    std::string text;
    uint32_t rate = 22050;  // of the samples made
};

enum class SpeechResult { kSpoken, kNoProgram, kFailed };

struct Spoken {
    SpeechResult result = SpeechResult::kFailed;
    std::vector<int16_t> samples;
    std::string error;  // why, unless spoken
};

// 16-bit mono samples of a WAV file's bytes (mono or the first channel, 8
// or 16 bits); false on a malformed file. The data chunk may claim more
// bytes than there are (a stream's header): the bytes present count.
bool ReadWav(std::string_view bytes, std::vector<int16_t>* samples, uint32_t* rate);

// The radio: trims the leading and trailing silence, keeps 300-3000 Hz,
// clips a little and resamples to `rate`.
std::vector<int16_t> RadioFilter(const std::vector<int16_t>& samples, uint32_t from, uint32_t rate);

// Speaks each request with `program` (run directly, the text one argument),
// up to `jobs` at once; the results in the requests' order. kNoProgram when
// the program cannot be started.
std::vector<Spoken> SpeakAll(const std::string& program, const std::vector<SpeechRequest>& requests, int jobs);

}  // namespace soundtools
