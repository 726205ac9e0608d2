// The display device's set-up paths: full-screen and windowed with their
// two surface arrangements, offscreen, on the caller's surfaces, shared,
// the driver enumeration, the 8-bit palette and the engine's own window.
#include <cstdio>
#include <cstring>

#include "engine/alloc.h"
#include "engine/dispint.h"
#include "engine/system.h"
#include "engine/winproc.h"
#include "platform/gdi.h"

namespace display {

namespace {

// Fills a display device's state with DirectDraw objects and its target with size, pitch and
// channel layout. Full-screen and windowed set-up need the DirectDraw object and the window in the
// state beforehand; EnumerateDrivers and CreateOwnWindow can supply them. Both then end in a flip
// chain or a separate front and back, and DescribeBack copies what the driver really gave into the
// device. The offscreen, caller's-surface and shared paths fill the same fields from other
// sources. When a surface or palette cannot be created its pointer is set to null, while objects
// made earlier stay in the state.
constexpr UINT kClassNameText = 30;
constexpr UINT kTitleText = 20;
constexpr int kWindowTextLength = 20;
constexpr WORD kWindowIcon = 32512;

// The pixel class is kept twice, on the device and in its state, and both copies must drop to the
// plain true-colour class together.
void No3D(DisplayDevice* device) {
    device->flags |= kDisplayNo3D;
    if (device->pixelClass == kPixelTrueColour3D) device->pixelClass = device->state->pixelClass = kPixelTrueColour;
}

// Memory, flip and 3-D flags of a described surface.
void ApplyCaps(DisplayDevice* device, DWORD caps) {
    if (!(caps & DDSCAPS_VIDEOMEMORY)) device->state->flags |= kDisplayStateSystemBack;
    if (caps & DDSCAPS_FLIP) device->state->flags |= kDisplayStateFlipChain;
    // The surface has the last word: a device that asked for 3-D loses it here if its surface
    // cannot be a 3-D target.
    if (!(caps & DDSCAPS_3DDEVICE)) No3D(device);
}

// What the device takes from its described back surface.
void ApplyDescription(DisplayDevice* device, const DDSURFACEDESC& desc, bool triples) {
    device->target.pitch = desc.lPitch;
    ApplyCaps(device, desc.ddsCaps.dwCaps);
    if (triples && device->pixelClass != kPixelIndexed) SetTriples(device, desc.ddpfPixelFormat);
    // No depth buffer exists yet, and a surface's pixel address is known only while it is locked.
    device->state->depth = nullptr;
    device->target.pixels = nullptr;
}

// A surface whose depth differs from the device's would be written past its rows.
bool DepthMatches(const DisplayDevice* device, const DDSURFACEDESC& desc) {
    return static_cast<int32_t>(desc.ddpfPixelFormat.dwRGBBitCount) == device->bitsPerPixel;
}

// The depth is compared before anything is taken, so a mismatch leaves the target as it was.
// Offscreen set-up passes false for triples, because it takes its channel layout from the primary
// display.
EngineStatus DescribeBack(DisplayDevice* device, bool triples) {
    DDSURFACEDESC desc;
    HRESULT hr = Describe(device->state->back, desc);
    if (hr != DD_OK) {
        Report(device, "getting backbuffer description\n%s", hr);
        return kStatusFrontSurfaceFailed;
    }
    if (!DepthMatches(device, desc)) return kStatusUnsupported;
    ApplyDescription(device, desc, triples);
    return kStatusOk;
}

// The windowed flag must be settled before this call, as it selects the entries the program may
// change: 10 to 245 in a window, which is 236 of them, and 1 to 254 on a full screen, which is
// 254. The rest are marked read-only. The palette is not attached to a surface here.
EngineStatus CreatePalette(DisplayDevice* device) {
    DisplayState* s = device->state;
    if (!ReadSystemPalette(s)) return kStatusNoMemory;
    bool windowed = device->flags & kDisplayWindowed;
    for (int i = 0; i < 256; ++i) {
        bool inner = windowed ? i >= 10 && i < 246 : i >= 1 && i < 255;
        s->paletteEntries[i].peFlags = inner ? PC_RESERVED : D3DPAL_READONLY;
    }
    DWORD caps = s->bitsPerPixel <= 8 ? DDPCAPS_8BIT | DDPCAPS_INITIALIZE : DDPCAPS_INITIALIZE;
    HRESULT hr = s->directDraw->CreatePalette(caps, s->paletteEntries, &s->palette, nullptr);
    if (hr != DD_OK) {
        s->palette = nullptr;
        Report(device, "creating palette\n%s", hr);
        // The entries go with the failed palette, and the null keeps a later user from reading
        // freed memory.
        EngineFree(s->paletteEntries);
        s->paletteEntries = nullptr;
        return kStatusPaletteFailed;
    }
    return kStatusOk;
}

// DirectDraw rejects a description whose dwSize is not set, and reads just the fields named in the
// flags. Callers fill in width, height or back buffer count themselves, and must name each one in
// the flags.
DDSURFACEDESC SurfaceDesc(DWORD flags, DWORD caps) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = flags;
    d.ddsCaps.dwCaps = caps;
    return d;
}

// No size is given, since a primary surface takes that of the display mode; SetUpFullScreen has to
// set the mode first.
EngineStatus SetUpFlipChain(DisplayDevice* device) {
    DisplayState* s = device->state;
    if (device->pixelClass == kPixelIndexed)
        if (EngineStatus st = CreatePalette(device); st != kStatusOk) return st;
    DWORD caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    if (!(device->flags & kDisplayNo3D)) caps |= DDSCAPS_3DDEVICE;
    // A flipping primary must be created as a complex surface with its back buffer count stated.
    // One call then makes both surfaces.
    DDSURFACEDESC d = SurfaceDesc(DDSD_CAPS | DDSD_BACKBUFFERCOUNT, caps);
    d.dwBackBufferCount = 1;
    HRESULT hr = s->directDraw->CreateSurface(&d, &s->front, nullptr);
    if (hr != DD_OK) {
        s->front = nullptr;
        Report(device, "creating video primary surface\n%s", hr);
        return kStatusFrontSurfaceFailed;
    }
    // The back buffer came with the chain, so it is asked for and not created.
    DDSCAPS back{DDSCAPS_BACKBUFFER};
    hr = s->front->GetAttachedSurface(&back, &s->back);
    if (hr != DD_OK) {
        s->back = nullptr;
        Report(device, "getting backbuffer\n%s", hr);
        return kStatusBackBufferFailed;
    }
    return DescribeBack(device, true);
}

// Serves windows, and full screens with the back in system memory. The two surfaces are created
// separately and do not form a chain, so the back needs its own size, while the primary covers the
// whole display.
EngineStatus SetUpFrontAndBack(DisplayDevice* device, const DisplayOpenParams& p) {
    DisplayState* s = device->state;
    if (device->pixelClass == kPixelIndexed)
        if (EngineStatus st = CreatePalette(device); st != kStatusOk) return st;
    DDSURFACEDESC d = SurfaceDesc(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE);
    HRESULT hr = s->directDraw->CreateSurface(&d, &s->front, nullptr);
    if (hr != DD_OK) {
        s->front = nullptr;
        Report(device, "opening sys front buffer\n%s", hr);
        return kStatusFrontSurfaceFailed;
    }
    DWORD caps = DDSCAPS_OFFSCREENPLAIN;
    if (p.flags & kOpenSystemBack) caps |= DDSCAPS_SYSTEMMEMORY;
    if (!(device->flags & kDisplayNo3D)) caps |= DDSCAPS_3DDEVICE;
    d = SurfaceDesc(DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH, caps);
    d.dwWidth = static_cast<DWORD>(device->target.width);
    d.dwHeight = static_cast<DWORD>(device->target.height);
    hr = s->directDraw->CreateSurface(&d, &s->back, nullptr);
    if (hr != DD_OK) {
        s->back = nullptr;
        Report(device, "creating sys backbuffer\n%s", hr);
        return kStatusSystemBackFailed;
    }
    if (EngineStatus st = DescribeBack(device, true); st != kStatusOk) return st;
    // The clipper keeps blits to the primary inside the visible part of the window. Each step runs
    // only if the one before it succeeded, so a single test and report at the end covers all
    // three.
    hr = s->directDraw->CreateClipper(0, &s->clipper, nullptr);
    if (hr != DD_OK) s->clipper = nullptr;
    if (hr == DD_OK) hr = s->clipper->SetHWnd(0, s->window);
    if (hr == DD_OK) hr = s->front->SetClipper(s->clipper);
    if (hr != DD_OK) {
        Report(device, "creating clipper\n%s", hr);
        return kStatusDirectDrawFailed;
    }
    return kStatusOk;
}

// The key's low and high ends are both 0, so pixel value 0 alone is transparent in source-keyed
// blits. The palette lookup for true-colour devices keeps that value for index 0.
void SetKeyZero(IDirectDrawSurface* surface) {
    DDCOLORKEY key{0, 0};
    surface->SetColorKey(DDCKEY_SRCBLT, &key);
}

// The callback's return value can only continue or stop the enumeration, so a failure travels back
// to EnumerateDrivers in status.
struct Enumeration {
    DisplayDevice* device;
    EngineStatus status;
};

// Takes the first secondary driver that has 3-D and the palette support the pixel class needs.
// TRUE moves on to the next driver, FALSE ends the search, either with a driver accepted or with
// memory run out. Each rejected candidate is released before moving on.
BOOL AcceptDriver(GUID* guid, LPSTR description, LPSTR name, LPVOID context) {
    auto* e = static_cast<Enumeration*>(context);
    DisplayDevice* device = e->device;
    DisplayState* s = device->state;
    if (!guid) return TRUE;  // the primary display driver
    IDirectDraw* candidate = nullptr;
    if (DirectDrawCreate(guid, &candidate, nullptr) != DD_OK) return TRUE;
    DDCAPS driver{}, emulation{};
    driver.dwSize = emulation.dwSize = sizeof(DDCAPS);
    bool ok = candidate->GetCaps(&driver, &emulation) == DD_OK;
    // The capabilities tested are those the device will run on: software emulation if the state
    // asks for it, otherwise the hardware driver.
    const DDCAPS& caps = s->flags & kDisplayStateEmulation ? emulation : driver;
    ok = ok && (caps.dwCaps & DDCAPS_3D);
    if (ok && device->pixelClass == kPixelIndexed)
        ok = (caps.dwPalCaps & DDPCAPS_8BIT) && (caps.dwPalCaps & DDPCAPS_PRIMARYSURFACE);
    if (ok && device->pixelClass == kPixelTrueColour) ok = caps.dwCaps & DDCAPS_PALETTE;
    if (!ok) {
        candidate->Release();
        return TRUE;
    }
    // The 4 is three colons and the terminator: a name of 7 characters and a description of 4 need
    // 15 bytes.
    size_t size = std::strlen(name) + std::strlen(description) + 4;
    s->driverText = static_cast<char*>(EngineMallocZeroed(size, 1));
    if (!s->driverText) {
        candidate->Release();
        e->status = kStatusNoMemory;
        return FALSE;
    }
    std::snprintf(s->driverText, size, "%s:::%s", name, description);
    // The candidate's reference passes to the state, so it is not released here.
    s->directDraw = candidate;
    return FALSE;
}

// The caller's surface's description; its lock is retried while it fails.
HRESULT DescribeRetrying(IDirectDrawSurface* surface, DDSURFACEDESC& desc) {
    RetryBudget budget;
    // The budget is asked only after a failure, so there is at least one attempt, and the last
    // error is what the caller gets.
    for (;;) {
        HRESULT hr = Describe(surface, desc);
        if (hr == DD_OK || budget.Spent()) return hr;
    }
}

}  // namespace

// The callback runs before DirectDrawEnumerateA returns, so its context can live on the stack.
// kStatusOk also covers a search in which no driver fitted; directDraw and driverText are then
// unchanged.
EngineStatus EnumerateDrivers(DisplayDevice* device) {
    Enumeration e{device, kStatusOk};
    if (DirectDrawEnumerateA(AcceptDriver, &e) != DD_OK) return kStatusDirectDrawFailed;
    return e.status;
}

EngineStatus SetUpFullScreen(DisplayDevice* device, const DisplayOpenParams& p) {
    DisplayState* s = device->state;
    device->flags &= ~kDisplayWindowed;
    // With the caller's own DirectDraw object the cooperative level is the caller's business.
    // Otherwise exclusive mode is asked for before the display mode is changed; a refusal is
    // reported, and SetDisplayMode decides whether set-up goes on.
    if (!p.directDraw) {
        HRESULT hr = s->directDraw->SetCooperativeLevel(s->window, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE);
        if (hr != DD_OK) Report(device, "setting cooperative level exclusive\n%s", hr);
    }
    HRESULT hr = s->directDraw->SetDisplayMode(static_cast<DWORD>(device->target.width),
                                              static_cast<DWORD>(device->target.height),
                                              static_cast<DWORD>(device->bitsPerPixel));
    if (hr != DD_OK) {
        Report(device, "setting display mode\n%s", hr);
        return kStatusDirectDrawFailed;
    }
    return p.flags & kOpenSystemBack ? SetUpFrontAndBack(device, p) : SetUpFlipChain(device);
}

EngineStatus SetUpWindowed(DisplayDevice* device, const DisplayOpenParams& p) {
    DisplayState* s = device->state;
    // Set before SetUpFrontAndBack, whose palette creation reads this flag.
    device->flags |= kDisplayWindowed;
    if (!p.directDraw) {
        HRESULT hr = s->directDraw->SetCooperativeLevel(s->window, DDSCL_NORMAL);
        if (hr != DD_OK) {
            Report(device, "setting cooperative level normal\n%s", hr);
            return kStatusDirectDrawFailed;
        }
    }
    // A window cannot change the display mode, so a device of 16 bits on a 24-bit screen is
    // refused here.
    if (ScreenDepth() != device->bitsPerPixel) {
        EngineDebugPrint(device, "bad bits per pixel\n");
        return kStatusDirectDrawFailed;
    }
    return SetUpFrontAndBack(device, p);
}

// Builds a two-surface chain, or one surface under both pointers when kOpenSingleSurface is given.
// No window, clipper or palette is involved.
EngineStatus SetUpOffscreen(DisplayDevice* device, const DisplayOpenParams& p) {
    DisplayState* s = device->state;
    bool system = p.flags & kOpenSystemBack;
    DWORD memory = system ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_TEXTURE;
    DDSURFACEDESC d;
    if (!(p.flags & kOpenSingleSurface)) {
        d = SurfaceDesc(DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_BACKBUFFERCOUNT,
                        DDSCAPS_OFFSCREENPLAIN | DDSCAPS_FLIP | DDSCAPS_COMPLEX | memory);
        d.dwBackBufferCount = 1;
        d.dwWidth = static_cast<DWORD>(device->target.width);
        d.dwHeight = static_cast<DWORD>(device->target.height);
        HRESULT hr = s->directDraw->CreateSurface(&d, &s->front, nullptr);
        if (hr != DD_OK) {
            s->front = nullptr;
            Report(device, "opening sys front buffer\n%s", hr);
            return kStatusFrontSurfaceFailed;
        }
        DDSCAPS back{DDSCAPS_BACKBUFFER};
        hr = s->front->GetAttachedSurface(&back, &s->back);
        if (hr != DD_OK) {
            s->back = nullptr;
            Report(device, "getting backbuffer\n%s", hr);
            return kStatusFrontSurfaceFailed;
        }
        if (EngineStatus st = DescribeBack(device, false); st != kStatusOk) return st;
        // Set outright, because ApplyCaps sets it only when the description of the back surface
        // reports a flip chain.
        s->flags |= kDisplayStateFlipChain;
        if (p.flags & kOpenColourKey) {
            SetKeyZero(s->front);
            SetKeyZero(s->back);
        }
    } else {
        DWORD caps = DDSCAPS_OFFSCREENPLAIN | memory;
        if (!(device->flags & kDisplayNo3D)) caps |= DDSCAPS_3DDEVICE;
        d = SurfaceDesc(DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH, caps);
        d.dwWidth = static_cast<DWORD>(device->target.width);
        d.dwHeight = static_cast<DWORD>(device->target.height);
        HRESULT hr = s->directDraw->CreateSurface(&d, &s->back, nullptr);
        if (hr != DD_OK) {
            s->back = nullptr;
            Report(device, "creating sys backbuffer\n%s", hr);
            return kStatusSystemBackFailed;
        }
        device->flags |= kDisplaySingleSurface;
        // Two pointers now share one reference, so the surface must be released once, not twice.
        s->front = s->back;
        if (EngineStatus st = DescribeBack(device, false); st != kStatusOk) return st;
        if (p.flags & kOpenColourKey) SetKeyZero(s->back);
    }
    // An offscreen device draws in the layout of the display it serves.
    DisplayState* primary = device->engine->primaryDisplay;
    // Copies 36 bytes over nine consecutive int32_t fields starting at bits1. Those fields must
    // stay adjacent and in the order of the channels array. Without a primary display the target
    // keeps the layout it had.
    if (device->pixelClass != kPixelIndexed && primary && primary->channels)
        std::memcpy(&device->target.bits1, primary->channels, 9 * sizeof(int32_t));
    return kStatusOk;
}

EngineStatus OpenOnCallerSurfaces(DisplayDevice* device, const DisplayOpenParams& p) {
    DisplayState* s = device->state;
    // Without a back surface the front is drawn into, as a single surface.
    IDirectDrawSurface* back = p.flags & kOpenSingleSurface ? p.front : p.back;
    if (!back && p.front) back = p.front;
    // When both are null the flag stays clear, and the device has no surface, just the caller's
    // DirectDraw object.
    if (back == p.front && back) device->flags |= kDisplaySingleSurface;
    if (back) {
        s->back = back;
        back->AddRef();
    }
    if (p.front) {
        s->front = p.front;
        // One reference per distinct surface: if front and back are the same, the AddRef above
        // already counted it.
        if (s->front != s->back) s->front->AddRef();
        // GetDDInterface belongs to the second surface interface, so that is fetched for this one
        // call and released straight after. It yields the DirectDraw object that owns the surface.
        IDirectDrawSurface2* second = nullptr;
        if (s->front->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(&second)) != DD_OK)
            return kStatusFrontSurfaceFailed;
        void* owner = nullptr;
        HRESULT hr = second->GetDDInterface(&owner);
        second->Release();
        if (hr != DD_OK || !owner) return kStatusFrontSurfaceFailed;
        s->directDraw = static_cast<IDirectDraw*>(owner);

        DDSURFACEDESC desc;
        // The back is described because it is the one drawn into. Size, pitch and layout come from
        // it, not from the open parameters.
        if (DescribeRetrying(s->back, desc) != DD_OK) return kStatusFrontSurfaceFailed;
        if (!DepthMatches(device, desc)) return kStatusUnsupported;
        ApplyCaps(device, desc.ddsCaps.dwCaps);
        device->target.width = static_cast<int32_t>(desc.dwWidth);
        device->target.height = static_cast<int32_t>(desc.dwHeight);
        device->target.pitch = desc.lPitch;
        if (device->pixelClass != kPixelIndexed) SetTriples(device, desc.ddpfPixelFormat);
        if (!ReadSystemPalette(s)) return kStatusNoMemory;
        s->bitsPerPixel = device->bitsPerPixel;
        // An 8-bit surface without a palette is refused. The reference GetPalette adds is kept
        // here, unlike in DisplayDeviceSetSurface.
        if (s->bitsPerPixel == 8 && s->front->GetPalette(&s->palette) != DD_OK) {
            s->palette = nullptr;
            return kStatusNoPalette;
        }
        if (s->front->GetClipper(&s->clipper) == DD_OK) {
            device->flags |= kDisplayWindowed;
        } else {
            s->clipper = nullptr;
            device->flags &= ~kDisplayWindowed;
        }
        // A depth buffer is optional: if none is attached the pointer is null and the open goes
        // on.
        DDSCAPS z{DDSCAPS_ZBUFFER};
        if (s->front->GetAttachedSurface(&z, &s->depth) != DD_OK) s->depth = nullptr;
    } else {
        s->directDraw = p.directDraw;
        // The object is the caller's, so the state takes a reference of its own.
        if (s->directDraw) s->directDraw->AddRef();
    }
    DDCAPS driver, emulation;
    if (!ReadCaps(s, driver, emulation)) return kStatusDirectDrawFailed;
    TakeDriverFlags(device, driver);
    return kStatusOk;
}

EngineStatus OpenShared(DisplayDevice* device, const DisplayOpenParams& p) {
    DisplayState* s = device->state;
    const DisplayState& shared = *p.sharedState;
    *s = shared;
    // The copy owns its own arrays, so that its palette work never lands in
    // the main device's; the DirectDraw objects stay the main device's.
    s->paletteEntries = nullptr;
    // Both pointers are null before the first allocation, so a return for lack of memory leaves
    // none of the main device's arrays in this state.
    s->driverText = nullptr;
    device->flags |= kDisplayShared;
    if (shared.paletteEntries) {
        s->paletteEntries = static_cast<PALETTEENTRY*>(EngineMalloc(256 * sizeof(PALETTEENTRY)));
        if (!s->paletteEntries) return kStatusNoMemory;
        std::memcpy(s->paletteEntries, shared.paletteEntries, 256 * sizeof(PALETTEENTRY));
    }
    if (shared.driverText) {
        size_t size = std::strlen(shared.driverText) + 1;
        s->driverText = static_cast<char*>(EngineMalloc(size));
        if (!s->driverText) return kStatusNoMemory;
        std::memcpy(s->driverText, shared.driverText, size);
    }
    // The size comes from the window's client area, or 640 by 480 without a window, or from the
    // parameter block. A client rectangle starts at 0, 0, so right and bottom are its width and
    // height. Other values of the field are refused.
    switch (p.flags & kOpenSizeField) {
    case 0: {
        RECT client{0, 0, 640, 480};
        if (p.window && !GetClientRect(p.window, &client)) return kStatusUnsupported;
        device->target.width = client.right;
        device->target.height = client.bottom;
        break;
    }
    case kOpenSizeFromBlock:
        device->target.width = p.width;
        device->target.height = p.height;
        break;
    default: return kStatusUnsupported;
    }
    // A minimised window has an empty client area and ends here.
    if (device->target.width <= 0 || device->target.height <= 0) return kStatusUnsupported;
    // Depth and pixel class follow the main device, whose surfaces this one shares, whatever the
    // parameters ask for.
    device->bitsPerPixel = shared.bitsPerPixel;
    device->pixelClass = shared.pixelClass;
    if (p.flags & kOpenCallerPalette) device->flags |= kDisplayCallerPalette;
    DDCAPS driver, emulation;
    if (!ReadCaps(s, driver, emulation)) return kStatusDirectDrawFailed;
    TakeDriverFlags(device, driver);
    if (p.flags & kOpenEmulation) s->flags |= kDisplayStateEmulation;
    if (p.window) {
        s->window = p.window;
        device->flags |= kDisplayCallerWindow;
    }
    if (p.flags & kOpenNo3D) device->flags |= kDisplayNo3D;
    if (!Has3D(s->flags & kDisplayStateEmulation ? emulation : driver)) device->flags |= kDisplayNo3D;
    if (p.flags & kOpenOffscreen) device->flags |= kDisplayOffscreen;
    return kStatusOk;
}

EngineStatus CreateOwnWindow(DisplayDevice* device, const DisplayOpenParams& p) {
    DisplayState* s = device->state;
    // LoadStringA counts the terminator in its limit of 20, so at most 19 characters arrive.
    char className[kWindowTextLength + 1] = "", title[kWindowTextLength + 1] = "";
    LoadStringA(p.instance, kClassNameText, className, kWindowTextLength);
    LoadStringA(p.instance, kTitleText, title, kWindowTextLength);
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = EngineWindowProc;
    wc.hInstance = p.instance;
    wc.hIcon = LoadIconA(p.instance, MAKEINTRESOURCEA(kWindowIcon));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = className;
    RegisterClassA(&wc);  // already registered by an earlier open: the class is there
    // The window starts as a bare popup of exactly the target's size, with no frame to take space
    // from the client area.
    s->window = CreateWindowExA(0, className, title, WS_POPUP | WS_SYSMENU, 0, 0, device->target.width,
                                device->target.height, nullptr, nullptr, p.instance, nullptr);
    if (!s->window) return kStatusNoWindow;
    ShowWindow(s->window, p.showCommand);
    UpdateWindow(s->window);
    SetFocus(s->window);
    // The frame is added afterwards and the window enlarged so that the client area keeps the
    // target's size. If the frame turns 0, 0, 640, 480 into -4, -23, 644, 484, the window becomes
    // 648 by 507. SWP_NOMOVE makes the position of 0, 0 count for nothing.
    if (p.flags & kOpenWindowed) {
        auto style = static_cast<DWORD>(GetWindowLongA(s->window, GWL_STYLE));
        style = (style & ~static_cast<DWORD>(WS_POPUP)) | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX;
        SetWindowLongA(s->window, GWL_STYLE, static_cast<LONG_PTR>(style));
        RECT r{0, 0, device->target.width, device->target.height};
        AdjustWindowRectEx(&r, style, GetMenu(s->window) != nullptr,
                           static_cast<DWORD>(GetWindowLongA(s->window, GWL_EXSTYLE)));
        SetWindowPos(s->window, HWND_NOTOPMOST, 0, 0, r.right - r.left, r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOACTIVATE);
    }
    return kStatusOk;
}

}  // namespace display
