/*
 * Plays a channel's sounds from a list filled by start time, with cursor_ splitting the nodes
 * already started from those waiting. Schedule turns keys into sound and callback nodes; each
 * Update starts what is due, then frees what has ended, then asks the conditions of the continuous
 * sounds, which live apart in running_. Each sound is taken with SoundCreate and goes back through
 * SoundDestroy with the same data.
 */
#include "shell/soundseq.h"

#include <algorithm>

#include "outside/corekit/corekit.h"
#include "shell/gameclock.h"
#include "shell/soundinst.h"

uint32_t SoundDuration(const Sound_Data& data) {
    // 44100 bytes of 16-bit samples at 22050 a second give 44100 * 1000 / (22050 * 2) = 1000 ms.
    const uint64_t bytes = data.bitsPerSample / 8u;
    if (data.samplesPerSecond == 0 || bytes == 0) return 0;
    return static_cast<uint32_t>(uint64_t{data.dataSize} * 1000 / (uint64_t{data.samplesPerSecond} * bytes));
}

void SoundSequencer::Insert(const Node& node) {
    // Behind the last node that does not start later: equal times keep the
    // order they were scheduled in.
    auto at = nodes_.end();
    while (at != nodes_.begin() && std::prev(at)->start > node.start) --at;
    auto inserted = nodes_.insert(at, node);
    // A node put just before the cursor has not started, so the cursor steps back to it; otherwise
    // StartDue would pass it by.
    if (at == cursor_) cursor_ = inserted;
}

uint32_t SoundSequencer::Schedule(const int* keys, int count, int offset, SoundEventFunction start, void* startUser,
                                  SoundEventFunction end, void* endUser) {
    const uint32_t now = GameClock::RealNow();
    // After an idle spell the old end lies in the past; a negative offset then means now.
    if (nodes_.empty()) lastEnd_ = now;
    uint32_t t = offset < 0 ? lastEnd_ : now + static_cast<uint32_t>(offset);

    // The sounds first, so that a missing key does not take the sequence's
    // callbacks with it.
    struct Part {
        int key;
        SoundLookup found;
        Sound* sound;
    };
    std::vector<Part> parts;
    for (int i = 0; i < count; ++i) {
        Part part{keys[i], {}, nullptr};
        if (!resolver_->Lookup(channel_, part.key, &part.found) || !SoundCreate(part.found.data, &part.sound)) {
            debug("WARNING: sound channel %d: no sound for key %d, skipped", channel_, part.key);
            continue;
        }
        parts.push_back(part);
    }

    const int n = static_cast<int>(parts.size());
    for (int i = 0; i < n; ++i) {
        const Part& p = parts[i];
        // Places count only the parts found: of three keys with the middle one missing, the others
        // become kFirst and kLast. At now 1000 and offset 500, lengths 200 and 300 play 1500 to
        // 1700 and 1700 to 2000, and the end callback is due at 2000.
        const int place = n == 1 ? kSingle : i == 0 ? kFirst : i == n - 1 ? kLast : kMiddle;
        const uint32_t stop = t + p.found.duration;
        if ((place == kSingle || place == kFirst) && start)
            Insert({t, t, p.sound, p.key, true, 0, start, 0, startUser, p.found.data});
        Insert({t, stop, p.sound, p.key, false, place, nullptr, p.found.duration, nullptr, p.found.data});
        if ((place == kSingle || place == kLast) && end)
            Insert({stop, stop, p.sound, p.key, true, 0, end, 0, endUser, p.found.data});
        t = stop;
    }
    lastEnd_ = std::max(lastEnd_, t);
    return t;
}

bool SoundSequencer::StartContinuous(int key, SoundCondition condition, void* user, bool muted) {
    SoundLookup found;
    Sound* sound = nullptr;
    if (!resolver_->Lookup(channel_, key, &found) || !SoundCreate(found.data, &sound)) {
        debug("WARNING: sound channel %d: no sound for key %d", channel_, key);
        return false;
    }
    if (muted) sound->SetVolume(0.0f);
    sound->Start(true, false);
    running_.push_back({sound, found.data, key, condition, user});
    return true;
}

void SoundSequencer::StartDue(uint32_t now) {
    while (cursor_ != nodes_.end() && cursor_->start <= now) {
        auto node = cursor_++;  // first: a callback may schedule more
        if (node->callback) {
            if (node->function) node->function(node->sound, node->key, node->user);
            continue;
        }
        if (node->sound) node->sound->Start(true, false);
        const uint32_t late = now - node->start;
        if (late == 0) continue;
        // A sound that starts late also ends late, and so does the rest of
        // its sequence.
        node->end += late;
        if (node->place == kSingle) continue;
        // A sound due at 1000 and started at 1016 moves the later parts by 16. The walk ends at
        // the next kSingle or kFirst sound, where another sequence begins.
        for (auto next = std::next(node);
             next != nodes_.end() && (next->callback || next->place == kMiddle || next->place == kLast); ++next) {
            next->start += late;
            next->end += late;
            lastEnd_ = std::max(lastEnd_, next->end);
        }
    }
}

void SoundSequencer::DropEnded(uint32_t now) {
    // Only the front is looked at, so a long sound there holds back shorter ones behind it. The
    // cursor test keeps waiting nodes.
    while (!nodes_.empty() && nodes_.begin() != cursor_ && nodes_.front().end < now) {
        const Node& node = nodes_.front();
        if (!node.callback) SoundDestroy(node.data, node.sound);
        nodes_.pop_front();
    }
}

void SoundSequencer::AskConditions() {
    for (size_t i = running_.size(); i-- > 0;) {
        if (i >= running_.size()) continue;  // a condition cleared the list
        // A copy, because the condition may change running_ and move its entries.
        const Running r = running_[i];
        if (r.condition && r.condition(r.sound, r.key, r.user)) continue;
        if (i >= running_.size() || running_[i].sound != r.sound) continue;
        SoundDestroy(r.data, r.sound);
        running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void SoundSequencer::Update() {
    const uint32_t now = GameClock::RealNow();
    // Starting comes before dropping so that a due end callback still gets a live sound.
    StartDue(now);
    DropEnded(now);
    AskConditions();
}

void SoundSequencer::Clear() {
    for (size_t i = running_.size(); i-- > 0;) SoundDestroy(running_[i].data, running_[i].sound);
    running_.clear();
    for (const Node& node : nodes_)
        if (!node.callback) SoundDestroy(node.data, node.sound);
    nodes_.clear();
    cursor_ = nodes_.end();
}
