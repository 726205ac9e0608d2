// The default theatre's campaign over the data set: generating its theatre
// (the theatre file, overlay and side tables read and built), saving it and
// loading it again, beside reading the bytes of the files a generation
// reads. VEXDATA names the data set, else the build's test data set.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <string>
#include <vector>

#include "bench/campaign/benchdata.h"
#include "campaign/campaign.h"
#include "outside/corekit/corekit.h"
#include "tools/campaign/campsession.h"

namespace {

benchdata::Quiet quiet;

std::string DataSet() { return benchdata::DataSet(); }
std::string Store() { return benchdata::Store("campdata_bench"); }

// The theatre selected and generated from scratch each time.
void GenerateTheatre(benchmark::State& state) {
    campsession::Session session(DataSet(), Store());
    if (!session.Ok()) return state.SkipWithError("no data set");
    Campaign& campaign = session.Get();
    campaign.SelectGenerationType(Campaign::kCampaign1);
    for (auto _ : state) {
        campaign.SelectTheatre(1);
        campaign.GenerateTheatre();
        state.PauseTiming();
        campaign.SelectGenerationType(Campaign::kCampaign1);  // clears the theatre
        state.ResumeTiming();
    }
}
BENCHMARK(GenerateTheatre)->Unit(benchmark::kMicrosecond);

std::vector<uint8_t> Generated(campsession::Session& session) {
    Campaign& campaign = session.Get();
    campaign.SetRandomSeed(7);
    campaign.SelectGenerationType(Campaign::kCampaign1);
    campaign.SelectTheatre(1);
    campaign.GenerateTheatre();
    campaign.GenerateMission();
    return session.Save();
}

void SaveCampaign(benchmark::State& state) {
    campsession::Session session(DataSet(), Store());
    if (!session.Ok()) return state.SkipWithError("no data set");
    Generated(session);
    for (auto _ : state) benchmark::DoNotOptimize(session.Save());
}
BENCHMARK(SaveCampaign)->Unit(benchmark::kMicrosecond);

// A load replays the campaign: the theatre's files are read again.
void LoadCampaign(benchmark::State& state) {
    campsession::Session session(DataSet(), Store());
    if (!session.Ok()) return state.SkipWithError("no data set");
    const std::vector<uint8_t> bytes = Generated(session);
    for (auto _ : state) benchmark::DoNotOptimize(session.Load(bytes));
}
BENCHMARK(LoadCampaign)->Unit(benchmark::kMicrosecond);

// The baseline: the bytes of the theatre file, its overlay and the side
// tables read from disk.
void ReadTheFilesBytes(benchmark::State& state) {
    const std::string data = DataSet();
    const char* files[] = {"/theatre/theatre.thr", "/theatre/theatre2.thr", "/sidetabl.nob"};
    for (auto _ : state) {
        size_t total = 0;
        for (const char* file : files) {
            std::ifstream in(data + file, std::ios::binary | std::ios::ate);
            std::vector<char> bytes(size_t(std::max<std::streamoff>(in.tellg(), 0)));
            in.seekg(0);
            in.read(bytes.data(), std::streamsize(bytes.size()));
            total += size_t(in.gcount());
        }
        if (total == 0) return state.SkipWithError("no data set");
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(ReadTheFilesBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
