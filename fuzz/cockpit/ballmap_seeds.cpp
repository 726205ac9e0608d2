// Writes the data set's two hemisphere maps and a short one as seeds.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/support/seeds.h"
#include "tools/cockpit/cockpitwriter.h"

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    std::vector<uint8_t> shortMap = cockpitwriter::BallMap(true);
    shortMap.resize(100);
    const std::vector<std::vector<uint8_t>> seeds = {cockpitwriter::BallMap(true), cockpitwriter::BallMap(false), shortMap};
    return fuzzseeds::Write(folder, seeds);
}
