// tagdump: prints a tagged file's records, tags and values, naming the tags
// of the scopes listed here.
#include <cstdio>

#include "outside/fieldbook/fieldbook.h"
#include "world/strike.h"
#include "world/waypoint.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tagdump <tagged file>\n");
        return 2;
    }
    // Naming a scope here links its class in, so its tags get their names.
    for (TagScope* scope : {&Waypoint::Scope(), &StrikePackage::Scope()}) scope->EnsureInitialised();
    Fieldbook file;
    file.SetFileName(argv[1]);
    if (!file.OpenForRead()) return 1;  // the library said why
    std::fputs(file.DumpText().c_str(), stdout);
    return 0;
}
