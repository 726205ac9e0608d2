/*
 * Runs a clickable key pad with a small display: mouse events change a page-based state and call
 * actions on the player's controller, and each frame the pad is redrawn from that state. An
 * instrument registers one hot region per grid cell; the callback passes the cell's index to
 * Press, which filters it by damage and page and acts on release. State, actions and current
 * instance are file-wide, so a newly built instrument resets the pad and takes over the region
 * swaps. Layout has to run before Regions or Render, because both work from the grids it computes.
 */
#include "cockpit/upfront.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "campaign/theatre.h"
#include "cockpit/flightball.h"
#include "cockpit/pitblit.h"
#include "control/playerctl.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/primitives.h"
#include "render/rendman.h"
#include "shell/mouseman.h"
#include "world/atc.h"

namespace upfront {

namespace {

// The controller's own actions.
class PlayerActions : public Actions {
public:
    // Without a controller the system counts as undamaged, so the pad then draws and takes clicks
    // normally.
    int DamagePercent(int system) override { return g_PlayerControl ? g_PlayerControl->Damage().SystemPercent(system) : 0; }
    void Click() override {
        if (g_PlayerControl) g_PlayerControl->PlayCockpitSound(237);
    }
    void HUDBrightnessUp() override {
        if (g_PlayerControl) g_PlayerControl->SetHUDBrightness(1);
    }
    void RadarToggle() override {
        if (g_PlayerControl) g_PlayerControl->ActiveRadarToggle(0);
    }
    void AltimeterToggle() override {
        if (g_PlayerControl) g_PlayerControl->AltimeterToggle(0);
    }
    void ECMToggle() override {
        if (g_PlayerControl) g_PlayerControl->ECMToggle(0);
    }
    void IFFCheck() override {
        if (g_PlayerControl) g_PlayerControl->IFFCheckTarget(0);
    }
    void ToggleAutopilot(int bit) override {
        if (g_PlayerControl) g_PlayerControl->SetAutopilot(bit);
    }
    float Com1Frequency() override {
        return g_PlayerControl ? g_PlayerControl->Com1Frequency() : PlayerControl::kStartCom1Frequency;
    }
    void SetCom1(int channel) override {
        if (g_PlayerControl) g_PlayerControl->Com1ChgChannel(channel);
    }
    // The battle managers answer no battle-group question yet, so the data
    // link stays off, as it starts.
    void DataLink() override {}
    bool RadarOn() override { return g_PlayerControl && g_PlayerControl->SwitchOn(PlayerControl::kRadarEmitting); }
    bool RadarAltimeter() override { return g_PlayerControl && g_PlayerControl->AltimeterMode() == 1; }
    bool JammerOn() override { return g_PlayerControl && g_PlayerControl->SwitchOn(PlayerControl::kJammer); }
    bool DataLinkOn() override { return g_PlayerControl && g_PlayerControl->SwitchOn(PlayerControl::kDatalinkPicture); }
    bool AutoDispenseOn() override { return g_PlayerControl && g_PlayerControl->SwitchOn(PlayerControl::kAutoDispense); }
    int AutopilotWord() override { return g_PlayerControl ? g_PlayerControl->ControllerModes() : 0; }
    const char* StationName(int channel) override {
        const ATC* control = ATCById(channel);
        return control && control->Base() ? control->Base()->Name() : "";
    }
};

PlayerActions g_playerActions;
// Null stands for g_playerActions; CurrentActions makes that choice on each call, so a replacement
// takes effect at the next event or frame.
Actions* g_actions = nullptr;
State g_state;
// The instance built last. It is not owned here; the destructor clears it.
UpFrontCtrlInstrument* g_current = nullptr;

// Row by row on a grid of five by five, so key 13 is row 2, column 3. The first three cells are
// blank because the display area covers them.
const char* const kMainLabels[25] = {"",  "",  "",    "HUD", "RDR",   "1",    "2",    "3",   "A/P",
                                     "RALT", "4", "5",  "6",   "EW",    "TACAN", "7",   "8",   "9",
                                     "RAD1", "RAD2", "CLR", "0", "ENT", "D/L",   "IFF"};
const char* const kAutopilotLabels[15] = {"CPLCRS", "CPLDIR", "HDGHLD", "ALTHLD", "ATTHLD", "",     "MODE1", "",
                                          "CRUISE", "MODE2",  "",       "APPR",   "ILS",    "",     "RETURN"};
// Parallel to kAutopilotLabels: key 2, HDGHLD, toggles bit 1. Zero marks a cell without a mode,
// which covers the blank cells and RETURN, so the two tables must be changed together.
constexpr int kAutopilotBits[15] = {256, 128, 1, 2, 4, 0, 32, 0, 8, 64, 0, 16, 512, 0, 0};
constexpr int kReturnKey = 14;

// Clamping comes first because converting a double outside the range of int is undefined.
int Trunc(double v) { return int(std::clamp(v, -1.0e9, 1.0e9)); }

// The digit of a main-page key, or -1.
int DigitOf(int key) {
    // The 0 key, 21, is missing here on purpose: MainAction handles it by multiplying the entry by
    // ten.
    switch (key) {
        case 5: return 1;
        case 6: return 2;
        case 7: return 3;
        case 10: return 4;
        case 11: return 5;
        case 12: return 6;
        case 15: return 7;
        case 16: return 8;
        case 17: return 9;
        default: return -1;
    }
}

// The current instance's regions from one page layout to the other.
void SwapRegions(bool toAutopilot) {
    if (!g_current) return;
    // The two layouts divide the same area differently, so the old page's regions are switched off
    // before the new page's are set.
    g_current->Regions(!toAutopilot, false);
    g_current->Regions(toAutopilot, true);
}

void MainAction(int key) {
    Actions& a = *CurrentActions();
    State& s = g_state;
    if (const int d = DigitOf(key); d >= 0) {
        // The test allows a fourth digit and stops a fifth: 999 can still become 9999, after which
        // further digits are ignored until CLR or ENT empties the entry.
        if (s.entry < 1000) s.entry = s.entry * 10 + uint32_t(d);
        return;
    }
    switch (key) {
        case 3: a.HUDBrightnessUp(); break;
        case 4: a.RadarToggle(); break;
        case 8:
            // The page changes together with the hot regions; otherwise clicks would arrive with
            // indices of the five-column grid and be read as keys of the three-column one.
            s.page = kAutopilot;
            SwapRegions(true);
            break;
        case 9: a.AltimeterToggle(); break;
        case 13: a.ECMToggle(); break;
        case 14:
            // The key toggles. Opening the page tunes the remembered channel again at once, and a
            // second press leaves the page and sets the channel to 0, while tacanMemory keeps its
            // value for the next time.
            if (s.page == kTacanEntry) {
                s.page = kMain, s.tacanChannel = 0;
            } else {
                s.page = kTacanEntry, s.shown = s.tacanMemory, s.tacanChannel = s.tacanMemory;
            }
            break;
        case 18:
            if (s.page == kCom1Entry)
                s.page = kMain, s.shown = 0;
            else
                s.page = kCom1Entry, s.shown = upfront::Trunc(a.Com1Frequency());
            break;
        case 19:
            if (s.page == kCom2Entry)
                s.page = kMain, s.shown = 0;
            else
                s.page = kCom2Entry, s.shown = s.com2;
            break;
        case 20: s.entry = 0, s.shown = 0; break;
        case 21:
            // A leading zero changes nothing, since 0 times ten is still 0.
            if (s.entry < 1000) s.entry *= 10;
            break;
        case 22: {
            // Without typed digits the shown value is taken, so opening the COM2 page and pressing
            // ENT stores the same channel again. A typed 0 can't be told from an empty entry. The
            // page tests must come before the reset to kMain below, which ends the entry on every
            // page.
            const int v = s.entry ? int(s.entry) : s.shown;
            if (s.page == kCom1Entry) a.SetCom1(v);
            if (s.page == kCom2Entry) s.com2 = v;
            if (s.page == kTacanEntry) s.tacanMemory = v, s.tacanChannel = v;
            s.entry = 0, s.shown = 0, s.page = kMain;
            break;
        }
        case 23: a.DataLink(); break;
        case 24: a.IFFCheck(); break;
        default: break;
    }
}

void KeyCallback(void* user, int event, int, int, int) {
    // The region's user pointer holds the key index itself, not an address; Regions packs it the
    // same way. Each event draws its own random number, so a press and its release are tested for
    // damage separately.
    Press(int(reinterpret_cast<intptr_t>(user)), event, std::rand());
}

}  // namespace

State& Shared() { return g_state; }

void SetActions(Actions* actions) { g_actions = actions; }

Actions* CurrentActions() { return g_actions ? g_actions : &g_playerActions; }

Grid MainGrid(int w, int h, int cw, int ch) {
    static constexpr float kRows[5] = {0.17f, 0.43f, 0.59f, 0.75f, 0.92f};
    static constexpr float kColumns[5] = {0.1f, 0.26f, 0.42f, 0.62f, 0.87f};
    Grid g;
    g.rows = 5, g.columns = 5;
    for (int i = 0; i < 5; ++i) {
        g.rowCentre[i] = int16_t(upfront::Trunc(kRows[i] * h));
        // The top row is twice as tall to hold the display area: with characters 8 high its half
        // height is 28, the other rows' 14.
        g.halfHeight[i] = int16_t(upfront::Trunc((i == 0 ? 3.5 : 1.75) * ch));
        g.columnCentre[i] = int16_t(upfront::Trunc(kColumns[i] * w));
        // The two right-hand columns are wider: 24 instead of 16 to each side of the centre with
        // characters 8 wide.
        g.halfWidth[i] = int16_t((i < 3 ? 2 : 3) * cw);
    }
    return g;
}

Grid AutopilotGrid(int w, int h, int cw, int ch) {
    static constexpr float kRows[5] = {0.14f, 0.333f, 0.55f, 0.716f, 0.883f};
    static constexpr float kColumns[3] = {0.2f, 0.5f, 0.8f};
    Grid g;
    g.rows = 5, g.columns = 3;
    for (int i = 0; i < 5; ++i) {
        g.rowCentre[i] = int16_t(upfront::Trunc(kRows[i] * h));
        g.halfHeight[i] = int16_t(upfront::Trunc(1.75 * ch));
    }
    for (int i = 0; i < 3; ++i) {
        g.columnCentre[i] = int16_t(upfront::Trunc(kColumns[i] * w));
        // Three columns leave room for six-letter labels: seven characters in total width.
        g.halfWidth[i] = int16_t(upfront::Trunc(3.5 * cw));
    }
    return g;
}

const char* Label(bool autopilot, int key) {
    if (autopilot) return key >= 0 && key < 15 ? kAutopilotLabels[key] : "";
    return key >= 0 && key < 25 ? kMainLabels[key] : "";
}

void Press(int key, int event, int random) {
    if (event != kMouseLeftDown && event != kMouseLeftUp) return;
    Actions& a = *CurrentActions();
    // A damaged pad misses clicks.
    if (random % 100 < a.DamagePercent(24)) return;
    // Any event that gets past the damage test clicks, even on a cell without a function. With
    // damage 30 the remainders 0 to 29 are lost; with 0 none are, and with 100 all are.
    a.Click();
    State& s = g_state;
    if (s.page == kAutopilot) {
        if (key < 0 || key >= 15) return;
        if (event == kMouseLeftDown) {
            // Only RETURN is marked as held; the mode keys are lit from the autopilot word
            // instead, so a press on them changes nothing until the release.
            if (key == kReturnKey) s.pressed = key;
            return;
        }
        s.pressed = -1;
        if (key == kReturnKey) {
            s.page = kMain;
            SwapRegions(false);
        } else if (kAutopilotBits[key]) {
            // Blank cells have bit 0 and never get here.
            a.ToggleAutopilot(kAutopilotBits[key]);
        }
        return;
    }
    if (key <= 2 || key >= 25) return;  // the display area
    if (event == kMouseLeftDown) {
        s.pressed = key;
        return;
    }
    // Cleared before the action, so that a page change doesn't carry a held key over to the other
    // layout, where the same index is another key.
    s.pressed = -1;
    MainAction(key);
}

}  // namespace upfront

using upfront::Grid;

UpFrontCtrlInstrument::UpFrontCtrlInstrument(PitRenderer* owner, const CockpitRect& largest) : Instrument(owner) {
    // A power of two wide: the quad blit takes the buffer as it is.
    buffer_ = new ShadowBuffer(flightball::BufferWidth(largest.right - largest.left),
                               std::max(1, largest.bottom - largest.top), false, 0, 8);
    if (PrimaryBuffer* screen = Buffer::lastPrimary) buffer_->SetTarget(screen);
    buffer_->SetPalette(g_FlightPalette);
    const bool wide800 = Buffer::lastPrimary && Buffer::lastPrimary->Width() == 800;
    // The font comes from the owner and is not freed here. The grids that SetFont computes now
    // have zero width and height; Layout computes them again once the placement is known.
    SetFont(owner ? owner->FindFont(wide800 ? "button" : "tiny") : nullptr);
    // Building an instrument wipes the shared state: page, entry, and the remembered TACAN and
    // COM2 channels.
    upfront::g_state = upfront::State();
    upfront::g_current = this;
}

UpFrontCtrlInstrument::~UpFrontCtrlInstrument() {
    // A newer instance may have taken over already, and its pointer must survive the destruction
    // of the older one.
    if (upfront::g_current == this) upfront::g_current = nullptr;
    delete buffer_;
}

UpFrontCtrlInstrument* UpFrontCtrlInstrument::Current() { return upfront::g_current; }

void UpFrontCtrlInstrument::SetFont(const Font* font) {
    font_ = font;
    // Without a font the last character size stays in use, at first 8 by 8, so the keys keep a
    // usable size.
    if (font_) cw_ = font_->charWidth, ch_ = font_->charHeight;
    main_ = upfront::MainGrid(w_, h_, cw_, ch_);
    autopilot_ = upfront::AutopilotGrid(w_, h_, cw_, ch_);
}

void UpFrontCtrlInstrument::Layout(const CockpitRect& rect) {
    // The source rectangle must not exceed the buffer. An inverted placement gives 0, for which
    // Render draws no keys.
    w_ = std::clamp(rect.right - rect.left, 0, buffer_->Width());
    h_ = std::clamp(rect.bottom - rect.top, 0, buffer_->Height());
    left_ = rect.left, top_ = rect.top;
    buffer_->SetSrcRect(0, 0, w_, h_);
    buffer_->SetPos(left_, top_);
    main_ = upfront::MainGrid(w_, h_, cw_, ch_);
    autopilot_ = upfront::AutopilotGrid(w_, h_, cw_, ch_);
}

void UpFrontCtrlInstrument::Regions(bool autopilot, bool on) {
    if (!g_MouseManager) return;
    const Grid& g = GridOf(autopilot);
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.columns; ++c) {
            // This numbering ties the parts together: Press, Label and DrawKey all read a key as
            // row times columns plus column. The rectangles are in screen coordinates, hence the
            // added left_ and top_.
            const int key = r * g.columns + c;
            g_MouseManager->SetHotRegion(left_ + g.columnCentre[c] - g.halfWidth[c], top_ + g.rowCentre[r] - g.halfHeight[r],
                                         left_ + g.columnCentre[c] + g.halfWidth[c], top_ + g.rowCentre[r] + g.halfHeight[r],
                                         on ? upfront::KeyCallback : nullptr,
                                         on ? reinterpret_cast<void*>(static_cast<intptr_t>(key)) : nullptr, 0);
        }
}

void UpFrontCtrlInstrument::Activate(InstrumentPlacement& placement) {
    Layout(placement.rect);
    // A quad goes onto the overlay before it is flushed, or it never shows.
    const bool quad = placement.quad.get() && placement.quadCount >= 4;
    placement.flags = quad ? placementflags::kBlitBeforeElements : placementflags::kBlitAfterFlush;
    // Comes after Layout, which sets the position and grids used for the regions, and picks the
    // page that the shared state is on, not always the main one.
    Regions(upfront::g_state.page == upfront::kAutopilot, true);
    active_ = true;
}

void UpFrontCtrlInstrument::Deactivate(InstrumentPlacement&) {
    // Without a preceding Activate there are no regions to take back.
    if (!active_) return;
    Regions(upfront::g_state.page == upfront::kAutopilot, false);
    active_ = false;
}

void UpFrontCtrlInstrument::Clear(InstrumentPlacement&) {
    pitblit::ClearToBackground(*buffer_);
}

void UpFrontCtrlInstrument::Draw(InstrumentPlacement&) {
    // Two statements fix the order of the two draws; as arguments of one call their order would be
    // unspecified.
    const int random = std::rand();
    Render(random, std::rand());
}

void UpFrontCtrlInstrument::DrawKey(const DrawingSurface& s, const Grid& g, int key, bool lit, const char* label) const {
    const int r = key / g.columns, c = key % g.columns;
    const int x0 = g.columnCentre[c] - g.halfWidth[c], x1 = g.columnCentre[c] + g.halfWidth[c];
    const int y0 = g.rowCentre[r] - g.halfHeight[r], y1 = g.rowCentre[r] + g.halfHeight[r];
    const BufferRect clip{0, 0, w_, h_};
    s.primitives->ClippedLine(s, x0, y0, x1, y0, 5, clip), s.primitives->ClippedLine(s, x1, y0, x1, y1, 5, clip);
    s.primitives->ClippedLine(s, x1, y1, x0, y1, 5, clip), s.primitives->ClippedLine(s, x0, y1, x0, y0, 5, clip);
    // The fill stays one pixel inside the frame and needs at least one pixel there. FilledBox gets
    // no clip rectangle, so the corners are clamped to the picture by hand.
    if (lit && x1 - x0 > 2 && y1 - y0 > 2)
        s.primitives->FilledBox(s, std::max(0, x0 + 1), std::max(0, y0 + 1), std::min(w_ - 1, x1 - 1),
                                std::min(h_ - 1, y1 - 1), 8);
    // Centres the label by its character count: three letters 8 wide start 12 left of the column
    // centre.
    if (font_ && *label)
        s.primitives->ClippedText(s, label, font_, upfront::Trunc(g.columnCentre[c] - double(std::strlen(label)) * cw_ / 2.0),
                                  upfront::Trunc(g.rowCentre[r] - ch_ / 2.0), 5, clip);
}

void UpFrontCtrlInstrument::Render(int random, int randomRAD) {
    InstrumentPlacement none{};
    Clear(none);
    upfront::Actions& a = *upfront::CurrentActions();
    // The pad flickers as its system takes damage.
    const bool shows = a.DamagePercent(17) < 100 && random % 100 >= a.DamagePercent(24);
    const DrawingSurface s = DrawingSurface::Of(*buffer_, buffer_->GetPalette());
    // The buffer was cleared above, so leaving here gives an empty pad for this frame. Finish is
    // called on each way out of this method.
    if (!shows || !s.primitives || w_ <= 0 || h_ <= 0) {
        buffer_->Finish();
        return;
    }
    const upfront::State& st = upfront::g_state;
    const BufferRect clip{0, 0, w_, h_};
    if (st.page == upfront::kAutopilot) {
        const Grid& g = autopilot_;
        const int word = a.AutopilotWord();
        for (int key = 0; key < 15; ++key) {
            const char* label = upfront::Label(true, key);
            if (!*label) continue;
            // RETURN has no mode bit and is lit while held; the others are lit as long as their
            // bit is set in the controller's word.
            const bool lit = key == upfront::kReturnKey ? st.pressed == key : (word & upfront::kAutopilotBits[key]) != 0;
            DrawKey(s, g, key, lit, label);
        }
        // The horizontal line runs midway between the second and third rows, and the vertical one
        // divides the part below it.
        const int y = (g.rowCentre[1] + g.rowCentre[2]) / 2;
        s.primitives->ClippedLine(s, 0, y, w_ - 1, y, 5, clip);
        s.primitives->ClippedLine(s, g.columnCentre[1], y, g.columnCentre[1], h_ - 1, 5, clip);
        buffer_->Finish();
        return;
    }
    const Grid& g = main_;
    auto cross = [&](int key) {
        const int r = key / g.columns, c = key % g.columns;
        const int x0 = g.columnCentre[c] - g.halfWidth[c], x1 = g.columnCentre[c] + g.halfWidth[c];
        const int y0 = g.rowCentre[r] - g.halfHeight[r], y1 = g.rowCentre[r] + g.halfHeight[r];
        s.primitives->ClippedLine(s, x0, y0, x1, y1, 5, clip);
        s.primitives->ClippedLine(s, x0, y1, x1, y0, 5, clip);
    };
    const int radio = a.DamagePercent(28);
    // Undamaged radios are never crossed out and fully damaged ones always. In between it
    // flickers: damage 30 crosses both radio keys when the remainder is 0 to 30. The second random
    // number keeps this independent of the flicker of the whole pad.
    if (radio >= 100 || (radio != 0 && radio >= randomRAD % 100)) cross(18), cross(19);
    if (a.AutoDispenseOn()) cross(13);
    // The display area.
    {
        // One frame spans the first three columns of the top row, the cells that Press ignores and
        // the key loop below skips.
        const int x0 = g.columnCentre[0] - g.halfWidth[0], x1 = g.columnCentre[2] + g.halfWidth[2];
        const int y0 = g.rowCentre[0] - g.halfHeight[0], y1 = g.rowCentre[0] + g.halfHeight[0];
        s.primitives->ClippedLine(s, x0, y0, x1, y0, 5, clip), s.primitives->ClippedLine(s, x1, y0, x1, y1, 5, clip);
        s.primitives->ClippedLine(s, x1, y1, x0, y1, 5, clip), s.primitives->ClippedLine(s, x0, y1, x0, y0, 5, clip);
        if (font_) {
            // The three text lines are 1.4 character heights apart, rounded down: 11 pixels for
            // characters 8 high.
            const int X = upfront::Trunc(g.columnCentre[0] - 1.25 * cw_), Y1 = y0 + ch_, Y2 = upfront::Trunc(Y1 + 1.4 * ch_);
            const int Y3 = upfront::Trunc(Y2 + 1.4 * ch_);
            s.primitives->ClippedText(s, "MSG./ENTRY", font_, X, Y1, 5, clip);
            s.primitives->ClippedText(s, "DISPLAY AREA", font_, X, Y2, 5, clip);
            char text[16];
            // Digits being typed hide the stored value until the entry is back at 0.
            std::snprintf(text, sizeof text, "%d", st.entry ? int(st.entry) : st.shown);
            s.primitives->ClippedText(s, text, font_, X, Y3, 5, clip);
            if (st.page == upfront::kTacanEntry && st.tacanChannel) {
                char name[32];
                std::snprintf(name, sizeof name, "%s", a.StationName(st.tacanChannel));
                s.primitives->ClippedText(s, name, font_, X + 6 * cw_, Y3, 5, clip);
            }
        }
    }
    for (int key = 3; key < 25; ++key) {
        // Held keys light up by default. Those that stand for a switch or an open page replace
        // this with the actual state, so holding them doesn't light them by itself.
        bool lit = st.pressed == key;
        switch (key) {
            case 4: lit = a.RadarOn(); break;
            case 9: lit = a.RadarAltimeter(); break;
            case 13: lit = a.JammerOn(); break;
            case 14: lit = st.page == upfront::kTacanEntry || st.tacanChannel != 0; break;
            case 18: lit = st.page == upfront::kCom1Entry; break;
            case 19: lit = st.page == upfront::kCom2Entry; break;
            case 23: lit = a.DataLinkOn(); break;
            default: break;
        }
        DrawKey(s, g, key, lit, upfront::Label(false, key));
    }
    buffer_->Finish();
}

void UpFrontCtrlInstrument::Blit(InstrumentPlacement& placement) {
    // Passes the laid-out size along with the buffer, because the buffer may be larger than the
    // placement.
    pitblit::Placement(owner_, placement, *buffer_, w_, h_);
}

extern "C" Instrument* CreateUpFrontCtrlInstrument(PitRenderer* pit, const CockpitRect& smallest,
                                                   const CockpitRect& largest) {
    (void)smallest;
    return new UpFrontCtrlInstrument(pit, largest);
}
