// The infrared page's frame on a 200 x 150 display: its Update + Draw (the
// second view of the world's terrain over the data set's theatre pages, in
// the wide and the zoomed field), beside clearing that display's buffer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "campaign/theatdesc.h"
#include "cockpit/mfdbase.h"
#include "cockpit/mfdflir.h"
#include "control/playerctl.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/primitives.h"
#include "platform/arena.h"
#include "platform/clock.h"
#include "render/rendman.h"
#include "render/scene.h"
#include "render/terrpage.h"
#include "shell/resource.h"
#include "tools/terrain/terrworld.h"

namespace {

// The page asks for its scene through a plain function pointer, which cannot carry an object, so
// the scene is passed through this global.
SceneGraph* g_benchScene = nullptr;
SceneGraph* BenchScene() { return g_benchScene; }
// Reports 0 percent for every index, so damage does not alter the page's work.
int BenchNoDamage(int) { return 0; }

// The world's scene over the theatre pages, the host's display 0 with the
// FLIR page on it.
struct FlirBench {
    // Each step depends on those before it, and the first failure returns with ready still false.
    // The destructor then undoes whatever had been set up, so a partly built object can be
    // destroyed.
    FlirBench() : font(Font::Blank(6, 8, 32, 96)) {
        // The last argument overwrites an existing value, so this benchmark uses the test data set
        // even when VEXDATA names another. It must be set before ResInit.
        setenv("VEXDATA", VEX_TEST_DATA, 1);
        if (!ResInit(timeGetTime, false, 0x4000, 200000)) return;
        resources = true;
        std::ifstream in(std::string(VEX_SOURCE_DIR) + "/data/terrain/flight.txt");
        std::stringstream text;
        text << in.rdbuf();
        terrwriter::WorldSpec spec;
        std::string error;
        if (!terrwriter::ParseWorld(text.str(), spec, error)) return;
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/vexflirbench.XXXXXX";
        if (!mkdtemp(pattern)) return;
        // File names are appended directly, here and through terrain.folder, hence the closing
        // slash.
        folder = std::string(pattern) + "/";
        for (const terrwriter::WorldFile& f : terrwriter::BuildWorld(spec)) {
            std::ofstream out(folder + f.name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
            files.push_back(folder + f.name);
        }
        std::vector<uint8_t> raw;
        // Four bytes a colour, so the 256 entries read below take 1024 bytes.
        for (const terrwriter::Colour& c : terrwriter::WorldPalette()) raw.insert(raw.end(), {c.r, c.g, c.b, c.flags});
        palette.reset(Palette::FromBinary(raw.data(), 256, kFormatRGB));
        saved = g_FlightPalette;
        g_FlightPalette = palette.get();
        // 64 MiB, set before the pages take the theatre's terrain; the destructor sets it back to
        // 0.
        TerrainPageManager::SetPhysicalMemory(64ull << 20);
        if (pages.SetTheatreTerrain(theatre.Terrain()) != 1) return;
        SceneTerrain terrain;
        // The description holds plain pointers to the pages, the palette and the folder's
        // characters. All are members, and folder must not be changed after this point.
        terrain.pages = &pages;
        terrain.texturePalette = palette.get();
        terrain.folder = folder.c_str();
        terrain.descriptor = "world.ter";
        terrain.columns = spec.columns;
        terrain.defaultHeightId = 1000;
        terrain.textureLevels = 3;
        terrain.farDistance = 20000.0f;
        SceneSky sky;
        sky.skyBand = theatre.SkyBand(false);
        sky.hazeBand = theatre.HazeBand(false);
        sky.nearFog = 10240.0f, sky.farFog = 20480.0f;
        if (!scene.Setup(320, 240, *palette, terrain, sky)) return;
        g_benchScene = &scene;
        mfd::g_flirScene = BenchScene;
        mfd::g_damagePercent = BenchNoDamage;
        mfd::g_flirFrozen = [] { return false; };
        Mat3x3 m;
        m.SetRows({1, 0, 0}, {0, -1, 0}, {0, 0, -1});
        const double at[3] = {120000.0, 20000.0, 1500.0};
        // The pages around the camera are loaded before the first drawing, which would otherwise
        // start without the ground at that place. The aircraft is then put at the same position.
        pages.LoadAreaPages(WOPosition(Fint(at[0]), Fint(at[1]), Fint(at[2])));
        if (!scene.Draw(at, m)) return;
        g_Avionics = &avionics;
        avionics.ownPosition = WOPosition(Fint(at[0]), Fint(at[1]), Fint(at[2]));
        host = new MFDBase(nullptr, CockpitRect{0, 0, 200, 150});
        placement = static_cast<InstrumentPlacement*>(platform::LowAllocZeroed(sizeof(InstrumentPlacement)));
        // Zeroed memory already holds the display number wanted, 0.
        index = static_cast<int32_t*>(platform::LowAllocZeroed(sizeof(int32_t)));
        placement->rect = {0, 0, 200, 150};
        placement->parameter.set(index);
        host->Activate(*placement);
        const_cast<MFDColorTable&>(host->Colors()).font = &font;
        // Slot 2 must hold the infrared page, since the cast's result is used at once. It is then
        // tied to record 0, the display that Frame draws.
        page = dynamic_cast<FlirPage*>(mfd::g_pages[2]);
        page->Activate(&mfd::g_records[0]);
        page->Start();
        // Ten degrees down onto the ground.
        for (int i = 0; i < 50; ++i) page->MoveCursor(3);
        // Set last, so true means that every step above was reached.
        ready = page->Ready();
    }
    // The host goes first, while its placement, the avionics and the hooks are still there. The
    // scene is released before the terrain pages it draws from.
    ~FlirBench() {
        delete host;
        if (index) platform::LowFree(index);
        if (placement) platform::LowFree(placement);
        g_Avionics = nullptr;
        mfd::g_flirScene = nullptr;
        mfd::g_damagePercent = nullptr;
        mfd::g_flirFrozen = nullptr;
        scene.Release();
        pages.RemoveTerrain();
        TerrainPageManager::SetPhysicalMemory(0);
        // If setup stopped before the palette was made, both pointers are null and the global is
        // left alone. Otherwise the old value returns, even a null one, before the palette member
        // is destroyed.
        if (saved || palette) g_FlightPalette = saved;
        // The files go first, because rmdir removes only an empty directory.
        for (const std::string& f : files) unlink(f.c_str());
        if (!folder.empty()) rmdir(folder.c_str());
        if (resources) ResTerm();
    }
    // One whole frame, clearing included, so the time of BM_FlirClearDisplay can be subtracted to
    // get the page's own share. Finish follows the last drawing into the buffer.
    void Frame() {
        MFDDisplay& r = mfd::g_records[0];
        MFDBase::ClearDisplay(0);
        page->Update(*placement, false);
        DrawingSurface surface = DrawingSurface::Of(*r.buffer, r.buffer->GetPalette());
        page->Draw(surface, *placement, false, mfd::g_mouse);
        r.buffer->Finish();
    }

    Font font;
    bool resources = false, ready = false;
    std::string folder;
    std::vector<std::string> files;
    std::unique_ptr<Palette> palette;
    Palette* saved = nullptr;
    TheatreDesc theatre;
    TerrainPageManager pages;
    SceneGraph scene;
    Avionics avionics;
    MFDBase* host = nullptr;
    InstrumentPlacement* placement = nullptr;
    int32_t* index = nullptr;
    FlirPage* page = nullptr;
};

// Needs the full setup although it only clears, because display 0's buffer belongs to the
// activated host.
void BM_FlirClearDisplay(benchmark::State& state) {
    FlirBench b;
    if (!b.ready) {
        state.SkipWithError("no scene over the tests' data set");
        return;
    }
    for (auto _ : state) {
        MFDBase::ClearDisplay(0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FlirClearDisplay)->Unit(benchmark::kMicrosecond);

// Argument 0 the wide field, 1 the zoomed one.
void BM_FlirUpdateDraw(benchmark::State& state) {
    FlirBench b;
    if (!b.ready) {
        state.SkipWithError("no scene over the tests' data set");
        return;
    }
    // The field is chosen once before the loop, so changing it is not timed.
    b.page->Zoom(int(state.range(0)));
    for (auto _ : state) b.Frame();
    state.counters["pictures"] = b.page->pictures;
    // The page may have no context of its own, in which case 0 is reported.
    state.counters["triangles"] = b.page->OwnContext() ? b.page->OwnContext()->terrainTriangles : 0;
}
BENCHMARK(BM_FlirUpdateDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
