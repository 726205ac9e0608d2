// A campaign turn's missions on the default theatre (both sides' targets,
// mix, flights and the player's side's interactions) beside the same turn
// without the interactions, with a double for the waypoint generator's
// routes (a start and a landing each). VEXDATA names the data set, else the
// build's test data set.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/campaign/benchdata.h"
#include "campaign/campaign.h"
#include "campaign/manager.h"
#include "campaign/missplan.h"
#include "outside/corekit/corekit.h"
#include "outside/tessel/tessel.h"
#include "theatre/ato.h"
#include "tools/campaign/campsession.h"
#include "world/waypoint.h"

namespace {

benchdata::Quiet quiet;

std::string DataSet() { return benchdata::DataSet(); }
std::string Store() { return benchdata::Store("turn_bench"); }

struct Routes : FlightRoutes {
    void GenerateWaypoints(AirTaskingOrderElement& flight) override {
        Waypoint point;
        point.type = 0;
        flight.Waypoints().Append(point);
        point.type = 8;
        flight.Waypoints().Append(point);
    }
} routes;

void Turn(benchmark::State& state, bool interactions) {
    campsession::Session session(DataSet(), Store());
    if (!session.Ok()) return state.SkipWithError("no data set");
    Campaign& campaign = session.Get();
    campaign.SetRandomSeed(4242);
    campaign.SelectGenerationType(Campaign::kCampaign1);
    campaign.SelectTheatre(1);
    campaign.GenerateTheatre();
    if (GenerationRequest* request = campaign.Manager()->Request()) request->SetBoardLevelPlanning(interactions);
    MissionPlanner::Program().SetRoutes(&routes);
    for (auto _ : state) {
        campaign.GenerateMission();
        state.PauseTiming();
        campaign.StepCampaign();
        state.ResumeTiming();
    }
    MissionPlanner::Program().SetRoutes(nullptr);
}

void GenerateMissionTurn(benchmark::State& state) { Turn(state, true); }
BENCHMARK(GenerateMissionTurn)->Unit(benchmark::kMicrosecond);

void GenerateMissionTurnWithoutInteractions(benchmark::State& state) { Turn(state, false); }
BENCHMARK(GenerateMissionTurnWithoutInteractions)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
