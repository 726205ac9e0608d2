// The campaign manager's share of a campaign turn: saving and loading its
// "Campaign Manager" record (clock twice, seeds, state, weather) beside
// copying the record's bytes; starting a theatre's clock and generating a
// turn's weather beside drawing as many numbers from the seed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "campaign/manager.h"
#include "outside/corekit/corekit.h"
#include "outside/fieldbook/fieldbook.h"

namespace {

struct Quiet {
    Quiet() { debug_set_sink([](const char*, void*) {}, nullptr), debug_open("/dev/null", false, 0); }
} quiet;

std::vector<uint8_t> SavedCampaign() {
    CampaignManager manager(4);
    manager.Seed().SetSeed(7);
    manager.SelectGenerationType(1);
    manager.SelectTheatre(1);
    manager.GenerateTheatre();
    manager.GenerateMissions();
    Fieldbook file;
    file.OpenForWrite();
    manager.SaveWithinScope(file);
    return file.Bytes();
}

void SaveCampaign(benchmark::State& state) {
    CampaignManager manager(4);
    manager.SelectTheatre(1);
    manager.GenerateTheatre();
    manager.GenerateMissions();
    for (auto _ : state) {
        Fieldbook file;
        file.OpenForWrite();
        manager.SaveWithinScope(file);
        benchmark::DoNotOptimize(file.Bytes());
    }
}
BENCHMARK(SaveCampaign);

void LoadCampaign(benchmark::State& state) {
    const std::vector<uint8_t> bytes = SavedCampaign();
    CampaignManager manager(4);
    for (auto _ : state) {
        Fieldbook file;
        file.OpenForRead(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(manager.LoadWithinScope(file));
    }
}
BENCHMARK(LoadCampaign);

// The baseline: the record's bytes copied.
void CopyRecordBytes(benchmark::State& state) {
    const std::vector<uint8_t> bytes = SavedCampaign();
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(CopyRecordBytes);

void ClockAndWeather(benchmark::State& state) {
    CampaignManager manager(4);
    for (auto _ : state) {
        manager.StartClock();
        manager.BeginMissionGeneration();
        benchmark::DoNotOptimize(manager.Weather().cloudAltitude);
    }
}
BENCHMARK(ClockAndWeather);

// The baseline: twelve draws of the seed.
void DrawTwelve(benchmark::State& state) {
    RandSeed seed(1);
    for (auto _ : state)
        for (int i = 0; i < 12; ++i) benchmark::DoNotOptimize(seed.Next());
}
BENCHMARK(DrawTwelve);

}  // namespace

BENCHMARK_MAIN();
