// The map and tactical pages' frames on a 200 x 150 display, beside
// clearing that display's buffer (the least any page does a frame): the
// ground map's Update + Draw with its ray and a fade every frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "cockpit/mfdbase.h"
#include "cockpit/mfdgmap.h"
#include "cockpit/mfdradar.h"
#include "control/playerctl.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/primitives.h"
#include "platform/arena.h"
#include "render/rendman.h"

namespace {

struct MapDisplay {
    MapDisplay() : palette(256), font(Font::Blank(6, 8, 32, 96)) {
        saved = g_FlightPalette;
        g_FlightPalette = &palette;
        g_Avionics = &avionics;
        g_PlayerControl = &player;
        host = new MFDBase(nullptr, CockpitRect{0, 0, 200, 150});
        placement = static_cast<InstrumentPlacement*>(platform::LowAllocZeroed(sizeof(InstrumentPlacement)));
        index = static_cast<int32_t*>(platform::LowAllocZeroed(sizeof(int32_t)));
        placement->rect = {0, 0, 200, 150};
        placement->parameter.set(index);
        host->Activate(*placement);
        const_cast<MFDColorTable&>(host->Colors()).font = &font;
        avionics.ownPosition = {Fint(128.0f * 720.0f), Fint(100.0f * 720.0f), Fint(1500.0f)};
        avionics.headingAngle = -1.5707964f;
        avionics.headingSine = -1.0f, avionics.headingCosine = 0.0f;
        avionics.radarRangeMetres = 40 * 1852.0f;
        if (!player.SwitchOn(PlayerControl::kRadarEmitting)) player.ActiveRadarToggle(0);
    }
    ~MapDisplay() {
        delete host;
        platform::LowFree(index);
        platform::LowFree(placement);
        g_PlayerControl = nullptr;
        g_Avionics = nullptr;
        g_FlightPalette = saved;
    }
    Palette palette;
    Palette* saved = nullptr;
    Font font;
    Avionics avionics;
    PlayerControl player;
    MFDBase* host = nullptr;
    InstrumentPlacement* placement = nullptr;
    int32_t* index = nullptr;
};

void BM_MapClearDisplay(benchmark::State& state) {
    MapDisplay d;
    for (auto _ : state) {
        MFDBase::ClearDisplay(0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MapClearDisplay);

// Rolling hills on a 256 x 256 map; 20 sites ahead.
bool BenchGroundImage(GroundMapImage& out) {
    out.width = out.height = 256;
    out.map.resize(256 * 256), out.heights.resize(256 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const float h = 60.0f + 50.0f * std::sin(float(x) * 0.2f) * std::cos(float(y) * 0.15f);
            out.heights[size_t(y * 256 + x)] = uint8_t(h);
            out.map[size_t(y * 256 + x)] = uint8_t((x * 7 + y * 3) & 255);
        }
    for (int i = 0; i < 16; ++i) out.ramp.push_back(uint8_t(40 + i));
    out.metresPerStep = 10.0f;
    return true;
}
std::vector<GroundItem> g_benchSites;
void BenchSites(std::vector<GroundItem>& out) { out = g_benchSites; }
int BenchInstant() { return 0; }

void BM_GroundMapUpdateDraw(benchmark::State& state) {
    MapDisplay d;
    mfd::g_groundMapImage = BenchGroundImage;
    mfd::g_groundItems = BenchSites;
    mfd::g_radarMode = BenchInstant;
    g_benchSites.clear();
    for (int i = 0; i < 20; ++i)
        g_benchSites.push_back({nullptr,
                                {Fint(128.0f * 720.0f + float(i - 10) * 2000.0f), Fint(100.0f * 720.0f + 30000.0f), Fint(0.0f)},
                                i});
    d.player.SetMFDPage(1);
    auto* page = static_cast<GroundMapPage*>(mfd::g_pages[1]);
    MFDDisplay& r = mfd::g_records[0];
    for (auto _ : state) {
        DrawingSurface s = DrawingSurface::Of(*r.buffer, r.buffer->GetPalette());
        page->Update(*d.placement, false);
        page->fadeAccumulator = page->fadeStep;  // a fade every frame
        page->Draw(s, *d.placement, false, mfd::g_mouse);
        r.buffer->Finish();
    }
    state.counters["dots"] = double(page->dots.size());
    mfd::g_groundMapImage = nullptr;
    mfd::g_groundItems = nullptr;
    mfd::g_radarMode = nullptr;
}
BENCHMARK(BM_GroundMapUpdateDraw);

}  // namespace

BENCHMARK_MAIN();
