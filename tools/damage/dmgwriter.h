// The player aircraft's damage table: its readable source (one line per
// system: number, maximum points, three band shares in percent) and the
// archive dmgtbl.nob that holds it as resource 7001 with cumulated shares.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/nob/nobwriter.h"

namespace dmgwriter {

constexpr int kSystems = 40;
constexpr int kIdBase = 7000;

struct System {
    int maximum = 0;
    std::array<double, 3> share{};  // percent of the hits, per band
};
using Table = std::array<System, kSystems>;

// False with the reason for a line that is not "system max s0 s1 s2", a
// system out of order or missing, a maximum outside 0..255, a negative
// share or a band whose shares do not add up to 100.
bool Parse(std::string_view text, Table& table, std::string* error);

// The 640 bytes of resource 7001.
nob::Blob TableBlob(const Table& table);
// dmgtbl.nob with that resource.
nob::Archive TableArchive(const Table& table);

}  // namespace dmgwriter
