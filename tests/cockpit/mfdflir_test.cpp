// The infrared page over the world renderer's scene of the data set's
// theatre terrain, on display 0 of a 200 x 150 host.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "campaign/theatdesc.h"
#include "cockpit/mfdbase.h"
#include "cockpit/mfdflir.h"
#include "cockpit/mfdgmap.h"
#include "control/playerctl.h"
#include "engine/node.h"
#include "engine/rcontext.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/primitives.h"
#include "platform/ddraw.h"
#include "platform/random.h"
#include "render/rendman.h"
#include "render/scene.h"
#include "render/terrpage.h"
#include "tests/cockpit/cockpittest.h"
#include "tests/shell/restest.h"
#include "tests/render/flightworld.h"
#include "tests/support/testsupport.h"
#include "tools/terrain/terrworld.h"

namespace {

// Tests the FLIR page in two ways: as bare FlirPage objects for aiming, slewing and read-outs, and
// as the page the host keeps in slot 2, drawn into display 0's buffer and read back pixel by
// pixel. The fixture puts its own functions and objects behind the globals the page works with, so
// a test steers damage, freezing, the scene and the speckle draws by changing plain variables. A
// picture needs World() first, which builds the scene and starts the host on it; Frame() then
// draws one frame, and Pixels() or WindowPixels() copies the result out.
constexpr float kFlirDeg = 0.017453293f;

int g_flirDamage = 0;
// Answers for system 27 alone, so a page that asked about another system would read 0 and the
// damage tests would fail.
int FlirDamage(int system) { return system == 27 ? g_flirDamage : 0; }
// Stays null until World() has set up and drawn the scene; the test without a world relies on
// that.
SceneGraph* g_testScene = nullptr;
SceneGraph* TestScene() { return g_testScene; }
bool g_frozen = false;
bool TestFrozen() { return g_frozen; }
int g_fixedDraw = -1;
int FixedDraw() { return g_fixedDraw; }

class FlirTest : public restest::Fixture {
protected:
    void SetUp() override {
        restest::Fixture::SetUp();
        data_ = std::make_unique<vextest::ScopedEnv>("VEXDATA", vextest::DataSet());
        font_ = cockpittest::DataFont("tiny");
        ASSERT_NE(font_, nullptr);
        flightworld::World world;
        std::string error;
        ASSERT_TRUE(flightworld::Write(dir_, world, error)) << error;
        folder_ = dir_.path() + "/";
        columns_ = world.columns;
        const std::vector<uint8_t>& raw = world.palette;
        palette_.reset(Palette::FromBinary(raw.data(), 256, kFormatRGB));
        // The flight palette is a global, so the old pointer is kept for TearDown() to put back
        // before the fixture's own palette dies.
        savedPalette_ = g_FlightPalette;
        g_FlightPalette = palette_.get();
        mfd::g_damagePercent = FlirDamage;
        mfd::g_flirScene = TestScene;
        mfd::g_flirFrozen = TestFrozen;
        g_flirDamage = 0, g_frozen = false, g_fixedDraw = -1;
        g_testScene = nullptr;
        g_PlayerControl = &player_;
        g_Avionics = &avionics_;
        // This is static and outlives each page, so a target left by an earlier test would
        // otherwise count as the previous one here.
        FlirPage::s_previousTarget = nullptr;
        host_ = std::make_unique<MFDBase>(nullptr, CockpitRect{0, 0, 200, 150});
        placement_ = cockpittest::Placement(low_, {0, 0, 200, 150}, 0);
        placement_->parameter.set(low_.Make<int32_t>());
        auto& colours = const_cast<MFDColorTable&>(host_->Colors());
        // Colors() gives a const view; the cast lets the fixture supply the font. It is set before
        // Activate() so that it is there during the call, and again afterwards so that it holds
        // whatever the call leaves in the table.
        colours.font = colours.font2 = font_;
        host_->Activate(*placement_);
        colours.font = colours.font2 = font_;
        // The controller shows page 2 only with a pod aboard: the page is
        // drawn here as the host draws a display's page.
        Page().Activate(&mfd::g_records[0]);
    }
    void TearDown() override {
        // The host goes first, while the scene, the terrain pages and the font it was given still
        // exist.
        host_.reset();
        scene_.Release();
        pages_.RemoveTerrain();
        // Undoes the limit World() sets; the setting belongs to the class, not to pages_, so it
        // would carry over into the next test.
        TerrainPageManager::SetPhysicalMemory(0);
        FreeFont(font_);
        mfd::g_damagePercent = nullptr;
        mfd::g_flirScene = nullptr;
        mfd::g_flirFrozen = nullptr;
        mfd::g_flirRandom = nullptr;
        g_FlightPalette = savedPalette_;
        g_PlayerControl = nullptr;
        g_Avionics = nullptr;
        data_.reset();
        restest::Fixture::TearDown();
    }
    // The world's scene over the theatre's pages, its camera at (x, y, z)
    // looking along +x; the host started on it.
    void World(double x = 120000.0, double y = 20000.0, double z = 1500.0, bool failing = false) {
        // The page manager gets its memory limit and terrain before the scene is set up, because
        // the scene's terrain description points at pages_. A failed ASSERT in here leaves only
        // this function, which is why callers check Page().Ready() themselves.
        TerrainPageManager::SetPhysicalMemory(64ull << 20);
        ASSERT_EQ(pages_.SetTheatreTerrain(theatre_.Terrain()), 1);
        SceneTerrain terrain;
        terrain.pages = &pages_;
        terrain.texturePalette = palette_.get();
        terrain.folder = folder_.c_str();
        terrain.descriptor = "world.ter";
        terrain.columns = columns_;
        terrain.defaultHeightId = 1000;
        terrain.textureLevels = 3;
        terrain.farDistance = 20000.0f;
        SceneSky sky;
        sky.skyBand = theatre_.SkyBand(false);
        sky.hazeBand = theatre_.HazeBand(false);
        sky.nearFog = 10240.0f, sky.farFog = 20480.0f;
        ASSERT_TRUE(scene_.Setup(320, 240, *palette_, terrain, sky));
        g_testScene = &scene_;
        Mat3x3 m;
        // The rows are the view's axes: forward +x, then -y, which is right when z is up, then -z,
        // which is down.
        m.SetRows({1, 0, 0}, {0, -1, 0}, {0, 0, -1});
        const double at[3] = {x, y, z};
        // Loads the pages around the camera before the first draw, so that the draw has terrain to
        // work on.
        pages_.LoadAreaPages(WOPosition(Fint(x), Fint(y), Fint(z)));
        ASSERT_TRUE(scene_.Draw(at, m));
        avionics_.ownPosition = WOPosition(Fint(x), Fint(y), Fint(z));
        // Armed only after the scene has been set up and drawn, so the scene is built normally and
        // the failure waits for the host's start.
        if (failing) platform::FailDirectDrawCall("GetCaps", DDERR_GENERIC, 1);
        host_->Start();
    }
    // Slot 2 must hold a FlirPage by now, since the cast's result is dereferenced without a check.
    FlirPage& Page() { return *dynamic_cast<FlirPage*>(mfd::g_pages[2]); }
    // Clears the display before drawing, so whatever the page leaves untouched shows the cleared
    // colour and nothing remains from the frame before.
    void Frame() {
        MFDDisplay& r = mfd::g_records[0];
        MFDBase::ClearDisplay(0);
        DrawingSurface surface = DrawingSurface::Of(*r.buffer, r.buffer->GetPalette());
        Page().Draw(surface, *placement_, false, mfd::g_mouse);
        r.buffer->Finish();
    }
    std::vector<uint8_t> Pixels() {
        ShadowBuffer* b = mfd::g_records[0].buffer;
        const auto* p = static_cast<const uint8_t*>(b->GetMemoryPtr(true, true));
        std::vector<uint8_t> out;
        // Copies row by row because the pitch may be larger than the width. The result is packed,
        // so pixel (x, y) is at y * Width() + x.
        for (int y = 0; y < b->Height(); ++y) out.insert(out.end(), p + size_t(y) * size_t(b->Pitch()), p + size_t(y) * size_t(b->Pitch()) + size_t(b->Width()));
        b->Finish();
        return out;
    }
    // The picture window's pixels, frame included.
    std::vector<uint8_t> WindowPixels() {
        const std::vector<uint8_t> all = Pixels();
        const FlirPage& p = Page();
        std::vector<uint8_t> out;
        // Both corners are inclusive, giving (x1 - x0 + 1) * (y1 - y0 + 1) pixels.
        for (int y = p.y0; y <= p.y1; ++y)
            for (int x = p.x0; x <= p.x1; ++x) out.push_back(all[size_t(y) * size_t(Width()) + size_t(x)]);
        return out;
    }
    int Width() const { return mfd::g_records[0].buffer->Width(); }
    // Counts the log lines that begin with "ERROR:"; the word further along a line does not count.
    int Errors() const {
        int n = 0;
        for (const std::string& line : log) n += line.rfind("ERROR:", 0) == 0;
        return n;
    }

    std::unique_ptr<vextest::ScopedEnv> data_;
    Font* font_ = nullptr;
    vextest::TempDir dir_;
    std::string folder_;
    int columns_ = 0;
    std::unique_ptr<Palette> palette_;
    Palette* savedPalette_ = nullptr;
    TheatreDesc theatre_;
    TerrainPageManager pages_;
    SceneGraph scene_;
    PlayerControl player_;
    Avionics avionics_;
    cockpittest::Low low_;
    std::unique_ptr<MFDBase> host_;
    InstrumentPlacement* placement_ = nullptr;
};

// A target at bearing degrees from +x on the level, 5 km out.
AvionicsObject TargetAt(const Avionics& a, float bearing, const WorldObject* identity) {
    AvionicsObject t;
    t.object = identity;
    // The offset is 5000 times the cosine and sine of the bearing: 50 degrees gives about 3214
    // along x and 3830 along y, which is to the left of a nose on +x. The height is the aircraft's
    // own, so the target's elevation is 0.
    t.position = WOPosition(Fint(a.ownPosition.x.Float() + 5000.0f * std::cos(bearing * kFlirDeg)),
                            Fint(a.ownPosition.y.Float() + 5000.0f * std::sin(bearing * kFlirDeg)), a.ownPosition.z);
    return t;
}

struct AimCase {
    const char* name;
    float bearing;    // of the target; 1000: none
    float slew;       // elevation slew, degrees
    float expectedAzimuth, expectedElevation;
};

TEST_F(FlirTest, TheLineOfSightFollowsATargetWithinSixtyDegreesOfTheNose) {
    const AimCase cases[] = {
        {"ahead", 0.0f, 0.0f, 0.0f, 0.0f},
        {"fifty degrees left", 50.0f, 0.0f, 50.0f, 0.0f},
        {"seventy degrees off: straight ahead", 70.0f, 0.0f, 0.0f, 0.0f},
        {"seventy degrees off with the slew", 70.0f, 10.0f, 0.0f, 10.0f},
        {"behind", 180.0f, 0.0f, 0.0f, 0.0f},
        {"none, slewed", 1000.0f, -20.0f, 0.0f, -20.0f},
    };
    // Only the address matters: it stands for a world object's identity and is never read as one
    // here.
    static const char identity[1] = {};
    for (const AimCase& c : cases) {
        FlirPage page;
        // Makes the target look already known. Aim() would otherwise see a change of target and
        // clear the slew, and the row with seventy degrees and a slew of 10 would end at elevation
        // 0.
        FlirPage::s_previousTarget = reinterpret_cast<const WorldObject*>(identity);
        AvionicsObject target = TargetAt(avionics_, c.bearing, reinterpret_cast<const WorldObject*>(identity));
        // The 1000 in the last row lies above this limit and selects no target at all.
        avionics_.currentTarget = c.bearing < 999.0f ? &target : nullptr;
        page.slewElevation = c.slew;
        const float forward[3] = {1.0f, 0.0f, 0.0f};
        page.Aim(forward);
        EXPECT_NEAR(page.gimbalAzimuth, c.expectedAzimuth, 0.05f) << c.name;
        EXPECT_NEAR(page.gimbalElevation, c.expectedElevation, 0.05f) << c.name;
        float length = 0.0f;
        // Sums the squares without taking the root, which is enough because a unit vector's
        // squared length is also 1.
        for (float v : page.lineOfSight) length += v * v;
        EXPECT_NEAR(length, 1.0f, 1e-4f) << c.name;
    }
    avionics_.currentTarget = nullptr;
}

TEST_F(FlirTest, AcosArgumentsOutsideOneAreClamped) {
    // A forward vector a little longer than one (a drifting matrix).
    FlirPage page;
    // The arc cosine of 1.0001 is not a number, so without the clamp the elevation would be lost.
    const float forward[3] = {0.0f, 0.0f, 1.0001f};
    page.Aim(forward);
    EXPECT_FALSE(std::isnan(page.gimbalElevation));
    const float back[3] = {-1.0001f, 0.0f, 0.0f};
    page.slewAzimuth = 1.0f;
    page.Aim(back);
    for (float v : page.lineOfSight) EXPECT_FALSE(std::isnan(v));
}

TEST_F(FlirTest, SwitchingTargetsResetsTheSlewAndTheSlewStopsAtNinety) {
    FlirPage page;
    static const char first[1] = {}, second[1] = {};
    AvionicsObject a = TargetAt(avionics_, 10.0f, reinterpret_cast<const WorldObject*>(first));
    AvionicsObject b = TargetAt(avionics_, 10.0f, reinterpret_cast<const WorldObject*>(second));
    const float forward[3] = {1.0f, 0.0f, 0.0f};
    avionics_.currentTarget = &a;
    // The first Aim() makes this target the known one. It has to come before the moves, or the
    // next Aim() would treat the target as new and wipe the slew they built up.
    page.Aim(forward);
    // Code 4 raises the azimuth and code 1 lowers the elevation; 600 moves of each run well into
    // the stops. Codes 2 and 3 below do the opposite, and 5 returns both to zero.
    for (int i = 0; i < 600; ++i) page.MoveCursor(4), page.MoveCursor(1);
    EXPECT_FLOAT_EQ(page.slewAzimuth, 90.0f);
    EXPECT_FLOAT_EQ(page.slewElevation, -90.0f);
    page.Aim(forward);  // the same target keeps it
    EXPECT_FLOAT_EQ(page.slewAzimuth, 90.0f);
    avionics_.currentTarget = &b;
    page.Aim(forward);
    EXPECT_EQ(page.slewAzimuth, 0.0f);
    EXPECT_EQ(page.slewElevation, 0.0f);
    for (int i = 0; i < 600; ++i) page.MoveCursor(2), page.MoveCursor(3);
    EXPECT_FLOAT_EQ(page.slewAzimuth, -90.0f);
    EXPECT_FLOAT_EQ(page.slewElevation, 90.0f);
    page.MoveCursor(7);  // not a code
    EXPECT_FLOAT_EQ(page.slewAzimuth, -90.0f);
    page.MoveCursor(5);
    EXPECT_EQ(page.slewAzimuth, 0.0f);
    EXPECT_EQ(page.slewElevation, 0.0f);
    avionics_.currentTarget = nullptr;
}

TEST_F(FlirTest, ReadOutsAndTheGreenShades) {
    // The heading is cut, not rounded: 359.9 must read 359, since rounding would show 360.
    const std::pair<float, const char*> headings[] = {{5.0f, "005"}, {0.0f, "000"}, {359.9f, "359"}, {90.0f, "090"}};
    for (const auto& [heading, text] : headings) {
        char out[32];
        FlirPage::HeadingText(out, heading);
        EXPECT_STREQ(out, text);
    }
    EXPECT_EQ(FlirPage::HeatShade(0, 0, 255, false), 0);  // cold: negative counts as 0
    // sqrt(130050) / 252 x 8 is about 11.4, so this case checks that the shade is capped at 9.
    EXPECT_EQ(FlirPage::HeatShade(255, 255, 0, false), 9);
    EXPECT_EQ(FlirPage::HeatShade(100, 100, 0, false), 4);  // sqrt(20000) / 252 x 8
    // The factor applies to the sum of squares before the root: sqrt(36000) is about 189.7, and /
    // 252 x 8 gives 6.02. Applied after the root it would give 8.
    EXPECT_EQ(FlirPage::HeatShade(100, 100, 0, true), 6);   // 1.8 times the heat at night
    // The aspect is a whole number: 232 / 91.
    EXPECT_EQ(FlirPage::Aspect(232, 182), 2);
    FlirPage page;
    page.Zoom(0);
    EXPECT_EQ(page.fieldOfView, 12.0f);
    page.Zoom(1);
    // A positive zoom argument selects the narrow field, an eighth of the wide one.
    EXPECT_EQ(page.fieldOfView, 1.5f);
}

TEST_F(FlirTest, SpecklesStayInsideTheBufferOverAHundredThousandDraws) {
    const MFDDisplay& d = mfd::g_records[0];
    const ShadowBuffer* b = d.buffer;
    const int pitch = b->Pitch(), rows = b->Height();
    platform::SeedRandom(7);
    std::srand(7);
    const int extremes[] = {0, 1, 16384, 32766, 32767};
    int lowest = pitch, highest = 0, lowRow = rows, highRow = 0;
    for (int i = 0; i < 100000; ++i) {
        int drawX = platform::Random(), drawY = platform::Random();
        // Every third draw is replaced by a pair of extreme values. As 3 and 25 share no factor,
        // each of the 25 pairs comes up once in every 75 draws, so the limits checked after the
        // loop are certain to be reached.
        if (i % 3 == 1) drawX = extremes[i % 5], drawY = extremes[(i / 5) % 5];
        int x = 0, row = 0;
        FlirPage::SpeckleAt(drawX, drawY, pitch, rows, d, x, row);
        ASSERT_GE(x, 0);
        ASSERT_LE(x, pitch - 2);  // and its neighbour
        ASSERT_GE(row, 0);
        ASSERT_LT(row, rows);
        lowest = std::min(lowest, x), highest = std::max(highest, x);
        lowRow = std::min(lowRow, row), highRow = std::max(highRow, row);
    }
    EXPECT_EQ(lowest, d.left);
    EXPECT_EQ(highest, pitch - 2);
    EXPECT_EQ(lowRow, 2 * d.top);
    // Speckles fall on even rows only, counted in half rows from the top. With a top of 0 and a
    // bottom of 150, the last is 2 * 75 - 2 = 148.
    EXPECT_EQ(highRow, 2 * (d.top + (d.bottom - d.top) / 2) - 2);
    // The C library's own range is clamped to 15 bits before it is scaled.
    mfd::g_flirRandom = [] { return std::rand(); };
    World();
    ASSERT_TRUE(Page().Ready());
    for (int i = 0; i < 100000 / 12; ++i) Frame();
    mfd::g_flirRandom = nullptr;
}

TEST_F(FlirTest, ThePictureFillsEverySecondRowOfTheWindow) {
    World();
    ASSERT_TRUE(Page().Ready()) << (log.empty() ? "" : log.back());
    // Ten degrees down, the wide field: ground all over the window.
    Page().Zoom(0);
    // Code 3 raises the elevation slew, and a positive slew looks down.
    for (int i = 0; i < 50; ++i) Page().MoveCursor(3);
    g_fixedDraw = 0;
    mfd::g_flirRandom = FixedDraw;  // the speckles go to the first row
    Frame();
    mfd::g_flirRandom = nullptr;
    const FlirPage& p = Page();
    EXPECT_EQ(p.pictures, 1);
    EXPECT_GT(scene_.Context()->terrainTriangles, 0u);
    const std::vector<uint8_t> pixels = Pixels();
    const int w = Width();
    // Inside the frame, below the azimuth scale and left of the elevation
    // scale.
    int evenLit = 0, evenAll = 0, oddLit = 0, oddAll = 0, greens = 0;
    for (int y = p.y0 + 22; y < p.y1 - 1; ++y) {
        for (int x = p.x0 + 2; x < p.x1 - 30; ++x) {
            // Leaves out the centre row and column and their neighbours, where marks drawn over
            // the picture would be counted as lit pixels.
            if (std::abs(x - mfd::g_records[0].centreX) < 2 || std::abs(y - mfd::g_records[0].centreY) < 2) continue;
            const uint8_t v = pixels[size_t(y) * size_t(w) + size_t(x)];
            const bool lit = v != 0;
            const PaletteEntry e = palette_->GetEntry(v);
            if (y % 2 == 0 && lit) greens += e.g > e.r && e.g > e.b;
            if (y % 2 == 0) evenLit += lit, ++evenAll;
            else oddLit += lit, ++oddAll;
        }
    }
    EXPECT_GT(evenLit, evenAll * 9 / 10);
    // In the heat shades of green, on the flight palette.
    EXPECT_GT(greens, evenLit * 9 / 10);
    // The picture is drawn on even rows, and the odd rows between them must hold index 0
    // throughout.
    EXPECT_EQ(oddLit, 0);
    if (oddLit) mfd::g_records[0].buffer->SaveToFile((vextest::BuildDir() + "/flirrows.actual.bmp").c_str());
    // The main context's bits are as they were.
    EXPECT_EQ(scene_.Context()->flags & kContextSecondView, 0u);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(FlirTest, BlackHotLeavesThePictureAsItIs) {
    World();
    ASSERT_TRUE(Page().Ready());
    Page().Zoom(0);
    for (int i = 0; i < 50; ++i) Page().MoveCursor(3);
    // With a constant draw the speckles land in the same place each frame; random ones would make
    // the exact comparisons below fail.
    g_fixedDraw = 0;
    mfd::g_flirRandom = FixedDraw;
    Frame();
    const std::vector<uint8_t> before = Pixels();
    const std::vector<uint8_t> window = WindowPixels();
    // Guards against comparing two blank pictures. A third is a fair demand because the dark odd
    // rows already keep about half of the window unlit.
    ASSERT_GT(std::count_if(window.begin(), window.end(), [](uint8_t v) { return v != 0; }), long(window.size() / 3));
    Page().BlackHot(1);
    Frame();
    EXPECT_EQ(Pixels(), before);
    Page().BlackHot(0);
    Frame();
    EXPECT_EQ(Pixels(), before);
    mfd::g_flirRandom = nullptr;
}

TEST_F(FlirTest, DamageAndABlackoutFreezeThePicture) {
    World();
    ASSERT_TRUE(Page().Ready());
    struct DamageCase {
        int damage;
        int rendered;  // of ten frames
    };
    // The two ends are certain: no damage renders each of the ten frames, full damage renders
    // none.
    const DamageCase cases[] = {{0, 10}, {100, 0}};
    for (const DamageCase& c : cases) {
        g_flirDamage = c.damage;
        const int before = Page().pictures;
        for (int i = 0; i < 10; ++i) Frame();
        EXPECT_EQ(Page().pictures - before, c.rendered) << c.damage;
    }
    // A frozen picture is the last one rendered, put back.
    g_fixedDraw = 0;
    // The speckles are held still so that a frozen frame can be compared byte for byte with the
    // rendered one.
    mfd::g_flirRandom = FixedDraw;
    g_flirDamage = 0;
    Frame();
    const std::vector<uint8_t> rendered = WindowPixels();
    g_flirDamage = 100;
    Frame();
    EXPECT_EQ(WindowPixels(), rendered);
    g_frozen = true;
    Frame();
    EXPECT_EQ(WindowPixels(), rendered);
    g_frozen = false;
    mfd::g_flirRandom = nullptr;
    // Half damage leaves each frame to chance, so about 100 of the 200 should render. The limits
    // of 40 and 160 lie some eight standard deviations away, so a sound run does not fail by luck.
    g_flirDamage = 50;
    const int before = Page().pictures;
    for (int i = 0; i < 200; ++i) Frame();
    EXPECT_GT(Page().pictures - before, 40);
    EXPECT_LT(Page().pictures - before, 160);
    // Damage is cleared first, so that only the freeze can be what stops the picture here.
    g_flirDamage = 0;
    g_frozen = true;
    const int frozen = Page().pictures;
    Frame();
    EXPECT_EQ(Page().pictures, frozen);
}

TEST_F(FlirTest, AnEngineFailureAtStartIsOneErrorAndABlankPicture) {
    World(120000.0, 20000.0, 1500.0, true);
    EXPECT_FALSE(Page().Ready());
    EXPECT_EQ(Errors(), 1);
    // Two frames are drawn to show that the failure is logged at the start and not again with each
    // draw.
    Frame();
    Frame();
    EXPECT_EQ(Errors(), 1);
    EXPECT_EQ(Page().pictures, 0);
    // The window holds the cleared colour only, inside its frame and away
    // from the scales.
    const std::vector<uint8_t> pixels = Pixels();
    const FlirPage& p = Page();
    const int w = Width();
    // Samples every third pixel; the step is odd, so both even and odd rows are visited.
    for (int y = p.y0 + 12; y < p.y1 - 12; y += 3) {
        for (int x = p.x0 + 12; x < p.x1 - 24; x += 3) {
            if (std::abs(x - mfd::g_records[0].centreX) > 6 && std::abs(y - mfd::g_records[0].centreY) > 6) {
                ASSERT_EQ(pixels[size_t(y) * size_t(w) + size_t(x)], 1) << x << ", " << y;
            }
        }
    }
}

TEST_F(FlirTest, WithoutAWorldThePageSaysSoOnceAndDrawsItsScales) {
    // Started without World(), so the scene function returns null. That counts as a normal state:
    // a single notice in the log and no error.
    host_->Start();
    Frame();
    Frame();
    EXPECT_FALSE(Page().Ready());
    EXPECT_EQ(Errors(), 0);
    int said = 0;
    for (const std::string& line : log) said += line.find("no 3-D world") != std::string::npos;
    EXPECT_EQ(said, 1);
    // The frame of the picture window.
    const std::vector<uint8_t> pixels = Pixels();
    const FlirPage& p = Page();
    // A point on the window's top edge, five pixels in from the corner, must have the frame's
    // colour, entry 5 of the table.
    EXPECT_EQ(pixels[size_t(p.y0) * size_t(Width()) + size_t(p.x0 + 5)], host_->Colors()[5]);
}

TEST_F(FlirTest, DesignationTakesTheGroundPointOnTheLineOfSight) {
    World(120000.0, 20000.0, 1500.0);
    std::vector<WOPosition> points;
    // The lambda below captures nothing, so it reaches the local vector through this static
    // pointer.
    static std::vector<WOPosition>* sink = nullptr;
    sink = &points;
    mfd::g_designatePoint = [](const WOPosition& at) { sink->push_back(at); };
    Page().slewElevation = 30.0f;  // thirty degrees down from level
    // Aim() has to follow the change of slew, because designation works from the line of sight it
    // computes. The temporary array lives until the call returns.
    Page().Aim(std::array<float, 3>{1.0f, 0.0f, 0.0f}.data());
    // The sine of 30 degrees is 0.5, negative because z points up and the view goes down.
    ASSERT_NEAR(Page().lineOfSight[2], -0.5f, 1e-4f);
    Page().DesignateTarget();
    ASSERT_EQ(points.size(), 1u);
    // The hit must lie ahead of the camera and below it; over flat ground at height 0 it would be
    // 1500 / tan 30, about 2598, further along x.
    EXPECT_GT(points[0].x.Float(), 120000.0f);
    EXPECT_LT(points[0].z.Float(), 1500.0f);
    // Designating also returns the slew to zero.
    EXPECT_EQ(Page().slewElevation, 0.0f);
    // Straight up meets no ground.
    Page().slewElevation = -90.0f;
    Page().Aim(std::array<float, 3>{1.0f, 0.0f, 0.0f}.data());
    Page().DesignateTarget();
    // The count is still 1, so the look upwards reported no point.
    EXPECT_EQ(points.size(), 1u);
    mfd::g_designatePoint = nullptr;
}

}  // namespace
