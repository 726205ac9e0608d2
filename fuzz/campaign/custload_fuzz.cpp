// Fuzzes custom loadouts in tagged files: each input is a file of "Custom
// Loadout Composition" records, each loaded into a composition, read
// through, its table rebuilt and saved again.
#include <cstdint>

#include "campaign/loadout.h"
#include "fuzz/support/tagfile.h"
#include "outside/fieldbook/fieldbook.h"

namespace {

volatile unsigned sink;

void Load(Fieldbook& file) {
    while (file.AtRecord()) {
        CustomLoadoutComposition loadout;
        if (!loadout.LoadWithinScope(file)) break;
        unsigned sum = 0;
        for (int i = 0; i < loadout.NumEntries(); ++i)
            for (int j = 0; j < loadout.NumHardpoints(i); ++j) sum += loadout.Hardpoint(i, j)->hardpoint;
        sum += loadout.NumWeaponTypes() + loadout.NumRackEntries() + unsigned(loadout.DamageCapacity());
        for (uint16_t type : loadout.HardpointTable()) sum += type;
        loadout.BuildHardpointTable();
        loadout.WeaponRanges();
        sink = sum;
        Fieldbook out;
        out.OpenForWrite();
        loadout.SaveWithinScope(out);
        (void)out.Bytes();
    }
    file.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vexfuzz::TryTagFile(data, size, Load);
    return 0;
}
