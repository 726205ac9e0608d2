// The terrain walk's row: one line of cells drawn far to near at one level
// of detail. The frame loop, the cell cursor and the cells come with the
// walk itself; the level rings along a row are computed with the
// level-of-detail tables.
#pragma once

#include <cstdint>

// Row flags.
inline constexpr uint32_t kRowNew = 0x8;
inline constexpr uint32_t kRowPartlyOutside = 0x10;
inline constexpr uint32_t kRowOutside = 0x20;

struct TerrainRow {
    uint32_t flags;
    uint32_t level;
    int32_t startLevel;  // the highest level the rings are computed for
    int32_t minLevel;    // the scene's finest level
    float origin[3];     // the first point, snapped to the level grid
    float current[3];
    float spanEndX;
    float spanEndY;
    // 1: rows are lines of constant y, walked along y with cells along x.
    int32_t major;
    int32_t directionX, directionY;  // -1 or +1
    int32_t octant;
};
