// panelgfx: the front end's drawing library. The display and its buffers
// (the screen, a background and an overlays buffer composed onto it, the
// shadow map and the theatre map), the user-interface sounds, and the blits
// of bitmaps and buffers into the display.
#pragma once

#include "platform/wintypes.h"

class Buffer;
class MemoryBuffer;
class Palette;
struct Font;

constexpr int kUIBufferSlots = 5;
// The slots of the buffer set.
enum UIBufferSlotIndex : int {
    kUISlotPrimary = 0,
    kUISlotBackground = 1,
    kUISlotOverlays = 2,
    kUISlotShadowMap = 3,
    kUISlotTheaterMap = 4,
};

// The target of the blits.
enum UI_BUFFER : int {
    UI_BUFFER_BACKGROUND = 0,
    UI_BUFFER_OVERLAYS = 1,
    UI_BUFFER_PRIMARY = 2,
};

// The named mutex held while the display is open, for other processes.
constexpr const char* kUILoadMutex = "vexsimLoad";

// Makes (or reuses) the buffer set with five empty slots and loads the
// bitmap font.
void PanelgfxInit();
// Releases the buffer set's storage (not the buffers) and the font.
void PanelgfxTerm();

// The bitmap font "E_FONT01.FNT"; null when it was not found.
Font* UIBitmapFont();

// A slot of the buffer set; null when empty or outside Init and Term.
Buffer* UIBufferSlot(int slot);
// The load mutex, null when none is held.
HANDLE UILoadMutex();

// ---- the display ----------------------------------------------------------------

// Opens the display over the window: scales from the 1024 x 768 design
// space, centres the window, makes the primary, background and overlays
// buffers that are missing. True when all three exist.
bool UIGraphicsInit(HWND window, int width, int height, int depth, bool primaryFlag, bool withSound);
void UIGraphicsTerm(HWND window);
bool UISoundInit(HWND window);
void UISoundTerm(HWND window);
bool UIGraphicsVerifyScreenResolution(int width, int height, int depth, bool flag);

void UIGraphicsClearPrimaryBuffer();
void UIGraphicsClearBackgroundBuffer();
void UIGraphicsClearOverlaysBuffer();
// Shows the primary buffer on the screen.
void UIGraphicsFlipPrimaryBuffer();
// Copy that buffer onto the primary buffer.
void UIGraphicsBlitBackgroundBuffer();
void UIGraphicsBlitOverlaysBuffer();
// Clears and shows the primary buffer, then lets Windows draw on the screen.
void UIGraphicsClearScreen();
void UIGraphicsForceGDI(bool on);
// While held (calls nest), what the controls draw is shown once, when the
// last hold ends, rather than after every control.
void UIGraphicsHoldScreen(bool hold);

// The caller owns the palette; null when it cannot be loaded.
Palette* UIGraphicsLoadPalette(int id);
void UIGraphicsSetPalette(Palette* palette);
void UIGraphicsFreePalette(Palette* palette);

// ---- bitmaps and maps -------------------------------------------------------------

// Copies the control's area of the overlays buffer onto the screen's.
void UIGraphicsBlitBMPHwnd(HWND window);
bool UIGraphicsBlitRESFile(HWND window, int bitmapId, RECT rect, UI_BUFFER buffer, bool flag);
// A TGA file found by name, drawn with the colour key at the rect's top
// left in its own size; false (a WARNING) when it cannot be read.
bool UIGraphicsBlitBMPFile(HWND window, const char* fileName, RECT rect, UI_BUFFER buffer, bool show);
// Draws what lies under the control into the overlays buffer: the bitmap's
// part there, else the shadow map's.
void UIGraphicsBlitHwndBackground(HWND window, int bitmapId, bool show);
bool UIGraphicsBlitBuffer(HWND window, Buffer* buffer, RECT destination, UI_BUFFER target, bool show);
bool UIGraphicsBlitBufferWithZoom(HWND window, Buffer* buffer, RECT source, RECT destination, UI_BUFFER target,
                                  bool show);

MemoryBuffer* UIGraphicsLoadShadowMap(int bitmapId);
void UIGraphicsFreeShadowMap();
int UIGraphicsShadowMapX();
int UIGraphicsShadowMapY();
MemoryBuffer* UIGraphicsLoadTheaterMap(bool reload);
void UIGraphicsFreeTheaterMap();
int UIGraphicsTheaterMapX();
int UIGraphicsTheaterMapY();

// The screen as a BMP file.
void UIGraphicsSaveToFile(const char* fileName);

// ---- immediate-mode drawing into the overlays buffer -----------------------------------
//
// Each draws in the primary buffer's palette index nearest the colour;
// without a palette (or an overlays buffer) nothing. Clip rectangles have
// exclusive right and bottom edges.

extern "C" {
// The bitmap font's text at (x, y); nothing without the font.
void PanelgfxTextQX(const char* text, int x, int y, RECT clip, COLORREF colour);
// A width of 0 draws a thin line; others a line that wide.
void PanelgfxLineQX(POINT from, POINT to, int width, RECT clip, COLORREF colour);
void PanelgfxCircleQX(POINT centre, int radius, POINT clipTopLeft, POINT clipBottomRight, COLORREF colour);
// The rectangle's outline (right and bottom exclusive).
void PanelgfxRectangleQX(RECT rect, COLORREF colour);
// The outline crossed by its diagonals, each drawn from its corners toward
// the centre for the value's share (0 to 1) of its length.
void PanelgfxXRectangleQX(RECT rect, COLORREF colour, float value);
}
