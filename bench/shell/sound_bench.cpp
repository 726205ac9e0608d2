// SoundSequencer::Update over sixteen channels of fifty nodes each.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "outside/sound/writers.h"
#include "platform/clock.h"
#include "shell/gameclock.h"
#include "shell/soundseq.h"

namespace {

constexpr int kChannels = 16;
constexpr int kNodes = 50;

// Every key is one 10 ms sound.
class Resolver final : public SoundResolver {
public:
    Resolver() : bytes_(WriteSoundData(22050, 16, std::vector<int16_t>(220, 1000), 0)) {}
    bool Lookup(int, int, SoundLookup* out) override {
        out->data = reinterpret_cast<Sound_Data*>(bytes_.data());
        out->duration = 10;
        return true;
    }

private:
    std::vector<uint8_t> bytes_;
};

struct Bench {
    Resolver resolver;
    std::vector<std::unique_ptr<SoundSequencer>> channels;
    int keys[kNodes];

    explicit Bench(int offset) {
        platform::UseManualClock(1000);
        GameClock::Term();
        GameClock::Init();
        for (int k = 0; k < kNodes; ++k) keys[k] = k + 1;
        for (int c = 0; c < kChannels; ++c) {
            channels.push_back(std::make_unique<SoundSequencer>(&resolver, c));
            Fill(*channels.back(), offset);
        }
    }
    // Fifty sounds back to back, as one sequence.
    void Fill(SoundSequencer& s, int offset) { s.Schedule(keys, kNodes, offset, nullptr, nullptr, nullptr, nullptr); }
};

// Nothing is due: the cost of looking.
void BM_SequencerUpdateWaiting(benchmark::State& state) {
    Bench bench(1000000);
    for (auto _ : state)
        for (auto& s : bench.channels) s->Update();
    state.SetItemsProcessed(state.iterations() * kChannels);
}
BENCHMARK(BM_SequencerUpdateWaiting);

// A frame every 2 ms of real time: sounds start and end, sequences refill.
void BM_SequencerUpdatePlaying(benchmark::State& state) {
    Bench bench(0);
    for (auto _ : state) {
        platform::AdvanceClock(2);
        GameClock::UpdateReal();
        for (auto& s : bench.channels) {
            s->Update();
            if (s->Nodes().empty()) bench.Fill(*s, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * kChannels);
}
BENCHMARK(BM_SequencerUpdatePlaying);

}  // namespace

BENCHMARK_MAIN();
