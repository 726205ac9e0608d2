// The chat line of a network flight: the message being typed, or the last
// one received, for ten seconds after its last change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cockpit/instrument.h"
#include "render/rendpit.h"

class ShadowBuffer;
struct Font;
struct _CHAT_MESSAGE;

namespace chat {

constexpr int kLineLength = 69;
constexpr uint32_t kShowMs = 10000;
// A message's line: "sender : text", each read only within its field, an
// empty sender (else an empty text) shown as "?", cut to 69 characters.
std::string LineOf(const _CHAT_MESSAGE& message);

}  // namespace chat

class ChatInstrument : public Instrument {
public:
    explicit ChatInstrument(PitRenderer* owner);
    ~ChatInstrument() override;

    void Activate(InstrumentPlacement& placement) override;
    void Deactivate(InstrumentPlacement& placement) override;
    void Clear(InstrumentPlacement& placement) override;
    void Update(InstrumentPlacement& placement) override;
    void Draw(InstrumentPlacement& placement) override;
    void Blit(InstrumentPlacement& placement) override;

    // One frame's update at a time in milliseconds.
    void Step(InstrumentPlacement& placement, uint32_t now);
    void SetFont(const Font* font) { font_ = font; }
    const std::string& Text() const { return text_; }
    bool Changed() const { return changed_; }
    static ShadowBuffer* BufferOf(const InstrumentPlacement& placement);

private:
    const Font* font_ = nullptr;
    Font* ownFont_ = nullptr;
    std::string text_;
    uint32_t expiry_ = 0;
    bool changed_ = false;
    int redraw_ = 0;
    int y_ = 0;
    size_t seen_ = 0;  // received lines taken
    int background_ = 0, ink_ = 0;
};

extern "C" Instrument* CreateChatInstrument(PitRenderer* pit, const CockpitRect& smallest, const CockpitRect& largest);
