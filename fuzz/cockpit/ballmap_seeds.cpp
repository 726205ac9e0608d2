// Writes the data set's two hemisphere maps and a short one as seeds.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/cockpit/cockpitwriter.h"

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    std::vector<uint8_t> shortMap = cockpitwriter::BallMap(true);
    shortMap.resize(100);
    const std::vector<std::vector<uint8_t>> seeds = {cockpitwriter::BallMap(true), cockpitwriter::BallMap(false), shortMap};
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = folder + "/seed" + std::to_string(i);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 1;
        std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
        std::fclose(f);
    }
    return 0;
}
