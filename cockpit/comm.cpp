/*
 * Paints a menu and a statistics line into two buffers and decides frame by frame whether each
 * goes on the screen. Draw gathers the inputs and hands them to Render, which paints and sets the
 * show flags; Blit calls Show, which copies the buffers and uses the flags up. Render must
 * therefore run before Show in each frame that is to show something. The record of what was shown
 * last is shared by all instances.
 */
#include "cockpit/comm.h"

#include <algorithm>
#include <cstdio>

#include "cockpit/mfdbase.h"
#include "control/playerctl.h"
#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/primitives.h"
#include "outside/settings/settings.h"
#include "render/rendman.h"
#include "render/viewman.h"
#include "shell/gameclock.h"
#include "shell/simulator.h"
#include "world/radio.h"

namespace comm {

// The first nine entries get 1 to 9, the tenth and any later one 0. A line is cut to the 95
// characters the buffer holds beside its terminator.
std::vector<std::string> MenuLines(const std::vector<Entry>& menu) {
    std::vector<std::string> lines;
    char text[96];
    for (size_t i = 0; i < menu.size(); ++i) {
        std::snprintf(text, sizeof text, "%d %s", i < 9 ? int(i) + 1 : 0, menu[i].text.c_str());
        lines.emplace_back(text);
    }
    return lines;
}

bool FullScreen(int panelKey) { return panelKey == 512 || panelKey == 1024 || panelKey == 2048; }

}  // namespace comm

namespace {

// What the previous frame showed, for the whole program.
std::vector<comm::Entry> g_lastMenu;
bool g_menuBlitted = false, g_statisticsBlitted = false;

ShadowBuffer* CommBuffer(int width, int height) {
    auto* b = new ShadowBuffer(std::max(1, width), std::max(1, height), false, 1, 8);
    if (PrimaryBuffer* screen = Buffer::lastPrimary) b->SetTarget(screen);
    b->SetPalette(g_FlightPalette);
    b->SetXColor(0, false);
    return b;
}

// A buffer of more than one byte a pixel takes over the screen's palette at each clear, so callers
// fetch the buffer's palette after this call, not before.
void ClearToZero(ShadowBuffer& b) {
    if (b.BytesPerPixel() != 1 && Buffer::lastPrimary) b.SetPalette(Buffer::lastPrimary->GetPalette());
    b.Clear(0);
}

// The selection counts too: moving it makes the menu a changed one, which Render holds back for a
// frame.
bool SameMenu(const std::vector<comm::Entry>& a, const std::vector<comm::Entry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].text != b[i].text || a[i].selected != b[i].selected) return false;
    return true;
}

}  // namespace

// The menu buffer is made once for the largest placement, and Activate narrows it to the actual
// one. The statistics box has a fixed size and place, which Show repeats when it invalidates that
// area.
CommInstrument::CommInstrument(PitRenderer* owner, const CockpitRect& largest) : Instrument(owner) {
    menu_ = CommBuffer(largest.right - largest.left, largest.bottom - largest.top);
    statistics_ = CommBuffer(200, 60);
    statistics_->SetPos(5, 5);
    const char* path = FileSettings::Find("tiny.fnt", false);
    ownFont_ = path ? LoadFont(path) : nullptr;
    if (!ownFont_) debug("ERROR: Radio menu: no font \"tiny.fnt\"; the menu is not drawn");
    font_ = ownFont_;
}

// Only the font loaded by the constructor is freed; one given to SetFont stays its owner's.
CommInstrument::~CommInstrument() {
    delete menu_;
    delete statistics_;
    FreeFont(ownFont_);
}

void CommInstrument::SetFont(const Font* font) { font_ = font; }

void CommInstrument::ResetShown() {
    g_lastMenu.clear();
    g_menuBlitted = g_statisticsBlitted = false;
}

// Must run before Render: the size is zero until then, and the menu text is clipped to it. The
// clamp keeps the source rectangle within the buffer.
void CommInstrument::Activate(InstrumentPlacement& placement) {
    w_ = std::clamp(placement.rect.right - placement.rect.left, 0, menu_->Width());
    h_ = std::clamp(placement.rect.bottom - placement.rect.top, 0, menu_->Height());
    menu_->SetSrcRect(0, 0, w_, h_);
    menu_->SetPos(placement.rect.left, placement.rect.top);
}

void CommInstrument::Clear(InstrumentPlacement&) {
    ClearToZero(*menu_);
    ClearToZero(*statistics_);
}

// A source that does not exist leaves its default, such as brightness 12. The menu takes at most
// 64 entries, and an entry without text becomes an empty string.
comm::Inputs CommInstrument::Gather(const PitRenderer* owner) {
    comm::Inputs in;
    if (owner) in.panelKey = owner->Panel();
    if (const Simulator* sim = g_Simulator) {
        int count = 0;
        if (const RadioMenuItem* items = sim->ChatRecipients(&count))
            for (int i = 0; i < count && i < 64; ++i) in.menu.push_back({items[i].text ? items[i].text : "", items[i].available != 0});
        if (const char* line = sim->StatusLine()) in.statistics = line;
    }
    // The view manager waits for a target to show.
    if (const ViewManager* views = ViewManager::Instance()) in.acquiring = views->Pending();
    in.gameMs = GameClock::GameTime();
    if (const PlayerControl* p = g_PlayerControl) in.brightness = p->HUDBrightness();
    return in;
}

void CommInstrument::Draw(InstrumentPlacement& placement) { Render(placement, Gather(owner_)); }

void CommInstrument::Render(InstrumentPlacement& placement, const comm::Inputs& in) {
    placement.flags = comm::FullScreen(in.panelKey) ? placementflags::kBlitBeforeElements : placementflags::kBlitAfterFlush;
    acquiringLine_ = 0;
    const MFDColorTable& colours = mfd::PublishedColors();
    const int b = std::clamp(in.brightness, 0, 12);
    // The two colours trade ends at brightness 0: the highlight is then entry 0 and the rest entry
    // 12. At brightness 12 it is the other way round, so a selected entry has its own table entry
    // at every setting.
    const int highlight = colours[b], normal = b != 0 ? colours[0] : colours[12];
    if (!in.menu.empty() || in.acquiring) {
        ClearToZero(*menu_);
        const DrawingSurface s = DrawingSurface::Of(*menu_, menu_->GetPalette());
        if (s.primitives && font_) {
            // Rows are a pixel taller than the font and start one row down. With a height of 6,
            // three entries go at 7, 14 and 21 and the blinking text at 28.
            const int line = font_->charHeight + 1, x = font_->charWidth;
            const BufferRect clip{0, 0, w_, h_};
            const std::vector<std::string> lines = comm::MenuLines(in.menu);
            for (size_t i = 0; i < lines.size(); ++i)
                s.primitives->ClippedText(s, lines[i].c_str(), font_, x, int(i + 1) * line,
                                          in.menu[i].selected ? highlight : normal, clip);
            // On for the first 250 ms of each half second; the menu itself is still painted in the
            // other half.
            if (in.acquiring && in.gameMs % 500 < 250) {
                acquiringLine_ = int(lines.size()) + 1;
                s.primitives->ClippedText(s, "Acquiring target...", font_, x, acquiringLine_ * line, highlight, clip);
            }
        }
        menu_->Finish();
        // A new or changed list shows from its second frame on.
        showMenu_ = SameMenu(in.menu, g_lastMenu);
        g_lastMenu = in.menu;
    }
    if (!in.statistics.empty()) {
        showStatistics_ = true;
        ClearToZero(*statistics_);
        const DrawingSurface s = DrawingSurface::Of(*statistics_, statistics_->GetPalette());
        if (s.primitives && font_) {
            const BufferRect clip{0, 0, statistics_->Width(), statistics_->Height()};
            // The length is capped before it is multiplied, which keeps the product small; the box
            // is then cut to the buffer. Thirty characters 4 wide make a box 120 wide.
            const int width = int(std::min<size_t>(in.statistics.size(), 200)) * font_->charWidth;
            // Filled with index 1, as index 0 is the buffer's key colour.
            s.primitives->FilledBox(s, 0, 0, std::min(width, statistics_->Width()) - 1,
                                    std::min(font_->charHeight + 1, statistics_->Height()) - 1, 1);
            s.primitives->ClippedText(s, in.statistics.c_str(), font_, 0, 0, 255, clip);
        }
        statistics_->Finish();
    } else {
        showStatistics_ = false;
    }
}

void CommInstrument::Blit(InstrumentPlacement& placement) { Show(placement, owner_ ? owner_->Panel() : 0); }

// Clearing each flag after its blit makes the menu vanish by itself once Render stops setting it.
// The counters rise even when a buffer has no target to copy to.
void CommInstrument::Show(InstrumentPlacement& placement, int panelKey) {
    menuBlits_ = statisticsBlits_ = 0;
    const bool full = comm::FullScreen(panelKey);
    if (showMenu_) {
        if (menu_->Target()) menu_->Blit();
        ++menuBlits_;
        showMenu_ = false;
        g_menuBlitted = true;
    } else {
        // Runs once, on the first frame without the menu after one with it, so that a full-screen
        // panel repaints what the menu covered.
        if (g_menuBlitted && full && owner_)
            owner_->InvalidateRect(placement.rect.left, placement.rect.top, placement.rect.right, placement.rect.bottom);
        g_menuBlitted = false;
    }
    if (showStatistics_) {
        if (statistics_->Target()) statistics_->Blit();
        ++statisticsBlits_;
        showStatistics_ = false;
        g_statisticsBlitted = true;
    } else {
        // The statistics buffer's area: 200 by 60 from the point 5, 5.
        if (g_statisticsBlitted && full && owner_) owner_->InvalidateRect(5, 5, 205, 65);
        g_statisticsBlitted = false;
    }
}

extern "C" Instrument* CreateCommInstrument(PitRenderer* pit, const CockpitRect& smallest, const CockpitRect& largest) {
    (void)smallest;
    return new CommInstrument(pit, largest);
}
