/*
 * Gives each channel a sound list and a sequencer and feeds both from resources. A play request
 * goes through Open to the channel's sequencer, which calls back into Lookup for the sound data;
 * Update then drives the timing and Calc moves the ear. The constructor mounts the archives before
 * Start loads the default list. Lists are compared by address, and their sounds are held once
 * however many channels use them.
 */
#include "shell/soundrend.h"

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "shell/fint.h"
#include "shell/orient.h"
#include "shell/resource.h"

namespace {

constexpr const char* kArchives[] = {"soundcat.nob", "voicecat.nob"};

// The sound data of a resource, checked against its size; null otherwise.
Sound_Data* LoadSoundData(int id) {
    void* data = ResLoad(id);
    if (!data) return nullptr;
    if (!SoundDataValid(static_cast<Sound_Data*>(data), static_cast<size_t>(ResSize(id)))) {
        debug("ERROR: sound resource %d is not sound data", id);
        // The load above is given back here, since the caller sees null and has nothing to free.
        ResFree(data);
        return nullptr;
    }
    return static_cast<Sound_Data*>(data);
}

}  // namespace

SoundRenderer::SoundRenderer(RenderManager* manager, const SoundCamera* camera)
    : Renderer(manager), camera_(camera) {
    Sound::_dopplerScale = 0.25f;
    for (const char* name : kArchives) {
        const char* path = FileSettings::Find(name, false);
        if (!path) {
            debug("WARNING: sound archive %s not found", name);
        } else if (ResAdd(path, 1) < 0) {
            debug("ERROR: Could not add resource data file: %s", name);
        }
    }
    Sound::SetEarDirUp(0, 1);
}

SoundRenderer::~SoundRenderer() {
    for (int c = kChannels - 1; c >= 0; --c) {
        // The sequencer goes first: its Clear hands sounds back through their Sound_Data, which
        // ReleaseList may free.
        channels_[c].sequencer.reset();
        ReleaseList(c);
    }
    for (const char* name : kArchives) ResRemove(name);
}

void SoundRenderer::Start() {
    defaultChannel_ = OpenChannel();
    if (defaultChannel_ >= 0) LoadSoundList(defaultChannel_, kDefaultList, true);
}

void SoundRenderer::Calc() {
    if (camera_) PlaceEar(*camera_);
}

void SoundRenderer::PlaceEar(const SoundCamera& camera) {
    int32_t position[3];
    for (int i = 0; i < 3; ++i) position[i] = Fint(camera.position[i]).Raw();
    Mat3x3 matrix = camera.matrix;
    float scalar = 0.0f;
    // In modes 2 and 3 the player's frame replaces the camera's orientation and sets the scalar,
    // while the position stays the camera's. Without a player the camera's matrix and 0 are used.
    if ((camera.viewMode == 2 || camera.viewMode == 3) && camera.player) {
        camera.player->GetMatrix(matrix);
        scalar = camera.player->GetAuxA();
    }
    Sound::SetPhysicsEar(position, matrix.m, scalar);
}

void SoundRenderer::Update() {
    for (Channel& c : channels_)
        if (c.sequencer) c.sequencer->Update();
}

int SoundRenderer::OpenChannel() {
    if (nextFree_ < 0) return -1;
    const int opened = nextFree_;
    channels_[opened].sequencer = std::make_unique<SoundSequencer>(this, opened);
    // The new sequencer is already in place, so the scan passes over it and nextFree_ stays the
    // lowest free channel, or -1 when full. With 0, 1 and 2 open, closing 1 sets it to 1; the next
    // open returns 1 and the scan finds 3.
    nextFree_ = -1;
    for (int c = 0; c < kChannels; ++c) {
        if (!channels_[c].sequencer) {
            nextFree_ = c;
            break;
        }
    }
    return opened;
}

void SoundRenderer::CloseChannel(int channel) {
    if (!Open(channel)) return;
    channels_[channel].sequencer.reset();
    ReleaseList(channel);
    if (nextFree_ < 0 || channel < nextFree_) nextFree_ = channel;
}

SoundRenderer::Channel* SoundRenderer::Open(int channel) {
    if (channel < 0 || channel >= kChannels || !channels_[channel].sequencer) {
        debug("WARNING: sound channel %d is not open", channel);
        return nullptr;
    }
    return &channels_[channel];
}

SoundSequencer* SoundRenderer::Sequencer(int channel) const {
    return channel >= 0 && channel < kChannels ? channels_[channel].sequencer.get() : nullptr;
}

bool SoundRenderer::SharesList(int channel) const {
    for (int c = 0; c < kChannels; ++c)
        if (c != channel && channels_[c].list && channels_[c].list == channels_[channel].list) return true;
    return false;
}

// The loaded sounds belong to the list resource, which channels may share:
// the last channel holding the list gives them back.
void SoundRenderer::ReleaseList(int channel) {
    Channel& c = channels_[channel];
    if (!c.list) return;
    if (!SharesList(channel)) {
        for (int i = 0; i < c.count; ++i) {
            ResFree(c.list[i].data.get());
            c.list[i].data.setWord(0);
        }
    }
    // Every channel made its own ResLoad of the list, so each gives one back, shared or not.
    ResFree(c.list);
    c.list = nullptr;
    c.count = 0;
}

bool SoundRenderer::LoadSoundList(int channel, int listId, bool onDemand) {
    Channel* c = Open(channel);
    if (!c) return false;
    ReleaseList(channel);
    auto* list = static_cast<SoundListEntry*>(ResLoad(listId));
    if (!list) {
        debug("ERROR: sound list %d cannot be loaded", listId);
        return false;
    }
    c->list = list;
    // A size of 40 bytes gives 3 entries of 12; the odd 4 are ignored.
    c->count = ResSize(listId) / static_cast<int>(sizeof(SoundListEntry));
    // Going on would zero the data words and lose the sounds another channel has loaded.
    if (SharesList(channel)) return true;  // its sounds are in place already
    for (int i = 0; i < c->count; ++i) {
        list[i].data.setWord(0);
        if (!onDemand) {
            if (Sound_Data* data = LoadSoundData(list[i].soundId)) list[i].data.set(data);
        }
    }
    return true;
}

SoundListEntry* SoundRenderer::Entry(const Channel& channel, int key) {
    for (int i = 0; i < channel.count; ++i) {
        SoundListEntry& e = channel.list[i];
        if (e.key != key) continue;
        // An entry still at 0 is tried again at each lookup, which covers both loading on demand
        // and an earlier failure.
        if (e.data.isNull()) {
            if (Sound_Data* data = LoadSoundData(e.soundId)) e.data.set(data);
        }
        return &e;
    }
    return nullptr;
}

bool SoundRenderer::Lookup(int channel, int key, SoundLookup* out) {
    SoundListEntry* e = nullptr;
    if (channel >= 0 && channel < kChannels) e = Entry(channels_[channel], key);
    // The default list serves keys the channel's list lacks. An entry that exists but cannot load
    // is not replaced by it, and Lookup fails.
    if (!e && defaultChannel_ >= 0 && defaultChannel_ != channel) e = Entry(channels_[defaultChannel_], key);
    Sound_Data* data = e ? e->data.get() : nullptr;
    if (!data) return false;
    out->data = data;
    out->duration = SoundDuration(*data);
    return true;
}

uint32_t SoundRenderer::PlaySound(int channel, int key, int offset, SoundEventFunction start, void* startUser,
                                  SoundEventFunction end, void* endUser) {
    // One key makes a kSingle node, so both callbacks belong to the same sound.
    return PlaySequence(channel, &key, 1, offset, start, startUser, end, endUser);
}

uint32_t SoundRenderer::PlaySequence(int channel, const int* keys, int count, int offset, SoundEventFunction start,
                                     void* startUser, SoundEventFunction end, void* endUser) {
    Channel* c = Open(channel);
    if (!c || !keys || count <= 0) return 0;
    return c->sequencer->Schedule(keys, count, offset, start, startUser, end, endUser);
}

bool SoundRenderer::StartSound(int channel, int key, SoundCondition condition, void* user, bool muted) {
    Channel* c = Open(channel);
    return c && c->sequencer->StartContinuous(key, condition, user, muted);
}
