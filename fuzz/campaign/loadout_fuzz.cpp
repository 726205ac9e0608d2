// Fuzzes the stand-in's reading of the standard loadouts: each input is a
// campaign-table archive, mounted, its resource 60001 read, unmounted.
#include <cstdint>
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
void Touch(const AircraftLoadouts& l) {
    unsigned sum = l.ObjectType();
    for (int a = 1; a <= AircraftLoadouts::kStores; ++a)
        if (const LoadoutEntry* e = l.Store(a)) sum += *e->WeaponType() + e->Count() + e->NumHardpoints();
    for (int m = 0; m < AircraftLoadouts::kMissionTypes; ++m) {
        const Loadout* c = l.Composition(m);
        for (int i = 0; i < c->NumEntries(); ++i)
            for (int j = 0; j < c->NumHardpoints(i); ++j) sum += c->Hardpoint(i, j)->hardpoint;
        sum += c->NumWeaponTypes() + c->NumRackEntries() + c->Fuel() + c->LoadoutByte();
    }
    sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (!vexfuzz::StartResources()) return 0;
    const std::string path = vexfuzz::WriteScratch("loadout.nob", std::string_view(reinterpret_cast<const char*>(bytes), size));
    if (ResAdd(path.c_str(), 1) != RES_OK) return 0;
    LoadoutStandIn::ReadCampaignTables();
    for (int type = 0; type < 64; ++type)
        if (const AircraftLoadouts* l = LoadoutStandIn::Find(type)) Touch(*l);
    LoadoutStandIn::Clear();
    ResRemove(path.c_str());
    return 0;
}
