/*
 * Gives display pages a shared heading-up picture: points and contact leaders are turned by the
 * heading sine and cosine of g_Avionics, then drawn through the surface's primitives in colours
 * looked up by index. Colours and font come from the page's display, or from the published table
 * when it has none. The origin, scopeRadius and inverseRange must be set before WorldToDisplay is
 * called, since they fix where a point lands. Drawing is skipped without an error when the
 * primitives or the data it needs are absent.
 */
#include "cockpit/mfdpage.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "cockpit/avionics.h"
#include "cockpit/mfdbase.h"
#include "control/playerctl.h"
#include "outside/graphics/font.h"
#include "outside/graphics/primitives.h"
#include "render/rendpit.h"
#include "world/objman.h"
#include "world/wobject.h"

namespace {

int PlayerSide() {
    const WorldObject* player = g_ObjectManager ? g_ObjectManager->PlayerAircraft() : nullptr;
    return player ? player->Side() : 0;
}

}  // namespace

const MFDColorTable* MFDPage::Colors() const {
    return display && display->colors ? display->colors : &mfd::PublishedColors();
}

const Font* MFDPage::LabelFont() const { return Colors()->font; }

int MFDPage::Ink(int entry) const { return (*Colors())[entry]; }

// The range is copied from the controller first, so the page agrees with it even when nothing
// changes. The limits are exact tests for 5 and 80, so the steps rely on values such as 10, 20 and
// 40.
void MFDPage::Zoom(int direction) {
    if (!g_PlayerControl) return;
    int r = g_PlayerControl->RadarRange();
    range = float(r);
    const int before = r;
    if (direction == 0) {
        if (r != 5) r /= 2;
    } else if (r != 80) {
        r *= 2;
    }
    if (r == before) return;
    range = float(r);
    g_PlayerControl->SetRadarRange(r);
}

// With heading 0 (sine 0, cosine 1) world x runs up the screen and world y to the left. For a
// scope radius of 100 pixels and an inverse range of 1/148160, a point 74080 m along x lands 50
// pixels above the origin. The outputs are filled in even when the answer is false.
bool MFDPage::WorldToDisplay(float x, float y, float z, float margin, int& outX, int& outY, bool clip) {
    (void)z;
    const WOPosition own = g_Avionics ? g_Avionics->ownPosition : WOPosition();
    const float dx = x - own.x.Float(), dy = y - own.y.Float();
    lastOffset[0] = dx, lastOffset[1] = dy, lastOffset[2] = z - own.z.Float();
    const float k = scopeRadius * inverseRange;
    const float p = dx * k, q = dy * k;
    const float sn = g_Avionics ? g_Avionics->headingSine : 0.0f, cs = g_Avionics ? g_Avionics->headingCosine : 1.0f;
    const float fx = float(originX) - sn * p - cs * q;
    const float fy = float(originY) + sn * q - cs * p;
    // Clamped first because converting a float beyond int's range is undefined; the clip test uses
    // the unclamped values.
    outX = int(std::fmax(std::fmin(fx, 1e9f), -1e9f));
    outY = int(std::fmax(std::fmin(fy, 1e9f), -1e9f));
    if (!clip) return true;
    if (!display) return false;
    return float(display->left) - margin < fx && fx < float(display->right) + margin && float(display->top) - margin < fy &&
           fy < float(display->bottom) + margin;
}

void MFDPage::DrawOwnShip(const DrawingSurface& s) {
    const MFDColorTable* c = Colors();
    const CockpitImage* sprite = c->pit ? c->pit->GetSprite(0) : nullptr;
    if (!sprite || !sprite->pixels.get() || !s.primitives) return;
    s.primitives->Sprite(s, sprite->pixels.get(), sprite->width, sprite->height, originX - sprite->width / 2 + 1,
                         originY - sprite->height / 2);
}

// The first matching rule wins, so the order matters: own group outranks side, except for contacts
// that pass the plainGround test. With a playerSide of 0, as PlayerSide() gives without an
// aircraft, sides 1 and 2 both get 7.
int MFDPage::IdentityColour(const MFDContact& contact, int playerSide) {
    const WOFlags& f = contact.flags;
    if (f.Within(0x10, 0x10)) return 4;
    if ((f.CategoryBits() & ~0x10) == 0) return 1;
    const bool plainGround = f.Within(2, 0x10);
    if (!plainGround && contact.ownGroup) return 11;
    if (contact.side == 1 || contact.side == 2) return contact.side == playerSide ? 3 : 7;
    if (contact.side == 4 || contact.side == 7) return 10;
    return 8;
}

void MFDPage::DrawContact(const DrawingSurface& s, int x, int y, const MFDContact& contact, float playerAltitude,
                          bool tag) {
    if (!s.primitives) return;
    const int ink = Ink(IdentityColour(contact, PlayerSide()));
    s.primitives->Symbol(s, x, y, symbolSize, ink);
    bool leader = false;
    int x1 = x, y1 = y;
    if ((contact.flags.CategoryBits() & ~1) == 0) {
        const float length = std::sqrt(contact.vx * contact.vx + contact.vy * contact.vy);
        if (length > 0.0f) {
            // Metres per second become feet per second, then a share of the speed of sound; from
            // about 340 m/s the leader is one pixel longer. vz takes no part.
            const float mach = length * 3.28084f / 1116.2888f;
            const float pixels = float(symbolSize + (mach < 1.0f ? 4 : 5));
            const float p = contact.vx / length * pixels, q = contact.vy / length * pixels;
            const float sn = g_Avionics ? g_Avionics->headingSine : 0.0f, cs = g_Avionics ? g_Avionics->headingCosine : 1.0f;
            x1 = int(float(x) - sn * p - cs * q);
            y1 = int(float(y) + sn * q - cs * p);
            s.primitives->Line(s, x, y, x1, y1, ink);
            leader = true;
        }
    }
    const Font* font = LabelFont();
    if (!tag || !font || !display) return;
    // The altitude difference in whole thousands of feet, cut toward zero: 1000 m above shows 3,
    // and 200 m below shows 0 without a minus sign. The suffix tells climb (@), descent (~) or
    // level (-).
    const int v = int((contact.altitude - playerAltitude) * 3.28084f * 0.001f);
    char text[16];
    std::snprintf(text, sizeof text, contact.vz > 0.0f ? "%1d@" : contact.vz < 0.0f ? "%1d~" : "%1d-", v);
    // Counts the characters of the text, sign and suffix included: both "12@" and "-5@" give 3.
    int width = 0;
    if (v >= 0)
        width = v < 10 ? 2 : v < 100 ? 3 : v < 1000 ? 4 : 0;
    else
        width = v > -10 ? 3 : v > -100 ? 4 : v > -1000 ? 5 : 0;
    const float cw = font->charWidth, ch = font->charHeight;
    float tx, ty;
    if (leader) {
        ty = float(y) - 1.5f * ch - float(symbolSize);
        if (float(y1) < ty)
            tx = x1 <= x ? float(x1) + 0.75f * cw : float(x1) - float(width) * cw - 0.5f * cw;
        else
            tx = float(x) - float(width) * cw / 2.0f;
    } else {
        tx = float(x) - float(width) * cw / 2.0f;
        ty = float(y) - 1.5f * ch;
    }
    // Compared as unsigned 16-bit values: a negative position is never drawn.
    const auto ux = uint16_t(int(tx)), uy = uint16_t(int(ty));
    labelX = int16_t(int(tx)), labelY = int16_t(int(ty));
    // The right-hand test allows for width - 1 characters, so the last one must start before the
    // display's right edge.
    if (float(display->top) - ch < float(uy) && uy < display->bottom && float(display->left) - cw < float(ux) &&
        float(ux) < float(display->right) - float(width - 1) * cw)
        s.primitives->Text(s, text, font, ux, uy, Ink(12));
}

void MFDPage::DrawTargetData(const DrawingSurface& s, const MFDContact* target) {
    const Font* font = LabelFont();
    const Avionics* a = g_Avionics;
    if (!font || !a || !display || !s.primitives) return;
    // With no target the index is 13, the same as the background, so the text takes the colour of
    // the boxes behind it.
    colour = uint8_t(target ? IdentityColour(*target, PlayerSide()) : 13);
    const int ink = Ink(colour), back = Ink(13);
    const int cw = font->charWidth, ch = font->charHeight;
    const int x = display->left + 2, bottom = display->bottom;
    auto box = [&](int left, int top, int chars) {
        if (chars > 0) s.primitives->FilledBox(s, left, top, left + chars * cw - 1, top + ch - 1, back);
    };
    // Rows are placed up from the bottom edge, one character height plus one pixel apart.
    int y = bottom - 5 * ch - 6;
    box(x, y, int(std::strlen(a->targetName)));
    s.primitives->Text(s, a->targetName, font, x, y, ink);
    y = bottom - 4 * ch - 5;
    s.primitives->Text(s, a->targetAltitudeText, font, x, y, ink);
    y = bottom - 3 * ch - 4;
    box(x, y, 3);
    s.primitives->Text(s, a->targetBearingText, font, x, y, ink);
    box(x + 3 * cw, y, 5);
    s.primitives->Text(s, "/", font, x + 3 * cw, y, ink);
    s.primitives->Text(s, a->targetRangeText, font, x + 4 * cw, y, ink);
    labelX = int16_t(x), labelY = int16_t(y);
    if (target && (target->flags.CategoryBits() & ~1) == 0) {
        s.primitives->Text(s, a->targetSpeedText, font, x, bottom - 2 * ch - 3, ink);
        s.primitives->Text(s, a->closureText, font, x, bottom - ch - 2, ink);
    }
}

void MFDPage::DrawRangeOverlay(const DrawingSurface& s, bool clip) {
    if (!s.primitives) return;
    const Avionics* a = g_Avionics;
    if (a) range = a->radarRange;
    const int r = int(scopeRadius);
    int r2 = r / 2;
    // The inner ring stands for half the range, except at range 5: with a radius of 100 it shrinks
    // from 50 to 40, which is the place of 2 and not 2.5.
    if (range == 5.0f) r2 = int(0.8f * float(r2));
    const int ink = Ink(11), back = Ink(13);
    const BufferRect area = display ? BufferRect{display->left, display->top, display->right, display->bottom}
                                    : BufferRect{0, 0, s.width, s.height};
    for (int q : {r2, r}) {
        if (clip)
            s.primitives->ClippedCircle(s, originX, originY, q, ink, area);
        else
            s.primitives->Circle(s, originX, originY, q, ink);
    }
    const Font* font = LabelFont();
    if (!font || !a) return;
    const int cw = font->charWidth, ch = font->charHeight;
    auto label = [&](int q, int digits, const char* text) {
        // Half the radius across and 1.732 halves up is a point on the ring, 60 degrees above the
        // horizontal: (50, 86) for a q of 100. The filled box breaks the ring behind the text.
        const int ax = originX + q / 2, ay = originY - int(float(q / 2) * 1.732f);
        s.primitives->FilledBox(s, ax - (digits + 1) * cw / 2, ay - int(0.8f * float(ch)), ax + (digits + 1) * cw / 2,
                                ay + int(0.8f * float(ch)), back);
        const int tx = ax - digits * cw / 2, ty = ay - ch / 2;
        s.primitives->Text(s, text, font, tx, ty, ink);
        labelX = int16_t(tx), labelY = int16_t(ty);
    };
    label(r2, range > 10.0f ? 2 : 1, a->halfRangeText);
    label(r, range > 100.0f ? 3 : 2, a->radarRangeText);
}

bool MFDPage::WaypointPosition(int n, WOPosition& out) {
    if (!g_Avionics || n < 0 || n > 2) return false;
    out = g_Avionics->approachPoints[n];
    return true;
}
