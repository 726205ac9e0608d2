// Menus: item lists kept by handle, a top-level window's menu bar, and
// menu templates written in code (there are no resource files).
#pragma once

#include <vector>

#include "platform/user.h"

#define MF_STRING 0x0000u
#define MF_GRAYED 0x0001u
#define MF_DISABLED 0x0002u
#define MF_CHECKED 0x0008u
#define MF_POPUP 0x0010u
#define MF_SEPARATOR 0x0800u
#define MF_BYCOMMAND 0x0000u
#define MF_BYPOSITION 0x0400u

#define MFT_STRING 0x0000u
#define MFT_SEPARATOR 0x0800u
#define MFS_ENABLED 0x0000u
#define MFS_UNCHECKED 0x0000u
#define MFS_GRAYED 0x0003u
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED 0x0008u
#define MFS_HILITE 0x0080u
#define MFS_DEFAULT 0x1000u

#define MIIM_STATE 0x0001u
#define MIIM_ID 0x0002u
#define MIIM_SUBMENU 0x0004u
#define MIIM_TYPE 0x0010u

struct MENUITEMINFOA {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPSTR dwTypeData;
    UINT cch;
    HBITMAP hbmpItem;
};
using LPMENUITEMINFOA = MENUITEMINFOA*;
using LPCMENUITEMINFOA = const MENUITEMINFOA*;

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// flags: MF_STRING, MF_SEPARATOR or MF_POPUP (id is then the submenu), with
// MF_GRAYED and MF_CHECKED.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
int GetMenuItemCount(HMENU menu);
// by command id searches the submenus too.
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info);
BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
// The MF_ state bits of an item; (UINT)-1 when there is none.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// A top-level window's menu bar (GetMenu answers it); refused for a child.
BOOL SetMenu(HWND window, HMENU menu);
// The bar is drawn by nobody on this platform; counts the calls.
BOOL DrawMenuBar(HWND window);
// A new menu made from the template registered under that name for the
// instance (names without case); null, ERROR_RESOURCE_NAME_NOT_FOUND, when
// there is none.
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);

namespace platform {

// One row of a menu template: depth 0 items of the bar, deeper rows the
// items of the popup above them.
struct MenuTemplateItem {
    int depth;
    UINT flags;  // MF_*
    UINT id;
    const char* text;
};
void RegisterMenuTemplate(HINSTANCE instance, const char* name, std::vector<MenuTemplateItem> items);
int DrawMenuBarCalls(HWND window);

}  // namespace platform
