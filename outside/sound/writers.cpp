/*
 * Packs 16-bit samples into one byte vector, header first, with the samples directly behind it
 * where Sound_Data::Samples() looks for them.
 */
#include "outside/sound/writers.h"

#include <cstring>

#include "outside/sound/sound.h"

std::vector<uint8_t> WriteSoundData(uint32_t samplesPerSecond, int bits, const std::vector<int16_t>& samples,
                                    uint32_t flags) {
    // Anything but 8 is stored as 16 bits.
    const uint32_t bytes = bits == 8 ? 1 : 2;
    Sound_Data header{};
    header.version = Sound_Data::kVersion;
    header.dataSize = static_cast<uint32_t>(samples.size()) * bytes;
    header.samplesPerSecond = samplesPerSecond;
    header.bitsPerSample = static_cast<uint16_t>(bytes * 8);
    header.length = static_cast<uint32_t>(samples.size());
    header.flags = flags;
    std::vector<uint8_t> out(sizeof header + header.dataSize);
    std::memcpy(out.data(), &header, sizeof header);
    uint8_t* at = out.data() + sizeof header;
    for (int16_t sample : samples) {
        // The high byte moved to unsigned: -32768 becomes 0, 0 becomes 128, 32767 becomes 255.
        if (bytes == 1) {
            *at++ = static_cast<uint8_t>((sample >> 8) + 128);
        } else {
            std::memcpy(at, &sample, 2);
            at += 2;
        }
    }
    return out;
}
