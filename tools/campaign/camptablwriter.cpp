/*
 * Turns the text source of the campaign tables into the binary block. Parse reads the text through
 * ForEachLine into a Tables, one record or setting a line, and Write lays that Tables out in a
 * blob. The fixed part of the block is written in place at its offsetof positions, so it must
 * already stand at the blob's start. Lists of varying length are appended behind it and reached
 * through a ref and a count in the fixed part.
 */
#include "tools/campaign/camptablwriter.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <sstream>

namespace camptabl {

namespace {

constexpr size_t kMissionsAt = offsetof(CampaignTablesBlock, missions);

// Overwrites bytes in the fixed part with the value's own bytes, so T must match the field's type
// and size exactly.
template <typename T>
void SetAt(nob::Blob& blob, size_t at, const T& value) {
    blob.Set(at, &value, sizeof value);
}

// The list header at listAt is a ref followed, 4 bytes on, by the count. The ref takes the blob's
// size after aligning and before the first Put, which is where the first record lands. An empty
// list gets a count of 0 and no ref.
void PutRatings(nob::Blob& blob, size_t listAt, const std::vector<Rating>& ratings) {
    SetAt(blob, listAt + 4, int32_t(ratings.size()));
    if (ratings.empty()) return;
    blob.Align(4);
    blob.SetRef(listAt, uint32_t(blob.size()));
    for (const Rating& r : ratings) {
        RatingRecord record = {};
        record.objectType = r.type;
        std::memcpy(record.ratings, r.ratings, sizeof record.ratings);
        blob.Put(record);
    }
}

// Returns false in each case so that a caller can report and leave in one statement; a null error
// drops the message.
bool Fail(std::string* error, int line, const std::string& what) {
    if (error) *error = "line " + std::to_string(line) + ": " + what;
    return false;
}

}  // namespace

void Write(nob::Blob& blob, const Tables& t) {
    for (int type = 0; type < CampaignTablesBlock::kMissions; ++type) {
        const Mission& m = t.missions[type];
        // Zeroed first, so fields not filled below, the targetKinds ref among them, go out as
        // zero.
        MissionDescription d = {};
        d.missionType = type;
        d.category = m.category;
        d.nameId = m.nameId;
        d.descriptionId = m.descriptionId;
        d.minimumFlight = m.minimumFlight;
        d.maximumFlight = m.maximumFlight;
        d.maximumTargets = m.maximumTargets;
        d.maximumPerZone = m.maximumPerZone;
        d.targetFlags[52 - 47] = m.noTargets ? 1 : 0;
        d.targetFlags[53 - 47] = m.sighted;
        for (int i = 0; i < 3; ++i) d.targetKind[i] = m.mask[i];
        d.febaNear = m.febaNear;
        d.febaFar = m.febaFar;
        d.minimumSeparation = m.separation;
        d.wave = m.wave;
        d.targetWaypoint = m.targetWaypoint;
        d.escorts = m.escorts ? 1 : 0;
        d.targetKindCount = int32_t(m.targetKinds.size());
        SetAt(blob, kMissionsAt + sizeof(MissionDescription) * size_t(type), d);
    }
    // A second pass, because the first writes whole records: a ref set before its record was
    // written would be overwritten with zero. Missions without target kinds keep a count of 0 and
    // no ref.
    for (int type = 0; type < CampaignTablesBlock::kMissions; ++type) {
        const Mission& m = t.missions[type];
        if (m.targetKinds.empty()) continue;
        blob.Align(4);
        blob.SetRef(kMissionsAt + sizeof(MissionDescription) * size_t(type) + offsetof(MissionDescription, targetKinds),
                    uint32_t(blob.size()));
        for (uint32_t kind : m.targetKinds) blob.Put(kind);
    }
    PutRatings(blob, offsetof(CampaignTablesBlock, baseRatings), t.baseRatings);
    PutRatings(blob, offsetof(CampaignTablesBlock, defenceRatings), t.defenceRatings);
    // Copied byte for byte, so Tables must hold these arrays in the block's own element types and
    // order.
    blob.Set(offsetof(CampaignTablesBlock, generations), t.generations, sizeof t.generations);
    blob.Set(offsetof(CampaignTablesBlock, squadronShares), t.squadronShares, sizeof t.squadronShares);
    SetAt(blob, offsetof(CampaignTablesBlock, costFactor), t.costFactor);
    SetAt(blob, offsetof(CampaignTablesBlock, spread), t.spread);
    SetAt(blob, offsetof(CampaignTablesBlock, capabilityMultiplier), t.capabilityMultiplier);
    SetAt(blob, offsetof(CampaignTablesBlock, flightNameValue), t.flightNameValue);
    // The same ref and count layout as in PutRatings, with plain 32-bit ids as the records.
    const size_t names = offsetof(CampaignTablesBlock, flightNames);
    SetAt(blob, names + 4, int32_t(t.flightNames.size()));
    if (!t.flightNames.empty()) {
        blob.Align(4);
        blob.SetRef(names, uint32_t(blob.size()));
        for (int32_t name : t.flightNames) blob.Put(name);
    }
}

// Cuts each line at its first #, skips those left blank and hands the rest to read, with the first
// word already taken from line.words. Skipped lines still count, so after a comment and a blank
// line the next is number 3, as in the text. It stops at the first false from read; empty text
// gives true.
bool ForEachLine(const std::string& text, const std::function<bool(SourceLine& line, const std::string& first)>& read) {
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        ++number;
        if (const size_t hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        SourceLine line;
        line.number = number;
        line.words.str(raw);
        std::string first;
        if (!(line.words >> first)) continue;
        if (!read(line, first)) return false;
    }
    return true;
}

// Fills out as it goes and does not clear it first. After a failure it keeps what the earlier
// lines set, so a caller should drop it. A repeated setting replaces the earlier value, while
// target kinds, ratings and flight names add up.
bool Parse(const std::string& text, Tables& out, std::string* error) {
    static const std::map<std::string, uint8_t> kFlags = {
        {"full", GenerationDescription::kFullMap},         {"board", GenerationDescription::kBoardPlanning},
        {"schedule", GenerationDescription::kScheduling},  {"groups", GenerationDescription::kBattleGroups},
        {"custom", GenerationDescription::kCustomLoadouts}, {"ignorestart", GenerationDescription::kIgnoreStartOptions},
        {"alternate", GenerationDescription::kAlternateSides}};
    return ForEachLine(text, [&](SourceLine& source, const std::string& word) {
        std::istringstream& words = source.words;
        const int number = source.number;
        auto value = [&](long low, long high, long* v) { return source.Value(low, high, v); };
        long a = 0, b = 0;
        if (word == "mission") {
            // The range also guards the index into missions below.
            if (!value(0, 21, &a)) return Fail(error, number, "a mission type 0-21");
            Mission& m = out.missions[a];
            if (!value(0, 5, &b)) return Fail(error, number, "a category 0-5");
            m.category = int(b);
            std::string key;
            // Keys come in any order. An arm takes values from the line only once its key matches;
            // if a value is then refused, the chain falls through to the last else, so a bad value
            // is reported as a bad key. In pairs such as flight and band the first value is the
            // lower limit of the second: flight 2 4 passes, flight 3 2 fails.
            while (words >> key) {
                long v = 0, w = 0, x = 0;
                if (key == "name" && value(0, 65535, &v)) m.nameId = int(v);
                else if (key == "description" && value(0, 65535, &v)) m.descriptionId = int(v);
                else if (key == "flight" && value(1, 4, &v) && value(v, 4, &w))
                    m.minimumFlight = int16_t(v), m.maximumFlight = int16_t(w);
                else if (key == "targets" && value(0, 255, &v) && value(0, 255, &w))
                    m.maximumTargets = uint8_t(v), m.maximumPerZone = uint8_t(w);
                else if (key == "waypoint" && value(0, 13, &v)) m.targetWaypoint = uint8_t(v);
                else if (key == "wave" && value(0, 255, &v)) m.wave = uint8_t(v);
                else if (key == "kind" && value(0, 0x7FFFFFFF, &v)) m.targetKinds.push_back(uint32_t(v));
                else if (key == "notargets") m.noTargets = true;
                else if (key == "escorts") m.escorts = true;
                else if (key == "mask" && value(0, 255, &v) && value(0, 255, &w) && value(0, 7, &x))
                    m.mask[0] = uint8_t(v), m.mask[1] = uint8_t(w), m.mask[2] = uint8_t(x);
                else if (key == "band" && value(-0x7FFFFFFF, 0x7FFFFFFF, &v) && value(v, 0x7FFFFFFF, &w))
                    m.febaNear = int32_t(v), m.febaFar = int32_t(w);
                else if (key == "separation" && value(0, 0x7FFFFFFF, &v)) m.separation = int32_t(v);
                else if (key == "sighted" && value(0, 1, &v)) m.sighted = uint8_t(v);
                else return Fail(error, number, "a bad mission key " + key);
            }
        } else if (word == "rating") {
            std::string list;
            words >> list;
            // A missing list name leaves the string empty and fails here too.
            if (list != "base" && list != "defence") return Fail(error, number, "rating base or defence");
            Rating r;
            if (!value(0, 32767, &a)) return Fail(error, number, "an object type");
            r.type = int16_t(a);
            for (uint8_t& rating : r.ratings) {
                if (!value(0, 255, &b)) return Fail(error, number, "six ratings 0-255");
                rating = uint8_t(b);
            }
            (list == "base" ? out.baseRatings : out.defenceRatings).push_back(r);
        } else if (word == "generation") {
            if (!value(0, 8, &a)) return Fail(error, number, "a generation type 0-8");
            GenerationDescription& g = out.generations[a];
            std::string key;
            // Works like the mission keys. Flag words take no value and are or-ed in, so they add
            // up and none can be cleared by a later line. regenerate takes an index and a time:
            // regenerate 3 60000 sets regenerationMs[3] to 60000.
            while (words >> key) {
                long v = 0, w = 0;
                if (key == "time" && value(0, 4, &v)) g.timeOfDay = uint8_t(v);
                else if (key == "start" && value(1, 3, &v)) g.playerStart = uint8_t(v);
                else if (key == "others" && value(1, 3, &v)) g.nonPlayerStart = uint8_t(v);
                else if (key == "side" && value(1, 2, &v)) g.playerSide = uint8_t(v);
                else if (key == "players" && value(1, 255, &v)) g.maximumPlayers = uint8_t(v);
                else if (key == "sides" && value(0, 255, &v)) g.useSides = uint8_t(v);
                else if (key == "seed" && value(0, 65535, &v)) g.randomSeed = uint16_t(v);
                else if (key == "red" && value(0, 0x7FFFFFFF, &v)) g.redSideTable = int32_t(v);
                else if (key == "blue" && value(0, 0x7FFFFFFF, &v)) g.blueSideTable = int32_t(v);
                else if (key == "regenerate" && value(0, 21, &v) && value(0, 0x7FFFFFFF, &w))
                    g.regenerationMs[v] = int32_t(w);
                else if (kFlags.count(key)) g.flags |= kFlags.at(key);
                else return Fail(error, number, "a bad generation key " + key);
            }
        } else if (word == "shares") {
            if (!(words >> out.squadronShares[0] >> out.squadronShares[1])) return Fail(error, number, "two shares");
        } else if (word == "cost") {
            if (!value(-32768, 32767, &a)) return Fail(error, number, "a cost factor");
            out.costFactor = int16_t(a);
        } else if (word == "spread") {
            if (!value(1, 255, &a)) return Fail(error, number, "a spread 1-255");
            out.spread = uint8_t(a);
        } else if (word == "capability") {
            if (!(words >> out.capabilityMultiplier)) return Fail(error, number, "a capability multiplier");
        } else if (word == "flightnames") {
            if (!value(-0x7FFFFFFF, 0x7FFFFFFF, &a)) return Fail(error, number, "a flight-name value");
            out.flightNameValue = int32_t(a);
            while (words >> b) out.flightNames.push_back(int32_t(b));
            // The loop ends at the line's end or at a word that is no number, and eof tells them
            // apart: flightnames 7 12 15 passes with two ids, while flightnames 7 12 x is refused,
            // though 12 has already been added.
            if (!words.eof()) return Fail(error, number, "flight-name ids");
        } else {
            return Fail(error, number, "an unknown line " + word);
        }
        return true;
    });
}

}  // namespace camptabl
