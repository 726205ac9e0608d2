// Display page 0: the attitude director. A ball with its ground fill and
// rolling pitch ladder, a fixed bank scale, the aircraft symbol, airspeed
// and altitude boxes, vertical speed, a turn-rate bar and, while an
// approach is tracked, the glide-slope and localizer needles.
#pragma once

#include <vector>

#include "cockpit/avionics.h"
#include "cockpit/mfdpage.h"
#include "outside/graphics/buffer.h"

struct InstrumentPlacement;

namespace mfd {
// The record a placement's display was bound to, or fallback.
MFDDisplay* PlacementDisplay(const InstrumentPlacement& placement, MFDDisplay* fallback);
// The altitude box the attitude and spin pages share: mode 0 barometric,
// 1 radar; the letter "B" (radar invalid) or "R" blinks at 0.5 s.
// The airspeed box's knots for a calibrated airspeed in feet per second.
int AirspeedKnots(float feetPerSecond);
struct AltitudeBox {
    IntervalTimer timer{0.5f};
    bool blink = false;
    // The value shown and the letter (0 none) for this frame.
    void Read(int& value, char& letter);
};
void DrawAirspeedBox(const DrawingSurface& surface, const MFDDisplay& display, const Font* font, int ink);
void DrawAltitudeBox(const DrawingSurface& surface, const MFDDisplay& display, const Font* font, int ink,
                     AltitudeBox& box);
}  // namespace mfd

class AttitudePage : public MFDPage {
public:
    AttitudePage();

    void Activate(MFDDisplay* display) override;
    void Update(InstrumentPlacement& placement, bool blink) override;
    void Draw(const DrawingSurface& surface, InstrumentPlacement& placement, bool blink,
              const MFDMouseState& mouse) override;

    // Layout, as the last Activate set it.
    int ballRadius = 0, ballX = 0, ballY = 0;
    int pixelsPerDegree = 0, rung = 0, tick = 0, stub = 0, longHalf = 0, span = 0;
    const std::vector<int16_t>& HalfWidths() const { return halfWidth_; }
    // The rung values the last Draw drew, in order.
    int rungValues[40] = {};
    int rungCount = 0;

private:
    void ComputeLadder();
    void DrawApproachNeedles(const DrawingSurface& s);
    void DrawBall(const DrawingSurface& s);
    void DrawPitchLadder(const DrawingSurface& s);
    void DrawAircraftSymbol(const DrawingSurface& s);
    void DrawVerticalSpeed(const DrawingSurface& s);
    void DrawTurnIndicator(const DrawingSurface& s);

    std::vector<int16_t> halfWidth_;
    BufferRect clip_{};
    float theta_ = 0.0f, cosRoll_ = 1.0f, sinRoll_ = 0.0f;  // sinRoll_ is -sin r
    int firstRung_ = 0;
    float sines_[4] = {}, cosines_[4] = {};
    mfd::AltitudeBox altitude_;
};
