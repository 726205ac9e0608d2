// Display page 5: the range-while-search radar page, a B-scope with
// azimuth across and range up. The antenna sweeps its bars at 60 degrees a
// second; the contacts it passes over are painted as blips and kept until
// it passes over them again (in instant mode every contact in the scan
// volume is shown each frame).
#pragma once

#include <algorithm>
#include <vector>

#include "cockpit/mfdpage.h"
#include "shell/blocklist.h"
#include "shell/woref.h"

// A contact of the player's radar list as the radar pages read it.
struct ScopeContact {
    WorldObject* object = nullptr;  // null for a fixture without one
    WOPosition position;
    Vectort<float> velocity;  // m/s
};

namespace mfd {
// The player's radar contacts; by default the controller's last scan.
// Tests put their own here.
inline void (*g_radarContacts)(std::vector<ScopeContact>& out) = nullptr;
// A world position in the player's body axes (metres forward, right,
// down); by default through the controller's frame.
inline void (*g_radarBody)(const WOPosition& at, float& forward, float& right, float& down) = nullptr;
// Whether the sweep is in instant mode; by default the player's mission
// settings' radar mode 0 (or the picture flag) says so.
inline int (*g_radarMode)() = nullptr;
// Whether the controller's input word centres the flight-path marker; by
// default not (the pilot's controls have no such word yet).
inline bool (*g_markerCentred)() = nullptr;
// The player's velocity (m/s); by default its aircraft's.
inline Vectort<float> (*g_ownVelocity)() = nullptr;
}  // namespace mfd

struct RadarBlip {
    float range = 0.0f;      // metres, in the aircraft's horizontal plane
    float elevation = 0.0f;  // degrees from the elevation slew
    float azimuth = 0.0f;    // degrees, right positive
    float closing = 0.0f;    // m/s, the velocity-search page's
    WORef object;
    bool hadObject = false;  // a blip whose object is gone is dropped
};

class RwsPage : public MFDPage {
public:
    RwsPage();

    void Activate(MFDDisplay* display) override;
    void Update(InstrumentPlacement& placement, bool blink) override;
    void Draw(const DrawingSurface& surface, InstrumentPlacement& placement, bool blink,
              const MFDMouseState& mouse) override;
    void DesignateTarget() override;
    void MoveCursor(int direction) override;

    // Did the antenna pass a point at elevation e and azimuth z between
    // (bar b0, pass angle p0) and (b1, p1)?
    bool PaintTest(float e, float z, int b0, float p0, int b1, float p1) const;
    // Where the antenna was and is after the time since the last sweep:
    // bar and pass angle before (b0, p0) and after (b1, p1).
    struct AntennaStep {
        int b0;
        float p0;
        int b1;
        float p1;
    };
    AntennaStep AdvanceAntenna();
    // The blip nearest the cursor (the later on a tie), or -1.
    int NearestBlip() const;
    // The screen point of a blip.
    void BlipPoint(const RadarBlip& blip, int& x, int& y) const;

    BlockList<RadarBlip, 15> blips;
    int bars = 2, azimuthWidth = 140, heading = 0, elevationSlew = 0, speedKnots = 0, altitudeFeet = 0;
    int currentBar = 0;
    float passAngle = 0.0f, lastSweep = 0.0f, inverseWidth = 1.0f / 140.0f;
    int left = 0, top = 0, right = 0, bottom = 0, scopeWidth = 0, scopeHeight = 0;
    int cursorX = 0, cursorY = 0;
    int16_t caretHalfHeight = 0, caretWidth = 0, blipHalfHeight = 0, cursorHalfWidth = 0;
    int16_t markerRadius = 0, wingLength = 0, horizonLength = 0, horizonGap = 0, tickLength = 0;
    float pixelsPerDegree = 0.0f;
    int markerX = 0, markerY = 0;
    int pageRange = 80;
    float rangeMetresRadar = 148160.0f, inverseRangeRadar = 1.0f / 148160.0f;
    float ownX = 0.0f, ownY = 0.0f, ownZ = 0.0f;
    const char* title = "RWS";

protected:
    void DrawFrame(const DrawingSurface& s);
    void DrawLegends(const DrawingSurface& s);
    void DrawMarker(const DrawingSurface& s);
    void DrawHorizon(const DrawingSurface& s);
    // The sweep, the contact memory and the blips (the track page draws
    // its tracks here).
    virtual void Sweep(const DrawingSurface& s);
    void DrawCursor(const DrawingSurface& s);
    bool InstantMode() const;

    // The blip's height up the scope as a share of it; false when the page
    // does not draw it.
    virtual bool BlipShare(const RadarBlip& blip, float& share) const;
    // A new blip of contact passes the page's own test (and takes what it
    // carries of it).
    virtual bool Accept(RadarBlip& blip, const ScopeContact& contact) {
        (void)blip, (void)contact;
        return true;
    }
    virtual bool RangeLimited() const { return true; }
    virtual void BlipDrawn(const RadarBlip& blip) { (void)blip; }
    virtual void BeforeSweep() {}
    // The scan settings of the controller (the boresight page keeps its own).
    virtual void ReadScan();
    // The figure in the top line's right end.
    virtual void RangeLegend(char (&text)[32]) const;
    // The degrees the bottom line shows: the azimuth width (the track page
    // shows its display span).
    virtual int SpanLegend() const { return azimuthWidth; }

    std::vector<ScopeContact> contacts_;
};

// Page 7: velocity search, closing speed up the scope.
class VsPage : public RwsPage {
public:
    VsPage();
    void Update(InstrumentPlacement& placement, bool blink) override;
    // Non-zero: 2400 knots; zero: 800.
    void Zoom(int direction) override;
    float scale = 2400.0f;

protected:
    bool BlipShare(const RadarBlip& blip, float& share) const override;
    bool Accept(RadarBlip& blip, const ScopeContact& contact) override;
    bool RangeLimited() const override { return false; }
    void RangeLegend(char (&text)[32]) const override;
};

// Page 8: boresight, a fixed narrow scan whose range follows the nearest
// blip.
class BsPage : public RwsPage {
public:
    BsPage();
    void Update(InstrumentPlacement& placement, bool blink) override;
    void Zoom(int) override {}
    float nearest = 148160.0f;

protected:
    void ReadScan() override {}
    void BeforeSweep() override { nearest = 148160.0f; }
    void BlipDrawn(const RadarBlip& blip) override { nearest = std::min(nearest, blip.range); }
};
