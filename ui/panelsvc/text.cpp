// The long texts of the screens: insert expansion, the page split and the
// rich edit's markers.
#include <cstring>
#include <string>

#include "platform/controls.h"
#include "platform/formatmsg.h"
#include "platform/gdi.h"
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "platform/user.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace {

// Doubles as the failure signal: UILoadText compares the destination with it to learn whether
// UIFormatText gave up.
constexpr char kFailed[] = "???";

void Failed(char* destination, int size) {
    if (size <= 0) return;
    std::strncpy(destination, kFailed, static_cast<size_t>(size) - 1);
    destination[size - 1] = '\0';
}

}  // namespace

// Expands the inserts of source into destination and returns source in every case, so the return
// value does not tell success from failure. A text that cannot be expanded, comes out empty or
// does not fit is replaced by the failure mark; it is never cut short.
const char* UIFormatText(const char* source, char* destination, int size, const char* const* arguments,
                         unsigned literal) {
    if (!destination || size <= 0) return source;
    if (!source) {
        Failed(destination, size);
        return source;
    }
    std::string work;
    // Line breaks in the source are dropped, yet they count towards kUITextLimit, because the
    // limit is measured on the source position and not on the copied length.
    for (const char* p = source; *p && p - source < kUITextLimit; ++p)
        if (*p != '\r' && *p != '\n') work.push_back(*p);
    int count = 0;
    // The argument list ends at its first null pointer or after 99 entries, so a shorter list must
    // be null-terminated.
    if (arguments)
        while (count < 99 && arguments[count]) ++count;
    // The three passes in one: an insert's own inserts expand up to two
    // levels deep, and never past the texts given.
    std::string out;
    // The terminator counts as well: 100 characters need a size of 101.
    if (!platform::FormatInserts(work.c_str(), arguments, count, literal, 2, &out) || out.empty() ||
        out.size() + 1 > static_cast<size_t>(size)) {
        Failed(destination, size);
        return source;
    }
    std::memcpy(destination, out.c_str(), out.size() + 1);
    return source;
}

// Returns the raw text with its inserts unexpanded, or null when the text is missing; the expanded
// form is in destination.
const char* UILoadText(HINSTANCE module, UINT id, char* destination, int size, const char* const* arguments) {
    // Only the low 16 bits select the text: 0x12345 looks up 0x2345.
    const UINT resource = id & 0xFFFF;
    const char* text = SettingsModuleText(module, resource);
    // Another module's texts are its string resources (a theatre's table).
    if (!text && module && module != SystemSettings::WindowsStringTable()) text = platform::FindString(module, resource);
    if (!text) {
        debug("ERROR: long text %u is missing", resource);
        Failed(destination, size);
        return nullptr;
    }
    UIFormatText(text, destination, size, arguments);
    if (destination && size > 0 && std::strcmp(destination, kFailed) == 0 && std::strcmp(text, kFailed) != 0)
        debug("ERROR: long text %u cannot be formatted", resource);
    return text;
}

// Splits the text in place, overwriting each "^p" with terminators, so it must be writable and
// outlive the pages. "one^ptwo^pthree" with n = 3 gives "one", "two" and "three"; with n = 2 the
// second page keeps "two^pthree". Entries beyond the last page found are not written, so the
// caller has to clear the array beforehand to recognise the end.
void UIFindPageBreaks(char* text, char** pages, int n) {
    if (!text || !pages || n <= 0) return;
    pages[0] = text;
    char* at = text;
    for (int found = 1; found < n; ++found) {
        char* mark = std::strstr(at, "^p");
        if (!mark) break;
        mark[0] = mark[1] = '\0';
        at = mark + 2;
        pages[found] = at;
    }
}

// ---- rich-edit markers ---------------------------------------------------------------

namespace {

std::string RichText(HWND window) {
    // The extra character is room for the terminator that GetWindowTextA writes; the second resize
    // takes it off again. Callers use offsets in this string as selection positions in the
    // control.
    std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
    text.resize(text.size() - 1);
    return text;
}

}  // namespace

void UISetTextFormat(HWND window) {
    if (!window) return;
    // A hair of margin (16 twips, a pixel) on both sides of every paragraph.
    SendMessageA(window, EM_SETSEL, 0, -1);
    PARAFORMAT paragraph{};
    paragraph.cbSize = sizeof paragraph;
    paragraph.dwMask = PFM_ALIGNMENT | PFM_STARTINDENT | PFM_RIGHTINDENT;
    paragraph.wAlignment = PFA_LEFT;
    paragraph.dxStartIndent = 16;
    paragraph.dxRightIndent = 16;
    SendMessageA(window, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));
}

// Formats the text between pairs of markers, then swaps all markers for the replacement. With the
// marker "*", "a*b*c" selects positions 2 to 3, formats "b" and, with no replacement, ends as
// "abc". With none of the handled bits set only the swap happens.
void UISetTextEffects(HWND window, const char* marker, const char* replacement, unsigned bits) {
    if (!window || !marker || !*marker) return;
    const std::string mark = marker, with = replacement ? replacement : "";
    CHARFORMATA format{};
    format.cbSize = sizeof format;
    // Only attributes named in dwMask are changed, so calls with different markers and bits can
    // add to each other's effects on the same text.
    if (bits & 0x1) format.dwMask |= CFM_BOLD, format.dwEffects |= CFE_BOLD;
    if (bits & 0x2) format.dwMask |= CFM_ITALIC, format.dwEffects |= CFE_ITALIC;
    if (bits & 0x4) format.dwMask |= CFM_UNDERLINE, format.dwEffects |= CFE_UNDERLINE;
    if (bits & 0x8) {
        format.dwMask |= CFM_COLOR;
        const UIResources* resources = UIResources::Instance();
        format.crTextColor = resources ? resources->ColorRef(UI_COLORREF_WHITE) : RGB(255, 255, 255);
    }
    PARAFORMAT paragraph{};
    paragraph.cbSize = sizeof paragraph;
    if (bits & 0x10) {
        paragraph.dwMask = PFM_NUMBERING | PFM_OFFSET;
        paragraph.wNumbering = PFN_BULLET;
        paragraph.dxOffset = 8;
    }
    // One reading serves the whole formatting pass, because setting formats does not move any
    // characters. That is why the markers are replaced only afterwards.
    const std::string text = RichText(window);
    if (format.dwMask || paragraph.dwMask) {
        for (size_t open = text.find(mark); open != std::string::npos;) {
            const size_t close = text.find(mark, open + mark.size());
            // A last marker without a partner formats nothing, but the loop below still replaces
            // it.
            if (close == std::string::npos) break;
            SendMessageA(window, EM_SETSEL, static_cast<WPARAM>(open + mark.size()), static_cast<LPARAM>(close));
            if (paragraph.dwMask) SendMessageA(window, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));
            if (format.dwMask) SendMessageA(window, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
            // The search goes on behind the closing marker, so that it is not taken as the opening
            // one of the next pair.
            open = text.find(mark, close + mark.size());
        }
    }
    // Every marker replaced, from the start; what comes after shifts.
    for (size_t at = RichText(window).find(mark); at != std::string::npos;) {
        SendMessageA(window, EM_SETSEL, static_cast<WPARAM>(at), static_cast<LPARAM>(at + mark.size()));
        SendMessageA(window, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(with.c_str()));
        // The text is read again because the replacement may differ in length from the marker.
        // Starting after the inserted text keeps a replacement that contains the marker from being
        // replaced without end.
        at = RichText(window).find(mark, at + with.size());
    }
    SendMessageA(window, EM_SETSEL, 0, 0);
}

// Empties the control and takes back what UISetTextFormat and UISetTextEffects set, including the
// margins, so a screen that wants those has to call UISetTextFormat again. A window unknown to the
// UIMaster is left untouched, since its colours come from there.
void UIResetTextEffects(HWND window) {
    UIMaster* master = UIMaster::Instance();
    Panelwnd* control = master && window ? master->FindWindowA(window) : nullptr;
    if (!control) return;
    SendMessageA(window, UM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    SendMessageA(window, EM_SETSEL, 0, -1);
    PARAFORMAT paragraph{};
    paragraph.cbSize = sizeof paragraph;
    paragraph.dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT | PFM_NUMBERING;
    SendMessageA(window, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));
    CHARFORMATA format{};
    format.cbSize = sizeof format;
    // dwEffects stays zero, so naming bold, italic and underline in the mask switches them off.
    // SCF_ALL applies the format to the control as a whole, not just to a selection.
    format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR;
    format.crTextColor = static_cast<COLORREF>(control->TextColor());
    SendMessageA(window, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    SendMessageA(window, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(control->BackColor()));
}
