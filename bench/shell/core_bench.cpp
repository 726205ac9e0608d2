// The per-object, per-frame range tests of positions.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "shell/wopos.h"

namespace {

// The fixed seed gives both benchmarks the same points. x and y run from 0 to 200,000, and the
// factor 0.05 brings the heights down to 0 to 10,000.
std::vector<WOPosition> Positions(int n) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> coordinate(0.0f, 200000.0f);
    std::vector<WOPosition> out;
    for (int i = 0; i < n; ++i) out.emplace_back(coordinate(rng), coordinate(rng), coordinate(rng) * 0.05f);
    return out;
}

void BM_Distance(benchmark::State& state) {
    const std::vector<WOPosition> p = Positions(1024);
    const WOPosition viewer(100000.0f, 100000.0f, 3000.0f);
    for (auto _ : state)
        for (const WOPosition& q : p) benchmark::DoNotOptimize(viewer.Distance(q));
    state.SetItemsProcessed(state.iterations() * p.size());
}
BENCHMARK(BM_Distance);

void BM_WithinRange(benchmark::State& state) {
    const std::vector<WOPosition> p = Positions(1024);
    const WOPosition viewer(100000.0f, 100000.0f, 3000.0f);
    // With 10000 the square round the viewer is 20,000 wide and holds about 1% of the area, some
    // ten of the 1024 points. With 300000 every point is in range, as the furthest corner is about
    // 141,600 away.
    const float range = static_cast<float>(state.range(0));
    for (auto _ : state)
        for (const WOPosition& q : p) benchmark::DoNotOptimize(viewer.WithinRange(q, range));
    state.SetItemsProcessed(state.iterations() * p.size());
}
// Mostly rejected by the square test, and mostly passed to the exact one.
BENCHMARK(BM_WithinRange)->Arg(10000)->Arg(300000);

}  // namespace

BENCHMARK_MAIN();
