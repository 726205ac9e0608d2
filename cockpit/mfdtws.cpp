/*
 * Draws a track-while-scan radar scope and lets the cursor designate one of its tracks. Update
 * clamps the scan centre and fits the displayed span around it; Sweep then moves the antenna,
 * drops stale or repainted tracks, files fresh contacts, draws the list and finally takes the next
 * scan centre from the current target. TrackPoint serves both Sweep and DesignateTarget, so the
 * cursor is matched against the same mapping that places the symbols. The hooks in namespace mfd,
 * when set, replace the controller as the source of contacts, body coordinates and own velocity.
 */
#include "cockpit/mfdtws.h"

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
#include "shell/gameclock.h"
#include "world/objman.h"
#include "world/wobject.h"
#include "world/wogroup.h"

namespace {

constexpr float kTwsDegrees = 57.29577951f;
constexpr float kTwsLimit = 70.0f;
constexpr int kTwsScopeInk = 5, kTwsContactInk = 6;

// The default contact source when no hook is set. Velocity is built from row 0 of the orientation
// times the speed, so an object is taken to move along its nose. Without a controller the list
// comes back empty, not stale.
void TwsScanContacts(std::vector<ScopeContact>& out) {
    out.clear();
    const PlayerControl* player = g_PlayerControl;
    if (!player) return;
    for (int i = 0; i < player->ContactCount(); ++i)
        if (WorldObject* o = player->Contact(i)) {
            Mat3x3 m;
            o->GetOrientation(m);
            const Vectort<float> f = m.Row(0);
            out.push_back({o, o->Position(), {f.x * o->Speed(), f.y * o->Speed(), f.z * o->Speed()}});
        }
}

// Without a controller the three results stay zero, and Sweep then rejects the contact because its
// forward distance is below 1 metre.
void TwsBody(const WOPosition& at, float& forward, float& right, float& down) {
    forward = right = down = 0.0f;
    if (!g_PlayerControl) return;
    Vectort<Fint> local;
    g_PlayerControl->Frame().WorldToLocal(local, at);
    forward = local.x.Float(), right = local.y.Float(), down = local.z.Float();
}

Vectort<float> TwsOwnVelocity() {
    if (mfd::g_ownVelocity) return mfd::g_ownVelocity();
    const WorldObject* self = g_ObjectManager ? g_ObjectManager->PlayerAircraft() : nullptr;
    if (!self) return {};
    Mat3x3 m;
    self->GetOrientation(m);
    const Vectort<float> f = m.Row(0);
    return {f.x * self->Speed(), f.y * self->Speed(), f.z * self->Speed()};
}

// The 1-based place of an object in the controller's target list, or 0.
int ListPlace(const WorldObject* object) {
    const PlayerControl* player = g_PlayerControl;
    if (!player || !object) return 0;
    for (int i = 0; i < player->TargetListCount(); ++i)
        if (player->TargetAt(i) == object) return i + 1;
    return 0;
}

}  // namespace

TwsPage::TwsPage() { title = "TWS"; }

void TwsPage::Activate(MFDDisplay* d) {
    RwsPage::Activate(d);
    if (!d) return;
    trackRadius = int16_t(mfd::Trunc(0.02f * float(scopeWidth)));
    leaderLength = int16_t(mfd::Trunc(0.054f * float(scopeWidth)));
}

void TwsPage::Update(InstrumentPlacement& placement, bool blink) {
    RwsPage::Update(placement, blink);
    const float half = float(azimuthWidth) / 2.0f;
    // Keeps both edges of the scan within 70 degrees of the nose: a 60 degree scan can be centred
    // no further out than 40.
    if (scanCentre > kTwsLimit - half) scanCentre = kTwsLimit - half;
    if (scanCentre <= -kTwsLimit + half) scanCentre = -kTwsLimit + half;
    const float w = std::fabs(scanCentre) + half;
    // The span is twice the outer limit of the band that holds w, so the whole scan fits on the
    // scope. A 60 degree scan centred at 0 gives w = 30 and a span of 60; centred at 20 it gives w
    // = 50 and a span of 140.
    displaySpan = w > 40.0f ? 140 : w > 30.0f ? 80 : w > 20.0f ? 60 : w > 10.0f ? 40 : 20;
    inverseSpan = 1.0f / float(displaySpan);
}

void TwsPage::TrackPoint(const TrackFile& t, int& x, int& y) const {
    // Azimuth 0 falls in the middle of the scope and range grows upward from the bottom. With a
    // span of 140, an azimuth of 35 lands at 0.25 + 0.5, three quarters of the way across.
    x = mfd::Trunc(float(left) + (t.azimuth * inverseSpan + 0.5f) * float(scopeWidth));
    y = mfd::Trunc(float(bottom) - t.range * inverseRangeRadar * float(scopeHeight));
}

void TwsPage::TrackLabel(const TrackFile& t, int& running, char (&text)[16]) const {
    const WorldObject* object = t.object.Get();
    int number = ListPlace(object);
    // Unlisted tracks are numbered on from the end of the target list: with two targets listed and
    // running at 1, the first becomes T3 and the next T4. The caller must keep one running counter
    // for the whole frame.
    if (number == 0) number = (g_PlayerControl ? g_PlayerControl->TargetListCount() : 0) + running++;
    WOID first, second;
    bool package = false;
    if (object && mfd::g_packageLeads && mfd::g_packageLeads(first, second))
        if (const WOGroup* g = object->Group()) package = g->Id() == first || g->Id() == second;
    std::snprintf(text, sizeof text, package ? "E%d" : "T%d", number);
}

void TwsPage::Sweep(const DrawingSurface& s) {
    PlayerControl* player = g_PlayerControl;
    const bool emitting = player && player->SwitchOn(PlayerControl::kRadarEmitting);
    const bool picture = player && player->SwitchOn(PlayerControl::kDatalinkPicture);
    // With neither source on, nothing is drawn and the antenna, the track list and the scan centre
    // stay as they were.
    if (!emitting && !picture) return;
    const bool instant = InstantMode();
    const auto [b0, p0, b1, p1] = AdvanceAntenna();
    const float span = float(displaySpan), sw = float(scopeWidth);
    // h is the margin in degrees between scope edge and scan edge when the scan is centred. Even
    // bars measure passAngle from the left and odd bars from the right. For span 140, width 60 and
    // centre 20, an even pass at angle 0 starts 60/140 across, which is azimuth -10, the scan's
    // left edge.
    const float h = float(mfd::Trunc((span - float(azimuthWidth)) * 0.5f));
    const int sweepX = mfd::Trunc(currentBar % 2 == 0 ? float(left) + (h + scanCentre + passAngle) / span * sw
                                                      : float(right) - (passAngle - scanCentre + h) / span * sw);
    if (emitting) s.primitives->Line(s, sweepX, top, sweepX, bottom, Ink(kTwsScopeInk));

    const float limit = 3.3f * float(bars), half = float(azimuthWidth) / 2.0f;
    // Instant mode rebuilds the list from the contacts each time. Otherwise tracks stay until
    // their object vanishes, they leave the scan volume or the beam crosses them again; dropping
    // the repainted ones here, before new contacts are appended, prevents duplicates.
    if (instant) {
        tracks.Clear();
    } else {
        // Runs backwards so that removing an entry does not shift the ones still to be visited.
        for (int i = tracks.LastIndex(); i >= 0; --i) {
            const TrackFile& t = tracks[i];
            // hadObject tells a track whose object has since disappeared from one that was filed
            // without an object.
            const bool gone = t.hadObject && !t.object.Get();
            if (gone || t.elevation < -limit || t.elevation > limit || t.range < 0.0f || t.range > rangeMetresRadar ||
                t.azimuth < scanCentre - half || t.azimuth > scanCentre + half ||
                PaintTest(t.elevation, t.azimuth - scanCentre, b0, p0, b1, p1))
                tracks.RemoveRange(i, i);
        }
    }
    (mfd::g_radarContacts ? mfd::g_radarContacts : TwsScanContacts)(contacts_);
    const WorldObject* self = g_ObjectManager ? g_ObjectManager->PlayerAircraft() : nullptr;
    const WorldObject* target = player ? player->CurrentTargetObject() : nullptr;
    const Avionics* av = g_Avionics;
    const WOPosition own = av ? av->ownPosition : WOPosition();
    const int32_t square = av ? int32_t(av->radarRangeMetres) : int32_t(rangeMetresRadar);
    const float S = av ? av->headingSine : 0.0f, C = av ? av->headingCosine : 1.0f;
    const Vectort<float> ownVelocity = TwsOwnVelocity();
    bool targetSeen = false;
    float targetAzimuth = 0.0f;
    for (const ScopeContact& c : contacts_) {
        if (c.object && c.object == self) continue;
        // A coarse test in world coordinates that comes before the conversion to body axes; the
        // exact range test follows below.
        if (!own.WithinSquare(c.position, square)) continue;
        float forward, rightward, down;
        (mfd::g_radarBody ? mfd::g_radarBody : TwsBody)(c.position, forward, rightward, down);
        if (forward < 1.0f) continue;
        const float range = std::sqrt(forward * forward + rightward * rightward);
        if (range > rangeMetresRadar) continue;
        // Elevation is kept relative to the antenna's slew, so it can be compared directly with
        // the bar limits. Down is negated to make up positive.
        const float elevation = std::atan2(-down, forward) * kTwsDegrees - float(elevationSlew);
        const float azimuth = std::atan2(rightward, forward) * kTwsDegrees;
        // The target is noted before the scan limits are applied, so the scan can follow it even
        // when it lies outside the present window. The slew is added back because the radar is
        // commanded with the full angle.
        if (c.object && c.object == target) {
            targetSeen = true;
            targetAzimuth = azimuth;
            targetElevation = elevation + float(elevationSlew);
        }
        if (elevation > limit || (!instant && elevation < -limit)) continue;
        if (azimuth < std::max(scanCentre - half, -kTwsLimit) || azimuth > std::min(scanCentre + half, kTwsLimit)) continue;
        if (!instant && !PaintTest(elevation, azimuth - scanCentre, b0, p0, b1, p1)) continue;
        TrackFile t;
        t.range = range, t.elevation = elevation, t.azimuth = azimuth;
        t.altitude = c.position.z.Float();
        const float vx = c.velocity.x, vy = c.velocity.y, vz = c.velocity.z;
        t.speed = std::sqrt(vx * vx + vy * vy + vz * vz);
        const float flat = std::sqrt(vx * vx + vy * vy);
        if (flat > 0.0f) {
            const float ux = vx / flat, uy = vy / flat;
            // Turns the flight direction into display axes with the own heading up and y growing
            // downward. With S = 0 and C = 1, a contact flying along +x gives (0, -1), straight
            // up. A contact without horizontal speed keeps (0, 0) and so shows no leader.
            t.headingX = -(S * ux + C * uy), t.headingY = S * uy - C * ux;
        }
        const float sx = c.position.x.Float() - own.x.Float(), sy = c.position.y.Float() - own.y.Float(),
                    sz = c.position.z.Float() - own.z.Float();
        const float length = std::sqrt(sx * sx + sy * sy + sz * sz);
        // The relative velocity projected on the line of sight, positive while the distance
        // shrinks: 300 m/s towards a contact that approaches at 200 gives 500. The length check
        // avoids a division by zero.
        if (length > 0.0f)
            t.closing = ((ownVelocity.x - vx) * sx + (ownVelocity.y - vy) * sy + (ownVelocity.z - vz) * sz) / length;
        t.object.Set(c.object);
        t.hadObject = c.object != nullptr;
        if (t.hadObject && !t.object.Get()) continue;
        tracks.Append(t);
    }

    const BufferRect clip{left, top, right + 1, bottom + 1};
    const int ink = Ink(kTwsContactInk), r = trackRadius, L = leaderLength;
    const Font* font = LabelFont();
    int running = 1;
    for (int i = tracks.LastIndex(); i >= 0; --i) {
        const TrackFile& t = tracks[i];
        int x, y;
        TrackPoint(t, x, y);
        s.primitives->ClippedCircle(s, x, y, r, ink, clip);
        // The leader starts on the circle's rim, one radius out along the heading, not at its
        // centre.
        const int p1x = x + mfd::Trunc(t.headingX * float(r)), p1y = y + mfd::Trunc(t.headingY * float(r));
        s.primitives->ClippedLine(s, p1x, p1y, p1x + mfd::Trunc(t.headingX * float(L)),
                                  p1y + mfd::Trunc(t.headingY * float(L)), ink, clip);
        s.primitives->ClippedLine(s, x - L, y + L, x + L, y + L, ink, clip);
        s.primitives->ClippedLine(s, x - L, y, x - L, y + L, ink, clip);
        s.primitives->ClippedLine(s, x + L, y, x + L, y + L, ink, clip);
        const WorldObject* object = t.object.Get();
        if (object && object == target) {
            DrawTarget(s, t, x, y);
            continue;
        }
        char text[16];
        TrackLabel(t, running, text);
        if (font) {
            const int fw = font->charWidth;
            s.primitives->ClippedText(s, text, font, x - int(std::strlen(text)) * fw / 2, y + 2 * L, ink, clip);
        }
    }

    if (player && target) {
        // The new centre applies from the next pass on, after Update has clamped it and refitted
        // the span. A target that was not seen this time sends the scan back to straight ahead,
        // while its last elevation is kept.
        player->SetRadarElevation(mfd::Trunc(targetElevation));
        scanCentre = targetSeen ? targetAzimuth : 0.0f;
    } else {
        targetElevation = 0.0f;
        scanCentre = 0.0f;
    }
}

void TwsPage::DrawTarget(const DrawingSurface& s, const TrackFile& t, int x, int y) {
    const Font* font = LabelFont();
    const Font* second = Colors()->font2 ? Colors()->font2 : font;
    const int ink = Ink(kTwsContactInk), scope = Ink(kTwsScopeInk), L = leaderLength;
    const BufferRect clip{left, top, right + 1, bottom + 1};
    const Avionics* av = g_Avionics;
    char text[32];
    if (font) {
        const int fw = font->charWidth;
        std::snprintf(text, sizeof text, "DT%d", ListPlace(t.object.Get()));
        s.primitives->Text(s, text, font, x - int(std::strlen(text)) * fw / 2, y + 2 * L, ink);
        // Metres per second become feet per second and then a Mach number at the sea-level speed
        // of sound: 340 m/s prints 1.0. The returned length n places the text so that it ends just
        // left of the symbol.
        const int n = std::snprintf(text, sizeof text, "%1.1f", double(t.speed * 3.28084f / 1116.2888f));
        s.primitives->Text(s, text, font, mfd::Trunc(float(x - L) - (float(n) + 0.4f) * float(fw)), y, ink);
        // Altitude in hundreds of feet: 5000 m is 16404 ft and prints 164.
        std::snprintf(text, sizeof text, "%d", mfd::Trunc(t.altitude * 3.28084f / 100.0f));
        s.primitives->Text(s, text, font, mfd::Trunc(float(x + L) + 0.7f * float(fw)), y, ink);
    }
    const float k = rangeMetresRadar > 0.0f ? float(scopeHeight) / rangeMetresRadar : 0.0f;
    // The range marks are held at the scope's top when they exceed the displayed range. Without
    // avionics data both distances are 0 and the marks lie on the bottom edge.
    const int yA = std::max(top, mfd::Trunc(float(bottom) - (av ? av->releaseLimit : 0.0f) * k));
    const int yB = std::max(top, mfd::Trunc(float(bottom) - (av ? av->weaponRange : 0.0f) * k));
    s.primitives->ClippedLine(s, x, std::min(y, yA), x, bottom, ink, clip);
    s.primitives->ClippedLine(s, x - L, yA, x + L, yA, ink, clip);
    s.primitives->ClippedLine(s, x - L, yB, x + L, yB, ink, clip);
    if (font && av && av->shootCue) {
        const float fh = float(font->charHeight), gh = second ? float(second->charHeight) : fh;
        const int sx = mfd::Trunc(float(left) + 0.48f * float(display->width) - 4.0f * fh);
        const int sy = mfd::Trunc(float(display->bottom) - gh - 1.0f - 1.5f * fh);
        s.primitives->ClippedText(s, "SHOOT", font, sx, sy, scope, clip);
    }
    // The caret sits lower for closing and higher for opening targets, reaching its end stop at
    // about 1200 m/s. At 500 m/s c is about 0.42, and the figure beside it, in knots, reads 972.
    const float c = std::clamp(t.closing * 0.0008333f, -1.0f, 1.0f);
    const int tipX = mfd::Trunc(float(right) - 0.16f * float(scopeWidth));
    const int tipY = mfd::Trunc(float(display->centreY) + 0.25f * float(display->height) * c);
    s.primitives->Line(s, tipX, tipY, tipX - caretWidth, tipY + caretHalfHeight, scope);
    s.primitives->Line(s, tipX, tipY, tipX - caretWidth, tipY - caretHalfHeight, scope);
    if (font) {
        std::snprintf(text, sizeof text, "%5d", mfd::Trunc(t.closing * 1.944f));
        s.primitives->Text(s, text, font, tipX - caretWidth - 5 * font->charWidth, tipY - caretHalfHeight, scope);
    }
}

void TwsPage::DesignateTarget() {
    int best = -1;
    // The bound is in squared pixels, so a track must lie within about 14 pixels of the cursor. It
    // shrinks with each hit, leaving the nearest; with none in reach the current target is left
    // alone.
    float bound = 200.0f;
    for (int i = tracks.LastIndex(); i >= 0; --i) {
        int x, y;
        TrackPoint(tracks[i], x, y);
        const float dx = float(x - cursorX), dy = float(y - cursorY), d2 = dx * dx + dy * dy;
        if (d2 < bound) bound = d2, best = i;
    }
    if (best < 0) return;
    WorldObject* object = tracks[best].object.Get();
    // As the search page: the radar designates whatever the store.
    if (object && g_PlayerControl) g_PlayerControl->SetCurrentTarget(object);
}
