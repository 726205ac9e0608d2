// Writes tagged files made by the library's writer into the fuzz corpus
// folder given as argument: whole files, and their bodies alone (which the
// fuzz target seals with a header of their own).
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/support/tagfile.h"
#include "outside/fieldbook/fieldbook.h"
#include "world/strike.h"
#include "world/waypoint.h"

namespace {

// Same name and arguments as the scope in the fuzz target, whose LoadWithinScope looks for these
// records.
TagScope g_any("Fuzz Any", nullptr, 1);

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fieldbook_seeds <corpus folder>\n");
        return 2;
    }
    Fieldbook file;
    file.OpenForWrite();
    Waypoint waypoint;
    waypoint.opposition.Set(1, 2, 300, 4);
    waypoint.legThreats[2] = 9;
    waypoint.Save(file);
    StrikePackage package;
    package.SetId(12);
    WOID element;
    element.Set(1, 1, 7, 255);
    package.SetElement(3, element);
    package.Save(file);
    file.OpenScope(g_any);
    // Tags 8 to 19 cover every remainder of 11, so the target's ReadAny, which starts at the tag
    // number modulo 11, starts once at least in each of its cases.
    for (int tag = 8; tag < 20; ++tag) {
        file.PutTag(tag);
        file.PutByte(uint8_t(tag));
        file.PutChar('c');
        file.PutInt16(-tag);
        file.PutUInt16(uint16_t(tag * 300));
        file.PutInt32(-tag * 100000);
        // The shift keeps only the low four bits of the tag: 8 gives 0x80000000, 16 gives 0 and 19
        // gives 0x30000000.
        file.PutUInt32(uint32_t(tag) << 28);
        file.PutFloat(tag * 0.5f);
        file.PutString("text");
        // A list inside a list; the two EndList calls close the inner one first.
        file.StartList();
        file.PutInt32(tag);
        file.StartList();
        file.PutFloat(1.0f);
        file.EndList();
        file.EndList();
        // Tags 8, 12 and 16 also hold a record of the same scope, closed before the next tag of
        // the outer one is put.
        if (tag % 4 == 0) {
            file.OpenScope(g_any);
            file.PutTag(9);
            file.PutString("nested");
            file.CloseScope();
        }
    }
    file.CloseScope();
    // The bytes are taken before Close, once the outer scope has been closed.
    const std::vector<uint8_t> bytes = file.Bytes();
    file.Close();
    const std::string folder = argv[1];
    if (!vexfuzz::WriteTagSeeds(folder + "/mixed", bytes)) {
        std::fprintf(stderr, "fieldbook_seeds: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
