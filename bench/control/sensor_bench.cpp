// One detection pass of an all-round radar over 300 flights of 4 in a
// 64 x 64-sector theatre, beside the plain loop that measures every member's
// distance: what the grid, the leader tests and the channel rules cost.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "campaign/theatdesc.h"
#include "control/aibase.h"
#include "control/sensor.h"
#include "bench/world/benchdata.h"
#include "platform/clock.h"
#include "shell/propmgr.h"
#include "shell/resource.h"
#include "tests/world/thing.h"
#include "tools/objprop/propwriter.h"
#include "world/flight.h"
#include "world/objman.h"
#include "world/woinit.h"

namespace {

// Builds a theatre of 300 flights with one radar at its centre, then times a full scan by the
// sensor against a bare distance loop over the same 1200 bodies. Theatre sets up in order: the
// flights get their members, the grid is built from the filled list, the global manager is set,
// and the sensor is configured last. A pass is BeginScanAll, NextGroup until it returns false,
// then EndScan. Positions come from a fixed seed, so both benchmarks measure the same layout.
constexpr uint16_t kRadarType = 1, kTargetType = 2;
constexpr int kFlights = 300, kMembers = 4, kSectors = 64;
constexpr int32_t kExtent = kSectors * 4096 - 1;
constexpr int32_t kScanRange = 148160;

objprop::Database Platforms() {
    objprop::Database properties;
    objprop::Record& radar = properties.Add(3, kRadarType);
    radar.SetClass(WOFlags::kAircraft, 2, 2, true);
    radar.SetArc(0, kScanRange, 0, {180, 180, 180, 0});
    properties.Add(3, kTargetType).SetClass(WOFlags::kAircraft, 1, 1, false);
    return properties;
}

benchdata::Properties& TheData() {
    static benchdata::Properties data(Platforms());
    return data;
}

class Idle : public AIBase {};

// A flight seen with the signature of a clean aircraft.
class Target : public Flight {
public:
    float RadarSignature() const override { return 1.0f; }
};

class Body : public wotest::Thing {
public:
    Body(uint16_t type, ControlObject* controller, const WOPosition& at) : wotest::Thing(type, controller, nullptr, Init(type)) {
        Position() = at;
        SetOrientation(Mat3x3(1, 0, 0, 0, -1, 0, 0, 0, -1));
    }

private:
    // One static record serves every Body, so each call overwrites the type seen through the
    // pointers handed out before.
    static const WOInit* Init(uint16_t type) {
        static WOInit init;
        init.flags.Set(WOFlags::kAircraft, 1, 0);
        init.SetType(type);
        return &init;
    }
};

// A linear congruential step that relies on unsigned wrap-around. The low 8 bits are dropped
// because they repeat with short periods. The result lies in 0 to bound - 1, and bound must not be
// 0. From state 12345 the next state is 3554416254, which with bound 400 gives 13884438 % 400 =
// 38.
uint32_t Next(uint32_t& state, uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % bound;
}

// Raw positions hold 256 steps per unit: 1000 becomes 256000, and the extent 262143 becomes
// 67108608, well within int32_t.
WOPosition At(int32_t x, int32_t y, int32_t z) { return WOPosition::FromRaw(x * 256, y * 256, z * 256); }

struct Theatre {
    Theatre() {
        uint32_t r = 12345;
        for (int f = 0; f < kFlights; ++f) {
            auto flight = std::make_unique<Target>();
            WOID id;
            id.Set(WOGroup::kFlight, 2, f, WOID::kGroupMember);
            flight->SetId(id);
            // The margin of 500 exceeds the largest member offset, 399, so x and y reach at most
            // 261642 + 399 = 262041, inside the extent of 262143.
            const WOPosition base = At(Next(r, kExtent - 500), Next(r, kExtent - 500), 1000 + Next(r, 8000));
            for (int m = 0; m < kMembers; ++m) {
                controllers.push_back(std::make_unique<Idle>());
                bodies.push_back(std::make_unique<Body>(kTargetType, controllers.back().get(),
                                                        base + At(Next(r, 400), Next(r, 400), 0)));
                flight->AddMember(bodies.back().get());
            }
            flights.Append(flight.get());
            owned.push_back(std::move(flight));
        }
        manager.Grid().Build(&theatre, flights, none, none, none);
        g_ObjectManager = &manager;
        controllers.push_back(std::make_unique<Idle>());
        radar = std::make_unique<Body>(kRadarType, controllers.back().get(), At(kExtent / 2, kExtent / 2, 9000));
        sensor.Configure(radar.get(), Sensor::kRadar, 1, false, false, false);
    }
    ~Theatre() {
        g_ObjectManager = nullptr;
        for (auto& flight : owned) flight->DestroyMembers();
    }

    // Members are destroyed in reverse order, so the bodies go before the controllers whose raw
    // pointers they were given.
    TheatreDesc theatre{1, kExtent, kExtent};
    std::vector<std::unique_ptr<Idle>> controllers;
    std::vector<std::unique_ptr<Body>> bodies;
    std::vector<std::unique_ptr<Target>> owned;
    GroupList flights, none;
    ObjectManager manager{nullptr};
    std::unique_ptr<Body> radar;
    Sensor sensor;
};

void SensorBeginScanAll(benchmark::State& state) {
    TheData();
    Theatre world;
    int detected = 0;
    for (auto _ : state) {
        world.sensor.BeginScanAll(kScanRange);
        int level = 0;
        while (world.sensor.NextGroup(level)) ++detected;
        world.sensor.EndScan();
        benchmark::DoNotOptimize(detected);
    }
    // Averaging over the iterations turns the running total into detections per pass.
    state.counters["detected"] = benchmark::Counter(detected, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kFlights);
}
BENCHMARK(SensorBeginScanAll)->Unit(benchmark::kMicrosecond);

// Every member's largest-axis distance against the range: the least a pass
// over the same flights can cost.
void SensorScanBaseline(benchmark::State& state) {
    TheData();
    Theatre world;
    const WOPosition& own = world.radar->Position();
    int inRange = 0;
    for (auto _ : state) {
        // The shift turns raw steps into whole units. No target is farther than 131071 from the
        // central radar along an axis, which is below 148160, so a pass counts all 1200 bodies.
        for (const auto& body : world.bodies) inRange += (own.MaxAxisDistance(body->Position()) >> 8) <= kScanRange;
        benchmark::DoNotOptimize(inRange);
    }
    state.SetItemsProcessed(state.iterations() * kFlights);
}
BENCHMARK(SensorScanBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
