/*
 * Finds a filler by a linear search through a constant table, built from the same family lists
 * that declare the fillers, so a family added there appears here too.
 */
#include <iterator>

#include "raster/fillers.h"

namespace {

struct Member {
    FillerKind kind;
    bool sized;
    uint32_t key;
    TriangleFiller filler;
};

// No selector installs the 256x32 members; they are reached by name.
constexpr bool Selectable(int lw, int lh) { return !(lw == 8 && lh == 5); }

#define VEX_RASTER_SIZED_MEMBER(family, size, lw, lh) \
    {FillerKind::family, true, Selectable(lw, lh) ? TextureSizeKey(1u << lw, 1u << lh) : 0, family##size},
#define VEX_RASTER_FAMILY_MEMBERS(family, sizes) sizes(VEX_RASTER_SIZED_MEMBER, family)
#define VEX_RASTER_SINGLE_MEMBER(name) {FillerKind::name, false, 0, name},

constexpr Member kMembers[] = {VEX_RASTER_TEXTURED_FAMILIES(VEX_RASTER_FAMILY_MEMBERS)
                                   VEX_RASTER_SINGLE_FILLERS(VEX_RASTER_SINGLE_MEMBER)};

}  // namespace

TriangleFiller FindTriangleFiller(FillerKind kind, uint32_t sizeKey) {
    for (const Member& m : kMembers) {
        if (m.kind != kind) continue;
        // A kind without sizes matches whatever the key. Key 0 marks the 256x32 members, so even a
        // caller's key of 0 cannot find them.
        if (!m.sized || (m.key != 0 && m.key == sizeKey)) return m.filler;
    }
    return nullptr;
}
