#include "campaign/custload.h"

#include <cstring>

#include "outside/corekit/corekit.h"
#include "platform/addr32.h"
#include "shell/resource.h"

namespace {

// The loaded slot table: a pointer to the 12-byte slot records, then their
// count.
struct SlotTableHeader {
    Addr32<const uint8_t> slots;
    int32_t count;
};
static_assert(sizeof(SlotTableHeader) == 8);
constexpr int32_t kSlotRecordSize = 12;

void* g_table = nullptr;
int g_slotCount = 0;

// True when the table's records lie inside its resource.
bool Usable(const void* data, int32_t size) {
    if (!data || size < int32_t(sizeof(SlotTableHeader))) return false;
    SlotTableHeader header;
    std::memcpy(&header, data, sizeof header);
    const auto* begin = static_cast<const uint8_t*>(data);
    const uint8_t* records = header.slots.get();
    if (header.count < 0 || (header.count > 0 && !records)) return false;
    if (header.count == 0) return true;
    return records >= begin && records - begin <= size &&
           int64_t{header.count} * kSlotRecordSize <= begin + size - records;
}

void LoadSlotTable() {
    void* data = ResLoad(CustomLoadout::kSlotTableId);
    if (!Usable(data, ResSize(CustomLoadout::kSlotTableId))) {
        debug("ERROR: the hardpoint slot table (resource %d) is %s", CustomLoadout::kSlotTableId,
              data ? "malformed" : "missing");
        ResFree(data);
        return;
    }
    g_table = data;
    g_slotCount = static_cast<const SlotTableHeader*>(data)->count;
}

}  // namespace

CustomLoadout::CustomLoadout() {
    if (!g_table) LoadSlotTable();
    slots_.resize(size_t(g_slotCount));
}

int CustomLoadout::SlotCount() { return g_slotCount; }

void CustomLoadout::ReleaseSlotTable() {
    ResFree(g_table);
    g_table = nullptr;
    g_slotCount = 0;
}

int CustomLoadout::SetHardpoint(int slot, uint16_t type, int count) {
    if (slot < 0 || slot >= Slots()) {
        debug("ERROR: CustomLoadout: no slot %d (the table has %d)", slot, Slots());
        return -1;
    }
    slots_[size_t(slot)] = {type, count};
    for (int other = 0; other < Slots(); ++other)
        if (other != slot && slots_[size_t(other)].type == type) return other;
    return ++kinds_;
}

uint16_t CustomLoadout::StoreType(int slot) const {
    return slot >= 0 && slot < Slots() ? slots_[size_t(slot)].type : kEmpty;
}

int CustomLoadout::Count(int slot) const { return slot >= 0 && slot < Slots() ? slots_[size_t(slot)].count : 0; }
