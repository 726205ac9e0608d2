/*
 * Draws an attitude page: a ball with filled ground, a pitch ladder, airspeed and altitude boxes,
 * vertical speed, a turn indicator and, in one approach state, two needles. Activate derives the
 * pixel sizes from the display, and Update repeats it each frame so that a changed display is
 * followed. Draw first has ComputeLadder turn the avionics' pitch and roll into the angle, sine,
 * cosine and first rung that the ball and ladder share. Missing avionics or flight model read as
 * zero, giving a level picture.
 */
#include "cockpit/mfdatt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cockpit/mfdbase.h"
#include "control/playerctl.h"
#include "outside/graphics/font.h"
#include "outside/graphics/primitives.h"
#include "render/rendpit.h"

namespace {

constexpr float kAttDegrees = 57.29577951f;
constexpr int kAttGround = 2, kAttInk = 5;


}  // namespace

namespace mfd {

// The placement's data word is taken as the address of an MFDDisplay without a check, so nothing
// else may be stored there; 0 means the placement names no display.
MFDDisplay* PlacementDisplay(const InstrumentPlacement& placement, MFDDisplay* fallback) {
    if (placement.instrumentData == 0) return fallback;
    return reinterpret_cast<MFDDisplay*>(uintptr_t(placement.instrumentData));
}

void AltitudeBox::Read(int& value, char& letter) {
    const Avionics* a = g_Avionics;
    const PlayerControl* player = g_PlayerControl;
    // The raw height carries 8 fractional bits, dropped after the change to feet: raw 25600 is 100
    // metres, 83989 after scaling, and 328 after the shift.
    const int barometric = a ? int(float(a->ownPosition.z.Raw()) * 3.28084f) >> 8 : 0;
    letter = 0;
    value = barometric;
    if (!player || player->AltimeterMode() != 1 || !a) return;
    const int radar = a->RadarAltitudeFeet();
    // The limits are 5000 feet and 60 degrees (1.047198 radians) of roll or pitch either way.
    const bool invalid = radar > 5000 || std::fabs(a->roll) > 1.047198f || std::fabs(a->pitch) > 1.047198f;
    value = radar;
    if (invalid) {
        if (timer.Tick()) blink = !blink;
        if (blink) letter = 'B';
    } else if (player->OnGround()) {
        if (timer.Tick()) blink = !blink;
        value = barometric;
        if (blink) letter = 'R';
    } else {
        // Leaves the blink lit, so that a later flashing phase starts from a visible letter.
        blink = true;
        letter = 'R';
    }
}

int AirspeedKnots(float feetPerSecond) {
    // 0.5925 turns feet per second into knots: 500 gives 296. The floor of 48 comes last, so a
    // standing aircraft reads 48 and not 0.
    return std::max(48, std::clamp(mfd::Trunc(feetPerSecond * 0.5925f), 0, 999));
}

void DrawAirspeedBox(const DrawingSurface& s, const MFDDisplay& r, const Font* font, int ink) {
    if (!font || !s.primitives) return;
    const float cw = font->charWidth, ch = font->charHeight;
    const int knots = AirspeedKnots(g_Avionics ? g_Avionics->calibratedAirspeed : 0.0f);
    const int x = mfd::Trunc(float(r.left) + 0.16f * float(r.width)), y = mfd::Trunc(float(r.top) + 2.1f * ch);
    // Four characters wide for three digits that start half a character in, which leaves an equal
    // margin on both sides.
    s.primitives->Rectangle(s, x, y, x + 4 * int(cw), mfd::Trunc(float(y) + 1.6f * ch), ink);
    char text[16];
    std::snprintf(text, sizeof text, "%3d", knots);
    s.primitives->Text(s, text, font, mfd::Trunc(float(x) + 0.5f * cw), mfd::Trunc(float(y) + 0.5f * ch), ink);
}

void DrawAltitudeBox(const DrawingSurface& s, const MFDDisplay& r, const Font* font, int ink, AltitudeBox& box) {
    if (!font || !s.primitives) return;
    const float cw = font->charWidth, ch = font->charHeight;
    int value = 0;
    char letter = 0;
    box.Read(value, letter);
    // Keeps the number to the five digits the box has room for; heights below zero read 0.
    value = std::clamp(value, 0, 99999);
    const int x = mfd::Trunc(float(r.left) + 0.65f * float(r.width)), y = mfd::Trunc(float(r.top) + 2.1f * ch);
    s.primitives->Rectangle(s, x, y, x + 6 * int(cw), mfd::Trunc(float(y) + 1.6f * ch), ink);
    char text[16];
    std::snprintf(text, sizeof text, "%5d", value);
    s.primitives->Text(s, text, font, mfd::Trunc(float(x) + 0.5f * cw), mfd::Trunc(float(y) + 0.5f * ch), ink);
    if (letter) {
        const char mark[2] = {letter, 0};
        // The letter goes half a character beyond the box's right edge, which is six characters
        // from x.
        s.primitives->Text(s, mark, font, mfd::Trunc(float(x) + 6.0f * cw + 0.5f * cw), mfd::Trunc(float(y) + 0.5f * ch), ink);
    }
}

}  // namespace mfd

AttitudePage::AttitudePage() {
    // Bank marks in degrees; DrawBall mirrors them to both sides and draws those at 0 and 90
    // separately.
    const float angles[4] = {10.0f, 20.0f, 30.0f, 60.0f};
    for (int i = 0; i < 4; ++i) sines_[i] = std::sin(angles[i] / kAttDegrees), cosines_[i] = std::cos(angles[i] / kAttDegrees);
}

void AttitudePage::Activate(MFDDisplay* d) {
    MFDPage::Activate(d);
    if (!d) return;
    const int w = d->width, h = d->height;
    clip_ = {d->left, d->top, d->right, d->bottom};
    const int radius = std::max(0, mfd::Trunc(0.3f * float(h)));
    ballX = d->centreX;
    ballY = mfd::Trunc(float(d->top) + 0.44f * float(h));
    // Whole pixels, so the scale moves in steps: a height of 240 gives 6, and a height under 35
    // gives 0, which collapses the ladder onto the ball's centre.
    pixelsPerDegree = h / 35;
    rung = mfd::Trunc(0.05f * float(w));
    tick = mfd::Trunc(float(rung) * 0.8f);
    stub = mfd::Trunc(float(rung) * 0.1f);
    longHalf = mfd::Trunc(0.4f * float(w));
    span = w / 40;
    // Update activates every frame: the table is rebuilt only for a new size.
    if (radius != ballRadius || halfWidth_.size() != size_t(radius) + 1) {
        ballRadius = radius;
        halfWidth_.assign(size_t(radius) + 1, 0);
        // Half the chord of the circle i rows from its centre; one entry more than the radius,
        // because DrawBall's first row looks up index R.
        for (int i = 0; i <= radius; ++i) halfWidth_[size_t(i)] = int16_t(std::sqrt(double(radius * radius - i * i)));
    }
}

void AttitudePage::Update(InstrumentPlacement& placement, bool) {
    Activate(mfd::PlacementDisplay(placement, display));
}

void AttitudePage::Draw(const DrawingSurface& s, InstrumentPlacement& placement, bool, const MFDMouseState&) {
    display = mfd::PlacementDisplay(placement, display);
    if (!display || !s.primitives) return;
    // Covers a Draw that comes before the first Update, when there is no chord table for DrawBall
    // to index.
    if (halfWidth_.empty()) Activate(display);
    ComputeLadder();
    // Drawn first, so the ball's ground and the later lines paint over the needles. The test also
    // ensures that DrawApproachNeedles, which does not check, has avionics to read.
    if (g_Avionics && g_Avionics->approachState == 3) DrawApproachNeedles(s);
    DrawBall(s);
    DrawPitchLadder(s);
    mfd::DrawAirspeedBox(s, *display, LabelFont(), Ink(kAttInk));
    mfd::DrawAltitudeBox(s, *display, LabelFont(), Ink(kAttInk), altitude_);
    DrawAircraftSymbol(s);
    DrawVerticalSpeed(s);
    DrawTurnIndicator(s);
}

void AttitudePage::ComputeLadder() {
    const float roll = g_Avionics ? g_Avionics->roll : 0.0f;
    theta_ = (g_Avionics ? g_Avionics->pitch : 0.0f) * kAttDegrees;
    cosRoll_ = std::cos(roll);
    // Negated because screen y grows downwards; DrawBall turns the sign back for its own
    // inequality.
    sinRoll_ = -std::sin(roll);
    // Finds the lowest rung, a multiple of 5, near 13.5 degrees below the pitch. The remainder of
    // a negative number is negative, so both branches round upwards: pitch 0 gives -13 and then
    // -10, pitch 20 gives 6 and then 10.
    int m = mfd::Trunc(theta_ - 13.5f);
    if (m <= 0)
        m -= m % 5;
    else if (m % 5 != 0)
        m = (m / 5 + 1) * 5;
    firstRung_ = std::clamp(m, -90, 90);
}

void AttitudePage::DrawBall(const DrawingSurface& s) {
    const int R = ballRadius, ground = Ink(kAttGround), ink = Ink(kAttInk);
    // The horizon's distance from the ball's centre in pixels, positive downwards when the nose is
    // up: 5 degrees at 6 pixels a degree put it 30 rows below.
    const int b = mfd::Trunc(float(pixelsPerDegree) * theta_);
    const float sn = -sinRoll_, cs = cosRoll_;
    // True when the horizon misses the circle or barely touches it. The ball is then all ground
    // with the nose down, and left unfilled with the nose up.
    if (4.0f * (float(R) * float(R) - float(b) * float(b)) <= 0.01f) {
        if (b < 0) s.primitives->FilledCircle(s, ballX, ballY, R, ground);
    } else {
        // Ground where x sin r + y cos r >= b (y down), judged at pixel
        // centres so that level and inverted flight split on the same row.
        const bool level = std::fabs(sn) < 1e-6f;
        // A level horizon takes or leaves whole rows, which also avoids dividing by a sine near
        // zero.
        for (int i = -R; i < R; ++i) {
            const int hw = halfWidth_[size_t(std::abs(i))];
            int from = -hw, to = hw;
            const float yc = float(i) + 0.5f;
            if (level) {
                if (yc * cs < float(b)) continue;
            } else {
                // x + 0.5 >= (b - yc cos r) / sin r, the inequality turning for sin r < 0.
                const float edge = (float(b) - yc * cs) / sn - 0.5f;
                if (sn > 0.0f)
                    from = std::max(from, int(std::ceil(std::fmax(edge, -1e6f))));
                else
                    to = std::min(to, int(std::floor(std::fmin(edge, 1e6f))));
            }
            // The horizon leaves no ground within this row's chord.
            if (from > to) continue;
            s.primitives->FilledBox(s, ballX + from, ballY + i, ballX + to, ballY + i, ground);
        }
    }
    s.primitives->Circle(s, ballX, ballY, R, ink);
    const int S = tick;
    // A tick from the rim outwards; the cosine is added to y, so the bank marks sit around the
    // lower half of the ball.
    auto radial = [&](float sa, float ca) {
        const int x0 = ballX + mfd::Trunc(float(R) * sa), y0 = ballY + mfd::Trunc(float(R) * ca);
        s.primitives->Line(s, x0, y0, x0 + mfd::Trunc(float(S) * sa), y0 + mfd::Trunc(float(S) * ca), ink);
    };
    radial(0.0f, 1.0f);
    for (int k = 0; k < 4; ++k) radial(sines_[k], cosines_[k]), radial(-sines_[k], cosines_[k]);
    s.primitives->Line(s, ballX + R, ballY, ballX + R + S, ballY, ink);
    s.primitives->Line(s, ballX - R, ballY, ballX - R - S, ballY, ink);
}

void AttitudePage::DrawPitchLadder(const DrawingSurface& s) {
    const int ink = Ink(kAttInk);
    const Font* font = LabelFont();
    const int P = pixelsPerDegree;
    const int rx = mfd::Trunc(float(rung) * cosRoll_), ry = mfd::Trunc(float(rung) * sinRoll_);
    const int lx = mfd::Trunc(float(longHalf) * cosRoll_), ly = mfd::Trunc(float(longHalf) * sinRoll_);
    int n = firstRung_;
    // Pixels from the ball's centre to the rung along the rolled vertical, negative for rungs
    // below the pitch.
    int k = mfd::Trunc((float(n) - theta_) * float(P));
    bool passed = false;
    rungCount = 0;
    // At most one rung a 5 degrees of the ladder's 27 degrees, and more
    // never: P of 0 would otherwise never end the loop.
    for (int guard = 0; float(k) <= 13.5f * float(P) && guard < 40; ++guard) {
        // Moves the rung along the aircraft's rolled vertical, while rx and ry above tilt the rung
        // itself by the same roll.
        const int x = ballX + mfd::Trunc(sinRoll_ * float(k)), y = ballY - mfd::Trunc(cosRoll_ * float(k));
        rungValues[rungCount++] = n;
        if (n != 0) {
            s.primitives->ClippedLine(s, x + rx, y + ry, x - rx, y - ry, ink, clip_);
            // Only multiples of 10 get a label, without a sign; the horizon has none.
            if (font && std::abs(n) % 10 == 0 && display) {
                const int cw = font->charWidth, ch = font->charHeight;
                if (cw < x && x < display->width - cw && ch < y && y < display->height - ch) {
                    char text[12];
                    std::snprintf(text, sizeof text, "%d", std::abs(n));
                    s.primitives->Text(s, text, font, x - cw, y, ink);
                }
            }
        } else {
            s.primitives->ClippedLine(s, x - lx, y - ly, x + lx, y + ly, ink, clip_);
        }
        // Past the zenith the angles count down again while k keeps growing: at pitch 88 the rungs
        // read 75, 80, 85, 90, 85, 80.
        if (passed && n > 0)
            n -= 5;
        else
            n += 5;
        if (std::abs(n) >= 90) passed = true;
        k += 5 * P;
    }
}

void AttitudePage::DrawAircraftSymbol(const DrawingSurface& s) {
    const Font* font = LabelFont();
    const int ch = font ? font->charHeight : 0, ink = Ink(kAttInk);
    const int sp = span, t = stub, half = mfd::Trunc(0.5f * float(sp)), y = ballY;
    const int xs[7] = {ballX - sp - t, ballX - sp, ballX - half, ballX, ballX + half, ballX + sp, ballX + sp + t};
    // The two points a character height lower make a W with flat ends. It ignores roll and pitch,
    // since the aircraft stays fixed and the ball moves; without a font it flattens to a line.
    const int ys[7] = {y, y, y + ch, y, y + ch, y, y};
    for (int i = 0; i < 6; ++i) s.primitives->Line(s, xs[i], ys[i], xs[i + 1], ys[i + 1], ink);
}

void AttitudePage::DrawVerticalSpeed(const DrawingSurface& s) {
    const Font* font = LabelFont();
    if (!font) return;
    const float speed = g_PlayerFlightModel ? g_PlayerFlightModel->VerticalSpeed() : 0.0f;
    // Truncated before the multiplication, so the reading moves in steps of 60: a speed of 25.9
    // shows 1500. The clamp keeps the text to six characters, minus sign included.
    const int fpm = std::clamp(mfd::Trunc(speed) * 60, -99999, 99999);
    char text[16];
    std::snprintf(text, sizeof text, "%6d", fpm);
    const float cw = font->charWidth, ch = font->charHeight;
    s.primitives->Text(s, text, font, mfd::Trunc(float(display->left) + 0.7f * float(display->width) - 0.5f * cw),
                       mfd::Trunc(float(display->top) + 0.5f * ch), Ink(kAttInk));
}

void AttitudePage::DrawTurnIndicator(const DrawingSurface& s) {
    const float L = float(display->left), T = float(display->top), W = float(display->width), H = float(display->height);
    const int w = mfd::Trunc(0.08f * W), h = mfd::Trunc(0.03f * H), ink = Ink(kAttInk);
    const int top = mfd::Trunc(T + 0.83f * H);
    for (float k : {0.34f, 0.46f, 0.58f}) {
        const int left = mfd::Trunc(L + k * W);
        s.primitives->Rectangle(s, left, top, left + w, top + h, ink);
    }
    const float yaw = g_PlayerFlightModel ? g_PlayerFlightModel->YawRate() : 0.0f;
    // The yaw rate in degrees a minute, held to 180 (3 degrees a second) either way.
    const float rate = std::clamp(yaw * kAttDegrees * 60.0f, -180.0f, 180.0f);
    // At the limit the shift is 180 * 0.00066666 = 0.12 of the width, which puts the moving box
    // exactly under an outer fixed one, at 0.34 or 0.58; at zero it is under the middle one.
    const int left = mfd::Trunc((rate * 0.00066666f + 0.46f) * W + L), moving = mfd::Trunc(T + 0.91f * H);
    s.primitives->Rectangle(s, left, moving, left + w, moving + h, ink);
}

void AttitudePage::DrawApproachNeedles(const DrawingSurface& s) {
    const float A = float(longHalf);
    auto deflection = [A](float delta, float k) {
        const float sign = delta < 0.0f ? -1.0f : 1.0f;
        // Compresses the deviation so that small errors move the needle most and large ones
        // approach A without reaching it: 1 gives half of A, 3 gives three quarters.
        const int16_t first = int16_t(mfd::Trunc(sign * A * (1.0f - 1.0f / (1.0f + std::fabs(delta)))));
        const int16_t v = int16_t(mfd::Trunc(float(first) * k));
        // The gain k can carry the result past A, hence the clamp: with A = 100 and k = 1.2, a
        // deviation of 1 gives 60, while 9 would give more than 100 and is held there.
        return std::clamp(int(v), -int(A), int(A));
    };
    const int a = mfd::Trunc(A * 0.4f), ink = Ink(kAttInk);
    const int glide = deflection(g_Avionics->glideSlopeDeviation, 1.2f);
    const int lineUp = deflection(g_Avionics->lineUpDeviation, 1.05f);
    // A positive glide slope deviation moves the level needle down, and a positive line-up
    // deviation moves the upright one to the right.
    s.primitives->Line(s, ballX - a, ballY + glide, ballX + a, ballY + glide, ink);
    s.primitives->Line(s, ballX + lineUp, ballY + a, ballX + lineUp, ballY - a, ink);
}
