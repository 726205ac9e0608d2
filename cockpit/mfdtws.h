// Display page 6: track while scan, the page the air-to-air pages switch to
// when a target is designated. The scan is centred on the target and follows
// it; the scope widens to show the whole scan; each contact is a track file
// drawn with its heading and a label, and the target gets its data, the
// weapon's launch ranges, the closing-speed caret and the shoot cue.
#pragma once

#include "cockpit/mfdradar.h"
#include "shell/woid.h"

namespace mfd {
// Elements 0 and 1 of the player's group's strike package; false when it
// has none. By default none: no link from a group to its package yet.
inline bool (*g_packageLeads)(WOID& first, WOID& second) = nullptr;
}  // namespace mfd

struct TrackFile {
    float range = 0.0f;     // metres, horizontal in body axes
    float altitude = 0.0f;  // metres
    float speed = 0.0f;     // m/s
    float closing = 0.0f;   // m/s
    float elevation = 0.0f, azimuth = 0.0f;  // degrees
    float headingX = 0.0f, headingY = 0.0f;  // display axes
    WORef object;
    bool hadObject = false;
};

class TwsPage : public RwsPage {
public:
    TwsPage();

    void Activate(MFDDisplay* display) override;
    void Update(InstrumentPlacement& placement, bool blink) override;
    void DesignateTarget() override;

    // The screen point of a track.
    void TrackPoint(const TrackFile& track, int& x, int& y) const;
    // The label a track other than the target gets this frame.
    void TrackLabel(const TrackFile& track, int& running, char (&text)[16]) const;

    BlockList<TrackFile, 15> tracks;
    int displaySpan = 140;
    float scanCentre = 0.0f, inverseSpan = 1.0f / 140.0f;
    int16_t trackRadius = 0, leaderLength = 0;
    float targetElevation = 0.0f;

protected:
    void Sweep(const DrawingSurface& s) override;
    int SpanLegend() const override { return displaySpan; }
    void DrawTarget(const DrawingSurface& s, const TrackFile& track, int x, int y);
};
