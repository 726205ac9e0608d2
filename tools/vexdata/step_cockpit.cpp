// The cockpit archive cockpit.nob: the layouts of the three flight screen
// sizes and the instrument table (tools/cockpit/README.md).
#include <string>

#include "outside/corekit/corekit.h"
#include "tools/cockpit/cockpitwriter.h"
#include "tools/lib/vextools.h"

namespace {

bool BuildCockpit(vextools::Context& context) {
    const std::vector<cockpitwriter::Layout> layouts = {cockpitwriter::DefaultLayout(640, 480),
                                                        cockpitwriter::DefaultLayout(800, 600),
                                                        cockpitwriter::DefaultLayout(1024, 768)};
    std::string bytes, error;
    if (!cockpitwriter::BuildArchive(layouts, cockpitwriter::DefaultInstruments()).Build(&bytes, &error)) {
        debug("ERROR: cockpit.nob: %s", error.c_str());
        context.output.Fail();
        return false;
    }
    return context.output.Write("cockpit.nob", bytes);
}

vextools::StepRegistrar registrar("cockpit", 235, BuildCockpit);

}  // namespace
