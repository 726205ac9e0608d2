// Writes writer-made object-type tables into the fuzz corpus folder given as
// argument.
#include <cstdio>
#include <string>

#include "tools/wodtable/wodwriter.h"

// Fills three object-type tables, with no entry, one entry and six entries, and has each write
// itself as an archive into the folder. The first failed write ends the run with its error text.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wodtable_seeds <corpus folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    wodtable::Table empty;
    wodtable::Table one;
    one.Add({53, {"", "", "", "", "Create_Static", "", ""}});
    wodtable::Table many;
    // Type 40 is added last, after 1000, so the entries are not handed over in ascending order.
    for (uint16_t type : {1, 2, 600, 999, 1000, 40})
        many.Add({type, {"Create_Nobody", "Create_None_", "Create_Static", "", "Create_Static", "x", ""}});
    const std::pair<const char*, const wodtable::Table*> seeds[] = {
        {"empty.nob", &empty}, {"one.nob", &one}, {"many.nob", &many}};
    for (const auto& [name, table] : seeds) {
        std::string error;
        if (!table->Write(folder + "/" + name, &error)) {
            std::fprintf(stderr, "wodtable_seeds: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
