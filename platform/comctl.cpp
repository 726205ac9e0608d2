// The tab control, the report list view, template dialogs and the default
// look of the controls in them.
#include "platform/comctl.h"

#include "platform/animate.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/path.h"
#include "platform/userstate.h"

#ifndef ERROR_RESOURCE_NAME_NOT_FOUND
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#endif

namespace {

using Guard = std::lock_guard<std::mutex>;

// Guards the maps of fonts, tabs, lists, dialogs, templates and replaced procedures. It is not
// recursive, and a sent message can come back into the procedures here, so nothing may send,
// notify or call FontOf while holding it. The pattern is to copy or change the model under the
// lock, release it, and only then repaint or notify.
std::mutex g_comctlLock;
platform::ControlLook g_look;

// Mouse positions are signed 16-bit halves: 0xFFFB is -5, a point left of the window during a
// drag, and not 65531.
short LowSigned(LPARAM l) { return static_cast<short>(LOWORD(l)); }
short HighSigned(LPARAM l) { return static_cast<short>(HIWORD(l)); }

int IdOf(HWND window) { return static_cast<int>(GetWindowLongPtrA(window, GWLP_ID)); }
DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE)); }

// The header may be the first member of a larger structure, as with NMLISTVIEW, which the parent
// casts back to. The message is sent, not posted, so a header on the caller's stack lives long
// enough. Without a parent the answer is 0, which ChooseTab takes as consent.
LRESULT Notify(HWND window, UINT code, NMHDR* header = nullptr, size_t /*size*/ = 0) {
    NMHDR plain{};
    NMHDR* h = header ? header : &plain;
    h->hwndFrom = window;
    h->idFrom = static_cast<UINT_PTR>(IdOf(window));
    h->code = code;
    HWND parent = GetParent(window);
    return parent ? SendMessageA(parent, WM_NOTIFY, h->idFrom, reinterpret_cast<LPARAM>(h)) : 0;
}

std::string TextOf(HWND window) {
    // One character more than the text, since GetWindowTextA writes a terminator; it is dropped
    // again below.
    std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
    text.resize(text.size() - 1);
    return text;
}

void Frame(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FrameRect(dc, &r, brush);
    DeleteObject(brush);
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void Text(HDC dc, const std::string& text, RECT r, COLORREF colour, UINT format) {
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text.c_str(), -1, &r, format);
}

// At least 1 even if the metrics cannot be had, because the list box click divides by this height.
int TextHeight(HDC dc) {
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    return std::max<int>(1, metrics.tmHeight);
}

// ---- fonts of the windows made here ------------------------------------------

std::map<HWND, HFONT>& Fonts() {
    // Made on first use and not destroyed at exit, so a window torn down late still finds its map.
    // The other maps here are kept the same way.
    static auto* fonts = new std::map<HWND, HFONT>;
    return *fonts;
}

HFONT FontOf(HWND window) {
    Guard guard(g_comctlLock);
    auto it = Fonts().find(window);
    return it == Fonts().end() ? nullptr : it->second;
}

// True means the message is answered and *result holds the answer. WM_NCDESTROY drops the font but
// gives false, so that the calling procedure goes on to clean up its own model.
bool FontMessage(HWND window, UINT message, WPARAM wParam, LRESULT* result) {
    if (message == WM_SETFONT) {
        Guard guard(g_comctlLock);
        Fonts()[window] = reinterpret_cast<HFONT>(wParam);
        *result = 0;
        return true;
    }
    if (message == WM_GETFONT) {
        *result = reinterpret_cast<LRESULT>(FontOf(window));
        return true;
    }
    if (message == WM_NCDESTROY) {
        Guard guard(g_comctlLock);
        Fonts().erase(window);
    }
    return false;
}

// A paint context with the window's font selected.
struct Painting {
    // Holds BeginPaint and EndPaint together for one scope. FontOf takes g_comctlLock, so a
    // Painting must not be made while that lock is held.
    explicit Painting(HWND w) : window(w) {
        dc = BeginPaint(window, &paint);
        if (HFONT font = FontOf(window)) SelectObject(dc, font);
        GetClientRect(window, &client);
    }
    ~Painting() { EndPaint(window, &paint); }
    HWND window;
    PAINTSTRUCT paint{};
    HDC dc = nullptr;
    RECT client{};
};

// ---- tab control -------------------------------------------------------------

struct TabModel {
    std::vector<std::string> labels;
    int selection = -1;
};

std::map<HWND, TabModel>& Tabs() {
    static auto* tabs = new std::map<HWND, TabModel>;
    return *tabs;
}

// A snapshot lets painting and hit tests run without the lock. A window without a model gives an
// empty one, with no labels and selection -1.
TabModel TabCopy(HWND window) {
    Guard guard(g_comctlLock);
    auto it = Tabs().find(window);
    return it == Tabs().end() ? TabModel{} : it->second;
}

// Runs f on the live model with the lock held, so f must not send messages or call the other
// helpers that lock. The answer is -1 when the window has no model.
template <class F>
LRESULT WithTab(HWND window, F&& f) {
    Guard guard(g_comctlLock);
    auto it = Tabs().find(window);
    return it == Tabs().end() ? -1 : f(it->second);
}

// The label rectangles in a row from the left edge.
std::vector<RECT> TabRects(HWND window, const TabModel& model) {
    std::vector<RECT> rects;
    // Measured with the same font that Painting selects; otherwise clicks would miss the tabs as
    // they are drawn.
    HDC dc = GetDC(window);
    if (HFONT font = FontOf(window)) SelectObject(dc, font);
    int x = 0;
    for (const std::string& label : model.labels) {
        SIZE size{};
        GetTextExtentPoint32A(dc, label.c_str(), static_cast<int>(label.size()), &size);
        const int width = static_cast<int>(size.cx) + 2 * kTabPadding;
        rects.push_back(RECT{x, 0, x + width, kTabHeight});
        x += width;
    }
    ReleaseDC(window, dc);
    return rects;
}

void PaintTabs(HWND window) {
    const TabModel model = TabCopy(window);
    const std::vector<RECT> rects = TabRects(window, model);
    Painting p(window);
    const auto& look = g_look;
    Fill(p.dc, p.client, look.back);
    // Starts one pixel above the tabs' lower edge, so that the frame's top line and the tabs'
    // bottom lines share a row. The gap filled for the chosen tab wipes just that row, between its
    // side lines.
    RECT display{p.client.left, kTabHeight - 1, p.client.right, p.client.bottom};
    Frame(p.dc, display, look.frame);
    for (size_t i = 0; i < rects.size(); ++i) {
        const bool selected = static_cast<int>(i) == model.selection;
        RECT r = rects[i];
        // Tabs not chosen start 2 pixels lower, so the chosen one stands out above them.
        if (!selected) r.top += 2;
        Fill(p.dc, r, look.back);
        Frame(p.dc, r, selected ? look.text : look.frame);
        if (selected) {
            // The chosen tab opens into the display area.
            RECT gap{r.left + 1, r.bottom - 1, r.right - 1, r.bottom};
            Fill(p.dc, gap, look.back);
        }
        const bool enabled = IsWindowEnabled(window);
        Text(p.dc, model.labels[i], r, enabled ? look.text : look.disabled, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

// TCN_SELCHANGING may refuse (non-zero); then TCN_SELCHANGE.
void ChooseTab(HWND window, int index) {
    // Choosing the current tab again, or an index outside, ends here without a notification; the
    // arrow keys rely on this at both ends of the row.
    const TabModel model = TabCopy(window);
    if (index < 0 || index >= static_cast<int>(model.labels.size()) || index == model.selection) return;
    if (Notify(window, TCN_SELCHANGING)) return;
    // Stored between the two notifications: a parent that asks TCM_GETCURSEL gets the old tab
    // during TCN_SELCHANGING and the new one during TCN_SELCHANGE.
    WithTab(window, [&](TabModel& m) -> LRESULT { return m.selection = index, 0; });
    InvalidateRect(window, nullptr, TRUE);
    Notify(window, TCN_SELCHANGE);
}

LRESULT CALLBACK TabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT answer = 0;
    if (FontMessage(window, message, wParam, &answer)) return answer;
    switch (message) {
        case WM_NCCREATE: {
            Guard guard(g_comctlLock);
            // The model exists from the window's first message until WM_NCDESTROY. Both cases
            // break out of the switch so that DefWindowProcA still does its part.
            Tabs()[window] = TabModel{};
            break;
        }
        case WM_NCDESTROY: {
            Guard guard(g_comctlLock);
            Tabs().erase(window);
            break;
        }
        case WM_PAINT: PaintTabs(window); return 0;
        // Painting fills the whole client area, so erasing first would only flicker.
        case WM_ERASEBKGND: return 1;
        case TCM_GETITEMCOUNT:
            return WithTab(window, [](TabModel& m) -> LRESULT { return static_cast<LRESULT>(m.labels.size()); });
        case TCM_INSERTITEMA: {
            const auto* item = reinterpret_cast<const TCITEMA*>(lParam);
            if (!item) return -1;
            std::string label = (item->mask & TCIF_TEXT) && item->pszText ? item->pszText : "";
            const LRESULT at = WithTab(window, [&](TabModel& m) -> LRESULT {
                // An index past the end appends. The first label put into an empty control becomes
                // the selection; later ones keep the same label chosen, so with selection 1 an
                // insertion at 0 moves it to 2.
                const size_t index = std::min(static_cast<size_t>(wParam), m.labels.size());
                m.labels.insert(m.labels.begin() + static_cast<long>(index), std::move(label));
                if (m.selection < 0) m.selection = 0;
                else if (static_cast<size_t>(m.selection) >= index) ++m.selection;
                return static_cast<LRESULT>(index);
            });
            InvalidateRect(window, nullptr, TRUE);
            return at;
        }
        case TCM_DELETEALLITEMS:
            WithTab(window, [](TabModel& m) -> LRESULT { return m.labels.clear(), m.selection = -1, 0; });
            InvalidateRect(window, nullptr, TRUE);
            return TRUE;
        case TCM_GETCURSEL: return WithTab(window, [](TabModel& m) -> LRESULT { return m.selection; });
        case TCM_SETCURSEL: {
            // No notification, as on Windows; an index outside leaves it.
            const LRESULT old = WithTab(window, [&](TabModel& m) -> LRESULT {
                const int previous = m.selection;
                const int index = static_cast<int>(wParam);
                // The test comes before the change, so a bad index answers -1 and keeps the
                // selection; a good one answers the index it replaced.
                if (index < 0 || index >= static_cast<int>(m.labels.size())) return -1;
                m.selection = index;
                return previous;
            });
            InvalidateRect(window, nullptr, TRUE);
            return old;
        }
        case TCM_GETITEMRECT: {
            const TabModel model = TabCopy(window);
            const std::vector<RECT> rects = TabRects(window, model);
            // wParam is unsigned, so an index of -1 arrives as a huge number and fails this same
            // test.
            if (wParam >= rects.size() || !lParam) return FALSE;
            *reinterpret_cast<RECT*>(lParam) = rects[wParam];
            return TRUE;
        }
        case TCM_ADJUSTRECT: {
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (!r) return 0;
            // Zero wParam turns a window rectangle into the display area inside it; non-zero goes
            // the other way. The sign flips all four sides, so the two directions undo each other
            // exactly.
            const int sign = wParam ? -1 : 1;
            r->left += sign * kTabBorder;
            r->top += sign * (kTabHeight + kTabBorder);
            r->right -= sign * kTabBorder;
            r->bottom -= sign * kTabBorder;
            return 0;
        }
        case WM_LBUTTONDOWN: {
            const POINT at{LowSigned(lParam), HighSigned(lParam)};
            const std::vector<RECT> rects = TabRects(window, TabCopy(window));
            for (size_t i = 0; i < rects.size(); ++i) {
                const RECT& r = rects[i];
                // Left and top belong to the tab, right and bottom do not, so the edge shared by
                // two neighbours hits only the right-hand one.
                if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom) {
                    ChooseTab(window, static_cast<int>(i));
                    break;
                }
            }
            return 0;
        }
        case WM_KEYDOWN: {
            // No range check is needed for the neighbour's index: ChooseTab ignores -1 and the
            // index after the last.
            const int selection = static_cast<int>(SendMessageA(window, TCM_GETCURSEL, 0, 0));
            if (wParam == VK_LEFT) ChooseTab(window, selection - 1);
            if (wParam == VK_RIGHT) ChooseTab(window, selection + 1);
            return 0;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// ---- list view ---------------------------------------------------------------

struct ListColumn {
    std::string heading;
    int width = 0;
};
struct ListRow {
    // May hold fewer texts than the list has columns; painting and the text queries treat the
    // absent ones as empty.
    std::vector<std::string> texts;
    LPARAM param = 0;
    UINT state = 0;
};
struct ListModel {
    std::vector<ListColumn> columns;
    std::vector<ListRow> rows;
    // Index of the row painted directly under the heading.
    int top = 0;
};

std::map<HWND, ListModel>& Lists() {
    static auto* lists = new std::map<HWND, ListModel>;
    return *lists;
}

template <class F>
LRESULT WithList(HWND window, F&& f) {
    Guard guard(g_comctlLock);
    auto it = Lists().find(window);
    return it == Lists().end() ? -1 : f(it->second);
}

ListModel ListCopy(HWND window) {
    Guard guard(g_comctlLock);
    auto it = Lists().find(window);
    return it == Lists().end() ? ListModel{} : it->second;
}

// Always ends the buffer with a terminator and cuts what does not fit: "abcdef" into a size of 4
// gives "abc". A null buffer or a size below 1 is left alone.
void CopyOut(const std::string& text, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

void PaintList(HWND window) {
    const ListModel model = ListCopy(window);
    Painting p(window);
    const auto& look = g_look;
    const bool enabled = IsWindowEnabled(window);
    const COLORREF ink = enabled ? look.text : look.disabled;
    Fill(p.dc, p.client, look.back);
    int x = 0;
    RECT heading{0, 0, p.client.right, kListRowHeight};
    Fill(p.dc, heading, look.frame);
    for (const ListColumn& column : model.columns) {
        RECT cell{x + 3, 0, x + column.width - 2, kListRowHeight};
        Text(p.dc, column.heading, cell, look.back, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        x += column.width;
        // The rule takes the last pixel of the column's width; the heading cell ends 2 pixels
        // before the column does and so stays clear of it.
        RECT rule{x - 1, 0, x, kListRowHeight};
        Fill(p.dc, rule, look.back);
    }
    int y = kListRowHeight;
    // Stops at the first row that would start below the client area, so a row cut by the lower
    // edge is still drawn.
    for (size_t i = static_cast<size_t>(std::max(0, model.top)); i < model.rows.size() && y < p.client.bottom; ++i) {
        const ListRow& row = model.rows[i];
        const bool selected = (row.state & LVIS_SELECTED) != 0;
        // A selected row is drawn in reverse: the ink fills the line and the texts take the
        // background colour.
        if (selected) Fill(p.dc, RECT{0, y, p.client.right, y + kListRowHeight}, ink);
        int left = 0;
        for (size_t c = 0; c < model.columns.size(); ++c) {
            const std::string text = c < row.texts.size() ? row.texts[c] : "";
            RECT cell{left + 3, y, left + model.columns[c].width - 2, y + kListRowHeight};
            Text(p.dc, text, cell, selected ? look.back : ink, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            left += model.columns[c].width;
        }
        y += kListRowHeight;
    }
    if (StyleOf(window) & WS_BORDER) Frame(p.dc, p.client, look.frame);
}

int VisibleRows(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    // Counts the rows that fit whole below the heading, which is one row high itself. At least 1,
    // so that scrolling still works in a very low window.
    return std::max(1, static_cast<int>(client.bottom - kListRowHeight) / kListRowHeight);
}

void SelectRow(HWND window, int index) {
    // Leaves exactly one row selected and focused. An index outside gives 0 and a missing model
    // -1, so only a 1 may go on to repaint and notify. A click on the row already selected
    // notifies again.
    const LRESULT changed = WithList(window, [&](ListModel& m) -> LRESULT {
        if (index < 0 || index >= static_cast<int>(m.rows.size())) return 0;
        for (auto& row : m.rows) row.state &= ~UINT{LVIS_SELECTED | LVIS_FOCUSED};
        m.rows[static_cast<size_t>(index)].state |= LVIS_SELECTED | LVIS_FOCUSED;
        return 1;
    });
    if (changed != 1) return;
    InvalidateRect(window, nullptr, TRUE);
    NMLISTVIEW note{};
    note.iItem = index;
    note.uNewState = LVIS_SELECTED | LVIS_FOCUSED;
    note.uChanged = LVIF_STATE;
    // Sent after the model has changed and the lock is free, so the parent may query this list
    // from its handler.
    Notify(window, LVN_ITEMCHANGED, &note.hdr);
}

LRESULT ListMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case LVM_GETITEMCOUNT:
            return WithList(window, [](ListModel& m) -> LRESULT { return static_cast<LRESULT>(m.rows.size()); });
        case LVM_INSERTCOLUMNA: {
            const auto* column = reinterpret_cast<const LVCOLUMNA*>(lParam);
            if (!column) return -1;
            ListColumn made;
            if ((column->mask & LVCF_TEXT) && column->pszText) made.heading = column->pszText;
            if (column->mask & LVCF_WIDTH) made.width = column->cx;
            return WithList(window, [&](ListModel& m) -> LRESULT {
                const size_t at = std::min(static_cast<size_t>(wParam), m.columns.size());
                m.columns.insert(m.columns.begin() + static_cast<long>(at), made);
                return static_cast<LRESULT>(at);
            });
        }
        case LVM_INSERTITEMA: {
            const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
            if (!item) return -1;
            ListRow row;
            // A row gets its first text even when none is given, as an empty string.
            row.texts.push_back((item->mask & LVIF_TEXT) && item->pszText ? item->pszText : "");
            if (item->mask & LVIF_PARAM) row.param = item->lParam;
            // Only bits named in stateMask are taken; others given in state are dropped.
            if (item->mask & LVIF_STATE) row.state = item->state & item->stateMask;
            return WithList(window, [&](ListModel& m) -> LRESULT {
                // A negative index inserts at the front and one past the end appends; the answer
                // is the index really used, so callers should keep that one.
                const size_t at = std::min(static_cast<size_t>(std::max(0, item->iItem)), m.rows.size());
                m.rows.insert(m.rows.begin() + static_cast<long>(at), row);
                return static_cast<LRESULT>(at);
            });
        }
        case LVM_DELETEITEM:
            return WithList(window, [&](ListModel& m) -> LRESULT {
                if (wParam >= m.rows.size()) return FALSE;
                m.rows.erase(m.rows.begin() + static_cast<long>(wParam));
                return TRUE;
            });
        case LVM_DELETEALLITEMS:
            return WithList(window, [](ListModel& m) -> LRESULT { return m.rows.clear(), m.top = 0, TRUE; });
        case LVM_SETITEMTEXTA: {
            const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
            if (!item || item->iSubItem < 0) return FALSE;
            // Copied before the lock is taken; a null text clears the cell.
            const std::string text = item->pszText ? item->pszText : "";
            return WithList(window, [&](ListModel& m) -> LRESULT {
                if (wParam >= m.rows.size()) return FALSE;
                auto& texts = m.rows[wParam].texts;
                // Grows the row up to the wanted cell: with one text, setting sub-item 3 gives
                // four, of which 1 and 2 are empty.
                if (texts.size() <= static_cast<size_t>(item->iSubItem)) texts.resize(item->iSubItem + 1);
                texts[static_cast<size_t>(item->iSubItem)] = text;
                return TRUE;
            });
        }
        case LVM_GETITEMTEXTA: {
            auto* item = reinterpret_cast<LVITEMA*>(lParam);
            if (!item) return 0;
            return WithList(window, [&](ListModel& m) -> LRESULT {
                // Stays empty for a row or sub-item outside, so the caller's buffer is still ended
                // properly and the answer is 0.
                std::string text;
                if (wParam < m.rows.size() && item->iSubItem >= 0 &&
                    static_cast<size_t>(item->iSubItem) < m.rows[wParam].texts.size())
                    text = m.rows[wParam].texts[static_cast<size_t>(item->iSubItem)];
                CopyOut(text, item->pszText, item->cchTextMax);
                return static_cast<LRESULT>(std::min<size_t>(text.size(), std::max(0, item->cchTextMax - 1)));
            });
        }
        case LVM_GETITEMA:
        case LVM_SETITEMA: {
            auto* item = reinterpret_cast<LVITEMA*>(lParam);
            if (!item) return FALSE;
            return WithList(window, [&](ListModel& m) -> LRESULT {
                // These two messages take the row from the item structure, not from wParam.
                if (item->iItem < 0 || static_cast<size_t>(item->iItem) >= m.rows.size()) return FALSE;
                ListRow& row = m.rows[static_cast<size_t>(item->iItem)];
                const size_t sub = static_cast<size_t>(std::max(0, item->iSubItem));
                if (message == LVM_GETITEMA) {
                    // Only the fields named in mask are filled in, or stored in the other branch;
                    // the rest keep their values.
                    if (item->mask & LVIF_PARAM) item->lParam = row.param;
                    if (item->mask & LVIF_STATE) item->state = row.state & item->stateMask;
                    if (item->mask & LVIF_TEXT) CopyOut(sub < row.texts.size() ? row.texts[sub] : "", item->pszText, item->cchTextMax);
                } else {
                    if (item->mask & LVIF_PARAM) row.param = item->lParam;
                    // Bits outside stateMask survive. A row both selected and focused (3) given
                    // mask 2 and state 0 becomes 1: still focused, no longer selected.
                    if (item->mask & LVIF_STATE) row.state = (row.state & ~item->stateMask) | (item->state & item->stateMask);
                    if (item->mask & LVIF_TEXT) {
                        if (row.texts.size() <= sub) row.texts.resize(sub + 1);
                        row.texts[sub] = item->pszText ? item->pszText : "";
                    }
                }
                return TRUE;
            });
        }
        case LVM_SETITEMSTATE: {
            const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
            if (!item) return FALSE;
            // Read before the lock is taken, as a query to the window does not belong inside the
            // model's callback.
            const bool single = (StyleOf(window) & LVS_SINGLESEL) != 0;
            return WithList(window, [&](ListModel& m) -> LRESULT {
                const int index = static_cast<int>(static_cast<intptr_t>(wParam));
                auto set = [&](ListRow& row) { row.state = (row.state & ~item->stateMask) | (item->state & item->stateMask); };
                // Index -1 addresses all rows at once.
                if (index == -1) {
                    for (auto& row : m.rows) set(row);
                    return TRUE;
                }
                if (index < 0 || static_cast<size_t>(index) >= m.rows.size()) return FALSE;
                // In a single-selection list the old selection goes before the new one is set.
                // This applies only when the message really selects, with the bit in both mask and
                // state.
                if (single && (item->stateMask & item->state & LVIS_SELECTED))
                    for (auto& row : m.rows) row.state &= ~UINT{LVIS_SELECTED};
                set(m.rows[static_cast<size_t>(index)]);
                return TRUE;
            });
        }
        case LVM_GETITEMSTATE:
            return WithList(window, [&](ListModel& m) -> LRESULT {
                return wParam < m.rows.size() ? static_cast<LRESULT>(m.rows[wParam].state & static_cast<UINT>(lParam)) : 0;
            });
        case LVM_GETNEXTITEM:
            return WithList(window, [&](ListModel& m) -> LRESULT {
                const int start = static_cast<int>(static_cast<intptr_t>(wParam));
                // The search begins after the given row, so -1 starts at row 0 and passing back
                // each answer walks the list. Without LVNI_SELECTED the next row matches as it is.
                for (int i = std::max(0, start + 1); i < static_cast<int>(m.rows.size()); ++i) {
                    if (!(lParam & LVNI_SELECTED) || (m.rows[static_cast<size_t>(i)].state & LVIS_SELECTED)) return i;
                }
                return -1;
            });
        case LVM_FINDITEMA: {
            const auto* find = reinterpret_cast<const LVFINDINFOA*>(lParam);
            if (!find) return -1;
            return WithList(window, [&](ListModel& m) -> LRESULT {
                const int start = static_cast<int>(static_cast<intptr_t>(wParam));
                for (int i = std::max(0, start + 1); i < static_cast<int>(m.rows.size()); ++i) {
                    const ListRow& row = m.rows[static_cast<size_t>(i)];
                    // With both flags set either match is enough. The string must equal the whole
                    // first text, letter case aside.
                    if ((find->flags & LVFI_PARAM) && row.param == find->lParam) return i;
                    if ((find->flags & LVFI_STRING) && find->psz && !row.texts.empty() &&
                        strcasecmp(row.texts[0].c_str(), find->psz) == 0)
                        return i;
                }
                return -1;
            });
        }
        case LVM_SORTITEMS: {
            auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
            if (!compare) return FALSE;
            // The callback may ask this list about its rows while it sorts:
            // the rows stay as they were until the sorted order is known.
            std::vector<ListRow> rows = ListCopy(window).rows;
            // The callback is given the rows' params, not their indexes, and wParam as its third
            // argument. The sort is stable, so rows that compare equal keep their order.
            std::stable_sort(rows.begin(), rows.end(), [&](const ListRow& a, const ListRow& b) {
                return compare(a.param, b.param, static_cast<LPARAM>(wParam)) < 0;
            });
            // Replaces all rows with the sorted copy, so the callback must only read the list:
            // what it changed in the rows would be overwritten here.
            WithList(window, [&](ListModel& m) -> LRESULT { return m.rows = std::move(rows), 0; });
            return TRUE;
        }
    }
    return -2;
}

LRESULT CALLBACK ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT answer = 0;
    if (FontMessage(window, message, wParam, &answer)) return answer;
    if (message >= LVM_FIRST && message < LVM_FIRST + 0x100) {
        const LRESULT result = ListMessage(window, message, wParam, lParam);
        // -2 marks a message ListMessage does not know. It must differ from -1, which is a real
        // answer for an insertion or search that failed.
        if (result == -2) return 0;
        // Pure queries must not repaint. Without this list a parent that reads the list while
        // handling a repaint could keep causing new ones.
        if (message != LVM_GETITEMCOUNT && message != LVM_GETNEXTITEM && message != LVM_FINDITEMA &&
            message != LVM_GETITEMTEXTA && message != LVM_GETITEMA && message != LVM_GETITEMSTATE)
            InvalidateRect(window, nullptr, TRUE);
        return result;
    }
    switch (message) {
        case WM_NCCREATE: {
            Guard guard(g_comctlLock);
            Lists()[window] = ListModel{};
            break;
        }
        case WM_NCDESTROY: {
            Guard guard(g_comctlLock);
            Lists().erase(window);
            break;
        }
        case WM_PAINT: PaintList(window); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_LBUTTONDOWN: {
            SetFocus(window);
            const int x = LowSigned(lParam), y = HighSigned(lParam);
            const ListModel model = ListCopy(window);
            if (y < kListRowHeight) {
                int left = 0;
                for (size_t c = 0; c < model.columns.size(); ++c) {
                    // Walks the column widths as PaintList does, so that the click falls in the
                    // column drawn there. A click right of the last column notifies nobody.
                    if (x >= left && x < left + model.columns[c].width) {
                        NMLISTVIEW note{};
                        note.iItem = -1;
                        note.iSubItem = static_cast<int>(c);
                        Notify(window, LVN_COLUMNCLICK, &note.hdr);
                        break;
                    }
                    left += model.columns[c].width;
                }
                return 0;
            }
            // The heading's height is taken off first: a click two and a half row heights down
            // lands on row top + 1. SelectRow ignores a click below the last row.
            SelectRow(window, model.top + (y - kListRowHeight) / kListRowHeight);
            return 0;
        }
        case WM_MOUSEWHEEL:
        case WM_VSCROLL: {
            const bool down = message == WM_VSCROLL ? LOWORD(wParam) == SB_LINEDOWN || LOWORD(wParam) == SB_PAGEDOWN
                                                    : GET_WHEEL_DELTA_WPARAM(wParam) < 0;
            // Worked out before the lock is taken, since it asks the window for its size.
            const int visible = VisibleRows(window);
            WithList(window, [&](ListModel& m) -> LRESULT {
                // The last top index that still fills the window: 20 rows with 8 visible stop at
                // 12, and a list that fits whole stays at 0. Wheel, line and page steps all move
                // one row.
                const int last = std::max(0, static_cast<int>(m.rows.size()) - visible);
                m.top = std::clamp(m.top + (down ? 1 : -1), 0, last);
                return 0;
            });
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// ---- dialogs -----------------------------------------------------------------

struct RegisteredTemplate {
    HINSTANCE instance;
    platform::DialogTemplate dialog;
};

struct DialogState {
    DLGPROC procedure = nullptr;
    HFONT font = nullptr;
    // In creation order, which CheckRadioInGroup needs to find the ends of a group.
    std::vector<HWND> items;
    // What the dialog procedure left through SetDialogResult for the message now being handled.
    LONG_PTR result = 0;
};

std::vector<RegisteredTemplate>& Templates() {
    static auto* templates = new std::vector<RegisteredTemplate>;
    return *templates;
}

std::map<HWND, DialogState>& Dialogs() {
    static auto* dialogs = new std::map<HWND, DialogState>;
    return *dialogs;
}

// The procedures the look's subclass stands in front of.
std::map<HWND, WNDPROC>& Subclassed() {
    static auto* procs = new std::map<HWND, WNDPROC>;
    return *procs;
}

// Copies the state out, so the caller can run the dialog procedure without the lock. With a null
// state it only tells whether the window is a registered dialog.
bool DialogOf(HWND window, DialogState* state) {
    Guard guard(g_comctlLock);
    auto it = Dialogs().find(window);
    if (it == Dialogs().end()) return false;
    if (state) *state = it->second;
    return true;
}

// For these messages the procedure's own return value is the answer, such as the brush for a
// colour message. For others non-zero only means handled, and the answer comes from
// SetDialogResult.
bool Answers(UINT message) {
    return message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX || message == WM_CTLCOLORSTATIC ||
           message == WM_CTLCOLORBTN || message == WM_CTLCOLORDLG || message == WM_INITDIALOG;
}

// Controls ask for this brush whenever they are coloured, so one is kept and a new one made only
// when the background differs from the one it was made with.
HBRUSH LookBrush() {
    static HBRUSH brush = CreateSolidBrush(g_look.back);
    static COLORREF made = g_look.back;
    if (made != g_look.back) {
        brush = CreateSolidBrush(g_look.back);
        made = g_look.back;
    }
    return brush;
}

LRESULT CALLBACK DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogState state;
    if (DialogOf(window, &state) && state.procedure) {
        {
            Guard guard(g_comctlLock);
            // Cleared for each message, so that a result left by an earlier one is not returned
            // for this one.
            Dialogs()[window].result = 0;
        }
        const INT_PTR handled = state.procedure(window, message, wParam, lParam);
        if (handled) {
            if (Answers(message)) return handled;
            // Looked up again because the procedure may have set the result, or destroyed the
            // dialog, since the first copy was taken.
            DialogState after;
            return DialogOf(window, &after) ? after.result : 0;
        }
    }
    switch (message) {
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            HWND control = reinterpret_cast<HWND>(lParam);
            // For a colour message lParam is the control asking; a disabled one gets the paler
            // ink. The brush returned below is what its background is filled with.
            SetTextColor(dc, control && !IsWindowEnabled(control) ? g_look.disabled : g_look.text);
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(LookBrush());
        }
        case WM_PAINT: {
            Painting p(window);
            Fill(p.dc, p.client, g_look.back);
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        case WM_SETFONT: {
            Guard guard(g_comctlLock);
            Fonts()[window] = reinterpret_cast<HFONT>(wParam);
            return 0;
        }
        case WM_GETFONT: return reinterpret_cast<LRESULT>(FontOf(window));
        case WM_NCDESTROY: {
            Guard guard(g_comctlLock);
            Dialogs().erase(window);
            Fonts().erase(window);
            break;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// ---- the look of the items ---------------------------------------------------

bool IsClass(HWND window, const char* name) {
    // Longer class names are cut to 63 characters, which is ample for the control names compared
    // here. Case is ignored, as Windows does for class names.
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    return strcasecmp(className, name) == 0;
}

void PaintButton(HWND window) {
    const DWORD style = StyleOf(window);
    // The low four bits of a button's style are one number naming its kind, not separate flags, so
    // they are compared as a whole.
    const DWORD kind = style & 0xF;
    const std::string text = TextOf(window);
    // Text and state are asked for before painting starts, while no paint context is open.
    const LRESULT state = SendMessageA(window, BM_GETSTATE, 0, 0);
    const bool enabled = IsWindowEnabled(window);
    const auto& look = g_look;
    const COLORREF ink = enabled ? look.text : look.disabled;
    Painting p(window);
    const RECT& c = p.client;
    if (kind == BS_GROUPBOX) {
        // The frame's top line runs through the middle of the caption: a text height of 16 puts it
        // 8 pixels down. The caption then clears its own strip of that line. The inside is not
        // filled, as other items stand within it.
        const int half = TextHeight(p.dc) / 2;
        Frame(p.dc, RECT{c.left, c.top + half, c.right, c.bottom}, look.frame);
        if (!text.empty()) {
            SIZE size{};
            GetTextExtentPoint32A(p.dc, text.c_str(), static_cast<int>(text.size()), &size);
            RECT label{c.left + 8, c.top, c.left + 12 + static_cast<LONG>(size.cx), c.top + 2 * half + 1};
            Fill(p.dc, label, look.back);
            Text(p.dc, text, RECT{label.left + 2, label.top, label.right, label.bottom}, ink,
                 DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
        }
        return;
    }
    Fill(p.dc, c, look.back);
    if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON || kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX) {
        const int middle = (c.top + c.bottom) / 2;
        // A 12-pixel square centred on the button's height; the check mark fills the 6 pixels left
        // after an inset of 3 on each side.
        const RECT box{c.left + 2, middle - 6, c.left + 14, middle + 6};
        Frame(p.dc, box, ink);
        if (state & BST_CHECKED) Fill(p.dc, RECT{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3}, ink);
        Text(p.dc, text, RECT{c.left + 20, c.top, c.right, c.bottom}, ink, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (state & BST_FOCUS) Frame(p.dc, RECT{c.left + 18, c.top + 2, c.right, c.bottom - 2}, look.frame);
        return;
    }
    const bool pushed = (state & BST_PUSHED) != 0;
    // A pushed button is reversed: ink as the ground and the background colour for its text. The
    // default button is told by a second frame one pixel inside the first.
    if (pushed) Fill(p.dc, c, ink);
    Frame(p.dc, c, ink);
    if (kind == BS_DEFPUSHBUTTON) Frame(p.dc, RECT{c.left + 1, c.top + 1, c.right - 1, c.bottom - 1}, ink);
    if (state & BST_FOCUS) Frame(p.dc, RECT{c.left + 3, c.top + 3, c.right - 3, c.bottom - 3}, look.frame);
    Text(p.dc, text, c, pushed ? look.back : ink, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void PaintCombo(HWND window) {
    const std::string text = TextOf(window);
    const bool enabled = IsWindowEnabled(window);
    const COLORREF ink = enabled ? g_look.text : g_look.disabled;
    Painting p(window);
    // The closed list: its selected text and the arrow box, a row high.
    RECT row = p.client;
    // The client area may be higher than the closed list, so the row is limited to the text height
    // plus 6.
    row.bottom = std::min<LONG>(row.bottom, TextHeight(p.dc) + 6);
    Fill(p.dc, row, g_look.back);
    Frame(p.dc, row, g_look.frame);
    const LONG arrow = row.bottom - row.top;
    RECT button{row.right - arrow, row.top, row.right, row.bottom};
    Frame(p.dc, button, g_look.frame);
    const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
    // Draws the arrow as four lines of one pixel each, 8, 6, 4 and 2 wide, going down.
    for (int i = 0; i < 4; ++i) Fill(p.dc, RECT{cx - 4 + i, cy - 2 + i, cx + 4 - i, cy - 1 + i}, ink);
    Text(p.dc, text, RECT{row.left + 4, row.top, button.left - 2, row.bottom}, ink, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

void PaintEdit(HWND window) {
    const std::string text = TextOf(window);
    const COLORREF ink = IsWindowEnabled(window) ? g_look.text : g_look.disabled;
    Painting p(window);
    Fill(p.dc, p.client, g_look.back);
    if (StyleOf(window) & WS_BORDER) Frame(p.dc, p.client, g_look.frame);
    RECT line{p.client.left + 2, p.client.top, p.client.right - 2, p.client.bottom};
    Text(p.dc, text, line, ink, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (GetFocus() == window) {
        SIZE size{};
        GetTextExtentPoint32A(p.dc, text.c_str(), static_cast<int>(text.size()), &size);
        // The caret stands right after the text, and stays inside the right edge when the text is
        // wider than the box.
        const LONG x = std::min<LONG>(line.left + size.cx, line.right - 1);
        Fill(p.dc, RECT{x, line.top + 2, x + 1, line.bottom - 2}, ink);
    }
}

// A list box: its rows from the top index, the selected one in reverse.
void PaintListBox(HWND window) {
    const int count = static_cast<int>(SendMessageA(window, LB_GETCOUNT, 0, 0));
    const int top = static_cast<int>(SendMessageA(window, LB_GETTOPINDEX, 0, 0));
    const int selected = static_cast<int>(SendMessageA(window, LB_GETCURSEL, 0, 0));
    std::vector<std::string> rows;
    // The rows are fetched by messages before the paint context opens. Index 0 of the vector is
    // the top row, not the list's first.
    for (int i = std::max(0, top); i < count; ++i) {
        // An error answer is negative and counts as length 0; the extra character takes the
        // terminator.
        std::string row(static_cast<size_t>(std::max<LRESULT>(0, SendMessageA(window, LB_GETTEXTLEN, i, 0))) + 1, '\0');
        SendMessageA(window, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row.data()));
        row.resize(std::strlen(row.c_str()));
        rows.push_back(std::move(row));
    }
    const COLORREF ink = IsWindowEnabled(window) ? g_look.text : g_look.disabled;
    Painting p(window);
    Fill(p.dc, p.client, g_look.back);
    const int height = TextHeight(p.dc);
    int y = p.client.top + 2;
    for (size_t i = 0; i < rows.size() && y < p.client.bottom; ++i) {
        // The vector's index is turned back into a list index before the comparison. Without a
        // selection the list box answers -1, which matches no row.
        const bool reverse = static_cast<int>(i) + std::max(0, top) == selected;
        RECT line{p.client.left + 2, y, p.client.right - 2, y + height};
        if (reverse) Fill(p.dc, RECT{p.client.left + 1, y, p.client.right - 1, y + height}, ink);
        Text(p.dc, rows[i], line, reverse ? g_look.back : ink, DT_LEFT | DT_SINGLELINE);
        y += height;
    }
    if (StyleOf(window) & WS_BORDER) Frame(p.dc, p.client, g_look.frame);
}

void PaintTrack(HWND window) {
    const bool enabled = IsWindowEnabled(window);
    const COLORREF ink = enabled ? g_look.text : g_look.disabled;
    RECT channel{}, thumb{};
    SendMessageA(window, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    SendMessageA(window, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    std::vector<int> ticks;
    if (StyleOf(window) & TBS_AUTOTICKS) {
        const int n = static_cast<int>(SendMessageA(window, TBM_GETRANGEMAX, 0, 0) - SendMessageA(window, TBM_GETRANGEMIN, 0, 0));
        // Tick queries cover the inner ticks only, and both ends are added below: a range of 0 to
        // 10 gives 9 inner ticks and 2 ends, 11 in all.
        for (int i = 0; i < n - 1; ++i) ticks.push_back(static_cast<int>(SendMessageA(window, TBM_GETTICPOS, i, 0)));
        ticks.push_back(channel.left);
        ticks.push_back(channel.right);
    }
    Painting p(window);
    Fill(p.dc, p.client, g_look.back);
    Frame(p.dc, channel, g_look.frame);
    for (int x : ticks) Fill(p.dc, RECT{x, p.client.bottom - 5, x + 1, p.client.bottom - 1}, g_look.frame);
    Fill(p.dc, thumb, ink);
}

// A track bar follows the mouse and the arrow keys, telling its parent.
void TrackTo(HWND window, int x, WORD code) {
    RECT channel{};
    SendMessageA(window, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    const int low = static_cast<int>(SendMessageA(window, TBM_GETRANGEMIN, 0, 0));
    const int high = static_cast<int>(SendMessageA(window, TBM_GETRANGEMAX, 0, 0));
    const int length = std::max<int>(1, channel.right - channel.left);
    const int along = std::clamp<int>(x - channel.left, 0, length);
    // Half the length is added so that the division rounds to the nearest step. With a channel
    // from 10 to 110 and a range of 0 to 10, x = 47 gives (37 * 10 + 50) / 100 = 4. The clamp
    // above sends points beyond the channel to its ends.
    const int position = low + (along * (high - low) + length / 2) / length;
    // Set before the parent is told, so that a handler asking TBM_GETPOS already reads the new
    // position.
    SendMessageA(window, TBM_SETPOS, TRUE, position);
    if (HWND parent = GetParent(window))
        SendMessageA(parent, WM_HSCROLL, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(window));
}

LRESULT CALLBACK LookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC next = nullptr;
    {
        Guard guard(g_comctlLock);
        auto it = Subclassed().find(window);
        if (it != Subclassed().end()) next = it->second;
        // The entry goes with the window's last message, but next was read before that, so the
        // original procedure still gets WM_NCDESTROY.
        if (message == WM_NCDESTROY) Subclassed().erase(window);
    }
    if (!next) return DefWindowProcA(window, message, wParam, lParam);
    LRESULT answer = 0;
    if (message == WM_SETFONT || message == WM_GETFONT) {
        // The font is kept here for the painters above and also passed on to the control; the
        // answer is the font kept here.
        FontMessage(window, message, wParam, &answer);
        CallWindowProcA(next, window, message, wParam, lParam);
        return answer;
    }
    if (message == WM_NCDESTROY) FontMessage(window, message, wParam, &answer);
    const bool button = IsClass(window, "Button"), combo = IsClass(window, "ComboBox");
    const bool track = IsClass(window, "msctls_trackbar32"), list = IsClass(window, "ListBox");
    const bool edit = IsClass(window, "Edit");
    const DWORD kind = StyleOf(window) & 0xF;
    switch (message) {
        case WM_PAINT:
            if (button) return PaintButton(window), 0;
            if (combo) return PaintCombo(window), 0;
            if (track) return PaintTrack(window), 0;
            if (list) return PaintListBox(window), 0;
            if (edit) return PaintEdit(window), 0;
            break;
        case BM_CLICK:
            if (button && (kind == BS_AUTORADIOBUTTON)) {
                // The control checks itself first; only then are the other radio buttons of its
                // group cleared.
                const LRESULT result = CallWindowProcA(next, window, message, wParam, lParam);
                platform::detail::CheckRadioInGroup(window);
                InvalidateRect(window, nullptr, TRUE);
                return result;
            }
            break;
        case WM_LBUTTONDOWN:
            if (track && IsWindowEnabled(window)) return SetFocus(window), TrackTo(window, LowSigned(lParam), SB_THUMBTRACK), 0;
            if (combo) return SetFocus(window), 0;
            if (list) {
                SetFocus(window);
                HDC dc = GetDC(window);
                if (HFONT font = FontOf(window)) SelectObject(dc, font);
                const int height = TextHeight(dc);
                ReleaseDC(window, dc);
                const int top = static_cast<int>(SendMessageA(window, LB_GETTOPINDEX, 0, 0));
                // Undoes the layout of PaintListBox, whose rows start 2 pixels down: with a text
                // height of 16, y = 40 gives 38 / 16 = 2, two rows below the top one.
                const int row = top + std::max(0, HighSigned(lParam) - 2) / height;
                if (row < SendMessageA(window, LB_GETCOUNT, 0, 0) && row != SendMessageA(window, LB_GETCURSEL, 0, 0)) {
                    // LB_SETCURSEL does not notify by itself, so the parent is told separately if
                    // the list asks for it. The message is posted, so the parent handles it after
                    // this click is done.
                    SendMessageA(window, LB_SETCURSEL, row, 0);
                    if ((StyleOf(window) & LBS_NOTIFY) && GetParent(window))
                        PostMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(IdOf(window), LBN_SELCHANGE),
                                     reinterpret_cast<LPARAM>(window));
                }
                return 0;
            }
            break;
        case WM_VSCROLL:
        case WM_MOUSEWHEEL:
            if (list) {
                const bool down = message == WM_VSCROLL ? LOWORD(wParam) == SB_LINEDOWN || LOWORD(wParam) == SB_PAGEDOWN
                                                        : GET_WHEEL_DELTA_WPARAM(wParam) < 0;
                const int top = static_cast<int>(SendMessageA(window, LB_GETTOPINDEX, 0, 0));
                const int count = static_cast<int>(SendMessageA(window, LB_GETCOUNT, 0, 0));
                // Unlike the list view, scrolling may go on until the last row is the top one.
                SendMessageA(window, LB_SETTOPINDEX, std::clamp(top + (down ? 1 : -1), 0, std::max(0, count - 1)), 0);
                return 0;
            }
            break;
        case WM_MOUSEMOVE:
            // The bar follows only while the left button is held; the signed position lets a drag
            // past the left edge clamp to the lowest value.
            if (track && (wParam & MK_LBUTTON) && IsWindowEnabled(window))
                return TrackTo(window, LowSigned(lParam), SB_THUMBTRACK), 0;
            break;
        case WM_LBUTTONUP:
            if (track && IsWindowEnabled(window)) {
                // Closes the run of SB_THUMBTRACK messages, for parents that act only once the
                // drag is over.
                if (HWND parent = GetParent(window))
                    SendMessageA(parent, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(window));
                return 0;
            }
            break;
        case WM_KEYDOWN:
            if (combo && (wParam == VK_UP || wParam == VK_DOWN)) {
                const int count = static_cast<int>(SendMessageA(window, CB_GETCOUNT, 0, 0));
                const int at = static_cast<int>(SendMessageA(window, CB_GETCURSEL, 0, 0));
                // With nothing selected at is -1: Down goes to 0, and Up would be -2 and is
                // clamped to 0 as well. At either end to equals at, and the parent hears nothing.
                const int to = std::clamp(at + (wParam == VK_DOWN ? 1 : -1), 0, std::max(0, count - 1));
                if (count > 0 && to != at) {
                    SendMessageA(window, CB_SETCURSEL, to, 0);
                    if (GetParent(window))
                        PostMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(IdOf(window), CBN_SELCHANGE),
                                     reinterpret_cast<LPARAM>(window));
                }
                return 0;
            }
            if (track && (wParam == VK_LEFT || wParam == VK_RIGHT)) {
                const int position = static_cast<int>(SendMessageA(window, TBM_GETPOS, 0, 0)) + (wParam == VK_RIGHT ? 1 : -1);
                SendMessageA(window, TBM_SETPOS, TRUE, position);
                // The position word is 0 for a key step, so the parent has to ask the bar for its
                // position.
                if (HWND parent = GetParent(window))
                    SendMessageA(parent, WM_HSCROLL, MAKEWPARAM(wParam == VK_RIGHT ? SB_LINEDOWN : SB_LINEUP, 0),
                                 reinterpret_cast<LPARAM>(window));
                return 0;
            }
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE:
        case WM_SETTEXT:
        case BM_SETSTATE:
            // The control takes the change first, because the repaint must show its new state.
            answer = CallWindowProcA(next, window, message, wParam, lParam);
            InvalidateRect(window, nullptr, TRUE);
            return answer;
    }
    return CallWindowProcA(next, window, message, wParam, lParam);
}

void Subclass(HWND item) {
    // Subclassing twice would store LookProc as its own predecessor and make it call itself
    // without end; hence the test below.
    const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(item, GWLP_WNDPROC));
    if (!previous || previous == LookProc) return;
    {
        Guard guard(g_comctlLock);
        // Stored before the window is switched over, as LookProc treats a window without an entry
        // as having no procedure to pass on to.
        Subclassed()[item] = previous;
    }
    SetWindowLongPtrA(item, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LookProc));
}

std::shared_ptr<platform::detail::WindowClass> Common(const char* name, WNDPROC proc) {
    auto windowClass = std::make_shared<platform::detail::WindowClass>();
    windowClass->name = name;
    windowClass->proc = proc;
    windowClass->system = true;
    return windowClass;
}

// The windows under a top window, in the order they were made.
std::vector<HWND> Descendants(HWND top) {
    std::vector<HWND> found;
    auto& user = platform::detail::User();
    // The handles are gathered under the window table's own lock, and callers look at styles and
    // visibility after it is released. Windows being destroyed are left out.
    Guard guard(user.lock);
    for (auto& [handle, window] : user.windows) {
        if (window->handle != top && !window->destroying && platform::detail::IsSelfOrDescendantLocked(window->handle, top))
            found.push_back(window->handle);
    }
    return found;
}

}  // namespace

const platform::ControlLook& platform::Look() { return g_look; }
void platform::ApplyLook(HWND control) { Subclass(control); }
// Changes only the stored colours; windows already drawn keep the old ones until they next paint.
void platform::SetLook(const ControlLook& look) { g_look = look; }

void platform::RegisterDialogTemplate(HINSTANCE instance, DialogTemplate dialogTemplate) {
    Guard guard(g_comctlLock);
    auto& templates = Templates();
    // A template of the same name for the same instance is replaced, so the search in
    // CreateDialogParamA can match one at most.
    templates.erase(std::remove_if(templates.begin(), templates.end(),
                                   [&](const RegisteredTemplate& t) {
                                       return t.instance == instance &&
                                              SameNameIgnoringCase(t.dialog.name, dialogTemplate.name);
                                   }),
                    templates.end());
    templates.push_back({instance, std::move(dialogTemplate)});
}

void platform::UnregisterDialogTemplates(HINSTANCE instance) {
    Guard guard(g_comctlLock);
    auto& templates = Templates();
    templates.erase(std::remove_if(templates.begin(), templates.end(),
                                   [&](const RegisteredTemplate& t) { return t.instance == instance; }),
                    templates.end());
}

void platform::detail::AddCommonControlClasses(std::vector<std::shared_ptr<WindowClass>>& classes) {
    classes.push_back(Common(WC_TABCONTROLA, TabProc));
    classes.push_back(Common(WC_LISTVIEWA, ListViewProc));
    // "#32770" is the class name Windows gives its dialogs; CreateDialogParamA makes its windows
    // by this name.
    classes.push_back(Common("#32770", DialogWindowProc));
    AddAnimateClass(classes);
}

void platform::detail::CheckRadioInGroup(HWND button) {
    HWND dialog = GetParent(button);
    DialogState state;
    // Works only for buttons directly inside a dialog made here, as the group is read from the
    // item order that dialog recorded.
    if (!dialog || !DialogOf(dialog, &state)) return;
    const auto& items = state.items;
    const auto at = std::find(items.begin(), items.end(), button);
    if (at == items.end()) return;
    // A group runs from an item with WS_GROUP up to the next one that has it. For label, A
    // (group), B, C, OK (group), a click on C steps back to A, then clears A and B and stops at
    // OK.
    size_t first = static_cast<size_t>(at - items.begin());
    while (first > 0 && !(StyleOf(items[first]) & WS_GROUP)) --first;
    for (size_t i = first; i < items.size(); ++i) {
        if (i > first && (StyleOf(items[i]) & WS_GROUP)) break;
        const DWORD kind = StyleOf(items[i]) & 0xF;
        if (items[i] != button && (kind == BS_AUTORADIOBUTTON || kind == BS_RADIOBUTTON) &&
            SendMessageA(items[i], BM_GETCHECK, 0, 0) != BST_UNCHECKED)
            SendMessageA(items[i], BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC procedure, LPARAM init) {
    platform::DialogTemplate found;
    bool have = false;
    {
        Guard guard(g_comctlLock);
        for (const auto& t : Templates()) {
            // Templates are found by name only; a null name or a numeric resource id matches
            // nothing and ends in the not-found error.
            if (t.instance == instance && templateName && !IS_INTRESOURCE(templateName) &&
                platform::SameNameIgnoringCase(t.dialog.name, templateName)) {
                // Copied, so that the dialog can be built without the lock while templates are
                // registered or removed.
                found = t.dialog;
                have = true;
            }
        }
    }
    if (!have) return SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND), nullptr;
    // Made hidden whatever the template says, so that the items and WM_INITDIALOG are done before
    // anything shows; the wish to be visible is honoured at the end.
    HWND dialog = CreateWindowExA(0, "#32770", "", found.style & ~WS_VISIBLE, found.x, found.y, found.cx, found.cy,
                                  parent, nullptr, instance, nullptr);
    if (!dialog) return nullptr;
    HFONT font = nullptr;
    if (found.style & DS_SETFONT) {
        LOGFONTA face{};
        // Points become pixels at 96 dots per inch, rounded: 8 points give 11. The minus sign asks
        // for character height and not cell height.
        face.lfHeight = -MulDiv(found.points, 96, 72);
        face.lfWeight = FW_NORMAL;
        std::strncpy(face.lfFaceName, found.face.c_str(), LF_FACESIZE - 1);
        font = CreateFontIndirectA(&face);
    }
    {
        Guard guard(g_comctlLock);
        // Registered before the items are made, so that what they send their parent meanwhile
        // reaches the dialog procedure. The dialog's own creation messages came earlier and got
        // the default handling.
        DialogState& state = Dialogs()[dialog];
        state.procedure = procedure;
        state.font = font;
        Fonts()[dialog] = font;
    }
    std::vector<HWND> items;
    for (const auto& item : found.items) {
        HWND made = CreateWindowExA(0, item.className, item.text ? item.text : "", item.style, item.x, item.y, item.cx,
                                    item.cy, dialog, reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), instance,
                                    nullptr);
        // An item that cannot be made is left out, and the dialog is built without it.
        if (!made) continue;
        Subclass(made);
        // Sent after Subclass, so that LookProc records the font for its painters.
        if (font) SendMessageA(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        items.push_back(made);
    }
    {
        Guard guard(g_comctlLock);
        // Must precede WM_INITDIALOG, whose handler may click radio buttons and so need the
        // groups.
        Dialogs()[dialog].items = items;
    }
    if (procedure)
        procedure(dialog, WM_INITDIALOG, items.empty() ? 0 : reinterpret_cast<WPARAM>(items.front()), init);
    // The procedure may have destroyed the dialog while starting up, so the handle is tested
    // before showing it and again before returning it.
    if (IsWindow(dialog) && (found.style & WS_VISIBLE)) ShowWindow(dialog, SW_SHOW);
    return IsWindow(dialog) ? dialog : nullptr;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextA(item, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
    // Emptied first, so that a missing item leaves an empty string and not the buffer's old
    // contents.
    if (buffer && size > 0) buffer[0] = '\0';
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(GetWindowTextA(item, buffer, size)) : 0;
}

BOOL IsChild(HWND parent, HWND window) {
    if (!parent || !window || parent == window) return FALSE;
    auto& user = platform::detail::User();
    // IsSelfOrDescendantLocked is called with this lock held. The window itself was ruled out
    // above, as it would otherwise count as its own child.
    Guard guard(user.lock);
    return platform::detail::IsSelfOrDescendantLocked(window, parent);
}

int GetClassNameA(HWND window, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    std::string name;
    {
        auto& user = platform::detail::User();
        Guard guard(user.lock);
        auto w = platform::detail::FindWindowLocked(window);
        if (!w || !w->windowClass) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
        // Copied under the lock, because the window and its class could go once it is released.
        name = w->windowClass->name;
    }
    CopyOut(name, buffer, size);
    // The number of characters copied, without the terminator: "Button" into a size of 4 gives
    // "But" and 3.
    return static_cast<int>(std::min<size_t>(name.size(), static_cast<size_t>(size - 1)));
}

LONG_PTR SetDialogResult(HWND dialog, LONG_PTR result) {
    Guard guard(g_comctlLock);
    auto it = Dialogs().find(dialog);
    if (it == Dialogs().end()) return 0;
    const LONG_PTR old = it->second.result;
    // DialogWindowProc clears this before each message and reads it afterwards, so the procedure
    // must set it while handling the message it is meant for.
    it->second.result = result;
    return old;
}

BOOL IsDialogMessageA(HWND dialog, LPMSG message) {
    if (!dialog || !message || !IsWindow(dialog)) return FALSE;
    // Messages for windows outside the dialog are refused, so one loop can offer each message to
    // several dialogs in turn.
    if (message->hwnd != dialog && !IsChild(dialog, message->hwnd)) return FALSE;
    const bool key = message->message == WM_KEYDOWN || message->message == WM_CHAR;
    if (!key) return FALSE;
    const WPARAM code = message->wParam;
    // The characters that belong to Tab and Enter are claimed too, so they do not reach the
    // focused control as text.
    if (message->message == WM_CHAR) return code == '\t' || code == '\r';
    if (code == VK_TAB) {
        std::vector<HWND> stops;
        for (HWND w : Descendants(dialog))
            if ((StyleOf(w) & WS_TABSTOP) && IsWindowVisible(w) && IsWindowEnabled(w)) stops.push_back(w);
        if (stops.empty()) return TRUE;
        const bool back = GetKeyState(VK_SHIFT) < 0;
        // Adding the size before subtracting keeps the unsigned index from wrapping: of 3 stops,
        // going back from 0 gives (0 + 3 - 1) % 3 = 2. If the focus is on none of the stops, Tab
        // takes the first and Shift+Tab the last.
        const auto at = std::find(stops.begin(), stops.end(), GetFocus());
        size_t index = 0;
        if (at != stops.end()) {
            const size_t here = static_cast<size_t>(at - stops.begin());
            index = back ? (here + stops.size() - 1) % stops.size() : (here + 1) % stops.size();
        } else if (back) {
            index = stops.size() - 1;
        }
        SetFocus(stops[index]);
        return TRUE;
    }
    if (code == VK_RETURN) {
        // Enter clicks the first default button that is visible and enabled, wherever the focus
        // is. Without one the key is still claimed.
        for (HWND w : Descendants(dialog)) {
            if (IsClass(w, "Button") && (StyleOf(w) & 0xF) == BS_DEFPUSHBUTTON && IsWindowVisible(w) && IsWindowEnabled(w)) {
                SendMessageA(w, BM_CLICK, 0, 0);
                return TRUE;
            }
        }
        return TRUE;
    }
    if (code == VK_SPACE) {
        HWND focus = GetFocus();
        // Space clicks only a focused button; for other controls it falls through to FALSE, so
        // that an edit field still receives it.
        if (focus && IsClass(focus, "Button")) {
            SendMessageA(focus, BM_CLICK, 0, 0);
            return TRUE;
        }
    }
    return FALSE;
}
