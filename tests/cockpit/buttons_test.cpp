// The panel's buttons: the display bezels, station select and bingo, the
// levers and knobs, the hook and damage lights, and the power rule.
#include <gtest/gtest.h>

#include <vector>

#include "cockpit/buttons.h"
#include "shell/mouseman.h"
#include "tests/cockpit/cockpittest.h"

namespace {

struct FakeActions : buttons::Actions {
    std::vector<int> sounds, pages, jettisoned;
    int damage[32] = {};
    int current = -1, zoom = -1, bingo = 5000, gear = 0, flaps = 0, radarSteps = 0, modeToggles = 0;
    int page[3] = {0, 0, 0};
    int weaponMode = 0;
    float flapCommand = 0.0f;
    bool handleDown = true, airborne = true, hook = false;
    bool engines[2] = {false, false};
    void Sound(int request) override { sounds.push_back(request); }
    int DamagePercent(int system) override { return system >= 0 && system < 32 ? damage[system] : 0; }
    void SetCurrentMFD(int display) override { current = display; }
    int MFDPage(int display) override { return page[display]; }
    void SetMFDPage(int p) override { pages.push_back(p), page[current] = p; }
    void MFDZoom(int out) override { zoom = out; }
    int LastRadarPage() override { return 6; }
    void NextRadarPage() override { ++radarSteps; }
    void PrevRadarPage() override { --radarSteps; }
    int WeaponMode() override { return weaponMode; }
    void WeaponModeToggle() override { ++modeToggles, weaponMode ^= 1; }
    void AdjustBingo(bool up) override {
        if (up && bingo < 14400) bingo += 100;
        if (!up && bingo > 1500) bingo -= 100;
    }
    int GearState() override { return gear; }
    int FlapState() override { return flaps; }
    float FlapCommand() override { return flapCommand; }
    bool GearHandleDown() override { return handleDown; }
    bool Airborne() override { return airborne; }
    void ToggleGear() override { handleDown = !handleDown; }
    void SetFlaps(int) override {}
    bool EngineOn(int which) override { return engines[which]; }
    void EngineToggle(int which) override { engines[which] = !engines[which]; }
    void Jettison(int station) override { jettisoned.push_back(station); }
    bool WheelBrake() override { return false; }
    void ToggleWheelBrake() override {}
    bool FuelDump() override { return false; }
    void ToggleFuelDump() override {}
    bool HookDown() override { return hook; }
    void ToggleHook() override { hook = !hook; }
    int Fuel() override { return 8000; }
};

class ButtonsTest : public testing::Test {
protected:
    void SetUp() override {
        buttons::SetActions(&fake);
        instrument = new ButtonInstrument(nullptr);
    }
    void TearDown() override {
        delete instrument;
        buttons::SetActions(nullptr);
    }
    // A panel of n elements, element i at (10 i, 0, 10 i + 4, 4).
    InstrumentPlacement* Panel(int number, int n) {
        InstrumentPlacement* p = cockpittest::Placement(low, {0, 0, 400, 40}, n, 4);
        auto* parameter = low.Make<int32_t>();
        *parameter = number;
        p->parameter.set(parameter);
        return p;
    }
    int State(InstrumentPlacement& p, int e) { return instrument->GetElementState(p, e); }
    void Tap(InstrumentPlacement& p, int e, int x, int y) {
        instrument->Click(p, e, kMouseLeftDown, x, y);
        instrument->Click(p, e, kMouseLeftUp, x, y);
    }
    cockpittest::Low low;
    FakeActions fake;
    ButtonInstrument* instrument = nullptr;
};

TEST_F(ButtonsTest, BezelElement15OfDisplay1ShowsTheStoresPage) {
    InstrumentPlacement& p = *Panel(1, 30);
    instrument->Click(p, 15, kMouseLeftDown, 152, 2);
    EXPECT_EQ(fake.current, 1);
    EXPECT_EQ(State(p, 15), 1) << "a momentary button lights on its press";
    EXPECT_TRUE(fake.pages.empty()) << "acts on release";
    instrument->Click(p, 15, kMouseLeftUp, 152, 2);
    EXPECT_EQ(State(p, 15), 0);
    ASSERT_EQ(fake.pages.size(), 1u);
    EXPECT_EQ(fake.pages[0], 10);
    EXPECT_EQ(fake.sounds, (std::vector<int>{buttons::kClickOn, buttons::kClickOff}));
}

TEST_F(ButtonsTest, EachBezelPicksItsPage) {
    struct Case {
        int display, element;
        std::vector<int> pages;
    } cases[] = {{0, 15, {0}}, {2, 21, {0}}, {0, 17, {4}}, {2, 23, {3}}, {0, 19, {9}},
                 {1, 19, {11}}, {2, 25, {9}}, {0, 5, {2}},  {2, 7, {2}},  {0, 7, {6}}};
    for (const Case& c : cases) {
        fake.pages.clear();
        InstrumentPlacement& p = *Panel(c.display, 30);
        Tap(p, c.element, 0, 0);
        EXPECT_EQ(fake.pages, c.pages) << c.display << " " << c.element;
    }
    // Zoom, and the radar pages' steps only while one shows.
    InstrumentPlacement& d0 = *Panel(0, 30);
    Tap(d0, 3, 0, 0);
    EXPECT_EQ(fake.zoom, 1);
    fake.page[0] = 2;
    Tap(d0, 11, 0, 0);
    EXPECT_EQ(fake.radarSteps, 0);
    fake.page[0] = 5;
    Tap(d0, 11, 0, 0), Tap(d0, 13, 0, 0), Tap(d0, 13, 0, 0);
    EXPECT_EQ(fake.radarSteps, -1);
    // The ground map from air-to-air switches the weapon mode.
    Tap(d0, 9, 0, 0);
    EXPECT_EQ(fake.page[0], 1);
    EXPECT_EQ(fake.modeToggles, 1);
    // Element 19 of display 2 is momentary without an action: no sound.
    InstrumentPlacement& d2 = *Panel(2, 30);
    fake.sounds.clear();
    instrument->Click(d2, 19, kMouseLeftDown, 0, 0);
    EXPECT_EQ(State(d2, 19), 1);
    EXPECT_TRUE(fake.sounds.empty());
    // An element with neither keeps its state.
    instrument->Click(d0, 0, kMouseLeftDown, 0, 0);
    EXPECT_EQ(State(d0, 0), 0);
}

TEST_F(ButtonsTest, TheBingoKnobStaysWithinItsRangeAndItsMiddleRaises) {
    InstrumentPlacement& p = *Panel(4, 15);
    // Element 7 spans 70-74: its middle is 72.
    instrument->Click(p, 7, kMouseLeftDown, 72, 2);
    EXPECT_EQ(fake.bingo, 5100);
    EXPECT_EQ(State(p, 7), 2);
    instrument->Click(p, 7, kMouseLeftUp, 72, 2);
    EXPECT_EQ(State(p, 7), 0);
    instrument->Click(p, 7, kMouseLeftDown, 71, 2);
    EXPECT_EQ(fake.bingo, 5000);
    EXPECT_EQ(State(p, 7), 1);
    fake.bingo = 14400;
    instrument->Click(p, 7, kMouseLeftDown, 74, 2);
    EXPECT_EQ(fake.bingo, 14400);
    EXPECT_EQ(State(p, 7), 2) << "shows the raise even at the top";
    fake.bingo = 1500;
    instrument->Click(p, 7, kMouseLeftDown, 70, 2);
    EXPECT_EQ(fake.bingo, 1500);
    EXPECT_EQ(State(p, 7), 1);
    // Station select: element 0 is station 6.
    Tap(p, 0, 0, 0);
    EXPECT_EQ(buttons::Shared().stations, 1 << 6);
    EXPECT_EQ(State(p, 0), 1);
    instrument->Step(p, 1.0f);
    EXPECT_EQ(State(p, 0), 1) << "the update shows the station bit";
    Tap(p, 0, 0, 0);
    EXPECT_EQ(buttons::Shared().stations, 0);
}

TEST_F(ButtonsTest, JettisonByKnobIsRefusedWithTheGearDownOrOnTheGround) {
    InstrumentPlacement& p = *Panel(9, 6);
    // Element 3 spans 30-34 x 0-4: u 0.25, v 0.5 is the knob's press.
    instrument->SetElementState(p, 3, 1, false);
    buttons::Shared().stations = 1 << 4 | 1 << 6;
    fake.handleDown = true;
    instrument->Click(p, 3, kMouseLeftDown, 31, 2);
    EXPECT_TRUE(fake.jettisoned.empty());
    EXPECT_EQ(State(p, 3), 1) << "the knob does not advance";
    fake.handleDown = false, fake.airborne = false;
    instrument->Click(p, 3, kMouseLeftDown, 31, 2);
    EXPECT_TRUE(fake.jettisoned.empty());
    fake.airborne = true;
    instrument->Click(p, 3, kMouseLeftDown, 31, 2);
    EXPECT_EQ(fake.jettisoned, (std::vector<int>{4, 6}));
    EXPECT_EQ(State(p, 3), 9);
    EXPECT_EQ(buttons::Shared().knob, 9);
    // Released at the right, low: position 9; high: 5.
    instrument->Click(p, 3, kMouseLeftUp, 34, 0);
    EXPECT_EQ(State(p, 3), 5);
    instrument->Click(p, 3, kMouseLeftDown, 31, 2);
    EXPECT_EQ(fake.jettisoned.back(), 7) << "position 5 drops station 7";
    EXPECT_EQ(State(p, 3), 6);
}

TEST_F(ButtonsTest, StartersAndGearHandle) {
    InstrumentPlacement& p = *Panel(9, 6);
    instrument->Click(p, 1, kMouseLeftDown, 10, 2);  // left of 12
    EXPECT_TRUE(fake.engines[0]);
    EXPECT_EQ(State(p, 1), 1);
    instrument->Click(p, 1, kMouseLeftUp, 10, 2);
    EXPECT_EQ(State(p, 1), 0);
    instrument->Click(p, 1, kMouseLeftDown, 10, 2);
    EXPECT_TRUE(fake.engines[0]) << "a starter only switches on";
    Tap(p, 0, 0, 0);
    EXPECT_FALSE(fake.handleDown);
    EXPECT_EQ(State(p, 0), 0);
}

TEST_F(ButtonsTest, DamageLightsAndThePowerRule) {
    InstrumentPlacement& ten = *Panel(10, 10);
    fake.damage[0] = 45, fake.damage[16] = 60, fake.engines[0] = true;
    instrument->Step(ten, 1.0f);
    const int expected[10] = {0, 0, 1, 1, 1, 0, 0, 1, 0, 0};
    for (int e = 0; e < 10; ++e) EXPECT_EQ(State(ten, e), expected[e]) << e;
    Tap(ten, 0, 0, 0);
    EXPECT_TRUE(fake.hook);
    EXPECT_EQ(fake.sounds.back(), buttons::kClickOn);
    instrument->Step(ten, 1.1f);
    EXPECT_EQ(State(ten, 0), 1);
    // No power: the lights go dark, the levers still follow.
    fake.damage[17] = 100;
    instrument->Step(ten, 1.2f);
    for (int e = 0; e < 10; ++e) EXPECT_EQ(State(ten, e), 0) << e;
    InstrumentPlacement& nine = *Panel(9, 6);
    fake.handleDown = true;
    instrument->Step(nine, 1.2f);
    EXPECT_EQ(State(nine, 0), 1);
}

TEST_F(ButtonsTest, GearAndFlapLightsBlinkInTransit) {
    InstrumentPlacement& p = *Panel(4, 15);
    fake.gear = 1, fake.flaps = 2;
    instrument->Step(p, 0.0f);
    EXPECT_EQ(State(p, 9), 1);
    EXPECT_EQ(State(p, 11), 1);
    EXPECT_EQ(State(p, 12), 1);
    EXPECT_EQ(State(p, 13), 0);
    EXPECT_EQ(State(p, 14), 1);
    // In transit the flap light toggles every half second.
    fake.flaps = 3, fake.gear = 3;
    std::vector<int> seen;
    for (int frame = 1; frame <= 60; ++frame) {
        instrument->Step(p, frame / 30.0f);
        seen.push_back(State(p, 12));
    }
    int changes = 0;
    for (size_t i = 1; i < seen.size(); ++i) changes += seen[i] != seen[i - 1];
    EXPECT_GE(changes, 3);
    EXPECT_LE(changes, 4);
}

TEST_F(ButtonsTest, AHotSpotCallsTheInstrumentBack) {
    MouseManager mouse;
    MouseManager* saved = g_MouseManager;
    g_MouseManager = &mouse;
    InstrumentPlacement& p = *Panel(1, 30);
    instrument->Activate(p);
    EXPECT_EQ(mouse.RegionCount(), 30);
    mouse.OnLButtonDown(152, 2);
    mouse.OnLButtonUp(152, 2);
    ASSERT_EQ(fake.pages.size(), 1u);
    EXPECT_EQ(fake.pages[0], 10);
    instrument->Deactivate(p);
    EXPECT_EQ(mouse.RegionCount(), 0);
    g_MouseManager = saved;
}

}  // namespace
