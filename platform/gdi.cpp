#include "platform/gdi.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/display.h"
#include "platform/handles.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace {

struct GdiObject {
    virtual ~GdiObject() = default;
};

struct DeviceContext : GdiObject {
    HWND window = nullptr;
    COLORREF text = RGB(0, 0, 0);
    int backgroundMode = OPAQUE;
    HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr, bitmap = nullptr;
};

struct Pen : GdiObject {
    LOGPEN logical{};
};

struct Brush : GdiObject {
    LOGBRUSH logical{};
};

struct FontObject : GdiObject {
    LOGFONTA logical{};
};

struct Bitmap : GdiObject {
    BITMAPINFOHEADER header{};
    DWORD bitfields[3] = {};
    std::vector<RGBQUAD> colors;
    std::vector<uint8_t> pixels;
    LONG stride = 0;
};

struct Palette : GdiObject {
    std::vector<PALETTEENTRY> entries;
};

struct StockObject : GdiObject {};

constexpr int kStockObjects = 17;
constexpr LONG kMaxSide = 16384;
constexpr uint64_t kMaxImageBytes = 256u << 20;

platform::detail::HandleTable<GdiObject>& Objects() {
    static auto* table = new platform::detail::HandleTable<GdiObject>(0x30000);
    return *table;
}

template <class T>
std::shared_ptr<T> Get(const void* handle) {
    return std::dynamic_pointer_cast<T>(Objects().Get(reinterpret_cast<uintptr_t>(handle)));
}

void* Add(std::shared_ptr<GdiObject> object) { return reinterpret_cast<void*>(Objects().Add(std::move(object))); }

const std::vector<void*>& Stock() {
    static const std::vector<void*> handles = [] {
        std::vector<void*> all;
        for (int i = 0; i < kStockObjects; ++i) all.push_back(Add(std::make_shared<StockObject>()));
        return all;
    }();
    return handles;
}

template <class T>
T* Fail(DWORD error) {
    SetLastError(error);
    return nullptr;
}

bool ValidBitCount(WORD bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

}  // namespace

HDC GetDC(HWND window) {
    if (window && !IsWindow(window)) return Fail<HDC__>(ERROR_INVALID_WINDOW_HANDLE);
    auto dc = std::make_shared<DeviceContext>();
    dc->window = window;
    return static_cast<HDC>(Add(dc));
}

int ReleaseDC(HWND /*window*/, HDC dc) {
    if (!Get<DeviceContext>(dc)) return 0;
    Objects().Remove(reinterpret_cast<uintptr_t>(dc));
    return 1;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    auto context = Get<DeviceContext>(dc);
    if (!context) return CLR_INVALID;
    COLORREF old = context->text;
    context->text = color;
    return old;
}

COLORREF GetTextColor(HDC dc) {
    auto context = Get<DeviceContext>(dc);
    return context ? context->text : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode) {
    auto context = Get<DeviceContext>(dc);
    if (!context || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int old = context->backgroundMode;
    context->backgroundMode = mode;
    return old;
}

int GetBkMode(HDC dc) {
    auto context = Get<DeviceContext>(dc);
    return context ? context->backgroundMode : 0;
}

HGDIOBJ GetStockObject(int object) {
    if (object < 0 || object >= kStockObjects || object == 9 || object == 14) return nullptr;
    return Stock()[static_cast<size_t>(object)];
}

BOOL DeleteObject(HGDIOBJ object) {
    auto found = Objects().Get(reinterpret_cast<uintptr_t>(object));
    if (!found || std::dynamic_pointer_cast<DeviceContext>(found)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!std::dynamic_pointer_cast<StockObject>(found)) Objects().Remove(reinterpret_cast<uintptr_t>(object));
    return TRUE;
}

HBITMAP CreateDIBSection(HDC /*dc*/, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD /*offset*/) {
    if (bits) *bits = nullptr;
    if (section) return Fail<HBITMAP__>(ERROR_NOT_SUPPORTED);
    if (!info) return Fail<HBITMAP__>(ERROR_INVALID_PARAMETER);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    bool bitfields = h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32);
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 ||
        h.biHeight < -kMaxSide || h.biHeight > kMaxSide || h.biPlanes != 1 || !ValidBitCount(h.biBitCount) ||
        (h.biCompression != BI_RGB && !bitfields)) {
        return Fail<HBITMAP__>(ERROR_INVALID_PARAMETER);
    }
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->stride = static_cast<LONG>(((static_cast<uint64_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4);
    uint64_t rows = static_cast<uint64_t>(h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight);
    uint64_t bytes = static_cast<uint64_t>(bitmap->stride) * rows;
    if (bytes > kMaxImageBytes) return Fail<HBITMAP__>(ERROR_NOT_ENOUGH_MEMORY);
    try {
        bitmap->pixels.assign(static_cast<size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        return Fail<HBITMAP__>(ERROR_NOT_ENOUGH_MEMORY);
    }
    bitmap->header = h;
    bitmap->header.biSize = sizeof(BITMAPINFOHEADER);
    bitmap->header.biSizeImage = static_cast<DWORD>(bytes);
    const auto* table = reinterpret_cast<const BYTE*>(info) + h.biSize;
    if (bitfields) std::memcpy(bitmap->bitfields, table, sizeof bitmap->bitfields);
    if (h.biBitCount <= 8) {
        DWORD most = 1u << h.biBitCount;
        DWORD count = h.biClrUsed && h.biClrUsed < most ? h.biClrUsed : most;
        bitmap->colors.resize(count);
        if (usage == DIB_RGB_COLORS) std::memcpy(bitmap->colors.data(), table, count * sizeof(RGBQUAD));
    }
    if (bits) *bits = bitmap->pixels.data();
    return static_cast<HBITMAP>(Add(bitmap));
}

// An empty palette is allowed: a bitmap resource without colours still gets one.
HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palVersion != 0x300) {
        return Fail<HPALETTE__>(ERROR_INVALID_PARAMETER);
    }
    auto object = std::make_shared<Palette>();
    object->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return static_cast<HPALETTE>(Add(object));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    auto object = Get<Palette>(palette);
    if (!object) return 0;
    if (!entries) return static_cast<UINT>(object->entries.size());
    if (start >= object->entries.size()) return 0;
    UINT n = std::min<UINT>(count, static_cast<UINT>(object->entries.size()) - start);
    std::memcpy(entries, object->entries.data() + start, n * sizeof(PALETTEENTRY));
    return n;
}

HPEN CreatePen(int style, int width, COLORREF color) {
    auto pen = std::make_shared<Pen>();
    pen->logical = LOGPEN{static_cast<UINT>(style), POINT{std::max(width, 1), 0}, color};
    return static_cast<HPEN>(Add(pen));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto brush = std::make_shared<Brush>();
    brush->logical = LOGBRUSH{0, color, 0};
    return static_cast<HBRUSH>(Add(brush));
}

HFONT CreateFontIndirectA(const LOGFONTA* logical) {
    if (!logical) return Fail<HFONT__>(ERROR_INVALID_PARAMETER);
    auto font = std::make_shared<FontObject>();
    font->logical = *logical;
    font->logical.lfFaceName[LF_FACESIZE - 1] = '\0';
    return static_cast<HFONT>(Add(font));
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    auto context = Get<DeviceContext>(dc);
    auto found = Objects().Get(reinterpret_cast<uintptr_t>(object));
    if (!context || !found) return Fail<void>(ERROR_INVALID_HANDLE);
    HGDIOBJ* slot = nullptr;
    if (std::dynamic_pointer_cast<Pen>(found)) slot = &context->pen;
    else if (std::dynamic_pointer_cast<Brush>(found)) slot = &context->brush;
    else if (std::dynamic_pointer_cast<FontObject>(found)) slot = &context->font;
    else if (std::dynamic_pointer_cast<Bitmap>(found)) slot = &context->bitmap;
    else if (std::dynamic_pointer_cast<StockObject>(found)) slot = &context->brush;
    if (!slot) return Fail<void>(ERROR_INVALID_HANDLE);
    HGDIOBJ before = *slot;
    *slot = object;
    return before;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID out) {
    auto copy = [&](const auto& logical) {
        constexpr int bytes = static_cast<int>(sizeof logical);
        if (!out) return bytes;
        if (size < bytes) return 0;
        std::memcpy(out, &logical, sizeof logical);
        return bytes;
    };
    if (auto pen = Get<Pen>(object)) return copy(pen->logical);
    if (auto brush = Get<Brush>(object)) return copy(brush->logical);
    if (auto font = Get<FontObject>(object)) return copy(font->logical);
    if (auto palette = Get<Palette>(object)) {
        if (!out) return sizeof(WORD);
        if (size < static_cast<int>(sizeof(WORD))) return 0;
        WORD count = static_cast<WORD>(palette->entries.size());
        std::memcpy(out, &count, sizeof count);
        return sizeof(WORD);
    }
    auto bitmap = Get<Bitmap>(object);
    if (!bitmap) return 0;
    if (!out) return sizeof(DIBSECTION);
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    DIBSECTION dib{};
    const BITMAPINFOHEADER& h = bitmap->header;
    dib.dsBm = BITMAP{0, h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight, bitmap->stride, 1, h.biBitCount,
                      bitmap->pixels.data()};
    dib.dsBmih = h;
    std::memcpy(dib.dsBitfields, bitmap->bitfields, sizeof dib.dsBitfields);
    int written = size >= static_cast<int>(sizeof(DIBSECTION)) ? sizeof(DIBSECTION) : sizeof(BITMAP);
    std::memcpy(out, &dib, static_cast<size_t>(written));
    return written;
}

namespace platform {

std::vector<RGBQUAD> DibColors(HBITMAP bitmap) {
    auto object = Get<Bitmap>(bitmap);
    return object ? object->colors : std::vector<RGBQUAD>();
}

}  // namespace platform

// ---- the screen ------------------------------------------------------------------------

namespace {

// The static colours Windows keeps in a palettised display's first and last
// ten entries.
constexpr PALETTEENTRY kStaticLow[10] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0}, {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0}};
constexpr PALETTEENTRY kStaticHigh[10] = {
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0}, {255, 255, 255, 0}};

}  // namespace

UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries) {
    if (!Get<DeviceContext>(dc) || !entries || start >= 256) return 0;
    count = std::min(count, 256 - start);
    for (UINT i = 0; i < count; ++i) {
        UINT index = start + i;
        entries[i] = index < 10 ? kStaticLow[index] : index >= 246 ? kStaticHigh[index - 246] : PALETTEENTRY{};
    }
    return count;
}

int GetDeviceCaps(HDC dc, int index) {
    if (!Get<DeviceContext>(dc)) return 0;
    platform::DisplayMode mode = platform::DesktopMode();
    switch (index) {
    case HORZRES: return mode.width;
    case VERTRES: return mode.height;
    case BITSPIXEL: return mode.bits;
    case PLANES: return 1;
    case NUMCOLORS: return mode.bits <= 8 ? 20 : -1;
    case RASTERCAPS: return mode.bits <= 8 ? RC_PALETTE : 0;
    case SIZEPALETTE: return mode.bits <= 8 ? 256 : 0;
    default: return 0;
    }
}
