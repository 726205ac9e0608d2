// Fuzzes the player's briefing record: each input is a tagged file whose
// "Briefing" record loads into a briefing over a player side of two
// missions, which then edits, saves and takes off.
#include <cstdint>

#include "fuzz/support/tagfile.h"
#include "tests/campaign/briefside.h"

namespace {

void Load(Fieldbook& file) {
    brieftest::Side side;
    side.AddMission({0, 1, 2, 3});
    side.AddMission({0, 1, 3});
    Briefing briefing;
    briefing.SetSide(&side);
    while (file.AtRecord())
        if (!briefing.LoadAndReselect(file)) break;
    file.Close();
    briefing.ModifyWaypoint(1, 2, 200, WOPosition(Fint(5.0), Fint(0.0), Fint(300.0)), 1);
    (void)briefing.SuggestedFuel(nullptr);
    Fieldbook out;
    out.OpenForWrite();
    briefing.SaveWithinScope(out);
    (void)out.Bytes();
    briefing.Takeoff();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vexfuzz::TryTagFile(data, size, Load);
    return 0;
}
