// The training missions: data/training/train00.ini to train07.ini, one
// mission file each as the settings library reads it, checked and written
// to the top of the data set, where the training screen's missions are
// looked up by name.
#include <cstdio>
#include <string>

#include "outside/corekit/corekit.h"
#include "outside/settings/store.h"
#include "tools/lib/vextools.h"

namespace {

constexpr int kTrainingMissions = 8;

bool BuildTraining(vextools::Context& context) {
    bool ok = true;
    for (int i = 0; i < kTrainingMissions; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "train%02d.ini", i);
        const std::string relative = std::string("training/") + name;
        context.Claim(relative);
        const std::string path = context.SourcePath(relative);
        std::string text;
        if (!vextools::ReadFile(path, text)) {
            ok = false;
            continue;
        }
        SettingsStore store;
        store.Parse(text, path);
        // Without them the flight has no theatre or no player's squadron.
        for (const char* key : {"Type", "Theater", "Side2Squadrons"})
            if (!store.Get("Mission", key)) {
                debug("ERROR: %s: [Mission] has no %s", path.c_str(), key);
                ok = false;
            }
        ok &= context.output.Write(name, text);
    }
    return ok;
}

vextools::StepRegistrar registrar("training", 115, BuildTraining);

}  // namespace
