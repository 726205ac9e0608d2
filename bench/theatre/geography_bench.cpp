// The theatre's geography against a campaign turn's budget: loading the
// theatre file (the data set's and a generated 500-node one) beside reading
// its bytes; moving the front line after a mission, with its rebuild, on
// 500 nodes beside copying the node list; placing 2 x 40 legions beside
// decoding the node grids alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "theatre/gndgroup.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
#include "tools/theatre/thtrsrc.h"

namespace {

// Reads the source text through the compile-time source path, so the benchmark can be started from
// any working directory.
thtrsrc::Source DataSet() {
    std::ifstream in(VEX_SOURCE_DIR "/data/theatre/theatre.txt");
    std::ostringstream text;
    text << in.rdbuf();
    thtrsrc::Source source;
    std::string error;
    thtrsrc::Parse(text.str(), source, error);
    return source;
}

// The path depends only on the name, so a second call with the same name overwrites the file. The
// caller removes it when its loop is done.
std::string WriteTemp(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = "/tmp/geography_bench." + std::string(name);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return path;
}

// Loads from memory, without a file, for the benchmarks that time something other than loading.
// The reader gets only a pointer and a size, so bytes must live through the call; a temporary
// passed as the argument does. The zone requests are then applied with default settings and empty
// lists.
void Load(TheatreMan& theatre, const std::vector<uint8_t>& bytes) {
    Fieldbook in;
    in.SetFileName("bench.thr");
    in.OpenForRead(bytes.data(), bytes.size());
    theatre.LoadTheatre(in, nullptr, true);
    theatre.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
}

// Writing the file and the first load stay outside the loop. Every timed round loads into the same
// TheatreMan, so it also pays for replacing what the round before left there.
void LoadFile(benchmark::State& state, const thtrsrc::Source& source, const char* name) {
    const std::string path = WriteTemp(name, thtrsrc::TheatreFile(source));
    TheatreMan theatre;
    // The first campaign object reserves the low arena once per process.
    theatre.LoadTheatreFile(path.c_str(), nullptr, true);
    for (auto _ : state) {
        theatre.LoadTheatreFile(path.c_str(), nullptr, true);
        benchmark::DoNotOptimize(theatre.NodeCount());
    }
    std::remove(path.c_str());
}

// The baseline opens the file anew each round, as a load by path must. Its bytes are copied twice,
// into the stream and again by str(), so it costs somewhat more than a bare read.
void ReadBytes(benchmark::State& state, const thtrsrc::Source& source, const char* name) {
    const std::string path = WriteTemp(name, thtrsrc::TheatreFile(source));
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        benchmark::DoNotOptimize(bytes.str().size());
    }
    std::remove(path.c_str());
}

void BM_LoadTheatreFile_DataSet(benchmark::State& state) { LoadFile(state, DataSet(), "data"); }
void BM_ReadBytes_DataSet(benchmark::State& state) { ReadBytes(state, DataSet(), "data"); }
void BM_LoadTheatreFile_500Nodes(benchmark::State& state) { LoadFile(state, thtrsrc::Lattice(500), "500"); }
void BM_ReadBytes_500Nodes(benchmark::State& state) { ReadBytes(state, thtrsrc::Lattice(500), "500"); }

// Times the move and the rebuild together. The move changes the theatre, so each round first puts
// sides and front nodes back while the clock is paused; without that, later rounds would start
// from an already moved line.
void BM_MoveFrontLine_500Nodes(benchmark::State& state) {
    TheatreMan theatre;
    Load(theatre, thtrsrc::TheatreFile(thtrsrc::Lattice(500)));
    // Held by value from the freshly loaded theatre, so that every round marks the same nodes.
    const BlockList<uint16_t, 20> contested = theatre.Contested();
    for (auto _ : state) {
        state.PauseTiming();
        // Every contested node a front node again, without forces: blue takes them.
        for (int i = 0; i < theatre.NodeCount(); ++i) theatre.NodeAt(i)->SetSide(theatre.NodeAt(i)->SequenceSide());
        for (uint16_t n : contested) theatre.NodeAt(n)->SetFrontNode(1, true);
        state.ResumeTiming();
        // New lists each round, so results don't pile up; making and freeing them is part of the
        // time.
        BlockList<Node*, 20> red, blue, toContested, still;
        theatre.MoveFrontLine(red, blue, toContested, still);
        theatre.UpdateFrontNodes();
        benchmark::DoNotOptimize(theatre.NumFebaLines());
    }
}

// The vector starts empty and without a reserve each round, so its regrowth counts as part of the
// copy.
void BM_CopyNodeList_500Nodes(benchmark::State& state) {
    TheatreMan theatre;
    Load(theatre, thtrsrc::TheatreFile(thtrsrc::Lattice(500)));
    for (auto _ : state) {
        std::vector<Node*> copy;
        for (int i = 0; i < theatre.NodeCount(); ++i) copy.push_back(theatre.NodeAt(i));
        benchmark::DoNotOptimize(copy.data());
    }
}

// 80 legions over 20 nodes of the data set, 2 per side in each.
void BM_PlaceGroundForces_2x40(benchmark::State& state) {
    const thtrsrc::Source source = DataSet();
    const std::vector<uint8_t> bytes = thtrsrc::TheatreFile(source);
    // Built once before the loop, with a callback that answers false for every point, so all
    // rounds place from the same bytes.
    const std::vector<uint8_t> grid = thtrsrc::NodeGrid(source, [](double, double) { return false; });
    std::unique_ptr<TheatreMan> theatre;
    for (auto _ : state) {
        state.PauseTiming();
        // Placement needs a theatre with unplaced groups, so each round gets a new one. The
        // assignment destroys the previous theatre here, while the clock is paused.
        theatre = std::make_unique<TheatreMan>();
        Load(*theatre, bytes);
        for (Node* node : theatre->ActiveNodes())
            for (int side = 1; side <= 2; ++side) {
                GroundGroup* list[3];
                // Nodes with an id below 4 get three groups a side and the others two, which is
                // why list has room for three.
                const int n = node->Id() < 4 ? 3 : 2;
                for (int i = 0; i < n; ++i) {
                    auto* group = new PlacedGroup;
                    for (int m = 0; m < 6; ++m) group->AddMember(10);
                    theatre->AddPlacedGroup(group, true, side);
                    list[i] = group;
                }
                // Each group is registered with the theatre before the node is given the list, and
                // n tells how many entries of list are filled.
                node->SetGroups(side, list, n);
            }
        state.ResumeTiming();
        theatre->PlaceGroundForces(grid.data(), grid.size(), "nodegrid.bin");
        benchmark::DoNotOptimize(theatre->PlacedGroupCount(1));
    }
}

void BM_DecodeGrids_DataSet(benchmark::State& state) {
    const thtrsrc::Source source = DataSet();
    TheatreMan theatre;
    Load(theatre, thtrsrc::TheatreFile(source));
    const std::vector<uint8_t> grid = thtrsrc::NodeGrid(source, [](double, double) { return false; });
    std::vector<uint8_t> cells(1 << 20);
    for (auto _ : state) {
        // One position is shared by all nodes of a round and starts again at zero, so each round
        // goes through the grids from the first.
        size_t pos = 0;
        for (int i = 0; i < theatre.NodeCount(); ++i) {
            int w, h;
            TheatreMan::GridSize(*theatre.NodeAt(i), w, h);
            // The cast comes before the multiplication, so the product is not computed in int. The
            // buffer starts at 1,048,576 cells and only grows, so any resizing falls in the first
            // round.
            if (static_cast<size_t>(w) * h > cells.size()) cells.resize(static_cast<size_t>(w) * h);
            // The first four bytes are skipped and taken off the size as well, so pos counts from
            // the byte after them.
            TheatreMan::DecodeGrid(grid.data() + 4, grid.size() - 4, pos, cells.data(), int64_t{w} * h);
        }
        benchmark::DoNotOptimize(cells.data());
    }
}

}  // namespace

// Each measurement is followed by its baseline. The load and read pairs share a temporary file
// name, which works because they run one after another and each removes its file.
BENCHMARK(BM_LoadTheatreFile_DataSet);
BENCHMARK(BM_ReadBytes_DataSet);
BENCHMARK(BM_LoadTheatreFile_500Nodes);
BENCHMARK(BM_ReadBytes_500Nodes);
BENCHMARK(BM_MoveFrontLine_500Nodes);
BENCHMARK(BM_CopyNodeList_500Nodes);
BENCHMARK(BM_PlaceGroundForces_2x40);
BENCHMARK(BM_DecodeGrids_DataSet);
BENCHMARK_MAIN();
