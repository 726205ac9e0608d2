// The up-front controller: the key pad below the head-up display. Its keys
// step the HUD colour, switch the radar, altimeter source, jammer, data link
// and IFF check, take radio and TACAN channels on a numeric pad and open a
// page of autopilot keys. The pad's state is one for the whole program.
#pragma once

#include <cstdint>

#include "cockpit/instrument.h"
#include "render/rendpit.h"

class ShadowBuffer;
struct Font;

namespace upfront {

enum Page : int32_t { kMain = 0, kAutopilot = 1, kTacanEntry = 2, kCom1Entry = 3, kCom2Entry = 4 };

// The pad's state, shared by every instance.
struct State {
    int32_t page = kMain;
    uint32_t entry = 0;
    int32_t shown = 0;
    int32_t tacanMemory = 0;
    int32_t pressed = -1;
    int32_t com2 = 245;
    // Until the controller keeps one, the channel the pad set.
    int32_t tacanChannel = 0;
};
State& Shared();

// What the keys act on: the player's controller, or a test's double.
class Actions {
public:
    virtual ~Actions() = default;
    virtual int DamagePercent(int system) = 0;
    virtual void Click() = 0;
    virtual void HUDBrightnessUp() = 0;
    virtual void RadarToggle() = 0;
    virtual void AltimeterToggle() = 0;
    virtual void ECMToggle() = 0;
    virtual void IFFCheck() = 0;
    virtual void ToggleAutopilot(int bit) = 0;
    virtual float Com1Frequency() = 0;
    virtual void SetCom1(int channel) = 0;
    virtual void DataLink() = 0;
    // What lights keys.
    virtual bool RadarOn() = 0;
    virtual bool RadarAltimeter() = 0;
    virtual bool JammerOn() = 0;
    virtual bool DataLinkOn() = 0;
    virtual bool AutoDispenseOn() = 0;
    virtual int AutopilotWord() = 0;
    // The name of the traffic control station of a TACAN channel; "" for none.
    virtual const char* StationName(int channel) = 0;
};
// The controller's actions (null: g_PlayerControl's).
void SetActions(Actions* actions);
Actions* CurrentActions();

// The key grid of a page layout, relative to the placement.
struct Grid {
    int rows = 0, columns = 0;
    int16_t rowCentre[5] = {}, columnCentre[5] = {}, halfHeight[5] = {}, halfWidth[5] = {};
};
Grid MainGrid(int w, int h, int cw, int ch);
Grid AutopilotGrid(int w, int h, int cw, int ch);

// A key's label on a page layout; "" for none.
const char* Label(bool autopilot, int key);

// One mouse event (1 press, 2 release) on a key; random the frame's
// rand() value for the damage test.
void Press(int key, int event, int random);

}  // namespace upfront

class UpFrontCtrlInstrument : public Instrument {
public:
    UpFrontCtrlInstrument(PitRenderer* owner, const CockpitRect& largest);
    ~UpFrontCtrlInstrument() override;

    void Activate(InstrumentPlacement& placement) override;
    void Deactivate(InstrumentPlacement& placement) override;
    void Clear(InstrumentPlacement& placement) override;
    void Draw(InstrumentPlacement& placement) override;
    void Blit(InstrumentPlacement& placement) override;

    void Layout(const CockpitRect& rect);
    // The pad's picture; random the frame's rand() values.
    void Render(int random, int randomRAD);
    void SetFont(const Font* font);

    // The instance whose hot regions a page change swaps.
    static UpFrontCtrlInstrument* Current();
    // Its hot regions of a page layout on or off.
    void Regions(bool autopilot, bool on);
    ShadowBuffer* Buffer() const { return buffer_; }
    const upfront::Grid& GridOf(bool autopilot) const { return autopilot ? autopilot_ : main_; }
    int Left() const { return left_; }
    int Top() const { return top_; }

private:
    void DrawKey(const struct DrawingSurface& s, const upfront::Grid& g, int key, bool lit, const char* label) const;

    ShadowBuffer* buffer_ = nullptr;
    const Font* font_ = nullptr;
    int cw_ = 8, ch_ = 8;
    int w_ = 0, h_ = 0, left_ = 0, top_ = 0;
    bool active_ = false;
    upfront::Grid main_, autopilot_;
};

extern "C" Instrument* CreateUpFrontCtrlInstrument(PitRenderer* pit, const CockpitRect& smallest,
                                                   const CockpitRect& largest);
