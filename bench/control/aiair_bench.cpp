// One frame of 200 AI aircraft (Move, then Think) flying their routes and
// turning between waypoints, beside the plain loop that only moves each
// aircraft along its nose: what the states, the autopilot and the light
// flight model cost per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "control/aiair.h"
#include "bench/control/benchfighter.h"
#include "platform/clock.h"
#include "shell/gameclock.h"
#include "shell/propmgr.h"
#include "shell/resource.h"
#include "tools/objprop/propwriter.h"
#include "world/aircraft.h"
#include "world/wogroup.h"
#include "world/woinit.h"

namespace {

using benchfighter::kFighter;
using benchfighter::TheData;

constexpr int kAircraft = 200;
constexpr float kFrame = 0.05f;

// 200 aircraft on a ring, each steering at a point across it so that they
// turn, climb and level off while the benchmark runs.
struct Fleet {
    Fleet() {
        int size = 0;
        Create_NonPlayerAircraft(kFighter, &size, nullptr, nullptr, nullptr, nullptr);
        for (int i = 0; i < kAircraft; ++i) {
            objects.emplace_back(new std::max_align_t[size / sizeof(std::max_align_t) + 1]);
            controllers.emplace_back(new std::max_align_t[sizeof(AIAircraft) / sizeof(std::max_align_t) + 1]);
            FlightMemberInit init;
            init.SetType(kFighter);
            init.id.Set(WOGroup::kFlight, 1, 3, i);
            const double a = 6.2831853 * i / kAircraft;
            init.position = WOPosition{Fint(20000 * std::cos(a)), Fint(20000 * std::sin(a)), Fint(2000.0f + 5 * i)};
            init.skill = static_cast<uint8_t>(i % 6);
            WorldObject* owner =
                Create_NonPlayerAircraft(kFighter, nullptr, objects.back().get(), controllers.back().get(), nullptr, &init);
            owner->Flags().SetState(WOFlags::kOnGround, false);
            owner->SetOrientation(Mat3x3(1, 0, 0, 0, -1, 0, 0, 0, -1));
            owner->Orient()->SetAuxA(220);
            auto* ai = new (controllers.back().get()) AIAircraft(owner, &init);
            ai->SetManeuverState(AIAircraft::STATE_FOLLOW_WAYPOINTS);
            ai->Steering().SetPosition(WOPosition{Fint(-20000 * std::cos(a)), Fint(-20000 * std::sin(a)), Fint(3000.0f)});
            owners.push_back(owner);
            pilots.push_back(ai);
        }
    }
    ~Fleet() {
        for (int i = 0; i < kAircraft; ++i) {
            pilots[i]->~AIAircraft();
            owners[i]->~WorldObject();
        }
    }
    std::vector<std::unique_ptr<std::max_align_t[]>> objects, controllers;
    std::vector<WorldObject*> owners;
    std::vector<AIAircraft*> pilots;
};

void Tick() { GameClock::SetGameTime(GameClock::GameTime() + static_cast<uint32_t>(kFrame * 1000)); }

void AIAircraftFrame(benchmark::State& state) {
    TheData();
    GameClock::ResetGame();
    Fleet fleet;
    for (auto _ : state) {
        Tick();
        for (AIAircraft* ai : fleet.pilots) {
            ai->Move();
            ai->Think();
        }
        benchmark::DoNotOptimize(fleet.owners.front()->Position());
    }
    state.SetItemsProcessed(state.iterations() * kAircraft);
}
BENCHMARK(AIAircraftFrame)->Unit(benchmark::kMicrosecond);

// The floor: each aircraft moved one frame along its nose.
void AIAircraftMoveBaseline(benchmark::State& state) {
    TheData();
    GameClock::ResetGame();
    Fleet fleet;
    for (auto _ : state) {
        Tick();
        for (WorldObject* owner : fleet.owners) {
            Mat3x3 m;
            const Vectort<float> f = owner->GetOrientation(m).Row(0);
            const float d = owner->Orient()->GetAuxA() * kFrame;
            WOPosition& p = owner->Position();
            p.x = Fint(p.x.Float() + f.x * d);
            p.y = Fint(p.y.Float() + f.y * d);
            p.z = Fint(p.z.Float() + f.z * d);
        }
        benchmark::DoNotOptimize(fleet.owners.front()->Position());
    }
    state.SetItemsProcessed(state.iterations() * kAircraft);
}
BENCHMARK(AIAircraftMoveBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
