// The up-front controller's keys, pages and picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cockpit/hudctrl.h"
#include "cockpit/upfront.h"
#include "control/playerctl.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "tests/cockpit/cockpittest.h"
#include "render/rendman.h"
#include "shell/mouseman.h"
#include "tests/support/testsupport.h"
#include "tools/cockpit/cockpitwriter.h"

namespace {

// Keys of the main page.
constexpr int kHUD = 3, kAP = 8, kTACAN = 14, kRAD1 = 18, kRAD2 = 19, kCLR = 20, kZero = 21, kENT = 22, kDL = 23;
// Indexed by digit, giving the key number, which counts row by row in five columns: digit 0 is key
// 21 in the last row, and 1 to 3 are keys 5 to 7 in the second.
constexpr int kDigitKeys[10] = {21, 5, 6, 7, 10, 11, 12, 15, 16, 17};

// Stands in for the game behind the pad, counting or recording some calls and returning set
// answers, so a test can tell which action a key set off. com1Set stays at -1 until SetCom1 is
// called.
struct FakeActions : upfront::Actions {
    int damage[32] = {};
    int clicks = 0, brightness = 0, radar = 0, dataLink = 0, autopilot = 0;
    int com1Set = -1;
    float com1 = 225.7f;
    int DamagePercent(int system) override { return system >= 0 && system < 32 ? damage[system] : 0; }
    void Click() override { ++clicks; }
    void HUDBrightnessUp() override { ++brightness; }
    void RadarToggle() override { ++radar; }
    void AltimeterToggle() override {}
    void ECMToggle() override {}
    void IFFCheck() override {}
    void ToggleAutopilot(int bit) override { autopilot ^= bit; }
    float Com1Frequency() override { return com1; }
    void SetCom1(int channel) override { com1Set = channel; }
    void DataLink() override { ++dataLink; }
    bool RadarOn() override { return false; }
    bool RadarAltimeter() override { return false; }
    bool JammerOn() override { return false; }
    bool DataLinkOn() override { return false; }
    bool AutoDispenseOn() override { return false; }
    int AutopilotWord() override { return autopilot; }
    const char* StationName(int) override { return "KESTREL"; }
};

// The last argument is the random draw, 0 to 99, that damage is weighed against; a fixed value
// keeps chance out. A tap is two events and so sounds two clicks.
void Tap(int key) {
    upfront::Press(key, kMouseLeftDown, 99);
    upfront::Press(key, kMouseLeftUp, 99);
}

class UpFrontTest : public testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 256; ++i) palette.SetEntry(i, {uint8_t(i), uint8_t(i), uint8_t(i), 0});
        saved = g_FlightPalette;
        g_FlightPalette = &palette;
        pad = std::make_unique<UpFrontCtrlInstrument>(nullptr, CockpitRect{100, 200, 356, 392});
        upfront::SetActions(&actions);
    }
    void TearDown() override {
        // Detached here because the fake is a member and dies with the fixture.
        upfront::SetActions(nullptr);
        g_FlightPalette = saved;
    }
    upfront::State& S() { return upfront::Shared(); }
    Palette palette;
    Palette* saved = nullptr;
    FakeActions actions;
    std::unique_ptr<UpFrontCtrlInstrument> pad;
};

TEST_F(UpFrontTest, AFifthDigitIsRefusedOnceTheEntryReaches1000) {
    // A digit turns the entry into entry * 10 + digit while it is below 1000: 123 takes the 4 and
    // becomes 1234, which then refuses 5 and 0 alike.
    for (int d : {1, 2, 3, 4, 5}) Tap(kDigitKeys[d]);
    EXPECT_EQ(S().entry, 1234u);
    Tap(kZero);
    EXPECT_EQ(S().entry, 1234u) << "0 is refused too";
    Tap(kCLR);
    EXPECT_EQ(S().entry, 0u);
    Tap(kDigitKeys[7]), Tap(kZero);
    EXPECT_EQ(S().entry, 70u);
}

TEST_F(UpFrontTest, EnterWithNothingTypedAppliesTheShownValue) {
    Tap(kRAD1);
    EXPECT_EQ(S().page, upfront::kCom1Entry);
    EXPECT_EQ(S().shown, 225);
    Tap(kENT);
    EXPECT_EQ(actions.com1Set, 225) << "COM1 set to its own truncated value";
    EXPECT_EQ(S().page, upfront::kMain);
    // RAD1, 2, 5, 0, ENT.
    Tap(kRAD1), Tap(kDigitKeys[2]), Tap(kDigitKeys[5]), Tap(kZero), Tap(kENT);
    EXPECT_EQ(actions.com1Set, 250);
    // The second radio keeps its own channel.
    Tap(kRAD2);
    // This channel is kept in the pad's shared state, not asked of the actions, so the fake has no
    // part in it.
    EXPECT_EQ(S().shown, 245);
    Tap(kDigitKeys[3]), Tap(kDigitKeys[1]), Tap(kDigitKeys[0]), Tap(kENT);
    EXPECT_EQ(S().com2, 310);
    Tap(kRAD2), Tap(kRAD2);
    EXPECT_EQ(S().page, upfront::kMain) << "pressed twice: back to the main page";
    EXPECT_EQ(S().shown, 0);
}

TEST_F(UpFrontTest, TacanPressedTwiceSwitchesItOff) {
    Tap(kTACAN);
    EXPECT_EQ(S().page, upfront::kTacanEntry);
    Tap(kDigitKeys[4]), Tap(kDigitKeys[2]), Tap(kENT);
    EXPECT_EQ(S().tacanMemory, 42);
    EXPECT_EQ(S().tacanChannel, 42);
    Tap(kTACAN);
    EXPECT_EQ(S().tacanChannel, 42) << "the memory comes back";
    // A press while the page is open switches off; the press before it opened the page and
    // recalled 42.
    Tap(kTACAN);
    EXPECT_EQ(S().tacanChannel, 0);
    EXPECT_EQ(S().page, upfront::kMain);
}

TEST_F(UpFrontTest, TheDisplayAreaDoesNothingAndOtherKeysAct) {
    for (int key : {0, 1, 2}) {
        upfront::Press(key, kMouseLeftDown, 99);
        EXPECT_EQ(S().pressed, -1);
        upfront::Press(key, kMouseLeftUp, 99);
    }
    EXPECT_EQ(S().entry, 0u);
    EXPECT_EQ(S().page, upfront::kMain);
    EXPECT_EQ(actions.clicks, 6) << "each click still sounds";
    upfront::Press(kHUD, kMouseLeftDown, 99);
    // The pressed field holds the key between press and release and is -1 otherwise.
    EXPECT_EQ(S().pressed, kHUD);
    EXPECT_EQ(actions.brightness, 0) << "acts on release";
    upfront::Press(kHUD, kMouseLeftUp, 99);
    EXPECT_EQ(S().pressed, -1);
    EXPECT_EQ(actions.brightness, 1);
    Tap(kDL);
    EXPECT_EQ(actions.dataLink, 1);
    upfront::Press(kHUD, 3, 99);  // neither press nor release
    // Six clicks from the display keys, two from kHUD and two from kDL make 10; the event 3 adds
    // none.
    EXPECT_EQ(actions.clicks, 10);
}

TEST_F(UpFrontTest, AutopilotKeysToggleModesAndReturnComesBack) {
    Tap(kAP);
    ASSERT_EQ(S().page, upfront::kAutopilot);
    // Key numbers belong to the page shown: 2 is a mode here but display area on the main page.
    // Each tap flips its own bit, so 1 and 512 combine to 513, and the second tap on 2 leaves 512.
    Tap(2);  // HDGHLD
    Tap(12);  // ILS
    EXPECT_EQ(actions.autopilot, 1 | 512);
    Tap(5);  // no label
    EXPECT_EQ(actions.autopilot, 1 | 512);
    Tap(2);
    EXPECT_EQ(actions.autopilot, 512);
    upfront::Press(14, kMouseLeftDown, 99);
    EXPECT_EQ(S().pressed, 14);
    upfront::Press(14, kMouseLeftUp, 99);
    EXPECT_EQ(S().page, upfront::kMain);
}

TEST_F(UpFrontTest, SystemDamageMissesClicksAndFlickersThePad) {
    actions.damage[24] = 50;
    int taken = 0;
    // Going once through the draws 0 to 99 makes the share exact: at 50 percent damage 50 of the
    // 100 presses are taken.
    for (int random = 0; random < 100; ++random) {
        const int before = actions.clicks;
        upfront::Press(kHUD, kMouseLeftDown, random);
        taken += actions.clicks - before;
    }
    EXPECT_EQ(taken, 50);
    pad->Layout({100, 200, 356, 392});
    int drawn = 0;
    for (int random = 0; random < 100; ++random) {
        pad->Render(random, 0);
        const auto* p = static_cast<const uint8_t*>(pad->Buffer()->GetMemoryPtr(true, false));
        bool any = false;
        // One pixel of index 5 is enough to count the frame as drawn.
        for (int i = 0; i < pad->Buffer()->Pitch() * 192 && !any; ++i) any = p[i] == 5;
        drawn += any;
    }
    EXPECT_EQ(drawn, 50);
    // System 24 is made whole first, so that the dark pad can come only from system 17.
    actions.damage[24] = 0, actions.damage[17] = 100;
    pad->Render(99, 0);
    const auto* p = static_cast<const uint8_t*>(pad->Buffer()->GetMemoryPtr(true, false));
    EXPECT_EQ(p[0], 1) << "no power: only the background";
}

// The mouse manager copies a region before calling it, so a page change
// inside the callback may swap every region.
TEST_F(UpFrontTest, APageChangeInsideTheKeyCallbackSwapsTheHotRegions) {
    MouseManager mouse;
    MouseManager* savedMouse = g_MouseManager;
    g_MouseManager = &mouse;
    InstrumentPlacement p{};
    p.rect = {100, 200, 356, 392};
    pad->Activate(p);
    EXPECT_EQ(mouse.RegionCount(), 25);
    // Turns a key into a screen point: column by remainder, row by quotient, offset by the
    // placement's corner (100, 200). The division uses the column count of the page asked for,
    // since the same key number lies elsewhere on each page.
    auto centre = [&](bool autopilot, int key, int& x, int& y) {
        const upfront::Grid& g = pad->GridOf(autopilot);
        x = 100 + g.columnCentre[key % g.columns], y = 200 + g.rowCentre[key / g.columns];
    };
    int x = 0, y = 0;
    centre(false, kAP, x, y);
    mouse.OnLButtonDown(x, y);
    // The main page's 5 by 5 regions give way to 3 by 5 while the callback of one of them is still
    // running.
    mouse.OnLButtonUp(x, y);
    EXPECT_EQ(S().page, upfront::kAutopilot);
    EXPECT_EQ(mouse.RegionCount(), 15);
    centre(true, 14, x, y);
    mouse.OnLButtonDown(x, y);
    mouse.OnLButtonUp(x, y);
    EXPECT_EQ(S().page, upfront::kMain);
    EXPECT_EQ(mouse.RegionCount(), 25);
    // Comes before the old manager is put back, since the pad's regions are in this one.
    pad->Deactivate(p);
    EXPECT_EQ(mouse.RegionCount(), 0);
    g_MouseManager = savedMouse;
}

// The pad on the player's own controller, clicked through the mouse
// manager: "RAD1", 2, 5, 0, "ENT" tunes COM1 to 250 and the read-out shows it.
TEST_F(UpFrontTest, ClicksTuneTheControllersRadioAndTheReadOutShowsIt) {
    // With no actions set the pad works on g_PlayerControl, so the keys reach a real controller
    // and not the fake.
    upfront::SetActions(nullptr);
    PlayerControl player;
    PlayerControl* savedPlayer = g_PlayerControl;
    g_PlayerControl = &player;
    MouseManager mouse;
    MouseManager* savedMouse = g_MouseManager;
    g_MouseManager = &mouse;
    InstrumentPlacement p{};
    p.rect = {100, 200, 356, 392};
    pad->Activate(p);
    for (int key : {kRAD1, kDigitKeys[2], kDigitKeys[5], kZero, kENT}) {
        const upfront::Grid& g = pad->GridOf(false);
        const int x = 100 + g.columnCentre[key % 5], y = 200 + g.rowCentre[key / 5];
        mouse.OnLButtonDown(x, y);
        mouse.OnLButtonUp(x, y);
    }
    EXPECT_FLOAT_EQ(player.Com1Frequency(), 250.0f);
    HUDCtrlInstrument readout(nullptr, {0, 0, 64, 16});
    InstrumentPlacement r{};
    r.rect = {0, 0, 64, 16};
    readout.Update(r);
    EXPECT_STREQ(readout.Text(), "250.0");
    pad->Deactivate(p);
    g_MouseManager = savedMouse;
    g_PlayerControl = savedPlayer;
}

TEST_F(UpFrontTest, TheGridFollowsThePlacement) {
    // The first row's centre is 0.17 of the height, 32.64 cut to 32. Rows and columns are not
    // uniform: the first row is twice as high as the second, and column 2 is narrower than column
    // 3. Key 13 of the autopilot page has an empty label, not a null one.
    const upfront::Grid g = upfront::MainGrid(256, 192, 8, 8);
    EXPECT_EQ(g.rowCentre[0], int(0.17f * 192));
    EXPECT_EQ(g.halfHeight[0], 28);
    EXPECT_EQ(g.halfHeight[1], 14);
    EXPECT_EQ(g.halfWidth[2], 16);
    EXPECT_EQ(g.halfWidth[3], 24);
    const upfront::Grid a = upfront::AutopilotGrid(256, 192, 8, 8);
    EXPECT_EQ(a.columns, 3);
    EXPECT_EQ(a.halfWidth[0], 28);
    EXPECT_STREQ(upfront::Label(false, kRAD1), "RAD1");
    EXPECT_STREQ(upfront::Label(true, 14), "RETURN");
    EXPECT_STREQ(upfront::Label(true, 13), "");
}

}  // namespace

namespace {

TEST_F(UpFrontTest, AQuadPlacementIsBlittedBeforeTheOverlayIsFlushed) {
    cockpittest::Low low;
    InstrumentPlacement* plain = cockpittest::Placement(low, {100, 200, 356, 392}, 0);
    // Activate sets the flag from the placement's shape: a plain rectangle is blitted after the
    // flush, one with four corners before the elements.
    pad->Activate(*plain);
    EXPECT_EQ(plain->flags, placementflags::kBlitAfterFlush);
    pad->Deactivate(*plain);
    // Drawn onto the overlay after its flush, a quad would never show.
    InstrumentPlacement* quad = cockpittest::Placement(low, {100, 200, 356, 392}, 0);
    auto* corners = low.Make<CockpitPoint>(4);
    // A trapezoid, 224 wide at y 200 and 256 at y 392, within the same bounds as the plain
    // placement.
    corners[0] = {116, 200}, corners[1] = {340, 200}, corners[2] = {356, 392}, corners[3] = {100, 392};
    quad->quad.set(corners);
    quad->quadCount = 4;
    pad->Activate(*quad);
    EXPECT_EQ(quad->flags, placementflags::kBlitBeforeElements);
    pad->Deactivate(*quad);
}

}  // namespace
