// Display buffers: the screen surface (PrimaryBuffer), off-screen buffers
// (MemoryBuffer, ShadowBuffer) and the display they belong to.
//
// Pixels are 8-bit palette indices or 16-bit pixels in the primary's format
// (5-6-5 or 5-5-5). Rows run top-down with no padding: the pitch is the
// width times the bytes per pixel. Rectangles are (left, top, right, bottom)
// with right and bottom exclusive; an all-zero rectangle means the whole
// buffer. Every operation clips to the buffers involved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "outside/graphics/palette.h"
#include "platform/wintypes.h"

class PrimaryBuffer;
class IDirectDraw;
class IDirectDrawSurface;
class IDirectDrawPalette;
struct PALETTEENTRY;
namespace platform {
struct Picture;
}

// The hardware mode of a 3-D device reported by Buffer::EnumAvailableDevices.
enum DEVHWMODE : int {
    DEVHW_SOFTWARE = 0,
    DEVHW_HARDWARE = 1,
};

struct BufferRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool operator==(const BufferRect&) const = default;
};

class Buffer {
public:
    static constexpr int kMaxSide = 8192;

    // ---- the display -------------------------------------------------------

    // The DirectDraw device to open; empty for the primary display driver.
    static char specifiedDev[256];
    // The window given to SetDDAccess.
    static HWND ddWnd;
    // Full-screen drawing without the Windows GDI.
    static bool noGDI;
    // The newest primary buffer still alive, or null.
    static PrimaryBuffer* lastPrimary;

    // Opens the display device named by specifiedDev (an unknown name falls
    // back to the primary driver with a warning). The flag is kept for the
    // callers' sake (true: 2-D only, false: a 3-D device will be used).
    static bool CreateDD(bool flag);
    static void DestroyDD();
    // The desktop mode; false (outputs untouched) when it cannot be read or
    // no device is open.
    static bool GetDisplayMode(int* width, int* height, int* bits);
    // Whether the display offers the mode; false while no device is open.
    // The flag has no effect.
    static bool IsResAvail(int width, int height, int bits, bool flag);
    // Calls back once per 3-D device on offer, before returning; returns the
    // number reported.
    using DeviceCallback = void (*)(const char* name, DEVHWMODE mode);
    static int EnumAvailableDevices(DeviceCallback callback);
    // Cooperative level: exclusive full screen or a normal window.
    static bool SetDDAccess(HWND window, bool exclusive);
    // True: Windows draws on the screen (GDI mode); false: the buffers do.
    static void ForceGDI(bool on);
    static bool GDIForced();
    // The system colours and system-palette use around a palettised
    // full-screen display (1 static colours, 2 no static colours).
    static void WindowsGetSysColors();
    static void WindowsSetSysColors();
    static void WindowsSetSystemPaletteUse(int use);
    // The pixel format of the last primary buffer: 3 (5-6-5) or 4 (5-5-5)
    // at 16 bits; 0 at 8 bits or without a primary.
    static int CheckFormat();

    // ---- every buffer -------------------------------------------------------

    virtual ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Bits() const { return bytes_ * 8; }
    int BytesPerPixel() const { return bytes_; }
    int Pitch() const { return width_ * bytes_; }
    // kFormatIndexed for 8-bit buffers, kFormat565 or kFormat555 for 16-bit.
    int Format() const { return format_; }

    // The pixels (null for an empty buffer). The flags are accepted for the
    // callers' sake; Finish ends the access.
    void* GetMemoryPtr(bool wait, bool write);
    void Finish();

    // Not owned. Blits across depths convert through this palette or the
    // target's: 8 onto 16 bits prefers the source's, 16 onto 8 the target's.
    Palette* GetPalette() const { return palette_; }
    void SetPalette(Palette* palette) { palette_ = palette; }

    void SetTarget(Buffer* target) { target_ = target; }
    Buffer* Target() const { return target_; }
    void SetSrcRect(int left, int top, int right, int bottom) { src_ = {left, top, right, bottom}; }
    void SetDestRect(int left, int top, int right, int bottom) { dest_ = {left, top, right, bottom}; }
    const BufferRect& SrcRect() const { return src_; }
    const BufferRect& DestRect() const { return dest_; }

    // Source pixels of the key colour leave the target unchanged; -1: no
    // key. The key is a value of this buffer's own pixels, except that an
    // 8-bit buffer going onto a 16-bit target without isIndex takes it as a
    // pixel of the target's format and compares its converted pixels.
    void SetXColor(int key, bool isIndex);
    int XColor() const { return key_; }

    // Fills the source rectangle (all of the buffer when it is all zero)
    // with a pixel of the buffer's format (an index at 8 bits).
    void Clear(uint32_t pixel);

    // Memory and shadow buffers copy the source rectangle onto the target's
    // destination rectangle (stretching when the sizes differ); the primary
    // buffer presents itself.
    virtual void Blit();

    // Converts the packed 8-bit indices at the start of a 16-bit buffer (as
    // a decoder writes them) in place to pixels through the palette. Nothing
    // for an 8-bit buffer. The flag is accepted for the callers' sake.
    void Promote8To16(bool flag);

    // Writes the buffer as a BMP file, as Shown() gives it (8-bit with its
    // colours, 16-bit with the format's bit masks); false, logged, when it
    // cannot.
    bool SaveToFile(const char* name) const;

    // The buffer as the screen shows it and a screenshot keeps it: 16-bit
    // pixels by the format's masks, 8-bit ones through the palette or,
    // while there is none, through a grey ramp (said once per buffer in a
    // WARNING when there is more than colour 0 to show).
    platform::Picture Shown() const;

    // 0: blits land in the target's pixels. 1: a blit onto the primary
    // buffer also lands in the frame on show, so it is seen at once (the
    // display gets that frame again).
    BYTE blitMode = 0;

protected:
    Buffer(int width, int height, int bits, const char* kind);
    // A 16-bit buffer takes the display's pixel format.
    static int DisplayFormat16();

    uint8_t* Pixels() { return pixels_.data(); }
    const uint8_t* Pixels() const { return pixels_.data(); }
    // Before the pixels are shown or saved: what others drew in them is
    // brought into the memory.
    virtual void BringUpToDate() const {}
    int x_ = 0, y_ = 0;  // where the source lands without a destination rectangle

private:
    void BlitOnto(uint8_t* memory, const Buffer& target);

    int width_ = 0, height_ = 0, bytes_ = 1, format_ = kFormatIndexed;
    std::vector<uint8_t> pixels_;
    Palette* palette_ = nullptr;
    Buffer* target_ = nullptr;
    BufferRect src_, dest_;
    int key_ = -1;
    bool keyIsIndex_ = false;
    bool warned_ = false;  // a blit that cannot convert says so once
    mutable bool greyWarned_ = false;
};

// A presented frame, as the screen shows it.
struct Frame {
    int width = 0, height = 0, bits = 0, format = 0;
    std::vector<uint8_t> pixels;                      // top-down rows of width * bits / 8 bytes
    PaletteEntry palette[Palette::kMaxEntries] = {};  // 8-bit frames: the colours on show
    unsigned number = 0;                              // presents since the program started
};

class PrimaryBuffer : public Buffer {
public:
    // bits 8 or 16; bad sizes give an empty buffer with a logged error. The
    // flags are accepted for the callers' sake.
    PrimaryBuffer(int width, int height, int bits, bool primaryFlag, bool flag);
    ~PrimaryBuffer() override;

    // Presents the buffer: its pixels become the frame on show.
    void Blit() override;

    // The frame on show: the one presented last by any primary buffer
    // (empty before the first present).
    static const Frame& LastFrame();
    // Called after every present (tests and frame capture); null removes it.
    using PresentHook = void (*)(const Frame& frame, void* user);
    static void SetPresentHook(PresentHook hook, void* user);

    // A DirectDraw object and a primary surface over this buffer's pixels,
    // for a 3-D engine that draws straight into the screen: 8-bit surfaces
    // carry a DirectDraw palette with the buffer's colours (as of the first
    // call and of every present), 16-bit ones the buffer's format. Made at
    // the first call and held by the buffer until it goes; callers take
    // their own references. Null for an empty buffer or when DirectDraw
    // refuses.
    IDirectDraw* DirectDraw();
    IDirectDrawSurface* Surface();

private:
    // The 3-D device draws in the surface; its drawing is read back here.
    void BringUpToDate() const override;
    bool MakeSurface();
    void SyncDirectDrawPalette(const PALETTEENTRY* shown);

    IDirectDraw* directDraw_ = nullptr;
    IDirectDrawSurface* surface_ = nullptr;
    IDirectDrawPalette* ddPalette_ = nullptr;
};

class MemoryBuffer : public Buffer {
public:
    // bits 8 or 16; bad sizes give an empty buffer with a logged error.
    MemoryBuffer(int width, int height, int bits);

    // A TGA image (types 1, 2, 3 and their run-length forms 9, 10, 11):
    // colour-mapped and grey images become 8-bit buffers that own a palette
    // made from the map; true-colour images become 16-bit buffers in the
    // display's format. Null, logged, for truncated or unsupported data.
    static MemoryBuffer* FromTGAData(const void* data, size_t size);
    static MemoryBuffer* FromTGAFile(const char* path);

    ~MemoryBuffer() override;

protected:
    MemoryBuffer(int width, int height, int bits, const char* kind);

private:
    std::unique_ptr<Palette> ownedPalette_;
};

class ShadowBuffer : public MemoryBuffer {
public:
    // An off-screen copy of part of the screen. Asked for 8 bits while the
    // primary buffer is 16 bits deep, it takes the primary's depth. The
    // third and fourth arguments are accepted for the callers' sake.
    ShadowBuffer(int width, int height, bool flag, int mode, int bits);

    // Where the buffer lands on its target without a destination rectangle.
    void SetPos(int x, int y) { x_ = x, y_ = y; }
};
