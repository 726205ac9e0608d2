// Display page 12, shown while spin recovery is on: the attitude page's
// airspeed and altitude boxes, and either the call to switch the mode off
// or the spin mode, the engaged cue, the stick arrow and the angle of
// attack.
#pragma once

#include "cockpit/mfdatt.h"

class SpinRecoveryPage : public MFDPage {
public:
    void Activate(MFDDisplay* display) override;
    void Draw(const DrawingSurface& surface, InstrumentPlacement& placement, bool blink,
              const MFDMouseState& mouse) override;

    int arrow[7][2] = {};

private:
    mfd::AltitudeBox altitude_;
};
