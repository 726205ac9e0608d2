// DrawPlanningMap over a full view (zoom 1, every switch on) with 200
// surface threats, 64 waypoints and 100 FEBA points, beside the plain
// UIGraphicsBlitBufferWithZoom of the same view into the same window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "outside/graphics/buffer.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/writers.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "platform/display.h"
#include "platform/user.h"
#include "screens/page14/page14.h"
#include "tests/screens/page14/scene.h"
#include "tools/uiart/uiartwriter.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"
#include "uidata/uidata.h"
#include "world/waypoint.h"

// Declared by hand here; Screen() hands both functions to UIMaster and builds the controls from
// the first.
extern "C" _UI_CONTROL* UIGetScreen_();
extern "C" LRESULT UIWndProcScreen_(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace {

constexpr int kMapWidth = 1400, kMapHeight = 1260;

// Returns a new 8-bit buffer by raw pointer; Screen() installs this function as the
// CreateTheaterMap hook.
MemoryBuffer* Map() {
    auto* map = new MemoryBuffer(kMapWidth, kMapHeight, 8);
    auto* pixels = static_cast<uint8_t*>(map->GetMemoryPtr(false, false));
    // Rows are stepped by the pitch, which may differ from the width. Values stay within 16 to
    // 215: x 5, y 3 gives 5 ^ 3 = 6, so 22.
    for (int y = 0; y < kMapHeight; ++y)
        for (int x = 0; x < kMapWidth; ++x) pixels[size_t(y) * size_t(map->Pitch()) + size_t(x)] = uint8_t(16 + (x ^ y) % 200);
    return map;
}
// The program's bitmap call, each image decoded once, as the program keeps
// its art loaded.
bool DrawArt(DrawBitmapByIDRecord r) {
    // Decoding happens on the first call only, and the map owns the pictures from then on. A
    // picture that fails to decode is kept as a null entry, which the check below turns into
    // false.
    static std::map<int, std::unique_ptr<MemoryBuffer>> decoded = [] {
        std::map<int, std::unique_ptr<MemoryBuffer>> m;
        for (const uiart::Image& image : uiart::Images(nullptr)) {
            const std::vector<uint8_t> tga = uiart::TgaOf(image, uiart::Palette());
            m[image.id].reset(MemoryBuffer::FromTGAData(tga.data(), tga.size()));
        }
        return m;
    }();
    const auto it = decoded.find(r.what);
    if (it == decoded.end() || !it->second || !r.target) return false;
    MemoryBuffer& picture = *it->second;
    const RECT& d = r.destination;
    // The picture is cropped, never stretched: a 64 x 32 picture in a 40 x 40 destination is drawn
    // as 40 x 32 from its top left corner.
    const int width = std::min(picture.Width(), int(d.right - d.left)), height = std::min(picture.Height(), int(d.bottom - d.top));
    // The decoded picture is shared by every call with this id, so target and both rectangles are
    // set again before each blit.
    picture.SetTarget(r.target);
    picture.SetSrcRect(0, 0, width, height);
    picture.SetDestRect(d.left, d.top, d.left + width, d.top + height);
    picture.Blit();
    return true;
}

void Drain() {
    MSG message;
    // The bound ends the loop even if handlers keep posting new messages.
    for (int i = 0; i < 10000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        DispatchMessageA(&message);
        // Windows keeps producing WM_PAINT while a window has an invalid region, so a handler that
        // leaves it invalid would fill the loop with paints.
        if (message.message == WM_PAINT) ValidateRect(message.hwnd, nullptr);
    }
}

// The screen open over the data, once for the whole run.
HWND Screen() {
    // A static initialiser, so both benchmarks share one window and one set of data, and whichever
    // runs first does the setup.
    static HWND window = [] {
        HWND w = planscene::OpenHost("page14bench", [] {
            G_fpMiscellaneous.CreateTheaterMap = Map;
            G_fpMiscellaneous.DrawBitmapByID = DrawArt;
        });
        const std::vector<uint8_t> colours = WritePaletteData(uiart::Palette());
        UIGraphicsSetPalette(Palette::FromBinary(colours.data(), Palette::kMaxEntries, kFormatRGB, colours.size()));
        PlanningSettings* p = PlayerPlanningSettings();
        p->SetMapX(0), p->SetMapY(0), p->SetMapZoom(1), p->SetMapMode(3), p->SetAltitude(10000);
        for (int n = 0; n < page14::kSwitches; ++n) p->SetFlag(n, true);
        UIMissionPlanningData* planning = UIMissionPlanningData::Instance();
        // A fixed seed makes rand() repeat its sequence, so runs with the same C library draw the
        // same threats and waypoints.
        srand(1);
        for (int i = 0; i < 200; ++i) {
            auto* t = new UISurfaceThreatDetails("T", 2000 + rand() % 136000, 2000 + rand() % 122000);
            // Cycles through 1, 2 and 4, which the next line shifts into the high four bits of the
            // byte: 0x10, 0x20, 0x40.
            const int function = (i % 3 == 0) ? 1 : (i % 3 == 1) ? 2 : 4;
            t->AddTypeInfo(0, WOFlags::FromBytes(0, uint8_t(function << 4), WOFlags::kGroundForce, 1));
            t->SetRanges(15000 + rand() % 20000, 3000, 30000);
            planning->AddSurfaceThreat(t, 1 + i % 2);
        }
        // A line running along y from 1000 to 100000, with x wandering by under 4000. The last
        // argument splits it into four runs of 25 points, numbered 1 to 4.
        for (int i = 0; i < 100; ++i) planning->AddFEBAPoint(60000 + rand() % 4000, 1000 * i + 1000, 1 + i / 25);
        for (int i = 0; i < 64; ++i) {
            Waypoint w;
            // Whole units are scaled by 256 to raw ones. The largest x, 134999, becomes
            // 34,559,744, well inside 32 bits.
            w.position = WOPosition::FromRaw((5000 + rand() % 130000) * 256, (5000 + rand() % 116000) * 256, 3000 * 256);
            w.type = 1;
            planning->AddMainFlightWaypoint(w);
        }
        // Both functions are registered before the controls are created from the screen's tree.
        UIMaster::Instance()->SetUIGetScreen(UIGetScreen_);
        UIMaster::Instance()->SetUIWndProcScreen(UIWndProcScreen_);
        UICreateControls(w, UIGetScreen_(), nullptr, 0);
        Drain();
        // Sent rather than waited for: SendMessageA returns once the window has handled it, so the
        // first-draw timer's work is done before any timing starts.
        SendMessageA(w, WM_TIMER, page14::kFirstDrawTimer, 0);
        Drain();
        return w;
    }();
    return window;
}

void BM_DrawPlanningMap(benchmark::State& state) {
    // Called for its setup alone, outside the timed loop; the window it returns isn't needed here.
    Screen();
    for (auto _ : state) page14::DrawPlanningMap();
    // Read after the loop, so it shows the count left by the last draw.
    state.counters["waypoints in view"] = page14::S().hitCount;
}
BENCHMARK(BM_DrawPlanningMap)->Unit(benchmark::kMicrosecond);

void BM_PlainMapBlit(benchmark::State& state) {
    Screen();
    Panelwnd* map = page14::MapWindow();
    // Position plus size gives the right and bottom edges, so the blit fills the same window that
    // DrawPlanningMap draws into.
    const RECT destination{map->ActualX(), map->ActualY(), map->ActualX() + map->ActualCX(),
                           map->ActualY() + map->ActualCY()};
    // The UIGraphicsLoadTheaterMap call sits inside the loop, so its cost is part of each measured
    // blit. The source rectangle is the whole 1400 x 1260 map.
    for (auto _ : state)
        UIGraphicsBlitBufferWithZoom(map->hWnd(), UIGraphicsLoadTheaterMap(false), RECT{0, 0, kMapWidth, kMapHeight},
                                     destination, UI_BUFFER_OVERLAYS, false);
}
BENCHMARK(BM_PlainMapBlit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
