// The GDI the program uses: device contexts, device-independent bitmaps
// with their own pixel memory, palettes, stock objects and text colours.
// Headless: nothing is drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wintypes.h"

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r | (static_cast<WORD>(g) << 8) | (static_cast<DWORD>(b) << 16));
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>(c >> 8); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>(c >> 16); }
#define CLR_INVALID 0xFFFFFFFFu

// A null window gives the screen's context.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

#define TRANSPARENT 1
#define OPAQUE 2
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
HGDIOBJ GetStockObject(int object);
// Stock objects are never deleted (TRUE, nothing happens).
BOOL DeleteObject(HGDIOBJ object);

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // positive: bottom-up rows
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

#define BI_RGB 0
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

// Bit counts 1, 4, 8, 16, 24 and 32, uncompressed (BI_BITFIELDS for 16 and
// 32); at most 16384 pixels a side. Rows are padded to 4 bytes; the pixel
// memory (zeroed) belongs to the bitmap and goes with DeleteObject. Colour
// tables of up to 2^bits entries (biClrUsed, 0 = all) are copied.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

struct LOGPALETTE {
    WORD palVersion;  // 0x300
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

// The screen's palette: the 20 static colours in entries 0-9 and 246-255,
// black between. Returns the entries copied.
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries);

HPALETTE CreatePalette(const LOGPALETTE* palette);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);

#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define SIZEPALETTE 104
#define RC_PALETTE 0x0100
// The screen's: the desktop mode, one plane; palette items at 8 bits only.
int GetDeviceCaps(HDC dc, int index);

// A DIB section fills a BITMAP or a DIBSECTION; a palette its entry count
// (a WORD); a pen a LOGPEN, a brush a LOGBRUSH, a font a LOGFONTA. Returns the bytes written, 0 on failure.
int GetObjectA(HGDIOBJ object, int size, LPVOID out);

// ---- pens, brushes and fonts -------------------------------------------------

#define PS_SOLID 0
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);

#define LF_FACESIZE 32
#define FW_NORMAL 400
#define FW_BOLD 700
#define OUT_TT_PRECIS 4
#define CLIP_STROKE_PRECIS 2
#define DEFAULT_QUALITY 0
#define FF_SWISS 0x20
#define FF_MODERN 0x30
struct LOGFONTA {
    LONG lfHeight;  // negative: the character height in pixels
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
HFONT CreateFontIndirectA(const LOGFONTA* font);

// The object selected into the context before (null for a bad handle).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

// A pen fills a LOGPEN-like colour and width, a brush its colour, a font its
// LOGFONTA through GetObjectA.
struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
};
struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
};

namespace platform {

// The colour table a DIB section was made with (empty for other objects).
std::vector<RGBQUAD> DibColors(HBITMAP bitmap);

}  // namespace platform

// ---- drawing -------------------------------------------------------------------
//
// What a window's context draws lands on the screen surface, when one is
// set: 8-bit pixels, the colours matched to the nearest of its palette,
// clipped to the window's client area. Other contexts draw nothing.

namespace platform {

struct ScreenSurface {
    uint8_t* pixels = nullptr;  // top-down rows of palette indices
    int width = 0, height = 0, pitch = 0;
    const PALETTEENTRY* colours = nullptr;  // 256 entries; null matches greys
    HWND origin = nullptr;                  // the window whose client (0, 0) is pixel (0, 0)
    // Called when a window's context that drew is released.
    void (*drawn)(void* user) = nullptr;
    void* user = nullptr;
};
// Not copied: the surface must outlive its use; null stops the drawing.
void SetScreenSurface(const ScreenSurface* surface);

// The glyphs of a font: a cell of width x height; a font of height h draws
// them scaled by h / height (at least 1). Without an advance each glyph is as
// wide as its pixels and one column more; a logical font of weight 700 or
// more draws glyphs lighter than that a column wider still.
struct GlyphSet {
    int width = 0, height = 0;
    bool (*covers)(const void* font, unsigned char code) = nullptr;
    bool (*pixel)(const void* font, unsigned char code, int x, int y) = nullptr;
    const void* font = nullptr;
    int (*advance)(const void* font, unsigned char code) = nullptr;  // null: from the pixels
    const char* face = nullptr;  // a face's own glyphs (AddFontFace)
    int weight = FW_NORMAL;
};
// The glyphs of fonts whose face has none of its own.
void SetGlyphSet(const GlyphSet* glyphs);
// A face's own glyphs: a logical font of that face (letter case aside) draws
// with the set of the nearest height. Not copied; RemoveFontFace before the
// set goes.
void AddFontFace(const GlyphSet* glyphs);
void RemoveFontFace(const GlyphSet* glyphs);

}  // namespace platform

COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);

int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// Outline in the pen, inside in the brush; right and bottom exclusive.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
BOOL Polygon(HDC dc, const POINT* points, int count);

#define DT_TOP 0x0
#define DT_LEFT 0x0
#define DT_CENTER 0x1
#define DT_RIGHT 0x2
#define DT_VCENTER 0x4
#define DT_BOTTOM 0x8
#define DT_WORDBREAK 0x10
#define DT_SINGLELINE 0x20
#define DT_NOCLIP 0x100
#define DT_CALCRECT 0x400
struct DRAWTEXTPARAMS {
    UINT cbSize;
    int iTabLength;
    int iLeftMargin;
    int iRightMargin;
    UINT uiLengthDrawn;
};
// DT_VCENTER and DT_BOTTOM only with DT_SINGLELINE; count -1: up to the
// terminator. The height of the text drawn, 0 on failure.
int DrawTextExA(HDC dc, LPSTR text, int count, LPRECT rect, UINT format, DRAWTEXTPARAMS* params);
int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);

struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
};
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);

// An 8-bit BI_RGB bitmap's pixels onto the context, each colour of its
// table matched to the screen's nearest: the whole bitmap only (start scan
// 0, every line), DIB_RGB_COLORS. The lines given, 0 on failure.
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size);
