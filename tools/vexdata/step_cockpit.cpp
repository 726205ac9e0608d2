// The cockpit archive cockpit.nob: the layouts of the three flight screen
// sizes and the instrument table (tools/cockpit/README.md).
#include <string>

#include "outside/corekit/corekit.h"
#include "tools/cockpit/cockpitwriter.h"
#include "tools/lib/vextools.h"

namespace {

constexpr const char* kFontSource = "fonts/e_font01.txt";

bool BuildCockpit(vextools::Context& context) {
    // The instruments' fonts grow from the flight's own font.
    std::string font;
    if (!vextools::ReadFile(context.SourcePath(kFontSource), font)) return false;
    const std::vector<cockpitwriter::FontEntry> fonts = cockpitwriter::CockpitFonts(font);
    if (fonts.empty()) {
        debug("ERROR: %s is not a usable font source", kFontSource);
        context.output.Fail();
        return false;
    }
    const std::vector<cockpitwriter::Layout> layouts = {cockpitwriter::DefaultLayout(640, 480, fonts),
                                                        cockpitwriter::DefaultLayout(800, 600, fonts),
                                                        cockpitwriter::DefaultLayout(1024, 768, fonts)};
    std::string bytes, error;
    if (!cockpitwriter::BuildArchive(layouts, cockpitwriter::DefaultInstruments()).Build(&bytes, &error)) {
        debug("ERROR: cockpit.nob: %s", error.c_str());
        context.output.Fail();
        return false;
    }
    if (!context.output.Write("cockpit.nob", bytes)) return false;
    // The radio menu's font file.
    for (const cockpitwriter::FontEntry& entry : fonts)
        if (entry.name == "tiny" && !context.output.Write("tiny.fnt", std::string(entry.bytes.begin(), entry.bytes.end())))
            return false;
    // The attitude ball's hemisphere maps.
    for (const bool upper : {true, false}) {
        const std::vector<uint8_t> map = cockpitwriter::BallMap(upper);
        if (!context.output.Write(upper ? "top.sg" : "bot2.sg", std::string(map.begin(), map.end()))) return false;
    }
    return true;
}

vextools::StepRegistrar registrar("cockpit", 235, BuildCockpit);

}  // namespace
