// Writes campaign-table archives made by the data set's writers into the
// fuzz corpus folder given as argument: the data set's own tables, and
// tables with lists of every kind.
#include <cstdio>
#include <string>

#include "shell/nobfile.h"
#include "tools/campaign/camptablwriter.h"
#include "tools/lib/vextools.h"
#include "tools/loadout/loadoutwriter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: camptabl_seeds <corpus folder>\n");
        return 2;
    }
    std::string text, error;
    camptabl::Tables data;
    if (!vextools::ReadFile(std::string(VEX_SOURCE_DIR) + "/data/campaign/tables.txt", text) ||
        !camptabl::Parse(text, data, &error)) {
        std::fprintf(stderr, "camptabl_seeds: the data set's tables: %s\n", error.c_str());
        return 1;
    }
    camptabl::Tables lists;
    lists.missions[3].targetKinds = {1, 2, 3};
    lists.baseRatings = {{1, {1, 2, 3, 4, 5, 6}}, {1, {9, 9, 9, 9, 9, 9}}};
    lists.defenceRatings = {{30, {0, 0, 0, 100, 0, 0}}};
    lists.flightNames = {9200, 9201};
    const std::string folder = argv[1];
    int n = 0;
    for (const camptabl::Tables* tables : {&data, &lists}) {
        nob::Blob blob = loadouts::TablesBlob({});
        camptabl::Write(blob, *tables);
        nob::Archive archive(60000);
        archive.Add(ResTypeCode("CTAB"), blob);
        if (!archive.Write(folder + "/tables" + std::to_string(n++) + ".nob", &error)) {
            std::fprintf(stderr, "camptabl_seeds: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
