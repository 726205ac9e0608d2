// The traffic control asks its adapter every runway, taxi and parking
// question as aircraft move: the adapter's over-the-runway test and one
// step of a taxi route beside the runway's own outline test, and a runway
// assignment with one space left beside a plain scan of the space states.
#include <benchmark/benchmark.h>

#include <memory>

#include "theatre/airbase.h"
#include "theatre/airfield.h"
#include "theatre/catc.h"
#include "theatre/theatrmn.h"
#include "tools/theatre/thtrsrc.h"

namespace {

struct Base {
    TheatreMan theatre;
    theatre::CATC* control = nullptr;
    Base() {
        theatre.AddAirfield(thtrsrc::MakeAirfield({"Bench Field", 20000, 20000, 21, "BNF"}, 0));
        theatre.AirfieldAt(0)->BuildLayout();
        theatre.CreateLandAirBases();
        theatre.CreateCATCs();
        control = theatre.CATCAt(0);
    }
    Airfield& Field() { return *theatre.AirfieldAt(0); }
};

// Points along the runway, beside it and away from it.
WOPosition Probe(int i) {
    const double x = 20000.0 + (i % 7) * 40.0 - 120.0, y = 18000.0 + (i % 11) * 400.0;
    return WOPosition(Fint(x), Fint(y), Fint(0.0));
}

void AdapterIsOverRunway(benchmark::State& state) {
    Base b;
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(b.control->IsOverRunway(Probe(i++)));
}
BENCHMARK(AdapterIsOverRunway);

void RunwayContains(benchmark::State& state) {
    Base b;
    const Runway& runway = *b.Field().RunwayAt(0);
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(runway.Contains(Probe(i++)));
}
BENCHMARK(RunwayContains);

void AdapterNextTaxiOutPoint(benchmark::State& state) {
    Base b;
    const ParkID start = b.control->AssignRunway(true, false);
    ParkID id = start;
    WOPosition at;
    b.control->StartTaxiOut(at, id);
    for (auto _ : state) {
        if (b.control->IsAirborne(id)) {
            id = start;
            b.control->StartTaxiOut(at, id);
        } else {
            b.control->NextTaxiOutPoint(at, id);
        }
        benchmark::DoNotOptimize(at);
    }
}
BENCHMARK(AdapterNextTaxiOutPoint);

// Every space of the airfield but the last taken (small aircraft fill the
// tree and the pile first, the ramp last). Each round takes the one left
// through the adapter; the ramp is then refilled to one free space, which
// RefillRamp measures alone.
struct OneLeft : Base {
    ParkingLot* ramp = nullptr;
    int rampFree = 0;
    OneLeft() {
        ParkID last;
        for (ParkID id = control->AssignRunway(true, false); !id.IsNull(); id = control->AssignRunway(true, false))
            last = id;
        ramp = Field().RunwayAt(0)->TaxiwayAt(0)->ParkwayAt(0)->LotAt(last.Lot());
        Refill();
    }
    void Refill() {
        ramp->Clear();
        for (int s = 1; s < ramp->SpaceCount(); ++s) ramp->AllocateSingle();
    }
};

void AdapterAssignRunwayOneLeft(benchmark::State& state) {
    OneLeft b;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.control->AssignRunway(true, false));
        b.Refill();
    }
}
BENCHMARK(AdapterAssignRunwayOneLeft);

void RefillRamp(benchmark::State& state) {
    OneLeft b;
    for (auto _ : state) {
        b.Refill();
        benchmark::DoNotOptimize(b.ramp->SpaceStateAt(0));
    }
}
BENCHMARK(RefillRamp);

// The same free space found by scanning the space states of every lot.
void ScanSpaceStates(benchmark::State& state) {
    std::vector<uint8_t> states(18, ParkingLot::kTaken);
    states.back() = ParkingLot::kFree;
    for (auto _ : state) {
        int found = -1;
        for (size_t s = 0; s < states.size() && found < 0; ++s)
            if (states[s] == ParkingLot::kFree) found = static_cast<int>(s);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(ScanSpaceStates);

}  // namespace

BENCHMARK_MAIN();
