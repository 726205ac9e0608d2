/*
 * Draws a compass rose with north fixed at the top, the own aircraft turned to its heading at the
 * centre, and around it either one navigation station or the player's route. Activate derives the
 * shapes and ring points from the display's size; Draw repeats that when the display changes, then
 * runs the drawing steps, which rely on its check that a display exists. MapPosition turns world
 * positions into pixels, ClipLeg cuts route legs to a circle inside the rose, and Rotated swings
 * the pointer shapes to a bearing. The route and station come from hooks when set, otherwise from
 * the world.
 */
#include "cockpit/mfdhsi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cockpit/avionics.h"
#include "cockpit/mfdatt.h"
#include "cockpit/mfdbase.h"
#include "cockpit/quadblit.h"
#include "control/playerctl.h"
#include "outside/graphics/font.h"
#include "outside/graphics/primitives.h"
#include "render/rendpit.h"
#include "world/atc.h"
#include "world/wgeom.h"
#include "world/wobject.h"
#include "world/wogroup.h"

namespace {

constexpr float kHsiRadians = 0.017453293f;
// About ten degrees in radians, so 36 steps go once round the rose.
constexpr float kRingStep = 0.17451547f;
constexpr const char* kRoseLabels[12] = {"N", "3", "6", "E", "12", "15", "S", "21", "24", "W", "30", "33"};


// Clears the list and sets current to -1 before the early return, so a player without a force
// group yields an empty route and no stale waypoints.
void WorldRoute(std::vector<HsiWaypoint>& out, int& current) {
    out.clear();
    current = -1;
    const WorldObject* owner = g_PlayerControl ? g_PlayerControl->Owner() : nullptr;
    const auto* group = owner ? dynamic_cast<const ForceGroup*>(owner->Group()) : nullptr;
    if (!group) return;
    const WayList& route = group->Route();
    for (int i = 0; i < route.Count(); ++i) out.push_back({route[i].position, route[i].type});
    current = group->CurrentIndex();
}

// On false, out keeps its old value, so the caller must test the result first.
bool WorldStation(int id, WOPosition& out) {
    ATC* control = ATCById(id);
    if (!control) return false;
    out = control->Position();
    return true;
}

}  // namespace

// A hook replaces the world lookup entirely and is then responsible for filling both outputs.
void mfd::PlayerRoute(std::vector<HsiWaypoint>& out, int& current) {
    if (g_hsiRoute)
        g_hsiRoute(out, current);
    else
        WorldRoute(out, current);
}

HsiPage::HsiPage() = default;

// Lays out the page for one display. Shapes are kept as offsets from the centre, but the ring
// points are absolute pixels, so they hold just for the display they were built from.
void HsiPage::Activate(MFDDisplay* d) {
    MFDPage::Activate(d);
    if (!d) return;
    const int W = d->width, H = d->height;
    // The smaller side sets the size, so the rose fits a display that is not square: 300 by 200
    // gives a radius of 72 and a pointer radius of 59.
    roseRadius = mfd::Trunc(0.36f * float(std::min(W, H)));
    pointerRadius = mfd::Trunc(0.83f * float(roseRadius));
    const int h = mfd::Trunc(0.01f * float(W)), l = mfd::Trunc(0.04f * float(W)), g = mfd::Trunc(0.02f * float(W));
    const float c30 = std::cos(30.0f * kHsiRadians), s30 = std::sin(30.0f * kHsiRadians);
    const float c120 = std::cos(120.0f * kHsiRadians), s120 = std::sin(120.0f * kHsiRadians);
    // The station symbol is a closed outline of nine points. The first three are the two corners
    // of the top arm and the notch to its right; the loop turns them by 120 degrees twice to get
    // the other arms.
    station[0][0] = -h, station[0][1] = -l;
    station[1][0] = h, station[1][1] = -l;
    station[2][0] = mfd::Trunc(float(g) * c30), station[2][1] = mfd::Trunc(-float(g) * s30);
    for (int i = 3; i < 9; ++i) {
        const float x = float(station[i - 3][0]), y = float(station[i - 3][1]);
        station[i][0] = mfd::Trunc(x * c120 - y * s120);
        station[i][1] = mfd::Trunc(x * s120 + y * c120);
    }
    // The triangle's corners are the midpoints of the three arm ends, which puts corner 0 at the
    // top, pointing outward once it is moved to the pointer's end.
    for (int n = 0; n < 3; ++n)
        for (int k = 0; k < 2; ++k)
            head[n][k] = mfd::Trunc(float(station[3 * n][k] + station[3 * n + 1][k]) * 0.5f);
    const int corners[4][2] = {{-h, -l}, {h, -l}, {h, l}, {-h, l}};
    std::memcpy(tail, corners, sizeof tail);
    const Font* font = LabelFont();
    // The inner and outer rings, a fifth of a character height either side of the rose, bound the
    // tick marks. Without a font all three rings coincide.
    const float c = 0.2f * float(font ? font->charHeight : 0);
    const float radii[3] = {float(roseRadius) - c, float(roseRadius), float(roseRadius) + c};
    for (int ring = 0; ring < 3; ++ring)
        for (int k = 0; k < 36; ++k) {
            // Angle zero is up and angles grow clockwise. Screen y grows downward, hence the minus
            // before the cosine.
            rings[ring][k][0] = float(d->centreX) + radii[ring] * std::sin(float(k) * kRingStep);
            rings[ring][k][1] = float(d->centreY) - radii[ring] * std::cos(float(k) * kRingStep);
        }
}

// Any non-zero direction doubles the range, a negative one included; zero halves it. The limits
// are tested by equality, so rangeNm has to stay on the series 5, 10, 20 up to 320 or it would
// step past them.
void HsiPage::Zoom(int direction) {
    if (direction != 0) {
        if (rangeNm != 320) rangeNm *= 2;
    } else if (rangeNm != 5) {
        rangeNm /= 2;
    }
    // Both values follow rangeNm and must change with it, because MapPosition scales by the
    // inverse.
    rangeMetresHsi = float(rangeNm) * 1852.0f;
    inverseRangeHsi = 1.0f / rangeMetresHsi;
}

// Scales distance so that the chosen range falls on the rose: at 40 nautical miles and a radius of
// 72, a point 20 miles away lands 36 pixels from the centre. Nothing is clipped here, so distant
// points fall outside the display and callers do their own limiting.
void HsiPage::MapPosition(const WOPosition& at, int& x, int& y) const {
    const WOPosition own = g_Avionics ? g_Avionics->ownPosition : WOPosition();
    const float r = own.Distance(at) * float(roseRadius) * inverseRangeHsi;
    const float beta = float(WeaponBearing(own, at));
    const float cx = display ? float(display->centreX) : 0.0f, cy = display ? float(display->centreY) : 0.0f;
    x = mfd::Trunc(cx + std::sin(beta) * r);
    y = mfd::Trunc(cy - std::cos(beta) * r);
}

void HsiPage::Draw(const DrawingSurface& s, InstrumentPlacement& placement, bool, const MFDMouseState&) {
    MFDDisplay* d = mfd::PlacementDisplay(placement, display);
    if (!d || !s.primitives) return;
    // A zero radius means the layout has not been worked out yet, even if the display is the same.
    if (d != display || roseRadius == 0) Activate(d);
    inkEntry = 5;
    DrawRose(s);
    DrawAircraft(s);
    DrawNavigation(s);
    DrawRangeText(s);
}

void HsiPage::DrawRose(const DrawingSurface& s) {
    const Font* font = LabelFont();
    const int ink = Ink(inkEntry);
    for (int k = 0; k < 36; ++k) {
        // Every third step, 30 degrees apart, carries a label in place of a tick.
        if (k % 3 == 0) {
            if (!font) continue;
            const char* label = kRoseLabels[k / 3];
            const int cw = font->charWidth, ch = font->charHeight;
            const int x = mfd::Trunc(rings[1][k][0]), y = mfd::Trunc(rings[1][k][1]);
            // Two-character labels move left by a full character and single ones by half, so both
            // are centred on their ring point.
            const int left = std::strlen(label) == 2 ? x - cw : x - mfd::Trunc(0.5f * float(cw));
            s.primitives->Text(s, label, font, left, y - mfd::Trunc(0.5f * float(ch)), ink);
        } else {
            s.primitives->Line(s, mfd::Trunc(rings[0][k][0]), mfd::Trunc(rings[0][k][1]), mfd::Trunc(rings[2][k][0]),
                               mfd::Trunc(rings[2][k][1]), ink);
        }
    }
}

void HsiPage::DrawAircraft(const DrawingSurface& s) {
    const Avionics* av = g_Avionics;
    const float psi = (av ? av->heading : 0.0f) * kHsiRadians;
    // u points along the nose and v towards the right wing, in screen axes. At heading 0 they are
    // (0, -1) and (1, 0).
    const float ux = std::sin(psi), uy = -std::cos(psi), vx = std::cos(psi), vy = std::sin(psi);
    const float R = float(roseRadius);
    const float a = float(mfd::Trunc(0.06f * R)), e = float(mfd::Trunc(0.15f * R)), f = float(mfd::Trunc(0.2f * R)),
                t = float(mfd::Trunc(0.17f * R));
    const float cx = float(display->centreX), cy = float(display->centreY);
    const int ink = Ink(inkEntry);
    auto line = [&](float x0, float y0, float x1, float y1) { s.primitives->Line(s, mfd::Trunc(x0), mfd::Trunc(y0), mfd::Trunc(x1), mfd::Trunc(y1), ink); };
    // The four strokes start at distance a from the centre, leaving a gap there. With a rose
    // radius of 72 the nose and wings run from 4 to 14 pixels and the tail from 4 to 18, with the
    // tailplane crossing at 16.
    line(cx + ux * (a + e), cy + uy * (a + e), cx + ux * a, cy + uy * a);
    line(cx - ux * (a + f), cy - uy * (a + f), cx - ux * a, cy - uy * a);
    line(cx + vx * (a + e), cy + vy * (a + e), cx + vx * a, cy + vy * a);
    line(cx - vx * (a + e), cy - vy * (a + e), cx - vx * a, cy - vy * a);
    const float bx = cx - ux * (a + t), by = cy - uy * (a + t);
    line(bx + vx * a, by + vy * a, bx - vx * a, by - vy * a);
    const Font* font = LabelFont();
    if (font && av) {
        const float cw = font->charWidth, ch = font->charHeight;
        char text[24];
        // Metres per second become knots after the fraction is dropped, so 200.9 shows as 388. The
        // returned length then places the text so that it ends left of the wing tip.
        const int n = std::snprintf(text, sizeof text, "%3dT", mfd::Trunc(float(int(av->OwnSpeed())) * 1.944f));
        s.primitives->Text(s, text, font, mfd::Trunc(cx - float(n) * cw - e - a), mfd::Trunc(cy + ch), ink);
        // The raw height is in 1/256 metre. It is converted to feet before the shift, so the
        // fraction still counts: 1000 metres is raw 256000 and shows 3280.
        std::snprintf(text, sizeof text, "%5d", int(float(av->ownPosition.z.Raw()) * 3.28084f) >> 8);
        s.primitives->Text(s, text, font, mfd::Trunc(cx + a + e), mfd::Trunc(cy + ch), ink);
    }
    // The heading marker crosses the rose from 0.75 to 1.1 of its radius, with a short bar across
    // it at 0.85.
    line(cx + ux * 0.75f * R, cy + uy * 0.75f * R, cx + ux * 1.1f * R, cy + uy * 1.1f * R);
    const float mx = cx + ux * 0.85f * R, my = cy + uy * 0.85f * R;
    line(mx + vx * 0.06f * R, my + vy * 0.06f * R, mx - vx * 0.06f * R, my - vy * 0.06f * R);
}

// Turns an offset from the display centre clockwise by beta in radians and returns absolute
// pixels. An offset of (0, -E) therefore ends up at distance E on bearing beta.
void HsiPage::Rotated(float beta, int x, int y, int& outX, int& outY) const {
    const float c = std::cos(beta), sn = std::sin(beta);
    outX = mfd::Trunc(float(display->centreX) + c * float(x) - sn * float(y));
    outY = mfd::Trunc(float(display->centreY) + sn * float(x) + c * float(y));
}

// Cuts the leg from a to b to a circle of 0.85 of the rose radius, by solving a quadratic for the
// fractions t1 and t2 where the line enters and leaves it. With centre (100, 100) and circle
// radius 61, a leg from (-22, 100) to (100, 100) gives t1 = 0.5 and t2 = 1.5, so it starts at x =
// 39 and keeps its end. On false the outputs are not set.
bool HsiPage::ClipLeg(int ax, int ay, int bx, int by, int& sx, int& sy, int& ex, int& ey) const {
    const float d = float(mfd::Trunc(0.85f * float(roseRadius)));
    const float Dx = float(bx - ax), Dy = float(by - ay);
    const float Fx = float(ax - (display ? display->centreX : 0)), Fy = float(ay - (display ? display->centreY : 0));
    const float q = Dx * Dx + Dy * Dy, p = Dx * Fx + Dy * Fy, k = Fx * Fx + Fy * Fy - d * d;
    const float disc = 4.0f * p * p - 4.0f * q * k;
    // Rejects lines that miss or barely touch the circle, and legs of no length, before the
    // division by q.
    if (disc <= 0.01f || q <= 0.0f) return false;
    const float root = std::sqrt(disc);
    const float t1 = (-2.0f * p - root) / (2.0f * q), t2 = (root - 2.0f * p) / (2.0f * q);
    // Both crossings before the start or both past the end mean that the line meets the circle but
    // the leg itself does not.
    if ((t1 <= 0.0f && t2 <= 0.0f) || (t1 >= 1.0f && t2 >= 1.0f)) return false;
    if (t1 > 0.0f)
        sx = mfd::Trunc(0.5f + float(ax) + t1 * Dx), sy = mfd::Trunc(0.5f + float(ay) + t1 * Dy);
    else
        sx = ax, sy = ay;
    if (t2 < 1.0f)
        ex = mfd::Trunc(0.5f + float(ax) + t2 * Dx), ey = mfd::Trunc(0.5f + float(ay) + t2 * Dy);
    else
        ex = bx, ey = by;
    return true;
}

// Solid leg with an arrowhead at its clipped end, so when the waypoint lies beyond the circle the
// arrow sits on the circle's edge and still shows the way.
void HsiPage::DrawLegToCurrent(const DrawingSurface& s, int ax, int ay, int bx, int by) {
    int sx, sy, ex, ey;
    if (!ClipLeg(ax, ay, bx, by, sx, sy, ex, ey)) return;
    const int ink = Ink(inkEntry);
    s.primitives->Line(s, sx, sy, ex, ey, ink);
    const float Dx = float(bx - ax), Dy = float(by - ay), length = std::sqrt(Dx * Dx + Dy * Dy);
    if (length <= 0.0f) return;
    // Scales the leg's direction to a tenth of the rose radius; the two barbs are this vector
    // turned 30 degrees each way and drawn back from the tip.
    const float k = 0.1f * float(roseRadius) / length, px = Dx * k, py = Dy * k;
    for (float angle : {30.0f * kHsiRadians, -30.0f * kHsiRadians}) {
        const float c = std::cos(angle), sn = std::sin(angle);
        const float rx = c * px - sn * py, ry = sn * px + c * py;
        s.primitives->Line(s, ex, ey, mfd::Trunc(float(ex) - rx), mfd::Trunc(float(ey) - ry), ink);
    }
}

void HsiPage::DrawLeg(const DrawingSurface& s, int ax, int ay, int bx, int by) {
    int sx, sy, ex, ey;
    if (!ClipLeg(ax, ay, bx, by, sx, sy, ex, ey)) return;
    // The styled line's parameter is its period: half of it drawn.
    const int period = std::max(2, mfd::Trunc(0.2f * float(roseRadius)));
    const BufferRect area{display->left, display->top, display->right, display->bottom};
    s.primitives->DashedLine(s, ex, ey, sx, sy, period / 2, Ink(inkEntry), area);
}

// Shows either the selected station or the route, never both. It needs the font and the avionics,
// and draws nothing without them.
void HsiPage::DrawNavigation(const DrawingSurface& s) {
    const Font* font = LabelFont();
    const Avionics* av = g_Avionics;
    if (!font || !av) return;
    const int ink = Ink(inkEntry);
    const float cw = font->charWidth, ch = font->charHeight;
    const float L = float(display->left), T = float(display->top), Rt = float(display->right),
                B = float(display->bottom);
    const int cx = display->centreX, cy = display->centreY;
    const float R = float(roseRadius), E = float(pointerRadius);
    // d is the same limit that ClipLeg uses, so symbols disappear where the legs are cut.
    const int d = mfd::Trunc(0.85f * R), a = mfd::Trunc(0.06f * R), sr = mfd::Trunc(0.05f * R);
    auto within = [&](int x, int y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= d * d; };
    auto text = [&](float x, float y, const char* t) { s.primitives->Text(s, t, font, mfd::Trunc(x), mfd::Trunc(y), ink); };
    text(Rt - 5 * cw, mfd::Trunc(B - 4.5f * ch), "ET");
    const char* elapsed = av->elapsedText;
    // Skips the first two characters of the elapsed time; the length test keeps the pointer inside
    // a shorter string.
    text(Rt - 7 * cw, B - 3 * ch, std::strlen(elapsed) >= 2 ? elapsed + 2 : "");
    const WOPosition own = av->ownPosition;
    char line[48];
    // The head triangle at the pointer's end, rotated by beta.
    auto drawHead = [&](float beta, float scale) {
        int p[3][2];
        for (int n = 0; n < 3; ++n)
            Rotated(beta, mfd::Trunc(float(head[n][0]) * scale), mfd::Trunc(float(head[n][1]) * scale) - mfd::Trunc(E), p[n][0], p[n][1]);
        for (int n = 0; n < 3; ++n) s.primitives->Line(s, p[n][0], p[n][1], p[(n + 1) % 3][0], p[(n + 1) % 3][1], ink);
    };
    // Adding E instead of subtracting it puts the tail at the opposite end of the pointer, on the
    // reciprocal bearing.
    auto tailCorners = [&](float beta, int (&p)[4][2]) {
        for (int n = 0; n < 4; ++n) Rotated(beta, tail[n][0], tail[n][1] + mfd::Trunc(E), p[n][0], p[n][1]);
    };

    const int stationId = g_PlayerControl ? g_PlayerControl->NavigationBase() : 0;
    if (stationId != 0) {
        WOPosition at;
        const bool found = mfd::g_stationPosition ? mfd::g_stationPosition(stationId, at) : WorldStation(stationId, at);
        // A selected station that cannot be found ends the drawing here; the route is not shown in
        // its place.
        if (!found) return;
        int sx, sy;
        MapPosition(at, sx, sy);
        const float beta = float(WeaponBearing(own, at));
        // Bearing in degrees and distance in nautical miles: 0.00054 is about 1/1852, so 18520
        // metres prints as 10.0.
        std::snprintf(line, sizeof line, "%3.0f / %2.1f", double(beta / kHsiRadians), double(own.Distance(at) * 0.00054f));
        text(L + cw, T + ch, line);
        text(L + cw, mfd::Trunc(T + 2.5f * ch), av->timeToGoText);
        drawHead(beta, 1.0f);
        // Both ends take the tip's x, so this stroke runs down the middle of the triangle from its
        // tip to its base.
        int x0, y0, x1, y1;
        Rotated(beta, head[0][0], head[0][1] - mfd::Trunc(E), x0, y0);
        Rotated(beta, head[0][0], head[1][1] - mfd::Trunc(E), x1, y1);
        s.primitives->Line(s, x0, y0, x1, y1, ink);
        int p[4][2];
        tailCorners(beta, p);
        // The two triangles share the diagonal from corner 0 to corner 2 and together cover the
        // tail rectangle.
        DrawTriangle(s, ink, p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1]);
        DrawTriangle(s, ink, p[0][0], p[0][1], p[2][0], p[2][1], p[3][0], p[3][1]);
        if (within(sx, sy))
            for (int n = 0; n < 9; ++n)
                s.primitives->Line(s, sx + station[n][0], sy + station[n][1], sx + station[(n + 1) % 9][0],
                                   sy + station[(n + 1) % 9][1], ink);
        return;
    }

    int current = -1;
    mfd::PlayerRoute(route_, current);
    // An empty route draws nothing: there is no last waypoint to start from.
    if (route_.empty()) return;
    int px, py;
    // Starting from the last waypoint closes the route into a loop: three waypoints give the legs
    // 2 to 0, 0 to 1 and 1 to 2. A single waypoint gives a leg of no length, which ClipLeg
    // rejects.
    MapPosition(route_.back().position, px, py);
    for (size_t i = 0; i < route_.size(); ++i) {
        const HsiWaypoint& w = route_[i];
        int sx, sy;
        MapPosition(w.position, sx, sy);
        // A current index of -1 matches no waypoint, so all legs are then dashed.
        const bool isCurrent = int(i) == current;
        const float beta = float(WeaponBearing(own, w.position));
        if (isCurrent) {
            DrawLegToCurrent(s, px, py, sx, sy);
            std::snprintf(line, sizeof line, "%3.0f / %2.1f", double(beta / kHsiRadians),
                          double(own.Distance(w.position) * 0.00054f));
            text(Rt - 12 * cw, T + ch, line);
            text(Rt - 8 * cw, mfd::Trunc(T + 2.5f * ch), av->timeToGoText);
        } else {
            DrawLeg(s, px, py, sx, sy);
        }
        px = sx, py = sy;
        // Type 3 is tested before the current waypoint, so it gets its double triangle on the rose
        // whether or not it is current, and never the circle and tail drawn below.
        if (w.type == 3) {
            drawHead(beta, 1.0f);
            // Half-size and reversed, this second triangle points inward from the same spot.
            drawHead(beta, -0.5f);
            if (within(sx, sy)) {
                s.primitives->Line(s, sx, sy - a, sx + a, sy, ink);
                s.primitives->Line(s, sx + a, sy, sx, sy + a, ink);
                s.primitives->Line(s, sx, sy + a, sx - a, sy, ink);
                s.primitives->Line(s, sx - a, sy, sx, sy - a, ink);
                s.primitives->Pixel(s, sx, sy, ink);
            }
        } else if (isCurrent) {
            // The circle stands at the pointer's end in place of the triangle; its radius is the
            // triangle's base offset, about half the tip's.
            s.primitives->Circle(s, mfd::Trunc(float(cx) + std::sin(beta) * E), mfd::Trunc(float(cy) - std::cos(beta) * E),
                                 head[1][1], ink);
            int p[4][2];
            tailCorners(beta, p);
            for (int n = 0; n < 4; ++n) s.primitives->Line(s, p[n][0], p[n][1], p[(n + 1) % 4][0], p[(n + 1) % 4][1], ink);
            if (within(sx, sy)) s.primitives->Circle(s, sx, sy, sr, ink);
        } else if (within(sx, sy)) {
            s.primitives->Circle(s, sx, sy, sr, ink);
        }
    }
}

// The field is three characters wide, so moving it left by one and a half characters centres it; a
// range of 5 is padded on the left.
void HsiPage::DrawRangeText(const DrawingSurface& s) {
    const Font* font = LabelFont();
    if (!font) return;
    char text[16];
    std::snprintf(text, sizeof text, "%3d", RangeNm());
    s.primitives->Text(s, text, font, mfd::Trunc(float(display->centreX) - 1.5f * float(font->charWidth)),
                       mfd::Trunc(float(display->top) + 2.5f * float(font->charHeight)), Ink(inkEntry));
}
