/*
 * Draws whole HUD frames into memory and checks single pixels, ink counts and one stored picture;
 * the HUD's static read-out functions are checked by tables of inputs and results. HUDTest builds
 * a HUD with its own palette, avionics and fonts and hangs the first two on globals. A test
 * changes `in` or `avionics`, calls Frame or just Compute, and reads back the buffer or the HUD's
 * own values. Expected positions are worked out from the font sizes and the display's rectangle,
 * so they follow a change of either.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cockpit/hud.h"
#include "cockpit/mfdbase.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "render/rendman.h"
#include "tests/support/testsupport.h"
#include "tools/cockpit/cockpitwriter.h"

namespace {

// Radians per degree, pi / 180. Alpha, beta, pitch and roll are set in radians here, while heading
// and target bearing stay in degrees.
constexpr float kDeg = 0.017453293f;

// The data set's fonts, made as the data step makes them.
struct Fonts {
    // The conditional picks the member to assign, so one statement fills both pointers. A name
    // absent from the data leaves its pointer null, and SetUp then stops the test.
    Fonts() {
        for (const auto& entry : cockpitwriter::CockpitFonts(vextest::ReadFile(vextest::SourceDir() + "/data/fonts/e_font01.txt")))
            if (entry.name == "tiny" || entry.name == "big")
                (entry.name == "tiny" ? tiny : big) = SetFont(entry.bytes.data(), entry.bytes.size());
    }
    ~Fonts() { FreeFont(tiny), FreeFont(big); }
    Font* tiny = nullptr;
    Font* big = nullptr;
};

WOPosition At(float x, float y, float z) { return {Fint(x), Fint(y), Fint(z)}; }

class HUDTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(fonts.tiny, nullptr);
        ASSERT_NE(fonts.big, nullptr);
        for (int i = 0; i < 256; ++i) palette.SetEntry(i, {uint8_t(i), uint8_t(i), uint8_t(i), 0});
        // Two greens at 15 and 14, the values mfd_test.cpp expects in entries 12 and 0 of the
        // colour table. They matter for the saved golden picture; the pixel checks compare
        // indexes, not colours.
        palette.SetEntry(15, {40, 255, 80, 0});
        palette.SetEntry(14, {20, 160, 40, 0});
        // Kept so that TearDown can put it back: the fixture's palette dies with the test, and the
        // global must not go on pointing at it.
        savedPalette = g_FlightPalette;
        g_FlightPalette = &palette;
        g_Avionics = &avionics;
        rect = cockpitwriter::HUDRect(1024, 768);
        hud = std::make_unique<HUD>(nullptr, rect);
        hud->SetFonts(fonts.tiny, fonts.big);
        hud->Layout(rect);
        // Level camera at the origin looking along x, up is z.
        in.cameraOrientation = Mat3x3(1, 0, 0, 0, -1, 0, 0, 0, -1);
        // The forward panel's window above the instrument panel.
        in.viewRect = {0, 0, 1024, 538};
        // The whole screen's height, not the window's 538: the display's rectangle was worked out
        // for 1024 x 768.
        in.screenHeight = 768;
        in.gameTime = 100.0f;
        // A global outlives a test, so a target remembered by an earlier one is dropped here.
        g_HUDReleaseTarget = nullptr;
    }
    // The HUD itself is destroyed later, with the fixture's members. No frame should be drawn from
    // here on, since g_Avionics is null. Clearing the release hook keeps later tests from adding
    // to g_releases.
    void TearDown() override {
        g_Avionics = nullptr;
        g_FlightPalette = savedPalette;
        g_HUDRelease = nullptr;
    }
    // Compute comes first: it works values out of the inputs, such as the flight path marker's
    // place, and Render then paints the frame.
    void Frame() {
        hud->Compute(in);
        hud->Render(in);
    }
    const uint8_t* Pixels() { return static_cast<const uint8_t*>(hud->Buffer()->GetMemoryPtr(true, true)); }
    int Width() const { return rect.right - rect.left; }
    int Height() const { return rect.bottom - rect.top; }
    // Steps down by the pitch, not the width, since a row in memory may be longer than the visible
    // one. x and y count from the display's corner and are not checked against its size.
    uint8_t At8(int x, int y) { return Pixels()[size_t(y) * size_t(hud->Buffer()->Pitch()) + size_t(x)]; }
    // Index 0 is the unlit background, so one pixel of another value makes the display count as
    // drawn.
    bool Blank() {
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x)
                if (At8(x, y)) return false;
        return true;
    }

    // Declared before the HUD on purpose: members are destroyed in reverse order, so the HUD goes
    // before the fonts, palette and avionics it was working with.
    Fonts fonts;
    Palette palette{256};
    Palette* savedPalette = nullptr;
    Avionics avionics;
    CockpitRect rect{};
    std::unique_ptr<HUD> hud;
    HUDInputs in;
};

// Panel 0 shows in view modes 2 and 3 but not 1. Panel 3 needs the helmet, and the four larger
// panel keys stay blank even with it. Damage 99 still shows, 100 does not. The third case follows
// two that draw, so it also fails if a frame leaves the last picture standing.
TEST_F(HUDTest, TheGateLeavesTheDisplayBlank) {
    const struct {
        int panel;
        bool helmet;
        int damage;
        int viewMode;
        bool shows;
    } cases[] = {{0, false, 0, 2, true},   {0, false, 0, 3, true},   {0, false, 0, 1, false}, {3, false, 0, 2, false},
                 {3, true, 0, 2, true},    {16, true, 0, 2, false},  {512, true, 0, 2, false}, {1024, true, 0, 2, false},
                 {2048, true, 0, 2, false}, {0, false, 99, 2, true}, {0, false, 100, 2, false}};
    for (const auto& c : cases) {
        in.panelKey = c.panel, in.helmet = c.helmet, in.hudDamage = c.damage, in.viewMode = c.viewMode;
        Frame();
        EXPECT_EQ(!Blank(), c.shows) << c.panel << " " << c.helmet << " " << c.damage << " " << c.viewMode;
    }
}

// The brightness step is itself the index into the published colour table, checked at both ends of
// the range tried and once between. For a font 8 rows high y1 is 30, and the pixel read is in row
// 31.
TEST_F(HUDTest, BrightnessPicksTheColourTableEntry) {
    for (int step : {0, 5, 12}) {
        in.brightness = step;
        Frame();
        // The heading caret's stem at the centre, below the scale.
        const int y1 = int(3.5 * fonts.tiny->charHeight + 2);
        EXPECT_EQ(At8(Width() / 2, y1 + 1), mfd::PublishedColors()[step]) << step;
    }
}

TEST_F(HUDTest, DeclutterTakesTheBoxOutlinesAndTheElapsedTimeAway) {
    const int tw = fonts.tiny->charWidth, th = fonts.tiny->charHeight;
    // Written straight into the avionics; this test makes no Avionics::Update call, so the text
    // stands for both frames.
    std::snprintf(avionics.elapsedText, sizeof avionics.elapsedText, "ET01:02");
    const int edgeX = 16 - tw, edgeY = 7 * th + 2 + 3;  // the airspeed box's left edge
    // Counts ink in a band one character high and seven wide, columns 2 to 8 in character cells:
    // room for the seven characters of "ET01:02".
    auto elapsedInk = [&] {
        int lit = 0;
        for (int y = Height() / 2 + 5 * th + 10; y < Height() / 2 + 6 * th + 10; ++y)
            for (int x = 2 * tw; x < 9 * tw; ++x) lit += At8(x, y) != 0;
        return lit;
    };
    Frame();
    // The first frame proves that both probes hit something, without which the zeros after
    // decluttering would mean nothing.
    EXPECT_NE(At8(edgeX, edgeY), 0);
    EXPECT_GT(elapsedInk(), 0);
    in.declutter = true;
    Frame();
    EXPECT_EQ(At8(edgeX, edgeY), 0);
    EXPECT_EQ(elapsedInk(), 0);
}

TEST_F(HUDTest, TheFlightPathMarkerLimits) {
    // Half the display's height covers nine degrees. With a height of 180, cy is 90 and ppd 10.
    const float ppd = float(Height() / 2) / 9.0f;
    const int cy = Height() / 2;
    in.alpha = 9 * kDeg;
    hud->Compute(in);
    EXPECT_TRUE(hud->MarkerWithin());
    // Alpha counts down from a point three degrees above the centre. With ppd 10 and cy 90 that is
    // 60 + 90 = 150. Nine degrees still counts as within.
    EXPECT_EQ(hud->MarkerY(), int((cy - 3 * ppd) + int(9.0f * ppd)));
    in.alpha = 9.01f * kDeg;
    hud->Compute(in);
    EXPECT_FALSE(hud->MarkerWithin());
    // Just past the limit the marker is held 5.2 degrees below the centre: 90 + 52 = 142 in the
    // same example.
    EXPECT_EQ(hud->MarkerY(), int(cy + 5.2 * ppd));
    // Alpha goes back to 0 so that the sideslip alone puts the marker out; six degrees are held at
    // five.
    in.alpha = 0, in.beta = 6 * kDeg;
    hud->Compute(in);
    EXPECT_FALSE(hud->MarkerWithin());
    EXPECT_EQ(hud->MarkerX(), int(Width() / 2 + 5 * ppd));
}

TEST_F(HUDTest, TheRadarAltitudeMarkBlinksUnlessLowAndLevel) {
    const int tw = fonts.tiny->charWidth, th = fonts.tiny->charHeight;
    const int bw = fonts.big->charWidth, bh = fonts.big->charHeight;
    const int right = Width() - 16 - tw, bottom = 7 * th + 2 + bh + 3;
    // Counts ink in the cell to the right of the altitude box, one big character in size. The
    // column limit is cut at Width(), because a big font more than 14 pixels wider than the tiny
    // one would reach past the display.
    auto markInk = [&] {
        int lit = 0;
        for (int y = bottom - bh - 1; y < bottom - 1; ++y)
            for (int x = right + 2; x < std::min(right + 2 + bw, Width()); ++x) lit += At8(x, y) != 0;
        return lit;
    };
    // Ten frames 0.3 s apart: how many show the mark.
    float clock = 100.0f;
    // `clock` is captured by reference and runs on from call to call, so game time does not jump
    // back between cases.
    auto framesShowing = [&](float feet, bool onGround, float roll) {
        AvionicsInputs a;
        a.haveAircraft = true;
        a.orientation = Mat3x3(1, 0, 0, 0, -1, 0, 0, 0, -1);
        // Feet to metres. The extra centimetre puts 2000 feet at about 2000.03, a little above the
        // round figure instead of on the edge of rounding.
        a.radarAltitude = feet * 0.3048f + 0.01f;
        avionics.Update(a, nullptr);
        // Set after Update, so that the angles under test replace whatever Update left there.
        avionics.roll = roll, avionics.pitch = 0;
        in.onGround = onGround;
        int shown = 0;
        for (int i = 0; i < 10; ++i) {
            in.gameTime = clock += 0.3f;
            Frame();
            shown += markInk() > 0;
        }
        return shown;
    };
    in.altitudeSource = 1;
    // A steady mark shows in ten frames of ten; a bank of 59 degrees still counts as level, 61
    // below does not.
    EXPECT_EQ(framesShowing(2000, false, 0), 10);
    EXPECT_EQ(framesShowing(2000, false, 59 * kDeg), 10);
    const struct {
        float feet;
        bool onGround;
        float roll;
    } blinking[] = {{6000, false, 0}, {2000, true, 0}, {2000, false, 61 * kDeg}};
    for (const auto& c : blinking) {
        const int shown = framesShowing(c.feet, c.onGround, c.roll);
        // Three to seven frames of ten pass. The bounds are loose because the first frame may fall
        // anywhere in the blink.
        EXPECT_GT(shown, 2) << c.feet << " " << c.onGround << " " << c.roll;
        EXPECT_LT(shown, 8) << c.feet << " " << c.onGround << " " << c.roll;
    }
    in.altitudeSource = 0;
    // With the source at 0 the same flight that gave a steady mark gives none.
    EXPECT_EQ(framesShowing(2000, false, 0), 0);
}

TEST(HUDReadOuts, AirspeedAndGStops) {
    // The factor is 0.5925: 1722 gives 1020.3 and reads 1020, 591 gives 350.2 and reads 350. The
    // first input comes to 30 knots but reads 48, the low stop.
    EXPECT_EQ(HUD::AirspeedKnots(30.0f / 0.5925f), 48);
    EXPECT_EQ(HUD::AirspeedKnots(1722.0f), 1020);
    EXPECT_EQ(HUD::AirspeedKnots(591.0f), 350);
    EXPECT_FLOAT_EQ(HUD::ShownG(9.3f), 7.5f);
    EXPECT_FLOAT_EQ(HUD::ShownG(3.0f), 3.0f);
}

// The last three digits are padded with zeros, and the thousands are empty below 1000. A negative
// height loses its sign, and from 100000 up the thousands go blank while the rest carries on:
// 123456 gives "" and "456".
TEST(HUDReadOuts, AltitudeDigits) {
    const struct {
        int feet;
        const char* thousands;
        const char* rest;
    } cases[] = {{-250, "", "250"}, {0, "", "000"}, {999, "", "999"}, {1000, "1", "000"},
                 {12345, "12", "345"}, {99999, "99", "999"}, {100000, "", "000"}, {123456, "", "456"}};
    for (const auto& c : cases) {
        // Left uninitialised, so an empty text passes only if the function writes the terminator
        // itself.
        char thousands[8], rest[8];
        HUD::AltitudeTexts(c.feet, thousands, rest);
        EXPECT_STREQ(thousands, c.thousands) << c.feet;
        EXPECT_STREQ(rest, c.rest) << c.feet;
    }
}

// The bearing is first brought into -180 up to but not including 180, then held at 15 either way:
// 300 becomes -60 and shows -15, 725 becomes 5 and stays. 180 itself counts as -180, hence the
// jump from 15 to -15.
TEST(HUDReadOuts, TheTargetBearingStopsAtFifteenDegrees) {
    const struct {
        float bearing, shown;
    } cases[] = {{0, 0}, {10, 10}, {16, 15}, {90, 15}, {179, 15}, {180, -15}, {300, -15}, {350, -10}, {-5, -5}, {725, 5}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(HUD::BearingOnScale(c.bearing), c.shown) << c.bearing;
}

// 85 appears twice with different successors, 90 on the way up and 80 on the way down. The angle
// alone cannot tell them apart; `over`, passed in on each step, carries the direction.
TEST(HUDReadOuts, TheLadderTurnsBackAtTheZenith) {
    std::vector<int> angles;
    bool over = false;
    for (int a = 80, i = 0; i < 6; ++i, a = HUD::NextLadderAngle(a, over)) angles.push_back(a);
    EXPECT_EQ(angles, (std::vector<int>{80, 85, 90, 85, 80, 75}));
    // The first run has passed the zenith, so the flag must be cleared before a fresh climb from
    // -90.
    over = false;
    angles.clear();
    for (int a = -90, i = 0; i < 3; ++i, a = HUD::NextLadderAngle(a, over)) angles.push_back(a);
    EXPECT_EQ(angles, (std::vector<int>{-90, -85, -80}));
}

TEST(HUDReadOuts, AFarMissileTargetSitsOnTheWiderCircle) {
    int x = 0, y = 0;
    for (float bearing : {30.0f, 90.0f, 170.0f, -120.0f}) {
        ASSERT_TRUE(HUD::MissileMark(bearing, 10.0f, 5.0f, 100, 200, 200, x, y));
        // 110 is 1.1 times the radius of 100. The coordinates are whole pixels; losing up to one
        // in each direction shifts the distance by at most about 1.41, which the tolerance covers.
        EXPECT_NEAR(std::hypot(x - 200, y - 200), 110.0, 1.5) << bearing;
    }
    // Inside the angle the offset is in proportion: 1 / 5 of 100 is 20 pixels, to the right and up
    // from (200, 200).
    ASSERT_TRUE(HUD::MissileMark(1.0f, 1.0f, 5.0f, 100, 200, 200, x, y));
    EXPECT_EQ(x, 220);
    EXPECT_EQ(y, 180);
    EXPECT_FALSE(HUD::MissileMark(1.0f, 1.0f, 0.0f, 100, 200, 200, x, y)) << "no mark without a seeker angle";
}

TEST(HUDReadOuts, TheNoseCuePointsAtTheView) {
    const struct {
        float el, az;
        bool drawn;
        float share;
        int dx, dy;
    } cases[] = {{0.0f, 0.0f, false, 0.5f, 0, 0},  {0.0f, 1.0f, true, 0.2f, 14, 0},     {0.0f, 4.0f, true, 0.8f, -14, 0},
                 {0.77f, 0.0f, true, 0.5f, 0, -14}, {0.77f, 2.0f, true, 0.2f, 12, -5},   {0.77f, 5.0f, true, 0.8f, -11, -8},
                 {-0.8f, 0.0f, true, 0.5f, 0, 14},  {-0.8f, 5.5f, true, 0.8f, -5, 12},   {1.6f, 1.0f, true, 0.5f, 0, -14},
                 {0.5f, 1.0f, true, 0.5f, 0, 0}};
    for (const auto& c : cases) {
        // Starts at 0 while the undrawn first case expects 0.5, so the share has to be written
        // even when the function returns false.
        float share = 0;
        int dx = 0, dy = 0;
        EXPECT_EQ(HUD::NoseCue(c.el, c.az, share, dx, dy), c.drawn) << c.el << "," << c.az;
        EXPECT_EQ(share, c.share) << c.el << "," << c.az;
        EXPECT_EQ(dx, c.dx) << c.el << "," << c.az;
        EXPECT_EQ(dy, c.dy) << c.el << "," << c.az;
    }
}

TEST_F(HUDTest, ProjectionOfPointsOutOfView) {
    int x = 0, y = 0;
    // Ahead: in view, on the centre line.
    EXPECT_FALSE(hud->ProjectToDisplay(in, At(1000, 0, 0), x, y));
    // Behind: out, on the box's top or bottom edge.
    const int boxTop = int(rect.top + 0.2 * Height()) - rect.top, boxBottom = int(rect.top + 0.8 * Height()) - rect.top;
    // The function returns true for a point out of view. Directly behind there is no better side,
    // so either edge is accepted.
    EXPECT_TRUE(hud->ProjectToDisplay(in, At(-1000, 0, 0), x, y));
    EXPECT_TRUE(y == boxTop || y == boxBottom) << y;
    // On the eye: out, at the box centre.
    EXPECT_TRUE(hud->ProjectToDisplay(in, At(0, 0, 0), x, y));
    EXPECT_EQ(x, Width() / 2);
    EXPECT_EQ(y, Height() / 2);
    // Far to the side: out, clamped into the box.
    EXPECT_TRUE(hud->ProjectToDisplay(in, At(100, -5000, 0), x, y));
    // Looking along x with z up, negative y lies to the right, so the point stops at the right
    // edge, 80 percent across.
    EXPECT_EQ(x, int(rect.left + 0.8 * Width()) - rect.left);
}

// The automatic release fires once per change of the miss's sign while the
// target is inside the box, and a new target restarts the memory.
int g_releases = 0;
void Release() { ++g_releases; }

TEST_F(HUDTest, AutomaticReleaseOncePerSignChange) {
    g_releases = 0;
    g_HUDRelease = Release;
    AvionicsObject target;
    int object = 0;
    // The address of a local int gives the target an object pointer of its own; `other` below
    // gives the second target a different one.
    target.object = reinterpret_cast<const WorldObject*>(&object);
    target.position = At(3000, 0, -400);
    avionics.currentTarget = &target;
    avionics.hudMode = 2;
    in.weaponMode = 1;
    const float impacts[] = {2000, 2500, 3500, 3600, 2900, 2800, 3100};
    std::vector<int> fired;
    for (float x : impacts) {
        avionics.impactPoint = At(x, 0, -400);
        Frame();
        fired.push_back(g_releases);
    }
    // Signs - - + + - - +: each change releases once; the memory then
    // restarts from the next frame's sign.
    EXPECT_EQ(fired, (std::vector<int>{0, 0, 1, 1, 2, 2, 3}));
    // Outside the box's margins nothing is released.
    target.position = At(3000, 4000, -400);
    // From short to long across the target, a change that released before. Now the target is 4000
    // to the side, so the count stays at 3.
    avionics.impactPoint = At(2000, 4000, -400);
    Frame();
    avionics.impactPoint = At(4000, 4000, -400);
    Frame();
    EXPECT_EQ(g_releases, 3);
    int other = 0;
    AvionicsObject second = target;
    second.object = reinterpret_cast<const WorldObject*>(&other);
    avionics.currentTarget = &second;
    // Short of the target again. The last sign seen was that of a long impact, so -1 can only come
    // from this frame.
    avionics.impactPoint = At(2000, 0, -400);
    Frame();
    EXPECT_EQ(hud->ReleaseSign(), -1) << "a new target takes its sign afresh";
}

// The golden frame: pitch 10, roll 30, 350 knots, heading 045, gear up,
// NAV, one contact and one target.
TEST_F(HUDTest, TheGoldenFrameAt1024x768) {
    avionics.pitch = 10 * kDeg;
    avionics.roll = 30 * kDeg;
    avionics.heading = 45.0f;
    avionics.calibratedAirspeed = 591.0f;
    // 3048 metres are 10000 feet.
    avionics.ownPosition = At(0, 0, 3048);
    std::snprintf(avionics.steeringText, sizeof avionics.steeringText, "12.3 W2");
    std::snprintf(avionics.targetText, sizeof avionics.targetText, "4.2 TGT1");
    std::snprintf(avionics.elapsedText, sizeof avionics.elapsedText, "ET03:25");
    std::snprintf(avionics.targetAltitudeText, sizeof avionics.targetAltitudeText, "9.8");
    AvionicsObject target;
    int object = 0;
    target.object = reinterpret_cast<const WorldObject*>(&object);
    target.position = At(5000, 300, 3000 + 150);
    avionics.currentTarget = &target;
    avionics.targetBearing = 357.0f;
    in.camera = {0.0, 0.0, 3000.0};
    // The target is also the second contact, and targetContact names it by that index.
    in.contacts = {At(6000, -400, 3000 + 300), target.position};
    in.targetContact = 1;
    // The camera keeps SetUp's level orientation; the tilt of the ladder probed below comes from
    // the avionics' pitch and roll.
    in.mach = 0.55f, in.gLoad = 1.2f, in.alpha = 3 * kDeg, in.verticalSpeed = 25.0f;
    Frame();

    // Probes from the ladder's rule: the 10-degree bar's right outer end and
    // the 15-degree bar's left outer end.
    const int w = Width(), h = Height(), cx = w / 2, cy = h / 2, u = int(0.1 * w), tw = fonts.tiny->charWidth;
    const float ppd = float(cy) / 9.0f;
    // The angle at the display's centre: 10 - 3.2 x 0.866 = 7.23.
    const float ref = 10.0f - 3.2f * std::cos(30 * kDeg);
    // The nudge of 0.00001 decides the truncation below: for an offset of 28, -0.5 would give -14,
    // but -0.49999 gives -13.
    const float c = std::cos(30 * kDeg) - 0.00001f, n = -std::sin(30 * kDeg) + 0.00001f;
    const int ox = int((u - 0.5) * c), oy = int((u - 0.5) * n);
    // The lowest bar: 7.23 - 9 is -1.77, truncated to -1 and stepped up to 0, a multiple of five.
    int first = int(ref - 9);
    while (first % 5) ++first;
    // Truncates the first bar's offset and the five-degree step separately, then adds whole steps.
    // With ppd 10 the 10-degree bar lies at -72 + 2 x 50 = 28; rounding once at the end could miss
    // by a pixel.
    auto barOffset = [&](int angle) { return int((first - ref) * ppd) + (angle - first) / 5 * int(5 * ppd); };
    const int o10 = barOffset(10), o15 = barOffset(15);
    const int ink = mfd::PublishedColors()[12];
    EXPECT_EQ(At8(cx + int(n * o10) + ox, cy - int(c * o10) + oy), ink) << "the 10-degree bar's right end";
    EXPECT_EQ(At8(cx + int(n * o15) - ox, cy - int(c * o15) - oy), ink) << "the 15-degree bar's left end";
    (void)tw;

    const std::string path = vextest::SourceDir() + "/tests/cockpit/golden/hud1024.bmp";
    const std::string actual = vextest::BuildDir() + "/hud1024.actual.bmp";
    // The saved bitmap has to carry this palette, since the comparison below takes in the whole
    // file, colours included.
    hud->Buffer()->SetPalette(&palette);
    ASSERT_TRUE(hud->Buffer()->SaveToFile(actual.c_str()));
    const std::string bytes = vextest::ReadFile(actual);
    // A value beginning with 1 overwrites the stored picture before the comparison, so such a run
    // accepts the present frame. Look at the new picture before keeping it.
    if (const char* update = std::getenv("VEX_UPDATE_GOLDEN"); update && *update == '1') vextest::WriteFile(path, bytes);
    const bool same = vextest::ReadFile(path) == bytes;
    EXPECT_TRUE(same) << "differs from " << path << "; the frame drawn is " << actual;
    // The picture is left in the build directory on a mismatch, for comparing by eye.
    if (same) std::remove(actual.c_str());
}

}  // namespace

namespace {

int LitPixels(HUD& hud, int width, int height) {
    const auto* p = static_cast<const uint8_t*>(hud.Buffer()->GetMemoryPtr(true, true));
    int lit = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) lit += p[size_t(y) * size_t(hud.Buffer()->Pitch()) + size_t(x)] != 0;
    return lit;
}

}  // namespace

// The other players' aircraft show only while the debugging switch is on:
// the target symbol in view.
TEST_F(HUDTest, OtherPlayersShowOnlyWithTheDebuggingSwitch) {
    // Game time stays at 100 in all three frames, so the inputs differ only by the player list and
    // then the switch.
    Frame();
    const int plain = LitPixels(*hud, Width(), Height());
    in.players = {At(6000, -800, 300)};
    Frame();
    EXPECT_EQ(LitPixels(*hud, Width(), Height()), plain) << "switch off";
    in.rusk = true;
    Frame();
    int x = 0, y = 0;
    // Must be in view, or x and y would be a clamped place and the probe below would miss the
    // symbol.
    ASSERT_FALSE(hud->ProjectToDisplay(in, in.players[0], x, y));
    EXPECT_GT(LitPixels(*hud, Width(), Height()), plain);
    // The diamond's right corner, 2 tw out.
    EXPECT_NE(At8(x + 2 * fonts.tiny->charWidth, y), 0);
}
