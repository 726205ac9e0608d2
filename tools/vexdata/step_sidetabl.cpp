// The step "sidetabl": the Red and Blue side tables of the default theatre
// (resources 60101 and 60103 of sidetabl.nob) from data/campaign/red.txt
// and blue.txt (format in their comments).
#include <string>

#include "outside/corekit/corekit.h"
#include "shell/nobfile.h"
#include "tools/campaign/sidetablwriter.h"
#include "tools/lib/vextools.h"
#include "tools/vexdata/archive.h"

namespace {

constexpr const char* kSources[] = {"campaign/red.txt", "campaign/blue.txt"};

bool BuildSideTables(vextools::Context& context) {
    nob::Archive archive(60100);
    for (const char* source : kSources) {
        std::string text, error;
        if (!vextools::ReadFile(context.SourcePath(source), text)) {
            debug("ERROR: %s cannot be read", source);
            context.output.Fail();
            return false;
        }
        context.Claim(source);
        sidetablwriter::Table table;
        if (!sidetablwriter::Parse(text, table, &error)) {
            debug("ERROR: %s %s", source, error.c_str());
            context.output.Fail();
            return false;
        }
        archive.Add(ResTypeCode("SIDE"), sidetablwriter::Write(table));
    }
    return vexdata::WriteArchive(context, archive, "sidetabl.nob");
}

vextools::StepRegistrar registrar("sidetabl", 245, BuildSideTables);

}  // namespace
