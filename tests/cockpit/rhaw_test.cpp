// The radar-warning page and the panel's scope: where an emitter shows, its
// symbol and digit, the blinking of a launch, the cursor and designation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cockpit/mfdbase.h"
#include "cockpit/rhaw.h"
#include "control/playerctl.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "render/rendman.h"
#include "shell/gameclock.h"
#include "tests/cockpit/cockpittest.h"
#include "tests/support/testsupport.h"
#include "tools/cockpit/cockpitwriter.h"

namespace {

// Checks the radar-warning display at two levels: the functions that turn an emitter into a scope
// position, a symbol and a digit, and the page and panel scope that draw with them. For the page,
// a test fills a shared emitter list, draws a frame and then reads the buffer or the page's
// fields. One fixture sets the game's globals before the display host is built and clears them
// after it is gone. Tests step the game clock by hand to move through the blink.
int NoDamage(int) { return 0; }

std::vector<RhawEmitter> g_list;
void TestEmitters(std::vector<RhawEmitter>& out) { out = g_list; }
bool g_seeking = true;
bool Seeking() { return g_seeking; }

WOFlags Kind(int category, int subcategory, int function) {
    return WOFlags::FromObjectType(category, subcategory, function, true);
}

// An emitter at bearing degrees (0 ahead, 90 right) and distance metres
// with a sensor of range metres.
RhawEmitter At(float bearing, float distance, float range, int list, WOFlags flags, int side = 1, int v = 40) {
    // lx points ahead and ly to the right, so bearing 90 at 20000 gives lx near 0 and ly 20000.
    RhawEmitter e;
    const float b = bearing * 0.017453293f;
    e.lx = distance * std::cos(b), e.ly = distance * std::sin(b);
    e.range = range, e.list = list, e.flags = flags, e.side = side, e.rangeClass = v;
    return e;
}

// With the centre at (100, 100) and a radius of 100 the ring lies two thirds out, at 66. Inside
// the sensor's range the offset shrinks in proportion: 5000 of 10000 gives 33. A zero range puts
// the emitter on the ring, unless its distance is zero too, which puts it at the centre.
TEST(RhawScope, PositionsByRangeAndBearing) {
    struct Case {
        float bearing, distance, range;
        int x, y;
    } cases[] = {
        {0, 10000, 10000, 100, 100 - 66},   // at its range: on the ring
        {0, 50000, 10000, 100, 100 - 66},   // beyond it: still on the ring
        {0, 5000, 10000, 100, 100 - 33},    // half way in: half way to the centre
        {90, 20000, 10000, 166, 100},       // to the right
        {180, 20000, 10000, 100, 166},      // behind: below
        {0, 0, 10000, 100, 100},            // at the aircraft: the centre
        {0, 0, 0, 100, 100},                // and with no sensor at all
        {270, 3000, 0, 100 - 66, 100},      // no sensor reach: the ring
    };
    for (const Case& c : cases) {
        int x, y;
        rhaw::ScopePosition(At(c.bearing, c.distance, c.range, 0, Kind(2, 1, 1)), 100, 100, 100, x, y);
        // One pixel of slack covers truncation: 100 - 66.67 is 33.33, which may land on 33 where
        // the table says 34.
        EXPECT_NEAR(x, c.x, 1) << c.bearing << " " << c.distance << " " << c.range;
        EXPECT_NEAR(y, c.y, 1) << c.bearing << " " << c.distance << " " << c.range;
    }
}

// Kinds come in threes, from 1 for ground, 4 for aircraft and 7 for ships, and the list number 0,
// 1 or 2 is the offset within them. A weapon stays at 0 whatever the list.
TEST(RhawScope, SymbolKindsByListAndCategory) {
    struct Case {
        WOFlags flags;
        int search, track, launch;
    } cases[] = {
        {Kind(2, 1, 1), 1, 2, 3},      // a ground site
        {Kind(0x10, 4, 0), 1, 2, 3},   // a passive one
        {Kind(0x20, 2, 0), 7, 8, 9},   // a ship
        {Kind(1, 1, 1), 4, 5, 6},      // an aircraft
        {Kind(4, 2, 1), 0, 0, 0},      // a weapon
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rhaw::SymbolKind(c.flags, 0), c.search);
        EXPECT_EQ(rhaw::SymbolKind(c.flags, 1), c.track);
        EXPECT_EQ(rhaw::SymbolKind(c.flags, 2), c.launch);
    }
}

// The side outranks the rest: side 2 gives 9 even for an aircraft with v at 500. Otherwise
// category and function pick the row and v the step in it, where a limit belongs to the next step:
// a fighter at 99 shows 2, at 100 it shows 1. A result of -1 means no digit, unlike 0.
TEST(RhawScope, ThreatDigits) {
    struct Case {
        WOFlags flags;
        int side, v, digit;
    } cases[] = {
        {Kind(2, 1, 1), 2, 10, 9},     // side 2 always shows 9
        {Kind(1, 1, 4), 2, 500, 9},
        {Kind(2, 1, 1), 4, 10, 0},     // side 4 always 0
        {Kind(2, 1, 1), 1, 49, 3},     // a short-range ground radar
        {Kind(2, 1, 2), 1, 50, 2},
        {Kind(2, 1, 1), 1, 75, 1},
        {Kind(2, 1, 4), 1, 10, 5},
        {Kind(0x10, 0x80, 0), 1, 10, 8},
        {Kind(0x10, 0x10, 0), 1, 10, 0},
        {Kind(0x20, 2, 0), 1, 10, 7},
        {Kind(0x20, 4, 0), 1, 99, 4},   // ships by their class
        {Kind(0x20, 4, 0), 1, 199, 3},
        {Kind(0x20, 4, 0), 1, 399, 2},
        {Kind(0x20, 4, 0), 1, 400, 1},
        {Kind(1, 1, 1), 1, 74, 3},      // fighters by their class
        {Kind(1, 1, 1), 1, 99, 2},
        {Kind(1, 1, 1), 1, 100, 1},
        {Kind(1, 1, 4), 1, 10, 4},
        {Kind(1, 1, 2), 1, 10, 5},
        {Kind(1, 2, 0), 1, 10, 8},
        {Kind(4, 2, 1), 1, 10, -1},     // a weapon is not shown
    };
    for (const Case& c : cases)
        EXPECT_EQ(rhaw::ThreatDigit(c.flags, c.side, c.v), c.digit)
            << int(c.flags.CategoryBits()) << "/" << int(c.flags.SubCategory()) << " f" << c.flags.Function()
            << " side " << c.side << " v " << c.v;
}

// A 200 x 150 display 0 with the data set's tiny font on its labels.
class RhawPageTest : public testing::Test {
protected:
    // The hooks and globals are in place before the host is built and activated, because the page
    // is fed through them. The palette in use is kept for TearDown to put back.
    void SetUp() override {
        font = cockpittest::DataFont("tiny");
        ASSERT_NE(font, nullptr);
        cockpittest::GreyRamp(palette);
        palette.SetEntry(1, {0, 16, 0, 0});
        palette.SetEntry(5, {60, 255, 90, 0});
        palette.SetEntry(8, {255, 220, 60, 0});
        savedPalette = g_FlightPalette;
        g_FlightPalette = &palette;
        mfd::g_damagePercent = NoDamage;
        g_PlayerControl = &player;
        g_Avionics = &avionics;
        rhaw::g_emitters = TestEmitters;
        rhaw::g_radiationSeeking = Seeking;
        g_list.clear();
        g_seeking = true;
        GameClock::Term();
        GameClock::Init();
        GameClock::SetGameTime(1000);
        host = std::make_unique<MFDBase>(nullptr, CockpitRect{0, 0, 200, 150});
        placement = cockpittest::Placement(low, {0, 0, 200, 150}, 0);
        index = low.Make<int32_t>();
        placement->parameter.set(index);
        host->Activate(*placement);
        // The host hands out its colour table as const, hence the cast. The fonts are set after
        // Activate, so nothing there can replace them again.
        auto& colours = const_cast<MFDColorTable&>(host->Colors());
        colours.font = colours.font2 = font;
    }
    // The host goes first, while the font and globals it was given still exist. The mouse state is
    // reset so that one test's click does not reach the next.
    void TearDown() override {
        host.reset();
        FreeFont(font);
        mfd::g_damagePercent = nullptr;
        rhaw::g_emitters = nullptr;
        rhaw::g_radiationSeeking = nullptr;
        g_FlightPalette = savedPalette;
        g_PlayerControl = nullptr;
        g_Avionics = nullptr;
        mfd::g_mouse = MFDMouseState();
    }
    // One frame of the page on display 0, a little over the blink apart.
    void Show() {
        // Goes through the global and not the player member, since a test may have put its own
        // controller there. The 600 ms step exceeds the half-second blink, so two calls in a row
        // show opposite phases. A failed ASSERT leaves only this function, not the calling test.
        g_PlayerControl->SetMFDPage(11);
        ASSERT_EQ(g_PlayerControl->MFDPage(0), 11);
        GameClock::SetGameTime(GameClock::GameTime() + 600);
        host->Update(*placement);
        host->Draw(*placement);
    }
    RhawPage& Page() { return *dynamic_cast<RhawPage*>(mfd::g_pages[11]); }
    int Ink(int entry) const { return host->Colors()[entry]; }
    // Points outside the buffer read as 0, so callers may probe past an edge. The byte is copied
    // before Finish ends the access, and rows are stepped by pitch, not width.
    uint8_t Pixel(int x, int y) {
        ShadowBuffer* b = mfd::g_records[0].buffer;
        if (x < 0 || y < 0 || x >= b->Width() || y >= b->Height()) return 0;
        const auto* p = static_cast<const uint8_t*>(b->GetMemoryPtr(true, true));
        const uint8_t v = p[size_t(y) * size_t(b->Pitch()) + size_t(x)];
        b->Finish();
        return v;
    }
    // Saves the frame in the build directory and compares it byte for byte with the stored
    // picture. When VEX_UPDATE_GOLDEN starts with 1 the stored picture is overwritten first, so
    // the comparison then matches. The saved frame is kept only on a difference.
    void Golden(const char* name) {
        ShadowBuffer* b = mfd::g_records[0].buffer;
        const std::string path = vextest::SourceDir() + "/tests/cockpit/golden/" + name + ".bmp";
        const std::string actual = vextest::BuildDir() + "/" + name + ".actual.bmp";
        ASSERT_TRUE(b->SaveToFile(actual.c_str()));
        const std::string bytes = vextest::ReadFile(actual);
        if (const char* update = std::getenv("VEX_UPDATE_GOLDEN"); update && *update == '1') vextest::WriteFile(path, bytes);
        const bool same = vextest::ReadFile(path) == bytes;
        EXPECT_TRUE(same) << "differs from " << path << "; the frame drawn is " << actual;
        if (same) std::remove(actual.c_str());
    }
    // Three emitters: a site searching ahead, a fighter locked on from the
    // right, a side-2 site launching from behind on the left.
    void ThreeEmitters() {
        // The first and third lie half way in (20000 of 40000, 15000 of 30000), the second on the
        // ring (30000 is past 20000). The blink test expects the launch at index 2.
        g_list = {At(0, 20000, 40000, 0, Kind(2, 1, 1), 1, 40), At(60, 30000, 20000, 1, Kind(1, 1, 1), 1, 80),
                  At(225, 15000, 30000, 2, Kind(2, 1, 1), 2, 40)};
    }
    // How many pixels of the colour lie within the box about (x, y).
    int CountNear(int x, int y, int half, int colour) {
        int n = 0;
        for (int j = y - half; j <= y + half; ++j)
            for (int i = x - half; i <= x + half; ++i) n += Pixel(i, j) == colour;
        return n;
    }

    Font* font = nullptr;
    Palette palette{256};
    Palette* savedPalette = nullptr;
    PlayerControl player;
    Avionics avionics;
    std::unique_ptr<MFDBase> host;
    // Makes the placement and its parameter. Being declared after host it is destroyed before it,
    // so the host must already be gone, as TearDown sees to.
    cockpittest::Low low;
    InstrumentPlacement* placement = nullptr;
    int32_t* index = nullptr;
};

TEST_F(RhawPageTest, TheHostShowsItAsPageEleven) {
    EXPECT_NE(dynamic_cast<RhawPage*>(mfd::g_pages[11]), nullptr);
}

TEST_F(RhawPageTest, ALaunchBlinksItsCircleWhileItsDigitStays) {
    ThreeEmitters();
    Show();
    const bool first = Page().blinkOn;
    int x, y;
    Page().ScopePosition(g_list[2], x, y);
    const int s = Page().symbol;
    ASSERT_GT(s, 1);
    auto circle = [&] { return Pixel(x + s, y) == Ink(6) || Pixel(x - s, y) == Ink(6) || Pixel(x, y + s) == Ink(6); };
    // The box starts at x + s + 1, one pixel outside the circle, so the circle's blinking does not
    // change the count. For that its half-width is one less than the centre's distance from the
    // circle.
    auto digit = [&] { return CountNear(x + s + 2 + font->charWidth / 2, y, font->charWidth / 2 + 1, Ink(6)); };
    const bool circleFirst = circle();
    const int digitFirst = digit();
    Show();
    EXPECT_NE(Page().blinkOn, first) << "a blink each half second";
    EXPECT_NE(circle(), circleFirst);
    EXPECT_EQ(digit(), digitFirst);
    // Without this the equality above would also hold for a digit drawn in neither frame.
    EXPECT_GT(digitFirst, 0);
}

TEST_F(RhawPageTest, GoldenWithThreeEmittersBlinkingOnAndOff) {
    ThreeEmitters();
    avionics.heading = 45.0f;
    std::snprintf(avionics.weaponDisplayName, sizeof avionics.weaponDisplayName, "AGM-88");
    Show();
    // The first frame may fall in either phase; one more flips it, so the "on" picture comes
    // first.
    if (!Page().blinkOn) Show();
    ASSERT_TRUE(Page().blinkOn);
    Golden("rhaw200on");
    Show();
    ASSERT_FALSE(Page().blinkOn);
    Golden("rhaw200off");
}

TEST_F(RhawPageTest, TheCursorMovesTwoPixelsWithinTheBounds) {
    Show();
    RhawPage& page = Page();
    // One pixel inside the corner a full step of two would overshoot, so the cursor must stop at
    // top and not at top - 1. Direction 1 is up and 4 left, 2 and 3 together go right and down,
    // and 7 leaves x as it is.
    page.cursorX = page.left + 1, page.cursorY = page.top + 1;
    page.MoveCursor(1);
    EXPECT_EQ(page.cursorY, page.top) << "not above the top";
    page.MoveCursor(4);
    EXPECT_EQ(page.cursorX, page.left);
    page.MoveCursor(2);
    page.MoveCursor(3);
    EXPECT_EQ(page.cursorX, page.left + 2);
    EXPECT_EQ(page.cursorY, page.top + 2);
    page.MoveCursor(7);
    EXPECT_EQ(page.cursorX, page.left + 2);
}

// Records what the page designates.
class Designating : public PlayerControl {
public:
    void DesignateTarget(WorldObject* object) override { designated.push_back(object); }
    std::vector<WorldObject*> designated;
};

TEST_F(RhawPageTest, TheNearestEmitterWithinReachIsDesignatedForARadiationSeeker) {
    Designating designating;
    // Stands in for the fixture's player and has to be swapped out again before this local object
    // goes out of scope.
    g_PlayerControl = &designating;
    auto* a = reinterpret_cast<WorldObject*>(0x1000);
    auto* b = reinterpret_cast<WorldObject*>(0x2000);
    g_list = {At(0, 20000, 40000, 0, Kind(2, 1, 1)), At(90, 20000, 40000, 1, Kind(2, 1, 1))};
    g_list[0].object = a, g_list[1].object = b;
    Show();
    RhawPage& page = Page();
    int xb, yb;
    page.ScopePosition(g_list[1], xb, yb);
    // Two pixels from b, while a is drawn ahead and farther off: the nearest must win, not the
    // first in the list.
    page.cursorX = xb - 2, page.cursorY = yb;
    g_seeking = false;
    page.DesignateTarget();
    EXPECT_TRUE(designating.designated.empty()) << "not with another store";
    g_seeking = true;
    page.DesignateTarget();
    EXPECT_EQ(designating.designated, (std::vector<WorldObject*>{b}));
    // 316 pixels and more away: nothing.
    page.cursorX = xb + 317, page.cursorY = yb;
    page.DesignateTarget();
    EXPECT_EQ(designating.designated.size(), 1u);
    g_PlayerControl = &player;
}

TEST_F(RhawPageTest, ALeftClickOnTheDisplayMovesTheCursorThere) {
    Show();
    mfd::g_mouse.display = 0;
    mfd::g_mouse.leftClick = 1;
    mfd::g_mouse.x = 70, mfd::g_mouse.y = 80;
    Show();
    EXPECT_EQ(Page().cursorX, 70);
    EXPECT_EQ(Page().cursorY, 80);
}

// ---- the panel's scope

class RhawInstrumentTest : public RhawPageTest {};

// Index 0 is the transparent one. The buffer may be wider than the 100 asked for, hence the loops
// use its own size and pitch.
TEST_F(RhawInstrumentTest, NoEmittersLeaveTheScopeTransparent) {
    CockpitRhawInstrument scope(nullptr, {0, 0, 100, 90});
    ASSERT_NE(scope.Buffer(), nullptr);
    EXPECT_GE(scope.Buffer()->Width(), 100);
    scope.Render({});
    const auto* p = static_cast<const uint8_t*>(scope.Buffer()->GetMemoryPtr(true, true));
    int set = 0;
    for (int y = 0; y < scope.Buffer()->Height(); ++y)
        for (int x = 0; x < scope.Buffer()->Width(); ++x) set += p[y * scope.Buffer()->Pitch() + x] != 0;
    scope.Buffer()->Finish();
    EXPECT_EQ(set, 0);
}

TEST_F(RhawInstrumentTest, ALaunchBlinksOnItsOwnTimer) {
    CockpitRhawInstrument scope(nullptr, {0, 0, 128, 128});
    const std::vector<RhawEmitter> launch = {At(0, 15000, 30000, 2, Kind(2, 1, 1))};
    int x, y;
    scope.ScopePosition(launch[0], x, y);
    EXPECT_EQ(scope.Radius(), 64);
    EXPECT_EQ(x, 64);
    EXPECT_EQ(y, 42) << "64 - 21.33, the sum truncated";
    auto lit = [&] {
        const auto* p = static_cast<const uint8_t*>(scope.Buffer()->GetMemoryPtr(true, true));
        int n = 0;
        for (int i = 0; i < scope.Buffer()->Pitch() * scope.Buffer()->Height(); ++i) n += p[i] != 0;
        scope.Buffer()->Finish();
        return n;
    };
    std::vector<int> seen;
    for (int frame = 0; frame < 4; ++frame) {
        // Steps shorter than the half-second blink, so each phase lasts two frames and both the
        // change and the holding are seen.
        GameClock::SetGameTime(GameClock::GameTime() + 300);
        scope.Render(launch);
        seen.push_back(lit());
    }
    // 0.3 s frames: the first turns it on, the third (0.6 s on) off.
    EXPECT_GT(seen[0], 0);
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(seen[2], 0);
    EXPECT_EQ(seen[3], 0);
    const std::vector<RhawEmitter> search = {At(0, 15000, 30000, 0, Kind(2, 1, 1))};
    // The clock has not moved since the last dark frame, so the blink is still off; an emitter on
    // list 0 ignores it.
    scope.Render(search);
    EXPECT_GT(lit(), 0) << "a search circle is always drawn";
}

}  // namespace
