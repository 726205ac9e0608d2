#include "campaign/loadout.h"

#include <cstring>
#include <map>

#include "outside/corekit/corekit.h"

namespace {

using LoadoutMap = std::map<int, std::unique_ptr<StandardAircraftLoadouts>>;

LoadoutMap& Table() {
    static auto* table = new LoadoutMap;
    return *table;
}

// Record layout of the campaign tables' loadouts.
constexpr size_t kLoadoutsWord = 16;
constexpr size_t kLoadoutsCount = 20;
constexpr size_t kEntrySize = 16;
constexpr size_t kCompositionSize = 40;
constexpr size_t kCompositionsAt = 104;
// Where standard-store accessors 1-6 find their entries.
constexpr size_t kStoreOffsets[AircraftLoadouts::kStores] = {8, 24, 40, 56, 88, 72};
constexpr int32_t kMaxCount = 4096;  // entries or pairs of one list; far above any aircraft's

// A loaded block whose 32-bit words are addresses inside it.
class Block {
public:
    Block(const void* data, size_t size) : base_(static_cast<const uint8_t*>(data)), size_(size) {}

    template <class T>
    bool Get(size_t at, T& value) const {
        if (at > size_ || sizeof(T) > size_ - at) return false;
        std::memcpy(&value, base_ + at, sizeof value);
        return true;
    }
    // The offset a word at `at` points to, when it and count x size bytes
    // after it lie inside the block. A null word is fine for a count of 0.
    bool Target(size_t at, int32_t count, size_t size, size_t& offset) const {
        uint32_t word = 0;
        if (!Get(at, word) || count < 0 || count > kMaxCount) return false;
        offset = 0;
        if (count == 0) return true;
        const uintptr_t base = reinterpret_cast<uintptr_t>(base_);
        if (word < base || word - base > size_) return false;
        offset = word - base;
        return size_t(count) * size <= size_ - offset;
    }

private:
    const uint8_t* base_;
    size_t size_;
};

bool ReadEntry(const Block& block, size_t at, StandardLoadoutEntry& out) {
    uint16_t count = 0, type = 0;
    int32_t pairs = 0;
    size_t pairsAt = 0;
    if (!block.Get(at + 4, count) || !block.Get(at + 6, type) || !block.Get(at + 12, pairs) ||
        !block.Target(at + 8, pairs, sizeof(LoadoutPair), pairsAt))
        return false;
    std::vector<LoadoutPair> list(static_cast<size_t>(pairs));
    for (int32_t j = 0; j < pairs; ++j) block.Get(pairsAt + 2 * size_t(j), list[size_t(j)]);
    out = StandardLoadoutEntry(type, count, std::move(list));
    return true;
}

bool ReadComposition(const Block& block, size_t at, StandardLoadout& out) {
    uint8_t weapons = 0, byte = 0;
    uint16_t fuel = 0;
    int32_t entries = 0;
    size_t entriesAt = 0;
    if (!block.Get(at + 4, weapons) || !block.Get(at + 5, byte) || !block.Get(at + 6, fuel) ||
        !block.Get(at + 36, entries) || !block.Target(at + 32, entries, kEntrySize, entriesAt))
        return false;
    std::vector<StandardLoadoutEntry> list(static_cast<size_t>(entries));
    for (int32_t j = 0; j < entries; ++j)
        if (!ReadEntry(block, entriesAt + kEntrySize * size_t(j), list[size_t(j)])) return false;
    if (weapons > entries)
        debug("ERROR: Loadout Composition claims %d weapons, only %d items available!\n", weapons, entries);
    out = StandardLoadout(weapons, std::move(list), fuel, byte);
    return true;
}

}  // namespace

const LoadoutPair* StandardLoadoutEntry::Hardpoint(int j) const {
    if (pairs_.empty()) return nullptr;
    const int n = static_cast<int>(pairs_.size());
    return &pairs_[size_t(((j % n) + n) % n)];
}

StandardLoadout::StandardLoadout(int weaponTypes, std::vector<StandardLoadoutEntry> entries, uint16_t fuel,
                                 uint8_t loadoutByte)
    : entries_(std::move(entries)), fuel_(fuel), byte_(loadoutByte) {
    weaponTypes_ = weaponTypes < 0 ? 0 : weaponTypes > NumEntries() ? NumEntries() : weaponTypes;
}

const LoadoutEntry* StandardLoadout::Entry(int i) const {
    return i >= 0 && i < NumEntries() ? &entries_[size_t(i)] : nullptr;
}

const uint16_t* StandardLoadout::WeaponType(int i) const {
    const LoadoutEntry* entry = Entry(i);
    return entry ? entry->WeaponType() : nullptr;
}

int StandardLoadout::Count(int i) const {
    const LoadoutEntry* entry = Entry(i);
    return entry ? entry->Count() : 0;
}

const LoadoutPair* StandardLoadout::Hardpoint(int i, int j) const {
    const LoadoutEntry* entry = Entry(i);
    return entry ? entry->Hardpoint(j) : nullptr;
}

int StandardLoadout::NumHardpoints(int i) const {
    const LoadoutEntry* entry = Entry(i);
    return entry ? entry->NumHardpoints() : 0;
}

const LoadoutEntry* StandardAircraftLoadouts::Store(int accessor) const {
    return accessor >= 1 && accessor <= kStores ? &stores_[accessor - 1] : nullptr;
}

const Loadout* StandardAircraftLoadouts::Composition(int missionType) const {
    return missionType >= 0 && missionType < kMissionTypes ? &compositions_[missionType] : nullptr;
}

void StandardAircraftLoadouts::SetStore(int accessor, StandardLoadoutEntry entry) {
    if (accessor >= 1 && accessor <= kStores) stores_[accessor - 1] = std::move(entry);
}

void StandardAircraftLoadouts::SetComposition(int missionType, StandardLoadout loadout) {
    if (missionType >= 0 && missionType < kMissionTypes) compositions_[missionType] = std::move(loadout);
}

void LoadoutStandIn::Add(std::unique_ptr<StandardAircraftLoadouts> loadouts) {
    if (loadouts) {
        const int type = loadouts->ObjectType();
        Table()[type] = std::move(loadouts);
    }
}

void LoadoutStandIn::Clear() { Table().clear(); }

const AircraftLoadouts* LoadoutStandIn::Find(int objectType) {
    auto it = Table().find(objectType);
    return it == Table().end() ? nullptr : it->second.get();
}

bool LoadoutStandIn::Read(const void* data, size_t size) {
    const Block block(data, size);
    int32_t count = 0;
    size_t recordsAt = 0;
    LoadoutMap read;
    bool ok = block.Get(kLoadoutsCount, count) && block.Target(kLoadoutsWord, count, kRecordSize, recordsAt);
    for (int32_t k = 0; ok && k < count; ++k) {
        const size_t at = recordsAt + kRecordSize * size_t(k);
        uint16_t type = 0;
        block.Get(at + 4, type);
        auto loadouts = std::make_unique<StandardAircraftLoadouts>(type);
        for (int a = 0; ok && a < AircraftLoadouts::kStores; ++a) {
            StandardLoadoutEntry entry;
            ok = ReadEntry(block, at + kStoreOffsets[a], entry);
            loadouts->SetStore(a + 1, std::move(entry));
        }
        for (int m = 0; ok && m < AircraftLoadouts::kMissionTypes; ++m) {
            StandardLoadout composition;
            ok = ReadComposition(block, at + kCompositionsAt + kCompositionSize * size_t(m), composition);
            loadouts->SetComposition(m, std::move(composition));
        }
        read[type] = std::move(loadouts);  // a later record of a type wins
    }
    if (!ok) {
        debug("ERROR: the loadouts of the campaign tables (resource %d) are malformed; none are used", kTablesId);
        return false;
    }
    for (auto& [type, loadouts] : read) Table()[type] = std::move(loadouts);
    return true;
}
