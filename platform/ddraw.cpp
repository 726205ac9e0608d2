// DirectDraw over memory surfaces. Everything runs on the caller's thread;
// like the real thing it is meant for the program's main thread.
#include "platform/ddraw.h"
#include "platform/devices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <string_view>

#include "outside/corekit/corekit.h"
#include "platform/d3dface.h"
#include "platform/display.h"
#include "platform/user.h"

// Our own identifiers: nothing outside this program ever sees them.
const GUID IID_IDirectDraw = {0x56455844, 0x0001, 0x0000, {0x80, 0, 0, 0, 0x44, 0x44, 0x52, 0x01}};
const GUID IID_IDirectDraw2 = {0x56455844, 0x0002, 0x0000, {0x80, 0, 0, 0, 0x44, 0x44, 0x52, 0x02}};
const GUID IID_IDirectDrawSurface = {0x56455844, 0x0011, 0x0000, {0x80, 0, 0, 0, 0x44, 0x44, 0x53, 0x01}};
const GUID IID_IDirectDrawSurface2 = {0x56455844, 0x0012, 0x0000, {0x80, 0, 0, 0, 0x44, 0x44, 0x53, 0x02}};
const GUID IID_IDirectDrawPalette = {0x56455844, 0x0021, 0x0000, {0x80, 0, 0, 0, 0x44, 0x44, 0x50, 0x01}};
const GUID IID_IDirectDrawClipper = {0x56455844, 0x0031, 0x0000, {0x80, 0, 0, 0, 0x44, 0x44, 0x43, 0x01}};

namespace {

// 16 << 20 is 16,777,216 bytes, or 16 MiB.
constexpr DWORD kDefaultBudget = 16u << 20;
// Keeps the int arithmetic on sizes in range: a row of 16384 pixels at 4 bytes is 65,536 bytes,
// and 16384 such rows are 2^30.
constexpr int kMaxSide = 16384;

// One injected failure. The first skip matching calls pass, the next count calls answer code, and
// then the entry is spent: with skip 2 and count 1 only the third call fails.
struct Failure {
    std::string method;
    HRESULT code;
    int count;
    int skip;
};

// Settings and counters shared by all DirectDraw objects of the process. ResetDirectDraw puts them
// back to these defaults, except used.
struct Config {
    std::vector<platform::DirectDrawDriver> drivers{platform::DefaultDirectDrawDriver()};
    DWORD budget = kDefaultBudget;
    // Bytes of the budget held by living surfaces: CountVideo adds to it and the surface's
    // destructor subtracts the same amount.
    DWORD used = 0;
    int padding = 0;
    bool is555 = false;
    bool refuseNoTearing = false;
    // The transparent comparison lets Enter look up a string_view without building a string for
    // each call.
    std::map<std::string, int, std::less<>> calls;
    std::vector<Failure> failures;
    platform::PresentHook hook = nullptr;
    void* hookUser = nullptr;
    std::string dumpFolder;
    unsigned presents = 0;
};

// Allocated once and not deleted, so surfaces released during exit can still give their bytes
// back.
Config& C() {
    static auto* config = new Config;
    return *config;
}

// Every method starts here: it is counted, and an injected failure answers.
HRESULT Enter(const char* method) {
    Config& c = C();
    auto it = c.calls.find(std::string_view(method));
    if (it == c.calls.end()) it = c.calls.emplace(method, 0).first;
    ++it->second;
    for (Failure& f : c.failures) {
        // Spent entries stay in the list and are passed over.
        if (f.count <= 0 || f.method != method) continue;
        if (f.skip > 0) {
            --f.skip;
            // The first live entry for a method decides alone. While it is still skipping, later
            // entries for the same method are neither counted down nor used.
            return DD_OK;
        }
        --f.count;
        return f.code;
    }
    return DD_OK;
}

// Callers must fill in dwSize before the call. A null record or one of another size is refused, so
// the code after it may read or write the whole structure.
template <class T>
bool Sized(const T* record) {
    return record && record->dwSize == sizeof(T);
}

DDPIXELFORMAT RgbFormat(int bits, DWORD r, DWORD g, DWORD b) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    f.dwFlags = DDPF_RGB;
    f.dwRGBBitCount = static_cast<DWORD>(bits);
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    return f;
}

// Depth 8 gives palette indices and 16 gives 5-5-5 or 5-6-5 as SetDisplay555 says. Other depths
// are described with eight bits for each colour.
DDPIXELFORMAT FormatOfDepth(int bits) {
    if (bits == 8) {
        DDPIXELFORMAT f{};
        f.dwSize = sizeof f;
        f.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
        f.dwRGBBitCount = 8;
        return f;
    }
    if (bits == 16)
        return C().is555 ? RgbFormat(16, 0x7C00, 0x03E0, 0x001F) : RgbFormat(16, 0xF800, 0x07E0, 0x001F);
    return RgbFormat(bits, 0xFF0000, 0x00FF00, 0x0000FF);
}

// The byte depths a surface may have.
bool UsableFormat(const DDPIXELFORMAT& f) {
    // Every accepted depth is a whole number of bytes, from 1 to 4, so dividing the bit count by 8
    // elsewhere is exact.
    if (f.dwFlags & DDPF_ZBUFFER) return f.dwRGBBitCount == 16 || f.dwRGBBitCount == 32;
    if (f.dwFlags & DDPF_PALETTEINDEXED8) return f.dwRGBBitCount == 8;
    if (!(f.dwFlags & DDPF_RGB)) return false;
    return f.dwRGBBitCount == 16 || f.dwRGBBitCount == 24 || f.dwRGBBitCount == 32;
}

// Screen rectangle of a window's client area.
bool ClientOnScreen(HWND window, RECT& out) {
    RECT client;
    if (!GetClientRect(window, &client)) return false;
    POINT corner{0, 0};
    ClientToScreen(window, &corner);
    // A client rectangle starts at 0,0, so right and bottom are its size: a 640 by 480 client
    // whose corner is at 100,50 gives 100,50 to 740,530.
    out = {corner.x, corner.y, corner.x + client.right, corner.y + client.bottom};
    return true;
}

// Rectangles that do not meet give an inverted result: 0..10 with 20..30 is 20..10. Empty
// recognises that, so callers need no test of their own.
RECT Intersect(const RECT& a, const RECT& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// Builds the value byte by byte, lowest first, so p needs no alignment and three-byte pixels work
// as well. The fourth byte is cast before the shift, because a value of 128 or more shifted by 24
// does not fit an int.
DWORD ReadPixel(const BYTE* p, int bytes) {
    switch (bytes) {
    case 1: return p[0];
    case 2: return static_cast<DWORD>(p[0] | p[1] << 8);
    case 3: return static_cast<DWORD>(p[0] | p[1] << 8 | p[2] << 16);
    default: return static_cast<DWORD>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<DWORD>(p[3]) << 24;
    }
}

void WritePixel(BYTE* p, int bytes, DWORD v) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// Palettes, clippers, surfaces and DirectDraw objects are all built on Counted with this one type,
// so they share the single number DirectDrawObjectsAlive returns.
struct DirectDrawTally {
    static int alive;
};
int DirectDrawTally::alive = 0;

template <class Interface>
using Counted = platform::CountedObject<Interface, DirectDrawTally>;

class DirectDraw;

// A table of colours that surfaces hold by reference. Several surfaces may share one, and a change
// of its entries is seen by all of them.
class Palette final : public Counted<IDirectDrawPalette> {
public:
    // Without entries the table stays all zero. Otherwise entries must point at Count() colours,
    // which is 16 for a 4-bit palette.
    Palette(DWORD caps, const PALETTEENTRY* entries) : caps_(caps) {
        if (entries) std::copy(entries, entries + Count(), entries_);
    }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        bool ours = riid == IID_IUnknown || riid == IID_IDirectDrawPalette;
        return Answer(object, ours ? static_cast<IDirectDrawPalette*>(this) : nullptr);
    }
    HRESULT GetCaps(LPDWORD caps) override {
        if (HRESULT hr = Enter("GetCaps"); hr != DD_OK) return hr;
        if (!caps) return DDERR_INVALIDPARAMS;
        *caps = caps_;
        return DD_OK;
    }
    HRESULT GetEntries(DWORD, DWORD start, DWORD count, PALETTEENTRY* entries) override {
        if (HRESULT hr = Enter("GetEntries"); hr != DD_OK) return hr;
        // The sum start + count is avoided because it can wrap: 250 + 0xFFFFFFFF would come out as
        // 249 and pass. The first test keeps Count() - start from going below zero.
        if (!entries || start > Count() || count > Count() - start) return DDERR_INVALIDPARAMS;
        std::copy(entries_ + start, entries_ + start + count, entries);
        return DD_OK;
    }
    HRESULT SetEntries(DWORD, DWORD start, DWORD count, const PALETTEENTRY* entries) override {
        if (HRESULT hr = Enter("SetEntries"); hr != DD_OK) return hr;
        if (!entries || start > Count() || count > Count() - start) return DDERR_INVALIDPARAMS;
        // No surface is told of the change. The Direct3D side needs no notice, as it uploads the
        // palette again with every draw.
        std::copy(entries, entries + count, entries_ + start);
        return DD_OK;
    }

    const PALETTEENTRY* Entries() const { return entries_; }
    DWORD Count() const { return caps_ & DDPCAPS_8BIT ? 256 : 16; }

private:
    DWORD caps_;
    // Holds 256 entries even for a 16-colour palette, since Image and the texture upload read 256
    // without asking Count().
    PALETTEENTRY entries_[256] = {};
};

class Clipper final : public Counted<IDirectDrawClipper> {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        bool ours = riid == IID_IUnknown || riid == IID_IDirectDrawClipper;
        return Answer(object, ours ? static_cast<IDirectDrawClipper*>(this) : nullptr);
    }
    HRESULT GetHWnd(HWND* window) override {
        if (HRESULT hr = Enter("GetHWnd"); hr != DD_OK) return hr;
        if (!window) return DDERR_INVALIDPARAMS;
        *window = window_;
        return DD_OK;
    }
    HRESULT SetHWnd(DWORD, HWND window) override {
        if (HRESULT hr = Enter("SetHWnd"); hr != DD_OK) return hr;
        // A null window is accepted and takes the old one away; surfaces with this clipper are
        // then not limited by it.
        if (window && !IsWindow(window)) return DDERR_INVALIDPARAMS;
        window_ = window;
        return DD_OK;
    }

    HWND Window() const { return window_; }

private:
    HWND window_ = nullptr;
};

class Surface;

// Makes surfaces, palettes and clippers and switches the desktop mode. Surfaces hold a reference
// to it, so it outlives all of them, and its destructor is the last place where a changed mode can
// be undone.
class DirectDraw final : public Counted<IDirectDraw2> {
public:
    // The driver is copied, so a later SetDirectDrawDrivers does not alter objects that already
    // exist.
    explicit DirectDraw(const platform::DirectDrawDriver& driver) : driver_(driver) {}
    ~DirectDraw() override {
        // An object that did not switch the mode, or has restored it already, leaves the desktop
        // as it is.
        if (modeChanged_) platform::SwitchDesktopMode(platform::RegistryDisplayMode());
    }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        void* face = nullptr;
        if (riid == IID_IUnknown || riid == IID_IDirectDraw)
            face = static_cast<IDirectDraw*>(this);
        else if (riid == IID_IDirectDraw2)
            face = static_cast<IDirectDraw2*>(this);
        else if (riid == IID_IDirect3D2 && (driver_.driverCaps.dwCaps & DDCAPS_3D)) {
            // The 3-D interface is a separate object that arrives with its own reference, so it
            // does not go through Answer and the null test is made here.
            if (!object) return DDERR_INVALIDPARAMS;
            *object = platform::d3dface::NewDirect3D(this);
            return *object ? DD_OK : E_NOINTERFACE;
        }
        return Answer(object, face);
    }

    HRESULT CreateClipper(DWORD, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) override {
        if (HRESULT hr = Enter("CreateClipper"); hr != DD_OK) return hr;
        if (!clipper || outer) return DDERR_INVALIDPARAMS;
        *clipper = new Clipper;
        return DD_OK;
    }

    HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, LPDIRECTDRAWPALETTE* palette,
                          IUnknown* outer) override {
        if (HRESULT hr = Enter("CreatePalette"); hr != DD_OK) return hr;
        // One of the two size flags is required. Entries count only together with
        // DDPCAPS_INITIALIZE: given without it they are ignored and the palette starts out all
        // zero.
        if (!palette || outer || !(flags & (DDPCAPS_8BIT | DDPCAPS_4BIT)) ||
            ((flags & DDPCAPS_INITIALIZE) && !entries))
            return DDERR_INVALIDPARAMS;
        *palette = new Palette(flags, flags & DDPCAPS_INITIALIZE ? entries : nullptr);
        return DD_OK;
    }

    HRESULT CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface, IUnknown* outer) override;

    HRESULT GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps) override {
        if (HRESULT hr = Enter("GetCaps"); hr != DD_OK) return hr;
        // Either record may be left out, but not both, and each one given must carry the right
        // size. All tests come before the first write.
        if ((!driverCaps && !emulationCaps) || (driverCaps && !Sized(driverCaps)) ||
            (emulationCaps && !Sized(emulationCaps)))
            return DDERR_INVALIDPARAMS;
        if (driverCaps) {
            *driverCaps = driver_.driverCaps;
            // The copy above replaced the whole record, including its size, with what the driver's
            // description holds.
            driverCaps->dwSize = sizeof(DDCAPS);
            driverCaps->dwVidMemTotal = C().budget;
            driverCaps->dwVidMemFree = platform::VideoMemoryFree();
        }
        if (emulationCaps) {
            *emulationCaps = driver_.emulationCaps;
            emulationCaps->dwSize = sizeof(DDCAPS);
        }
        return DD_OK;
    }

    HRESULT GetDisplayMode(LPDDSURFACEDESC desc) override {
        if (HRESULT hr = Enter("GetDisplayMode"); hr != DD_OK) return hr;
        if (!Sized(desc)) return DDERR_INVALIDPARAMS;
        platform::DisplayMode mode = platform::DesktopMode();
        *desc = {};
        desc->dwSize = sizeof *desc;
        desc->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
        desc->dwWidth = static_cast<DWORD>(mode.width);
        desc->dwHeight = static_cast<DWORD>(mode.height);
        // Bytes per row without padding: 640 pixels at 16 bits are 640 * 2 = 1280.
        // SetSurfacePitchPadding affects surfaces and not this figure.
        desc->lPitch = mode.width * (mode.bits / 8);
        desc->ddpfPixelFormat = FormatOfDepth(mode.bits);
        return DD_OK;
    }

    HRESULT RestoreDisplayMode() override {
        if (HRESULT hr = Enter("RestoreDisplayMode"); hr != DD_OK) return hr;
        platform::SwitchDesktopMode(platform::RegistryDisplayMode());
        modeChanged_ = false;
        return DD_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        if (HRESULT hr = Enter("SetCooperativeLevel"); hr != DD_OK) return hr;
        bool fullScreen = flags & DDSCL_FULLSCREEN, exclusive = flags & DDSCL_EXCLUSIVE;
        // Two combinations pass: full-screen with exclusive and without normal, or normal with
        // neither of them.
        if (fullScreen != exclusive || (exclusive && (flags & DDSCL_NORMAL)) || (!exclusive && !(flags & DDSCL_NORMAL)))
            return DDERR_INVALIDPARAMS;
        // The window is checked only for exclusive mode; a normal level takes any window, null
        // included.
        if (exclusive && !IsWindow(window)) return DDERR_NOHWND;
        level_ = flags;
        return DD_OK;
    }

    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits) override {
        if (HRESULT hr = Enter("SetDisplayMode"); hr != DD_OK) return hr;
        if (!platform::IsModeOffered(static_cast<int>(width), static_cast<int>(height), static_cast<int>(bits)))
            return DDERR_INVALIDMODE;
        platform::SwitchDesktopMode({static_cast<int>(width), static_cast<int>(height), static_cast<int>(bits)});
        // Tells the destructor to go back to the registry's mode should the program not call
        // RestoreDisplayMode.
        modeChanged_ = true;
        return DD_OK;
    }

    HRESULT GetAvailableVidMem(LPDDSCAPS caps, LPDWORD total, LPDWORD free) override {
        if (HRESULT hr = Enter("GetAvailableVidMem"); hr != DD_OK) return hr;
        if (!caps || (!total && !free)) return DDERR_INVALIDPARAMS;
        if (total) *total = C().budget;
        if (free) *free = platform::VideoMemoryFree();
        return DD_OK;
    }

    DWORD Level() const { return level_; }
    const platform::DirectDrawDriver& Driver() const { return driver_; }
    int primaries = 0;  // primary surfaces alive

private:
    platform::DirectDrawDriver driver_;
    DWORD level_ = 0;
    bool modeChanged_ = false;
};

// A rectangle of pixels in plain memory, with its keys, palette, clipper, z-buffer and flip chain.
// Each operation that touches pixels checks Usable or the lock first, then calls BeforeAccess,
// works on the memory and calls Written; those that may change the screen end with Presented.
// Pixels are copied as raw values and not converted between formats.
class Surface final : public Counted<IDirectDrawSurface2> {
public:
    Surface(DirectDraw* owner, int width, int height, const DDPIXELFORMAT& format, DWORD caps)
        : owner_(owner), width_(width), height_(height), caps_(caps), format_(format) {
        // Keeps the DirectDraw object alive as long as the surface, which needs it for the count
        // of primaries.
        owner_->AddRef();
        if (caps_ & DDSCAPS_PRIMARYSURFACE) ++owner_->primaries;
        bytes_ = static_cast<int>(format.dwRGBBitCount / 8);
    }
    ~Surface() override {
        // Comes first so that the drawing side drops its entry while the object is still whole.
        if (watched_) platform::d3dface::Gone(this);
        for (Surface* back : chain_) {
            // The program may hold a back buffer longer than its front. Clearing the pointer keeps
            // it from dangling and lets Restore treat that buffer as a surface of its own.
            back->front_ = nullptr;
            back->Release();
        }
        if (zbuffer_) zbuffer_->Release();
        if (palette_) palette_->Release();
        if (clipper_) clipper_->Release();
        C().used -= videoBytes_;
        if (caps_ & DDSCAPS_PRIMARYSURFACE) --owner_->primaries;
        // Has to be last: it may destroy the owner, whose count of primaries was changed just
        // above.
        owner_->Release();
    }

    // Memory of our own, pitch padded as the tests ask.
    void Allocate() {
        // A row of 640 pixels at 2 bytes with 16 bytes of padding has a pitch of 1296.
        pitch_ = width_ * bytes_ + C().padding;
        store_.assign(static_cast<size_t>(pitch_) * height_, 0);
        bits_ = store_.data();
    }
    // Uses the caller's memory instead. store_ stays empty, so nothing is freed here, and the
    // memory must outlive the surface.
    void Adopt(BYTE* pixels, int pitch) {
        bits_ = pixels;
        pitch_ = pitch;
    }
    size_t Bytes() const { return static_cast<size_t>(width_ * bytes_ + C().padding) * height_; }
    void CountVideo(DWORD bytes) {
        // The amount is kept because the padding setting may change meanwhile; the destructor has
        // to give back exactly what was taken.
        videoBytes_ = bytes;
        C().used += bytes;
    }
    // Takes over the reference the back buffer was created with, so there is no AddRef here and
    // the destructor releases it. The pointer back to the front is not counted, as the two would
    // otherwise keep each other alive.
    void AddBack(Surface* back) {
        back->front_ = this;
        chain_.push_back(back);
    }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        void* face = nullptr;
        if (riid == IID_IUnknown || riid == IID_IDirectDrawSurface)
            face = static_cast<IDirectDrawSurface*>(this);
        else if (riid == IID_IDirectDrawSurface2)
            face = static_cast<IDirectDrawSurface2*>(this);
        else if (riid == IID_IDirect3DTexture2 && (caps_ & DDSCAPS_TEXTURE)) {
            // The texture interface comes as an object of its own, and only for surfaces created
            // with the texture capability.
            if (!object) return DDERR_INVALIDPARAMS;
            *object = platform::d3dface::NewTexture(this);
            return DD_OK;
        }
        return Answer(object, face);
    }

    // ---- IDirectDrawSurface ----
    HRESULT AddAttachedSurface(LPDIRECTDRAWSURFACE surface) override {
        if (HRESULT hr = Enter("AddAttachedSurface"); hr != DD_OK) return hr;
        // The cast takes it for granted that the surface was made by this library; the same holds
        // wherever an interface is turned back into a Surface, Clipper or Palette.
        auto* z = static_cast<Surface*>(surface);
        if (!z) return DDERR_INVALIDPARAMS;
        // Only a z-buffer of exactly the same size can be attached, and just one at a time.
        if (!(z->caps_ & DDSCAPS_ZBUFFER) || z->width_ != width_ || z->height_ != height_ || z == this)
            return DDERR_CANNOTATTACHSURFACE;
        if (zbuffer_) return DDERR_SURFACEALREADYATTACHED;
        z->AddRef();
        zbuffer_ = z;
        return DD_OK;
    }

    HRESULT Blt(LPRECT destRect, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags,
                LPDDBLTFX fx) override {
        if (HRESULT hr = Enter("Blt"); hr != DD_OK) return hr;
        if ((flags & (DDBLT_COLORFILL | DDBLT_DDFX)) && !Sized(fx)) return DDERR_INVALIDPARAMS;
        if ((flags & DDBLT_DDFX) && (fx->dwDDFX & DDBLTFX_NOTEARING) && C().refuseNoTearing) return DDERR_UNSUPPORTED;
        RECT dest = destRect ? *destRect : Whole();
        // Inverted rectangles are refused, while empty ones pass and lead to no pixels being
        // written.
        if (dest.left > dest.right || dest.top > dest.bottom) return DDERR_INVALIDRECT;
        if (HRESULT hr = Usable(); hr != DD_OK) return hr;
        // The destination may reach beyond the surface or the clipper's window. Only the part
        // inside is written, but scaling still follows the full rectangle.
        RECT clip = Intersect(Whole(), ClipRect());
        if (flags & DDBLT_COLORFILL) {
            // Needed although the surface is only written: a fill may cover a part of it, and
            // Written causes the whole memory to be uploaded. Pixels drawn elsewhere by Direct3D
            // would be lost without the read-back.
            BeforeAccess();
            Fill(Intersect(dest, clip), fx->dwFillColor);
            Written();
            Presented();
            return DD_OK;
        }
        auto* src = static_cast<Surface*>(source);
        if (!src) return DDERR_INVALIDPARAMS;
        if (HRESULT hr = src->Usable(); hr != DD_OK) return hr;
        RECT from;
        const DDCOLORKEY* key = nullptr;
        if (HRESULT hr = Source(*src, sourceRect, flags & DDBLT_KEYSRC, from, key); hr != DD_OK) return hr;
        // Both sides are brought up to date: the source because it is read, the destination
        // because the pixels around the copied area must survive.
        src->BeforeAccess();
        BeforeAccess();
        Copy(*src, from, dest, Intersect(dest, clip), key);
        Written();
        Presented();
        return DD_OK;
    }

    HRESULT BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags) override {
        if (HRESULT hr = Enter("BltFast"); hr != DD_OK) return hr;
        auto* src = static_cast<Surface*>(source);
        if (!src) return DDERR_INVALIDPARAMS;
        // This call has no clipping: with a clipper attached it is refused, and a rectangle that
        // sticks out is an error instead of being cut.
        if (clipper_) return DDERR_BLTFASTCANTCLIP;
        if (HRESULT hr = Usable(); hr != DD_OK) return hr;
        if (HRESULT hr = src->Usable(); hr != DD_OK) return hr;
        RECT from;
        const DDCOLORKEY* key = nullptr;
        if (HRESULT hr = Source(*src, sourceRect, flags & DDBLTFAST_SRCCOLORKEY, from, key); hr != DD_OK) return hr;
        LONG w = from.right - from.left, h = from.bottom - from.top;
        // x and y are compared unsigned first, so huge values are refused before the casts. Then
        // the room left is compared: at x = 600 in a width of 640, a copy 50 wide exceeds the
        // remaining 40.
        if (x > static_cast<DWORD>(width_) || y > static_cast<DWORD>(height_) ||
            w > width_ - static_cast<LONG>(x) || h > height_ - static_cast<LONG>(y))
            return DDERR_INVALIDRECT;
        RECT dest{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x) + w, static_cast<LONG>(y) + h};
        src->BeforeAccess();
        BeforeAccess();
        Copy(*src, from, dest, dest, key);
        Written();
        Presented();
        return DD_OK;
    }

    HRESULT Flip(LPDIRECTDRAWSURFACE, DWORD) override {
        if (HRESULT hr = Enter("Flip"); hr != DD_OK) return hr;
        if (chain_.empty()) return DDERR_NOTFLIPPABLE;
        if (HRESULT hr = Usable(); hr != DD_OK) return hr;
        // All buffers are checked before anything moves, so a lost or locked one leaves the chain
        // unchanged.
        for (Surface* back : chain_)
            if (HRESULT hr = back->Usable(); hr != DD_OK) return hr;
        // The memory moves one place down the chain: the first back is shown.
        BeforeAccess();
        // Each buffer's drawing has to be in its memory before that memory passes to another
        // surface object.
        for (Surface* back : chain_) back->BeforeAccess();
        // With a front A and backs B and C holding a, b and c, the first swap gives A b and B a,
        // the second gives B c and C a. The result is b, c, a: the old front ends up last.
        Surface* prev = this;
        for (Surface* back : chain_) {
            // Store and pointer have to move together. Swapping vectors does not move their
            // contents, so each pointer stays valid. The pitch need not move, as CreateSurface
            // makes a chain's surfaces alike.
            std::swap(prev->store_, back->store_);
            std::swap(prev->bits_, back->bits_);
            prev = back;
        }
        Written();
        // The drawing side keeps its copies by surface object and not by memory, so every member
        // of the chain has to be uploaded again.
        for (Surface* back : chain_) back->Written();
        Presented();
        return DD_OK;
    }

    HRESULT GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* surface) override {
        if (HRESULT hr = Enter("GetAttachedSurface"); hr != DD_OK) return hr;
        if (!caps || !surface) return DDERR_INVALIDPARAMS;
        *surface = nullptr;
        Surface* found = nullptr;
        // A request that names both kinds gets the back buffer when there is one. Only the first
        // back is found from the front.
        if ((caps->dwCaps & DDSCAPS_BACKBUFFER) && !chain_.empty())
            found = chain_.front();
        else if ((caps->dwCaps & DDSCAPS_ZBUFFER) && zbuffer_)
            found = zbuffer_;
        if (!found) return DDERR_NOTFOUND;
        found->AddRef();
        *surface = found;
        return DD_OK;
    }

    HRESULT GetCaps(LPDDSCAPS caps) override {
        if (HRESULT hr = Enter("GetCaps"); hr != DD_OK) return hr;
        if (!caps) return DDERR_INVALIDPARAMS;
        caps->dwCaps = caps_;
        return DD_OK;
    }

    HRESULT GetClipper(LPDIRECTDRAWCLIPPER* clipper) override {
        if (HRESULT hr = Enter("GetClipper"); hr != DD_OK) return hr;
        if (!clipper) return DDERR_INVALIDPARAMS;
        return HandOut(clipper, clipper_, DDERR_NOCLIPPERATTACHED);
    }

    HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) override {
        if (HRESULT hr = Enter("GetColorKey"); hr != DD_OK) return hr;
        if (!key) return DDERR_INVALIDPARAMS;
        // When both flags are set the source key is the one answered.
        if (flags & DDCKEY_SRCBLT) {
            if (!hasSrcKey_) return DDERR_NOCOLORKEY;
            *key = srcKey_;
        } else if (flags & DDCKEY_DESTBLT) {
            if (!hasDestKey_) return DDERR_NOCOLORKEY;
            *key = destKey_;
        } else {
            return DDERR_INVALIDPARAMS;
        }
        return DD_OK;
    }

    HRESULT GetPalette(LPDIRECTDRAWPALETTE* palette) override {
        if (HRESULT hr = Enter("GetPalette"); hr != DD_OK) return hr;
        if (!palette) return DDERR_INVALIDPARAMS;
        return HandOut(palette, palette_, DDERR_NOPALETTEATTACHED);
    }

    HRESULT GetPixelFormat(LPDDPIXELFORMAT format) override {
        if (HRESULT hr = Enter("GetPixelFormat"); hr != DD_OK) return hr;
        if (!Sized(format)) return DDERR_INVALIDPARAMS;
        *format = format_;
        return DD_OK;
    }

    HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc) override {
        if (HRESULT hr = Enter("GetSurfaceDesc"); hr != DD_OK) return hr;
        if (!Sized(desc)) return DDERR_INVALIDPARAMS;
        Describe(*desc);
        return DD_OK;
    }

    HRESULT IsLost() override {
        if (HRESULT hr = Enter("IsLost"); hr != DD_OK) return hr;
        return lost_ ? DDERR_SURFACELOST : DD_OK;
    }

    HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE) override {
        if (HRESULT hr = Enter("Lock"); hr != DD_OK) return hr;
        if (!Sized(desc)) return DDERR_INVALIDPARAMS;
        if (lost_) return DDERR_SURFACELOST;
        if (locked_) return DDERR_SURFACEBUSY;
        RECT r = rect ? *rect : Whole();
        // An empty rectangle inside the surface is allowed; anything that leaves the surface is
        // not.
        if (r.left < 0 || r.top < 0 || r.right > width_ || r.bottom > height_ || r.left > r.right || r.top > r.bottom)
            return DDERR_INVALIDRECT;
        // Read-only locks need this too, since the caller must see what Direct3D has drawn.
        BeforeAccess();
        Describe(*desc);
        // Replaces the start address Describe filled in with that of the rectangle's corner. With
        // top 10, left 4, a pitch of 1280 and 2 bytes per pixel the offset is 12,800 + 8 = 12,808.
        // Width and height still describe the whole surface.
        desc->lpSurface = bits_ + static_cast<size_t>(r.top) * pitch_ + static_cast<size_t>(r.left) * bytes_;
        locked_ = true;
        // Remembered for Unlock, which then spares the upload after a read-only lock.
        lockedForWrite_ = !(flags & DDLOCK_READONLY);
        return DD_OK;
    }

    HRESULT Restore() override {
        if (HRESULT hr = Enter("Restore"); hr != DD_OK) return hr;
        // Back buffers come back through their front, which restores the whole chain in one call.
        if (front_) return DDERR_IMPLICITLYCREATED;
        RestoreMemory();
        for (Surface* back : chain_) back->RestoreMemory();
        Written();
        for (Surface* back : chain_) back->Written();
        return DD_OK;
    }

    HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) override {
        if (HRESULT hr = Enter("SetClipper"); hr != DD_OK) return hr;
        auto* c = static_cast<Clipper*>(clipper);
        // The new one gains its reference before the old one loses its own, so setting the same
        // clipper again cannot destroy it in between.
        if (c) c->AddRef();
        if (clipper_) clipper_->Release();
        clipper_ = c;
        return DD_OK;
    }

    HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) override {
        if (HRESULT hr = Enter("SetColorKey"); hr != DD_OK) return hr;
        bool src = flags & DDCKEY_SRCBLT, dest = flags & DDCKEY_DESTBLT;
        // Exactly one of the two flags must be set; neither and both are refused alike.
        if (src == dest) return DDERR_INVALIDPARAMS;
        DDCOLORKEY k{};
        if (key) {
            k = *key;
            // Without the colour-space flag the key is a single colour, so the range is closed to
            // its low value. A null key clears the chosen key instead of setting one.
            if (!(flags & DDCKEY_COLORSPACE)) k.dwColorSpaceHighValue = k.dwColorSpaceLowValue;
        }
        (src ? hasSrcKey_ : hasDestKey_) = key != nullptr;
        (src ? srcKey_ : destKey_) = k;
        return DD_OK;
    }

    HRESULT SetPalette(LPDIRECTDRAWPALETTE palette) override {
        if (HRESULT hr = Enter("SetPalette"); hr != DD_OK) return hr;
        if (lost_) return DDERR_SURFACELOST;
        // A null palette is accepted for every format and detaches the current one.
        if (palette && !(format_.dwFlags & DDPF_PALETTEINDEXED8)) return DDERR_NOTPALETTIZED;
        auto* p = static_cast<Palette*>(palette);
        if (p) p->AddRef();
        if (palette_) palette_->Release();
        palette_ = p;
        return DD_OK;
    }

    HRESULT Unlock(LPVOID) override {
        if (HRESULT hr = Enter("Unlock"); hr != DD_OK) return hr;
        if (!locked_) return DDERR_NOTLOCKED;
        locked_ = false;
        // The caller has written through the raw pointer until now, so this is the earliest point
        // at which the new pixels can be reported.
        if (lockedForWrite_) Written();
        return DD_OK;
    }

    // ---- IDirectDrawSurface2 ----
    HRESULT GetDDInterface(LPVOID* directDraw) override {
        if (HRESULT hr = Enter("GetDDInterface"); hr != DD_OK) return hr;
        if (!directDraw) return DDERR_INVALIDPARAMS;
        owner_->AddRef();
        *directDraw = static_cast<IDirectDraw*>(owner_);
        return DD_OK;
    }
    HRESULT PageLock(DWORD) override {
        if (HRESULT hr = Enter("PageLock"); hr != DD_OK) return hr;
        // The memory is not really pinned; the calls are only counted, so that an unlock without a
        // lock can be refused.
        ++pageLocks_;
        return DD_OK;
    }
    HRESULT PageUnlock(DWORD) override {
        if (HRESULT hr = Enter("PageUnlock"); hr != DD_OK) return hr;
        if (pageLocks_ == 0) return DDERR_NOTLOCKED;
        --pageLocks_;
        return DD_OK;
    }

    // ---- for the test hooks ----
    void Lose() {
        // The pixels stay as they are for now; Restore clears them. Until then, operations that
        // check for loss answer DDERR_SURFACELOST.
        lost_ = true;
        for (Surface* back : chain_) back->lost_ = true;
    }
    int PageLocks() const { return pageLocks_; }
    void Watch() { watched_ = true; }
    DirectDraw* Owner() const { return owner_; }
    // Hands out borrowed pointers. Flip exchanges the memory and SetPalette may release the
    // palette, so users should ask again for each transfer, as the drawing side does.
    void Memory(platform::SurfaceMemory& m) const {
        m.bits = bits_;
        m.width = width_;
        m.height = height_;
        m.pitch = pitch_;
        m.format = format_;
        m.caps = caps_;
        m.keyed = hasSrcKey_;
        m.key = srcKey_;
        m.palette = palette_ ? palette_->Entries() : nullptr;
    }
    // The Direct3D stand-in keeps the memory up to date with its drawing.
    void BeforeAccess() {
        if (watched_) platform::d3dface::BeforeAccess(this);
    }
    void Written() {
        if (watched_) platform::d3dface::Written(this);
    }
    // The picture points at the surface's own pixels, so it must be used before the surface
    // changes or goes. The palette, in contrast, is copied into it.
    platform::Picture Image() {
        BeforeAccess();
        platform::Picture p;
        p.width = width_;
        p.height = height_;
        p.bits = bytes_ * 8;
        p.pitch = pitch_;
        p.pixels = bits_;
        p.masks[0] = format_.dwRBitMask;
        p.masks[1] = format_.dwGBitMask;
        p.masks[2] = format_.dwBBitMask;
        if (palette_) {
            p.hasPalette = true;
            std::copy(palette_->Entries(), palette_->Entries() + 256, p.palette);
        }
        return p;
    }

private:
    RECT Whole() const { return {0, 0, width_, height_}; }

    // The source rectangle of a copy (all of src by default), which must
    // lie inside it, and its colour key when one is asked for.
    HRESULT Source(const Surface& src, const RECT* sourceRect, bool keyed, RECT& from, const DDCOLORKEY*& key) const {
        from = sourceRect ? *sourceRect : src.Whole();
        if (from.left < 0 || from.top < 0 || from.right > src.width_ || from.bottom > src.height_ ||
            from.left > from.right || from.top > from.bottom)
            return DDERR_INVALIDRECT;
        // Only the pixel size has to match. Between two 16-bit layouts the raw values are copied
        // unchanged.
        if (src.bytes_ != bytes_) return DDERR_INVALIDPIXELFORMAT;
        key = nullptr;
        if (keyed) {
            if (!src.hasSrcKey_) return DDERR_COLORKEYNOTSET;
            // Points into the source surface, which is enough for the length of one copy.
            key = &src.srcKey_;
        }
        return DD_OK;
    }

    // Hands out an attached object with a reference, or none.
    template <class Face, class Held>
    static HRESULT HandOut(Face** out, Held* held, HRESULT none) {
        *out = held;
        // The output has been set to null by then, so a caller that ignores the error does not
        // meet a stale pointer.
        if (!held) return none;
        held->AddRef();
        return DD_OK;
    }

    // The common test before blits and flips: a lost surface has no valid contents, and a locked
    // one is in the caller's hands.
    HRESULT Usable() const {
        if (lost_) return DDERR_SURFACELOST;
        if (locked_) return DDERR_SURFACEBUSY;
        return DD_OK;
    }

    // A clipper with a window limits drawing to the window's client area,
    // in screen co-ordinates: the primary surface is the screen.
    RECT ClipRect() const {
        // Larger than any surface CreateSurface allows, so intersecting with it changes nothing.
        // It is also the answer when the window's client area cannot be obtained.
        RECT all{-kMaxSide, -kMaxSide, 2 * kMaxSide, 2 * kMaxSide}, client;
        if (clipper_ && clipper_->Window() && ClientOnScreen(clipper_->Window(), client)) return client;
        return all;
    }

    // Replaces the caller's record completely; keys and z-buffer depth are included, with their
    // flags, only when the surface has them.
    void Describe(DDSURFACEDESC& d) const {
        d = {};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_LPSURFACE |
                    DDSD_BACKBUFFERCOUNT;
        d.dwWidth = static_cast<DWORD>(width_);
        d.dwHeight = static_cast<DWORD>(height_);
        d.lPitch = pitch_;
        d.dwBackBufferCount = static_cast<DWORD>(chain_.size());
        d.lpSurface = bits_;
        if (hasSrcKey_) {
            d.dwFlags |= DDSD_CKSRCBLT;
            d.ddckCKSrcBlt = srcKey_;
        }
        if (hasDestKey_) {
            d.dwFlags |= DDSD_CKDESTBLT;
            d.ddckCKDestBlt = destKey_;
        }
        if (format_.dwFlags & DDPF_ZBUFFER) {
            d.dwFlags |= DDSD_ZBUFFERBITDEPTH;
            d.dwZBufferBitDepth = format_.dwRGBBitCount;
        }
        d.ddpfPixelFormat = format_;
        d.ddsCaps.dwCaps = caps_;
    }

    void RestoreMemory() {
        // Only a surface that was really lost is cleared, so restoring a healthy one keeps its
        // picture. Adopted memory is not touched either, as store_ is empty then.
        if (lost_ && !store_.empty()) std::fill(store_.begin(), store_.end(), 0);
        lost_ = false;
    }

    BYTE* Row(int y) const { return bits_ + static_cast<size_t>(y) * pitch_; }

    // The rectangle must already be cut to the surface; nothing is checked here beyond its being
    // empty.
    void Fill(const RECT& r, DWORD value) {
        if (Empty(r)) return;
        size_t n = static_cast<size_t>(r.right - r.left);
        LONG rows = r.bottom - r.top;
        // Whole rows of unpadded memory are one run: the clear of a frame.
        if (r.left == 0 && r.right == width_ && pitch_ == width_ * bytes_) {
            // At 640 by 480 this makes one run of 307,200 pixels in place of 480 short ones. It is
            // possible only when no padding lies between the rows, since padding would be
            // overwritten.
            n *= static_cast<size_t>(rows);
            rows = 1;
        }
        for (LONG y = r.top; y < r.top + rows; ++y) {
            BYTE* p = Row(y) + static_cast<size_t>(r.left) * bytes_;
            switch (bytes_) {
            case 1: std::memset(p, static_cast<int>(value & 0xFF), n); break;
            case 2: FillWords(p, static_cast<uint16_t>(value), n); break;
            case 4: FillWords(p, static_cast<uint32_t>(value), n); break;
            default:
                // Three-byte pixels fit no wider fill and are written one at a time.
                for (size_t i = 0; i < n; ++i) WritePixel(p + i * bytes_, bytes_, value);
            }
        }
    }

    template <class Word>
    static void FillWords(BYTE* p, Word value, size_t n) {
        // When all bytes of the value are equal a plain memset will do: 0x0000 and 0x1F1F qualify,
        // 0x001F does not.
        bool bytesAlike = true;
        for (size_t i = 1; i < sizeof(Word); ++i) bytesAlike = bytesAlike && ((value >> (8 * i)) & 0xFF) == (value & 0xFF);
        if (bytesAlike) {
            std::memset(p, static_cast<int>(value & 0xFF), n * sizeof(Word));
            return;
        }
        // The C library's wide fill is its vector fill of 32-bit patterns.
        static_assert(sizeof(wchar_t) == 4);
        if constexpr (sizeof(Word) == 2) {
            auto* q = reinterpret_cast<uint16_t*>(p);  // rows of 16-bit pixels stay aligned to them
            // An address that is not a multiple of 4 takes one pixel singly, so that the wide fill
            // starts aligned. Fill has excluded empty runs, so there is at least one pixel to
            // take.
            if (reinterpret_cast<uintptr_t>(q) & 2) {
                *q++ = value;
                --n;
            }
            // Two equal pixels side by side: 0x001F becomes 0x001F001F.
            uint32_t pair = value | static_cast<uint32_t>(value) << 16;
            std::wmemset(reinterpret_cast<wchar_t*>(q), static_cast<wchar_t>(pair), n / 2);
            // The pairs leave out the last pixel of an odd count. Seven pixels from a misaligned
            // start are one single and three pairs; from an aligned start they are three pairs and
            // this one.
            if (n & 1) q[n - 1] = value;
        } else {
            std::wmemset(reinterpret_cast<wchar_t*>(p), static_cast<wchar_t>(value), n);
        }
    }

    // Copies from the source rectangle to the destination rectangle
    // (nearest pixel when the sizes differ), writing only inside clip.
    void Copy(const Surface& src, const RECT& from, const RECT& dest, const RECT& clip, const DDCOLORKEY* key) {
        // Also keeps the divisions by the destination's width and height below from meeting zero.
        if (Empty(clip) || Empty(from) || Empty(dest)) return;
        // Wide integers, because the destination is the caller's uncut rectangle and offset times
        // size could exceed 32 bits.
        int64_t sw = from.right - from.left, sh = from.bottom - from.top;
        int64_t dw = dest.right - dest.left, dh = dest.bottom - dest.top;
        bool plain = sw == dw && sh == dh && !key;
        // Rows of one surface onto itself are read before they are written.
        std::vector<BYTE> copy;
        const Surface* from_surface = &src;
        const BYTE* srcBits = src.bits_;
        if (&src == this) {
            // The whole memory is copied, whichever part is read, so overlapping areas and scaling
            // onto itself give the same result as two separate surfaces.
            copy.assign(bits_, bits_ + static_cast<size_t>(pitch_) * height_);
            srcBits = copy.data();
        }
        auto srcRow = [&](int64_t y) { return srcBits + static_cast<size_t>(y) * from_surface->pitch_; };
        for (LONG y = clip.top; y < clip.bottom; ++y) {
            // Rounds down to a source row: when 100 rows are stretched to 200, row 51 reads 51 *
            // 100 / 200 = 25. As clip lies inside dest, the offset is from 0 to dh - 1 and the
            // result stays inside the source.
            int64_t sy = from.top + (y - dest.top) * sh / dh;
            BYTE* out = Row(y);
            const BYTE* in = srcRow(sy);
            if (plain) {
                // When clipping cuts the left edge, the source start moves right by the same
                // number of pixels.
                int64_t sx = from.left + (clip.left - dest.left);
                std::memcpy(out + static_cast<size_t>(clip.left) * bytes_, in + sx * bytes_,
                            static_cast<size_t>(clip.right - clip.left) * bytes_);
                continue;
            }
            for (LONG x = clip.left; x < clip.right; ++x) {
                int64_t sx = from.left + (x - dest.left) * sw / dw;
                DWORD v = ReadPixel(in + sx * bytes_, bytes_);
                // Both ends of the key range belong to it, and raw pixel values are compared. A
                // match leaves the destination pixel as it was.
                if (key && v >= key->dwColorSpaceLowValue && v <= key->dwColorSpaceHighValue) continue;
                WritePixel(out + static_cast<size_t>(x) * bytes_, bytes_, v);
            }
        }
    }

    void Presented() {
        // Only changes to the primary surface count as shown frames; drawing on other surfaces
        // ends here.
        if (!(caps_ & DDSCAPS_PRIMARYSURFACE)) return;
        Config& c = C();
        // Counted before the early return, so PresentCount works without a viewer, and the first
        // frame a hook sees is number 1.
        ++c.presents;
        // With nobody to show the frame to, the picture is not built, which also saves reading
        // drawn pixels back.
        if (!c.hook && !platform::devices::IsReal()) return;
        platform::Picture front = Image();
        platform::devices::Present(front);
        if (c.hook) c.hook(front, c.hookUser);
    }

    DirectDraw* owner_;
    int width_, height_, bytes_ = 1, pitch_ = 0;
    DWORD caps_;
    DDPIXELFORMAT format_;
    // Empty when the surface lies over memory of the caller's; bits_ is the pointer to use in
    // either case.
    std::vector<BYTE> store_;
    BYTE* bits_ = nullptr;
    DWORD videoBytes_ = 0;
    bool locked_ = false, lost_ = false, lockedForWrite_ = false, watched_ = false;
    int pageLocks_ = 0;
    bool hasSrcKey_ = false, hasDestKey_ = false;
    DDCOLORKEY srcKey_{}, destKey_{};
    Palette* palette_ = nullptr;
    Clipper* clipper_ = nullptr;
    Surface* zbuffer_ = nullptr;
    std::vector<Surface*> chain_;  // a flip chain's back buffers, held
    Surface* front_ = nullptr;     // a back buffer's front, not held
};

// All checks come before the first allocation, so a refused request leaves nothing behind and the
// output null. The surface returned carries one reference for the caller.
HRESULT DirectDraw::CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface, IUnknown* outer) {
    if (HRESULT hr = Enter("CreateSurface"); hr != DD_OK) return hr;
    if (!Sized(desc) || !surface || outer || !(desc->dwFlags & DDSD_CAPS)) return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    DWORD caps = desc->ddsCaps.dwCaps;
    bool primary = caps & DDSCAPS_PRIMARYSURFACE;
    bool flip = caps & DDSCAPS_FLIP;
    DWORD backs = desc->dwFlags & DDSD_BACKBUFFERCOUNT ? desc->dwBackBufferCount : 0;
    // The flip flag and a back-buffer count must come together, the complex flag is needed with
    // them, and a chain has at most three back buffers.
    if (flip != (backs > 0) || (flip && !(caps & DDSCAPS_COMPLEX)) || backs > 3) return DDERR_INVALIDCAPS;
    if ((caps & DDSCAPS_SYSTEMMEMORY) && (caps & DDSCAPS_VIDEOMEMORY)) return DDERR_INVALIDCAPS;
    if ((caps & DDSCAPS_3DDEVICE) && !(driver_.driverCaps.dwCaps & DDCAPS_3D)) return DDERR_NO3D;
    // The limit is one per DirectDraw object, and the place is free again once the old primary is
    // destroyed.
    if (primary && primaries > 0) return DDERR_PRIMARYSURFACEALREADYEXISTS;

    int width, height;
    DDPIXELFORMAT format;
    if (primary) {
        // A primary surface has the desktop's size and depth; what the description says about them
        // is not looked at.
        platform::DisplayMode mode = platform::DesktopMode();
        width = mode.width;
        height = mode.height;
        format = FormatOfDepth(mode.bits);
    } else {
        if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
        // Cut down before the cast, as 0xFFFFFFFF would turn into -1. Anything too large becomes
        // 16385, which the range check below refuses.
        width = static_cast<int>(std::min<DWORD>(desc->dwWidth, kMaxSide + 1));
        height = static_cast<int>(std::min<DWORD>(desc->dwHeight, kMaxSide + 1));
        if (caps & DDSCAPS_ZBUFFER) {
            format = {};
            format.dwSize = sizeof format;
            format.dwFlags = DDPF_ZBUFFER;
            // A z-buffer is 16 bits deep unless the description names a depth.
            format.dwRGBBitCount = desc->dwFlags & DDSD_ZBUFFERBITDEPTH ? desc->dwZBufferBitDepth : 16;
        } else if (desc->dwFlags & DDSD_PIXELFORMAT) {
            if (!Sized(&desc->ddpfPixelFormat)) return DDERR_INVALIDPARAMS;
            format = desc->ddpfPixelFormat;
        } else {
            format = FormatOfDepth(platform::DesktopMode().bits);
        }
    }
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return DDERR_INVALIDPARAMS;
    if (!UsableFormat(format)) return DDERR_INVALIDPIXELFORMAT;

    // Video memory while it lasts, unless system memory is asked for.
    size_t perSurface = static_cast<size_t>(width * static_cast<int>(format.dwRGBBitCount / 8) + C().padding) * height;
    // Front and backs together: at 640 by 480 in 16 bits one takes 614,400 bytes, and with two
    // backs the total is 1,843,200. The chain goes into video memory as a whole or not at all.
    size_t total = perSurface * (1 + backs);
    bool video = !(caps & DDSCAPS_SYSTEMMEMORY) && total <= platform::VideoMemoryFree();
    // System memory is a fallback only for surfaces that asked for neither kind; primaries and
    // explicit requests for video memory fail.
    if (!video && (primary || (caps & DDSCAPS_VIDEOMEMORY))) return DDERR_OUTOFVIDEOMEMORY;
    DWORD memory = video ? DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM : DDSCAPS_SYSTEMMEMORY;
    // The caller's memory flags are replaced by those of the place chosen, so GetCaps later tells
    // where the surface really went.
    DWORD common = (caps & ~(DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY | DDSCAPS_LOCALVIDMEM)) | memory;

    auto* front = new Surface(this, width, height, format, common | (flip ? DDSCAPS_FRONTBUFFER : 0));
    front->Allocate();
    if (video) front->CountVideo(static_cast<DWORD>(perSurface));
    for (DWORD i = 0; i < backs; ++i) {
        // The primary flag is removed, or each back buffer would count as a primary and blits to
        // it would be presented as frames.
        DWORD backCaps = (common & ~DDSCAPS_PRIMARYSURFACE) | DDSCAPS_BACKBUFFER;
        auto* back = new Surface(this, width, height, format, backCaps);
        back->Allocate();
        if (video) back->CountVideo(static_cast<DWORD>(perSurface));
        front->AddBack(back);
    }
    *surface = front;
    return DD_OK;
}

DirectDraw* AsDirectDraw(IDirectDraw* directDraw) { return static_cast<DirectDraw*>(directDraw); }

// The number comes from the counter Presented has just raised: the twelfth frame is written as
// /frame00012.bmp after the folder's name.
void DumpHook(const platform::Picture& front, void*) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame%05u.bmp", C().presents);
    platform::WriteBmp((C().dumpFolder + name).c_str(), front, "DirectDraw frame dump");
}

}  // namespace

HRESULT DirectDrawCreate(GUID* guid, LPDIRECTDRAW* directDraw, IUnknown* outer) {
    if (HRESULT hr = Enter("DirectDrawCreate"); hr != DD_OK) return hr;
    if (!directDraw || outer) return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    const auto& drivers = C().drivers;
    if (drivers.empty()) return DDERR_NODIRECTDRAWHW;
    // No GUID means the first driver in the list. With one given, the pointer stays null until a
    // driver matches, and null is an error below.
    const platform::DirectDrawDriver* driver = guid ? nullptr : &drivers.front();
    for (const auto& d : drivers)
        if (guid && d.hasGuid && d.guid == *guid) driver = &d;
    if (!driver) return DDERR_INVALIDDIRECTDRAWGUID;
    *directDraw = new DirectDraw(*driver);
    return DD_OK;
}

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context) {
    // Counted under the name without the A, which is the one FailDirectDrawCall and
    // DirectDrawCalls must be given.
    if (HRESULT hr = Enter("DirectDrawEnumerate"); hr != DD_OK) return hr;
    if (!callback) return DDERR_INVALIDPARAMS;
    std::vector<platform::DirectDrawDriver> drivers = C().drivers;  // the callback may change the list
    for (auto& d : drivers) {
        // The callback takes writable, zero-terminated text, so each string is copied. The buffers
        // live only until the callback returns.
        std::vector<char> description(d.description.begin(), d.description.end()), name(d.name.begin(), d.name.end());
        description.push_back(0);
        name.push_back(0);
        // A zero answer from the callback ends the enumeration, which still counts as a success.
        if (!callback(d.hasGuid ? &d.guid : nullptr, description.data(), name.data(), context)) break;
    }
    return DD_OK;
}

HRESULT platform::d3dface::Enter(const char* method) { return ::Enter(method); }

namespace platform {

// The driver a fresh configuration starts with. Both sets of capabilities are the same, and the
// memory figures are left at zero here because GetCaps fills them in when asked.
DirectDrawDriver DefaultDirectDrawDriver() {
    DirectDrawDriver d;
    d.description = "Primary Display Driver";
    d.name = "display";
    DDCAPS caps{};
    caps.dwSize = sizeof caps;
    caps.dwCaps = DDCAPS_3D | DDCAPS_BLT | DDCAPS_BLTCOLORFILL | DDCAPS_BLTSTRETCH | DDCAPS_COLORKEY | DDCAPS_PALETTE;
    caps.dwCaps2 = DDCAPS2_NOPAGELOCKREQUIRED;
    caps.dwCKeyCaps = DDCKEYCAPS_SRCBLT;
    caps.dwFXCaps = DDFXCAPS_BLTSTRETCHX | DDFXCAPS_BLTSTRETCHY;
    caps.dwPalCaps = DDPCAPS_8BIT | DDPCAPS_PRIMARYSURFACE;
    caps.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_FLIP | DDSCAPS_OFFSCREENPLAIN |
                          DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY | DDSCAPS_ZBUFFER;
    d.driverCaps = caps;
    d.emulationCaps = caps;
    return d;
}

void SetDirectDrawDrivers(std::vector<DirectDrawDriver> drivers) { C().drivers = std::move(drivers); }

void SetVideoMemoryBudget(DWORD bytes) { C().budget = bytes; }

// used can exceed the budget after the budget was lowered. The unsigned difference would then wrap
// to a huge number, so the answer is 0.
DWORD VideoMemoryFree() { return C().used >= C().budget ? 0 : C().budget - C().used; }

// Rounded down to a multiple of 4 after limiting: 10 becomes 8 and 5000 becomes 4096. Surfaces
// already allocated keep their pitch.
void SetSurfacePitchPadding(int bytes) { C().padding = std::clamp(bytes, 0, 4096) & ~3; }

// Used when a 16-bit format is next worked out; surfaces that exist keep the masks they were made
// with.
void SetDisplay555(bool on) { C().is555 = on; }

void SetRefuseNoTearing(bool on) { C().refuseNoTearing = on; }

// Entries add up, and those for one method are used in the order they were given.
void FailDirectDrawCall(const char* method, HRESULT code, int count, int skip) {
    C().failures.push_back({method, code, count, skip});
}

int DirectDrawCalls(const char* method) {
    // A method that has not been called has no entry and counts as 0.
    auto it = C().calls.find(method);
    return it == C().calls.end() ? 0 : it->second;
}

int DirectDrawObjectsAlive() { return DirectDrawTally::alive; }

// Given the front of a flip chain, this loses the back buffers with it.
void LoseSurface(IDirectDrawSurface* surface) {
    if (surface) static_cast<Surface*>(surface)->Lose();
}

DWORD CooperativeLevel(IDirectDraw* directDraw) { return directDraw ? AsDirectDraw(directDraw)->Level() : 0; }

int PageLocks(IDirectDrawSurface* surface) { return surface ? static_cast<Surface*>(surface)->PageLocks() : 0; }

// Makes a surface on top of pixels the caller owns and must keep until the surface is gone. It
// takes nothing from the video memory budget and leaves the pixels as they are.
HRESULT CreateSurfaceOver(IDirectDraw* directDraw, void* pixels, int width, int height, int pitch,
                          const DDPIXELFORMAT& format, DWORD caps, LPDIRECTDRAWSURFACE* surface) {
    if (HRESULT hr = Enter("CreateSurfaceOver"); hr != DD_OK) return hr;
    // The pitch must cover at least a full row, 1280 bytes for 640 pixels at 16 bits. Flip chains
    // are refused because there is memory for one surface only.
    if (!directDraw || !pixels || !surface || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
        !Sized(&format) || !UsableFormat(format) || pitch < width * static_cast<int>(format.dwRGBBitCount / 8) ||
        (caps & (DDSCAPS_FLIP | DDSCAPS_COMPLEX)))
        return DDERR_INVALIDPARAMS;
    auto* s = new Surface(AsDirectDraw(directDraw), width, height, format, caps);
    s->Adopt(static_cast<BYTE*>(pixels), pitch);
    *surface = s;
    return DD_OK;
}

Picture ImageOf(IDirectDrawSurface* surface) {
    return surface ? static_cast<Surface*>(surface)->Image() : Picture{};
}

// On a null surface out is left as it was, so callers that may have none should test the answer.
bool SurfaceMemoryOf(IDirectDrawSurface* surface, SurfaceMemory& out) {
    if (!surface) return false;
    static_cast<Surface*>(surface)->Memory(out);
    return true;
}

void WatchSurface(IDirectDrawSurface* surface) {
    if (surface) static_cast<Surface*>(surface)->Watch();
}

// Gives no reference, unlike GetDDInterface: the pointer is good while the surface lives.
IDirectDraw* OwnerOf(IDirectDrawSurface* surface) {
    return surface ? static_cast<IDirectDraw*>(static_cast<Surface*>(surface)->Owner()) : nullptr;
}

void SetPresentHook(PresentHook hook, void* user) {
    C().hook = hook;
    C().hookUser = user;
}

// Takes the place of any hook set before, and a later SetPresentHook ends the dumping.
void DumpPresentsTo(const std::string& folder) {
    C().dumpFolder = folder;
    SetPresentHook(DumpHook, nullptr);
}

unsigned PresentCount() { return C().presents; }

void ResetDirectDraw() {
    Config& c = C();
    // The other settings, counters, pending failures and the hook go back to their defaults. If
    // used went to zero as well, surfaces destroyed later would subtract from it and wrap it
    // round.
    DWORD used = c.used;
    c = Config{};
    c.used = used;  // surfaces still alive keep their memory
}

}  // namespace platform
