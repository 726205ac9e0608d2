// The standard controls' models and procedures.
#include "platform/controls.h"

#include <algorithm>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/userstate.h"

namespace {

// One line of a list box or combo box: the text shown and the caller's own value, which
// LB_SETITEMDATA writes and LB_GETITEMDATA reads back. A new row starts with the value 0.
struct Row {
    std::string text;
    LPARAM data = 0;
};

// A rich edit character's own format, with its paragraph's.
struct CharStyle {
    // These bits serve as both value and mask: the CFE_ bits for bold, italic and underline equal
    // the CFM_ bits, so EM_SETCHARFORMAT can test and copy each with one constant.
    DWORD effects = 0;      // CFE_*
    bool coloured = false;  // its own colour, else the control's
    COLORREF colour = 0;
    WORD numbering = 0;  // PFN_BULLET or 0
    LONG startIndent = 0, rightIndent = 0, offset = 0;  // twips
    // Compares the paragraph fields too, so painting starts a new run where just an indent
    // differs, and a character with nothing but a bullet already counts as formatted.
    bool operator==(const CharStyle&) const = default;
    // Drops what belongs to the character and leaves numbering and indents alone, so clearing the
    // text's colours does not take the bullets off its paragraphs.
    void ClearCharacter() { effects = 0, coloured = false, colour = 0; }
};

// Divisor from the twips of PARAFORMAT to pixels: an indent of 360 twips becomes 360 / 15 = 24
// pixels. The division cuts off the remainder, so 20 twips give 1 pixel.
constexpr LONG kTwipsPerPixel = 15;  // 1440 a 96-pixel inch

// State of one control, keyed by its window in Models(). All kinds of control share this one
// struct and each procedure uses just its own group of fields. The text is not here: it stays with
// the window and is read by GetWindowTextA and stored through DefWindowProcA, so code that changes
// the text has to bring styles into step itself.
struct Model {
    // buttons
    int check = BST_UNCHECKED;
    // Either 0 or BST_PUSHED. The focus is not stored; BM_GETSTATE works it out when asked.
    int state = 0;
    // edits
    size_t limit = 0;
    // Set by typing in WM_CHAR and set or cleared by EM_SETMODIFY; replacing the text with
    // WM_SETTEXT leaves it as it was.
    bool modified = false;
    // The control's own format. Its crTextColor counts only once dwMask holds CFM_COLOR; until
    // then painting keeps the colour the parent chose.
    CHARFORMATA format{};
    COLORREF background = 0;
    DWORD eventMask = 0;
    // Can be shorter or longer than the text for a while, so users resize it to the text's length
    // before indexing by character. Characters added by such a resize get the default style.
    std::vector<CharStyle> styles;  // one per character of the text
    // Half-open range with from <= to, an order EM_SETSEL establishes by swapping. Typing can
    // shorten the text afterwards without touching it, so code that indexes the text clamps both
    // ends first.
    size_t selectionFrom = 0, selectionTo = 0;
    // lists
    std::vector<Row> rows;
    // Index of the selected row, or -1 for none. Rows() shifts it when a row goes in or out before
    // it, so it stays on the same row.
    int selection = -1;
    // Index of the first row painted; ListProc skips the rows before it.
    int top = 0;
    // ranges
    int minimum = 0, maximum = 100, position = 0;
    // The window last given by UDM_SETBUDDY. It is only remembered and handed back; this struct
    // does not own it.
    HWND buddy = nullptr;
};

// Guards the map from Models(). It is not recursive, so it must not be held while calling anything
// that may come back into a control procedure.
std::mutex g_lock;
// The map is allocated once and never freed, so it is still there for a window message that
// arrives while static objects are being destroyed at exit.
std::map<HWND, Model>& Models() {
    static auto* models = new std::map<HWND, Model>;
    return *models;
}

// The model lives from WM_NCCREATE to WM_NCDESTROY; procedures run without
// the lock, so they work on a copy they write back.
template <class F>
LRESULT WithModel(HWND window, F&& f) {
    // Works on this copy while f runs, with g_lock released, so f may ask the window for its text,
    // style or client area. The price is a rule: f must not cause another change to the same
    // window's model, because the copy written back afterwards would overwrite it.
    Model model;
    {
        std::lock_guard guard(g_lock);
        auto it = Models().find(window);
        // Without a model, before WM_NCCREATE or after WM_NCDESTROY, f is not run at all and the
        // answer is 0. Variables that f was meant to fill keep their earlier values.
        if (it == Models().end()) return 0;
        model = it->second;
    }
    LRESULT result = f(model);
    std::lock_guard guard(g_lock);
    // Looked up again instead of reusing the first iterator, since the window may have been
    // destroyed while the lock was free. In that case the copy is dropped, but f's result is still
    // returned.
    auto it = Models().find(window);
    if (it != Models().end()) it->second = std::move(model);
    return result;
}

// Called first by each control procedure. It makes a fresh model or erases the old one, and
// answers true for just those two messages; the caller then hands them to DefWindowProcA as well,
// so the window's own creation and destruction still run.
bool Lifetime(HWND window, UINT message) {
    if (message == WM_NCCREATE) {
        std::lock_guard guard(g_lock);
        Models()[window] = Model{};
    } else if (message == WM_NCDESTROY) {
        std::lock_guard guard(g_lock);
        Models().erase(window);
    }
    return message == WM_NCCREATE || message == WM_NCDESTROY;
}

// Tells the parent what happened in the control, as WM_COMMAND with the id in the low word, the
// code in the high word and the control's window in lParam. The message is posted, not sent, so
// the parent handles it later and cannot re-enter the control in the middle of its work. A control
// without a parent stays silent.
void NotifyParent(HWND window, WORD code) {
    HWND parent = GetParent(window);
    if (!parent) return;
    const int id = static_cast<int>(GetWindowLongPtrA(window, GWLP_ID));
    PostMessageA(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(window));
}

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Lifetime(window, message)) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case BM_GETCHECK: return WithModel(window, [](Model& m) -> LRESULT { return m.check; });
        case BM_SETCHECK:
            // The comma form used in these lambdas makes the assignment first and then returns 0,
            // so the new value does not become the message's answer.
            WithModel(window, [&](Model& m) -> LRESULT { return m.check = static_cast<int>(wParam), 0; });
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        case BM_GETSTATE:
            return WithModel(window, [window](Model& m) -> LRESULT {
                // Joins three separate bits: a checked button that is held down and has the focus
                // answers 1 | 4 | 8 = 13.
                return m.check | m.state | (GetFocus() == window ? BST_FOCUS : 0);
            });
        case BM_SETSTATE:
            WithModel(window, [&](Model& m) -> LRESULT { return m.state = wParam ? BST_PUSHED : 0, 0; });
            return 0;
        case BM_SETIMAGE: return 0;
        case BM_CLICK: {
            // The low four bits of the style hold the button's kind, and the flags above them must
            // be masked off before comparing. The check changes here only for the two automatic
            // kinds; for others the parent just gets BN_CLICKED and sets the check itself if it
            // wants one.
            const DWORD type = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE)) & 0xF;
            if (type == BS_AUTOCHECKBOX) {
                // Any state but unchecked turns to 0, and 0 turns to 1.
                WithModel(window, [](Model& m) -> LRESULT { return m.check = !m.check, 0; });
            } else if (type == BS_AUTORADIOBUTTON) {
                WithModel(window, [](Model& m) -> LRESULT { return m.check = BST_CHECKED, 0; });
            }
            NotifyParent(window, BN_CLICKED);
            return 0;
        }
        // Pressed, a button takes the focus and shows itself pushed until
        // it is let go.
        case WM_LBUTTONDOWN:
            // A group box is a frame around other controls, so pressing it must not take the focus
            // away from them.
            if ((static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE)) & 0xF) != BS_GROUPBOX) SetFocus(window);
            WithModel(window, [](Model& m) -> LRESULT { return m.state = BST_PUSHED, 0; });
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_LBUTTONUP:
            WithModel(window, [](Model& m) -> LRESULT { return m.state = 0, 0; });
            InvalidateRect(window, nullptr, TRUE);
            // The mouse goes through the same BM_CLICK as a click made by program, so the check
            // and the parent's notice are handled in one place. The pushed state is cleared first,
            // so BM_CLICK already finds the button released.
            SendMessageA(window, BM_CLICK, 0, 0);
            return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Paints an edit or list: the parent's colours for it (the WM_CTLCOLOR*
// answer fills the client area), then its lines from the top, two pixels
// in; the selected line of a list in reverse.
void PaintLines(HWND window, UINT colourMessage, const std::vector<std::string>& lines, int selected, bool wrap,
                const COLORREF* textColour) {
    // EditProc passes its whole text as one line with selected -1, and ListProc passes one line
    // per row. A selected index that matches no line, negative ones included, simply highlights
    // nothing.
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    HBRUSH brush = nullptr;
    if (HWND parent = GetParent(window))
        brush = reinterpret_cast<HBRUSH>(
            SendMessageA(parent, colourMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
    RECT client{};
    GetClientRect(window, &client);
    if (brush) FillRect(dc, &client, brush);
    // Has to come after the message to the parent, whose handler may set a text colour on the same
    // device context; the control's own colour wins over it.
    if (textColour) SetTextColor(dc, *textColour);
    if (HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(window, WM_GETFONT, 0, 0))) SelectObject(dc, font);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    RECT line{client.left + 2, client.top + 2, client.right - 2, client.bottom};
    // Stops at the first line that would start below the client area, so a long list costs no more
    // than what is visible.
    for (size_t i = 0; i < lines.size() && line.top < client.bottom; ++i) {
        const bool reverse = static_cast<int>(i) == selected;
        // Remembered for each line, because the selected line changes the colour and the lines
        // after it need the original back.
        const COLORREF ink = GetTextColor(dc);
        if (reverse) {
            HBRUSH bar = CreateSolidBrush(ink);
            RECT row{client.left, line.top, client.right, line.top + metrics.tmHeight};
            FillRect(dc, &row, bar);
            DeleteObject(bar);
            // Black on the ink's bar; on a black bar the text drawn without a
            // background of its own takes the paper's colour.
            const bool unseen = ink == RGB(0, 0, 0) && GetBkMode(dc) == TRANSPARENT;
            SetTextColor(dc, unseen ? GetBkColor(dc) : RGB(0, 0, 0));
        }
        const int height = DrawTextA(dc, lines[i].c_str(), -1, &line, wrap ? DT_WORDBREAK : DT_SINGLELINE);
        if (reverse) SetTextColor(dc, ink);
        // At least one text row is added even if drawing reports less, so an empty string still
        // takes its place. With wrapping, a text drawn three rows high moves the next line down by
        // all three.
        line.top += std::max<int>(height, metrics.tmHeight);
    }
    EndPaint(window, &paint);
}

// The buffer is one character longer than the text because GetWindowTextA also writes a
// terminating zero; the resize then takes that zero off. An empty text gives an empty string.
std::string TextOf(HWND window) {
    std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
    text.resize(text.size() - 1);
    return text;
}

// Paints a rich edit whose characters have formats of their own: the
// parent's colours, then the text run by run, words wrapped at the edge.
void PaintRuns(HWND window, const std::string& text, const std::vector<CharStyle>& styles, const COLORREF* own) {
    // Needs at least one style per character of the text, since it indexes both by the same
    // position; EditProc resizes the styles just before calling. It walks the text word by word,
    // moves to a new line when a word does not fit, and splits each word into runs of equal style
    // for drawing.
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    HBRUSH brush = nullptr;
    if (HWND parent = GetParent(window))
        brush = reinterpret_cast<HBRUSH>(
            SendMessageA(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
    RECT client{};
    GetClientRect(window, &client);
    if (brush) FillRect(dc, &client, brush);
    // Read once, after the parent has answered and before any run is drawn, since drawing changes
    // the device context's text colour. Uncoloured runs use this value.
    const COLORREF ink = own ? *own : GetTextColor(dc);
    HGDIOBJ base = reinterpret_cast<HGDIOBJ>(SendMessageA(window, WM_GETFONT, 0, 0));
    LOGFONTA logical{};
    // Without a font to describe, the runs are drawn in a default face 16 pixels high; the
    // negative height asks for character height and not cell height.
    if (!base || !GetObjectA(base, sizeof logical, &logical)) logical.lfHeight = -16, logical.lfWeight = FW_NORMAL;
    // One font per mix of bold and italic.
    HFONT fonts[4] = {};
    // The index is built from two bits, 1 for bold and 2 for italic, so fonts[3] is both. fontOf
    // computes the same index from a character's effects, and the two must stay in step.
    for (int i = 0; i < 4; ++i) {
        LOGFONTA f = logical;
        if (i & 1) f.lfWeight = FW_BOLD;
        if (i & 2) f.lfItalic = 1;
        fonts[i] = CreateFontIndirectA(&f);
    }
    auto fontOf = [&](const CharStyle& c) {
        return fonts[((c.effects & CFE_BOLD) ? 1 : 0) | ((c.effects & CFE_ITALIC) ? 2 : 0)];
    };
    HFONT plain = fonts[0];
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRICA metrics{};
    SelectObject(dc, plain);
    GetTextMetricsA(dc, &metrics);
    const LONG left = client.left + 2, right = client.right - 2;
    // Measures a stretch of text by adding up its runs, each in its own font, because bold text is
    // wider than plain. It leaves the last run's font selected, so the drawing loop selects its
    // own font before drawing.
    auto width = [&](size_t from, size_t to) {
        LONG w = 0;
        for (size_t i = from; i < to;) {
            size_t j = i;
            while (j < to && styles[j] == styles[i]) ++j;
            SelectObject(dc, fontOf(styles[i]));
            SIZE size{};
            GetTextExtentPoint32A(dc, text.data() + i, static_cast<int>(j - i), &size);
            w += size.cx;
            i = j;
        }
        return w;
    };
    // Line height comes from the plain font's metrics for the whole text, so mixed bold and italic
    // runs share one baseline step.
    LONG x = left, y = client.top + 2;
    // Where the current paragraph's lines start and end.
    LONG lineLeft = left, wrapLeft = left, lineRight = right;
    bool paragraphStart = true;
    for (size_t i = 0; i < text.size() && y < client.bottom;) {
        if (paragraphStart) {
            paragraphStart = false;
            // A paragraph takes its layout from its first character alone. EM_SETPARAFORMAT writes
            // the same values to all characters of a paragraph, so which one is read does not
            // matter there.
            const CharStyle& p = styles[i];
            const LONG indent = left + p.startIndent / kTwipsPerPixel;
            // Keeps the line at least one pixel wide when the two indents together are larger than
            // the control.
            lineRight = std::max(indent + 1, right - p.rightIndent / kTwipsPerPixel);
            if (p.numbering == PFN_BULLET) {
                // The bullet is a filled square scaled to the font and not a character: with a
                // text height of 16 its side is max(3, 4) = 4 pixels.
                const LONG dot = std::max<LONG>(3, metrics.tmHeight / 4);
                // Room from the indent to the text. An offset of 360 twips gives 24 pixels; with
                // no offset, a dot of 4 still leaves 12, so the text does not run into the mark.
                const LONG cell = std::max<LONG>(p.offset / kTwipsPerPixel, 3 * dot);
                HBRUSH ink = CreateSolidBrush(p.coloured ? p.colour : (own ? *own : GetTextColor(dc)));
                // Centres the mark on the ascent and one pixel lower: an ascent of 13 and a dot of
                // 4 give 9 / 2 + 1 = 5 pixels below the line's top.
                const LONG top = y + (metrics.tmAscent - dot) / 2 + 1;
                RECT mark{indent + dot / 2, top, indent + dot / 2 + dot, top + dot};
                FillRect(dc, &mark, ink);
                DeleteObject(ink);
                // Wrapped lines start under the text, not under the bullet.
                lineLeft = wrapLeft = indent + cell;
            } else {
                // Without a bullet the offset applies to the second and later lines only. A start
                // indent of 24 pixels and an offset of 16 put the first line at 24 and the rest at
                // 40; a negative offset moves them left.
                lineLeft = indent;
                wrapLeft = indent + p.offset / kTwipsPerPixel;
            }
            x = lineLeft;
        }
        // Skipped without moving the pen, so "\r\n" breaks the line once, at the '\n'.
        if (text[i] == '\r') {
            ++i;
            continue;
        }
        if (text[i] == '\n') {
            x = left, y += metrics.tmHeight, ++i;
            paragraphStart = i < text.size();
            continue;
        }
        // Collects either one word or one stretch of spaces. Handling them apart lets a line break
        // fall before a word while the spaces stay at the end of the line above.
        size_t end = i;
        const bool blank = text[i] == ' ';
        while (end < text.size() && text[end] != '\n' && text[end] != '\r' && (text[end] == ' ') == blank) ++end;
        const LONG w = width(i, end);
        // With the pen at 80, the limit at 100 and a word of 30, 110 > 100 moves the word to the
        // next line. The tests against wrapLeft and lineLeft leave a word at the start of a line
        // where it is, so one wider than the control does not push down an empty line first.
        if (!blank && x > wrapLeft && x > lineLeft && x + w > lineRight) x = wrapLeft, y += metrics.tmHeight;
        for (size_t k = i; k < end;) {
            size_t j = k;
            while (j < end && styles[j] == styles[k]) ++j;
            const CharStyle& c = styles[k];
            SelectObject(dc, fontOf(c));
            SetTextColor(dc, c.coloured ? c.colour : ink);
            const LONG segment = width(k, j);
            // One pixel wider than measured, and drawn without clipping, so the slant or overhang
            // of a last letter is not cut off.
            RECT at{x, y, x + segment + 1, y + metrics.tmHeight};
            // Spaces show nothing by themselves and are only drawn when underlined; the pen moves
            // past them in either case.
            if (!blank || (c.effects & CFE_UNDERLINE)) DrawTextA(dc, text.data() + k, static_cast<int>(j - k), &at, DT_SINGLELINE | DT_NOCLIP);
            if (c.effects & CFE_UNDERLINE) {
                HBRUSH line = CreateSolidBrush(c.coloured ? c.colour : ink);
                // The underline is a bar one pixel high just below the ascent, drawn by hand
                // because the four fonts are made without one.
                RECT under{x, y + metrics.tmAscent, x + segment, y + metrics.tmAscent + 1};
                FillRect(dc, &under, line);
                DeleteObject(line);
            }
            x += segment;
            k = j;
        }
        i = end;
    }
    SelectObject(dc, base);
    // The four fonts are made for this one painting and are owned here, so they must go before
    // returning or each repaint would leave four more behind. The control's own font, base, is not
    // deleted.
    for (HFONT f : fonts) DeleteObject(f);
    EndPaint(window, &paint);
}

LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Lifetime(window, message)) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case WM_PAINT: {
            std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
            GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
            text.resize(text.size() - 1);
            const auto style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
            COLORREF colour = 0;
            std::vector<CharStyle> styles;
            // Copies colour and styles out of the model and answers whether the colour counts.
            // Painting happens after WithModel has returned, because it sends messages to the
            // parent and to this window.
            const bool own = WithModel(window, [&](Model& m) -> LRESULT {
                colour = m.format.crTextColor;
                styles = m.styles;
                return (m.format.dwMask & CFM_COLOR) != 0;
            }) != 0;
            // Brings the copy to the text's length, which PaintRuns relies on.
            styles.resize(text.size());
            // One character that differs from the default is enough to need the run painter. A
            // plain edit, or a rich edit with no character formats, goes the shorter way through
            // PaintLines.
            const bool runs = std::any_of(styles.begin(), styles.end(), [](const CharStyle& c) { return c != CharStyle{}; });
            if (runs) {
                PaintRuns(window, text, styles, own ? &colour : nullptr);
                return 0;
            }
            PaintLines(window, WM_CTLCOLOREDIT, {text}, -1, (style & ES_MULTILINE) != 0, own ? &colour : nullptr);
            return 0;
        }
        case EM_LIMITTEXT:
            // Acts on later typing and on WM_SETTEXT; text already in the control is not cut. A
            // limit of 0 means none.
            WithModel(window, [&](Model& m) -> LRESULT { return m.limit = wParam, 0; });
            return 0;
        case EM_SETMODIFY:
            WithModel(window, [&](Model& m) -> LRESULT { return m.modified = wParam != 0, 0; });
            return 0;
        case EM_SETSEL: {
            const size_t length = static_cast<size_t>(GetWindowTextLengthA(window));
            // A negative position means the end of the text and one past the end is pulled back to
            // it. For a text of 5 characters, 0 and -1 select 0 to 5, and 3 and 99 select 3 to 5.
            auto clamp = [&](LPARAM at) { return at < 0 ? length : std::min(length, static_cast<size_t>(at)); };
            WithModel(window, [&](Model& m) -> LRESULT {
                // Goes through int first, so that a -1 passed as a 32-bit value is still negative
                // when widened.
                m.selectionFrom = clamp(static_cast<LPARAM>(static_cast<int>(wParam)));
                m.selectionTo = clamp(lParam);
                if (m.selectionFrom > m.selectionTo) std::swap(m.selectionFrom, m.selectionTo);
                return 0;
            });
            return 0;
        }
        case EM_SETCHARFORMAT:
            if (!lParam) return 0;
            WithModel(window, [&](Model& m) -> LRESULT {
                const auto* format = reinterpret_cast<const CHARFORMATA*>(lParam);
                // Formats characters only when a selection is asked for, is not empty and SCF_ALL
                // is absent. Otherwise the control's own format below changes, even for
                // SCF_SELECTION with nothing selected.
                if ((wParam & SCF_SELECTION) && !(wParam & SCF_ALL) && m.selectionFrom < m.selectionTo) {
                    m.styles.resize(std::max(m.styles.size(), m.selectionTo));
                    for (size_t i = m.selectionFrom; i < m.selectionTo; ++i) {
                        CharStyle& c = m.styles[i];
                        for (DWORD bit : {DWORD(CFE_BOLD), DWORD(CFE_ITALIC), DWORD(CFE_UNDERLINE)})
                            if (format->dwMask & bit) c.effects = (c.effects & ~bit) | (format->dwEffects & bit);
                        if (format->dwMask & CFM_COLOR) c.coloured = true, c.colour = format->crTextColor;
                    }
                    return 0;
                }
                // The mask is added to and not replaced, so a call that sets something else does
                // not make an earlier colour stop counting. SCF_ALL also clears the characters'
                // own formats, which would otherwise hide the new one.
                if (format->dwMask & CFM_COLOR) m.format.crTextColor = format->crTextColor;
                m.format.dwMask |= format->dwMask;
                if (wParam & SCF_ALL)
                    for (CharStyle& c : m.styles) c.ClearCharacter();
                return 0;
            });
            return 1;
        case EM_SETPARAFORMAT: {
            if (!lParam) return 0;
            const std::string text = TextOf(window);
            const auto* format = reinterpret_cast<const PARAFORMAT*>(lParam);
            WithModel(window, [&](Model& m) -> LRESULT {
                m.styles.resize(text.size());
                const size_t from = std::min(m.selectionFrom, text.size()), to = std::min(m.selectionTo, text.size());
                // The start of the text is handled apart, because from - 1 would wrap round and
                // make rfind search the whole text. In "ab\ncd" with from 4, the search back finds
                // the break at 2, so the paragraph starts at 3.
                const size_t before = from == 0 ? std::string::npos : text.rfind('\n', from - 1);
                const size_t start = before == std::string::npos ? 0 : before + 1;
                // Searches from the last selected character and not from the one after it, so a
                // selection that ends with a line break does not spill into the next paragraph. In
                // "ab\ncd" with 0 to 3 selected, the search from 2 finds that break and only "ab"
                // is formatted.
                size_t end = text.find('\n', to > from ? to - 1 : to);
                if (end == std::string::npos) end = text.size();
                for (size_t i = start; i < end; ++i) {
                    CharStyle& c = m.styles[i];
                    if (format->dwMask & PFM_NUMBERING) c.numbering = format->wNumbering;
                    if (format->dwMask & PFM_STARTINDENT) c.startIndent = format->dxStartIndent;
                    if (format->dwMask & PFM_RIGHTINDENT) c.rightIndent = format->dxRightIndent;
                    if (format->dwMask & PFM_OFFSET) c.offset = format->dxOffset;
                }
                return 0;
            });
            InvalidateRect(window, nullptr, TRUE);
            return 1;
        }
        case EM_REPLACESEL: {
            // Read before WithModel and stored after it; inside, text and styles are cut and
            // filled at the same positions, so each remaining character keeps its format.
            std::string text = TextOf(window);
            const std::string with = lParam ? reinterpret_cast<const char*>(lParam) : "";
            WithModel(window, [&](Model& m) -> LRESULT {
                m.styles.resize(text.size());
                const size_t from = std::min(m.selectionFrom, text.size()), to = std::min(m.selectionTo, text.size());
                // New text takes the format of the first character it replaces, or of the
                // character before the insertion point, or the default at the very start.
                const CharStyle kept = from < to ? m.styles[from] : from > 0 ? m.styles[from - 1] : CharStyle{};
                text.replace(from, to - from, with);
                m.styles.erase(m.styles.begin() + static_cast<std::ptrdiff_t>(from),
                               m.styles.begin() + static_cast<std::ptrdiff_t>(to));
                m.styles.insert(m.styles.begin() + static_cast<std::ptrdiff_t>(from), with.size(), kept);
                // Leaves an empty selection behind the new text, so repeated calls append one
                // after the other. With lParam null the selected text is just removed.
                m.selectionFrom = m.selectionTo = from + with.size();
                return 0;
            });
            // Goes straight to DefWindowProcA, since the WM_SETTEXT case of this procedure would
            // reset the styles just worked out.
            DefWindowProcA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        }
        case EM_SETBKGNDCOLOR:
            return WithModel(window, [&](Model& m) -> LRESULT {
                COLORREF old = m.background;
                m.background = static_cast<COLORREF>(lParam);
                return old;
            });
        case EM_SETEVENTMASK:
            return WithModel(window, [&](Model& m) -> LRESULT {
                DWORD old = m.eventMask;
                m.eventMask = static_cast<DWORD>(lParam);
                return old;
            });
        case WM_SETTEXT: {
            // A null text is passed on with styles and selection untouched.
            if (!lParam) return DefWindowProcA(window, message, wParam, lParam);
            std::string text = reinterpret_cast<const char*>(lParam);
            WithModel(window, [&](Model& m) -> LRESULT {
                // With a limit of 5, "abcdefg" is stored as "abcde". The cut has to come before
                // the styles are sized, and the cut copy is what goes to DefWindowProcA.
                if (m.limit && text.size() > m.limit) text.resize(m.limit);
                // A new text starts in the control's own format.
                m.styles.assign(text.size(), CharStyle{});
                m.selectionFrom = m.selectionTo = 0;
                return 0;
            });
            LRESULT result = DefWindowProcA(window, message, wParam, reinterpret_cast<LPARAM>(text.c_str()));
            InvalidateRect(window, nullptr, TRUE);
            return result;
        }
        case WM_CHAR: {
            const char c = static_cast<char>(wParam);
            std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
            GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
            text.resize(text.size() - 1);
            // Typing works at the end of the text: backspace takes the last character off and a
            // printable one is added after it. Backspace in an empty edit changes nothing and
            // sends no notice.
            if (c == '\b') {
                if (text.empty()) return 0;
                text.pop_back();
            } else if (static_cast<unsigned char>(c) >= 0x20) {
                const bool full = WithModel(window, [&](Model& m) -> LRESULT { return m.limit && text.size() >= m.limit; });
                if (full) return 0;
                text.push_back(c);
            } else {
                return 0;
            }
            DefWindowProcA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
            WithModel(window, [&](Model& m) -> LRESULT {
                // Matches the styles to the text again: the removed character's style goes with it
                // and a typed one starts in the default format.
                m.styles.resize(text.size());
                return m.modified = true, 0;
            });
            InvalidateRect(window, nullptr, TRUE);
            // Of the ways to change the text here, only typing tells the parent; WM_SETTEXT and
            // EM_REPLACESEL send no EN_CHANGE.
            NotifyParent(window, EN_CHANGE);
            return 0;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The shared row model of list boxes and combo boxes.
LRESULT Rows(HWND window, UINT request, WPARAM wParam, LPARAM lParam, bool sorted = false) {
    // Takes LB_ messages for both kinds of control; ComboProc translates its own first. The whole
    // request runs on the model copy, and an index outside the rows answers LB_ERR.
    return WithModel(window, [&](Model& m) -> LRESULT {
        const int count = static_cast<int>(m.rows.size());
        const int index = static_cast<int>(wParam);
        switch (request) {
            case LB_ADDSTRING: {
                Row row{lParam ? reinterpret_cast<const char*>(lParam) : "", 0};
                auto at = m.rows.end();
                // upper_bound puts a row after those that compare equal without case, so
                // duplicates keep the order they were added in. It relies on the rows being sorted
                // already, which holds as long as each was added with sorted set.
                if (sorted)
                    at = std::upper_bound(m.rows.begin(), m.rows.end(), row, [](const Row& a, const Row& b) {
                        return strcasecmp(a.text.c_str(), b.text.c_str()) < 0;
                    });
                // Taken before the insertion, which makes the iterator invalid.
                const int placed = static_cast<int>(at - m.rows.begin());
                m.rows.insert(at, std::move(row));
                // With row 2 selected, a new row at 1 pushes the selected one to 3, and the index
                // follows.
                if (m.selection >= placed) ++m.selection;
                return placed;
            }
            case LB_DELETESTRING:
                if (index < 0 || index >= count) return LB_ERR;
                m.rows.erase(m.rows.begin() + index);
                // Deleting the selected row leaves nothing selected instead of passing the
                // selection to a neighbour. The answer is the number of rows left.
                if (m.selection == index) m.selection = -1;
                else if (m.selection > index) --m.selection;
                return count - 1;
            case LB_RESETCONTENT:
                m.rows.clear();
                m.selection = -1;
                m.top = 0;
                return 0;
            case LB_SETCURSEL:
                if (index < 0 || index >= count) {
                    // An index out of range clears the selection as well as answering LB_ERR, so
                    // -1 is the way to select nothing.
                    m.selection = -1;
                    return LB_ERR;
                }
                m.selection = index;
                return index;
            case LB_GETCURSEL: return m.selection;
            case LB_GETTEXT:
                if (index < 0 || index >= count || !lParam) return LB_ERR;
                // Copies the terminating zero too but does not count it: "abc" writes 4 bytes and
                // answers 3. The caller's buffer must hold the length from LB_GETTEXTLEN plus one.
                std::memcpy(reinterpret_cast<char*>(lParam), m.rows[static_cast<size_t>(index)].text.c_str(),
                            m.rows[static_cast<size_t>(index)].text.size() + 1);
                return static_cast<LRESULT>(m.rows[static_cast<size_t>(index)].text.size());
            case LB_GETTEXTLEN:
                if (index < 0 || index >= count) return LB_ERR;
                return static_cast<LRESULT>(m.rows[static_cast<size_t>(index)].text.size());
            case LB_GETCOUNT: return count;
            case LB_GETTOPINDEX: return m.top;
            case LB_SETTOPINDEX:
                // The max lets index 0 through for an empty list, so scrolling to the top is no
                // error there.
                if (index < 0 || index >= std::max(count, 1)) return LB_ERR;
                m.top = index;
                return 0;
            case LB_GETITEMDATA:
                if (index < 0 || index >= count) return LB_ERR;
                return m.rows[static_cast<size_t>(index)].data;
            case LB_SETITEMDATA:
                if (index < 0 || index >= count) return LB_ERR;
                m.rows[static_cast<size_t>(index)].data = lParam;
                return 0;
            case LB_FINDSTRINGEXACT: {
                if (!lParam) return LB_ERR;
                const char* text = reinterpret_cast<const char*>(lParam);
                for (int i = 0; i < count; ++i) {
                    // Starts after the given row and wraps round to end with that row itself: from
                    // 2 among 4 rows the order is 3, 0, 1, 2, and -1 starts at row 0. With no rows
                    // the loop does not run, so there is no division by zero.
                    const int at = (index + 1 + i) % count;
                    if (strcasecmp(m.rows[static_cast<size_t>(at)].text.c_str(), text) == 0) return at;
                }
                return LB_ERR;
            }
        }
        return 0;
    });
}

LRESULT ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Lifetime(window, message)) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case WM_PAINT: {
            std::vector<std::string> lines;
            int selected = -1;
            WithModel(window, [&](Model& m) -> LRESULT {
                for (size_t i = size_t(std::max(0, m.top)); i < m.rows.size(); ++i) lines.push_back(m.rows[i].text);
                selected = m.selection - std::max(0, m.top);
                return 0;
            });
            PaintLines(window, WM_CTLCOLORLISTBOX, lines, selected, false, nullptr);
            return 0;
        }
        case LB_ADDSTRING: case LB_DELETESTRING: case LB_RESETCONTENT: case LB_SETCURSEL: case LB_GETCURSEL:
        case LB_GETTEXT: case LB_GETTEXTLEN: case LB_GETCOUNT: case LB_GETTOPINDEX: case LB_SETTOPINDEX:
        case LB_GETITEMDATA: case LB_SETITEMDATA: case LB_FINDSTRINGEXACT: {
            const bool sorted = (GetWindowLongPtrA(window, GWL_STYLE) & LBS_SORT) != 0;
            LRESULT result = Rows(window, message, wParam, lParam, sorted);
            // Requests that only read the rows must not cause a repaint; the rest do, whether or
            // not they succeeded.
            if (message != LB_GETCURSEL && message != LB_GETTEXT && message != LB_GETTEXTLEN &&
                message != LB_GETCOUNT && message != LB_GETITEMDATA && message != LB_FINDSTRINGEXACT &&
                message != LB_GETTOPINDEX) {
                InvalidateRect(window, nullptr, TRUE);
            }
            return result;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Combo requests by their list-box counterparts.
UINT ComboToList(UINT message) {
    switch (message) {
        case CB_ADDSTRING: return LB_ADDSTRING;
        case CB_DELETESTRING: return LB_DELETESTRING;
        case CB_GETCOUNT: return LB_GETCOUNT;
        case CB_GETCURSEL: return LB_GETCURSEL;
        case CB_GETLBTEXT: return LB_GETTEXT;
        case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
        case CB_RESETCONTENT: return LB_RESETCONTENT;
        case CB_SETCURSEL: return LB_SETCURSEL;
        case CB_GETITEMDATA: return LB_GETITEMDATA;
        case CB_SETITEMDATA: return LB_SETITEMDATA;
        case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
    }
    return 0;
}

LRESULT ComboProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Lifetime(window, message)) return DefWindowProcA(window, message, wParam, lParam);
    if (message == CB_LIMITTEXT) {
        WithModel(window, [&](Model& m) -> LRESULT { return m.limit = wParam, 0; });
        return TRUE;
    }
    if (message == CB_SETEXTENDEDUI) return 0;
    if (UINT list = ComboToList(message)) {
        // Combo rows are never sorted: the sorted argument is left at its default of false.
        LRESULT result = Rows(window, list, wParam, lParam);
        if (list == LB_SETCURSEL || list == LB_RESETCONTENT) {
            // The combo's text is the selected row's.
            std::string text;
            // After LB_RESETCONTENT or a failed LB_SETCURSEL the selection is -1, so text stays
            // empty and the combo's shown text is cleared.
            WithModel(window, [&](Model& m) -> LRESULT {
                if (m.selection >= 0) text = m.rows[static_cast<size_t>(m.selection)].text;
                return 0;
            });
            DefWindowProcA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
            InvalidateRect(window, nullptr, TRUE);
        }
        return result;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The bounds may be given the wrong way round, as an up-down control allows, but std::clamp needs
// them in order. With minimum 100 and maximum 0, a position of 120 becomes 100.
int Clamp(const Model& m, int position) {
    const int low = std::min(m.minimum, m.maximum), high = std::max(m.minimum, m.maximum);
    return std::clamp(position, low, high);
}

LRESULT ScrollProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Lifetime(window, message)) {
        // A model starts with the range 0 to 100, but a scroll bar starts with 0 to 0, so its
        // position stays 0 until SBM_SETRANGE. This must follow Lifetime, which has just made the
        // model.
        if (message == WM_NCCREATE) WithModel(window, [](Model& m) -> LRESULT { return m.maximum = 0, 0; });
        return DefWindowProcA(window, message, wParam, lParam);
    }
    switch (message) {
        case SBM_SETPOS:
            return WithModel(window, [&](Model& m) -> LRESULT {
                const int old = m.position;
                m.position = Clamp(m, static_cast<int>(wParam));
                return old;
            });
        case SBM_GETPOS: return WithModel(window, [](Model& m) -> LRESULT { return m.position; });
        case SBM_SETRANGE:
            return WithModel(window, [&](Model& m) -> LRESULT {
                m.minimum = static_cast<int>(wParam);
                m.maximum = static_cast<int>(lParam);
                // A narrower range pulls the position in: at 80, a new range of 0 to 50 gives 50.
                m.position = Clamp(m, m.position);
                return m.position;
            });
        case SBM_GETRANGE:
            return WithModel(window, [&](Model& m) -> LRESULT {
                // Either pointer may be null, for a caller who wants just one bound.
                if (wParam) *reinterpret_cast<int*>(wParam) = m.minimum;
                if (lParam) *reinterpret_cast<int*>(lParam) = m.maximum;
                return 0;
            });
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Pixels kept free at each end of a track bar, and half the thumb's length. As 5 is less than 8,
// the thumb stays inside the client area at both ends of the range.
constexpr int kTrackEnd = 8, kThumbHalf = 5;

// Works out rectangles and tick places from the client area and the model each time, storing
// nothing. Lengths are measured along the bar and across it, and only place() turns them into x
// and y, so one calculation serves horizontal and vertical bars.
LRESULT TrackGeometry(HWND window, const Model& m, UINT message, WPARAM wParam, LPARAM lParam) {
    RECT client{};
    GetClientRect(window, &client);
    const bool vertical = (GetWindowLongPtrA(window, GWL_STYLE) & TBS_VERT) != 0;
    const int length = static_cast<int>(vertical ? client.bottom : client.right);
    const int across = static_cast<int>(vertical ? client.right : client.bottom);
    const int track = std::max(0, length - 2 * kTrackEnd);
    const int range = m.maximum - m.minimum;
    // For a bar 116 pixels long the track is 116 - 16 = 100, so position 25 in 0 to 100 lies at 8
    // + 25 = 33 and the thumb covers 28 to 38. An empty or reversed range puts everything at the
    // start, which also avoids dividing by zero.
    auto along = [&](int value) { return kTrackEnd + (range > 0 ? (value - m.minimum) * track / range : 0); };
    auto place = [&](int from, int to, int side0, int side1) {
        RECT r = vertical ? RECT{side0, from, side1, to} : RECT{from, side0, to, side1};
        if (lParam) *reinterpret_cast<RECT*>(lParam) = r;
        return LRESULT{0};
    };
    if (message == TBM_GETCHANNELRECT) return place(kTrackEnd, length - kTrackEnd, across / 2 - 2, across / 2 + 2);
    if (message == TBM_GETTHUMBRECT) {
        const int at = along(m.position);
        return place(at - kThumbHalf, at + kThumbHalf, 2, across - 2);
    }
    const int index = static_cast<int>(wParam);
    // Index 0 is the first tick after the minimum, and the two end ticks are not counted. A range
    // of 0 to 10 has the indexes 0 to 8, for the values 1 to 9; others answer -1.
    if (index < 0 || index >= range - 1) return -1;
    return along(m.minimum + index + 1);
}

LRESULT TrackProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Lifetime(window, message)) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case TBM_GETPOS: return WithModel(window, [](Model& m) -> LRESULT { return m.position; });
        case TBM_GETRANGEMIN: return WithModel(window, [](Model& m) -> LRESULT { return m.minimum; });
        case TBM_GETRANGEMAX: return WithModel(window, [](Model& m) -> LRESULT { return m.maximum; });
        case TBM_GETCHANNELRECT:
        case TBM_GETTHUMBRECT:
        case TBM_GETTICPOS:
            return WithModel(window, [&](Model& m) -> LRESULT { return TrackGeometry(window, m, message, wParam, lParam); });
        case TBM_SETPOS:
            // The position comes in lParam; wParam only says whether to repaint.
            WithModel(window, [&](Model& m) -> LRESULT { return m.position = Clamp(m, static_cast<int>(lParam)), 0; });
            if (wParam) InvalidateRect(window, nullptr, TRUE);
            return 0;
        case TBM_SETRANGE:
            WithModel(window, [&](Model& m) -> LRESULT {
                // Both bounds are packed into lParam as 16-bit halves, minimum in the low word.
                // The cast to short restores the sign, so 0xFFFF is read as -1.
                m.minimum = static_cast<short>(LOWORD(lParam));
                m.maximum = static_cast<short>(HIWORD(lParam));
                m.position = Clamp(m, m.position);
                return 0;
            });
            if (wParam) InvalidateRect(window, nullptr, TRUE);
            return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT UpDownProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Lifetime(window, message)) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case UDM_SETRANGE:  // high word the lower bound, low word the upper
            WithModel(window, [&](Model& m) -> LRESULT {
                m.maximum = static_cast<short>(LOWORD(lParam));
                m.minimum = static_cast<short>(HIWORD(lParam));
                m.position = Clamp(m, m.position);
                return 0;
            });
            return 0;
        case UDM_GETRANGE:
            // Packs the bounds as UDM_SETRANGE takes them, upper in the low word, so the answer
            // can be passed straight back.
            return WithModel(window, [](Model& m) -> LRESULT { return MAKELPARAM(m.maximum, m.minimum); });
        case UDM_SETPOS:
            return WithModel(window, [&](Model& m) -> LRESULT {
                const int old = m.position;
                m.position = Clamp(m, static_cast<short>(LOWORD(lParam)));
                return old;
            });
        // Cut to 16 bits, so a position of -1 answers 65535 and the caller has to cast it to
        // short.
        case UDM_GETPOS: return WithModel(window, [](Model& m) -> LRESULT { return static_cast<WORD>(m.position); });
        case UDM_SETBUDDY:
            return WithModel(window, [&](Model& m) -> LRESULT {
                HWND old = m.buddy;
                m.buddy = reinterpret_cast<HWND>(wParam);
                return reinterpret_cast<LRESULT>(old);
            });
        case UDM_GETBUDDY: return WithModel(window, [](Model& m) -> LRESULT { return reinterpret_cast<LRESULT>(m.buddy); });
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Tool tips keep their tools; nothing pops up headless.
LRESULT ToolTipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Lifetime(window, message)) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case TTM_ACTIVATE: case TTM_SETDELAYTIME: case TTM_ADDTOOLA: case TTM_DELTOOLA: case TTM_UPDATETIPTEXTA:
            // Adding a tool answers 1 for success; the other four messages answer 0.
            return message == TTM_ADDTOOLA;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Describes one built-in class by its name and procedure, for AddControlClasses to put into the
// shared list.
std::shared_ptr<platform::detail::WindowClass> Control(const char* name, WNDPROC proc) {
    auto windowClass = std::make_shared<platform::detail::WindowClass>();
    windowClass->name = name;
    windowClass->proc = proc;
    windowClass->system = true;
    return windowClass;
}

}  // namespace

int SetScrollPos(HWND window, int bar, int position, BOOL redraw) {
    // The window here is the scroll bar control itself; the bars built into a window's frame are
    // not handled and answer 0.
    if (bar != SB_CTL) return 0;
    LRESULT old = SendMessageA(window, SBM_SETPOS, static_cast<WPARAM>(position), 0);
    if (redraw) InvalidateRect(window, nullptr, TRUE);
    return static_cast<int>(old);
}

int GetScrollPos(HWND window, int bar) {
    return bar == SB_CTL ? static_cast<int>(SendMessageA(window, SBM_GETPOS, 0, 0)) : 0;
}

BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw) {
    if (bar != SB_CTL || !IsWindow(window)) return FALSE;
    // A negative minimum survives the trip through WPARAM, because ScrollProc casts it back to
    // int.
    SendMessageA(window, SBM_SETRANGE, static_cast<WPARAM>(minimum), maximum);
    if (redraw) InvalidateRect(window, nullptr, TRUE);
    return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum) {
    if (bar != SB_CTL || !IsWindow(window)) return FALSE;
    // The two pointers travel as message parameters and ScrollProc writes through them, so either
    // may be null.
    SendMessageA(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(minimum), reinterpret_cast<LPARAM>(maximum));
    return TRUE;
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    // Set to FALSE first, so each early return reports failure. As the returned value is 0 then
    // too, this flag is the only way to tell a failure from a real 0.
    if (translated) *translated = FALSE;
    HWND item = GetDlgItem(dialog, id);
    if (!item) return 0;
    char text[64] = {};
    GetWindowTextA(item, text, sizeof text);
    char* end = nullptr;
    const char* start = text;
    while (*start == ' ') ++start;
    // An unsigned reading refuses a minus sign, since strtoll would accept it and the result would
    // turn into a large positive number.
    if (!isSigned && *start == '-') return 0;
    const long long value = std::strtoll(start, &end, 10);
    // No digits were read, as with an empty field or "abc". Text after a number is allowed: "12px"
    // gives 12.
    if (end == start) return 0;
    if (translated) *translated = TRUE;
    return static_cast<UINT>(value);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) return FALSE;
    char text[32];
    // The same bits read two ways: 0xFFFFFFFF is written as "-1" when signed and as "4294967295"
    // when not.
    if (isSigned) std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    else std::snprintf(text, sizeof text, "%u", value);
    return SetWindowTextA(item, text);
}

namespace platform::detail {

// Appends to the list and leaves classes already there in place. Edit and RichEdit share EditProc,
// so character and paragraph formats work in both.
void AddControlClasses(std::vector<std::shared_ptr<WindowClass>>& classes) {
    classes.push_back(Control("Button", ButtonProc));
    classes.push_back(Control("Edit", EditProc));
    classes.push_back(Control("RichEdit", EditProc));
    classes.push_back(Control("ListBox", ListProc));
    classes.push_back(Control("ComboBox", ComboProc));
    classes.push_back(Control("ScrollBar", ScrollProc));
    classes.push_back(Control("msctls_trackbar32", TrackProc));
    classes.push_back(Control("msctls_updown32", UpDownProc));
    classes.push_back(Control("tooltips_class32", ToolTipProc));
}

}  // namespace platform::detail
