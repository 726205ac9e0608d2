// What the theatre-file, state and node-grid fuzz targets share: the
// sealing of bare bodies into tagged files, a small theatre with legions,
// and quiet debug output.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "outside/corekit/corekit.h"
#include "fuzz/support/tagfile.h"
#include "outside/fieldbook/fieldbook.h"
#include "theatre/gndgroup.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
#include "tools/theatre/thtrsrc.h"

namespace thtrfuzz {

inline void Quiet(const char*, void*) {}

inline void Silence() {
    static bool quiet = (debug_open("/dev/null", false, 0), debug_set_sink(Quiet, nullptr), true);
    (void)quiet;
}

// A lattice of nine nodes with two airfields, every zone active, two
// legions a side in the contested centre and one in each side's corner node.
inline void SmallTheatre(TheatreMan& theatre) {
    thtrsrc::Source source = thtrsrc::Lattice(9);
    source.seas.push_back({"Fuzz Deep", 20000, 20000, 3, 5, 1, true, false});
    source.airfields.push_back({"Fuzz Field", 6000, 6000, 9, "FZF"});
    source.airfields.push_back({"Fuzz Strip", 2000, 10000, 0, ""});
    const std::vector<uint8_t> bytes = thtrsrc::TheatreFile(source);
    Fieldbook in;
    in.SetFileName("lattice.thr");
    in.OpenForRead(bytes.data(), bytes.size());
    theatre.LoadTheatre(in, nullptr, true);
    theatre.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
    for (int side = 1; side <= 2; ++side)
        for (int node : {4, side == 1 ? 0 : 2}) {
            GroundGroup* list[2];
            const int n = node == 4 ? 2 : 1;
            for (int i = 0; i < n; ++i) {
                auto* group = new PlacedGroup;
                group->AddMember(10);
                theatre.AddPlacedGroup(group, true, side);
                list[i] = group;
            }
            theatre.NodeAt(node)->SetGroups(side, list, n);
        }
}

// Saves the theatre's state (the bytes are dropped).
inline void SaveState(const TheatreMan& theatre) {
    Fieldbook out;
    out.OpenForWrite();
    theatre.SaveState(out);
    out.Bytes();
}

}  // namespace thtrfuzz
