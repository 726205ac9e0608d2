/*
 * Checks how the ground map page converts its image, sweeps its beam, shades terrain, shows
 * contacts and designates what lies under the cursor. The fixture points the mfd hooks at small
 * functions that read and fill the globals below, so a test sets g_image or g_items, runs Frame,
 * and then reads the page's members or the pixels of display 0. Tests that use the radius or the
 * cursor run Frame once beforehand. The plain TEST cases work without a host, on a bare page or on
 * the theatre description writer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "cockpit/mfdbase.h"
#include "cockpit/mfdgmap.h"
#include "campaign/theatdesc.h"
#include "cockpit/mfdradar.h"
#include "control/playerctl.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "render/rendman.h"
#include "platform/clock.h"
#include "shell/gameclock.h"
#include "shell/resource.h"
#include "tests/cockpit/cockpittest.h"
#include "tests/support/testsupport.h"
#include "tools/cockpit/cockpitwriter.h"
#include "tools/theatre/descwriter.h"
#include "world/wod.h"
#include "world/wobject.h"
#include "world/woinit.h"

namespace {

constexpr int kSide = 64;
constexpr uint8_t kRamp[] = {40, 41, 42, 43, 44, 45, 46, 47};
// The flat map's 200 through the ramp.
constexpr uint8_t kBright = kRamp[7 * 200 / 255];

int GmrNoDamage(int) { return 0; }

GroundMapImage g_image;
// When this is false the load fails, yet g_imageLoads still counts the attempt, because TestImage
// adds to it before the check.
bool g_haveImage = true;
int g_imageLoads = 0;
bool TestImage(GroundMapImage& out) {
    ++g_imageLoads;
    if (!g_haveImage) return false;
    out = g_image;
    return true;
}
std::vector<GroundItem> g_items;
void TestItems(std::vector<GroundItem>& out) { out = g_items; }
// One height everywhere, so a designated ground point can be told by its z of 123.
float TestHeight(float, float) { return 123.0f; }
std::vector<WorldObject*> g_designated;
void TestDesignate(WorldObject* o) { g_designated.push_back(o); }
std::vector<WOPosition> g_points;
void TestPoint(const WOPosition& at) { g_points.push_back(at); }
// In mode 1 contacts show only near the beam. One test swaps in a function that returns 0, and
// then the whole sector counts.
int GmrMode() { return 1; }

class GmrObject : public WorldObject {
public:
    explicit GmrObject(const WOInit* init) : WorldObject(1, nullptr, nullptr, init) {}
    Mat3x3& GetOrientation(Mat3x3& m) const override { return m; }
    void SetOrientation(const Mat3x3&) override {}
    WOOrient* Orient() override { return nullptr; }
    const WOOrient* Orient() const override { return nullptr; }
};

// An object the test holds a reference to, so that the pages' references
// never free it; the last release runs its destructor.
struct GmrTarget {
    // Builds the object in the struct's own memory and then takes a reference, so the count cannot
    // fall to zero while the test still uses it. object points into this instance, so a GmrTarget
    // must not be copied or moved.
    GmrTarget(int category, const WOPosition& at) {
        WOInit init;
        init.flags = WOFlags::FromBytes(0, WOFlags::kAlive, uint8_t(category), 0);
        init.position = at;
        object = new (memory) GmrObject(&init);
        object->Flags().SetState(WOFlags::kInDatabase, true);
        object->Position() = at;
        WOD::AddRef(object);
    }
    // There is no delete, since the memory is part of the struct. Other holders, such as the
    // player's current target, have to let go before this runs.
    ~GmrTarget() { WOD::Release(object); }
    alignas(GmrObject) unsigned char memory[sizeof(GmrObject)];
    WorldObject* object = nullptr;
};

// A flat 64 x 64 map of one bright intensity and no height, unless a test
// raises ground.
GroundMapImage FlatImage(uint8_t intensity = 200) {
    GroundMapImage image;
    image.width = image.height = kSide;
    image.map.assign(kSide * kSide, intensity);
    // Heights are in steps of ten metres, so the highest ground a byte can give is 255 x 10 = 2550
    // metres.
    image.heights.assign(kSide * kSide, 0);
    image.ramp.assign(std::begin(kRamp), std::end(kRamp));
    image.metresPerStep = 10.0f;
    return image;
}

// A map pixel is 720 metres wide. World y grows northward while rows count down from the north
// edge, hence the subtraction from kSide: pixel (32, 32) gives x = 32 x 720 + 360 = 23400 and y =
// (64 - 32.5) x 720 = 22680.
WOPosition MapPoint(float px, float py, float z) {
    // The centre of map pixel (px, py), rows from the north.
    return {Fint(px * 720.0f + 360.0f), Fint((float(kSide) - py - 0.5f) * 720.0f), Fint(z)};
}

// The ground map on display 0 of a 200 x 150 host, the aircraft in the
// middle of the map heading north.
class GroundMapTest : public testing::Test {
protected:
    void SetUp() override {
        font = cockpittest::DataFont("tiny");
        ASSERT_NE(font, nullptr);
        cockpittest::GreyRamp(palette);
        savedPalette = g_FlightPalette;
        g_FlightPalette = &palette;
        // The hooks and globals are set before the host is made, so that nothing called during its
        // set-up finds them null or left over from another test.
        mfd::g_damagePercent = GmrNoDamage;
        mfd::g_groundMapImage = TestImage;
        mfd::g_groundItems = TestItems;
        mfd::g_groundHeight = TestHeight;
        mfd::g_designateObject = TestDesignate;
        mfd::g_designatePoint = TestPoint;
        mfd::g_radarMode = GmrMode;
        g_image = FlatImage(), g_haveImage = true, g_imageLoads = 0;
        g_items.clear(), g_designated.clear(), g_points.clear();
        g_PlayerControl = &player;
        g_Avionics = &avionics;
        avionics.ownPosition = MapPoint(32, 32, 1000);
        avionics.headingAngle = -1.5707964f;  // north
        // The sine and cosine are stored apart from the angle and have to agree with it: minus a
        // quarter turn gives -1 and 0.
        avionics.headingSine = -1.0f, avionics.headingCosine = 0.0f;
        avionics.heading = 0.0f;
        avionics.radarRangeMetres = 40 * 1852.0f, avionics.radarRange = 40;
        GameClock::Term();
        GameClock::Init();
        host = std::make_unique<MFDBase>(nullptr, CockpitRect{0, 0, 200, 150});
        placement = cockpittest::Placement(low, {0, 0, 200, 150}, 0);
        index = low.Make<int32_t>();
        placement->parameter.set(index);
        host->Activate(*placement);
        // The fonts go in after Activate, through a const_cast because Colors gives read-only
        // access. A test that makes a new host has to do this again.
        auto& colours = const_cast<MFDColorTable&>(host->Colors());
        colours.font = colours.font2 = font;
        player.SetMFDPage(1);
        ASSERT_EQ(player.MFDPage(0), 1);
        Radar(true);
    }
    void TearDown() override {
        // The host goes first, while the hooks, palette and player are still in place and before
        // the font its colour table points to is freed.
        host.reset();
        FreeFont(font);
        mfd::g_damagePercent = nullptr;
        mfd::g_groundMapImage = nullptr;
        mfd::g_groundItems = nullptr;
        mfd::g_groundHeight = nullptr;
        mfd::g_designateObject = nullptr;
        mfd::g_designatePoint = nullptr;
        mfd::g_radarMode = nullptr;
        g_FlightPalette = savedPalette;
        g_PlayerControl = nullptr;
        g_Avionics = nullptr;
    }
    void Radar(bool on) {
        // The call only toggles, so it is made just when the state differs from the one wanted; a
        // second Radar(true) changes nothing.
        if (player.SwitchOn(PlayerControl::kRadarEmitting) != on) player.ActiveRadarToggle(0);
        ASSERT_EQ(player.SwitchOn(PlayerControl::kRadarEmitting), on);
    }
    GroundMapPage& Page() { return *dynamic_cast<GroundMapPage*>(mfd::g_pages[1]); }
    void Frame() {
        host->Update(*placement);
        host->Draw(*placement);
    }
    // Positions outside the buffer give 0 and return before the memory is taken, so each
    // GetMemoryPtr has its Finish. Rows are Pitch bytes apart, which need not equal Width.
    uint8_t Pixel(int x, int y) {
        ShadowBuffer* b = mfd::g_records[0].buffer;
        if (x < 0 || y < 0 || x >= b->Width() || y >= b->Height()) return 0;
        const auto* p = static_cast<const uint8_t*>(b->GetMemoryPtr(true, true));
        const uint8_t v = p[size_t(y) * size_t(b->Pitch()) + size_t(x)];
        b->Finish();
        return v;
    }
    // Copies Width bytes from each row and leaves out any padding up to Pitch, so two copies can
    // be compared index by index.
    std::vector<uint8_t> Pixels() {
        ShadowBuffer* b = mfd::g_records[0].buffer;
        const auto* p = static_cast<const uint8_t*>(b->GetMemoryPtr(true, true));
        std::vector<uint8_t> out;
        for (int y = 0; y < b->Height(); ++y) out.insert(out.end(), p + size_t(y) * size_t(b->Pitch()), p + size_t(y) * size_t(b->Pitch()) + b->Width());
        b->Finish();
        return out;
    }
    int Count(uint8_t v) {
        int n = 0;
        for (uint8_t p : Pixels()) n += p == v;
        return n;
    }
    // Holds the beam straight ahead for the next frame.
    void AimAhead() {
        GroundMapPage& p = Page();
        // Update adds a step of 80 / radius degrees, so the beam is set one step short of 90,
        // which is straight ahead. With a radius of 127.28 the step is 0.63 and the start 89.37.
        // The radius must be known by then, so a Frame has to have run.
        p.sweepAngle = 90.0f - 80.0f / p.radius, p.sweepDirection = 1.0f;
    }

    Font* font = nullptr;
    Palette palette{256};
    Palette* savedPalette = nullptr;
    PlayerControl player;
    Avionics avionics;
    std::unique_ptr<MFDBase> host;
    cockpittest::Low low;
    InstrumentPlacement* placement = nullptr;
    int32_t* index = nullptr;
};

TEST_F(GroundMapTest, TheHostShowsTheGroundMapAsPageOne) {
    ASSERT_NE(dynamic_cast<GroundMapPage*>(mfd::g_pages[1]), nullptr);
    Frame();
    EXPECT_EQ(g_imageLoads, 1);
    EXPECT_TRUE(Page().HasImage());
    // Frame and legends in ink 5 ("GMR" at the top left).
    EXPECT_GT(Count(uint8_t(host->Colors()[5])), 100);
    Frame();
    EXPECT_EQ(g_imageLoads, 1) << "the image is read once";
}

// The 8-bit conversion through the ramp, the darken table and the 16-bit
// levels; a first pixel of 255 is converted like any other.
TEST(GroundMapImageTest, ConvertsEveryPixelIntoItsOwnCopy) {
    GroundMapPage page;
    GroundMapImage image = FlatImage();
    const uint8_t raw[] = {255, 0, 128, 245, 250, 31};
    for (size_t i = 0; i < std::size(raw); ++i) image.map[i] = raw[i];
    ASSERT_TRUE(page.SetImage(image, false));
    // The ramp index is value x 7 / 255 cut to a whole number for most of these: 128 gives 3.5 and
    // so entry 3, 250 gives 6.9 and so entry 6, 31 gives 0.85 and so entry 0. The top value 255 is
    // expected on entry 6 as well.
    const int expected8[] = {kRamp[6], kRamp[0], kRamp[3], kRamp[6], kRamp[6], kRamp[0]};
    for (size_t i = 0; i < std::size(raw); ++i) EXPECT_EQ(page.ConvertedMap()[i], expected8[i]) << "pixel " << i;
    EXPECT_EQ(image.map[0], 255) << "the source stays as it was";
    // The darken table moves a ramp colour one entry down and stops at the lowest. Values outside
    // the ramp map to themselves, so fading leaves them alone.
    const uint8_t* darken = page.DarkenTable();
    EXPECT_EQ(darken[kRamp[0]], kRamp[0]);
    EXPECT_EQ(darken[kRamp[3]], kRamp[2]);
    EXPECT_EQ(darken[kRamp[7]], kRamp[6]);
    EXPECT_EQ(darken[0], 0);
    EXPECT_EQ(darken[255], 255);
    EXPECT_EQ(darken[100], 100);
    EXPECT_EQ(page.fadeStep, 24.0f);

    // In the 16-bit forms the map holds levels instead of ramp colours, up to 63 without the last
    // flag and up to 31 with it. 128 x 63 / 255 = 31.6 is cut to 31. The fade step changes with
    // the form too.
    ASSERT_TRUE(page.SetImage(image, true, false));
    EXPECT_EQ(page.ConvertedMap()[0], 63);
    EXPECT_EQ(page.ConvertedMap()[2], 128 * 63 / 255);
    EXPECT_EQ(page.fadeStep, 2.0f);
    ASSERT_TRUE(page.SetImage(image, true, true));
    EXPECT_EQ(page.ConvertedMap()[0], 31);
    EXPECT_EQ(page.fadeStep, 5.0f);
}

TEST(GroundMapImageTest, BadImagesAreRefusedWithOneError) {
    struct Case {
        const char* what;
        int width, height;
        size_t mapBytes, heightBytes;
        bool accepted;
    };
    // Buffers may be larger than width x height but not smaller: 8 x 8 needs 64 bytes and accepts
    // 4096. The height image may be left out altogether, but a partial one is refused.
    const Case cases[] = {
        {"short map", 64, 64, 64 * 64 - 1, 64 * 64, false},
        {"short height image", 64, 64, 64 * 64, 100, false},
        {"no height image", 64, 64, 64 * 64, 0, true},
        {"empty", 0, 0, 0, 0, false},
        {"negative", -4, 64, 64 * 64, 0, false},
        {"larger buffers", 8, 8, 64 * 64, 64 * 64, true},
    };
    for (const Case& c : cases) {
        GroundMapPage page;
        GroundMapImage image = FlatImage();
        image.width = c.width, image.height = c.height;
        image.map.resize(c.mapBytes), image.heights.resize(c.heightBytes);
        vextest::LogCapture log;
        EXPECT_EQ(page.SetImage(image, false), c.accepted) << c.what;
        EXPECT_EQ(page.HasImage(), c.accepted) << c.what;
        EXPECT_EQ(log.With("ERROR:").size(), c.accepted ? 0u : 1u) << c.what << "\n" << log.All();
    }
}

TEST(GroundMapImageTest, AnEmptyRampLeavesTheImageUnconvertedAndSays) {
    GroundMapPage page;
    GroundMapImage image = FlatImage(77);
    image.ramp.clear();
    vextest::LogCapture log;
    ASSERT_TRUE(page.SetImage(image, false));
    EXPECT_EQ(log.With("ERROR:").size(), 1u) << log.All();
    EXPECT_EQ(page.ConvertedMap()[0], 77);
    // Without a ramp no colour has a darker neighbour, so the table maps each value to itself and
    // fading through it changes nothing. The image is still accepted, with its raw values.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(page.DarkenTable()[i], i);
}

// At 40 miles the formula gives 17 / 44.36 x 1.5 = 0.57, which is raised to 1, and at 5 miles 4.6,
// which is cut to 3. The 1.15 and 2.30 of 20 and 10 miles stand, and 80 miles keeps its 0.29.
TEST(GroundMapRangeTest, DotSizeFollowsTheRange) {
    struct Case {
        int units;
        float size;
    };
    // 17 / (m / 1670) x 1.5: from 0.4 up to 1 it is 1, above 3 it is 3,
    // below 0.4 it stays.
    const Case cases[] = {{80, 17.0f / (80 * 1852.0f / 1670.0f) * 1.5f}, {40, 1.0f}, {20, 17.0f / (20 * 1852.0f / 1670.0f) * 1.5f},
                          {10, 17.0f / (10 * 1852.0f / 1670.0f) * 1.5f}, {5, 3.0f}};
    for (const Case& c : cases) {
        GroundMapPage page;
        page.SetMapRange(float(c.units) * 1852.0f);
        EXPECT_NEAR(page.dotSize, c.size, 1e-5f) << c.units;
        EXPECT_NEAR(page.rangePixels, float(c.units) * 1852.0f / 720.0f, 1e-3f);
    }
    GroundMapPage page;
    page.SetMapRange(80 * 1852.0f);
    EXPECT_LT(page.dotSize, 0.4f);
}

TEST_F(GroundMapTest, TheSweepBouncesAtItsEnds) {
    Frame();
    GroundMapPage& p = Page();
    // A radius whose step is 1.5 degrees.
    p.radius = 80.0f / 1.5f;
    // A step past an end is cut to the end, not reflected: 132 + 1.5 = 133.5 becomes 133 and the
    // direction turns. The next step starts from there, giving 131.5. At the low end 48 - 1.5 =
    // 46.5 becomes 47.
    p.sweepAngle = 132.0f, p.sweepDirection = 1.0f;
    host->Update(*placement);
    EXPECT_FLOAT_EQ(p.sweepAngle, 133.0f);
    EXPECT_FLOAT_EQ(p.sweepDirection, -1.0f);
    host->Update(*placement);
    EXPECT_FLOAT_EQ(p.sweepAngle, 131.5f);
    p.sweepAngle = 48.0f;
    host->Update(*placement);
    EXPECT_FLOAT_EQ(p.sweepAngle, 47.0f);
    EXPECT_FLOAT_EQ(p.sweepDirection, 1.0f);
}

TEST_F(GroundMapTest, TheSectorFitsTheDisplay) {
    Frame();
    GroundMapPage& p = Page();
    const MFDDisplay& r = mfd::g_records[0];
    // The rim chord spans the usable width less 6.
    EXPECT_NEAR(p.radius, 180.0f / std::sqrt(2.0f), 1e-3f);
    EXPECT_EQ(p.ApexX(), r.centreX);
    EXPECT_EQ(p.ApexY(), r.bottom - p.verticalMargin);
    // The height left over is halved: (136 - 127) >> 1 = 4, so the apex sits 4 pixels above the
    // bottom.
    EXPECT_EQ(p.verticalMargin, (136 - 127) >> 1);
    EXPECT_EQ(p.outlineCount, 5);
    struct Probe {
        int dx, dy, margin;
        bool inside;
    };
    // Offsets are from the apex, with negative dy upward. The margin draws the edge inward: 3
    // pixels above the apex is inside with margin 0 and outside with 5. At 70 pixels up the side
    // edge runs between dx 50 and 60, and 130 up is beyond the radius of 127.
    const Probe probes[] = {
        {0, -60, 0, true},   {0, -60, 20, true}, {0, -3, 0, true},    {0, -3, 5, false},
        {-80, -20, 0, false}, {0, -130, 0, false}, {50, -70, 0, true}, {60, -70, 0, false}, {0, 5, 0, false},
    };
    for (const Probe& q : probes)
        EXPECT_EQ(p.InsideSector(p.ApexX() + q.dx, p.ApexY() + q.dy, q.margin), q.inside) << q.dx << ", " << q.dy;
}

TEST_F(GroundMapTest, TheBeamPaintsTheMapAndShadowsBehindHighGround) {
    // A ridge above the aircraft 12 pixels north, and a plateau that ends
    // 4 pixels before it.
    for (int x = 0; x < kSide; ++x) {
        for (int y = 24; y < 28; ++y) g_image.heights[size_t(y * kSide + x)] = 90;  // 900 m
        g_image.heights[size_t(20 * kSide + x)] = 255;                            // 2550 m
    }
    Frame();
    AimAhead();
    Frame();
    GroundMapPage& p = Page();
    // The reads below follow a single column, so the beam must end exactly above the apex.
    ASSERT_EQ(p.sweepEndX, 0);
    // One column left of the frame's centre line.
    const int ax = p.ApexX() - 1, ay = p.ApexY();
    // sweepEndY is negative because the beam points up the display. perRow is the map pixels in
    // one display row, 102.9 / 127 = about 0.81, so row(3) is 3 / 0.81 rounded up to 4, plus one:
    // 5 rows above the apex. The probe thus lies a little past the wanted distance, not short of
    // it.
    const float perRow = p.rangePixels / float(-p.sweepEndY);
    auto row = [&](float mapPixels) { return ay - int(std::ceil(mapPixels / perRow)) - 1; };
    const uint8_t bright = kBright;
    EXPECT_EQ(Pixel(ax, row(3)), bright);
    EXPECT_EQ(Pixel(ax, row(6)), bright) << "the plateau is lit";
    // Behind the plateau's edge the ground lies in its shadow; a line from
    // 1000 m over 900 m at 5 pixels stays above the ground to the ridge.
    EXPECT_EQ(Pixel(ax, row(9)), 14);
    // The ridge reaches above the aircraft: all beyond is shadow.
    EXPECT_EQ(Pixel(ax, row(20)), 14);
    EXPECT_EQ(Pixel(ax, row(28)), 14);
    // Off the image (32 pixels north) the walk ends.
    EXPECT_NE(Pixel(ax, row(36)), bright);
    // With VEX_GMR_LOOK set to a file name, the picture is saved there to be looked at by eye.
    if (const char* look = std::getenv("VEX_GMR_LOOK")) mfd::g_records[0].buffer->SaveToFile(look);
}

TEST_F(GroundMapTest, WithTheRadarOffThePictureOnlyFades) {
    Frame();
    for (int i = 0; i < 40; ++i) Frame();
    const int painted = Count(kBright);
    ASSERT_GT(painted, 50);
    Radar(false);
    const std::vector<uint8_t> before = Pixels();
    for (int i = 0; i < 60; ++i) Frame();
    const std::vector<uint8_t> after = Pixels();
    const uint8_t* darken = Page().DarkenTable();
    int darker = 0;
    // Only pixels that held a ramp colour are judged, which leaves out the shadow's 14. Ramp
    // values rise with brightness, so a plain comparison tells darker from brighter.
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] >= kRamp[0] && before[i] <= kRamp[7]) {
            // Some steps of darkening, never a new bright pixel.
            EXPECT_LE(after[i], before[i]) << i;
            darker += after[i] < before[i];
        }
    }
    EXPECT_GT(darker, painted / 2);
    EXPECT_EQ(darken[kBright], kRamp[4]);
}

TEST_F(GroundMapTest, DotsNearTheBeamAndTheirSaveUnder) {
    Frame();
    // One site 10 km ahead, two pixels right of the beam (a group at its
    // place), and one far behind.
    g_items = {{nullptr, MapPoint(33.6f, 18, 0), 1}, {nullptr, MapPoint(32, 60, 0), 2}};
    // Row 18 is 14 rows north of the aircraft, 14 x 720 = 10080 metres, and 1.6 map pixels east
    // make about 2 display pixels at 0.81 each. The second site, in row 60, is 20 km behind and
    // outside the sector.
    AimAhead();
    Frame();
    GroundMapPage& p = Page();
    ASSERT_EQ(p.dots.size(), 1u);
    const int ink = host->Colors()[12];
    EXPECT_EQ(Pixel(p.dots[0].x, p.dots[0].y), ink);
    // The beam moves on: the dot is gone and the map is back under it.
    const int x = p.dots[0].x, y = p.dots[0].y;
    // At 120 degrees the beam is 30 degrees from the site. The dot's place was copied first,
    // because the list is empty after this frame.
    p.sweepAngle = 120.0f;
    Frame();
    EXPECT_TRUE(p.dots.empty());
    EXPECT_NE(Pixel(x, y), ink);
    // In instant mode every contact in the sector is shown.
    mfd::g_radarMode = [] { return 0; };
    Frame();
    EXPECT_EQ(p.dots.size(), 1u);
    // No dots with the radar off.
    mfd::g_radarMode = GmrMode;
    Radar(false);
    // The beam is on the site again, so only the radar switch can account for the missing dot.
    AimAhead();
    Frame();
    EXPECT_NE(Pixel(x, y), ink);
}

TEST_F(GroundMapTest, DesignationAtTheCursor) {
    Frame();
    GroundMapPage& p = Page();
    // Made-up addresses that serve as identities for the comparisons below. They must not be
    // dereferenced, so no Frame is run while they are in g_items.
    WorldObject* a = reinterpret_cast<WorldObject*>(uintptr_t(0x1000));
    WorldObject* b = reinterpret_cast<WorldObject*>(uintptr_t(0x2000));
    WorldObject* c = reinterpret_cast<WorldObject*>(uintptr_t(0x3000));
    // Outside the sector nothing happens.
    p.cursorX = p.ApexX() - 90, p.cursorY = p.ApexY() - 10;
    p.DesignateTarget();
    EXPECT_TRUE(g_designated.empty());
    EXPECT_TRUE(g_points.empty());
    // Empty ground straight ahead: the ground point with its height.
    const float s = p.rangeMetresMap / p.radius;
    // s is metres per display pixel, 74080 / 127.28 = about 582 at 40 miles, so 50 pixels above
    // the apex is some 29 km due north.
    p.cursorX = p.ApexX(), p.cursorY = p.ApexY() - 50;
    p.DesignateTarget();
    ASSERT_EQ(g_points.size(), 1u);
    EXPECT_NEAR(g_points[0].x.Float(), avionics.ownPosition.x.Float(), 0.01f);
    EXPECT_NEAR(g_points[0].y.Float(), avionics.ownPosition.y.Float() + 50.0f * s, 0.01f);
    EXPECT_FLOAT_EQ(g_points[0].z.Float(), 123.0f);
    // Right of the cursor is east, heading north.
    p.cursorX = p.ApexX() + 10;
    p.DesignateTarget();
    ASSERT_EQ(g_points.size(), 2u);
    EXPECT_NEAR(g_points[1].x.Float(), avionics.ownPosition.x.Float() + 10.0f * s, 0.01f);
    // Two ships of one group at the point, another group beside them: the
    // first group's are designated in turn, the last staying.
    WOPosition at = avionics.ownPosition;
    at.y = Fint(at.y.Float() + 50.0f * s), at.x = Fint(at.x.Float() + 10.0f * s);
    WOPosition beside = at;
    beside.x = Fint(at.x.Float() + 100.0f);
    g_items = {{a, at, 4}, {b, beside, 4}, {c, at, 5}};
    // c stands at the same point as a but later in the list, so the group of a is taken and c is
    // passed over. b comes in through its group although it is 100 metres away. Finding an object
    // means that no ground point is recorded.
    p.DesignateTarget();
    ASSERT_EQ(g_designated.size(), 2u);
    EXPECT_EQ(g_designated[0], a);
    EXPECT_EQ(g_designated[1], b);
    EXPECT_EQ(g_points.size(), 2u);
}

TEST_F(GroundMapTest, AGroundTargetIsADiamondAndAnAircraftNever) {
    // Both stand in the same place, so only the category can decide whether the diamond shows.
    GmrTarget site(WOFlags::kGroundForce, MapPoint(32, 18, 0));
    GmrTarget aircraft(WOFlags::kAircraft, MapPoint(32, 18, 0));
    Frame();
    player.SetCurrentTarget(site.object);
    ASSERT_EQ(player.CurrentTargetObject(), site.object);
    Frame();
    GroundMapPage& p = Page();
    EXPECT_TRUE(p.targetShown);
    const int ink = host->Colors()[12];
    // The diamond's left and right corners.
    EXPECT_EQ(Pixel(p.targetX - 6, p.targetY), ink);
    EXPECT_EQ(Pixel(p.targetX + 6, p.targetY), ink);
    const int x = p.targetX, y = p.targetY;
    player.SetCurrentTarget(aircraft.object);
    Frame();
    EXPECT_FALSE(p.targetShown);
    EXPECT_NE(Pixel(x - 6, y), ink) << "the diamond is taken away";
    // The player outlives both objects, whose memory ends with this body, so its reference is
    // dropped here.
    player.ReleaseTarget();
}

TEST_F(GroundMapTest, CursorAndZoomKeepTheirBounds) {
    Frame();
    GroundMapPage& p = Page();
    const MFDDisplay& r = mfd::g_records[0];
    p.cursorX = r.left + 15, p.cursorY = r.top + 15;
    // Codes 4 and 1 each take a pixel off one coordinate. From 15 the first move reaches 14 and
    // the second is stopped there; codes 2 and 3 then add one each.
    p.MoveCursor(4);
    p.MoveCursor(4);
    p.MoveCursor(1);
    p.MoveCursor(1);
    EXPECT_EQ(p.cursorX, r.left + 14);
    EXPECT_EQ(p.cursorY, r.top + 14);
    p.MoveCursor(2);
    p.MoveCursor(3);
    EXPECT_EQ(p.cursorX, r.left + 15);
    EXPECT_EQ(p.cursorY, r.top + 15);
    // Zoom(0) halves the range and Zoom(1) doubles it, between 5 and 80, so a call at either end
    // changes nothing.
    const int expected[] = {20, 10, 5, 5};
    for (int e : expected) {
        p.Zoom(0);
        EXPECT_EQ(p.rangeUnits, e);
    }
    const int up[] = {10, 20, 40, 80, 80};
    for (int e : up) {
        p.Zoom(1);
        EXPECT_EQ(p.rangeUnits, e);
    }
}

TEST_F(GroundMapTest, ATheatreWithoutAMapShowsTheFrameAndSaysSoOnce) {
    // The page has to start afresh without an image, so the host is rebuilt after g_haveImage is
    // cleared. The log opens before the new host, so that messages from its set-up count as well.
    host.reset();
    g_haveImage = false;
    vextest::LogCapture log;
    host = std::make_unique<MFDBase>(nullptr, CockpitRect{0, 0, 200, 150});
    host->Activate(*placement);
    const_cast<MFDColorTable&>(host->Colors()).font = font;
    const_cast<MFDColorTable&>(host->Colors()).font2 = font;
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FALSE(Page().HasImage());
    EXPECT_TRUE(log.With("ERROR:").empty()) << log.All();
    int said = 0;
    for (const std::string& line : log.lines()) said += line.find("no ground-map image") != std::string::npos;
    EXPECT_EQ(said, 1) << log.All();
    EXPECT_GT(Count(uint8_t(host->Colors()[5])), 100);
}

// The data set's theatre names the map resource beside its description and
// carries the height image and ramp, all made from the flight terrain.
TEST_F(GroundMapTest, TheDataSetsTheatreGivesTheMapItsImagesFromTheTerrain) {
    // With no hook the page takes its image from the theatre description, which has to be set
    // before the first Frame.
    mfd::g_groundMapImage = nullptr;
    ASSERT_TRUE(ResInit(timeGetTime, false, 0x4000, 200000));
    const std::string path = vextest::DataSet() + "/" + theatredesc::kArchive;
    ASSERT_EQ(ResAdd(path.c_str(), 0), RES_OK);
    void* block = ResLoad(theatredesc::kResourceId);
    const TheatreDesc* desc =
        theatredesc::Check(block, size_t(ResSize(theatredesc::kResourceId)), theatredesc::kResourceId);
    ASSERT_NE(desc, nullptr);
    theatredesc::SetDataSet(desc);
    EXPECT_EQ(desc->GroundMapId(), descwriter::kGroundMapId);
    EXPECT_EQ(desc->MapImageWidth(), 228);
    EXPECT_EQ(desc->MapImageHeight(), 228);
    EXPECT_EQ(desc->MapRamp().size(), 8u);
    ASSERT_NE(desc->HeightImage(), nullptr);
    EXPECT_EQ(ResSize(desc->GroundMapId()), 228 * 228);
    // Height 0 counts as sea. Asking for plenty of both shows that the image is neither blank nor
    // all land.
    int sea = 0, land = 0;
    for (int i = 0; i < 228 * 228; ++i) (desc->HeightImage()[i] == 0 ? sea : land) += 1;
    EXPECT_GT(sea, 1000);
    EXPECT_GT(land, 1000);
    Frame();
    EXPECT_TRUE(Page().HasImage());
    const std::vector<uint8_t>& map = Page().ConvertedMap();
    EXPECT_GT(std::set<uint8_t>(map.begin(), map.end()).size(), 3u);
    // desc comes from block, so the data set is cleared before the block is freed, and the archive
    // is removed before the resource system closes.
    theatredesc::SetDataSet(nullptr);
    ResFree(block);
    ResRemove(path.c_str());
    ResTerm();
}

TEST(GroundMapSource, TheTerrainsImagesTakeTheIdBesideTheRecord) {
    descwriter::Description out;
    std::string error;
    ASSERT_TRUE(descwriter::Parse("groundmap 60503 4 3 terrain\n", out, &error)) << error;
    EXPECT_TRUE(out.groundMapFromTerrain);
    // Heights by column: the sea on the west, land rising eastward.
    descwriter::FillGroundMap(out, [](double x, double, void*) { return int(x / 720.0) * 40; }, nullptr);
    // The callback gets metres, so x / 720 is the column, and column 3 becomes 3 x 40 = 120. It
    // ignores y, so the three rows are alike.
    EXPECT_EQ(out.heightImage, (std::vector<uint8_t>{0, 40, 80, 120, 0, 40, 80, 120, 0, 40, 80, 120}));
    EXPECT_EQ(out.groundMapImage[0], 24);
    EXPECT_GT(out.groundMapImage[3], out.groundMapImage[1]);
    const nob::Archive archive = descwriter::BuildArchive(out);
    EXPECT_EQ(archive.count(), 2u);
    // Refused in turn are an id of 700, a width of 0 and a source word other than terrain.
    for (const char* bad : {"groundmap 700 4 3 terrain\n", "groundmap 60503 0 3 terrain\n", "groundmap 60503 4 3 sea\n"})
        EXPECT_FALSE(descwriter::Parse(bad, out, &error)) << bad;
}

}  // namespace
