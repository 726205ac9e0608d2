// The default terrain world in terrain/, from its readable source
// data/terrain/world.txt (format in tools/terrain/README.md).
#include <filesystem>
#include <string>

#include "outside/corekit/corekit.h"
#include "tools/lib/vextools.h"
#include "tools/terrain/terrworld.h"

namespace {

constexpr const char* kSource = "terrain/world.txt";

bool BuildTerrain(vextools::Context& context) {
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
    std::filesystem::create_directories(context.output.Path("terrain"), ec);
    for (const terrwriter::WorldFile& file : terrwriter::BuildWorld(spec))
        if (!context.output.Write("terrain/" + file.name, std::string(file.bytes.begin(), file.bytes.end()))) return false;
    return true;
}

vextools::StepRegistrar registrar("terrain", 230, BuildTerrain);

}  // namespace
