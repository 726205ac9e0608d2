// The common controls the options window uses ("SysTabControl32",
// "SysListView32"), modeless dialogs made from templates written in code,
// and the default look of the controls inside such dialogs: flat, in the
// front end's colours (green text on black, grey when disabled).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/user.h"

#ifndef WS_GROUP
#define WS_GROUP 0x00020000L
#endif
#ifndef WS_TABSTOP
#define WS_TABSTOP 0x00010000L
#endif
#ifndef WM_NOTIFY
#define WM_NOTIFY 0x004E
#endif
#ifndef WM_INITDIALOG
#define WM_INITDIALOG 0x0110
#endif
#ifndef WM_CTLCOLORBTN
#define WM_CTLCOLORBTN 0x0135
#endif
#ifndef WM_CTLCOLORDLG
#define WM_CTLCOLORDLG 0x0136
#endif

#ifndef BS_DEFPUSHBUTTON
#define BS_DEFPUSHBUTTON 0x0001L
#endif
#ifndef BS_CENTER
#define BS_CENTER 0x0300L
#endif
#ifndef BS_VCENTER
#define BS_VCENTER 0x0C00L
#endif
#ifndef SS_NOPREFIX
#define SS_NOPREFIX 0x0080L
#endif
#ifndef CBS_NOINTEGRALHEIGHT
#define CBS_NOINTEGRALHEIGHT 0x0400L
#endif
#ifndef TBS_AUTOTICKS
#define TBS_AUTOTICKS 0x0001
#endif
#ifndef LBS_SORT
#define LBS_SORT 0x0002L
#endif
#ifndef LBS_NOINTEGRALHEIGHT
#define LBS_NOINTEGRALHEIGHT 0x0100L
#endif
#ifndef DS_SETFONT
#define DS_SETFONT 0x40L
#endif

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;

// ---- tab control -------------------------------------------------------------
#define WC_TABCONTROLA "SysTabControl32"
#define TCM_FIRST 0x1300
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_INSERTITEMA (TCM_FIRST + 7)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCN_FIRST (0U - 550U)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)
struct TCITEMA {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
// Tabs are a single row of labels kTabHeight high, each its text's width
// and 2 x kTabPadding; the display area lies kTabBorder inside the rest.
constexpr int kTabHeight = 24, kTabPadding = 12, kTabBorder = 2;

// ---- list view ---------------------------------------------------------------
#define WC_LISTVIEWA "SysListView32"
#define LVM_FIRST 0x1000
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETITEMA (LVM_FIRST + 5)
#define LVM_SETITEMA (LVM_FIRST + 6)
#define LVM_INSERTITEMA (LVM_FIRST + 7)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_FINDITEMA (LVM_FIRST + 13)
#define LVM_INSERTCOLUMNA (LVM_FIRST + 27)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETITEMTEXTA (LVM_FIRST + 45)
#define LVM_SETITEMTEXTA (LVM_FIRST + 46)
#define LVM_SORTITEMS (LVM_FIRST + 48)
#define LVS_REPORT 0x0001
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVIF_TEXT 0x0001
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVNI_ALL 0x0000
#define LVNI_SELECTED 0x0002
#define LVFI_PARAM 0x0001
#define LVFI_STRING 0x0002
#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCFMT_LEFT 0
#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
struct LVITEMA {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
struct LVCOLUMNA {
    UINT mask;
    int fmt;
    int cx;
    LPSTR pszText;
    int cchTextMax;
    int iSubItem;
};
struct LVFINDINFOA {
    UINT flags;
    LPCSTR psz;
    LPARAM lParam;
    POINT pt;
    UINT vkDirection;
};
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};
using PFNLVCOMPARE = int (*)(LPARAM, LPARAM, LPARAM);
// Rows of the report view: a heading row, then rows, kListRowHeight each.
constexpr int kListRowHeight = 16;

// ---- dialogs -----------------------------------------------------------------
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
#define DWLP_MSGRESULT 0

// A modeless dialog from the template of that name (names without case)
// registered for the instance: its window and items are made, the items get
// the template's font, WM_INITDIALOG goes to the procedure (lParam init),
// and the dialog shows when the template has WS_VISIBLE. Null, with
// ERROR_RESOURCE_NAME_NOT_FOUND, for an unknown template.
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC procedure, LPARAM init);
// Keyboard of a dialog: Tab and Shift+Tab move among the WS_TABSTOP items,
// Enter presses the default push button, Space a focused button. TRUE when
// the message was taken; mouse and other messages are left to the caller.
BOOL IsDialogMessageA(HWND dialog, LPMSG message);
BOOL IsChild(HWND parent, HWND window);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
int GetClassNameA(HWND window, LPSTR buffer, int size);
// What a dialog procedure answers for WM_NOTIFY and the like.
LONG_PTR SetDialogResult(HWND dialog, LONG_PTR result);

namespace platform {

struct DialogItem {
    const char* className;
    DWORD style;
    int id;
    int x, y, cx, cy;
    const char* text = "";
};
struct DialogTemplate {
    std::string name;
    DWORD style;
    std::string face;  // with DS_SETFONT
    int points;
    int x, y, cx, cy;
    std::vector<DialogItem> items;
};
void RegisterDialogTemplate(HINSTANCE instance, DialogTemplate dialogTemplate);
void UnregisterDialogTemplates(HINSTANCE instance);

// The look's colours (0x00bbggrr): text, background, disabled text and the
// frames of boxes and tabs.
struct ControlLook {
    COLORREF text = 0x00ff00;
    COLORREF back = 0x000000;
    COLORREF disabled = 0xc6c6c6;
    COLORREF frame = 0x007f00;
};
const ControlLook& Look();
// A control made outside a template dialog takes the same look.
void ApplyLook(HWND control);
void SetLook(const ControlLook& look);

namespace detail {
struct WindowClass;
void AddCommonControlClasses(std::vector<std::shared_ptr<WindowClass>>& classes);
// An automatic radio button is checked: the other radio buttons of its
// dialog group are unchecked.
void CheckRadioInGroup(HWND button);
}  // namespace detail

}  // namespace platform
