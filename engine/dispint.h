// What the display device's source files share (internal).
#pragma once

#include <chrono>

#include "engine/display.h"

namespace display {

// DirectDraw answers "still drawing" and the like for a while; a surface
// that keeps refusing gives the operation's failure instead of a hang.
class RetryBudget {
public:
    bool Spent() {
        return ++tries_ > kMaxTries || std::chrono::steady_clock::now() - start_ > std::chrono::seconds(2);
    }

private:
    static constexpr int kMaxTries = 10000;
    int tries_ = 0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The diagnostic report of a failed DirectDraw step.
void Report(const DisplayDevice* device, const char* format, HRESULT result);

// Locks the whole surface (DDLOCK_WAIT), reads its description and unlocks.
HRESULT Describe(IDirectDrawSurface* surface, DDSURFACEDESC& desc);

// The triple of a channel mask (0 for a mask of 0).
ChannelTriple TripleOf(uint32_t mask);
// The red, green and blue triples from a description's masks.
void SetTriples(DisplayDevice* device, const DDPIXELFORMAT& format);
inline ChannelTriple Red(const DisplayDevice* d) { return {d->target.bits1, d->target.mask1, d->target.shift1}; }
inline ChannelTriple Green(const DisplayDevice* d) { return {d->target.bits2, d->target.mask2, d->target.shift2}; }
inline ChannelTriple Blue(const DisplayDevice* d) { return {d->target.bits3, d->target.mask3, d->target.shift3}; }
// The pixel of 8-bit channel values scaled to the device's channels.
uint32_t PackColour(const DisplayDevice* device, uint32_t red, uint32_t green, uint32_t blue);

// Restores the front surface, and on a windowed device the back: 0 or 4104.
EngineStatus RestoreSurfaces(DisplayDevice* device);
// Ends a lock before drawing through DirectDraw: 0 or 4104.
EngineStatus EndLock(DisplayDevice* device);

// Allocates the state's 256 palette entries when absent (false: no memory)
// and reads the system palette into them.
bool ReadSystemPalette(DisplayState* state);

// The set-up paths of the open (dispsetup.cpp).
EngineStatus OpenShared(DisplayDevice* device, const DisplayOpenParams& params);
EngineStatus OpenOnCallerSurfaces(DisplayDevice* device, const DisplayOpenParams& params);
EngineStatus CreateOwnWindow(DisplayDevice* device, const DisplayOpenParams& params);
EngineStatus EnumerateDrivers(DisplayDevice* device);
EngineStatus SetUpFullScreen(DisplayDevice* device, const DisplayOpenParams& params);
EngineStatus SetUpWindowed(DisplayDevice* device, const DisplayOpenParams& params);
EngineStatus SetUpOffscreen(DisplayDevice* device, const DisplayOpenParams& params);
// The driver and emulation caps of the state's object; false when refused.
bool ReadCaps(DisplayState* state, DDCAPS& driver, DDCAPS& emulation);
// Device flags 0x800 and 0x1000 from the driver caps.
void TakeDriverFlags(DisplayDevice* device, const DDCAPS& driver);
// Whether caps offer a 3-D device with textures.
bool Has3D(const DDCAPS& caps);
// The screen's depth: planes x bits per pixel.
int ScreenDepth();

}  // namespace display
