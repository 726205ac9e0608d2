/*
 * Keeps one process-wide set of display, input and audio backends, plus an optional music source,
 * and passes the platform layer's calls on to them. Start opens the music, then installs what the
 * opener made or falls back to the silent set through Stop. Install makes the calling thread the
 * owner; presents, mode changes and pumping from another thread are dropped. Music reaches the
 * audio backend either added to a mix in Output or alone from the pump: mixedAt decides which, and
 * fedUntil says where to go on.
 */
#include "platform/devices.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "outside/corekit/corekit.h"
#include "platform/clock.h"

namespace platform::devices {

namespace {

class NoDisplay final : public DisplayBackend {
public:
    void Present(const Picture&) override {}
    void ModeChanged(int, int) override {}
};

class NoInput final : public InputBackend {
public:
    void Pump() override {}
    void Wait(int) override {}
};

class NoAudio final : public AudioBackend {
public:
    void Play(const int16_t*, size_t) override {}
};

struct Current {
    Backends set = Headless();
    bool real = false;
    bool audio = false;
    std::thread::id owner;
    Opener opener = nullptr;
    MusicOpener musicOpener = nullptr;
    std::unique_ptr<MusicBackend> music;
    // What the audio device has been given up to, and when the sound
    // library last gave it anything (microseconds of timeGetTime); the
    // sound library may mix on any thread.
    std::atomic<int64_t> fedUntil{0};
    std::atomic<int64_t> mixedAt{0};
};

Current& Now() {
    // Allocated once and never freed, so calls made while static objects are destroyed at exit
    // still find it.
    static auto* current = new Current;
    return *current;
}

bool Set(const char* name) {
    // A variable set to the empty string counts as not set.
    const char* value = std::getenv(name);
    return value && *value;
}

int64_t NowUs() { return int64_t{timeGetTime()} * 1000; }

// Music with no sound library mixing (the menus have no sound system):
// the music alone, a little ahead of now so the device does not run dry.
constexpr int64_t kMixIdleUs = 200000;
constexpr int64_t kLeadUs = 50000;
constexpr int64_t kMaxFeedUs = 250000;
constexpr size_t kFeedFrames = 512;
constexpr int kRate = 22050;

void FeedMusicAlone() {
    Current& c = Now();
    if (!c.audio || !c.music) return;
    const int64_t now = NowUs();
    const int64_t mixed = c.mixedAt;
    // If now lies before the last mix, as when the millisecond counter wraps, that mix does not
    // count as recent and the music goes on.
    if (now >= mixed && now - mixed < kMixIdleUs) return;  // the sound library feeds the device
    const int64_t until = now + kLeadUs;
    int64_t fed = c.fedUntil;
    // Restarting at now also keeps until - fed from going negative before the unsigned cast below.
    // From 300 ms behind, the gap of 350 ms exceeds the limit, so only 50 ms are made, in blocks
    // of 512, 512 and 78 frames.
    if (fed > until || until - fed > kMaxFeedUs) fed = now;  // a stall or a new clock
    int16_t frames[2 * kFeedFrames];
    for (;;) {
        const size_t count = std::min<size_t>(kFeedFrames, static_cast<size_t>((until - fed) * kRate / 1000000));
        if (count == 0) break;
        const int64_t end = fed + static_cast<int64_t>(count) * 1000000 / kRate;
        // Mix adds to what is there, so the block must start as silence.
        std::fill(frames, frames + 2 * count, int16_t{0});
        c.music->Mix(frames, count, end);
        c.set.audio->Play(frames, count);
        fed = end;
    }
    c.fedUntil = fed;
}

void StartMusic() {
    Current& c = Now();
    if (!c.musicOpener) return;
    std::string why;
    c.music = c.musicOpener(why);
    if (!c.music) debug("WARNING: Music: %s; the music is silent\n", why.c_str());
}

}  // namespace

Backends Headless() {
    Backends b;
    b.display = std::make_unique<NoDisplay>();
    b.input = std::make_unique<NoInput>();
    b.audio = std::make_unique<NoAudio>();
    b.name = "headless";
    return b;
}

bool WantReal() { return (Set("DISPLAY") || Set("WAYLAND_DISPLAY")) && !Set("VEXHEADLESS"); }

void Start(Opener open) {
    StartMusic();
    if (WantReal() && open) {
        Backends real;
        std::string why;
        if (open(real, why)) {
            Install(std::move(real));
            debug("STATUS: Devices: %s\n", Name().c_str());
            return;
        }
        debug("WARNING: Devices: no window (%s); running headless\n", why.c_str());
    }
    Stop();
    debug("STATUS: Devices: headless\n");
}

void SetOpener(Opener open) { Now().opener = open; }

void SetMusicOpener(MusicOpener open) { Now().musicOpener = open; }

void InstallMusic(std::unique_ptr<MusicBackend> music) { Now().music = std::move(music); }

bool HasMusic() { return Now().music != nullptr; }

void Start() { Start(Now().opener); }

void Install(Backends backends) {
    Current& c = Now();
    if (!backends.display) backends.display = std::make_unique<NoDisplay>();
    if (!backends.input) backends.input = std::make_unique<NoInput>();
    // Must be noted before the null is replaced by NoAudio, or a silent set would look like one
    // that plays.
    c.audio = backends.audio != nullptr;
    if (!backends.audio) backends.audio = std::make_unique<NoAudio>();
    c.real = backends.name != "headless";
    c.set = std::move(backends);
    c.owner = std::this_thread::get_id();
}

void Stop() {
    Install(Headless());
    // Headless() brings a non-null silent audio backend, so Install has just set audio to true.
    // Clearing it makes PlaysAudio answer false and stops FeedMusicAlone.
    Now().real = false;
    Now().audio = false;
}

const std::string& Name() { return Now().set.name; }
bool IsReal() { return Now().real; }

void Present(const Picture& front) {
    if (Now().owner == std::this_thread::get_id()) Now().set.display->Present(front);
}

void ModeChanged(int width, int height) {
    if (Now().owner == std::this_thread::get_id()) Now().set.display->ModeChanged(width, height);
}

bool PumpsHere() { return Now().real && Now().owner == std::this_thread::get_id(); }

void Pump() {
    if (!PumpsHere()) return;
    Now().set.input->Pump();
    FeedMusicAlone();
}

void WaitInput(int ms) {
    if (!PumpsHere()) return;
    Now().set.input->Wait(ms);
    FeedMusicAlone();
}

void PlayAudio(const int16_t* frames, size_t count) { Now().set.audio->Play(frames, count); }

bool PlaysAudio() { return Now().audio; }

void Output(int16_t* frames, size_t count, int64_t endUs) {
    Current& c = Now();
    if (c.music) c.music->Mix(frames, count, endUs);
    c.set.audio->Play(frames, count);
    // Holds FeedMusicAlone back for the next 200 ms. The fed time only moves forward here, even if
    // a mix ends earlier than what was already played.
    c.mixedAt = NowUs();
    c.fedUntil = std::max(c.fedUntil.load(), endUs);
}

}  // namespace platform::devices
