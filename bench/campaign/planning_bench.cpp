// The planner's routes over the default theatre of the data set: one
// best-path query across the side's cost grid beside summing the straight
// line's cells, building a side's threat grids beside clearing grids of
// that size, and a whole campaign turn with its planned routes beside the
// same turn with straight ones. VEXDATA names the data set, else the
// build's test data set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "campaign/bestpath.h"
#include "bench/campaign/benchdata.h"
#include "campaign/campaign.h"
#include "campaign/planroute.h"
#include "campaign/side.h"
#include "campaign/threatgrid.h"
#include "outside/corekit/corekit.h"
#include "theatre/airbase.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"
#include "tools/campaign/campsession.h"

namespace {

benchdata::Quiet quiet;

std::string DataSet() { return benchdata::DataSet(); }
std::string Store() { return benchdata::Store("planning_bench"); }

void Generate(Campaign& campaign) {
    campaign.SetRandomSeed(7);
    campaign.SelectGenerationType(Campaign::kCampaign1);
    campaign.SelectTheatre(1);
    campaign.GenerateTheatre();
}

// Side 1's grids of the default theatre against side 2's forces, and the
// cost grid of their lowest level from side 1's first base to side 2's.
struct Theatre {
    campsession::Session session{DataSet(), Store()};
    ThreatGridManager grids;
    std::vector<uint8_t> costs;
    int sx = 0, sy = 0, gx = 0, gy = 0;

    bool Build() {
        if (!session.Ok()) return false;
        Campaign& campaign = session.Get();
        Generate(campaign);
        SideManager* red = campaign.Side(1);
        SideManager* blue = campaign.Side(2);
        if (!red || !blue || !red->SquadronAt(0) || !blue->SquadronAt(0)) return false;
        grids.Build(*campaign.TheatreMan(), *blue, *campaign.Manager(), PlanningRoutes::Levels(), 100);
        const ThreatGrid& level = *grids.Grid(0);
        costs.resize(size_t(grids.Width()) * size_t(grids.Height()));
        for (int y = 0; y < grids.Height(); ++y)
            for (int x = 0; x < grids.Width(); ++x) {
                const uint8_t* c = level.CellAt(x, y);
                const int m = std::max({c[0], c[1], c[2], c[3]});
                costs[size_t(x) + size_t(y) * size_t(grids.Width())] = uint8_t(m <= 250 ? m + 3 : 254);
            }
        const AirBase* from = red->SquadronAt(0)->GetAirBase();
        const AirBase* to = blue->SquadronAt(0)->GetAirBase();
        if (!from || !to) return false;
        grids.CellOf(from->Position(), sx, sy);
        grids.CellOf(to->Position(), gx, gy);
        auto clamp = [](int v, int n) { return std::clamp(v, 0, n - 1); };
        sx = clamp(sx, grids.Width()), gx = clamp(gx, grids.Width());
        sy = clamp(sy, grids.Height()), gy = clamp(gy, grids.Height());
        return true;
    }
};

void BestPathFind(benchmark::State& state) {
    Theatre theatre;
    if (!theatre.Build()) return state.SkipWithError("no data set");
    BestPath path;
    std::vector<PathCell> out;
    for (auto _ : state) {
        out.clear();
        path.Find(theatre.costs.data(), theatre.grids.Width(), theatre.grids.Height(), theatre.sx, theatre.sy,
                  theatre.gx, theatre.gy, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["cells"] = double(theatre.costs.size());
    state.counters["expanded"] = path.ExpandedLastSearch();
    state.counters["corners"] = double(out.size());
}
BENCHMARK(BestPathFind)->Unit(benchmark::kMicrosecond);

void LineCostOfTheSameCells(benchmark::State& state) {
    Theatre theatre;
    if (!theatre.Build()) return state.SkipWithError("no data set");
    for (auto _ : state)
        benchmark::DoNotOptimize(BestPath::LineCost(theatre.costs.data(), theatre.grids.Width(), theatre.sx,
                                                    theatre.sy, theatre.gx, theatre.gy));
}
BENCHMARK(LineCostOfTheSameCells)->Unit(benchmark::kMicrosecond);

void ThreatGridBuild(benchmark::State& state) {
    Theatre theatre;
    if (!theatre.Build()) return state.SkipWithError("no data set");
    Campaign& campaign = theatre.session.Get();
    ThreatGridManager grids;
    for (auto _ : state)
        grids.Build(*campaign.TheatreMan(), *campaign.Side(2), *campaign.Manager(), PlanningRoutes::Levels(), 100);
    state.counters["cells"] = double(grids.Width() * grids.Height());
}
BENCHMARK(ThreatGridBuild)->Unit(benchmark::kMicrosecond);

void ClearGridsOfTheSameSize(benchmark::State& state) {
    Theatre theatre;
    if (!theatre.Build()) return state.SkipWithError("no data set");
    for (auto _ : state)
        for (int level = 0; level < theatre.grids.NumLevels(); ++level) theatre.grids.Grid(level)->Clear();
}
BENCHMARK(ClearGridsOfTheSameSize)->Unit(benchmark::kMicrosecond);

// One campaign turn: both sides' missions, their routes over the threat
// grids (or straight), the board planned.
void Turn(benchmark::State& state, bool straight) {
    campsession::Session session(DataSet(), Store());
    if (!session.Ok()) return state.SkipWithError("no data set");
    PlanningRoutes::SetStraight(straight);
    Campaign& campaign = session.Get();
    int flights = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Generate(campaign);
        state.ResumeTiming();
        campaign.GenerateMission();
        state.PauseTiming();
        flights = campaign.Side(1)->NumMissions() + campaign.Side(2)->NumMissions();
        state.ResumeTiming();
    }
    PlanningRoutes::SetStraight(false);
    state.counters["flights"] = flights;
}

void CampaignTurn(benchmark::State& state) { Turn(state, false); }
void CampaignTurnStraightRoutes(benchmark::State& state) { Turn(state, true); }
BENCHMARK(CampaignTurn)->Unit(benchmark::kMillisecond);
BENCHMARK(CampaignTurnStraightRoutes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
