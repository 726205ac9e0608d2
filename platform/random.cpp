#include "platform/random.h"

namespace {
// Starts as the C runtime does, as if seeded with 1.
uint32_t state = 1;
}  // namespace

namespace platform {

void SeedRandom(uint32_t seed) { state = seed; }

int Random() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7fff);
}

}  // namespace platform
