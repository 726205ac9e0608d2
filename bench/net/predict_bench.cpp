// A frame of 1,000 remote objects under their predictors (the model's
// extrapolation, a new state that starts a smoothing window, a frame inside
// the window) and of 1,000 ghosts, beside the plain position + velocity x dt
// update of the same objects.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "net/ghost.h"
#include "net/motionlink.h"
#include "net/msg.h"
#include "net/predict.h"
#include "net/wire.h"
#include "outside/corekit/corekit.h"
#include "tests/world/thing.h"

namespace {

// Times one frame's update of 1,000 objects by plain addition, by predictors and by ghosts. The
// predictor cases start from a Fleet, which registers a link with a hand-set clock and feeds every
// predictor the same three states. Each case then moves the clock, and feeds a further state where
// it needs one, to bring Move into the situation it measures. All of them report objects per
// second, so the figures compare directly.
constexpr int kObjects = 1000;

// Swallows debug output while a Fleet lives, which keeps printing out of the timings.
void Quiet(const char*, void*) {}

// Takes the place of the network link: time is a field the benchmarks set, and outgoing states are
// counted, not sent. The link is one global registration, so keep one instance alive at a time;
// destroying either of two would clear it for both.
class Clock : public MotionLink {
public:
    Clock() { SetMotionLink(this); }
    ~Clock() override { SetMotionLink(nullptr); }
    uint32_t GameTime() override { return now; }
    bool Connected() override { return true; }
    void SendState(const WOID&, uint32_t, const uint8_t*, int) override { ++sent; }
    void Forward(uint8_t, const WOID&, uint32_t, const uint8_t*, int) override {}
    uint32_t now = 100000;
    int sent = 0;
};

// Raw coordinates are 1/256 of a unit: x = 60 gives (1000 + 60) * 256 = 271,360. Neighbours lie 50
// units apart in y.
WOPosition At(int i, float x) {
    return WOPosition::FromRaw(static_cast<int32_t>((1000.0f + x) * 256.0f), (i * 50) * 256, 3000 * 256);
}

NetMessage State(const WOID& id, uint32_t stamp, const WOPosition& p) {
    netwire::ObjectState s;
    s.position[0] = p.x.Raw();
    s.position[1] = p.y.Raw();
    s.position[2] = p.z.Raw();
    s.matrix[0] = s.matrix[4] = s.matrix[8] = 1.0f;
    uint8_t record[netwire::kStateLength];
    netwire::WriteState(s, record);
    return NetMessage(netwire::kObjectState, id, stamp, record, sizeof record, false);
}

// 1,000 aircraft flying along x at 0.2 m/ms, their predictors fed three
// states 100 ms apart; the clock just past the last.
struct Fleet {
    Fleet() {
        debug_set_sink(&Quiet, nullptr);
        for (int i = 0; i < kObjects; ++i) {
            objects.push_back(std::make_unique<wotest::Thing>(1, nullptr, nullptr, nullptr));
            objects.back()->Position() = At(i, 0);
            predictors.push_back(std::make_unique<AirPredictor>(objects.back().get(), nullptr));
            predictors.back()->PreStartInitialize();
        }
        const uint32_t start = clock.now;
        // From a start of 100,000 the stamps are 100,100, 100,200 and 100,300, with x at 20, 40
        // and 60. Moving one millisecond after each stamp lets the predictors run on every state
        // before the next arrives.
        for (uint32_t t = start + 100; t <= start + 300; t += 100) {
            for (int i = 0; i < kObjects; ++i)
                predictors[i]->ReceiveUpdate(State(objects[i]->Id(), t, At(i, 0.2f * (t - start))));
            clock.now = t + 1;
            for (auto& p : predictors) p->Move();
        }
    }
    ~Fleet() { debug_set_sink(nullptr, nullptr); }

    // Destruction runs in reverse order, so predictors go before the objects they point to, and
    // the link is unregistered last.
    Clock clock;
    std::vector<std::unique_ptr<wotest::Thing>> objects;
    std::vector<std::unique_ptr<AirPredictor>> predictors;
};

void BM_PlainMove(benchmark::State& state) {
    std::vector<WOPosition> positions(kObjects);
    std::vector<Vectort<float>> velocities(kObjects, Vectort<float>{200.0f, 0.0f, 0.0f});
    for (int i = 0; i < kObjects; ++i) positions[i] = At(i, 0);
    // 200 units a second over 0.016 s is 3.2 units a frame, the same speed as the Fleet's 0.2 a
    // millisecond.
    const float dt = 0.016f;
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i) {
            WOPosition& p = positions[i];
            p.x += Fint(velocities[i].x * dt);
            p.y += Fint(velocities[i].y * dt);
            p.z += Fint(velocities[i].z * dt);
        }
        benchmark::DoNotOptimize(positions.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_PredictorExtrapolate(benchmark::State& state) {
    Fleet fleet;
    // Past every window: the model alone.
    fleet.clock.now += 1000;
    // The clock stands still at 101,301, so every pass evaluates the same instant.
    for (auto _ : state) {
        for (auto& p : fleet.predictors) p->Move();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_PredictorInsideWindow(benchmark::State& state) {
    Fleet fleet;
    // The stamp is 100,301 + 99 = 100,400, where steady flight would reach x = 80. Placing the
    // object at 83 leaves a three-unit error to smooth.
    for (int i = 0; i < kObjects; ++i)
        fleet.predictors[i]->ReceiveUpdate(State(fleet.objects[i]->Id(), fleet.clock.now + 99, At(i, 83.0f)));
    fleet.clock.now += 104;
    for (auto& p : fleet.predictors) p->Move();
    fleet.clock.now += 10;
    // The clock now reads 100,415 and is not advanced again, so a window open here stays open for
    // the whole run. One predictor is enough to check because all got the same stamps.
    if (!(fleet.clock.now < fleet.predictors[0]->SmoothingEnd())) state.SkipWithError("no window");
    for (auto _ : state) {
        for (auto& p : fleet.predictors) p->Move();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

// Each frame every object gets a state of the frame before: drained into
// the model, recomputed and smoothed from where it is drawn.
void BM_PredictorNewUpdate(benchmark::State& state) {
    Fleet fleet;
    std::vector<NetMessage> messages;
    // Built once and only restamped in the loop, so encoding the records is not timed.
    for (int i = 0; i < kObjects; ++i) messages.push_back(State(fleet.objects[i]->Id(), 0, At(i, 60.0f)));
    for (auto _ : state) {
        fleet.clock.now += 16;
        for (int i = 0; i < kObjects; ++i) {
            // Half a frame old: the first pass has the clock at 100,317 and the stamp at 100,309,
            // later than the Fleet's last state at 100,300.
            messages[i].SetTime(fleet.clock.now - 8);
            fleet.predictors[i]->ReceiveUpdate(messages[i]);
            fleet.predictors[i]->Move();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_GhostUpdate(benchmark::State& state) {
    Clock clock;
    std::vector<std::unique_ptr<wotest::Thing>> objects;
    std::vector<std::unique_ptr<Ghost>> ghosts;
    for (int i = 0; i < kObjects; ++i) {
        objects.push_back(std::make_unique<wotest::Thing>(1, nullptr, nullptr, nullptr));
        objects.back()->Position() = At(i, 0);
        ghosts.push_back(std::make_unique<Ghost>(objects.back().get()));
        ghosts.back()->Start(clock.now);
    }
    for (auto _ : state) {
        clock.now += 16;
        for (auto& g : ghosts) g->Update(clock.now);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    // A total for the run, not a rate per frame, and it includes anything sent during Start.
    state.counters["states"] = clock.sent;
}

BENCHMARK(BM_PlainMove);
BENCHMARK(BM_PredictorExtrapolate);
BENCHMARK(BM_PredictorNewUpdate);
BENCHMARK(BM_PredictorInsideWindow);
BENCHMARK(BM_GhostUpdate);

}  // namespace
BENCHMARK_MAIN();
