// The radar-warning receiver's pictures: display page 11, a heading-up scope
// of every emitter that searches, locks or shoots at the aircraft with its
// symbol, threat digit and read-outs and a cursor that designates the
// nearest emitter for a radiation-seeking store; and the small scope on the
// panel that shows the same emitters over the panel art.
#pragma once

#include <cstdint>
#include <vector>

#include "cockpit/avionics.h"
#include "cockpit/instrument.h"
#include "cockpit/mfdpage.h"
#include "outside/graphics/buffer.h"
#include "render/rendpit.h"

class ShadowBuffer;
class WorldObject;

// An emitter as the scopes draw it.
struct RhawEmitter {
    WorldObject* object = nullptr;
    int list = 0;                          // 0 search, 1 track, 2 launch
    float lx = 0.0f, ly = 0.0f, lz = 0.0f;  // metres in the aircraft's axes: forward, right, down
    float range = 0.0f;                    // its sensor's reach, metres
    WOFlags flags;
    int side = 0;
    int rangeClass = 0;
};

namespace rhaw {

// The alive emitters of the player's three lists, search first; by default
// the controller's. Tests put their own here.
inline void (*g_emitters)(std::vector<RhawEmitter>& out) = nullptr;
// Whether the selected store homes on radars; by default the player's load.
inline bool (*g_radiationSeeking)() = nullptr;
void Emitters(std::vector<RhawEmitter>& out);
bool RadiationSeekingSelected();

// Where an emitter shows on a scope of centre (cx, cy) and radius R: within
// its sensor's reach the nearer the closer to the centre, beyond it on the
// ring at 0.6666 R; at the aircraft itself the centre.
void ScopePosition(const RhawEmitter& e, int cx, int cy, int R, int& x, int& y);
// 1-3 circle, 4-6 diamond, 7-9 V (steady, bright, blinking bright); 0 none.
int SymbolKind(const WOFlags& flags, int list);
// The threat class digit; -1: the emitter is not shown.
int ThreatDigit(const WOFlags& flags, int side, int rangeClass);

struct Style {
    int steady = 0, bright = 0;  // colours
    int size = 1;                // the symbol's half size s
    const Font* font = nullptr;
    BufferRect clip;             // shapes and digits are clipped to it
    int width = 0, height = 0;   // positions outside are not drawn
    bool blink = false;
};
// One emitter's symbol and digit at (x, y).
void DrawEmitter(const DrawingSurface& s, int x, int y, int kind, int digit, const Style& style);

}  // namespace rhaw

class RhawPage : public MFDPage {
public:
    void Activate(MFDDisplay* display) override;
    void Update(InstrumentPlacement& placement, bool blink) override;
    void Draw(const DrawingSurface& surface, InstrumentPlacement& placement, bool blink,
              const MFDMouseState& mouse) override;
    void DesignateTarget() override;
    void MoveCursor(int direction) override;
    void ScopePosition(const RhawEmitter& e, int& x, int& y) const;

    // The scope's bounds and radius, the symbol size and cursor arm.
    int32_t left = 0, top = 0, right = 0, bottom = 0, boundsWidth = 0, radius = 0;
    int32_t knots = 0, heading = 0, feet = 0;
    int32_t symbol = 0, arm = 0;
    bool blinkOn = false;
    int32_t cursorX = 10, cursorY = 10;

private:
    IntervalTimer blink_{0.5f};
    std::vector<RhawEmitter> emitters_;
};

// The panel's radar-warning scope: the emitters alone on a transparent
// 128-wide buffer, over the panel as a rectangle or as a quad.
class CockpitRhawInstrument : public Instrument {
public:
    CockpitRhawInstrument(PitRenderer* owner, const CockpitRect& largest);
    ~CockpitRhawInstrument() override;

    void Activate(InstrumentPlacement& placement) override;
    void Clear(InstrumentPlacement& placement) override;
    void Draw(InstrumentPlacement& placement) override;
    void Blit(InstrumentPlacement& placement) override;
    void ScopePosition(const RhawEmitter& e, int& x, int& y) const;

    // The steps on a given rectangle and emitters.
    void Layout(const CockpitRect& rect);
    void Render(const std::vector<RhawEmitter>& emitters);
    ShadowBuffer* Buffer() const { return buffer_; }
    int Radius() const { return radius_; }
    bool BlinkOn() const { return blinkOn_; }

private:
    ShadowBuffer* buffer_ = nullptr;
    int w_ = 0, h_ = 0;
    int radius_ = 0, centreX_ = 0, centreY_ = 0, symbol_ = 0;
    int steady_ = 5, bright_ = 8;
    const Font* font_ = nullptr;
    IntervalTimer blink_{0.5f};
    bool blinkOn_ = false;
    std::vector<RhawEmitter> emitters_;
};

extern "C" Instrument* CreateCockpitRhawInstrument(PitRenderer* pit, const CockpitRect& smallest,
                                                   const CockpitRect& largest);
