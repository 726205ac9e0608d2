/*
 * Keeps menus as item lists in one process-wide table, where callers hold a number as HMENU and
 * each call looks it up again. One mutex guards the menus, the templates and the draw counts;
 * helpers ending in Locked expect the caller to hold it, and it is not recursive, so they must not
 * call the public functions. A popup entry names its submenu by handle, so a menu tree is walked
 * by repeated lookups. RegisterMenuTemplate stores rows that LoadMenuA later turns into a fresh
 * tree of menus.
 */
#include "platform/menu.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/kernel.h"
#include "platform/path.h"

#ifndef ERROR_RESOURCE_NAME_NOT_FOUND
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#endif

namespace {

struct MenuItem {
    UINT type = MFT_STRING;
    UINT state = 0;
    UINT id = 0;
    // A handle rather than a pointer: a submenu that was destroyed separately is simply not found
    // when the tree is walked.
    HMENU sub = nullptr;
    std::string text;
};

struct Menu {
    std::vector<MenuItem> items;
};

struct MenuTemplate {
    HINSTANCE instance;
    std::string name;
    std::vector<platform::MenuTemplateItem> items;
};

struct MenuState {
    std::mutex lock;
    std::map<uintptr_t, std::unique_ptr<Menu>> menus;
    // Handles count up from here and are not given out again after DestroyMenu, so a stale handle
    // fails its lookup instead of naming a newer menu.
    uintptr_t next = 0x7E000000;
    std::vector<MenuTemplate> templates;
    std::map<HWND, int> drawn;
};

MenuState& Menus() {
    static auto* state = new MenuState;  // outlives static destruction
    return *state;
}

// Null for an unknown handle. The pointer holds until that menu is destroyed, so it should not be
// kept after the lock is released.
Menu* FindMenuLocked(HMENU menu) {
    auto it = Menus().menus.find(reinterpret_cast<uintptr_t>(menu));
    return it == Menus().menus.end() ? nullptr : it->second.get();
}

HMENU NewMenuLocked() {
    const uintptr_t handle = Menus().next++;
    Menus().menus[handle] = std::make_unique<Menu>();
    return reinterpret_cast<HMENU>(handle);
}

// The item by position, or by command id through the submenus as well.
MenuItem* FindItemLocked(HMENU handle, UINT item, bool byPosition, int depth = 0) {
    Menu* menu = FindMenuLocked(handle);
    // The limit ends the recursion when menus have been linked into a loop, which AppendMenuA and
    // SetMenuItemInfoA do not prevent. Depths 0 to 16 are searched.
    if (!menu || depth > 16) return nullptr;
    if (byPosition) return item < menu->items.size() ? &menu->items[item] : nullptr;
    for (auto& entry : menu->items) {
        // A popup entry does not match by its own id; the search goes into its submenu instead.
        // The first match in depth-first order wins, so with duplicate ids the earlier item hides
        // the later one. Popup entries themselves are reached by position.
        if (!entry.sub && entry.id == item) return &entry;
        if (entry.sub)
            if (MenuItem* found = FindItemLocked(entry.sub, item, false, depth + 1)) return found;
    }
    return nullptr;
}

void DestroyLocked(HMENU handle, int depth = 0) {
    Menu* menu = FindMenuLocked(handle);
    if (!menu || depth > 16) return;
    // Submenus go before the menu itself, because the erase below frees the item list this loop is
    // reading.
    for (auto& entry : menu->items)
        if (entry.sub) DestroyLocked(entry.sub, depth + 1);
    Menus().menus.erase(reinterpret_cast<uintptr_t>(handle));
}

// Grayed and disabled become the same state here: MF_DISABLED with MF_CHECKED (0x000A) gives
// MFS_GRAYED with MFS_CHECKED (0x000B).
UINT StateOfFlags(UINT flags) {
    UINT state = 0;
    if (flags & (MF_GRAYED | MF_DISABLED)) state |= MFS_GRAYED;
    if (flags & MF_CHECKED) state |= MFS_CHECKED;
    return state;
}

}  // namespace

HMENU CreateMenu() {
    std::lock_guard<std::mutex> guard(Menus().lock);
    return NewMenuLocked();
}

HMENU CreatePopupMenu() { return CreateMenu(); }

BOOL DestroyMenu(HMENU menu) {
    std::lock_guard<std::mutex> guard(Menus().lock);
    if (!FindMenuLocked(menu)) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
    DestroyLocked(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    std::lock_guard<std::mutex> guard(Menus().lock);
    return FindMenuLocked(menu) != nullptr;
}

BOOL AppendMenuA(HMENU handle, UINT flags, UINT_PTR id, LPCSTR text) {
    std::lock_guard<std::mutex> guard(Menus().lock);
    Menu* menu = FindMenuLocked(handle);
    if (!menu) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
    MenuItem item;
    item.type = (flags & MF_SEPARATOR) ? MFT_SEPARATOR : MFT_STRING;
    item.state = StateOfFlags(flags);
    // With MF_POPUP the id argument carries the submenu's handle, which is stored without a
    // lookup, and the item's own id stays 0.
    if (flags & MF_POPUP) item.sub = reinterpret_cast<HMENU>(id);
    else item.id = static_cast<UINT>(id);
    if (text && !(flags & MF_SEPARATOR)) item.text = text;
    menu->items.push_back(std::move(item));
    return TRUE;
}

int GetMenuItemCount(HMENU handle) {
    std::lock_guard<std::mutex> guard(Menus().lock);
    Menu* menu = FindMenuLocked(handle);
    // An unknown handle gives -1, which keeps it apart from an empty menu's 0.
    return menu ? static_cast<int>(menu->items.size()) : -1;
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info) {
    if (!info) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    std::lock_guard<std::mutex> guard(Menus().lock);
    MenuItem* entry = FindItemLocked(menu, item, byPosition);
    if (!entry) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    // Fields whose mask bit is not set are left as the caller had them.
    if (info->fMask & MIIM_STATE) info->fState = entry->state;
    if (info->fMask & MIIM_ID) info->wID = entry->id;
    if (info->fMask & MIIM_SUBMENU) info->hSubMenu = entry->sub;
    if (info->fMask & MIIM_TYPE) {
        info->fType = entry->type;
        const UINT length = static_cast<UINT>(entry->text.size());
        // One place is kept for the terminator: "Options" with cch 4 stores "Opt" and sets cch to
        // 3. Without a buffer cch receives the full length, 7, so the caller must allocate one
        // more than that.
        if (info->dwTypeData && info->cch > 0) {
            const UINT n = std::min(length, info->cch - 1);
            entry->text.copy(info->dwTypeData, n);
            info->dwTypeData[n] = '\0';
            info->cch = n;
        } else {
            info->cch = length;
        }
    }
    return TRUE;
}

BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
    if (!info) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    std::lock_guard<std::mutex> guard(Menus().lock);
    MenuItem* entry = FindItemLocked(menu, item, byPosition);
    if (!entry) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    // The state is replaced as a whole, not merged, so a caller changing one bit has to read the
    // others first.
    if (info->fMask & MIIM_STATE) entry->state = info->fState;
    if (info->fMask & MIIM_ID) entry->id = info->wID;
    if (info->fMask & MIIM_SUBMENU) entry->sub = info->hSubMenu;
    if (info->fMask & MIIM_TYPE) {
        entry->type = info->fType;
        // The text is read up to its terminator and cch is not consulted. A separator or a null
        // pointer clears the old text.
        entry->text = (info->fType & MFT_SEPARATOR) || !info->dwTypeData ? "" : info->dwTypeData;
    }
    return TRUE;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    std::lock_guard<std::mutex> guard(Menus().lock);
    MenuItem* entry = FindItemLocked(menu, item, flags & MF_BYPOSITION);
    // This value has all bits set, so callers must compare against it before testing single MF_
    // bits.
    if (!entry) return static_cast<UINT>(-1);
    UINT result = 0;
    // MFS_GRAYED covers two bits and either one is enough; the answer is MF_GRAYED alone, without
    // MF_DISABLED.
    if (entry->state & MFS_GRAYED) result |= MF_GRAYED;
    if (entry->state & MFS_CHECKED) result |= MF_CHECKED;
    if (entry->type & MFT_SEPARATOR) result |= MF_SEPARATOR;
    return result;
}

BOOL SetMenu(HWND window, HMENU menu) {
    if (!IsWindow(window)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
    if (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    // IsMenu takes the menu lock itself, so this function must not be holding it here.
    if (menu && !IsMenu(menu)) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
    // The menu handle shares the slot that holds a child window's control id, hence the refusal of
    // WS_CHILD above.
    SetWindowLongPtrA(window, GWL_ID, reinterpret_cast<LONG_PTR>(menu));
    return TRUE;
}

BOOL DrawMenuBar(HWND window) {
    if (!IsWindow(window)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
    std::lock_guard<std::mutex> guard(Menus().lock);
    ++Menus().drawn[window];
    return TRUE;
}

int platform::DrawMenuBarCalls(HWND window) {
    std::lock_guard<std::mutex> guard(Menus().lock);
    auto it = Menus().drawn.find(window);
    return it == Menus().drawn.end() ? 0 : it->second;
}

void platform::RegisterMenuTemplate(HINSTANCE instance, const char* name, std::vector<MenuTemplateItem> items) {
    std::lock_guard<std::mutex> guard(Menus().lock);
    auto& templates = Menus().templates;
    // Dropping the earlier entry first leaves one template per instance and name, so registering
    // again replaces it.
    templates.erase(std::remove_if(templates.begin(), templates.end(),
                                   [&](const MenuTemplate& t) {
                                       return t.instance == instance && SameNameIgnoringCase(t.name, name);
                                   }),
                    templates.end());
    // The name is copied and must not be null, but each row keeps its text pointer, so those
    // strings have to outlive the template.
    templates.push_back({instance, name, std::move(items)});
}

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) {
    std::lock_guard<std::mutex> guard(Menus().lock);
    const MenuTemplate* found = nullptr;
    // An integer resource name is a small number inside the pointer, so it is ruled out before the
    // name is read as a string.
    for (const auto& t : Menus().templates)
        if (t.instance == instance && name && !IS_INTRESOURCE(name) && platform::SameNameIgnoringCase(t.name, name))
            found = &t;
    if (!found) return SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND), nullptr;
    // The open menu at each depth: rows deeper than the last popup go into it.
    std::vector<HMENU> open{NewMenuLocked()};
    for (const auto& row : found->items) {
        const size_t depth = static_cast<size_t>(std::max(0, row.depth));
        if (depth >= open.size()) continue;  // a row without its popup
        // Closes the popups deeper than this row. For rows File (popup, depth 0), Open (depth 1),
        // Help (depth 0) the list grows to bar and File, takes Open into File, then shrinks to the
        // bar for Help.
        open.resize(depth + 1);
        // This pointer survives the NewMenuLocked call below, since each Menu is its own
        // allocation and adding to the map does not move it.
        Menu* menu = FindMenuLocked(open[depth]);
        MenuItem item;
        item.type = (row.flags & MF_SEPARATOR) ? MFT_SEPARATOR : MFT_STRING;
        item.state = StateOfFlags(row.flags);
        item.id = row.id;
        if (row.text) item.text = row.text;
        if (row.flags & MF_POPUP) {
            item.sub = NewMenuLocked();
            // The list has depth + 1 entries at this point, so the new popup lands at index depth
            // + 1, where its rows will look for it.
            open.push_back(item.sub);
        }
        menu->items.push_back(std::move(item));
    }
    // The bar comes first, and DestroyMenu on it takes the popups along.
    return open[0];
}
