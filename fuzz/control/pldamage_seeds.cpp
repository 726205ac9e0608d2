// Writes writer-made damage tables into the fuzz corpus folder given as
// argument: even shares, a table whose last systems own no rolls, and one
// with every maximum 0.
#include <cstdio>
#include <string>

#include "tools/damage/dmgwriter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pldamage_seeds <corpus folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    dmgwriter::Table even;
    for (auto& system : even) system = {8, {2.5, 2.5, 2.5}};
    dmgwriter::Table front;
    for (int i = 0; i < 4; ++i) front[i] = {3, {25, 25, 25}};
    dmgwriter::Table none = even;
    for (auto& system : none) system.maximum = 0;
    const std::pair<const char*, const dmgwriter::Table*> seeds[] = {
        {"even.nob", &even}, {"front.nob", &front}, {"none.nob", &none}};
    for (const auto& [name, table] : seeds) {
        std::string error;
        if (!dmgwriter::TableArchive(*table).Write(folder + "/" + name, &error)) {
            std::fprintf(stderr, "pldamage_seeds: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
