// The planning map asks for the nearest surface threat on every mouse move:
// 8 sides of 200 threats, against a plain loop over the same positions.
#include <benchmark/benchmark.h>

#include <vector>

#include "uidata/uidata.h"

namespace {

// Times one nearest-threat query against a linear scan of the same coordinates. Both benchmarks go
// through Data(), whose first call resets the mission in the shared planning singleton, adds the
// threats to it and keeps each position in a flat vector. The query point then steps along y =
// 200000, so both measure the same series of points.
constexpr int kPerSide = 200;

struct Threats {
    Threats() {
        UIMissionPlanningData& planning = *UIMissionPlanningData::Instance();
        planning.ResetMission();
        unsigned seed = 12345;
        for (int side = 0; side < kUISides; ++side)
            for (int i = 0; i < kPerSide; ++i) {
                seed = seed * 1103515245u + 12345u;
                // The unsigned shifts leave at most 28 bits, so the casts to int cannot turn
                // negative.
                const int x = int(seed >> 8) % 400000, y = int(seed >> 4) % 400000;
                planning.AddSurfaceThreat(new UISurfaceThreatDetails("SAM", x, y), side);
                points.push_back({x, y});
            }
    }
    struct Point {
        int x, y;
    };
    std::vector<Point> points;
};

Threats& Data() {
    static Threats threats;
    return threats;
}

void BM_ClosestSurfaceThreatToPoint(benchmark::State& state) {
    Data();
    const UIMissionPlanningData& planning = *UIMissionPlanningData::Instance();
    int x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(planning.ClosestSurfaceThreatToPoint(x, 200000));
        // 997 shares no factor with 400000, so each x comes up once before the series repeats.
        x = (x + 997) % 400000;
    }
}
BENCHMARK(BM_ClosestSurfaceThreatToPoint);

// The same squared distances over a flat array of the positions.
void BM_PlainLoopOverThePoints(benchmark::State& state) {
    const auto& points = Data().points;
    int x = 0;
    for (auto _ : state) {
        // A squared distance: a threat 10000 units away or more leaves found at -1.
        double best = 1.0e8;
        int found = -1;
        for (size_t i = 0; i < points.size(); ++i) {
            const float dx = float(x - points[i].x), dy = float(200000 - points[i].y);
            const double d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                found = int(i);
            }
        }
        benchmark::DoNotOptimize(found);
        x = (x + 997) % 400000;
    }
}
BENCHMARK(BM_PlainLoopOverThePoints);

}  // namespace

BENCHMARK_MAIN();
