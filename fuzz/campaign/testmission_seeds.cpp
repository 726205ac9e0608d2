// Writes the seeds of testmission_fuzz into the corpus folder: a mission
// with a line of every kind, and a battle group.
#include <cstdio>
#include <string>

namespace {

const char* kSeeds[] = {
    "theatre 4096 40 40\nsquadron 1 1 1\nbase 1 1 0 20000 20000 0 \"Field\"\n"
    "flight 1 1 2 7 2 0 squadron 1 flags 4\npilot 0 park 0x800001\npilot 1\n"
    "waypoint 0 20000 20000 3000 200\nwaypoint 6 23000 20000 3000 0 radar 2 reaction 20000 opposition 1\nwaypoint 3 3000 3000 2000 250 legion 1\n"
    "legion 2 1 1 3000 3000 0 90 \"Battery\" mission 4 radar 3 types 30 30\n"
    "cluster 2 1 \"Markers\"\nobject 53 3500 3600 0 0 damage 10\nnode 4 group 2 1\n",
    "flight 2 1 1 7 3 5 type 2\npilot 9\nwaypoint 8 0 0 0 150\n",
    "battlegroup 1 1 1 30000 12000 0 0 4 2 \"Group\" value 3\nship 40\nship 41 damage 100\n",
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    int n = 0;
    for (const char* seed : kSeeds) {
        const std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++) + ".txt";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 1;
        std::fputs(seed, f);
        std::fclose(f);
    }
    return 0;
}
