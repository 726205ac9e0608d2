// What the terrain page tests share: a theatre of square pages repeating a
// block of unique ones, its heights and textures in the named archives.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "campaign/theatdesc.h"

namespace terrtest {

struct Grid {
    int32_t pages = 0, unique = 0;  // a side of the grid, of the unique block
    int32_t heightBase = 0, textureStep = 0, pageSize = 0, samples = 0;
    int32_t high = 2550;
};

inline TheatreTerrain GridTheatre(std::vector<std::string> archives, const Grid& g) {
    TheatreTerrain t;
    t.archives = std::move(archives);
    t.columns = t.rows = g.pages;
    t.uniqueColumns = t.uniqueRows = g.unique;
    t.heightBase = g.heightBase;
    t.textureStep = g.textureStep;
    t.pageSize = g.pageSize;
    t.high = g.high;
    t.levels = 1;
    t.samples = g.samples;
    return t;
}

}  // namespace terrtest
