// The engine's data-set models, engmodels.nob: one "GEOM" resource per
// source in data/models/ (format in tools/geom/README.md), in the order
// below, so the resource ids stay put.
#include <string>

#include "outside/corekit/corekit.h"
#include "shell/nobfile.h"
#include "tools/geom/geomwriter.h"
#include "tools/lib/vextools.h"
#include "tools/nob/nobwriter.h"

namespace {

constexpr int32_t kModelsBase = 20000;
constexpr const char* kSources[] = {"models/cube.txt", "models/ship.txt", "models/sprite.txt"};

bool BuildModels(vextools::Context& context) {
    nob::Archive archive(kModelsBase);
    for (const char* source : kSources) {
        std::string text, error;
        if (!vextools::ReadFile(context.SourcePath(source), text)) return false;
        context.Claim(source);
        geom::ModelDesc model;
        if (!geom::ParseModel(text, model, &error)) {
            debug("ERROR: %s: %s", source, error.c_str());
            context.output.Fail();
            return false;
        }
        archive.Add(ResTypeCode("GEOM"), geom::GeometryResource(model));
    }
    std::string error;
    if (!archive.Write(context.output.Path("engmodels.nob"), &error)) {
        debug("ERROR: engmodels.nob: %s", error.c_str());
        context.output.Fail();
        return false;
    }
    return true;
}

vextools::StepRegistrar registrar("models", 235, BuildModels);

}  // namespace
