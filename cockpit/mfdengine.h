// Display page 9: the two engines' readings side by side, from the
// player's flight model every frame. A destroyed display shows it too.
#pragma once

#include "cockpit/mfdpage.h"

class EngineMonitorPage : public MFDPage {
public:
    void Draw(const DrawingSurface& surface, InstrumentPlacement& placement, bool blink,
              const MFDMouseState& mouse) override;
};
