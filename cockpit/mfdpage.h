// The base of the pages a multi-function display shows: common state
// (colour, scope geometry, range), the operations the host and the
// player's controller call, and the drawing the pages share (heading-up
// world-to-display transform, range rings, own ship, identity colours,
// contacts, the target data block).
#pragma once

#include <cstdint>

#include "shell/woflags.h"
#include "shell/wopos.h"

class WorldObject;

namespace mfd {
// A page coordinate truncated toward zero, kept within int range.
inline int Trunc(float v) { return int(v < -1e9f ? -1e9f : v > 1e9f ? 1e9f : v); }
}  // namespace mfd

struct DrawingSurface;
struct Font;
struct InstrumentPlacement;
struct MFDColorTable;
struct MFDDisplay;
struct MFDMouseState;

// What the identity rule and the contact symbol need to know of a contact.
struct MFDContact {
    WOFlags flags;
    bool ownGroup = false;  // the player's group or the flight's package
    int side = 0;           // top four bits of its identifier byte
    float vx = 0.0f, vy = 0.0f, vz = 0.0f;  // m/s
    float altitude = 0.0f;                  // metres
};

class MFDPage {
public:
    MFDPage() = default;
    MFDPage(const MFDPage&) = delete;
    MFDPage& operator=(const MFDPage&) = delete;
    virtual ~MFDPage() = default;

    virtual void Start() {}
    virtual void Activate(MFDDisplay* display) { this->display = display; }
    virtual void Update(InstrumentPlacement& placement, bool blink) { (void)placement, (void)blink; }
    virtual void Draw(const DrawingSurface& surface, InstrumentPlacement& placement, bool blink,
                      const MFDMouseState& mouse) {
        (void)surface, (void)placement, (void)blink, (void)mouse;
    }
    virtual void Reserved5(int value) { (void)value; }
    virtual void LaunchWarning(WorldObject* weapon) { (void)weapon; }
    virtual void DesignateTarget() {}
    virtual void BlackHot(int value) { (void)value; }
    virtual void MoveCursor(int direction) { (void)direction; }
    // Halves (direction 0, down to 5) or doubles (up to 80) the
    // controller's radar range.
    virtual void Zoom(int direction);
    virtual void DrawRangeOverlay(const DrawingSurface& surface, bool clip);

    // A world point (metres) onto the display, heading up about the
    // origin; false when clip is asked and it lies beyond the rectangle
    // widened by margin.
    bool WorldToDisplay(float x, float y, float z, float margin, int& outX, int& outY, bool clip);
    void DrawOwnShip(const DrawingSurface& surface);
    // The colour-table index of a contact.
    static int IdentityColour(const MFDContact& contact, int playerSide);
    void DrawContact(const DrawingSurface& surface, int x, int y, const MFDContact& contact, float playerAltitude,
                     bool tag);
    void DrawTargetData(const DrawingSurface& surface, const MFDContact* target);
    // Approach point n (0-2) of the avionics, or none.
    static bool WaypointPosition(int n, WOPosition& out);

    uint8_t colour = 13;
    uint8_t pageFlag = 0;
    int16_t labelX = 0, labelY = 0;
    int16_t symbolSize = 0;
    int32_t pageOfDisplay = 0;
    int32_t contactCount = 0;
    float scopeRadius = 0.0f;
    float originXf = 0.0f, originYf = 0.0f;
    float range = 80.0f;
    float rangeMetres = 148160.0f;
    float inverseRange = 1.0f / 148160.0f;
    uint8_t hookRequest = 0, designateRequest = 0;
    MFDDisplay* display = nullptr;
    int32_t originX = 0, originY = 0;
    float lastOffset[3] = {};

protected:
    const MFDColorTable* Colors() const;
    const Font* LabelFont() const;
    int Ink(int entry) const;
};
