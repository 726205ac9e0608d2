// One frame of the player's aircraft in flight (Move, then Think: the
// flight model's step, ground contact, the boundary, the think step's
// checks), beside the flight model's step alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench/control/benchfighter.h"
#include "control/playerctl.h"
#include "control/playerseam.h"
#include "flight/controls.h"
#include "outside/settings/settings.h"
#include "shell/gameclock.h"
#include "world/aircraft.h"
#include "world/flight.h"
#include "world/woinit.h"

namespace {

using benchfighter::kFighter;
using benchfighter::TheData;

// Times 50 ms frames of one aircraft built over a stubbed world, then the flight model's step by
// itself. Both benchmarks load the type data and reset the game clock before they build an
// Aircraft, which installs the services and owns the raw storage of the object and its controller.
// The frame benchmark advances the clock before Move and Think; the baseline passes its step
// length as an argument and leaves the clock alone.
constexpr int kFrameMs = 50;

// Open water everywhere: no traffic control, inside the boundary.
class OpenSea : public playerseam::Services {
public:
    // The distance is written although no controller is returned, so a caller that reads it finds
    // a defined value.
    ATC* NearestATC(const WOPosition&, int, float* distance) override {
        if (distance) *distance = 0.0f;
        return nullptr;
    }
    ATC* ForParkID(ParkID) override { return nullptr; }
    bool InsideCampaignBoundary(const WOPosition&) override { return true; }
    int GameType() override { return 0; }
    bool NetworkActive() override { return false; }
};

// The player's aircraft at 2000 m, flying north at 150 m/s.
struct Aircraft {
    Aircraft() {
        playerseam::SetServices(&sea);
        PlayerMissionSettings()->SetFlightModel(0);
        int size = 0;
        // This call passes no storage and only collects the byte count in size; the second one
        // builds the object in memory of that size.
        Create_PlayerAircraft(kFighter, &size, nullptr, nullptr, nullptr, nullptr);
        // The division rounds down, so one more unit covers the remainder: with 16-byte units, 100
        // bytes give 100 / 16 + 1 = 7 units, or 112 bytes.
        object.reset(new std::max_align_t[size / sizeof(std::max_align_t) + 1]);
        controller.reset(new std::max_align_t[sizeof(PlayerControl) / sizeof(std::max_align_t) + 1]);
        FlightMemberInit init;
        init.SetType(kFighter);
        init.id.Set(WOGroup::kFlight, 1, 3, 0);
        init.position = WOPosition{Fint(0.0f), Fint(0.0f), Fint(2000.0f)};
        init.group = &flight;
        init.flags.SetStatusBits(WOFlags::kAlive);
        owner = Create_PlayerAircraft(kFighter, nullptr, object.get(), controller.get(), nullptr, &init);
        owner->SetOrientation(Mat3x3(1, 0, 0, 0, -1, 0, 0, 0, -1));
        owner->Orient()->SetAuxA(150);
        // Built in place: the unique_ptr frees only the bytes, so the destructor has to end the
        // controller by an explicit call.
        player = new (controller.get()) PlayerControl(owner, &init);
        flight.AddMember(owner);
        flight.SetStartMode(Flight::kAirborne);
        player->PreStartInitialize();
        if (player->Model()) player->Model()->ResetFuel(1.0e6f);
    }
    // Puts the pose back in both the world object and the flight model; resetting only one would
    // leave the two apart. Fuel is not refilled.
    void Restart() {
        const Mat3x3 level(1, 0, 0, 0, -1, 0, 0, 0, -1);
        owner->Position() = WOPosition{Fint(0.0f), Fint(0.0f), Fint(2000.0f)};
        owner->SetOrientation(level);
        if (KvFlightModel* model = player->Model()) {
            model->SetPosition(0.0f, 0.0f, 2000.0f);
            model->SetDirection(level);
            model->SetSpeed(150.0f);
        }
    }
    // Empties the flight before the aircraft dies, and withdraws the services while sea, a member
    // destroyed after this body, still exists.
    ~Aircraft() {
        while (flight.Count()) flight.RemoveMember(flight.Member(0));
        player->~PlayerControl();
        owner->~WorldObject();
        playerseam::SetServices(nullptr);
    }
    OpenSea sea;
    Flight flight;
    std::unique_ptr<std::max_align_t[]> object, controller;
    WorldObject* owner = nullptr;
    PlayerControl* player = nullptr;
};

void Tick() { GameClock::SetGameTime(GameClock::GameTime() + kFrameMs); }

void PlayerFrame(benchmark::State& state) {
    TheData();
    GameClock::ResetGame();
    Aircraft aircraft;
    int frames = 0;
    for (auto _ : state) {
        // Every ten seconds back to the start, level: the run never ends
        // on the ground.
        if (++frames % 200 == 0) aircraft.Restart();
        Tick();
        aircraft.player->Move();
        aircraft.player->Think();
        benchmark::DoNotOptimize(aircraft.owner->Position());
    }
    // A run whose aircraft died or ended at ground level did not time flight, so it is reported as
    // an error.
    if (!aircraft.owner->IsAlive() || aircraft.owner->Position().z.Float() <= 0.0f)
        state.SkipWithError("the aircraft did not fly");
}
BENCHMARK(PlayerFrame)->Unit(benchmark::kMicrosecond);

// The floor: the flight model's own step with the same input.
void PlayerModelStepBaseline(benchmark::State& state) {
    TheData();
    GameClock::ResetGame();
    Aircraft aircraft;
    KvFlightModel* model = aircraft.player->Model();
    if (!model) {
        state.SkipWithError("no flight model");
        return;
    }
    Vectort<float> position;
    Mat3x3 orientation;
    for (auto _ : state) {
        // The float divisor gives a step of 0.05 s; integer division would give 0.
        model->Execute(kFrameMs / 1000.0f, &aircraft.player->PilotInput(), &aircraft.player->AutopilotInput(),
                       position, orientation);
        benchmark::DoNotOptimize(position);
    }
}
BENCHMARK(PlayerModelStepBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
