// Writes the geometry writer's blocks of the data-set models into the
// corpus folder given as argument.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/geom/geomwriter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: model_seeds <corpus folder>\n");
        return 2;
    }
    int n = 0;
    // The seeds are numbered in list order: cube gives seed0, ship seed1 and sprite seed2. The
    // first failure ends the run with status 1 and leaves the seeds already written.
    for (const char* name : {"cube", "ship", "sprite"}) {
        std::ifstream in(std::string(VEX_SOURCE_DIR) + "/data/models/" + name + ".txt");
        std::stringstream text;
        text << in.rdbuf();
        geom::ModelDesc model;
        std::string error;
        if (!geom::ParseModel(text.str(), model, &error)) {
            std::fprintf(stderr, "%s: %s\n", name, error.c_str());
            return 1;
        }
        std::string block = geom::WriteBlock(model);
        // Binary mode keeps the block's bytes as they are, with no newline translation on
        // platforms that do it.
        std::ofstream out(std::string(argv[1]) + "/seed" + std::to_string(n++), std::ios::binary);
        out.write(block.data(), std::streamsize(block.size()));
        if (!out) return 1;
    }
    return 0;
}
