// Fuzzes the stand-in's reading of the standard loadouts: each input is a
// campaign-table archive, mounted, its resource 60001 read, unmounted.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "campaign/loadout.h"
#include "outside/corekit/corekit.h"
#include "platform/clock.h"
#include "shell/resource.h"

namespace {

void Quiet(const char*, void*) {}

std::string ArchivePath() {
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/vexloadoutfuzz." + std::to_string(getpid()) + ".nob";
}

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
    static const std::string path = [] {
        debug_open("/dev/null", false, 0);
        debug_set_sink(Quiet, nullptr);
        ResInit(timeGetTime, false, 0x4000, 200000);
        return ArchivePath();
    }();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, bytes, size) != ssize_t(size)) abort();
    close(fd);
    if (ResAdd(path.c_str(), 1) != RES_OK) return 0;
    LoadoutStandIn::ReadCampaignTables();
    for (int type = 0; type < 64; ++type)
        if (const AircraftLoadouts* l = LoadoutStandIn::Find(type)) Touch(*l);
    LoadoutStandIn::Clear();
    ResRemove(path.c_str());
    return 0;
}
