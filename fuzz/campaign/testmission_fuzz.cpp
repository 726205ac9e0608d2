// Fuzzes the test mission's source reader: each input is a mission source;
// a mission it accepts is walked through every look-up.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "campaign/testmission.h"
#include "outside/corekit/corekit.h"

namespace {

void Quiet(const char*, void*) {}

volatile unsigned sink;

void Touch(const Theatre& mission) {
    unsigned sum = 0;
    for (int side = 0; side < Theatre::kSides; ++side) {
        for (int i = 0; i < mission.FlightCount(side); ++i) {
            const AirTaskingOrderElement* e = mission.FlightAt(side, i);
            sum += e->aircraftCount + e->waypoints.Count() + e->ContainsPlayer();
            for (int m = 0; m < e->aircraftCount; ++m) sum += e->lineouts[m]->owner;
        }
        for (int i = 0; i < mission.PlacedGroupCount(side); ++i) sum += mission.PlacedGroupAt(side, i)->ObjectCount();
    }
    for (int i = 0; i < mission.StaticGroupCount(); ++i) sum += mission.StaticGroupAt(i)->ObjectCount();
    for (int i = 0; i < mission.NodeCount(); ++i) sum += mission.NodeAt(i)->NumGroups(i & 7);
    sum += TestMissionPlayerId(&mission).Word();
    sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    debug_set_sink(Quiet, nullptr);
    auto mission = ReadMissionSource(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    if (mission) Touch(*mission);
    return 0;
}
