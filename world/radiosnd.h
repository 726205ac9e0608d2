// The flight's sound renderer as the radio director's speech: the program's
// links speak on the render manager's renderer, a test on its own.
#pragma once

#include "shell/soundrend.h"
#include "world/radio.h"

class RendererSpeech final : public RadioSpeech {
public:
    explicit RendererSpeech(SoundRenderer& renderer) : renderer_(renderer) {}
    const SoundRenderer& Renderer() const { return renderer_; }

    int Open(int listId) override {
        const int channel = renderer_.OpenChannel();
        if (channel >= 0) renderer_.LoadSoundList(channel, listId, true);
        return channel;
    }
    void Close(int channel) override { renderer_.CloseChannel(channel); }
    bool Play(int channel, const int* fragments, int count, int offset, SoundEventFunction start,
              SoundEventFunction finish, void* user, uint32_t* end) override {
        const SoundSequencer* sequencer = renderer_.Sequencer(channel);
        if (!sequencer) return false;
        const size_t before = sequencer->Nodes().size();
        *end = renderer_.PlaySequence(channel, fragments, count, offset, start, user, finish, user);
        return sequencer->Nodes().size() > before;
    }

private:
    SoundRenderer& renderer_;
};
