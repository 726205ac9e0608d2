// 200 low-fidelity flights of two aircraft flying their patrol routes, one
// frame's LoFiUpdate each, beside the plain loop that moves the same
// aircraft by the same velocities.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "control/aibase.h"
#include "outside/corekit/corekit.h"
#include "tests/world/thing.h"
#include "world/flight.h"
#include "world/woinit.h"

namespace {

// Measures a low-fidelity frame for a fleet of small flights against the bare additions that move
// the same aircraft. Each benchmark builds its own Fleet, which makes idle controllers, the bodies
// attached to them and the flights, then gives each flight a route, starts it and sets low
// activity. The first benchmark calls LoFiUpdate on each flight per iteration; the second reads
// the velocities once and afterwards only adds them, scaled by the frame time.
class Idle : public AIBase {};

class Body : public wotest::Thing {
public:
    Body(ControlObject* controller, const WOPosition& at) : wotest::Thing(0, controller, nullptr, Init()) {
        Position() = at;
    }

private:
    static const WOInit* Init() {
        // Static, so the pointer handed to the base constructor stays valid after the return.
        static WOInit init;
        init.flags.Set(WOFlags::kAircraft, 1, 1);
        return &init;
    }
};

WOPosition At(int32_t x, int32_t y, int32_t z) { return WOPosition::FromRaw(x * 256, y * 256, z * 256); }

Waypoint Point(int type, int32_t x, int32_t y) {
    Waypoint w;
    w.type = static_cast<uint8_t>(type);
    w.position = At(x, y, 3000);
    w.speed = 200;
    return w;
}

void Quiet(const char*, void*) {}

constexpr int kFlights = 200, kMembers = 2;
constexpr float kFrame = 1.0f / 30.0f;

struct Fleet {
    Fleet() {
        // Debug output is swallowed for the life of the fleet, so printing does not enter the
        // timings.
        debug_set_sink(Quiet, nullptr);
        for (int f = 0; f < kFlights; ++f) {
            auto flight = std::make_unique<Flight>();
            WOID id;
            id.Set(WOGroup::kFlight, 1 + f % 2, f, WOID::kGroupMember);
            flight->SetId(id);
            // Rows of twenty flights, 2000 units apart: flight 45 starts at x = 10000, y = 4000.
            const int32_t x = 2000 * (f % 20), y = 2000 * (f / 20);
            // A patrol shuttling between two points 6 km apart.
            for (const Waypoint& w : {Point(0, x, y), Point(4, x + 6000, y), Point(6, x + 6000, y + 6000)})
                flight->Route().Append(w);
            for (int m = 0; m < kMembers; ++m) {
                controllers.push_back(std::make_unique<Idle>());
                bodies.push_back(std::make_unique<Body>(controllers.back().get(), At(x, y, 3000)));
                flight->AddMember(bodies.back().get());
            }
            flight->SetWingmenCoupled(true);
            flight->StartRoute();
            flight->SetState(STATE_WAYPOINTS);
            flight->SetActivityLevel(WOGroup::kActivityLow);
            flights.push_back(std::move(flight));
        }
    }
    ~Fleet() { debug_set_sink(nullptr, nullptr); }
    // Declared before the bodies and so destroyed after them, since each body was built with a raw
    // pointer to one of these.
    std::vector<std::unique_ptr<Idle>> controllers;
    std::vector<std::unique_ptr<Body>> bodies;
    std::vector<std::unique_ptr<Flight>> flights;  // goes first: the groups let go of the bodies
};

void LoFiUpdate200Flights(benchmark::State& state) {
    Fleet fleet;
    for (auto _ : state)
        for (auto& flight : fleet.flights) flight->LoFiUpdate(kFrame, false);
    state.SetItemsProcessed(state.iterations() * kFlights);
}
BENCHMARK(LoFiUpdate200Flights)->Unit(benchmark::kMicrosecond);

// Every aircraft moved by its flight's velocity in one flat loop: what a
// lo-fi frame costs at the least.
void MoveAircraftFlatBaseline(benchmark::State& state) {
    Fleet fleet;
    std::vector<std::pair<WorldObject*, Vectort<Fint>>> moves;
    // Velocities are read before timing starts, so the loop pays for no steering.
    for (auto& flight : fleet.flights)
        for (int m = 0; m < flight->Count(); ++m) moves.emplace_back(flight->Member(m), flight->LoFiVelocity());
    for (auto _ : state) {
        for (auto& [object, v] : moves) {
            object->Position().x += Fint(v.x.Float() * kFrame);
            object->Position().y += Fint(v.y.Float() * kFrame);
            object->Position().z += Fint(v.z.Float() * kFrame);
        }
        benchmark::ClobberMemory();
    }
    // Counts flights, not the 400 aircraft, so the rate compares directly with
    // LoFiUpdate200Flights.
    state.SetItemsProcessed(state.iterations() * kFlights);
}
BENCHMARK(MoveAircraftFlatBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
