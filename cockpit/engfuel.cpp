/*
 * Draws a read-out of fuel, external tanks and two engines into an off-screen buffer and copies
 * that to the panel. Activate sets size and position through Layout, which has to come first,
 * since Render draws nothing while the size is zero. Each Draw takes a snapshot of the player's
 * state with Gather and hands it to Render, which reads no game state itself. Blit then puts the
 * buffer on the placement.
 */
#include "cockpit/engfuel.h"

#include <algorithm>
#include <cstdio>

#include "cockpit/pitblit.h"
#include "control/playerctl.h"
#include "flight/flightmodel.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/primitives.h"
#include "render/rendman.h"
#include "shell/propmgr.h"
#include "shell/weapprop.h"
#include "world/weapload.h"
#include "world/wobject.h"

namespace engfuel {

// Fuel counts as internal up to kInternalCapacity, and only the rest is spread over the tanks:
// 17400 units with two tanks of 2000 give 3000 / 4000 = 0.75. A negative capacity counts as 0.
float TankRatio(int fuel, const std::vector<Tank>& tanks) {
    long long capacity = 0;
    for (const Tank& t : tanks) capacity += std::max(0, t.capacity);
    // No capacity at all: nothing in the tanks.
    if (capacity <= 0) return 0.0f;
    return std::min(1.0f, float(std::max(fuel - kInternalCapacity, 0)) / float(capacity));
}

// Sums capacity per station, so several tanks on one hardpoint become one entry, and the final
// walk upwards gives the station order. Stations are marked apart from their sums, so a tank of
// capacity 0 is still listed.
std::vector<Tank> TanksOf(const WeaponLoad& load) {
    std::vector<Tank> tanks;
    int capacity[12] = {};
    bool counted[12] = {};
    for (int i = AircraftWeaponLoad::kBuiltIn; i < load.StoreCount(); ++i) {
        const ObjectProperty* p = load.StoreWeaponProperty(i);
        if (!p || !p->Flags().Within(4, 32)) continue;
        for (int r = 0; r < load.Count(i); ++r) {
            const StationRecord* at = load.Station(i, load.HardpointSlot(i, r));
            if (!at || at->hardpoint < 1 || at->hardpoint > 11) continue;
            counted[at->hardpoint] = true;
            capacity[at->hardpoint] += WeaponProperty(*p).FuelCapacity();
        }
    }
    for (int s = 1; s <= 11; ++s)
        if (counted[s]) tanks.push_back({s, capacity[s]});
    return tanks;
}

}  // namespace engfuel

namespace {

// Cuts towards zero. NaN becomes 0 and the rest is clamped first, because converting a double that
// doesn't fit an int is undefined.
int FuelTrunc(double v) {
    if (!(v == v)) return 0;
    return int(std::clamp(v, -1.0e9, 1.0e9));
}

}  // namespace

EngineFuelInstrument::EngineFuelInstrument(PitRenderer* owner, const CockpitRect& largest) : Instrument(owner) {
    // 256 wide whatever the placement: a wider one shows its first 256 columns.
    buffer_ = new ShadowBuffer(256, std::max(1, largest.bottom - largest.top), false, 0, 8);
    if (PrimaryBuffer* screen = Buffer::lastPrimary) buffer_->SetTarget(screen);
    buffer_->SetPalette(g_FlightPalette);
    const bool wide800 = Buffer::lastPrimary && Buffer::lastPrimary->Width() == 800;
    SetFont(owner ? owner->FindFont(wide800 ? "button" : "tiny") : nullptr);
}

EngineFuelInstrument::~EngineFuelInstrument() { delete buffer_; }

void EngineFuelInstrument::SetFont(const Font* font) {
    font_ = font;
    if (font_) cw_ = font_->charWidth, ch_ = font_->charHeight;
}

void EngineFuelInstrument::Activate(InstrumentPlacement& placement) {
    Layout(placement.rect);
    placement.flags = placement.quad.get() && placement.quadCount >= 4 ? placementflags::kBlitBeforeElements
                                                                         : placementflags::kBlitAfterFlush;
}

// The width stays unclamped because Render places things by fractions of it; only the part to copy
// is cut to the buffer. A placement 300 wide is laid out over 300 columns and shows 256.
void EngineFuelInstrument::Layout(const CockpitRect& rect) {
    w_ = std::max(0, rect.right - rect.left);
    h_ = std::clamp(rect.bottom - rect.top, 0, buffer_->Height());
    buffer_->SetSrcRect(0, 0, std::min(w_, buffer_->Width()), h_);
    buffer_->SetPos(rect.left, rect.top);
}

void EngineFuelInstrument::Clear(InstrumentPlacement&) {
    pitblit::ClearToBackground(*buffer_);
}

// Whatever is absent leaves its zeros, so without a flight model the engine rows show 0. The order
// of the five engine values has to match kLabels in Render, which pairs them by index alone.
engfuel::Inputs EngineFuelInstrument::Gather() {
    engfuel::Inputs in;
    if (PlayerControl* p = g_PlayerControl) {
        in.fuel = p->Fuel(), in.bingo = p->BingoFuel();
        if (WorldObject* owner = p->Owner())
            if (const WeaponLoad* load = owner->GetWeaponLoad()) in.tanks = engfuel::TanksOf(*load);
    }
    if (const KvFlightModel* f = g_PlayerFlightModel) {
        EngineState e[2];
        f->GetEngineStats(e[0], e[1]);
        for (int k = 0; k < 2; ++k) {
            in.engine[k][0] = e[k].value[EngineState::Nozzle];
            in.engine[k][1] = e[k].value[EngineState::N1];
            in.engine[k][2] = e[k].value[EngineState::ExhaustGasTemperature];
            in.engine[k][3] = e[k].value[EngineState::FuelFlow];
            in.engine[k][4] = e[k].value[EngineState::OilPressure];
        }
    }
    return in;
}

void EngineFuelInstrument::Draw(InstrumentPlacement&) { Render(Gather()); }

void EngineFuelInstrument::Render(const engfuel::Inputs& in) {
    InstrumentPlacement none{};
    Clear(none);
    texts_.clear(), gauges_.clear();
    const DrawingSurface s = DrawingSurface::Of(*buffer_, buffer_->GetPalette());
    if (!s.primitives || w_ <= 0 || h_ <= 0) {
        buffer_->Finish();
        return;
    }
    const int W = w_, H = h_, cw = cw_, ch = ch_;
    const BufferRect clip{0, 0, std::min(W, buffer_->Width()), H};
    auto line = [&](int x0, int y0, int x1, int y1, int c) { s.primitives->ClippedLine(s, x0, y0, x1, y1, c, clip); };
    auto outline = [&](int x0, int y0, int x1, int y1) {
        line(x0, y0, x1, y0, 5), line(x1, y0, x1, y1, 5), line(x1, y1, x0, y1, 5), line(x0, y1, x0, y0, 5);
    };
    // Both corners are inclusive. FilledBox gets no clip rectangle, unlike the line and text
    // calls, so the box is cut to the visible area here and dropped when nothing is left.
    auto fill = [&](int x0, int y0, int x1, int y1) {
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, clip.right - 1), y1 = std::min(y1, H - 1);
        if (x0 <= x1 && y0 <= y1) s.primitives->FilledBox(s, x0, y0, x1, y1, 5);
    };
    auto text = [&](const char* t, int x, int y) {
        texts_.emplace_back(t);
        if (font_) s.primitives->ClippedText(s, t, font_, x, y, 5, clip);
    };
    char buffer[32];
    // The clamp bounds the text's length: -1000000.0 takes 10 characters of the buffer's 32.
    auto number = [&](const char* format, double v, int x, int y) {
        std::snprintf(buffer, sizeof buffer, format, std::clamp(v, -1.0e6, 1.0e6));
        text(buffer, x, y);
    };
    line(0, FuelTrunc(0.6 * H), W - 1, FuelTrunc(0.6 * H), 5);

    // Fuel.
    const int F = std::max(0, in.fuel), B = std::max(0, in.bingo);
    text("TOTAL", cw, ch);
    number("%5.1f", F / 1000.0, cw, FuelTrunc(2.5 * ch));
    const int left = FuelTrunc(0.44 * W), top = FuelTrunc(0.06 * H), right = FuelTrunc(0.72 * W),
              bottom = FuelTrunc(0.33 * H);
    outline(left, top, right, bottom);
    const int Fi = std::min(F, engfuel::kInternalCapacity);
    // The fill's top row moves up with the fuel. With top 6 and bottom 33 the span is 26, so 7200
    // units give 33 - 13 = 20, and a full 14400 gives 7, the row just inside the outline.
    tapeFillTop_ = bottom - int(int64_t(Fi) * (bottom - top - 1) / engfuel::kInternalCapacity);
    fill(left + 1, tapeFillTop_, right - 1, bottom);
    text("INT:", right - 1 + cw, ch);
    number("%4.1f", Fi / 1000.0, right - 1 + cw, FuelTrunc(2.5 * ch));
    const int Bi = std::min(B, engfuel::kInternalCapacity);
    bingoY_ = bottom - int(int64_t(Bi) * (bottom - top - 1) / engfuel::kInternalCapacity);
    // Drawn after the fill, in another colour, or a tape filled above the mark would cover it.
    line(FuelTrunc(0.44 * W) + 1, bingoY_, FuelTrunc(0.72 * W) - 1, bingoY_, 1);
    text(">", FuelTrunc(0.39 * W), bingoY_ - 2);
    text("BINGO", cw, 4 * ch);
    number("%5.1f", Bi / 1000.0, cw, FuelTrunc(5.5 * ch));
    text("EXT:", cw, 7 * ch);
    if (!in.tanks.empty()) {
        // One ratio serves all tanks: they are shown as draining evenly, each by its own capacity.
        const float ratio = engfuel::TankRatio(F, in.tanks);
        int x = left + 1;
        const int gaugeTop = FuelTrunc(0.43 * H), gaugeBottom = FuelTrunc(0.5 * H);
        for (const engfuel::Tank& t : in.tanks) {
            switch (t.station) {
                case 3: x = FuelTrunc(0.03 * W); break;
                case 4: x = FuelTrunc(0.23 * W); break;
                case 6: x = FuelTrunc(0.43 * W); break;
                case 8: x = FuelTrunc(0.63 * W); break;
                case 9: x = FuelTrunc(0.83 * W); break;
                default: break;
            }
            outline(x, gaugeTop, FuelTrunc(x + 0.12 * W), gaugeBottom);
            ++x;
            // A gauge from 43 to 50 at ratio 0.5 fills from 50 - 3 = 47. At 0 the top is 50, below
            // the last filled row 49, so fill draws nothing.
            const int fillTop = gaugeBottom - FuelTrunc((gaugeBottom - gaugeTop - 1) * double(ratio));
            gauges_.push_back({x, fillTop});
            fill(x, fillTop, FuelTrunc(x - 1 + 0.12 * W) - 1, gaugeBottom - 1);
            number("%2.1f", t.capacity * double(ratio) / 1000.0, x, FuelTrunc(gaugeBottom - 1 + cw / 2.0));
        }
    }

    // Engines.
    static const char* const kLabels[5] = {"NOZ%", "RPM", "TEMP", "FF", "OIL"};
    // In character widths. The numbers take columns 1-6 and 13-18, and each start centres its
    // label on 9.5 between them: "NOZ%" from 7.5 to 11.5, "FF" from 8.5 to 10.5.
    const double labelX[5] = {7.5, 8, 7.5, 8.5, 8};
    int y = FuelTrunc(0.67 * H);
    for (int row = 0; row < 5; ++row, y += FuelTrunc(1.4 * ch)) {
        number("%5.0f", in.engine[0][row], cw, y);
        text(kLabels[row], FuelTrunc(labelX[row] * cw), y);
        number("%5.0f", in.engine[1][row], 13 * cw, y);
    }
    buffer_->Finish();
}

void EngineFuelInstrument::Blit(InstrumentPlacement& placement) {
    pitblit::Placement(owner_, placement, *buffer_, std::min(w_, buffer_->Width()), h_);
}

extern "C" Instrument* CreateEngineFuelInstrument(PitRenderer* pit, const CockpitRect& smallest,
                                                  const CockpitRect& largest) {
    (void)smallest;
    return new EngineFuelInstrument(pit, largest);
}
