// Writes writer-made render archives into the fuzz corpus folder given as
// argument.
#include <cstdio>
#include <string>

#include "tools/render/renderwriter.h"
#include "tools/terrain/terrworld.h"

// Writes one archive from the world palette and one from an empty first argument with two short
// number lists.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_seeds <corpus folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::string error;
    // A failed first write skips the second, so error is printed before anything can replace it.
    if (!renderwriter::BuildArchive(terrwriter::WorldPalette()).Write(folder + "/render.nob", &error) ||
        !renderwriter::BuildArchive({}, {{3, 6}, {9, 0, 1}}).Write(folder + "/orders.nob", &error)) {
        std::fprintf(stderr, "render_seeds: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
