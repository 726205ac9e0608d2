// Builds the default data set: vexdata <source folder> <output folder>.
// The steps (step_*.cpp) register themselves; the set is marked complete
// with "<output>/.complete" only when every step succeeded.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "outside/corekit/corekit.h"
#include "tools/lib/vextools.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vexdata <source folder> <output folder>\n");
        return 2;
    }
    vextools::Context context{argv[1], vextools::Output(argv[2]), {}};
    std::error_code ec;
    if (!fs::is_directory(context.source, ec)) {
        std::fprintf(stderr, "vexdata: %s is not a folder\n", context.source.c_str());
        return 2;
    }
    fs::create_directories(context.output.folder(), ec);
    fs::remove(context.output.Path(".complete"), ec);
    if (!fs::is_directory(context.output.folder(), ec)) {
        std::fprintf(stderr, "vexdata: cannot create %s\n", context.output.folder().c_str());
        return 1;
    }
    if (!vextools::RunSteps(context)) {
        std::fprintf(stderr, "vexdata: the data set in %s is incomplete\n", context.output.folder().c_str());
        return 1;
    }
    return context.output.Write(".complete", "default data set\n") ? 0 : 1;
}
