/*
 * Draws radar scopes on which contacts appear as blips, azimuth across and range or closing speed
 * upward. Update copies own-ship data and scan settings, Activate turns the display's size into
 * scope geometry, and Draw calls the drawing steps in order. The core is Sweep: it moves the
 * antenna, drops the blips the beam has just crossed and paints fresh ones from the contact list,
 * so outside instant mode a blip keeps its old place until the beam returns. VsPage and BsPage
 * reuse this cycle with scales of their own. DesignateTarget picks from the same blip list.
 */
#include "cockpit/mfdradar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cockpit/avionics.h"
#include "cockpit/mfdatt.h"
#include "cockpit/mfdbase.h"
#include "control/playerctl.h"
#include "outside/graphics/font.h"
#include "outside/graphics/primitives.h"
#include "outside/settings/settings.h"
#include "shell/gameclock.h"
#include "shell/orient.h"
#include "world/objman.h"
#include "world/wobject.h"

namespace {

constexpr float kRadarDegrees = 57.29577951f;
constexpr float kMarkerLimit = 0.1396263401595464f;  // 8 degrees
constexpr int kScopeInk = 5, kContactInk = 6;

Vectort<float> VelocityOf(const WorldObject& object) {
    Mat3x3 m;
    object.GetOrientation(m);
    const Vectort<float> forward = m.Row(0);
    return {forward.x * object.Speed(), forward.y * object.Speed(), forward.z * object.Speed()};
}

// The contacts of the player's last radar scan.
void RadarScanContacts(std::vector<ScopeContact>& out) {
    out.clear();
    if (!g_PlayerControl) return;
    for (int i = 0; i < g_PlayerControl->ContactCount(); ++i)
        if (WorldObject* o = g_PlayerControl->Contact(i)) out.push_back({o, o->Position(), VelocityOf(*o)});
}

// Without a controller all three stay 0, which Sweep discards through its forward < 1 test.
void WorldBody(const WOPosition& at, float& forward, float& right, float& down) {
    forward = right = down = 0.0f;
    if (!g_PlayerControl) return;
    Vectort<Fint> local;
    g_PlayerControl->Frame().WorldToLocal(local, at);
    forward = local.x.Float(), right = local.y.Float(), down = local.z.Float();
}

}  // namespace

// Starting from the present time keeps the first antenna step from covering the game time already
// gone.
RwsPage::RwsPage() { lastSweep = GameClock::GameSeconds(); }

bool RwsPage::InstantMode() const {
    if (g_PlayerControl && g_PlayerControl->SwitchOn(PlayerControl::kDatalinkPicture)) return true;
    if (mfd::g_radarMode) return mfd::g_radarMode() == 0;
    const MissionSettings* settings = PlayerMissionSettings();
    return settings && settings->RadarMode() == 0;
}

void RwsPage::Activate(MFDDisplay* d) {
    MFDPage::Activate(d);
    if (!d) return;
    const Font* font = LabelFont();
    const Font* second = Colors()->font2 ? Colors()->font2 : font;
    const float fh = font ? font->charHeight : 0, gw = second ? second->charWidth : 0, gh = second ? second->charHeight : 0;
    const float W = d->width, H = d->height;
    // The scope is inset to leave room around it: 4 percent of the width and one character of the
    // second font at each side, two rows of the first font and one of the second above and below.
    left = mfd::Trunc(float(d->left) + gw + 0.04f * W + 1.0f);
    right = mfd::Trunc(float(d->right) - 0.04f * W - gw - 1.0f);
    top = mfd::Trunc(float(d->top) + gh + 2.0f * fh + 1.0f);
    bottom = mfd::Trunc(float(d->bottom) - 2.0f * fh - gh - 1.0f);
    scopeWidth = right - left, scopeHeight = bottom - top;
    // The display's full height stands for 35 degrees, so 350 pixels give 10 pixels a degree; the
    // flight-path marker and the horizon both use this.
    pixelsPerDegree = H / 35.0f;
    markerRadius = int16_t(mfd::Trunc(0.025f * W));
    const float L = 0.28f * W;
    horizonLength = int16_t(mfd::Trunc(L));
    wingLength = int16_t(mfd::Trunc(L * 0.125f));
    horizonGap = int16_t(mfd::Trunc(L * 0.4f));
    tickLength = int16_t(mfd::Trunc(L * 0.2f));
    cursorX = mfd::Trunc(float(left) + 0.1f * float(scopeWidth));
    cursorY = mfd::Trunc(float(top) + 0.1f * float(scopeHeight));
    caretWidth = int16_t(mfd::Trunc(0.048f * float(scopeWidth)));
    caretHalfHeight = int16_t(mfd::Trunc(0.028f * float(scopeHeight)));
    blipHalfHeight = int16_t(mfd::Trunc(0.014f * float(scopeHeight)));
    cursorHalfWidth = int16_t(mfd::Trunc(0.03f * float(scopeWidth)));
}

void RwsPage::Update(InstrumentPlacement& placement, bool) {
    MFDDisplay* d = mfd::PlacementDisplay(placement, display);
    if (d && (d != display || scopeWidth == 0)) Activate(d);
    const Avionics* a = g_Avionics;
    const PlayerControl* player = g_PlayerControl;
    if (a) {
        ownX = a->ownPosition.x.Float(), ownY = a->ownPosition.y.Float(), ownZ = a->ownPosition.z.Float();
        if (a->radarRangeMetres > 0.0f) rangeMetresRadar = a->radarRangeMetres;
        heading = mfd::Trunc(a->heading);
        speedKnots = mfd::Trunc(float(int(a->OwnSpeed())) * 1.944f);
        // The raw position is read as 1/256 metre, so the shift by 8 leaves whole feet: 1000 m is
        // raw 256000 and gives 3280.
        altitudeFeet = int(float(a->ownPosition.z.Raw()) * 3.28084f) >> 8;
    }
    if (player) pageRange = player->RadarRange();
    // Falls back on the page range, at 1852 m to the nautical mile, when the avionics gives none:
    // 40 becomes 74080 m. pageRange must be refreshed before this.
    if (a && a->radarRangeMetres <= 0.0f) rangeMetresRadar = float(pageRange) * 1852.0f;
    inverseRangeRadar = rangeMetresRadar > 0.0f ? 1.0f / rangeMetresRadar : 0.0f;
    // Must come before the next lines, which divide by the new width and bring the bar and angle
    // back inside a scan that may have shrunk.
    ReadScan();
    inverseWidth = 1.0f / float(azimuthWidth);
    if (currentBar >= bars) currentBar = 0;
    if (passAngle >= float(azimuthWidth)) passAngle = 0.0f;
}

void RwsPage::ReadScan() {
    if (const PlayerControl* player = g_PlayerControl) {
        elevationSlew = player->RadarElevation();
        bars = std::max(1, player->RadarBars());
        azimuthWidth = std::max(1, player->RadarAzimuth());
    }
}

void RwsPage::RangeLegend(char (&text)[32]) const { std::snprintf(text, sizeof text, "%3.0f", double(pageRange)); }

bool RwsPage::BlipShare(const RadarBlip& b, float& share) const {
    share = b.range * inverseRangeRadar;
    return true;
}

void RwsPage::Draw(const DrawingSurface& s, InstrumentPlacement& placement, bool, const MFDMouseState& mouse) {
    MFDDisplay* d = mfd::PlacementDisplay(placement, display);
    if (!d || !s.primitives) return;
    if (d != display || scopeWidth == 0) Activate(d);
    // The flight-path marker's place.
    const KvFlightModel* model = g_PlayerFlightModel;
    auto held = [](float angle) { return std::clamp(angle, -kMarkerLimit, kMarkerLimit); };
    const float alpha = model ? held(model->Alpha()) : 0.0f, beta = model ? held(model->Beta()) : 0.0f;
    markerY = mfd::Trunc(float(display->centreY) + alpha * kRadarDegrees * pixelsPerDegree);
    markerX = mfd::Trunc(float(display->centreX) + beta * kRadarDegrees * pixelsPerDegree);
    if (mfd::g_markerCentred && mfd::g_markerCentred()) markerX = display->centreX, markerY = display->centreY;
    DrawFrame(s);
    DrawLegends(s);
    DrawMarker(s);
    DrawHorizon(s);
    BeforeSweep();
    Sweep(s);
    DrawCursor(s);
    const int own = placement.parameter.get() ? *placement.parameter.get() : 0;
    // Handled after the drawing, so the moved cursor shows in the next frame although the target
    // is designated at once.
    if (mouse.leftClick && mouse.display == own) {
        cursorX = mouse.x - placement.rect.left, cursorY = mouse.y - placement.rect.top;
        DesignateTarget();
    }
}

// Tells whether the antenna, moving from angle p0 on bar b0 to p1 on bar b1, crossed elevation e
// and azimuth z. Bars are 3.3 degrees high and counted from the top: with 4 bars, an e of 5 falls
// on bar 0 and -5 on bar 3.
bool RwsPage::PaintTest(float e, float z, int b0, float p0, int b1, float p1) const {
    const int k = int(float(bars) / 2.0f - e / 3.3f);
    if (k < 0 || k > bars) return false;
    const float half = float(azimuthWidth) / 2.0f;
    // Even bars run left to right and odd bars back, so the distance along them is mirrored: with
    // a width of 60, a z of -20 is 10 along bar 0 but 50 along bar 1.
    auto along = [&](int bar) { return bar % 2 == 0 ? z + half : half - z; };
    if (b1 == b0) {
        const float q = along(b1);
        return k == b1 && ((p0 <= q && q < p1) || (p1 < q && q <= p0));
    }
    // The end bar is covered up to p1, the starting bar from p0 on, and the bars between in full.
    // When the scan has wrapped from bar 3 to bar 1 of 4, bar 0 counts as covered because it is
    // below b1.
    if (k == b1) return along(b1) < p1;
    if (k == b0) return along(b0) >= p0;
    return b0 < b1 ? (b0 < k && k < b1) : (k > b0 || k < b1);
}

// Azimuth 0 is the middle: with a width of 60, 15 degrees lies three quarters of the way across.
// BlipShare's answer is ignored, so a blip that Sweep leaves undrawn has a point too.
void RwsPage::BlipPoint(const RadarBlip& b, int& x, int& y) const {
    float share = 0.0f;
    BlipShare(b, share);
    x = mfd::Trunc(float(left) + (b.azimuth * inverseWidth + 0.5f) * float(scopeWidth));
    y = mfd::Trunc(float(bottom) - share * float(scopeHeight));
}

// Returns where the beam was and where it is now. With a width of 60, an angle of 50 and half a
// second gone, 50 + 30 = 80 holds one full pass: the bar moves on by one and the angle becomes 20.
// A clock that runs backwards counts as no time.
RwsPage::AntennaStep RwsPage::AdvanceAntenna() {
    const float now = GameClock::GameSeconds();
    const float dt = std::max(0.0f, now - lastSweep);
    lastSweep = now;
    AntennaStep step{currentBar, passAngle, 0, 0.0f};
    const float a = passAngle + 60.0f * dt;  // 60 degrees a second
    const int n = int(a * inverseWidth);
    currentBar = (currentBar + n) % bars;
    passAngle = a - float(n) * float(azimuthWidth);
    step.b1 = currentBar;
    step.p1 = passAngle;
    return step;
}

void RwsPage::Sweep(const DrawingSurface& s) {
    const PlayerControl* player = g_PlayerControl;
    const bool emitting = player && player->SwitchOn(PlayerControl::kRadarEmitting);
    const bool picture = player && player->SwitchOn(PlayerControl::kDatalinkPicture);
    if (!emitting && !picture) return;
    const bool instant = InstantMode();
    const auto [b0, p0, b1, p1] = AdvanceAntenna();
    const float share = passAngle * inverseWidth * float(scopeWidth);
    // Odd bars are drawn from the right to match the mirrored direction in PaintTest.
    const int sweepX = mfd::Trunc(currentBar % 2 == 0 ? float(left) + share : float(right) - share);
    if (emitting) s.primitives->Line(s, sweepX, top, sweepX, bottom, Ink(kScopeInk));

    const float limit = 3.3f * float(bars), half = float(azimuthWidth) / 2.0f;
    if (instant) {
        blips.Clear();
    } else {
        // Runs backwards so that removing an entry does not shift those still to be visited. Blips
        // the beam has just crossed go too; the contact loop adds them again at their present
        // place if they are still detected.
        for (int i = blips.LastIndex(); i >= 0; --i) {
            const RadarBlip& b = blips[i];
            // hadObject separates a blip whose object has gone from one that had none to begin
            // with.
            const bool gone = b.hadObject && !b.object.Get();
            const bool outOfRange = RangeLimited() && (b.range < 0.0f || b.range > rangeMetresRadar);
            if (gone || b.elevation < -limit || b.elevation > limit || outOfRange ||
                b.azimuth < -half || b.azimuth > half || PaintTest(b.elevation, b.azimuth, b0, p0, b1, p1))
                blips.RemoveRange(i, i);
        }
    }
    (mfd::g_radarContacts ? mfd::g_radarContacts : RadarScanContacts)(contacts_);
    const WorldObject* self = g_ObjectManager ? g_ObjectManager->PlayerAircraft() : nullptr;
    const WOPosition own = g_Avionics ? g_Avionics->ownPosition : WOPosition();
    const int32_t square = g_Avionics ? int32_t(g_Avionics->radarRangeMetres) : int32_t(rangeMetresRadar);
    for (const ScopeContact& c : contacts_) {
        if (c.object && c.object == self) continue;
        if (!own.WithinSquare(c.position, square)) continue;
        float forward, rightward, down;
        (mfd::g_radarBody ? mfd::g_radarBody : WorldBody)(c.position, forward, rightward, down);
        // Drops what lies behind or abeam, which also keeps both angles within 90 degrees of the
        // nose.
        if (forward < 1.0f) continue;
        const float range = std::sqrt(forward * forward + rightward * rightward);
        if (RangeLimited() && range > rangeMetresRadar) continue;
        // Down is positive in the body frame, hence the minus sign. The angle is measured from the
        // antenna's set elevation: a contact 10000 m ahead and 1000 m higher is at 5.7 degrees, or
        // 0.7 with the elevation set to 5.
        const float elevation = std::atan2(-down, forward) * kRadarDegrees - float(elevationSlew);
        const float azimuth = std::atan2(rightward, forward) * kRadarDegrees;
        if (elevation > limit || (!instant && elevation < -limit)) continue;
        if (azimuth < -half || azimuth > half) continue;
        if (!instant && !PaintTest(elevation, azimuth, b0, p0, b1, p1)) continue;
        RadarBlip blip;
        blip.range = range, blip.elevation = elevation, blip.azimuth = azimuth;
        blip.object.Set(c.object);
        blip.hadObject = c.object != nullptr;
        if (blip.hadObject && !blip.object.Get()) continue;
        // Lets the page refuse a contact and fill in blip data of its own, as VsPage does with
        // closing.
        if (!Accept(blip, c)) continue;
        blips.Append(blip);
    }
    const float w = 0.025f * float(display->width);
    const int h = blipHalfHeight, ink = Ink(kContactInk);
    for (int i = blips.LastIndex(); i >= 0; --i) {
        const RadarBlip& b = blips[i];
        float share = 0.0f;
        if (!BlipShare(b, share)) continue;
        BlipDrawn(b);
        const float x = float(left) + (b.azimuth * inverseWidth + 0.5f) * float(scopeWidth);
        const float y = float(bottom) - share * float(scopeHeight);
        // x2 is measured from the clamped x1, so a blip at the left edge keeps its full width
        // while one at the right is cut by the frame. On a display 200 wide, an x of left + 2
        // gives a box from left to left + 10.
        const int x1 = mfd::Trunc(std::max(float(left), x - w));
        const int x2 = std::min(right, mfd::Trunc(float(x1) + 2.0f * w));
        const int y1 = mfd::Trunc(std::max(float(top), y - float(h)));
        const int y2 = std::min(bottom, y1 + 2 * h);
        s.primitives->FilledBox(s, x1, y1, x2, y2, ink);
    }
}

void RwsPage::DrawFrame(const DrawingSurface& s) {
    const int ink = Ink(kScopeInk);
    const float W = display->width, H = display->height;
    const int cx = display->centreX, cy = display->centreY;
    s.primitives->Rectangle(s, left, top, right, bottom, ink);
    for (int a = 0; a <= 6; ++a) {
        const int y = mfd::Trunc(float(cy) - 0.25f * H + float(a) * H * 0.08333f);
        const bool long_ = a == 0 || a == 3 || a == 6;
        if (long_) {
            s.primitives->Line(s, mfd::Trunc(float(left) - 0.02f * W), y, mfd::Trunc(float(left) + 0.1f * W), y, ink);
            s.primitives->Line(s, mfd::Trunc(float(right) + 0.02f * W), y, mfd::Trunc(float(right) - 0.1f * W), y, ink);
        } else {
            s.primitives->Line(s, left, y, mfd::Trunc(float(left) + 0.06f * W), y, ink);
            s.primitives->Line(s, right, y, mfd::Trunc(float(right) - 0.06f * W), y, ink);
        }
    }
    const int tipX = mfd::Trunc(float(left) + 0.16f * float(scopeWidth));
    // 0.0285714 is 1/35, so 35 degrees of elevation move the caret a quarter of the height, level
    // with the top or bottom tick.
    const int tipY = mfd::Trunc(float(cy) - float(elevationSlew) * 0.0285714f * H * 0.25f);
    s.primitives->Line(s, tipX, tipY, tipX + caretWidth, tipY - caretHalfHeight, ink);
    s.primitives->Line(s, tipX, tipY, tipX + caretWidth, tipY + caretHalfHeight, ink);
    for (int i = 0; i <= 4; ++i) {
        const int x = mfd::Trunc(float(cx) - 0.48f * float(scopeWidth) + float(i) * 0.24f * float(scopeWidth));
        const int length = mfd::Trunc((i == 2 ? 0.1f : 0.06f) * H);
        s.primitives->Line(s, x, top, x, top + length, ink);
        s.primitives->Line(s, x, bottom, x, bottom - length, ink);
    }
}

void RwsPage::DrawLegends(const DrawingSurface& s) {
    const Font* font = LabelFont();
    const Font* second = Colors()->font2 ? Colors()->font2 : font;
    if (!font) return;
    const int ink = Ink(kScopeInk), fw = font->charWidth, fh = font->charHeight, gh = second->charHeight;
    const float sw = float(scopeWidth);
    char text[32];
    auto put = [&](int x, int y, const char* t) { s.primitives->Text(s, t, font, x, y, ink); };
    const int y = mfd::Trunc(float(display->top + gh + 2) + 0.5f * float(fh));
    put(left, y, title);
    std::snprintf(text, sizeof text, "%1.1dB", bars);
    put(mfd::Trunc(float(left) + 0.18f * sw), y, text);
    const int n = std::snprintf(text, sizeof text, "%3.3d", heading);
    const int hx = mfd::Trunc(float(left) + 0.4f * sw);
    put(hx, y, text);
    s.primitives->Circle(s, hx + n * fw, y + 1, 1, ink);
    if (g_Avionics) {
        char name[20] = {};
        // The zeroed array is one longer than the largest copy, so the name is terminated even
        // when its first 19 characters hold no zero.
        std::memcpy(name, g_Avionics->weaponDisplayName, strnlen(g_Avionics->weaponDisplayName, sizeof name - 1));
        put(mfd::Trunc(float(left) + 0.6f * sw), y, name);
    }
    RangeLegend(text);
    put(right - int(std::strlen(text)) * fw, y, text);
    const int yb = mfd::Trunc(float(display->bottom - gh - 1) - 1.5f * float(fh));
    std::snprintf(text, sizeof text, "%3d", speedKnots);
    put(left, yb, text);
    std::snprintf(text, sizeof text, "%2.2d", SpanLegend());
    put(mfd::Trunc(float(left) + 0.225f * sw), yb, text);
    std::snprintf(text, sizeof text, "%5d", altitudeFeet);
    put(mfd::Trunc(float(left) + 0.65f * sw), yb, text);
    put(right - fw, yb, "0");
}

void RwsPage::DrawMarker(const DrawingSurface& s) {
    const int r = markerRadius, g = wingLength, x = markerX, y = markerY, ink = Ink(kScopeInk);
    const int W = display->width, H = display->height;
    // The marker is drawn whole or not at all. It needs more room above its centre than below, as
    // it has a fin on top and none underneath.
    if (!(r + g < x && x < W - (r + g) && r + 2 * g < y && y < H - r)) return;
    s.primitives->Circle(s, x, y, r, ink);
    s.primitives->Line(s, x - r, y, x - r - g, y, ink);
    s.primitives->Line(s, x + r, y, x + r + g, y, ink);
    s.primitives->Line(s, x, y - r, x, y - r - g, ink);
}

void RwsPage::DrawHorizon(const DrawingSurface& s) {
    const float p = (g_Avionics ? g_Avionics->pitch : 0.0f) * kRadarDegrees;
    const float b = g_Avionics ? g_Avionics->roll : 0.0f;
    const float c = std::cos(b), sn = -std::sin(b);
    // Pitching up makes d negative and lowers the line: 5 degrees at 10 pixels a degree moves it
    // down about 50 pixels with the wings level. In a bank the shift is turned by the roll.
    const int d = mfd::Trunc(-(pixelsPerDegree * p));
    const int X = display->centreX + mfd::Trunc(float(d) * sn), Y = display->centreY - mfd::Trunc(float(d) * c);
    const BufferRect clip{left, top, right, bottom};
    const int ink = Ink(kScopeInk);
    const float gap = horizonGap, L = horizonLength, T = tickLength;
    for (int side : {1, -1}) {
        const int x0 = X + side * mfd::Trunc(c * gap), y0 = Y + side * mfd::Trunc(sn * gap);
        const int x1 = X + side * mfd::Trunc(c * L), y1 = Y + side * mfd::Trunc(sn * L);
        s.primitives->ClippedLine(s, x0, y0, x1, y1, ink, clip);
        s.primitives->ClippedLine(s, x1, y1, x1 - mfd::Trunc(T * sn), y1 + mfd::Trunc(T * c), ink, clip);
    }
}

void RwsPage::DrawCursor(const DrawingSurface& s) {
    const int k = cursorHalfWidth, ink = Ink(kContactInk);
    s.primitives->Line(s, cursorX - k, cursorY + k, cursorX - k, cursorY - k, ink);
    s.primitives->Line(s, cursorX + k, cursorY + k, cursorX + k, cursorY - k, ink);
    s.primitives->Pixel(s, cursorX, cursorY, ink);
}

void RwsPage::MoveCursor(int direction) {
    switch (direction) {
    case 1: cursorY = std::max(top, cursorY - 2); break;
    case 2: cursorX = std::min(right, cursorX + 2); break;
    case 3: cursorY = std::min(bottom, cursorY + 2); break;
    case 4: cursorX = std::max(left, cursorX - 2); break;
    default: break;
    }
}

int RwsPage::NearestBlip() const {
    int best = -1;
    // This is a squared pixel distance, so blips about 316 pixels or more away are ignored. The
    // strict test leaves a tie with the higher index, since the loop runs downward.
    float bound = 100000.0f;
    for (int i = blips.LastIndex(); i >= 0; --i) {
        int x, y;
        BlipPoint(blips[i], x, y);
        const float dx = float(x - cursorX), dy = float(y - cursorY), d2 = dx * dx + dy * dy;
        if (d2 < bound) bound = d2, best = i;
    }
    return best;
}

void RwsPage::DesignateTarget() {
    const int best = NearestBlip();
    if (best < 0) return;
    // A blip whose object has gone designates nothing.
    WorldObject* object = blips[best].object.Get();
    if (!object || !g_PlayerControl) return;
    g_PlayerControl->SetCurrentTarget(object);
    g_PlayerControl->ShowRadarTrackPage();
}

namespace {

Vectort<float> OwnVelocity() {
    if (mfd::g_ownVelocity) return mfd::g_ownVelocity();
    const WorldObject* self = g_ObjectManager ? g_ObjectManager->PlayerAircraft() : nullptr;
    return self ? VelocityOf(*self) : Vectort<float>{};
}

}  // namespace

VsPage::VsPage() { title = "VS"; }

void VsPage::Update(InstrumentPlacement& placement, bool blink) {
    const int range = pageRange;
    // The base replaces pageRange with the controller's range and may derive rangeMetresRadar from
    // it, so the old value is put back afterwards and not kept out of the call.
    RwsPage::Update(placement, blink);
    pageRange = range;  // the velocity page keeps its scale, not the range
}

void VsPage::Zoom(int direction) { scale = direction != 0 ? 2400.0f : 800.0f; }

void VsPage::RangeLegend(char (&text)[32]) const { std::snprintf(text, sizeof text, "%4.0f", double(scale)); }

// Above full scale a blip is hidden but stays in the list, so the wider scale can show it at once.
// 300 m/s is 583 knots: 0.73 of the way up at 800, 0.24 at 2400.
bool VsPage::BlipShare(const RadarBlip& b, float& share) const {
    share = b.closing * 1.944f / scale;
    return share <= 1.0f;
}

bool VsPage::Accept(RadarBlip& blip, const ScopeContact& c) {
    const WOPosition own = g_Avionics ? g_Avionics->ownPosition : WOPosition();
    const Vectort<float> sight = {c.position.x.Float() - own.x.Float(), c.position.y.Float() - own.y.Float(),
                                  c.position.z.Float() - own.z.Float()};
    const float length = std::sqrt(sight.x * sight.x + sight.y * sight.y + sight.z * sight.z);
    if (length <= 0.0f) return false;
    const Vectort<float> v = OwnVelocity();
    const float rx = v.x - c.velocity.x, ry = v.y - c.velocity.y, rz = v.z - c.velocity.z;
    // Own velocity minus the contact's, projected on the line of sight, is positive when closing.
    // Head-on at 250 m/s each gives 500 m/s, or 972 knots; following at equal speed gives 0, which
    // is still accepted. Opening contacts and those above 2400 knots are refused.
    blip.closing = (rx * sight.x + ry * sight.y + rz * sight.z) / length;
    const float knots = blip.closing * 1.944f;
    return knots >= 0.0f && knots <= 2400.0f;
}

BsPage::BsPage() {
    title = "BS";
    // inverseWidth has to stay the reciprocal of azimuthWidth, here 1/20.
    bars = 2, azimuthWidth = 20, inverseWidth = 0.05f;
}

// Up to 30 miles this picks the smallest scale that puts the distance in nearest below three
// quarters of it: 10000 m is 5.4 miles, gives 10, and plots just over half way up. The scale must
// be set after the base Update, which writes the same range fields, and the reciprocal last.
void BsPage::Update(InstrumentPlacement& placement, bool blink) {
    RwsPage::Update(placement, blink);
    const float nm = nearest * 0.00054f;
    pageRange = nm < 3.75f ? 5 : nm < 7.5f ? 10 : nm < 15.0f ? 20 : nm < 30.0f ? 40 : 80;
    rangeMetresRadar = float(pageRange) * 1852.0f;
    inverseRangeRadar = 1.0f / rangeMetresRadar;
}
