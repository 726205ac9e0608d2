// The whole cockpit frame at 1024 x 768: the cockpit renderer's Calc, Render
// and Update over the data set's forward panel (the head-up display, the
// three displays and every panel instrument), on an 8-bit and a 16-bit
// screen, beside the rasterizer benchmark's scalar textured span loop over
// the same 786,432 pixels.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "cockpit/avionics.h"
#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/palette.h"
#include "outside/settings/settings.h"
#include "platform/clock.h"
#include "render/rendman.h"
#include "render/rendpit.h"
#include "shell/orient.h"
#include "shell/resource.h"
#include "world/objman.h"
#include "world/wobject.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

// The player's aircraft as the renderer asks for it: level, heading north.
class BenchAircraft : public WorldObject {
public:
    BenchAircraft() : WorldObject(1, nullptr, nullptr, nullptr), orient_(&Position()) {
        Flags().SetStatusBits(WOFlags::kAlive);
        // References hold it as they hold an object of the database.
        Flags().SetState(WOFlags::kInDatabase, true);
    }
    ~BenchAircraft() override { Flags().SetState(WOFlags::kInDatabase, false); }
    // The last reference's release destroys it in place, as the database's
    // objects are: it lives in storage of its own.
    static BenchAircraft* Make() {
        alignas(BenchAircraft) static unsigned char storage[sizeof(BenchAircraft)];
        return new (storage) BenchAircraft;
    }
    Mat3x3& GetOrientation(Mat3x3& m) const override { return orient_.GetMatrix(m); }
    void SetOrientation(const Mat3x3& m) override { orient_.SetMatrix(m); }
    WOOrient* Orient() override { return &orient_; }
    const WOOrient* Orient() const override { return &orient_; }

private:
    WOMatrixOrient orient_;
};

// The rasterizer benchmark's scalar loop (a texel and a palette lookup a
// pixel) over a whole 1024 x 768 screen.
void BM_ScalarTexturedSpan1024(benchmark::State& state) {
    std::vector<uint8_t> texels(65536);
    std::vector<uint16_t> palette(256);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 7 + i / 256);
    for (int i = 0; i < 256; ++i) palette[size_t(i)] = uint16_t(i * 257);
    std::vector<uint16_t> pixels(static_cast<size_t>(kPixels));
    for (auto _ : state) {
        benchmark::DoNotOptimize(pixels.data());
        for (int y = 0; y < kHeight; ++y) {
            uint16_t* out = pixels.data() + size_t(y) * kWidth;
            uint32_t u = 0, v = uint32_t(y) << 14;
            for (int x = 0; x < kWidth; ++x) {
                out[x] = palette[texels[((v >> 16) & 255) << 8 | ((u >> 16) & 255)]];
                u += 0x4000;
                v += 0x100;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_ScalarTexturedSpan1024);

void BM_CockpitFrame(benchmark::State& state) {
    const int bits = int(state.range(0));
    const std::string data = VEX_TEST_DATA;
    setenv("VEXDATA", data.c_str(), 1);
    // Every frame is drawn, as a seen one.
    setenv("VEXDRAWALL", "1", 1);
    if (!ResInit(timeGetTime, false, 0x4000, 200000)) {
        state.SkipWithError("no resource system");
        return;
    }
    const std::string archive = data + "/cockpit.nob";
    if (ResAdd(archive.c_str(), 0) != RES_OK || !SystemSettings::SetFlightScreenResolution(2)) {
        state.SkipWithError("no cockpit.nob in the tests' data set");
        ResTerm();
        return;
    }
    {
        Palette palette(256);
        for (int i = 0; i < 256; ++i) palette.SetEntry(i, {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0});
        Palette* savedPalette = g_FlightPalette;
        g_FlightPalette = &palette;
        PrimaryBuffer screen(kWidth, kHeight, bits, true, false);
        screen.SetPalette(&palette);
        ObjectManager manager(nullptr);
        ObjectManager* savedManager = g_ObjectManager;
        g_ObjectManager = &manager;
        BenchAircraft* aircraft = BenchAircraft::Make();
        aircraft->Position() = WOPosition{Fint(0.0f), Fint(0.0f), Fint(3000.0f)};
        manager.SetLocalPlayer(aircraft);
        Avionics avionics;
        g_Avionics = &avionics;
        {
            PitRenderer pit(nullptr);
            pit.SelectPanel(0);
            pit.Start();
            const int instruments = pit.InstrumentCount();
            const bool drawn = pit.Layout() && manager.PlayerAircraft() && instruments >= 14;
            if (!drawn) state.SkipWithError("the forward panel is not drawn");
            for (auto _ : state) {
                if (!drawn) break;
                pit.Calc();
                pit.Render();
                pit.Update();
            }
            state.counters["instruments"] = instruments;
            state.SetItemsProcessed(state.iterations() * kPixels);
        }
        g_Avionics = nullptr;
        manager.SetLocalPlayer(nullptr);
        g_ObjectManager = savedManager;
        g_FlightPalette = savedPalette;
    }
    ResRemove(archive.c_str());
    ResTerm();
}
BENCHMARK(BM_CockpitFrame)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
