// The writer of the campaign tables' own fields in resource 60001 of
// camptabl.nob (the block's layout: campaign/camptabl.h), for the data-set
// builder, tests and fuzz seeds. The loadouts of the same block come from
// tools/loadout/loadoutwriter.h, which lays the block out first.
#pragma once

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "campaign/camptabl.h"
#include "tools/nob/nobwriter.h"

namespace camptabl {

// One line of a text source with its comment ("#" on) cut: its number and
// the words after its first.
struct SourceLine {
    int number = 0;
    std::istringstream words;
    // The next word as a whole number from low to high.
    bool Value(long low, long high, long* v) { return static_cast<bool>(words >> *v) && *v >= low && *v <= high; }
};
// Calls read(line, first word) for each line that has a word; false as soon
// as a read is.
bool ForEachLine(const std::string& text, const std::function<bool(SourceLine& line, const std::string& first)>& read);

struct Mission {
    int category = 0;
    int nameId = 0;
    int descriptionId = 0;
    int16_t minimumFlight = 1;
    int16_t maximumFlight = 4;
    uint8_t maximumTargets = 1;
    uint8_t maximumPerZone = 1;
    uint8_t targetWaypoint = 0;
    uint8_t wave = 0;
    bool noTargets = false;  // kept out of target generation
    bool escorts = false;    // verification may give the flight escorts
    std::vector<uint32_t> targetKinds;
    // The target mask (category, subcategory, function bits), the band of
    // forward-edge distance the targets lie in (metres), the separation of
    // ground targets and whether sea targets must have been sighted.
    uint8_t mask[3] = {};
    int32_t febaNear = 0, febaFar = 0;
    int32_t separation = 0;
    uint8_t sighted = 0;
};

struct Rating {
    int16_t type = 0;
    uint8_t ratings[6] = {};
};

struct Tables {
    Tables() {
        for (GenerationDescription& g : generations)
            for (int32_t& ms : g.regenerationMs) ms = -1;  // no mission regenerates
    }

    Mission missions[CampaignTablesBlock::kMissions];
    std::vector<Rating> baseRatings;
    std::vector<Rating> defenceRatings;
    GenerationDescription generations[CampaignTablesBlock::kGenerationTypes] = {};
    float squadronShares[2] = {0.5f, 0.5f};
    int16_t costFactor = 1;
    uint8_t spread = 1;
    float capabilityMultiplier = 1.0f;
    int32_t flightNameValue = 0;
    std::vector<int32_t> flightNames;
};

// Fills the tables' fixed fields of a block laid out by the loadout writer
// (at least sizeof(CampaignTablesBlock) bytes) and appends their lists.
void Write(nob::Blob& blob, const Tables& tables);

// The text form (data/campaign/tables.txt, lines described there). False,
// with the line number in error, for a malformed line or a value out of
// range.
bool Parse(const std::string& text, Tables& out, std::string* error);

}  // namespace camptabl
