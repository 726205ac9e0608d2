/*
 * Draws round dials with a needle, and a compass tape that slides with the heading. A dial's
 * Update stores the reading under the placement's kind, and its Blit lays out, paints and copies
 * in one go, since the dials share a buffer. The compass paints in Draw and merely copies in Blit.
 * For both, Layout must come before Render, as it sets the sizes and the centre that Render draws
 * with.
 */
#include "cockpit/dial.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cockpit/avionics.h"
#include "cockpit/flightball.h"
#include "cockpit/pitblit.h"
#include "control/playerctl.h"
#include "flight/flightmodel.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/primitives.h"
#include "render/rendman.h"

namespace {

// Casting a NaN or a value beyond int is undefined, so NaN becomes 0 and the rest is limited
// first. The fraction is dropped towards zero: -0.9 gives 0.
int DialTrunc(double v) {
    if (!(v == v)) return 0;
    return int(std::clamp(v, -1.0e9, 1.0e9));
}

// A buffer on the screen in the flight palette, index 0 see-through.
ShadowBuffer* DialBuffer(int width, int height, bool keyIsIndex) {
    auto* buffer = new ShadowBuffer(width, std::max(1, height), false, 0, 8);
    if (PrimaryBuffer* screen = Buffer::lastPrimary) buffer->SetTarget(screen);
    buffer->SetPalette(g_FlightPalette);
    buffer->SetXColor(0, keyIsIndex);
    return buffer;
}

// Cleared to an index; a 16-bit buffer to that index's colour in the
// screen's palette.
void DialClearTo(ShadowBuffer& buffer, int index) {
    if (buffer.BytesPerPixel() == 1) {
        buffer.Clear(uint32_t(index));
        return;
    }
    if (Buffer::lastPrimary) buffer.SetPalette(Buffer::lastPrimary->GetPalette());
    const Palette* palette = buffer.GetPalette();
    buffer.Clear(palette ? palette->ColorData(buffer.Format())[index & 255] : 0u);
}

// One entry for each ten degrees, filled at every thirty: entry 3 is 30 degrees, entry 9 is 90.
const char* const kCompassLabels[36] = {"N",  "", "", "3",  "", "", "6",  "", "", "E",  "", "",
                                        "12", "", "", "15", "", "", "S",  "", "", "21", "", "",
                                        "24", "", "", "W",  "", "", "30", "", "", "33", "", ""};

}  // namespace

namespace dial {

// The angle is in radians, clockwise from straight up, as Render draws it. The scales are uneven,
// made of straight pieces that meet at their ends; changing one slope or offset makes the needle
// jump at the joint unless its neighbour follows.
float NeedleAngle(int kind, int value) {
    switch (kind) {
        case kAirspeed: {
            // Readings stop at 0 and 900. A zero reading rests at 0.2, and 250 gives 3.5 + 0.64 *
            // 0.5 = 3.82.
            const float g = std::clamp(float(value) / 100.0f, 0.0f, 9.0f);
            if (g < 1.0f) return g + 0.2f;
            if (g < 1.5f) return 1.2f + 2.6f * (g - 1.0f);
            if (g < 2.0f) return 2.5f + 2.0f * (g - 1.5f);
            if (g < 3.0f) return 3.5f + 0.64f * (g - 2.0f);
            return 4.14f + 0.3566524f * (g - 3.0f);
        }
        case kAltitude:
            // One turn per thousand: 12500 leaves 500, which is half a turn, 3.14. The thousands
            // are shown as digits by Render.
            return float(value % 1000) * 0.01f * 0.6283185307179586f;
        case kVerticalSpeed: {
            // Zero points left, a climb turns the needle clockwise and a descent the other way. A
            // value of 50 gives 3.0, then 1.75, less a quarter turn 0.18. The scale ends at 6,
            // which a value of 100 reaches.
            const float v = float(value) * 0.06f, m = std::min(std::fabs(v), 6.0f);
            const float o = m < 1.0f ? 1.05f * m : m < 4.0f ? 1.05f + 0.3499965f * (m - 1.0f) : 2.1f + 0.48f * (m - 4.0f);
            return (value < 0 ? -o : o) - 1.5707963f;
        }
        case kRadarAltitude: {
            // Limited to 0-5000, with low heights spread widest: 700 gives 2.36 + 0.357 * 3 =
            // 3.43, and the last 4000 share a single radian.
            const float g = std::clamp(float(value) / 100.0f, 0.0f, 50.0f);
            if (g < 4.0f) return 0.59f * g;
            if (g < 10.0f) return 2.36f + 0.3566524f * (g - 4.0f);
            return 4.5f + 0.025f * (g - 10.0f);
        }
        default:
            return 0.0f;
    }
}

// The limit keeps the number to two digits; below zero it reads 0.
int Thousands(int feet) { return std::clamp(feet / 1000, 0, 99); }

}  // namespace dial

DialInstrument::DialInstrument(PitRenderer* owner, const CockpitRect& largest) : Instrument(owner) {
    // At least the placement's width, a power of two for the quad blit.
    buffer_ = DialBuffer(flightball::BufferWidth(largest.right - largest.left), largest.bottom - largest.top, true);
    needle_ = g_FlightPalette ? g_FlightPalette->MatchColor(0xa0a0a0, 1, 255) : 0;
    SetFont(owner ? owner->FindFont("big") : nullptr);
}

DialInstrument::~DialInstrument() { delete buffer_; }

void DialInstrument::SetFont(const Font* big) { big_ = big; }

void DialInstrument::Activate(InstrumentPlacement& placement) { Layout(placement.rect); }

// Repeated for each blit, since placements of different sizes share the buffer. The radius is the
// smaller half, so the needle fits both ways: 120 by 100 gives 50.
void DialInstrument::Layout(const CockpitRect& rect) {
    w_ = std::clamp(rect.right - rect.left, 0, buffer_->Width());
    h_ = std::clamp(rect.bottom - rect.top, 0, buffer_->Height());
    cx_ = w_ / 2, cy_ = h_ / 2;
    r_ = float(std::min(cx_, cy_));
    buffer_->SetSrcRect(0, 0, w_, h_);
    buffer_->SetPos(rect.left, rect.top);
}

void DialInstrument::Clear(InstrumentPlacement&) { DialClearTo(*buffer_, 0); }

void DialInstrument::SetValue(int kind, int value) {
    switch (kind) {
        case dial::kAirspeed: airspeed_ = value; break;
        case dial::kAltitude: altitude_ = value; break;
        case dial::kVerticalSpeed: verticalSpeed_ = value; break;
        case dial::kRadarAltitude: radarAltitude_ = value; break;
        default: break;
    }
}

namespace {

// A placement without a parameter counts as kind 0.
int DialKindOf(const InstrumentPlacement& placement) {
    const int32_t* parameter = placement.parameter.get();
    return parameter ? *parameter : 0;
}

}  // namespace

// Without avionics or a flight model the last reading stays, so the needle holds its place.
void DialInstrument::Update(InstrumentPlacement& placement) {
    const int kind = DialKindOf(placement);
    const Avionics* a = g_Avionics;
    switch (kind) {
        case dial::kAirspeed:
            if (a) SetValue(kind, DialTrunc(a->calibratedAirspeed * 0.5925));
            break;
        case dial::kAltitude:
            if (a) SetValue(kind, DialTrunc(a->AltitudeFeet()));
            break;
        case dial::kVerticalSpeed:
            if (const KvFlightModel* f = g_PlayerFlightModel) SetValue(kind, DialTrunc(f->VerticalSpeed()));
            break;
        case dial::kRadarAltitude:
            if (a) SetValue(kind, a->RadarAltitudeFeet());
            break;
        default: break;
    }
}

// One buffer serves every dial: each is drawn as it is blitted.
void DialInstrument::Draw(InstrumentPlacement&) {}

// An empty layout still clears and finishes the buffer, but draws nothing.
void DialInstrument::Render(int kind) {
    DialClearTo(*buffer_, 0);
    const DrawingSurface s = DrawingSurface::Of(*buffer_, buffer_->GetPalette());
    if (!s.primitives || w_ <= 0 || h_ <= 0) {
        buffer_->Finish();
        return;
    }
    const BufferRect clip{0, 0, w_, h_};
    int value = 0;
    switch (kind) {
        case dial::kAirspeed: value = airspeed_; break;
        case dial::kAltitude: value = altitude_; break;
        case dial::kVerticalSpeed: value = verticalSpeed_; break;
        case dial::kRadarAltitude: value = radarAltitude_; break;
        default: break;
    }
    if (kind == dial::kAltitude) {
        // For a dial 100 by 100 the box spans 35 to 65 across and 10 to 50 down, with the digits
        // starting at 30. It is drawn before the needle, which passes over it.
        const int top = DialTrunc(0.3 * h_);
        s.primitives->FilledBox(s, std::max(0, DialTrunc(cx_ - 0.15 * w_)), std::max(0, DialTrunc(top - 0.2 * h_)),
                                std::min(w_ - 1, DialTrunc(cx_ + 0.15 * w_)), std::min(h_ - 1, cy_), 1);
        if (big_) {
            char text[8];
            // Pads with a zero, so 5000 reads "05".
            std::snprintf(text, sizeof text, "%2.2d", dial::Thousands(value));
            s.primitives->ClippedText(s, text, big_, cx_ - big_->charWidth, top, needle_, clip);
        }
    }
    const float f = dial::NeedleAngle(kind, value);
    // Screen rows grow downwards, so the cosine is subtracted to make angle 0 point up.
    s.primitives->ClippedLine(s, cx_, cy_, DialTrunc(cx_ + 0.9 * r_ * std::sin(f)), DialTrunc(cy_ - 0.9 * r_ * std::cos(f)),
                              needle_, clip);
    buffer_->Finish();
}

// The order matters: the buffer still holds whichever dial was blitted before, perhaps at another
// size.
void DialInstrument::Blit(InstrumentPlacement& placement) {
    Layout(placement.rect);
    Render(DialKindOf(placement));
    pitblit::Placement(owner_, placement, *buffer_, w_, h_);
}

// Any whole number of degrees is allowed: -30 wraps to 330 and gives "33". Values that are not
// multiples of ten give an empty label.
const char* CompassLabel(int degrees) {
    int v = degrees % 360;
    if (v < 0) v += 360;
    return v % 10 ? "" : kCompassLabels[v / 10];
}

CompassInstrument::CompassInstrument(PitRenderer* owner, const CockpitRect& largest) : Instrument(owner) {
    // A 16-pixel margin each side; at least W + 32 wide.
    const int w = largest.right - largest.left;
    buffer_ = DialBuffer(flightball::BufferWidth(w + 32), largest.bottom - largest.top + 32, false);
    SetFont(owner ? owner->FindFont("tiny") : nullptr);
}

CompassInstrument::~CompassInstrument() { delete buffer_; }

// A null font keeps the earlier character size, which still places the ticks; just the labels are
// left out.
void CompassInstrument::SetFont(const Font* tiny) {
    tiny_ = tiny;
    if (tiny_) tw_ = tiny_->charWidth, th_ = tiny_->charHeight;
}

void CompassInstrument::Activate(InstrumentPlacement& placement) { Layout(placement.rect); }

// The visible part starts 16 pixels in, so the centre is offset by the same amount. A degree is a
// fortieth of the width: 200 pixels give 5 a degree and a centre at 116.
void CompassInstrument::Layout(const CockpitRect& rect) {
    w_ = std::clamp(rect.right - rect.left, 0, buffer_->Width() - 32);
    h_ = std::clamp(rect.bottom - rect.top, 0, buffer_->Height() - 32);
    cx_ = DialTrunc(16 + w_ / 2.0);
    p_ = 0.025f * float(w_);
    buffer_->SetPos(rect.left, rect.top);
    buffer_->SetSrcRect(16, 16, w_ + 16, h_ + 16);
}

void CompassInstrument::Clear(InstrumentPlacement&) {
    buffer_->SetSrcRect(0, 0, 0, 0);
    buffer_->Clear(1);
    // Puts back the rectangle Layout chose, which leaves the margins out of the blit.
    buffer_->SetSrcRect(16, 16, w_ + 16, h_ + 16);
}

void CompassInstrument::Draw(InstrumentPlacement&) { Render(g_Avionics ? g_Avionics->heading : 0.0f); }

void CompassInstrument::Render(float heading) {
    InstrumentPlacement none{};
    Clear(none);
    if (!(heading == heading)) heading = 0.0f;
    // Marks run from the first multiple of ten at or above 16 degrees below the heading, up to 17
    // above it. A heading of 93.5 gives 80, 90, 100 and 110; a heading of 5 starts at -10, which
    // CompassLabel wraps.
    const int h = DialTrunc(heading);
    int first = h - 16;
    while (first % 10) ++first;
    first_ = first, last_ = h + 17;
    const DrawingSurface s = DrawingSurface::Of(*buffer_, buffer_->GetPalette());
    if (s.primitives) {
        // Drawn over the whole buffer, margins included: never wider.
        const BufferRect clip{0, 0, buffer_->Width(), buffer_->Height()};
        for (int v = first_; v <= last_; v += 10) {
            // A mark below the heading lies left of the centre. At 5 pixels a degree, heading 93.5
            // puts 90 at 116 - 17 = 99.
            const int x = cx_ - DialTrunc((heading - float(v)) * p_);
            // Moves the label left by about half of three characters: 4-wide characters give 5
            // pixels. The tick starts below the label, at 30 for a font 6 high, and runs to 39.
            if (tiny_) s.primitives->ClippedText(s, CompassLabel(v), tiny_, x - DialTrunc(1.5 * tw_ - 1), th_ + 16, 5, clip);
            s.primitives->ClippedLine(s, x, 2 * th_ + 18, x, DialTrunc(2 * th_ + 18 + 1.5 * th_), 5, clip);
        }
    }
    buffer_->Finish();
}

void CompassInstrument::Blit(InstrumentPlacement&) {
    if (buffer_->Target()) buffer_->Blit();
}

extern "C" Instrument* CreateDialInstrument(PitRenderer* pit, const CockpitRect& smallest, const CockpitRect& largest) {
    (void)smallest;
    return new DialInstrument(pit, largest);
}

extern "C" Instrument* CreateCompassInstrument(PitRenderer* pit, const CockpitRect& smallest,
                                               const CockpitRect& largest) {
    (void)smallest;
    return new CompassInstrument(pit, largest);
}
