// The system-memory texture surfaces of images on a Direct3D target: 8-bit
// surfaces with a palette, and 16-bit surfaces converted to the device's
// texture format (or 4-4-4-4 for index-and-alpha images), reduced by a
// power of two to the device's size limits. The device loads them into
// video memory when they are bound.
#include <cstring>

#include "engine/alloc.h"
#include "engine/d3ddev.h"
#include "engine/dispint.h"
#include "engine/rcseam.h"
#include "engine/system.h"

namespace {

constexpr int kEntries = 256;

uint32_t Kind(const TextureImage* image) { return image->format & kImageKindMask; }

// The smallest power of two that brings the image within the limits; a
// limit of 0 is none.
int Reduction(const Direct3DDevice* d, int width, int height) {
    // Both axes share one factor, which keeps the proportions. With limits of 256 by 256, a 1024
    // by 512 image passes through 1 and 2 and stops at 4, giving a 256 by 128 surface.
    int f = 1;
    while (f < width + height && ((d->maxTextureWidth > 0 && width / f > d->maxTextureWidth) ||
                                  (d->maxTextureHeight > 0 && height / f > d->maxTextureHeight)))
        f *= 2;
    return f;
}

// What a fill callback needs to turn one image row into a surface row. The factor is the distance
// between sampled texels, and width and height are already divided by it.
struct Source {
    const uint8_t* data;
    int texelBytes;
    int factor;
    int width, height;  // of the surface
};

bool Readable(const TextureImage* image, int texelBytes) {
    const TexturePixels* p = image->pixels;
    // The row size must cover a full row of texels, or the fill would read past its end: 100
    // texels of 4 bytes need at least 400. The product is taken in 64 bits so that a large width
    // cannot wrap.
    return p && p->data && image->width > 0 && image->height > 0 &&
           int64_t(image->rowSize) >= int64_t(image->width) * texelBytes;
}

// The 256 colours of the image: its expanded palette, else the display's.
const uint8_t* ExpandedPalette(const TextureImage* image) {
    // Null when the image has no pixels, no palette or no expanded colours; the caller then takes
    // the display's colours.
    const TexturePalette* palette = image->pixels ? image->pixels->palette : nullptr;
    return palette ? static_cast<const uint8_t*>(palette->converted) : nullptr;
}

void DisplayColours(const EngineSystem* engine, PALETTEENTRY* out) {
    const DisplayState* s = engine->primaryDisplay;
    // Without a display or its palette, every entry comes out as zero, which is black.
    for (int i = 0; i < kEntries; ++i) out[i] = s && s->paletteEntries ? s->paletteEntries[i] : PALETTEENTRY{};
}

// Makes the surface in the format, locks it (a bounded number of tries)
// and calls fill with the locked rows; 512 on any failure.
template <class Fill>
EngineStatus MakeSurface(EngineSystem* engine, TextureImage* image, const DDPIXELFORMAT& format, int texelBytes,
                         DeviceTexture** out, Fill fill) {
    Direct3DDevice* d = engine->direct3D;
    const DisplayState* display = engine->primaryDisplay;
    if (!d || !display || !display->directDraw || !Readable(image, texelBytes)) return kStatusSurfaceFailed;
    int f = Reduction(d, image->width, image->height);
    Source src{image->pixels->data, texelBytes, f, image->width / f, image->height / f};
    // A long, thin image can reduce to nothing: 1024 by 2 under a width limit of 256 has factor 4,
    // and 2 / 4 is 0.
    if (src.width < 1 || src.height < 1) return kStatusSurfaceFailed;
    auto* t = EngineNewRecord<DeviceTexture>();
    // Running out of memory keeps its own status, which both surface makers pass on unchanged.
    if (!t) return kStatusNoMemory;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = DWORD(src.width);
    desc.dwHeight = DWORD(src.height);
    desc.ddpfPixelFormat = format;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    EngineStatus status = kStatusSurfaceFailed;
    if (display->directDraw->CreateSurface(&desc, &t->surface, nullptr) == DD_OK) {
        DDSURFACEDESC locked{};
        locked.dwSize = sizeof locked;
        display::RetryBudget budget;
        HRESULT hr;
        // A lock that keeps failing ends the loop once the retry budget is spent, so the result
        // has to be tested again below.
        while ((hr = t->surface->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr)) != DD_OK &&
               !budget.Spent()) {
        }
        if (hr == DD_OK) {
            // Rows step by the pitch the lock reports.
            for (int y = 0; y < src.height; ++y) {
                // Reduction samples rather than averages: with factor 4, surface row 3 is read
                // from image row 12, and the rows between are skipped.
                const uint8_t* in = src.data + int64_t(y) * f * image->rowSize;
                fill(in, static_cast<uint8_t*>(locked.lpSurface) + int64_t(y) * locked.lPitch, src);
            }
            t->surface->Unlock(nullptr);
            status = kStatusOk;
        }
    } else {
        t->surface = nullptr;
    }
    // The caller owns the record only on success. Otherwise it is freed here and the caller's
    // pointer stays as it was.
    if (status == kStatusOk) *out = t;
    else {
        if (t->surface) t->surface->Release();
        EngineFree(t);
    }
    return status;
}

// The texture face and the key; 512 (releasing everything) when the face
// cannot be had.
EngineStatus Finish(TextureImage* image, DeviceTexture* t) {
    if (t->surface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&t->texture)) != DD_OK) {
        t->texture = nullptr;
        // DeviceTextureRelease works from the image, so the half-made texture is attached first to
        // let it be found and released.
        image->pixels->deviceTexture = t;
        DeviceTextureRelease(image);
        return kStatusSurfaceFailed;
    }
    if (Direct3DImageKeyed(image)) {
        // The key is the single value 0: index 0 on an 8-bit surface, an all-zero texel on a
        // 16-bit one. The 16-bit conversion keeps other texels of a keyed image off that value.
        DDCOLORKEY key{0, 0};
        t->surface->SetColorKey(DDCKEY_SRCBLT, &key);
    }
    t->image = image;
    // From here the image holds the texture. A later call to either surface maker sees it and
    // returns without building another.
    image->pixels->deviceTexture = t;
    return kStatusOk;
}

// Bit count and position of red, green and blue within a 16-bit texel, in that order, plus the bit
// that marks a texel opaque.
struct Packing {
    int width[3], shift[3];
    uint32_t alphaBit;
};

Packing PackingOf(const DDPIXELFORMAT& f) {
    Packing p{};
    DWORD masks[3] = {f.dwRBitMask, f.dwGBitMask, f.dwBBitMask};
    for (int c = 0; c < 3; ++c) {
        DWORD m = masks[c];
        // The test for zero ends the loop for a channel without a mask, which keeps width and
        // shift 0.
        while (m && !(m & 1)) {
            m >>= 1;
            ++p.shift[c];
        }
        while (m & 1) {
            m >>= 1;
            ++p.width[c];
        }
    }
    // For 5-5-5 the shifts 10, 5 and 0 add up to 15, giving 0x8000, the free top bit. For 5-6-5
    // they add up to 16, a bit that the cast to 16 bits drops, so such texels carry no alpha.
    p.alphaBit = uint32_t(1) << (p.shift[0] + p.shift[1] + p.shift[2]);
    return p;
}

uint16_t PackRgb(const Packing& p, const uint8_t* rgb) {
    uint32_t v = 0;
    // Keeps the top bits of each channel. In 5-6-5, the colour 255, 128, 0 becomes 0xF800 |
    // 0x0400, or 0xFC00.
    for (int c = 0; c < 3; ++c) v |= uint32_t(rgb[c] >> (8 - p.width[c])) << p.shift[c];
    return uint16_t(v);
}

// For these kinds the first byte of a texel is a palette index.
bool IsIndexed(uint32_t kind) { return kind == 2 || kind == 3 || kind == 4 || kind == 5 || (kind >= 8 && kind <= 10); }

}  // namespace

EngineStatus TextureImageMakeSurface8(EngineSystem* engine, TextureImage* image) {
    PALETTEENTRY colours[kEntries];
    if (const uint8_t* expanded = image ? ExpandedPalette(image) : nullptr) {
        // The expanded palette has four bytes per entry, of which the first three are the colour.
        // The entry's flags are set to 0.
        for (int i = 0; i < kEntries; ++i) colours[i] = {expanded[4 * i], expanded[4 * i + 1], expanded[4 * i + 2], 0};
    } else {
        DisplayColours(engine, colours);
    }
    return TextureImageMakeSurface8From(engine, image, colours);
}

EngineStatus TextureImageMakeSurface8From(EngineSystem* engine, TextureImage* image, const PALETTEENTRY* colours) {
    // A hidden image, one without pixels or one that already has its texture needs no work and
    // counts as success.
    if (!image || !image->pixels || (image->format & kImageHidden) || image->pixels->deviceTexture) return kStatusOk;
    DeviceTexture* t = nullptr;
    EngineStatus status = MakeSurface(engine, image, platform::TextureFormatIndexed8(), 1, &t,
                                      [](const uint8_t* in, uint8_t* out, const Source& s) {
                                          // Indexes are copied, not colours, so skipping texels is
                                          // the only possible reduction here; the palette gives
                                          // them their colours later.
                                          for (int x = 0; x < s.width; ++x) out[x] = in[x * s.factor];
                                      });
    if (status != kStatusOk) return status == kStatusNoMemory ? status : kStatusSurfaceFailed;
    if (Direct3DTextureCreatePalette(engine, t, colours) != kStatusOk) {
        image->pixels->deviceTexture = t;
        DeviceTextureRelease(image);
        return kStatusSurfaceFailed;
    }
    return Finish(image, t);
}

EngineStatus TextureImageMakeSurface16(EngineSystem* engine, TextureImage* image) {
    if (!image || !image->pixels || (image->format & kImageHidden) || image->pixels->deviceTexture) return kStatusOk;
    const Direct3DDevice* d = engine->direct3D;
    if (!d || !d->textureFormat) return kStatusSurfaceFailed;
    uint32_t kind = Kind(image);
    bool four = kind == kImageIndexAlpha && Direct3DHas4444Format();
    DDPIXELFORMAT format = four ? platform::TextureFormat4444() : d->textureFormat->ddpfPixelFormat;
    // The fill writes 16-bit texels, so the surface must be made with that depth.
    format.dwRGBBitCount = 16;
    bool indexed = IsIndexed(kind);
    bool keyed = Direct3DImageKeyed(image);
    // Palettised images read their colours from the expanded palette, whose
    // entry 0 is made black first.
    uint8_t fallback[kEntries * 4] = {};
    uint8_t* palette = nullptr;
    if (indexed) {
        TexturePalette* record = image->pixels->palette;
        palette = record ? static_cast<uint8_t*>(record->converted) : nullptr;
        if (!palette) {
            PALETTEENTRY colours[kEntries];
            DisplayColours(engine, colours);
            // Copies red, green and blue but not the flags byte, to match the four-byte layout of
            // an expanded palette.
            for (int i = 0; i < kEntries; ++i) std::memcpy(fallback + 4 * i, &colours[i], 3);
            palette = fallback;
        }
        // When the image has an expanded palette, this changes that palette itself, not a copy. A
        // keyed index 0 can then pack to exactly 0 below.
        palette[0] = palette[1] = palette[2] = 0;
    }
    Packing p = PackingOf(format);
    int texelBytes = kind == kImageIndexAlpha ? 2 : kind == kImageRgba ? 4 : 1;
    // Other kinds have no conversion and are turned away before a surface is made.
    if (!indexed && kind != kImageRgba) return kStatusUnsupported;
    DeviceTexture* t = nullptr;
    EngineStatus status = MakeSurface(
        engine, image, format, texelBytes, &t, [&](const uint8_t* in, uint8_t* outBytes, const Source& s) {
            auto* out = reinterpret_cast<uint16_t*>(outBytes);
            for (int x = 0; x < s.width; ++x) {
                const uint8_t* texel = in + int64_t(x) * s.factor * s.texelBytes;
                if (!indexed) {
                    uint16_t v = PackRgb(p, texel);
                    // A dark colour can pack to 0 and would vanish as the key: 7, 3, 7 does so in
                    // 5-6-5. It becomes 1, the faintest step of the channel in the low bits.
                    if (keyed && v == 0 && (texel[0] | texel[1] | texel[2])) v = 1;
                    out[x] = v;
                    continue;
                }
                const uint8_t* e = palette + 4 * texel[0];
                if (four) {
                    uint8_t alpha = texel[1];
                    // Four bits are kept of each channel, alpha on top: alpha 0x80 with colour
                    // 0xFF, 0x40, 0x10 gives 0x8F41.
                    out[x] = uint16_t((alpha >> 4) << 12 | (e[0] >> 4) << 8 | (e[1] & 0xF0) | (e[2] >> 4));
                    continue;
                }
                uint16_t v = uint16_t(PackRgb(p, e) | p.alphaBit);
                // Index 0 loses its opaque bit and, being black, becomes the key value 0. A
                // different index that is also black would differ only in that bit, or not at all
                // in 5-6-5, so its lowest bit is flipped: 0x8000 becomes 0x8001 and 0 becomes 1.
                if (keyed && texel[0] == 0) {
                    v = uint16_t(v & ~p.alphaBit);
                } else if (keyed && v == uint16_t(p.alphaBit)) {
                    v ^= 1;
                }
                out[x] = v;
            }
        });
    if (status != kStatusOk) return status == kStatusNoMemory ? status : kStatusSurfaceFailed;
    return Finish(image, t);
}
