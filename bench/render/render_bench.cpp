// The height query on resident pages, and 1024 x 768 software frames of
// the theatre's pages (the data set's, two texture levels) alone and with
// the data set's carrier group and aircraft models, beside a memcpy of its
// 786,432 pixels and the scalar textured span loop over them, in the same
// run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/render/baselines.h"
#include "campaign/theatdesc.h"
#include "outside/graphics/palette.h"
#include "platform/clock.h"
#include "render/modelres.h"
#include "render/objview.h"
#include "render/scene.h"
#include "render/terrpage.h"
#include "shell/resource.h"
#include "tests/render/catmodels.h"
#include "tools/nob/nobwriter.h"
#include "tools/terrain/terrworld.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kPixels = kWidth * kHeight;

// A folder of its own under /tmp, removed with its files at the end.
struct TempDir {
    TempDir() {
        char name[] = "/tmp/vexbench.XXXXXX";
        if (mkdtemp(name)) path_ = name;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

void BM_TerrainHeight(benchmark::State& state) {
    TempDir dir;
    ResInit(timeGetTime, false, 0x4000, 200000);
    constexpr int32_t kBase = 20000, kSamples = 33;
    nob::Archive heights(kBase);
    for (int u = 0; u < 16; ++u) {
        nob::Blob b;
        b.Put(uint8_t(5)), b.Put(uint8_t(0));
        std::vector<uint8_t> s(kSamples * kSamples);
        for (size_t i = 0; i < s.size(); ++i) s[i] = uint8_t(i * 7 + u);
        b.Append(s.data(), s.size());
        heights.Add(ResTypeCode("HGT "), b);
    }
    std::string error;
    heights.Write(dir.file("terrh.nob"), &error);
    setenv("VEXDATA", dir.path().c_str(), 1);
    TheatreTerrain theatre;
    theatre.archives = {"terrh.nob"};
    theatre.columns = theatre.rows = 16;
    theatre.uniqueColumns = theatre.uniqueRows = 4;
    theatre.heightBase = kBase;
    theatre.textureStep = 64;
    theatre.pageSize = 4000;
    theatre.high = 3000;
    theatre.samples = kSamples;
    {
        TerrainPageManager pages;
        pages.SetTheatreTerrain(theatre);
        // Resident: the window covers every unique page.
        pages.LoadAreaPages(WOPosition(Fint(0.0), Fint(0.0), Fint(0.0)));
        double x = 0.0;
        for (auto _ : state) {
            benchmark::DoNotOptimize(pages.TerrainHeight(WOPosition(Fint(x), Fint(x * 0.7), Fint(0.0))));
            x += 37.25;
            if (x > 60000.0) x = 0.0;
        }
        pages.ClearScene();
    }
    ResTerm();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TerrainHeight);

// A frame of the page manager for a player flying straight at 300 m/s (5
// units a frame at 60 frames a second) over 64 x 64 pages of 4000 units
// repeating 16 x 16 unique pages: a window of 20 pages, a strip in and
// out every 800 frames.
void BM_PageManagerUpdate(benchmark::State& state) {
    TempDir dir;
    ResInit(timeGetTime, false, 0x4000, 200000);
    constexpr int32_t kBase = 20000, kSamples = 17, kUnique = 16 * 16, kStep = 2 * kUnique + 2;
    nob::Archive archive(kBase);
    for (int u = 0; u < kUnique; ++u) {
        nob::Blob b;
        b.Put(uint8_t(4)), b.Put(uint8_t(0));
        b.Append(std::string(kSamples * kSamples, char(u)));
        archive.Add(ResTypeCode("HGT "), b);
    }
    archive.Add(ResTypeCode("PAD "), nob::Blob{});
    for (int u = 0; u < kUnique; ++u) {
        nob::Blob b;
        b.Append(std::string(u % 5 == 0 ? 10 : 2000, 'j'));
        archive.Add(ResTypeCode("JPEG"), b);
    }
    std::string error;
    archive.Write(dir.file("terrw.nob"), &error);
    setenv("VEXDATA", dir.path().c_str(), 1);
    TheatreTerrain theatre;
    theatre.archives = {"terrw.nob"};
    theatre.columns = theatre.rows = 64;
    theatre.uniqueColumns = theatre.uniqueRows = 16;
    theatre.heightBase = kBase;
    theatre.textureStep = kStep;
    theatre.pageSize = 4000;
    theatre.high = 3000;
    theatre.levels = 1;
    theatre.samples = kSamples;
    {
        TerrainPageManager pages;
        pages.SetTheatreTerrain(theatre);
        double x = 2000.0;
        pages.LoadAreaPages(WOPosition(Fint(x), Fint(2000.0), Fint(1000.0)));
        for (auto _ : state) {
            x += 5.0;
            if (x > 250000.0) x -= 256000.0;
            const WOPosition player(Fint(x), Fint(2000.0), Fint(1000.0));
            pages.UpdateAt(1, &player, 1);
        }
        state.counters["loads"] = pages.WindowLoads();
        pages.ClearScene();
    }
    ResTerm();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PageManagerUpdate)->Unit(benchmark::kMicrosecond);

// The flight's scene over the data set's theatre pages (VEX_DATA_SET: the
// tests' data set), their window loaded around the camera before the
// frames, as the flight has it.
struct Frame {
    TempDir dir;
    std::string folder;
    std::unique_ptr<Palette> palette;
    bool resources = false;
    // The pages outlive the scene bound to them.
    TerrainPageManager pages;
    SceneGraph scene;
    bool ready = false;

    explicit Frame(const double at[3]) {
        std::ifstream in(VEX_SOURCE_DIR "/data/terrain/flight.txt");
        std::stringstream text;
        text << in.rdbuf();
        terrwriter::WorldSpec spec;
        std::string error;
        if (!terrwriter::ParseWorld(text.str(), spec, error)) return;
        for (const terrwriter::WorldFile& f : terrwriter::BuildWorld(spec))
            WriteFile(dir.file(f.name), std::string(f.bytes.begin(), f.bytes.end()));
        folder = dir.path() + "/";
        std::vector<uint8_t> raw;
        for (const terrwriter::Colour& c : terrwriter::WorldPalette()) raw.insert(raw.end(), {c.r, c.g, c.b, c.flags});
        palette.reset(Palette::FromBinary(raw.data(), 256, kFormatRGB));
        resources = ResInit(timeGetTime, false, 0x4000, 200000);
        setenv("VEXDATA", VEX_DATA_SET, 1);
        const TheatreDesc theatre;
        if (!resources || pages.SetTheatreTerrain(theatre.Terrain()) != 1) return;
        SceneTerrain terrain;
        terrain.folder = folder.c_str();
        terrain.descriptor = "world.ter";
        terrain.columns = spec.columns;
        terrain.defaultHeightId = 1000;
        terrain.textureLevels = 3;
        terrain.pages = &pages;
        terrain.texturePalette = palette.get();
        terrain.farDistance = 20000.0f;
        SceneSky sky;
        sky.skyBand = theatre.SkyBand(false);
        sky.hazeBand = theatre.HazeBand(false);
        sky.nearFog = 10240.0f, sky.farFog = 20480.0f;
        ready = scene.Setup(kWidth, kHeight, *palette, terrain, sky);
        if (ready) pages.LoadAreaPages(WOPosition(Fint(at[0]), Fint(at[1]), Fint(at[2])));
    }
    ~Frame() {
        scene.Release();
        pages.RemoveTerrain();
        if (resources) ResTerm();
    }
};

// Frames from at, heading from +x toward +y and pitch (negative down) in
// degrees; the frame's row 2 points down as the world's frames do.
void DrawFrames(benchmark::State& state, Frame& frame, const double at[3], float heading, float pitch) {
    const float h = heading * float(M_PI) / 180.0f, p = pitch * float(M_PI) / 180.0f;
    const Vectort<float> f{std::cos(h) * std::cos(p), std::sin(h) * std::cos(p), std::sin(p)};
    const Vectort<float> up{-std::cos(h) * std::sin(p), -std::sin(h) * std::sin(p), std::cos(p)};
    const Vectort<float> side{f.y * up.z - f.z * up.y, f.z * up.x - f.x * up.z, f.x * up.y - f.y * up.x};
    Mat3x3 m;
    m.SetRows(f, side, -up);
    for (auto _ : state) {
        frame.scene.Draw(at, m);
        benchmark::ClobberMemory();
    }
}

void BM_SoftwareTerrainFrame(benchmark::State& state) {
    // Over the hills, looking down at them.
    const double at[3] = {120000.0, 20000.0, 1500.0};
    Frame frame(at);
    if (!frame.ready) {
        state.SkipWithError("no scene");
        return;
    }
    DrawFrames(state, frame, at, -10.0f, -12.0f);
    state.counters["triangles"] = double(frame.scene.TerrainTriangles());
    state.counters["finest"] = double(frame.pages.EngineTextures(0));
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_SoftwareTerrainFrame)->Unit(benchmark::kMillisecond);

// The same frame over the sea at the carrier: the carrier, its two escorts
// and three aircraft drawn as the flight's model renderers draw them.
void BM_SoftwareTerrainAndModelsFrame(benchmark::State& state) {
    // Behind the carrier's stern and above its deck, looking along it.
    const double at[3] = {29975.0, 11700.0, 70.0};
    Frame frame(at);
    if (!frame.ready) {
        state.SkipWithError("no scene");
        return;
    }
    std::map<std::string, uint32_t> ids;
    std::string error;
    if (!catmodels::Mount(VEX_SOURCE_DIR, frame.dir.path(), &ids, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ObjectView view;
    view.Start(frame.scene.Engine(), frame.scene.Terrain(), false, true);
    struct Placed {
        const char* model;
        double x, y, z, heading;
    } placed[] = {
        {"vanguard", 30000, 12000, 0, 0},   {"warden", 29880, 12250, 0, 0.3}, {"warden", 30140, 11800, 0, -0.2},
        {"vex", 30002, 11950, 21.2, 0},     {"vex", 29990, 12060, 60, 0.5},   {"raven", 30050, 12150, 120, -0.8},
    };
    std::vector<ModelHandle*> handles;
    for (const Placed& p : placed) {
        ModelRecord* record = LoadModel(int(ids[p.model]), true, true);
        ModelHandle* handle = NewModelHandle();
        handles.push_back(handle);
        if (!record || !AcquireModel(handle, record)) continue;
        const double position[3] = {p.x, p.y, p.z};
        Mat3x3 m;
        const float c = std::cos(float(p.heading)), s = std::sin(float(p.heading));
        m.SetRows({s, c, 0}, {c, -s, 0}, {0, 0, -1});
        view.PlaceNode(handle->node, position, m);
        view.ShowNode(handle->node, true);
    }
    DrawFrames(state, frame, at, 90.0f, -8.0f);
    state.counters["models"] = double(view.NodeCount());
    state.counters["triangles"] = double(frame.scene.TerrainTriangles());
    state.SetItemsProcessed(state.iterations() * kPixels);
    for (ModelHandle* h : handles) ReleaseModelHandle(h, true);
    view.Stop();
}
BENCHMARK(BM_SoftwareTerrainAndModelsFrame)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state) { renderbench::FrameCopy(state, kPixels); }
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// The rasterizer benchmark's plain loop over the same frame.
void BM_ScalarTexturedSpan(benchmark::State& state) { renderbench::ScalarTexturedSpan(state, kWidth, kHeight); }
BENCHMARK(BM_ScalarTexturedSpan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
