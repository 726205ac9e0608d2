// The writer of sound data records (README.md), for the data-set builder
// and for tests.
#pragma once

#include <cstdint>
#include <vector>

// A Sound_Data record of 16-bit mono samples stored at bits 8 or 16.
std::vector<uint8_t> WriteSoundData(uint32_t samplesPerSecond, int bits, const std::vector<int16_t>& samples,
                                    uint32_t flags);
