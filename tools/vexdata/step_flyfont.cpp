// The progress font of the flight start-up, E_FONT01.FNT, from its readable
// source data/fonts/e_font01.txt (format in outside/graphics/README.md).
#include <string>

#include "outside/corekit/corekit.h"
#include "outside/graphics/writers.h"
#include "tools/lib/vextools.h"

namespace {

constexpr const char* kSource = "fonts/e_font01.txt";

bool BuildFlightFont(vextools::Context& context) {
    std::string text;
    if (!vextools::ReadFile(context.SourcePath(kSource), text)) return false;
    context.Claim(kSource);
    const Font font = FontFromText(text);
    if (font.charCount == 0) {
        debug("ERROR: %s is not a usable font source", kSource);
        context.output.Fail();
        return false;
    }
    const std::vector<uint8_t> bytes = WriteFontFile(font);
    return context.output.Write("E_FONT01.FNT", std::string(bytes.begin(), bytes.end()));
}

vextools::StepRegistrar registrar("flyfont", 220, BuildFlightFont);

}  // namespace
