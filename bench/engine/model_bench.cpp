// Loading a geometry block: the check and the relocation, per load, beside
// a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "engine/model.h"
#include "platform/arena.h"
#include "tests/engine/modelfixture.h"

namespace {

// The ship block, and a copy in the low arena reset before each load.
struct Load {
    std::string written = geom::WriteBlock(modeltest::DataSetModel("ship"));
    modeltest::LowBlock block{written};
};

void BM_ModelCheckBlockAndToPointers(benchmark::State& state) {
    Load load;
    for (auto _ : state) {
        std::memcpy(load.block.bytes(), load.written.data(), load.written.size());
        if (ModelCheckBlock(load.block.bytes(), load.block.size()) != kStatusOk) state.SkipWithError("refused");
        ModelToPointers(load.block.model());
        benchmark::DoNotOptimize(load.block.bytes());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(load.written.size()));
}
BENCHMARK(BM_ModelCheckBlockAndToPointers);

void BM_BlockCopyOnly(benchmark::State& state) {
    Load load;
    for (auto _ : state) {
        std::memcpy(load.block.bytes(), load.written.data(), load.written.size());
        benchmark::DoNotOptimize(load.block.bytes());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(load.written.size()));
}
BENCHMARK(BM_BlockCopyOnly);

}  // namespace

BENCHMARK_MAIN();
