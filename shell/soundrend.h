// The sound renderer of a flight: sixteen sound channels, each with a sound
// list (key -> sound resource) and a sequencer, and the listener placed at
// the camera every frame. The render manager owns it as its renderer of
// kind 6 and calls the renderer operations; owners of channels (the
// player's aircraft, the radio) open and close their own.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/addr32.h"
#include "render/rendbase.h"
#include "shell/matrix.h"
#include "shell/soundseq.h"

class WOOrient;

// An entry of a sound-list resource.
struct SoundListEntry {
    int32_t key;
    int32_t soundId;
    Addr32<Sound_Data> data;  // the loaded sound; 0 in the file
};
static_assert(sizeof(SoundListEntry) == 12);

// What the renderer reads of its owner every frame to place the listener.
struct SoundCamera {
    double position[3] = {};  // world units
    Mat3x3 matrix;
    int32_t viewMode = 0;              // 2 and 3: cockpit views
    const WOOrient* player = nullptr;  // the player object's frame; null without one
};

class SoundRenderer final : public Renderer, public SoundResolver {
public:
    static constexpr int kChannels = 16;
    static constexpr int kDefaultList = 70001;

    // Mounts soundcat.nob and voicecat.nob; the camera belongs to the owner
    // and outlives the renderer.
    SoundRenderer(RenderManager* manager, const SoundCamera* camera);
    explicit SoundRenderer(const SoundCamera* camera) : SoundRenderer(nullptr, camera) {}
    ~SoundRenderer();
    SoundRenderer(const SoundRenderer&) = delete;
    SoundRenderer& operator=(const SoundRenderer&) = delete;

    // The renderer operations.
    // Opens the default channel with the default list, loaded on demand.
    void Start() override;
    void Stop() override {}
    // Places the listener at the camera.
    void Calc() override;
    void Render() override {}
    // Runs every channel's sequencer.
    void Update() override;
    void Pause(int) override {}
    void Hook2(uint32_t, uint32_t) override {}
    void Hook1(uint32_t) override {}

    // The channel opened, or -1 when all sixteen are in use.
    int OpenChannel();
    void CloseChannel(int channel);
    // On demand, each sound loads when first played; otherwise all now.
    bool LoadSoundList(int channel, int listId, bool onDemand);

    // Schedules one key (see SoundSequencer::Schedule); the time it ends,
    // 0 for a channel that is not open.
    uint32_t PlaySound(int channel, int key, int offset, SoundEventFunction start, void* startUser,
                       SoundEventFunction end, void* endUser);
    uint32_t PlaySequence(int channel, const int* keys, int count, int offset, SoundEventFunction start,
                          void* startUser, SoundEventFunction end, void* endUser);
    bool StartSound(int channel, int key, SoundCondition condition, void* user, bool muted);

    // The key's sound from the channel's list, else from the default
    // channel's, loading it when it is not loaded yet.
    bool Lookup(int channel, int key, SoundLookup* out) override;

    int DefaultChannel() const { return defaultChannel_; }
    int NextFreeChannel() const { return nextFree_; }
    SoundSequencer* Sequencer(int channel) const;

    // The listener's place for a camera (Calc).
    static void PlaceEar(const SoundCamera& camera);

private:
    struct Channel {
        std::unique_ptr<SoundSequencer> sequencer;
        SoundListEntry* list = nullptr;
        int count = 0;
    };

    Channel* Open(int channel);
    // The first entry with the key, loaded when needed; null when none.
    SoundListEntry* Entry(const Channel& channel, int key);
    bool SharesList(int channel) const;
    void ReleaseList(int channel);

    const SoundCamera* camera_;
    Channel channels_[kChannels];
    int defaultChannel_ = -1;
    int nextFree_ = 0;
};
