/*
 * Draws a scoreboard into an off-screen buffer that is later blitted to the screen. Draw gathers a
 * snapshot of the campaign, player and network game into a plain Inputs value and hands it to
 * Render, which formats the rows and keeps their text in lines_. Blit reuses the game type
 * remembered by the last Draw, so it shows nothing until a Draw has seen a head-to-head game. The
 * text helpers keep no state between calls, and the title string serves as a printf format only
 * after its conversions have been checked.
 */
#include "cockpit/score.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "campaign/campaign.h"
#include "cockpit/mfdbase.h"
#include "control/playerctl.h"
#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/primitives.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/settings/settings.h"
#include "render/rendman.h"

namespace score {

namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Whether a format takes exactly one int and nothing else.
bool OneInteger(const char* f) {
    int conversions = 0;
    for (const char* p = f; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        while (*p && std::isdigit(static_cast<unsigned char>(*p))) ++p;
        if (*p == '.') {
            ++p;
            while (*p && std::isdigit(static_cast<unsigned char>(*p))) ++p;
        }
        // A length modifier as in %ld or a star width ends up here and fails, so an accepted
        // format fits the single int argument. A lone % at the end fails too, on the terminator,
        // before the loop could step past it.
        if (*p != 'd' && *p != 'i') return false;
        ++conversions;
    }
    return conversions == 1;
}

}  // namespace

std::string Title(const char* format, int winningScore) {
    if (!format) format = "";
    char text[512];
    if (OneInteger(format)) {
        // Checked above: one int conversion and nothing else.
        std::snprintf(text, sizeof text, format, winningScore);
    } else {
        // Here the format is only an argument, so a %s inside it is copied as text instead of
        // reading a parameter that was not passed.
        std::snprintf(text, sizeof text, "%s %d", format, winningScore);
    }
    return Upper(text);
}

std::string Line(const Player& p) {
    char text[96];
    // The name is padded and cut to 12 characters so that the columns line up, and the numbers get
    // at least two digits: Ace with 5, 3 and 0 gives ACE, nine padding spaces, then " +05 03 00".
    std::snprintf(text, sizeof text, "%-12.12s %+.2d %.2d %.2d", p.nickName.c_str(), p.score, p.kills, p.deaths);
    return Upper(text);
}

}  // namespace score

ScoreInstrument::ScoreInstrument(PitRenderer* owner, const CockpitRect& largest) : Instrument(owner) {
    buffer_ = new ShadowBuffer(std::max(1, largest.right - largest.left), std::max(1, largest.bottom - largest.top), false,
                               1, 8);
    if (PrimaryBuffer* screen = Buffer::lastPrimary) buffer_->SetTarget(screen);
    buffer_->SetPalette(g_FlightPalette);
    buffer_->SetXColor(0, false);
    char format[256] = {};
    SystemSettings::WindowsLoadString(score::kTitleString, format, int(sizeof format));
    format[sizeof format - 1] = 0;
    format_ = format;
    const char* path = FileSettings::Find("tiny.fnt", false);
    ownFont_ = path ? LoadFont(path) : nullptr;
    if (!ownFont_) debug("ERROR: Score board: no font \"tiny.fnt\"; the board is not drawn");
    font_ = ownFont_;
}

ScoreInstrument::~ScoreInstrument() {
    delete buffer_;
    // font_ may point to a font handed in through SetFont, so the loaded one is freed through
    // ownFont_.
    FreeFont(ownFont_);
}

void ScoreInstrument::Activate(InstrumentPlacement& placement) { buffer_->SetPos(placement.rect.left, placement.rect.top); }

void ScoreInstrument::Clear(InstrumentPlacement&) { buffer_->Clear(0); }

score::Inputs ScoreInstrument::Gather() {
    score::Inputs in;
    if (const Campaign* campaign = Campaign::Instance()) in.gameType = campaign->GenerationType();
    if (in.gameType != score::kHeadToHead) return in;
    if (const PlayerControl* p = g_PlayerControl) in.brightness = p->HUDBrightness();
    if (const NetGame* game = NetGame::Instance()) {
        in.winningScore = game->WinningScore();
        const NetPlayer* me = game->Me();
        for (int slot = 0; slot < score::kSlots; ++slot)
            if (const NetPlayer* player = game->GetNetPlayer(slot)) {
                in.present[slot] = true;
                in.players[slot] = {player->NickName() ? player->NickName() : "", player->Score(), player->Kills(),
                                    player->Deaths(), player == me};
            }
    }
    return in;
}

void ScoreInstrument::Draw(InstrumentPlacement&) {
    const score::Inputs in = Gather();
    lastGameType_ = in.gameType;
    Render(in);
}

void ScoreInstrument::Render(const score::Inputs& in) {
    lines_.clear();
    if (in.gameType != score::kHeadToHead) return;
    buffer_->Clear(0);
    const DrawingSurface s = DrawingSurface::Of(*buffer_, buffer_->GetPalette());
    const MFDColorTable& colours = mfd::PublishedColors();
    // The brightness indexes the colour table, so it is held to 0 to 12 first.
    const int b = std::clamp(in.brightness, 0, 12);
    const int highlight = colours[b];
    const BufferRect clip{0, 0, buffer_->Width(), buffer_->Height()};
    const int line = font_ ? font_->charHeight + 1 : 9, x = font_ ? font_->charWidth : 8;
    auto write = [&](const std::string& text, int y, int colour) {
        // The text is recorded even when there is no font or surface to draw it with.
        lines_.push_back(text);
        if (s.primitives && font_) s.primitives->ClippedText(s, text.c_str(), font_, x, y, colour, clip);
    };
    write(score::Title(format_.c_str(), in.winningScore), line, highlight);
    // Rows follow the slot number, so an empty slot leaves a gap: with a line height of 8, slot 3
    // is written at y 40 whether or not slot 2 is taken.
    for (int slot = 0; slot < score::kSlots; ++slot)
        if (in.present[slot]) write(score::Line(in.players[slot]), (slot + 2) * line, colours[in.players[slot].me ? 9 : 7]);
    buffer_->Finish();
}

void ScoreInstrument::Blit(InstrumentPlacement& placement) { Show(placement, lastGameType_, owner_ ? owner_->Panel() : 0); }

bool ScoreInstrument::Show(InstrumentPlacement& placement, int gameType, int panelKey) {
    if (gameType != score::kHeadToHead) return false;
    if (buffer_->Target()) buffer_->Blit();
    if ((panelKey == 512 || panelKey == 1024 || panelKey == 2048) && owner_)
        owner_->InvalidateRect(placement.rect.left, placement.rect.top, placement.rect.right, placement.rect.bottom);
    return true;
}

extern "C" Instrument* CreateScoreInstrument(PitRenderer* pit, const CockpitRect& smallest, const CockpitRect& largest) {
    (void)smallest;
    return new ScoreInstrument(pit, largest);
}
