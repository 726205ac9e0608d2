// Fuzzes the standard loadouts built in place: each input is a
// campaign-table archive, mounted, the loadout lists of its resource 60001
// built in place, read, given back, unmounted.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "campaign/loadout.h"
#include "fuzz/support/resstart.h"
#include "fuzz/support/scratch.h"
#include "outside/corekit/corekit.h"
#include "shell/resource.h"

namespace {

// Reads everything the loadouts hold.
volatile unsigned sink;
void Touch(const Loadout& c) {
    unsigned sum = 0;
    // The weapon type is read once per hardpoint, so an entry with four hardpoints adds its type
    // four times and one with none never has its type read here.
    for (int i = 0; i < c.NumEntries(); ++i)
        for (int j = 0; j < c.NumHardpoints(i); ++j) sum += c.Hardpoint(i, j)->hardpoint + *c.WeaponType(i);
    sum += c.NumWeaponTypes() + c.NumRackEntries() + c.Fuel() + c.LoadoutByte() + c.HardpointTableSize();
    sum += unsigned(c.LongestRange() + c.DamageCapacity());
    sink = sum;
}
void Touch(const AircraftLoadouts& l) {
    unsigned sum = l.ObjectType();
    // Stores are numbered from 1 up to and including kStores, and one without an entry gives null;
    // mission types below count from 0.
    for (int a = 1; a <= AircraftLoadouts::kStores; ++a)
        if (const LoadoutEntry* e = l.Store(a)) sum += *e->WeaponType() + e->Count() + e->NumHardpoints();
    for (int m = 0; m < AircraftLoadouts::kMissionTypes; ++m) Touch(*l.Composition(m));
    sink = sum;
}

// The list whose pointer word is at `at`, its count in the next word.
void* ListAt(const uint8_t* block, size_t at, int32_t& count) {
    // Both words are copied out with memcpy, so `at` needs no particular alignment. The pointer
    // word has 32 bits and is zero-extended through uintptr_t, so it can only name an address
    // below 4 GB.
    uint32_t word = 0;
    std::memcpy(&word, block + at, 4);
    std::memcpy(&count, block + at + 4, 4);
    return reinterpret_cast<void*>(uintptr_t{word});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (!vexfuzz::StartResources()) return 0;
    const std::string path = vexfuzz::WriteScratch("loadout.nob", std::string_view(reinterpret_cast<const char*>(bytes), size));
    if (ResAdd(path.c_str(), 1) != RES_OK) return 0;
    const int32_t blockSize = ResSize(60001);
    // Too small a block is never loaded. The two list headers read below, at 16 and 24, take eight
    // bytes each and so end at byte 32, within the 40 required here.
    auto* block = static_cast<uint8_t*>(blockSize >= 40 ? ResLoad(60001) : nullptr);
    if (block) {
        const size_t n = size_t(blockSize);
        int32_t aircraft = 0, entries = 0;
        auto* records = static_cast<uint8_t*>(ListAt(block, 16, aircraft));
        auto* typed = static_cast<uint8_t*>(ListAt(block, 24, entries));
        LoadoutBlock built(block, n);
        // A list the builder refuses gets a count of 0, so the loops after Build never walk
        // records that were not accepted. The other list is still built and read.
        if (!built.AddAircraft(records, aircraft, "aircraft loadouts")) aircraft = 0;
        if (!built.AddTyped(typed, entries, "type loadouts")) entries = 0;
        built.Build(LoadoutTypes::Database());
        // Records lie kRecordSize bytes apart, so the byte pointer is advanced before the cast:
        // record 2 starts 2 * kRecordSize bytes after the first. An index on the cast pointer
        // would step by the C++ type's size instead.
        for (int32_t i = 0; i < aircraft; ++i)
            Touch(*reinterpret_cast<const AircraftLoadouts*>(records + AircraftLoadouts::kRecordSize * size_t(i)));
        for (int32_t i = 0; i < entries; ++i)
            Touch(*reinterpret_cast<const TypeLoadoutRecord*>(typed + TypeLoadoutRecord::kRecordSize * size_t(i))->Composition());
        // The loadouts live inside the block, so they must be destroyed while it is still loaded;
        // ResFree comes after.
        built.Destroy();
        ResFree(block);
    }
    ResRemove(path.c_str());
    return 0;
}
