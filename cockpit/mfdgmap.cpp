/*
 * Draws a ground map as a sweeping radar picture that stays in the display buffer from frame to
 * frame and is renewed along one ray at a time. Update moves the sweep and works out its ray both
 * on the display and on the theatre's map image. Draw then takes last frame's symbols off, paints
 * and fades the picture, saves what lies under the new symbols and draws them. Both call Activate
 * when the display changes or the radius is still zero, because the sector's geometry comes from
 * there. DesignateTarget turns the cursor back into a ground position using the same range and
 * heading.
 */
#include "cockpit/mfdgmap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "campaign/theatdesc.h"
#include "cockpit/avionics.h"
#include "cockpit/mfdatt.h"
#include "cockpit/mfdbase.h"
#include "cockpit/mfdradar.h"
#include "control/playerctl.h"
#include "outside/corekit/corekit.h"
#include "outside/graphics/font.h"
#include "outside/graphics/primitives.h"
#include "outside/settings/settings.h"
#include "render/rendman.h"
#include "render/terrpage.h"
#include "shell/belowterr.h"
#include "shell/resource.h"
#include "world/objman.h"
#include "world/wobject.h"
#include "world/wogroup.h"

namespace {

constexpr float kGmrRadians = 0.017453292f;
constexpr float kGmrDegrees = 57.29577951f;
constexpr int kGmrMargin = 14;
constexpr int kGmrShadow8 = 14, kGmrShadow16 = 1, kGmrDotInk = 12, kGmrFrameInk = 5, kGmrCursorInk = 6;
constexpr int kGmrBackInk = 13;
constexpr float kGmrFade8 = 24.0f;

// The theatre description's images: the map resource copied out (the
// resource is let go at once) and the height image beside it.
bool TheatreGroundMap(GroundMapImage& out) {
    const TheatreDesc* desc = &FlightTheatre();
    // False means only that the theatre names no image. A named image that fails to load still
    // returns true with a size of 0 x 0, which SetImage then refuses.
    if (!desc || desc->GroundMapId() == 0) return false;
    const int id = desc->GroundMapId();
    out.width = desc->MapImageWidth(), out.height = desc->MapImageHeight();
    auto* data = static_cast<const uint8_t*>(ResLoad(id));
    if (!data) {
        debug("ERROR: GroundMapPage: the ground-map image %d does not load: the page shows its frame only\n", id);
        out.width = out.height = 0;
        return true;
    }
    const size_t size = size_t(std::max(0, ResSize(id)));
    out.map.assign(data, data + size);
    ResFree(const_cast<uint8_t*>(data));
    const size_t pixels = size_t(std::max(0, out.width)) * size_t(std::max(0, out.height));
    if (const uint8_t* heights = desc->HeightImage()) out.heights.assign(heights, heights + pixels);
    out.ramp = desc->MapRamp();
    // Height byte 255 stands for the theatre's greatest height, so a maximum of 5100 m gives 20 m
    // per step. Without a page manager the terrain counts as flat at zero.
    out.metresPerStep = g_TerrainPageManager ? float(g_TerrainPageManager->TheatreMaxHeight()) / 255.0f : 0.0f;
    return true;
}

void ControllerGroundItems(std::vector<GroundItem>& out) {
    out.clear();
    const PlayerControl* player = g_PlayerControl;
    if (!player) return;
    int number = 0;
    auto add = [&](const WOGroup* g) {
        // Counted before the empty-group test, so a group's number is its place in the hostile
        // list followed by the other list. DesignateTarget relies on the numbers being distinct to
        // find the members of one group.
        ++number;
        WorldObject* first = g ? g->FirstMember() : nullptr;
        if (!first) return;
        // A site counts once at its place; a naval group shows every ship.
        if ((first->Flags().CategoryBits() & ~WOFlags::kNaval) != 0) {
            out.push_back({first, g->Position(), number});
            return;
        }
        for (int i = 0; i < g->Count(); ++i)
            if (WorldObject* m = g->Member(i)) out.push_back({m, m->Position(), number});
    };
    for (int i = 0; i < player->HostileGroupCount(); ++i) add(player->HostileGroup(i));
    for (int i = 0; i < player->OtherGroupCount(); ++i) add(player->OtherGroup(i));
}

// The hook wins when set. Otherwise the position is rounded to the 1/256 m units of Fint before
// the terrain is asked.
float GmrTerrainHeight(float x, float y) {
    if (mfd::g_groundHeight) return mfd::g_groundHeight(x, y);
    return TerrainHeight({Fint::FromRaw(int32_t(std::lround(x * 256.0f))), Fint::FromRaw(int32_t(std::lround(y * 256.0f))),
                          Fint()})
        .Float();
}

bool GmrInside(const DrawingSurface& s, int x, int y) { return x >= 0 && y >= 0 && x < s.width && y < s.height; }

// Offsets count pixels, not bytes, so one saved offset serves both pixel sizes through GmrRead and
// GmrWrite.
int32_t GmrOffset(const DrawingSurface& s, int x, int y) { return int32_t(y) * s.pitchPixels + x; }

uint16_t GmrRead(const DrawingSurface& s, int32_t offset) {
    if (s.bytesPerPixel == 2) return static_cast<const uint16_t*>(s.memory)[offset];
    return static_cast<const uint8_t*>(s.memory)[offset];
}

void GmrWrite(const DrawingSurface& s, int32_t offset, uint16_t v) {
    if (s.bytesPerPixel == 2)
        static_cast<uint16_t*>(s.memory)[offset] = v;
    else
        static_cast<uint8_t*>(s.memory)[offset] = uint8_t(v);
}

// Every reader and writer of pixels here depends on this test: a known pixel size, and a pitch no
// shorter than the width so that a row's offsets stay within that row.
bool GmrUsable(const DrawingSurface& s) {
    return s.memory && s.primitives && s.width > 0 && s.height > 0 && (s.bytesPerPixel == 1 || s.bytesPerPixel == 2) &&
           s.pitchPixels >= s.width;
}

}  // namespace

void SavedPixels::Save(const DrawingSurface& s, int x0, int y0, int x1, int y1) {
    pixels.clear();
    if (!GmrUsable(s)) return;
    // The same walk as the line primitive: both ends included.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // Bounds the walk below, which otherwise runs one step per pixel of whatever length the caller
    // passes. Nothing is saved for a longer line.
    if (dx > 4096 || dy < -4096) return;
    // From (0,0) to (3,1) err starts at 2 and the walk visits (0,0), (1,0), (2,1), (3,1). If it
    // visited other pixels than the line drawn later, some ink would stay behind after Restore.
    // Equal ends save a single pixel.
    int err = dx + dy, x = x0, y = y0;
    for (;;) {
        if (GmrInside(s, x, y)) pixels.push_back({GmrOffset(s, x, y), GmrRead(s, GmrOffset(s, x, y))});
        if (x == x1 && y == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        if (e2 <= dx) err += dx, y += sy;
    }
}

void SavedPixels::SaveBox(const DrawingSurface& s, int x, int y, int w, int h) {
    pixels.clear();
    if (!GmrUsable(s)) return;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            if (GmrInside(s, i, j)) pixels.push_back({GmrOffset(s, i, j), GmrRead(s, GmrOffset(s, i, j))});
}

// Offsets are checked against the surface passed now, which may be smaller than the one saved
// from. The list is emptied even when the surface is unusable, so a second call writes nothing.
void SavedPixels::Restore(const DrawingSurface& s) {
    if (GmrUsable(s)) {
        const int32_t end = int32_t(s.height) * s.pitchPixels;
        for (const Entry& e : pixels)
            if (e.offset >= 0 && e.offset < end) GmrWrite(s, e.offset, e.value);
    }
    pixels.clear();
}

GroundMapPage::GroundMapPage() {
    SetMapRange(66800.0f);
    // An identity table, so fading changes nothing until SetImage has a ramp to work from.
    for (int i = 0; i < 256; ++i) darken_[i] = uint8_t(i);
}

void GroundMapPage::SetMapRange(float m) {
    // Written this way round so that NaN is refused along with zero and negative ranges; the
    // division below needs a positive value.
    if (!(m > 0.0f)) return;
    rangeMetresMap = m;
    rangePixels = m / metresPerPixel;
    inverseRange = 1.0f / m;
    // The dot grows as the range shrinks: 9260 m gives about 4.6, held to 3; 37040 m gives about
    // 1.15; 74080 m gives about 0.57, raised to 1. At 148160 m the result is about 0.29, below the
    // 0.4 limit, and stays as it is.
    dotSize = 17.0f / (m / 1670.0f) * 1.5f;
    if (dotSize >= 0.4f && dotSize < 1.0f) dotSize = 1.0f;
    if (dotSize > 3.0f) dotSize = 3.0f;
}

bool GroundMapPage::SetImage(const GroundMapImage& image, bool sixteen, bool format4) {
    // The old image goes first, so a refused image leaves an empty map, which PaintRay takes as
    // nothing to paint.
    map_.clear(), heights_.clear();
    mapWidth = mapHeight = 0;
    sixteenBit = sixteen;
    for (int i = 0; i < 256; ++i) darken_[i] = uint8_t(i);
    fadeStep = sixteen ? (format4 ? 5.0f : 2.0f) : kGmrFade8;
    const int w = image.width, h = image.height;
    const size_t pixels = w > 0 && h > 0 ? size_t(w) * size_t(h) : 0;
    // The side limit also keeps the pixel count and the indices made from it within bounds. A
    // negative or zero side arrives here as zero pixels.
    if (pixels == 0 || w > TheatreDesc::kMostImageSide || h > TheatreDesc::kMostImageSide) {
        debug("ERROR: GroundMapPage: the ground-map image is %d x %d: the page shows its frame only\n", w, h);
        return false;
    }
    // An empty height image is allowed and means flat terrain; one that is present but too short
    // is refused, since PaintRay indexes it with the map's own index.
    if (image.map.size() < pixels || (!image.heights.empty() && image.heights.size() < pixels)) {
        debug("ERROR: GroundMapPage: the ground-map images hold %zu and %zu bytes, below %d x %d: the page shows its "
              "frame only\n",
              image.map.size(), image.heights.size(), w, h);
        return false;
    }
    map_.assign(image.map.begin(), image.map.begin() + std::ptrdiff_t(pixels));
    if (!image.heights.empty()) heights_.assign(image.heights.begin(), image.heights.begin() + std::ptrdiff_t(pixels));
    mapWidth = w, mapHeight = h;
    metresPerStep = image.metresPerStep;
    if (sixteen) {
        // Scales the bytes to the levels of a green field, 6 bits wide or 5 in the other format:
        // 255 becomes 63 or 31, and 128 becomes 31 or 15. PaintRay multiplies by 32 to move the
        // level into place.
        const int levels = format4 ? 31 : 63;
        for (uint8_t& p : map_) p = uint8_t(int(p) * levels / 255);
        return true;
    }
    const std::vector<uint8_t>& ramp = image.ramp;
    const int count = int(ramp.size());
    if (count < 1) {
        debug("ERROR: GroundMapPage: the theatre's palette ramp is empty: the map image is shown unconverted\n");
        return true;
    }
    // Each ramp colour darkens to the one before it, so repeated fades walk a pixel down the ramp.
    // The first entry has no predecessor and, unless it is repeated further on, is where fading
    // stops.
    for (int i = 1; i < count; ++i) darken_[ramp[size_t(i)]] = ramp[size_t(i - 1)];
    darken_[0] = 0, darken_[255] = 255;
    // Must follow the table above only in reading the same ramp: the map's bytes become palette
    // indices that darken_ knows. With 16 entries a byte of 128 gives 15 * 128 / 255 = 7, and the
    // cap of 245 gives 14, so the last entry is not used when there are two or more.
    for (uint8_t& p : map_) p = ramp[size_t((count - 1) * std::min(int(p), 245) / 255)];
    return true;
}

void GroundMapPage::LoadImage() {
    // Set before the attempt, so a theatre without an image, or with a bad one, is not tried again
    // on every Update.
    loaded_ = true;
    GroundMapImage image;
    const bool named = (mfd::g_groundMapImage ? mfd::g_groundMapImage : TheatreGroundMap)(image);
    if (!named) {
        if (!missingLogged_)
            debug("GroundMapPage: the theatre has no ground-map image: the page shows its frame and legends\n");
        missingLogged_ = true;
        return;
    }
    SetImage(image, false);
}

void GroundMapPage::ClearOwnDisplay() {
    if (!display || !mfd::g_records) return;
    // ClearDisplay wants a number while the page holds a pointer, so the record is found by its
    // address. The work display's own record is included in the search.
    for (int n = 0; n <= mfd::kWorkDisplay; ++n)
        if (&mfd::g_records[n] == display) MFDBase::ClearDisplay(n);
}

void GroundMapPage::Activate(MFDDisplay* d) {
    MFDPage::Activate(d);
    if (!d) return;
    ClearOwnDisplay();
    MFDBase::ClearDisplay(mfd::kWorkDisplay);
    usableWidth = d->width - kGmrMargin, usableHeight = d->height - kGmrMargin;
    // Chosen so that the chord between the 45 and 135 degree directions is the usable width less
    // 6. The cosine is negative, hence the minus sign. A width of 160 leaves 146 usable, and 140 /
    // 1.414 gives a radius of about 99.
    radius = std::max(0.0f, -float(usableWidth - 6) / (2.0f * std::cos(135.0f * kGmrRadians)));
    quarterRadius = radius / 4.0f;
    radiusInt = mfd::Trunc(radius);
    // How far the rim has dropped at 45 degrees from straight up, about 29 rows for a radius of
    // 99. Fade starts narrowing its rows there.
    rimOffset = mfd::Trunc(radius - std::sin(135.0f * kGmrRadians) * radius);
    verticalMargin = std::max(0, (usableHeight - radiusInt) >> 1);
    originX = d->centreX, originY = d->bottom - verticalMargin;
    originXf = float(originX), originYf = float(originY);
    scopeRadius = float(radiusInt);
    // Needs the origin and radius set above, and InsideSector reads its result.
    BuildSectorOutline();
    // The saved pixels belong to the picture just cleared; restoring them on the next Draw would
    // stamp old spots onto the new one.
    for (SavedPixels& p : cursorSave_) p.Clear();
    for (SavedPixels& p : diamondSave_) p.Clear();
    dotSave_.clear(), dots.clear();
    targetShown = false;
}

// Angles run from 0 at the left through 90 straight up to 180 at the right. Four rim points, 6
// degrees inside the edges, and the origin make a five-sided outline; edges at 45 and 135 give
// points at 51, 77, 103 and 129. The 0.001 lets the last point through despite rounding, and the
// limit of 9 leaves room for the origin.
void GroundMapPage::BuildSectorOutline() {
    outlineCount = 0;
    auto rim = [&](float a) {
        outline[outlineCount][0] = mfd::Trunc(float(originX) - std::cos(a * kGmrRadians) * radius);
        outline[outlineCount][1] = mfd::Trunc(float(originY) - std::sin(a * kGmrRadians) * radius);
        ++outlineCount;
    };
    const float step = (rightEdge - leftEdge - 12.0f) / 3.0f;
    for (float a = leftEdge + 6.0f; a <= rightEdge - 6.0f + 0.001f && outlineCount < 9; a += step) rim(a);
    outline[outlineCount][0] = originX, outline[outlineCount][1] = originY;
    ++outlineCount;
}

bool GroundMapPage::InsideSector(int x, int y, int margin) const {
    if (outlineCount < 3) return false;
    // A crossing count along the row; every corner of the margin's box
    // must lie inside.
    auto inside = [&](int px, int py) {
        int count = 0;
        for (int i = 0; i < outlineCount; ++i) {
            const int* a = outline[i];
            const int* b = outline[(i + 1) % outlineCount];
            const bool aBelow = a[1] >= py, bBelow = b[1] >= py;
            // An edge with both ends on the same side of the row is skipped. That includes level
            // edges, so the division below never has a zero divisor.
            if (aBelow == bBelow) continue;
            const int64_t cross = a[0] + int64_t(py - a[1]) * (b[0] - a[0]) / (b[1] - a[1]);
            if (cross >= px) ++count;
        }
        return (count & 1) != 0;
    };
    const int m = std::max(0, margin);
    // With the sector convex, four corners inside mean the whole box is inside.
    return inside(x - m, y - m) && inside(x + m, y - m) && inside(x - m, y + m) && inside(x + m, y + m);
}

bool GroundMapPage::Emitting() const { return g_PlayerControl && g_PlayerControl->SwitchOn(PlayerControl::kRadarEmitting); }

bool GroundMapPage::InstantMode() const {
    if (mfd::g_radarMode) return mfd::g_radarMode() == 0;
    const MissionSettings* settings = PlayerMissionSettings();
    return settings && settings->RadarMode() == 0;
}

void GroundMapPage::Update(InstrumentPlacement& placement, bool) {
    MFDDisplay* d = mfd::PlacementDisplay(placement, display);
    if (d && (d != display || radiusInt == 0)) Activate(d);
    if (!loaded_) LoadImage();
    // Nautical miles to metres, renewed on every Update, so a Zoom takes effect here and replaces
    // the range set by the constructor.
    SetMapRange(float(rangeUnits) * 1852.0f);
    // Degrees per Update, made inverse to the radius so the ray's tip moves about 1.4 pixels each
    // time whatever the display's size. A radius of 99 gives about 0.81 degrees.
    sweepStep = radius > 0.0f ? 80.0f / radius * sweepDirection : 0.0f;
    sweepAngle += sweepStep;
    // The sweep turns 2 degrees short of either edge. The angle is put back on the limit as well
    // as reversed, or it could stay outside and flip direction on each call.
    if (sweepAngle > rightEdge - 2.0f || sweepAngle < leftEdge + 2.0f) {
        sweepAngle = sweepAngle >= leftEdge + 2.0f ? rightEdge - 2.0f : leftEdge + 2.0f;
        sweepDirection = -sweepDirection;
    }
    // Takes off the step that the last Draw's Fade used. Draw adds the sweep's travel and fades
    // once the sum reaches fadeStep, so at 24 and 0.81 degrees a frame that is about every
    // thirtieth frame.
    if (fadeAccumulator >= fadeStep) fadeAccumulator -= fadeStep;
    const Avionics* a = g_Avionics;
    const WOPosition own = a ? a->ownPosition : WOPosition();
    ownPixelX = mfd::Trunc(own.x.Float() / metresPerPixel);
    // World y grows upward while image rows grow downward, so the row is counted from the image's
    // bottom.
    ownPixelY = mfd::Trunc(float(mapHeight) - own.y.Float() / metresPerPixel);
    ownAltitude = mfd::Trunc(own.z.Float());
    heading = (a ? a->headingAngle : 0.0f) * kGmrDegrees + 90.0f;
    if (a) {
        headingLegend_ = mfd::Trunc(a->heading);
        speedKnots_ = mfd::Trunc(float(int(a->OwnSpeed())) * 1.944f);
        // The raw height is in 1/256 m, so the shift takes the fraction off after the change to
        // feet: 1000 m is 256000 raw, about 839895 after scaling, and 3280 feet.
        altitudeFeet_ = int(float(own.z.Raw()) * 3.28084f) >> 8;
    }
    sweepEndX = mfd::Trunc(-(std::cos(sweepAngle * kGmrRadians) * radius));
    sweepEndY = mfd::Trunc(-(std::sin(sweepAngle * kGmrRadians) * radius));
    ownMapX = float(ownPixelX), ownMapY = float(ownPixelY);
    // The 90 in heading makes a sweep angle of 90 point where the aircraft does. With headingAngle
    // 0 the sum is 180 degrees, and the ray ends at the own column plus rangePixels on the same
    // row, toward growing x.
    const float b = (heading + sweepAngle) * kGmrRadians;
    rayEndX = ownMapX - std::cos(b) * rangePixels;
    rayEndY = ownMapY - std::sin(b) * rangePixels;
}

void GroundMapPage::PaintRay(const DrawingSurface& s) {
    if (map_.empty() || !display || !GmrUsable(s)) return;
    const int n = -sweepEndY;
    // The walk goes one display row at a time, so a ray that does not climb has no rows and would
    // divide by zero below.
    if (n <= 0) return;
    const int left = std::max(0, display->left), right = std::min(s.width, display->right);
    const int top = std::max(0, display->top), bottom = std::min(s.height, display->bottom);
    const uint16_t shadow = sixteenBit ? kGmrShadow16 : kGmrShadow8;
    const int scale = sixteenBit ? 32 : 1;
    const int32_t last = mapWidth * mapHeight - 1;
    auto put = [&](int x, int y, uint16_t v) {
        if (x >= left && x < right && y >= top && y < bottom) GmrWrite(s, GmrOffset(s, x, y), v);
    };
    // Display ray and map ray are cut into the same number of steps, so the last row painted
    // matches the map point at full range.
    const float stepX = (rayEndX - ownMapX) / float(n), stepY = (rayEndY - ownMapY) / float(n);
    const float stepLength = std::sqrt(stepX * stepX + stepY * stepY);
    // Two heights travel along with the ray. Terrain reaching the upper one, which stays at the
    // aircraft's altitude, blocks everything beyond it; terrain under the lower one is out of the
    // beam or hidden behind a crest.
    float upper = float(ownAltitude), lower = float(ownAltitude);
    const float upperSlope = 0.0f;
    float lowerSlope = std::sin(beamDepression) * metresPerPixel;
    const int dx = std::abs(sweepEndX), sx = sweepEndX < 0 ? -1 : 1;
    int err = 0, x = originX;
    float mx = ownMapX, my = ownMapY;
    bool blocked = false, lit = false;
    float litHeight = 0.0f, litDistance = 0.0f;
    for (int i = 1; i <= n; ++i) {
        const int y = originY - i;
        err += dx;
        // The column moves one at most per row, so the sweep has to stay within 45 degrees of
        // straight up. With 49 columns over 85 rows, err reaches 49 on the first row and x moves;
        // it is 13 on the second and x stays; 62 on the third moves it again.
        if (2 * err >= n) x += sx, err -= n;
        mx += stepX, my += stepY;
        // Off the image the walk ends (a column past the edge would wrap).
        if (mx < 0.0f || my < 0.0f || mx >= float(mapWidth) || my >= float(mapHeight)) break;
        const int32_t index = int32_t(my) * mapWidth + int32_t(mx);
        upper += upperSlope;
        lower += lowerSlope;
        const float terrain = heights_.empty() ? 0.0f : float(heights_[size_t(index)]) * metresPerStep;
        if (terrain >= upper) blocked = true;
        if (terrain < lower) {
            if (lit) {
                // The lower edge from the aircraft over the last lit
                // terrain: the shadow line behind it, per step of the walk.
                if (litDistance > 0.0f) {
                    // Metres of height lost per step along the line of sight past the crest. From
                    // 3000 m over a 1000 m crest 100 map pixels away, with steps of 2 pixels, it
                    // is -40, so the next row's terrain must reach about 920 m to be lit.
                    lowerSlope = -(float(ownAltitude) - litHeight) / litDistance * stepLength;
                    lower = litHeight + lowerSlope;
                }
            } else {
                put(x - 1, y, shadow), put(x, y, shadow), put(x + 1, y, shadow);
            }
            lit = false;
            continue;
        }
        if (blocked) {
            put(x - 1, y, shadow), put(x, y, shadow), put(x + 1, y, shadow);
            continue;
        }
        const auto sample = [&](int32_t k) { return uint16_t(map_[size_t(std::clamp(k, int32_t(0), last))] * scale); };
        // Three columns are painted per row so that neighbouring sweeps, which part toward the
        // rim, leave fewer gaps. The neighbours are clamped to the image's first and last pixel.
        put(x - 1, y, sample(index - 1)), put(x, y, sample(index)), put(x + 1, y, sample(index + 1));
        lower = terrain;
        lit = true;
        litHeight = terrain;
        litDistance = std::sqrt((mx - ownMapX) * (mx - ownMapX) + (my - ownMapY) * (my - ownMapY));
        if (upper <= terrain) blocked = true;
    }
}

void GroundMapPage::Fade(const DrawingSurface& s) {
    // Does nothing on most frames: only a full fadeStep of sweep travel darkens the picture by one
    // level.
    if (!display || !GmrUsable(s) || fadeAccumulator < fadeStep) return;
    const int left = std::max(0, display->left), right = std::min(s.width, display->right);
    const int top = std::max(0, display->top), bottom = std::min(s.height, display->bottom);
    const int e = verticalMargin;
    const int rows = radiusInt + e + e / 2;
    int x0 = display->left - 7, width = usableWidth + 28;
    for (int r = 0; r < rows && width > 0; ++r) {
        const int y = display->top + e + r;
        // Past the rim's drop both sides come in by one pixel per row, which follows the sector's
        // 45 degree sides down toward the origin.
        if (r > rimOffset) x0 += 1, width -= 2;
        if (y < top || y >= bottom) continue;
        const int a = std::max(left, x0), b = std::min(right, x0 + width);
        if (s.bytesPerPixel == 2) {
            uint16_t* row = static_cast<uint16_t*>(s.memory) + GmrOffset(s, 0, y);
            // Subtracting 32 takes one level off the green field. Values 0 and 1 are left alone,
            // so the shadow mark survives for CollectDots to find.
            for (int x = a; x < b; ++x)
                if (row[x] > kGmrShadow16) row[x] = uint16_t(row[x] >= 32 ? row[x] - 32 : 0);
        } else {
            // The darken table keeps 0; the shadow index is left alone.
            uint8_t* row = static_cast<uint8_t*>(s.memory) + GmrOffset(s, 0, y);
            for (int x = a; x < b; ++x)
                if (row[x] != kGmrShadow8) row[x] = darken_[row[x]];
        }
    }
}

// The same four lines in the same directions as DrawDiamond, so that each saved walk covers the
// pixels that will be inked. Change both together.
void GroundMapPage::SaveDiamond(const DrawingSurface& s, int x, int y, int h) {
    diamondSave_[0].Save(s, x, y - h, x + h, y);
    diamondSave_[1].Save(s, x, y - h, x - h, y);
    diamondSave_[2].Save(s, x - h, y, x, y + h);
    diamondSave_[3].Save(s, x + h, y, x, y + h);
}

void GroundMapPage::DrawDiamond(const DrawingSurface& s, int x, int y, int h, int ink) {
    s.primitives->Line(s, x, y - h, x + h, y, ink);
    s.primitives->Line(s, x, y - h, x - h, y, ink);
    s.primitives->Line(s, x - h, y, x, y + h, ink);
    s.primitives->Line(s, x + h, y, x, y + h, ink);
}

void GroundMapPage::CollectDots(const DrawingSurface& s, bool instant) {
    dots.clear();
    (mfd::g_groundItems ? mfd::g_groundItems : ControllerGroundItems)(items_);
    const WOPosition own = g_Avionics ? g_Avionics->ownPosition : WOPosition();
    const int32_t square = g_Avionics ? int32_t(g_Avionics->radarRangeMetres) : int32_t(rangeMetresMap);
    // Cut to whole pixels, so at the longest range, where dotSize is below 1, the margin is zero.
    const int margin = mfd::Trunc(dotSize);
    const float lx = float(sweepEndX), ly = float(sweepEndY), length2 = lx * lx + ly * ly;
    const uint16_t shadow = sixteenBit ? kGmrShadow16 : kGmrShadow8;
    for (const GroundItem& item : items_) {
        if (int(dots.size()) >= kMostDots) break;
        if (!own.WithinSquare(item.position, square)) continue;
        int x, y;
        if (!WorldToDisplay(item.position.x.Float(), item.position.y.Float(), item.position.z.Float(), float(margin), x, y,
                            true))
            continue;
        if (!InsideSector(x, y, margin)) continue;
        if (!instant) {
            const float px = float(x - originX), py = float(y - originY);
            // The cross product over the ray's length is the distance from the sweep line, so only
            // items within 3 pixels of it show. With the ray at (0,-98), an item at (4,-50) gives
            // -392, squared over 9604 is 16, and it is dropped. Items in the last rows above the
            // origin are dropped too, as the ray passes close to them at every angle.
            const float cross = px * ly - py * lx;
            if (length2 <= 0.0f || cross * cross / length2 > 9.0f || y >= originY - 4) continue;
        }
        // An item standing on a shadow pixel is hidden by terrain. This reads the picture itself,
        // so it must run after PaintRay and before any symbol is drawn.
        if (GmrUsable(s) && GmrInside(s, x, y) && GmrRead(s, GmrOffset(s, x, y)) == shadow) continue;
        dots.push_back({x, y, dotSize});
    }
}

void GroundMapPage::Draw(const DrawingSurface& s, InstrumentPlacement& placement, bool, const MFDMouseState& mouse) {
    MFDDisplay* d = mfd::PlacementDisplay(placement, display);
    if (!d || !GmrUsable(s)) return;
    if (d != display || radiusInt == 0) Activate(d);
    sixteenBit = s.bytesPerPixel == 2;
    WorldObject* target = g_PlayerControl ? g_PlayerControl->CurrentTargetObject() : nullptr;
    // A target with no category beyond aircraft is not a ground target and gets no diamond.
    if (target && (target->Flags().CategoryBits() & ~WOFlags::kAircraft) == 0) target = nullptr;
    const bool instant = InstantMode(), emitting = Emitting();
    const int x0 = display->left, x1 = display->right, y1 = display->bottom;
    s.primitives->FilledBox(s, x0, originY - 2, x1, y1, Ink(kGmrBackInk));
    const int own = placement.parameter.get() ? *placement.parameter.get() : 0;
    if (mouse.leftClick && mouse.display == own) {
        // The click is made relative to the placement before it becomes the cursor. The target was
        // fetched earlier, so a new designation shows its diamond from the next Draw.
        cursorX = mouse.x - placement.rect.left, cursorY = mouse.y - placement.rect.top;
        DesignateTarget();
    }
    bool shown = false;
    if (target) {
        const WOPosition& p = target->Position();
        shown = WorldToDisplay(p.x.Float(), p.y.Float(), p.z.Float(), 2.0f, targetX, targetY, true);
    }
    fadeAccumulator += std::fabs(sweepStep);
    // Last frame's symbols come off before the ray is painted; done later, the old pixels would
    // overwrite the fresh ones. Cursor, diamond and dots are each undone in reverse order of
    // saving.
    for (int i = 2; i >= 0; --i) cursorSave_[i].Restore(s);
    if (shown || targetShown)
        for (int i = 3; i >= 0; --i) diamondSave_[i].Restore(s);
    // Last frame's dots go whether the radar still emits or not: a dot
    // left behind would stay on the picture.
    for (auto it = dotSave_.rbegin(); it != dotSave_.rend(); ++it) it->Restore(s);
    dotSave_.clear();
    // Without emission nothing new is painted, yet Fade still runs, so the old picture dies away.
    if (emitting) PaintRay(s);
    Fade(s);
    const int h = 6;
    // From here to the dots' boxes the pixels are saved before any symbol is drawn, so no save
    // picks up another symbol's ink. This test is looser than the one for drawing the diamond, so
    // its background is held whenever it is drawn.
    if (shown && InsideSector(targetX, targetY, 1)) SaveDiamond(s, targetX, targetY, h);
    cursorSave_[0].Save(s, cursorX - 3, cursorY + 3, cursorX - 3, cursorY - 3);
    cursorSave_[1].Save(s, cursorX + 3, cursorY + 3, cursorX + 3, cursorY - 3);
    cursorSave_[2].SaveBox(s, cursorX, cursorY, 1, 1);
    CollectDots(s, instant);
    const int dotInk = Ink(kGmrDotInk);
    if (emitting) {
        dotSave_.resize(dots.size());
        // All boxes are saved before the first dot is drawn, as overlapping dots would otherwise
        // save each other's ink.
        for (size_t i = 0; i < dots.size(); ++i) dotSave_[i].SaveBox(s, dots[i].x, dots[i].y, 2, 2);
        for (const Dot& dot : dots) s.primitives->Dot(s, dot.x, dot.y, dotInk);
    }
    if (shown && targetY < originY - 8 && InsideSector(targetX, targetY, 2)) DrawDiamond(s, targetX, targetY, h, dotInk);
    const int ink = Ink(kGmrCursorInk);
    s.primitives->Line(s, cursorX - 3, cursorY + 3, cursorX - 3, cursorY - 3, ink);
    s.primitives->Line(s, cursorX + 3, cursorY + 3, cursorX + 3, cursorY - 3, ink);
    s.primitives->Pixel(s, cursorX, cursorY, ink);
    DrawFrame(s);
    DrawLegends(s);
    lastCursorX = cursorX, lastCursorY = cursorY;
    lastTargetX = targetX, lastTargetY = targetY;
    // Follows shown even when the diamond was outside the sector, so the next Draw restores any
    // saved diamond after the target has gone.
    targetShown = shown;
}

void GroundMapPage::DrawFrame(const DrawingSurface& s) {
    const int ink = Ink(kGmrFrameInk);
    const float R = radius;
    auto arc = [&](float r, float halfAngle) {
        if (r <= 2.0f) return;
        // Two pixels of arc length turned into degrees, taken off both ends to keep the arc clear
        // of the side rays. A radius of 50 gives about 2.3 degrees. Radii of 2 or less are skipped
        // above, where the inset would be too large.
        const float inset = 2.0f / r * kGmrDegrees;
        s.primitives->Arc(s, originX, originY, mfd::Trunc(r), -(halfAngle - inset), halfAngle - inset, ink);
    };
    // Of the ranges Zoom steps through, only 5 miles (9260 m) falls below this; 10 miles is 18520
    // m and gets all three arcs.
    if (rangeMetresMap < 16700.0f) {
        arc(R / 2.0f, 45.0f);
    } else {
        arc(quarterRadius, 45.0f);
        arc(R / 2.0f, 45.0f);
        arc(0.75f * R, 25.0f);
    }
    auto ray = [&](float a, float r) {
        const float c = -std::cos(a * kGmrRadians), sn = -std::sin(a * kGmrRadians);
        s.primitives->Line(s, originX, originY, mfd::Trunc(float(originX) + c * r), mfd::Trunc(float(originY) + sn * r), ink);
    };
    // The outer rays stop at three quarters of the radius, while those at 65 and 115 degrees run
    // to the rim and meet the ends of the 25 degree arc.
    ray(45.0f, 0.75f * R), ray(135.0f, 0.75f * R), ray(65.0f, R), ray(115.0f, R);
    s.primitives->Line(s, display->centreX, display->top + kGmrMargin + verticalMargin, originX, originY, ink);
}

void GroundMapPage::DrawLegends(const DrawingSurface& s) {
    const Font* font = LabelFont();
    const Font* second = Colors()->font2 ? Colors()->font2 : font;
    const float gw = second ? float(second->charWidth) : 0.0f, gh = second ? float(second->charHeight) : 0.0f;
    const int x0 = display->left, y0 = display->top, x1 = display->right, y1 = display->bottom;
    const float W = display->width;
    s.primitives->FilledBox(s, x0, y0, x1, mfd::Trunc(float(y0) + 2.5f * gh), Ink(kGmrBackInk));
    if (!font) return;
    const int ink = Ink(kGmrFrameInk), fw = font->charWidth;
    const float fh = float(font->charHeight);
    const int f = mfd::Trunc(float(x0) + gw + 0.04f * W + 1.0f), t = mfd::Trunc(float(x1) - 0.04f * W - gw - 1.0f);
    const float span = float(t - f);
    char text[32];
    auto put = [&](int x, int y, const char* what) { s.primitives->Text(s, what, font, x, y, ink); };
    const int y = mfd::Trunc(float(y0) + gh + 1.0f + 0.5f * fh);
    put(f, y, "GMR");
    // Padded with zeros, so 7 reads 007. The clamp bounds the text, and the returned length places
    // the small circle right after the last digit.
    const int n = std::snprintf(text, sizeof text, "%3.3d", std::clamp(headingLegend_, -999, 999));
    const int hx = mfd::Trunc(float(f) + 0.4f * span);
    put(hx, y, text);
    s.primitives->Circle(s, hx + n * fw, y + 1, 1, ink);
    if (g_Avionics) {
        char name[20] = {};
        // At most 19 characters are copied into a zeroed buffer of 20, so the name is terminated
        // even when the source fills its limit.
        std::memcpy(name, g_Avionics->weaponDisplayName, strnlen(g_Avionics->weaponDisplayName, sizeof name - 1));
        put(mfd::Trunc(float(f) + 0.6f * span), y, name);
    }
    std::snprintf(text, sizeof text, "%3d", rangeUnits);
    // Moved left by its own length to end at the right limit.
    put(t - int(std::strlen(text)) * fw, y, text);
    const int yb = mfd::Trunc(float(y1) - gh + 1.0f - 1.5f * fh);
    std::snprintf(text, sizeof text, "%3d", std::clamp(speedKnots_, -99999, 99999));
    put(f, yb, text);
    std::snprintf(text, sizeof text, "%5d", std::clamp(altitudeFeet_, -999999, 999999));
    put(mfd::Trunc(float(f) + 0.65f * span), yb, text);
    put(t - fw, yb, "0");
    s.primitives->Rectangle(s, f, mfd::Trunc(float(y0) + gh + 2.0f * fh + 1.0f), t,
                            mfd::Trunc(float(y1) - 2.0f * fh - gh - 1.0f), ink);
}

void GroundMapPage::DesignateTarget() {
    if (!display || radius <= 0.0f || !InsideSector(cursorX, cursorY, 1)) return;
    // Ground metres per display pixel, the scale for both the cursor's position and the catch
    // distance.
    const float s = rangeMetresMap / radius;
    const float dx = float(cursorX - originX) * s, dy = s * float(originY - cursorY);
    const float a = -heading * kGmrRadians;
    const WOPosition own = g_Avionics ? g_Avionics->ownPosition : WOPosition();
    // Turns the offset by the heading. At 100 m per pixel a cursor 10 right and 20 up gives dx
    // 1000 and dy 2000; with headingAngle 0 the point lies 2000 m further in x and 1000 m lower in
    // y.
    const float gx = own.x.Float() + std::cos(a) * dx - std::sin(a) * dy;
    const float gy = own.y.Float() + std::cos(a) * dy + std::sin(a) * dx;
    (mfd::g_groundItems ? mfd::g_groundItems : ControllerGroundItems)(items_);
    const int32_t square = g_Avionics ? int32_t(g_Avionics->radarRangeMetres) : int32_t(rangeMetresMap);
    // The dot's size in metres on the ground, so the catch distance on the display stays in step
    // with the dot.
    const float bound = s * dotSize;
    auto near = [&](const GroundItem& item) {
        if (!own.WithinSquare(item.position, square)) return false;
        const float ex = item.position.x.Float() - gx, ey = item.position.y.Float() - gy;
        return std::sqrt(ex * ex + ey * ey) < bound;
    };
    auto designate = [](WorldObject* o) {
        if (mfd::g_designateObject)
            mfd::g_designateObject(o);
        else if (g_PlayerControl)
            g_PlayerControl->DesignateTarget(o);
    };
    for (const GroundItem& item : items_) {
        // The first item near the cursor decides the group. Its members that are also near are
        // designated in list order, then the search ends, so other groups under the cursor are
        // left out.
        if (!item.object || !near(item)) continue;
        for (const GroundItem& other : items_)
            if (other.group == item.group && other.object && near(other)) designate(other.object);
        return;
    }
    const float height = GmrTerrainHeight(gx, gy);
    auto raw = [](float metres) {
        // Clamped as a double before the conversion, because converting a value outside int32_t is
        // undefined and a float cannot hold 2147483647 exactly.
        return Fint::FromRaw(int32_t(std::clamp(std::round(double(metres) * 256.0), -2147483648.0, 2147483647.0)));
    };
    const WOPosition at{raw(gx), raw(gy), raw(height)};
    if (mfd::g_designatePoint)
        mfd::g_designatePoint(at);
    else if (g_PlayerControl)
        g_PlayerControl->DesignateAt(at);
}

// Directions 1 to 4 are up, right, down and left, one pixel a call. Only the outward move is
// checked, so a cursor clicked into the 14 pixel border can still be moved back in.
void GroundMapPage::MoveCursor(int direction) {
    if (!display) return;
    switch (direction) {
    case 1: if (cursorY > display->top + kGmrMargin) --cursorY; break;
    case 2: if (cursorX < display->right - kGmrMargin) ++cursorX; break;
    case 3: if (cursorY < display->bottom - kGmrMargin) ++cursorY; break;
    case 4: if (cursorX > display->left + kGmrMargin) --cursorX; break;
    default: break;
    }
}

void GroundMapPage::Zoom(int direction) {
    const int before = rangeUnits;
    if (direction != 0) {
        if (rangeUnits != 80) rangeUnits *= 2;
    } else if (rangeUnits != 5) {
        rangeUnits /= 2;
    }
    // The picture held in the buffer is at the old scale, so it is wiped, but only when the range
    // really changed: at 5 or 80 a further press keeps it.
    if (rangeUnits != before) ClearOwnDisplay();
}
