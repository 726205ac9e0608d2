// The cockpit's per-frame work: the avionics update, the head-up display's
// update and drawing at the 1024 x 768 layout, the displays' host over its
// three displays, and the quad blit of a 256 x 256 display beside the plain
// span loop of the rasterizer's benchmark (a texel and a palette lookup a
// pixel) over the same 65,536 pixels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "cockpit/hud.h"
#include "cockpit/mfdbase.h"
#include "cockpit/quadblit.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/primitives.h"
#include "platform/arena.h"
#include "render/rendman.h"
#include "tools/cockpit/cockpitwriter.h"

namespace {

WOPosition At(float x, float y, float z) { return {Fint(x), Fint(y), Fint(z)}; }

constexpr int kSide = 256;
// 64-bit, as it is multiplied by the iteration count for the pixel rate.
constexpr int64_t kPixels = int64_t{kSide} * kSide;

// One picture in two forms: 8-bit palette indices, and the same texels already looked up as 16-bit
// colours. The 16-bit blit can then copy colours without a palette.
struct Texture {
    Texture() : texels(size_t(kPixels)), palette(256), pixels16(size_t(kPixels)) {
        // The sum is cut to a byte, and each row is shifted by one against the row before. Texel
        // 257 (row 1, column 1) is 1799 + 1 = 1800, which leaves 8; texel 1 above it is 7.
        for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 7 + i / 256);
        // Multiplying by 257 repeats the index in both bytes: 8 becomes 0x0808 and 255 becomes
        // 0xFFFF, so no entry overflows 16 bits.
        for (int i = 0; i < 256; ++i) palette[size_t(i)] = uint16_t(i * 257);
        for (size_t i = 0; i < pixels16.size(); ++i) pixels16[i] = palette[texels[i]];
    }
    std::vector<uint8_t> texels;
    std::vector<uint16_t> palette;
    std::vector<uint16_t> pixels16;
};
// Built on the first call and shared afterwards. The benchmarks call it before their loops, so the
// filling is never timed.
const Texture& TheTexture() {
    static Texture t;
    return t;
}

// The rasterizer benchmark's scalar loop (the same steps) over one 256 x
// 256 block.
void BM_ScalarTexturedSpan(benchmark::State& state) {
    const Texture& t = TheTexture();
    std::vector<uint16_t> pixels(static_cast<size_t>(kPixels));
    for (auto _ : state) {
        // Lets the pixel buffer's address escape; together with ClobberMemory below this keeps the
        // compiler from dropping the writes.
        benchmark::DoNotOptimize(pixels.data());
        for (int y = 0; y < kSide; ++y) {
            uint16_t* out = pixels.data() + size_t(y) * kSide;
            // Texture coordinates in 16.16 fixed point. A pixel moves u by a quarter texel and v
            // by 1/256, and a row starts v a quarter texel further on. At x = 4 in row 0, u is
            // 0x10000, so column 1 is read; the masks wrap both coordinates at 256.
            uint32_t u = 0, v = uint32_t(y) << 14;
            for (int x = 0; x < kSide; ++x) {
                out[x] = t.palette[t.texels[((v >> 16) & 255) << 8 | ((u >> 16) & 255)]];
                u += 0x4000;
                v += 0x100;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_ScalarTexturedSpan);

// copy: an unturned quad is copied row by row, else (and for a turned
// quad) the fillers draw it.
template <int kBytes, bool kCopy = true>
void QuadBlitBench(benchmark::State& state) {
    const Texture& t = TheTexture();
    std::vector<uint8_t> target(static_cast<size_t>(kPixels) * kBytes);
    DrawingSurface s;
    s.memory = target.data();
    // The pitch is in bytes and pitchPixels in pixels: 512 and 256 for a 16-bit target, 256 and
    // 256 for an 8-bit one.
    s.width = s.height = kSide, s.pitch = kSide * kBytes, s.pitchPixels = kSide, s.bytesPerPixel = kBytes;
    // The far corners lie at 256, one past the last pixel, so the unturned quad covers the whole
    // target and matches the source rectangle in size.
    const CockpitPoint corners[4] = {{0, 0}, {kSide, 0}, {kSide, kSide}, {0, kSide}};
    // The source has the target's pixel size: indices for one byte, finished colours for two. No
    // palette is passed to the blit.
    const void* texels = kBytes == 1 ? static_cast<const void*>(t.texels.data()) : t.pixels16.data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(target.data());
        QuadBlitFilled(s, corners, 4, texels, kSide * kBytes, {0, 0, kSide, kSide}, kCopy);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
void BM_QuadBlit8(benchmark::State& state) { QuadBlitBench<1>(state); }
void BM_QuadBlit16(benchmark::State& state) { QuadBlitBench<2>(state); }
void BM_QuadBlit8Filled(benchmark::State& state) { QuadBlitBench<1, false>(state); }
void BM_QuadBlit16Filled(benchmark::State& state) { QuadBlitBench<2, false>(state); }
BENCHMARK(BM_QuadBlit8);
BENCHMARK(BM_QuadBlit16);
BENCHMARK(BM_QuadBlit8Filled);
BENCHMARK(BM_QuadBlit16Filled);

// The avionics with a target, a hooked contact, a route and a station.
void BM_AvionicsUpdate(benchmark::State& state) {
    Avionics a;
    std::vector<AvionicsObject> contacts(50);
    // Only the addresses matter: they give fifty distinct, non-null object pointers. No
    // WorldObject lives there, so nothing reached from this benchmark may read through them.
    static int ids[50];
    for (int i = 0; i < 50; ++i) {
        contacts[size_t(i)].object = reinterpret_cast<const WorldObject*>(&ids[i]);
        // Contacts stand 1000 apart in x, with y repeating every seven: contact 8 is at 8000, 500,
        // 3000.
        contacts[size_t(i)].position = At(1000.0f * float(i), 500.0f * float(i % 7), 3000.0f);
        contacts[size_t(i)].typeName = "Bandit";
        contacts[size_t(i)].speed = 200.0f;
    }
    const AvionicsWaypoint route[] = {{At(0, 0, 0), 1, 60}, {At(30000, 0, 0), 2, 400}, {At(60000, 0, 0), 3, 900}};
    AvionicsInputs in;
    in.haveAircraft = true;
    in.speed = 180.0f;
    in.waypoints = route, in.waypointCount = 3, in.currentWaypoint = 1;
    in.store.count = 2;
    in.store.flags = WOFlags::FromBytes(0, 0x20, 4, 2);
    in.store.speedValue = 300.0f, in.store.rangeQuery = 10.0f, in.store.angle = 0.3f;
    float t = 0.0f;
    int n = 0;
    for (auto _ : state) {
        t += 1.0f / 30.0f;
        in.gameTime = t;
        // The target changes every frame and comes round after fifty, so no update sees the same
        // target as the one before.
        in.currentTarget = &contacts[size_t(n++ % 50)];
        a.Update(in, nullptr);
        benchmark::DoNotOptimize(a.targetText);
    }
}
BENCHMARK(BM_AvionicsUpdate);

// Makes the two fonts from the text source and owns them. A font whose name is not among the
// entries stays null.
struct Fonts {
    Fonts() {
        std::ifstream file(std::string(VEX_SOURCE_DIR) + "/data/fonts/e_font01.txt");
        std::stringstream text;
        text << file.rdbuf();
        for (const auto& entry : cockpitwriter::CockpitFonts(text.str()))
            if (entry.name == "tiny" || entry.name == "big")
                (entry.name == "tiny" ? tiny : big) = SetFont(entry.bytes.data(), entry.bytes.size());
    }
    ~Fonts() { FreeFont(tiny), FreeFont(big); }
    Font* tiny = nullptr;
    Font* big = nullptr;
};

void BM_HUDUpdateAndDraw(benchmark::State& state) {
    Fonts fonts;
    Avionics a;
    // The global points at a local object, so it must be cleared before this function returns.
    g_Avionics = &a;
    // Flight values are set by hand, since no avionics update runs here and the drawing alone is
    // measured.
    a.pitch = 0.17f, a.roll = 0.5f, a.heading = 45.0f, a.calibratedAirspeed = 591.0f;
    AvionicsObject target;
    int id = 0;
    target.object = reinterpret_cast<const WorldObject*>(&id);
    target.position = At(5000, 300, 150);
    a.currentTarget = &target;
    const CockpitRect rect = cockpitwriter::HUDRect(1024, 768);
    HUD hud(nullptr, rect);
    hud.SetFonts(fonts.tiny, fonts.big);
    hud.Layout(rect);
    HUDInputs in;
    // A half turn about the x axis: x is kept, y and z change sign.
    in.cameraOrientation = Mat3x3(1, 0, 0, 0, -1, 0, 0, 0, -1);
    in.viewRect = {0, 0, 1024, 538};
    // Fifty contacts from 3000 to 7900 in x. The remainder spreads y between -400 and 399: contact
    // 22 gives 814, then 14, then -386. The third coordinate runs from 0 to 320 in steps of 40.
    for (int i = 0; i < 50; ++i) in.contacts.push_back(At(3000.0f + 100.0f * float(i), float(i * 37 % 800) - 400.0f, float(i % 9) * 40.0f));
    in.targetContact = 3;
    for (auto _ : state) {
        in.gameTime += 1.0f / 30.0f;
        hud.Compute(in);
        hud.Render(in);
    }
    g_Avionics = nullptr;
}
BENCHMARK(BM_HUDUpdateAndDraw);

// All three displays share one host and one 8-bit screen. The flight palette and avionics globals
// are borrowed for the run and put back at the end.
void BM_DisplaysUpdateDrawBlit(benchmark::State& state) {
    Avionics a;
    g_Avionics = &a;
    Palette palette(256);
    Palette* saved = g_FlightPalette;
    g_FlightPalette = &palette;
    Font font = Font::Blank(8, 8, 32, 96);
    MemoryBuffer screen(1024, 768, 8);
    {
        // The inner block ends the host's life while the screen, the font, the palette and both
        // globals still exist.
        MFDBase host(nullptr, cockpitwriter::DisplayRect(1024, 768, 0));
        // The colour table is handed out as const, but the host needs a font before its first
        // draw.
        const_cast<MFDColorTable&>(host.Colors()).font = &font;
        std::vector<InstrumentPlacement*> placements;
        for (int d = 0; d < 3; ++d) {
            auto* p = static_cast<InstrumentPlacement*>(platform::LowAllocZeroed(sizeof(InstrumentPlacement)));
            // A placement's parameter points to a separate integer holding the display's number,
            // so each placement needs two allocations.
            auto* index = static_cast<int32_t*>(platform::LowAllocZeroed(sizeof(int32_t)));
            *index = d;
            p->rect = cockpitwriter::DisplayRect(1024, 768, d);
            p->parameter.set(index);
            // Activation comes before the record's buffer is used: the next line dereferences it
            // to aim it at the screen.
            host.Activate(*p);
            mfd::g_records[d].buffer->SetTarget(&screen);
            placements.push_back(p);
        }
        for (auto _ : state) {
            // Each stage runs over all three displays before the next begins, so one iteration is
            // one whole cockpit frame.
            for (InstrumentPlacement* p : placements) host.Update(*p);
            for (InstrumentPlacement* p : placements) host.Draw(*p);
            for (InstrumentPlacement* p : placements) host.Blit(*p);
        }
        for (InstrumentPlacement* p : placements) {
            // The parameter goes first, as its address is stored in the placement.
            platform::LowFree(p->parameter.get());
            platform::LowFree(p);
        }
    }
    g_FlightPalette = saved;
    g_Avionics = nullptr;
}
BENCHMARK(BM_DisplaysUpdateDrawBlit);

}  // namespace

BENCHMARK_MAIN();
