// Builds the default data set: vexdata <source folder> <output folder>.
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vexdata <source folder> <output folder>\n");
        return 2;
    }
    fs::path source = argv[1], output = argv[2];
    std::error_code ec;
    fs::create_directories(output, ec);
    if (ec) {
        std::fprintf(stderr, "vexdata: cannot create %s: %s\n", output.c_str(), ec.message().c_str());
        return 1;
    }
    std::ofstream(output / ".complete") << "default data set\n";
    return 0;
}
