// Writes briefing records into the fuzz corpus folder given as argument:
// one without a selection, one with a selected mission and its saved copy.
#include <cstdio>
#include <string>

#include "fuzz/support/tagfile.h"
#include "outside/fieldbook/fieldbook.h"
#include "tests/campaign/briefside.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: briefing_seeds <corpus folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (int n = 0; n < 2; ++n) {
        brieftest::Side side;
        side.AddMission({0, 1, 2, 3});
        side.AddMission({0, 1, 3});
        side.baseId = 9;
        Briefing briefing;
        briefing.SetSide(&side);
        if (n == 1) briefing.SelectPlayerMission(1, 2);
        Fieldbook file;
        file.OpenForWrite();
        briefing.SaveWithinScope(file);
        if (!vexfuzz::WriteTagSeeds(folder + "/briefing" + std::to_string(n), file.Bytes())) return 1;
    }
    return 0;
}
