// The radar page's frame: Update + Draw of the range-while-search page in
// instant mode with 100 contacts on a 200 x 150 display, beside clearing
// that display's buffer (the least any page does a frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "cockpit/mfdbase.h"
#include "cockpit/mfdradar.h"
#include "control/playerctl.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/primitives.h"
#include "platform/arena.h"
#include "render/rendman.h"

namespace {

// Drives page 5 through the mfd:: callbacks with a fixed set of contacts. Display owns the
// palette, avionics, player and host that the page code reaches through globals, and restores or
// nulls those globals when it ends. The benchmark fills the shared list, installs the callbacks,
// switches the radar on and selects the page before the loop, then nulls the callbacks.
std::vector<ScopeContact> g_benchContacts;
void BenchContacts(std::vector<ScopeContact>& out) { out = g_benchContacts; }
// Only height is made relative, to the 3000 set in Display; x and y pass straight through because
// the aircraft sits at the origin.
void BenchBody(const WOPosition& at, float& forward, float& right, float& down) {
    forward = at.y.Float(), right = at.x.Float(), down = -(at.z.Float() - 3000.0f);
}
int BenchMode() { return 0; }

struct Display {
    Display() : palette(256), font(Font::Blank(6, 8, 32, 96)) {
        saved = g_FlightPalette;
        g_FlightPalette = &palette;
        g_Avionics = &avionics;
        g_PlayerControl = &player;
        host = new MFDBase(nullptr, CockpitRect{0, 0, 200, 150});
        placement = static_cast<InstrumentPlacement*>(platform::LowAllocZeroed(sizeof(InstrumentPlacement)));
        index = static_cast<int32_t*>(platform::LowAllocZeroed(sizeof(int32_t)));
        placement->rect = {0, 0, 200, 150};
        // The index stays zero, in line with the display 0 that the benchmarks clear and draw.
        placement->parameter.set(index);
        host->Activate(*placement);
        const_cast<MFDColorTable&>(host->Colors()).font = &font;
        avionics.ownPosition = {Fint(0.0f), Fint(0.0f), Fint(3000.0f)};
        avionics.radarRangeMetres = 80 * 1852.0f;
    }
    ~Display() {
        // Deleted by hand so that the host goes before the placement, the globals and the font it
        // was given.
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

void BM_ClearDisplay(benchmark::State& state) {
    Display d;
    for (auto _ : state) {
        MFDBase::ClearDisplay(0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearDisplay);

void BM_RwsUpdateDraw100(benchmark::State& state) {
    Display d;
    // The list outlives a call and the library may call this function repeatedly, so old contacts
    // must go first.
    g_benchContacts.clear();
    for (int i = 0; i < 100; ++i) {
        // Bearings sweep -0.87 to 0.84 radians twice while range grows to 140600 m, under the
        // 148160 m limit. Contacts 0 and 50 share a bearing but lie at 2000 and 72000 m.
        const float bearing = float(i % 50 - 25) * 0.0349f, r = 2000.0f + 1400.0f * float(i);
        g_benchContacts.push_back({nullptr, {Fint(std::sin(bearing) * r), Fint(std::cos(bearing) * r), Fint(3000.0f)}, {}});
    }
    mfd::g_radarContacts = BenchContacts;
    mfd::g_radarBody = BenchBody;
    mfd::g_radarMode = BenchMode;
    // Toggled only when off, since a second toggle would undo it.
    if (!d.player.SwitchOn(PlayerControl::kRadarEmitting)) d.player.ActiveRadarToggle(0);
    d.player.SetMFDPage(5);
    MFDPage* page = mfd::g_pages[5];
    MFDDisplay& r = mfd::g_records[0];
    for (auto _ : state) {
        MFDBase::ClearDisplay(0);
        DrawingSurface s = DrawingSurface::Of(*r.buffer, r.buffer->GetPalette());
        page->Update(*d.placement, false);
        page->Draw(s, *d.placement, false, mfd::g_mouse);
        r.buffer->Finish();
    }
    // Read after the loop, so it is the blip count left by the last frame.
    state.counters["blips"] = double(static_cast<RwsPage*>(page)->blips.Count());
    mfd::g_radarContacts = nullptr;
    mfd::g_radarBody = nullptr;
    mfd::g_radarMode = nullptr;
}
BENCHMARK(BM_RwsUpdateDraw100);

}  // namespace

BENCHMARK_MAIN();
