// The map, track and tactical pages' frames on a 200 x 150 display, beside
// clearing that display's buffer (the least any page does a frame): the
// ground map's Update + Draw with its ray and a fade every frame, the moving
// map with every visible tile ready, the track page with 20 tracks beside
// the search page with the same contacts, and the tactical page with 200
// contacts and 20 groups.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "cockpit/mfdbase.h"
#include "cockpit/mfdgmap.h"
#include "cockpit/mfdmmap.h"
#include "cockpit/mfdradar.h"
#include "cockpit/mfdtact.h"
#include "cockpit/mfdtws.h"
#include "control/playerctl.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/primitives.h"
#include "outside/jpeg/writers.h"
#include "platform/arena.h"
#include "platform/clock.h"
#include "render/rendman.h"
#include "shell/resqueue.h"
#include "shell/restype.h"
#include "tools/nob/nobwriter.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Times single frames of several cockpit pages against a bare buffer clear. MapDisplay points the
// global palette, avionics and player at its own members and activates one host on display 0. A
// page benchmark then installs data callbacks under mfd::, picks or builds its page, and
// repeatedly draws into the buffer of record 0, ending each frame with Finish. The callbacks and
// globals are shared state, so they are installed before the timed loop and nulled after it, and
// two of these benchmarks must not run at once.
struct MapDisplay {
    MapDisplay() : palette(256), font(Font::Blank(6, 8, 32, 96)) {
        saved = g_FlightPalette;
        g_FlightPalette = &palette;
        g_Avionics = &avionics;
        g_PlayerControl = &player;
        // The host is built only after the globals point at live objects, and the destructor
        // deletes it before they are cleared.
        host = new MFDBase(nullptr, CockpitRect{0, 0, 200, 150});
        placement = static_cast<InstrumentPlacement*>(platform::LowAllocZeroed(sizeof(InstrumentPlacement)));
        // The zeroed integer is what the placement's parameter points at; it matches the 0 the
        // benchmarks pass to ClearDisplay and use to index g_records.
        index = static_cast<int32_t*>(platform::LowAllocZeroed(sizeof(int32_t)));
        placement->rect = {0, 0, 200, 150};
        placement->parameter.set(index);
        host->Activate(*placement);
        // Colors() hands out a const table, so the cast is what lets the blank font be installed.
        // The font is a member, and so outlives the host that the destructor body deletes.
        const_cast<MFDColorTable&>(host->Colors()).font = &font;
        avionics.ownPosition = {Fint(128.0f * 720.0f), Fint(100.0f * 720.0f), Fint(1500.0f)};
        // Angle, sine and cosine are set separately and have to agree: minus a quarter turn gives
        // sine -1 and cosine 0. Change all three together.
        avionics.headingAngle = -1.5707964f;
        avionics.headingSine = -1.0f, avionics.headingCosine = 0.0f;
        avionics.radarRangeMetres = 40 * 1852.0f;
        // The call is a toggle, so it is made only when the switch is off; unconditionally it
        // could turn the radar off.
        if (!player.SwitchOn(PlayerControl::kRadarEmitting)) player.ActiveRadarToggle(0);
    }
    ~MapDisplay() {
        // An explicit delete, because the members are destroyed only after this body ends and the
        // host must go before its placement, palette and font.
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
        // Makes the compiler treat the cleared buffer as read, so the stores cannot be dropped
        // from the loop.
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
            // Heights stay between 10 and 110, so the conversion to a byte below cannot overflow.
            const float h = 60.0f + 50.0f * std::sin(float(x) * 0.2f) * std::cos(float(y) * 0.15f);
            out.heights[size_t(y * 256 + x)] = uint8_t(h);
            // The mask wraps the sum into a byte: x = 40, y = 0 gives 280, stored as 24.
            out.map[size_t(y * 256 + x)] = uint8_t((x * 7 + y * 3) & 255);
        }
    for (int i = 0; i < 16; ++i) out.ramp.push_back(uint8_t(40 + i));
    out.metresPerStep = 10.0f;
    return true;
}
std::vector<GroundItem> g_benchSites;
// Copies the list on every call, so the benchmark fills it once before the loop and the copy
// counts towards the time of a frame that asks for it.
void BenchSites(std::vector<GroundItem>& out) { out = g_benchSites; }
int BenchInstant() { return 0; }

void BM_GroundMapUpdateDraw(benchmark::State& state) {
    MapDisplay d;
    mfd::g_groundMapImage = BenchGroundImage;
    mfd::g_groundItems = BenchSites;
    mfd::g_radarMode = BenchInstant;
    // The library may call a benchmark function several times while choosing an iteration count;
    // without this the global list would grow by 20 on each call.
    g_benchSites.clear();
    for (int i = 0; i < 20; ++i)
        g_benchSites.push_back({nullptr,
                                {Fint(128.0f * 720.0f + float(i - 10) * 2000.0f), Fint(100.0f * 720.0f + 30000.0f), Fint(0.0f)},
                                i});
    d.player.SetMFDPage(1);
    // The cast is unchecked, so page number 1 must stay the ground map; the private-looking state
    // used below depends on it.
    auto* page = static_cast<GroundMapPage*>(mfd::g_pages[1]);
    MFDDisplay& r = mfd::g_records[0];
    for (auto _ : state) {
        DrawingSurface s = DrawingSurface::Of(*r.buffer, r.buffer->GetPalette());
        page->Update(*d.placement, false);
        // Set after Update and before Draw, so that Draw starts with a full step accumulated. This
        // loop does not call ClearDisplay itself, unlike the radar and tactical ones.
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

bool BenchLatLong(const WOPosition& at, float& latitude, float& longitude) {
    latitude = at.y.Float() / 1000.0f, longitude = at.x.Float() / 1000.0f;
    return true;
}
bool BenchWorld(float latitude, float longitude, WOPosition& out) {
    out = {Fint(longitude * 1000.0f), Fint(latitude * 1000.0f), Fint()};
    return true;
}

// Every visible tile of a 3 x 4 map ready: the stretch under the
// horizontal situation symbology.
void BM_MovingMapAllTilesReady(benchmark::State& state) {
    if (!ResInit(timeGetTime, false, 0x4000, 200000)) {
        state.SkipWithError("no resource system");
        return;
    }
    // The process id keeps two runs at the same time from writing one another's archive.
    const std::string path = "/tmp/mfdmaps_bench_" + std::to_string(getpid()) + ".nob";
    // The archive's starting number has to equal the sheet's firstTile below, and the 12 pictures
    // have to match its 3 rows of 4 columns.
    nob::Archive a(80000);
    for (int t = 0; t < 12; ++t) {
        JpegPicture p;
        p.width = p.height = 128, p.components = 1;
        // The t * 19 term shifts the pattern from tile to tile, so the 12 pictures differ.
        for (int i = 0; i < 128 * 128; ++i) p.samples.push_back(uint8_t((i * 5 + t * 19) & 255));
        const std::vector<uint8_t> bytes = WriteJpeg(p);
        nob::Blob blob;
        blob.Append(bytes.data(), bytes.size());
        a.Add(ResTypeCode("JPEG"), blob);
    }
    std::string error;
    a.Write(path, &error);
    {
        // The inner block makes the page and the display go away before ResTerm shuts the resource
        // system down.
        MapDisplay d;
        // Places the aircraft mid-map: latitude 1.92 is (3.84 - 1.92) * 100 = 192 pixels below the
        // north edge, half of 3 * 128, and longitude 2.56 gives 256 pixels, half of 4 * 128.
        d.avionics.ownPosition = {Fint(2560.0f), Fint(1920.0f), Fint(1000.0f)};
        mfd::g_mapLatLong = BenchLatLong;
        mfd::g_mapWorld = BenchWorld;
        mfd::g_hsiRoute = [](std::vector<HsiWaypoint>& out, int& current) { out.clear(), current = -1; };
        MovingMapSheet sheet;
        sheet.archive = path.c_str();
        sheet.rows = 3, sheet.columns = 4, sheet.firstTile = 80000;
        sheet.north = 3.84f, sheet.pixelsPerLatitude = sheet.pixelsPerLongitude = 100.0f;
        // A static member, so the value stays in force for other moving map pages after this
        // benchmark.
        MovingMapPage::factor = 2;
        MovingMapPage page(sheet);
        MFDDisplay& r = mfd::g_records[0];
        auto frame = [&] {
            DrawingSurface s = DrawingSurface::Of(*r.buffer, r.buffer->GetPalette());
            page.Draw(s, *d.placement, false, mfd::g_mouse);
            r.buffer->Finish();
        };
        // One untimed frame comes first so that the page can request its tiles; the queue is then
        // processed and the tiles decoded. The limit of 100 exceeds the sheet's 12 tiles. Without
        // these steps the loop would time loading rather than drawing.
        frame();
        ResProcessQueue(0);
        page.DecodeTiles(100, int64_t(1) << 40);
        int ready = 0;
        // Counts the decoded tiles, so that the reported figure shows whether the timed frames
        // really had them ready.
        for (int t = 0; t < page.TileCount(); ++t) ready += page.Decoded(t);
        for (auto _ : state) frame();
        state.counters["tiles"] = double(ready);
        mfd::g_mapLatLong = nullptr;
        mfd::g_mapWorld = nullptr;
        mfd::g_hsiRoute = nullptr;
    }
    ResTerm();
    std::remove(path.c_str());
}
BENCHMARK(BM_MovingMapAllTilesReady);

std::vector<ScopeContact> g_benchTracks;
void BenchTracks(std::vector<ScopeContact>& out) { out = g_benchTracks; }
// Takes y as forward and x as right without subtracting the aircraft's position or turning by its
// heading, which works because RadarFrames puts the aircraft at the origin. Only height is
// relative, to the same 1500 used there.
void BenchTrackBody(const WOPosition& at, float& forward, float& right, float& down) {
    forward = at.y.Float(), right = at.x.Float(), down = -(at.z.Float() - 1500.0f);
}

// 20 contacts in instant mode on page 5 or 6.
void RadarFrames(benchmark::State& state, int pageNumber) {
    MapDisplay d;
    d.avionics.ownPosition = {Fint(0.0f), Fint(0.0f), Fint(1500.0f)};
    d.avionics.radarRangeMetres = 80 * 1852.0f;
    g_benchTracks.clear();
    for (int i = 0; i < 20; ++i) {
        // Bearings run from -0.5 to 0.45 radians and ranges from 5000 to 119000 m, inside the
        // 148160 m that 80 * 1852 gives.
        const float bearing = float(i - 10) * 0.05f, r = 5000.0f + 6000.0f * float(i);
        g_benchTracks.push_back({nullptr, {Fint(std::sin(bearing) * r), Fint(std::cos(bearing) * r), Fint(1500.0f)},
                                 {0.0f, -250.0f, 0.0f}});
    }
    mfd::g_radarContacts = BenchTracks;
    mfd::g_radarBody = BenchTrackBody;
    mfd::g_radarMode = BenchInstant;
    // Opposite in sign to the triple stored with each contact above.
    mfd::g_ownVelocity = [] { return Vectort<float>{0.0f, 250.0f, 0.0f}; };
    d.player.SetMFDPage(pageNumber);
    MFDPage* page = mfd::g_pages[pageNumber];
    MFDDisplay& r = mfd::g_records[0];
    for (auto _ : state) {
        // The clear is inside the timed loop, so the result includes the cost that
        // BM_MapClearDisplay measures alone.
        MFDBase::ClearDisplay(0);
        DrawingSurface s = DrawingSurface::Of(*r.buffer, r.buffer->GetPalette());
        page->Update(*d.placement, false);
        page->Draw(s, *d.placement, false, mfd::g_mouse);
        r.buffer->Finish();
    }
    // The cast tells the two pages apart. Whatever is not a TwsPage is taken for an RwsPage
    // unchecked, so only 5 and 6 may be passed in.
    if (auto* tws = dynamic_cast<TwsPage*>(page))
        state.counters["tracks"] = double(tws->tracks.Count());
    else
        state.counters["blips"] = double(static_cast<RwsPage*>(page)->blips.Count());
    mfd::g_radarContacts = nullptr;
    mfd::g_radarBody = nullptr;
    mfd::g_radarMode = nullptr;
    mfd::g_ownVelocity = nullptr;
}

void BM_RwsUpdateDraw20(benchmark::State& state) { RadarFrames(state, 5); }
BENCHMARK(BM_RwsUpdateDraw20);
void BM_TwsUpdateDraw20(benchmark::State& state) { RadarFrames(state, 6); }
BENCHMARK(BM_TwsUpdateDraw20);

std::vector<TacticalContact> g_benchContacts;
std::vector<TacticalGroup> g_benchGroups;
// Fills one list and empties the other, as BenchGroups does, so the caller's vectors keep nothing
// from an earlier frame.
void BenchTactical(std::vector<TacticalContact>& contacts, std::vector<TacticalContact>& targets) {
    contacts = g_benchContacts, targets.clear();
}
void BenchGroups(std::vector<TacticalGroup>& radar, std::vector<TacticalGroup>& surface) {
    radar = g_benchGroups, surface.clear();
}

void BM_TacticalDraw200(benchmark::State& state) {
    MapDisplay d;
    d.avionics.ownPosition = {Fint(0.0f), Fint(0.0f), Fint(1500.0f)};
    // The same range in two fields, 148160 m and 80; keep them in step.
    d.avionics.radarRangeMetres = 80 * 1852.0f, d.avionics.radarRange = 80;
    g_benchContacts.clear(), g_benchGroups.clear();
    for (int i = 0; i < 200; ++i) {
        // A spiral of almost one full turn: contact 0 lies at 3000 m and contact 199 at 6.25
        // radians and 142300 m, still inside the radar range.
        const float bearing = float(i) * 0.0314f, r = 3000.0f + 700.0f * float(i);
        TacticalContact c;
        c.position = {Fint(std::cos(bearing) * r), Fint(std::sin(bearing) * r), Fint(1500.0f)};
        c.info.flags = WOFlags::FromBytes(0, 1, WOFlags::kAircraft, 0);
        c.info.vx = 200.0f, c.info.side = 1 + i % 2;
        g_benchContacts.push_back(c);
    }
    for (int g = 0; g < 20; ++g) {
        TacticalGroup group;
        group.position = {Fint(float(g) * 5000.0f - 50000.0f), Fint(40000.0f), Fint(0.0f)};
        for (int m = 0; m < 4; ++m) {
            TacticalContact c;
            // Members sit 300 apart, 900 across a group, well under the 5000 between groups, so
            // neighbouring groups do not overlap. Even groups are ground forces and odd ones
            // naval.
            c.position = {Fint(float(g) * 5000.0f - 50000.0f + float(m) * 300.0f), Fint(40000.0f), Fint(0.0f)};
            c.info.flags = WOFlags::FromBytes(0, 1, g % 2 ? WOFlags::kNaval : WOFlags::kGroundForce, 0);
            group.members.push_back(c);
        }
        g_benchGroups.push_back(group);
    }
    mfd::g_tacticalContacts = BenchTactical;
    mfd::g_tacticalGroups = BenchGroups;
    // This hook and the two after it report nothing, leaving contacts and groups as the only
    // supplied load.
    mfd::g_weaponsInFlight = [](std::vector<TacticalWeapon>& out) { out.clear(); };
    mfd::g_wingmenTargets = [](WorldObject* (&out)[3]) { out[0] = out[1] = out[2] = nullptr; };
    mfd::g_hsiRoute = [](std::vector<HsiWaypoint>& out, int& current) { out.clear(), current = -1; };
    d.player.SetMFDPage(13);
    MFDPage* page = mfd::g_pages[13];
    MFDDisplay& r = mfd::g_records[0];
    for (auto _ : state) {
        MFDBase::ClearDisplay(0);
        DrawingSurface s = DrawingSurface::Of(*r.buffer, r.buffer->GetPalette());
        page->Update(*d.placement, false);
        page->Draw(s, *d.placement, false, mfd::g_mouse);
        r.buffer->Finish();
    }
    mfd::g_tacticalContacts = nullptr;
    mfd::g_tacticalGroups = nullptr;
    mfd::g_weaponsInFlight = nullptr;
    mfd::g_wingmenTargets = nullptr;
    mfd::g_hsiRoute = nullptr;
}
BENCHMARK(BM_TacticalDraw200);

}  // namespace

BENCHMARK_MAIN();
