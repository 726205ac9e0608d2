// Writes writer-made coefficient records (the data of resource 2101) into
// the fuzz corpus folder given as argument: the data set's three types
// clean and with items, an empty table, and one type at the largest values.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/objprop/coefwriter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: aircoef_seeds <corpus folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<coefwriter::Entry> three(3), largest(1);
    for (int i = 0; i < 3; ++i) {
        three[i].type = uint16_t(i + 1);
        three[i].values.items[0][i] = 0.2f;
    }
    largest[0].type = 0xFFFE;
    for (float& v : largest[0].values.clean) v = 100.0f;
    const std::pair<const char*, const std::vector<coefwriter::Entry>*> seeds[] = {
        {"three", &three}, {"empty", nullptr}, {"largest", &largest}};
    for (const auto& [name, entries] : seeds) {
        const nob::Blob blob = coefwriter::TableBlob(entries ? *entries : std::vector<coefwriter::Entry>{});
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out << blob.bytes();
        if (!out) {
            std::fprintf(stderr, "aircoef_seeds: cannot write %s\n", name);
            return 1;
        }
    }
    return 0;
}
