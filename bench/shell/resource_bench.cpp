// Speed of the resource system: a whole load of a large relocated entry
// beside a memcpy and a pread of its bytes, and the default queue's budgeted
// processing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "platform/clock.h"
#include "shell/resqueue.h"
#include "shell/resource.h"
#include "tools/nob/nobwriter.h"

namespace {

class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vexbench.XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    std::string Write(const std::string& name, const nob::Archive& archive) const {
        std::string path = path_ + "/" + name, error;
        if (!archive.Write(path, &error)) std::abort();
        return path;
    }

private:
    std::string path_;
};

// bytes of data with relocations offset words spread evenly through it.
nob::Blob Spread(size_t bytes, int relocations) {
    nob::Blob b;
    size_t words = bytes / 4;
    size_t every = relocations > 0 ? words / size_t(relocations) : words + 1;
    for (size_t k = 0; k < words; ++k) {
        if (relocations > 0 && k % every == 0 && int(k / every) < relocations) b.PutRef(uint32_t(4 * k));
        else b.Put(uint32_t(k));
    }
    return b;
}

// ResLoad of a 1 MB entry with 10,000 relocations, read from the page cache,
// then unloaded again by ResFree.
void BM_ResLoadLargeRelocated(benchmark::State& state) {
    Folder folder;
    nob::Archive archive(6000);
    archive.Add(ResTypeCode("TEST"), Spread(1 << 20, 10000));
    std::string path = folder.Write("large.nob", archive);
    ResInit(timeGetTime, false, 0x4000, 200000);
    if (ResAdd(path.c_str(), 0) != RES_OK) std::abort();
    ResFree(ResLoad(6001));  // into the page cache
    for (auto _ : state) {
        void* data = ResLoad(6001);
        benchmark::DoNotOptimize(data);
        ResFree(data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (1 << 20));
    ResRemove(path.c_str());
    ResTerm();
}
BENCHMARK(BM_ResLoadLargeRelocated)->Unit(benchmark::kMicrosecond);

// The baselines beside it: a memcpy of the entry's bytes, and the reads
// alone (the entry and its relocation table by pread from the page cache,
// into blocks kept from one iteration to the next).
void BM_MemcpyOfTheEntry(benchmark::State& state) {
    std::vector<char> from(1 << 20, 7), to(1 << 20);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (1 << 20));
}
BENCHMARK(BM_MemcpyOfTheEntry)->Unit(benchmark::kMicrosecond);

void BM_PreadOfTheEntry(benchmark::State& state) {
    Folder folder;
    nob::Archive archive(6000);
    archive.Add(ResTypeCode("TEST"), Spread(1 << 20, 10000));
    std::string path = folder.Write("large.nob", archive);
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) std::abort();
    off_t size = lseek(fd, 0, SEEK_END);
    std::vector<char> data(1 << 20), table(40000);
    // The entry is the file's last bytes: its data, then its table.
    off_t offset = size - off_t(data.size() + table.size());
    for (auto _ : state) {
        if (pread(fd, data.data(), data.size(), offset) != ssize_t(data.size())) std::abort();
        if (pread(fd, table.data(), table.size(), offset + off_t(data.size())) != ssize_t(table.size())) std::abort();
        benchmark::ClobberMemory();
    }
    close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * (1 << 20));
}
BENCHMARK(BM_PreadOfTheEntry)->Unit(benchmark::kMicrosecond);

void Release(int, void* data, void*) { ResFree(data); }

// The frame's service of the default queue: Process with a budget (31 ms as
// in the frame; 2 ms to see the bound when the work does not fit) over 200
// requests of 256 KB entries. Reports the longest call and the time of one
// step (one entry's read).
void BM_QueueProcessBudget(benchmark::State& state) {
    const int budget = int(state.range(0));
    constexpr int kEntries = 200;
    Folder folder;
    nob::Archive archive(6000);
    for (int i = 0; i < kEntries; ++i) archive.Add(ResTypeCode("TEST"), Spread(256 * 1024, 64));
    std::string path = folder.Write("queue.nob", archive);
    ResInit(timeGetTime, false, 0x4000, 200000);
    if (ResAdd(path.c_str(), 0) != RES_OK) std::abort();
    using Clock = std::chrono::steady_clock;
    double longestCall = 0, longestStep = 0;
    int64_t calls = 0;
    for (auto _ : state) {
        for (int i = 0; i < kEntries; ++i) ResRequest(6001 + 2 * i, Release, nullptr);
        while (ResQueueSize() > 0) {
            auto start = Clock::now();
            ResProcessQueue(budget);
            longestCall = std::max(longestCall, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            ++calls;
        }
        state.PauseTiming();
        auto start = Clock::now();
        ResFree(ResLoad(6001));
        longestStep = std::max(longestStep, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        state.ResumeTiming();
    }
    state.counters["longest_call_ms"] = longestCall;
    state.counters["one_entry_ms"] = longestStep;
    state.counters["calls_per_queue"] = double(calls) / double(state.iterations());
    ResRemove(path.c_str());
    ResTerm();
}
BENCHMARK(BM_QueueProcessBudget)->Arg(31)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
