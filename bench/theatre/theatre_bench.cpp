// The registry's share of a campaign turn: each turn adds both sides'
// flights (four lineouts, ten waypoints each) and placed groups and clears
// them again; beside it, filling and clearing a plain vector of as many
// pointers. And finding groups by identifier beside a plain index.
#include <benchmark/benchmark.h>

#include <vector>

#include "theatre/ato.h"
#include "theatre/gndgroup.h"
#include "theatre/theatre.h"

namespace {

constexpr int kFlights = 200;
constexpr int kPlaced = 40;

AirTaskingOrderElement* MakeFlight() {
    auto* flight = new AirTaskingOrderElement;
    flight->AssignAircraft(4, true);
    flight->DefineLineout(0);
    for (int w = 0; w < 10; ++w) flight->Waypoints().Append(Waypoint());
    return flight;
}

PlacedGroup* MakePlaced() {
    auto* group = new PlacedGroup;
    for (int m = 0; m < 6; ++m) group->AddMember(10);
    return group;
}

void BM_TurnChurn(benchmark::State& state) {
    Theatre theatre;
    for (auto _ : state) {
        for (int side = 1; side <= 2; ++side) {
            for (int i = 0; i < kFlights; ++i) theatre.AddFlight(MakeFlight(), true, side);
            for (int i = 0; i < kPlaced; ++i) theatre.AddPlacedGroup(MakePlaced(), true, side);
        }
        theatre.ClearTurnGroups();
    }
    state.SetItemsProcessed(state.iterations() * 2 * (kFlights + kPlaced));
}
BENCHMARK(BM_TurnChurn)->Unit(benchmark::kMicrosecond);

// The same objects made and deleted through a plain vector.
void BM_TurnChurnPlainVector(benchmark::State& state) {
    std::vector<CampaignGroup*> groups;
    for (auto _ : state) {
        for (int side = 1; side <= 2; ++side) {
            for (int i = 0; i < kFlights; ++i) groups.push_back(MakeFlight());
            for (int i = 0; i < kPlaced; ++i) groups.push_back(MakePlaced());
        }
        for (CampaignGroup* group : groups) delete group;
        groups.clear();
    }
    state.SetItemsProcessed(state.iterations() * 2 * (kFlights + kPlaced));
}
BENCHMARK(BM_TurnChurnPlainVector)->Unit(benchmark::kMicrosecond);

// Only the pointers: a vector filled with as many and cleared.
void BM_TurnChurnPointersOnly(benchmark::State& state) {
    std::vector<CampaignGroup*> groups;
    static PlacedGroup one;
    for (auto _ : state) {
        for (int i = 0; i < 2 * (kFlights + kPlaced); ++i) groups.push_back(&one);
        benchmark::DoNotOptimize(groups.data());
        groups.clear();
    }
}
BENCHMARK(BM_TurnChurnPointersOnly)->Unit(benchmark::kMicrosecond);

struct Filled {
    Theatre theatre;
    std::vector<WOID> ids;
    std::vector<CampaignGroup*> plain;
    Filled() {
        for (int side = 1; side <= 2; ++side)
            for (int i = 0; i < kFlights; ++i) {
                auto* flight = new AirTaskingOrderElement;
                theatre.AddFlight(flight, true, side);
                ids.push_back(flight->Id());
                plain.push_back(flight);
            }
    }
};

void BM_FindGroup(benchmark::State& state) {
    Filled filled;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(filled.theatre.FindGroup(filled.ids[i]).Group());
        i = (i + 1) % filled.ids.size();
    }
}
BENCHMARK(BM_FindGroup);

void BM_FindGroupPlainIndex(benchmark::State& state) {
    Filled filled;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(filled.plain[i]);
        i = (i + 1) % filled.plain.size();
    }
}
BENCHMARK(BM_FindGroupPlainIndex);

}  // namespace

BENCHMARK_MAIN();
