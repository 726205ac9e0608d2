/*
 * Shows the player's COM1 frequency as one line of text in a small off-screen buffer. Update turns
 * the frequency into text, Draw renders that text at the placement's height, and Blit passes the
 * buffer on only when it has a target. Activate comes before drawing, since it positions the
 * buffer and looks up the font; without a font the read-out is cleared but stays blank.
 */
#include "cockpit/hudctrl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cockpit/mfdbase.h"
#include "cockpit/pitblit.h"
#include "control/playerctl.h"
#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/primitives.h"
#include "render/rendman.h"

HUDCtrlInstrument::HUDCtrlInstrument(PitRenderer* owner, const CockpitRect& largest) : Instrument(owner) {
    // At least one pixel each way, so an empty or inverted rectangle still gives a valid size.
    const int w = std::max(1, largest.right - largest.left), h = std::max(1, largest.bottom - largest.top);
    buffer_ = new ShadowBuffer(w, h, false, 0, 8);
    if (PrimaryBuffer* screen = Buffer::lastPrimary) {
        buffer_->SetTarget(screen);
        buffer_->SetPalette(screen->GetPalette());
    } else {
        buffer_->SetPalette(g_FlightPalette);
    }
    // Gives text_ a reading before the first Update, which also stands for as long as there is no
    // player controller.
    SetFrequency(PlayerControl::kStartCom1Frequency);
}

HUDCtrlInstrument::~HUDCtrlInstrument() { delete buffer_; }

void HUDCtrlInstrument::Activate(InstrumentPlacement& placement) {
    buffer_->SetPos(placement.rect.left, placement.rect.top);
    height_ = int16_t(placement.rect.bottom - placement.rect.top);
    if (owner_) tiny_ = owner_->FindFont("tiny");
}

void HUDCtrlInstrument::Clear(InstrumentPlacement&) {
    pitblit::ClearToBackground(*buffer_);
}

void HUDCtrlInstrument::SetFrequency(float megahertz) {
    // Bounded, and big enough that 1000 and more print in full.
    if (!std::isfinite(megahertz)) megahertz = 0.0f;
    std::snprintf(text_, sizeof text_, "%3.1f", double(megahertz));
}

void HUDCtrlInstrument::Update(InstrumentPlacement&) {
    const PlayerControl* p = g_PlayerControl;
    if (!p) return;
    // The old text is kept for comparison, so the log gets a line only when the shown digits
    // change, not for a change lost in rounding to one decimal.
    char before[sizeof text_];
    std::memcpy(before, text_, sizeof text_);
    SetFrequency(p->Com1Frequency());
    if (std::strcmp(before, text_) != 0) debug("STATUS: Cockpit: COM1 reads %s\n", text_);
}

void HUDCtrlInstrument::Draw(InstrumentPlacement& placement) {
    height_ = int16_t(placement.rect.bottom - placement.rect.top);
    Render(height_);
}

void HUDCtrlInstrument::Render(int height) {
    InstrumentPlacement none{};
    Clear(none);
    const DrawingSurface s = DrawingSurface::Of(*buffer_, buffer_->GetPalette());
    if (s.primitives && tiny_) {
        const int tw = tiny_->charWidth, th = tiny_->charHeight;
        // Not clipped to the placement; only to the buffer.
        const BufferRect clip{0, 0, buffer_->Width(), buffer_->Height()};
        // Starts half a character in and is centred vertically: height 20 with 8-pixel characters
        // gives y = 10 - 4 = 6.
        s.primitives->ClippedText(s, text_, tiny_, tw / 2, int(height / 2.0 - th / 2.0), mfd::PublishedColors()[5], clip);
    }
    buffer_->Finish();
}

void HUDCtrlInstrument::Blit(InstrumentPlacement&) {
    if (buffer_->Target()) buffer_->Blit();
}

extern "C" Instrument* CreateHUDCtrlInstrument(PitRenderer* pit, const CockpitRect& smallest,
                                               const CockpitRect& largest) {
    (void)smallest;
    return new HUDCtrlInstrument(pit, largest);
}
