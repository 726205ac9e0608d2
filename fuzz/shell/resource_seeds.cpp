// Writes writer-made archives into the fuzz corpus folder given as argument.
#include <cstdio>
#include <string>

#include "tools/nob/nobwriter.h"

namespace {

// Makes small archives whose entries mix plain numbers with references, so that the fuzzer starts
// from inputs holding both. Linked builds the entry bodies, and main writes the archives, stopping
// at the first failure.
nob::Blob Linked(int words) {
    nob::Blob b;
    for (int i = 0; i < words; ++i) {
        // Every third word refers to the word after it, unless it is the last. Linked(7) has
        // references at words 0 and 3, to offsets 4 and 16; word 6 stays a number, as offset 28
        // would be the end.
        if (i % 3 == 0 && i + 1 < words) b.PutRef(uint32_t(4 * (i + 1)));
        else b.Put(uint32_t(i * 2654435761u));
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: resource_seeds <corpus folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    nob::Archive empty(60000);
    nob::Archive one(6000);
    one.Add(ResTypeCode("FORM"), Linked(4));
    nob::Archive mixed(2000);
    mixed.Add(ResTypeCode("TEST"), Linked(16), 0x10);
    mixed.Add(ResTypeCode("MODL"), Linked(7), 0x80);
    mixed.Add(ResTypeCode("MTRL"), Linked(1), 0x20);
    mixed.Add(ResTypeCode("BMAP"), nob::Blob());
    mixed.Add(ResTypeCode("TEST"), Linked(40), 0x40);
    const std::pair<const char*, const nob::Archive*> seeds[] = {
        {"empty.nob", &empty}, {"one.nob", &one}, {"mixed.nob", &mixed}};
    for (const auto& [name, archive] : seeds) {
        std::string error;
        if (!archive->Write(folder + "/" + name, &error)) {
            std::fprintf(stderr, "resource_seeds: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
