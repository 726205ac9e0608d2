// Writes the tools' user-interface data files into the fuzz corpus folder
// given as argument: each scope's file whole, and its body alone (which the
// fuzz targets seal with a header of their own). Every target gets all four.
#include <cstdio>
#include <string>

#include "fuzz/support/tagfile.h"
#include "outside/fieldbook/fieldbook.h"
#include "tools/uidata/uitagwriter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: uidata_seeds <corpus folder>\n");
        return 2;
    }
    const struct {
        const char* name;
        void (*write)(Fieldbook&);
    } files[] = {{"common", uitagwriter::WriteCommon},
                 {"briefing", uitagwriter::WriteBriefing},
                 {"campaign", uitagwriter::WriteCampaignBriefing},
                 {"debriefing", uitagwriter::WriteDebriefing}};
    const std::string folder = argv[1];
    for (const auto& f : files) {
        if (!vexfuzz::WriteTagSeeds(folder + "/" + f.name, uitagwriter::Bytes(f.write))) {
            std::fprintf(stderr, "uidata_seeds: cannot write into %s\n", folder.c_str());
            return 1;
        }
    }
    return 0;
}
