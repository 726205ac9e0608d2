// The pilot roster's files: the pilots' portraits "DATA\PPVEXSIMnn.TGA"
// (tools/uiart) and the data set's second air wing, data/settings/
// airwing02.ini, checked as the settings library reads it.
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/graphics/font.h"
#include "outside/graphics/writers.h"
#include "outside/settings/store.h"
#include "tools/lib/vextools.h"
#include "tools/uiart/page10art.h"

namespace {

// Writes one TGA per pilot portrait, using a font parsed from the source folder, and then the
// second air wing's settings as the settings store gives them back. The step succeeds only if both
// halves do; one portrait that fails to write does not stop the others.
bool WritePortraits(vextools::Context& context) {
    std::string text;
    if (!vextools::ReadFile(context.SourcePath("fonts/e_font01.txt"), text)) return false;
    const Font font = FontFromText(text);
    bool ok = true;
    // A font that parsed to no characters is passed as null, not as an empty font.
    for (const uiart::Portrait& p : uiart::Portraits(font.charCount ? &font : nullptr)) {
        const std::vector<uint8_t> tga = uiart::TgaOf(p.image, uiart::Palette());
        ok &= context.output.Write("DATA/" + p.name + ".TGA",
                                   std::string_view(reinterpret_cast<const char*>(tga.data()), tga.size()));
    }
    return ok;
}

bool WriteSecondAirWing(vextools::Context& context) {
    constexpr const char* kSource = "settings/airwing02.ini";
    std::string text;
    // Claimed so that the plain-file step, which copies unclaimed .ini files, does not also copy
    // this one.
    context.Claim(kSource);
    if (!vextools::ReadFile(context.SourcePath(kSource), text)) return false;
    SettingsStore store;
    store.Parse(text, kSource);
    if (!store.HasSection("AirWing")) {
        debug("ERROR: %s has no [AirWing] section", kSource);
        return false;
    }
    return context.output.Write("airwing02.ini", store.Text());
}

bool BuildRoster(vextools::Context& context) {
    // Held in a variable so that failed portraits do not keep the air wing from being written.
    const bool portraits = WritePortraits(context);
    return WriteSecondAirWing(context) && portraits;
}

vextools::StepRegistrar registrar("roster", 241, BuildRoster);

}  // namespace
