/*
 * Implements a part of GDI in software: handles name shared objects in one table, and drawing
 * writes palette indices into an 8-bit surface set from outside. A drawing call looks up its
 * context, gets the window's offset and clip on the surface from TargetOf, turns colours into
 * indices with Match and mostly ends in Fill, which clips. With a valid context but no visible
 * window, drawing calls report success and touch no pixels. ReleaseDC then tells the surface's
 * owner if the context drew. The surface, the glyph sets and the font faces are kept as bare
 * pointers, so they must outlive their registration.
 */
#include "platform/gdi.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <cstring>
#include <memory>
#include <new>

#include "platform/display.h"
#include "platform/handles.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace {

// The virtual destructor makes the type polymorphic, which the dynamic casts that tell the kinds
// of object apart depend on.
struct GdiObject {
    virtual ~GdiObject() = default;
};

// The selected objects are bare handles, so selecting an object does not keep it alive. Null means
// that nothing was selected yet; ColourOf and MetricsOf have defaults for that.
struct DeviceContext : GdiObject {
    HWND window = nullptr;
    COLORREF text = RGB(0, 0, 0);
    COLORREF back = RGB(255, 255, 255);
    int backgroundMode = OPAQUE;
    bool drew = false;  // something landed on the screen surface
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

// header keeps the sign of biHeight, negative for top-down rows. pixels must not be resized once
// the bitmap exists, because CreateDIBSection and GetObjectA hand out its address.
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

// Carries no data: which stock object it is follows from the position of its handle in Stock().
struct StockObject : GdiObject {};

constexpr int kStockObjects = 17;
constexpr LONG kMaxSide = 16384;
// Needed besides kMaxSide, as 16384 x 16384 pixels at 32 bits would take 1 GiB.
constexpr uint64_t kMaxImageBytes = 256u << 20;

// Allocated once and not destroyed, so handles can still be looked up by code that runs during
// exit.
platform::detail::HandleTable<GdiObject>& Objects() {
    static auto* table = new platform::detail::HandleTable<GdiObject>(0x30000);
    return *table;
}

// Null for an unknown handle and also for one of another kind, so callers need a single check. The
// returned pointer keeps the object alive even if its handle is removed meanwhile.
template <class T>
std::shared_ptr<T> Get(const void* handle) {
    return std::dynamic_pointer_cast<T>(Objects().Get(reinterpret_cast<uintptr_t>(handle)));
}

void* Add(std::shared_ptr<GdiObject> object) { return reinterpret_cast<void*>(Objects().Add(std::move(object))); }

// The vector's index is the stock number, so a handle is made for each number, including those
// GetStockObject refuses. The first call from any function fills it.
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

// Stock pens and fonts go into their own slots, the other stock objects
// into the brush's.
HGDIOBJ* StockSlot(DeviceContext& dc, HGDIOBJ object) {
    const std::vector<void*>& stock = Stock();
    for (int i : {WHITE_PEN, BLACK_PEN, NULL_PEN})
        if (object == stock[size_t(i)]) return &dc.pen;
    // DEFAULT_PALETTE is 15 and lies between the font numbers 10 and 16, so it has to be left out
    // by hand.
    for (int i = OEM_FIXED_FONT; i <= SYSTEM_FIXED_FONT; ++i)
        if (i != DEFAULT_PALETTE && object == stock[size_t(i)]) return &dc.font;
    return &dc.brush;
}

// Declared early because ReleaseDC needs it before g_surface is declared.
void ScreenDrawn();

bool ValidBitCount(WORD bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

}  // namespace

HDC GetDC(HWND window) {
    if (window && !IsWindow(window)) return Fail<HDC__>(ERROR_INVALID_WINDOW_HANDLE);
    // Each call makes a new context with default colours and nothing selected, even for a window
    // that has one already. Without a window the context is valid, but TargetOf gives it nothing
    // to draw on.
    auto dc = std::make_shared<DeviceContext>();
    dc->window = window;
    return static_cast<HDC>(Add(dc));
}

int ReleaseDC(HWND /*window*/, HDC dc) {
    auto context = Get<DeviceContext>(dc);
    if (!context) return 0;
    Objects().Remove(reinterpret_cast<uintptr_t>(dc));
    // context still owns the object, so drew can be read after the handle is gone. The notice
    // comes once per context, however many calls drew.
    if (context->drew) ScreenDrawn();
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
    // 0 is no valid mode, so it can stand for failure; the old mode stays in force then.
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
    // Device contexts are refused here, since they end in ReleaseDC, which also sends the notice
    // about drawing.
    if (!found || std::dynamic_pointer_cast<DeviceContext>(found)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Stock objects report success but stay in the table, because Stock() goes on handing out the
    // same handles.
    if (!std::dynamic_pointer_cast<StockObject>(found)) Objects().Remove(reinterpret_cast<uintptr_t>(object));
    return TRUE;
}

HBITMAP CreateDIBSection(HDC /*dc*/, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD /*offset*/) {
    // Cleared before the checks, so that the caller finds null after any failure.
    if (bits) *bits = nullptr;
    if (section) return Fail<HBITMAP__>(ERROR_NOT_SUPPORTED);
    if (!info) return Fail<HBITMAP__>(ERROR_INVALID_PARAMETER);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Masks make sense only at 16 and 32 bits; with another depth BI_BITFIELDS is refused below.
    bool bitfields = h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32);
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 ||
        h.biHeight < -kMaxSide || h.biHeight > kMaxSide || h.biPlanes != 1 || !ValidBitCount(h.biBitCount) ||
        (h.biCompression != BI_RGB && !bitfields)) {
        return Fail<HBITMAP__>(ERROR_INVALID_PARAMETER);
    }
    auto bitmap = std::make_shared<Bitmap>();
    // Rows are padded to 32 bits: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
    // 32 bytes.
    bitmap->stride = static_cast<LONG>(((static_cast<uint64_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4);
    // A negative height only marks top-down rows, so the number of rows is its absolute value.
    uint64_t rows = static_cast<uint64_t>(h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight);
    uint64_t bytes = static_cast<uint64_t>(bitmap->stride) * rows;
    if (bytes > kMaxImageBytes) return Fail<HBITMAP__>(ERROR_NOT_ENOUGH_MEMORY);
    // Even a size within the limit can fail to allocate; the exception becomes an error code here,
    // so that it does not reach a caller of a C interface.
    try {
        bitmap->pixels.assign(static_cast<size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        return Fail<HBITMAP__>(ERROR_NOT_ENOUGH_MEMORY);
    }
    bitmap->header = h;
    // The caller's header may be longer, but only this much of it is kept, so the size must say
    // so.
    bitmap->header.biSize = sizeof(BITMAPINFOHEADER);
    bitmap->header.biSizeImage = static_cast<DWORD>(bytes);
    // The masks or colours are read from behind the header as long as the caller says it is, not
    // behind sizeof(BITMAPINFOHEADER).
    const auto* table = reinterpret_cast<const BYTE*>(info) + h.biSize;
    if (bitfields) std::memcpy(bitmap->bitfields, table, sizeof bitmap->bitfields);
    if (h.biBitCount <= 8) {
        DWORD most = 1u << h.biBitCount;
        // A biClrUsed of 0 or beyond the depth's limit means the full table: at 8 bits, 16 gives
        // 16 colours, while 0 and 300 give 256.
        DWORD count = h.biClrUsed && h.biClrUsed < most ? h.biClrUsed : most;
        bitmap->colors.resize(count);
        // With another usage the table does not hold RGBQUADs, so the colours stay zero.
        if (usage == DIB_RGB_COLORS) std::memcpy(bitmap->colors.data(), table, count * sizeof(RGBQUAD));
    }
    // The memory belongs to the bitmap object, so the pointer is good only as long as the object
    // lives.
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
    // Without a buffer the call asks for the number of entries.
    if (!entries) return static_cast<UINT>(object->entries.size());
    if (start >= object->entries.size()) return 0;
    // start is below the size here, so the subtraction cannot wrap: from 256 entries, start 250
    // and count 20 give 6.
    UINT n = std::min<UINT>(count, static_cast<UINT>(object->entries.size()) - start);
    std::memcpy(entries, object->entries.data() + start, n * sizeof(PALETTEENTRY));
    return n;
}

HPEN CreatePen(int style, int width, COLORREF color) {
    auto pen = std::make_shared<Pen>();
    // Drawing reads only the colour of a pen. Style and width are kept for GetObjectA, with widths
    // below 1 raised to 1.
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
    // SameFace reads up to the NUL, so a name that fills the whole array must be ended here.
    font->logical.lfFaceName[LF_FACESIZE - 1] = '\0';
    return static_cast<HFONT>(Add(font));
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    auto context = Get<DeviceContext>(dc);
    auto found = Objects().Get(reinterpret_cast<uintptr_t>(object));
    if (!context || !found) return Fail<void>(ERROR_INVALID_HANDLE);
    HGDIOBJ* slot = nullptr;
    // The kind of the object picks the slot. Contexts and palettes match none and fail.
    if (std::dynamic_pointer_cast<Pen>(found)) slot = &context->pen;
    else if (std::dynamic_pointer_cast<Brush>(found)) slot = &context->brush;
    else if (std::dynamic_pointer_cast<FontObject>(found)) slot = &context->font;
    else if (std::dynamic_pointer_cast<Bitmap>(found)) slot = &context->bitmap;
    else if (std::dynamic_pointer_cast<StockObject>(found)) slot = StockSlot(*context, object);
    if (!slot) return Fail<void>(ERROR_INVALID_HANDLE);
    HGDIOBJ before = *slot;
    *slot = object;
    // Null for the first selection into a slot, as a new context holds no default objects; a
    // failure sets the last error too.
    return before;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID out) {
    // Shared by pens, brushes and fonts: without a buffer it returns the size needed, and a buffer
    // that is too small gets nothing instead of a part.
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
        // For a palette the answer is only its number of entries, as a WORD; the colours come from
        // GetPaletteEntries.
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
    // bmHeight is made positive, while dsBmih below keeps the sign, so the row order can be read
    // only from there.
    dib.dsBm = BITMAP{0, h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight, bitmap->stride, 1, h.biBitCount,
                      bitmap->pixels.data()};
    dib.dsBmih = h;
    std::memcpy(dib.dsBitfields, bitmap->bitfields, sizeof dib.dsBitfields);
    // dsBm comes first in DIBSECTION, so copying its leading bytes gives a plain BITMAP. Sizes
    // between the two structures get the BITMAP as well.
    int written = size >= static_cast<int>(sizeof(DIBSECTION)) ? sizeof(DIBSECTION) : sizeof(BITMAP);
    std::memcpy(out, &dib, static_cast<size_t>(written));
    return written;
}

namespace platform {

// Returns a copy; it is empty for a handle that is no bitmap and for bitmaps above 8 bits, which
// have no table.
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
// Entry 0 here is palette index 246 and entry 9 is index 255.
constexpr PALETTEENTRY kStaticHigh[10] = {
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0}, {255, 255, 255, 0}};

}  // namespace

UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries) {
    if (!Get<DeviceContext>(dc) || !entries || start >= 256) return 0;
    // start is below 256 here, so this cannot wrap; start 250 leaves at most 6 entries.
    count = std::min(count, 256 - start);
    for (UINT i = 0; i < count; ++i) {
        UINT index = start + i;
        // Index 250 reads kStaticHigh[4], which is green. The entries between the two tables, 10
        // to 245, are reported as black.
        entries[i] = index < 10 ? kStaticLow[index] : index >= 246 ? kStaticHigh[index - 246] : PALETTEENTRY{};
    }
    return count;
}

int GetDeviceCaps(HDC dc, int index) {
    if (!Get<DeviceContext>(dc)) return 0;
    // The answers follow the current desktop mode, not the window or the drawing surface.
    platform::DisplayMode mode = platform::DesktopMode();
    switch (index) {
    case HORZRES: return mode.width;
    case VERTRES: return mode.height;
    case BITSPIXEL: return mode.bits;
    case PLANES: return 1;
    // 20 is the two static tables together; -1 stands for too many colours to count.
    case NUMCOLORS: return mode.bits <= 8 ? 20 : -1;
    case RASTERCAPS: return mode.bits <= 8 ? RC_PALETTE : 0;
    case SIZEPALETTE: return mode.bits <= 8 ? 256 : 0;
    default: return 0;
    }
}

// ---- drawing ---------------------------------------------------------------------

namespace {

// Null until SetScreenSurface is called, and nothing is drawn while it is null.
const platform::ScreenSurface* g_surface = nullptr;
const platform::GlyphSet* g_glyphs = nullptr;
std::vector<const platform::GlyphSet*>& FontFaces() {
    static auto* faces = new std::vector<const platform::GlyphSet*>;
    return *faces;
}

// A context's place on the screen surface: the offset of its window's
// client area and the clip in surface pixels.
struct Target {
    uint8_t* pixels = nullptr;
    int pitch = 0;
    // Added to a client coordinate, these give a surface pixel.
    int dx = 0, dy = 0;
    RECT clip{};
    // 256 entries, or null, in which case Match uses grey levels.
    const PALETTEENTRY* colours = nullptr;
};

// Finds where a context's window lies on the surface and what part of it may be drawn. On false
// the target may be partly filled in already, which is why Shape clears its pixels.
bool TargetOf(const DeviceContext& dc, Target* target) {
    const platform::ScreenSurface* s = g_surface;
    if (!s || !s->pixels || !dc.window || !IsWindowVisible(dc.window)) return false;
    POINT at{0, 0}, origin{0, 0};
    // Both corners are in screen coordinates, so their difference is the place on the surface: a
    // client area at (110, 60) and an origin at (100, 50) give dx 10 and dy 10. Without an origin
    // window the surface starts at the screen's corner.
    ClientToScreen(dc.window, &at);
    if (s->origin) ClientToScreen(s->origin, &origin);
    RECT client{};
    GetClientRect(dc.window, &client);
    target->pixels = s->pixels;
    target->pitch = s->pitch;
    target->dx = at.x - origin.x;
    target->dy = at.y - origin.y;
    // Starting from the surface's own bounds keeps every later write inside its memory, since the
    // steps below only narrow the clip.
    target->clip = {std::max<LONG>(0, target->dx), std::max<LONG>(0, target->dy),
                    std::min<LONG>(s->width, target->dx + client.right),
                    std::min<LONG>(s->height, target->dy + client.bottom)};
    target->colours = s->colours;
    // A child shows only inside its parents' client areas.
    for (HWND inner = dc.window; GetWindowLongPtrA(inner, GWL_STYLE) & WS_CHILD;) {
        HWND parent = GetParent(inner);
        if (!parent) break;
        POINT corner{0, 0};
        ClientToScreen(parent, &corner);
        RECT area{};
        GetClientRect(parent, &area);
        const LONG px = corner.x - origin.x, py = corner.y - origin.y;
        target->clip = {std::max<LONG>(target->clip.left, px), std::max<LONG>(target->clip.top, py),
                        std::min<LONG>(target->clip.right, px + area.right),
                        std::min<LONG>(target->clip.bottom, py + area.bottom)};
        // Going on from the parent cuts a nested child by each ancestor in turn. The walk ends at
        // the first window that is not a child or has no parent.
        inner = parent;
    }
    return target->clip.left < target->clip.right && target->clip.top < target->clip.bottom;
}

// Picks the palette entry with the smallest squared RGB distance. Among equals the lowest index
// wins, because only a smaller distance replaces the best so far.
uint8_t Match(const Target& target, COLORREF colour) {
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    // Without a palette the index is a brightness. The weights add up to 100, so white gives 255
    // and pure red 7650 / 100 = 76.
    if (!target.colours) return static_cast<uint8_t>((r * 30 + g * 59 + b * 11) / 100);
    // The start value lies above the largest possible distance, 3 * 255 * 255 = 195075, so the
    // first entry is taken in any case.
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& e = target.colours[i];
        const int d = (e.peRed - r) * (e.peRed - r) + (e.peGreen - g) * (e.peGreen - g) +
                      (e.peBlue - b) * (e.peBlue - b);
        if (d < bestDistance) best = i, bestDistance = d;
        if (d == 0) break;
    }
    return static_cast<uint8_t>(best);
}

// Client coordinates, right and bottom exclusive.
void Fill(const Target& t, int left, int top, int right, int bottom, uint8_t index) {
    // Moves the rectangle to surface pixels first and then clips it, as the clip is in surface
    // pixels. Empty or reversed rectangles draw nothing; the test before memset matters, since a
    // negative width would become a huge size_t.
    left = std::max<int>(left + t.dx, t.clip.left);
    right = std::min<int>(right + t.dx, t.clip.right);
    top = std::max<int>(top + t.dy, t.clip.top);
    bottom = std::min<int>(bottom + t.dy, t.clip.bottom);
    for (int y = top; y < bottom; ++y)
        if (left < right) std::memset(t.pixels + static_cast<size_t>(y) * t.pitch + left, index, size_t(right - left));
}

void Plot(const Target& t, int x, int y, uint8_t index) { Fill(t, x, y, x + 1, y + 1, index); }

// Bresenham's algorithm in whole numbers, with both end points drawn. dy is kept negative so that
// one error value serves both axes. From (0,0) to (3,1) it plots (0,0), (1,0), (2,1) and (3,1).
void Line(const Target& t, POINT a, POINT b, uint8_t index) {
    int x = a.x, y = a.y;
    const int dx = std::abs(int(b.x - a.x)), dy = -std::abs(int(b.y - a.y));
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        Plot(t, x, y, index);
        if (x == b.x && y == b.y) break;
        const int e2 = 2 * error;
        if (e2 >= dy) error += dy, x += sx;
        if (e2 <= dx) error += dx, y += sy;
    }
}

// The colour of a pen or brush; false for none (a null pen or brush).
bool ColourOf(HGDIOBJ object, bool pen, COLORREF* colour) {
    if (pen) {
        if (auto p = Get<Pen>(object)) return *colour = p->logical.lopnColor, true;
    } else if (auto b = Get<Brush>(object)) {
        return *colour = b->logical.lbColor, true;
    }
    const std::vector<void*>& stock = Stock();
    // Indexed by stock number: 0 to 4 are brushes, 6 and 7 pens. The value at 5, the null brush,
    // only fills the gap; the loop skips it, so null brushes and null pens end in false.
    static const COLORREF kStock[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                      RGB(0, 0, 0),       0,                  RGB(255, 255, 255), RGB(0, 0, 0)};
    for (int i : {0, 1, 2, 3, 4, 6, 7})
        if (object == stock[size_t(i)]) return *colour = kStock[i], true;
    // No object selected: the defaults, a black pen and a white brush.
    if (!object) return *colour = pen ? RGB(0, 0, 0) : RGB(255, 255, 255), true;
    return false;
}

// The common start of the drawing calls. ok says that the handle is a context, Drawing() that
// there are pixels to draw on; callers fail without the first and return their normal result
// without the second.
struct Shape {
    std::shared_ptr<DeviceContext> dc;
    Target target;
    bool ok = false;
    explicit Shape(HDC handle) : dc(Get<DeviceContext>(handle)) {
        ok = dc != nullptr;
        // Set as soon as a target exists, even if the call then draws nothing, as when DrawTextExA
        // only measures.
        if (ok && TargetOf(*dc, &target)) dc->drew = true;
        else target.pixels = nullptr;
    }
    bool Drawing() const { return target.pixels != nullptr; }
};

// Fills the rows of a shape given by its left and right edges per row.
template <class Edges>
void FillRows(const Target& t, int top, int bottom, uint8_t index, Edges&& edges) {
    for (int y = top; y < bottom; ++y) {
        int left = 0, right = 0;
        edges(y, &left, &right);
        Fill(t, left, y, right, y + 1, index);
    }
}

// The inset of a rounded corner's row: how far its edge lies inside.
int CornerInset(int y, int top, int bottom, int radiusX, int radiusY) {
    // A radius of 0 means square corners; it also must not reach the division below.
    if (radiusX <= 0 || radiusY <= 0) return 0;
    // Distance to the nearer of the top and bottom edges, so one formula serves all four corners.
    int fromEdge = std::min(y - top, bottom - 1 - y);
    if (fromEdge >= radiusY) return 0;
    // Measures at the middle of the row, hence the half. With both radii 4 the rows from the edge
    // inwards are inset by 2, 1, 0 and 0 pixels.
    const double v = double(radiusY - fromEdge - 0.5) / radiusY;
    const double u = std::sqrt(std::max(0.0, 1.0 - v * v));
    return static_cast<int>(std::lround(radiusX * (1.0 - u)));
}

// ---- text ----

struct FontMetrics {
    // Whole surface pixels per glyph pixel, in both directions.
    int scale = 1;
    bool bold = false;  // drawn a column wider
    bool italic = false;  // rows leaning right, a quarter pixel a row
    const platform::GlyphSet* g = nullptr;
};

bool SameFace(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // Both names must end together, so "Sans" does not match "Sans Serif".
    return *a == *b;
}

// The face's own glyphs nearest the height, else the common ones.
const platform::GlyphSet* GlyphsFor(const char* face, LONG height) {
    // Only a strictly smaller difference replaces the best, so on a tie the face added first wins:
    // with heights 8 and 16, asking for 12 gives the earlier one.
    const platform::GlyphSet* best = nullptr;
    for (const platform::GlyphSet* set : FontFaces())
        if (set->face && SameFace(set->face, face) &&
            (!best || std::abs(set->height - height) < std::abs(best->height - height)))
            best = set;
    return best ? best : g_glyphs;
}

FontMetrics MetricsOf(const DeviceContext& dc) {
    FontMetrics m;
    m.g = g_glyphs;
    LONG height = 16;
    bool heavy = false;
    if (auto font = Get<FontObject>(dc.font)) {
        // Positive and negative heights are treated alike, by their size; 0 asks for the default
        // of 16.
        height = font->logical.lfHeight < 0 ? -font->logical.lfHeight : font->logical.lfHeight;
        if (height == 0) height = 16;
        heavy = font->logical.lfWeight >= FW_BOLD;
        m.italic = font->logical.lfItalic != 0;
        m.g = GlyphsFor(font->logical.lfFaceName, height);
    }
    const int cell = m.g && m.g->height > 0 ? m.g->height : 8;
    // A glyph set that is bold by itself is not thickened a second time.
    m.bold = heavy && (!m.g || m.g->weight < FW_BOLD);
    // Rounds to the nearest whole scale but not below 1: with cells 8 high, height 11 gives 15 / 8
    // = 1 and height 12 gives 16 / 8 = 2.
    m.scale = std::max<int>(1, static_cast<int>((height + cell / 2) / cell));
    return m;
}

int GlyphColumns(const platform::GlyphSet* g, unsigned char code) {
    // A code the set does not cover still takes up room: the set's own advance if it has one, else
    // the cell width, or 8 without any set.
    if (!g || !g->covers || !g->covers(g->font, code)) return g ? (g->advance ? g->advance(g->font, code) : g->width) : 8;
    if (g->advance) return g->advance(g->font, code);
    // With no advance function the width is measured from the ink: the last column used plus one
    // blank one, so ink up to column 4 gives 6. A glyph without ink, such as a space, gets half
    // the cell.
    int last = -1;
    for (int x = 0; x < g->width; ++x)
        for (int y = 0; y < g->height; ++y)
            if (g->pixel(g->font, code, x, y)) last = std::max(last, x);
    return last < 0 ? g->width / 2 : last + 2;
}

// The extra column of bold text is one surface pixel at any scale, the same as Glyphs adds when it
// draws.
int Advance(const FontMetrics& m, unsigned char code) { return GlyphColumns(m.g, code) * m.scale + (m.bold ? 1 : 0); }

int LineHeight(const FontMetrics& m) { return (m.g && m.g->height > 0 ? m.g->height : 8) * m.scale; }

int Width(const FontMetrics& m, const char* text, size_t count) {
    int w = 0;
    for (size_t i = 0; i < count; ++i) w += Advance(m, static_cast<unsigned char>(text[i]));
    return w;
}

void Glyphs(const Target& t, const FontMetrics& m, const char* text, size_t count, int x, int y, uint8_t index,
            const RECT& clip) {
    const platform::GlyphSet* g = m.g;
    Target inside = t;
    // clip is in client coordinates and t.clip in surface pixels, so the offset is added before
    // the two are intersected.
    inside.clip = {std::max<LONG>(t.clip.left, clip.left + t.dx), std::max<LONG>(t.clip.top, clip.top + t.dy),
                   std::min<LONG>(t.clip.right, clip.right + t.dx), std::min<LONG>(t.clip.bottom, clip.bottom + t.dy)};
    for (size_t i = 0; i < count; ++i) {
        const auto code = static_cast<unsigned char>(text[i]);
        if (g && g->covers && g->covers(g->font, code)) {
            for (int gy = 0; gy < g->height; ++gy)
                for (int gx = 0; gx < g->width; ++gx)
                    if (g->pixel(g->font, code, gx, gy)) {
                        // The lean grows from the bottom row up: with 8 rows at scale 2 the top
                        // row moves 7 * 2 / 4 = 3 pixels and the bottom one 0.
                        const int lean = m.italic ? (g->height - 1 - gy) * m.scale / 4 : 0;
                        const int px = x + gx * m.scale + lean, py = y + gy * m.scale;
                        Fill(inside, px, py, px + m.scale + (m.bold ? 1 : 0), py + m.scale, index);
                    }
        }
        // Also for codes that were not drawn, so the text ends where Width said it would.
        x += Advance(m, code);
    }
}

// The lines of a text: by line breaks, and by words when they must wrap.
std::vector<std::pair<size_t, size_t>> Lines(const FontMetrics& m, const char* text, size_t count, UINT format,
                                             int width) {
    // Each pair is the offset of a line's first character and the offset just past its last.
    std::vector<std::pair<size_t, size_t>> lines;
    if (format & DT_SINGLELINE) {
        lines.push_back({0, count});
        return lines;
    }
    size_t start = 0;
    // The test includes count, so that an empty text gives one empty line and a text ending in a
    // line break gives an empty last one.
    while (start <= count) {
        size_t end = start;
        while (end < count && text[end] != '\n') ++end;
        size_t lineEnd = end;
        if (lineEnd > start && text[lineEnd - 1] == '\r') --lineEnd;
        if (!(format & DT_WORDBREAK)) {
            lines.push_back({start, lineEnd});
        } else {
            size_t from = start;
            while (from < lineEnd) {
                // Takes characters while they fit and remembers the place after the last space. If
                // "one two" has room for five characters, cut reaches 5, goes back to 4, and the
                // line shows "one" once its trailing space is dropped.
                size_t cut = from, lastBreak = 0;
                bool broke = false;
                while (cut < lineEnd && Width(m, text + from, cut + 1 - from) <= width) {
                    ++cut;
                    if (text[cut - 1] == ' ') lastBreak = cut, broke = true;
                }
                if (cut < lineEnd && broke) cut = lastBreak;
                if (cut == from) cut = from + 1;  // a word wider than the line
                // Spaces at the break belong to neither line, so they do not shift centred or
                // right-aligned text.
                size_t shown = cut;
                while (shown > from && text[shown - 1] == ' ') --shown;
                lines.push_back({from, shown});
                from = cut;
                while (from < lineEnd && text[from] == ' ') ++from;
            }
            // The loop above adds nothing for an empty line, which must still take up its height.
            if (lineEnd == start) lines.push_back({start, start});
        }
        if (end >= count) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

namespace {
void ScreenDrawn() {
    if (g_surface && g_surface->drawn) g_surface->drawn(g_surface->user);
}
}  // namespace

namespace platform {

// Only the pointer is kept, so the surface must stay valid until another one or null is set. Null
// stops all drawing.
void SetScreenSurface(const ScreenSurface* surface) { g_surface = surface; }
void SetGlyphSet(const GlyphSet* glyphs) { g_glyphs = glyphs; }

void AddFontFace(const GlyphSet* glyphs) {
    // Sets without a name or a height are ignored, since GlyphsFor chooses by exactly these two.
    if (glyphs && glyphs->face && glyphs->height > 0) FontFaces().push_back(glyphs);
}

// Takes out every entry for this set, also if it was added twice. Call it before the set is freed.
void RemoveFontFace(const GlyphSet* glyphs) { std::erase(FontFaces(), glyphs); }

}  // namespace platform

COLORREF SetBkColor(HDC dc, COLORREF color) {
    auto context = Get<DeviceContext>(dc);
    if (!context) return CLR_INVALID;
    COLORREF old = context->back;
    context->back = color;
    return old;
}

COLORREF GetBkColor(HDC dc) {
    auto context = Get<DeviceContext>(dc);
    return context ? context->back : CLR_INVALID;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    Shape s(dc);
    COLORREF colour = 0;
    // A null handle has to be refused here, because ColourOf would read it as the default white
    // brush.
    if (!s.ok || !rect || !brush || !ColourOf(brush, false, &colour)) return 0;
    if (s.Drawing()) Fill(s.target, rect->left, rect->top, rect->right, rect->bottom, Match(s.target, colour));
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    Shape s(dc);
    COLORREF colour = 0;
    if (!s.ok || !rect || !brush || !ColourOf(brush, false, &colour)) return 0;
    // An empty rectangle must be skipped: its edges at top + 1 and bottom - 1 would otherwise be
    // drawn outside it.
    if (s.Drawing() && rect->left < rect->right && rect->top < rect->bottom) {
        const uint8_t i = Match(s.target, colour);
        const RECT& r = *rect;
        Fill(s.target, r.left, r.top, r.right, r.top + 1, i);
        Fill(s.target, r.left, r.bottom - 1, r.right, r.bottom, i);
        Fill(s.target, r.left, r.top, r.left + 1, r.bottom, i);
        Fill(s.target, r.right - 1, r.top, r.right, r.bottom, i);
    }
    return 1;
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
    Shape s(dc);
    if (!s.ok) return FALSE;
    if (!s.Drawing() || left >= right || top >= bottom) return TRUE;
    // width and height are those of the whole corner ellipse, so half of each is the radius. It is
    // held to half the side: a 20 x 10 shape with corners of 30 x 30 gets radii 10 and 5.
    const int rx = std::min(width / 2, (right - left) / 2), ry = std::min(height / 2, (bottom - top) / 2);
    COLORREF pen = 0, brush = 0;
    const bool hasPen = ColourOf(s.dc->pen, true, &pen), hasBrush = ColourOf(s.dc->brush, false, &brush);
    const uint8_t penIndex = Match(s.target, pen), brushIndex = Match(s.target, brush);
    for (int y = top; y < bottom; ++y) {
        const int inset = CornerInset(y, top, bottom, rx, ry);
        const int l = left + inset, r = right - inset;
        const bool edgeRow = y == top || y == bottom - 1;
        // The outermost pixel on each side is left for the pen.
        if (hasBrush && !edgeRow) Fill(s.target, l + 1, y, r - 1, y + 1, brushIndex);
        if (hasPen) {
            if (edgeRow) {
                Fill(s.target, l, y, r, y + 1, penIndex);
            } else {
                // Join the edge to the rows above and below, so that it stays closed.
                const int above = left + CornerInset(y - 1, top, bottom, rx, ry);
                const int below = left + CornerInset(y + 1, top, bottom, rx, ry);
                // reach runs inwards to a neighbouring row that lies further in, back runs
                // outwards to one that lies further out. With insets 2, 1 and 0 in successive
                // rows, the middle one gets reach 1 and back 2, so the pen covers columns left and
                // left + 1.
                const int reach = std::max(1, std::max(above, below) - l);
                const int back = std::max(1, l - std::min(above, below) + 1);
                Fill(s.target, std::min(l, l - back + 1), y, l + reach, y + 1, penIndex);
                // The same span mirrored; r is exclusive, so the outermost pixel is r - 1.
                Fill(s.target, r - reach, y, std::max(r, r + back - 1), y + 1, penIndex);
            }
        } else if (hasBrush && edgeRow) {
            Fill(s.target, l, y, r, y + 1, brushIndex);
        }
    }
    return TRUE;
}

// Corners of size 0 give radius 0, so CornerInset returns 0 in each row and the sides stay
// straight.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) { return RoundRect(dc, left, top, right, bottom, 0, 0); }

BOOL Polygon(HDC dc, const POINT* points, int count) {
    Shape s(dc);
    if (!s.ok || !points || count < 2) return FALSE;
    if (!s.Drawing()) return TRUE;
    COLORREF pen = 0, brush = 0;
    // The inside is filled before the outline is drawn, so that the pen's line stays on top.
    if (ColourOf(s.dc->brush, false, &brush)) {
        const uint8_t index = Match(s.target, brush);
        LONG top = points[0].y, bottom = points[0].y;
        for (int i = 1; i < count; ++i) top = std::min(top, points[i].y), bottom = std::max(bottom, points[i].y);
        for (LONG y = top; y <= bottom; ++y) {
            // Alternate filling along the row's crossings, at pixel centres.
            std::vector<double> xs;
            const double cy = y + 0.5;
            for (int i = 0; i < count; ++i) {
                const POINT a = points[i], b = points[(i + 1) % count];
                // Corners have whole coordinates and cy ends in .5, so no row passes through a
                // corner and a horizontal edge is not counted, which also rules out a division by
                // zero. A closed outline thus gives an even number of crossings.
                if ((a.y <= cy && b.y > cy) || (b.y <= cy && a.y > cy))
                    xs.push_back(a.x + (cy - a.y) * double(b.x - a.x) / double(b.y - a.y));
            }
            std::sort(xs.begin(), xs.end());
            // Pixels between each pair of crossings are inside. For the triangle (0,0), (4,0),
            // (0,4) the first row crosses at 0 and 3.5, rounded to 0 and 4, which fills columns 0
            // to 3.
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                Fill(s.target, static_cast<int>(std::lround(xs[i])), y, static_cast<int>(std::lround(xs[i + 1])), y + 1,
                     index);
        }
    }
    if (ColourOf(s.dc->pen, true, &pen)) {
        const uint8_t index = Match(s.target, pen);
        // The modulo joins the last point to the first, so callers need not repeat it.
        for (int i = 0; i < count; ++i) Line(s.target, points[i], points[(i + 1) % count], index);
    }
    return TRUE;
}

int DrawTextExA(HDC dc, LPSTR text, int count, LPRECT rect, UINT format, DRAWTEXTPARAMS*) {
    Shape s(dc);
    if (!s.ok || !text || !rect) return 0;
    const size_t length = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
    const FontMetrics m = MetricsOf(*s.dc);
    const int lineHeight = LineHeight(m);
    // Wrapping uses the width the caller passed in, so this must come before DT_CALCRECT changes
    // rect.
    const auto lines = Lines(m, text, length, format, rect->right - rect->left);
    const int height = lineHeight * static_cast<int>(lines.size());
    // Only measures: left and top stay, right and bottom move to fit the text. This works without
    // a visible window, as it comes before the Drawing() test.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const auto& [from, to] : lines) widest = std::max(widest, Width(m, text + from, to - from));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }
    if (!s.Drawing()) return height;
    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
    }
    // With DT_NOCLIP the text may leave rect, but the window's own clip still holds, because
    // Glyphs intersects the two.
    const RECT clip = (format & DT_NOCLIP) ? RECT{-(1 << 20), -(1 << 20), 1 << 20, 1 << 20} : *rect;
    const uint8_t ink = Match(s.target, s.dc->text), paper = Match(s.target, s.dc->back);
    for (const auto& [from, to] : lines) {
        const int w = Width(m, text + from, to - from);
        int x = rect->left;
        if (format & DT_CENTER) x = rect->left + (rect->right - rect->left - w) / 2;
        else if (format & DT_RIGHT) x = rect->right - w;
        // The background covers just the width of each line, not the whole rectangle, and is
        // painted before the glyphs.
        if (s.dc->backgroundMode == OPAQUE) {
            Target inside = s.target;
            inside.clip = {std::max<LONG>(s.target.clip.left, clip.left + s.target.dx),
                           std::max<LONG>(s.target.clip.top, clip.top + s.target.dy),
                           std::min<LONG>(s.target.clip.right, clip.right + s.target.dx),
                           std::min<LONG>(s.target.clip.bottom, clip.bottom + s.target.dy)};
            Fill(inside, x, y, x + w, y + lineHeight, paper);
        }
        Glyphs(s.target, m, text + from, to - from, x, y, ink, clip);
        y += lineHeight;
    }
    return height;
}

int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) {
    if (!text) return 0;
    // DrawTextExA takes writable text, so it gets a copy. rect is passed on as it is, and a
    // DT_CALCRECT result therefore reaches the caller.
    std::string copy(text, count < 0 ? std::strlen(text) : static_cast<size_t>(count));
    return DrawTextExA(dc, copy.data(), static_cast<int>(copy.size()), rect, format, nullptr);
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
    auto context = Get<DeviceContext>(dc);
    if (!context || !metrics) return FALSE;
    const FontMetrics m = MetricsOf(*context);
    *metrics = TEXTMETRICA{};
    metrics->tmHeight = LineHeight(m);
    // One glyph row counts as descent: a set 8 high at scale 2 has height 16, ascent 14 and
    // descent 2.
    metrics->tmAscent = metrics->tmHeight - m.scale;
    metrics->tmDescent = m.scale;
    metrics->tmAveCharWidth = Advance(m, 'x');
    metrics->tmMaxCharWidth = (m.g && m.g->width > 0 ? m.g->width : 8) * m.scale + (m.bold ? 1 : 0);
    // Bold counts whether it comes from the glyph set itself or from the added column.
    metrics->tmWeight = m.bold || (m.g && m.g->weight >= FW_BOLD) ? FW_BOLD : FW_NORMAL;
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size) {
    auto context = Get<DeviceContext>(dc);
    // Unlike in DrawTextA, a negative count does not mean a text ended by NUL; it fails.
    if (!context || !text || !size || count < 0) return FALSE;
    const FontMetrics m = MetricsOf(*context);
    size->cx = Width(m, text, static_cast<size_t>(count));
    // Line breaks are not looked at, so the height is that of one line.
    size->cy = LineHeight(m);
    return TRUE;
}

int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    Shape s(dc);
    if (!s.ok || !bits || !info || usage != DIB_RGB_COLORS) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // Takes only uncompressed 8-bit images whose scan lines all come in one call.
    if (h.biBitCount != 8 || h.biCompression != BI_RGB || h.biWidth < 1 || h.biWidth > kMaxSide || rows < 1 ||
        rows > kMaxSide || startScan != 0 || lines != static_cast<UINT>(rows))
        return 0;
    if (!s.Drawing()) return static_cast<int>(lines);
    const DWORD used = h.biClrUsed && h.biClrUsed <= 256 ? h.biClrUsed : 256;
    // Matching is done once per colour, so each pixel costs only a lookup. Pixel values past the
    // colours in use map to index 0.
    uint8_t map[256] = {};
    for (DWORD i = 0; i < used; ++i) {
        const RGBQUAD& c = info->bmiColors[i];
        map[i] = Match(s.target, RGB(c.rgbRed, c.rgbGreen, c.rgbBlue));
    }
    // Rows of 8-bit pixels are padded to four bytes: a width of 10 takes 12.
    const size_t stride = (static_cast<size_t>(h.biWidth) + 3) & ~size_t(3);
    const auto* pixels = static_cast<const uint8_t*>(bits);
    // The source rectangle's origin is its lower left corner in a bottom-up
    // bitmap, its upper left in a top-down one.
    for (DWORD j = 0; j < height; ++j) {
        const long row = h.biHeight > 0 ? long(ySrc) + long(height) - 1 - long(j) : long(ySrc) + long(j);
        // A source rectangle may reach beyond the image; rows outside it leave the surface as it
        // was.
        if (row < 0 || row >= rows) continue;
        const uint8_t* line = pixels + stride * static_cast<size_t>(h.biHeight > 0 ? rows - 1 - row : row);
        const int y = yDest + static_cast<int>(j) + s.target.dy;
        if (y < s.target.clip.top || y >= s.target.clip.bottom) continue;
        for (DWORD i = 0; i < width; ++i) {
            const long column = long(xSrc) + long(i);
            const int x = xDest + static_cast<int>(i) + s.target.dx;
            // Writes go straight to the surface without Fill, so both the source and the clip have
            // to be tested for each pixel.
            if (column < 0 || column >= h.biWidth || x < s.target.clip.left || x >= s.target.clip.right) continue;
            s.target.pixels[static_cast<size_t>(y) * s.target.pitch + x] = map[line[column]];
        }
    }
    // The count of lines passed in, even when clipping left some of them undrawn.
    return static_cast<int>(lines);
}
