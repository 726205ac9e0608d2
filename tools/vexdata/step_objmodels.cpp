// The object models, objmodels.nob (models from id 62001, then their
// materials and geometry blocks), and the model lists, modellst.nob (ids
// 61001-61051), from models/catalogue.txt (tools/model/README.md).
#include <string>

#include "outside/corekit/corekit.h"
#include "tools/lib/vextools.h"
#include "tools/model/modelwriter.h"
#include "tools/nob/nobwriter.h"

namespace {

// Parses the model catalogue and turns it into two archives, which are filled together and then
// written one after the other. Both are complete in memory before the first write, so a catalogue
// that fails to parse or build leaves neither file written, while a failed first write stops the
// step before the second.
constexpr int32_t kObjectModelsBase = 62000;
constexpr const char* kCatalogue = "models/catalogue.txt";

bool BuildObjectModels(vextools::Context& context) {
    std::string text, error;
    if (!vextools::ReadFile(context.SourcePath(kCatalogue), text)) return false;
    context.Claim(kCatalogue);
    modelwriter::Catalogue catalogue;
    nob::Archive models(kObjectModelsBase), lists(modelwriter::kListBase);
    // The || skips BuildArchives when parsing fails, so it is not given a half-read catalogue;
    // both report through the same error text.
    if (!modelwriter::ParseCatalogue(text, catalogue, &error) ||
        !modelwriter::BuildArchives(catalogue, models, lists, &error)) {
        debug("ERROR: %s: %s", kCatalogue, error.c_str());
        context.output.Fail();
        return false;
    }
    for (auto [archive, name] : {std::pair{&models, "objmodels.nob"}, std::pair{&lists, "modellst.nob"}}) {
        if (!archive->Write(context.output.Path(name), &error)) {
            debug("ERROR: %s: %s", name, error.c_str());
            context.output.Fail();
            return false;
        }
    }
    return true;
}

vextools::StepRegistrar registrar("objmodels", 236, BuildObjectModels);

}  // namespace
