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
    if (position.z > height) return false;
    // Level with the last height asked: only the exact height can tell.
    height = terrain->Height(position);
    return position.z <= height;
}

Fint PageMaxHeight(const WOPosition& position) { return terrain->PageMaxHeight(position); }
