// The Direct3D device: creation and its fallbacks, the texture format and
// size search, the capability queries, device materials, the lighting mode
// and texture residency with eviction.
#include "engine/d3ddev.h"

#include <cstdlib>
#include <cstring>

#include "engine/alloc.h"
#include "engine/ddtext.h"
#include "engine/rcseam.h"
#include "engine/system.h"

namespace {

// Sides that ProbeSide tries, doubling from the smallest to the largest: 16, 32, 64, 128, 256,
// 512. The smallest also serves as the fixed other side of each probe.
constexpr int kProbeSmallest = 16;
constexpr int kProbeLargest = 512;
// Direct3DMakeResident gives up when g_failedUploads reaches this count; below it, each failure
// empties video memory and tries again.
constexpr int kUploadAttempts = 10;
// Age in steps of the context's sequence: at the end of a scene, a texture last used in the
// current or the previous step stays resident, an older one goes.
constexpr uint32_t kEndSceneAge = 2;
// The shading capabilities that Build strikes from the device description when its environment
// variable is set, so that Direct3DDeviceHasAlphaShading then reports failure.
constexpr DWORD kAlphaShadeCaps = D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_ALPHAGOURAUDSTIPPLED |
                                  D3DPSHADECAPS_ALPHAPHONGBLEND | D3DPSHADECAPS_ALPHAPHONGSTIPPLED;
// Image format bits that ask for a kind of video memory. CreateVideoSurface looks at them only on
// a display flagged kDisplayNonLocalVideo.
constexpr uint32_t kImageNonLocal = 0x400000;
constexpr uint32_t kImageLocal = 0x800000;

// The device offered a 4-4-4-4 texture format.
bool g_has4444 = false;
// Consecutive failed texture uploads.
int g_failedUploads = 0;

// Takes the pointer by reference and nulls it, so a second release of the same field does nothing.
// FreeDevice and the upload's failure paths rely on this for objects that were never made.
template <class T>
void ReleaseAndClear(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// Position of the lowest set bit: 0x07E0 gives 5, 0xF800 gives 11. The test for an empty mask ends
// the loop, and such a mask gives 0.
int LowestBit(DWORD mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Length of the run of ones that starts at the lowest set bit: 0x07E0 shifted down by 5 is 0x3F,
// so 6. An empty mask gives 0.
int RunOfBits(DWORD mask) {
    mask >>= LowestBit(mask);
    int width = 0;
    while (mask & 1) {
        mask >>= 1;
        ++width;
    }
    return width;
}

// Carried through the format enumeration as its context. The first four fields describe the
// display and must stay in this order, as SearchTextureFormat fills them by position; kept says
// whether format holds a candidate yet.
struct FormatSearch {
    DWORD bits, red, green, blue;
    bool kept = false;
    DDSURFACEDESC format{};
};

bool SameMasks(const DDPIXELFORMAT& f, const FormatSearch& s) {
    return f.dwRBitMask == s.red && f.dwGBitMask == s.green && f.dwBBitMask == s.blue;
}

// True only when all three masks differ; one shared mask is enough to protect a kept format. With
// a 5-6-5 display, a kept 4-4-4-4 shares none and gives way to 5-5-5, while a kept 5-5-5 shares
// blue 0x001F and yields only to an exact match.
bool NoMaskAlike(const DDPIXELFORMAT& f, const FormatSearch& s) {
    return f.dwRBitMask != s.red && f.dwGBitMask != s.green && f.dwBBitMask != s.blue;
}

// Called by Direct3D once per texture format. It returns D3DENUMRET_OK even after an exact match,
// so that the enumeration runs on and a 4-4-4-4 format listed later is still noticed.
HRESULT ConsiderFormat(LPDDSURFACEDESC desc, LPVOID context) {
    auto* s = static_cast<FormatSearch*>(context);
    const DDPIXELFORMAT& f = desc->ddpfPixelFormat;
    // Tested ahead of the filter below, so the format is noted whatever the display's depth is.
    if (f.dwRGBAlphaBitMask == 0xF000 && f.dwRBitMask == 0x0F00 && f.dwGBitMask == 0x00F0 && f.dwBBitMask == 0x000F)
        g_has4444 = true;
    // Only true RGB formats of the display's own depth are candidates; palettised ones are left to
    // FindIndexed.
    if (!(f.dwFlags & DDPF_RGB) || (f.dwFlags & DDPF_PALETTEINDEXED8) || f.dwRGBBitCount != s->bits)
        return D3DENUMRET_OK;
    // Equal masks always win (the last of them); another format only
    // replaces one that shares no mask with the display.
    if (!s->kept || SameMasks(f, *s) || NoMaskAlike(s->format.ddpfPixelFormat, *s)) {
        s->format = *desc;
        s->kept = true;
    }
    return D3DENUMRET_OK;
}

// Stops the enumeration at the first 8-bit palettised format, since its caller needs only a yes or
// no.
HRESULT FindIndexed(LPDDSURFACEDESC desc, LPVOID context) {
    const DDPIXELFORMAT& f = desc->ddpfPixelFormat;
    if ((f.dwFlags & DDPF_PALETTEINDEXED8) && f.dwRGBBitCount == 8) {
        *static_cast<bool*>(context) = true;
        return D3DENUMRET_CANCEL;
    }
    return D3DENUMRET_OK;
}

// Picks the texture format closest to the display's and publishes its channel layout in the
// display. The format is a heap copy owned by the device and freed in FreeDevice; it stays unset
// when nothing was kept.
EngineStatus SearchTextureFormat(Direct3DDevice* d) {
    g_has4444 = false;
    DisplayDevice* display = d->display;
    const RasterTarget& t = display->target;
    // The display's depth and its three channel masks are what each offered format is compared
    // with.
    FormatSearch s{static_cast<DWORD>(display->bitsPerPixel), static_cast<DWORD>(t.mask1), static_cast<DWORD>(t.mask2),
                   static_cast<DWORD>(t.mask3)};
    if (d->device->EnumTextureFormats(ConsiderFormat, &s) != DD_OK || !s.kept) return kStatusSurfaceFailed;
    d->textureFormat = static_cast<DDSURFACEDESC*>(EngineMallocZeroed(1, sizeof(DDSURFACEDESC)));
    if (!d->textureFormat) return kStatusNoMemory;
    *d->textureFormat = s.format;
    const DDPIXELFORMAT& f = s.format.ddpfPixelFormat;
    DWORD masks[3] = {f.dwRBitMask, f.dwGBitMask, f.dwBBitMask};
    // Three numbers per channel: width, mask, shift. A green mask of 0x07E0 is stored as 6,
    // 0x07E0, 5 at positions 3 to 5.
    for (int c = 0; c < 3; ++c) {
        display->textureTriples[3 * c] = RunOfBits(masks[c]);
        display->textureTriples[3 * c + 1] = static_cast<int32_t>(masks[c]);
        display->textureTriples[3 * c + 2] = LowestBit(masks[c]);
    }
    return kStatusOk;
}

// The largest video texture side that can be made, 16 to 512; every probe
// surface goes again at once.
int ProbeSide(Direct3DDevice* d, bool width) {
    int largest = 0;
    for (int side = kProbeSmallest; side <= kProbeLargest; side *= 2) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        // Only the side under test grows; the other stays at 16, which keeps the memory a probe
        // needs small.
        desc.dwWidth = static_cast<DWORD>(width ? side : kProbeSmallest);
        desc.dwHeight = static_cast<DWORD>(width ? kProbeSmallest : side);
        desc.ddpfPixelFormat = d->textureFormat->ddpfPixelFormat;
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY;
        IDirectDrawSurface* probe = nullptr;
        // The first refusal ends the search, so the answer is the last side that worked: if 512 is
        // refused, 256. It is 0 when even 16 by 16 cannot be made.
        if (d->display->state->directDraw->CreateSurface(&desc, &probe, nullptr) != DD_OK) break;
        probe->Release();
        largest = side;
    }
    return largest;
}

// The driver's own limits count only if both are non-zero; otherwise both are replaced by probing.
// Probing needs the texture format, so SearchTextureFormat has to run first; without a format the
// reported values stay.
void ProbeTextureSize(Direct3DDevice* d) {
    d->maxTextureWidth = static_cast<int32_t>(d->description.dwMaxTextureWidth);
    d->maxTextureHeight = static_cast<int32_t>(d->description.dwMaxTextureHeight);
    if (d->maxTextureWidth && d->maxTextureHeight) return;
    if (!d->textureFormat) return;
    d->maxTextureWidth = ProbeSide(d, true);
    d->maxTextureHeight = (d->description.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_SQUAREONLY)
                              ? d->maxTextureWidth
                              : ProbeSide(d, false);
}

// Creates the Direct3D device on the back surface. With emulation it takes the ramp device at 8
// bits per pixel, otherwise MMX and then RGB as the fallback; without emulation only the hardware
// device will do. A device rejected after its creation stays in d->device for FreeDevice to
// release.
EngineStatus FindDevice(Direct3DDevice* d) {
    DisplayState* s = d->display->state;
    if (s->flags & kDisplayStateEmulation) {
        if (d->display->bitsPerPixel == 8)
            return d->direct3D->CreateDevice(IID_IDirect3DRampDevice, s->back, &d->device) == DD_OK
                       ? kStatusOk
                       : kStatusNoDirect3DDevice;
        if (d->direct3D->CreateDevice(IID_IDirect3DMMXDevice, s->back, &d->device) == DD_OK) return kStatusOk;
        return d->direct3D->CreateDevice(IID_IDirect3DRGBDevice, s->back, &d->device) == DD_OK ? kStatusOk
                                                                                               : kStatusNoDirect3DDevice;
    }
    if (d->direct3D->CreateDevice(IID_IDirect3DHALDevice, s->back, &d->device) != DD_OK) return kStatusNoDirect3DDevice;
    // Both sizes must be set before GetCaps, which checks them. The description is filled on this
    // hardware path only; the emulated paths return before it.
    D3DDEVICEDESC hardware{}, emulation{};
    hardware.dwSize = emulation.dwSize = sizeof(D3DDEVICEDESC);
    if (d->device->GetCaps(&hardware, &emulation) != DD_OK) return kStatusNoDirect3DDevice;
    d->description = hardware;
    // Hardware without perspective-correct texturing is refused, and Direct3DDeviceCreate then
    // turns 3D off for the display.
    if (!(hardware.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_PERSPECTIVE)) return kStatusNoDirect3DDevice;
    return kStatusOk;
}

// Also takes apart a device that Build left half made, hence the tests for null. The objects go in
// reverse order of creation: material, viewport, device, then the Direct3D interface.
void FreeDevice(Direct3DDevice* d) {
    Direct3DBatchFree(d);
    if (d->defaultMaterial) {
        ReleaseAndClear(d->defaultMaterial->material);
        EngineFree(d->defaultMaterial);
    }
    ReleaseAndClear(d->viewport);
    ReleaseAndClear(d->device);
    ReleaseAndClear(d->direct3D);
    EngineFree(d->textureFormat);
    EngineFree(d);
}

// Fills the new device step by step and returns at the first error without cleaning up;
// Direct3DDeviceCreate frees what exists by then. The order matters: the viewport and the material
// handle need the device, and the size probe needs the texture format.
EngineStatus Build(RenderContext* context, Direct3DDevice* d) {
    DisplayState* s = d->display->state;
    if (!s || !s->directDraw || !s->back) return kStatusDirect3DFailed;
    HRESULT hr = s->directDraw->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(&d->direct3D));
    if (hr != DD_OK) {
        // Nulled so that FreeDevice does not release an interface that was never obtained.
        d->direct3D = nullptr;
        EngineDebugPrint(d, "Getting D3D device\n%s", DisplayErrorText(hr));
        return kStatusDirect3DFailed;
    }
    if (EngineStatus st = FindDevice(d); st != kStatusOk) {
        EngineDebugPrint(d, "finding D3D device\n0x%x", static_cast<unsigned>(st));
        return st;
    }
    if (d->direct3D->CreateViewport(&d->viewport, nullptr) != DD_OK) {
        d->viewport = nullptr;
        return kStatusNoDirect3DDevice;
    }
    // The viewport has to belong to the device before its area can be set.
    if (d->device->AddViewport(d->viewport) != DD_OK) return kStatusNoDirect3DDevice;
    if (Direct3DDeviceSetViewport(d, s) != kStatusOk) return kStatusViewportFailed;
    // A missing texture format is not fatal: the device is kept, and
    // Direct3DDeviceHasTextureFormat reports the lack.
    if (SearchTextureFormat(d) == kStatusOk) {
        s->conversionKind = 1;
    } else {
        d->flags |= kDirect3DNoTextureFormat;
    }
    ProbeTextureSize(d);
    d->defaultMaterial = EngineNewRecord<Direct3DDefaultMaterial>();
    if (!d->defaultMaterial) return kStatusNoMemory;
    if (d->direct3D->CreateMaterial(&d->defaultMaterial->material, nullptr) != DD_OK) {
        d->defaultMaterial->material = nullptr;
        return kStatusNoDirect3DDevice;
    }
    if (d->defaultMaterial->material->GetHandle(d->device, &d->defaultMaterial->handle) != DD_OK)
        return kStatusNoDirect3DDevice;
    d->lastOptions = context->renderOptions;
    if (EngineStatus st = Direct3DDeviceSetIdentityTransforms(context, d); st != kStatusOk) return st;
    d->resident = nullptr;
    if (context->flags & kContextNoSeams) d->flags |= kDirect3DNoHalfTexel;
    if (EngineStatus st = Direct3DBatchCreate(d); st != kStatusOk) return st;
    // Must follow FindDevice, which would overwrite the description. Only the stored capabilities
    // change, not the device itself.
    if (std::getenv("qxnv3")) d->description.dpcTriCaps.dwShadeCaps &= ~kAlphaShadeCaps;
    return kStatusOk;
}


// Takes a texture out of the doubly linked resident list. A texture that is not in the list has no
// neighbours and is not the head, so nothing but its own null links is written; this lets
// Direct3DEvictTexture be called on it.
void Unlink(Direct3DDevice* d, DeviceTexture* t) {
    if (t->residentPrevious) {
        t->residentPrevious->residentNext = t->residentNext;
    } else if (d->resident == t) {
        d->resident = t->residentNext;
    }
    if (t->residentNext) t->residentNext->residentPrevious = t->residentPrevious;
    t->residentNext = t->residentPrevious = nullptr;
}

// Ends because each eviction unlinks the head, which moves d->resident on to the next texture.
void EvictAll(Direct3DDevice* d) {
    while (d->resident) Direct3DEvictTexture(d, d->resident);
}

// The video surface for a texture: the system surface's size and format.
HRESULT CreateVideoSurface(Direct3DDevice* d, const TextureImage* image, DeviceTexture* t) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    HRESULT hr = t->surface->GetSurfaceDesc(&desc);
    if (hr != DD_OK) return hr;
    DDSURFACEDESC video{};
    video.dwSize = sizeof video;
    video.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    video.dwWidth = desc.dwWidth;
    video.dwHeight = desc.dwHeight;
    video.ddpfPixelFormat = desc.ddpfPixelFormat;
    // With DDSCAPS_ALLOCONLOAD the memory is not claimed until Load, so a shortage can show up
    // there even though CreateSurface succeeded.
    video.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_ALLOCONLOAD;
    if (d->display->flags & kDisplayNonLocalVideo) {
        if (image->format & kImageNonLocal) video.ddsCaps.dwCaps |= DDSCAPS_NONLOCALVIDMEM;
        if (image->format & kImageLocal) video.ddsCaps.dwCaps |= DDSCAPS_LOCALVIDMEM;
    }
    // Texels of value 0 are the transparent ones; low and high ends of the key are both 0.
    if (Direct3DImageKeyed(image)) {
        video.dwFlags |= DDSD_CKSRCBLT;
        video.ddckCKSrcBlt = {0, 0};
    }
    return d->display->state->directDraw->CreateSurface(&video, &t->videoSurface, nullptr);
}

// One attempt at loading the texture into video memory; false leaves the
// texture as it was before.
bool Upload(Direct3DDevice* d, TextureImage* image, DeviceTexture* t, EngineStatus* status) {
    *status = kStatusOk;
    // The null matters: Direct3DMakeResident takes a non-null videoSurface for a texture that is
    // already loaded.
    if (CreateVideoSurface(d, image, t) != DD_OK) {
        t->videoSurface = nullptr;
        return false;
    }
    if (Direct3DImageKeyed(image)) {
        DDCOLORKEY key{0, 0};
        t->videoSurface->SetColorKey(DDCKEY_SRCBLT, &key);
    }
    // True together with an error status means stop: this is not treated as a lack of memory, so
    // the caller neither evicts nor retries.
    if (Direct3DTextureAttachPalette(t) != kStatusOk ||
        t->videoSurface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&t->videoTexture)) != DD_OK) {
        t->videoTexture = nullptr;
        ReleaseAndClear(t->videoSurface);
        *status = kStatusSurfaceFailed;
        return true;
    }
    // Pins the system copy in memory, at most once per image: the format bit records the lock,
    // survives a failed Load so that the retry does not lock again, and tells Direct3DEvictTexture
    // to unlock. A refused lock is ignored and the load goes ahead.
    if ((d->display->flags & kDisplayPageLockTextures) && !(image->format & kImagePageLocked)) {
        IDirectDrawSurface2* second = nullptr;
        if (t->surface->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(&second)) == DD_OK) {
            if (second->PageLock(0) == DD_OK) image->format |= kImagePageLocked;
            second->Release();
        }
    }
    auto* texture = static_cast<IDirect3DTexture2*>(t->videoTexture);
    // Copies the system texture into the video one. On failure both video interfaces are released,
    // so the next attempt starts by creating a new surface.
    if (texture->Load(static_cast<IDirect3DTexture2*>(t->texture)) != DD_OK) {
        ReleaseAndClear(t->videoTexture);
        ReleaseAndClear(t->videoSurface);
        return false;
    }
    D3DTEXTUREHANDLE handle = 0;
    if (texture->GetHandle(d->device, &handle) != DD_OK) {
        ReleaseAndClear(t->videoTexture);
        ReleaseAndClear(t->videoSurface);
        *status = kStatusSurfaceFailed;
        return true;
    }
    t->handle = handle;
    return true;
}

}  // namespace

// The device texture hangs on the image's pixels, not on the image. Null stands for no image, no
// pixels or no device texture, and callers test for it.
DeviceTexture* Direct3DTextureOf(const TextureImage* image) {
    return image && image->pixels ? image->pixels->deviceTexture : nullptr;
}

// One device serves all contexts of an engine: a later context just joins it and raises the user
// count, and its device argument is then ignored. Without an engine the context gets a device of
// its own.
EngineStatus Direct3DDeviceCreate(RenderContext* context, DisplayDevice* device) {
    EngineSystem* engine = context->engine;
    if (engine && engine->direct3D) {
        context->direct3D = engine->direct3D;
        ++context->direct3D->users;
        return kStatusOk;
    }
    auto* d = EngineNewRecord<Direct3DDevice>();
    if (!d) return kStatusNoMemory;
    d->engine = engine;
    d->display = device;
    d->users = 1;
    // Published before Build, which is handed the context; both pointers are taken back if it
    // fails.
    if (engine) engine->direct3D = d;
    context->direct3D = d;
    EngineStatus status = Build(context, d);
    if (status == kStatusOk) return kStatusOk;
    FreeDevice(d);
    // After a failure the display falls back from the 3D pixel class to plain true colour and is
    // marked as having no 3D, in the device and in its shared state alike.
    if (device->pixelClass == kPixelTrueColour3D) device->pixelClass = kPixelTrueColour;
    if (device->state && device->state->pixelClass == kPixelTrueColour3D) device->state->pixelClass = kPixelTrueColour;
    device->flags |= kDisplayNo3D;
    if (engine) engine->direct3D = nullptr;
    context->direct3D = nullptr;
    return status;
}

// The context lets go of the device in any case, but only the last user tears it down. Eviction
// comes before FreeDevice because it works on the resident list, whose head lives in the device.
EngineStatus Direct3DDeviceDestroy(RenderContext* context) {
    Direct3DDevice* d = context->direct3D;
    context->direct3D = nullptr;
    if (!d || --d->users > 0) return kStatusOk;
    EvictAll(d);
    if (d->engine && d->engine->direct3D == d) d->engine->direct3D = nullptr;
    FreeDevice(d);
    return kStatusOk;
}

// Overrides the limits found at creation; a negative limit is stored as 0.
void Direct3DDeviceSetTextureLimits(Direct3DDevice* device, int maxWidth, int maxHeight) {
    if (!device) return;
    device->maxTextureWidth = maxWidth > 0 ? maxWidth : 0;
    device->maxTextureHeight = maxHeight > 0 ? maxHeight : 0;
}

bool Direct3DHas4444Format() { return g_has4444; }

// Whether the image needs a colour key on its video surface. An image of kind kImageIndexAlpha
// counts as keyed only when no 4-4-4-4 format was found, so the answer depends on the latest
// SearchTextureFormat. The image must not be null.
bool Direct3DImageKeyed(const TextureImage* image) {
    uint32_t kind = image->format & kImageKindMask;
    return (image->format & kImageKeyed) || kind == 5 || kind == 10 || (kind == kImageIndexAlpha && !g_has4444);
}

bool Direct3DDeviceHasTextureFormat(const Direct3DDevice* device) {
    return device && !(device->flags & kDirect3DNoTextureFormat);
}

EngineStatus Direct3DBeginScene(RenderContext* context) {
    Direct3DDevice* d = context->direct3D;
    if (!d) return kStatusOk;
    d->device->BeginScene();
    // Starts at 1 because a vertex stamp of 0 stands for not yet converted (see
    // Direct3DCopyVertex), so a fresh copy cannot match the first batch.
    d->flushStamp = 1;
    return Direct3DBatchReset(d);
}

EngineStatus Direct3DEndScene(RenderContext* context) {
    Direct3DDevice* d = context->direct3D;
    if (!d) return kStatusOk;
    // Pending triangles must be drawn while the scene is still open, and before the eviction below
    // can release the textures they use.
    Direct3DBatchFlush(d);
    d->boundMaterial = nullptr;
    d->device->EndScene();
    return Direct3DEvictTextures(context, kEndSceneAge);
}

// Every bit of both sets is required: a device with D3DPBLENDCAPS_ONE but without
// D3DPBLENDCAPS_INVSRCALPHA as destination fails. Having no device is a failure too.
EngineStatus Direct3DDeviceHasBlendCaps(EngineSystem* engine) {
    const Direct3DDevice* d = engine ? engine->direct3D : nullptr;
    if (!d) return kStatusDirect3DFailed;
    // The two blends the engine sets: alpha over, and additive.
    const D3DPRIMCAPS& caps = d->description.dpcTriCaps;
    DWORD source = D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCCOLOR;
    DWORD dest = D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_ONE;
    return (caps.dwSrcBlendCaps & source) == source && (caps.dwDestBlendCaps & dest) == dest ? kStatusOk
                                                                                               : kStatusDirect3DFailed;
}

EngineStatus Direct3DDeviceHasAlphaShading(EngineSystem* engine) {
    const Direct3DDevice* d = engine ? engine->direct3D : nullptr;
    if (!d) return kStatusDirect3DFailed;
    return d->description.dpcTriCaps.dwShadeCaps & D3DPSHADECAPS_ALPHAGOURAUDBLEND ? kStatusOk : kStatusDirect3DFailed;
}

// Free video memory for textures in bytes, or -1 when it cannot be asked; 0 is a real answer,
// meaning full.
int64_t Direct3DFreeTextureMemory(Direct3DDevice* device) {
    if (!device || !device->display || !device->display->state || !device->display->state->directDraw) return -1;
    IDirectDraw2* second = nullptr;
    if (device->display->state->directDraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&second)) != DD_OK)
        return -1;
    DDSCAPS caps{DDSCAPS_TEXTURE};
    DWORD total = 0, free = 0;
    HRESULT hr = second->GetAvailableVidMem(&caps, &total, &free);
    second->Release();
    return hr == DD_OK ? int64_t(free) : -1;
}

EngineStatus Direct3DFindPalettisedFormat(EngineSystem* engine) {
    const Direct3DDevice* d = engine ? engine->direct3D : nullptr;
    bool found = false;
    if (!d || d->device->EnumTextureFormats(FindIndexed, &found) != DD_OK || !found) return kStatusSurfaceFailed;
    return kStatusOk;
}

// Mode 0 leaves colours alone, a positive one tints their brightness, a negative one the inverse.
// The values are read when a vertex is converted, so vertices already in the batch keep the colour
// they have.
EngineStatus Direct3DSetLightingMode(RenderContext* context, int32_t mode, float red, float green, float blue) {
    Direct3DDevice* d = context->direct3D;
    if (!d) return kStatusOk;
    d->lightingMode = mode;
    d->redScale = red;
    d->greenScale = green;
    d->blueScale = blue;
    return kStatusOk;
}

// While on is non-zero, Direct3DVertexColour skips the ambient and diffuse light and uses the
// material's colour at full strength.
EngineStatus RenderContextSetDirect3DFullBright(RenderContext* context, int32_t on) {
    if (context->direct3D) context->direct3D->fullBright = on;
    return kStatusOk;
}

// Makes the Direct3D material once; a second call finds it and returns. Colour, lighting and
// texture handle are copied as they are now, so later changes to the Material show only after
// Direct3DReleaseMaterial and a new call.
EngineStatus Direct3DCreateMaterial(EngineSystem* engine, Material* material) {
    Direct3DDevice* d = engine ? engine->direct3D : nullptr;
    if (!d) return kStatusOk;
    MaterialDeviceState* state = material->deviceState.get();
    if (state && !state->deviceMaterial.isNull()) return kStatusOk;
    const DisplayState* display = engine->primaryDisplay;
    if (!display || !display->paletteEntries) return kStatusSurfaceFailed;
    // The state stays with the material even if a later step fails; the next call then finds it
    // without a device material and carries on from there. Alpha 1 means opaque.
    if (!state) {
        state = EngineNewRecord<MaterialDeviceState>();
        if (!state) return kStatusNoMemory;
        state->alpha = 1.0f;
        material->deviceState.set(state);
    }
    auto* record = EngineNewRecord<Direct3DMaterialRecord>();
    if (!record) return kStatusNoMemory;
    if (d->direct3D->CreateMaterial(&record->material, nullptr) != DD_OK) {
        EngineFree(record);
        return kStatusSurfaceFailed;
    }
    const EngineColour& c = material->colour;
    D3DMATERIAL m{};
    m.dwSize = sizeof m;
    // Bytes become fractions scaled by the light factor: red 255 with diffuse 0.5 gives 0.5.
    m.diffuse = {c.red * material->diffuse / 255.0f, c.green * material->diffuse / 255.0f,
                 c.blue * material->diffuse / 255.0f, 1.0f};
    m.ambient = {c.red * material->ambient / 255.0f, c.green * material->ambient / 255.0f,
                 c.blue * material->ambient / 255.0f, 0.0f};
    const DeviceTexture* t = Direct3DTextureOf(material->image.get());
    m.hTexture = t ? t->handle : 0;
    // A ramp size of 0 is passed on as 1.
    m.dwRampSize = material->rampSize ? static_cast<DWORD>(material->rampSize) : 1;
    if (record->material->SetMaterial(&m) != DD_OK ||
        record->material->GetHandle(d->device, &record->handle) != DD_OK) {
        record->material->Release();
        EngineFree(record);
        return kStatusSurfaceFailed;
    }
    state->deviceMaterial.set(record);
    return kStatusOk;
}

// Drops only the Direct3D material and its record. The MaterialDeviceState with its alpha remains,
// so Direct3DCreateMaterial can fill it again.
void Direct3DReleaseMaterial(Material* material) {
    MaterialDeviceState* state = material ? material->deviceState.get() : nullptr;
    if (!state) return;
    if (auto* record = static_cast<Direct3DMaterialRecord*>(state->deviceMaterial.get())) {
        if (record->material) record->material->Release();
        EngineFree(record);
    }
    state->deviceMaterial.set(nullptr);
}

// Brings the image's texture into video memory, or refreshes its last use if it is there. With no
// device or texture, or for a hidden image, there is nothing to load and the call succeeds, so
// kStatusOk does not prove that a video surface exists.
EngineStatus Direct3DMakeResident(RenderContext* context, TextureImage* image) {
    Direct3DDevice* d = context->direct3D;
    DeviceTexture* t = Direct3DTextureOf(image);
    if (!d || !t || (image->format & kImageHidden) || !t->texture) return kStatusOk;
    if (t->videoSurface) {
        if (t->videoSurface->IsLost() == DD_OK) {
            t->lastUse = context->sequence;
            g_failedUploads = 0;
            return kStatusOk;
        }
        // A lost surface no longer holds its texels, so it is released and loaded again from the
        // system copy.
        Direct3DEvictTexture(d, t);
    }
    for (;;) {
        EngineStatus status;
        if (Upload(d, image, t, &status)) {
            if (status != kStatusOk) return status;
            break;
        }
        // No room (or no load): everything else leaves video memory first.
        if (++g_failedUploads >= kUploadAttempts) {
            g_failedUploads = 0;
            return kStatusSurfaceFailed;
        }
        // The batch may still refer to textures that are about to leave, so it is drawn first.
        Direct3DBatchFlush(d);
        EvictAll(d);
    }
    g_failedUploads = 0;
    t->image = image;
    // Joins the list at its head. The head's residentPrevious must be null, since Unlink uses that
    // to tell when d->resident has to move.
    t->residentNext = d->resident;
    t->residentPrevious = nullptr;
    if (d->resident) d->resident->residentPrevious = t;
    d->resident = t;
    t->lastUse = context->sequence;
    return kStatusOk;
}

// Releases the video copy only; the system surface and texture stay, so Direct3DMakeResident can
// load it again. The page lock taken in Upload is undone here, and its bit is cleared so that the
// next upload locks anew.
void Direct3DEvictTexture(Direct3DDevice* device, DeviceTexture* t) {
    if (t->image && (t->image->format & kImagePageLocked)) {
        IDirectDrawSurface2* second = nullptr;
        if (t->surface && t->surface->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(&second)) == DD_OK) {
            second->PageUnlock(0);
            second->Release();
        }
        t->image->format &= ~kImagePageLocked;
    }
    ReleaseAndClear(t->videoTexture);
    ReleaseAndClear(t->videoSurface);
    t->lastUse = 0;
    Unlink(device, t);
}

EngineStatus Direct3DEvictTextures(RenderContext* context, uint32_t age) {
    Direct3DDevice* d = context->direct3D;
    if (!d || (context->flags & kContextKeepTextures)) return kStatusOk;
    for (DeviceTexture* t = d->resident; t;) {
        // Read before the eviction, because Unlink clears the texture's links.
        DeviceTexture* next = t->residentNext;
        // Age 0 evicts everything. The difference is taken in 24 bits so that it survives a wrap:
        // sequence 1 and last use 0xFFFFFF give 2, not a huge number.
        if (age == 0 || ((context->sequence - t->lastUse) & 0xFFFFFFu) >= age) Direct3DEvictTexture(d, t);
        t = next;
    }
    return kStatusOk;
}

