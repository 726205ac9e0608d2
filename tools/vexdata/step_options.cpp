// What the options window's tabs read: the default binding files the
// keyboard tab restores (defaultE.ini, a copy of qxplayE.ini's bindings,
// and dbgdef.ini, of dbgplay.ini's) and a CD-ROM folder for the theatre
// tab, cdrom/DATA: the descriptions of data/settings/cdrom/ and the files
// each lists, of the sizes given.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "outside/corekit/corekit.h"
#include "outside/settings/store.h"
#include "tools/lib/vextools.h"

namespace fs = std::filesystem;

namespace {

bool CopyBindings(vextools::Context& context, const char* from, const char* to) {
    std::string text;
    if (!vextools::ReadFile(context.SourcePath(from), text)) return false;
    const std::string header = std::string("; The default bindings the keyboard tab goes back to, as ") + from +
                               " has them.\n";
    return context.output.Write(to, header + text);
}

// A file's bytes: its name over and over, so that each is told apart.
std::string Filler(const std::string& name, long size) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(size));
    while (static_cast<long>(bytes.size()) < size) bytes += name + "\n";
    bytes.resize(static_cast<size_t>(size));
    return bytes;
}

bool WriteCdRom(vextools::Context& context) {
    const fs::path folder = context.SourcePath("settings/cdrom");
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return true;
    bool ok = true;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".thd") continue;
        const std::string name = entry.path().filename().string();
        context.Claim("settings/cdrom/" + name);
        std::string text;
        if (!vextools::ReadFile(entry.path().string(), text)) {
            ok = false;
            continue;
        }
        SettingsStore store;
        store.Parse(text, entry.path().string());
        if (!store.HasSection("Theater")) {
            debug("ERROR: %s has no [Theater] section", entry.path().c_str());
            ok = false;
            continue;
        }
        ok &= context.output.Write("cdrom/DATA/" + name, store.Text());
        auto value = [&store](const std::string& section, const char* key) {
            const std::string* v = store.Get(section, key);
            return v ? *v : std::string();
        };
        const int files = std::atoi(value("Theater", "Files").c_str());
        for (int i = 0; i < files; ++i) {
            const std::string section = "File" + std::to_string(i);
            const std::string file = value(section, "Name");
            if (file.empty() || std::atoi(value(section, "Type").c_str()) == 2) continue;
            // Names stay inside the folder: no path parts.
            if (file.find_first_of("/\\:") != std::string::npos || file == "..") {
                debug("ERROR: %s: file name \"%s\" is not a plain name", entry.path().c_str(), file.c_str());
                ok = false;
                continue;
            }
            ok &= context.output.Write("cdrom/DATA/" + file, Filler(file, std::atol(value(section, "Size").c_str())));
        }
    }
    return ok;
}

bool BuildOptions(vextools::Context& context) {
    bool ok = CopyBindings(context, "qxplayE.ini", "defaultE.ini");
    ok &= CopyBindings(context, "dbgplay.ini", "dbgdef.ini");
    ok &= WriteCdRom(context);
    return ok;
}

vextools::StepRegistrar registrar("options", 120, BuildOptions);

}  // namespace
