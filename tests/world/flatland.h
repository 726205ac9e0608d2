// Terrain of one height everywhere, for placements on the ground.
#pragma once

#include "shell/belowterr.h"

namespace worldtest {

class FlatTerrain : public TerrainHeights {
public:
    explicit FlatTerrain(int32_t units) : height_(Fint::FromUnits(units)) {}
    Fint MaxHeight() const override { return height_; }
    Fint PageMaxHeight(const WOPosition&) const override { return height_; }
    Fint Height(const WOPosition&) const override { return height_; }

private:
    Fint height_;
};

}  // namespace worldtest
