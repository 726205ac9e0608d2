// Writes writer-made cockpit archives into the fuzz corpus folder given as
// argument.
#include <cstdio>
#include <string>

#include "tools/cockpit/cockpitwriter.h"

// Writes two archives: a small layout of three panels and two sprites with a hand-made dial, then
// a 640 by 480 default layout with a single instrument.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pit_seeds <corpus folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::string error;
    cockpitwriter::Layout small = cockpitwriter::DefaultLayout(64, 48);
    small.panels.resize(3);
    small.sprites.resize(2);
    cockpitwriter::Placement dial;
    dial.id = 9;
    dial.rect = {1, 2, 30, 40};
    // The quad goes round the corners of rect, from (1, 2) by way of (30, 2).
    dial.quad = {{1, 2}, {30, 2}, {30, 40}, {1, 40}};
    dial.quadFlag = true;
    // Panel 0 exists because of the resize above; the layout's own list gets a copy too.
    small.panels[0].placements.push_back(dial);
    small.placements.push_back(dial);
    if (!cockpitwriter::BuildArchive({small}, cockpitwriter::DefaultInstruments()).Write(folder + "/small.nob", &error) ||
        !cockpitwriter::BuildArchive({cockpitwriter::DefaultLayout(640, 480)}, {{"CreateHUD", 1}})
             .Write(folder + "/cockpit.nob", &error)) {
        std::fprintf(stderr, "pit_seeds: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
