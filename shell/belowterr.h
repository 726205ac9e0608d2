// Whether a point lies below the terrain, asked from cheap to exact: the
// terrain's overall maximum, the maximum of the page under the point, then
// the height at the point.
#pragma once

#include "shell/wopos.h"

// The terrain heights the test needs (raw fixed point); the terrain page
// manager installs its own.
class TerrainHeights {
public:
    virtual ~TerrainHeights() = default;
    virtual Fint MaxHeight() const = 0;
    virtual Fint PageMaxHeight(const WOPosition& position) const = 0;
    virtual Fint Height(const WOPosition& position) const = 0;
};

// Null goes back to flat ground at height 0, as when no terrain is loaded.
void SetTerrainHeights(const TerrainHeights* terrain);

// The ground height under the point (flat 0 without terrain).
Fint TerrainHeight(const WOPosition& position);

// True when the point is strictly below the terrain; height receives the
// last height the answer needed.
bool BelowTerrain(const WOPosition& position, Fint& height);

// True when the point is at or below the terrain; height receives the
// terrain height then.
bool AtOrBelowTerrain(const WOPosition& position, Fint& height);

// The highest terrain of the page under the point.
Fint PageMaxHeight(const WOPosition& position);
// The highest height the installed terrain can give.
Fint MaxTerrainHeight();
// True while the straight line between the two points stays above the
// maximum height of every page it crosses plus the margin (sampled at most
// kLineStep whole units apart); false as soon as it dips below one.
constexpr float kLineStep = 1000.0f;
bool LineAboveTerrain(const WOPosition& from, const WOPosition& to, Fint margin);
