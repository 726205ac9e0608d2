#include "platform/devices.h"

#include <cstdlib>
#include <mutex>
#include <thread>

#include "outside/corekit/corekit.h"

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
};

Current& Now() {
    static auto* current = new Current;
    return *current;
}

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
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

void Start() { Start(Now().opener); }

void Install(Backends backends) {
    Current& c = Now();
    if (!backends.display) backends.display = std::make_unique<NoDisplay>();
    if (!backends.input) backends.input = std::make_unique<NoInput>();
    c.audio = backends.audio != nullptr;
    if (!backends.audio) backends.audio = std::make_unique<NoAudio>();
    c.real = backends.name != "headless";
    c.set = std::move(backends);
    c.owner = std::this_thread::get_id();
}

void Stop() {
    Install(Headless());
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
    if (PumpsHere()) Now().set.input->Pump();
}

void WaitInput(int ms) {
    if (PumpsHere()) Now().set.input->Wait(ms);
}

void PlayAudio(const int16_t* frames, size_t count) { Now().set.audio->Play(frames, count); }

bool PlaysAudio() { return Now().audio; }

}  // namespace platform::devices
