/*
 * Turns chat messages into one line of text and keeps it painted in a small buffer of its own.
 * Step picks the text and marks a change, Draw repaints the buffer on a change, and Blit copies it
 * to the screen each time. The buffer belongs to a placement, from Activate to Deactivate, while
 * the text, its expiry and the count of lines taken belong to the instrument.
 */
#include "cockpit/chat.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/font.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/primitives.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/settings/settings.h"
#include "platform/arena.h"
#include "render/rendman.h"
#include "shell/gameclock.h"

namespace chat {

// With both fields empty just the sender is replaced, giving "? : "; a sender "Al" with no text
// gives "Al : ?".
std::string LineOf(const _CHAT_MESSAGE& m) {
    // Never past a field, terminated or not.
    std::string sender(m.sender, strnlen(m.sender, sizeof m.sender));
    std::string text(m.text, strnlen(m.text, sizeof m.text));
    if (sender.empty())
        sender = "?";
    else if (text.empty())
        text = "?";
    std::string line = sender + " : " + text;
    // The limit covers the whole line: a ten-character sender and the separator leave 56
    // characters of text.
    if (line.size() > size_t(kLineLength)) line.resize(size_t(kLineLength));
    return line;
}

}  // namespace chat

namespace {

// The placement's word holds a low cell with the buffer's address.
ShadowBuffer** CellOf(const InstrumentPlacement& p) {
    // The word has 32 bits, so the cell must lie in low memory; zero means the placement is not
    // active.
    return reinterpret_cast<ShadowBuffer**>(static_cast<uintptr_t>(p.instrumentData));
}

}  // namespace

ChatInstrument::ChatInstrument(PitRenderer* owner) : Instrument(owner) {
    const char* path = FileSettings::Find("e_font01.fnt", false);
    ownFont_ = path ? LoadFont(path) : nullptr;
    if (!ownFont_) debug("ERROR: Chat line: no font \"e_font01.fnt\"; the line is not drawn");
    font_ = ownFont_;
}

// Frees the font loaded here, not font_, which SetFont may have pointed at a font owned elsewhere.
ChatInstrument::~ChatInstrument() { FreeFont(ownFont_); }

ShadowBuffer* ChatInstrument::BufferOf(const InstrumentPlacement& p) {
    ShadowBuffer** cell = CellOf(p);
    return cell ? *cell : nullptr;
}

// A second call on an active placement changes nothing. If the cell cannot be allocated the word
// stays zero, and the other methods treat the placement as inactive.
void ChatInstrument::Activate(InstrumentPlacement& p) {
    if (CellOf(p)) return;
    const Palette* palette = g_FlightPalette;
    background_ = palette ? palette->MatchColor(0, 1, 255) : 0;
    ink_ = palette ? palette->MatchColor(0xff00, 1, 255) : 255;
    auto** cell = static_cast<ShadowBuffer**>(platform::LowAllocZeroed(sizeof(ShadowBuffer*)));
    if (!cell) return;
    auto* buffer = new ShadowBuffer(std::max(1, p.rect.right - p.rect.left), std::max(1, p.rect.bottom - p.rect.top),
                                    false, 0, 8);
    buffer->SetPalette(g_FlightPalette);
    buffer->SetPos(p.rect.left, p.rect.top);
    if (PrimaryBuffer* screen = Buffer::lastPrimary) buffer->SetTarget(screen);
    *cell = buffer;
    p.instrumentData = uint32_t(reinterpret_cast<uintptr_t>(cell));
    changed_ = true, redraw_ = 2;
}

// The buffer goes before the cell that holds its address. Zeroing the word lets Activate run
// again.
void ChatInstrument::Deactivate(InstrumentPlacement& p) {
    ShadowBuffer** cell = CellOf(p);
    if (!cell) return;
    delete *cell;
    platform::LowFree(cell);
    p.instrumentData = 0;
}

void ChatInstrument::Clear(InstrumentPlacement& p) {
    if (ShadowBuffer* b = BufferOf(p)) b->Clear(uint32_t(background_));
}

void ChatInstrument::Update(InstrumentPlacement& p) { Step(p, GameClock::RealTime()); }

// Typing comes before received lines, which wait untaken meanwhile. One received line is taken a
// frame, so of three arriving together the first two show for a frame each and the third stays.
void ChatInstrument::Step(InstrumentPlacement& p, uint32_t now) {
    changed_ = false;
    NetChat* net = NetChat::Instance();
    // The lines received went (a new game): start over.
    if (net && net->Received().size() < seen_) seen_ = net->Received().size();
    if (net && net->Sending()) {
        _CHAT_MESSAGE message;
        std::memset(&message, 0, sizeof message);
        net->ViewInputMessage(&message);
        text_ = chat::LineOf(message);
        expiry_ = now + chat::kShowMs;
        changed_ = true;
    } else if (net && net->Received().size() > seen_) {
        // The next line received, each field bounded as typed lines are.
        const auto& line = net->Received()[seen_++];
        _CHAT_MESSAGE message;
        // strncpy adds no terminator when it fills its count, so the zeroed last byte ends a cut
        // field.
        std::memset(&message, 0, sizeof message);
        std::strncpy(message.sender, line.first.c_str(), sizeof message.sender - 1);
        std::strncpy(message.text, line.second.c_str(), sizeof message.text - 1);
        text_ = chat::LineOf(message);
        expiry_ = now + chat::kShowMs;
        changed_ = true;
    } else if (!text_.empty() && int32_t(now - expiry_) >= 0) {
        // The signed difference keeps the test right when the clock wraps: now 0xFFFFFFF0 and
        // expiry 0x10 give -32, not yet due.
        text_.clear();
        changed_ = true;
    }
    const int fontHeight = font_ ? font_->charHeight : 0;
    // Centres the line: a height of 30 and a font of 8 give 11.
    y_ = (p.rect.bottom - p.rect.top - fontHeight) / 2;
}

void ChatInstrument::Draw(InstrumentPlacement& p) {
    if (!changed_) return;
    redraw_ = 2;
    ShadowBuffer* b = BufferOf(p);
    if (!b) return;
    const DrawingSurface s = DrawingSurface::Of(*b, b->GetPalette());
    if (s.primitives) {
        s.primitives->FilledBox(s, 0, 0, b->Width() - 1, b->Height() - 1, background_);
        if (font_ && !text_.empty())
            s.primitives->ClippedText(s, text_.c_str(), font_, 2, y_, ink_, BufferRect{0, 0, b->Width(), b->Height()});
    }
    b->Finish();
}

void ChatInstrument::Blit(InstrumentPlacement& p) {
    if (ShadowBuffer* b = BufferOf(p); b && b->Target()) b->Blit();
}

extern "C" Instrument* CreateChatInstrument(PitRenderer* pit, const CockpitRect& smallest, const CockpitRect& largest) {
    (void)smallest, (void)largest;
    return new ChatInstrument(pit);
}
