// tagdump: prints a tagged file's records, tags and values, naming the tags
// of every scope the program defines.
#include <cstdio>

#include "outside/fieldbook/fieldbook.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tagdump <tagged file>\n");
        return 2;
    }
    Fieldbook file;
    file.SetFileName(argv[1]);
    if (!file.OpenForRead()) return 1;  // the library said why
    std::fputs(file.DumpText().c_str(), stdout);
    return 0;
}
