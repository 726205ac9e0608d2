// The front end's proportional fonts (tools/uiart/uifonts.h), one file per
// face and height.
#include <string>

#include "outside/corekit/corekit.h"
#include "tools/lib/vextools.h"
#include "tools/uiart/uifonts.h"

namespace {

// Reads three source texts and hands them together to the font builder, so one unreadable text
// stops the step before any font is made. An empty result counts as a failure, and the first write
// that fails leaves the remaining fonts unwritten.
constexpr const char* kTable = "fonts/uifonts.txt";
constexpr const char* kStrokes = "fonts/strokes.txt";
constexpr const char* kCells = "fonts/e_font01.txt";

bool BuildUIFonts(vextools::Context& context) {
    std::string table, strokes, cells;
    if (!vextools::ReadFile(context.SourcePath(kTable), table) ||
        !vextools::ReadFile(context.SourcePath(kStrokes), strokes) ||
        !vextools::ReadFile(context.SourcePath(kCells), cells))
        return false;
    context.Claim(kTable);
    context.Claim(kStrokes);
    const std::vector<uifonts::FontFile> files = uifonts::Build(table, strokes, cells);
    if (files.empty()) {
        context.output.Fail();
        return false;
    }
    // Building the string from two iterators keeps zero bytes in the font data.
    for (const uifonts::FontFile& f : files)
        if (!context.output.Write(f.name, std::string(f.bytes.begin(), f.bytes.end()))) return false;
    debug("uifonts: %zu fonts", files.size());
    return true;
}

vextools::StepRegistrar registrar("uifonts", 221, BuildUIFonts);

}  // namespace
