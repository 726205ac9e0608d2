/*
 * Keeps a table of load and unload handlers by resource type, and turns bitmap records into GDI
 * objects. Typed queue requests copy the load handler when they are made, while the two ResCall
 * functions look theirs up at the moment of the call. The bitmap path checks the record before any
 * GDI call, then creates the section, copies the pixels and makes a palette when asked. A separate
 * helper looks up the program's exported functions by name.
 */
#include "shell/restype.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "outside/corekit/corekit.h"
#include "platform/module.h"
#include "shell/resentry.h"

namespace {

struct TypeHandlers {
    uint32_t type;
    ResHandler load;
    ResUnloadHandler unload;
};

std::vector<TypeHandlers> handlers;

// The pointer holds only until the table grows or is cleared, so use it at once.
TypeHandlers* Find(uint32_t type) {
    auto at = std::find_if(handlers.begin(), handlers.end(), [type](const TypeHandlers& h) { return h.type == type; });
    return at == handlers.end() ? nullptr : &*at;
}

// Records are added only here, which keeps them to one per type; a handler not set yet is null.
TypeHandlers& FindOrAdd(uint32_t type) {
    if (TypeHandlers* h = Find(type)) return *h;
    return handlers.emplace_back(TypeHandlers{type, nullptr, nullptr});
}

}  // namespace

// Replaces any earlier load handler; null switches it off without touching the unload handler.
bool ResSetTypeLoadHandler(uint32_t type, ResHandler handler) {
    FindOrAdd(type).load = handler;
    return true;
}

bool ResSetTypeHandler(uint32_t type, ResUnloadHandler handler) {
    FindOrAdd(type).unload = handler;
    return true;
}

ResHandler ResTypeLoadHandler(uint32_t type) {
    TypeHandlers* h = Find(type);
    return h ? h->load : nullptr;
}

void ResCallUnloadHandler(ResEntry e, BYTE flag) {
    TypeHandlers* h = Find(e.dir().type);
    if (h && h->unload && e.state().data) h->unload(e.id(), e.state().data, flag);
}

void ResCallLoadHandler(ResEntry e, void* value) {
    TypeHandlers* h = Find(e.dir().type);
    if (h && h->load && e.state().data) h->load(e.id(), e.state().data, value);
}

void ResClearTypeHandlers() { handlers.clear(); }

namespace {

constexpr int kMaxColours = 256;

// Why the record cannot become a section, or null when it can.
const char* BitmapProblem(const BitmapResource& r) {
    int bits = r.bitsPerPixel;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return "bits per pixel";
    // Negative heights pass, as GDI uses them for top-down bitmaps; INT32_MIN has no positive
    // 32-bit counterpart.
    if (r.width <= 0 || r.height == 0 || r.height == INT32_MIN) return "size";
    int maxColours = bits <= 8 ? 1 << bits : kMaxColours;
    if (r.colourCount < 0 || r.colourCount > maxColours) return "colour count";
    if (r.colourCount > 0 && !r.colours.get()) return "colour table";
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, giving 16 bytes. The 64-bit
    // product cannot overflow for a large width.
    int64_t stride = (int64_t(r.width) * bits + 31) / 32 * 4;
    int64_t sectionBytes = stride * std::abs(int64_t(r.height));
    // This bound keeps the later memcpy inside the section; fewer bytes than the section holds are
    // accepted.
    if (r.pixelBytes < 0 || r.pixelBytes > sectionBytes) return "pixel data size";
    if (r.pixelBytes > 0 && !r.pixels.get()) return "pixel data";
    return nullptr;
}

}  // namespace

bool DibFromBitmapResource(const BitmapResource* record, HBITMAP* bitmap, HPALETTE* palette,
                           BITMAPINFOHEADER* header) {
    // Cleared first, so a failed call leaves null in both outputs.
    if (bitmap) *bitmap = nullptr;
    if (palette) *palette = nullptr;
    if (!record || record->mustBeZero != 0 || !bitmap) return false;
    if (const char* problem = BitmapProblem(*record)) {
        debug("ERROR: A bitmap resource of %dx%d at %d bits has a bad %s", record->width, record->height,
              record->bitsPerPixel, problem);
        return false;
    }
    // BITMAPINFO itself declares a single colour, so this gives the table room for 256. Zeroing
    // matters when colourCount is 0: GDI then expects a full table at 8 bits or less.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[kMaxColours];
    } info{};
    BITMAPINFOHEADER& h = info.header;
    h.biSize = sizeof h;
    h.biWidth = record->width;
    h.biHeight = record->height;
    h.biPlanes = 1;
    h.biBitCount = WORD(record->bitsPerPixel);
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(record->pixelBytes);
    h.biXPelsPerMeter = h.biYPelsPerMeter = 2835;
    h.biClrUsed = h.biClrImportant = DWORD(record->colourCount);
    if (header) *header = h;
    const uint8_t* rgb = record->colours.get();
    if (record->bitsPerPixel <= 8) {
        for (int i = 0; i < record->colourCount; ++i) {
            // The record stores red, green, blue but RGBQUAD starts with blue: 10, 20, 30 becomes
            // {30, 20, 10, 0}.
            info.colours[i] = {rgb[3 * i + 2], rgb[3 * i + 1], rgb[3 * i], 0};
        }
    }
    HDC screen = GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP made =
        CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!made || !bits) {
        if (made) DeleteObject(made);
        return false;
    }
    if (record->pixelBytes > 0) std::memcpy(bits, record->pixels.get(), size_t(record->pixelBytes));
    if (palette) {
        struct {
            WORD version;
            WORD count;
            PALETTEENTRY entries[kMaxColours];
        } logical{0x300, WORD(record->colourCount), {}};
        for (int i = 0; i < record->colourCount; ++i) {
            // PALETTEENTRY starts with red, so the order stays as stored.
            logical.entries[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], PC_RESERVED};
        }
        *palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&logical));
        if (!*palette) {
            // The bitmap was not handed out yet, so it must be deleted here; after success the
            // caller owns both objects.
            DeleteObject(made);
            return false;
        }
    }
    *bitmap = made;
    return true;
}

FARPROC FindProgramFunction(char* name) {
    if (!name || !*name) return nullptr;
    static HMODULE program = GetModuleHandleA(nullptr);
    size_t length = std::strlen(name);
    // Cuts one trailing underscore in the caller's own buffer, so name must be writable: "Draw_"
    // is looked up, and left, as "Draw".
    if (name[length - 1] == '_') name[length - 1] = '\0';
    return GetProcAddress(program, name);
}
