// The sound sequencer of one sound channel: sounds scheduled at times of the
// game clock's real time (milliseconds), strung into sequences with start
// and end callbacks, and continuous sounds kept running while their
// condition holds. Main thread only; callbacks run from Update.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "outside/sound/sound.h"

// A start or end callback: (the sequence's sound, its key, the user value).
using SoundEventFunction = void (*)(Sound* sound, int key, void* user);
// A continuous sound's condition, asked every update: false stops it.
using SoundCondition = bool (*)(Sound* sound, int key, void* user);

// A key's sound data and its duration in milliseconds.
struct SoundLookup {
    Sound_Data* data = nullptr;
    uint32_t duration = 0;
};

// Finds the sound of a key for a channel (the sound renderer).
class SoundResolver {
public:
    // False when the key has no loadable sound.
    virtual bool Lookup(int channel, int key, SoundLookup* out) = 0;

protected:
    ~SoundResolver() = default;
};

// size x 1000 / (rate x bytes per sample), in 64 bits; 0 when the rate is 0
// or the bits per sample are below 8.
uint32_t SoundDuration(const Sound_Data& data);

class SoundSequencer {
public:
    // A sound node's place in a sequence.
    static constexpr int kSingle = 0;
    static constexpr int kFirst = 1;
    static constexpr int kMiddle = 2;
    static constexpr int kLast = 3;

    struct Node {
        uint32_t start;
        uint32_t end;
        Sound* sound;  // a sound node's own; a callback node's is its sound node's
        int key;
        bool callback;
        int place;                    // sound node
        SoundEventFunction function;  // callback node
        uint32_t duration;            // sound node
        void* user;                   // callback node
        Sound_Data* data;
    };

    SoundSequencer(SoundResolver* resolver, int channel) : resolver_(resolver), channel_(channel) {}
    ~SoundSequencer() { Clear(); }
    SoundSequencer(const SoundSequencer&) = delete;
    SoundSequencer& operator=(const SoundSequencer&) = delete;

    // Plays the keys back to back from now + offset, or, for a negative
    // offset, from the end of the last scheduled sound; the start function
    // runs as the first sound starts and the end function as the last one
    // ends. Keys without a sound are skipped with a warning (with none left
    // nothing is scheduled). Returns the time the last sound ends.
    uint32_t Schedule(const int* keys, int count, int offset, SoundEventFunction start, void* startUser,
                      SoundEventFunction end, void* endUser);
    // Starts a sound (silent when muted) that runs while the condition
    // says so. False when the key has no sound.
    bool StartContinuous(int key, SoundCondition condition, void* user, bool muted);
    // Starts what is due, moving the rest of a sequence on by the lateness
    // of its sound, drops what has ended and asks the conditions.
    void Update();
    // Stops and gives back every sound.
    void Clear();

    int Channel() const { return channel_; }
    uint32_t LastEnd() const { return lastEnd_; }
    const std::list<Node>& Nodes() const { return nodes_; }
    // The first node not started yet (Nodes().end() when none).
    std::list<Node>::const_iterator Cursor() const { return cursor_; }
    int RunningCount() const { return static_cast<int>(running_.size()); }

private:
    struct Running {
        Sound* sound;
        Sound_Data* data;
        int key;
        SoundCondition condition;
        void* user;
    };

    void Insert(const Node& node);
    void StartDue(uint32_t now);
    void DropEnded(uint32_t now);
    void AskConditions();

    SoundResolver* resolver_;
    int channel_;
    uint32_t lastEnd_ = 0;
    std::list<Node> nodes_;
    std::list<Node>::iterator cursor_ = nodes_.end();
    std::vector<Running> running_;
};
