// The render archive render.nob: render orders, flight palette and tables
// (tools/render/README.md).
#include <string>

#include "outside/corekit/corekit.h"
#include "tools/lib/vextools.h"
#include "tools/render/renderwriter.h"
#include "tools/terrain/terrworld.h"

namespace {

// Builds the render archive in memory from the terrain writer's world palette, then hands the
// bytes over in one write. A failed build is logged and marks the output failed, with nothing
// written.
bool BuildRender(vextools::Context& context) {
    std::string bytes, error;
    if (!renderwriter::BuildArchive(terrwriter::WorldPalette()).Build(&bytes, &error)) {
        debug("ERROR: render.nob: %s", error.c_str());
        context.output.Fail();
        return false;
    }
    return context.output.Write("render.nob", bytes);
}

vextools::StepRegistrar registrar("render", 235, BuildRender);

}  // namespace
