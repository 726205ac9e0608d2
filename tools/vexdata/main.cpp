// Builds the default data set: vexdata [--speech=<program> | --tones]
// <source folder> <output folder>. The radio voices are spoken by the
// espeak-ng program (--speech names another; --tones keeps them tones).
// The steps (step_*.cpp) register themselves; the set is marked complete
// with "<output>/.complete" only when every step succeeded.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "outside/corekit/corekit.h"
#include "tools/lib/vextools.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    std::string speech = "espeak-ng";
    int first = 1;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        const std::string option = argv[first];
        if (option.rfind("--speech=", 0) == 0 && option.size() > 9) {
            speech = option.substr(9);
        } else if (option == "--tones") {
            speech.clear();
        } else {
            first = argc;
            break;
        }
    }
    if (argc - first != 2) {
        std::fprintf(stderr, "usage: vexdata [--speech=<program> | --tones] <source folder> <output folder>\n");
        return 2;
    }
    vextools::Context context{argv[first], vextools::Output(argv[first + 1]), {}, speech};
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
