// The panel's own instruments: attitude ball, dials, compass, the COM1
// read-out and mouse look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cockpit/chat.h"
#include "cockpit/comm.h"
#include "cockpit/dial.h"
#include "cockpit/engfuel.h"
#include "cockpit/flightball.h"
#include "cockpit/hudctrl.h"
#include "cockpit/mfdbase.h"
#include "cockpit/score.h"
#include "cockpit/mouselook.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/headless.h"
#include "outside/graphics/palette.h"
#include "outside/lobbykit/lobbykit.h"
#include "platform/cursor.h"
#include "platform/user.h"
#include "render/instrument.h"
#include "render/rendman.h"
#include "tests/cockpit/cockpittest.h"
#include "tests/support/testsupport.h"
#include "tools/cockpit/cockpitwriter.h"

namespace {

constexpr float kDeg = 0.017453293f;

// A grey ramp as the flight palette: index i is (i, i, i).
class GreyPalette {
public:
    // The entries are filled before the palette is published. Tests declare this object ahead of
    // their instruments, so it outlives them, and the destructor puts back the palette that was
    // there before.
    GreyPalette() {
        for (int i = 0; i < 256; ++i) palette.SetEntry(i, {uint8_t(i), uint8_t(i), uint8_t(i), 0});
        saved = g_FlightPalette;
        g_FlightPalette = &palette;
    }
    ~GreyPalette() { g_FlightPalette = saved; }
    Palette palette;
    Palette* saved = nullptr;
};

// Builds one half of the ball from generated bytes. A failed parse is reported with its reason,
// but the map is still returned, so the calling test goes on with whatever it holds.
HemisphereMap Map(bool upper) {
    const std::vector<uint8_t> bytes = cockpitwriter::BallMap(upper);
    HemisphereMap map;
    const char* reason = "";
    EXPECT_TRUE(flightball::ParseMap(bytes.data(), bytes.size(), map, &reason)) << reason;
    return map;
}

// The caller owns the font and frees it with FreeFont.
Font* TinyFont() {
    return cockpittest::DataFont("tiny");
}

// For 8-bit buffers only. Rows are found by the pitch, which may exceed the width, and x and y are
// not checked, so they must lie inside the buffer.
uint8_t Pixel8(ShadowBuffer& b, int x, int y) {
    const auto* p = static_cast<const uint8_t*>(b.GetMemoryPtr(true, false));
    return p[size_t(y) * size_t(b.Pitch()) + size_t(x)];
}

// Compares a buffer's BMP with its golden; a failing test leaves the
// picture drawn beside the build.
void ExpectGolden(ShadowBuffer& buffer, const std::string& name) {
    const std::string path = vextest::SourceDir() + "/tests/cockpit/golden/" + name;
    const std::string actual = vextest::BuildDir() + "/" + name + ".actual.bmp";
    // ASSERT returns from this helper only; the calling test carries on after it.
    ASSERT_TRUE(buffer.SaveToFile(actual.c_str()));
    const std::string bytes = vextest::ReadFile(actual);
    // A value beginning with 1 replaces the golden before it is read back, so the comparison then
    // passes with the new picture. Any other value leaves the golden alone.
    if (const char* update = std::getenv("VEX_UPDATE_GOLDEN"); update && *update == '1') vextest::WriteFile(path, bytes);
    const bool same = vextest::ReadFile(path) == bytes;
    EXPECT_TRUE(same) << "differs from " << path << "; the picture drawn is " << actual;
    if (same) std::remove(actual.c_str());
}

// ---- the attitude ball ----------------------------------------------------

TEST(FlightBall, AMapIsTakenOnlyWithItsExponentInRangeAndAllItsTexels) {
    // A map of exponent n holds 2^n by 2^n texels: 6 gives 64 * 64 = 4096 and 8 gives 65536. The
    // rows for 5 and 9 have the right count for their exponent and are refused for the exponent
    // alone, while 6 with 4095 is one texel short.
    struct Case {
        int n;
        size_t texels;
        bool accepted;
    } cases[] = {{6, 4096, true}, {8, 65536, true}, {7, 16384, true}, {5, 1024, false}, {9, 262144, false},
                 {6, 4095, false}, {6, 2064, false}, {0, 0, false}, {255, 4096, false}};
    for (const Case& c : cases) {
        // The first byte is the exponent and the texels follow it, hence the one extra byte.
        std::vector<uint8_t> bytes(1 + c.texels, 0xAA);
        bytes[0] = uint8_t(c.n);
        HemisphereMap map;
        const char* reason = "";
        EXPECT_EQ(flightball::ParseMap(bytes.data(), bytes.size(), map, &reason), c.accepted) << "n " << c.n;
        // A refused map must also be left without texels, so that it cannot pass for a loaded one.
        EXPECT_EQ(map.texels.size(), c.accepted ? c.texels : 0u);
    }
    HemisphereMap map;
    const char* reason = "";
    // No data at all is refused as well, with a null pointer and a length of 0.
    EXPECT_FALSE(flightball::ParseMap(nullptr, 0, map, &reason));
}

TEST(FlightBall, WithoutEitherMapItMakesNoBufferAndDrawsNothing) {
    GreyPalette grey;
    const HemisphereMap top = Map(true);
    // One missing half is enough to do without a buffer. The instrument is given a pointer to the
    // map, so the map is declared first and outlives it.
    CockpitFlightBallInstrument ball(nullptr, {0, 0, 128, 128}, &top, nullptr, false);
    EXPECT_FALSE(ball.HasMaps());
    EXPECT_EQ(ball.Buffer(), nullptr);
    InstrumentPlacement p{};
    p.rect = {0, 0, 128, 128};
    // Nothing is compared here: the whole sequence of calls has to get through without a buffer.
    ball.Activate(p), ball.Update(p), ball.Draw(p), ball.Blit(p);
    // A missing file is silent: no map, nothing logged.
    HemisphereMap none;
    EXPECT_FALSE(flightball::LoadMap("no-such-map.sg", none));
}

TEST(FlightBall, TablesHoldTheirEnds) {
    GreyPalette grey;
    const HemisphereMap top = Map(true), bottom = Map(false);
    CockpitFlightBallInstrument day(nullptr, {0, 0, 128, 128}, &top, &bottom, false);
    // Both ends fit 2^30 / (32768 + x): 2^30 / 32768 is 32768, and 2^30 / 65536 is 16384.
    EXPECT_EQ(day.Reciprocal(0), 32768);
    EXPECT_EQ(day.Reciprocal(32768), 16384);
    EXPECT_EQ(day.Grey(0), 32);
    // The ends lie 15 steps of 14 apart: 32 + 15 * 14 = 242.
    EXPECT_EQ(day.Grey(15), 242);
    CockpitFlightBallInstrument night(nullptr, {0, 0, 128, 128}, &top, &bottom, true);
    EXPECT_EQ(night.Grey(0), 16) << "a night flight's greys at half brightness";
    EXPECT_EQ(night.Grey(15), 121);
}

TEST(FlightBall, TheSphereCentreLooksAtTheHorizonLevelAndAtThePoleNoseUp) {
    GreyPalette grey;
    const HemisphereMap top = Map(true), bottom = Map(false);
    CockpitFlightBallInstrument ball(nullptr, {0, 0, 128, 128}, &top, &bottom, false);
    int32_t s = 0, t = 0;
    bool upper = false;
    ball.SetAttitude(0.0f, 0.0f);
    ball.MapCoordinate(0, 0, 32768, s, t, upper);
    EXPECT_EQ(s, 1024);
    // The horizon is the rim of either half, so t may fall at either end of its range, and which
    // half was chosen is left unchecked.
    EXPECT_TRUE(t <= 8 || t >= 2040) << "on the rim: " << t;
    ball.SetAttitude(90 * kDeg, 0.0f);
    ball.MapCoordinate(0, 0, 32768, s, t, upper);
    EXPECT_TRUE(upper);
    EXPECT_EQ(s, 1024) << "the centre texel of the upper map";
    EXPECT_EQ(t, 1024);
    // k U + 2^30 reaches 2^31: past 32 bits.
    ball.MapCoordinate(-32768, 0, 0, s, t, upper);
    EXPECT_FALSE(upper);
    // The centre, 1024, corresponds to 2^30 and the rim, 2048, to 2^31. A signed 32-bit sum stops
    // at 2^31 - 1 and would turn negative here, so the sum needs a wider type.
    EXPECT_EQ(s, 2048);
}

TEST(FlightBall, ASmallPlacementHasNoSphereAndAWideOneAWiderBuffer) {
    GreyPalette grey;
    const HemisphereMap top = Map(true), bottom = Map(false);
    // The sphere's diameter is one less than the side: a side of 3 leaves 2, which is too small,
    // and 4 leaves 3. Render is still called on the empty ones, since it must cope with no pixels.
    for (int side : {1, 2, 3}) {
        CockpitFlightBallInstrument ball(nullptr, {0, 0, side, side}, &top, &bottom, false);
        ball.Layout({0, 0, side, side});
        EXPECT_EQ(ball.PixelCount(), 0) << side;
        ball.Render();
    }
    CockpitFlightBallInstrument four(nullptr, {0, 0, 4, 4}, &top, &bottom, false);
    four.Layout({0, 0, 4, 4});
    EXPECT_GT(four.PixelCount(), 0) << "a sphere from a diameter of 3";
    four.Render();
    CockpitFlightBallInstrument wide(nullptr, {0, 0, 200, 180}, &top, &bottom, false);
    ASSERT_NE(wide.Buffer(), nullptr);
    EXPECT_EQ(wide.Buffer()->Width(), 256) << "a power of two at least the placement's width";
    // The same 200 by 180 size as at construction, moved by 10: the layout may shift without the
    // buffer having to grow.
    wide.Layout({10, 10, 210, 190});
    wide.SetAttitude(0.3f, -0.5f);
    wide.Render();
    EXPECT_EQ(flightball::BufferWidth(128), 128);
    EXPECT_EQ(flightball::BufferWidth(129), 256);
    // Widths below 128 still get 128, and 129 already goes up to 256.
    EXPECT_EQ(flightball::BufferWidth(40), 128);
}

TEST(FlightBall, SixteenBitPixelsAreGreyInEitherFormat) {
    GreyPalette grey;
    const HemisphereMap top = Map(true), bottom = Map(false);
    for (int format : {kFormat555, kFormat565}) {
        // The format is global and is set before the instrument is made, so that its pixels are
        // built for it.
        graphics::SetDisplayFormat16(format);
        CockpitFlightBallInstrument ball(nullptr, {0, 0, 64, 64}, &top, &bottom, false, 16);
        ball.Layout({0, 0, 64, 64});
        ball.SetAttitude(0.5f, 0.0f);
        ball.Render();
        const auto* p = static_cast<const uint16_t*>(ball.Buffer()->GetMemoryPtr(true, false));
        // Column and row 31 lie next to the middle of the 64-pixel placement, well inside the
        // sphere.
        const uint16_t v = p[31 * ball.Buffer()->Width() + 31];
        const int b = v & 31;
        // Black would satisfy both equations below, so the grey has to be above 0 for them to mean
        // anything. In 555 the fields start at bits 0, 5 and 10. In 565 green has six bits, so a
        // shift by 6 puts the five-bit grey in its upper five: for b = 10 the pixels are 10570 and
        // 21130.
        ASSERT_GT(b, 0);
        if (format == kFormat555)
            EXPECT_EQ(v, uint16_t(b | b << 5 | b << 10));
        else
            EXPECT_EQ(v, uint16_t(b | b << 6 | b << 11));
    }
    // The setting outlasts the test, so it is put back to 565 for the tests that follow.
    graphics::SetDisplayFormat16(kFormat565);
}

TEST(FlightBall, TheGoldenBallAtPitch10Roll20) {
    GreyPalette grey;
    const HemisphereMap top = Map(true), bottom = Map(false);
    CockpitFlightBallInstrument ball(nullptr, {0, 0, 128, 128}, &top, &bottom, false);
    ball.Layout({0, 0, 128, 128});
    ball.SetAttitude(10 * kDeg, 20 * kDeg);
    ball.Render();
    ExpectGolden(*ball.Buffer(), "ball8.bmp");

    // The golden holds 16-bit pixels, so the format is fixed here and not taken from whichever
    // test ran before.
    graphics::SetDisplayFormat16(kFormat565);
    CockpitFlightBallInstrument ball16(nullptr, {0, 0, 128, 128}, &top, &bottom, false, 16);
    ball16.Layout({0, 0, 128, 128});
    ball16.SetAttitude(10 * kDeg, 20 * kDeg);
    ball16.Render();
    ExpectGolden(*ball16.Buffer(), "ball16.bmp");
}

// ---- dials and compass ------------------------------------------------------

TEST(Dial, NeedleAnglesFollowEachKindsScale) {
    // Angles are radians clockwise from straight up, so -1.5707963 is 9 o'clock. The altimeter
    // turns once per 1000 and drops whole thousands: 12345 leaves 345 and gives 2.17. Airspeeds of
    // 900 and 5000 share one angle, about 6.28, because the needle stops at the end of its scale.
    // A negative radar altitude and the unknown kind 7 both give 0.
    struct Case {
        int kind, value;
        float angle;
    } cases[] = {
        {dial::kAirspeed, 150, 2.5f},
        {dial::kAirspeed, 0, 0.2f},
        {dial::kAirspeed, 900, 4.14f + 6 * 0.3566524f},
        {dial::kAirspeed, 5000, 4.14f + 6 * 0.3566524f},
        {dial::kAltitude, 12345, 345 * 0.006283185f},
        {dial::kAltitude, -500, -500 * 0.006283185f},
        {dial::kVerticalSpeed, 0, -1.5707963f},
        {dial::kVerticalSpeed, -33, -(1.05f + 0.3499965f * 0.98f) - 1.5707963f},
        {dial::kVerticalSpeed, 10000, 2.1f + 0.48f * 2.0f - 1.5707963f},
        {dial::kRadarAltitude, 300, 0.59f * 3},
        {dial::kRadarAltitude, 1000000, 4.5f + 0.025f * 40},
        {dial::kRadarAltitude, -50, 0.0f},
        {7, 1234, 0.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(dial::NeedleAngle(c.kind, c.value), c.angle, 1e-4) << c.kind << " " << c.value;
    EXPECT_LT(dial::NeedleAngle(dial::kVerticalSpeed, -33), -1.5707963f) << "a descent points below 9 o'clock";
    EXPECT_EQ(dial::Thousands(12345), 12);
    EXPECT_EQ(dial::Thousands(-500), 0);
    // The counter has two digits, so 150 thousands are held at 99, and a negative altitude shows
    // 0.
    EXPECT_EQ(dial::Thousands(150000), 99);
}

TEST(Dial, TheNeedleIsDrawnInsideAWideBuffer) {
    GreyPalette grey;
    DialInstrument dial(nullptr, {0, 0, 200, 100});
    ASSERT_EQ(dial.Buffer()->Width(), 256) << "at least the placement's width";
    dial.Layout({0, 0, 200, 100});
    dial.Render(0);  // straight up
    // The centre is at 100, 50, the middle of the placement and not of the 256-wide buffer; the
    // pixel read is 40 above it.
    EXPECT_EQ(Pixel8(*dial.Buffer(), 100, 50 - 40), dial.NeedleColour());
    EXPECT_EQ(Pixel8(*dial.Buffer(), 100, 60), 0) << "below the centre stays clear";
    dial.SetValue(dial::kAltitude, 12345);
    dial.Render(dial::kAltitude);
    // At 345 the needle stands at about 124 degrees, pointing down to the right, so this pixel
    // above the centre cannot be the needle's.
    EXPECT_EQ(Pixel8(*dial.Buffer(), 100, 20), 1) << "the counter's box";
}

// One buffer serves every dial of a layout: each placement is drawn, with
// its own kind and size, as it is blitted.
TEST(Dial, EachPlacementIsDrawnAsItIsBlitted) {
    GreyPalette grey;
    cockpittest::Low low;
    DialInstrument dial(nullptr, {0, 0, 100, 100});
    InstrumentPlacement* up = cockpittest::Placement(low, {200, 0, 300, 100}, 0);
    InstrumentPlacement* altitude = cockpittest::Placement(low, {0, 0, 60, 60}, 0);
    // The placement's parameter refers to the dial's kind, so the value is made by low, like the
    // placements. The first placement is left without one.
    auto* kind = low.Make<int32_t>();
    *kind = dial::kAltitude;
    altitude->parameter.set(kind);
    dial.SetValue(dial::kAltitude, 250);  // a quarter turn: pointing right
    dial.Activate(*up), dial.Activate(*altitude);
    // Both are drawn before either is blitted. With one shared buffer, a picture made in Draw
    // would be overwritten by the second dial, and the first Blit would show the altimeter.
    dial.Draw(*up), dial.Draw(*altitude);
    dial.Blit(*up);
    EXPECT_EQ(Pixel8(*dial.Buffer(), 50, 50 - 40), dial.NeedleColour()) << "the first placement's needle, straight up";
    dial.Blit(*altitude);
    // A reading of 250 is a quarter of 1000, so the needle points right, here 20 pixels from the
    // centre of the 60-pixel dial.
    EXPECT_EQ(Pixel8(*dial.Buffer(), 30 + 20, 30), dial.NeedleColour()) << "the altimeter's, a quarter turn round";
    EXPECT_EQ(Pixel8(*dial.Buffer(), 30, 30 + 20), 0) << "nothing below the centre";
}

TEST(Compass, AHeadingOf3TicksAtMinus10To20AndOnlyNorthIsLabelled) {
    GreyPalette grey;
    Font* tiny = TinyFont();
    ASSERT_NE(tiny, nullptr);
    CompassInstrument compass(nullptr, {0, 0, 120, 40});
    compass.SetFont(tiny);
    compass.Layout({0, 0, 120, 40});
    // The buffer is at least 32 wider than the placement, which gives labels at the ends of the
    // scale room to overhang.
    EXPECT_GE(compass.Buffer()->Width(), 120 + 32);
    compass.Render(3.0f);
    EXPECT_EQ(compass.First(), -10);
    EXPECT_EQ(compass.Last(), 20);
    int labelled = 0;
    // The ticks visited are -10, 0, 10 and 20, and only 0 has a text that is not empty.
    for (int v = compass.First(); v <= compass.Last(); v += 10) labelled += *CompassLabel(v) != 0;
    EXPECT_EQ(labelled, 1);
    EXPECT_STREQ(CompassLabel(0), "N");
    // Headings wrap into one turn before they are looked up: -90 is 270, west, and 450 is 90,
    // east.
    EXPECT_STREQ(CompassLabel(-90), "W");
    EXPECT_STREQ(CompassLabel(450), "E");
    compass.Render(0.0f);
    const int th = tiny->charHeight;
    // The row depends on the font, two character heights plus 19, so it is worked out from the
    // font that was loaded.
    EXPECT_EQ(Pixel8(*compass.Buffer(), compass.CentreX(), 2 * th + 19), 5) << "the tick under the heading";
    // Labels near the margins are clipped to the buffer.
    for (float h : {0.0f, 359.9f, 181.5f}) compass.Render(h);
    FreeFont(tiny);
}

// ---- engine and fuel ----------------------------------------------------------

TEST(EngineFuel, TheTanksShareIsCappedAndZeroWithoutCapacity) {
    // The share is the fuel above 14400 divided by the tanks' total capacity, held to 0 and 1.
    // 16000 leaves 1600 of 3300, 20000 leaves 5600 and is capped at 1, and 10000 leaves nothing.
    // Two tanks of 1650 are full at 17700. Zero capacity or no tanks gives 0 in place of a
    // division by zero.
    struct Case {
        int fuel;
        std::vector<engfuel::Tank> tanks;
        float ratio;
    } cases[] = {{20000, {{6, 3300}}, 1.0f},          {16000, {{6, 3300}}, 1600.0f / 3300.0f},
                 {10000, {{6, 3300}}, 0.0f},          {20000, {{6, 0}}, 0.0f},
                 {20000, {{3, 0}, {9, 0}}, 0.0f},     {20000, {}, 0.0f},
                 {17700, {{3, 1650}, {9, 1650}}, 1.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(engfuel::TankRatio(c.fuel, c.tanks), c.ratio) << c.fuel;
}

TEST(EngineFuel, AFullLoadShowsTheTapeAndTheTankFull) {
    GreyPalette grey;
    EngineFuelInstrument gauge(nullptr, {0, 0, 256, 220});
    gauge.Layout({0, 0, 256, 220});
    engfuel::Inputs in;
    // Of the 20000, 14400 counts as internal, and the 5600 above it exceeds the tank's 3300. TOTAL
    // therefore shows 20.0 while INT and EXT show 14.4 and 3.3.
    in.fuel = 20000, in.bingo = 20000;
    in.tanks = {{6, 3300}};
    in.engine[0][1] = 95.0f, in.engine[1][1] = 96.0f;
    gauge.Render(in);
    const int top = int(0.06 * 220), bottom = int(0.33 * 220);
    // 0.06 * 220 is 13.2, cut to 13, so the fill of a full tape begins at row 14.
    EXPECT_EQ(gauge.TapeFillTop(), top + 1);
    EXPECT_EQ(gauge.BingoY(), top + 1) << "a bingo above 14400 marks the tape's top";
    const std::vector<std::string>& t = gauge.Texts();
    // Relies on the gauge writing a label and then its value: it returns the text following the
    // first match. The bound i + 1 < size keeps it inside the list, also when the label is last or
    // the list is empty.
    auto after = [&](const std::string& label) {
        for (size_t i = 0; i + 1 < t.size(); ++i)
            if (t[i] == label) return t[i + 1];
        return std::string("(none)");
    };
    EXPECT_EQ(after("TOTAL"), " 20.0");
    EXPECT_EQ(after("INT:"), "14.4");
    EXPECT_EQ(after("BINGO"), " 14.4");
    EXPECT_EQ(after("EXT:"), "3.3") << "the tank's gauge full";
    ASSERT_EQ(gauge.Gauges().size(), 1u);
    // 0.43 * 256 is 110.08, so x is 111; 0.43 * 220 is 94.6, so the fill of a full tank starts at
    // row 95.
    EXPECT_EQ(gauge.Gauges()[0].x, int(0.43 * 256) + 1);
    EXPECT_EQ(gauge.Gauges()[0].fillTop, int(0.43 * 220) + 1);
    EXPECT_EQ(after("RPM"), "   96");
    (void)bottom;
}

TEST(EngineFuel, WithoutTanksNothingIsDrawnBelowExtAndAWidePlacementKeeps256) {
    GreyPalette grey;
    EngineFuelInstrument gauge(nullptr, {0, 0, 400, 220});
    // Unlike the dial and the ball, this gauge does not grow its buffer for a wider placement.
    EXPECT_EQ(gauge.Buffer()->Width(), 256);
    gauge.Layout({0, 0, 400, 220});
    engfuel::Inputs in;
    in.fuel = 9000, in.bingo = 500;
    gauge.Render(in);
    EXPECT_TRUE(gauge.Gauges().empty());
    const std::vector<std::string>& t = gauge.Texts();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == "EXT:") {
            // With no tanks no value is written for EXT, so the next text in the list already
            // belongs to the engine rows.
            EXPECT_EQ(t[i + 1], "    0") << "the engine rows follow";
        }
    in.engine[0][0] = 1e30f;  // bounded text
    // 1e30 has 31 digits before the point. The call only has to return, so there is nothing to
    // compare.
    gauge.Render(in);
}

// ---- the COM1 read-out ------------------------------------------------------

TEST(HUDCtrl, ShowsTheFrequencyInFull) {
    GreyPalette grey;
    HUDCtrlInstrument ctrl(nullptr, {0, 0, 40, 16});
    EXPECT_STREQ(ctrl.Text(), "225.0") << "the controller's starting COM1";
    // The text takes as many digits as the number needs and one decimal; a value that is not a
    // number shows as 0.0.
    struct Case {
        float f;
        const char* text;
    } cases[] = {{250.0f, "250.0"}, {1234.5f, "1234.5"}, {99999.0f, "99999.0"}, {NAN, "0.0"}};
    for (const Case& c : cases) {
        ctrl.SetFrequency(c.f);
        EXPECT_STREQ(ctrl.Text(), c.text);
    }
    ctrl.SetFrequency(3.0e38f);
    // 3.0e38 has 39 digits before the point, and the decimal part brings the text to 41
    // characters.
    EXPECT_GT(std::string(ctrl.Text()).size(), 38u) << "every digit, within the text's room";
    Font* tiny = TinyFont();
    ASSERT_NE(tiny, nullptr);
    ctrl.SetFont(tiny);
    ctrl.SetFrequency(250.0f);
    ctrl.Render(16);
    // The ink is looked up in the published colours, so the count below holds for whatever index
    // they give it.
    const int ink = mfd::PublishedColors()[5];
    int inked = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 40; ++x) inked += Pixel8(*ctrl.Buffer(), x, y) == ink;
    // A loose bound: it shows that the text reached the buffer without tying the test to the
    // font's exact shapes.
    EXPECT_GT(inked, 10);
    EXPECT_EQ(Pixel8(*ctrl.Buffer(), 0, 0), 1) << "the background";
    ctrl.SetFrequency(3.0e38f);
    ctrl.Render(16);  // far wider than the buffer: clipped to it
    FreeFont(tiny);
}

// ---- the radio menu -------------------------------------------------------------

TEST(RadioMenu, ElevenEntriesNumber1To9ThenZeros) {
    std::vector<comm::Entry> menu;
    // Eleven entries, a to k, go one past the ten digits: the tenth takes 0, and so does the
    // eleventh.
    for (char c = 'a'; c < 'a' + 11; ++c) menu.push_back({std::string(1, c), false});
    const std::vector<std::string> lines = comm::MenuLines(menu);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "1 a");
    EXPECT_EQ(lines[8], "9 i");
    EXPECT_EQ(lines[9], "0 j");
    EXPECT_EQ(lines[10], "0 k");
}

// The word shows for the first half of every 500 ms: 249 is on, 250 is off, 1100 leaves 100 and is
// on, 1300 leaves 300 and is off. Its line is the number of entries plus one, so 4 below three
// entries, and 0 means it is not shown.
TEST(RadioMenu, AcquiringBlinksAt2HzBelowTheLastEntry) {
    GreyPalette grey;
    Font* tiny = TinyFont();
    ASSERT_NE(tiny, nullptr);
    // What was shown last is kept for the class and not for the instance, so a menu left by
    // another test would count as already seen.
    CommInstrument::ResetShown();
    CommInstrument menu(nullptr, {0, 0, 300, 200});
    menu.SetFont(tiny);
    InstrumentPlacement p{};
    p.rect = {8, 72, 308, 272};
    menu.Activate(p);
    comm::Inputs in;
    in.acquiring = true;
    struct Case {
        uint32_t ms;
        size_t entries;
        int line;
    } cases[] = {{100, 0, 1}, {249, 0, 1}, {250, 0, 0}, {499, 0, 0}, {500, 3, 4}, {1300, 3, 0}, {1100, 3, 4}};
    // The times step back from 1300 to 1100, which works because the blink depends only on the
    // time given and not on the frame before.
    for (const Case& c : cases) {
        in.gameMs = c.ms;
        in.menu.assign(c.entries, {"WINGMAN", false});
        menu.Render(p, in);
        EXPECT_EQ(menu.AcquiringLine(), c.line) << c.ms;
    }
    FreeFont(tiny);
}

TEST(RadioMenu, ANewMenuShowsFromItsSecondFrameAndTheFullScreenPanelsKeepTheirFlags) {
    GreyPalette grey;
    CommInstrument::ResetShown();
    CommInstrument menu(nullptr, {0, 0, 300, 200});
    InstrumentPlacement p{};
    p.rect = {8, 72, 308, 272};
    menu.Activate(p);
    comm::Inputs in;
    in.menu = {{"FLIGHT", true}, {"TOWER", false}};
    menu.Render(p, in);
    menu.Show(p, 0);
    EXPECT_EQ(menu.MenuBlits(), 0) << "the first frame only records the list";
    EXPECT_EQ(p.flags, placementflags::kBlitAfterFlush);
    // The list is unchanged since the last frame, so this time it is blitted. The count is that of
    // the latest Show and not a running total, which is why it can fall back to 0 below.
    menu.Render(p, in);
    menu.Show(p, 0);
    EXPECT_EQ(menu.MenuBlits(), 1);
    // A changed selection counts as a new list, even with the same texts.
    in.menu[1].selected = true;  // changed: waits a frame again
    menu.Render(p, in);
    menu.Show(p, 0);
    EXPECT_EQ(menu.MenuBlits(), 0);
    in.panelKey = 1024;
    menu.Render(p, in);
    // Render sets the flag, before Show is called. The menu has now been rendered twice with the
    // same list, so the wait is over and the Show below blits it.
    EXPECT_EQ(p.flags, placementflags::kBlitBeforeElements);
    menu.Show(p, 1024);
    EXPECT_EQ(menu.MenuBlits(), 1);
    // Emptying the list takes effect at once; only a new or changed menu waits a frame.
    in.menu.clear();
    menu.Render(p, in);
    menu.Show(p, 1024);
    EXPECT_EQ(menu.MenuBlits(), 0);
    // Statistics: drawn while there is a text, gone with it.
    in.statistics = "FPS 60";
    menu.Render(p, in);
    menu.Show(p, 0);
    // The statistics do not wait a frame as the menu does: their first Show already blits them.
    EXPECT_EQ(menu.StatisticsBlits(), 1);
    in.statistics.clear();
    menu.Render(p, in);
    menu.Show(p, 0);
    EXPECT_EQ(menu.StatisticsBlits(), 0);
}

// ---- the chat line ----------------------------------------------------------------

_CHAT_MESSAGE Message(const char* sender, const char* text) {
    _CHAT_MESSAGE m;
    // The record is zeroed first and each copy stops one byte short, so both fields end in a zero
    // however long the input.
    std::memset(&m, 0, sizeof m);
    std::strncpy(m.sender, sender, sizeof m.sender - 1);
    std::strncpy(m.text, text, sizeof m.text - 1);
    return m;
}

// A line is the sender, " : " and the text. An empty sender becomes a question mark, and so does
// an empty text, except when both are empty. The limit covers the whole line: "goose : " takes 8
// characters and leaves 61 for the text.
TEST(Chat, QuestionMarksStandInForEmptyFieldsAndLinesStopAt69) {
    EXPECT_EQ(chat::LineOf(Message("", "hello")), "? : hello");
    EXPECT_EQ(chat::LineOf(Message("goose", "")), "goose : ?");
    EXPECT_EQ(chat::LineOf(Message("", "")), "? : ") << "only the sender's place";
    const std::string longText(200, 'x');
    EXPECT_EQ(chat::LineOf(Message("goose", longText.c_str())).size(), 69u);
    // Neither field terminated: each read within its own bytes.
    _CHAT_MESSAGE m;
    std::memset(m.sender, 'A', sizeof m.sender);
    std::memset(m.text, 'B', sizeof m.text);
    const std::string line = chat::LineOf(m);
    // 32 bytes of sender, 3 of separator and 34 of text make the 69 allowed. Reading past the
    // sender's own bytes would show B's straight after the A's.
    EXPECT_EQ(line, std::string(32, 'A') + " : " + std::string(34, 'B'));
}

TEST(Chat, ATypedOrReceivedLineShowsTenSeconds) {
    GreyPalette grey;
    // Constructing the object makes it the one Instance returns, so the line under test reads from
    // this chat.
    NetChat chat;
    NetChat* net = NetChat::Instance();
    ASSERT_EQ(net, &chat);
    ChatInstrument line(nullptr);
    InstrumentPlacement p{};
    p.rect = {0, 0, 600, 16};
    line.Activate(p);
    // The buffer hangs on the placement, not on the instrument: Activate attaches it, and
    // Deactivate has to leave instrumentData at 0.
    ASSERT_NE(ChatInstrument::BufferOf(p), nullptr);
    line.Step(p, 1000);
    EXPECT_EQ(line.Text(), "");
    net->ReceiveChatMessage("viper", std::string(100, 'v').c_str());
    // The message is first seen at 2000, so its time ends at 12000: still there at 11999, gone at
    // 12000 itself.
    line.Step(p, 2000);
    EXPECT_EQ(line.Text().size(), 69u);
    EXPECT_TRUE(line.Changed());
    line.Draw(p);
    line.Step(p, 11999);
    EXPECT_FALSE(line.Changed());
    EXPECT_FALSE(line.Text().empty());
    line.Step(p, 12000);
    EXPECT_TRUE(line.Text().empty()) << "gone ten seconds after";
    net->SetSending(true);
    net->SetInputSender("");
    net->SetInputMessage("on my way");
    // While sending is on, the line shows what is being typed. It was last stepped that way at
    // 13000, so after sending stops it stays until 23000.
    line.Step(p, 13000);
    EXPECT_EQ(line.Text(), "? : on my way");
    net->SetSending(false);
    line.Step(p, 22999);
    EXPECT_FALSE(line.Text().empty());
    line.Step(p, 23000);
    EXPECT_TRUE(line.Text().empty());
    line.Deactivate(p);
    EXPECT_EQ(p.instrumentData, 0u);
    net->Reset();
}

// ---- the score board ------------------------------------------------------------

TEST(Score, TheTitleTakesAFormatOnlyWithOneIntegerConversion) {
    // The format is used only if it holds exactly one integer conversion; a width, as in %3d, is
    // allowed and %% does not count. Any other format is taken as plain text with the number
    // added: %s would read the integer as a pointer, and %n would write through it. The result is
    // in capitals either way.
    struct Case {
        const char* format;
        const char* title;
    } cases[] = {{"Score %d", "SCORE 10"},        {"first to %3d", "FIRST TO  10"}, {"SCORE", "SCORE 10"},
                 {"%s wins", "%S WINS 10"},       {"%d of %d", "%D OF %D 10"},    {"100%% at %d", "100% AT 10"},
                 {"%n", "%N 10"},                 {"", " 10"},                    {"%", "% 10"}};
    for (const Case& c : cases) EXPECT_EQ(score::Title(c.format, 10), c.title) << c.format;
}

// The name is cut or padded to 12 characters, then come a space, the signed score and two more
// numbers, each with at least two digits. MAVERICK is 8 long and gets 4 spaces of padding, while
// the long name stops after AVERYVERYVER. Fixed widths keep the columns in line.
TEST(Score, LinesCarrySignsAndTwoDigits) {
    EXPECT_EQ(score::Line({"maverick", 5, 3, 1, false}), "MAVERICK     +05 03 01");
    EXPECT_EQ(score::Line({"iceman", -3, 0, 2, true}), "ICEMAN       -03 00 02");
    EXPECT_EQ(score::Line({"averyveryverylongname", 12, 10, 0, false}), "AVERYVERYVER +12 10 00");
}

TEST(Score, OnlyAHeadToHeadGameDrawsAndBlits) {
    GreyPalette grey;
    ScoreInstrument board(nullptr, {0, 0, 300, 200});
    board.SetTitleFormat("Score %d");
    InstrumentPlacement p{};
    p.rect = {0, 0, 300, 200};
    score::Inputs in;
    // Slots 0 and 3 are filled and those between are empty, so the board has to skip gaps and not
    // stop at the first one.
    in.present[0] = in.present[3] = true;
    in.players[0] = {"goose", 5, 5, 0, true};
    in.players[3] = {"viper", -3, 1, 4, false};
    // The inputs stay the same for every type, so the game type alone keeps the board empty and
    // makes Show return false.
    for (int type : {0, 1, 2, 3, 5, 6, 8}) {
        in.gameType = type;
        board.Render(in);
        EXPECT_TRUE(board.Lines().empty()) << type;
        EXPECT_FALSE(board.Show(p, type, 0)) << type;
    }
    in.gameType = score::kHeadToHead, in.winningScore = 10;
    board.Render(in);
    ASSERT_EQ(board.Lines().size(), 3u);
    EXPECT_EQ(board.Lines()[0], "SCORE 10");
    EXPECT_EQ(board.Lines()[2], "VIPER        -03 01 04");
    EXPECT_TRUE(board.Show(p, score::kHeadToHead, 0));
}

// ---- mouse look -----------------------------------------------------------------

TEST(MouseLook, BandsAndTheirOrder) {
    // On 1000 by 800 the side bands are 50 wide and the top and bottom ones 40 high. Top and
    // bottom are tested before the sides, so all four corners belong to them: 0, 39 is top, and
    // left begins at 0, 40. The far edge is outside, so x = 1000 hits nothing.
    mouselook::Record r;
    mouselook::MakeBands(r, {0, 0, 1000, 800});
    struct Case {
        int x, y, zone;
    } cases[] = {{0, 0, mouselook::kTop},     {999, 0, mouselook::kTop},      {0, 799, mouselook::kBottom},
                 {999, 799, mouselook::kBottom}, {0, 400, mouselook::kLeft}, {999, 400, mouselook::kRight},
                 {500, 400, mouselook::kNone}, {0, 39, mouselook::kTop},     {0, 40, mouselook::kLeft},
                 {49, 400, mouselook::kLeft},  {50, 400, mouselook::kNone},  {1000, 400, mouselook::kNone}};
    for (const Case& c : cases) EXPECT_EQ(mouselook::ZoneAt(r, c.x, c.y), c.zone) << c.x << "," << c.y;
}

TEST(MouseLook, LimitsFromTheViewsAngles) {
    // Limits depend on both angles together: with h at 0.5 the right band is refused for a = -0.1
    // and allowed for 0.1, and the bottom band at a = 0 is refused for h = 1 but allowed for 0.5.
    struct Case {
        int zone;
        float a, h;
        bool allowed;
    } cases[] = {{mouselook::kBottom, -0.1f, 0.0f, false}, {mouselook::kBottom, 0.0f, 1.0f, false},
                 {mouselook::kBottom, 0.0f, 0.5f, true},   {mouselook::kBottom, 0.2f, 1.0f, true},
                 {mouselook::kLeft, -0.1f, 5.5f, false},   {mouselook::kLeft, -0.1f, 4.0f, true},
                 {mouselook::kRight, -0.1f, 0.5f, false},  {mouselook::kRight, 0.1f, 0.5f, true},
                 {mouselook::kTop, -1.0f, 0.5f, true}};
    for (const Case& c : cases) EXPECT_EQ(mouselook::ZoneAllowed(c.zone, c.a, c.h), c.allowed) << c.zone << " " << c.a;
}

// Step compares the button with the frame before, so a click takes two calls, one with the button
// held and one with it up. The request comes back from the second, and only if press and release
// fall in the same band.
TEST(MouseLook, AClickInABandSendsItsRequestOnceOnRelease) {
    mouselook::Record r;
    mouselook::MakeBands(r, {0, 0, 1000, 800});
    mouselook::Inputs in;
    in.viewMode = 2, in.x = 500, in.y = 5;
    EXPECT_EQ(mouselook::Step(r, in), 0);
    in.leftHeld = true;
    EXPECT_EQ(mouselook::Step(r, in), 0);
    in.leftHeld = false;
    EXPECT_EQ(mouselook::Step(r, in), 203);
    EXPECT_EQ(mouselook::Step(r, in), 0) << "once";
    // Pressed in the top band, released in the left one: nothing.
    in.leftHeld = true;
    mouselook::Step(r, in);
    in.leftHeld = false, in.x = 5, in.y = 400;
    EXPECT_EQ(mouselook::Step(r, in), 0);
    // Outside the cockpit views, or over a hot region: nothing.
    for (int mode : {0, 1, 4}) {
        // The pointer is still at 5, 400, inside the left band, so the view mode alone holds the
        // request back.
        in.viewMode = mode, in.leftHeld = true;
        mouselook::Step(r, in);
        in.leftHeld = false;
        EXPECT_EQ(mouselook::Step(r, in), 0) << mode;
    }
    in.viewMode = 3, in.overHotRegion = true, in.leftHeld = true;
    mouselook::Step(r, in);
    in.leftHeld = false;
    EXPECT_EQ(mouselook::Step(r, in), 0);
    in.overHotRegion = false, in.leftHeld = true;
    mouselook::Step(r, in);
    in.leftHeld = false;
    // The number differs from the 203 above because the pointer is now in the left band and not
    // the top one; the view mode does not change it.
    EXPECT_EQ(mouselook::Step(r, in), 204) << "the virtual cockpit looks too";
}

TEST(MouseLook, LeavingTheBandRestoresTheCursorShownBefore) {
    mouselook::Record r;
    mouselook::MakeBands(r, {0, 0, 1000, 800});
    // The address of a local serves as a distinct handle that is not null; the test only compares
    // it.
    int shape = 0;
    const HCURSOR before = reinterpret_cast<HCURSOR>(&shape);
    SetCursor(before);
    EXPECT_EQ(GetCursor(), before);
    mouselook::Inputs in;
    // Row 795 lies in the bottom band, which starts at 760 on a height of 800.
    in.viewMode = 2, in.x = 500, in.y = 795;
    mouselook::Step(r, in);
    EXPECT_EQ(r.state, 1);
    // Step only marks the change, state 1. StepCursor then acts on it: it saves the cursor in
    // place, sets the band's own and moves on to state 3, so the two are called in this order each
    // frame.
    MouseCockpitInstrument::StepCursor(r);
    EXPECT_EQ(r.state, 3);
    EXPECT_EQ(MouseCockpitInstrument::CurrentNumber(), 5) << "the down arrow";
    EXPECT_EQ(r.savedCursor, before);
    in.x = 995, in.y = 400;  // into the right band
    mouselook::Step(r, in);
    MouseCockpitInstrument::StepCursor(r);
    EXPECT_EQ(MouseCockpitInstrument::CurrentNumber(), 3);
    in.x = 500;  // the middle
    mouselook::Step(r, in);
    MouseCockpitInstrument::StepCursor(r);
    EXPECT_EQ(r.state, 0);
    // Passing from band to band must not save again: the cursor that returns is the first one, not
    // the arrow of the bottom band.
    EXPECT_EQ(GetCursor(), before);
    EXPECT_EQ(MouseCockpitInstrument::CurrentNumber(), 0);
    // Takes the made-up handle out of use before the local it points to is gone.
    SetCursor(nullptr);
}

TEST(MouseLook, PtInRectIsInclusiveExclusive) {
    // The left and top edges are inside, the right and bottom ones outside: 29, 39 is the last
    // point that counts. A null rectangle contains nothing.
    const RECT r{10, 20, 30, 40};
    EXPECT_TRUE(PtInRect(&r, POINT{10, 20}));
    EXPECT_TRUE(PtInRect(&r, POINT{29, 39}));
    EXPECT_FALSE(PtInRect(&r, POINT{30, 39}));
    EXPECT_FALSE(PtInRect(&r, POINT{29, 40}));
    EXPECT_FALSE(PtInRect(nullptr, POINT{15, 25}));
}

// Makers are looked up by text, so a renamed or unregistered one shows only when the lookup
// returns null. The underscore ending the mouse instrument's maker is part of its name.
TEST(Registry, ThePanelInstrumentsHaveTheirMakers) {
    for (const char* name : {"CreateCockpitFlightBallInstrument", "CreateCompassInstrument", "CreateDialInstrument",
                             "CreateHUDCtrlInstrument", "CreateMouseCockpitInstrument_", "CreateEngineFuelInstrument",
                             "CreateUpFrontCtrlInstrument", "CreateCommInstrument", "CreateScoreInstrument",
                             "CreateChatInstrument"})
        EXPECT_NE(instruments::Find(name), nullptr) << name;
}

}  // namespace
