// Display device clears, blits, the buffer swap and the two drawing aids.
#include <algorithm>
#include <cstring>

#include "engine/dispint.h"

using namespace display;

namespace {

constexpr int kGlyphSize = 8;
constexpr int kChartSize = 128;  // 16 x 16 cells of 8 x 8 pixels
constexpr int kChartCell = 8;

// Rectangle fills ask for the no-tearing effect until the first refusal.
bool noTearing = true;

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
    fx.dwSize = sizeof fx;
    fx.dwFillColor = fill;
    fx.dwDDFX = effect;
    return fx;
}

// The part of (x, y, width, height) inside the device, or an empty one.
RECT Clip(const DisplayDevice* device, int64_t x, int64_t y, int64_t width, int64_t height) {
    int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    int64_t right = std::min<int64_t>(x + width, device->target.width);
    int64_t bottom = std::min<int64_t>(y + height, device->target.height);
    if (left >= right || top >= bottom) return {0, 0, 0, 0};
    return {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right), static_cast<LONG>(bottom)};
}

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

template <class Pixel>
void DrawGlyphs(DisplayDevice* device, int32_t x, int32_t y, Pixel value, const char* text) {
    const RasterTarget& t = device->target;
    for (int64_t left = x; *text; ++text, left += kGlyphSize) {
        if (left >= t.width) break;
        const uint8_t* glyph = kDisplayFont8x8[static_cast<uint8_t>(*text)];
        for (int row = 0; row < kGlyphSize; ++row) {
            int64_t py = static_cast<int64_t>(y) + row;
            if (py < 0 || py >= t.height) continue;
            auto* out = reinterpret_cast<Pixel*>(t.pixels + py * t.pitch);
            for (int col = 0; col < kGlyphSize; ++col) {
                int64_t px = left + col;
                if (px >= 0 && px < t.width && (glyph[row] & (0x80 >> col))) out[px] = value;
            }
        }
    }
}

}  // namespace

EngineStatus DisplayDeviceClear(DisplayDevice* device, uint32_t colour) {
    // A render context's Direct3D device would clear through its viewport;
    // none exists yet, so every device clears through DirectDraw.
    if (EndLock(device) != kStatusOk) return kStatusLockFailed;
    DisplayState* s = device->state;
    if (!s->back) return kStatusLockFailed;
    DDBLTFX fx = Fx(FillValue(device, colour));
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
    RECT r = Clip(device, x, y, width, height);
    if (Empty(r)) return kStatusOk;
    if (EndLock(device) != kStatusOk) return kStatusLockFailed;
    DisplayState* s = device->state;
    if (!s->back) return kStatusLockFailed;
    DWORD fill = FillValue(device, colour);
    if (noTearing) {
        DDBLTFX fx = Fx(fill, DDBLTFX_NOTEARING);
        if (s->back->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_DDFX | DDBLT_WAIT, &fx) == DD_OK) return kStatusOk;
        noTearing = false;
    }
    DDBLTFX fx = Fx(fill);
    HRESULT hr = s->back->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    if (hr != DD_OK) Report(device, "blitting to clear region\n%s", hr);
    return kStatusOk;
}

EngineStatus DisplayDeviceSwap(DisplayDevice* device) {
    DisplayState* s = device->state;
    if (s->flags & kDisplayStateLocked) {
        if (!(s->flags & kDisplayStateBorrowedLock)) {
            HRESULT hr = s->back->Unlock(nullptr);
            if (hr != DD_OK) {
                Report(device, "unlocking backbuffer\n%s", hr);
                return kStatusSwapFailed;
            }
        }
        s->flags &= ~(kDisplayStateLocked | kDisplayStateBorrowedLock);
    }
    if (device->flags & kDisplaySingleSurface) return kStatusOk;
    if (!s->front || !s->back) return kStatusSwapFailed;
    if (s->front->IsLost() == DDERR_SURFACELOST || s->back->IsLost() == DDERR_SURFACELOST) {
        if (RestoreSurfaces(device) != kStatusOk) return kStatusSwapFailed;
    }
    HRESULT hr;
    if (s->flags & kDisplayStateFlipChain) {
        RetryBudget budget;
        while ((hr = s->front->Flip(nullptr, DDFLIP_WAIT)) == DDERR_WASSTILLDRAWING && !budget.Spent()) {
        }
        if (hr != DD_OK) {
            Report(device, "bad flip to swap\n%s", hr);
            return kStatusSwapFailed;
        }
    } else if (device->flags & kDisplayWindowed) {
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
        return kStatusSwapFailed;
    }
    return kStatusOk;
}

EngineStatus DisplayDeviceBlitSurface(DisplayDevice* device, int32_t x, int32_t y, int32_t width, int32_t height,
                                      IDirectDrawSurface* source, uint32_t flags) {
    if (!source) return kStatusLockFailed;
    DDSURFACEDESC desc;
    if (Describe(source, desc) != DD_OK) {
        source->Restore();
        if (Describe(source, desc) != DD_OK) return kStatusLockFailed;
    }
    // The source moves by as many pixels as the destination is cut.
    int64_t sl = 0, st = 0, sr = desc.dwWidth, sb = desc.dwHeight;
    int64_t dl = x, dt = y, dr = int64_t{x} + width, db = int64_t{y} + height;
    if (dl < 0) sl -= dl, dl = 0;
    if (dt < 0) st -= dt, dt = 0;
    if (dr > device->target.width) sr -= dr - device->target.width, dr = device->target.width;
    if (db > device->target.height) sb -= db - device->target.height, db = device->target.height;
    if (dl >= dr || dt >= db || sl >= sr || st >= sb) return kStatusOk;
    if (EngineStatus s = EndLock(device); s != kStatusOk) return s;
    if (source->IsLost() == DDERR_SURFACELOST) {
        HRESULT hr = source->Restore();
        if (hr != DD_OK) {
            Report(device, "restoring surface to blit\n%s", hr);
            return kStatusLockFailed;
        }
    }
    RECT from{static_cast<LONG>(sl), static_cast<LONG>(st), static_cast<LONG>(sr), static_cast<LONG>(sb)};
    RECT to{static_cast<LONG>(dl), static_cast<LONG>(dt), static_cast<LONG>(dr), static_cast<LONG>(db)};
    HRESULT hr = device->state->back->Blt(&to, source, &from, DDBLT_WAIT | (flags & 1 ? DDBLT_KEYSRC : 0), nullptr);
    if (hr != DD_OK) {
        Report(device, "Bltting surface\n%s", hr);
        return kStatusLockFailed;
    }
    return kStatusOk;
}

EngineStatus DisplayDeviceDrawText(DisplayDevice* device, int32_t x, int32_t y, uint32_t colour, const char* text) {
    if (!text) return kStatusOk;
    uint8_t* pixels = nullptr;
    if (device->pixelClass == kPixelIndexed) {
        if (EngineStatus st = DisplayDeviceLock(device, &pixels); st != kStatusOk) return st;
        DrawGlyphs<uint8_t>(device, x, y, static_cast<uint8_t>(colour), text);
        return kStatusOk;  // left locked
    }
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
    int bytes = device->pixelClass == kPixelIndexed ? 1 : 2;
    // Its first pixel is 129 pixels before the end of the first row.
    int64_t left = t.pitch / bytes - (kChartSize + 1);
    const PALETTEENTRY* entries = device->state->paletteEntries;
    for (int r = 0; r < kChartSize && r < t.height; ++r) {
        uint8_t* row = pixels + static_cast<size_t>(r) * t.pitch;
        for (int c = 0; c < kChartSize; ++c) {
            int64_t px = left + c;
            if (px < 0 || px >= t.width) continue;
            int index = 16 * (r / kChartCell) + c / kChartCell;
            if (bytes == 1) {
                row[px] = static_cast<uint8_t>(index);
            } else {
                PALETTEENTRY e = entries ? entries[index] : PALETTEENTRY{};
                auto value = static_cast<uint16_t>(PackColour(device, e.peRed, e.peGreen, e.peBlue));
                std::memcpy(row + px * 2, &value, 2);
            }
        }
    }
    return DisplayDeviceUnlock(device);
}
