#include "campaign/loadout.h"

#include <algorithm>
#include <climits>
#include <cstdint>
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

// ---- custom loadouts ---------------------------------------------------------

namespace {
const LoadoutTypes g_neutralTypes;
const LoadoutTypes* g_loadoutTypes = &g_neutralTypes;
constexpr uint8_t kMissileSubcategory = 2, kOtherWeaponSubcategory = 4;
}  // namespace

const LoadoutTypes& LoadoutTypes::Database() { return *g_loadoutTypes; }
void LoadoutTypes::SetDatabase(const LoadoutTypes* types) { g_loadoutTypes = types ? types : &g_neutralTypes; }

const LoadoutPair* CustomLoadoutEntry::Hardpoint(int j) const {
    if (pairs_.empty()) return nullptr;
    const int n = static_cast<int>(pairs_.size());
    return &pairs_[size_t(((j % n) + n) % n)];
}

bool CustomLoadoutEntry::NamesHardpoint(int hardpoint) const {
    for (const LoadoutPair& pair : pairs_)
        if (pair.hardpoint == hardpoint) return true;
    return false;
}

CustomLoadoutComposition::CustomLoadoutComposition(const LoadoutTypes& types) : types_(types) {
    TotalDamageCapacity();
    BuildHardpointTable();
}

CustomLoadoutComposition::~CustomLoadoutComposition() = default;

const LoadoutEntry* CustomLoadoutComposition::Entry(int i) const {
    return i >= 0 && i < NumEntries() ? entries_[size_t(i)].get() : nullptr;
}

const uint16_t* CustomLoadoutComposition::WeaponType(int i) const {
    const LoadoutEntry* entry = Entry(i);
    return entry ? entry->WeaponType() : nullptr;
}

int CustomLoadoutComposition::Count(int i) const {
    const LoadoutEntry* entry = Entry(i);
    return entry ? entry->Count() : 0;
}

const LoadoutPair* CustomLoadoutComposition::Hardpoint(int i, int j) const {
    const LoadoutEntry* entry = Entry(i);
    return entry ? entry->Hardpoint(j) : nullptr;
}

int CustomLoadoutComposition::NumHardpoints(int i) const {
    const LoadoutEntry* entry = Entry(i);
    return entry ? entry->NumHardpoints() : 0;
}

CustomLoadoutEntry& CustomLoadoutComposition::AppendEntry(uint16_t type, int count) {
    entries_.push_back(std::make_unique<CustomLoadoutEntry>(type, static_cast<uint16_t>(count)));
    return *entries_.back();
}

void CustomLoadoutComposition::DeleteEntries() {
    entries_.clear();
    weaponTypes_ = 0;
}

void CustomLoadoutComposition::TotalDamageCapacity() {
    if (damage_ != 0) return;  // a loaded capacity stands
    int64_t sum = 0;
    bool capped = false;
    for (int i = 0; i < weaponTypes_; ++i) {
        const int type = *WeaponType(i);
        int shift = std::max(types_.DamageScale(type, 0), types_.DamageScale(type, 1));
        if (shift > kMaxDamageShift) {
            shift = kMaxDamageShift;
            capped = true;
        }
        sum += int64_t{Count(i)} * (int64_t{types_.DamageValue(type)} << shift);
        if (sum > INT32_MAX) {
            sum = INT32_MAX;
            capped = true;
        }
    }
    if (capped) debug("WARNING: Loadout damage capacity held at %lld: a damage shift or the sum is too large\n",
                      static_cast<long long>(sum));
    damage_ = static_cast<int32_t>(sum);
}

void CustomLoadoutComposition::BuildHardpointTable() {
    hardpoints_.clear();
    auto at = [this](int h) -> uint16_t& {
        if (size_t(h) >= hardpoints_.size()) hardpoints_.resize(size_t(h) + 1, 0);
        return hardpoints_[size_t(h)];
    };
    for (int i = 0; i < weaponTypes_; ++i)
        for (int j = 0; j < NumHardpoints(i); ++j) {
            const LoadoutPair* pair = Hardpoint(i, j);
            at(pair->hardpoint) = pair->position != 0 ? kOnRack : *WeaponType(i);
        }
    for (int i = weaponTypes_; i < NumEntries(); ++i)
        for (int j = 0; j < NumHardpoints(i); ++j) {
            const LoadoutPair* pair = Hardpoint(i, j);
            if (pair->position == 0) at(pair->hardpoint) = *WeaponType(i);
        }
}

void CustomLoadoutComposition::WeaponRanges() {
    ranges_[0] = ranges_[1] = ranges_[2] = 0;
    for (int i = 0; i < weaponTypes_; ++i) {
        const int type = *WeaponType(i);
        if (!types_.IsWeapon(type)) continue;
        const int sub = types_.SubCategory(type);
        if (sub == kMissileSubcategory) ranges_[1] = std::max(ranges_[1], int32_t{types_.Range(type)});
        if (sub == kOtherWeaponSubcategory) ranges_[2] = std::max(ranges_[2], int32_t{types_.Range(type)});
    }
    ranges_[0] = std::max(ranges_[1], ranges_[2]);
}

void CustomLoadoutComposition::CopyFrom(const Loadout& source, LoadoutStock& stock) {
    ReleaseEntries(stock);
    fuel_ = static_cast<uint16_t>(source.Fuel());
    auto copyPairs = [&source](int i, CustomLoadoutEntry& entry) {
        for (int j = 0; j < source.NumHardpoints(i); ++j) {
            const LoadoutPair* pair = source.Hardpoint(i, j);
            entry.AddPair(pair->hardpoint, pair->position);
        }
    };
    for (int i = 0; i < source.NumWeaponTypes(); ++i) {
        const uint16_t taken = stock.TakeObject(*source.WeaponType(i), source.Count(i));
        if (taken == LoadoutStock::kNone) continue;
        copyPairs(i, AppendEntry(taken, source.Count(i)));
    }
    weaponTypes_ = NumEntries();
    for (int i = source.NumWeaponTypes(); i < source.NumEntries(); ++i)
        copyPairs(i, AppendEntry(*source.WeaponType(i), source.Count(i)));
    BuildHardpointTable();
    WeaponRanges();
}

void CustomLoadoutComposition::ReleaseEntries(LoadoutStock& stock) {
    for (int i = 0; i < weaponTypes_; ++i) stock.Recover(*WeaponType(i), Count(i));
    DeleteEntries();
}
