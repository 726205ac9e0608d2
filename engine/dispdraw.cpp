// Display device clears, blits, the buffer swap and the two drawing aids.
#include <algorithm>
#include <cstring>

#include "engine/alloc.h"
#include "engine/d3ddev.h"
#include "engine/dispint.h"
#include "engine/material.h"
#include "engine/system.h"

using namespace display;

namespace {

// Height and width alike: a glyph is eight bytes, one for each row.
constexpr int kGlyphSize = 8;
constexpr int kChartSize = 128;  // 16 x 16 cells of 8 x 8 pixels
constexpr int kChartCell = 8;

// Rectangle fills ask for the no-tearing effect until the first refusal.
bool noTearing = true;

// A colour holds red in its top byte, then green and blue, with the palette index lowest:
// 0x11223305 is red 0x11, green 0x22, blue 0x33 and index 5.
uint32_t Red(uint32_t colour) { return colour >> 24 & 0xFF; }
uint32_t Green(uint32_t colour) { return colour >> 16 & 0xFF; }
uint32_t Blue(uint32_t colour) { return colour >> 8 & 0xFF; }

// Palette-indexed and 3-D devices fill with the index byte; the others with
// the colour packed into their channels.
DWORD FillValue(const DisplayDevice* device, uint32_t colour) {
    if (device->pixelClass == kPixelTrueColour) return PackColour(device, Red(colour), Green(colour), Blue(colour));
    return colour & 0xFF;
}

DDBLTFX Fx(DWORD fill, DWORD effect = 0) {
    DDBLTFX fx{};
    // DirectDraw checks dwSize before it accepts the structure. It reads the effect only when the
    // blit also passes DDBLT_DDFX, so callers with an effect must add that flag.
    fx.dwSize = sizeof fx;
    fx.dwFillColor = fill;
    fx.dwDDFX = effect;
    return fx;
}

// The part of (x, y, width, height) inside the device, or an empty one.
RECT Clip(const DisplayDevice* device, int64_t x, int64_t y, int64_t width, int64_t height) {
    // The sums are made in 64 bits, so x + width cannot overflow. On a device 640 wide, x = -10
    // with width 30 leaves 0 to 20; a negative width ends as the empty rectangle.
    int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    int64_t right = std::min<int64_t>(x + width, device->target.width);
    int64_t bottom = std::min<int64_t>(y + height, device->target.height);
    if (left >= right || top >= bottom) return {0, 0, 0, 0};
    return {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right), static_cast<LONG>(bottom)};
}

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// A whole source of sourceWidth x sourceHeight drawn into (x, y, width,
// height), cut at the device's edges: the source loses as many pixels as
// the destination. False when nothing is left.
bool ClipBlit(const DisplayDevice* device, int32_t x, int32_t y, int32_t width, int32_t height, int64_t sourceWidth,
              int64_t sourceHeight, RECT& from, RECT& to) {
    // Source and destination edges move together, one pixel for one pixel, without regard to any
    // scaling. A 64-pixel image drawn 64 wide at x = -10 keeps source columns 10 to 64 and fills 0
    // to 54.
    int64_t sl = 0, st = 0, sr = sourceWidth, sb = sourceHeight;
    int64_t dl = x, dt = y, dr = int64_t{x} + width, db = int64_t{y} + height;
    // The source edge must move first, while dl still holds the overhang.
    if (dl < 0) sl -= dl, dl = 0;
    if (dt < 0) st -= dt, dt = 0;
    if (dr > device->target.width) sr -= dr - device->target.width, dr = device->target.width;
    if (db > device->target.height) sb -= db - device->target.height, db = device->target.height;
    // The source is tested as well, because a small one stretched over a larger area can be used
    // up by the cut: 8 pixels with 10 cut off leave nothing.
    if (dl >= dr || dt >= db || sl >= sr || st >= sb) return false;
    from = {static_cast<LONG>(sl), static_cast<LONG>(st), static_cast<LONG>(sr), static_cast<LONG>(sb)};
    to = {static_cast<LONG>(dl), static_cast<LONG>(dt), static_cast<LONG>(dr), static_cast<LONG>(db)};
    return true;
}

// Ends a lock, restores a lost source and blits it onto the back surface.
EngineStatus BlitOnto(DisplayDevice* device, IDirectDrawSurface* source, RECT from, RECT to, bool keyed,
                      const char* failure) {
    // DirectDraw refuses to blit to a surface that is still locked, so any open lock on the back
    // surface ends first.
    if (EngineStatus s = EndLock(device); s != kStatusOk) return s;
    if (source->IsLost() == DDERR_SURFACELOST) {
        HRESULT hr = source->Restore();
        if (hr != DD_OK) {
            Report(device, "restoring surface to blit\n%s", hr);
            return kStatusLockFailed;
        }
    }
    // A keyed blit skips the pixels that match the source surface's own colour key, which must
    // have been set on it beforehand.
    HRESULT hr = device->state->back->Blt(&to, source, &from, DDBLT_WAIT | (keyed ? DDBLT_KEYSRC : 0), nullptr);
    if (hr != DD_OK) {
        Report(device, failure, hr);
        return kStatusLockFailed;
    }
    return kStatusOk;
}

// An image's texels as device pixels: indices as they are on an 8-bit
// device, else looked up and stored in bytes bytes each.
void CopyTexels(const DisplayDevice* device, const TextureImage* image, const void* lookup, uint8_t* out,
                int64_t pitch) {
    const uint8_t* in = image->pixels->data;
    int bytes = device->bitsPerPixel / 8;
    // The two sides advance by their own strides: rowSize in the image and the surface's pitch in
    // the output, either of which may include padding after the row.
    for (int32_t row = 0; row < image->height; ++row, in += image->rowSize, out += pitch) {
        if (device->pixelClass == kPixelIndexed) {
            std::memcpy(out, in, static_cast<size_t>(image->width));
        } else if (bytes == 2) {
            // The table's entry width has to match the device: 16-bit entries here, 32-bit ones
            // below. TexelLookup ensures this by refusing other depths and palettes made for a
            // different depth.
            auto* pixel = reinterpret_cast<uint16_t*>(out);
            for (int32_t col = 0; col < image->width; ++col) pixel[col] = static_cast<const uint16_t*>(lookup)[in[col]];
        } else {
            // 24 bits: the low three bytes of the 32-bit lookup value.
            for (int32_t col = 0; col < image->width; ++col)
                std::memcpy(out + col * 3, &static_cast<const uint32_t*>(lookup)[in[col]], 3);
        }
    }
}

// What the image's texels become on the device: null when they cannot be
// copied, with the status in *status.
const void* TexelLookup(DisplayDevice* device, TextureImage* image, EngineStatus* status) {
    *status = kStatusUnsupported;
    const TexturePixels* pixels = image->pixels;
    // CopyTexels reads width bytes from each row, so a row shorter than that is refused here.
    if (!pixels || !pixels->data || image->width <= 0 || image->height <= 0 || image->rowSize < image->width)
        return nullptr;
    if (device->pixelClass == kPixelIndexed) {
        *status = kStatusOk;
        // Indices are copied without a lookup, so this pointer may be null on success; callers
        // must go by the status and not by the pointer.
        return device->pixelLookup;
    }
    if (device->bitsPerPixel != 16 && device->bitsPerPixel != 24) return nullptr;
    TexturePalette* palette = pixels->palette;
    if (!palette) {
        // Without a palette of its own the image uses the device's table, and the status stays
        // unsupported if there is none.
        if (device->pixelLookup) *status = kStatusOk;
        return device->pixelLookup;
    }
    // The palette's table is made for the primary display; its entries are
    // as wide as that display's pixels, which must be this device's.
    const DisplayState* display = device->engine && device->engine->primaryDisplay ? device->engine->primaryDisplay
                                                                                    : device->state;
    if (display->bitsPerPixel != device->bitsPerPixel) return nullptr;
    // The converted table remains with the palette; the caller only reads it.
    if ((*status = TexturePaletteToPixels(display, palette)) != kStatusOk) return nullptr;
    return palette->converted;
}

template <class Pixel>
void DrawGlyphs(DisplayDevice* device, int32_t x, int32_t y, Pixel value, const char* text) {
    const RasterTarget& t = device->target;
    // The position is 64 bits wide so that a long text or a large x cannot overflow. Each
    // character takes one cell, control characters included, and nothing wraps.
    for (int64_t left = x; *text; ++text, left += kGlyphSize) {
        // Later characters lie still further right, so the rest of the text can be dropped. Text
        // that starts left of the edge goes on, since its later characters may be visible.
        if (left >= t.width) break;
        // The cast keeps characters above 127 from becoming negative indices where char is signed.
        const uint8_t* glyph = kDisplayFont8x8[static_cast<uint8_t>(*text)];
        for (int row = 0; row < kGlyphSize; ++row) {
            int64_t py = static_cast<int64_t>(y) + row;
            if (py < 0 || py >= t.height) continue;
            auto* out = reinterpret_cast<Pixel*>(t.pixels + py * t.pitch);
            for (int col = 0; col < kGlyphSize; ++col) {
                int64_t px = left + col;
                // The high bit is the leftmost pixel: a row of 0x81 sets columns 0 and 7. Clear
                // bits leave the background as it was.
                if (px >= 0 && px < t.width && (glyph[row] & (0x80 >> col))) out[px] = value;
            }
        }
    }
}

}  // namespace

namespace {

// Null sends the clears down the DirectDraw path; otherwise Direct3D does the clearing.
Direct3DDevice* Direct3DOf(const DisplayDevice* device) {
    return device->renderContext ? device->renderContext->direct3D : nullptr;
}

}  // namespace

EngineStatus DisplayDeviceClear(DisplayDevice* device, uint32_t colour) {
    if (Direct3DDevice* d = Direct3DOf(device)) return Direct3DClear(d, device->target.width, device->target.height, colour);
    if (EndLock(device) != kStatusOk) return kStatusLockFailed;
    DisplayState* s = device->state;
    if (!s->back) return kStatusLockFailed;
    DDBLTFX fx = Fx(FillValue(device, colour));
    // A null destination rectangle fills the whole surface.
    if (s->back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx) == DD_OK) return kStatusOk;
    // The blitter refused: clear to 0 through the lock, and say it failed.
    uint8_t* pixels = nullptr;
    if (EngineStatus st = DisplayDeviceLock(device, &pixels); st != kStatusOk) return st;
    for (int32_t y = 0; y < device->target.height; ++y)
        std::memset(pixels + static_cast<size_t>(y) * device->target.pitch, 0, static_cast<size_t>(device->target.pitch));
    DisplayDeviceUnlock(device);
    return kStatusLockFailed;
}

EngineStatus DisplayDeviceClearRect(DisplayDevice* device, int32_t x, int32_t y, int32_t width, int32_t height,
                                    uint32_t colour) {
    if (Direct3DDevice* d = Direct3DOf(device)) return Direct3DClearRect(d, x, y, width, height, colour);
    RECT r = Clip(device, x, y, width, height);
    // A rectangle wholly outside the device counts as success, and an open lock is left as it is.
    if (Empty(r)) return kStatusOk;
    if (EndLock(device) != kStatusOk) return kStatusLockFailed;
    DisplayState* s = device->state;
    if (!s->back) return kStatusLockFailed;
    DWORD fill = FillValue(device, colour);
    if (noTearing) {
        DDBLTFX fx = Fx(fill, DDBLTFX_NOTEARING);
        if (s->back->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_DDFX | DDBLT_WAIT, &fx) == DD_OK) return kStatusOk;
        // The flag is shared by all devices, so one refusal, whatever its cause, turns the effect
        // off for later fills everywhere. This call goes on to the plain fill below.
        noTearing = false;
    }
    DDBLTFX fx = Fx(fill);
    HRESULT hr = s->back->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    // A refused plain fill is only reported; the caller still gets kStatusOk.
    if (hr != DD_OK) Report(device, "blitting to clear region\n%s", hr);
    return kStatusOk;
}

EngineStatus DisplayDeviceSwap(DisplayDevice* device) {
    DisplayState* s = device->state;
    // The lock ends before anything else, as DirectDraw can neither flip nor blit a locked
    // surface.
    if (s->flags & kDisplayStateLocked) {
        // A borrowed lock was not taken on the back surface here, so only the flags are cleared
        // and Unlock is not called.
        if (!(s->flags & kDisplayStateBorrowedLock)) {
            HRESULT hr = s->back->Unlock(nullptr);
            if (hr != DD_OK) {
                Report(device, "unlocking backbuffer\n%s", hr);
                return kStatusSwapFailed;
            }
        }
        s->flags &= ~(kDisplayStateLocked | kDisplayStateBorrowedLock);
    }
    // With a single surface the drawing is already in place, so ending the lock was all there was
    // to do.
    if (device->flags & kDisplaySingleSurface) return kStatusOk;
    if (!s->front || !s->back) return kStatusSwapFailed;
    // Either surface can be lost, for instance through a change of display mode, and the swap
    // needs both, so both are checked before they are used.
    if (s->front->IsLost() == DDERR_SURFACELOST || s->back->IsLost() == DDERR_SURFACELOST) {
        if (RestoreSurfaces(device) != kStatusOk) return kStatusSwapFailed;
    }
    HRESULT hr;
    if (s->flags & kDisplayStateFlipChain) {
        RetryBudget budget;
        // Only a surface that is still drawing is tried again, until the budget is spent; success
        // or another error leaves the loop at once.
        while ((hr = s->front->Flip(nullptr, DDFLIP_WAIT)) == DDERR_WASSTILLDRAWING && !budget.Spent()) {
        }
        if (hr != DD_OK) {
            Report(device, "bad flip to swap\n%s", hr);
            return kStatusSwapFailed;
        }
    } else if (device->flags & kDisplayWindowed) {
        // The front surface covers the whole desktop, so the client rectangle is turned into
        // screen coordinates first. The null source rectangle takes the entire back surface, which
        // the blit stretches if the client area has another size.
        RECT client{};
        GetClientRect(s->window, &client);
        POINT topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
        ClientToScreen(s->window, &topLeft);
        ClientToScreen(s->window, &bottomRight);
        RECT screen{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
        hr = s->front->Blt(&screen, s->back, nullptr, DDBLT_WAIT, nullptr);
        if (hr != DD_OK) {
            Report(device, "bad blit to swap\n%s", hr);
            return kStatusSwapFailed;
        }
    } else if (s->front->BltFast(0, 0, s->back, nullptr, DDBLTFAST_WAIT) != DD_OK) {
        // A full-screen device without a flip chain copies the back surface to the top left corner
        // of the front one, unscaled.
        return kStatusSwapFailed;
    }
    return kStatusOk;
}

EngineStatus DisplayDeviceBlitSurface(DisplayDevice* device, int32_t x, int32_t y, int32_t width, int32_t height,
                                      IDirectDrawSurface* source, uint32_t flags) {
    if (!source) return kStatusLockFailed;
    DDSURFACEDESC desc;
    if (Describe(source, desc) != DD_OK) {
        // A lost surface may be what made the description fail, so it is restored and asked once
        // more before giving up.
        source->Restore();
        if (Describe(source, desc) != DD_OK) return kStatusLockFailed;
    }
    RECT from, to;
    // The source's real size comes from its description, and a blit cut away entirely is a
    // success.
    if (!ClipBlit(device, x, y, width, height, desc.dwWidth, desc.dwHeight, from, to)) return kStatusOk;
    // Bit 0 of flags asks for a keyed blit.
    return BlitOnto(device, source, from, to, flags & 1, "Bltting surface\n%s");
}

EngineStatus DisplayDeviceBlitImage(DisplayDevice* device, int32_t x, int32_t y, int32_t width, int32_t height,
                                    TextureImage* image) {
    if (!image || !image->pixels) return kStatusUnsupported;
    // Hidden images succeed without drawing, before a surface is made for them.
    if (image->format & kImageHidden) return kStatusOk;
    // The surface is made at the first draw and kept with the pixels, so later draws skip the
    // conversion.
    if (EngineStatus s = DisplayDeviceMakeImageSurface(device, image); s != kStatusOk) return s;
    RECT from, to;
    if (!ClipBlit(device, x, y, width, height, image->width, image->height, from, to)) return kStatusOk;
    return BlitOnto(device, image->pixels->deviceTexture->surface, from, to, image->format & kImageKeyed,
                    "Bltting region\n%s");
}

EngineStatus DisplayDeviceMakeImageSurface(DisplayDevice* device, TextureImage* image) {
    if (!image || !image->pixels) return kStatusUnsupported;
    // An existing surface is kept as it is; the texels are not copied again.
    if (image->pixels->deviceTexture) return kStatusOk;
    EngineStatus status;
    const void* lookup = TexelLookup(device, image, &status);
    if (status != kStatusOk) return status;
    // Allocated before the surface, so that running out of memory here leaves no surface to
    // release.
    auto* record = EngineNewRecord<DeviceTexture>();
    if (!record) return kStatusNoMemory;
    // In the device's own format, so that the blit copies pixels as they are.
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(image->width);
    desc.dwHeight = static_cast<DWORD>(image->height);
    // System memory is requested only when kDisplayNo3D is clear; with it set, DirectDraw chooses
    // the place.
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | (device->flags & kDisplayNo3D ? 0 : DDSCAPS_SYSTEMMEMORY);
    // GetPixelFormat needs this size filled in before the call.
    desc.ddpfPixelFormat.dwSize = sizeof desc.ddpfPixelFormat;
    IDirectDrawSurface* surface = nullptr;
    HRESULT hr = device->state->back->GetPixelFormat(&desc.ddpfPixelFormat);
    if (hr == DD_OK) hr = device->state->directDraw->CreateSurface(&desc, &surface, nullptr);
    if (hr != DD_OK) {
        Report(device, "creating blit surface\n%s", hr);
        EngineFree(record);
        return kStatusSurfaceFailed;
    }
    DDSURFACEDESC locked{};
    locked.dwSize = sizeof locked;
    RetryBudget budget;
    // Any failure to lock is retried until the budget is spent. After that both the surface and
    // the record are given back, as nothing else refers to them yet.
    while ((hr = surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr)) != DD_OK && !budget.Spent()) {
    }
    if (hr != DD_OK) {
        surface->Release();
        EngineFree(record);
        return kStatusLockFailed;
    }
    CopyTexels(device, image, lookup, static_cast<uint8_t*>(locked.lpSurface), locked.lPitch);
    surface->Unlock(nullptr);
    // The key is the single pixel value 0, so a keyed blit leaves out index 0 on an indexed device
    // and, on the others, the texels whose table entry is 0.
    DDCOLORKEY key{0, 0};
    surface->SetColorKey(DDCKEY_SRCBLT, &key);
    record->surface = surface;
    // Attached only now that it is complete, so that an earlier failure leaves the image without a
    // device texture and a later call can try again.
    image->pixels->deviceTexture = record;
    return kStatusOk;
}

EngineStatus DisplayDeviceFreeImageSurface(TextureImage* image) {
    // The record's palette goes with it.
    DeviceTextureRelease(image);
    return kStatusOk;
}

EngineStatus DisplayDeviceSetImagePalette(DisplayDevice* device, DeviceTexture* texture) {
    if (!texture || !texture->surface || !device->state->paletteEntries) return kStatusSurfaceFailed;
    IDirectDrawPalette* palette = nullptr;
    // An 8-bit palette takes 256 entries from paletteEntries. DDPCAPS_ALLOW256 lets all of them be
    // defined, including the first and the last.
    HRESULT hr = device->state->directDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_INITIALIZE | DDPCAPS_ALLOW256,
                                                          device->state->paletteEntries, &palette, nullptr);
    if (hr != DD_OK) {
        Report(device, "creating surface palette\n%s", hr);
        return kStatusSurfaceFailed;
    }
    if ((hr = texture->surface->SetPalette(palette)) != DD_OK) {
        Report(device, "setting surface palette\n%s", hr);
        palette->Release();
        return kStatusSurfaceFailed;
    }
    // The old palette is released only after the new one is in place, so a failure above leaves
    // the texture with the palette it had. The record then holds the reference from CreatePalette.
    if (texture->palette) texture->palette->Release();
    texture->palette = palette;
    return kStatusOk;
}

EngineStatus DisplayDeviceDrawText(DisplayDevice* device, int32_t x, int32_t y, uint32_t colour, const char* text) {
    if (!text) return kStatusOk;
    uint8_t* pixels = nullptr;
    if (device->pixelClass == kPixelIndexed) {
        // The lock outlives this call, so further text can follow; the swap, the clears and the
        // blits end it before they touch the surface.
        if (EngineStatus st = DisplayDeviceLock(device, &pixels); st != kStatusOk) return st;
        DrawGlyphs<uint8_t>(device, x, y, static_cast<uint8_t>(colour), text);
        return kStatusOk;  // left locked
    }
    // Tested before the lock, so that a refusal leaves no surface locked.
    if (device->bitsPerPixel != 16) return kStatusUnsupported;
    const RasterTarget& t = device->target;
    auto value = static_cast<uint16_t>(((Blue(colour) << t.shift3) & static_cast<uint32_t>(t.mask3)) |
                                       ((Green(colour) << t.shift2) & static_cast<uint32_t>(t.mask2)) |
                                       ((Red(colour) << t.shift1) & static_cast<uint32_t>(t.mask1)));
    if (EngineStatus st = DisplayDeviceLock(device, &pixels); st != kStatusOk) return st;
    DrawGlyphs<uint16_t>(device, x, y, value, text);
    return DisplayDeviceUnlock(device);
}

EngineStatus DisplayDeviceDrawPaletteChart(DisplayDevice* device) {
    if (device->pixelClass != kPixelIndexed && device->bitsPerPixel != 16) return kStatusUnsupported;
    uint8_t* pixels = nullptr;
    if (EngineStatus st = DisplayDeviceLock(device, &pixels); st != kStatusOk) return st;
    const RasterTarget& t = device->target;
    // The pitch is in bytes, so it is divided by the pixel size to give a column. A pitch of 640
    // on an indexed device puts the chart at columns 511 to 638, as does a pitch of 1280 at 16
    // bits.
    int bytes = device->pixelClass == kPixelIndexed ? 1 : 2;
    // Its first pixel is 129 pixels before the end of the first row.
    int64_t left = t.pitch / bytes - (kChartSize + 1);
    const PALETTEENTRY* entries = device->state->paletteEntries;
    for (int r = 0; r < kChartSize && r < t.height; ++r) {
        uint8_t* row = pixels + static_cast<size_t>(r) * t.pitch;
        for (int c = 0; c < kChartSize; ++c) {
            int64_t px = left + c;
            // The chart is placed by the pitch and not by the visible width, so columns that fall
            // in the padding are skipped, as are those left of the row on a narrow device.
            if (px < 0 || px >= t.width) continue;
            // Sixteen cells make a row of the chart: the pixel at row 20, column 35 lies in cell
            // row 2, cell 4, which is index 36.
            int index = 16 * (r / kChartCell) + c / kChartCell;
            if (bytes == 1) {
                row[px] = static_cast<uint8_t>(index);
            } else {
                // Without palette entries every cell is packed from zero channels.
                PALETTEENTRY e = entries ? entries[index] : PALETTEENTRY{};
                auto value = static_cast<uint16_t>(PackColour(device, e.peRed, e.peGreen, e.peBlue));
                std::memcpy(row + px * 2, &value, 2);
            }
        }
    }
    return DisplayDeviceUnlock(device);
}
