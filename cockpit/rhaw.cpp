/*
 * Turns the emitters that threaten the player into symbols on two radar-warning scopes. The shared
 * functions collect the emitters, place them by bearing and distance, choose a symbol and digit
 * from their flags, and draw them. The display page adds rings, read-outs and a cursor that can
 * designate an emitter; the panel instrument draws the symbols alone into its own buffer, which is
 * then blitted. Both lay out their bounds in Activate before drawing, and both fetch the emitters
 * anew for each draw. Each keeps its own blink timer.
 */
#include "cockpit/rhaw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cockpit/flightball.h"
#include "cockpit/mfdatt.h"
#include "cockpit/mfdbase.h"
#include "cockpit/pitblit.h"
#include "control/playerctl.h"
#include "outside/corekit/corekit.h"
#include "outside/graphics/font.h"
#include "outside/graphics/primitives.h"
#include "render/rendman.h"
#include "shell/orient.h"
#include "shell/propmgr.h"
#include "shell/weapprop.h"
#include "world/objman.h"
#include "world/weapload.h"
#include "world/wobject.h"

namespace rhaw {

namespace {

// The seeker kind of a store that homes on radars.
constexpr int kRadiationSeeker = 3;
// Squared pixels: an emitter farther from the cursor is never designated.
constexpr int kDesignateReach = 100000;

// Drops the fraction towards zero, so -2.7 gives -2. NaN becomes 0 and huge values are held at a
// thousand million, because converting a double that does not fit an int is undefined.
int Trunc(double v) {
    if (!(v == v)) return 0;
    return int(std::clamp(v, -1.0e9, 1.0e9));
}

// Positions are turned into the owner's axes here, so the scopes need no heading of their own.
// Without a player, owner or orientation the list stays empty.
void PlayerEmitters(std::vector<RhawEmitter>& out) {
    const PlayerControl* player = g_PlayerControl;
    const WorldObject* owner = player ? player->Owner() : nullptr;
    const WOOrient* orient = owner ? owner->Orient() : nullptr;
    if (!orient) return;
    for (int list = 0; list < PlayerControl::kThreatLists; ++list)
        for (int i = 0; i < player->ThreatCount(list); ++i) {
            WorldObject* o = player->Threat(list, i);
            if (!o) continue;
            RhawEmitter e;
            e.object = o;
            e.list = list;
            Vectort<Fint> local;
            orient->WorldToLocal(local, o->Position());
            e.lx = local.x.Float(), e.ly = local.y.Float(), e.lz = local.z.Float();
            e.flags = o->Flags();
            e.side = o->Side();
            // An emitter without a property keeps range 0 and class 0; ScopePosition then puts it
            // on the outer ring.
            if (const ObjectProperty* p = o->Property()) {
                e.range = float(p->Arc(0).range);
                e.rangeClass = p->value;
            }
            out.push_back(e);
        }
}

// A missing aircraft, load or store anywhere along the chain counts as not seeking.
bool PlayerRadiationSeeking() {
    WorldObject* aircraft = g_ObjectManager ? g_ObjectManager->PlayerAircraft() : nullptr;
    const WeaponLoad* load = aircraft ? aircraft->GetWeaponLoad() : nullptr;
    const ObjectProperty* store = load ? load->StoreWeaponProperty(load->Selected()) : nullptr;
    return store && WeaponProperty(*store).SeekerKind() == kRadiationSeeker;
}

}  // namespace

void Emitters(std::vector<RhawEmitter>& out) {
    // Emptied first because the sources append and callers reuse the same vector from frame to
    // frame.
    out.clear();
    (g_emitters ? g_emitters : PlayerEmitters)(out);
}

bool RadiationSeekingSelected() { return (g_radiationSeeking ? g_radiationSeeking : PlayerRadiationSeeking)(); }

// Distance uses all three axes, but bearing only forward and right. With cy 100, R 90 and a reach
// of 20000, an emitter dead ahead at 10000 has k 2 and lands at y 70; at 40000 k is raised to 1
// and it lands at y 40.
void ScopePosition(const RhawEmitter& e, int cx, int cy, int R, int& x, int& y) {
    const double d = std::sqrt(double(e.lx) * e.lx + double(e.ly) * e.ly + double(e.lz) * e.lz);
    if (!(d > 0.0)) {
        // At the aircraft itself: no bearing to show it on.
        x = cx, y = cy;
        return;
    }
    // Zero is dead ahead and positive is to the right, so sine moves x and cosine moves y up the
    // screen.
    const double b = std::atan2(double(e.ly), double(e.lx));
    double k = double(e.range) / d;
    // Written as a negation so that NaN also ends up as 1.
    if (!(k >= 1.0)) k = 1.0;
    x = Trunc(cx + std::sin(b) * 0.6666 * R / k);
    y = Trunc(cy - std::cos(b) * 0.6666 * R / k);
}

// The result packs two things: the base 1, 4 or 7 is the shape and the list number added to it is
// the look. Flags matching 0x20 on list 2 give 9, which DrawEmitter unpacks as shape 2, look 2.
int SymbolKind(const WOFlags& f, int list) {
    if (list < 0 || list > 2) return 0;
    if (f.Within(0x10, 0xFF) || f.Within(0x02, 0xFF)) return 1 + list;
    if (f.Within(0x20, 0xFF)) return 7 + list;
    if (f.Within(0x01, 0xFF)) return 4 + list;
    return 0;
}

// The first match wins, so the order of the tests matters: side is decided before any type, and
// narrow flag tests come before the broad 0x20 one. The value v only picks a digit within a type;
// 150 under the broad 0x20 test gives 3.
int ThreatDigit(const WOFlags& f, int side, int v) {
    const bool ground = f.Within(0x02, 0x01), aircraft = f.Within(0x01, 0x01);
    // True when no function bit lies outside m, so an object with no function bits passes as well.
    auto function = [&](int m) { return (f.Function() & ~m) == 0; };
    if (side == 2) return 9;
    if (side == 4) return 0;
    if (f.Within(0x10, 0x80)) return 8;
    if (ground && (function(1) || function(2))) return v < 50 ? 3 : v < 75 ? 2 : 1;
    if (ground && function(4)) return 5;
    if (f.Within(0x10, 0x04)) return 8;
    if (f.Within(0x10, 0x10)) return 0;
    if (f.Within(0x20, 0x02)) return 7;
    if (f.Within(0x20, 0xFF)) return v < 100 ? 4 : v < 200 ? 3 : v < 400 ? 2 : 1;
    if (aircraft && function(1)) return v < 75 ? 3 : v < 100 ? 2 : 1;
    if (aircraft && function(4)) return 4;
    if (aircraft && function(2)) return 5;
    if (f.Within(0x01, 0x02)) return 8;
    // Both scopes skip an emitter with this result entirely, symbol included.
    return -1;
}

void DrawEmitter(const DrawingSurface& s, int x, int y, int kind, int digit, const Style& st) {
    if (!s.primitives || x < 0 || y < 0 || x > st.width || y > st.height) return;
    // Kind 0 has no shape, but its digit is still written in the bright colour.
    const int shape = kind == 0 ? 0 : (kind - 1) / 3, look = kind == 0 ? 1 : (kind - 1) % 3;
    const int colour = look == 0 ? st.steady : st.bright;
    const int r = st.size;
    // Only look 2 blinks, and only its shape: the digit below stays on through the dark half.
    if (kind != 0 && (look != 2 || st.blink)) {
        const Primitives& p = *s.primitives;
        switch (shape) {
        case 0: p.ClippedCircle(s, x, y, r, colour, st.clip); break;
        case 1:
            p.ClippedLine(s, x, y - r, x + r, y, colour, st.clip);
            p.ClippedLine(s, x + r, y, x, y + r, colour, st.clip);
            p.ClippedLine(s, x, y + r, x - r, y, colour, st.clip);
            p.ClippedLine(s, x - r, y, x, y - r, colour, st.clip);
            break;
        default:
            p.ClippedLine(s, x, y + r, x - r, y, colour, st.clip);
            p.ClippedLine(s, x, y + r, x + r, y, colour, st.clip);
            break;
        }
    }
    if (!st.font || digit < 0) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", digit);
    // The digit stands two pixels right of the symbol and is centred on its height.
    s.primitives->ClippedText(s, text, st.font, x + r + 2, y - st.font->charHeight / 2, colour, st.clip);
}

}  // namespace rhaw

// ---- display page 11

void RhawPage::Activate(MFDDisplay* record) {
    // The base class comes first. Without a record the bounds of the last layout are left as they
    // were.
    MFDPage::Activate(record);
    if (!record) return;
    const Font* font = LabelFont();
    const int cw = font ? font->charWidth : 0, ch = font ? font->charHeight : 0;
    const float w = float(record->width);
    // With a record from 0 to 200 and characters 6 wide, left is 0 + 6 + 8 + 1 = 15 and right is
    // 185, so boundsWidth is 170.
    left = rhaw::Trunc(record->left + cw + 0.04f * w + 1);
    top = record->top + 3 * ch + 1;
    right = rhaw::Trunc(record->right - 0.04f * w - cw - 1);
    bottom = record->bottom - 3 * ch - 1;
    boundsWidth = right - left;
    // Never negative, even when the text margins leave no room in a small display.
    radius = std::max(0, std::min(boundsWidth / 2, (bottom - top) / 2));
    const PitRenderer* pit = Colors()->pit;
    const int key = pit ? pit->Panel() : 0;
    // These three panel keys halve the symbol and cursor: at radius 80 the symbol is 2 instead of
    // 5.
    const bool full = key == 512 || key == 1024 || key == 2048;
    symbol = rhaw::Trunc((full ? 0.035 : 0.07) * radius);
    arm = rhaw::Trunc((full ? 0.03 : 0.06) * radius);
    // std::clamp is undefined when its limits are reversed, so a display too small for its margins
    // leaves the cursor alone.
    if (right >= left) cursorX = std::clamp(cursorX, left, right);
    if (bottom >= top) cursorY = std::clamp(cursorY, top, bottom);
}

void RhawPage::Update(InstrumentPlacement& placement, bool) {
    // Laid out again on each update, so the bounds follow the placement and the cursor is pulled
    // back inside them.
    Activate(mfd::PlacementDisplay(placement, display));
    if (const Avionics* a = g_Avionics) {
        heading = rhaw::Trunc(a->heading);
        // Metres per second to knots, with the speed cut to a whole number first: 250.9 becomes
        // 250 and shows as 486.
        knots = rhaw::Trunc(double(rhaw::Trunc(a->OwnSpeed())) * 1.944);
        // The raw height carries eight fraction bits, which the shift removes after the change to
        // feet: raw 256000, or 1000 metres, shows as 3280.
        feet = rhaw::Trunc(double(a->ownPosition.z.Raw()) * 3.28084) >> 8;
    }
}

void RhawPage::ScopePosition(const RhawEmitter& e, int& x, int& y) const {
    const int cx = display ? display->centreX : 0, cy = display ? display->centreY : 0;
    rhaw::ScopePosition(e, cx, cy, radius, x, y);
}

void RhawPage::Draw(const DrawingSurface& s, InstrumentPlacement& placement, bool, const MFDMouseState& mouse) {
    // Only the display is taken from the placement here; the bounds, radius and symbol size are
    // those Activate worked out.
    display = mfd::PlacementDisplay(placement, display);
    const Font* font = LabelFont();
    if (!display || !s.primitives) return;
    // The page blinks on its own timer and ignores the blink argument.
    if (blink_.Tick()) blinkOn = !blinkOn;
    const Primitives& p = *s.primitives;
    const int cx = display->centreX, cy = display->centreY, R = radius;
    const int dim = Ink(5), bright = Ink(6);
    for (double k : {0.8, 0.6, 0.1}) p.Circle(s, cx, cy, rhaw::Trunc(k * R), dim);
    // A tick every 15 degrees: the four quarter marks are longest, from 0.8 to 0.9 of the radius,
    // the other 45 degree marks shorter, and the rest shortest.
    for (int i = 0; i < 24; ++i) {
        const double a = i * 15.0 * 3.14159265358979 / 180.0, sn = std::sin(a), cs = std::cos(a);
        const double inner = i % 6 == 0 ? 0.8 : i % 3 == 0 ? 0.82 : 0.84;
        const double outer = i % 6 == 0 ? 0.9 : i % 3 == 0 ? 0.88 : 0.86;
        p.Line(s, rhaw::Trunc(cx + inner * R * sn), rhaw::Trunc(cy + inner * R * cs), rhaw::Trunc(cx + outer * R * sn),
               rhaw::Trunc(cy + outer * R * cs), dim);
    }

    rhaw::Emitters(emitters_);
    rhaw::Style style;
    style.steady = dim, style.bright = bright, style.size = symbol, style.font = font;
    style.clip = {left, top, right, bottom};
    style.width = s.width, style.height = s.height;
    style.blink = blinkOn;
    const WorldObject* target = g_PlayerControl ? g_PlayerControl->CurrentTarget() : nullptr;
    for (const RhawEmitter& e : emitters_) {
        const int digit = rhaw::ThreatDigit(e.flags, e.side, e.rangeClass);
        if (digit < 0) continue;
        int x, y;
        ScopePosition(e, x, y);
        // The position test matches DrawEmitter's, so the target's frame does not appear without
        // its symbol.
        if (target && e.object == target && x >= 0 && y >= 0 && x <= s.width && y <= s.height) {
            // With symbol 5 this is 8, so the target's diamond stands clear of the symbol inside
            // it.
            const int h = rhaw::Trunc(1.5 * symbol + 0.5);
            p.ClippedLine(s, x, y - h, x + h, y, dim, style.clip);
            p.ClippedLine(s, x + h, y, x, y + h, dim, style.clip);
            p.ClippedLine(s, x, y + h, x - h, y, dim, style.clip);
            p.ClippedLine(s, x - h, y, x, y - h, dim, style.clip);
        }
        rhaw::DrawEmitter(s, x, y, rhaw::SymbolKind(e.flags, e.list), digit, style);
    }
    p.Rectangle(s, left, top, right, bottom, dim);

    if (font) {
        const int cw = font->charWidth, ch = font->charHeight;
        const int line = rhaw::Trunc(top + ch + 2 + 0.5 * ch);
        p.Text(s, "RWR", font, left, line, dim);
        char text[32];
        // Padded with zeros to three digits, so 7 reads 007.
        std::snprintf(text, sizeof text, "%3.3d", heading);
        const int hx = rhaw::Trunc(left + 0.4 * boundsWidth);
        p.Text(s, text, font, hx, line, dim);
        // A one-pixel circle just after the last digit serves as the degree sign.
        p.Circle(s, hx + int(std::strlen(text)) * cw + 1, line + 1, 1, dim);
        if (const Avionics* a = g_Avionics) {
            char name[20] = {};
            // At most 19 characters are copied, leaving room for the terminating zero.
            std::snprintf(name, sizeof name, "%.19s", a->weaponDisplayName);
            p.Text(s, name, font, rhaw::Trunc(left + 0.6 * boundsWidth), line, dim);
        }
        const int low = rhaw::Trunc(bottom - ch - 1 - 1.5 * ch);
        std::snprintf(text, sizeof text, "%3d", knots);
        p.Text(s, text, font, left, low, dim);
        std::snprintf(text, sizeof text, "%5d", feet);
        p.Text(s, text, font, rhaw::Trunc(left + 0.65 * boundsWidth), low, dim);
        p.Text(s, "0", font, right - cw, low, dim);
    }

    p.Line(s, cursorX - arm, cursorY - arm, cursorX - arm, cursorY + arm, bright);
    p.Line(s, cursorX + arm, cursorY - arm, cursorX + arm, cursorY + arm, bright);
    p.Marker(s, cursorX, cursorY, arm, bright);

    // A placement without a parameter counts as display 0.
    const int own = placement.parameter.get() ? *placement.parameter.get() : 0;
    // The click is made relative to the placement's corner, the same coordinates the scope is
    // drawn in.
    if (mouse.display == own && mouse.leftClick) {
        // The click stays the host's: this repeats until the next mouse event.
        cursorX = mouse.x - placement.rect.left, cursorY = mouse.y - placement.rect.top;
        DesignateTarget();
    }
}

// Directions 1 to 4 are up, right, down and left. Each step is two pixels and stops at the bound
// it moves towards; other values do nothing.
void RhawPage::MoveCursor(int direction) {
    switch (direction) {
    case 1: cursorY = std::max(top, cursorY - 2); break;
    case 2: cursorX = std::min(right, cursorX + 2); break;
    case 3: cursorY = std::min(bottom, cursorY + 2); break;
    case 4: cursorX = std::max(left, cursorX - 2); break;
    default: break;
    }
}

// Picks the emitter nearest the cursor by the same ScopePosition that draws them, so the choice
// agrees with the picture. Without a radiation-seeking store it does nothing.
void RhawPage::DesignateTarget() {
    if (!rhaw::RadiationSeekingSelected()) return;
    rhaw::Emitters(emitters_);
    WorldObject* nearest = nullptr;
    // Starting at the limit rather than at infinity leaves out emitters about 316 pixels away or
    // more.
    int64_t best = rhaw::kDesignateReach;
    for (const RhawEmitter& e : emitters_) {
        if (!e.object) continue;
        int x, y;
        ScopePosition(e, x, y);
        // Done in 64 bits because Trunc allows coordinates up to a thousand million, whose squares
        // overflow an int.
        const int64_t dx = x - cursorX, dy = y - cursorY, d = dx * dx + dy * dy;
        // On a tie the earlier emitter is kept.
        if (d < best) best = d, nearest = e.object;
    }
    if (nearest && g_PlayerControl) g_PlayerControl->DesignateTarget(nearest);
}

// ---- the panel's scope

CockpitRhawInstrument::CockpitRhawInstrument(PitRenderer* owner, const CockpitRect& largest) : Instrument(owner) {
    // At least one pixel each way, so an empty rectangle still gives a usable buffer.
    w_ = std::max(1, largest.right - largest.left), h_ = std::max(1, largest.bottom - largest.top);
    // 128 wide as the quad blit takes it, wider for a wider placement.
    buffer_ = new ShadowBuffer(flightball::BufferWidth(w_), h_, false, 0, 8);
    if (PrimaryBuffer* screen = Buffer::lastPrimary) buffer_->SetTarget(screen);
    buffer_->SetPalette(g_FlightPalette);
    // Colour 0 is the transparent one, and it is also what Clear and Render fill with.
    buffer_->SetXColor(0, true);
    // Copied once: a later change to the published colours does not reach an instrument already
    // built.
    const MFDColorTable& colours = mfd::PublishedColors();
    steady_ = colours[5], bright_ = colours[6];
    font_ = owner ? owner->FindFont("tiny") : nullptr;
    // Must come after the buffer is made, because Layout clamps to the buffer's size.
    Layout({0, 0, w_, h_});
}

CockpitRhawInstrument::~CockpitRhawInstrument() { delete buffer_; }

void CockpitRhawInstrument::Layout(const CockpitRect& rect) {
    // The buffer keeps the size it was built with, so a larger placement is cut to it and an empty
    // one raised to one pixel.
    const int w = std::clamp(rect.right - rect.left, 1, buffer_->Width());
    const int h = std::clamp(rect.bottom - rect.top, 1, buffer_->Height());
    w_ = w, h_ = h;
    centreX_ = w / 2, centreY_ = h / 2;
    radius_ = std::min(w / 2, h / 2);
    // A tenth of the radius: 64 gives a half size of 6.
    symbol_ = rhaw::Trunc(0.1 * radius_);
}

void CockpitRhawInstrument::Activate(InstrumentPlacement& placement) {
    buffer_->SetPos(placement.rect.left, placement.rect.top);
    Layout(placement.rect);
    // The same test as in pitblit::Placement, so the chosen blit time fits the route Blit will
    // take: a quad before the elements, a plain rectangle after the flush.
    const bool quad = placement.quad.get() && placement.quadCount >= 4;
    placement.flags = quad ? placementflags::kBlitBeforeElements : placementflags::kBlitAfterFlush;
}

void CockpitRhawInstrument::Clear(InstrumentPlacement&) { buffer_->Clear(0); }

void CockpitRhawInstrument::ScopePosition(const RhawEmitter& e, int& x, int& y) const {
    rhaw::ScopePosition(e, centreX_, centreY_, radius_, x, y);
}

void CockpitRhawInstrument::Draw(InstrumentPlacement&) {
    rhaw::Emitters(emitters_);
    Render(emitters_);
}

// Works on the list it is given and on the last Layout, without asking the controller for
// anything.
void CockpitRhawInstrument::Render(const std::vector<RhawEmitter>& emitters) {
    buffer_->Clear(0);
    if (blink_.Tick()) blinkOn_ = !blinkOn_;
    const DrawingSurface s = DrawingSurface::Of(*buffer_, buffer_->GetPalette());
    if (s.primitives && s.memory) {
        rhaw::Style style;
        style.steady = steady_, style.bright = bright_, style.size = symbol_, style.font = font_;
        // The clip's right and bottom are the last pixels inside, hence the 1 taken off.
        style.clip = {0, 0, w_ - 1, h_ - 1};
        style.width = w_, style.height = h_;
        style.blink = blinkOn_;
        for (const RhawEmitter& e : emitters) {
            const int digit = rhaw::ThreatDigit(e.flags, e.side, e.rangeClass);
            if (digit < 0) continue;
            int x, y;
            ScopePosition(e, x, y);
            rhaw::DrawEmitter(s, x, y, rhaw::SymbolKind(e.flags, e.list), digit, style);
        }
    }
    // Called even when the surface had no memory and nothing was drawn.
    buffer_->Finish();
}

void CockpitRhawInstrument::Blit(InstrumentPlacement& placement) {
    // The rectangle goes over the panel keyed on colour 0; a quad is mapped
    // whole.
    pitblit::Placement(owner_, placement, *buffer_, w_, h_);
}

extern "C" Instrument* CreateCockpitRhawInstrument(PitRenderer* pit, const CockpitRect& smallest,
                                                   const CockpitRect& largest) {
    (void)smallest;
    // Only the largest rectangle matters, as the buffer is sized once for it. The caller receives
    // a plain pointer to a new object.
    return new CockpitRhawInstrument(pit, largest);
}
