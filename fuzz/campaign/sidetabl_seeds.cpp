// Writes side-table archives made by the data set's writer into the fuzz
// corpus folder given as argument: the data set's Red and Blue tables.
#include <cstdio>
#include <string>
#include <vector>

#include "shell/nobfile.h"
#include "tools/campaign/sidetablwriter.h"
#include "tools/lib/vextools.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sidetabl_seeds <corpus folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    int n = 0;
    for (const char* source : {"red.txt", "blue.txt"}) {
        std::string text, error;
        sidetablwriter::Table table;
        if (!vextools::ReadFile(std::string(VEX_SOURCE_DIR) + "/data/campaign/" + source, text) ||
            !sidetablwriter::Parse(text, table, &error)) {
            std::fprintf(stderr, "sidetabl_seeds: %s: %s\n", source, error.c_str());
            return 1;
        }
        // The Blue seed carries default loadouts of its own.
        if (n == 1) {
            std::vector<uint8_t> composition(sidetable::kCompositionBytes, 0), entry(sidetable::kEntryBytes, 0);
            composition[4] = 1;
            entry[0] = 30;
            table.compositions = {composition};
            table.entries = {entry};
        }
        nob::Archive archive(60100);
        archive.Add(ResTypeCode("SIDE"), sidetablwriter::Write(table));
        if (!archive.Write(folder + "/side" + std::to_string(n++) + ".nob", &error)) {
            std::fprintf(stderr, "sidetabl_seeds: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
