// The data set's flight world (data/terrain/flight.txt) written into a test's
// folder the way the terrain tool writes it, for tests that draw the terrain.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"
#include "tools/terrain/terrworld.h"

namespace flightworld {

struct World {
    int columns = 0;
    std::vector<uint8_t> palette;  // 256 RGB-and-flags entries
};

// Writes the world's files into dir; false (and why) if its source does not
// parse.
inline bool Write(const vextest::TempDir& dir, World& world, std::string& error) {
    std::ifstream in(vextest::SourceDir() + "/data/terrain/flight.txt");
    std::stringstream text;
    text << in.rdbuf();
    terrwriter::WorldSpec spec;
    if (!terrwriter::ParseWorld(text.str(), spec, error)) return false;
    for (const terrwriter::WorldFile& f : terrwriter::BuildWorld(spec))
        vextest::WriteFile(dir.file(f.name), std::string(f.bytes.begin(), f.bytes.end()));
    world.columns = spec.columns;
    for (const terrwriter::Colour& c : terrwriter::WorldPalette())
        world.palette.insert(world.palette.end(), {c.r, c.g, c.b, c.flags});
    return true;
}

}  // namespace flightworld
