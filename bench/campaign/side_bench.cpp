// Both sides' share of a campaign turn on the data set's theatre: each
// side's turn step (replenishment), squadron choice for a mission, the
// scheduling of an order and a check of the squadrons, beside walking the
// same squadrons and nodes.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "campaign/manager.h"
#include "campaign/sides.h"
#include "outside/corekit/corekit.h"
#include "outside/fieldbook/fieldbook.h"
#include "theatre/ato.h"
#include "theatre/squadron.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
#include "tools/theatre/thtrsrc.h"

namespace {

struct Quiet {
    Quiet() { debug_set_sink([](const char*, void*) {}, nullptr), debug_open("/dev/null", false, 0); }
} quiet;

class Types : public SideTypes {
public:
    int Category(int type) const override { return type >= 40 && type < 50 ? kAircraftCategory : 2; }
    WOFlags Flags(int type) const override { return WOFlags::FromObjectType(Category(type), 0, 0, false); }
    int Value(int) const override { return 40; }
    int Range(int) const override { return 600000; }
    int CruiseSpeed(int) const override { return 250; }
    int MaxSpeed(int) const override { return 600; }
    int StallSpeed(int) const override { return 60; }
    int Acceleration(int) const override { return 10; }
    int Deceleration(int) const override { return 5; }
};

// The data set's theatre with its air bases, and two sides of six types
// of aircraft, each with flights planned for two of its squadrons.
struct Turn {
    CampaignManager manager{4};
    TheatreMan theatre;
    Types types;
    CampaignSides sides{manager, theatre, types};

    Turn() {
        std::ifstream in(VEX_SOURCE_DIR "/data/theatre/theatre.txt");
        std::ostringstream text;
        text << in.rdbuf();
        thtrsrc::Source source;
        std::string error;
        thtrsrc::Parse(text.str(), source, error);
        const std::vector<uint8_t> bytes = thtrsrc::TheatreFile(source);
        Fieldbook file;
        file.SetFileName("bench.thr");
        file.OpenForRead(bytes.data(), bytes.size());
        theatre.LoadTheatre(file, nullptr, true);
        theatre.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
        theatre.CreateLandAirBases();
        manager.Seed().SetSeed(11);
        manager.SelectGenerationType(1);
        manager.SelectTheatre(0);
        manager.StartClock();
        for (int side = 1; side <= 2; ++side) {
            SidePlan& plan = sides.Plan(side);
            plan.playerAircraftType = plan.playerSquadronAircraftType = 40;
            for (uint16_t type = 40; type < 46; ++type) {
                ObjectAvailability record;
                record.type = type;
                record.initialTotal = record.total = 16;
                record.squadronSize = 4;
                record.minimumStrength = 2;
                record.replenishPeriod = 1;
                record.replacements = 2;
                record.primaryBase = 5;
                record.secondaryBase = 7;
                plan.stock.records.push_back(record);
            }
        }
        sides.GenerateTheatre();
    }
    void Plan() {
        for (int side = 1; side <= 2; ++side) {
            SideManager& s = *sides.Side(side);
            for (int i = 0; i < s.NumSquadrons(); i += 2) {
                auto* flight = new AirTaskingOrderElement(2 + i % 3, s.SquadronAt(i), nullptr);
                flight->SetSquadron(s.SquadronAt(i));
                flight->AssignAircraft(2, false);
                Waypoint point;
                point.type = 0;
                flight->Waypoints().Append(point);
                point.type = 1;
                point.position.x = Fint(30000.0);
                flight->Waypoints().Append(point);
                point.type = 8;
                point.position.x = Fint(0.0);
                flight->Waypoints().Append(point);
                if (!s.AddMission(flight)) delete flight;
            }
        }
    }
};

void SidesTurn(benchmark::State& state) {
    Turn turn;
    for (auto _ : state) {
        turn.theatre.ClearTurnGroups();
        turn.sides.Step(false);
        turn.Plan();
        for (int side = 1; side <= 2; ++side) {
            SideManager& s = *turn.sides.Side(side);
            for (int type = 1; type < 8; ++type)
                benchmark::DoNotOptimize(s.BestSquadron(nullptr, type, 2, -1, nullptr));
            s.ScheduleATO(18000);
            benchmark::DoNotOptimize(s.CheckSquadrons());
        }
    }
    state.counters["squadrons"] = turn.sides.Side(1)->NumSquadrons() + turn.sides.Side(2)->NumSquadrons();
    state.counters["nodes"] = turn.theatre.NodeCount();
}
BENCHMARK(SidesTurn)->Unit(benchmark::kMicrosecond);

// The baseline: one pass over the same squadrons and nodes.
void WalkSquadronsAndNodes(benchmark::State& state) {
    Turn turn;
    for (auto _ : state) {
        int sum = 0;
        for (int side = 1; side <= 2; ++side) {
            const SideManager& s = *turn.sides.Side(side);
            for (int i = 0; i < s.NumSquadrons(); ++i) sum += s.SquadronAt(i)->NumAircraft();
        }
        for (int i = 0; i < turn.theatre.NodeCount(); ++i) sum += turn.theatre.NodeAt(i)->Side();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(WalkSquadronsAndNodes)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
