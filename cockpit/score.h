// The score board of a head-to-head game: a title with the winning score
// and a line per player with nickname, score, kills and deaths.
#pragma once

#include <string>
#include <vector>

#include "cockpit/instrument.h"
#include "render/rendpit.h"

class ShadowBuffer;
struct Font;

namespace score {

constexpr int kHeadToHead = 4;
constexpr int kTitleString = 4228;
constexpr int kSlots = 12;

struct Player {
    std::string nickName;
    int score = 0, kills = 0, deaths = 0;
    bool me = false;
};

struct Inputs {
    int gameType = 0;
    int winningScore = 0;
    int brightness = 12;
    bool present[kSlots] = {};
    Player players[kSlots];
};

// The title: the format with the winning score when it holds exactly one
// integer conversion (and nothing else to fill), else the text, a space
// and the number; upper case.
std::string Title(const char* format, int winningScore);
// A player's line, upper case.
std::string Line(const Player& player);

}  // namespace score

class ScoreInstrument : public Instrument {
public:
    ScoreInstrument(PitRenderer* owner, const CockpitRect& largest);
    ~ScoreInstrument() override;

    void Activate(InstrumentPlacement& placement) override;
    void Clear(InstrumentPlacement& placement) override;
    void Draw(InstrumentPlacement& placement) override;
    void Blit(InstrumentPlacement& placement) override;

    void Render(const score::Inputs& in);
    // True when it blitted.
    bool Show(InstrumentPlacement& placement, int gameType, int panelKey);
    static score::Inputs Gather();
    void SetFont(const Font* font) { font_ = font; }
    void SetTitleFormat(const char* format) { format_ = format ? format : ""; }

    ShadowBuffer* Buffer() const { return buffer_; }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    ShadowBuffer* buffer_ = nullptr;
    const Font* font_ = nullptr;
    Font* ownFont_ = nullptr;
    std::string format_;
    int lastGameType_ = 0;
    std::vector<std::string> lines_;
};

extern "C" Instrument* CreateScoreInstrument(PitRenderer* pit, const CockpitRect& smallest, const CockpitRect& largest);
