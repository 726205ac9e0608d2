// Writes campaign-table archives holding waypoint tables made by the data
// tool's writer into the fuzz corpus folder given as argument.
#include <cstdio>
#include <string>

#include "shell/nobfile.h"
#include "tools/campaign/waypwriter.h"

namespace {

// Resource numbers go up by two per index: index 0 is 60001, so index 11 is 60001 + 2 * 11 =
// 60023.
constexpr int kWaypointTableIndex = 11;  // 60023

bool WriteArchive(const std::string& path, const nob::Blob& table, std::string* error) {
    // A resource's number follows from its place in the archive, so eleven empty fillers take
    // indexes 0 to 10 and the table lands on index 11.
    nob::Archive archive(60000);
    while (int(archive.count()) < kWaypointTableIndex) archive.Add(ResTypeCode("NONE"), nob::Blob());
    archive.Add(ResTypeCode("WAYP"), table);
    return archive.Write(path, error);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: waypgen_seeds <corpus folder>\n");
        return 2;
    }
    std::vector<waypwriter::Entry> entries(waypwriter::kEntries);
    for (int i = 0; i < waypwriter::kEntries; ++i) {
        // Values differ from entry to entry so that a mix-up would show: entry 5 gets speed 85,
        // variation 1 and, being odd, a single formation.
        entries[size_t(i)].speedPercent = 80 + i;
        entries[size_t(i)].speedVariation = i % 4;
        // The percentages of an entry add up to 100 either way: 100 alone, or 30 + 30 + 40.
        entries[size_t(i)].formations = i % 2 ? std::vector<waypwriter::Formation>{{0, 100}}
                                              : std::vector<waypwriter::Formation>{{1, 30}, {2, 30}, {3, 40}};
    }
    nob::Blob table;
    std::string error;
    if (!waypwriter::Write(entries, 6, table, &error)) {
        std::fprintf(stderr, "waypgen_seeds: %s\n", error.c_str());
        return 1;
    }
    const std::string folder = argv[1];
    // The second archive has an empty resource at the same index, so the reader also meets a table
    // with no bytes.
    if (!WriteArchive(folder + "/table.nob", table, &error) ||
        !WriteArchive(folder + "/short.nob", nob::Blob(), &error)) {
        std::fprintf(stderr, "waypgen_seeds: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
