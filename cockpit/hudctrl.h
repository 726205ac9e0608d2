// The read-out below the head-up display: the COM1 radio frequency.
#pragma once

#include "cockpit/instrument.h"
#include "render/rendpit.h"

class ShadowBuffer;
struct Font;

class HUDCtrlInstrument : public Instrument {
public:
    HUDCtrlInstrument(PitRenderer* owner, const CockpitRect& largest);
    ~HUDCtrlInstrument() override;

    void Activate(InstrumentPlacement& placement) override;
    void Clear(InstrumentPlacement& placement) override;
    void Update(InstrumentPlacement& placement) override;
    void Draw(InstrumentPlacement& placement) override;
    void Blit(InstrumentPlacement& placement) override;

    // The steps on given values: the frequency's text, then its picture in
    // a placement of that height.
    void SetFrequency(float megahertz);
    void Render(int height);
    void SetFont(const Font* tiny) { tiny_ = tiny; }

    const char* Text() const { return text_; }
    ShadowBuffer* Buffer() const { return buffer_; }

private:
    ShadowBuffer* buffer_ = nullptr;
    const Font* tiny_ = nullptr;
    int height_ = 0;
    // Room for any float "%3.1f" makes.
    char text_[64] = {};
};

extern "C" Instrument* CreateHUDCtrlInstrument(PitRenderer* pit, const CockpitRect& smallest,
                                               const CockpitRect& largest);
