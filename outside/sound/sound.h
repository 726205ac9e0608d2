// sound: the maker's sound library, written for this project. Sounds play
// from Sound_Data records (README.md has the layout), duplicates share one
// sample buffer, and a listener (the ear) places three-dimensional sounds.
// Headless: the mix goes nowhere, or into a WAV file on request
// (outside/sound/headless.h); time is timeGetTime, so the manual clock
// drives it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wintypes.h"

class Sound;

// A sound resource: this header, then dataSize bytes of mono samples (8-bit
// unsigned or 16-bit signed little-endian).
struct Sound_Data {
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kLooping = 1;  // flags bit 0

    uint32_t version;  // kVersion
    uint32_t dataSize;
    uint32_t samplesPerSecond;
    uint16_t bitsPerSample;  // 8 or 16
    uint16_t reserved;       // 0
    uint32_t length;         // samples
    uint32_t flags;
    // Run time, 0 in the file: the sound CreateSound made from this data,
    // and the count of users the program keeps for it.
    Sound* sound;
    int32_t users;
    uint32_t reserved2;  // 0

    const uint8_t* Samples() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};
static_assert(sizeof(Sound_Data) == 40);

// Whether size bytes at data hold a well-formed Sound_Data (header and
// samples inside them).
bool SoundDataValid(const Sound_Data* data, size_t size);

class Sound {
public:
    // Called when a sound reaches its end (not for loops, not on Stop), on
    // the thread whose call to the library noticed it.
    using Callback = void (*)(Sound* sound, void* argument);

    // Pitch shift per metre per second of closing speed, as a fraction of
    // the full Doppler effect.
    static float _dopplerScale;

    // The output; sounds can be made and played without it (they run
    // silently). DestroySystem stops every sound but destroys none.
    static bool CreateSystem();
    static void DestroySystem();
    static bool SystemCreated();
    // The window and the cooperative level; kept, no effect here.
    static bool SetSystemAccess(HWND window, bool exclusive);
    // 0-100, over every sound.
    static void SetTotalVolume(int volume);
    static int TotalVolume();
    // Pauses and resumes every sound where it stands.
    static void PauseAll(bool paused);

    // A sound with its own copy of the samples; it becomes data->sound.
    // Null for malformed data. The flag is accepted for the callers' sake.
    static Sound* CreateSound(Sound_Data* data, Callback callback, void* argument, bool flag);
    // A duplicate sharing the shared sound's samples, with its own volume,
    // pitch and place.
    static Sound* CreateSound(Sound* shared, Callback callback, void* argument);
    // Null is ignored. The samples go with the last sound sharing them.
    static void DestroySound(Sound* sound);

    // The listener: position in 1/256 metre, its axes as matrix rows and
    // its speed along its facing (metres per second).
    static void SetPhysicsEar(const int32_t position[3], const float matrix[3][3], float speed);
    // Which rows of the ear matrix are the facing and the line through the
    // ears (positive towards the left ear); the default is (0, 1).
    static void SetEarDirUp(int directionRow, int lateralRow);

    // Plays from the start (rewind) or from where it stopped; loop forces
    // looping, otherwise the data's looping flag decides.
    bool Start(bool rewind, bool loop);
    void Stop();
    // Where the next Start without rewind plays from, in samples (past the
    // end: the end).
    void SetPlayPosition(uint32_t sample);
    // True while playing (a paused sound is still playing).
    bool Status();
    // 0.0-1.0.
    void SetVolume(float volume);
    // Playback rate in samples per second; 0 is the data's own rate.
    void SetPitch(int frequency);
    // The source: position in 1/256 metre, direction of travel, speed in
    // metres per second. Takes effect with ApplyPhysics.
    void SetPhysics(const int32_t position[3], const float direction[3], float speed);
    // Places the sound at its physics: spatial turns on distance fading
    // and panning, doppler the pitch shift. The first argument is accepted
    // for the callers' sake.
    void ApplyPhysics(int unused, bool doppler, bool spatial);

    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

private:
    // A handle: the library keeps each sound's state.
    Sound() = default;
    ~Sound() = default;
};
