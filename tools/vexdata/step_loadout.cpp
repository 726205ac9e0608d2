// Part of the step "shell" (no step of its own): the loadout tables of
// camptabl.nob from data/campaign/loadout.txt (format in its comment).
#include <sstream>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "tools/campaign/camptablwriter.h"
#include "tools/loadout/loadoutwriter.h"
#include "tools/vexdata/loadout.h"

namespace {

// Parses the loadout source twice, here for the weapon and slot lines and in loadouts::Parse for
// the standard loadouts, then adds the campaign tables from a second source. AddLoadoutTables
// packs the results into the archive in a fixed order. A resource's id follows from its position,
// so empty resources fill the gaps. All parsing is done before the first Add, so a failure leaves
// the archive as it was.
constexpr const char* kSource = "campaign/loadout.txt";
constexpr const char* kTablesSource = "campaign/tables.txt";
constexpr int kWeapons = 24;
// Ids go up by two from 60001, so the index is (60007 - 60001) / 2 = 3, and likewise 10 for 60021.
constexpr int kSlotTableIndex = 3;    // 60007
constexpr int kWeaponListIndex = 10;  // 60021
// Fills unused weapon entries; the parser refuses it as a weapon type, store or rack.
constexpr uint16_t kEmpty = 0xFFFF;

struct Slot {
    uint8_t hardpoint = 0;
    std::vector<std::pair<uint16_t, uint16_t>> stores;  // store, rack
};

bool Parse(const std::string& text, std::vector<uint16_t>& weapons, std::vector<Slot>& slots) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        if (word == "loadouts" || word == "weapons" || word == "store" || word == "composition" || word == "carry" ||
            word == "rack")
            continue;  // the standard loadouts, read by loadouts::Parse
        // Stays false for an unknown first word, which is then reported as an error.
        bool ok = false;
        if (word == "weapon") {
            unsigned type = 0;
            // The count is checked before the push, so a 25th weapon line is refused.
            ok = bool(words >> type) && type < kEmpty && weapons.size() < size_t(kWeapons);
            weapons.push_back(uint16_t(type));
        } else if (word == "slot") {
            unsigned hardpoint = 0;
            // The record keeps the hardpoint in one byte. A negative number wraps to a large
            // unsigned value and fails the same test.
            ok = bool(words >> hardpoint) && hardpoint < 256;
            Slot slot{uint8_t(hardpoint), {}};
            // Stops at the first bad pair. A slot without pairs is valid and gets an empty list.
            for (std::string pair; ok && words >> pair;) {
                unsigned store = 0, rack = 0;
                char slash = 0;
                std::istringstream parts(pair);
                ok = bool(parts >> store >> slash >> rack) && slash == '/' && store < kEmpty && rack < kEmpty;
                slot.stores.push_back({uint16_t(store), uint16_t(rack)});
            }
            slots.push_back(slot);
        }
        if (!ok) {
            debug("ERROR: %s line %d: not a weapon or slot line", kSource, number);
            return false;
        }
    }
    return true;
}

// The slot table: pointer to the slot records and their count, the 12-byte
// records (hardpoint, pointer to the store list, its count), then the store
// lists.
nob::Blob SlotTable(const std::vector<Slot>& slots) {
    nob::Blob blob;
    blob.PutRef(8);
    blob.Put(int32_t(slots.size()));
    // Offset of the first store list, after the 8-byte head and the records. With two slots it is
    // 8 + 24 = 32; if the first slot has three stores, the second list starts at 32 + 12 = 44.
    uint32_t list = uint32_t(8 + 12 * slots.size());
    for (const Slot& slot : slots) {
        blob.Put(slot.hardpoint);
        blob.Append(std::string(3, '\0'));
        blob.PutRef(list);
        blob.Put(int16_t(slot.stores.size()));
        blob.Put(int16_t(0));
        list += uint32_t(4 * slot.stores.size());
    }
    // The lists must follow in the order of the records, since their offsets are already written.
    for (const Slot& slot : slots)
        for (auto [store, rack] : slot.stores) {
            blob.Put(store);
            blob.Put(rack);
        }
    return blob;
}

}  // namespace

bool AddLoadoutTables(vextools::Context& context, nob::Archive& tables) {
    std::string text;
    if (!vextools::ReadFile(context.SourcePath(kSource), text)) return false;
    context.Claim(kSource);
    std::vector<uint16_t> weapons;
    std::vector<Slot> slots;
    if (!Parse(text, weapons, slots)) {
        context.output.Fail();
        return false;
    }
    std::vector<loadouts::TypeLoadouts> standard;
    std::string error;
    if (!loadouts::Parse(text, standard, &error)) {
        debug("ERROR: %s %s", kSource, error.c_str());
        context.output.Fail();
        return false;
    }
    // Only ever pads, because Parse accepts no more than kWeapons entries.
    weapons.resize(kWeapons, kEmpty);
    nob::Blob list;
    for (uint16_t type : weapons) list.Put(type);
    std::string tablesText;
    if (!vextools::ReadFile(context.SourcePath(kTablesSource), tablesText)) return false;
    context.Claim(kTablesSource);
    camptabl::Tables campaign;
    if (!camptabl::Parse(tablesText, campaign, &error)) {
        debug("ERROR: %s %s", kTablesSource, error.c_str());
        context.output.Fail();
        return false;
    }
    nob::Blob block = loadouts::TablesBlob(standard);
    // Goes into the same block as the loadouts, so both form one resource.
    camptabl::Write(block, campaign);
    tables.Add(ResTypeCode("CTAB"), block);
    while (int(tables.count()) < kSlotTableIndex) tables.Add(ResTypeCode("NONE"), nob::Blob());
    tables.Add(ResTypeCode("HSLT"), SlotTable(slots));
    while (int(tables.count()) < kWeaponListIndex) tables.Add(ResTypeCode("NONE"), nob::Blob());
    tables.Add(ResTypeCode("WLST"), list);
    return true;
}
