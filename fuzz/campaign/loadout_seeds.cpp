// Writes campaign-table archives with standard loadouts made by the writer
// into the fuzz corpus folder given as argument.
#include <cstdio>
#include <string>

#include "shell/nobfile.h"
#include "tools/loadout/loadoutwriter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: loadout_seeds <corpus folder>\n");
        return 2;
    }
    loadouts::TypeLoadouts fighter;
    fighter.type = 1;
    // The count of 2 is matched by two hardpoint pairs, 0 and 8.
    fighter.stores[3] = {20, 2, {{0, 0}, {8, 0}}};
    loadouts::Composition c;
    c.mission = 7;
    c.fuel = 9000;
    // Here too the counts agree with the pairs: four for weapon 20, two for weapon 21. Hardpoint 5
    // is the one pair whose second number is not 0, and hardpoint 3 appears again in the rack
    // list.
    c.weapons = {{20, 4, {{1, 0}, {2, 0}, {6, 0}, {7, 0}}}, {21, 2, {{3, 0}, {5, 1}}}};
    c.racks = {{105, 1, {{3, 0}}}};
    fighter.compositions = {c};
    // Sets nothing but its type, so two.nob has a record without compositions beside a full one.
    loadouts::TypeLoadouts empty;
    empty.type = 2;
    std::string error;
    nob::Archive one(60000), two(60000), none(60000);
    one.Add(ResTypeCode("CTAB"), loadouts::TablesBlob({fighter}));
    two.Add(ResTypeCode("CTAB"), loadouts::TablesBlob({fighter, empty}));
    none.Add(ResTypeCode("CTAB"), loadouts::TablesBlob({}));
    const std::string folder = argv[1];
    // The chain stops at the first archive that fails, so `error` describes that one.
    if (!one.Write(folder + "/one.nob", &error) || !two.Write(folder + "/two.nob", &error) ||
        !none.Write(folder + "/none.nob", &error)) {
        std::fprintf(stderr, "loadout_seeds: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
