// The engine and fuel read-out: total and internal fuel with a fuel tape
// and the bingo mark, a small gauge per external tank, and five rows of
// left and right engine values.
#pragma once

#include <string>
#include <vector>

#include "cockpit/instrument.h"
#include "render/rendpit.h"

class ShadowBuffer;
class WeaponLoad;
struct Font;

namespace engfuel {

constexpr int kInternalCapacity = 14400;

struct Tank {
    int station;   // 1-11
    int capacity;  // fuel units
};

// What a frame shows.
struct Inputs {
    int fuel = 0, bingo = 0;
    std::vector<Tank> tanks;  // in station order
    // Per engine: nozzle, rpm, temperature, fuel flow, oil.
    float engine[2][5] = {};
};

// The share of the tanks still filled: what is above the internal
// capacity over the tanks' capacity, at most 1; 0 without capacity.
float TankRatio(int fuel, const std::vector<Tank>& tanks);
// The tanks on stations 1-11 of a weapon load.
std::vector<Tank> TanksOf(const WeaponLoad& load);

}  // namespace engfuel

class EngineFuelInstrument : public Instrument {
public:
    EngineFuelInstrument(PitRenderer* owner, const CockpitRect& largest);
    ~EngineFuelInstrument() override;

    void Activate(InstrumentPlacement& placement) override;
    void Clear(InstrumentPlacement& placement) override;
    void Draw(InstrumentPlacement& placement) override;
    void Blit(InstrumentPlacement& placement) override;

    void Layout(const CockpitRect& rect);
    void Render(const engfuel::Inputs& in);
    void SetFont(const Font* font);
    static engfuel::Inputs Gather();

    ShadowBuffer* Buffer() const { return buffer_; }
    // The texts of the last frame, in drawing order.
    const std::vector<std::string>& Texts() const { return texts_; }
    // The last frame's tank gauges: x of the first column and the top of the fill.
    struct Gauge {
        int x, fillTop;
    };
    const std::vector<Gauge>& Gauges() const { return gauges_; }
    int TapeFillTop() const { return tapeFillTop_; }
    int BingoY() const { return bingoY_; }

private:
    ShadowBuffer* buffer_ = nullptr;
    const Font* font_ = nullptr;
    int cw_ = 8, ch_ = 8;
    int w_ = 0, h_ = 0;
    std::vector<std::string> texts_;
    std::vector<Gauge> gauges_;
    int tapeFillTop_ = 0, bingoY_ = 0;
};

extern "C" Instrument* CreateEngineFuelInstrument(PitRenderer* pit, const CockpitRect& smallest,
                                                  const CockpitRect& largest);
