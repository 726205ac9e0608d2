// The writer of a side table's block (the layout: campaign/sidetabl.h), for
// the data-set builder, tests and fuzz seeds, from its text form
// (data/campaign/red.txt and blue.txt, lines described there).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "campaign/sidetabl.h"
#include "tools/loadout/loadoutwriter.h"
#include "tools/nob/nobwriter.h"

namespace sidetablwriter {

struct Member {
    uint16_t type = 0;
    uint8_t count = 0;
};

struct Entry {
    uint8_t chance = 0;
    int32_t nameId = 0;
    std::vector<std::vector<Member>> legions;
};

struct Force {
    uint8_t id = 0;
    int32_t nameId = 0;
    std::vector<Entry> entries;
};

struct BattleGroup {
    uint8_t key = 0;  // the byte at 8 the table indexes it by
    uint32_t nameId = 0;
    uint8_t zoneLevel = 0;
    std::vector<Member> ships;
};

struct Capability {
    uint16_t type = 0;
    uint8_t general = 0;
    uint8_t missions[sidetable::kMissionTypes] = {};
};

struct Substitution {
    uint16_t type = 0;
    std::vector<uint16_t> substitutes;
};

struct Table {
    std::vector<sidetable::ForceChance> forceTables[sidetable::kForceTables];
    std::vector<Force> forces;
    std::vector<BattleGroup> battleGroups;
    std::vector<Capability> capabilities;
    std::vector<Substitution> substitutions;
    float ratings[sidetable::kRatings] = {};
    sidetable::PlanningValues planning = {};  // its list fields are written from replenishments
    std::vector<ReplenishmentRecord> replenishments;
    uint16_t playerAircraftType = 0;
    uint16_t playerSquadronAircraftType = 0;
    std::vector<ObjectAvailability> stock;
    std::vector<sidetable::TypeValue> typeValues;
    // Default loadouts: aircraft records and single types' entries from
    // their text form (the loadout lines of tools/loadout/loadoutwriter.h);
    // without them, whole records (sidetable::kCompositionBytes and
    // kEntryBytes each) written as given.
    std::vector<loadouts::TypeLoadouts> loadouts;
    std::vector<std::vector<uint8_t>> compositions;
    std::vector<std::vector<uint8_t>> entries;
};

// The whole block, its lists after the fixed part.
nob::Blob Write(const Table& table);

// False, with the line number in error, for a malformed line or a value
// out of range.
bool Parse(const std::string& text, Table& out, std::string* error);

}  // namespace sidetablwriter
