// The panel's push buttons, switches, levers and lights. One instance
// serves every placement; a placement is one panel, its number the word
// its parameter points at, its elements the buttons and lights. Clicks
// become the controller's commands; every frame the elements' states are
// set from the aircraft's.
#pragma once

#include <cstdint>
#include <vector>

#include "cockpit/avionics.h"
#include "cockpit/instrument.h"
#include "render/rendpit.h"
#include "shell/woflags.h"

namespace buttons {

constexpr int kClickOn = 258, kClickOff = 259, kWarningTone = 238;

// The bezel action of an element of display 0-2's bezel; -1 for none.
int BezelAction(int display, int element);
// Whether a bezel element is a momentary button.
bool BezelMomentary(int display, int element);

// What the buttons read and command: the controller and the flight
// model, or a test's double.
class Actions {
public:
    virtual ~Actions() = default;
    virtual void Sound(int request) = 0;
    virtual int DamagePercent(int system) = 0;
    // Displays.
    virtual void SetCurrentMFD(int display) = 0;
    virtual int MFDPage(int display) = 0;
    virtual void SetMFDPage(int page) = 0;
    virtual void MFDZoom(int out) = 0;
    virtual int LastRadarPage() = 0;
    virtual void NextRadarPage() = 0;
    virtual void PrevRadarPage() = 0;
    virtual int WeaponMode() = 0;  // 0 air-to-air, 1 air-to-ground
    virtual void WeaponModeToggle() = 0;
    // Fuel and gear.
    virtual void AdjustBingo(bool up) = 0;
    virtual int GearState() = 0;
    virtual int FlapState() = 0;
    virtual float FlapCommand() = 0;
    virtual bool GearHandleDown() = 0;
    virtual bool Airborne() = 0;
    virtual void ToggleGear() = 0;
    virtual void SetFlaps(int direction) = 0;
    virtual bool EngineOn(int which) = 0;
    virtual void EngineToggle(int which) = 0;
    virtual void Jettison(int station) = 0;
    virtual bool WheelBrake() = 0;
    virtual void ToggleWheelBrake() = 0;
    virtual bool FuelDump() = 0;
    virtual void ToggleFuelDump() = 0;
    virtual bool HookDown() = 0;
    virtual void ToggleHook() = 0;
    virtual int Fuel() = 0;
    // Cautions, weapons and the spin switch.
    virtual bool EngineFire(int which) = 0;
    virtual bool ApproachCheck() = 0;
    virtual bool AirBrake() = 0;
    virtual bool AutoDispense() = 0;
    virtual bool Jammer() = 0;
    virtual bool OnCatapult() = 0;
    virtual float Alpha() = 0;  // radians
    virtual bool WeaponCue(int which) = 0;  // 0 the first flag, 1 the second
    virtual bool MasterArm() = 0;
    virtual void ToggleMasterArm() = 0;
    virtual void JettisonExternal() = 0;
    virtual bool SpinRecovery() = 0;
    virtual bool SpinRecoveryAutomatic() = 0;
    virtual void SetSpinRecovery(bool on) = 0;
    // The kinds of the objects whose sensors found the aircraft; false
    // without a threat list.
    virtual bool Threats(std::vector<WOFlags>& out) {
        (void)out;
        return false;
    }
};
// The threat light (14-17) of a threat's kind; -1 for none.
int ThreatLight(const WOFlags& flags);
void SetActions(Actions* actions);
Actions* CurrentActions();

// The panels' shared state.
struct State {
    int32_t cautionAcknowledged = 0;
    int32_t stations = 0;  // bit n: station n chosen for jettison
    int32_t knob = 0;      // 0-9
    uint8_t spinGuard = 0;
    int32_t previousCaution = 0;
    // The extinguishers: left and right selected, left and right discharged.
    uint8_t extinguisher[4] = {};
};
// The master caution's conditions now (bits 0x10-0x800), and the lights'
// (0x1-0x8).
int CautionConditions(Actions& a);
int CautionLights(Actions& a);
State& Shared();

}  // namespace buttons

class ButtonInstrument : public Instrument {
public:
    explicit ButtonInstrument(PitRenderer* owner);

    void Activate(InstrumentPlacement& placement) override;
    void Deactivate(InstrumentPlacement& placement) override;
    void Update(InstrumentPlacement& placement) override;
    void Blit(InstrumentPlacement& placement) override;

    // One frame's update at a game time.
    void Step(InstrumentPlacement& placement, float now);
    // A mouse event on an element at a point.
    void Click(InstrumentPlacement& placement, int element, int event, int x, int y);
    static int PanelOf(const InstrumentPlacement& placement);

private:
    IntervalTimer blink_[3] = {IntervalTimer(0.5f), IntervalTimer(0.5f), IntervalTimer(0.5f)};
};

extern "C" Instrument* CreateButtonInstrument(PitRenderer* pit, const CockpitRect& smallest, const CockpitRect& largest);
