// Writes the seeds of the two-plane reader's fuzzer into the folder given:
// a whole image with its palette, and ones cut short in each part.
#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string Input(int width, int height, int rows, const std::string& name, int count, int entries) {
    std::string s;
    s += char(width - 1);
    s += char(height - 1);
    s.append(size_t(width * height), '\xEE');
    for (int i = 0; i < width * rows; ++i) s += char(i);
    s += "\n " + name + "\n%%\n";
    s += char(count - 1);
    for (int i = 0; i < entries; ++i) s += std::string{char(i), char(2 * i), char(3 * i), 0};
    return s;
}

bool Seed(const std::string& folder, const char* name, const std::string& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: planes_fuzz_seeds <corpus folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    bool ok = Seed(folder, "whole", Input(8, 4, 4, "p.pal", 16, 16));
    ok = Seed(folder, "full", Input(16, 16, 16, "p.pal", 256, 256)) && ok;
    ok = Seed(folder, "short-plane", Input(8, 4, 2, "", 3, 3)) && ok;
    ok = Seed(folder, "short-palette", Input(8, 4, 4, "p.pal", 200, 7)) && ok;
    ok = Seed(folder, "other-name", Input(8, 4, 4, "q.pal", 3, 3)) && ok;
    return ok ? 0 : 1;
}
