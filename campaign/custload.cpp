/*
 * Holds one aircraft's stores as a list of slots, filled from a loadout's entries and written back
 * as new entries. The slot table behind the slots is shared by all objects: a constructor that
 * finds none loads it through the installed source, and it stays until ReleaseSlotTable. The
 * source must be set before the first object is made, or that object has no slots. SetFromLoadout
 * goes from hardpoint to slot by searching the table; ApplyTo goes back from slot to hardpoint in
 * three passes that share the index of the next entry.
 */
#include "campaign/custload.h"

#include <algorithm>
#include <cstring>

#include "campaign/loadout.h"
#include "outside/corekit/corekit.h"
#include "platform/addr32.h"

namespace {

// The loaded slot table: a pointer to the 12-byte slot records, then their
// count.
struct SlotTableHeader {
    Addr32<const uint8_t> slots;
    int32_t count;
};
static_assert(sizeof(SlotTableHeader) == 8);
constexpr int32_t kSlotRecordSize = 12;

// Null until a block has passed Usable; the count and the release function are set and cleared
// together with it.
void* g_table = nullptr;
int g_slotCount = 0;
const CustomLoadout::TableSource* g_source = nullptr;
void (*g_release)(void*) = nullptr;  // the source's that loaded the table

// True when the table's records lie inside its resource.
bool Usable(const void* data, int32_t size) {
    if (!data || size < int32_t(sizeof(SlotTableHeader))) return false;
    SlotTableHeader header;
    std::memcpy(&header, data, sizeof header);
    const auto* begin = static_cast<const uint8_t*>(data);
    const uint8_t* records = header.slots.get();
    if (header.count < 0 || (header.count > 0 && !records)) return false;
    // An empty table passes even with a null record pointer, since nothing is read through it.
    if (header.count == 0) return true;
    // The room is measured from the records, not from the block's start: ten records right behind
    // the 8-byte header need 120 bytes, so the block must hold 128. The product is made in 64 bits
    // so that a huge count cannot wrap and pass.
    return records >= begin && records - begin <= size &&
           int64_t{header.count} * kSlotRecordSize <= begin + size - records;
}

// On failure g_table stays null, so the next CustomLoadout made tries, and logs, again.
void LoadSlotTable() {
    int32_t size = 0;
    void* data = g_source && g_source->load ? g_source->load(CustomLoadout::kSlotTableId, &size) : nullptr;
    if (!Usable(data, size)) {
        debug("ERROR: the hardpoint slot table (resource %d) is %s", CustomLoadout::kSlotTableId,
              data ? "malformed" : "missing");
        // A rejected block must go back here, because ReleaseSlotTable knows only the block kept
        // in g_table.
        if (data && g_source->release) g_source->release(data);
        return;
    }
    g_table = data;
    // Kept with the block, since SetTableSource may install another source before the release.
    g_release = g_source->release;
    g_slotCount = static_cast<const SlotTableHeader*>(data)->count;
}

}  // namespace

CustomLoadout::CustomLoadout() {
    if (!g_table) LoadSlotTable();
    slots_.resize(size_t(g_slotCount));
}

int CustomLoadout::SlotCount() { return g_slotCount; }

void CustomLoadout::SetTableSource(const TableSource* source) { g_source = source; }

void CustomLoadout::ReleaseSlotTable() {
    if (g_table && g_release) g_release(g_table);
    g_table = nullptr;
    g_release = nullptr;
    g_slotCount = 0;
}

int CustomLoadout::SetHardpoint(int slot, uint16_t type, int count) {
    if (slot < 0 || slot >= Slots()) {
        debug("ERROR: CustomLoadout: no slot %d (the table has %d)", slot, Slots());
        return -1;
    }
    slots_[size_t(slot)] = {type, count};
    // The slot is already written, so the search has to pass over it; kinds_ grows only when no
    // other slot holds the type.
    for (int other = 0; other < Slots(); ++other)
        if (other != slot && slots_[size_t(other)].type == type) return other;
    return ++kinds_;
}

uint16_t CustomLoadout::StoreType(int slot) const {
    return slot >= 0 && slot < Slots() ? slots_[size_t(slot)].type : kEmpty;
}

int CustomLoadout::Count(int slot) const { return slot >= 0 && slot < Slots() ? slots_[size_t(slot)].count : 0; }

int CustomLoadout::SlotHardpoint(int slot) {
    if (!g_table || slot < 0 || slot >= g_slotCount) return -1;
    const uint8_t* records = static_cast<const SlotTableHeader*>(g_table)->slots.get();
    // The hardpoint is the first byte of a 12-byte record, so slot 2 is read at byte 24.
    return records[size_t(slot) * kSlotRecordSize];
}

int CustomLoadout::SlotIndexOf(int hardpoint) {
    for (int i = 0; i < g_slotCount; ++i)
        if (SlotHardpoint(i) == hardpoint) return i;
    debug("ERROR: Didn't find slot for hardpoint %d\n", hardpoint);
    return 0;
}

void CustomLoadout::SetFromLoadout(const Loadout& loadout, const LoadoutTypes& types) {
    slots_.assign(size_t(g_slotCount), Slot{});
    kinds_ = loadout.NumEntries();
    for (int e = 0; e < loadout.NumEntries(); ++e) {
        const uint16_t type = *loadout.WeaponType(e);
        const int sub = types.SubCategory(type);
        // The two masks together match subcategories 0, 1 and 2, so stores of those are left out,
        // while a store of subcategory 3 stays.
        if (types.IsStore(type) && ((sub & ~0x01) == 0 || (sub & ~0x02) == 0)) continue;
        for (int j = 0; j < loadout.NumHardpoints(e); ++j) {
            const int s = SlotIndexOf(loadout.Hardpoint(e, j)->hardpoint);
            if (s >= Slots()) continue;  // no table: nothing to show
            Slot& slot = slots_[size_t(s)];
            // Each further pair on a slot adds one to its count, but a rack that meets its own
            // load there takes the slot over with a count of 1. That needs the load's entry to
            // come before the rack's, the order ApplyTo writes for racks that are stores.
            if (slot.type == kEmpty || (types.IsRack(type) && types.CarriedType(type) == slot.type))
                slot = {type, 1};
            else
                ++slot.count;
        }
    }
}

// Adds one pair per item, highest position first: a count of 3 gives positions 2, 1 and 0, while a
// count of 1 or 0 gives position 0 alone.
void CustomLoadout::AddSlotHardpoints(int slot, int entry, CustomLoadoutComposition& loadout) const {
    const int h = SlotHardpoint(slot);
    const int q = slots_[size_t(slot)].count;
    CustomLoadoutEntry* target = loadout.MutableEntry(entry);
    if (q > 1)
        for (int position = q - 1; position >= 0; --position) target->AddPair(h, position);
    else
        target->AddPair(h, 0);
}

// Merges the slot into the entry that already has its type, or appends a new one. The caller's
// next must equal the number of entries appended so far, because it is both the bound of the
// search and the new entry's index.
void CustomLoadout::ApplyStore(CustomLoadoutComposition& loadout, const LoadoutTypes& types, uint16_t type, int slot,
                               int& next) {
    const int h = SlotHardpoint(slot);
    const int count = slots_[size_t(slot)].count;
    for (int k = 0; k < next; ++k) {
        CustomLoadoutEntry* entry = loadout.MutableEntry(k);
        if (*entry->WeaponType() != type) continue;
        if (entry->NamesHardpoint(h))
            debug("WARNING: Slot List contains more than one weapon entry for the same hardpoint (%d)\n", h);
        else
            AddSlotHardpoints(slot, k, loadout);
        entry->SetCount(entry->Count() + count);
        return;
    }
    loadout.AppendEntry(type, count);
    if (types.IsWeapon(type)) loadout.SetNumWeaponTypes(++kinds_);
    AddSlotHardpoints(slot, next, loadout);
    ++next;
}

// Writes what the rack carries, not the rack: two slots on different hardpoints, each with a rack
// of 3, share one entry with a count of 6 and a pair at position 2 for each hardpoint.
void CustomLoadout::ApplyRack(CustomLoadoutComposition& loadout, const LoadoutTypes& types, uint16_t rack, int slot,
                              int& next) {
    const int h = SlotHardpoint(slot);
    const uint16_t carried = static_cast<uint16_t>(types.CarriedType(rack));
    const int count = types.CarriedCount(rack);
    for (int k = 0; k < next; ++k) {
        CustomLoadoutEntry* entry = loadout.MutableEntry(k);
        if (*entry->WeaponType() != carried) continue;
        if (!entry->NamesHardpoint(h)) entry->AddPair(h, 2);
        entry->SetCount(entry->Count() + count);
        return;
    }
    ++kinds_;
    loadout.AppendEntry(carried, count).AddPair(h, 2);
    loadout.SetNumWeaponTypes(kinds_);
    ++next;
}

void CustomLoadout::ApplyTo(CustomLoadoutComposition& loadout, const LoadoutTypes& types) {
    kinds_ = 0;
    int next = 0;
    loadout.DeleteEntries();
    if (loadout.Fuel() == 0) loadout.SetFuel(CustomLoadoutComposition::kNewFuel);
    // The table may have been released or loaded anew since this object was sized, so both counts
    // bound the passes.
    const int slots = std::min(Slots(), g_slotCount);
    for (int i = 0; i < slots; ++i)
        if (slots_[size_t(i)].type != kEmpty && !types.IsStore(slots_[size_t(i)].type))
            ApplyStore(loadout, types, slots_[size_t(i)].type, i, next);
    // A load that the first pass already wrote for another slot joins that entry instead of
    // getting a second one.
    for (int i = 0; i < slots; ++i)
        if (slots_[size_t(i)].type != kEmpty && types.IsRack(slots_[size_t(i)].type))
            ApplyRack(loadout, types, slots_[size_t(i)].type, i, next);
    for (int i = 0; i < slots; ++i)
        if (slots_[size_t(i)].type != kEmpty && types.IsStore(slots_[size_t(i)].type))
            ApplyStore(loadout, types, slots_[size_t(i)].type, i, next);
    loadout.BuildHardpointTable();
}
