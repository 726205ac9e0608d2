// Fuzzes the node-grid file: legions of a small theatre placed from it.
#include "fuzz/theatre/thtrfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    thtrfuzz::Silence();
    TheatreMan theatre;
    thtrfuzz::SmallTheatre(theatre);
    theatre.PlaceGroundForces(data, size, "nodegrid.bin");
    thtrfuzz::SaveState(theatre);
    return 0;
}
