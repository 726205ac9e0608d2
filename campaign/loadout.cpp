#include "campaign/loadout.h"

#include <map>

namespace {

std::map<int, std::unique_ptr<StandardAircraftLoadouts>>& Table() {
    static auto* table = new std::map<int, std::unique_ptr<StandardAircraftLoadouts>>;
    return *table;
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
