// The devices behind the platform layer: one backend per kind (display,
// input, audio), chosen once at start. Headless backends by default; the
// real ones (platform/sdldev.h) when a display exists. System code never
// asks which one runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/bmp.h"

namespace platform::devices {

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    // The primary surface's pixels at a flip; never waits for the screen.
    virtual void Present(const Picture& front) = 0;
    // The display stand-in changed mode.
    virtual void ModeChanged(int width, int height) = 0;
};

class InputBackend {
public:
    virtual ~InputBackend() = default;
    // Turns what the devices did into input events and window messages.
    virtual void Pump() = 0;
    // Waits up to ms for something to pump (the message loop's idle wait).
    virtual void Wait(int ms) = 0;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Interleaved 16-bit stereo frames of the mix at its rate; never blocks.
    virtual void Play(const int16_t* frames, size_t count) = 0;
};

// The music beside the mix: adds what it plays to frames of the mix that
// end at endUs (microseconds of timeGetTime). Called on the thread that
// mixes; never waits for the frame.
class MusicBackend {
public:
    virtual ~MusicBackend() = default;
    virtual void Mix(int16_t* frames, size_t count, int64_t endUs) = 0;
};

struct Backends {
    std::unique_ptr<DisplayBackend> display;
    std::unique_ptr<InputBackend> input;
    std::unique_ptr<AudioBackend> audio;  // null: silent
    std::string name;  // "window (SDL2, x11)"
};

// The headless set: the display keeps nothing, input has no device, the
// audio is silent (the WAV recording stays the sound library's).
Backends Headless();

// Whether a run should have real devices: DISPLAY or WAYLAND_DISPLAY set and
// VEXHEADLESS not.
bool WantReal();

// The choice at start: the real backends from open when WantReal() and it
// gives them (else a WARNING and headless), logged "STATUS: Devices: ...".
using Opener = bool (*)(Backends& out, std::string& why);
void Start(Opener open);
// The program names its opener early and starts once its log is open.
void SetOpener(Opener open);
void Start();

// The music is chosen beside the devices, headless or not: Start opens it
// through the music opener (null with the reason: a WARNING, silent music).
using MusicOpener = std::unique_ptr<MusicBackend> (*)(std::string& why);
void SetMusicOpener(MusicOpener open);
// Puts music in place directly (tests); null: silent.
void InstallMusic(std::unique_ptr<MusicBackend> music);
bool HasMusic();

// Puts a set in place directly (tests); the thread that calls it pumps.
void Install(Backends backends);
// Back to headless.
void Stop();

const std::string& Name();
bool IsReal();

// For the platform layer: the flip, the mode change, the message loop, the
// sound library.
void Present(const Picture& front);
void ModeChanged(int width, int height);
// Pumps input when called on the thread that owns the devices.
void Pump();
// True on that thread when the input backend is a real one.
bool PumpsHere();
void WaitInput(int ms);
void PlayAudio(const int16_t* frames, size_t count);
// The sound library's mix up to endUs: the music is added, then it is
// played. While the sound library mixes nothing, the pump feeds the music
// to a real audio device alone.
void Output(int16_t* frames, size_t count, int64_t endUs);
// True when the audio backend is a real one (the mix is made for it).
bool PlaysAudio();

}  // namespace platform::devices
