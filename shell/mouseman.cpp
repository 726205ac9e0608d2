/*
 * Turns mouse messages into calls on hot regions and draws a software cursor when the graphics
 * library works without GDI. Button presses go through Dispatch, which finds the region under the
 * point and remembers it while the left button is held; moves and the release are then compared
 * with that remembered copy. The cursor needs PrepareCursor first, then SetCursor to fill its
 * buffer, then DrawCursor for each frame, with RestoreUnderCursor telling the caller what to
 * redraw. Outside no-GDI mode the cursor methods do nothing.
 */
#include "shell/mouseman.h"

#include <algorithm>
#include <cstring>

#include "outside/corekit/corekit.h"
#include "outside/graphics/graphics.h"
#include "platform/user.h"
#include "shell/rawimage.h"
#include "shell/resource.h"

MouseManager* g_MouseManager = nullptr;

MouseManager::MouseManager() {
    GetClipCursor(&clip_);
    x_ = (clip_.right - clip_.left) / 2;
    y_ = (clip_.bottom - clip_.top) / 2;
    screenWidth_ = clip_.right - clip_.left;
}

MouseManager::~MouseManager() {
    ResFree(const_cast<int32_t*>(images_));
    ResFree(const_cast<uint8_t*>(hotSpots_));
}

int MouseManager::SetHotRegion(int left, int top, int right, int bottom, MouseRegionCallback callback, void* user,
                               int value) {
    if (!callback) {
        for (int i = 0; i < count_; ++i) {
            // Only the rectangle is compared, not the callback or user data. Of several regions
            // with the same rectangle, one call removes one.
            const Region& r = regions_[i];
            if (r.left != left || r.top != top || r.right != right || r.bottom != bottom) continue;
            // A press on the removed region is dropped, so that later moves do not call an owner
            // that may be gone.
            if (pressed_ && r == pressedRegion_) Forget();
            std::copy(regions_ + i + 1, regions_ + count_, regions_ + i);
            --count_;
            break;
        }
        return 0;
    }
    if (count_ == kMaxRegions) {
        debug("WARNING: MouseManager: no room for another hot region");
        return 0;
    }
    regions_[count_++] = {left + top * screenWidth_, left, top, right, bottom, callback, user, value};
    // The order decides which of two overlapping regions is found first; the stable sort keeps
    // regions with the same corner in the order they were added. Sorting moves entries, so a
    // pointer from FindRegion holds only until the next change.
    std::stable_sort(regions_, regions_ + count_, [](const Region& a, const Region& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    return 0;
}

const MouseManager::Region* MouseManager::FindRegion(int x, int y) const {
    for (int i = 0; i < count_; ++i)
        if (regions_[i].Contains(x, y)) return &regions_[i];
    return nullptr;
}

// Both parts are needed: the methods that ask this go on to use lastPrimary without a further
// test.
bool MouseManager::NoGdi() { return Buffer::noGDI && Buffer::lastPrimary; }

void MouseManager::Limit(int& x, int& y) const {
    if (!NoGdi()) return;
    // The inner max keeps the upper bound from falling below 0, since std::clamp needs its bounds
    // in order.
    x = std::clamp(x, 0, std::max(Buffer::lastPrimary->Width() - 1, 0));
    y = std::clamp(y, 0, std::max(Buffer::lastPrimary->Height() - 1, 0));
}

void MouseManager::Forget() {
    pressed_ = false;
    outside_ = false;
}

// The region's callback may change the regions: it is called on a copy.
void MouseManager::Dispatch(int event, int x, int y) {
    // Any new press ends the one before it, so after a right press during a left hold, releasing
    // the left button calls no region.
    Forget();
    const Region* found = FindRegion(x, y);
    if (!found) return;
    const Region region = *found;
    if (event == kMouseLeftDown) {
        // The press is recorded before the callback runs, so a callback that removes its own
        // region also clears the press.
        pressed_ = true;
        pressedRegion_ = region;
    }
    region.callback(region.user, event, x, y, region.value);
}

int MouseManager::OnMouseMove(int x, int y) {
    Limit(x, y);
    dx_ = x - x_;
    dy_ = y - y_;
    // The cursor may stand on the right and bottom edges themselves. The max covers a clip
    // rectangle whose edges are reversed, which std::clamp does not allow.
    x_ = std::clamp<int32_t>(x, clip_.left, std::max(clip_.left, clip_.right));
    y_ = std::clamp<int32_t>(y, clip_.top, std::max(clip_.top, clip_.bottom));
    if (!pressed_) return 0;
    const Region* found = FindRegion(x_, y_);
    // Regions are compared by value because sorting and removal move them within the array.
    const bool over = found && *found == pressedRegion_;
    // Equal flags mean a crossing: not over while outside_ is false is leaving, over while
    // outside_ is true is coming back. Each crossing gives one call, and moves on the same side
    // give none.
    if (over == outside_) {
        outside_ = !over;
        const Region region = pressedRegion_;
        // The event is the button flags: 1 for the left button alone, 5 when the right one went
        // down first and is still held.
        region.callback(region.user, buttons_, x_, y_, region.value);
    }
    return 0;
}

int MouseManager::OnLButtonDown(int x, int y) {
    Limit(x, y);
    buttons_ |= 1;
    Dispatch(kMouseLeftDown, x, y);
    return 0;
}

int MouseManager::OnLButtonUp(int x, int y) {
    Limit(x, y);
    buttons_ &= ~1;
    const Region* found = FindRegion(x, y);
    if (pressed_ && found && *found == pressedRegion_) {
        Dispatch(kMouseLeftUp, x, y);
    } else {
        Forget();
    }
    return 0;
}

int MouseManager::OnRButtonDown(int x, int y) {
    Limit(x, y);
    buttons_ |= 4;
    Dispatch(kMouseRightDown, x, y);
    return 0;
}

int MouseManager::OnRButtonUp(int, int) {
    buttons_ &= ~4;
    return 0;
}

// ---- the software cursor ----------------------------------------------------

void MouseManager::PrepareCursor() {
    if (!NoGdi()) return;
    if (!images_) {
        images_ = static_cast<const int32_t*>(ResLoad(kCursorImages));
        // The counts come from the resource sizes, 4 bytes per image id and 8 per hot spot. A
        // table that failed to load counts 0, so SetCursor refuses every index before reading it.
        imageCount_ = images_ ? ResSize(kCursorImages) / 4 : 0;
    }
    if (!hotSpots_) {
        hotSpots_ = static_cast<const uint8_t*>(ResLoad(kCursorHotSpots));
        hotSpotCount_ = hotSpots_ ? ResSize(kCursorHotSpots) / 8 : 0;
    }
    if (!images_ || !hotSpots_) debug("WARNING: MouseManager: the cursor tables cannot be loaded");
    PrimaryBuffer* primary = Buffer::lastPrimary;
    // The tables are loaded once and kept, but this buffer is new and empty on each call, so
    // SetCursor has to follow.
    cursor_ = std::make_unique<ShadowBuffer>(kCursorSize, kCursorSize, false, 0, 8);
    cursor_->SetTarget(primary);
    cursor_->SetPalette(primary->GetPalette());
    // Pixels of value 0 are transparent, which is why SetCursor clears the buffer to 0 before
    // drawing the image.
    cursor_->SetXColor(0, true);
}

void MouseManager::SetCursor(int index) {
    if (!NoGdi() || !cursor_) return;
    if (index < 0 || index >= imageCount_ || index >= hotSpotCount_) {
        debug("WARNING: MouseManager: no cursor %d", index);
        return;
    }
    // Cursor 3 has its x in bytes 24 and 25 and its y in bytes 28 and 29. memcpy avoids any demand
    // on the table's alignment.
    std::memcpy(&hotX_, hotSpots_ + 8 * index, 2);
    std::memcpy(&hotY_, hotSpots_ + 8 * index + 4, 2);
    // DrawCursor may have left a cut source rectangle; all zeros select the whole buffer again.
    cursor_->SetSrcRect(0, 0, 0, 0);
    cursor_->Clear(0);
    const int id = images_[index];
    void* data = ResLoad(id);
    RawImage image;
    if (ReadRawImage(data, ResSize(id), &image)) {
        DrawingSurface surface = DrawingSurface::Of(*cursor_, cursor_->GetPalette());
        surface.primitives->Image(surface, image.pixels, image.width, image.height, image.param, 0, 0);
    } else {
        debug("WARNING: MouseManager: cursor image %d is missing or malformed", id);
    }
    cursor_->Finish();
    // The image's pixels are read from this data, so it is freed only after drawing. A malformed
    // image leaves the cursor fully transparent.
    ResFree(data);
}

void MouseManager::DrawCursor() {
    if (!NoGdi() || !cursor_) return;
    const int width = Buffer::lastPrimary->Width(), height = Buffer::lastPrimary->Height();
    const int x = x_ - hotX_, y = y_ - hotY_;
    // Cut to the part inside the primary buffer on every side.
    const int left = std::max(0, -x), top = std::max(0, -y);
    // On a primary buffer 640 wide, x = 620 gives right = 20, so 20 columns show. With x = -3,
    // left is 3 and 29 columns are drawn from the screen's edge.
    const int right = std::min(kCursorSize, width - x), bottom = std::min(kCursorSize, height - y);
    // The position is stored even when nothing is visible, because RestoreUnderCursor takes it
    // over.
    drawX_ = std::max(x, 0);
    drawY_ = std::max(y, 0);
    if (right <= left || bottom <= top) return;
    if (left == 0 && top == 0 && right == kCursorSize && bottom == kCursorSize) {
        cursor_->SetSrcRect(0, 0, 0, 0);
    } else {
        cursor_->SetSrcRect(left, top, right, bottom);
    }
    cursor_->SetPos(drawX_, drawY_);
    cursor_->Blit();
}

bool MouseManager::RestoreUnderCursor(RECT* area) {
    if (!NoGdi()) return false;
    const int width = Buffer::lastPrimary->Width(), height = Buffer::lastPrimary->Height();
    *area = {oldX_, oldY_, std::min(oldX_ + kCursorSize, width), std::min(oldY_ + kCursorSize, height)};
    // The area above uses the position saved by the previous call. With draws at A and then B,
    // each followed by this call, the second call returns A's area and saves B.
    oldX_ = drawX_;
    oldY_ = drawY_;
    return true;
}
