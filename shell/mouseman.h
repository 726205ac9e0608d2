// The mouse manager of a flight: the cursor inside its clip rectangle, hot
// regions whose callbacks hear the buttons, and, when the graphics library
// draws full-screen without GDI, a software cursor drawn into the primary
// buffer after each frame. One for the whole process (the main window's).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/wintypes.h"

class ShadowBuffer;

// Mouse events: left pressed, left released over the region it was pressed
// on, right pressed; while the left button is held, leaving and entering the
// pressed region call it with the button flags.
constexpr int kMouseLeftDown = 1;
constexpr int kMouseLeftUp = 2;
constexpr int kMouseRightDown = 4;

// (user data, event, x, y, value)
using MouseRegionCallback = void (*)(void* user, int event, int x, int y, int value);

class MouseManager {
public:
    static constexpr int kMaxRegions = 256;
    static constexpr int kCursorSize = 32;
    static constexpr int kCursorImages = 14039;    // one image resource id per cursor
    static constexpr int kCursorHotSpots = 14041;  // 8 bytes per cursor: x (16 bits) at 0, y at 4

    struct Region {
        int32_t key;  // left + top x screen width
        int32_t left, top, right, bottom;  // inclusive
        MouseRegionCallback callback;
        void* user;
        int32_t value;

        bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
        bool operator==(const Region&) const = default;
    };

    // Takes the clip rectangle of the moment (GetClipCursor).
    MouseManager();
    ~MouseManager();
    MouseManager(const MouseManager&) = delete;
    MouseManager& operator=(const MouseManager&) = delete;

    // With a callback adds the region (at most 256; a further one is
    // ignored); with none removes the first region of that rectangle.
    // Returns 0.
    int SetHotRegion(int left, int top, int right, int bottom, MouseRegionCallback callback, void* user, int value);
    // The first region, sorted by top and then left, that holds the point.
    const Region* FindRegion(int x, int y) const;

    int OnLButtonDown(int x, int y);
    int OnLButtonUp(int x, int y);
    int OnRButtonDown(int x, int y);
    int OnRButtonUp(int x, int y);
    int OnMouseMove(int x, int y);

    // No-GDI mode only: the cursor tables and the cursor buffer over the
    // primary buffer; the cursor image of an index; drawing it after a
    // frame.
    void PrepareCursor();
    void SetCursor(int index);
    void DrawCursor();
    // No-GDI mode only: the area the cursor covered when last drawn
    // (right and bottom exclusive, inside the primary buffer), for the
    // caller to redraw; the new drawing position becomes the old one.
    // False, with nothing to redraw, otherwise.
    bool RestoreUnderCursor(RECT* area);
    // The cockpit's name for the same.
    bool InvalidateCursor(RECT* area) { return RestoreUnderCursor(area); }

    int X() const { return x_; }
    int Y() const { return y_; }
    int Buttons() const { return buttons_; }
    int RegionCount() const { return count_; }
    const Region& RegionAt(int index) const { return regions_[index]; }
    const RECT& Clip() const { return clip_; }
    int HotX() const { return hotX_; }
    int HotY() const { return hotY_; }

private:
    static bool NoGdi();
    void Limit(int& x, int& y) const;
    void Dispatch(int event, int x, int y);
    void Forget();

    RECT clip_{};
    int32_t x_ = 0, y_ = 0;
    int32_t dx_ = 0, dy_ = 0;
    int32_t buttons_ = 0;
    // The pressed region, as it was registered, and whether the cursor has
    // been seen outside it since.
    bool pressed_ = false;
    Region pressedRegion_{};
    bool outside_ = false;
    Region regions_[kMaxRegions]{};
    int32_t screenWidth_ = 0;
    int32_t count_ = 0;
    std::unique_ptr<ShadowBuffer> cursor_;
    int16_t hotX_ = 0, hotY_ = 0;
    const int32_t* images_ = nullptr;
    int imageCount_ = 0;
    const uint8_t* hotSpots_ = nullptr;
    int hotSpotCount_ = 0;
    int32_t oldX_ = 0, oldY_ = 0, drawX_ = 0, drawY_ = 0;
};

// The program's mouse manager, made by the main window.
extern MouseManager* g_MouseManager;
