// Display page 1: the ground-mapping radar. A fan 90 degrees wide, straight
// ahead at the top, whose beam sweeps back and forth painting the theatre's
// map image with shadows behind high ground. The picture stays in the
// display buffer and fades step by step; ground contacts show as dots near
// the beam, the designated ground target as a diamond, and a cursor
// designates a ground object or a ground point.
#pragma once

#include <cstdint>
#include <vector>

#include "cockpit/mfdpage.h"
#include "shell/wopos.h"

// The theatre's ground-map images as the page reads them.
struct GroundMapImage {
    std::vector<uint8_t> map;      // width x height intensities, rows from the north
    std::vector<uint8_t> heights;  // width x height height steps; empty: flat
    int width = 0, height = 0;
    std::vector<uint8_t> ramp;     // palette indices, dark to bright
    float metresPerStep = 0.0f;
};

// A ground contact the page may show: a group at its position, or one of
// its members at its own.
struct GroundItem {
    WorldObject* object = nullptr;
    WOPosition position;
    int group = 0;
};

namespace mfd {
// The current theatre's images; false (nothing filled) when it has none.
// By default the theatre description's map resource and height image.
inline bool (*g_groundMapImage)(GroundMapImage& out) = nullptr;
// The controller's ground contacts; by default its hostile and other
// ground groups.
inline void (*g_groundItems)(std::vector<GroundItem>& out) = nullptr;
// The terrain height (metres) under a point; by default the terrain's.
inline float (*g_groundHeight)(float x, float y) = nullptr;
// Designation of a ground object and of a ground point; by default the
// player's controller's.
inline void (*g_designateObject)(WorldObject* object) = nullptr;
inline void (*g_designatePoint)(const WOPosition& at) = nullptr;
}  // namespace mfd

// Pixels saved from under a line (or a dot) and written back later.
struct SavedPixels {
    struct Entry {
        int32_t offset;
        uint16_t value;
    };
    std::vector<Entry> pixels;
    void Save(const DrawingSurface& s, int x0, int y0, int x1, int y1);
    void SaveBox(const DrawingSurface& s, int x, int y, int w, int h);
    void Restore(const DrawingSurface& s);
    void Clear() { pixels.clear(); }
};

class GroundMapPage : public MFDPage {
public:
    GroundMapPage();

    void Activate(MFDDisplay* display) override;
    void Update(InstrumentPlacement& placement, bool blink) override;
    void Draw(const DrawingSurface& surface, InstrumentPlacement& placement, bool blink,
              const MFDMouseState& mouse) override;
    void DesignateTarget() override;
    void MoveCursor(int direction) override;
    void Zoom(int direction) override;

    void SetMapRange(float metres);
    // Takes the images (the page's own copy), converted for the format.
    // False, logged, when they are unusable: the page draws its frame and
    // legends only.
    bool SetImage(const GroundMapImage& image, bool sixteenBit, bool format4 = false);
    bool HasImage() const { return !map_.empty(); }
    const std::vector<uint8_t>& ConvertedMap() const { return map_; }
    const uint8_t* DarkenTable() const { return darken_; }
    void PaintRay(const DrawingSurface& s);
    void Fade(const DrawingSurface& s);
    // The point lies inside the sector outline shrunk by margin.
    bool InsideSector(int x, int y, int margin) const;
    void BuildSectorOutline();
    int ApexX() const { return originX; }
    int ApexY() const { return originY; }

    int32_t mapWidth = 0, mapHeight = 0;
    float sweepStep = 0.0f;
    float beamDepression = -60.0f * 0.017453292f;
    float metresPerPixel = 720.0f;
    float radius = 0.0f;
    float rangePixels = 0.0f, rangeMetresMap = 0.0f;
    int32_t rangeUnits = 40;
    int32_t radiusInt = 0;
    int32_t sweepEndX = 0, sweepEndY = 0;
    float ownMapX = 0.0f, ownMapY = 0.0f;
    float rayEndX = 0.0f, rayEndY = 0.0f;
    float sweepAngle = 90.0f;
    float leftEdge = 45.0f, rightEdge = 135.0f;
    float heading = 90.0f;
    float sweepDirection = 1.0f;
    float fadeAccumulator = 0.0f;
    float fadeStep = 2.0f;
    int32_t rimOffset = 0;
    int32_t ownPixelX = 0, ownPixelY = 0, ownAltitude = 0;
    float metresPerStep = 0.0f;
    int32_t usableWidth = 0, usableHeight = 0;
    int32_t verticalMargin = 0;
    int outlineCount = 0;
    int32_t outline[10][2] = {};
    float quarterRadius = 0.0f;
    float dotSize = 1.0f;
    int32_t cursorX = 44, cursorY = 44, lastCursorX = 44, lastCursorY = 44;
    int32_t targetX = 10, targetY = 10, lastTargetX = 10, lastTargetY = 10;
    bool targetShown = false;
    bool sixteenBit = false;

    struct Dot {
        int32_t x, y;
        float size;
    };
    static constexpr int kMostDots = 40;
    std::vector<Dot> dots;

protected:
    void DrawFrame(const DrawingSurface& s);
    void DrawLegends(const DrawingSurface& s);
    void DrawDiamond(const DrawingSurface& s, int x, int y, int half, int ink);
    void SaveDiamond(const DrawingSurface& s, int x, int y, int half);
    void CollectDots(const DrawingSurface& s, bool instant);
    bool Emitting() const;
    bool InstantMode() const;
    void LoadImage();
    void ClearOwnDisplay();

    std::vector<uint8_t> map_, heights_;
    uint8_t darken_[256] = {};
    bool loaded_ = false, missingLogged_ = false;
    SavedPixels cursorSave_[3], diamondSave_[4];
    std::vector<SavedPixels> dotSave_;
    std::vector<GroundItem> items_;
    int speedKnots_ = 0, altitudeFeet_ = 0, headingLegend_ = 0;
};
