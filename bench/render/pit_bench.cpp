// The cockpit overlay's frame at 1024 x 768 on the data set's layout: a
// frame whose one instrument dirties a small rectangle, against the full
// redraw of a panel change, beside a memcpy of the frame's pixels.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "outside/graphics/buffer.h"
#include "outside/settings/settings.h"
#include "platform/clock.h"
#include "render/instrument.h"
#include "render/rendpit.h"
#include "shell/resource.h"
#include "tests/world/thing.h"
#include "tools/cockpit/cockpitwriter.h"
#include "world/objman.h"
#include "world/wod.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kPixels = kWidth * kHeight;
constexpr int kDial = 32;

// A dial that redraws its square each frame and marks it dirty.
class Dial : public Instrument {
public:
    explicit Dial(PitRenderer* pit) : pit_(pit) {}
    void Draw(InstrumentPlacement&) override {
        int pitch = 0;
        uint8_t* memory = pit_->DrawingMemory(&pitch);
        if (!memory) return;
        ++frame_;
        for (int y = 0; y < kDial; ++y) std::memset(memory + size_t(kTop + y) * size_t(pitch) + kLeft, 1 + (frame_ & 7), kDial);
        pit_->InvalidateRect(kLeft, kTop, kLeft + kDial, kTop + kDial);
    }

private:
    static constexpr int kLeft = 500, kTop = 600;
    PitRenderer* pit_;
    int frame_ = 0;
};

Instrument* MakeDial(PitRenderer* pit, const CockpitRect&, const CockpitRect&) { return new Dial(pit); }

struct Cockpit {
    std::string folder, archive;
    std::unique_ptr<PrimaryBuffer> screen;
    ObjectManager manager;
    wotest::Thing player{1, nullptr, nullptr, nullptr};
    std::unique_ptr<PitRenderer> pit;

    Cockpit() {
        char name[] = "/tmp/vexbench.XXXXXX";
        if (!mkdtemp(name)) return;
        folder = name;
        archive = folder + "/cockpit.nob";
        // Every frame is seen, as on a real screen: headless, unseen frames
        // draw nothing.
        setenv("VEXDRAWALL", "1", 1);
        ResInit(timeGetTime, false, 0x4000, 200000);
        cockpitwriter::Layout layout = cockpitwriter::DefaultLayout(kWidth, kHeight);
        cockpitwriter::Placement dial;
        dial.id = 7;
        dial.rect = {500, 600, 500 + kDial, 600 + kDial};
        for (cockpitwriter::Panel& panel : layout.panels)
            if (panel.key == 0 || panel.key == 1) panel.placements.push_back(dial);
        const std::vector<cockpitwriter::Layout> layouts = {cockpitwriter::DefaultLayout(640, 480),
                                                            cockpitwriter::DefaultLayout(800, 600), layout};
        std::string error;
        if (!cockpitwriter::BuildArchive(layouts, {{"CreateDialInstrument", 7}}).Write(archive, &error) ||
            ResAdd(archive.c_str(), 0) != RES_OK)
            return;
        instruments::Register("CreateDialInstrument", MakeDial);
        SystemSettings::SetFlightScreenResolution(2);
        screen = std::make_unique<PrimaryBuffer>(kWidth, kHeight, 8, false, true);
        // Alive as a database object would be; the extra reference keeps
        // the database from ever freeing this one.
        player.Flags().SetState(WOFlags::kInDatabase, true);
        WOD::AddRef(&player);
        g_ObjectManager = &manager;
        manager.SetLocalPlayer(&player);
        pit = std::make_unique<PitRenderer>(nullptr);
        pit->Start();
        pit->SelectPanel(0);
        // Past the panel change's two frames.
        for (int i = 0; i < 3; ++i) Frame();
    }
    ~Cockpit() {
        pit.reset();
        instruments::Register("CreateDialInstrument", nullptr);
        manager.SetLocalPlayer(nullptr);
        player.Flags().SetState(WOFlags::kInDatabase, false);
        g_ObjectManager = nullptr;
        screen.reset();
        if (!archive.empty()) ResRemove(archive.c_str());
        ResTerm();
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
    bool Ready() const { return pit && pit->Layout() && pit->InstrumentCount() == 1 && pit->RedrawCount() == 0; }
    void Frame() {
        pit->Calc();
        pit->Render();
        pit->Update();
    }
};

void BM_CockpitSmallDirtyRect(benchmark::State& state) {
    Cockpit cockpit;
    if (!cockpit.Ready()) {
        state.SkipWithError("no cockpit");
        return;
    }
    for (auto _ : state) {
        cockpit.Frame();
        benchmark::ClobberMemory();
    }
    state.counters["redraw"] = cockpit.pit->RedrawCount();
    state.SetItemsProcessed(state.iterations() * kDial * kDial);
}
BENCHMARK(BM_CockpitSmallDirtyRect)->Unit(benchmark::kMicrosecond);

// A panel change every frame: the overlay cleared and every image drawn
// and copied.
void BM_CockpitFullRedraw(benchmark::State& state) {
    Cockpit cockpit;
    if (!cockpit.Ready()) {
        state.SkipWithError("no cockpit");
        return;
    }
    int key = 0;
    for (auto _ : state) {
        key ^= 1;
        cockpit.pit->SelectPanel(key);
        cockpit.Frame();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_CockpitFullRedraw)->Unit(benchmark::kMicrosecond);

void BM_FrameMemcpy(benchmark::State& state) {
    std::vector<uint8_t> from(kPixels, 3), to(kPixels);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
