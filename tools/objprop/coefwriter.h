// The aircraft configuration coefficient table: its readable source
// (objprop/coefficients.txt, format in the file's comment) and the archive
// aircoef.nob that holds it (world/aircoef.h gives the record).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/nob/nobwriter.h"
#include "world/engage.h"

namespace coefwriter {

struct Entry {
    uint16_t type = 0;
    int line = 0;  // the source line of its "aircraft" line
    AircraftCoefficients values;
};

// False with "line n: reason" for a line that is not "aircraft <type>",
// "base", "clean" or "item <0-11>" with six values, a value outside 0..100,
// a type given twice, an item given twice for a type, or a type without
// its base or clean line.
bool Parse(std::string_view text, std::vector<Entry>& entries, std::string* error);

// The records of resource 2101, in the order given.
nob::Blob TableBlob(const std::vector<Entry>& entries);
// aircoef.nob with that resource.
nob::Archive TableArchive(const std::vector<Entry>& entries);

}  // namespace coefwriter
