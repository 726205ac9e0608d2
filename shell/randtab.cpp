/*
 * Fills a table of directions over one octant in 5-degree steps and a table of matrices built from
 * them, and hands out random directions by drawing an entry and random signs. BuildRandomTables
 * does its work once and must come before RandomDirection, which reads the table.
 */
#include "shell/randtab.h"

#include <cmath>

#include "platform/random.h"

Vectort<float> RandomDirections[kRandomDirections];
Mat3x3 RandomRotations[kRandomRotations];

namespace {
int lastRandom = 0;
bool built = false;
}  // namespace

int NextRandom() { return lastRandom = platform::Random(); }

int LastRandom() { return lastRandom; }

void RandomSeed::Randomize() { seed = platform::Random(); }

void BuildRandomTables() {
    if (built) return;
    built = true;
    constexpr double kDegree = 0.017453293;
    for (int a = 0; a <= 90; a += 5)
        for (int b = 0; b <= 90; b += 5) {
            const double ra = a * kDegree, rb = b * kDegree;
            // A 19 by 19 grid: a = 10 and b = 15 go to entry 19 * 2 + 3 = 41.
            RandomDirections[19 * (a / 5) + b / 5] = {static_cast<float>(std::cos(ra) * std::sin(rb)),
                                                      static_cast<float>(std::sin(ra) * std::sin(rb)),
                                                      static_cast<float>(std::cos(rb))};
        }

    // An orthonormal matrix whose first column is a direction with random
    // signs; the construction always gives a reflection (determinant -1).
    for (int filled = 0; filled < kRandomRotations;) {
        const int index = (platform::Random() & 0xFFFF) % kRandomDirections;
        const int signs = platform::Random();
        Vectort<float> v = RandomDirections[index];
        if (signs & 1) v.x = -v.x;
        if (signs & 2) v.y = -v.y;
        if (signs & 4) v.z = -v.z;
        // Both zero would make h zero, and the matrix divides by h; the draw is repeated without
        // advancing filled.
        if (v.y == 0.0f && v.z == 0.0f) continue;
        const float h = std::sqrt(v.y * v.y + v.z * v.z);
        RandomRotations[filled++] = Mat3x3(v.x, 0.0f, h, v.y, v.z / h, -v.x * v.y / h, v.z, -v.y / h, -v.x * v.z / h);
    }
}

// The built flag stays set, so a later BuildRandomTables does not bring the random matrices back.
void ResetRandomMatrices() {
    for (Mat3x3& m : RandomRotations) m.SetIdentity();
}

Vectort<float> RandomDirection(bool upperOnly) {
    Vectort<float> d = RandomDirections[NextRandom() % kRandomDirections];
    const int signs = NextRandom();
    if (signs & 1) d.x = -d.x;
    if (signs & 2) d.y = -d.y;
    if (!upperOnly && (signs & 4)) d.z = -d.z;
    return d;
}
