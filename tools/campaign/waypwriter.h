// The waypoint table of camptabl.nob (resource 60023) from its text form:
// 28 entries of 16 bytes (speed percentage, speed variation, radar usage, a
// spare byte, the reaction-range factor as a float, a relocated pointer to
// the formation list and its count), then the lists of 8-byte formation
// chances (formation number, three spare bytes, int32 percentage).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/nob/nobwriter.h"

namespace waypwriter {

inline constexpr int kEntries = 28;

struct Formation {
    int formation = 0;
    int percent = 0;
};

struct Entry {
    int speedPercent = 100;
    int speedVariation = 0;
    int radar = 3;
    float reactionFactor = 1.0f;
    std::vector<Formation> formations;
};

// One "entry" line per table entry (format in data/campaign/waypoints.txt);
// false with the reason for a malformed line or an entry given twice.
bool Parse(const std::string& text, std::vector<Entry>& entries, std::string* error);

// False with the reason, and nothing written, unless there are 28 entries
// whose formation lists name formation types below formationTypes and add
// up to 100 each.
bool Write(const std::vector<Entry>& entries, int formationTypes, nob::Blob& out, std::string* error);

}  // namespace waypwriter
