// The radio menu over the flight screen: the numbered recipients or
// messages the player picks from while composing a call or a chat line,
// "Acquiring target..." blinking while a target view waits for its target,
// and the statistics line in a small box at the top left.
#pragma once

#include <string>
#include <vector>

#include "cockpit/instrument.h"
#include "render/rendpit.h"

class ShadowBuffer;
struct Font;

namespace comm {

struct Entry {
    std::string text;
    bool selected = false;
};

// What a frame shows.
struct Inputs {
    int panelKey = 0;
    std::vector<Entry> menu;
    bool acquiring = false;
    uint32_t gameMs = 0;
    std::string statistics;
    int brightness = 12;  // 0-12
};

// The menu's lines as drawn: "%d %s", numbered 1-9 and then 0.
std::vector<std::string> MenuLines(const std::vector<Entry>& menu);
// Whether the full-screen panels (512, 1024, 2048) are current.
bool FullScreen(int panelKey);

}  // namespace comm

class CommInstrument : public Instrument {
public:
    CommInstrument(PitRenderer* owner, const CockpitRect& largest);
    ~CommInstrument() override;

    void Activate(InstrumentPlacement& placement) override;
    void Clear(InstrumentPlacement& placement) override;
    void Draw(InstrumentPlacement& placement) override;
    void Blit(InstrumentPlacement& placement) override;

    // The frame's two steps on given inputs.
    void Render(InstrumentPlacement& placement, const comm::Inputs& in);
    void Show(InstrumentPlacement& placement, int panelKey);
    static comm::Inputs Gather(const PitRenderer* owner);
    void SetFont(const Font* font);

    ShadowBuffer* MenuBuffer() const { return menu_; }
    ShadowBuffer* StatisticsBuffer() const { return statistics_; }
    bool MenuShown() const { return showMenu_; }
    bool StatisticsShown() const { return showStatistics_; }
    // The line the blinking text went on (1 the first), 0 when not drawn.
    int AcquiringLine() const { return acquiringLine_; }
    // What the last Show blitted.
    int MenuBlits() const { return menuBlits_; }
    int StatisticsBlits() const { return statisticsBlits_; }
    // Forgets what earlier frames showed (the statics of a program run).
    static void ResetShown();

private:
    ShadowBuffer* menu_ = nullptr;
    ShadowBuffer* statistics_ = nullptr;
    const Font* font_ = nullptr;
    Font* ownFont_ = nullptr;
    int w_ = 0, h_ = 0;
    bool showMenu_ = true, showStatistics_ = true;
    int acquiringLine_ = 0;
    int menuBlits_ = 0, statisticsBlits_ = 0;
};

extern "C" Instrument* CreateCommInstrument(PitRenderer* pit, const CockpitRect& smallest, const CockpitRect& largest);
