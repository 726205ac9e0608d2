// DirectDraw 5: the interfaces, records, flags and result codes the engine
// and the graphics library use, over memory surfaces. Flag values are the
// documented ones; result codes are distinct values of the DirectDraw
// facility. Records carry dwSize, which every call checks against our
// sizeof. Headless: the "screen" is the primary surface's memory, video
// memory is a counted budget, and a hook sees every presented frame.
#pragma once

#include <string>
#include <vector>

#include "platform/bmp.h"
#include "platform/com.h"
#include "platform/gdi.h"
#include "platform/wintypes.h"

class IDirectDraw;
class IDirectDraw2;
class IDirectDrawSurface;
class IDirectDrawSurface2;
class IDirectDrawPalette;
class IDirectDrawClipper;
using LPDIRECTDRAW = IDirectDraw*;
using LPDIRECTDRAW2 = IDirectDraw2*;
using LPDIRECTDRAWSURFACE = IDirectDrawSurface*;
using LPDIRECTDRAWSURFACE2 = IDirectDrawSurface2*;
using LPDIRECTDRAWPALETTE = IDirectDrawPalette*;
using LPDIRECTDRAWCLIPPER = IDirectDrawClipper*;

extern const GUID IID_IDirectDraw;
extern const GUID IID_IDirectDraw2;
extern const GUID IID_IDirectDrawSurface;
extern const GUID IID_IDirectDrawSurface2;
extern const GUID IID_IDirectDrawPalette;
extern const GUID IID_IDirectDrawClipper;

// ---- result codes ------------------------------------------------------------------

#define MAKE_DDHRESULT(code) static_cast<HRESULT>(0x88760000u | (code))
#define DD_OK S_OK
#define DDERR_UNSUPPORTED E_NOTIMPL
#define DDERR_GENERIC E_FAIL
#define DDERR_OUTOFMEMORY E_OUTOFMEMORY
#define DDERR_INVALIDPARAMS E_INVALIDARG
#define DDERR_ALREADYINITIALIZED MAKE_DDHRESULT(0x100)
#define DDERR_CANNOTATTACHSURFACE MAKE_DDHRESULT(0x101)
#define DDERR_CANNOTDETACHSURFACE MAKE_DDHRESULT(0x102)
#define DDERR_CURRENTLYNOTAVAIL MAKE_DDHRESULT(0x103)
#define DDERR_EXCEPTION MAKE_DDHRESULT(0x104)
#define DDERR_HEIGHTALIGN MAKE_DDHRESULT(0x105)
#define DDERR_INCOMPATIBLEPRIMARY MAKE_DDHRESULT(0x106)
#define DDERR_INVALIDCAPS MAKE_DDHRESULT(0x107)
#define DDERR_INVALIDCLIPLIST MAKE_DDHRESULT(0x108)
#define DDERR_INVALIDMODE MAKE_DDHRESULT(0x109)
#define DDERR_INVALIDOBJECT MAKE_DDHRESULT(0x10A)
#define DDERR_INVALIDPIXELFORMAT MAKE_DDHRESULT(0x10B)
#define DDERR_INVALIDRECT MAKE_DDHRESULT(0x10C)
#define DDERR_LOCKEDSURFACES MAKE_DDHRESULT(0x10D)
#define DDERR_NO3D MAKE_DDHRESULT(0x10E)
#define DDERR_NOALPHAHW MAKE_DDHRESULT(0x10F)
#define DDERR_NOCLIPLIST MAKE_DDHRESULT(0x110)
#define DDERR_NOCOLORCONVHW MAKE_DDHRESULT(0x111)
#define DDERR_NOCOOPERATIVELEVELSET MAKE_DDHRESULT(0x112)
#define DDERR_NOCOLORKEY MAKE_DDHRESULT(0x113)
#define DDERR_NOCOLORKEYHW MAKE_DDHRESULT(0x114)
#define DDERR_NOEXCLUSIVEMODE MAKE_DDHRESULT(0x115)
#define DDERR_NOFLIPHW MAKE_DDHRESULT(0x116)
#define DDERR_NOGDI MAKE_DDHRESULT(0x117)
#define DDERR_NOMIRRORHW MAKE_DDHRESULT(0x118)
#define DDERR_NOTFOUND MAKE_DDHRESULT(0x119)
#define DDERR_NOOVERLAYHW MAKE_DDHRESULT(0x11A)
#define DDERR_NORASTEROPHW MAKE_DDHRESULT(0x11B)
#define DDERR_NOROTATIONHW MAKE_DDHRESULT(0x11C)
#define DDERR_NOSTRETCHHW MAKE_DDHRESULT(0x11D)
#define DDERR_NOT4BITCOLOR MAKE_DDHRESULT(0x11E)
#define DDERR_NOT4BITCOLORINDEX MAKE_DDHRESULT(0x11F)
#define DDERR_NOT8BITCOLOR MAKE_DDHRESULT(0x120)
#define DDERR_NOTEXTUREHW MAKE_DDHRESULT(0x121)
#define DDERR_NOVSYNCHW MAKE_DDHRESULT(0x122)
#define DDERR_NOZBUFFERHW MAKE_DDHRESULT(0x123)
#define DDERR_NOZOVERLAYHW MAKE_DDHRESULT(0x124)
#define DDERR_OUTOFCAPS MAKE_DDHRESULT(0x125)
#define DDERR_OUTOFVIDEOMEMORY MAKE_DDHRESULT(0x126)
#define DDERR_OVERLAYCANTCLIP MAKE_DDHRESULT(0x127)
#define DDERR_OVERLAYCOLORKEYONLYONEACTIVE MAKE_DDHRESULT(0x128)
#define DDERR_PALETTEBUSY MAKE_DDHRESULT(0x129)
#define DDERR_COLORKEYNOTSET MAKE_DDHRESULT(0x12A)
#define DDERR_SURFACEALREADYATTACHED MAKE_DDHRESULT(0x12B)
#define DDERR_SURFACEALREADYDEPENDENT MAKE_DDHRESULT(0x12C)
#define DDERR_SURFACEBUSY MAKE_DDHRESULT(0x12D)
#define DDERR_SURFACEISOBSCURED MAKE_DDHRESULT(0x12E)
#define DDERR_SURFACELOST MAKE_DDHRESULT(0x12F)
#define DDERR_SURFACENOTATTACHED MAKE_DDHRESULT(0x130)
#define DDERR_TOOBIGHEIGHT MAKE_DDHRESULT(0x131)
#define DDERR_TOOBIGSIZE MAKE_DDHRESULT(0x132)
#define DDERR_TOOBIGWIDTH MAKE_DDHRESULT(0x133)
#define DDERR_UNSUPPORTEDFORMAT MAKE_DDHRESULT(0x134)
#define DDERR_UNSUPPORTEDMASK MAKE_DDHRESULT(0x135)
#define DDERR_VERTICALBLANKINPROGRESS MAKE_DDHRESULT(0x136)
#define DDERR_WASSTILLDRAWING MAKE_DDHRESULT(0x137)
#define DDERR_XALIGN MAKE_DDHRESULT(0x138)
#define DDERR_INVALIDDIRECTDRAWGUID MAKE_DDHRESULT(0x139)
#define DDERR_DIRECTDRAWALREADYCREATED MAKE_DDHRESULT(0x13A)
#define DDERR_NODIRECTDRAWHW MAKE_DDHRESULT(0x13B)
#define DDERR_PRIMARYSURFACEALREADYEXISTS MAKE_DDHRESULT(0x13C)
#define DDERR_NOEMULATION MAKE_DDHRESULT(0x13D)
#define DDERR_REGIONTOOSMALL MAKE_DDHRESULT(0x13E)
#define DDERR_CLIPPERISUSINGHWND MAKE_DDHRESULT(0x13F)
#define DDERR_NOCLIPPERATTACHED MAKE_DDHRESULT(0x140)
#define DDERR_NOHWND MAKE_DDHRESULT(0x141)
#define DDERR_HWNDSUBCLASSED MAKE_DDHRESULT(0x142)
#define DDERR_HWNDALREADYSET MAKE_DDHRESULT(0x143)
#define DDERR_NOPALETTEATTACHED MAKE_DDHRESULT(0x144)
#define DDERR_NOPALETTEHW MAKE_DDHRESULT(0x145)
#define DDERR_BLTFASTCANTCLIP MAKE_DDHRESULT(0x146)
#define DDERR_NOBLTHW MAKE_DDHRESULT(0x147)
#define DDERR_NODDROPSHW MAKE_DDHRESULT(0x148)
#define DDERR_OVERLAYNOTVISIBLE MAKE_DDHRESULT(0x149)
#define DDERR_NOOVERLAYDEST MAKE_DDHRESULT(0x14A)
#define DDERR_INVALIDPOSITION MAKE_DDHRESULT(0x14B)
#define DDERR_NOTAOVERLAYSURFACE MAKE_DDHRESULT(0x14C)
#define DDERR_EXCLUSIVEMODEALREADYSET MAKE_DDHRESULT(0x14D)
#define DDERR_NOTFLIPPABLE MAKE_DDHRESULT(0x14E)
#define DDERR_CANTDUPLICATE MAKE_DDHRESULT(0x14F)
#define DDERR_NOTLOCKED MAKE_DDHRESULT(0x150)
#define DDERR_CANTCREATEDC MAKE_DDHRESULT(0x151)
#define DDERR_NODC MAKE_DDHRESULT(0x152)
#define DDERR_WRONGMODE MAKE_DDHRESULT(0x153)
#define DDERR_IMPLICITLYCREATED MAKE_DDHRESULT(0x154)
#define DDERR_NOTPALETTIZED MAKE_DDHRESULT(0x155)
#define DDERR_NODIRECTDRAWSUPPORT MAKE_DDHRESULT(0x156)
#define DDERR_OVERLAPPINGRECTS MAKE_DDHRESULT(0x157)
#define DDERR_CANTLOCKSURFACE MAKE_DDHRESULT(0x158)

// ---- records ---------------------------------------------------------------------------

struct DDSCAPS {
    DWORD dwCaps;
};
using LPDDSCAPS = DDSCAPS*;

#define DDSCAPS_ALPHA 0x00000002
#define DDSCAPS_BACKBUFFER 0x00000004
#define DDSCAPS_COMPLEX 0x00000008
#define DDSCAPS_FLIP 0x00000010
#define DDSCAPS_FRONTBUFFER 0x00000020
#define DDSCAPS_OFFSCREENPLAIN 0x00000040
#define DDSCAPS_PALETTE 0x00000100
#define DDSCAPS_PRIMARYSURFACE 0x00000200
#define DDSCAPS_SYSTEMMEMORY 0x00000800
#define DDSCAPS_TEXTURE 0x00001000
#define DDSCAPS_3DDEVICE 0x00002000
#define DDSCAPS_VIDEOMEMORY 0x00004000
#define DDSCAPS_ZBUFFER 0x00020000
#define DDSCAPS_OWNDC 0x00040000
#define DDSCAPS_MIPMAP 0x00400000
#define DDSCAPS_ALLOCONLOAD 0x04000000
#define DDSCAPS_LOCALVIDMEM 0x10000000
#define DDSCAPS_NONLOCALVIDMEM 0x20000000

struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};
using LPDDCOLORKEY = DDCOLORKEY*;

#define DDCKEY_COLORSPACE 0x00000001
#define DDCKEY_DESTBLT 0x00000002
#define DDCKEY_SRCBLT 0x00000008

struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;  // also the depth of a z-buffer
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};
using LPDDPIXELFORMAT = DDPIXELFORMAT*;

#define DDPF_ALPHAPIXELS 0x00000001
#define DDPF_PALETTEINDEXED8 0x00000020
#define DDPF_RGB 0x00000040
#define DDPF_ZBUFFER 0x00000400

struct DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;
    DWORD dwBackBufferCount;
    DWORD dwZBufferBitDepth;
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    LPVOID lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};
using LPDDSURFACEDESC = DDSURFACEDESC*;

#define DDSD_CAPS 0x00000001
#define DDSD_HEIGHT 0x00000002
#define DDSD_WIDTH 0x00000004
#define DDSD_PITCH 0x00000008
#define DDSD_BACKBUFFERCOUNT 0x00000020
#define DDSD_ZBUFFERBITDEPTH 0x00000040
#define DDSD_LPSURFACE 0x00000800
#define DDSD_PIXELFORMAT 0x00001000
#define DDSD_CKDESTBLT 0x00004000
#define DDSD_CKSRCBLT 0x00010000
#define DDSD_ALL 0x0007FFEE

struct DDCAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCKeyCaps;
    DWORD dwFXCaps;
    DWORD dwPalCaps;
    DWORD dwVidMemTotal;
    DWORD dwVidMemFree;
    DDSCAPS ddsCaps;
};
using LPDDCAPS = DDCAPS*;

#define DDCAPS_3D 0x00000001
#define DDCAPS_BLT 0x00000040
#define DDCAPS_BLTCOLORFILL 0x04000000
#define DDCAPS_BLTSTRETCH 0x00000200
#define DDCAPS_COLORKEY 0x00400000
#define DDCAPS_PALETTE 0x00008000
#define DDCAPS2_NONLOCALVIDMEM 0x00000200
#define DDCAPS2_NOPAGELOCKREQUIRED 0x00000800
#define DDCKEYCAPS_SRCBLT 0x00000200
#define DDFXCAPS_BLTSTRETCHX 0x00200000
#define DDFXCAPS_BLTSTRETCHY 0x02000000

#define DDPCAPS_4BIT 0x00000001
#define DDPCAPS_8BITENTRIES 0x00000002
#define DDPCAPS_8BIT 0x00000004
#define DDPCAPS_INITIALIZE 0x00000008
#define DDPCAPS_PRIMARYSURFACE 0x00000010
#define DDPCAPS_ALLOW256 0x00000040

#define D3DPAL_FREE 0x00
#define D3DPAL_READONLY 0x40
#define D3DPAL_RESERVED 0x80

struct DDBLTFX {
    DWORD dwSize;
    DWORD dwDDFX;
    DWORD dwROP;
    DWORD dwFillColor;
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
};
using LPDDBLTFX = DDBLTFX*;

#define DDBLT_COLORFILL 0x00000400
#define DDBLT_DDFX 0x00000800
#define DDBLT_KEYSRC 0x00008000
#define DDBLT_WAIT 0x01000000
#define DDBLTFX_NOTEARING 0x00000008
#define DDBLTFAST_NOCOLORKEY 0x00000000
#define DDBLTFAST_SRCCOLORKEY 0x00000001
#define DDBLTFAST_WAIT 0x00000010

#define DDFLIP_WAIT 0x00000001

#define DDLOCK_SURFACEMEMORYPTR 0x00000000
#define DDLOCK_WAIT 0x00000001
#define DDLOCK_READONLY 0x00000010
#define DDLOCK_WRITEONLY 0x00000020

#define DDSCL_FULLSCREEN 0x00000001
#define DDSCL_ALLOWREBOOT 0x00000002
#define DDSCL_NOWINDOWCHANGES 0x00000004
#define DDSCL_NORMAL 0x00000008
#define DDSCL_EXCLUSIVE 0x00000010

// ---- interfaces --------------------------------------------------------------------------

class IDirectDrawPalette : public IUnknown {
public:
    virtual HRESULT GetCaps(LPDWORD caps) = 0;
    virtual HRESULT GetEntries(DWORD flags, DWORD start, DWORD count, PALETTEENTRY* entries) = 0;
    virtual HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, const PALETTEENTRY* entries) = 0;

protected:
    ~IDirectDrawPalette() = default;
};

class IDirectDrawClipper : public IUnknown {
public:
    virtual HRESULT GetHWnd(HWND* window) = 0;
    virtual HRESULT SetHWnd(DWORD flags, HWND window) = 0;

protected:
    ~IDirectDrawClipper() = default;
};

class IDirectDrawSurface : public IUnknown {
public:
    virtual HRESULT AddAttachedSurface(LPDIRECTDRAWSURFACE surface) = 0;
    virtual HRESULT Blt(LPRECT destRect, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags,
                        LPDDBLTFX fx) = 0;
    virtual HRESULT BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags) = 0;
    virtual HRESULT Flip(LPDIRECTDRAWSURFACE target, DWORD flags) = 0;
    virtual HRESULT GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* surface) = 0;
    virtual HRESULT GetCaps(LPDDSCAPS caps) = 0;
    virtual HRESULT GetClipper(LPDIRECTDRAWCLIPPER* clipper) = 0;
    virtual HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
    virtual HRESULT GetPalette(LPDIRECTDRAWPALETTE* palette) = 0;
    virtual HRESULT GetPixelFormat(LPDDPIXELFORMAT format) = 0;
    virtual HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc) = 0;
    virtual HRESULT IsLost() = 0;
    virtual HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT Restore() = 0;
    virtual HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) = 0;
    virtual HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
    virtual HRESULT SetPalette(LPDIRECTDRAWPALETTE palette) = 0;
    virtual HRESULT Unlock(LPVOID pixels) = 0;

protected:
    ~IDirectDrawSurface() = default;
};

class IDirectDrawSurface2 : public IDirectDrawSurface {
public:
    // The DirectDraw object that made the surface, with a reference.
    virtual HRESULT GetDDInterface(LPVOID* directDraw) = 0;
    virtual HRESULT PageLock(DWORD flags) = 0;
    virtual HRESULT PageUnlock(DWORD flags) = 0;

protected:
    ~IDirectDrawSurface2() = default;
};

class IDirectDraw : public IUnknown {
public:
    virtual HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) = 0;
    virtual HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, LPDIRECTDRAWPALETTE* palette,
                                  IUnknown* outer) = 0;
    virtual HRESULT CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface, IUnknown* outer) = 0;
    virtual HRESULT GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps) = 0;
    virtual HRESULT GetDisplayMode(LPDDSURFACEDESC desc) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits) = 0;

protected:
    ~IDirectDraw() = default;
};

class IDirectDraw2 : public IDirectDraw {
public:
    virtual HRESULT GetAvailableVidMem(LPDDSCAPS caps, LPDWORD total, LPDWORD free) = 0;

protected:
    ~IDirectDraw2() = default;
};

// A null GUID is the primary display driver.
HRESULT DirectDrawCreate(GUID* guid, LPDIRECTDRAW* directDraw, IUnknown* outer);

// Calls back (GUID or null for the primary driver, description, name,
// context) for each driver, primary first, until the callback returns 0.
using LPDDENUMCALLBACKA = BOOL (*)(GUID* guid, LPSTR description, LPSTR name, LPVOID context);
HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context);
#define DirectDrawEnumerate DirectDrawEnumerateA

namespace platform {

// ---- what tests (and a headless run) configure ------------------------------------------------

struct DirectDrawDriver {
    bool hasGuid = false;  // the primary driver has none
    GUID guid{};
    std::string description;
    std::string name;
    DDCAPS driverCaps{};
    DDCAPS emulationCaps{};
};
// The primary driver: 3-D, blits with stretch and colour keys, 8-bit
// primary palettes, no page locks needed.
DirectDrawDriver DefaultDirectDrawDriver();
// The drivers on offer, in enumeration order (the first is the primary).
void SetDirectDrawDrivers(std::vector<DirectDrawDriver> drivers);

// Video memory, in bytes (16 MiB by default). Surfaces that do not fit go
// to system memory unless they ask for video memory.
void SetVideoMemoryBudget(DWORD bytes);
DWORD VideoMemoryFree();
// Surfaces made afterwards get rows this many bytes longer than their
// pixels (0 by default), to find code that assumes pitch = width.
void SetSurfacePitchPadding(int bytes);
// The 16-bit format of the display and of 16-bit surfaces that name none:
// false 5-6-5 (the default), true 5-5-5.
void SetDisplay555(bool on);
// Blt refuses the no-tearing effect (DDERR_UNSUPPORTED).
void SetRefuseNoTearing(bool on);

// The next count calls of a method (its name without the interface, e.g.
// "Lock", "CreateSurface", "DirectDrawCreate") after skip successful ones
// fail with code, on any object.
void FailDirectDrawCall(const char* method, HRESULT code, int count = 1, int skip = 0);
// Calls of a method since the last reset, failed ones included.
int DirectDrawCalls(const char* method);
// DirectDraw objects, surfaces, palettes and clippers alive.
int DirectDrawObjectsAlive();

// The surface's memory is lost (as at a mode change): calls answer
// DDERR_SURFACELOST until Restore.
void LoseSurface(IDirectDrawSurface* surface);
// The cooperative level last set on a DirectDraw object.
DWORD CooperativeLevel(IDirectDraw* directDraw);
// Page locks held on a surface.
int PageLocks(IDirectDrawSurface* surface);

// A surface over memory that its caller owns and keeps alive longer than
// the surface: what a library that has its own pixels hands to DirectDraw
// users. format is 8-bit indexed or 16/24/32-bit RGB; caps as for
// CreateSurface (DDSCAPS_PRIMARYSURFACE makes its blits presents).
HRESULT CreateSurfaceOver(IDirectDraw* directDraw, void* pixels, int width, int height, int pitch,
                          const DDPIXELFORMAT& format, DWORD caps, LPDIRECTDRAWSURFACE* surface);

// A surface's pixels as they are now (with the attached palette of an
// 8-bit surface), for looking at and for BMP files.
Picture ImageOf(IDirectDrawSurface* surface);

// Called after every Flip of a primary chain and every blit onto a primary
// surface, with the primary's pixels; null removes it.
using PresentHook = void (*)(const Picture& front, void* user);
void SetPresentHook(PresentHook hook, void* user);
// A hook that writes every presented front as "<folder>/frame<NNNNN>.bmp".
void DumpPresentsTo(const std::string& folder);
// Presents so far.
unsigned PresentCount();

// ---- what the Direct3D stand-in sees of surfaces ------------------------------------------

// A surface's memory and format, its source colour key and its palette's
// entries (null without one). False for a null surface.
struct SurfaceMemory {
    BYTE* bits = nullptr;
    int width = 0, height = 0, pitch = 0;
    DDPIXELFORMAT format{};
    DWORD caps = 0;
    bool keyed = false;
    DDCOLORKEY key{};
    const PALETTEENTRY* palette = nullptr;
};
bool SurfaceMemoryOf(IDirectDrawSurface* surface, SurfaceMemory& out);
// A watched surface tells the Direct3D stand-in before anything reads or
// writes its memory through DirectDraw (lock, blit, flip, picture), after
// anything may have written it, and when it goes.
void WatchSurface(IDirectDrawSurface* surface);
// The DirectDraw object that made a surface (no reference).
IDirectDraw* OwnerOf(IDirectDrawSurface* surface);

// Back to the defaults: drivers, budget, padding, failures, counts, hook.
// Objects still alive stay alive.
void ResetDirectDraw();

}  // namespace platform
