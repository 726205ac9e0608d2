// The planning map's window: the projection between world units and the
// window's pixels, threat rings at the planning altitude, and the drawing of
// every switched-on layer over the visible part of the theatre map.
#include <cmath>
#include <cstdio>

#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "screens/page14/page14.h"
#include "screens/page14/text.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/dialog.h"
#include "ui/panelwnd/panelwnd.h"
#include "uidata/uidata.h"

namespace page14 {

namespace {

// Draws the planning map and converts between world points and window pixels. DrawPlanningMap puts
// down the visible part of the theatre map, lays the layers over it in a fixed order, and blits
// the result to the window last. Layers are switched by numbered flags, and their world points
// pass through WorldToMapScreen, which refuses a point it cannot place. Icons, lines and circles
// go through the table that Ops() returns. Drawing the waypoints also rebuilds the hit boxes in
// the shared state, which waypoint dragging searches later, so those boxes are only as fresh as
// the last drawing.
constexpr COLORREF kSide1Ring = 0x0000FF, kSide2Ring = 0xFF0000, kFebaColour = 0x00FFFF, kWhite = 0xFFFFFF,
                   kBlack = 0;
constexpr int kPositionText = 2848, kThreatText = 2849;

// Surface threat categories by bit: switches of sides 1 and 2, icon pairs.
enum RingKind { kNoRing, kSamRing, kAAARing, kSensorRing };
// One row for a bit of a threat's UIType(). The first switch and icon serve side 1, the second
// pair side 2, and the ring kind says which of the threat's ranges sets the circle.
struct Category {
    int switch1, switch2;
    int icon1, icon2;
    RingKind ring;
};
// The row number is the bit number, so moving or inserting a row changes which threats it matches.
// Rows 0 to 3 have no ring, which is why kRingOrder leaves them out.
constexpr Category kCategories[8] = {
    {28, 35, 10267, 10331, kNoRing},    {30, 37, 10279, 10343, kNoRing},  {31, 38, 10275, 10339, kNoRing},
    {29, 36, 10303, 10367, kNoRing},    {13, 17, 10287, 10351, kSamRing}, {12, 16, 10259, 10323, kAAARing},
    {27, 34, 10295, 10359, kSensorRing}, {4, 6, 10291, 10355, kSensorRing},
};
// The order the categories are looked at; the last that counts gives the icon.
constexpr int kCategoryOrder[8] = {3, 2, 1, 0, 5, 4, 6, 7};
// The order the rings are drawn.
constexpr int kRingOrder[4] = {5, 4, 6, 7};

bool RealBlitZoom(HWND window, RECT source, RECT destination) {
    MemoryBuffer* map = UIGraphicsLoadTheaterMap(false);
    return map && UIGraphicsBlitBufferWithZoom(window, map, source, destination, UI_BUFFER_OVERLAYS, false);
}
bool RealIcon(HWND window, int image, RECT rect) {
    return UIGraphicsBlitRESFile(window, image, rect, UI_BUFFER_OVERLAYS, false);
}

// Place, size and clip area of the map window. Projection and drawing both count pixels from the
// origin in which x0 and y0 are given, not from the map window's own corner.
struct Frame {
    HWND window;
    int x0, y0, w, h;
    RECT clip;
    POINT clipTopLeft, clipBottomRight;
};

// False when there is no map window or it has no area; the projections divide by w and h and rely
// on this. The clip's right and bottom are the last pixels inside: x0 = 10 and w = 600 give a clip
// from 10 to 609.
bool FrameOf(Frame* f) {
    Panelwnd* map = MapWindow();
    if (!map) return false;
    f->window = map->hWnd();
    f->x0 = map->ActualX(), f->y0 = map->ActualY(), f->w = map->ActualCX(), f->h = map->ActualCY();
    f->clip = RECT{f->x0, f->y0, f->x0 + f->w - 1, f->y0 + f->h - 1};
    f->clipTopLeft = POINT{f->clip.left, f->clip.top};
    f->clipBottomRight = POINT{f->clip.right, f->clip.bottom};
    return f->w > 0 && f->h > 0;
}

// Icons come in two sets, the second two ids above the first, and flag 1 picks the first. With the
// flag off, 10283 becomes 10285, so a new icon needs both ids.
int IconOf(int first) { return Flag(1) ? first : first + 2; }

// A box 20 wide and 15 high around the point: (100, 50) gives left 90, top 43, right 110, bottom
// 58. Waypoint hit boxes are these same rectangles.
RECT IconRect(POINT p) { return RECT{p.x - 10, p.y - 7, p.x + 10, p.y + 8}; }

// Right and bottom may equal x0 + w and y0 + h, one past the window's last pixel. An icon that
// crosses the border is left out whole, not cut.
bool Inside(const Frame& f, RECT r) {
    return r.left >= f.x0 && r.right <= f.x0 + f.w && r.top >= f.y0 && r.bottom <= f.y0 + f.h;
}

// An icon at a world point, when all of it lies in the window.
void DrawIcon(const Frame& f, int first, const UIPoint& at) {
    POINT p{};
    if (!WorldToMapScreen(at.X(), at.Y(), &p)) return;
    const RECT r = IconRect(p);
    if (Inside(f, r)) Ops().icon(f.window, IconOf(first), r);
}

// Rings larger than this are a range no threat has: bad data, not drawn.
constexpr int kLargestRing = 1 << 16;

// Radii below 1 are dropped silently, so callers can pass 0 for a threat out of reach, or r - 1
// for an inner ring, without a test of their own.
void Ring(const Frame& f, POINT centre, int radius, COLORREF colour) {
    if (radius > kLargestRing) {
        if (FirstWarning(kWarnRange)) debug("WARNING: page14: a threat ring of %d pixels; not drawn\n", radius);
        return;
    }
    if (radius >= 1) Ops().circle(centre, radius, f.clipTopLeft, f.clipBottomRight, colour);
}

// Draws airfields or objectives, as the last argument says. The arrays run in parallel: entry k of
// each belongs to sides[k], so the third entry is for side 4, not 3.
void DrawObjects(const Frame& f, UIMissionPlanningData* planning, bool airfields) {
    constexpr int sides[3] = {1, 2, 4};
    constexpr int objectiveSwitch[3] = {33, 40, 42}, airfieldSwitch[3] = {32, 39, 41};
    constexpr int objectiveIcon[3] = {10283, 10347, 10477}, airfieldIcon[3] = {10263, 10327, 10469};
    for (int k = 0; k < 3; ++k) {
        const int side = sides[k];
        if (!Flag(airfields ? airfieldSwitch[k] : objectiveSwitch[k])) continue;
        const int count = airfields ? planning->NumAirfields(side) : planning->NumObjectives(side);
        for (int i = 0; i < count; ++i) {
            const UIObjectDetails* o = airfields ? planning->Airfield(side, i) : planning->Objective(side, i);
            if (o) DrawIcon(f, airfields ? airfieldIcon[k] : objectiveIcon[k], o->Position());
        }
    }
}

// A threat gets at most one icon but may get several rings. With bits 4 and 5 set and both side 1
// switches on, the loop meets 5 and then 4, so the icon is taken from 10287, and the rings use
// AAARange() and then SamRange(). With switch 13 off only bit 5 counts and the icon is taken from
// 10259.
void DrawThreats(const Frame& f, UIMissionPlanningData* planning, int side) {
    const bool first = side == 1;
    bool any = false;
    for (const Category& c : kCategories) any = any || Flag(first ? c.switch1 : c.switch2);
    if (!any || planning->NumSurfaceThreats(side) == 0) return;
    const COLORREF colour = first ? kSide1Ring : kSide2Ring;
    for (int i = 0; i < planning->NumSurfaceThreats(side); ++i) {
        const UISurfaceThreatDetails* t = planning->SurfaceThreat(side, i);
        if (!t) continue;
        int chosen = -1;
        bool counts[8] = {};
        for (int bit : kCategoryOrder) {
            if (Flag(first ? kCategories[bit].switch1 : kCategories[bit].switch2) && (t->UIType() & (1 << bit))) {
                counts[bit] = true;
                chosen = bit;
            }
        }
        if (chosen < 0) continue;
        POINT p{};
        // Only the centre has to be projectable. A threat outside the window, or too near its
        // border for an icon, still draws its rings, because they can reach into view.
        if (!WorldToMapScreen(t->Position().X(), t->Position().Y(), &p)) continue;
        const RECT r = IconRect(p);
        if (Inside(f, r)) Ops().icon(f.window, IconOf(first ? kCategories[chosen].icon1 : kCategories[chosen].icon2), r);
        if (!Flag(0)) continue;
        for (int bit : kRingOrder) {
            if (!counts[bit]) continue;
            const RingKind kind = kCategories[bit].ring;
            const int range = kind == kSamRing ? t->SamRange() : kind == kAAARing ? t->AAARange() : t->SensorRange();
            Ring(f, p, ThreatRingRadius(range), colour);
        }
    }
}

// Joins neighbouring points that carry the same number. Numbers 1, 1, 2, 2 join the first to the
// second and the third to the fourth, with a gap between, because a change of number only starts a
// new line.
void DrawFeba(const Frame& f, UIMissionPlanningData* planning) {
    if (!Flag(43) || planning->NumFEBAPoints() < 1) return;
    int count = planning->NumFEBAPoints();
    if (count > kPointBuffer) {
        if (FirstWarning(kWarnPoints))
            debug("WARNING: page14: %d FEBA points; the first %d are drawn\n", count, kPointBuffer);
        count = kPointBuffer;
    }
    POINT points[kPointBuffer];
    // points[j] has a value only where valid[j] is true, so test it first. A missing point stays
    // invalid, and no segment runs to or from it.
    bool valid[kPointBuffer] = {};
    unsigned char numbers[kPointBuffer] = {};
    for (int j = 0; j < count; ++j) {
        const UIFEBAPoint* point = planning->FEBAPoint(j);
        if (!point) continue;
        valid[j] = WorldToMapScreen(point->X(), point->Y(), &points[j]);
        numbers[j] = point->FebaNumber();
    }
    unsigned char line = numbers[0];
    for (int j = 1; j < count; ++j) {
        if (numbers[j] != line) {
            line = numbers[j];
            continue;
        }
        if (!valid[j - 1] || !valid[j]) continue;
        Ops().line(points[j - 1], points[j], 0, f.clip, kFebaColour);
        // The same segment again, one pixel right and down, to make the line thicker.
        Ops().line(POINT{points[j - 1].x + 1, points[j - 1].y + 1}, POINT{points[j].x + 1, points[j].y + 1}, 0, f.clip,
                   kFebaColour);
    }
}

int WaypointIcon(int type) {
    switch (type) {
        case 3: return 10501;
        case 4:
        case 5:
        case 6:
        case 10: return 10493;
        case 9: return 10497;
        default: return 10481;
    }
}

// Draws the shown route and rebuilds the hit list along with it. PickUpWaypoint compares the
// cursor with these pixel boxes, so they have to follow each scroll, zoom or route change. The
// number beside an icon is the waypoint's index plus one.
void DrawWaypoints(const Frame& f) {
    State& s = S();
    // Emptied before the early return, so a route that is switched off or empty leaves no old
    // boxes to be picked up.
    s.hitCount = 0;
    if (!Flag(44) || NumShownWaypoints() < 1) return;
    int count = NumShownWaypoints();
    if (count > kPointBuffer) {
        if (FirstWarning(kWarnWaypoints))
            debug("WARNING: page14: %d waypoints; the first %d are drawn\n", count, kPointBuffer);
        count = kPointBuffer;
    }
    POINT points[kPointBuffer];
    bool valid[kPointBuffer] = {};
    const bool editable = !s.playerIsEscort && !s.hasEscort;
    for (int i = 0; i < count; ++i) {
        const UIWaypointDetails* w = ShownWaypoint(i);
        // valid is set before the window test, so a waypoint outside the window still anchors its
        // route lines, which are clipped at the border.
        if (!w || !(valid[i] = WorldToMapScreen(w->Position().X(), w->Position().Y(), &points[i]))) continue;
        const RECT r = IconRect(points[i]);
        if (!Inside(f, r)) continue;
        Ops().icon(f.window, IconOf(WaypointIcon(w->WaypointType())), r);
        char number[16];
        std::snprintf(number, sizeof number, "%d", i + 1);
        Ops().text(number, r.right + 4, r.top, f.clip, kWhite);
        if (s.hitCount >= kHitEntries) {
            if (FirstWarning(kWarnHits))
                debug("WARNING: page14: more than %d waypoints in view; the rest cannot be dragged\n", kHitEntries);
        } else {
            HitEntry& entry = s.hits[s.hitCount];
            // A waypoint whose icon is in view takes an entry while there is room, and -1 marks
            // one that cannot be dragged. Only types 1 and 2 of an editable route get their index
            // and a black frame.
            entry = HitEntry{RECT{0, 0, 0, 0}, -1};
            if ((w->WaypointType() == 1 || w->WaypointType() == 2) && editable) {
                entry = HitEntry{r, i};
                Ops().rectangle(r, kBlack);
            }
            ++s.hitCount;
        }
        // One pixel further in, so that the current waypoint's white frame does not cover the
        // black one.
        if (i == s.current) Ops().rectangle(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kWhite);
    }
    for (int i = 1; i < count; ++i)
        if (valid[i - 1] && valid[i]) Ops().line(points[i - 1], points[i], 0, f.clip, kWhite);
}

// An EWR ring also needs flag 0. CAP and AWACS rings appear whenever their own switch is on, as
// two circles one pixel apart. Rings are drawn even where the icon does not fit in the window.
void DrawStations(const Frame& f, UIMissionPlanningData* planning) {
    for (int side : {1, 2}) {
        const COLORREF colour = side == 1 ? kSide1Ring : kSide2Ring;
        if (Flag(side == 1 ? 5 : 7))
            for (int i = 0; i < planning->NumEWR(side); ++i)
                if (const UIThreatDetails* t = planning->EWR(side, i)) {
                    DrawIcon(f, side == 1 ? 10271 : 10335, t->Position());
                    POINT p{};
                    if (Flag(0) && WorldToMapScreen(t->Position().X(), t->Position().Y(), &p))
                        Ring(f, p, ThreatRingRadius(t->Range()), colour);
                }
    }
    for (bool cap : {true, false})
        for (int side : {1, 2}) {
            const COLORREF colour = side == 1 ? kSide1Ring : kSide2Ring;
            if (!Flag(cap ? (side == 1 ? 14 : 18) : (side == 1 ? 15 : 19))) continue;
            const int count = cap ? planning->NumCAP(side) : planning->NumAWACS(side);
            for (int i = 0; i < count; ++i) {
                const UIThreatDetails* t = cap ? planning->CAP(side, i) : planning->AWACS(side, i);
                if (!t) continue;
                DrawIcon(f, 10481, t->Position());
                POINT p{};
                if (!WorldToMapScreen(t->Position().X(), t->Position().Y(), &p)) continue;
                const int r = ThreatRingRadius(t->Range());
                Ring(f, p, r, colour);
                Ring(f, p, r - 1, colour);
            }
        }
}

// The view's size and the map's, both checked before anything divides by them.
bool ViewUsable() {
    PlanningSettings* p = Planning();
    if (!p) return false;
    if (MapWidth() <= 0 || MapHeight() <= 0) {
        if (FirstWarning(kWarnMapSize)) debug("WARNING: page14: the theatre map has no size; the map is not drawn\n");
        return false;
    }
    if (p->MapCX() <= 0 || p->MapCY() <= 0) {
        if (FirstWarning(kWarnView))
            debug("WARNING: page14: the view is %d x %d map pixels; nothing is projected\n", p->MapCX(), p->MapCY());
        return false;
    }
    return true;
}

}  // namespace

// Built at the first call and returned by reference, so assigning to a member changes the drawing
// for the whole module until ResetOps puts the real calls back.
DrawOps& Ops() {
    static DrawOps ops{RealBlitZoom, RealIcon, PanelgfxCircleQX, PanelgfxLineQX, PanelgfxRectangleQX, PanelgfxTextQX};
    return ops;
}
void ResetOps() { Ops() = DrawOps{RealBlitZoom, RealIcon, PanelgfxCircleQX, PanelgfxLineQX, PanelgfxRectangleQX,
                                 PanelgfxTextQX}; }

// On failure *out is left as it was, so callers must look at the result before they use the point.
// Success does not mean the pixel lies inside the window; callers test that themselves.
bool WorldToMapScreen(int x, int y, POINT* out) {
    Frame f{};
    if (!FrameOf(&f) || !ViewUsable() || !G_fpMiscellaneous.ComputeMapLocation) return false;
    int mx = 0, my = 0;
    G_fpMiscellaneous.ComputeMapLocation(x, y, &mx, &my);
    PlanningSettings* p = Planning();
    // The share of the view left of the point, scaled to the window. With x0 = 10, w = 600, MapX()
    // = 100 and MapCX() = 300, map pixel 250 gives 600 * 150 / 300 = 300, plus 10 is 310.
    const double sx = std::trunc(f.w * ((double(mx) - double(p->MapX())) / double(p->MapCX()))) + f.x0;
    const double sy = std::trunc(f.h * ((double(my) - double(p->MapY())) / double(p->MapCY()))) + f.y0;
    // Far off the map a point has no pixel; the line code must not see it.
    constexpr double kFar = 1 << 20;
    // Written as a negated less-than so that a NaN is refused too. The limit of 1048576 also keeps
    // the casts to LONG in range.
    if (!(std::fabs(sx) < kFar && std::fabs(sy) < kFar)) {
        if (FirstWarning(kWarnPosition)) debug("WARNING: page14: position (%d, %d) lies far off the map; skipped\n", x, y);
        return false;
    }
    *out = POINT{static_cast<LONG>(sx), static_cast<LONG>(sy)};
    return true;
}

// The inverse of WorldToMapScreen. With a window at x0 = 10, 600 wide, and a view of 300 map
// pixels from 100, screen x 310 gives 150 + 100 = map pixel 250. Both directions drop fractions,
// so there and back may not end at the exact start. x and y keep their values on failure.
bool MapScreenToWorld(int sx, int sy, int* x, int* y) {
    Frame f{};
    if (!FrameOf(&f) || !ViewUsable() || !G_fpMiscellaneous.ComputeWorldLocation) return false;
    PlanningSettings* p = Planning();
    const int mx = static_cast<int>(std::trunc(p->MapCX() * (double(sx - f.x0) / f.w))) + p->MapX();
    const int my = static_cast<int>(std::trunc(p->MapCY() * (double(sy - f.y0) / f.h))) + p->MapY();
    G_fpMiscellaneous.ComputeWorldLocation(mx, my, x, y);
    return true;
}

// The circle in which a sphere of the threat's range cuts the planning altitude. The altitude is
// turned from feet into metres, so the range is in metres. A range of 50000 at 10000 feet (3048 m)
// leaves about 49907 m, cut to 49; zoom 3 shifts that by 2 to 196 pixels.
int ThreatRingRadius(int range) {
    if (range <= 0) return 0;
    const double a = static_cast<double>(static_cast<float>(Altitude()) * 0.3048f);
    const double reach = double(range) * double(range) - a * a;
    // The planning altitude is above the threat's reach: no ring, and no square root of a negative
    // number.
    if (reach < 0) return 0;
    const int radius = static_cast<int>(std::trunc(std::sqrt(reach) / 1000.0));
    return radius << (Zoom() - 1);
}

// Without planning data or a usable view the picture is skipped, but the altitude value is still
// sent to its control and ResetMomentaryImages still runs.
void DrawPlanningMap() {
    Frame f{};
    const bool usable = FrameOf(&f);
    PlanningSettings* p = Planning();
    UIMissionPlanningData* planning = UIMissionPlanningData::Instance();
    if (usable && p && planning && ViewUsable()) {
        Ops().blitZoom(f.window, RECT{p->MapX(), p->MapY(), p->MapX() + p->MapCX(), p->MapY() + p->MapCY()},
                       RECT{f.x0, f.y0, f.x0 + f.w, f.y0 + f.h});
    }
    if (HWND altitude = Control(kIdAltitudeValue)) SendMessageA(altitude, UM_SETINT, 0, Altitude());
    if (usable && p && planning && ViewUsable()) {
        DrawObjects(f, planning, false);
        DrawThreats(f, planning, 1);
        DrawThreats(f, planning, 2);
        DrawObjects(f, planning, true);
        DrawFeba(f, planning);
        if (Flag(43))
            if (UICampaignBriefingData* campaign = UICampaignBriefingData::Instance())
                for (int side : {1, 2})
                    for (int i = 0; i < campaign->NumHotNodes(side); ++i)
                        if (const UIObjectDetails* node = campaign->HotNode(side, i))
                            DrawIcon(f, 10473, node->Position());
        DrawWaypoints(f);
        DrawStations(f, planning);
        UIGraphicsBlitBMPHwnd(f.window);
    } else {
        // Nothing was drawn, so boxes from an earlier drawing must not answer to the cursor.
        S().hitCount = 0;
    }
    ResetMomentaryImages();
}

// Shows the position, then a second message for the closest surface threat if there is one. The
// format buffer starts zeroed and only 255 of its 256 bytes are offered for loading, so it stays
// terminated.
void ShowPointInfo(int x, int y) {
    char format[256] = {}, text[512] = {};
    SystemSettings::WindowsLoadString(kPositionText, format, 255);
    FormatText(text, sizeof text, format, {Arg(long(x)), Arg(long(y))});
    UIMessageText(S().window, text);
    UIMissionPlanningData* planning = UIMissionPlanningData::Instance();
    const UISurfaceThreatDetails* t = planning ? planning->ClosestSurfaceThreatToPoint(x, y) : nullptr;
    if (!t) return;
    SystemSettings::WindowsLoadString(kThreatText, format, 255);
    FormatText(text, sizeof text, format,
               {Arg(t->UTMZone()), Arg(long(t->UTM().X())), Arg(long(t->UTM().Y())), Arg(t->Name())});
    UIMessageText(S().window, text);
}

}  // namespace page14
