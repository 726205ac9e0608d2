// The control painters, exported by name: the window library binds the one
// a control record names by looking it up in this library's module. Each
// takes the control's window, the context to draw on and an int that is
// not used, and answers true; a window without a control object, or not
// shown, is not drawn. The five button painters draw only when the paint
// state (from the button's state and whether it is enabled) changed.
#pragma once

#include "platform/gdi.h"
#include "platform/wintypes.h"

extern "C" {
// A control's text (the window's own when text is null) in the rect; false
// when there is none. -1 colours are colour 0 (text) and 1 (back).
bool PanelgfxText(HWND window, HDC dc, RECT rect, COLORREF textColour, int backgroundMode, COLORREF backColour,
                  unsigned format, const char* text);
bool PanelgfxPolygon(HDC dc, HBRUSH brush, POINT points[], unsigned count);

bool PanelgfxOverlayText(HWND window, HDC dc, int unused);
bool PanelgfxPushButton2D(HWND window, HDC dc, int unused);
bool PanelgfxPushButton3D(HWND window, HDC dc, int unused);
bool PanelgfxCheckBox(HWND window, HDC dc, int unused);
bool PanelgfxRadioButton(HWND window, HDC dc, int unused);
bool PanelgfxPushButtonThumb(HWND window, HDC dc, int unused);
bool PanelgfxGroupBox(HWND window, HDC dc, int unused);
bool PanelgfxMessageBox(HWND window, HDC dc, int unused);
bool PanelgfxLine(HWND window, HDC dc, int unused);
bool PanelgfxListBox(HWND window, HDC dc, int unused);
bool PanelgfxComboBox(HWND window, HDC dc, int unused);
bool PanelgfxScrollBar(HWND window, HDC dc, int unused);
bool PanelgfxTrackBar(HWND window, HDC dc, int unused);
bool PanelgfxUpDown(HWND window, HDC dc, int unused);
}

// The width of a check box's or radio button's box on a screen this wide:
// 38 at 1024, halves rounded up.
int UICheckBoxWidth(int screenWidth);
// Where along a track of this length the scroll thumb's centre lies; the
// start for an empty range.
int UIScrollThumbOffset(int position, int minimum, int maximum, int track);
