// campresave: loads a saved campaign into a fresh campaign over a data set
// and saves it again; a save that replays whole gives the same bytes.
//   campresave <data set> <saved campaign> <output>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/campaign/campsession.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: campresave <data set> <saved campaign> <output>\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "campresave: %s cannot be read\n", argv[2]);
        return 1;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    campsession::Session session(argv[1], std::string(argv[3]) + ".settings.ini");
    if (!session.Ok()) return 1;
    if (!session.Load(bytes)) {
        std::fprintf(stderr, "campresave: %s is no tagged file\n", argv[2]);
        return 1;
    }
    const std::vector<uint8_t> saved = session.Save();
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(saved.data()), static_cast<std::streamsize>(saved.size()));
    if (!out) {
        std::fprintf(stderr, "campresave: %s cannot be written\n", argv[3]);
        return 1;
    }
    return 0;
}
