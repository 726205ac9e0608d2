// The default theatre in theatre/: the theatre file theatre.thr, the
// single-mission overlay theatre2.thr, the node grid nodegrid.bin and the
// carriers' airfields cvfields.tag, from
// data/theatre/theatre.txt over the flight terrain (data/terrain/flight.txt),
// and the theatre's description theatdsc.nob from data/theatre/theatdesc.txt;
// its string table theatre/kerrin<letters>.tab from
// data/theatre/strings-<language name>.txt.
// theatretool, built beside this program, writes them: it links the
// theatre's world model, which this program's other steps do not.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "outside/corekit/corekit.h"
#include "outside/settings/stringtable.h"
#include "tools/lib/vextools.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSource = "theatre/theatre.txt";
constexpr const char* kDescription = "theatre/theatdesc.txt";
constexpr const char* kFiles[] = {"theatre.thr", "theatre2.thr", "nodegrid.bin", "cvfields.tag", "theatdsc.nob"};

std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool BuildTheatre(vextools::Context& context) {
    context.Claim(kSource);
    context.Claim(kDescription);
    std::error_code ec;
    const fs::path tool = fs::read_symlink("/proc/self/exe", ec).parent_path() / "theatretool";
    const fs::path folder = fs::temp_directory_path(ec) / ("vexdata-theatre-" + std::to_string(getpid()));
    fs::create_directories(folder, ec);
    const std::string command =
        Quoted(tool.string()) + " build " + Quoted(context.source) + " " + Quoted(folder.string());
    bool ok = !ec && std::system(command.c_str()) == 0;
    if (!ok) debug("ERROR: %s: theatretool could not build the theatre", kSource);
    for (const char* name : kFiles) {
        if (!ok) break;
        std::ifstream in(folder / name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        ok = in.good() || in.eof();
        ok = ok && context.output.Write(std::string("theatre/") + name, bytes.str());
    }
    fs::remove_all(folder, ec);
    if (!ok) context.output.Fail();
    return ok;
}

// The theatre's own texts: English, the language every table falls back to.
bool BuildTheatreStrings(vextools::Context& context) {
    constexpr const char* source = "theatre/strings-english.txt";
    context.Claim(source);
    std::string text;
    if (!vextools::ReadFile(context.SourcePath(source), text)) {
        debug("ERROR: %s cannot be read", source);
        return false;
    }
    settings::StringMap texts;
    if (vextools::ParseStrings(text, context.SourcePath(source), texts) != 0) return false;
    return vextools::WriteStringTable(context.output, "theatre/kerrinE.tab", texts);
}

vextools::StepRegistrar registrar("theatre", 245, BuildTheatre);
vextools::StepRegistrar stringsRegistrar("theatre strings", 246, BuildTheatreStrings);

}  // namespace
