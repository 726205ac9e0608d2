// The mission generators on the data set's theatre: one side's target
// search for the air missions over the whole forward-edge band, beside
// walking the same zones without making targets; an instant action's
// flights for both sides, beside the side step alone.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "campaign/camptabl.h"
#include "campaign/instant.h"
#include "campaign/manager.h"
#include "campaign/missgen.h"
#include "campaign/sides.h"
#include "outside/corekit/corekit.h"
#include "outside/fieldbook/fieldbook.h"
#include "platform/arena.h"
#include "tests/campaign/sidefix.h"
#include "theatre/misstarg.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
#include "tools/theatre/thtrsrc.h"

namespace {

// The object quiet is built during static initialisation, so the sink and the /dev/null log are in
// place before main runs a benchmark and log output stays out of the timings.
struct Quiet {
    Quiet() { debug_set_sink([](const char*, void*) {}, nullptr), debug_open("/dev/null", false, 0); }
} quiet;

// Fixed ratings, so the search's own work is measured and not a rating model. An air rating still
// costs one draw of the seed: the remainder by 7 adds at most 6 to 100.
struct Ratings : TargetRatings {
    float RatingFor(const WOFlags&) const override { return 1.0f; }
    float RandomAirRating(RandSeed& seed) const override { return 100.0f + static_cast<float>(seed.Next() % 7); }
};

// Adds a loaded theatre and a mission description to the fixture's theatre, sides and manager. The
// order matters: zones and land bases must exist, and each side's stock must be filled, before
// sides.GenerateTheatre builds on them.
struct Theatre : sidefix::Campaign {
    Theatre() {
        std::ifstream in(VEX_SOURCE_DIR "/data/theatre/theatre.txt");
        std::ostringstream text;
        text << in.rdbuf();
        thtrsrc::Source source;
        std::string error;
        thtrsrc::Parse(text.str(), source, error);
        // The text source becomes a theatre file in memory, so the normal loader is used without a
        // binary file on disk. The bytes must outlive the reading below.
        const std::vector<uint8_t> bytes = thtrsrc::TheatreFile(source);
        Fieldbook file;
        file.SetFileName("bench.thr");
        file.OpenForRead(bytes.data(), bytes.size());
        theatre.LoadTheatre(file, nullptr, true);
        theatre.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
        theatre.CreateLandAirBases();
        for (int side = 1; side <= 2; ++side) {
            SidePlan& plan = sides.Plan(side);
            // The plan's own stock is replaced by six records, types 40 to 45, the same for both
            // sides.
            plan.stock.records.clear();
            for (uint16_t type = 40; type < 46; ++type) plan.stock.records.push_back(sidefix::Stock(type, 16, 4));
        }
        sides.GenerateTheatre();
        // Every active node gets the value 10 in slot 1, the slot WalkBand sums.
        for (Node* node : theatre.ActiveNodes()) node->SetValue(1, 10);
        // Zeroed memory, so each field not set below is 0. Both blocks belong to this struct and
        // are freed in its destructor.
        description = static_cast<struct MissionDescription*>(platform::LowAllocZeroed(sizeof(struct MissionDescription)));
        kinds = static_cast<uint32_t*>(platform::LowAllocZeroed(sizeof(uint32_t)));
        *kinds = 0x0007FF01;  // any aircraft
        description->missionType = 9;
        description->targetKind[0] = 0x01;
        description->targetKinds.set(kinds);
        description->targetKindCount = 1;
        // The same far limit as the 1e7f in WalkBand, so search and baseline cover one band.
        description->febaFar = 10000000;
        description->maximumPerZone = 5;
    }
    ~Theatre() {
        platform::LowFree(kinds);
        platform::LowFree(description);
    }
    struct MissionDescription* description;
    uint32_t* kinds;
};

// Each iteration uses a new generator and a new list. The caller owns the targets found, and
// deleting them is part of the measured time.
void FindTargets(benchmark::State& state) {
    Theatre t;
    Ratings ratings;
    size_t made = 0;
    for (auto _ : state) {
        MissionGenerator generator(ratings, t.theatre, 1, t.manager.Seed());
        std::vector<MissionTarget*> out;
        generator.FindTargets(*t.description, out, 1000, 1.0f);
        made = out.size();
        for (MissionTarget* target : out) delete target;
    }
    state.counters["targets"] = static_cast<double>(made);
}
BENCHMARK(FindTargets);

// The baseline: the same band's zones, each looked at once.
void WalkBand(benchmark::State& state) {
    Theatre t;
    for (auto _ : state) {
        const auto& band = t.theatre.NodesInFebaBand(1, 0.0f, 1e7f);
        int64_t sum = 0;
        for (const int32_t id : band) {
            const TheatreZone* zone = t.theatre.Zone(id);
            // AsNode is not const, hence the cast; nothing is changed here. A zone without a node,
            // one at the band's end or one outside the campaign boundary adds nothing to the sum.
            const Node* node = zone ? const_cast<TheatreZone*>(zone)->AsNode() : nullptr;
            if (node && !node->HasFlag(Node::kFebaEnd) && t.theatre.InsideCampaignBoundary(node->Position()))
                sum += zone->Value(1);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(WalkBand);

// Clears and steps the sides as SideStepOnly does, then generates for side 1 and side 2. The
// difference between the two benchmarks is the cost of the generation.
void InstantAction(benchmark::State& state) {
    Theatre t;
    FlightRoutes routes;
    t.manager.SetPlayerSide(1);
    instantaction::Choices choices;
    choices.wingmen = 3;
    choices.enemyAircraft = 8;
    choices.minimumFlight = 2;
    choices.maximumFlight = 4;
    for (auto _ : state) {
        t.theatre.ClearTurnGroups();
        t.sides.Step(false);
        for (int side = 1; side <= 2; ++side)
            instantaction::Generate(*t.sides.Side(side), choices, t.manager.Seed(), routes);
    }
    // Read after the loop, so it counts the flights of the last iteration alone, both sides
    // together.
    state.counters["flights"] = t.sides.Side(1)->NumMissions() + t.sides.Side(2)->NumMissions();
}
BENCHMARK(InstantAction);

// The baseline: the side step that empties the order before each generation.
void SideStepOnly(benchmark::State& state) {
    Theatre t;
    for (auto _ : state) {
        t.theatre.ClearTurnGroups();
        t.sides.Step(false);
    }
}
BENCHMARK(SideStepOnly);

}  // namespace
BENCHMARK_MAIN();
