/*
 * Draws the spin recovery page in one of two layouts, chosen by the flight model's spin warning.
 * Activate turns the label font's cell size into an arrow outline, and Draw mirrors that outline
 * to the side the stick should go. Draw calls Activate itself when the display changes or the
 * arrow is still empty.
 */
#include "cockpit/mfdspin.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "cockpit/mfdbase.h"
#include "control/playerctl.h"
#include "flight/flightmodel.h"
#include "outside/graphics/font.h"
#include "outside/graphics/primitives.h"

namespace {


}  // namespace

void SpinRecoveryPage::Activate(MFDDisplay* d) {
    MFDPage::Activate(d);
    const Font* font = LabelFont();
    const int cw = font ? font->charWidth : 0, ch = font ? font->charHeight : 0;
    // The corners run round an arrow pointing right, measured from its middle; with an 8 by 16
    // cell the tip is at (32, 0) and the head reaches 24 pixels up and down.
    const int points[7][2] = {{4 * cw, 0},  {cw, mfd::Trunc(1.5f * float(ch))}, {cw, ch}, {-4 * cw, ch}, {-4 * cw, -ch},
                              {cw, -ch}, {cw, mfd::Trunc(-1.5f * float(ch))}};
    std::memcpy(arrow, points, sizeof arrow);
}

void SpinRecoveryPage::Draw(const DrawingSurface& s, InstrumentPlacement& placement, bool, const MFDMouseState&) {
    MFDDisplay* d = mfd::PlacementDisplay(placement, display);
    const Font* font = LabelFont();
    if (!d || !font || !s.primitives) return;
    if (d != display || arrow[0][0] == 0) Activate(d);
    const int ink = Ink(5);
    mfd::DrawAirspeedBox(s, *display, font, ink);
    mfd::DrawAltitudeBox(s, *display, font, ink, altitude_);
    const float cw = font->charWidth, ch = font->charHeight, u = ch;
    const float cx = float(display->centreX), L = float(display->left), T = float(display->top),
                Rt = float(display->right), W = float(display->width);
    auto text = [&](float x, float y, const char* t) { s.primitives->Text(s, t, font, mfd::Trunc(x), mfd::Trunc(y), ink); };
    const KvFlightModel* model = g_PlayerFlightModel;
    const bool warning = model && model->SpinWarning();
    const float y = T + 6 * ch;
    // A missing model counts as no warning, and this return lets the code below use model without
    // a test.
    if (!warning) {
        text(cx - 6.5f * u, y, "SPIN RECOVERY");
        text(cx - 5 * u, y + 2 * ch, "SWITCH OFF");
        return;
    }
    text(cx - 4.5f * u, y, "SPIN MODE");
    const float direction = model->SpinDirection();
    const float stick = g_PlayerControl ? g_PlayerControl->PilotInput().Ail() : 0.0f;
    // More than half stick towards the arrow is needed: with direction 1, stick 0.6 shows the cue,
    // 0.5 or -0.6 does not.
    if ((direction > 0.0f && stick > 0.5f) || (direction < 0.0f && stick < -0.5f)) text(cx - 3.5f * u, y + 2 * ch, "ENGAGED");
    const float y0 = T + 12 * ch;
    const bool right = direction > 0.0f;
    const float anchor = right ? Rt - 0.25f * W : L + 0.25f * W;
    text(anchor - 2.5f * cw, y0, "STICK");
    const int ax = mfd::Trunc(anchor), ay = mfd::Trunc(y0 + 3.5f * ch);
    const int sign = right ? 1 : -1;
    for (int i = 0; i < 7; ++i) {
        // The index wraps, so the seventh line closes the outline at the tip.
        const int j = (i + 1) % 7;
        s.primitives->Line(s, ax + sign * arrow[i][0], ay + sign * arrow[i][1], ax + sign * arrow[j][0],
                           ay + sign * arrow[j][1], ink);
    }
    if (right)
        text(float(ax) - 2.5f * cw, float(ay) - 0.5f * ch, "RIGHT");
    else
        text(float(ax - 2 * int(cw)), float(ay) - 0.5f * ch, "LEFT");
    char aoa[32];
    // Alpha is in radians: 0.5 prints as 28.6.
    std::snprintf(aoa, sizeof aoa, "AOA: %2.1f", double(model->Alpha() * 57.29577951f));
    text(cx - 0.5f * float(std::strlen(aoa)) * cw, T + 20 * ch, aoa);
}
