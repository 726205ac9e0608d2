// The writer of the standard loadouts in the campaign tables (resource 60001
// of camptabl.nob), for the data-set builder, tests and fuzz seeds.
//
// Resource 60001 is the campaign tables' block (15504 bytes before anything
// appended to it). The loadouts: a word at 16 pointing to the records and
// their int32 count at 20. A record is 984 bytes: uint16 object type at 4;
// six 16-byte entries at 8, 24, 40, 56, 72, 88 (standard-store accessors
// 1-4 at the first four, accessor 6 at 72 and 5 at 88); 22 40-byte
// compositions at 104, one per mission type. An entry: uint16 count at 4,
// uint16 object type at 6, a word pointing to its pairs at 8, the int32 pair
// count at 12. A composition: the number of weapon entries (byte 4), the
// cockpit's loadout byte (5), uint16 fuel (6), a word pointing to its
// entries at 32, the int32 entry count at 36. A pair is two bytes: hardpoint
// (station) number and position on it. Words are offsets in the resource,
// relocated to addresses when it is loaded; other bytes are 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/nob/nobwriter.h"

namespace loadouts {

inline constexpr int kTablesId = 60001;
inline constexpr size_t kTablesSize = 15504;

struct Pair {
    uint8_t hardpoint = 0;
    uint8_t position = 0;
};

struct Entry {
    uint16_t type = 0;
    uint16_t count = 0;
    std::vector<Pair> pairs;
};

struct Composition {
    int mission = 0;
    uint16_t fuel = 0;
    uint8_t loadoutByte = 0;
    std::vector<Entry> weapons;
    std::vector<Entry> racks;
};

struct TypeLoadouts {
    uint16_t type = 0;
    // A ground unit's, ship's or weapon's loadout: one composition, written
    // as a 44-byte loadout entry (the type at 0, the composition at 4).
    bool single = false;
    Entry stores[6];  // by accessor 1-6
    std::vector<Composition> compositions;
};

// The text form (data/campaign/loadout.txt): "loadouts <type>", then
// "store <accessor 1-6> <type> <count> <hardpoint>/<position> ...",
// "composition <mission 0-21>[,<mission>...] [fuel <n>] [byte <n>]" (the
// lines that follow fill each listed mission type), and in a composition
// "carry" (weapon entries) and "rack" lines like store lines without the
// accessor; "weapons <type>" starts a single type, whose carry and rack
// lines follow at once. Other lines are left to other readers. False, with the line
// number in error, for a malformed line.
bool Parse(const std::string& text, std::vector<TypeLoadouts>& out, std::string* error);

// Appends the aircraft records of types (984 bytes each, the types not
// single) and then their entry and pair lists to the blob; the list's
// pointer goes into the word at listWord, its count into the next one.
void AppendAircraft(nob::Blob& blob, size_t listWord, const std::vector<TypeLoadouts>& types);
// The same for the single types as 44-byte loadout entries.
void AppendTypeEntries(nob::Blob& blob, size_t listWord, const std::vector<TypeLoadouts>& types);

// Resource 60001 holding the loadouts: the aircraft records at 16, the
// single types' entries at 24.
nob::Blob TablesBlob(const std::vector<TypeLoadouts>& types);

}  // namespace loadouts
