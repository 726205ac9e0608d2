// Both sides' share of a campaign turn on the data set's theatre: each
// side's turn step (replenishment), squadron choice for a mission, the
// scheduling of an order and a check of the squadrons, beside walking the
// same squadrons and nodes.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "campaign/manager.h"
#include "campaign/sides.h"
#include "outside/corekit/corekit.h"
#include "outside/fieldbook/fieldbook.h"
#include "theatre/ato.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
#include "tests/campaign/sidefix.h"
#include "tools/theatre/thtrsrc.h"

namespace {

struct Quiet {
    Quiet() { debug_set_sink([](const char*, void*) {}, nullptr), debug_open("/dev/null", false, 0); }
} quiet;

// The data set's theatre with its air bases, and two sides of six types
// of aircraft, each with flights planned for two of its squadrons.
struct Turn : sidefix::Campaign {
    Turn() {
        std::ifstream in(VEX_SOURCE_DIR "/data/theatre/theatre.txt");
        std::ostringstream text;
        text << in.rdbuf();
        thtrsrc::Source source;
        std::string error;
        thtrsrc::Parse(text.str(), source, error);
        const std::vector<uint8_t> bytes = thtrsrc::TheatreFile(source);
        Fieldbook file;
        file.SetFileName("bench.thr");
        file.OpenForRead(bytes.data(), bytes.size());
        theatre.LoadTheatre(file, nullptr, true);
        theatre.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
        theatre.CreateLandAirBases();
        for (int side = 1; side <= 2; ++side) {
            SidePlan& plan = sides.Plan(side);
            plan.stock.records.clear();
            for (uint16_t type = 40; type < 46; ++type) {
                ObjectAvailability record = sidefix::Stock(type, 16, 4);
                record.minimumStrength = 2;
                record.replenishPeriod = 1;
                record.replacements = 2;
                plan.stock.records.push_back(record);
            }
        }
        sides.GenerateTheatre();
    }
    void Plan() {
        for (int side = 1; side <= 2; ++side) sidefix::PlanFlights(*sides.Side(side), 2);
    }
};

void SidesTurn(benchmark::State& state) {
    Turn turn;
    for (auto _ : state) {
        turn.theatre.ClearTurnGroups();
        turn.sides.Step(false);
        turn.Plan();
        for (int side = 1; side <= 2; ++side) {
            SideManager& s = *turn.sides.Side(side);
            for (int type = 1; type < 8; ++type)
                benchmark::DoNotOptimize(s.BestSquadron(nullptr, type, 2, -1, nullptr));
            s.ScheduleATO(18000);
            benchmark::DoNotOptimize(s.CheckSquadrons());
        }
    }
    state.counters["squadrons"] = turn.sides.Side(1)->NumSquadrons() + turn.sides.Side(2)->NumSquadrons();
    state.counters["nodes"] = turn.theatre.NodeCount();
}
BENCHMARK(SidesTurn)->Unit(benchmark::kMicrosecond);

// The turn's verification of every planned flight (forced, so each keeps
// its place): route, range, strike capacity and threats against its package.
void VerifyTurnsFlights(benchmark::State& state) {
    Turn turn;
    turn.Plan();
    for (auto _ : state) {
        int passed = 0;
        for (int side = 1; side <= 2; ++side) {
            SideManager& s = *turn.sides.Side(side);
            for (int i = 0; i < s.NumMissions(); ++i) passed += s.VerifyMission(*s.MissionAt(i), true, true);
        }
        benchmark::DoNotOptimize(passed);
    }
    state.counters["flights"] = turn.sides.Side(1)->NumMissions() + turn.sides.Side(2)->NumMissions();
}
BENCHMARK(VerifyTurnsFlights)->Unit(benchmark::kMicrosecond);

// The baseline: one pass over the same squadrons and nodes.
void WalkSquadronsAndNodes(benchmark::State& state) {
    Turn turn;
    for (auto _ : state) {
        int sum = 0;
        for (int side = 1; side <= 2; ++side) {
            const SideManager& s = *turn.sides.Side(side);
            for (int i = 0; i < s.NumSquadrons(); ++i) sum += s.SquadronAt(i)->NumAircraft();
        }
        for (int i = 0; i < turn.theatre.NodeCount(); ++i) sum += turn.theatre.NodeAt(i)->Side();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(WalkSquadronsAndNodes)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
