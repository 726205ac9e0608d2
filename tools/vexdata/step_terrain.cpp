// The default terrain world in terrain/, from its readable source
// data/terrain/world.txt, and the flight's terrain in flightterrain/, from
// data/terrain/flight.txt (format in tools/terrain/README.md).
#include <filesystem>
#include <string>

#include "outside/corekit/corekit.h"
#include "tools/lib/vextools.h"
#include "tools/terrain/terrworld.h"

namespace {

bool BuildWorld(vextools::Context& context, const char* kSource, const std::string& folder) {
    std::string text;
    if (!vextools::ReadFile(context.SourcePath(kSource), text)) return false;
    context.Claim(kSource);
    terrwriter::WorldSpec spec;
    std::string error;
    if (!terrwriter::ParseWorld(text, spec, error)) {
        debug("ERROR: %s: %s", kSource, error.c_str());
        context.output.Fail();
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(context.output.Path(folder), ec);
    for (const terrwriter::WorldFile& file : terrwriter::BuildWorld(spec))
        if (!context.output.Write(folder + "/" + file.name, std::string(file.bytes.begin(), file.bytes.end()))) return false;
    return true;
}

bool BuildTerrain(vextools::Context& context) {
    return BuildWorld(context, "terrain/world.txt", "terrain") &&
           BuildWorld(context, "terrain/flight.txt", "flightterrain");
}

vextools::StepRegistrar registrar("terrain", 230, BuildTerrain);

}  // namespace
