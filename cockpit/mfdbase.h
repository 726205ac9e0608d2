// The host of the three multi-function displays: one buffer per display
// (and a 256 x 256 work buffer for a display drawn as a quad), the fifteen
// pages, the colour table the other instruments share, the bezel labels,
// the damage gate and the mouse on a display. Which page a display shows,
// and which display is current, are the player's controller's.
#pragma once

#include <cstdint>

#include "cockpit/instrument.h"
#include "cockpit/avionics.h"
#include "render/rendpit.h"

class MFDPage;
class Palette;
class ShadowBuffer;
struct Font;

struct MFDColorTable {
    int32_t colors[15];
    PitRenderer* pit;
    const Font* font;  // the label font, twice
    const Font* font2;

    // Entries 0-12 double as the HUD brightness steps.
    int operator[](int i) const { return i >= 0 && i < 15 ? colors[i] : colors[0]; }
    // The table as the host builds it, matched against a palette (none:
    // the matched entries are 0).
    static MFDColorTable Build(const Palette* palette, PitRenderer* pit);
};

struct MFDDisplay {
    ShadowBuffer* buffer = nullptr;
    int32_t left = 16, top = 16, right = 16, bottom = 16;
    int32_t centreX = 16, centreY = 16;
    int16_t height = 0, width = 0;
    float radius = 0.0f;
    const MFDColorTable* colors = nullptr;
};

struct MFDMouseState {
    int32_t display = 3;
    int32_t x = 0, y = 0;
    int32_t event = 0;  // 1 left down, 2 left up, 4 right down
    uint8_t rightClick = 0, leftClick = 0;
};

namespace mfd {
constexpr int kDisplays = 3;
constexpr int kPages = 15;
constexpr int kWorkDisplay = 3;
constexpr int kMargin = 16;
// The four display records (3 is the work display of a quad), in the low
// arena while a host lives.
extern MFDDisplay* g_records;
extern MFDMouseState g_mouse;
// The host's pages; null outside a host.
extern MFDPage* g_pages[kPages];
// The host's colour table, or one built the same way on the flight's
// palette when no host exists.
const MFDColorTable& PublishedColors();
// 0 working (40 % or less), 1 damaged, 2 destroyed (100 % or more).
int DamageState(int percent);
// The damage of a player's system in percent; null: the player's own.
inline int (*g_damagePercent)(int system) = nullptr;
int DamagePercent(int system);
}  // namespace mfd

class MFDBase : public Instrument {
public:
    MFDBase(PitRenderer* owner, const CockpitRect& largest);
    ~MFDBase() override;

    void Activate(InstrumentPlacement& placement) override;
    void Deactivate(InstrumentPlacement& placement) override;
    void Start() override;
    void Update(InstrumentPlacement& placement) override;
    void Draw(InstrumentPlacement& placement) override;
    void Blit(InstrumentPlacement& placement) override;

    static void ClearDisplay(int display);
    // The display number a placement uses: 3 for a quad, else its index
    // 0-2; -1 (logged) for an index outside them.
    static int DisplayOf(const InstrumentPlacement& placement);
    int DisplayState(int display) const { return display >= 0 && display < 3 ? damage_[display] : 0; }
    const MFDColorTable& Colors() const { return colors_; }
    // The bezel labels of page on a display record.
    void DrawLabels(const DrawingSurface& surface, int display, int record, int page) const;

private:
    static void OnMouse(void* user, int event, int x, int y, int value);

    MFDColorTable colors_{};
    IntervalTimer blink_{1.0f};
    bool blinkFlag_ = false;
    int screenWidth_ = 0, screenHeight_ = 0;
    int damage_[3] = {};
    int shown_[3] = {-1, -1, -1};  // the page each display was last updated with
};

extern "C" Instrument* CreateMFDBase(PitRenderer* pit, const CockpitRect& smallest, const CockpitRect& largest);
