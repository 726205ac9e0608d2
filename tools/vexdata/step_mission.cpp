// The test mission: data/campaign/mission.txt (format in
// data/campaign/README.md), read with the campaign's reader so that a line
// it cannot read fails the data set, then written as it stands.
#include <string>

#include "campaign/testmission.h"
#include "outside/corekit/corekit.h"
#include "tools/lib/vextools.h"

namespace {

bool BuildMission(vextools::Context& context) {
    const std::string path = context.SourcePath("campaign/mission.txt");
    context.Claim("campaign/mission.txt");
    std::string text;
    if (!vextools::ReadFile(path, text)) return false;
    if (!ReadMissionSource(text, path.c_str())) return false;
    return context.output.Write(kTestMissionFile, text);
}

vextools::StepRegistrar registrar("mission", 250, BuildMission);

}  // namespace
