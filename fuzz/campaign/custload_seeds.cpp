// Writes custom loadout records into the fuzz corpus folder given as
// argument: an empty composition and one of two weapon entries and a rack.
#include <cstdio>
#include <string>

#include "campaign/loadout.h"
#include "fuzz/support/tagfile.h"
#include "outside/fieldbook/fieldbook.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: custload_seeds <corpus folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (int n = 0; n < 2; ++n) {
        CustomLoadoutComposition loadout;
        if (n == 1) {
            CustomLoadoutEntry& missiles = loadout.AppendEntry(20, 4);
            for (int h : {1, 2, 6, 7}) missiles.AddPair(h, 0);
            loadout.AppendEntry(26, 3).AddPair(3, 2);
            loadout.AppendEntry(105, 1).AddPair(3, 0);
            loadout.SetNumWeaponTypes(2);
            loadout.SetFuel(9000);
            loadout.BuildHardpointTable();
            loadout.SetDamageCapacity(500);
        }
        Fieldbook file;
        file.OpenForWrite();
        loadout.SaveWithinScope(file);
        if (!vexfuzz::WriteTagSeeds(folder + "/custload" + std::to_string(n), file.Bytes())) return 1;
    }
    return 0;
}
