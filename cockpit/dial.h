// Two needle-and-tape instruments of the panels: the dial (one needle over
// the panel art for airspeed, altitude with a thousands counter, vertical
// speed or radar altitude, by the placement's parameter) and the compass
// (a heading tape scrolling sideways).
#pragma once

#include <cstdint>

#include "cockpit/instrument.h"
#include "render/rendpit.h"

class ShadowBuffer;
struct Font;

namespace dial {

constexpr int kAirspeed = 13, kAltitude = 14, kVerticalSpeed = 15, kRadarAltitude = 16;
// The needle's angle (radians clockwise from straight up) of a kind for
// its value: knots, feet, feet per second, feet; another kind points up.
float NeedleAngle(int kind, int value);
// The altimeter's thousands counter, 0-99.
int Thousands(int feet);

}  // namespace dial

class DialInstrument : public Instrument {
public:
    DialInstrument(PitRenderer* owner, const CockpitRect& largest);
    ~DialInstrument() override;

    void Activate(InstrumentPlacement& placement) override;
    void Clear(InstrumentPlacement& placement) override;
    void Update(InstrumentPlacement& placement) override;
    void Draw(InstrumentPlacement& placement) override;
    void Blit(InstrumentPlacement& placement) override;

    // The steps on given values.
    void Layout(const CockpitRect& rect);
    void SetValue(int kind, int value);
    void Render(int kind);
    void SetFont(const Font* big);

    ShadowBuffer* Buffer() const { return buffer_; }
    int NeedleColour() const { return needle_; }

private:
    ShadowBuffer* buffer_ = nullptr;
    const Font* big_ = nullptr;
    int needle_ = 0;
    int w_ = 0, h_ = 0, cx_ = 0, cy_ = 0;
    float r_ = 0.0f;
    int airspeed_ = 0, altitude_ = 0, verticalSpeed_ = 0, radarAltitude_ = 0;
};

class CompassInstrument : public Instrument {
public:
    CompassInstrument(PitRenderer* owner, const CockpitRect& largest);
    ~CompassInstrument() override;

    void Activate(InstrumentPlacement& placement) override;
    void Clear(InstrumentPlacement& placement) override;
    void Draw(InstrumentPlacement& placement) override;
    void Blit(InstrumentPlacement& placement) override;

    void Layout(const CockpitRect& rect);
    // Degrees.
    void Render(float heading);
    void SetFont(const Font* tiny);

    ShadowBuffer* Buffer() const { return buffer_; }
    int First() const { return first_; }
    int Last() const { return last_; }
    // The tape's centre in the buffer (16 pixels of margin each side).
    int CentreX() const { return cx_; }
    float PixelsPerDegree() const { return p_; }

private:
    ShadowBuffer* buffer_ = nullptr;
    const Font* tiny_ = nullptr;
    int tw_ = 8, th_ = 8;
    int w_ = 0, h_ = 0, cx_ = 0;
    float p_ = 0.0f;
    int first_ = 0, last_ = 0;
};

// The compass label of a multiple of 10 degrees (any sign); "" between.
const char* CompassLabel(int degrees);

extern "C" Instrument* CreateDialInstrument(PitRenderer* pit, const CockpitRect& smallest, const CockpitRect& largest);
extern "C" Instrument* CreateCompassInstrument(PitRenderer* pit, const CockpitRect& smallest,
                                               const CockpitRect& largest);
