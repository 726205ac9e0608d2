// One frame of each player flight model: Execute at 30 frames a second in
// a gentle turn, over the flat test world.
#include <benchmark/benchmark.h>

#include "outside/arcade/arcade.h"
#include "outside/expert/expert.h"
#include "tests/flight/testowner.h"

namespace {

template <class Model>
void BM_Execute(benchmark::State& state) {
    flighttest::TestOwner owner;
    ControlInput controls;
    AutoPilotInput autopilot;
    Model model(&owner, 0.0f, 0.0f, 3000.0f, 1.0f, 0.0f, 0.0f, 200.0f, 0.4f, 10000.0f);
    model.SetControls(&controls);
    model.Reset();
    model.SetUnlimitedFuel(true);
    controls.SetPercentThrust(0.4f);
    autopilot.SetTrueHeading(180.0f);
    autopilot.SetHeadingHoldEngaged(true);
    Vectort<float> position;
    Mat3x3 orientation;
    for (auto _ : state) {
        model.Execute(1.0f / 30.0f, &controls, &autopilot, position, orientation);
        benchmark::DoNotOptimize(position);
        if (autopilot.TrueHeading() == 180.0f && model.Psi() > 170.0f) autopilot.SetTrueHeading(0.0f);
        if (autopilot.TrueHeading() == 0.0f && model.Psi() < 10.0f) autopilot.SetTrueHeading(180.0f);
    }
}

BENCHMARK(BM_Execute<ArcadeMdl>);
BENCHMARK(BM_Execute<ExpertMdl>);

}  // namespace

BENCHMARK_MAIN();
