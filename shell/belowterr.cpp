/*
 * Answers height questions from one installed TerrainHeights, with flat ground standing in until
 * there is one. The point tests go from the overall maximum to the page's to the exact height, and
 * stop once the answer is certain. That holds only if each of these is at least as high as the
 * next. The installed object is not owned and must outlive its use here.
 */
#include "shell/belowterr.h"

namespace {

// No terrain loaded: flat ground at 0, the terrain height's own answer for a
// page it cannot load.
class FlatGround : public TerrainHeights {
public:
    Fint MaxHeight() const override { return Fint(); }
    Fint PageMaxHeight(const WOPosition&) const override { return Fint(); }
    Fint Height(const WOPosition&) const override { return Fint(); }
};

const FlatGround flatGround;
const TerrainHeights* terrain = &flatGround;

}  // namespace

void SetTerrainHeights(const TerrainHeights* heights) { terrain = heights ? heights : &flatGround; }

Fint TerrainHeight(const WOPosition& position) { return terrain->Height(position); }

// With maxima of 500 overall and 300 for the page, a point at 400 passes the first test and stops
// at the second: not below, height 300. The exact height is never asked.
bool BelowTerrain(const WOPosition& position, Fint& height) {
    height = terrain->MaxHeight();
    if (height < position.z) return false;
    height = terrain->PageMaxHeight(position);
    if (height < position.z) return false;
    height = terrain->Height(position);
    return position.z < height;
}

bool AtOrBelowTerrain(const WOPosition& position, Fint& height) {
    if (BelowTerrain(position, height)) return true;
    // Above any of the three heights is above the ground.
    if (position.z > height) return false;
    // Level with the last height asked: only the exact height can tell.
    height = terrain->Height(position);
    return position.z <= height;
}

Fint PageMaxHeight(const WOPosition& position) { return terrain->PageMaxHeight(position); }
Fint MaxTerrainHeight() { return terrain->MaxHeight(); }
bool LineAboveTerrain(const WOPosition& from, const WOPosition& to, Fint margin) {
    constexpr int kMaxSamples = 4096;
    const float length = from.Distance(to);
    // A length of 2500 gives 3 steps and 4 samples. The added 1 keeps steps from being 0 when both
    // ends coincide, which would divide by zero below.
    int steps = static_cast<int>(length / kLineStep) + 1;
    if (steps > kMaxSamples) steps = kMaxSamples;
    const Vectort<float> a = from.ToFloat();
    const Vectort<float> d = to.ToFloat() - a;
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        const WOPosition point = WOPosition::FromRaw(static_cast<int32_t>((a.x + d.x * t) * Fint::kOne),
                                                     static_cast<int32_t>((a.y + d.y * t) * Fint::kOne),
                                                     static_cast<int32_t>((a.z + d.z * t) * Fint::kOne));
        // Compares with the page's maximum, so a line can fail although it clears the ground right
        // beneath it. Exactly at maximum plus margin still passes.
        if (point.z < terrain->PageMaxHeight(point) + margin) return false;
    }
    return true;
}
