// The program's one random source: the classic C runtime generator with its
// 0..32767 range, seedable so that runs repeat.
#pragma once

#include <cstdint>

namespace platform {

constexpr int kRandMax = 32767;

void SeedRandom(uint32_t seed);
// Next value in 0..kRandMax.
int Random();

}  // namespace platform
