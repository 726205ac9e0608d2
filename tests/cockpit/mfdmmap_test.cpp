/*
 * Checks that the moving map page loads, decodes, draws and drops the tiles around the aircraft.
 * Each test builds a page on an archive of twelve plain grey JPEG tiles and can find a tile on the
 * display by counting pixels of its grey. Drawing asks for a tile, ResProcessQueue loads it,
 * DecodeTiles unpacks it and the next drawing shows it; Settle runs these steps in order. The mfd
 * hooks supply a linear projection, and the page is drawn straight onto display 0.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cockpit/mfdatt.h"
#include "cockpit/mfdbase.h"
#include "cockpit/mfdmmap.h"
#include "control/playerctl.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/primitives.h"
#include "outside/jpeg/writers.h"
#include "platform/clock.h"
#include "render/rendman.h"
#include "shell/gameclock.h"
#include "shell/resqueue.h"
#include "shell/restype.h"
#include "tests/cockpit/cockpittest.h"
#include "tests/support/testsupport.h"
#include "tools/cockpit/cockpitwriter.h"
#include "tools/nob/nobwriter.h"

namespace {

constexpr int kRows = 3, kColumns = 4, kBase = 80000;

int MapNoDamage(int) { return 0; }

// A plain projection: a thousandth of a degree a metre.
bool TestLatLong(const WOPosition& at, float& latitude, float& longitude) {
    latitude = at.y.Float() / 1000.0f, longitude = at.x.Float() / 1000.0f;
    return true;
}
bool TestWorld(float latitude, float longitude, WOPosition& out) {
    out = {Fint(longitude * 1000.0f), Fint(latitude * 1000.0f), Fint()};
    return true;
}

// The grey of tile t.
uint8_t TileGrey(int t) { return uint8_t(40 + 12 * t); }

// The map is 512 x 384 pixels at full scale: ten metres a pixel, the north
// edge at 3.84 degrees.
MovingMapSheet Sheet(const std::string& archive) {
    MovingMapSheet s;
    // The static string keeps the name alive after the return, as the sheet is given only a
    // pointer to its text. The next call overwrites it.
    static std::string path;
    path = archive;
    s.archive = path.c_str();
    s.rows = kRows, s.columns = kColumns, s.firstTile = kBase;
    s.north = 3.84f, s.west = 0.0f, s.pixelsPerLatitude = 100.0f, s.pixelsPerLongitude = 100.0f;
    return s;
}

class MovingMapTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ResInit(timeGetTime, false, 0x4000, 200000));
        font = cockpittest::DataFont("tiny");
        ASSERT_NE(font, nullptr);
        cockpittest::GreyRamp(palette);
        savedPalette = g_FlightPalette;
        g_FlightPalette = &palette;
        mfd::g_damagePercent = MapNoDamage;
        mfd::g_mapLatLong = TestLatLong;
        mfd::g_mapWorld = TestWorld;
        mfd::g_hsiRoute = [](std::vector<HsiWaypoint>& out, int& current) { out.clear(), current = -1; };
        g_PlayerControl = &player;
        g_Avionics = &avionics;
        // factor is static and so shared by all pages and tests. The zoom test changes it, which
        // is why TearDown sets it back too.
        MovingMapPage::factor = 2;
        // Longitude 2.56 and latitude 1.92 are the middle of the sheet, pixel (256, 192) at full
        // scale.
        Fly(2560, 1920);
        GameClock::Term();
        GameClock::Init();
        host = std::make_unique<MFDBase>(nullptr, CockpitRect{0, 0, 200, 150});
        placement = cockpittest::Placement(low, {0, 0, 200, 150}, 0);
        index = low.Make<int32_t>();
        placement->parameter.set(index);
        host->Activate(*placement);
        auto& colours = const_cast<MFDColorTable&>(host->Colors());
        colours.font = colours.font2 = font;
        archive = WriteMap(-1);
    }
    void TearDown() override {
        // The page goes before ResTerm, since its destructor removes an archive it has mounted.
        page.reset();
        host.reset();
        ResTerm();
        FreeFont(font);
        mfd::g_damagePercent = nullptr;
        mfd::g_mapLatLong = nullptr;
        mfd::g_mapWorld = nullptr;
        mfd::g_hsiRoute = nullptr;
        g_FlightPalette = savedPalette;
        g_PlayerControl = nullptr;
        g_Avionics = nullptr;
        MovingMapPage::factor = 2;
    }
    // The map's archive, tile bad (if any) not a JPEG.
    std::string WriteMap(int bad) {
        nob::Archive a(kBase);
        for (int t = 0; t < kRows * kColumns; ++t) {
            JpegPicture p;
            p.width = p.height = 128, p.components = 1;
            p.samples.assign(128 * 128, TileGrey(t));
            std::vector<uint8_t> bytes = WriteJpeg(p);
            // Forty bytes are too few for the picture, so this tile loads but cannot be decoded.
            if (t == bad) bytes.resize(40);
            nob::Blob blob;
            blob.Append(bytes.data(), bytes.size());
            a.Add(ResTypeCode("JPEG"), blob);
        }
        std::string image, error;
        EXPECT_TRUE(a.Build(&image, &error)) << error;
        const std::string path = dir.file(bad < 0 ? "map.nob" : "badmap.nob");
        vextest::WriteFile(path, image);
        return path;
    }
    void Fly(float x, float y) { avionics.ownPosition = {Fint(x), Fint(y), Fint(1000.0f)}; }
    void Frame() {
        MFDDisplay& r = mfd::g_records[0];
        // The display is cleared first, so Count sees only what this drawing put there.
        MFDBase::ClearDisplay(0);
        DrawingSurface s = DrawingSurface::Of(*r.buffer, r.buffer->GetPalette());
        page->Draw(s, *placement, false, mfd::g_mouse);
        r.buffer->Finish();
    }
    // Loads and decodes whatever was asked for, then draws.
    void Settle() {
        Frame();
        ResProcessQueue(0);
        // Both limits are high enough for all twelve tiles to finish in one call.
        page->DecodeTiles(100, int64_t(1) << 40);
        Frame();
    }
    int Count(uint8_t lo, uint8_t hi) {
        ShadowBuffer* b = mfd::g_records[0].buffer;
        const auto* p = static_cast<const uint8_t*>(b->GetMemoryPtr(true, true));
        int n = 0;
        // The 200 x 150 display begins at (16, 16) in its buffer, and the border around it is not
        // counted.
        for (int y = 16; y < 166; ++y)
            for (int x = 16; x < 216; ++x) n += p[y * b->Pitch() + x] >= lo && p[y * b->Pitch() + x] <= hi;
        b->Finish();
        return n;
    }
    // Greys are 12 apart, so a tolerance of 2 for JPEG rounding cannot mix up two tiles: tile 5 is
    // 100 and matches 98 to 102.
    int Grey(int t) { return Count(uint8_t(TileGrey(t) - 2), uint8_t(TileGrey(t) + 2)); }
    int Requested() {
        int n = 0;
        for (int t = 0; t < kRows * kColumns; ++t) n += page->State(t) == MovingMapPage::kRequested;
        return n;
    }

    vextest::TempDir dir;
    std::string archive;
    Font* font = nullptr;
    Palette palette{256};
    Palette* savedPalette = nullptr;
    PlayerControl player;
    Avionics avionics;
    std::unique_ptr<MFDBase> host;
    std::unique_ptr<MovingMapPage> page;
    cockpittest::Low low;
    InstrumentPlacement* placement = nullptr;
    int32_t* index = nullptr;
};

TEST_F(MovingMapTest, TheTilesAroundTheAircraftAreLoadedDecodedAndStretched) {
    page = std::make_unique<MovingMapPage>(Sheet(archive));
    // At half scale the aircraft is at (128, 96). The map is enlarged 1.5 times on the display, so
    // the window is about 133 x 100 and its corner lies at 128 - 67 = 61 and 96 - 50 = 46.
    Frame();
    // At half scale the map is 256 x 192: the window (61, 46)-(194, 146)
    // takes in every tile.
    EXPECT_EQ(page->windowLeft, 61);
    EXPECT_EQ(page->windowTop, 46);
    EXPECT_EQ(Requested(), 12);
    EXPECT_EQ(Grey(5), 0) << "nothing is drawn before it is decoded";
    ResProcessQueue(0);
    page->DecodeTiles(100, int64_t(1) << 40);
    Frame();
    for (int t = 0; t < kRows * kColumns; ++t) EXPECT_TRUE(page->Decoded(t)) << t;
    // Tile 5 (row 1, column 1) spans window x 64-127, y 64-127: display
    // x 16 + 1.5 x 3 = 20 to 16 + 1.5 x 67 = 116, y 43 to 139.
    EXPECT_GT(Grey(5), 80 * 80);
    // Tile 0 shows its corner: 3 x 18 window pixels.
    EXPECT_GT(Grey(0), 3 * 18);
    // Enlarged, the corner covers about 4.5 x 27 = 121 pixels, between the two bounds of 54 and
    // 180.
    EXPECT_LT(Grey(0), 6 * 30);
    // The map point of the aircraft is the display centre.
    int x, y;
    page->MapPosition(avionics.ownPosition, x, y);
    EXPECT_NEAR(x, mfd::g_records[0].centreX, 1);
    EXPECT_NEAR(y, mfd::g_records[0].centreY, 1);
    if (const char* look = std::getenv("VEX_MAP_LOOK")) mfd::g_records[0].buffer->SaveToFile(look);
}

TEST_F(MovingMapTest, OffTheMapTheHatchShowsAndEveryTileGoes) {
    page = std::make_unique<MovingMapPage>(Sheet(archive));
    Settle();
    ASSERT_TRUE(page->Decoded(0));
    // Far to the west, beyond the keep rectangle.
    Fly(-20000, 1920);
    // At half scale this is 1000 pixels west of the sheet. The tiles return to kReady without
    // buffers, so they can be asked for again.
    Settle();
    for (int t = 0; t < kRows * kColumns; ++t) {
        EXPECT_FALSE(page->HasBuffer(t)) << t;
        EXPECT_EQ(page->State(t), MovingMapPage::kReady);
    }
    EXPECT_GT(Count(uint8_t(host->Colors()[12]), uint8_t(host->Colors()[12])), 200) << "the hatch";
    // Half off the north-west corner: only tile 0 is kept and drawn there.
    Fly(200, 3700);
    // The aircraft is now at (10, 7) at half scale and the window ends near (76, 57). Tile 6
    // starts at (128, 64), outside it.
    Settle();
    EXPECT_TRUE(page->Decoded(0));
    EXPECT_FALSE(page->HasBuffer(kColumns + 2));
    EXPECT_GT(Grey(0), 500);
}

TEST_F(MovingMapTest, ZoomStepsThroughTheReductionsAndRequestsAgain) {
    page = std::make_unique<MovingMapPage>(Sheet(archive));
    Settle();
    const int range2 = page->RangeNm();
    const int expected[] = {4, 8, 8};
    for (int e : expected) {
        page->Zoom(1);
        EXPECT_EQ(MovingMapPage::factor, e);
    }
    // Zooming drops the tiles at once, before any drawing, because their size depends on the
    // reduction: 128 / 8 = 16 pixels a side at the last step.
    EXPECT_FALSE(page->HasBuffer(5));
    Frame();
    EXPECT_GT(Requested(), 0);
    EXPECT_EQ(page->TileSide(), 16);
    // From 8 the three steps give 4, 2 and 1, and a fourth changes nothing. At full scale the
    // window starts near (189, 142), while tile 0 ends at 127.
    page->Zoom(0), page->Zoom(0), page->Zoom(0);
    EXPECT_EQ(MovingMapPage::factor, 1);
    page->Zoom(0);
    EXPECT_EQ(MovingMapPage::factor, 1);
    Settle();
    EXPECT_TRUE(page->Decoded(5));
    EXPECT_FALSE(page->HasBuffer(0)) << "the window at full scale leaves the corner";
    // The range figure follows the reduction, not the horizontal page's zoom.
    const int range1 = page->RangeNm();
    // The figures are whole miles, so twice one may differ from the other by one.
    EXPECT_NEAR(range2, 2 * range1, 1);
    page->HsiPage::Zoom(1);
    EXPECT_EQ(page->RangeNm(), range1);
}

TEST_F(MovingMapTest, ATileLeavingWhileItLoadsIsCancelled) {
    page = std::make_unique<MovingMapPage>(Sheet(archive));
    Frame();
    ASSERT_EQ(page->State(0), MovingMapPage::kRequested);
    // Tile 0 is resource kBase + 1. Its request is withdrawn once the tile is out of view, which
    // leaves the later queue run nothing to load for it.
    EXPECT_EQ(ResCountRequests(kBase + 1), 1);
    Fly(-20000, 1920);
    Frame();
    EXPECT_EQ(ResCountRequests(kBase + 1), 0);
    ResProcessQueue(0);
    page->DecodeTiles(100, int64_t(1) << 40);
    EXPECT_FALSE(page->Decoded(0));
    EXPECT_FALSE(page->HasBuffer(0));
    // One decoding when the page lets go of it: nothing is left behind.
    Fly(2560, 1920);
    Frame();
    ResProcessQueue(0);
    // The tile is loaded but DecodeTiles has not run, so the page is destroyed with work half
    // done.
    EXPECT_EQ(page->State(0), MovingMapPage::kDecoding);
    page.reset();
}

TEST_F(MovingMapTest, ABadTileLeavesTheHatchThereWithOneError) {
    const std::string bad = WriteMap(5);
    page = std::make_unique<MovingMapPage>(Sheet(bad));
    vextest::LogCapture log;
    Settle();
    EXPECT_EQ(log.With("ERROR:").size(), 1u) << log.All();
    EXPECT_FALSE(page->Decoded(5));
    EXPECT_TRUE(page->Decoded(6));
    // A whole tile 5 gives more than 6400 pixels, so fewer than 100 means it was not drawn. Tile 6
    // shows that its neighbours still are.
    EXPECT_LT(Grey(5), 100);
    EXPECT_GT(Grey(6), 1000);
    Settle();
    EXPECT_EQ(log.With("ERROR:").size(), 1u) << "a failed tile is not asked for again while it stays in view";
}

TEST_F(MovingMapTest, WithoutAProjectionOnlyTheHatchShows) {
    page = std::make_unique<MovingMapPage>(Sheet(archive));
    Settle();
    ASSERT_TRUE(page->Decoded(5));
    // Tiles are decoded first, so this also shows that losing the projection frees what was
    // already held.
    mfd::g_mapLatLong = [](const WOPosition&, float&, float&) { return false; };
    Settle();
    EXPECT_EQ(Requested(), 0);
    EXPECT_FALSE(page->HasBuffer(5));
    EXPECT_EQ(Grey(5), 0);
}

TEST_F(MovingMapTest, AnArchiveMountedBeforeStaysMounted) {
    ASSERT_EQ(ResAdd(archive.c_str(), 0), 0);
    page = std::make_unique<MovingMapPage>(Sheet(archive));
    Settle();
    EXPECT_TRUE(page->Decoded(5));
    page.reset();
    EXPECT_GT(ResSize(kBase + 1), 0) << "the page leaves the archive to whoever mounted it";
    ResRemove(archive.c_str());
    // Mounted by the page: gone with it.
    page = std::make_unique<MovingMapPage>(Sheet(archive));
    // The constructor mounts the archive, as no frame has been drawn yet. A size of 0 afterwards
    // shows that the resource is gone.
    EXPECT_GT(ResSize(kBase + 1), 0);
    page.reset();
    EXPECT_EQ(ResSize(kBase + 1), 0);
}

TEST_F(MovingMapTest, ABadSheetOrArchiveShowsNoMap) {
    vextest::LogCapture log;
    MovingMapSheet s = Sheet(archive);
    s.rows = 0;
    page = std::make_unique<MovingMapPage>(s);
    Frame();
    EXPECT_EQ(page->TileCount(), 0);
    s = Sheet(dir.file("missing.nob"));
    page = std::make_unique<MovingMapPage>(s);
    Frame();
    EXPECT_EQ(Requested(), 0);
    // One error is for the sheet without rows and one for the archive that does not exist. Both
    // pages can still be drawn.
    EXPECT_EQ(log.With("ERROR:").size(), 2u) << log.All();
}

}  // namespace
