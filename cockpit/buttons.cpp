/*
 * Runs the clickable switches, knobs and lights of the cockpit panels. The integer parameter of a
 * placement picks its panel, and both Click and Step switch on that number. Mouse events reach
 * Click through a small record whose address is handed to the hot spots. Click changes the
 * aircraft through the Actions interface or notes a choice in one shared State, and Step then
 * reads both back to set element states. The panels depend on each other through that State:
 * stations chosen on panel 4 are dropped from panel 9, and an extinguisher armed on panel 6 is
 * fired from panel 7.
 */
#include "cockpit/buttons.h"

#include <algorithm>
#include <cstdint>

#include "control/playerctl.h"
#include "flight/flightmodel.h"
#include "outside/corekit/corekit.h"
#include "platform/arena.h"
#include "shell/gameclock.h"
#include "shell/mouseman.h"
#include "world/wobject.h"

namespace buttons {

namespace {

// The controller's and the flight model's own.
class PlayerActions : public Actions {
public:
    // Player and flight model pointers can be null, so each method here tests the one it uses.
    // Without it, commands do nothing and queries return a neutral value, which lets panels be
    // stepped with no player present.
    void Sound(int request) override {
        if (g_PlayerControl) g_PlayerControl->PlayCockpitSound(request);
    }
    int DamagePercent(int system) override { return g_PlayerControl ? g_PlayerControl->Damage().SystemPercent(system) : 0; }
    void SetCurrentMFD(int display) override {
        if (g_PlayerControl) g_PlayerControl->SetCurrentMFD(display);
    }
    int MFDPage(int display) override { return g_PlayerControl ? g_PlayerControl->MFDPage(display) : 0; }
    void SetMFDPage(int page) override {
        if (g_PlayerControl) g_PlayerControl->SetMFDPage(page);
    }
    void MFDZoom(int out) override {
        if (g_PlayerControl) g_PlayerControl->MFDZoom(out);
    }
    // The fallback 5 is the lowest page that IsRadarPage accepts, so the radar button still asks
    // for a radar page when there is no player.
    int LastRadarPage() override { return g_PlayerControl ? g_PlayerControl->LastRadarPage() : 5; }
    void NextRadarPage() override {
        if (g_PlayerControl) g_PlayerControl->NextRadarPage();
    }
    void PrevRadarPage() override {
        if (g_PlayerControl) g_PlayerControl->PrevRadarPage();
    }
    int WeaponMode() override { return g_PlayerControl ? g_PlayerControl->WeaponMode() : 0; }
    void WeaponModeToggle() override {
        if (g_PlayerControl) g_PlayerControl->WeaponModeToggle(0);
    }
    void AdjustBingo(bool up) override {
        if (g_PlayerControl) g_PlayerControl->AdjustBingoFuel(up);
    }
    int GearState() override { return g_PlayerFlightModel ? g_PlayerFlightModel->GearState() : 0; }
    int FlapState() override { return g_PlayerFlightModel ? g_PlayerFlightModel->FlapState() : 0; }
    float FlapCommand() override { return g_PlayerControl ? g_PlayerControl->PilotInput().Flap() : 0.0f; }
    bool GearHandleDown() override { return g_PlayerControl && g_PlayerControl->PilotInput().GearDown(); }
    bool Airborne() override { return g_PlayerFlightModel && g_PlayerFlightModel->Airborne(); }
    void ToggleGear() override {
        if (g_PlayerControl) g_PlayerControl->ToggleLandingGear(0);
    }
    void SetFlaps(int direction) override {
        if (g_PlayerControl) g_PlayerControl->SetFlapsPos(direction);
    }
    // Engine 0 is the left one, and a nonzero index means the right. EngineFire uses the same
    // convention.
    bool EngineOn(int which) override {
        if (!g_PlayerControl) return false;
        const ControlInput& in = g_PlayerControl->PilotInput();
        return which ? in.RightEngineEngaged() : in.LeftEngineEngaged();
    }
    void EngineToggle(int which) override {
        if (g_PlayerControl) g_PlayerControl->EngineToggle(which);
    }
    void Jettison(int station) override {
        if (g_PlayerControl) g_PlayerControl->JettisonStation(station);
    }
    bool WheelBrake() override { return g_PlayerControl && g_PlayerControl->PilotInput().WheelBrakeEngaged(); }
    void ToggleWheelBrake() override {
        if (g_PlayerControl) g_PlayerControl->SetWheelBrake(0);
    }
    bool FuelDump() override { return g_PlayerControl && g_PlayerControl->SwitchOn(PlayerControl::kFuelDump); }
    void ToggleFuelDump() override {
        if (g_PlayerControl) g_PlayerControl->SetDumpFuel(0);
    }
    bool HookDown() override { return g_PlayerControl && g_PlayerControl->PilotInput().TailHookDown(); }
    void ToggleHook() override {
        if (g_PlayerControl) g_PlayerControl->TailHookToggle(0);
    }
    int Fuel() override { return g_PlayerControl ? g_PlayerControl->Fuel() : 0; }
    bool EngineFire(int which) override {
        return g_PlayerControl &&
               g_PlayerControl->SwitchOn(which ? PlayerControl::kRightEngineFire : PlayerControl::kLeftEngineFire);
    }
    bool ApproachCheck() override { return g_PlayerControl && g_PlayerControl->CanEngageACLS(); }
    bool AirBrake() override { return g_PlayerControl && g_PlayerControl->PilotInput().AirBrakeEngaged(); }
    bool AutoDispense() override { return g_PlayerControl && g_PlayerControl->SwitchOn(PlayerControl::kAutoDispense); }
    bool Jammer() override { return g_PlayerControl && g_PlayerControl->SwitchOn(PlayerControl::kJammer); }
    bool OnCatapult() override {
        return g_PlayerFlightModel && (g_PlayerFlightModel->OnCatapult() || g_PlayerFlightModel->CatapultHold());
    }
    float Alpha() override { return g_PlayerFlightModel ? g_PlayerFlightModel->Alpha() : 0.0f; }
    // Cue 0 is the shoot cue and any other index the envelope cue. Both come from the avionics,
    // not from the player control.
    bool WeaponCue(int which) override {
        const Avionics* a = g_Avionics;
        return a && (which == 0 ? a->shootCue : a->inEnvelopeCue);
    }
    bool MasterArm() override { return g_PlayerControl && g_PlayerControl->MasterArm(); }
    void ToggleMasterArm() override {
        if (g_PlayerControl) g_PlayerControl->SetMasterArm(0);
    }
    void JettisonExternal() override {
        if (g_PlayerControl) g_PlayerControl->JettExternStores(0);
    }
    bool SpinRecovery() override { return g_PlayerControl && g_PlayerControl->SwitchOn(PlayerControl::kSpinRecovery); }
    bool SpinRecoveryAutomatic() override {
        return g_PlayerControl && g_PlayerControl->SwitchOn(PlayerControl::kSpinRecoveryAuto);
    }
    void SetSpinRecovery(bool on) override {
        if (g_PlayerControl) g_PlayerControl->SetSpinRecoveryMode(on ? 1 : 0);
    }
    // The list is emptied before the player test, so a caller never sees entries from an earlier
    // call. False means there is no player; true with an empty list means nothing is being
    // tracked. Null entries are skipped, so the result can be shorter than ThreatCount.
    bool Threats(std::vector<WOFlags>& out) override {
        out.clear();
        if (!g_PlayerControl) return false;
        for (int i = 0; i < g_PlayerControl->ThreatCount(PlayerControl::kSearchList); ++i)
            if (const WorldObject* o = g_PlayerControl->Threat(PlayerControl::kSearchList, i)) out.push_back(o->Flags());
        return true;
    }
};

PlayerActions g_playerActions;
// Null means that the player's own actions are used; see CurrentActions.
Actions* g_actions = nullptr;
// One copy serves every panel, because a click on one panel can change what another does or shows.
State g_state;

// Bezel actions by element, displays 0, 1 and 2.
constexpr int kBezelActions[3][30] = {
    {-1, 0, -1, 1, -1, 5, -1, 8, -1, 9, -1, 10, -1, 11, -1, 4, -1, 3, -1, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {-1, 0, -1, 1, -1, 5, -1, 8, -1, 9, -1, 10, -1, 11, -1, 7, -1, 3, -1, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, 0, -1, 1, -1, -1, 5, -1, 8, -1, 9, -1, -1, -1, 10, -1, 11, -1, -1, -1, 4, -1, 3, -1, 2, -1, -1, -1, 0},
};
// Elements 0-6 of panel 4: their stations.
constexpr int kStationOf[7] = {6, 4, 8, 3, 9, 2, 10};

// Action 8 opens one of these pages, and actions 10 and 11 step through them only while one is
// showing.
bool IsRadarPage(int page) { return page >= 5 && page <= 7; }

// The placement and instrument a hot spot calls back with.
struct Record {
    // Addresses are kept as 32-bit numbers, so a record is only valid for objects in low memory.
    // Activate checks this before it fills one in.
    uint32_t placement;
    uint32_t instrument;
    uint32_t unused;
};
static_assert(sizeof(Record) == 12);

// The user pointer carries the element index itself, not an address, while value carries the
// record's address. The cast to uint32_t comes first so that an address of 0x80000000 or more,
// negative as an int, is not sign-extended into a wrong 64-bit pointer.
void OnClick(void* user, int event, int x, int y, int value) {
    const auto* record = reinterpret_cast<const Record*>(static_cast<uintptr_t>(uint32_t(value)));
    if (!record) return;
    auto* placement = reinterpret_cast<InstrumentPlacement*>(static_cast<uintptr_t>(record->placement));
    auto* instrument = reinterpret_cast<ButtonInstrument*>(static_cast<uintptr_t>(record->instrument));
    if (placement && instrument) instrument->Click(*placement, int(reinterpret_cast<intptr_t>(user)), event, x, y);
}

// SetMFDPage and MFDZoom take no display, so Click makes the display current before calling this.
// Display 0, element 3, for instance, maps to action 1 and zooms with argument 1. Action -1 falls
// through to the default and does nothing.
void RunBezel(Actions& a, int display, int action) {
    switch (action) {
        case 0: a.MFDZoom(0); break;
        case 1: a.MFDZoom(1); break;
        case 2: a.SetMFDPage(9); break;
        case 3: a.SetMFDPage(display == 2 ? 3 : 4); break;
        case 4: a.SetMFDPage(0); break;
        case 5: a.SetMFDPage(2); break;
        case 6: a.SetMFDPage(11); break;
        case 7: a.SetMFDPage(10); break;
        case 8:
            // The page is read back after the change, and the weapon mode follows only if a radar
            // page really came up. The mode can only be toggled, so it is tested first: this
            // button leaves mode 1, and action 9 leaves mode 0 for page 1.
            a.SetMFDPage(a.LastRadarPage());
            if (IsRadarPage(a.MFDPage(display)) && a.WeaponMode() == 1) a.WeaponModeToggle();
            break;
        case 9:
            a.SetMFDPage(1);
            if (a.MFDPage(display) == 1 && a.WeaponMode() == 0) a.WeaponModeToggle();
            break;
        case 10:
            if (IsRadarPage(a.MFDPage(display))) a.NextRadarPage();
            break;
        case 11:
            if (IsRadarPage(a.MFDPage(display))) a.PrevRadarPage();
            break;
        default: break;
    }
}

// Every selected station, one by one.
void JettisonSelected(Actions& a) {
    // Bit n of the mask stands for station n. Stations 5 and 7 are not in kStationOf, so the panel
    // 4 buttons cannot select them; the knob on panel 9 drops each of them from a position of its
    // own.
    for (int station = 0; station <= 10; ++station)
        if (g_state.stations & (1 << station)) a.Jettison(station);
}

}  // namespace

// Returns the panel 6 element to light, or -1 for none. The first match wins, so the order
// matters: flags that pass both the 0x20 test and the test for 1 give 17, not 16.
int ThreatLight(const WOFlags& f) {
    if (f.WithinFunction(2, 1, 1)) return 14;
    if (f.WithinFunction(2, 1, 2)) return 15;
    if (f.WithinFunction(2, 1, 4) || f.Within(0x20, 0xFF)) return 17;
    if (f.Within(1, 0xFF)) return 16;
    return -1;
}

// Uses bits 0x1 to 0x8, while CautionConditions starts at 0x10. The two results can therefore be
// combined into one mask and acknowledged together. Systems 15 and 16 are paired with engines 0
// and 1, and their damage counts only while that engine is on.
int CautionLights(Actions& a) {
    int bits = 0;
    if (a.EngineFire(0)) bits |= 0x1;
    if (a.EngineFire(1)) bits |= 0x2;
    if (a.DamagePercent(15) > 0 && a.EngineOn(0)) bits |= 0x4;
    if (a.DamagePercent(16) > 0 && a.EngineOn(1)) bits |= 0x8;
    return bits;
}

// The body thresholds add up instead of replacing each other. Damage of 45 passes 0, 20 and 40 and
// gives 0x20 | 0x10 | 0x40 = 0x70, so each further threshold crossed is a new bit that can warn
// again.
int CautionConditions(Actions& a) {
    const int body = a.DamagePercent(0);
    int bits = 0;
    if (body > 20) bits |= 0x10;
    if (body > 0) bits |= 0x20;
    if (body > 40) bits |= 0x40;
    if (body > 60) bits |= 0x80;
    if (body > 80) bits |= 0x100;
    // Both engine conditions test the left engine's switch.
    if (a.DamagePercent(16) > 50 && a.EngineOn(0)) bits |= 0x200;
    if (a.DamagePercent(15) > 50 && a.EngineOn(0)) bits |= 0x400;
    if (a.Fuel() < 1500) bits |= 0x800;
    return bits;
}

// Returns -1 both for an element without an action and for indices outside the table, so callers
// need only test for a value of zero or more.
int BezelAction(int display, int element) {
    if (display < 0 || display > 2 || element < 0 || element >= 30) return -1;
    return kBezelActions[display][element];
}

// Tells whether the button moves when pressed, which is not quite the same as having an action. On
// display 2, element 19 moves but has no action, so it needs the separate list; on the other
// displays the action table decides.
bool BezelMomentary(int display, int element) {
    if (display == 2) {
        for (int e : {2, 4, 7, 9, 11, 15, 17, 19, 21, 23, 25, 29})
            if (e == element) return true;
        return false;
    }
    return BezelAction(display, element) >= 0;
}

// The pointer is stored without taking ownership, so the object must outlive its use here. Passing
// null goes back to the player's actions.
void SetActions(Actions* actions) { g_actions = actions; }

// Never returns null, so callers dereference the result directly.
Actions* CurrentActions() { return g_actions ? g_actions : &g_playerActions; }

State& Shared() { return g_state; }

}  // namespace buttons

using buttons::Actions;

// Building an instrument resets the State that all instruments share, including selected stations,
// acknowledged cautions and the knob position.
ButtonInstrument::ButtonInstrument(PitRenderer* owner) : Instrument(owner) { buttons::g_state = buttons::State(); }

// A placement without a parameter gives -1, which matches no panel, so clicks and steps on it
// change nothing.
int ButtonInstrument::PanelOf(const InstrumentPlacement& placement) {
    const int32_t* parameter = placement.parameter.get();
    return parameter ? *parameter : -1;
}

// A nonzero instrumentData marks an active placement, so a second call is harmless. If memory is
// short or an address is too high, nothing is registered and instrumentData stays 0; Deactivate
// then has nothing to undo and a later call may try again.
void ButtonInstrument::Activate(InstrumentPlacement& placement) {
    if (placement.instrumentData) return;
    // The record's and the placement's addresses fit the hot spot's int.
    auto* record = static_cast<buttons::Record*>(platform::LowAllocZeroed(sizeof(buttons::Record)));
    if (!record || !platform::IsLowAddress(&placement) || !platform::IsLowAddress(this)) {
        platform::LowFree(record);
        return;
    }
    record->placement = uint32_t(reinterpret_cast<uintptr_t>(&placement));
    record->instrument = uint32_t(reinterpret_cast<uintptr_t>(this));
    RegisterHotSpots(placement, buttons::OnClick, int(uint32_t(reinterpret_cast<uintptr_t>(record))));
    InvalidateElements(placement);
    placement.instrumentData = uint32_t(reinterpret_cast<uintptr_t>(record));
}

void ButtonInstrument::Deactivate(InstrumentPlacement& placement) {
    if (!placement.instrumentData) return;
    // The hot spots hold the record's address, so they must go before the record is freed.
    // Otherwise a click could reach OnClick with a dangling pointer.
    UnregisterHotSpots(placement);
    platform::LowFree(reinterpret_cast<void*>(static_cast<uintptr_t>(placement.instrumentData)));
    placement.instrumentData = 0;
}

// Handles both halves of a left click on element e. Most switches act on release, while the
// rocker, the engine switch and the knob also act on press. Other mouse events and indices outside
// the placement's elements are ignored.
void ButtonInstrument::Click(InstrumentPlacement& p, int e, int event, int x, int y) {
    if (event != kMouseLeftDown && event != kMouseLeftUp) return;
    int count = 0;
    InstrumentElement* elements = PlacementElements(p, &count);
    if (e < 0 || e >= count) return;
    const InstrumentElement& el = elements[e];
    Actions& a = *buttons::CurrentActions();
    buttons::State& st = buttons::g_state;
    // This is the state before the click. Later code that needs the new state reads it again with
    // GetElementState.
    const int s = el.state;
    const bool press = event == kMouseLeftDown;
    auto set = [&](int state) { SetElementState(p, e, state, false); };
    auto clickBy = [&](bool lit) { a.Sound(lit ? buttons::kClickOn : buttons::kClickOff); };
    const int panel = PanelOf(p);
    const int midX = (el.left + el.right) / 2;
    switch (panel) {
        case 0:
        case 1:
        case 2: {
            a.SetCurrentMFD(panel);
            const int action = buttons::BezelAction(panel, e);
            // The button goes in on press and comes out on release, and the page action below runs
            // only on release. A press that finds the state still at 1 puts it back to 0.
            if (buttons::BezelMomentary(panel, e)) set(press ? (s ? 0 : 1) : 0);
            if (!press && action >= 0) {
                buttons::RunBezel(a, panel, action);
                debug("STATUS: Cockpit: bezel button %d of display %d: display %d shows page %d\n", e, panel, panel,
                      a.MFDPage(panel));
            }
            if (action >= 0) clickBy(GetElementState(p, e) != 0);
            break;
        }
        case 4:
            if (press) {
                // Element 7 is a two-way rocker: the right half raises bingo fuel and shows 2, the
                // left half lowers it and shows 1. It acts on press and returns to 0 on release.
                if (e == 7) {
                    const bool up = x >= midX;
                    a.AdjustBingo(up);
                    set(up ? 2 : 1);
                    clickBy(true);
                } else {
                    clickBy(s != 0);
                }
            } else {
                // The element's station bit is flipped and the light is taken from the mask, so
                // both stay in step. Element 0 maps to station 6 and flips 1 << 6 = 0x40.
                if (e >= 0 && e <= 6) {
                    st.stations ^= 1 << buttons::kStationOf[e];
                    set((st.stations >> buttons::kStationOf[e]) & 1);
                } else if (e == 7) {
                    set(0);
                }
                clickBy(GetElementState(p, e) != 0);
            }
            break;
        case 6:
            if (!press) {
                // Only a lit fire light can arm its extinguisher. Entries 0 and 1 mark an armed
                // side, and entries 2 and 3 a discharged one; arming clears the discharged mark of
                // the same side. Panel 7 does the discharging.
                if ((e == 0 || e == 19) && s == 1) {
                    const int side = e == 0 ? 0 : 1;
                    st.extinguisher[side] = 1, st.extinguisher[2 + side] = 0;
                    set(2);
                } else if (e == 1) {
                    // Acknowledged: what is lit and every condition that holds.
                    st.cautionAcknowledged |= buttons::CautionLights(a) | buttons::CautionConditions(a);
                    set(0);
                }
                clickBy(GetElementState(p, e) != 0);
            }
            break;
        case 7: {
            // Element 3 drops the external stores only with the gear handle up and the aircraft
            // airborne. Panel 9 applies the same condition to its jettison knob.
            const bool clear = !a.GearHandleDown() && a.Airborne();
            if (press) break;
            if (e == 0) {
                // One click discharges one side, and the left goes first if both are armed. With
                // neither armed, the button only clicks and goes to 0.
                int side = st.extinguisher[0] ? 0 : st.extinguisher[1] ? 1 : -1;
                if (side >= 0) {
                    st.extinguisher[side] = 0, st.extinguisher[2 + side] = 1;
                    set(3);
                } else {
                    set(0);
                }
                clickBy(true);
            } else if (e == 1) {
                a.WeaponModeToggle();
            } else if (e == 2) {
                a.ToggleMasterArm();
                set(s ? 0 : 1);
                clickBy(s == 0);
            } else if (e == 3 && clear) {
                a.JettisonExternal();
                set(s ? 0 : 1);
                clickBy(s == 0);
            }
            break;
        }
        case 8:
            if (e == 2 && !press) {
                // State 1 is the open guard, where the lower half of the switch turns recovery on.
                if (s == 1) {
                    if (y >= (el.top + el.bottom) / 2) {
                        a.SetSpinRecovery(true);
                        set(2);
                    } else {
                        set(0);
                    }
                } else {
                    // From 0 the next state is 1, which opens the guard and leaves recovery alone.
                    // From 2 it is (2 + 1) % 3 = 0, which closes the guard and turns recovery off.
                    const int next = (s + 1) % 3;
                    st.spinGuard = next == 1 ? 1 : 0;
                    if (next != 1) a.SetSpinRecovery(false);
                    set(next);
                }
                clickBy(true);
            }
            break;
        case 9: {
            const bool clear = !a.GearHandleDown() && a.Airborne();
            if (e == 1) {
                if (press) {
                    const int which = x < midX ? 0 : 1;
                    // The action is a toggle, so the test keeps this switch from shutting down an
                    // engine that is already on.
                    if (!a.EngineOn(which)) a.EngineToggle(which);
                    set(which ? 2 : 1);
                    clickBy(true);
                } else {
                    set(0);
                    clickBy(false);
                }
            } else if (e == 0 && !press) {
                // The handle is read again after the toggle, so the lever and its sound follow the
                // position actually reached rather than the one asked for.
                a.ToggleGear();
                set(a.GearHandleDown() ? 1 : 0);
                clickBy(a.GearHandleDown());
            } else if (e == 2 && !press) {
                // The right-hand third selects the middle position: with edges at 100 and 200 the
                // border is 34 + 132 = 166. Left of it, the upper half selects position 0 and the
                // lower half position 2.
                if (x >= 0.34 * el.left + 0.66 * el.right) {
                    // SetFlaps only steps, so the lever is first driven to one end and then moved
                    // back by one. From position 2 this goes 1, 0, 1. It relies on a step past the
                    // end having no effect.
                    a.SetFlaps(-1), a.SetFlaps(-1), a.SetFlaps(1);
                    set(1);
                } else if (y < (el.top + el.bottom) / 2) {
                    a.SetFlaps(-1), a.SetFlaps(-1);
                    set(0);
                } else {
                    a.SetFlaps(1), a.SetFlaps(1);
                    set(2);
                }
                clickBy(true);
            } else if (e == 3) {
                // The click is turned into fractions of the element's size, so the zones below
                // hold at any scale. A size of at least 1 prevents division by zero.
                const float w = float(std::max(1, el.right - el.left)), h = float(std::max(1, el.bottom - el.top));
                const float u = float(x - el.left) / w, v = float(y - el.top) / h;
                int knob = s;
                // On release, the right edge and the top turn the knob to a new position. In the
                // remaining area the knob comes back out: 4, 6 and 8 return to 3, 5 and 7, and 1
                // returns to 9.
                if (!press) {
                    if (u >= 0.65f)
                        knob = v < 0.41f ? 5 : v > 0.67f ? 9 : 7;
                    else if (v < 0.25f)
                        knob = u < 0.3f ? 3 : 0;
                    else if (s == 1)
                        knob = 9;
                    else if (s == 2)
                        knob = 0;
                    else if (s == 4 || s == 6 || s == 8)
                        knob = s - 1;
                    set(knob);
                    clickBy(false);
                } else if (u < 0.65f && v > 0.25f) {
                    // A press in the middle pushes the knob in. At 7, with x and y halfway across
                    // the element, u and v are 0.5: the selected stations are dropped and the knob
                    // goes to 8, then the release brings it back to 7. If the jettison condition
                    // fails, nothing is dropped and the knob stays where it was.
                    switch (s) {
                        case 1:
                            if (clear) buttons::JettisonSelected(a), knob = 9;
                            break;
                        case 3:
                            if (clear) a.Jettison(5), knob = 4;
                            break;
                        case 5:
                            if (clear) a.Jettison(7), knob = 6;
                            break;
                        case 7:
                            if (clear) buttons::JettisonSelected(a), knob = 8;
                            break;
                        case 2: knob = 0; break;
                        case 4:
                        case 6:
                        case 8: knob = s - 1; break;
                        case 9: knob = 1; break;
                        default: break;
                    }
                    set(knob);
                    clickBy(true);
                }
                // Step sets this element from the shared knob value, so the new position has to be
                // stored or the next update would turn it back.
                st.knob = GetElementState(p, e);
            } else if (e == 4 && !press) {
                a.ToggleWheelBrake();
                set(s ? 0 : 1);
                clickBy(s == 0);
            } else if (e == 5 && !press) {
                // No state is set here; Step takes it from the fuel dump switch.
                a.ToggleFuelDump();
                clickBy(s != 0);
            }
            break;
        }
        case 10:
            if (e == 0 && !press) {
                a.ToggleHook();
                clickBy(a.HookDown());
            }
            break;
        default: break;
    }
}

// The time is passed in, so the stepping itself does not depend on the game clock.
void ButtonInstrument::Update(InstrumentPlacement& placement) { Step(placement, GameClock::GameSeconds()); }

void ButtonInstrument::Blit(InstrumentPlacement& placement) {
    if (PanelOf(placement) != 6) return;
    // The warning tone on each rising edge of the master caution.
    const int lit = GetElementState(placement, 1) > 0 ? 1 : 0;
    // Step raises element 1 while a caution is unacknowledged, and this method lowers it again
    // after noting it. A steady caution sounds only once as long as a Step comes before each Blit;
    // without one, the light reads 0 and the next raise counts as a new edge.
    if (lit && !buttons::g_state.previousCaution) buttons::CurrentActions()->Sound(buttons::kWarningTone);
    buttons::g_state.previousCaution = lit;
    if (lit) SetElementState(placement, 1, 0, false);
}

// Derives element states from the aircraft and the shared State. Displays 0 to 2 have no case
// here, so their buttons change only in Click.
void ButtonInstrument::Step(InstrumentPlacement& p, float now) {
    Actions& a = *buttons::CurrentActions();
    const int panel = PanelOf(p);
    // Without power only the levers and knobs move.
    if (a.DamagePercent(17) >= 100 && panel != 9) {
        InvalidateElements(p);
        return;
    }
    auto set = [&](int e, int state) { SetElementState(p, e, state, false); };
    auto get = [&](int e) { return GetElementState(p, e); };
    const buttons::State& st = buttons::g_state;
    switch (panel) {
        case 4: {
            bool tick[3];
            // All three timers are ticked on each step, outside the conditions below. Inside them,
            // short-circuit evaluation would skip calls whenever a light was not blinking.
            for (int i = 0; i < 3; ++i) tick[i] = blink_[i].Tick(now);
            for (int e = 0; e < 7; ++e) set(e, (st.stations >> buttons::kStationOf[e]) & 1);
            const int gear = a.GearState();
            // In gear state 3 the light follows the tick directly. The flap lights below work
            // differently: a tick flips them and they hold until the next one.
            const int gearLight = gear == 1 || (gear == 3 && tick[2]) ? 1 : 0;
            for (int e : {9, 10, 11}) set(e, gearLight);
            const int F = a.FlapState();
            const float command = a.FlapCommand();
            if (F == 3) {
                if (tick[0]) set(12, get(12) ? 0 : 1);
            } else {
                set(12, F == 1 || F == 2 ? 1 : 0);
            }
            // The commanded position decides whether element 13 or 14 blinks in flap state 3.
            // Exact comparison works only because the command takes exactly 0.5 or 1.0, both of
            // which a float holds without rounding.
            if (F == 3 && command == 0.5f) {
                if (tick[1]) set(13, get(13) ? 0 : 1);
            } else {
                set(13, F == 1 ? 1 : 0);
            }
            if (F == 3 && command == 1.0f) {
                if (tick[1]) set(14, get(14) ? 0 : 1);
            } else {
                set(14, F == 2 ? 1 : 0);
            }
            break;
        }
        case 5: {
            set(0, !a.WeaponCue(0) ? 0 : a.WeaponCue(1) ? 2 : 1);
            // The three bands overlap so that neighbouring lights can show together. An alpha of
            // 0.14 lights element 2 alone, 0.125 lights 2 and 3, and 0.16 lights 1 and 2.
            const bool indexer = a.GearHandleDown() && a.Airborne();
            const float alpha = a.Alpha();
            set(1, indexer && alpha > 0.1536f ? 1 : 0);
            set(2, indexer && alpha > 0.1204f && alpha < 0.1623f ? 1 : 0);
            set(3, indexer && alpha < 0.1292f ? 1 : 0);
            break;
        }
        case 6: {
            buttons::State& shared = buttons::g_state;
            const int lights = buttons::CautionLights(a), conditions = buttons::CautionConditions(a);
            // A condition that ended may warn again when it comes back.
            shared.cautionAcknowledged &= lights | conditions;
            // With body damage at 25 the conditions are 0x30. Once acknowledged they stay quiet,
            // but at 45 they become 0x70 and the remaining 0x40 raises the caution again.
            const int unacknowledged = (lights | conditions) & ~shared.cautionAcknowledged;
            set(0, lights & 0x1 ? 1 : 0);
            set(19, lights & 0x2 ? 1 : 0);
            set(4, lights & 0x4 ? 1 : 0);
            set(5, lights & 0x8 ? 1 : 0);
            // The light is only raised here. Blit lowers it after drawing on the edge test, and a
            // click on it acknowledges the cause.
            if (unacknowledged) set(1, 1);
            const bool approach = a.ApproachCheck();
            set(2, approach ? 1 : 0);
            set(3, !approach && a.GearHandleDown() ? 1 : 0);
            set(6, a.AirBrake() ? 1 : 0);
            set(7, a.AutoDispense() ? 1 : 0);
            set(12, a.Jammer() ? 1 : 0);
            set(10, a.OnCatapult() ? 1 : 0);
            // While threats are listed their lights are only switched on.
            std::vector<WOFlags> threats;
            if (a.Threats(threats) && !threats.empty()) {
                for (const WOFlags& f : threats)
                    if (const int light = buttons::ThreatLight(f); light >= 0) set(light, 1);
            } else {
                for (int e = 14; e <= 17; ++e) set(e, 0);
            }
            break;
        }
        case 7: {
            // An armed side takes precedence: with one side discharged and the other armed, the
            // button shows 1, and 3 appears only when no side is armed.
            const uint8_t* x = buttons::g_state.extinguisher;
            set(0, x[0] || x[1] ? 1 : x[2] || x[3] ? 3 : 0);
            set(1, a.WeaponMode() == 1 ? 2 : 1);
            set(2, a.MasterArm() ? 1 : 0);
            break;
        }
        case 8: {
            // State 2 is shown only for recovery that was switched on by hand. When it runs
            // automatically, the switch keeps showing its guard while element 3 still lights.
            const bool on = a.SpinRecovery();
            set(2, on && !a.SpinRecoveryAutomatic() ? 2 : buttons::g_state.spinGuard ? 1 : 0);
            set(3, on ? 1 : 0);
            break;
        }
        case 9: {
            set(0, a.GearHandleDown() ? 1 : 0);
            // While the flaps are in state 3 the lever already shows the commanded position;
            // otherwise it shows the state reached.
            const int F = a.FlapState();
            const float command = a.FlapCommand();
            set(2, F == 1 || (F == 3 && command == 0.5f) ? 1 : F == 2 || (F == 3 && command == 1.0f) ? 2 : 0);
            set(3, st.knob);
            set(4, a.WheelBrake() ? 1 : 0);
            set(5, a.FuelDump() ? 1 : 0);
            break;
        }
        case 10: {
            set(0, a.HookDown() ? 1 : 0);
            const int body = a.DamagePercent(0);
            // These are the body thresholds of CautionConditions in the same bit order, so both
            // must change together for the lights to explain the master caution. Damage of 45
            // lights elements 2, 3 and 4.
            const int limits[5] = {20, 0, 40, 60, 80};
            for (int i = 0; i < 5; ++i) set(2 + i, body > limits[i] ? 1 : 0);
            // Both engine lights test the left engine's switch.
            set(7, a.DamagePercent(16) > 50 && a.EngineOn(0) ? 1 : 0);
            set(8, a.DamagePercent(15) > 50 && a.EngineOn(0) ? 1 : 0);
            set(9, a.Fuel() < 1500 ? 1 : 0);
            break;
        }
        default: break;
    }
}

// The two rectangles are not used. The instrument comes from new and is handed to the caller as a
// raw pointer.
extern "C" Instrument* CreateButtonInstrument(PitRenderer* pit, const CockpitRect& smallest, const CockpitRect& largest) {
    (void)smallest, (void)largest;
    return new ButtonInstrument(pit);
}
