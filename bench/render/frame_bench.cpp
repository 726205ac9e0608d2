// The flight's whole 1024 x 768 software frame as the render manager makes
// it (Calc, Render, Update: terrain, the carrier group, aircraft and the
// cockpit overlay) over the data set vex_testdata builds, beside the copy
// of a frame to the headless display, a memcpy of its 786,432 pixels and
// the scalar textured span loop over them, in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/render/baselines.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/palette.h"
#include "outside/settings/settings.h"
#include "platform/clock.h"
#include "render/modelres.h"
#include "render/objview.h"
#include "render/rendman.h"
#include "render/rendpit.h"
#include "render/scene.h"
#include "render/worender.h"
#include "shell/resource.h"
#include "tests/world/thing.h"
#include "tools/model/modelwriter.h"
#include "world/objman.h"
#include "world/wod.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kPixels = kWidth * kHeight;

// The model ids the data set's catalogue gives its names.
std::map<std::string, uint32_t> CatalogueIds() {
    std::ifstream in(VEX_SOURCE_DIR "/data/models/catalogue.txt");
    std::stringstream text;
    text << in.rdbuf();
    modelwriter::Catalogue catalogue;
    std::map<std::string, uint32_t> ids;
    nob::Archive models(62000), lists(modelwriter::kListBase);
    std::string error;
    if (!modelwriter::ParseCatalogue(text.str(), catalogue, &error) ||
        !modelwriter::BuildArchives(catalogue, models, lists, &error, &ids))
        ids.clear();
    return ids;
}

// Heading from +x toward +y and pitch (negative down), degrees; rows
// forward, side and down.
Mat3x3 Frame(float heading, float pitch) {
    const float h = heading * float(M_PI) / 180.0f, p = pitch * float(M_PI) / 180.0f;
    const Vectort<float> f{std::cos(h) * std::cos(p), std::sin(h) * std::cos(p), std::sin(p)};
    const Vectort<float> up{-std::cos(h) * std::sin(p), -std::sin(h) * std::sin(p), std::cos(p)};
    const Vectort<float> side{f.y * up.z - f.z * up.y, f.z * up.x - f.x * up.z, f.x * up.y - f.y * up.x};
    Mat3x3 m;
    m.SetRows(f, side, -up);
    return m;
}

// The render manager of a flight whose player sits behind the carrier's
// stern above its deck, in the cockpit view with its panel.
struct Flight {
    std::unique_ptr<PrimaryBuffer> screen;
    ObjectManager objects;
    wotest::Thing player{1, nullptr, nullptr, nullptr};
    std::unique_ptr<RenderManager> manager;
    std::vector<ModelHandle*> handles;
    std::string why;

    Flight() {
        const char* data = std::getenv("VEXDATA");
        if (!data) setenv("VEXDATA", VEX_BUILD_DIR "/testdata", 1);
        setenv("VEXNIGHTMODE", "0", 1);
        // Every frame is drawn, as on a real screen.
        setenv("VEXDRAWALL", "1", 1);
        ResInit(timeGetTime, false, 0x4000, 200000);
        SystemSettings::SetFlightScreenResolution(2);
        screen = std::make_unique<PrimaryBuffer>(kWidth, kHeight, 8, false, true);
        player.Flags().SetState(WOFlags::kInDatabase, true);
        WOD::AddRef(&player);
        player.Position() = WOPosition(Fint(29975.0), Fint(11700.0), Fint(70.0));
        player.SetOrientation(Frame(90.0f, -8.0f));
        g_ObjectManager = &objects;
        objects.SetLocalPlayer(&player);
        WORenderManager::LoadDefaults();
        manager = std::make_unique<RenderManager>();
        g_RenderManager = manager.get();
        manager->Start();
        manager->requestedObjects[0].Set(&player);
        manager->SetView(View::kAttached, 0, View::kCockpit);
        if (!manager->World() || !manager->Scene().Ready()) {
            why = "no 3-D world (build vex_testdata)";
            return;
        }
        ObjectScene* scene = modelres::Scene();
        const std::map<std::string, uint32_t> ids = CatalogueIds();
        struct Placed {
            const char* model;
            double x, y, z, heading;
        } placed[] = {
            {"vanguard", 30000, 12000, 0, 0},   {"warden", 29880, 12250, 0, 0.3}, {"warden", 30140, 11800, 0, -0.2},
            {"vex", 30002, 11950, 21.2, 0},     {"vex", 29990, 12060, 60, 0.5},   {"raven", 30050, 12150, 120, -0.8},
        };
        for (const Placed& p : placed) {
            const auto id = ids.find(p.model);
            ModelRecord* record = scene && id != ids.end() ? LoadModel(int(id->second), true, true) : nullptr;
            ModelHandle* handle = NewModelHandle();
            handles.push_back(handle);
            if (!record || !AcquireModel(handle, record)) {
                why = std::string("no model ") + p.model;
                return;
            }
            const double position[3] = {p.x, p.y, p.z};
            Mat3x3 m;
            const float c = std::cos(float(p.heading)), s = std::sin(float(p.heading));
            m.SetRows({s, c, 0}, {c, -s, 0}, {0, 0, -1});
            scene->PlaceNode(handle->node, position, m);
            scene->ShowNode(handle->node, true);
        }
        auto* pit = dynamic_cast<PitRenderer*>(manager->RendererOfKind(kPitRendererKind));
        if (!pit || !pit->Layout()) why = "no cockpit layout";
    }
    ~Flight() {
        for (ModelHandle* h : handles) ReleaseModelHandle(h, true);
        if (manager) manager->Stop();
        manager.reset();
        g_RenderManager = nullptr;
        WORenderManager::FreeDefaults();
        objects.SetLocalPlayer(nullptr);
        player.Flags().SetState(WOFlags::kInDatabase, false);
        g_ObjectManager = nullptr;
        screen.reset();
        ResTerm();
    }
    // Each step's time (seconds) added to its sum.
    double phases[3] = {};
    void Step() {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point a = Clock::now();
        manager->Calc();
        const Clock::time_point b = Clock::now();
        manager->Render();
        const Clock::time_point c = Clock::now();
        manager->Update();
        const Clock::time_point d = Clock::now();
        phases[0] += std::chrono::duration<double>(b - a).count();
        phases[1] += std::chrono::duration<double>(c - b).count();
        phases[2] += std::chrono::duration<double>(d - c).count();
    }
};

void BM_FlightFrame(benchmark::State& state) {
    Flight flight;
    if (!flight.why.empty()) {
        state.SkipWithError(flight.why.c_str());
        return;
    }
    // Past the panel's first two frames, which draw it whole.
    for (int i = 0; i < 3; ++i) flight.Step();
    for (double& p : flight.phases) p = 0.0;
    for (auto _ : state) {
        flight.Step();
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = double(flight.manager->Scene().TerrainTriangles());
    // Where the frame goes: milliseconds a frame in each step.
    const double n = double(state.iterations());
    state.counters["calc_ms"] = flight.phases[0] * 1000.0 / n;
    state.counters["render_ms"] = flight.phases[1] * 1000.0 / n;
    state.counters["update_ms"] = flight.phases[2] * 1000.0 / n;
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_FlightFrame)->Unit(benchmark::kMillisecond);

// The copy of the finished frame to the headless display.
void BM_HeadlessPresent(benchmark::State& state) {
    PrimaryBuffer screen(kWidth, kHeight, 8, false, true);
    std::unique_ptr<Palette, void (*)(Palette*)> palette(new Palette(Palette::kMaxEntries), Palette::Destroy);
    for (int i = 0; i < Palette::kMaxEntries; ++i) palette->SetEntry(i, {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0});
    screen.SetPalette(palette.get());
    auto* memory = static_cast<uint8_t*>(screen.GetMemoryPtr(true, true));
    if (!memory) {
        state.SkipWithError("no screen");
        return;
    }
    for (int y = 0; y < kHeight; ++y) std::memset(memory + size_t(y) * size_t(screen.Pitch()), y & 255, kWidth);
    screen.Finish();
    for (auto _ : state) {
        screen.Blit();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_HeadlessPresent)->Unit(benchmark::kMillisecond);

void BM_FrameCopy(benchmark::State& state) { renderbench::FrameCopy(state, kPixels); }
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);

// The rasterizer benchmark's plain loop over the same frame.
void BM_ScalarTexturedSpan(benchmark::State& state) { renderbench::ScalarTexturedSpan(state, kWidth, kHeight); }
BENCHMARK(BM_ScalarTexturedSpan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
