// Fuzzes the test mission's source reader: each input is a mission source;
// a mission it accepts is walked through every look-up.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "campaign/testmission.h"
#include "outside/corekit/corekit.h"

namespace {

// Swallows debug messages, which would otherwise cost time and output on input after input.
void Quiet(const char*, void*) {}

volatile unsigned sink;

void Touch(const MissionTheatre& mission) {
    unsigned sum = 0;
    for (int side = 0; side < Theatre::kSides; ++side) {
        for (int i = 0; i < mission.FlightCount(side); ++i) {
            const AirTaskingOrderElement* e = mission.FlightAt(side, i);
            // A flight or group slot may be null and is then skipped, though it still counts
            // towards the side's total.
            if (!e) continue;
            sum += e->Assigned() + e->Waypoints().Count() + e->HasPlayerLineout();
            // Needs a lineout for every index below Assigned(), as the result is used without a
            // null check.
            for (int m = 0; m < e->Assigned(); ++m) sum += e->Lineout(m)->Owner();
        }
        for (int i = 0; i < mission.PlacedGroupCount(side); ++i)
            if (const PlacedGroup* g = mission.PlacedGroupAt(side, i)) sum += g->NumMembers();
        for (int i = 0; i < mission.BattleGroupCount(side); ++i)
            if (const StdBattleGroup* g = mission.BattleGroupAt(side, i)) sum += g->NumMembers();
    }
    for (int i = 0; i < mission.StaticGroupCount(); ++i)
        if (const StaticGroup* g = mission.StaticGroupAt(i)) sum += g->NumMembers();
    // The argument cycles through 0 to 7, so node 9 is asked about 1; over eight or more nodes
    // each value gets used.
    for (int i = 0; i < mission.NodeCount(); ++i) sum += mission.NodeAt(i)->NumGroups(i & 7);
    sum += TestMissionPlayerId(&mission).Word();
    sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    debug_set_sink(Quiet, nullptr);
    // The input has no terminating zero, so its size travels in the string_view. A source that is
    // turned down gives a null mission and nothing is walked.
    auto mission = ReadMissionSource(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    if (mission) Touch(*mission);
    return 0;
}
