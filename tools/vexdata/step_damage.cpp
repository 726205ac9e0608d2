// The player aircraft's damage table dmgtbl.nob from data/control/dmgtbl.txt
// (format in its comment).
#include <string>

#include "outside/corekit/corekit.h"
#include "tools/damage/dmgwriter.h"
#include "tools/lib/vextools.h"

namespace {

// Registers a step that reads the text source, claims it, parses it into a table and writes that
// table as an archive. A stage runs only if the one before it succeeded. A parse or write error is
// logged and marks the output failed before the step returns false.
constexpr const char* kSource = "control/dmgtbl.txt";

bool BuildDamageTable(vextools::Context& context) {
    std::string text;
    if (!vextools::ReadFile(context.SourcePath(kSource), text)) return false;
    context.Claim(kSource);
    dmgwriter::Table table;
    std::string error;
    if (!dmgwriter::Parse(text, table, &error)) {
        debug("ERROR: %s %s", kSource, error.c_str());
        context.output.Fail();
        return false;
    }
    if (!dmgwriter::TableArchive(table).Write(context.output.Path("dmgtbl.nob"), &error)) {
        debug("ERROR: cannot write dmgtbl.nob: %s", error.c_str());
        context.output.Fail();
        return false;
    }
    return true;
}

vextools::StepRegistrar registrar("damage", 240, BuildDamageTable);

}  // namespace
