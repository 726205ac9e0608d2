// Writes the tools' user-interface data files into the fuzz corpus folder
// given as argument: each scope's file whole, and its body alone (which the
// fuzz targets seal with a header of their own). Every target gets all four.
#include <cstdio>
#include <string>
#include <vector>

#include "outside/fieldbook/fieldbook.h"
#include "tools/uidata/uitagwriter.h"

namespace {

bool Write(const std::string& path, const std::vector<uint8_t>& bytes, size_t from) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool ok = std::fwrite(bytes.data() + from, 1, bytes.size() - from, out) == bytes.size() - from;
    return std::fclose(out) == 0 && ok;
}

}  // namespace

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
        const std::vector<uint8_t> bytes = uitagwriter::Bytes(f.write);
        if (!Write(folder + "/" + f.name + ".tag", bytes, 0) ||
            !Write(folder + "/" + f.name + ".body", bytes, Fieldbook::kHeaderSize)) {
            std::fprintf(stderr, "uidata_seeds: cannot write into %s\n", folder.c_str());
            return 1;
        }
    }
    return 0;
}
