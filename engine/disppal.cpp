// Display device palettes and rebinding a device to another surface.
#include <algorithm>
#include <cstring>

#include "engine/alloc.h"
#include "engine/d3ddev.h"
#include "engine/dispint.h"
#include "engine/system.h"

using namespace display;

namespace {

// Keeps a display device's colours in step with a palette, and can point a device at a surface it
// does not own. DisplayDeviceSetPalette fills the state's system entries and then goes one of two
// ways: an indexed device loads a DirectDraw palette and attaches it to its surfaces, while a
// true-colour device builds a table from palette index to packed pixel. Both ways keep the colours
// and the lookup on the device. DisplayDeviceSetSurface works on the same state, and the windowed
// flag it sets decides which entries a later palette call may change.
constexpr int kPaletteSize = 256;
constexpr int kColourBytes = 4;  // red, green, blue, unused
// A windowed 8-bit display keeps the system's static colours at both ends.
constexpr int kFirstFreeEntry = 10;
constexpr int kEndFreeEntries = 246;

// SetPalette on the front, then on the back surface.
EngineStatus Attach(DisplayDevice* device) {
    DisplayState* s = device->state;
    // A lost front gets one restore and one more try. The restore has to come first, since a lost
    // surface goes on refusing until its memory is back.
    if (s->front) {
        HRESULT hr = s->front->SetPalette(s->palette);
        if (hr == DDERR_SURFACELOST) {
            RestoreSurfaces(device);
            hr = s->front->SetPalette(s->palette);
        }
        if (hr != DD_OK) {
            Report(device, "setting palette to install\n%s", hr);
            return kStatusPaletteFailed;
        }
    }
    // On a single-surface device both pointers are the same, and the palette is already on it.
    if (s->back && s->back != s->front) {
        HRESULT hr = s->back->SetPalette(s->palette);
        if (hr != DD_OK) {
            Report(device, "setting palette to install\n%s", hr);
            return kStatusPaletteFailed;
        }
    }
    return kStatusOk;
}

// The count is 1 to 256, checked by DisplayDeviceSetPalette; first and end bound the system
// entries that may change. All the colours go into the device's own tables, while the DirectDraw
// palette takes all 256 entries when it is created and those from first to end after that.
EngineStatus SetIndexedPalette(DisplayDevice* device, const uint8_t* colours, int count, int first, int end) {
    DisplayState* s = device->state;
    if (!device->paletteColours) device->paletteColours = static_cast<uint8_t*>(EngineMallocZeroed(kPaletteSize, kColourBytes));
    if (!device->pixelLookup) device->pixelLookup = EngineMallocZeroed(kPaletteSize, kColourBytes);
    if (!device->paletteColours || !device->pixelLookup) return kStatusNoMemory;
    device->paletteCount = count;
    std::memcpy(device->paletteColours, colours, static_cast<size_t>(count) * kColourBytes);
    std::memcpy(device->pixelLookup, colours, static_cast<size_t>(count) * kColourBytes);

    // The shared texture palette of 8-bit displays.
    EngineSystem* engine = device->engine;
    std::memcpy(engine->texturePalette, device->pixelLookup, sizeof engine->texturePalette);
    engine->texturePaletteCount = count;

    if (!s->palette) {
        // A state without DirectDraw takes the same error path as a failed create. A new palette
        // already holds the entries, so no SetEntries is needed and Attach is all that remains.
        HRESULT hr = s->directDraw ? s->directDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_INITIALIZE, s->paletteEntries,
                                                                  &s->palette, nullptr)
                                   : DDERR_INVALIDOBJECT;
        if (hr != DD_OK) {
            s->palette = nullptr;
            Report(device, "creating palette to install\n%s", hr);
            return kStatusPaletteFailed;
        }
        return device->flags & kDisplayCallerPalette ? kStatusOk : Attach(device);
    }
    if (device->flags & kDisplayCallerPalette) return kStatusOk;  // the caller's palette is never changed
    // A windowed display given 5 colours has first 10 and end 5: the -5 must become 0 before the
    // cast, or it would turn into a huge unsigned count. With 256 colours the result is 246 - 10 =
    // 236.
    auto n = static_cast<DWORD>(std::max(end - first, 0));
    HRESULT hr = s->palette->SetEntries(0, static_cast<DWORD>(first), n, s->paletteEntries + first);
    if (hr == DDERR_SURFACELOST) {
        RestoreSurfaces(device);
        hr = s->palette->SetEntries(0, static_cast<DWORD>(first), n, s->paletteEntries + first);
    }
    // Attach runs whatever SetEntries returned, and its failure takes precedence over hr.
    if (EngineStatus st = Attach(device); st != kStatusOk) return st;
    if (hr != DD_OK) {
        Report(device, "setting palette entries\n%s", hr);
        return kStatusPaletteFailed;
    }
    return kStatusOk;
}

// The lookup must come in zeroed, because the loop starts at 1 and leaves entry 0 alone. A colour
// that packs to 0 gets the lowest bit of each channel instead: with shifts 11, 5 and 0 that is
// 2048 + 32 + 1 = 0x0821.
template <class Pixel>
void FillLookup(const DisplayDevice* device, Pixel* lookup, const uint8_t* colours, int count) {
    // Pixel value 0 is index 0's alone: the transparent index of keyed textures.
    const Pixel nonZeroBlack = static_cast<Pixel>((1u << device->target.shift1) | (1u << device->target.shift2) |
                                                  (1u << device->target.shift3));
    for (int i = 1; i < count; ++i) {
        const uint8_t* c = colours + i * kColourBytes;
        auto pixel = static_cast<Pixel>(PackColour(device, c[0], c[1], c[2]));
        lookup[i] = pixel ? pixel : nonZeroBlack;
    }
}

EngineStatus SetTrueColourPalette(DisplayDevice* device, const uint8_t* colours, int count) {
    if (!device->paletteColours) device->paletteColours = static_cast<uint8_t*>(EngineMallocZeroed(kPaletteSize, kColourBytes));
    if (!device->paletteColours) return kStatusNoMemory;
    std::memcpy(device->paletteColours, colours, static_cast<size_t>(count) * kColourBytes);
    device->paletteCount = count;
    size_t pixelBytes;
    if (device->bitsPerPixel == 16)
        pixelBytes = 2;
    else if (device->bitsPerPixel == 24)
        pixelBytes = 4;
    else
        return kStatusUnsupported;
    // Texel values reach 255 whatever the palette's size: the lookup always
    // has every entry, 0 beyond the count.
    void* lookup = EngineMallocZeroed(kPaletteSize, pixelBytes);
    if (!lookup) return kStatusNoMemory;
    if (pixelBytes == 2)
        FillLookup(device, static_cast<uint16_t*>(lookup), colours, count);
    else
        FillLookup(device, static_cast<uint32_t*>(lookup), colours, count);
    // The old lookup goes only when the new one is complete, so running out of memory leaves the
    // old table in place.
    EngineFree(device->pixelLookup);
    device->pixelLookup = lookup;
    return kStatusOk;
}

}  // namespace

EngineStatus DisplayDeviceSetPalette(DisplayDevice* device, const uint8_t* colours, int32_t count) {
    if (!device || !colours || count < 1 || count > kPaletteSize) return kStatusUnsupported;
    DisplayState* s = device->state;
    // This has to come before the writes below: entries outside first to end keep what it left in
    // s->paletteEntries.
    if (!ReadSystemPalette(s)) return kStatusNoMemory;
    int first = 0, end = std::min(count, kPaletteSize);
    if ((device->flags & kDisplayWindowed) && device->pixelClass == kPixelIndexed) {
        first = kFirstFreeEntry;
        end = std::min(count, kEndFreeEntries);
    }
    // D3DPAL_READONLY lets Direct3D use an entry but not change it.
    if (!(device->flags & kDisplayNo3D))
        for (int i = 0; i < kPaletteSize; ++i) s->paletteEntries[i].peFlags = D3DPAL_READONLY;
    for (int i = first; i < end; ++i) {
        const uint8_t* c = colours + i * kColourBytes;
        s->paletteEntries[i].peRed = c[0];
        s->paletteEntries[i].peGreen = c[1];
        s->paletteEntries[i].peBlue = c[2];
    }
    if (device->pixelClass == kPixelIndexed) return SetIndexedPalette(device, colours, count, first, end);
    return SetTrueColourPalette(device, colours, count);
}

EngineStatus DisplayDeviceSetSurface(const DisplaySurfaceBinding* binding) {
    if (!binding || !binding->device || !binding->surface) return kStatusUnsupported;
    DisplayDevice* device = binding->device;
    // Rebinding takes no reference and releases none, which only a device
    // whose state is shared (and releases nothing at close) can afford.
    if (!(device->flags & kDisplayShared)) return kStatusUnsupported;
    DisplayState* s = device->state;
    IDirectDrawSurface* surface = binding->surface;
    DDSURFACEDESC desc;
    HRESULT hr = Describe(surface, desc);
    // A busy surface cannot be locked now, but GetSurfaceDesc needs no lock. It does check dwSize,
    // which the clearing has just wiped.
    if (hr == DDERR_SURFACEBUSY) {
        desc = {};
        desc.dwSize = sizeof desc;
        hr = surface->GetSurfaceDesc(&desc);
    }
    // A surface that cannot be described cannot be drawn into: keep the old one.
    if (hr != DD_OK) return kStatusLockFailed;
    // This is refused before the first write, so the device keeps its old surface.
    if (static_cast<int32_t>(desc.ddpfPixelFormat.dwRGBBitCount) != device->bitsPerPixel) return kStatusUnsupported;

    if (!(desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY)) s->flags |= kDisplayStateSystemBack;
    if (desc.ddsCaps.dwCaps & DDSCAPS_FLIP) s->flags |= kDisplayStateFlipChain;
    if (desc.dwBackBufferCount == 0) device->flags |= kDisplaySingleSurface;
    device->target.width = static_cast<int32_t>(desc.dwWidth);
    device->target.height = static_cast<int32_t>(desc.dwHeight);
    device->target.pitch = desc.lPitch;

    s->front = surface;
    if (device->flags & kDisplaySingleSurface) {
        s->back = surface;
    } else {
        DDSCAPS caps{DDSCAPS_BACKBUFFER};
        IDirectDrawSurface* attached = nullptr;
        if (surface->GetAttachedSurface(&caps, &attached) == DD_OK) {
            s->back = attached;
            attached->Release();  // the chain's front holds it
        }
    }

    if (device->pixelClass != kPixelIndexed) SetTriples(device, desc.ddpfPixelFormat);
    s->bitsPerPixel = device->bitsPerPixel;
    if (!ReadSystemPalette(s)) return kStatusNoMemory;
    // The state takes over the surface's own palette, so SetIndexedPalette finds one there and
    // creates none.
    if (s->bitsPerPixel == 8) {
        IDirectDrawPalette* palette = nullptr;
        if (surface->GetPalette(&palette) != DD_OK) return kStatusNoPalette;
        s->palette = palette;
        palette->Release();  // the surface holds it
    }
    // A clipper is taken as the sign of a window. The flag makes DisplayDeviceSetPalette spare the
    // first and last ten entries of an indexed display. The surface holds the clipper, so the
    // reference is dropped at once.
    IDirectDrawClipper* clipper = nullptr;
    if (surface->GetClipper(&clipper) != DD_OK) clipper = nullptr;
    s->clipper = clipper;
    if (clipper) {
        clipper->Release();
        device->flags |= kDisplayWindowed;
    } else {
        device->flags &= ~kDisplayWindowed;
    }
    if (binding->renderContext && binding->renderContext->direct3D)
        Direct3DDeviceRetarget(binding->renderContext, surface);
    return kStatusOk;
}
