// The cockpit renderer (kind 5). First form: no cockpit layouts yet; it
// keeps the panel the view selects, picked from the view's direction as the
// panel keys go, and draws nothing.
#pragma once

#include "render/rendbase.h"

class PitRenderer : public EmptyRenderer {
public:
    // Panel keys: 0-7 level by 45-degree azimuth sector, 8-15 up, 16-23
    // down, 32 straight up, 64 no panel, 256 full screen without a panel,
    // 512/1024/2048 the full-screen MFD panels.
    static constexpr int kNoPanel = 64;
    static constexpr int kStraightUp = 32;
    static constexpr int kFullScreen = 256;

    using EmptyRenderer::EmptyRenderer;

    virtual void SelectPanel(int key) { panel_ = key; }
    // Degrees. A negative azimuth picks a full-screen MFD panel (the first
    // form has no MFD number: MFD 0's).
    void SelectPanelForView(float elevation, float azimuth) { SelectPanel(PanelForView(elevation, azimuth)); }
    static int PanelForView(float elevation, float azimuth) {
        if (azimuth < 0.0f) return 1024;
        int sector = static_cast<int>(azimuth / 45.0f);
        if (sector < 0 || sector > 7) sector = 0;
        switch (static_cast<int>(elevation / 45.0f)) {
            case 1: return sector + 8;
            case -1: return sector + 16;
            case 2: return kStraightUp;
            default: return sector;
        }
    }
    int Panel() const { return panel_; }

private:
    int panel_ = kNoPanel;
};
