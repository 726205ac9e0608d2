// The default settings and the theatre descriptions: data/settings/
// vexdefault.ini and data/settings/*.thd, checked and written as they are
// read by the settings library.
#include <filesystem>
#include <string>

#include "outside/corekit/corekit.h"
#include "outside/settings/store.h"
#include "tools/lib/vextools.h"

namespace fs = std::filesystem;

namespace {

// Parses each settings file, requires one named section in it and writes the store's own text, not
// the source bytes, under the same file name. The defaults need [System] and each theatre
// description [Theater]. A bad file fails the step but the remaining ones are still processed, so
// one run reports them all.
bool WriteStore(vextools::Context& context, const fs::path& file, const char* requiredSection) {
    std::string relative = "settings/" + file.filename().string();
    std::string text;
    context.Claim(relative);
    if (!vextools::ReadFile(file.string(), text)) return false;
    SettingsStore store;
    store.Parse(text, file.string());
    if (!store.HasSection(requiredSection)) {
        debug("ERROR: %s has no [%s] section", file.c_str(), requiredSection);
        return false;
    }
    return context.output.Write(file.filename().string(), store.Text());
}

bool BuildSettings(vextools::Context& context) {
    fs::path folder = context.SourcePath("settings");
    std::error_code ec;
    bool ok = WriteStore(context, folder / "vexdefault.ini", "System");
    int theaters = 0;
    // With ec passed, a folder that cannot be opened gives an empty loop instead of an exception,
    // and the count below reports it.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".thd") continue;
        ok &= WriteStore(context, entry.path(), "Theater");
        // Counts descriptions found, not written: a malformed one gets its own error only.
        ++theaters;
    }
    if (theaters == 0) {
        debug("ERROR: no theatre description (*.thd) in %s", folder.c_str());
        ok = false;
    }
    return ok;
}

vextools::StepRegistrar registrar("settings", 110, BuildSettings);

}  // namespace
