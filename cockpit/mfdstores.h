// Display page 10: stores management. The aircraft's planform with the
// names of the stores on its eleven stations, the selected one lit, the
// selected weapon and its count, the gun's rounds, the master mode, the
// arming state, the chaff and flare counts and the dispenser's mode.
#pragma once

#include "cockpit/mfdpage.h"

namespace mfd {
// The short names of the stores on stations 1-11 ("" where none) of the
// player's aircraft; tests put their own here.
inline void (*g_stationStores)(char (&names)[11][10]) = nullptr;
}  // namespace mfd

class StoresPage : public MFDPage {
public:
    struct StationName {
        char name[10] = {};
        bool present = false;
        uint8_t colour = 5;
    };

    void Update(InstrumentPlacement& placement, bool blink) override;
    void Draw(const DrawingSurface& surface, InstrumentPlacement& placement, bool blink,
              const MFDMouseState& mouse) override;

    StationName stations[11];

private:
    void DrawBox(const DrawingSurface& s, float k, const char* label, const char* count, int value);
    void DrawDispenseMode(const DrawingSurface& s);
    void DrawPlanform(const DrawingSurface& s);
    void DrawStations(const DrawingSurface& s);
    void DrawGun(const DrawingSurface& s);
    void DrawWeaponInfo(const DrawingSurface& s);
};
