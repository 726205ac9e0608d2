// Display page 4: the horizontal situation display, north up. A fixed
// compass rose about an aircraft symbol that turns with the heading, and
// either the selected TACAN station (bearing pointer, symbol, bearing,
// distance and time to go) or the flight's waypoint route. The moving map
// draws the same painters over its tiles.
#pragma once

#include <vector>

#include "cockpit/mfdpage.h"

struct CockpitPoint;

// One point of the route the page draws.
struct HsiWaypoint {
    WOPosition position;
    int type = 0;
};

namespace mfd {
// The player's route and its current index (-1 none); by default the
// player's group's route. Tests and tools put their own here.
inline void (*g_hsiRoute)(std::vector<HsiWaypoint>& out, int& current) = nullptr;
// The position of a navigation station by its id; false when none answers
// (by default the air traffic controls).
inline bool (*g_stationPosition)(int id, WOPosition& out) = nullptr;
// The route as the pages read it (the hook above, else the player's group's).
void PlayerRoute(std::vector<HsiWaypoint>& out, int& current);
}  // namespace mfd

class HsiPage : public MFDPage {
public:
    HsiPage();

    void Activate(MFDDisplay* display) override;
    void Draw(const DrawingSurface& surface, InstrumentPlacement& placement, bool blink,
              const MFDMouseState& mouse) override;
    void Zoom(int direction) override;
    virtual int RangeNm() const { return rangeNm; }
    // A world position onto the display, north up about the centre.
    virtual void MapPosition(const WOPosition& at, int& x, int& y) const;

    // Cuts the segment a -> b to the clip circle; false when nothing is
    // left of it.
    bool ClipLeg(int ax, int ay, int bx, int by, int& sx, int& sy, int& ex, int& ey) const;

    int32_t rangeNm = 40;
    float rangeMetresHsi = 74080.0f, inverseRangeHsi = 1.0f / 74080.0f;
    int16_t inkEntry = 5;
    int roseRadius = 0, pointerRadius = 0;
    int station[9][2] = {};
    int head[3][2] = {};
    int tail[4][2] = {};
    float rings[3][36][2] = {};

protected:
    void DrawRose(const DrawingSurface& s);
    void DrawAircraft(const DrawingSurface& s);
    void DrawNavigation(const DrawingSurface& s);
    void DrawRangeText(const DrawingSurface& s);
    void DrawLegToCurrent(const DrawingSurface& s, int ax, int ay, int bx, int by);
    void DrawLeg(const DrawingSurface& s, int ax, int ay, int bx, int by);
    // The pointer frame rotated by beta about (px, py) with offset dy.
    void Rotated(float beta, int x, int y, int& outX, int& outY) const;

    std::vector<HsiWaypoint> route_;
};
