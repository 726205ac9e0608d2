/*
 * Turns the text form of a side table into a Table (Parse) and a Table into the binary block
 * (Write); the two meet only in that struct. Write lays down a zeroed fixed part, then appends the
 * lists one after another and goes back to fill in each list's pointer and count through
 * StartList. Records that own lists are appended as a whole array before their children, so an
 * array is never split. Parse goes line by line, checks ranges before it narrows a value, and
 * collects the loadout lines for the loadout writer's own parser, which runs last.
 */
#include "tools/campaign/sidetablwriter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <sstream>

#include "tools/campaign/camptablwriter.h"
#include "tools/loadout/loadoutwriter.h"

namespace sidetablwriter {

using namespace sidetable;

namespace {

// Overwrites bytes the blob already has and appends nothing. The value goes in as its raw bytes,
// so T must be a plain type of exactly the width the layout wants.
template <typename T>
void SetAt(nob::Blob& blob, size_t at, const T& value) {
    blob.Set(at, &value, sizeof value);
}

// A list's count at at + 4 and, when it has records, its pointer at at to
// the records appended now (4-byte aligned); where they start.
size_t StartList(nob::Blob& blob, size_t at, size_t count) {
    SetAt(blob, at + 4, int32_t(count));
    // Aligning comes before the size is read, so that the pointer names the first record and not
    // the padding: a blob of 45 bytes grows to 48, and 48 is the start.
    blob.Align(4);
    const size_t first = blob.size();
    // An empty list gets no pointer, so the field keeps what was there. Callers zero the owning
    // record first, which makes an empty list a zero pointer and a zero count.
    if (count) blob.SetRef(at, uint32_t(first));
    // The caller must append its records straight after this call, with nothing in between, as the
    // pointer already refers to this place.
    return first;
}

// For records that own no lists themselves: they are copied as they are, and nothing goes back to
// fill in pointers inside them.
template <typename T>
void PutList(nob::Blob& blob, size_t at, const std::vector<T>& records) {
    StartList(blob, at, records.size());
    for (const T& r : records) blob.Put(r);
}

// Does the work of PutList for members, converting each from the text side's Member to the block's
// own entry type on the way.
void PutMembers(nob::Blob& blob, size_t at, const std::vector<Member>& members) {
    StartList(blob, at, members.size());
    for (const Member& m : members) {
        const LegionComposition::Entry entry{m.type, m.count};
        blob.Put(entry);
    }
}

bool Fail(std::string* error, int line, const std::string& what) {
    if (error) *error = "line " + std::to_string(line) + ": " + what;
    return false;
}

}  // namespace

// Positions are kept as offsets into the blob, not as C++ pointers, because the blob keeps growing
// while earlier records are still being filled in.
nob::Blob Write(const Table& t) {
    nob::Blob blob;
    Block header = {};
    std::memcpy(header.ratings, t.ratings, sizeof header.ratings);
    header.planning = t.planning;
    // The copy of the planning values may bring list fields along. They are cleared because
    // StartList leaves the pointer alone when there are no replenishments, and a stale one would
    // end up in the block.
    header.planning.replenishments = {};
    header.planning.replenishmentCount = 0;
    header.playerAircraftType = t.playerAircraftType;
    header.playerSquadronAircraftType = t.playerSquadronAircraftType;
    // The header goes in first, at offset 0, which is why offsetof(Block, ...) serves below as a
    // position in the blob.
    blob.Put(header);

    for (int i = 0; i < kForceTables; ++i)
        PutList(blob, offsetof(Block, forceTables) + sizeof(List<ForceChance>) * size_t(i), t.forceTables[i]);

    // Standard forces, then each one's entries, legions and members.
    const size_t forces = StartList(blob, offsetof(Block, standardForces), t.forces.size());
    // First pass: every force record, its entry list still zero. Appending a force's entries here
    // would push the next force record away from forces + sizeof(StandardForce) * i, where the
    // second pass looks for it.
    for (const Force& f : t.forces) {
        StandardForce record = {};
        record.id = f.id;
        record.nameId = f.nameId;
        blob.Put(record);
    }
    // Second pass: force i is found again by its index, and its list is filled in while its
    // entries are appended behind what is already there.
    for (size_t i = 0; i < t.forces.size(); ++i) {
        const Force& f = t.forces[i];
        const size_t forceAt = forces + sizeof(StandardForce) * i;
        const size_t entries = StartList(blob, forceAt + offsetof(StandardForce, entries), f.entries.size());
        for (const Entry& e : f.entries) {
            ForceEntry record = {};
            record.nameId = e.nameId;
            record.chance = e.chance;
            blob.Put(record);
        }
        // The same two passes one level down: all entries of this force are in place before the
        // first legion is appended.
        for (size_t j = 0; j < f.entries.size(); ++j) {
            const Entry& e = f.entries[j];
            const size_t entryAt = entries + sizeof(ForceEntry) * j;
            const size_t legions = StartList(blob, entryAt + offsetof(ForceEntry, legions), e.legions.size());
            // Empty legion records hold the places. With two legions the order is record 0, record
            // 1, members of 0, members of 1, and each PutMembers call fills in the record at its
            // index k.
            for (size_t k = 0; k < e.legions.size(); ++k) blob.Put(LegionRecord{});
            for (size_t k = 0; k < e.legions.size(); ++k)
                PutMembers(blob, legions + sizeof(LegionRecord) * k + offsetof(LegionRecord, members), e.legions[k]);
        }
    }

    const size_t groups = StartList(blob, offsetof(Block, battleGroups), t.battleGroups.size());
    for (const BattleGroup& g : t.battleGroups) {
        // Built as kRecordSize raw bytes with fields placed by their offsets; whatever is not set
        // here stays zero. The pass below steps by the same kRecordSize, so the two must change
        // together.
        uint8_t record[StdBattleGroup::kRecordSize] = {};
        record[offsetof(StdBattleGroup, sideData8)] = g.key;
        std::memcpy(record + offsetof(StdBattleGroup, nameId), &g.nameId, sizeof g.nameId);
        record[offsetof(StdBattleGroup, defaultZoneLevel)] = g.zoneLevel;
        blob.Append(record, sizeof record);
    }
    // The ships follow once all group records are down, each list filled in at its group's
    // composition field.
    for (size_t i = 0; i < t.battleGroups.size(); ++i) {
        const std::vector<Member>& ships = t.battleGroups[i].ships;
        const size_t at = groups + StdBattleGroup::kRecordSize * i + offsetof(StdBattleGroup, composition);
        StartList(blob, at, ships.size());
        for (const Member& m : ships) blob.Put(BattleComposition{m.type, m.count, 0});
    }

    StartList(blob, offsetof(Block, capabilities), t.capabilities.size());
    for (const Capability& c : t.capabilities) {
        // The qualified name is needed: plain Capability means this namespace's text-side struct,
        // which hides the block's record of the same name. Substitution below is the same case.
        sidetable::Capability record = {};
        record.type = c.type;
        record.general = c.general;
        std::memcpy(record.missions, c.missions, sizeof record.missions);
        blob.Put(record);
    }

    const size_t subs = StartList(blob, offsetof(Block, substitutions), t.substitutions.size());
    for (const Substitution& s : t.substitutions) {
        sidetable::Substitution record = {};
        record.type = s.type;
        blob.Put(record);
    }
    // Substitutes are two bytes each, so an odd number leaves the blob off a 4-byte boundary:
    // three take 6 bytes, and the next StartList pads by 2 before its own records.
    for (size_t i = 0; i < t.substitutions.size(); ++i) {
        const size_t at = subs + sizeof(sidetable::Substitution) * i + offsetof(sidetable::Substitution, substitutes);
        StartList(blob, at, t.substitutions[i].substitutes.size());
        for (uint16_t type : t.substitutions[i].substitutes) blob.Put(type);
    }

    // A replenishment record has padding after its type: written field by
    // field into zeroed bytes, so the file is the same on every run.
    StartList(blob, offsetof(Block, planning) + offsetof(PlanningValues, replenishments), t.replenishments.size());
    for (const ReplenishmentRecord& r : t.replenishments) {
        uint8_t record[sizeof(ReplenishmentRecord)] = {};
        std::memcpy(record + offsetof(ReplenishmentRecord, type), &r.type, sizeof r.type);
        std::memcpy(record + offsetof(ReplenishmentRecord, period), &r.period, sizeof r.period);
        blob.Append(record, sizeof record);
    }
    PutList(blob, offsetof(Block, availability), t.stock);
    PutList(blob, offsetof(Block, typeValues), t.typeValues);
    // Appends raw records at a fixed size: a shorter one is filled up with zeros and a longer one
    // is cut, so that the records keep an even spacing.
    auto records = [&](size_t at, const std::vector<std::vector<uint8_t>>& list, size_t bytes) {
        StartList(blob, at, list.size());
        for (const std::vector<uint8_t>& r : list) {
            std::vector<uint8_t> record(bytes, 0);
            std::memcpy(record.data(), r.data(), std::min(bytes, r.size()));
            blob.Append(record.data(), record.size());
        }
    };
    // Loadouts from their text form, else records as given.
    if (!t.loadouts.empty()) {
        // The choice is for the whole table: a single text loadout is enough for compositions and
        // entries to be ignored, even if they are filled.
        loadouts::AppendAircraft(blob, offsetof(Block, compositions), t.loadouts);
        loadouts::AppendTypeEntries(blob, offsetof(Block, entries1), t.loadouts);
    } else {
        records(offsetof(Block, compositions), t.compositions, sidetable::kCompositionBytes);
        records(offsetof(Block, entries1), t.entries, sidetable::kEntryBytes);
    }
    // The last list may end at any byte, so the block is padded to a multiple of four.
    blob.Align(4);
    return blob;
}

// Adds to out without clearing it: list lines append, while single values such as a rating
// overwrite. Values are stored as they are read, so after a false return out can hold part of the
// text. Line order matters for forces: an entry joins the latest force, and a legion the latest
// entry of that force.
bool Parse(const std::string& text, Table& out, std::string* error) {
    using camptabl::SourceLine;
    // The loadout lines are the loadout writer's, read together at the end
    // (blank lines keep their numbers).
    std::string loadoutLines;
    // The number of lines already in loadoutLines, blank ones included.
    int loadoutLine = 0;
    const bool read = camptabl::ForEachLine(text, [&](SourceLine& source, const std::string& word) {
        if (word == "loadouts" || word == "weapons" || word == "store" || word == "composition" || word == "carry" ||
            word == "rack") {
            for (; loadoutLine + 1 < source.number; ++loadoutLine) loadoutLines += '\n';
            std::string rest;
            std::getline(source.words, rest);
            // No space is put between the two, so rest has to start with the blank that followed
            // the word.
            loadoutLines += word + rest + '\n';
            ++loadoutLine;
            return true;
        }
        std::istringstream& words = source.words;
        const int number = source.number;
        auto value = [&](long low, long high, long* v) { return source.Value(low, high, v); };
        auto real = [&](float* f) { return static_cast<bool>(words >> *f); };
        // Reads type and count pairs up to the line's end: "12 4 7 5" gives {12, 4} and {7, 5}. A
        // type with no count, a count of 0 or a line without pairs fails.
        auto members = [&](std::vector<Member>& list) {
            long type = 0, count = 0;
            while (value(0, 65534, &type)) {
                if (!value(1, 255, &count)) return false;
                list.push_back({uint16_t(type), uint8_t(count)});
            }
            return words.eof() && !list.empty();
        };
        long a = 0, b = 0;
        if (word == "rating") {
            // The index is checked before the value is read, and || stops at the first failure, so
            // ratings[a] is touched only with a valid a.
            if (!value(0, kRatings - 1, &a) || !real(&out.ratings[a])) return Fail(error, number, "rating <0-14> <value>");
        } else if (word == "player") {
            if (!value(0, 65535, &a) || !value(0, 65535, &b)) return Fail(error, number, "player <type> <squadron type>");
            out.playerAircraftType = uint16_t(a);
            out.playerSquadronAircraftType = uint16_t(b);
        } else if (word == "forcetable") {
            if (!value(0, kForceTables - 1, &a)) return Fail(error, number, "a force table 0-5");
            long id = 0, chance = 0;
            while (value(0, 255, &id)) {
                if (!value(0, 100, &chance)) return Fail(error, number, "a chance 0-100");
                // Pairs add up across lines for the same table: "forcetable 2 7 60 9 40" appends
                // id 7 with chance 60 and id 9 with chance 40 to table 2.
                out.forceTables[a].push_back({uint16_t(id), uint8_t(chance), 0});
            }
            if (!words.eof()) return Fail(error, number, "force ids and chances");
        } else if (word == "force") {
            if (!value(0, 255, &a) || !value(0, 0x7FFFFFFF, &b)) return Fail(error, number, "force <id> <name id>");
            out.forces.push_back({uint8_t(a), int32_t(b), {}});
        } else if (word == "entry") {
            // This check must come before back(), which is undefined on an empty vector.
            if (out.forces.empty()) return Fail(error, number, "an entry before any force");
            if (!value(0, 100, &a) || !value(0, 0x7FFFFFFF, &b)) return Fail(error, number, "entry <chance> <name id>");
            out.forces.back().entries.push_back({uint8_t(a), int32_t(b), {}});
        } else if (word == "legion") {
            // Only the latest force counts: after a new force line a legion is refused until that
            // force has an entry, whatever earlier forces hold.
            if (out.forces.empty() || out.forces.back().entries.empty())
                return Fail(error, number, "a legion before any entry");
            std::vector<Member>& list = out.forces.back().entries.back().legions.emplace_back();
            if (!members(list)) return Fail(error, number, "legion <type> <count>...");
        } else if (word == "battlegroup") {
            long level = 0;
            if (!value(0, 255, &a) || !value(0, 0x7FFFFFFF, &b) || !value(0, 255, &level))
                return Fail(error, number, "battlegroup <key> <name id> <zone level> <type> <count>...");
            BattleGroup& g = out.battleGroups.emplace_back();
            g.key = uint8_t(a), g.nameId = uint32_t(b), g.zoneLevel = uint8_t(level);
            if (!members(g.ships)) return Fail(error, number, "the group's ships: <type> <count>...");
        } else if (word == "capability") {
            // Missions not named on the line keep the value 0, and a mission named twice takes the
            // later value. "capability 30 2 5 80" sets general to 2 and missions[5] to 80.
            Capability c;
            if (!value(0, 65535, &a) || !value(0, 255, &b)) return Fail(error, number, "capability <type> <general>");
            c.type = uint16_t(a), c.general = uint8_t(b);
            long mission = 0, v = 0;
            while (value(0, kMissionTypes - 1, &mission)) {
                if (!value(0, 255, &v)) return Fail(error, number, "a mission value 0-255");
                c.missions[mission] = uint8_t(v);
            }
            if (!words.eof()) return Fail(error, number, "missions and values");
            out.capabilities.push_back(c);
        } else if (word == "substitute") {
            Substitution s;
            if (!value(0, 65535, &a)) return Fail(error, number, "substitute <type> <types>...");
            s.type = uint16_t(a);
            while (value(0, 65535, &b)) s.substitutes.push_back(uint16_t(b));
            if (!words.eof() || s.substitutes.empty()) return Fail(error, number, "substitute types");
            out.substitutions.push_back(s);
        } else if (word == "stock") {
            long v[8] = {};
            // The limits follow the widths the values are cast to below, five of 16 bits and three
            // of 8, so no cast loses anything. A new column needs its place in both arrays, the
            // loop and the message.
            const long high[8] = {65535, 65535, 65535, 65535, 65535, 255, 255, 255};
            for (int i = 0; i < 8; ++i)
                if (!value(0, high[i], &v[i]))
                    return Fail(error, number, "stock <type> <initial> <minimum> <period> <replacements> <squadron> "
                                               "<primary> <secondary>");
            ObjectAvailability s;
            s.type = uint16_t(v[0]);
            // One number on the line sets all three totals: an initial value of 48 puts 48 in
            // each.
            s.initialTotal = s.total = s.referenceTotal = uint16_t(v[1]);
            s.minimumStrength = uint16_t(v[2]);
            s.replenishPeriod = uint16_t(v[3]);
            s.replacements = uint16_t(v[4]);
            s.squadronSize = uint8_t(v[5]);
            s.primaryBase = uint8_t(v[6]);
            s.secondaryBase = uint8_t(v[7]);
            out.stock.push_back(s);
        } else if (word == "value") {
            if (!value(0, 65535, &a) || !value(-0x7FFFFFFF, 0x7FFFFFFF, &b)) return Fail(error, number, "value <type> <value>");
            out.typeValues.push_back({uint16_t(a), {}, int32_t(b)});
        } else if (word == "replenish") {
            if (!value(0, 65535, &a) || !value(1, 0x7FFFFFFF, &b)) return Fail(error, number, "replenish <type> <period>");
            out.replenishments.push_back({uint16_t(a), int(b)});
        } else if (word == "plan") {
            // The planning values by name: their offsets in the record.
            static const std::map<std::string, size_t> kFloats = {
                {"capshare", offsetof(PlanningValues, capShare)},
                {"nodeslostpenalty", offsetof(PlanningValues, nodesLostPenalty)},
                {"nodeshare", offsetof(PlanningValues, nodeShareThreshold)},
                {"nodesharepenalty", offsetof(PlanningValues, nodeSharePenalty)},
                {"lowstrength", offsetof(PlanningValues, lowStrengthThreshold)},
                {"lowadjust", offsetof(PlanningValues, lowStrengthAdjustment)},
                {"highstrength", offsetof(PlanningValues, highStrengthThreshold)},
                {"highadjust", offsetof(PlanningValues, highStrengthAdjustment)},
                {"objective", offsetof(PlanningValues, objectiveThreshold)},
                {"victory", offsetof(PlanningValues, victoryRatio)}};
            // A name must be in the map that matches its field's type, since the bytes are copied
            // unconverted: a whole 1 stored in a float field would read as a tiny fraction, not
            // 1.0.
            static const std::map<std::string, size_t> kInts = {
                {"nodeslost", offsetof(PlanningValues, nodesLostThreshold)},
                {"score", offsetof(PlanningValues, initialScore)},
                {"repairturn", offsetof(PlanningValues, repairPointsPerTurn)},
                {"repairbase", offsetof(PlanningValues, repairPointsPerBase)}};
            auto* bytes = reinterpret_cast<uint8_t*>(&out.planning);
            std::string key;
            words >> key;
            if (kFloats.count(key)) {
                float f = 0.0f;
                if (!real(&f)) return Fail(error, number, "plan " + key + " <value>");
                std::memcpy(bytes + kFloats.at(key), &f, sizeof f);
            } else if (kInts.count(key)) {
                if (!value(-0x7FFFFFFF, 0x7FFFFFFF, &a)) return Fail(error, number, "plan " + key + " <whole number>");
                const int32_t v = int32_t(a);
                std::memcpy(bytes + kInts.at(key), &v, sizeof v);
            } else if (key == "shares") {
                // All the low shares come first, then all the high ones, on a single line; they
                // are not given in pairs.
                for (float& f : out.planning.categoryShareLow)
                    if (!real(&f)) return Fail(error, number, "plan shares <six low> <six high>");
                for (float& f : out.planning.categoryShareHigh)
                    if (!real(&f)) return Fail(error, number, "plan shares <six low> <six high>");
            } else if (key == "weight") {
                if (!value(0, kMissionTypes - 1, &a) || !real(&out.planning.missionWeights[a]))
                    return Fail(error, number, "plan weight <mission 0-21> <value>");
            } else {
                return Fail(error, number, "an unknown planning value " + key);
            }
        } else {
            // An unknown first word stops the reading, so a misspelt line is reported instead of
            // being dropped.
            return Fail(error, number, "an unknown line " + word);
        }
        return true;
    });
    // The loadout lines are parsed only when all the others were accepted. Otherwise the first
    // error stands and is not replaced by a later one.
    return read && loadouts::Parse(loadoutLines, out.loadouts, error);
}

}  // namespace sidetablwriter
