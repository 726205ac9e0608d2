// The standard controls, registered as built-in classes like "STATIC":
// "BUTTON", "EDIT", "RICHEDIT", "LISTBOX", "COMBOBOX", "SCROLLBAR",
// "msctls_trackbar32", "msctls_updown32" and "tooltips_class32". Each keeps
// its model (text, rows, range, position, check state) apart from any
// painting, so that headless runs ask it through the same messages.
#pragma once

#include <memory>
#include <vector>

#include "platform/user.h"

// ---- buttons -----------------------------------------------------------------
#define BS_PUSHBUTTON 0x0000L
#define BS_CHECKBOX 0x0002L
#define BS_AUTOCHECKBOX 0x0003L
#define BS_RADIOBUTTON 0x0004L
#define BS_GROUPBOX 0x0007L
#define BS_AUTORADIOBUTTON 0x0009L
#define BS_OWNERDRAW 0x000BL
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define BST_PUSHED 4
#define BST_FOCUS 8
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_CLICK 0x00F5
#define BM_SETIMAGE 0x00F7
#define BN_CLICKED 0

// ---- edits -------------------------------------------------------------------
#define ES_LEFT 0x0000L
#define ES_MULTILINE 0x0004L
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY 0x0800L
#define EM_SETSEL 0x00B1  // wParam first, lParam end (-1: the text's end)
#define EM_REPLACESEL 0x00C2  // the selection becomes lParam's text, in the first replaced character's format
#define EM_SETMODIFY 0x00B9
#define EM_LIMITTEXT 0x00C5
#define EN_CHANGE 0x0300

// The rich edit's character and paragraph formats.
#define EM_SETBKGNDCOLOR (WM_USER + 67)
#define EM_SETCHARFORMAT (WM_USER + 68)
#define EM_SETEVENTMASK (WM_USER + 69)
// SCF_SELECTION formats the selected characters (with none selected, and
// with SCF_ALL, the control's own format, which every character has until
// formatted otherwise); bold, italic, underline and colour are drawn.
#define SCF_SELECTION 0x0001
#define SCF_ALL 0x0004
#define CFM_BOLD 0x00000001
#define CFM_ITALIC 0x00000002
#define CFM_UNDERLINE 0x00000004
#define CFM_COLOR 0x40000000
#define CFE_BOLD 0x0001
#define CFE_ITALIC 0x0002
#define CFE_UNDERLINE 0x0004
#define ENM_CHANGE 0x00000001
struct CHARFORMATA {
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    LONG yHeight;
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    char szFaceName[32];
};

// A rich edit's paragraph format: EM_SETPARAFORMAT formats every paragraph
// ("\n" separated) the selection touches. Indents are in twips; a bulleted
// paragraph (PFN_BULLET) draws a dot at its start indent and its text, every
// line of it, past the dot (or at the offset when that is wider). Only left
// alignment is drawn.
#define EM_SETPARAFORMAT (WM_USER + 71)
#define PFM_STARTINDENT 0x00000001
#define PFM_RIGHTINDENT 0x00000002
#define PFM_OFFSET 0x00000004
#define PFM_ALIGNMENT 0x00000008
#define PFM_NUMBERING 0x00000020
#define PFN_BULLET 1
#define PFA_LEFT 1
struct PARAFORMAT {
    UINT cbSize;
    DWORD dwMask;
    WORD wNumbering;
    WORD wReserved;
    LONG dxStartIndent;
    LONG dxRightIndent;
    LONG dxOffset;
    WORD wAlignment;
    SHORT cTabCount;
    LONG rgxTabs[32];
};

// ---- list boxes and combo boxes ------------------------------------------------------
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LB_ERR (-1)
#define LB_ADDSTRING 0x0180
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_GETTOPINDEX 0x018E
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_FINDSTRINGEXACT 0x01A2
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2

#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CB_ERR (-1)
#define CB_LIMITTEXT 0x0141
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_SETEXTENDEDUI 0x0155
#define CB_FINDSTRINGEXACT 0x0158
#define CBN_SELCHANGE 1

// ---- scroll bars, track bars and up-downs ----------------------------------------------
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_ENDSCROLL 8
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_GETRANGE 0x00E3
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
// Only SB_CTL (the window is the scroll bar itself) is kept.
int SetScrollPos(HWND window, int bar, int position, BOOL redraw);
int GetScrollPos(HWND window, int bar);
BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum);

#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_GETTICPOS (WM_USER + 15)
#define TBM_GETTHUMBRECT (WM_USER + 25)
#define TBM_GETCHANNELRECT (WM_USER + 26)
#define TBS_VERT 0x0002
// The track bar's geometry: a channel 8 pixels in from both ends, 4 wide
// across the middle; a thumb 10 pixels long, 2 in from the sides; the
// ticks between the ends evenly over the range (index 0 the one past the
// minimum).

#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)

// ---- dialog items --------------------------------------------------------------------
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);

namespace platform::detail {
struct WindowClass;
// The control classes, for the user layer's table of built-in classes.
void AddControlClasses(std::vector<std::shared_ptr<WindowClass>>& classes);
}  // namespace platform::detail
