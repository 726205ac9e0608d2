// The panel's buttons: the display bezels, station select and bingo, the
// levers and knobs, the hook and damage lights, and the power rule.
#include <gtest/gtest.h>

#include <vector>

#include "cockpit/buttons.h"
#include "shell/mouseman.h"
#include "tests/cockpit/cockpittest.h"

namespace {

// Takes the place of the aircraft behind the buttons. Tests set its fields to choose what a panel
// reads, and read its lists and counters to see which actions a click caused. Display, handle,
// engines, hook and arming also change when acted on, so later steps see the result.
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
    // A system number outside the array reads as undamaged instead of reading past its end.
    int DamagePercent(int system) override { return system >= 0 && system < 32 ? damage[system] : 0; }
    void SetCurrentMFD(int display) override { current = display; }
    int MFDPage(int display) override { return page[display]; }
    // The page goes to the display chosen last. SetCurrentMFD must therefore come first, as
    // current starts at -1, which is no index into page.
    void SetMFDPage(int p) override { pages.push_back(p), page[current] = p; }
    void MFDZoom(int out) override { zoom = out; }
    // A fixed 6, so a button that brings back the last radar page can be recognised by that
    // number.
    int LastRadarPage() override { return 6; }
    void NextRadarPage() override { ++radarSteps; }
    void PrevRadarPage() override { --radarSteps; }
    int WeaponMode() override { return weaponMode; }
    void WeaponModeToggle() override { ++modeToggles, weaponMode ^= 1; }
    // The limits are tested before the step. From 14400 up or 1500 down nothing changes, and
    // values in whole hundreds stay within the range.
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
    // This flips the engine either way, so a button meant only to start one has to ask EngineOn
    // first.
    void EngineToggle(int which) override { engines[which] = !engines[which]; }
    void Jettison(int station) override { jettisoned.push_back(station); }
    bool WheelBrake() override { return false; }
    void ToggleWheelBrake() override {}
    bool FuelDump() override { return false; }
    void ToggleFuelDump() override {}
    bool HookDown() override { return hook; }
    void ToggleHook() override { hook = !hook; }
    int Fuel() override { return fuel; }
    bool EngineFire(int which) override { return fire[which]; }
    bool ApproachCheck() override { return false; }
    bool AirBrake() override { return false; }
    bool AutoDispense() override { return false; }
    bool Jammer() override { return false; }
    bool OnCatapult() override { return false; }
    float Alpha() override { return alpha; }
    bool WeaponCue(int which) override { return cue[which]; }
    bool MasterArm() override { return arm; }
    void ToggleMasterArm() override { arm = !arm; }
    void JettisonExternal() override { ++externalJettisons; }
    bool SpinRecovery() override { return spin; }
    bool SpinRecoveryAutomatic() override { return false; }
    void SetSpinRecovery(bool on) override { spin = on; }
    // The list is filled in even when the result is false, which shows whether the caller obeys
    // the result or just looks at the list.
    bool Threats(std::vector<WOFlags>& out) override {
        out = threats;
        return haveThreats;
    }
    std::vector<WOFlags> threats;
    bool haveThreats = true;
    int fuel = 8000, externalJettisons = 0;
    bool fire[2] = {}, cue[2] = {}, arm = false, spin = false;
    float alpha = 0.0f;
};

// Connects one ButtonInstrument to the fake actions. The instrument is deleted before the actions
// are withdrawn, so it never exists without them.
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
        // The number stored as the placement's parameter selects the panel, so a single instrument
        // can serve several panels in one test. Elements are 4 units wide and start 10 apart,
        // which makes click positions easy to work out: element 7 begins at x = 70.
        InstrumentPlacement* p = cockpittest::Placement(low, {0, 0, 400, 40}, n, 4);
        auto* parameter = low.Make<int32_t>();
        *parameter = number;
        p->parameter.set(parameter);
        return p;
    }
    int State(InstrumentPlacement& p, int e) { return instrument->GetElementState(p, e); }
    void Tap(InstrumentPlacement& p, int e, int x, int y) {
        // Press and release fall on the same point. Tests that care about what happens between the
        // two call Click themselves.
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
    // The press already makes this display current, so the page set on release goes to the right
    // one.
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
        // The same page sits on different elements from display to display: page 0 is element 15
        // on display 0 but 21 on display 2. Element 7 of display 0 has no page of its own and
        // brings up LastRadarPage, here 6.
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
    // Page 2 has no radar steps, so element 11 does nothing. On page 5 one step forward and two
    // back leave -1.
    fake.page[0] = 2;
    Tap(d0, 11, 0, 0);
    EXPECT_EQ(fake.radarSteps, 0);
    fake.page[0] = 5;
    Tap(d0, 11, 0, 0), Tap(d0, 13, 0, 0), Tap(d0, 13, 0, 0);
    EXPECT_EQ(fake.radarSteps, -1);
    // The ground map from air-to-air switches the weapon mode.
    Tap(d0, 9, 0, 0);
    EXPECT_EQ(fake.page[0], 1);
    // The weapon mode started at 0, so choosing this page toggles it exactly once.
    EXPECT_EQ(fake.modeToggles, 1);
    // Element 19 of display 2 is momentary without an action: no sound.
    InstrumentPlacement& d2 = *Panel(2, 30);
    fake.sounds.clear();
    instrument->Click(d2, 19, kMouseLeftDown, 0, 0);
    // Lighting on a press and having an action are separate: this element lights up although
    // nothing is called and no sound is made.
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
    // The middle itself belongs to the raising half, so x = 72 adds 100 and x = 71 takes 100 off.
    // State 2 shows a raise, 1 a lowering and 0 the knob at rest.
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
    // At the lower limit the value stays put, but the knob still turns to show the press.
    EXPECT_EQ(fake.bingo, 1500);
    EXPECT_EQ(State(p, 7), 1);
    // Station select: element 0 is station 6.
    Tap(p, 0, 0, 0);
    // The whole mask is compared, so no station may be left selected from earlier. A second tap
    // clears the same bit again.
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
    // Handle down is enough to refuse, and so is being on the ground, so each is tried while the
    // other condition allows the drop. The selection survives a refusal, as the third press shows.
    EXPECT_TRUE(fake.jettisoned.empty());
    EXPECT_EQ(State(p, 3), 1) << "the knob does not advance";
    fake.handleDown = false, fake.airborne = false;
    instrument->Click(p, 3, kMouseLeftDown, 31, 2);
    EXPECT_TRUE(fake.jettisoned.empty());
    fake.airborne = true;
    instrument->Click(p, 3, kMouseLeftDown, 31, 2);
    // Selected stations go in rising order. The knob then moves to 9, and the shared copy must
    // follow it.
    EXPECT_EQ(fake.jettisoned, (std::vector<int>{4, 6}));
    EXPECT_EQ(State(p, 3), 9);
    EXPECT_EQ(buttons::Shared().knob, 9);
    // Released at the right, low: position 9; high: 5.
    instrument->Click(p, 3, kMouseLeftUp, 34, 0);
    EXPECT_EQ(State(p, 3), 5);
    instrument->Click(p, 3, kMouseLeftDown, 31, 2);
    // Position 5 has a station of its own and drops 7 whatever is selected; the press then moves
    // the knob on to 6.
    EXPECT_EQ(fake.jettisoned.back(), 7) << "position 5 drops station 7";
    EXPECT_EQ(State(p, 3), 6);
}

TEST_F(ButtonsTest, StartersAndGearHandle) {
    InstrumentPlacement& p = *Panel(9, 6);
    // The element spans 10 to 14, and its left half belongs to engine 0. The button is lit while
    // held.
    instrument->Click(p, 1, kMouseLeftDown, 10, 2);  // left of 12
    EXPECT_TRUE(fake.engines[0]);
    EXPECT_EQ(State(p, 1), 1);
    instrument->Click(p, 1, kMouseLeftUp, 10, 2);
    EXPECT_EQ(State(p, 1), 0);
    instrument->Click(p, 1, kMouseLeftDown, 10, 2);
    // The action is a toggle, so a second press must not reach it while the engine runs.
    EXPECT_TRUE(fake.engines[0]) << "a starter only switches on";
    Tap(p, 0, 0, 0);
    EXPECT_FALSE(fake.handleDown);
    EXPECT_EQ(State(p, 0), 0);
}

TEST_F(ButtonsTest, DamageLightsAndThePowerRule) {
    InstrumentPlacement& ten = *Panel(10, 10);
    // Only two damaged systems and one running engine are set; the lights expected below follow
    // from these, with everything else at its default.
    fake.damage[0] = 45, fake.damage[16] = 60, fake.engines[0] = true;
    instrument->Step(ten, 1.0f);
    const int expected[10] = {0, 0, 1, 1, 1, 0, 0, 1, 0, 0};
    for (int e = 0; e < 10; ++e) EXPECT_EQ(State(ten, e), expected[e]) << e;
    Tap(ten, 0, 0, 0);
    EXPECT_TRUE(fake.hook);
    // The last sound is still the press click, so the release of this switch makes none.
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
    // The gear handle is on another panel and is moved by hand, so it shows its position without
    // power.
    EXPECT_EQ(State(nine, 0), 1);
}

TEST_F(ButtonsTest, GearAndFlapLightsBlinkInTransit) {
    InstrumentPlacement& p = *Panel(4, 15);
    // Steady states first: lights that are on here must not blink until the gear and flaps are set
    // moving.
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
    // Sixty frames at 30 a second cover two seconds, or four half seconds. Whether the last change
    // falls inside depends on rounding, so 3 or 4 are accepted.
    EXPECT_GE(changes, 3);
    EXPECT_LE(changes, 4);
}

// Counts warning tones alone, since taps add clicks to the same list.
int Tones(const FakeActions& f) {
    int n = 0;
    for (int s : f.sounds) n += s == buttons::kWarningTone;
    return n;
}

TEST_F(ButtonsTest, AnAcknowledgedLowFuelCautionStaysDarkUntilItComesBack) {
    InstrumentPlacement& p = *Panel(6, 20);
    // Runs a whole frame as the panel does, step and then draw, and reads the light in between, as
    // the step left it.
    auto frame = [&](float t) {
        instrument->Step(p, t);
        const int lit = State(p, 1);
        instrument->Blit(p);
        return lit;
    };
    EXPECT_EQ(frame(0.1f), 0);
    // The caution comes on somewhere between 1600 and 1400. The fake's bingo setting plays no
    // part, as no action reports it.
    fake.fuel = 1400;
    EXPECT_EQ(frame(0.2f), 1);
    EXPECT_EQ(frame(0.3f), 1);
    EXPECT_EQ(Tones(fake), 1) << "one tone a rising edge, not a frame";
    Tap(p, 1, 12, 2);
    // The tap acknowledges this one condition, and that lasts while the condition holds. Rising to
    // 1600 ends it, so the next fall counts as new and sounds a second tone.
    EXPECT_EQ(frame(0.4f), 0);
    EXPECT_EQ(frame(0.5f), 0) << "acknowledged while the fuel stays low";
    fake.fuel = 1600;
    EXPECT_EQ(frame(0.6f), 0);
    fake.fuel = 1400;
    EXPECT_EQ(frame(0.7f), 1) << "warns again when it comes back";
    EXPECT_EQ(Tones(fake), 2);
    // Another condition lights it although the fuel stays acknowledged.
    Tap(p, 1, 12, 2);
    EXPECT_EQ(frame(0.8f), 0);
    // Several conditions share this light and each is acknowledged on its own, so slight damage is
    // enough to light it again.
    fake.damage[0] = 5;
    EXPECT_EQ(frame(0.9f), 1);
}

TEST_F(ButtonsTest, ThreatLightsComeOnByKindAndGoOutWithTheList) {
    InstrumentPlacement& p = *Panel(6, 20);
    auto lights = [&] {
        std::vector<int> lit;
        // Elements 14 to 17 are the threat lights.
        for (int e = 14; e <= 17; ++e) lit.push_back(State(p, e));
        return lit;
    };
    auto kind = [](int category, int subcategory, int function) {
        return WOFlags::FromObjectType(category, subcategory, function, true);
    };
    instrument->Step(p, 0.1f);
    EXPECT_EQ(lights(), (std::vector<int>{0, 0, 0, 0}));
    // A site of function 1, of function 2, a ship, a fighter.
    fake.threats = {kind(2, 1, 1)};
    instrument->Step(p, 0.2f);
    EXPECT_EQ(lights(), (std::vector<int>{1, 0, 0, 0}));
    fake.threats = {kind(2, 1, 2), kind(0x20, 4, 0), kind(1, 1, 1)};
    instrument->Step(p, 0.3f);
    // The first site has left the list, but its light stays on: entries add lights, and only an
    // empty or unavailable list puts them out.
    EXPECT_EQ(lights(), (std::vector<int>{1, 1, 1, 1})) << "only switched on while the list has entries";
    fake.threats = {kind(2, 1, 4)};
    instrument->Step(p, 0.4f);
    EXPECT_EQ(State(p, 17), 1);
    EXPECT_EQ(buttons::ThreatLight(kind(4, 2, 1)), -1) << "a weapon lights nothing";
    fake.threats.clear();
    instrument->Step(p, 0.5f);
    EXPECT_EQ(lights(), (std::vector<int>{0, 0, 0, 0}));
    fake.threats = {kind(1, 1, 1)};
    // The list still holds a fighter, but the call reports failure, so its contents must be
    // ignored.
    fake.haveThreats = false;
    instrument->Step(p, 0.6f);
    EXPECT_EQ(lights(), (std::vector<int>{0, 0, 0, 0})) << "no list at all";
}

TEST_F(ButtonsTest, AnExtinguisherIsSelectedThenDischarged) {
    InstrumentPlacement& caution = *Panel(6, 20);
    // The two panels work together through the shared state: the caution panel selects an
    // extinguisher and the fire panel discharges it. Tapping in the other order would find nothing
    // selected.
    InstrumentPlacement& fire = *Panel(7, 4);
    fake.fire[0] = true;
    instrument->Step(caution, 0.1f);
    EXPECT_EQ(State(caution, 0), 1);
    // The fire is in one engine only, so this light must stay dark.
    EXPECT_EQ(State(caution, 19), 0);
    Tap(caution, 0, 2, 2);
    // The caution light goes from 1, burning, to 2, selected. Entry 0 of the shared array carries
    // the choice to the other panel.
    EXPECT_EQ(State(caution, 0), 2);
    EXPECT_EQ(buttons::Shared().extinguisher[0], 1);
    instrument->Step(fire, 0.1f);
    EXPECT_EQ(State(fire, 0), 1) << "selected";
    Tap(fire, 0, 2, 2);
    EXPECT_EQ(State(fire, 0), 3);
    // Discharging clears the selection in entry 0 and records the discharge in entry 2. That is
    // why the light stays at 3 after a step, and why another tap has nothing to act on.
    EXPECT_EQ(buttons::Shared().extinguisher[0], 0);
    EXPECT_EQ(buttons::Shared().extinguisher[2], 1);
    instrument->Step(fire, 0.2f);
    EXPECT_EQ(State(fire, 0), 3) << "discharged";
    Tap(fire, 0, 2, 2);
    EXPECT_EQ(buttons::Shared().extinguisher[2], 1) << "nothing selected: nothing more discharges";
    // Master arm, and the stores only with the gear up in the air.
    Tap(fire, 2, 22, 2);
    EXPECT_TRUE(fake.arm);
    fake.handleDown = true;
    Tap(fire, 3, 32, 2);
    // The fake is airborne by default, so the handle alone decides: down refuses, up lets the
    // stores go.
    EXPECT_EQ(fake.externalJettisons, 0);
    fake.handleDown = false;
    Tap(fire, 3, 32, 2);
    EXPECT_EQ(fake.externalJettisons, 1);
}

TEST_F(ButtonsTest, TheGuardedSpinSwitch) {
    InstrumentPlacement& p = *Panel(8, 4);
    // The switch has three states: 0 closed, 1 guard open, 2 engaged. The height of the click
    // matters only with the guard open, where y = 0 closes it and y = 3 engages, so one stray tap
    // cannot engage it.
    Tap(p, 2, 22, 3);  // closed: the guard opens
    EXPECT_EQ(State(p, 2), 1);
    EXPECT_FALSE(fake.spin);
    Tap(p, 2, 22, 0);  // upper half: closed again
    EXPECT_EQ(State(p, 2), 0);
    Tap(p, 2, 22, 3);
    Tap(p, 2, 22, 3);  // lower half: engaged
    EXPECT_EQ(State(p, 2), 2);
    EXPECT_TRUE(fake.spin);
    instrument->Step(p, 0.1f);
    // A step takes the state from the action again, and it must agree with what the tap set.
    // Element 3 lights while recovery is on.
    EXPECT_EQ(State(p, 2), 2);
    EXPECT_EQ(State(p, 3), 1);
    Tap(p, 2, 22, 3);  // on round to 0: off
    EXPECT_EQ(State(p, 2), 0);
    EXPECT_FALSE(fake.spin);
}

TEST_F(ButtonsTest, TheIndexerShowsOnlyGearDownInTheAir) {
    InstrumentPlacement& p = *Panel(5, 4);
    struct Case {
        float alpha;
        bool down, airborne;
        // Neighbouring lights overlap between the steady bands: at 0.125 the second and third are
        // both lit, at 0.14 just the second, at 0.158 the first and second. The last two rows keep
        // an angle that would light one but raise the handle or stand on the ground.
        int lights[3];
    } cases[] = {{0.10f, true, true, {0, 0, 1}},  {0.125f, true, true, {0, 1, 1}}, {0.14f, true, true, {0, 1, 0}},
                 {0.158f, true, true, {1, 1, 0}}, {0.20f, true, true, {1, 0, 0}},  {0.20f, false, true, {0, 0, 0}},
                 {0.10f, true, false, {0, 0, 0}}};
    for (const Case& c : cases) {
        fake.alpha = c.alpha, fake.handleDown = c.down, fake.airborne = c.airborne;
        instrument->Step(p, 0.1f);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(State(p, 1 + i), c.lights[i]) << c.alpha << " " << i;
    }
    fake.cue[0] = true;
    // The last row left the aircraft on the ground, so the cue light does not depend on the
    // indexer's conditions.
    instrument->Step(p, 0.2f);
    EXPECT_EQ(State(p, 0), 1);
    fake.cue[1] = true;
    instrument->Step(p, 0.3f);
    // Both cues are true now, and the second one wins.
    EXPECT_EQ(State(p, 0), 2);
}

TEST_F(ButtonsTest, AHotSpotCallsTheInstrumentBack) {
    MouseManager mouse;
    MouseManager* saved = g_MouseManager;
    // Regions are registered with the global manager, so a local one is put in its place and the
    // old one is restored at the end.
    g_MouseManager = &mouse;
    InstrumentPlacement& p = *Panel(1, 30);
    instrument->Activate(p);
    // Each of the 30 elements gets its own region, and x = 152 falls in that of element 15, which
    // spans 150 to 154.
    EXPECT_EQ(mouse.RegionCount(), 30);
    mouse.OnLButtonDown(152, 2);
    mouse.OnLButtonUp(152, 2);
    ASSERT_EQ(fake.pages.size(), 1u);
    EXPECT_EQ(fake.pages[0], 10);
    // This has to happen while the local manager is still the global one, because that is where
    // the regions are.
    instrument->Deactivate(p);
    EXPECT_EQ(mouse.RegionCount(), 0);
    g_MouseManager = saved;
}

}  // namespace
