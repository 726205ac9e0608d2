/*
 * Turns each instrument call on a placement into a display record and a page object, and passes it
 * on. The constructor puts the records, colour table, pages and key hook into globals, and the
 * destructor withdraws them. Activate has to come first, since it sizes the record and stores its
 * address in the placement. Update then sets the blink flag and damage state that Draw goes by,
 * Draw paints page and labels into the record's shadow buffer, and Blit carries the result to the
 * screen. Pages are kept by number, so two displays on the same page share one object and its
 * state.
 */
#include "cockpit/mfdbase.h"

#include <algorithm>

#include "cockpit/mfdatt.h"
#include "cockpit/mfdengine.h"
#include "cockpit/mfdflir.h"
#include "cockpit/mfdgmap.h"
#include "cockpit/mfdmmap.h"
#include "cockpit/mfdhsi.h"
#include "cockpit/mfdpaddle.h"
#include "cockpit/mfdpage.h"
#include "cockpit/mfdradar.h"
#include "cockpit/mfdspin.h"
#include "cockpit/mfdstores.h"
#include "cockpit/mfdtact.h"
#include "cockpit/mfdtws.h"
#include "cockpit/quadblit.h"
#include "cockpit/rhaw.h"
#include "control/mfdaction.h"
#include "control/playerctl.h"
#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/primitives.h"
#include "platform/arena.h"
#include "render/rendman.h"
#include "render/rendpit.h"
#include "render/scene.h"

namespace mfd {

MFDDisplay g_fallbackDisplays[4];
MFDDisplay* g_records = g_fallbackDisplays;
MFDMouseState g_mouse;
MFDPage* g_pages[kPages] = {};

namespace {
const MFDColorTable* g_published = nullptr;
MFDColorTable g_fallback{};
}  // namespace

// Without a host the table is rebuilt on each call, so it follows a change of flight palette.
// Callers then hold a reference to one static table whose contents the next call rewrites.
const MFDColorTable& PublishedColors() {
    if (g_published) return *g_published;
    g_fallback = MFDColorTable::Build(g_FlightPalette, nullptr);
    return g_fallback;
}

int DamageState(int percent) { return percent <= 40 ? 0 : percent >= 100 ? 2 : 1; }

// The hook wins over the player's own damage when it is set. With neither hook nor player, every
// system reads as undamaged.
int DamagePercent(int system) {
    if (g_damagePercent) return g_damagePercent(system);
    return g_PlayerControl ? g_PlayerControl->Damage().SystemPercent(system) : 0;
}

}  // namespace mfd

// Both font pointers stay null here; the host fills them in afterwards.
MFDColorTable MFDColorTable::Build(const Palette* palette, PitRenderer* pit) {
    auto match = [palette](uint32_t colour) { return palette ? palette->MatchColor(colour, kFormatRGB, 255) & 0xFF : 0; };
    MFDColorTable t{};
    // The zeros in slots 4, 8 to 11 and 14 only hold the place: the palette matches below
    // overwrite them.
    const int fixed[15] = {14, 2, 4, 6, 0, 5, 8, 13, 0, 0, 0, 0, 15, 1, 0};
    std::copy(fixed, fixed + 15, t.colors);
    t.colors[4] = match(0xffff00);
    t.colors[8] = match(0x74acc1);
    t.colors[9] = match(0xff0000);
    t.colors[10] = match(0x7fff);
    t.colors[11] = match(0xfe6d39);
    t.colors[14] = t.colors[9];
    t.pit = pit;
    return t;
}

namespace {

constexpr int kGroundMap = 1, kMovingMap = 3, kReleasePage = 9;
constexpr int kDefaultPages[3] = {0, 9, 3};

// Keeps the result inside g_pages whatever the controller answers, so callers index the table
// without a check. A display outside 0-2 gives page 0.
int PageOf(int display) {
    if (display < 0 || display >= mfd::kDisplays) return 0;
    const int page = g_PlayerControl ? g_PlayerControl->MFDPage(display) : kDefaultPages[display];
    return std::clamp(page, 0, mfd::kPages - 1);
}

int CurrentDisplay() { return g_PlayerControl ? g_PlayerControl->CurrentMFD() : 0; }

// The caller owns the buffer. Without a primary buffer it is left with no target.
ShadowBuffer* MakeBuffer(int width, int height) {
    auto* b = new ShadowBuffer(width, height, false, 0, 8);
    if (PrimaryBuffer* screen = Buffer::lastPrimary) b->SetTarget(screen);
    b->SetPalette(g_FlightPalette);
    return b;
}

// The font depends on the panel being shown, which is why Activate asks again each time.
const Font* LabelFont(PitRenderer* pit) {
    if (!pit) return nullptr;
    const int key = pit->Panel();
    return pit->FindFont(key == 512 || key == 1024 || key == 2048 ? "fullScreen" : "button");
}

// The panel's display index of a placement: its parameter word.
int IndexOf(const InstrumentPlacement& p) {
    // A placement without a parameter word counts as display 0.
    const int32_t* parameter = p.parameter.get();
    return parameter ? *parameter : 0;
}

// A display key action to the page on the current display.
void ReachPage(int slot, int value) {
    // The action goes to the page object, not to a display, so another display on the same page is
    // affected as well.
    MFDPage* page = mfd::g_pages[PageOf(CurrentDisplay())];
    if (!page) return;
    switch (slot) {
    case 7: page->DesignateTarget(); break;
    case 8: page->BlackHot(value); break;
    case 9: page->MoveCursor(value); break;
    case 10: page->Zoom(value); break;
    default: break;
    }
}

// Numbers 0 to 14 each have a case, so the constructor's loop fills the whole table. Any other
// number gets a plain base page.
MFDPage* MakePage(int number) {
    switch (number) {
    case 0: return new AttitudePage;
    case 1: return new GroundMapPage;
    case 2: return new FlirPage;
    case 3: return new MovingMapPage;
    case 4: return new HsiPage;
    case 5: return new RwsPage;
    case 6: return new TwsPage;
    case 7: return new VsPage;
    case 8: return new BsPage;
    case 9: return new EngineMonitorPage;
    case 10: return new StoresPage;
    case 12: return new SpinRecoveryPage;
    case 11: return new RhawPage;
    case 13: return new TacticalPage;
    case 14: return new PaddleGamePage;
    default: return new MFDPage;
    }
}

}  // namespace

// The index is checked before the quad test, so a quad with a bad index is refused too. All quads
// share the one work record, which therefore holds the layout of the quad activated last.
int MFDBase::DisplayOf(const InstrumentPlacement& p) {
    const int index = IndexOf(p);
    if (index < 0 || index >= mfd::kDisplays) {
        debug("ERROR: MFDBase: placement at (%d, %d, %d, %d) names display %d: displays are 0-2, nothing is drawn there\n",
              p.rect.left, p.rect.top, p.rect.right, p.rect.bottom, index);
        return -1;
    }
    return p.quadCount > 0 ? mfd::kWorkDisplay : index;
}

MFDBase::MFDBase(PitRenderer* owner, const CockpitRect& largest) : Instrument(owner) {
    colors_ = MFDColorTable::Build(g_FlightPalette, owner);
    colors_.font = colors_.font2 = owner ? owner->FindFont("button") : nullptr;
    // Records bound into the placements' 32-bit words: low arena.
    mfd::g_records = static_cast<MFDDisplay*>(platform::LowAllocZeroed(sizeof(MFDDisplay) * 4));
    // An empty or inverted rectangle still gives a buffer of at least one pixel plus margins.
    const int w = std::max(1, largest.right - largest.left), h = std::max(1, largest.bottom - largest.top);
    for (int d = 0; d < 4; ++d) {
        MFDDisplay& r = mfd::g_records[d];
        // The arena hands out zeroed bytes without running constructors, so the assignment is what
        // sets the member defaults, such as edges of 16.
        r = MFDDisplay();
        // The margin is added on both sides: a largest placement of 200 x 150 gets a 232 x 182
        // buffer.
        r.buffer = d < 3 ? MakeBuffer(w + 2 * mfd::kMargin, h + 2 * mfd::kMargin) : MakeBuffer(256, 256);
        r.colors = &colors_;
    }
    if (PrimaryBuffer* screen = Buffer::lastPrimary) screenWidth_ = screen->Width(), screenHeight_ = screen->Height();
    // Published before the pages are made, so a page constructor that asks for the shared colours
    // already gets this table.
    mfd::g_published = &colors_;
    // One page object per page number.
    for (int i = 0; i < mfd::kPages; ++i) mfd::g_pages[i] = MakePage(i);
    mfd::g_mouse = MFDMouseState();
    mfdaction::g_reach = ReachPage;
}

// The buffers go before the block that holds their pointers, and g_records returns to the fallback
// records so that it never points at freed memory.
MFDBase::~MFDBase() {
    for (int d = 0; d < 4; ++d) delete mfd::g_records[d].buffer;
    platform::LowFree(mfd::g_records);
    mfd::g_records = mfd::g_fallbackDisplays;
    // The display records are already freed at this point, so a page's destructor must not touch
    // its display.
    for (MFDPage*& page : mfd::g_pages) delete page, page = nullptr;
    if (mfd::g_published == &colors_) mfd::g_published = nullptr;
    if (mfdaction::g_reach == ReachPage) mfdaction::g_reach = nullptr;
}

void MFDBase::Start() {
    for (MFDPage* page : mfd::g_pages)
        if (page) page->Start();
}

// Lays out the record from the placement's rectangle, clipped to the buffer, then binds it,
// registers the mouse region and activates the page.
void MFDBase::Activate(InstrumentPlacement& p) {
    colors_.font = colors_.font2 = LabelFont(owner_);
    const int n = DisplayOf(p);
    if (n < 0) return;
    MFDDisplay& r = mfd::g_records[n];
    int width = p.rect.right - p.rect.left, height = p.rect.bottom - p.rect.top;
    if (n == mfd::kWorkDisplay) {
        // The work buffer is 256 x 256 with its margin.
        width = std::min(width, 256 - 2 * mfd::kMargin);
        height = std::min(height, 256 - 2 * mfd::kMargin);
    } else if (r.buffer) {
        // Leaves room for a margin on each side: a 232-pixel-wide buffer allows at most 200 pixels
        // of picture.
        width = std::min(width, r.buffer->Width() - 2 * mfd::kMargin);
        height = std::min(height, r.buffer->Height() - 2 * mfd::kMargin);
    }
    r.left = r.top = mfd::kMargin;
    r.right = mfd::kMargin + width;
    r.bottom = mfd::kMargin + height;
    r.centreX = mfd::kMargin + width / 2;
    r.centreY = mfd::kMargin + height / 2;
    r.width = int16_t(width);
    r.height = int16_t(height);
    r.radius = float(std::min(width, height)) / 2.0f;
    if (r.buffer) {
        // Only the area inside the margins is the source, so what a page draws into the margin
        // stays off the screen.
        r.buffer->SetSrcRect(r.left, r.top, r.right, r.bottom);
        r.buffer->SetPos(p.rect.left, p.rect.top);
    }
    // The placement keeps the address in 32 bits, which is why the records must come from the low
    // arena.
    p.instrumentData = uint32_t(reinterpret_cast<uintptr_t>(&r));
    p.flags = p.quadCount > 0 ? placementflags::kBlitBeforeElements : placementflags::kBlitAfterFlush;
    // The value is the display index, so a click selects displays 0-2 only.
    if (g_MouseManager)
        g_MouseManager->SetHotRegion(p.rect.left, p.rect.top, p.rect.right, p.rect.bottom, OnMouse, this, IndexOf(p));
    // Comes last because the page lays itself out from the finished record.
    if (MFDPage* page = mfd::g_pages[PageOf(IndexOf(p))]) page->Activate(&r);
}

void MFDBase::Deactivate(InstrumentPlacement& p) {
    if (DisplayOf(p) < 0) return;
    // Registering the same rectangle with a null handler removes the region that Activate set.
    if (g_MouseManager) g_MouseManager->SetHotRegion(p.rect.left, p.rect.top, p.rect.right, p.rect.bottom, nullptr, nullptr, 0);
}

// Stores the latest event for the pages to read in Draw. Adding the margin turns a position in the
// region into one in the buffer, so 0 becomes 16.
void MFDBase::OnMouse(void*, int event, int x, int y, int value) {
    MFDMouseState& m = mfd::g_mouse;
    const int id = std::clamp(value, 0, mfd::kDisplays - 1);
    // Both flags are set again on each event, so a click stands only until the next event of
    // another kind arrives.
    m.rightClick = event == 4;
    m.leftClick = event == 1;
    if ((event == 4 || event == 1) && g_PlayerControl) g_PlayerControl->SetCurrentMFD(id);
    m.display = id;
    m.event = event;
    m.x = x + mfd::kMargin;
    m.y = y + mfd::kMargin;
}

void MFDBase::Update(InstrumentPlacement& p) {
    blinkFlag_ = blink_.Tick();
    if (DisplayOf(p) < 0) return;
    const int d = IndexOf(p);
    // Logs only on a change. shown_ starts at -1, so the first page is logged as well.
    if (const int page = PageOf(d); page != shown_[d]) {
        static const char* const kNames[mfd::kPages] = {
            "attitude", "ground map", "FLIR", "moving map", "horizontal situation", "range-while-search",
            "track-while-scan", "velocity search", "boresight", "engine monitor", "stores", "radar warning",
            "spin recovery", "tactical", "paddle game"};
        debug("STATUS: MFD: display %d shows page %d (%s)\n", d, page, kNames[page]);
        shown_[d] = page;
    }
    // Displays 0, 1 and 2 are systems 21, 22 and 23.
    const int percent = mfd::DamagePercent(21 + d);
    damage_[d] = mfd::DamageState(percent);
    if (damage_[d] == 2) {
        // A destroyed display lets go of a radar or infrared page.
        if (g_PlayerControl && g_PlayerControl->MFDPage(d) != kReleasePage) {
            // SetMFDPage takes no display and acts on the current one, so the selection is moved
            // to this display and then put back.
            const int saved = g_PlayerControl->CurrentMFD();
            g_PlayerControl->SetCurrentMFD(d);
            g_PlayerControl->SetMFDPage(kReleasePage);
            g_PlayerControl->SetCurrentMFD(saved);
        }
        return;
    }
    if (MFDPage* page = mfd::g_pages[PageOf(d)]) page->Update(p, blinkFlag_);
}

// Relies on the blink flag and damage state from Update. The page draws before the labels, which
// therefore lie on top of it.
void MFDBase::Draw(InstrumentPlacement& p) {
    const int n = DisplayOf(p);
    if (n < 0) return;
    const int d = IndexOf(p);
    MFDDisplay& r = mfd::g_records[n];
    if (!r.buffer) return;
    const bool hudDestroyed = mfd::DamagePercent(17) >= 100;
    const int page = PageOf(d);
    const SceneGraph* scene = owner_ ? owner_->Scene() : nullptr;
    // The ground map and a partly damaged display are not cleared, so their earlier picture stays
    // under the new drawing. A destroyed system 17 or a scene fade clears in those cases too.
    if (hudDestroyed || (scene && scene->FadeLevel() != 0) || (page != kGroundMap && damage_[d] != 1)) ClearDisplay(n);
    // Returns only after the clear, so Blit still shows a blank display instead of the last
    // picture.
    if (hudDestroyed || damage_[d] == 2) return;
    DrawingSurface surface = DrawingSurface::Of(*r.buffer, r.buffer->GetPalette());
    if (MFDPage* shown = mfd::g_pages[page]) shown->Draw(surface, p, blinkFlag_, mfd::g_mouse);
    DrawLabels(surface, d, n, page);
    r.buffer->Finish();
}

// display decides the wording and the ACT mark, while record gives the geometry. The two differ
// for a quad, which is laid out on the work record.
void MFDBase::DrawLabels(const DrawingSurface& s, int display, int record, int page) const {
    const Font* font = colors_.font;
    if (!font || !s.primitives) return;
    const bool spin = g_PlayerControl && g_PlayerControl->SwitchOn(PlayerControl::kSpinRecovery);
    if (spin && page != kMovingMap) return;
    const MFDDisplay& r = mfd::g_records[record];
    const int ink = colors_[page == kMovingMap ? 12 : 5];
    const int cw = font->charWidth, ch = font->charHeight;
    const float w = r.width, h = r.height;
    auto text = [&](float x, float y, const char* t) { s.primitives->Text(s, t, font, int(x), int(y), ink); };
    auto down = [&](float x, float y, const char* t) { s.primitives->VerticalText(s, t, font, int(x), int(y), ink); };
    if (display == CurrentDisplay()) text(r.left + 0.1f * w, r.top + 1, "ACT");
    if (page == 1 || page == 2 || page == 3 || page == 5 || page == 6 || page == 7) {
        text(r.left + 0.34f * w - 1, r.top + 1, "<");
        // Half of five characters to the left centres the word: with left 16, width 200 and
        // 6-pixel characters it runs from 101 to 131, around the centre 116.
        text(r.left + 0.5f * w - 2.5f * cw, r.top + 1, "SCALE");
        text(r.left + 0.66f * w, r.top + 1, ">");
    }
    const float x = r.left + 1;
    // Half the label's height is taken off, so three letters are centred on the 18 % mark; FLIR
    // below takes two heights for its four.
    down(x, r.top + 0.18f * h - 1.5f * ch, display == 1 ? "RWR" : "EMD");
    down(x, r.top + 0.5f * h - ch, "HI");
    down(x, r.top + 0.86f * h - 1.5f * ch, display == 1 ? "WEP" : "EAD");
    const float rx = r.right - cw - 1;
    down(rx, r.top + 0.18f * h - 2 * ch, "FLIR");
    down(rx, r.top + 0.5f * h - 1.5f * ch, "A/A");
    down(rx, r.top + 0.86f * h - 1.5f * ch, "A/G");
    if (page == 5 || page == 6 || page == 7) {
        const float y = r.bottom - ch - 1;
        text(r.left + 0.32f * w, y, "<");
        text(r.left + 0.5f * w - 3.5f * cw, y, "SUBMODE");
        text(r.left + 0.66f * w, y, ">");
    }
}

// A flat placement goes out through its own buffer. A quad has the record's rectangle mapped onto
// its corners on the owner's surface, and is skipped unless it has exactly four.
void MFDBase::Blit(InstrumentPlacement& p) {
    const int n = DisplayOf(p);
    if (n < 0) return;
    MFDDisplay& r = mfd::g_records[n];
    if (!r.buffer) return;
    if (p.quadCount <= 0) {
        r.buffer->Blit();
        return;
    }
    if (!owner_ || p.quadCount != 4 || !p.quad.get()) return;
    DrawingSurface surface;
    owner_->GetDrawingSurface(surface);
    if (!surface.memory) return;
    const CockpitPoint* c = p.quad.get();
    owner_->InvalidateRect(c[0].x, c[0].y, c[1].x, c[1].y);
    owner_->InvalidateRect(c[2].x, c[2].y, c[3].x, c[3].y);
    const void* texels = r.buffer->GetMemoryPtr(true, true);
    QuadBlit(surface, c, 4, texels, r.buffer->Pitch(), {r.left, r.top, r.right, r.bottom});
    r.buffer->Finish();
}

// Static, so pages can call it too; the work display, 3, is accepted.
void MFDBase::ClearDisplay(int n) {
    if (n < 0 || n > 3) return;
    ShadowBuffer* b = mfd::g_records[n].buffer;
    if (!b) return;
    if (b->BytesPerPixel() == 1) {
        b->Clear(1);
        return;
    }
    // Deeper buffers need a colour value, so palette entry 1 is looked up in the buffer's format
    // to match the 8-bit case. Without a palette the raw value 1 is used.
    if (PrimaryBuffer* screen = Buffer::lastPrimary) b->SetPalette(screen->GetPalette());
    const Palette* palette = b->GetPalette();
    const uint16_t* colours = palette ? palette->ColorData(b->Format()) : nullptr;
    b->Clear(colours ? colours[1] : 1);
}

extern "C" Instrument* CreateMFDBase(PitRenderer* pit, const CockpitRect& smallest, const CockpitRect& largest) {
    (void)smallest;
    // Buffers sized for the largest placement serve the smaller ones too, as Activate uses only
    // part of them.
    return new MFDBase(pit, largest);
}
