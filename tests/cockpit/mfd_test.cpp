/*
 * Drives the multi-function displays through their host, MFDBase, and exercises MFDPage on its
 * own. The fixture puts the player control, avionics, palette and damage callback on globals and
 * picks a display by writing its index where the placement's parameter points. Activate comes
 * first; host tests then use Update to settle the damage state and Draw to fill the display's
 * record buffer, which is read pixel by pixel. Page tests mostly set the scope's geometry by hand,
 * so that the expected pixels can be worked out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "cockpit/mfdbase.h"
#include "cockpit/mfdpage.h"
#include "control/playerctl.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "render/rendman.h"
#include "outside/graphics/primitives.h"
#include "tests/cockpit/cockpittest.h"

namespace {

int g_percent[40] = {};
// Stands in for the damage lookup; a system outside the table reads as undamaged.
int Percent(int system) { return system >= 0 && system < 40 ? g_percent[system] : 0; }

class MFDTest : public testing::Test {
protected:
    void SetUp() override {
        std::fill(std::begin(g_percent), std::end(g_percent), 0);
        mfd::g_damagePercent = Percent;
        g_PlayerControl = &player;
        g_Avionics = &avionics;
        // Red rises while green falls, so no two entries have the same colour.
        for (int i = 0; i < 256; ++i) palette.SetEntry(i, {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0});
        savedPalette = g_FlightPalette;
        g_FlightPalette = &palette;
        font = new Font(Font::Blank(4, 6, 32, 96));
        // Solid blocks of 4 x 6 for the characters from 33 on, so a probe anywhere inside a
        // printed character finds ink. The space stays blank.
        for (int c = 33; c < 128; ++c) font->SetGlyph(uint8_t(c), {"####", "####", "####", "####", "####", "####"});
        host = std::make_unique<MFDBase>(nullptr, CockpitRect{0, 0, 100, 100});
        placement = cockpittest::Placement(low, {10, 20, 110, 120}, 0);
        index = low.Make<int32_t>();
        // The placement refers to this low word, so writing *index chooses the display without
        // rebuilding anything.
        placement->parameter.set(index);
    }
    void TearDown() override {
        // The host goes first, while its font, the globals and the low memory behind the placement
        // still exist.
        host.reset();
        delete font;
        mfd::g_damagePercent = nullptr;
        g_FlightPalette = savedPalette;
        g_PlayerControl = nullptr;
        g_Avionics = nullptr;
    }
    // The font the labels use: set after the host's activation looked for
    // its own (there is no cockpit here).
    void Activate(int display) {
        *index = display;
        host->Activate(*placement);
        const_cast<MFDColorTable&>(host->Colors()).font = font;
    }
    uint8_t Pixel(int display, int x, int y) {
        ShadowBuffer* b = mfd::g_records[display].buffer;
        const auto* p = static_cast<const uint8_t*>(b->GetMemoryPtr(true, true));
        const uint8_t v = p[size_t(y) * size_t(b->Pitch()) + size_t(x)];
        // Each read or write of the buffer is closed with Finish before the next one opens it.
        b->Finish();
        return v;
    }
    void Poke(int display, int x, int y, uint8_t v) {
        ShadowBuffer* b = mfd::g_records[display].buffer;
        static_cast<uint8_t*>(b->GetMemoryPtr(true, true))[size_t(y) * size_t(b->Pitch()) + size_t(x)] = v;
        b->Finish();
    }
    // Any label pixel along the display's left column.
    bool Labelled(int display) {
        // Tries one column, two pixels in from the left edge, for either label colour. Labels
        // elsewhere on the display do not count.
        const MFDDisplay& r = mfd::g_records[display];
        for (int y = r.top; y < r.bottom; ++y)
            if (Pixel(display, r.left + 2, y) == host->Colors()[5] || Pixel(display, r.left + 2, y) == host->Colors()[12])
                return true;
        return false;
    }

    Palette palette{256};
    Palette* savedPalette = nullptr;
    PlayerControl player;
    Avionics avionics;
    Font* font = nullptr;
    std::unique_ptr<MFDBase> host;
    cockpittest::Low low;
    InstrumentPlacement* placement = nullptr;
    int32_t* index = nullptr;
};

// System 22 governs display 1. Up to 40 percent the page is redrawn; from 41 to 99 the old picture
// stays under the labels; at 100 both picture and labels go.
TEST_F(MFDTest, DamageStatesAtFortyFortyOneAndAHundred) {
    const struct {
        int percent, state;
        bool keepsPicture, labels;
    } cases[] = {{0, 0, false, true}, {40, 0, false, true}, {41, 1, true, true}, {99, 1, true, true}, {100, 2, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        Activate(1);
        g_percent[22] = c.percent;
        // The marker is set after activation and before the draw, so its survival shows whether
        // Draw painted over the old picture.
        Poke(1, 60, 60, 77);
        host->Update(*placement);
        EXPECT_EQ(host->DisplayState(1), c.state);
        host->Draw(*placement);
        EXPECT_EQ(Pixel(1, 60, 60) == 77, c.keepsPicture);
        EXPECT_EQ(Labelled(1), c.labels);
    }
    // A destroyed display lets go of its page: page 9 is selected on it.
    EXPECT_EQ(player.MFDPage(1), 9);
    // System 17 destroyed blanks every display.
    g_percent[22] = 0, g_percent[17] = 100;
    // System 22 is back at 0, so only system 17 can be what blanks display 0.
    Activate(0);
    host->Update(*placement);
    host->Draw(*placement);
    EXPECT_FALSE(Labelled(0));
    EXPECT_EQ(Pixel(0, 60, 60), 1) << "cleared to index 1";
}

TEST_F(MFDTest, SpinRecoveryTakesTheLabelsOffButTheMovingMap) {
    Activate(2);  // shows page 3, the moving map
    host->Update(*placement);
    host->Draw(*placement);
    EXPECT_TRUE(Labelled(2));
    // Display 2 is drawn before and after this switch, so the first check proves there were labels
    // to keep.
    player.SetSpinRecoveryMode(1);
    host->Draw(*placement);
    EXPECT_TRUE(Labelled(2)) << "the moving map keeps its labels";
    Activate(0);
    host->Draw(*placement);
    EXPECT_FALSE(Labelled(0));
}

TEST_F(MFDTest, AQuadDisplayUsesTheWorkBufferAndAClickSelectsItsIndex) {
    // 390 and 380 pixels across, larger than the work buffer, to bring out the clamping. The
    // points are copied to low memory because the placement can only refer to addresses there.
    CockpitPoint corners[4] = {{10, 20}, {400, 20}, {400, 400}, {10, 400}};
    auto* quad = low.Make<CockpitPoint>(4);
    std::copy(corners, corners + 4, quad);
    placement->quad.set(quad);
    placement->quadCount = 4;
    placement->rect = {10, 20, 410, 420};
    MouseManager mouse;
    MouseManager* saved = g_MouseManager;
    g_MouseManager = &mouse;
    Activate(2);
    // The parameter still says 2; having a quad is what moves the drawing to record 3.
    EXPECT_EQ(MFDBase::DisplayOf(*placement), 3);
    EXPECT_EQ(placement->flags, placementflags::kBlitBeforeElements);
    // The record starts 16 pixels in, and 256 less 16 on either side leaves 224, so the right edge
    // is 240 instead of following the 400-pixel rectangle.
    EXPECT_EQ(mfd::g_records[3].right, 16 + 224) << "clamped to the 256 x 256 work buffer";
    EXPECT_EQ(placement->instrumentData, uint32_t(reinterpret_cast<uintptr_t>(&mfd::g_records[3])));
    const MouseManager::Region* region = mouse.FindRegion(50, 50);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->value, 2) << "the display index, never 3";
    // Calls the handler as the mouse code would. The x of 50 comes out as 66 below, with the
    // record's 16-pixel margin added.
    region->callback(region->user, 1, 50, 50, region->value);
    EXPECT_EQ(player.CurrentMFD(), 2);
    EXPECT_EQ(mfd::g_mouse.leftClick, 1);
    EXPECT_EQ(mfd::g_mouse.x, 66);
    // Needs the test's manager still installed, so it precedes the restore.
    host->Deactivate(*placement);
    EXPECT_EQ(mouse.FindRegion(50, 50), nullptr);
    g_MouseManager = saved;
}

TEST_F(MFDTest, ADisplayIndexOutsideTheThreeIsRefused) {
    *index = 5;
    // Valid indexes are 0 to 2. After the refusal, the calls below must leave the zeroed
    // instrumentData as it was.
    EXPECT_EQ(MFDBase::DisplayOf(*placement), -1);
    host->Activate(*placement);
    host->Update(*placement);
    host->Draw(*placement);
    host->Blit(*placement);
    EXPECT_EQ(placement->instrumentData, 0u);
}

TEST(MFDColours, WithoutAHostTheTableIsBuiltTheSameWay) {
    const MFDColorTable& t = mfd::PublishedColors();
    // -1 marks entries this test leaves unchecked; entry 14 is compared with entry 9 instead of a
    // number.
    const int fixed[] = {14, 2, 4, 6, -1, 5, 8, 13, -1, -1, -1, -1, 15, 1};
    for (int i = 0; i < 14; ++i) {
        if (fixed[i] >= 0) {
            EXPECT_EQ(t[i], fixed[i]) << i;
        }
    }
    EXPECT_EQ(t[14], t[9]);
}

class PageTest : public MFDTest {};

// With no scope radius set, the scale is 0 and points land on the origin, still at (0, 0). x and y
// start at 1 to show that they are written. The offset in world units is recorded all the same.
TEST_F(PageTest, ANeverActivatedPagePutsEveryPointOnTheOrigin) {
    MFDPage page;
    EXPECT_EQ(page.range, 80.0f);
    int x = 1, y = 1;
    EXPECT_TRUE(page.WorldToDisplay(5000, -3000, 0, 0, x, y, false));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(page.lastOffset[0], 5000.0f);
}

// 10 / 80 of a radius of 200 is 25 pixels, upwards from y 400. A nautical mile is 1852 metres.
TEST_F(PageTest, TenMilesAheadIsAnEighthOfTheRadiusUpAtRangeEighty) {
    MFDPage page;
    page.scopeRadius = 200.0f;
    page.originX = 300, page.originY = 400;
    for (int degrees = 0; degrees < 360; degrees += 15) {
        const float h = float(degrees) * 0.017453293f;
        avionics.headingSine = std::sin(h), avionics.headingCosine = std::cos(h);
        avionics.ownPosition = {Fint(1000.0f), Fint(2000.0f), Fint(0.0f)};
        const float ahead = 10 * 1852.0f;
        int x = 0, y = 0;
        // World y falls towards the right, so the sine is subtracted. Turning the aircraft and the
        // point together must leave the pixel in place; the tolerance of 1 absorbs rounding.
        page.WorldToDisplay(1000.0f + ahead * std::cos(h), 2000.0f - ahead * std::sin(h), 0, 0, x, y, false);
        EXPECT_NEAR(x, 300, 1) << degrees;
        EXPECT_NEAR(y, 400 - 25, 1) << degrees;
    }
}

// Direction 0 halves the player's radar range and 1 doubles it. 5 and 80 are the ends, where a
// further step changes nothing.
TEST_F(PageTest, ZoomStopsAtFiveAndEighty) {
    MFDPage page;
    const struct {
        int from, direction, to;
    } cases[] = {{5, 0, 5}, {10, 0, 5}, {80, 1, 80}, {40, 1, 80}, {20, 0, 10}};
    for (const auto& c : cases) {
        player.SetRadarRange(c.from);
        page.Zoom(c.direction);
        EXPECT_EQ(player.RadarRange(), c.to) << c.from << " " << c.direction;
    }
}

// The kind of contact is settled before its side: 0/0 and 0x10/0x10 give 4, and 2/0x10 gives 3
// even for the own group. For 1/1 the own group gives 11; otherwise the side decides, as 2, 4 and
// 5 show.
TEST_F(PageTest, IdentityColours) {
    const struct {
        int category, subcategory, side;
        bool own;
        int colour;
    } cases[] = {{0, 0, 1, false, 4},   {0x10, 0x10, 1, false, 4}, {0x10, 1, 1, false, 1}, {1, 1, 1, true, 11},
                 {2, 0x10, 1, true, 3}, {1, 1, 2, false, 7},       {1, 1, 4, false, 10},   {1, 1, 5, false, 8}};
    for (const auto& c : cases) {
        MFDContact contact;
        contact.flags = WOFlags::FromBytes(0, 0, uint8_t(c.category), uint8_t(c.subcategory));
        contact.side = c.side, contact.ownGroup = c.own;
        EXPECT_EQ(MFDPage::IdentityColour(contact, 1), c.colour) << c.category << "/" << c.subcategory << " " << c.side;
    }
    EXPECT_TRUE(WOFlags().Within(0x10, 0x10));
}

TEST_F(PageTest, ALevelContactWithoutVelocityGetsACentredTagAndNoLeader) {
    Activate(0);
    MFDPage page;
    page.Activate(&mfd::g_records[0]);
    page.symbolSize = 3;
    MFDContact contact;
    contact.flags = WOFlags::FromBytes(0, 0, 1, 1);
    contact.altitude = 3000.0f;
    ShadowBuffer* b = mfd::g_records[0].buffer;
    b->Clear(0);
    DrawingSurface s = DrawingSurface::Of(*b, nullptr);
    page.DrawContact(s, 60, 60, contact, 3000.0f, true);
    // "0-": two characters centred over the symbol, 1.5 rows above it.
    EXPECT_EQ(page.labelX, 60 - 2 * 4 / 2);
    EXPECT_EQ(page.labelY, 60 - 9);
    const auto* p = static_cast<const uint8_t*>(s.memory);
    // The symbol reaches 3 pixels from its centre at 60, so 64 is the first column where a leader
    // would show.
    EXPECT_EQ(p[60 * b->Pitch() + 64], 0) << "no leader beyond the symbol";
    b->Finish();
}

TEST_F(PageTest, AtRangeFiveTheInnerRingIsTwoFifthsOfTheOuter) {
    Activate(0);
    MFDPage page;
    page.Activate(&mfd::g_records[0]);
    // Set after Activate, so that these values stand in place of whatever it worked out for the
    // record.
    page.scopeRadius = 40.0f;
    page.originX = 66, page.originY = 66;
    avionics.radarRange = 5.0f;
    ShadowBuffer* b = mfd::g_records[0].buffer;
    b->Clear(0);
    DrawingSurface s = DrawingSurface::Of(*b, nullptr);
    page.DrawRangeOverlay(s, true);
    const auto* p = static_cast<const uint8_t*>(s.memory);
    const int ink = host->Colors()[11];
    EXPECT_EQ(p[66 * b->Pitch() + 66 + 40], ink) << "the outer ring";
    EXPECT_EQ(p[66 * b->Pitch() + 66 + 16], ink) << "the inner ring at 0.4 R";
    // Half the radius must stay dark, which tells a ring at two fifths, 16 pixels, from one at a
    // half.
    EXPECT_NE(p[66 * b->Pitch() + 66 + 20], ink);
    b->Finish();
}

}  // namespace
