// The display device: the engine's binding to one DirectDraw display (a
// window, a DirectDraw object, a front surface that is shown and a back
// surface that frames are drawn into, and for 8-bit displays a palette).
// Open, close, lock and the small queries live in display.cpp, the set-up
// paths in dispsetup.cpp, palettes and rebinding in disppal.cpp, clears,
// blits, swap and the drawing aids in dispdraw.cpp.
#pragma once

#include <cstdint>

#include "engine/status.h"
#include "platform/ddraw.h"
#include "platform/user.h"
#include "raster/raster.h"

struct EngineSystem;
struct RenderContext;
struct DisplayDevice;
struct TextureImage;
struct DeviceTexture;

// Device flags.
inline constexpr uint32_t kDisplayWindowed = 0x2;       // shares the desktop
inline constexpr uint32_t kDisplayCallerWindow = 0x4;   // close leaves the window
inline constexpr uint32_t kDisplayCallerPalette = 0x8;  // the surfaces' palette is the caller's
inline constexpr uint32_t kDisplayShared = 0x10;        // the state is a copy; close releases none of it
inline constexpr uint32_t kDisplayNo3D = 0x20;
inline constexpr uint32_t kDisplayOffscreen = 0x100;
inline constexpr uint32_t kDisplaySingleSurface = 0x200;  // front and back are one surface
inline constexpr uint32_t kDisplayNonLocalVideo = 0x800;
inline constexpr uint32_t kDisplayPageLockTextures = 0x1000;

// State flags.
inline constexpr uint32_t kDisplayStateLocked = 0x1;
inline constexpr uint32_t kDisplayStateSystemBack = 0x2;   // back surface not in video memory
inline constexpr uint32_t kDisplayStateFlipChain = 0x4;    // the front heads a flip chain
inline constexpr uint32_t kDisplayStateEmulation = 0x8;    // judge 3-D by the emulation caps
// The lock found the surface locked by another holder and borrowed its
// address: our unlock must leave that holder's lock alone.
inline constexpr uint32_t kDisplayStateBorrowedLock = 0x100;

// Open flags.
inline constexpr uint32_t kOpenWindowed = 0x1;
inline constexpr uint32_t kOpenSystemBack = 0x2;
inline constexpr uint32_t kOpenSizeField = 0xF0;
inline constexpr uint32_t kOpenSizeFromBlock = 0x10;
inline constexpr uint32_t kOpenFormatField = 0xFF000;
inline constexpr uint32_t kOpenFormat8 = 0x01000;
inline constexpr uint32_t kOpenFormat16With3D = 0x04000;
inline constexpr uint32_t kOpenFormat16 = 0x10000;
inline constexpr uint32_t kOpenCallerPalette = 0x100000;
inline constexpr uint32_t kOpenCallerSurfaces = 0x200000;
inline constexpr uint32_t kOpenNo3D = 0x400000;
inline constexpr uint32_t kOpenEmulation = 0x800000;
inline constexpr uint32_t kOpenOffscreen = 0x1000000;
inline constexpr uint32_t kOpenSingleSurface = 0x2000000;
inline constexpr uint32_t kOpenColourKey = 0x4000000;

// Pixel classes.
inline constexpr int32_t kPixelIndexed = 0;
inline constexpr int32_t kPixelTrueColour3D = 1;
inline constexpr int32_t kPixelTrueColour = 4;

// The DirectDraw state of a device, owned, or copied from another device.
struct DisplayState {
    uint32_t flags;
    IDirectDraw* directDraw;  // one reference held
    char* driverText;         // "name:::description" of an enumerated driver, owned
    IDirectDrawSurface* front;
    IDirectDrawSurface* back;   // the front itself for single-surface devices
    IDirectDrawSurface* depth;  // a z-buffer attached to a caller's front, or null
    IDirectDrawPalette* palette;
    IDirectDrawClipper* clipper;
    HWND window;
    PALETTEENTRY* paletteEntries;  // 256: the system palette merged with the caller's colours, owned
    int32_t pixelClass;
    int32_t conversionKind;  // set by the Direct3D device when it finds an RGB texture format
    int32_t bitsPerPixel;
    const int32_t* channels;         // the owning device's red triple (green and blue follow)
    const int32_t* textureChannels;  // the owning device's texture triples
};

// One channel of a true-colour pixel.
struct ChannelTriple {
    int32_t width, mask, shift;
};

struct DisplayDevice {
    // pixels (valid while locked), pitch, the red, green and blue triples,
    // width and height: the device is the fillers' target.
    RasterTarget target;
    int32_t textureTriples[9];  // the Direct3D device's RGB texture format, or 0
    EngineSystem* engine;
    uint32_t flags;
    int32_t pixelClass;
    int32_t bitsPerPixel;
    uint8_t* paletteColours;  // 256 entries of red, green, blue, unused
    // By palette index: 8-bit devices a second copy of the colours (4 bytes
    // each), true-colour devices the pixel (16 bits at 16 bits per pixel,
    // 32 otherwise). Always 256 entries, 0 beyond the palette count.
    void* pixelLookup;
    int32_t paletteCount;
    RenderContext* renderContext;
    DisplayState* state;
};

struct DisplayOpenParams {
    uint32_t flags;
    int32_t width, height;  // with kOpenSizeFromBlock
    HINSTANCE instance;     // strings 20 (title) and 30 (class) and icon 32512 of the engine's own window
    int32_t showCommand;
    HWND window;
    IDirectDraw* directDraw;
    DisplayState* sharedState;
    IDirectDrawSurface* front;  // with kOpenCallerSurfaces
    IDirectDrawSurface* back;
};

struct DisplaySurfaceBinding {
    DisplayDevice* device;
    RenderContext* renderContext;
    IDirectDrawSurface* surface;
};

// 0 and the device in *out, or the failing step's status with *out null and
// nothing left behind.
EngineStatus DisplayDeviceOpen(EngineSystem* engine, DisplayDevice** out, const DisplayOpenParams* params);
EngineStatus DisplayDeviceClose(DisplayDevice* device);
// Makes the back surface writable; its first pixel goes to *pixels and to
// the device's pixels. A locked device only gives the address. 0 or 4104.
EngineStatus DisplayDeviceLock(DisplayDevice* device, uint8_t** pixels);
// 0 when not locked; 4104 when a lost surface cannot be restored or the
// unlock fails.
EngineStatus DisplayDeviceUnlock(DisplayDevice* device);
EngineStatus DisplayDeviceBeginFrame(DisplayDevice* device);
EngineStatus DisplayDeviceGetPixelClass(const DisplayDevice* device, int32_t* pixelClass);
EngineStatus DisplayDeviceGetBitsPerPixel(const DisplayDevice* device, int32_t* bits);
EngineStatus DisplayDeviceGetSize(const DisplayDevice* device, int32_t* width, int32_t* height);
EngineStatus DisplayDeviceGetPitch(const DisplayDevice* device, int32_t* pitch);

// Installs count (1 to 256) colours of 4 bytes (red, green, blue, unused).
// 0; 1 memory; 2 a bad count or a true-colour device of neither 16 nor 24
// bits; 265 a DirectDraw palette failure.
EngineStatus DisplayDeviceSetPalette(DisplayDevice* device, const uint8_t* colours, int32_t count);
// Rebinds a shared device to another surface (it takes no reference).
// 0; 1 memory; 2 a device that is not shared or a surface of another depth;
// 279 an 8-bit surface
// without a palette; 4104 a surface that cannot be described (the old
// binding stays).
EngineStatus DisplayDeviceSetSurface(const DisplaySurfaceBinding* binding);

// Colours: bits 0-7 a palette index, 8-15 blue, 16-23 green, 24-31 red.
EngineStatus DisplayDeviceClear(DisplayDevice* device, uint32_t colour);
// The part of the rectangle inside the device; nothing when none is.
EngineStatus DisplayDeviceClearRect(DisplayDevice* device, int32_t x, int32_t y, int32_t width, int32_t height,
                                    uint32_t colour);
// Shows the back surface: flip, a blit into the window, or a copy onto the
// front. 0 or 4103.
EngineStatus DisplayDeviceSwap(DisplayDevice* device);
// Copies the whole source into the rectangle (stretching); flags bit 0 uses
// the source's colour key. 0 or 4104.
EngineStatus DisplayDeviceBlitSurface(DisplayDevice* device, int32_t x, int32_t y, int32_t width, int32_t height,
                                      IDirectDrawSurface* source, uint32_t flags);
// The same for an image, through a surface made for it on first use (an
// image not drawn by the software path is skipped). 0, 4104, or the
// status of making the surface.
EngineStatus DisplayDeviceBlitImage(DisplayDevice* device, int32_t x, int32_t y, int32_t width, int32_t height,
                                    TextureImage* image);
// Makes the image's blit surface once, in the device's pixels (indices on
// an 8-bit device, looked up through the image's palette or the device's
// otherwise), keyed on 0. 0; 1 memory; 2 an image or depth it cannot
// copy; 512 no surface; 4104 the surface never locks.
EngineStatus DisplayDeviceMakeImageSurface(DisplayDevice* device, TextureImage* image);
// Releases the image's surface and its device record.
EngineStatus DisplayDeviceFreeImageSurface(TextureImage* image);
// Gives the record's surface a palette of the device's 256 entries: 0 or 512.
EngineStatus DisplayDeviceSetImagePalette(DisplayDevice* device, DeviceTexture* texture);
// Debugging aids: 8 x 8 text (an 8-bit device stays locked afterwards) and
// a 128 x 128 chart of the 256 palette colours at the top right.
EngineStatus DisplayDeviceDrawText(DisplayDevice* device, int32_t x, int32_t y, uint32_t colour, const char* text);
EngineStatus DisplayDeviceDrawPaletteChart(DisplayDevice* device);

// The 8 x 8 glyphs of DisplayDeviceDrawText: 8 bytes per character code,
// the top row first, the leftmost pixel in the top bit.
extern const uint8_t kDisplayFont8x8[256][8];
