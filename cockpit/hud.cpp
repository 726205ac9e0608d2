/*
 * Draws a head-up display into an off-screen buffer that is later copied to the screen. Layout
 * turns the placement rectangle into pixel sizes, Compute derives the attitude-dependent positions
 * from the avionics and a snapshot of inputs, and DrawFrame reads both sets of members. Update
 * runs Gather and Compute, Draw runs Gather and Render, and Blit tests the inputs Render saved, so
 * the calls belong in the order Activate, Update, Draw, Blit. Drawing has one effect beyond the
 * picture: in hudMode 2 it can trigger a weapon release when the computed miss changes sign.
 */
#include "cockpit/hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cockpit/mfdbase.h"
#include "control/playerctl.h"
#include "flight/flightmodel.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/primitives.h"
#include "render/rendman.h"
#include "render/scene.h"
#include "shell/gameclock.h"
#include "shell/propmgr.h"
#include "shell/weapprop.h"
#include "world/objman.h"
#include "world/wgeom.h"
#include "world/weapload.h"
#include "world/wobject.h"

namespace {

constexpr float kDegree = 0.017453293f;
constexpr float kRadToDeg = 57.29577951f;

// Casting NaN or an out-of-range double to int is undefined, so NaN, which fails v == v, becomes
// 0, and infinities and huge quotients stop at plus or minus 1e9. That still leaves room in an int
// to add or subtract screen offsets.
int Trunc(double v) {
    if (!(v == v)) return 0;
    return int(std::clamp(v, -1.0e9, 1.0e9));
}

// Up to a multiple of 5.
int UpToFive(int v) {
    // The remainder takes the sign of v, so negatives need their own branch: 7 has r = 2 and gives
    // 10, while -7 has r = -2 and gives -5.
    const int r = v % 5;
    return r == 0 ? v : r > 0 ? v + 5 - r : v - r;
}

// Indexed by heading / 10, so the heading must be wrapped to 0..359 first, as DrawFrame does.
const char* const kHeadingLabels[36] = {"000", "010", "020", "030", "040", "050", "060", "070", "080",
                                        "090", "100", "110", "120", "130", "140", "150", "160", "170",
                                        "180", "190", "200", "210", "220", "230", "240", "250", "260",
                                        "270", "280", "290", "300", "310", "320", "330", "340", "350"};

}  // namespace

// The frame's drawing: the surface over the buffer, the colour, the clip.
struct HUD::Frame {
    DrawingSurface s;
    int ink;
    BufferRect clip;
    // Line, Circle, Fill and Pixel pass no clip rectangle, so their callers are responsible for
    // coordinates that fit the buffer. CLine, DLine, CCircle and CFill pass the frame's clip, and
    // CText takes one from its caller.
    void Line(int x0, int y0, int x1, int y1) const { s.primitives->Line(s, x0, y0, x1, y1, ink); }
    void CLine(int x0, int y0, int x1, int y1) const { s.primitives->ClippedLine(s, x0, y0, x1, y1, ink, clip); }
    void DLine(int x0, int y0, int x1, int y1, int dash) const {
        s.primitives->DashedLine(s, x0, y0, x1, y1, dash, ink, clip);
    }
    void Text(const char* t, const Font* f, int x, int y) const {
        // A missing font drops the text instead of passing null on, so the lines and circles still
        // draw without it.
        if (f) s.primitives->Text(s, t, f, x, y, ink);
    }
    void CText(const char* t, const Font* f, int x, int y, const BufferRect& c) const {
        if (f) s.primitives->ClippedText(s, t, f, x, y, ink, c);
    }
    void Circle(int x, int y, int r) const { s.primitives->Circle(s, x, y, r, ink); }
    void CCircle(int x, int y, int r) const { s.primitives->ClippedCircle(s, x, y, r, ink, clip); }
    void Fill(int x, int y, int r) const { s.primitives->FilledCircle(s, x, y, r, ink); }
    void CFill(int x, int y, int r) const { s.primitives->ClippedFilledCircle(s, x, y, r, ink, clip); }
    void Pixel(int x, int y) const { s.primitives->Pixel(s, x, y, ink); }
    void Diamond(int x, int y, int hw, int hh) const {
        Line(x - hw, y, x, y + hh), Line(x, y + hh, x + hw, y), Line(x, y - hh, x + hw, y), Line(x, y - hh, x - hw, y);
    }
    void DashedDiamond(int x, int y, int hw, int hh, int dash) const {
        DLine(x - hw, y, x, y + hh, dash), DLine(x, y + hh, x + hw, y, dash);
        DLine(x, y - hh, x + hw, y, dash), DLine(x, y - hh, x - hw, y, dash);
    }
};

HUD::HUD(PitRenderer* owner, const CockpitRect& largest) : Instrument(owner) {
    g_HUDReleaseTarget = nullptr;
    // The buffer is sized once, for the largest placement, and Layout later moves it without
    // reallocating. The minimum of one pixel each way covers an empty rectangle.
    const int w = std::max(1, largest.right - largest.left), h = std::max(1, largest.bottom - largest.top);
    buffer_ = new ShadowBuffer(w, h, false, 1, 8);
    // With a screen present the buffer targets it and takes its palette. Otherwise it starts with
    // the flight palette, and Render takes the screen's palette later if the buffer isn't one byte
    // per pixel.
    if (PrimaryBuffer* screen = Buffer::lastPrimary) {
        buffer_->SetTarget(screen);
        buffer_->SetPalette(screen->GetPalette());
    } else {
        buffer_->SetPalette(g_FlightPalette);
    }
    buffer_->SetXColor(0, false);
    SetFonts(owner ? owner->FindFont("tiny") : nullptr, owner ? owner->FindFont("big") : nullptr);
}

HUD::~HUD() { delete buffer_; }

// A null font leaves the old cell sizes in place. Layout builds its boxes and clip from these
// sizes, so it has to run again after a font change.
void HUD::SetFonts(const Font* tiny, const Font* big) {
    tiny_ = tiny, big_ = big;
    if (tiny_) tw_ = tiny_->charWidth, th_ = tiny_->charHeight;
    if (big_) bw_ = big_->charWidth, bh_ = big_->charHeight;
    // Half the width of a three-digit label, less a pixel, to centre the heading numbers on their
    // marks: a cell width of 4 gives 5.
    labelHalf_ = Trunc(1.5 * tw_ - 1);
    headingRow_ = th_;
}

void HUD::Activate(InstrumentPlacement& p) { Layout(p.rect); }

void HUD::Clear(InstrumentPlacement&) {
    if (buffer_) buffer_->Clear(0);
}

// Two coordinate systems are set up here. Drawing positions count from the display's own corner,
// while box_ and its centre are screen positions, because ProjectToDisplay compares them with
// projected screen points and subtracts x0_ and y0_ at the end.
void HUD::Layout(const CockpitRect& r) {
    w_ = r.right - r.left, h_ = r.bottom - r.top, x0_ = r.left, y0_ = r.top;
    cx_ = w_ / 2, cy_ = h_ / 2;
    r_ = float(std::min(w_, h_)) / 2.0f;
    u_ = Trunc(0.1 * w_);
    s_ = w_ / 60;
    if (buffer_) buffer_->SetPos(x0_, y0_);
    dash_ = Trunc(0.1 * u_);
    tick_ = Trunc(0.3 * u_);
    wing_ = Trunc(0.125 * u_);
    gap_ = Trunc(0.4 * u_);
    headingPpd_ = Trunc(0.025 * w_);
    // The rung's half length plus half the diagonal of a two-character label, so that the numbers
    // clear the rung ends at any bank angle.
    labelDistance_ = Trunc(std::sqrt(double(th_) / 2 * double(th_) / 2 + double(tw_) * tw_) + u_ + (tw_ + 1) / 2);
    missileRadius_ = Trunc(0.33 * std::min(w_, h_));
    dotRadius_ = Trunc(0.015 * w_);
    aoaHalf_ = Trunc(0.1 * h_);
    aoaScale_ = float(aoaHalf_) / std::sin(kDegree);
    clip_ = {2 * tw_, Trunc(4.1 * th_), w_ - 2 * tw_, h_ - 3 * th_};
    box_ = {Trunc(x0_ + 0.2 * w_), Trunc(y0_ + 0.2 * h_), Trunc(x0_ + 0.8 * w_), Trunc(y0_ + 0.8 * h_)};
    boxCx_ = Trunc(x0_ + 0.5 * w_), boxCy_ = Trunc(y0_ + 0.5 * h_);
    boxHalfW_ = int16_t(box_.right - boxCx_), boxHalfH_ = int16_t(box_.bottom - boxCy_);
    // Half the display height spans nine degrees: a height of 360 gives cy_ = 180 and 20 pixels
    // per degree. The marker, the ladder and the waterline share this scale, so they must change
    // together to stay aligned.
    ppd_ = float(cy_) / 9.0f;
    speedBox_.left = 16 - tw_;
    speedBox_.top = 7 * th_ + 2;
    // Room for three big digits and a small one, which holds the thousands from 1000 knots up.
    speedBox_.right = speedBox_.left + 3 * bw_ + tw_ + 2;
    speedBox_.bottom = speedBox_.top + bh_ + 3;
    altitudeBox_.right = w_ - 16 - tw_;
    altitudeBox_.top = 7 * th_ + 2;
    // Room for three big and three small cells: the thousands are drawn big and the last three
    // digits small.
    altitudeBox_.left = altitudeBox_.right - 3 * (tw_ + bw_) - 2;
    altitudeBox_.bottom = altitudeBox_.top + bh_ + 3;
    const int ring = 6 * s_;
    dotRing_[0][0] = 0, dotRing_[0][1] = -ring;
    dotRing_[1][0] = 0, dotRing_[1][1] = ring;
    for (int i = 1; i <= 9; ++i) {
        const double a = 36.0 * i * kDegree;
        dotRing_[2 * i][0] = Trunc(ring * std::sin(a)), dotRing_[2 * i][1] = Trunc(ring * std::cos(a));
        dotRing_[2 * i + 1][0] = -Trunc(ring * std::sin(a)), dotRing_[2 * i + 1][1] = Trunc(ring * std::cos(a));
    }
}

// Tests the view alone: four panel keys rule the display out, and the view kind must be 2 or 3.
// Update and Blit use this result as it is, while Render adds the helmet, damage and avionics
// conditions.
bool HUD::ViewShows(const HUDInputs& in) const {
    const int k = in.panelKey;
    return k != 16 && k != 512 && k != 1024 && k != 2048 && (in.viewMode == 2 || in.viewMode == 3);
}

// The factor turns feet per second into knots, and the result has a floor of 48. An input of 500
// gives 296, while 50 gives 29 and is shown as 48.
int HUD::AirspeedKnots(float calibratedFeet) { return std::max(Trunc(Trunc(calibratedFeet) * 0.5925), 48); }

// Fills the members DrawFrame reads, and needs Layout's sizes first. Without avionics it returns
// with the previous values still in place; Render draws nothing in that case.
void HUD::Compute(const HUDInputs& in) {
    const Avionics* a = g_Avionics;
    if (!a) return;
    // The flight-path marker.
    bool limit = false;
    // Beyond 9 degrees of alpha upward, 2 downward or 5 of sideslip the marker is parked at a
    // fixed place and markerWithin_ turns false, which makes DrawFrame blink it. Within range it
    // moves down as alpha grows: with cy_ = 180 and 20 pixels per degree, 4 degrees gives about
    // 180 - 60 + 80 = 200.
    if (in.alpha > 9 * kDegree)
        markerY_ = Trunc(cy_ + 5.2 * ppd_), limit = true;
    else if (in.alpha < -(2 * kDegree))
        markerY_ = Trunc(cy_ - 6 * ppd_), limit = true;
    else
        markerY_ = Trunc((cy_ - 3 * ppd_) + Trunc(in.alpha * kRadToDeg * ppd_));
    if (std::fabs(in.beta) > 5 * kDegree)
        markerX_ = Trunc(cx_ + (in.beta > 0 ? 1 : -1) * 5 * ppd_), limit = true;
    else
        markerX_ = Trunc(in.beta * kRadToDeg * ppd_) + cx_;
    markerWithin_ = !limit;
    // The pitch ladder.
    const float roll = a->roll;
    // The ladder angle that falls on the display centre. Wings level it is 3.2 degrees below the
    // aircraft's pitch, close to the three degrees by which the marker sits above the centre at
    // zero alpha. The cosine removes this offset at 90 degrees of bank and reverses it when
    // inverted.
    ladderRef_ = a->pitch * kRadToDeg - 3.2f * std::cos(roll);
    float c = std::cos(roll), n = -std::sin(roll);
    // A tiny step toward zero keeps both factors below one in size, so level flight gives 0.99999
    // for the cosine, and an exact zero becomes slightly positive.
    c += c > 0 ? -0.00001f : 0.00001f;
    n += n > 0 ? -0.00001f : 0.00001f;
    ladderC_ = c, ladderN_ = n;
    // The lowest rung to draw, about nine degrees below the centre: a reference of 12 gives 3,
    // rounded up to 5. The clamp keeps the start on the scale when the reference runs past -90.
    ladderFirst_ = std::clamp(UpToFive(Trunc(ladderRef_ - 9)), -90, 90);
    horizon_ = in.gearDown ? Trunc(0.3 * w_) : Trunc(0.2 * w_);
    outer_[0] = Trunc((u_ - 0.5) * c), outer_[1] = Trunc((u_ - 0.5) * n);
    inner_[0] = Trunc((gap_ - 0.5) * c), inner_[1] = Trunc((gap_ - 0.5) * n);
    horizonV_[0] = Trunc((horizon_ - 0.5) * c), horizonV_[1] = Trunc((horizon_ - 0.5) * n);
    const int L = labelDistance_;
    rightLabel_[0] = cx_ + Trunc(L * c), rightLabel_[1] = cy_ + Trunc(L * n) - th_ / 2;
    leftLabel_[0] = cx_ - Trunc((L + 1) * c), leftLabel_[1] = cy_ - Trunc((L + 1) * n) - th_ / 2;
    // The heading window.
    headingFirst_ = UpToFive(Trunc(a->heading) - 16);
    headingLast_ = Trunc(a->heading) + 17;
    // The bank pointer.
    const float C = r_ - float(s_);
    const int D = Trunc(C * 0.85f - s_);
    // From 45 degrees of roll the pointer stays at the end of the scale on the side of the roll,
    // and bankWithin_ = false makes DrawFrame blink it.
    if (std::fabs(roll) >= 0.7853982f) {
        bankX_ = Trunc(roll > 0 ? cx_ + std::sin(0.7853982) * D : cx_ - std::sin(0.7853982) * D);
        bankY_ = Trunc(cy_ + std::cos(0.7853982) * D);
        bankWithin_ = false;
    } else {
        bankX_ = Trunc(cx_ + D * std::sin(roll));
        bankY_ = Trunc(D * std::cos(roll) + cy_);
        bankWithin_ = true;
    }
}

// Projects a world point through the camera and returns true when it can't be seen inside the box.
// In that case x and y give a place on the box edge in the point's direction, so a caller can
// still mark it. The one exception is a point exactly at the eye, which has no direction and gets
// the centre.
bool HUD::ProjectToDisplay(const HUDInputs& in, const WOPosition& point, int& x, int& y) const {
    const double px = point.x.Float() - in.camera.x, py = point.y.Float() - in.camera.y, pz = point.z.Float() - in.camera.z;
    const auto& m = in.cameraOrientation.m;
    const double d = px * m[0][0] + py * m[0][1] + pz * m[0][2];
    const double a = px * m[1][0] + py * m[1][1] + pz * m[1][2];
    const double b = px * m[2][0] + py * m[2][1] + pz * m[2][2];
    // Pixels per unit of tangent, from the vertical field of view: 480 lines and 90 degrees give
    // 240 / tan(45) = 240.
    const double focal = (in.screenHeight / 2.0) / std::tan(in.fieldOfView / 2.0);
    const int vx = in.viewRect.left + (in.viewRect.right - in.viewRect.left) / 2;
    const int vy = in.viewRect.top + (in.viewRect.bottom - in.viewRect.top) / 2;
    // Dividing by the size of the depth, not its signed value, keeps a point behind the camera on
    // its true side. A negative divisor would mirror it to the opposite edge.
    const double g = std::fabs(d);
    bool out = d < 0 || g == 0.0;
    int sx = boxCx_, sy = boxCy_;
    if (g > 0.0) sx = Trunc(a * focal / g + vx), sy = Trunc(b * focal / g + vy);
    const int dx = sx - boxCx_, dy = sy - boxCy_;
    x = sx, y = sy;
    if (g == 0.0) {
        // On the eye: nowhere to look, the box centre.
        x = boxCx_, y = boxCy_;
    } else if (out || std::abs(dy) > boxHalfH_) {
        out = true;
        if (dy == 0) {
            // Straight beside or behind: the bottom edge, the side by dx.
            y = box_.bottom;
            x = dx >= 0 ? box_.right : box_.left;
        } else if (dy > 0) {
            // Follows the line from the box centre to the bottom edge. With half sizes of 100, dx
            // = 300 and dy = 150 put x 200 pixels right of the centre, still outside the box; the
            // side test below then gives the right edge and y 50 below the centre.
            y = box_.bottom, x = Trunc(double(dx) / dy * boxHalfH_ + boxCx_);
        } else {
            y = box_.top, x = Trunc(boxCx_ - double(dx) / dy * boxHalfH_);
        }
    }
    // Has to come after the vertical step, which can leave x beyond a side. It works from the
    // original dx and dy, so the direction isn't distorted by the first adjustment.
    if (g > 0.0 && (x < box_.left || x > box_.right)) {
        out = true;
        if (dx == 0) {
            x = boxCx_;
        } else if (dx >= 0) {
            x = box_.right, y = Trunc(double(dy) / dx * boxHalfW_ + boxCy_);
        } else {
            x = box_.left, y = Trunc(boxCy_ - double(dy) / dx * boxHalfW_);
        }
    }
    // The step from screen to display coordinates. The clamp takes up rounding left by the
    // divisions, so the result lies within the box.
    x = std::clamp(x - x0_, box_.left - x0_, box_.right - x0_);
    y = std::clamp(y - y0_, box_.top - y0_, box_.bottom - y0_);
    return out;
}

// Counts up the ladder and folds at the top: 80, 85, 90, 85, 80. The caller must keep over between
// calls, because 85 alone doesn't tell which side of the pole it lies on.
int HUD::NextLadderAngle(int angle, bool& over) {
    if (angle == 90 || angle == -90) over = true;
    if (over) return angle > 0 ? angle - 5 : angle + 5;
    return angle + 5;
}

// Turns a bearing in degrees into a signed offset on the heading scale, held at 15 either way: 10
// stays 10, 90 becomes 15, 200 becomes -15 and 350 becomes -10.
float HUD::BearingOnScale(float b) {
    while (b < 0) b += 360;
    while (b > 360) b -= 360;
    const float stop = float(32 / 2 - 1);
    if (b > stop && b < 180)
        b = stop;
    else if (b >= 180 && b < 360 - stop)
        b = -stop;
    while (b >= 360 - stop) b -= 360;
    return b;
}

// Splits an altitude for the two letter sizes: 12345 gives "12" and "345". The sign is dropped, so
// -250 gives an empty string and "250". The thousands are also left empty from 100000 up, where
// they wouldn't fit the two places kept for them.
void HUD::AltitudeTexts(int value, char (&thousands)[8], char (&rest)[8]) {
    const int t = std::abs(value) / 1000;
    thousands[0] = '\0';
    if (t > 0 && t < 100) std::snprintf(thousands, sizeof thousands, "%d", t);
    std::snprintf(rest, sizeof rest, "%03d", std::abs(value % 1000));
}

// Scales angles so that one equal to the seeker angle lies m pixels from the centre. A mark more
// than 1.2 m out is drawn back to 1.1 m in the same direction: with m = 100 and a seeker angle of
// 10, a bearing of 20 first gives 200 pixels and ends at 110.
bool HUD::MissileMark(float bearing, float elevation, float seeker, int m, int cx, int cy, int& x, int& y) {
    // Without a seeker angle there is no scale to place the mark on.
    if (seeker == 0.0f) return false;
    x = Trunc(bearing / seeker * m + cx), y = Trunc(cy - m * elevation / seeker);
    const double dx = x - cx, dy = y - cy, d2 = dx * dx + dy * dy;
    if (d2 > Trunc((1.2 * m) * (1.2 * m))) {
        const double k = 1.1 * m / std::sqrt(d2);
        x = cx + Trunc(dx * k), y = cy + Trunc(dy * k);
    }
    return true;
}

// Chooses the cue's place as a share of the display width, and the pixel offset of the stroke
// leaving it. It returns false when looking nearly straight ahead, where no cue is wanted. Azimuth
// is in radians and wraps near 6.28, hence the test at both ends. Angles outside the bands below
// keep the default, a dot at half width without a stroke.
bool HUD::NoseCue(float el, float az, float& share, int& dx, int& dy) {
    dx = dy = 0, share = 0.5f;
    if ((az > 6.2f || az < 0.1f) && -0.1f < el && el < 0.1f) return false;
    struct Row {
        float azFrom, azTo;  // azFrom < az <= azTo
        float share;
        int dx, dy;
    };
    if (0.75f < el && el < 0.8f) {
        static const Row rows[] = {{-1e9f, 0.1f, 0.5f, 0, -14}, {0.1f, 0.8f, 0.2f, 5, -12},  {0.8f, 1.6f, 0.2f, 11, -8},
                                   {1.6f, 2.4f, 0.2f, 12, -5},  {2.4f, 3.2f, 0.2f, 13, -4},  {3.2f, 3.8f, 0.8f, 0, 0},
                                   {3.8f, 4.7f, 0.8f, -12, -5}, {4.7f, 5.4f, 0.8f, -11, -8}, {5.4f, 1e9f, 0.8f, -5, -12}};
        // The bands follow one another without gaps, open below and closed above, so an azimuth of
        // 2.0 takes the row from 1.6 to 2.4 and gives 0.2, 12, -5.
        for (const Row& r : rows)
            if (r.azFrom < az && (az <= r.azTo || (r.azTo == 0.1f && az < 0.1f))) {
                share = r.share, dx = r.dx, dy = r.dy;
                return true;
            }
        return true;
    }
    if (el < -0.75f) {
        if (0.75f < az && az < 0.8f) share = 0.2f, dx = 5, dy = 12;
        else if (5.4f < az && az < 5.6f) share = 0.8f, dx = -5, dy = 12;
        else if (az > 6.2f || az < 0.1f) share = 0.5f, dx = 0, dy = 14;
        return true;
    }
    if (-0.1f < el && el < 0.1f) {
        if (0.1f < az && az <= 3.2f) share = 0.2f, dx = 14, dy = 0;
        else if (3.2f < az && az < 6.2f) share = 0.8f, dx = -14, dy = 0;
        return true;
    }
    if (el > 1.5f) dy = -14;
    return true;
}

// The launch speed stays zero when the aircraft has no load, no gun store or no weapon property.
// DrawFrame relies on that zero to leave the gun sight out and to avoid dividing by it.
void HUD::GunInputs(const WorldObject& aircraft, HUDInputs& in) {
    in.gunLaunchSpeed = 0.0f;
    in.gunStation = {};
    WorldObject& object = const_cast<WorldObject&>(aircraft);
    const WeaponLoad* load = object.GetWeaponLoad();
    if (!load || load->StoreCount() <= kGunStore) return;
    const ObjectProperty* p = load->StoreWeaponProperty(kGunStore);
    if (!p) return;
    in.gunLaunchSpeed = std::max(0.0f, float(WeaponProperty(*p).ReferenceSpeed()));
    Vectort<Fint> at;
    load->HardpointPosition(at, kGunStore, 0);
    Mat3x3 m;
    aircraft.GetOrientation(m);
    const Vectort<float> local = at.ToFloat();
    // The matrix rows act as the aircraft's axes in world space, so this sum turns the hardpoint's
    // offset into a world offset that DrawFrame can add to the aircraft's position.
    in.gunStation = m.Row(0) * local.x + m.Row(1) * local.y + m.Row(2) * local.z;
}

// The indexes may be out of range or equal, and then there is no leg and the bearings aren't set,
// so test haveLeg before reading them. One bearing is the track between the two waypoints, the
// other runs from the aircraft to the current one; their difference drives the NAV cue.
void HUD::LegInputs(const std::vector<AvionicsWaypoint>& route, int current, int previous, const WOPosition& own,
                    HUDInputs& in) {
    in.haveLeg = false;
    const int n = int(route.size());
    if (current < 0 || current >= n || previous < 0 || previous >= n || previous == current) return;
    in.haveLeg = true;
    in.legBearing = float(WeaponBearing(route[size_t(previous)].position, route[size_t(current)].position));
    in.waypointBearing = float(WeaponBearing(own, route[size_t(current)].position));
}

// Takes a snapshot from the clock, camera, player controls, flight model and avionics. Each source
// may be missing, and its fields then keep the defaults of HUDInputs.
HUDInputs HUD::Gather() const {
    HUDInputs in;
    in.gameTime = GameClock::GameSeconds();
    if (owner_) {
        in.panelKey = owner_->Panel();
        if (RenderManager* m = owner_->Manager()) {
            in.viewMode = m->ViewKind();
            in.camera = {m->position[0], m->position[1], m->position[2]};
            in.cameraOrientation = m->orientation;
            in.viewElevation = m->appliedAngles[1];
            in.viewAzimuth = m->appliedAngles[2];
        }
        if (SceneGraph* scene = owner_->Scene()) {
            const RECT r = scene->ViewRect();
            in.viewRect = {int(r.left), int(r.top), int(r.right), int(r.bottom)};
            in.fieldOfView = scene->CurrentFieldOfView();
        }
    }
    if (PrimaryBuffer* screen = Buffer::lastPrimary) in.screenHeight = screen->Height();
    if (const PlayerControl* p = g_PlayerControl) {
        in.helmet = p->SwitchOn(PlayerControl::kHelmetDisplay);
        in.hudDamage = p->Damage().SystemPercent(17);
        in.brightness = p->HUDBrightness();
        in.declutter = p->SwitchOn(PlayerControl::kHUDDeclutter);
        in.landingSteering = p->SwitchOn(PlayerControl::kApproachSteering);
        in.weaponMode = p->WeaponMode();
        in.onGround = p->OnGround();
        in.altitudeSource = p->AltimeterMode();
        in.gearDown = p->PilotInput().GearDown();
        in.afterburner = p->PilotInput().AfterburnerEngaged();
    }
    if (g_PlayerControl) in.autopilotWord = g_PlayerControl->AutopilotInput().AutoPilotEngaged();
    if (const KvFlightModel* f = g_PlayerFlightModel) {
        in.alpha = f->Alpha(), in.beta = f->Beta();
        in.gLoad = f->GForce();
        in.verticalSpeed = f->VerticalSpeed();
        in.pitchRate = f->PitchRate(), in.yawRate = f->YawRate();
        in.mach = f->SpeedMach();

    }
    if (const Avionics* a = g_Avionics) {
        // The order has to match the sensors' list, because targetContact is an index into it.
        // Filtering or sorting here would mark the wrong contact as the target.
        for (const RadarContact& c : a->sensors.Contacts()) in.contacts.push_back(c.position);
        in.targetContact = a->sensors.TargetIndex();
    }
    if (const WorldObject* aircraft = g_ObjectManager ? g_ObjectManager->PlayerAircraft() : nullptr) {
        GunInputs(*aircraft, in);
        if (const Avionics* a = g_Avionics) LegInputs(a->RouteRead(), a->currentWaypoint, a->PreviousWaypoint(),
                                                      aircraft->Position(), in);
    }
    // The presence of the variable is what counts, so an empty value switches the player marks on
    // as well.
    in.rusk = std::getenv("RUSK") != nullptr;
    if (in.rusk && g_ObjectManager) {
        const WorldObject* local = g_ObjectManager->PlayerAircraft();
        const AllObjectsView& players = g_ObjectManager->Players();
        for (int i = 0; i < players.Count(); ++i)
            if (const WorldObject* o = players.At(i); o && o != local) in.players.push_back(o->Position());
    }
    return in;
}

// In views without the display the computed positions are left alone and go stale until an Update
// in a view that shows it.
void HUD::Update(InstrumentPlacement&) {
    HUDInputs in = Gather();
    if (ViewShows(in)) Compute(in);
}

void HUD::Draw(InstrumentPlacement&) { Render(Gather()); }

void HUD::Blit(InstrumentPlacement&) {
    // Tests the inputs of the last Render and not fresh ones, so the decision agrees with what the
    // buffer holds.
    if (buffer_ && ViewShows(last_)) buffer_->Blit();
}

// The buffer is cleared and finished even when the display is off, so a later Blit copies an empty
// picture and not the previous frame's symbols.
void HUD::Render(const HUDInputs& in) {
    last_ = in;
    if (!buffer_) return;
    if (buffer_->BytesPerPixel() != 1 && Buffer::lastPrimary) buffer_->SetPalette(Buffer::lastPrimary->GetPalette());
    buffer_->Clear(0);
    // With a panel key other than 0 the helmet display must be on, and damage of 100 percent turns
    // the display off. DrawFrame dereferences g_Avionics without a test of its own, so the check
    // here must stay.
    const bool shows = ViewShows(in) && (in.panelKey == 0 || in.helmet) && in.hudDamage < 100 && g_Avionics;
    if (!shows) {
        buffer_->Finish();
        return;
    }
    Frame f;
    f.s = DrawingSurface::Of(*buffer_, buffer_->GetPalette());
    // The clamp limits the brightness setting to entries 0 to 12 of the colour table.
    f.ink = mfd::PublishedColors()[std::clamp(in.brightness, 0, 12)];
    colour_ = f.ink;
    f.clip = {clip_.left, clip_.top, clip_.right, clip_.bottom};
    if (f.s.primitives) DrawFrame(f, in);
    buffer_->Finish();
}

// Works in display coordinates and expects Layout and Compute to have run. Later symbols are drawn
// over earlier ones, and text is a scratch buffer refilled before it is printed.
void HUD::DrawFrame(Frame& f, const HUDInputs& in) {
    const Avionics& a = *g_Avionics;
    char text[64];
    const int tw = tw_, th = th_, bw = bw_, bh = bh_, w = w_, h = h_, cx = cx_, cy = cy_, s = s_, u = u_;
    // Timers tick once a frame.
    if (markerBlink_.Tick(in.gameTime)) markerShown_ = !markerShown_;
    if (bankBlink_.Tick(in.gameTime)) bankShown_ = !bankShown_;
    if (radarBlink_.Tick(in.gameTime)) radarShown_ = !radarShown_;
    if (targetBlink_.Tick(in.gameTime)) targetShown_ = !targetShown_;

    if (!in.declutter) {
        if (!in.gearDown) {
            f.Text("M", tiny_, tw, cy + th + 2);
            std::snprintf(text, sizeof text, "%.2f", std::clamp(in.mach, -99.0f, 99.0f));
            f.Text(text, tiny_, 2 * tw + 1, cy + th + 2);
            f.Text("G", tiny_, tw, cy + 2 * (th + 2));
            std::snprintf(text, sizeof text, "%.1f", std::clamp(ShownG(in.gLoad), -99.0f, 99.0f));
            f.Text(text, tiny_, 2 * tw + 1, cy + 2 * (th + 2));
        }
        f.Text(a.elapsedText, tiny_, 2 * tw, cy + 5 * th + 10);
        // The bank scale and its pointer.
        const float C = r_ - float(s), E = 0.85f * C;
        // The scale lies below the centre, because y grows with the cosine. These seven marks run
        // the full length from E to C; the pair at 7.5 degrees below is about half as long.
        for (float q : {0.0f, 15.0f, -15.0f, 30.0f, -30.0f, 45.0f, -45.0f}) {
            const float sq = std::sin(q * kDegree), cq = std::cos(q * kDegree);
            f.Line(Trunc(cx + E * sq), Trunc(cy + E * cq), Trunc(cx + C * sq), Trunc(cy + C * cq));
        }
        for (float q : {7.5f, -7.5f}) {
            const float sq = std::sin(q * kDegree), cq = std::cos(q * kDegree), outer = C - float(Trunc((C - E) / 2));
            f.Line(Trunc(cx + E * sq), Trunc(cy + E * cq), Trunc(cx + outer * sq), Trunc(cy + outer * cq));
        }
        if (bankWithin_)
            f.Fill(bankX_, bankY_, 2);
        else if (bankShown_)
            f.Fill(bankX_, bankY_, s);
        // The time-on-target speed cue.
        const CockpitRect& b = speedBox_;
        const int mx = b.left + (b.right - b.left) / 2;
        f.Line(mx, b.bottom + 1, mx, b.bottom + 1 + th);
        // Whole seconds until the due time. Once they run out the caret is omitted, which also
        // keeps the division below away from zero.
        const int remaining = a.steerDueTime - Trunc(in.gameTime);
        if (remaining > 0) {
            // Own speed less the speed that would cover the distance in the time left, so the
            // caret moves right when too fast. In a box 40 pixels wide, 7.716 moves it 10 pixels,
            // and from 15.432 on it stays at the box edge.
            const float e = a.OwnSpeed() - a.steeringDistance / float(remaining);
            const int X = std::fabs(e) < 15.432f ? Trunc(e / 15.432f * float(b.right - b.left) / 2) + mx
                          : e > 0            ? b.right
                                             : b.left;
            f.Line(X, b.bottom + 1, X - th + 1, b.bottom + th);
            f.Line(X, b.bottom + 2, X - th + 1, b.bottom + th + 1);
            f.Line(X, b.bottom + 2, X + th, b.bottom + th + 1);
            f.Line(X, b.bottom + 1, X + th, b.bottom + th);
        }
    }

    // The heading scale.
    const int p = headingPpd_;
    for (int v = headingFirst_; v <= headingLast_; v += 5) {
        // With heading 3 and 10 pixels per degree, the mark for -10 lies 130 pixels left of the
        // centre and is labelled 350.
        const int x = cx - Trunc((a.heading - float(v)) * float(p));
        if (v % 10 == 0) {
            int k = v;
            while (k < 0) k += 360;
            while (k > 359) k -= 360;
            f.Text(kHeadingLabels[k / 10], tiny_, x - labelHalf_, headingRow_);
            f.Line(x, 2 * th + 2, x, Trunc(3.5 * th + 2));
            f.Line(x + 1, 2 * th + 2, x + 1, Trunc(3.5 * th + 2));
        } else {
            f.Line(x, 2 * th + 2, x, 3 * th + 2);
        }
    }
    const int y1 = Trunc(3.5 * th + 2);
    f.Line(cx, y1, cx - th + 1, y1 + th - 1), f.Line(cx, y1 + 1, cx - th + 1, y1 + th);
    f.Line(cx, y1 + 1, cx + th - 1, y1 + th), f.Line(cx, y1, cx + th - 1, y1 + th - 1);
    f.Line(cx, y1, cx, y1 + th), f.Line(cx + 1, y1, cx + 1, y1 + th);
    if (a.currentTarget) {
        // A target beyond 15 degrees stays as a diamond at the end of the scale, on the side of
        // the shorter turn.
        f.Diamond(Trunc(BearingOnScale(a.targetBearing) * float(p)) + cx, Trunc(4.5 * th + 2), tw, th);
    }

    // The read-outs.
    f.Text(a.steeringText, tiny_, w - int(std::strlen(a.steeringText) + 1) * tw, h - 3 * th);
    f.Text(a.targetText, tiny_, w - int(std::strlen(a.targetText) + 1) * tw, Trunc(h - 3 * th + 1.5 * th));

    // The pitch ladder.
    {
        const int limit = Trunc(9 * ppd_), k = tick_;
        const float c = ladderC_, n = ladderN_;
        bool over = false;
        int angle = ladderFirst_;
        // Distance of the rung from the display centre in pixels, measured along the ladder's own
        // vertical. The factors n and c turn it into screen offsets, so the whole ladder rolls
        // about the centre.
        int o = Trunc((ladderFirst_ - ladderRef_) * ppd_);
        // The guard ends the loop on a very low display, where five degrees truncate to zero
        // pixels and o would never reach the limit.
        for (int guard = 0; o <= limit && guard < 64; ++guard) {
            const int dxo = Trunc(n * o), dyo = Trunc(c * o);
            const int bx = cx + dxo, by = cy - dyo;
            // Shifts the rung's inner ends toward the horizon by a third of its angle, so the
            // slope shows the way back and grows with pitch. With horizon_ - gap_ = 100, the
            // 30-degree rung shifts by 100 * sin(10), or 17 pixels; below the horizon the sine and
            // the shift turn negative.
            const int t = Trunc((horizon_ - gap_) * std::sin(angle / 3.0 * kDegree));
            const int dxi = Trunc(n * (o - t)), dyi = Trunc(c * (o - t));
            // The ticks point toward the horizon. Past the 90 rung the angles count down again and
            // the horizon lies the other way, so the vector changes sign.
            auto tickV = [&] { return over ? std::pair{Trunc(n * k), Trunc(c * k)} : std::pair{Trunc(-n * k), Trunc(-c * k)}; };
            if (angle == 90 || angle == -90) {
                f.CCircle(bx, by, 4 * s);
                over = true;
                // The cross inside the circle sets the -90 rung apart from the +90 one.
                if (angle == -90) f.CLine(bx - 2 * s, by - 2 * s, bx + 2 * s, by + 2 * s), f.CLine(bx - 2 * s, by + 2 * s, bx + 2 * s, by - 2 * s);
            } else if (angle == 0) {
                const auto [tx, ty] = tickV();
                const int rx = bx + horizonV_[0], ry = by + horizonV_[1], lx = bx - horizonV_[0], ly = by - horizonV_[1];
                f.CLine(bx + inner_[0], by + inner_[1], rx, ry);
                f.CLine(rx, ry, rx + tx, ry - ty);
                f.CLine(bx - inner_[0], by - inner_[1], lx, ly);
                f.CLine(lx, ly, lx + tx, ly - ty);
            } else {
                const auto [tx, ty] = tickV();
                const int lox = bx - outer_[0], loy = by - outer_[1], rox = bx + outer_[0], roy = by + outer_[1];
                const int lix = cx + dxi - inner_[0], liy = cy - dyi - inner_[1];
                const int rix = cx + dxi + inner_[0], riy = cy - dyi + inner_[1];
                const bool above = angle > 0;
                // Rungs above the horizon are solid and those below it dashed, so the two can be
                // told apart without reading the numbers.
                auto line = [&](int ax, int ay, int bx2, int by2) {
                    if (above) f.CLine(ax, ay, bx2, by2);
                    else f.DLine(ax, ay, bx2, by2, dash_);
                };
                line(lox, loy, lix, liy);
                above ? line(lox, loy, lox + tx, loy - ty) : line(lox, loy, lox - tx, loy + ty);
                line(rox, roy, rix, riy);
                above ? line(rox, roy, rox + tx, roy - ty) : line(rox, roy, rox - tx, roy + ty);
                std::snprintf(text, sizeof text, "%d", std::abs(angle));
                f.CText(text, tiny_, rightLabel_[0] + dxo - tw, rightLabel_[1] - dyo, f.clip);
                f.CText(text, tiny_, leftLabel_[0] + dxo - tw, leftLabel_[1] - dyo, f.clip);
            }
            angle = NextLadderAngle(angle, over);
            o += Trunc(5 * ppd_);
        }
    }

    // The airspeed box.
    {
        const CockpitRect& b = speedBox_;
        const int v = AirspeedKnots(a.calibratedAirspeed);
        int x = b.right - 3 * bw - 1;
        // The thousands go in front in small type, so 1234 shows as a small 1 and a big 234 and
        // the three big places never shift.
        if (v >= 1000) {
            std::snprintf(text, sizeof text, "%1d", v / 1000);
            f.Text(text, tiny_, b.right - 3 * bw - tw - 1, b.bottom - th - 1);
            x = b.right - 3 * bw - 1;
        }
        std::snprintf(text, sizeof text, "%03d", v % 1000);
        f.Text(text, big_, x, b.bottom - bh - 1);
        if (in.afterburner && (in.autopilotWord == 0 || in.landingSteering)) f.Text("AB", tiny_, b.right - 2 * tw - 1, b.top - th - 1);
        if (!in.declutter) f.s.primitives->Rectangle(f.s, b.left, b.top, b.right, b.bottom, f.ink);
    }
    // The vertical speed.
    {
        std::snprintf(text, sizeof text, "%1d", Trunc(in.verticalSpeed * 60));
        f.Text(text, tiny_, altitudeBox_.right - int(std::strlen(text)) * tw - 1, altitudeBox_.top - th - 1);
    }
    // The altitude box.
    {
        const CockpitRect& b = altitudeBox_;
        int value = 0;
        // Both sources end as whole feet through 8 fractional bits. Raw heights count 256 to the
        // metre: 2560 is 10 metres, becomes 8398 after the factor, and the shift leaves 32 feet.
        if (in.altitudeSource == 0)
            value = Trunc(double(a.ownPosition.z.Raw()) * 3.2808399) >> 8;
        else
            value = Trunc(double(a.RadarAltitudeFeet()) * 256) >> 8;
        if (in.altitudeSource == 1) {
            // The R is steady up to 5000 feet, in the air, with roll and pitch within 60 degrees.
            // Otherwise it blinks.
            const bool steady = value <= 5000 && !in.onGround && std::fabs(a.roll) <= 1.047198f && std::fabs(a.pitch) <= 1.047198f;
            if (steady || radarShown_) f.Text("R", big_, b.right + 2, b.bottom - bh - 1);
        }
        char thousands[8], rest[8];
        AltitudeTexts(value, thousands, rest);
        if (*thousands) f.Text(thousands, big_, b.right - (int(std::strlen(thousands)) * bw + 3 * tw + 1), b.bottom - bh - 1);
        f.Text(rest, tiny_, b.right - 3 * tw - 1, b.bottom - th - 1);
        if (!in.declutter) f.s.primitives->Rectangle(f.s, b.left, b.top, b.right, b.bottom, f.ink);
    }
    // The autopilot coupling cue.
    {
        const int m = in.autopilotWord;
        // More than one bit may be set, so the order of the tests is the priority. Landing
        // steering gives the TCN cue when none of the earlier bits is set.
        const char* cue = m & 1 ? "CPL HDG" : m & 2 ? "CPL ASL" : m & (8 | 16) ? "CPL WPT" : (m & 32) || in.landingSteering ? "CPL TCN" : nullptr;
        if (cue) f.Text(cue, tiny_, w - 8 * tw, h - 3 * th - th - 1);
    }
    // Alpha.
    {
        const char alpha[2] = {char(224), 0};
        f.Text(alpha, tiny_, tw, cy);
        std::snprintf(text, sizeof text, "%.1f", std::clamp(in.alpha * kRadToDeg, -999.0f, 999.0f));
        f.Text(text, tiny_, 2 * tw + 1, cy);
    }
    // The contacts.
    const BufferRect targetClip{box_.left - x0_, box_.top - y0_, box_.right - x0_, box_.bottom - y0_};
    auto targetSymbol = [&](int x, int y) {
        if (a.GuidanceKind() == 10) {
            f.Circle(x, y, 4 * s);
            for (const auto& d : dotRing_) f.Pixel(x + d[0], y + d[1]);
        } else {
            f.Diamond(x, y, 2 * tw, 2 * th);
        }
        f.CText(a.targetAltitudeText, tiny_, x + tw + 4 * s, Trunc(y - 1.5 * s), targetClip);
    };
    for (size_t i = 0; i < in.contacts.size(); ++i) {
        int x = 0, y = 0;
        const bool out = ProjectToDisplay(in, in.contacts[i], x, y);
        // The target keeps a blinking dashed diamond on the box edge when out of view, while other
        // contacts out of view are left out.
        if (int(i) == in.targetContact) {
            if (!out) targetSymbol(x, y);
            else if (targetShown_) f.DashedDiamond(x, y, tw, th, dash_);
        } else if (!out) {
            f.Diamond(x, y, tw, th);
            // Height in thousands of feet: 6096 metres shows as 20.0.
            std::snprintf(text, sizeof text, "%3.1f", std::clamp(in.contacts[i].z.Float() * 3.28084f * 0.001f, -999.0f, 999.0f));
            f.Text(text, tiny_, x + tw, y - th);
        }
    }
    // The other players, a debugging aid.
    if (in.rusk) {
        for (const WOPosition& p : in.players) {
            int x = 0, y = 0;
            if (!ProjectToDisplay(in, p, x, y)) targetSymbol(x, y);
            else if (targetShown_) f.DashedDiamond(x, y, tw, th, dash_);
        }
    }
    // Gear down: the waterline and the angle-of-attack bracket.
    if (in.gearDown) {
        // The waterline sits at the height the marker takes at zero alpha, so the gap between the
        // two shows the angle of attack.
        const int Y = Trunc(cy - 3 * ppd_), k = Trunc(0.125 * u);
        const int pts[7][2] = {{cx - s - k, Y}, {cx - s, Y}, {Trunc(cx - s / 2.0), Y + th}, {cx, Y}, {Trunc(cx + s / 2.0), Y + th}, {cx + s, Y}, {cx + s + k, Y}};
        for (int i = 0; i < 6; ++i) f.Line(pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1]);
        const int A = aoaHalf_;
        // Offset of the bracket from the marker, at aoaHalf_ pixels for about one degree. It is
        // zero when sin(alpha) is 0.1409, near 8.1 degrees; a higher alpha moves the bracket down,
        // so the marker sits high in it.
        const int g = Trunc((std::sin(in.alpha) - 0.1409) * A / std::sin(kDegree));
        const int X = markerX_ - gap_ - s, Yc = markerY_ + g;
        f.CLine(X, Yc - A, X, Yc + A), f.CLine(X, Yc - A, X + s, Yc - A), f.CLine(X, Yc + A, X + s, Yc + A);
        f.CLine(X, Yc, X + Trunc(0.125 * u), Yc);
    }
    // The flight-path marker.
    if (markerWithin_ || markerShown_) {
        const int x = markerX_, y = markerY_, e = s + wing_;
        // The marker is drawn with unclipped lines, so it is left out unless its circle, wings and
        // fin fit on the display.
        if (e < x && x < w - e && e + wing_ < y && y < h - s) {
            f.Circle(x, y, s);
            f.Line(x - s, y, x - e, y), f.Line(x + s, y, x + e, y), f.Line(x, y - s, x, y - e - wing_);
        }
    }
    // Forgets the side of the target when mode 2 is left, so that a sign from an earlier pass
    // can't trigger a release on return.
    if (a.hudMode != 2) releaseSign_ = 0;
    // Mode symbology.
    const char* label = nullptr;
    const int sub = a.weaponSubcategory;
    auto impactCross = [&](bool gun) {
        label = "CCIP";
        int x = 0, y = 0;
        const bool out = ProjectToDisplay(in, a.impactPoint, x, y);
        // Drawn before the visibility test, so the line still points toward an impact point that
        // lies out of view.
        f.CLine(markerX_, markerY_, x, y);
        if (out) return;
        if (!gun) {
            f.CLine(x - 2 * s, y - 2 * s, x + 2 * s, y + 2 * s), f.CLine(x - 2 * s, y + 2 * s, x + 2 * s, y - 2 * s);
            f.Pixel(x, y);
            return;
        }
        f.Circle(x, y, 3 * s);
        f.Fill(x, y, 1);
        for (int i = 0; i < 8; ++i) {
            // The eight ticks start at the top and go clockwise. Scaling the diagonal ones by
            // 0.707 makes them run from 3 s to 4 s out like the straight ones, so they all begin
            // on the circle.
            const bool diagonal = i % 2;
            const int ex = i == 0 || i == 4 ? 0 : (i < 4 ? 1 : -1), ey = i == 2 || i == 6 ? 0 : (i < 2 || i > 6 ? -1 : 1);
            const double k3 = diagonal ? 0.70710678 * 3 * s : 3 * s, k4 = diagonal ? 0.70710678 * 4 * s : 4 * s;
            f.CLine(x + ex * Trunc(k3), y + ey * Trunc(k3), x + ex * Trunc(k4), y + ey * Trunc(k4));
        }
    };
    auto missile = [&] {
        label = "MIS";
        const int M = missileRadius_;
        f.Circle(cx, cy, M);
        const float F = a.WeaponAngle();
        // The circle is already drawn, so without a target or a seeker angle it stands alone.
        if (!a.currentTarget || F == 0.0f) return;
        float b = a.targetBearing;
        if (b > 180) b -= 360;
        const auto& m = a.currentTarget->position;
        const float dx = m.x.Float() - a.ownPosition.x.Float(), dy = m.y.Float() - a.ownPosition.y.Float(),
                    dz = m.z.Float() - a.ownPosition.z.Float();
        // Elevation of the line to the target less the aircraft's pitch, in degrees, to match the
        // bearing and the seeker angle.
        const float e = std::atan2(dz, std::sqrt(dx * dx + dy * dy)) * kRadToDeg - a.pitch * kRadToDeg;
        int X = 0, Y = 0;
        if (MissileMark(b, e, F, M, cx, cy, X, Y)) f.CFill(X, Y, dotRadius_);
    };
    if (a.hudMode == 0) {
        if (in.landingSteering) {
            label = "LAND";
            if (a.approachState == 3) {
                const int e = Trunc(0.25 * w), o = Trunc(0.1 * w);
                // Compresses the deviation so that small errors move the bar most and large ones
                // approach e without reaching it: with e = 100, a deviation of 1 gives 50 and 3
                // gives 75. The factors applied afterwards can exceed e, hence the clamps.
                auto m = [e](float v) { return Trunc(e * (v >= 0 ? 1 : -1) * (1 - 1 / (std::fabs(v) + 1))); };
                const int gy = std::clamp(Trunc(1.2 * m(a.glideSlopeDeviation)), -e, e);
                const int gx = std::clamp(Trunc(1.025 * m(a.lineUpDeviation)), -e, e);
                f.Line(cx - o, cy + gy, cx + o, cy + gy);
                f.Line(cx + gx, cy - o, cx + gx, cy + o);
            }
        } else {
            label = "NAV";
            if (!in.gearDown && in.haveLeg) {
                float toWaypoint = in.waypointBearing, leg = in.legBearing;
                // Brings the two bearings within half a turn before subtracting. A waypoint at 0.1
                // with a leg at 6.2 becomes 6.383, so the difference is 0.183 and not -6.1.
                if (toWaypoint < leg - 3.14159265f) toWaypoint += 6.2831853f;
                if (leg < toWaypoint - 3.14159265f) leg += 6.2831853f;
                float d = toWaypoint - leg;
                // Errors under 1.5 degrees show no cue. Larger ones are limited to 8 degrees, and
                // 7.1619556 scales that limit to one, so the pointer reaches the outer of the two
                // dots at full error.
                if (std::fabs(d) >= 0.02618f) {
                    d = std::clamp(d, -0.13962699f, 0.13962699f);
                    const int q = Trunc(s / 2.0), pp = Trunc(u / 2.0), side = d < 0 ? -1 : 1;
                    f.Fill(markerX_ + side * pp, markerY_ - s, q), f.Fill(markerX_ + side * 2 * pp, markerY_ - s, q);
                    const int X = Trunc(markerX_ + 2 * pp * d * 7.1619556);
                    f.Line(X, markerY_ - s, X, markerY_ + 2 * s);
                    f.Line(X, markerY_ - s, X + q, markerY_ - s + q), f.Line(X, markerY_ - s, X - q, markerY_ - s + q);
                }
            }
        }
    } else if (a.hudMode == 1 && in.weaponMode == 1) {
        if (sub == 4) impactCross(true);
        else if (sub == 1 || a.StoreIsGroundMissile()) impactCross(false);
        else if (a.StoreIsAirMissile()) missile();
    } else if (a.hudMode == 1) {
        if (sub == 4) {
            label = "LCOS";
            // No sight without a gun round that leaves the barrel.
            if (in.gunLaunchSpeed > 0.0f) {
                // Seconds the round needs for 2250 feet, the same distance as the 685.8 metres
                // used for the aim point below. At 1000 metres per second this is about 0.69.
                const float q = 2250.0f / (in.gunLaunchSpeed * 3.28084f);
                Mat3x3 turn = in.cameraOrientation;
                // The turn made during the round's flight, with its sign reversed so that the
                // sight lags behind the nose. Pitch is applied to the forward axis first and yaw
                // to the result.
                const float pa = -(in.pitchRate * q), ya = -(in.yawRate * q);
                const auto& m = turn.m;
                Vectort<float> fwd{m[0][0], m[0][1], m[0][2]};
                const Vectort<float> right{m[1][0], m[1][1], m[1][2]}, down{m[2][0], m[2][1], m[2][2]};
                fwd = {fwd.x * std::cos(pa) - down.x * std::sin(pa), fwd.y * std::cos(pa) - down.y * std::sin(pa),
                       fwd.z * std::cos(pa) - down.z * std::sin(pa)};
                fwd = {fwd.x * std::cos(ya) + right.x * std::sin(ya), fwd.y * std::cos(ya) + right.y * std::sin(ya),
                       fwd.z * std::cos(ya) + right.z * std::sin(ya)};
                const WOPosition aim{Fint(a.ownPosition.x.Float() + in.gunStation.x + fwd.x * 685.8f),
                                     Fint(a.ownPosition.y.Float() + in.gunStation.y + fwd.y * 685.8f),
                                     Fint(a.ownPosition.z.Float() + in.gunStation.z + fwd.z * 685.8f)};
                int x = 0, y = 0;
                if (!ProjectToDisplay(in, aim, x, y)) {
                    // Averaging with the previous position halves the remaining distance each
                    // frame, which steadies the sight. While the aim point is out of view the old
                    // position is kept.
                    sightX_ = (x + sightX_) / 2, sightY_ = (y + sightY_) / 2;
                    const int R = 3 * s, ra = Trunc(0.7 * R), rb = Trunc(0.6 * R);
                    const int X = sightX_, Y = sightY_;
                    f.Circle(X, Y, R);
                    f.Line(X + ra, Y, X + ra + rb, Y), f.Line(X - ra, Y, X - ra - rb, Y);
                    f.Line(X, Y + ra, X, Y + ra + rb), f.Line(X, Y - ra, X, Y - ra - rb);
                    f.Circle(X, Y, 1);
                }
            }
        } else if (a.StoreIsAirMissile()) {
            missile();
        }
    } else if (a.hudMode == 2) {
        if (!a.currentTarget) {
            const WOPosition predicted{Fint::FromRaw(a.predictedX), Fint::FromRaw(a.predictedY), Fint::FromRaw(a.predictedHeight)};
            int x = 0, y = 0;
            const bool out = ProjectToDisplay(in, predicted, x, y);
            f.CLine(markerX_, markerY_, x, y);
            if (!out) f.CFill(x, y, 1), f.DashedDiamond(x, y, tw, th, dash_);
        } else {
            // A new target restarts the sign test, since a change of sign between two different
            // targets would not mean that the aim had passed over either.
            if (g_HUDReleaseTarget != a.currentTarget->object) g_HUDReleaseTarget = a.currentTarget->object, releaseSign_ = 0;
            int X = 0, Y = 0;
            const bool out = ProjectToDisplay(in, a.currentTarget->position, X, Y);
            const float c = ladderC_, n = ladderN_;
            // The steering line passes through the target along the ladder's vertical, so it tilts
            // with the bank.
            f.CLine(Trunc(X - h * n), Trunc(Y + h * c), Trunc(X + h * n), Trunc(Y - h * c));
            if (!out) f.CFill(X, Y, 1), f.Diamond(X, Y, tw, th);
            // The miss along the level heading.
            const float fx = a.headingCosine, fy = -a.headingSine;
            // How far the impact point lies beyond the target along the heading: negative while
            // the weapon would fall short, positive when it would overshoot. An error to the side
            // doesn't count.
            const float m = (a.impactPoint.x.Float() - a.currentTarget->position.x.Float()) * fx +
                            (a.impactPoint.y.Float() - a.currentTarget->position.y.Float()) * fy;
            const float z = std::clamp(m * 0.0002f, -1.0f, 1.0f);
            // Projects the marker onto the steering line. Fx and Fy are the foot of the
            // perpendicular, the reference from which the release bar is set off.
            const float along = float(X - markerX_) * n - float(Y - markerY_) * c;
            const int Fx = Trunc(X - along * n), Fy = Trunc(along * c + Y);
            // The bar closes on the reference as the miss shrinks and meets it at zero. A miss of
            // -2500 gives z = -0.5 and, wings level, a quarter of the display height below it;
            // from 5000 on the distance stays at half the height.
            const int qx = Trunc(h / 2.0f * z * n + Fx), qy = Trunc(Fy - h / 2.0f * z * c);
            const int16_t sign = m >= 0 ? 1 : -1;
            // The first frame on a target just records the side. A later change of sign means that
            // the impact point has crossed the target, and it releases if the target is well
            // inside the box. Clearing the sign afterwards makes the next frame record afresh, so
            // one crossing gives one release. This runs as part of drawing, so nothing is released
            // while the display is off.
            if (releaseSign_ == 0) {
                releaseSign_ = sign;
            } else if (releaseSign_ != sign) {
                const bool inside = X >= box_.left - x0_ + 5 && X <= box_.right - x0_ - 5 && Y >= box_.top - y0_ + 5;
                // An installed hook takes the place of the player's weapon control; the two are
                // not both called.
                if (inside && g_HUDRelease)
                    g_HUDRelease();
                else if (inside && g_PlayerControl)
                    g_PlayerControl->WeaponFire(1);
                releaseSign_ = 0;
            }
            const int e = 3 * s;
            f.CLine(Trunc(qx + e * c), Trunc(qy + e * n), Trunc(qx - e * c), Trunc(qy - e * n));
        }
        if (in.weaponMode == 1) label = "AUTO-R";
    }
    if (label) f.Text(label, tiny_, 2 * tw, h - 3 * th);
    // With a panel key set, Render gets this far through the helmet display, so the cue relates
    // the turned head to the nose.
    if (in.panelKey != 0) {
        float share = 0.5f;
        int dx = 0, dy = 0;
        if (NoseCue(in.viewElevation, in.viewAzimuth, share, dx, dy)) {
            const int ax = Trunc(share * w), ay = Trunc(0.2 * h);
            f.Line(ax, ay, ax + dx, ay + dy);
            f.Fill(ax, ay, s);
        }
    }
}

// The caller receives a heap object to delete. The smallest rectangle isn't needed, because the
// buffer is sized for the largest and Layout adapts the symbols.
extern "C" Instrument* CreateHUD(PitRenderer* pit, const CockpitRect& smallest, const CockpitRect& largest) {
    (void)smallest;
    return new HUD(pit, largest);
}
