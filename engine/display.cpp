// The display device: open, close, lock and unlock, and the queries.
#include "engine/display.h"

#include <bit>

#include "engine/alloc.h"
#include "engine/ddtext.h"
#include "engine/dispint.h"
#include "engine/system.h"
#include "platform/gdi.h"

namespace display {

// The format needs one %s, which takes the error text of the result, as in "creating direct
// draw\n%s".
void Report(const DisplayDevice* device, const char* format, HRESULT result) {
    EngineDebugPrint(device, format, DisplayErrorText(result));
}

HRESULT Describe(IDirectDrawSurface* surface, DDSURFACEDESC& desc) {
    // DirectDraw rejects a description whose dwSize is not set, so the struct is cleared and sized
    // before the lock. The surface is unlocked again before returning, so callers may use the
    // masks and sizes but not the address in lpSurface.
    desc = {};
    desc.dwSize = sizeof desc;
    HRESULT hr = surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    if (hr != DD_OK) return hr;
    surface->Unlock(desc.lpSurface);
    return DD_OK;
}

ChannelTriple TripleOf(uint32_t mask) {
    // Zero has to leave early: countr_zero would give 32, and shifting a 32-bit value by 32 is
    // undefined.
    if (mask == 0) return {0, 0, 0};
    int shift = std::countr_zero(mask);
    // The width runs from the lowest to the highest set bit, so the mask is taken to be one
    // contiguous run. For 0xF800 the shift is 11, the shifted mask is 0x1F and the width is 5.
    return {static_cast<int32_t>(std::bit_width(mask >> shift)), static_cast<int32_t>(mask), shift};
}

void SetTriples(DisplayDevice* device, const DDPIXELFORMAT& format) {
    RasterTarget& t = device->target;
    ChannelTriple r = TripleOf(format.dwRBitMask), g = TripleOf(format.dwGBitMask), b = TripleOf(format.dwBBitMask);
    t.bits1 = r.width, t.mask1 = r.mask, t.shift1 = r.shift;
    t.bits2 = g.width, t.mask2 = g.mask, t.shift2 = g.shift;
    t.bits3 = b.width, t.mask3 = b.mask, t.shift3 = b.shift;
}

namespace {

uint32_t Scale(uint32_t value, const ChannelTriple& c) {
    if (c.width <= 0) return 0;
    // Narrow channels lose their low bits and channels wider than 8 gain zero bits. With width 5
    // and shift 11, 255 becomes 31 and then 0xF800; with width 10, drop is -2 and 255 becomes
    // 1020. Values above 255 would spill into the neighbouring channel.
    int drop = 8 - c.width;
    uint32_t v = drop >= 0 ? value >> drop : value << -drop;
    return v << c.shift;
}

}  // namespace

uint32_t PackColour(const DisplayDevice* device, uint32_t red, uint32_t green, uint32_t blue) {
    // Each channel lands under its own mask, so OR joins them. On a 5-6-5 layout red 255, green
    // 128 and blue 0 give 0xF800 | 0x0400 | 0, which is 0xFC00.
    return Scale(red, Red(device)) | Scale(green, Green(device)) | Scale(blue, Blue(device));
}

EngineStatus RestoreSurfaces(DisplayDevice* device) {
    DisplayState* s = device->state;
    if (s->front && s->front->Restore() != DD_OK) return kStatusLockFailed;
    // A back buffer in a flip chain is restored together with its front, so only a windowed device
    // restores the back separately. The comparison with the front keeps a single surface from
    // being restored twice. Restoring brings back the memory, not the pixels that were in it.
    if ((device->flags & kDisplayWindowed) && s->back && s->back != s->front && s->back->Restore() != DD_OK)
        return kStatusLockFailed;
    return kStatusOk;
}

EngineStatus EndLock(DisplayDevice* device) {
    DisplayState* s = device->state;
    if (!(s->flags & kDisplayStateLocked)) return kStatusOk;
    // A borrowed lock belongs to another holder, so only the flags are cleared for it. If our own
    // Unlock fails, the flags stay set and the device still counts as locked.
    if (!(s->flags & kDisplayStateBorrowedLock) && s->back->Unlock(nullptr) != DD_OK) return kStatusLockFailed;
    s->flags &= ~(kDisplayStateLocked | kDisplayStateBorrowedLock);
    return kStatusOk;
}

bool ReadSystemPalette(DisplayState* state) {
    // The array is allocated once and refilled on later calls; DisplayDeviceClose frees it.
    if (!state->paletteEntries) {
        state->paletteEntries = static_cast<PALETTEENTRY*>(EngineMallocZeroed(256, sizeof(PALETTEENTRY)));
        if (!state->paletteEntries) return false;
    }
    HDC screen = GetDC(nullptr);
    GetSystemPaletteEntries(screen, 0, 256, state->paletteEntries);
    ReleaseDC(nullptr, screen);
    return true;
}

bool ReadCaps(DisplayState* state, DDCAPS& driver, DDCAPS& emulation) {
    driver = {};
    emulation = {};
    // GetCaps checks dwSize in both structures, so both are set before the call.
    driver.dwSize = emulation.dwSize = sizeof(DDCAPS);
    return state->directDraw && state->directDraw->GetCaps(&driver, &emulation) == DD_OK;
}

void TakeDriverFlags(DisplayDevice* device, const DDCAPS& driver) {
    if (driver.dwCaps2 & DDCAPS2_NONLOCALVIDMEM) device->flags |= kDisplayNonLocalVideo;
    // The capability bit says that page locking is not needed, so the device flag is set when the
    // bit is absent.
    if (!(driver.dwCaps2 & DDCAPS2_NOPAGELOCKREQUIRED)) device->flags |= kDisplayPageLockTextures;
}

bool Has3D(const DDCAPS& caps) { return (caps.dwCaps & DDCAPS_3D) && (caps.ddsCaps.dwCaps & DDSCAPS_TEXTURE); }

int ScreenDepth() {
    HDC screen = GetDC(nullptr);
    // A display may spread its depth over planes: 4 planes of 1 bit give 4, and 1 plane of 16 bits
    // gives 16.
    int depth = GetDeviceCaps(screen, PLANES) * GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    return depth;
}

}  // namespace display

using namespace display;

namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

void No3D(DisplayDevice* device) {
    device->flags |= kDisplayNo3D;
    // The class is held in both the device and its state, and both must change together. Indexed
    // devices keep their class and only gain the flag, and a second call changes nothing.
    if (device->pixelClass == kPixelTrueColour3D) device->pixelClass = device->state->pixelClass = kPixelTrueColour;
}

// The size of the back surface by the size field: 0 or 2.
EngineStatus TakeSize(DisplayDevice* device, const DisplayOpenParams& p) {
    switch (p.flags & kOpenSizeField) {
    case 0: {
        // Without a caller's window the default rectangle stands, giving 640 x 480; with one,
        // GetClientRect overwrites it.
        RECT client{0, 0, kDefaultWidth, kDefaultHeight};
        if (p.window && !GetClientRect(p.window, &client)) return kStatusUnsupported;
        device->target.width = client.right - client.left;
        device->target.height = client.bottom - client.top;
        break;
    }
    case kOpenSizeFromBlock:
        device->target.width = p.width;
        device->target.height = p.height;
        break;
    default: return kStatusUnsupported;
    }
    // An empty client area, as a minimised window has, is refused here along with zero or negative
    // sizes from the parameters.
    return device->target.width > 0 && device->target.height > 0 ? kStatusOk : kStatusUnsupported;
}

// Pixel class and bits per pixel by the format field: 0 or 2.
EngineStatus TakeFormat(DisplayDevice* device, uint32_t flags) {
    switch (flags & kOpenFormatField) {
    case 0: {
        int depth = ScreenDepth();
        device->bitsPerPixel = depth;
        // A 4-bit or 8-bit screen is indexed. A 16-bit or 24-bit one starts as true colour with
        // 3-D, which No3D may take back later in the open.
        device->pixelClass = depth <= 8 ? kPixelIndexed : kPixelTrueColour3D;
        return depth > 0 ? kStatusOk : kStatusUnsupported;
    }
    case kOpenFormat8: device->bitsPerPixel = 8, device->pixelClass = kPixelIndexed; return kStatusOk;
    case kOpenFormat16With3D: device->bitsPerPixel = 16, device->pixelClass = kPixelTrueColour3D; return kStatusOk;
    case kOpenFormat16: device->bitsPerPixel = 16, device->pixelClass = kPixelTrueColour; return kStatusOk;
    default: return kStatusUnsupported;
    }
}

EngineStatus OpenSteps(DisplayDevice* device, const DisplayOpenParams& p) {
    DisplayState* s = device->state;
    // A shared open branches off before size, format, window and DirectDraw are chosen from the
    // parameters.
    if (p.sharedState) return OpenShared(device, p);
    if (EngineStatus st = TakeSize(device, p); st != kStatusOk) return st;
    if (EngineStatus st = TakeFormat(device, p.flags); st != kStatusOk) return st;
    if (p.flags & kOpenCallerPalette) device->flags |= kDisplayCallerPalette;
    if (p.flags & kOpenEmulation) s->flags |= kDisplayStateEmulation;
    // The state gets its copies before any call to No3D, which would otherwise have its change to
    // the state overwritten.
    s->pixelClass = device->pixelClass;
    s->bitsPerPixel = device->bitsPerPixel;
    if (p.window) {
        s->window = p.window;
        device->flags |= kDisplayCallerWindow;
    } else if (!(p.flags & kOpenOffscreen)) {
        if (EngineStatus st = CreateOwnWindow(device, p); st != kStatusOk) return st;
    }
    if (p.flags & kOpenNo3D) No3D(device);
    if (p.flags & kOpenCallerSurfaces) return OpenOnCallerSurfaces(device, p);

    if (p.directDraw) {
        s->directDraw = p.directDraw;
        // Close releases one reference whether the object was passed in or created here, so a
        // caller's object needs one added.
        s->directDraw->AddRef();
    } else if (!(p.flags & (kOpenWindowed | kOpenSystemBack | kOpenNo3D))) {
        if (EngineStatus st = EnumerateDrivers(device); st != kStatusOk) return st;
    }
    bool created = false;
    // Still null when no object was passed in and enumeration was skipped or left none. The null
    // driver argument then selects the active display driver.
    if (!s->directDraw) {
        HRESULT hr = DirectDrawCreate(nullptr, &s->directDraw, nullptr);
        if (hr != DD_OK) {
            // Close tests this pointer before releasing anything through it, so it must be null
            // after a failed creation.
            s->directDraw = nullptr;
            Report(device, "creating direct draw\n%s", hr);
            return kStatusDirectDrawFailed;
        }
        created = true;
    }
    DDCAPS driver, emulation;
    if (!ReadCaps(s, driver, emulation)) return kStatusDirectDrawFailed;
    TakeDriverFlags(device, driver);
    // Only an object created just above is judged here, by the emulation caps if the open asked
    // for that and by the driver caps otherwise.
    if (created && !Has3D(s->flags & kDisplayStateEmulation ? emulation : driver)) No3D(device);

    // Offscreen is tested first and so wins when the windowed flag is set too. DisplayDeviceOpen
    // reads the device flag afterwards.
    if (p.flags & kOpenOffscreen) {
        device->flags |= kDisplayOffscreen;
        return SetUpOffscreen(device, p);
    }
    if (p.flags & kOpenWindowed) return SetUpWindowed(device, p);
    return SetUpFullScreen(device, p);
}

}  // namespace

EngineStatus DisplayDeviceOpen(EngineSystem* engine, DisplayDevice** out, const DisplayOpenParams* params) {
    if (!out) return kStatusUnsupported;
    *out = nullptr;
    if (!engine || !params) return kStatusUnsupported;
    auto* device = EngineNewRecord<DisplayDevice>();
    if (!device) return kStatusNoMemory;
    device->engine = engine;
    device->state = EngineNewRecord<DisplayState>();
    if (!device->state) {
        // Close accepts a device without a state and tests its pointers, so it also serves to undo
        // an open that stopped halfway.
        DisplayDeviceClose(device);
        return kStatusNoMemory;
    }
    EngineStatus st = OpenSteps(device, *params);
    if (st != kStatusOk) {
        DisplayDeviceClose(device);
        return st;
    }
    DisplayState* s = device->state;
    // The latest successful open that is not offscreen replaces the engine's primary display;
    // Close clears the pointer only if it still refers to this state.
    if (!(device->flags & kDisplayOffscreen)) engine->primaryDisplay = s;
    // These point into the device itself, so they are valid only as long as it lives. They are set
    // after the set-up steps because the state may be a copy of another device's.
    s->channels = &device->target.bits1;
    s->textureChannels = device->textureTriples;
    *out = device;
    return kStatusOk;
}

EngineStatus DisplayDeviceClose(DisplayDevice* device) {
    if (!device) return kStatusOk;
    DisplayState* s = device->state;
    if (s && !(device->flags & kDisplayShared)) {
        if (s->directDraw) {
            // A lock still held must end while the back surface exists. The result is ignored, and
            // closing goes on regardless.
            DisplayDeviceUnlock(device);
            if (s->clipper) s->clipper->Release();
            if (s->palette) s->palette->Release();
            if (s->depth) s->depth->Release();
            if (s->back) s->back->Release();
            // With a single surface, front and back are the same pointer, and the release of the
            // back has already dropped its reference.
            if (s->front && !(device->flags & kDisplaySingleSurface)) s->front->Release();
            s->directDraw->Release();
            s->clipper = nullptr, s->palette = nullptr, s->depth = nullptr;
            s->back = nullptr, s->front = nullptr, s->directDraw = nullptr;
        }
        if (s->window && !(device->flags & kDisplayCallerWindow)) DestroyWindow(s->window);
    }
    if (s) {
        // A shared device's copy owns its own arrays (its DirectDraw objects
        // are the main device's).
        EngineFree(s->paletteEntries);
        EngineFree(s->driverText);
        // Nobody may read the state through the root once it is gone.
        if (device->engine && device->engine->primaryDisplay == s) device->engine->primaryDisplay = nullptr;
        EngineFree(s);
    }
    EngineFree(device->paletteColours);
    EngineFree(device->pixelLookup);
    EngineFree(device);
    return kStatusOk;
}

EngineStatus DisplayDeviceLock(DisplayDevice* device, uint8_t** pixels) {
    if (!device || !pixels) return kStatusLockFailed;
    DisplayState* s = device->state;
    // Locks do not nest: a repeated call returns the same address, and one unlock ends them all.
    if (s->flags & kDisplayStateLocked) {
        *pixels = device->target.pixels;
        return kStatusOk;
    }
    if (!s->back) return kStatusLockFailed;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    bool borrowed = false;
    RetryBudget budget;
    for (;;) {
        HRESULT hr = s->back->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
        if (hr == DD_OK) break;
        // Checked after every failed attempt, so restoring a lost surface again and again is
        // bounded just like waiting for a busy one.
        if (budget.Spent()) return kStatusLockFailed;
        if (hr == DDERR_SURFACELOST) {
            if (RestoreSurfaces(device) != kStatusOk) return kStatusLockFailed;
        } else if (hr == DDERR_SURFACEBUSY) {
            // Somebody else holds the lock: draw at its address, and leave
            // its lock for it to end.
            desc = {};
            desc.dwSize = sizeof desc;
            desc.dwFlags = DDSD_ALL;
            if (s->back->GetSurfaceDesc(&desc) != DD_OK || !desc.lpSurface) return kStatusLockFailed;
            borrowed = true;
            break;
        } else if (hr != DDERR_WASSTILLDRAWING) {
            return kStatusLockFailed;
        }
    }
    device->target.pixels = static_cast<uint8_t*>(desc.lpSurface);
    // The flags are set only once an address is in hand, so a failed lock leaves the device
    // unlocked. The borrowed bit tells EndLock to skip the Unlock call.
    s->flags |= kDisplayStateLocked | (borrowed ? kDisplayStateBorrowedLock : 0);
    *pixels = device->target.pixels;
    return kStatusOk;
}

EngineStatus DisplayDeviceUnlock(DisplayDevice* device) {
    if (!device) return kStatusOk;
    DisplayState* s = device->state;
    if (!(s->flags & kDisplayStateLocked)) return kStatusOk;
    // Lost surfaces are restored before the lock is ended. If that fails, the locked flag remains
    // and a later call can try again.
    if ((s->front && s->front->IsLost() == DDERR_SURFACELOST) || (s->back && s->back->IsLost() == DDERR_SURFACELOST)) {
        if (RestoreSurfaces(device) != kStatusOk) return kStatusLockFailed;
    }
    return EndLock(device);
}

EngineStatus DisplayDeviceBeginFrame(DisplayDevice*) { return kStatusOk; }

// The queries copy stored fields without calling DirectDraw, so they need no lock. Neither the
// device nor the output pointers are checked, so they must not be null.
EngineStatus DisplayDeviceGetPixelClass(const DisplayDevice* device, int32_t* pixelClass) {
    *pixelClass = device->pixelClass;
    return kStatusOk;
}

EngineStatus DisplayDeviceGetBitsPerPixel(const DisplayDevice* device, int32_t* bits) {
    *bits = device->bitsPerPixel;
    return kStatusOk;
}

EngineStatus DisplayDeviceGetSize(const DisplayDevice* device, int32_t* width, int32_t* height) {
    *width = device->target.width;
    *height = device->target.height;
    return kStatusOk;
}

EngineStatus DisplayDeviceGetPitch(const DisplayDevice* device, int32_t* pitch) {
    *pitch = device->target.pitch;
    return kStatusOk;
}
