/*
 * Reads standard loadouts from their text form and appends them to a resource blob as fixed-size
 * records followed by the lists those records point to. Parse fills a vector of types, in which
 * single marks the kind that becomes a 44-byte record instead of a 984-byte one. AppendAircraft
 * and AppendTypeEntries each select one kind and hand it to AppendRecords, which writes the
 * records, then the entry lists, then the pairs. A list's place is known only when it is appended,
 * so the words that need it are queued as blob offsets and patched afterwards.
 */
#include "tools/loadout/loadoutwriter.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace loadouts {

namespace {

constexpr size_t kRecordSize = 984;
constexpr size_t kStoreOffsets[6] = {8, 24, 40, 56, 88, 72};  // accessor 1-6
// The compositions close the record: 104 + 22 * 40 = 984, so a mission number of 22 or more would
// land past its end.
constexpr size_t kCompositionsAt = 104;
constexpr size_t kCompositionSize = 40;
constexpr size_t kEntrySize = 16;
constexpr size_t kTypeRecordSize = 44;
constexpr int kMissionTypes = 22;

// Reads a type, a count and pairs up to the line's end: "300 4 1/0 1/1" gives type 300, count 4
// and two pairs. Ranges are tested before narrowing, so 65536 is refused instead of becoming 0.
bool ReadEntry(std::istringstream& words, Entry& entry) {
    unsigned type = 0, count = 0;
    if (!(words >> type >> count) || type > 0xFFFF || count > 0xFFFF) return false;
    entry.type = uint16_t(type);
    entry.count = uint16_t(count);
    for (std::string pair; words >> pair;) {
        unsigned h = 0, p = 0;
        char slash = 0;
        std::istringstream parts(pair);
        if (!(parts >> h >> slash >> p) || slash != '/' || h > 255 || p > 255) return false;
        entry.pairs.push_back({uint8_t(h), uint8_t(p)});
    }
    return true;
}

// Copies sizeof(T) bytes, so the argument's type sets the width of the field; that is why sizes
// are cast to int32_t. The string must already reach past the field.
template <class T>
void Poke(std::string& bytes, size_t at, T value) {
    std::memcpy(&bytes[at], &value, sizeof value);
}

// An entry at `at` of the blob; its pairs' word is patched later.
struct PendingPairs {
    size_t word;
    const std::vector<Pair>* pairs;
};

// Here at is an offset in bytes and base is where bytes will start in the blob, so the queued word
// is a blob offset. An entry without pairs queues nothing and keeps a 0 word.
void PutEntry(std::string& bytes, size_t at, const Entry& entry, size_t base, std::vector<PendingPairs>& pending) {
    Poke(bytes, at + 4, entry.count);
    Poke(bytes, at + 6, entry.type);
    Poke(bytes, at + 12, int32_t(entry.pairs.size()));
    if (!entry.pairs.empty()) pending.push_back({base + at + 8, &entry.pairs});
}

}  // namespace

// Appends to out without clearing it; after a failure out still holds what was read up to the bad
// line.
bool Parse(const std::string& text, std::vector<TypeLoadouts>& out, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    size_t group = 0;  // the first composition the carry and rack lines fill
    for (int number = 1; std::getline(lines, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        bool ok = true;
        if (word == "loadouts" || word == "weapons") {
            unsigned type = 0;
            ok = bool(words >> type) && type <= 0xFFFF;
            TypeLoadouts& t = out.emplace_back();
            t.type = uint16_t(type);
            if (word == "weapons") {
                // One composition, its entries the carry and rack lines that follow.
                t.single = true;
                t.compositions.emplace_back();
            }
        } else if (word == "store") {
            unsigned accessor = 0;
            ok = !out.empty() && !out.back().single && bool(words >> accessor) && accessor >= 1 && accessor <= 6 &&
                 ReadEntry(words, out.back().stores[accessor - 1]);
        } else if (word == "composition") {
            // One or more mission types, "1,2,3": the lines that follow fill each.
            Composition c;
            std::string list;
            std::vector<int> missions;
            ok = !out.empty() && !out.back().single && bool(words >> list);
            std::istringstream items(list);
            for (std::string item; ok && std::getline(items, item, ',');) {
                char* end = nullptr;
                const long mission = std::strtol(item.c_str(), &end, 10);
                ok = !item.empty() && *end == '\0' && mission >= 0 && mission < kMissionTypes;
                missions.push_back(int(mission));
            }
            ok = ok && !missions.empty();
            for (std::string key; ok && words >> key;) {
                unsigned value = 0;
                ok = bool(words >> value) && ((key == "fuel" && value <= 0xFFFF) || (key == "byte" && value <= 255));
                if (key == "fuel") c.fuel = uint16_t(value);
                else c.loadoutByte = uint8_t(value);
            }
            if (ok) {
                // Marks where this line's compositions begin: with two already present,
                // "composition 3,4" adds indexes 2 and 3, and each carry or rack line that follows
                // fills both.
                group = out.back().compositions.size();
                for (const int mission : missions) {
                    c.mission = mission;
                    out.back().compositions.push_back(c);
                }
            }
        } else if (word == "carry" || word == "rack") {
            ok = !out.empty() && !out.back().compositions.empty();
            // A weapons line leaves group alone, so it may still hold an index from an earlier
            // aircraft.
            if (ok && out.back().single) group = 0;
            for (size_t k = group; ok && k < out.back().compositions.size(); ++k) {
                Composition& c = out.back().compositions[k];
                // ReadEntry uses up its stream, so each composition parses the whole line afresh.
                std::istringstream entry(words.str());
                std::string skip;
                entry >> skip;
                ok = (word == "rack" || c.racks.empty()) &&  // weapon entries come first
                     ReadEntry(entry, (word == "carry" ? c.weapons : c.racks).emplace_back());
            }
        } else {
            continue;
        }
        if (!ok) {
            if (error) *error = "line " + std::to_string(number) + ": not a loadouts, weapons, store, composition, carry or rack line";
            return false;
        }
    }
    return true;
}

namespace {

void PutComposition(std::string& record, size_t at, const Composition& c, size_t base,
                    std::vector<std::pair<size_t, const Composition*>>& entryLists) {
    record[at + 4] = char(c.weapons.size());
    record[at + 5] = char(c.loadoutByte);
    Poke(record, at + 6, c.fuel);
    Poke(record, at + 36, int32_t(c.weapons.size() + c.racks.size()));
    if (!c.weapons.empty() || !c.racks.empty()) entryLists.push_back({base + at + 32, &c});
}

// The records go out in one unbroken run because a single pointer and count describe them all.
// With no types the count is set to 0 and the pointer word is left as it was.
void AppendRecords(nob::Blob& blob, size_t listWord, const std::vector<const TypeLoadouts*>& types, bool single) {
    blob.Align(4);
    if (!types.empty()) blob.SetRef(listWord, uint32_t(blob.size()));
    blob.SetU32(listWord + 4, uint32_t(types.size()));
    std::vector<PendingPairs> pairs;
    std::vector<std::pair<size_t, const Composition*>> entryLists;
    for (const TypeLoadouts* t : types) {
        const size_t base = blob.size();
        std::string record(single ? kTypeRecordSize : kRecordSize, '\0');
        if (single) {
            Poke(record, 0, t->type);
            if (!t->compositions.empty()) PutComposition(record, 4, t->compositions.front(), base, entryLists);
        } else {
            Poke(record, 4, t->type);
            for (int a = 0; a < 6; ++a) PutEntry(record, kStoreOffsets[a], t->stores[a], base, pairs);
            // Mission 3 goes to 104 + 40 * 3 = 224; a mission without a composition keeps its zero
            // bytes.
            for (const Composition& c : t->compositions)
                PutComposition(record, kCompositionsAt + kCompositionSize * size_t(c.mission), c, base, entryLists);
        }
        blob.Append(record);
    }
    for (auto [word, c] : entryLists) {
        const size_t base = blob.size();
        blob.SetRef(word, uint32_t(base));
        std::string entries(kEntrySize * (c->weapons.size() + c->racks.size()), '\0');
        size_t at = 0;
        for (const auto* list : {&c->weapons, &c->racks})
            for (const Entry& e : *list) {
                PutEntry(entries, at, e, base, pairs);
                at += kEntrySize;
            }
        blob.Append(entries);
    }
    // Pairs come last because they are two bytes each: the records and entries before them have
    // sizes divisible by 4, which keeps their 32-bit fields aligned. By now the queue holds the
    // pairs of both store and composition entries.
    for (const PendingPairs& p : pairs) {
        blob.SetRef(p.word, uint32_t(blob.size()));
        for (const Pair& pair : *p.pairs) {
            blob.Put(pair.hardpoint);
            blob.Put(pair.position);
        }
    }
    blob.Align(4);
}

// The result points into types, in the same order, so types must stay unchanged while it is in
// use.
std::vector<const TypeLoadouts*> Select(const std::vector<TypeLoadouts>& types, bool single) {
    std::vector<const TypeLoadouts*> chosen;
    for (const TypeLoadouts& t : types)
        if (t.single == single) chosen.push_back(&t);
    return chosen;
}

}  // namespace

void AppendAircraft(nob::Blob& blob, size_t listWord, const std::vector<TypeLoadouts>& types) {
    AppendRecords(blob, listWord, Select(types, false), false);
}

void AppendTypeEntries(nob::Blob& blob, size_t listWord, const std::vector<TypeLoadouts>& types) {
    AppendRecords(blob, listWord, Select(types, true), true);
}

nob::Blob TablesBlob(const std::vector<TypeLoadouts>& types) {
    nob::Blob blob;
    // The zeroed block goes in first so that the words at 16 and 24, and their counts at 20 and
    // 28, exist before they are set. The first aircraft record then starts at 15504.
    blob.Append(std::string(kTablesSize, '\0'));
    AppendAircraft(blob, 16, types);
    AppendTypeEntries(blob, 24, types);
    return blob;
}

}  // namespace loadouts
