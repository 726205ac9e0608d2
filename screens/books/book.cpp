/*
 * Runs a reference book as two control arrays on one window, the closed cover and the open book,
 * both built from a Design by the constructor. Procedure drives the rest: the init message shows
 * the cover and starts a timer, and the timer or a click leads to OpenTheBook. After that, the
 * index tab, index lines and page buttons set page_ and call TurnThePage, which redraws everything
 * from that number. The text buffer lives from Open to Close and serves both page halves.
 */
#include "screens/books/book.h"

#include <utility>

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "platform/user.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace books {

namespace {

constexpr DWORD kBitmapStyle = 0x4002020e, kButtonStyle = 0x40030f00;
constexpr DWORD kTitleStyle = 0x40020281, kTextStyle = 0x40020280;
constexpr DWORD kFlags = 0x5000, kFocusFlags = 0x5800, kBackgroundFlags = 0x15000;
constexpr int kTitleFont = 3, kTextFont = 2;
constexpr int kBackground = 1000;
constexpr int kEdgeHelp = 1223, kIndexHelp = 1219, kPreviousHelp = 1221, kNextHelp = 1222;
constexpr int kOpenSound = 20005, kEdgeSound = 20001, kTurnSound = 20003;
constexpr WPARAM kImageRequest = 6;  // a resource id, drawn without showing
constexpr int kIndexLineGap = 40, kIndexLineHeight = 20;

// Fields not set here stay zero through r{}, and callers override what differs, as Words does with
// the text colour. The window class follows the type alone, so an index line drawn as overlay text
// is still a clickable BUTTON.
_UI_CONTROL Record(int type, int appearance, DWORD style, int x, int y, int cx, int cy, int id, DWORD flags) {
    _UI_CONTROL r{};
    r.check = kUIControlCheck;
    r.type = type;
    r.appearance = appearance;
    r.className = type == UI_TYPE_BUTTON ? "BUTTON" : "STATIC";
    r.style = style;
    r.x = x, r.y = y, r.cx = cx, r.cy = cy;
    r.id = id;
    r.userFlags = flags;
    r.textColor = r.backColor = -1;
    return r;
}

_UI_CONTROL Background() {
    return Record(UI_TYPE_BITMAP, UI_APPEARANCE_PUSHBUTTON, kBitmapStyle, 0, 0, 1024, 768, kBackground,
                  kBackgroundFlags);
}

_UI_CONTROL ImageButton(const Place& p, int help, DWORD flags = kFlags) {
    _UI_CONTROL r = Record(UI_TYPE_BUTTON, UI_APPEARANCE_IMAGE, kButtonStyle, p.x, p.y, p.cx, p.cy, p.id, flags);
    r.idWindowHelp = help;
    return r;
}

_UI_CONTROL Words(const Place& p, DWORD style, int font) {
    _UI_CONTROL r = Record(UI_TYPE_OVERLAYTEXT, UI_APPEARANCE_PUSHBUTTON, style, p.x, p.y, p.cx, p.cy, p.id, kFlags);
    r.font = font;
    r.textColor = 0;
    return r;
}

_UI_CONTROL Picture(const Place& p) {
    return Record(UI_TYPE_IMAGESTATIC, UI_APPEARANCE_PUSHBUTTON, kBitmapStyle, p.x, p.y, p.cx, p.cy, p.id, kFlags);
}

// An id of 0 or less, or one the window does not hold, gives null, and Enable, Write and Show then
// do nothing. TurnThePage can thus address every place without asking which ones the book has.
HWND Control(HWND window, int id) { return id > 0 ? GetDlgItem(window, id) : nullptr; }

void Enable(HWND window, int id, bool on) {
    if (HWND control = Control(window, id)) EnableWindow(control, on ? TRUE : FALSE);
}

void Write(HWND window, int id, const char* text) {
    if (HWND control = Control(window, id)) SendMessageA(control, UM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void Show(HWND window, int id, int image) {
    if (HWND control = Control(window, id)) SendMessageA(control, UM_SETIMAGE, kImageRequest, image);
}

const char* String(int id) {
    const char* text = SystemSettings::WindowsDisplayString(static_cast<UINT>(id));
    return text ? text : "";
}

}  // namespace

// The arrays are filled only here. UICreateDialog and UIDestroyDialog are given the same data()
// pointer, so adding records later could move the storage while the dialog is up.
Book::Book(Design design) : d_(std::move(design)) {
    const int b = d_.base;
    main_.push_back(Background());
    _UI_CONTROL cover = ImageButton(Place{b + 1, 0, 0, 1024, 768}, 0, kFocusFlags);
    cover.activateSound = kOpenSound;
    main_.push_back(cover);
    // The array is passed as a bare pointer without a count, so this zeroed record must stay last
    // to mark its end.
    main_.push_back(_UI_CONTROL{});

    book_.push_back(Background());
    const Place edges[] = {{b + 2, 0, 0, 1024, 50}, {b + 3, 0, 0, 50, 768}, {b + 4, 973, 0, 50, 768},
                           {b + 5, 0, 713, 1024, 50}};
    for (const Place& edge : edges) {
        _UI_CONTROL r = ImageButton(edge, kEdgeHelp, edge.id == b + 2 ? kFocusFlags : kFlags);
        r.activateSound = kEdgeSound;
        book_.push_back(r);
    }
    // In id order, as the book's table has them.
    auto titled = [&](const Place& p) {
        if (p.id) book_.push_back(Words(p, kTitleStyle, kTitleFont));
    };
    auto pictured = [&](const Place& p) {
        if (p.id) book_.push_back(Picture(p));
    };
    auto texted = [&](const Place& p) {
        if (p.id) book_.push_back(Words(p, kTextStyle, kTextFont));
    };
    titled(d_.leftTitle);
    pictured(d_.leftFrame);
    pictured(d_.leftPicture);
    texted(d_.leftText);
    titled(d_.rightTitle);
    pictured(d_.rightFrame);
    pictured(d_.rightPicture);
    texted(d_.rightText);
    book_.push_back(ImageButton(d_.indexTab, kIndexHelp));
    book_.push_back(ImageButton(d_.indexMarker, kIndexHelp));
    titled(d_.indexTitle);
    // With a first line at y 100, the third (n = 2) lies at 180 and has id first.id + 2. Click
    // subtracts first.id to get n back, so these ids must stay consecutive and unshared.
    for (size_t n = 0; n < d_.indexStrings.size(); ++n) {
        const Place& first = d_.firstIndexLine;
        _UI_CONTROL line = Record(UI_TYPE_BUTTON, UI_APPEARANCE_OVERLAYTEXT, kButtonStyle, first.x,
                                  first.y + kIndexLineGap * static_cast<int>(n), first.cx, kIndexLineHeight,
                                  first.id + static_cast<int>(n), kFlags);
        line.font = kTextFont;
        book_.push_back(line);
    }
    book_.push_back(ImageButton(d_.previous, kPreviousHelp));
    book_.push_back(ImageButton(d_.next, kNextHelp));
    book_.push_back(_UI_CONTROL{});
}

LRESULT Book::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case UM_INITSCREEN: Open(window); break;
        case UM_TERMSCREEN: Close(window); break;
        case UM_NOTIFY:
            if (lParam == UM_NOTIFY_CLICKED) Click(window, static_cast<int>(wParam));
            break;
        case WM_TIMER:
            // KillTimer does not remove a WM_TIMER already queued, so timer_ is tested too: a late
            // tick after a click on the cover finds 0 and is ignored. Otherwise the tick posts the
            // cover's own click.
            if (wParam == kOpenTimer && timer_) {
                KillTimer(window, kOpenTimer);
                timer_ = 0;
                PostMessageA(window, UM_NOTIFY, static_cast<WPARAM>(d_.base + 1), UM_NOTIFY_CLICKED);
            }
            break;
        default: break;
    }
    return 0;
}

void Book::Open(HWND window) {
    page_ = 0;
    buffer_.assign(kTextSize, '\0');
    Show(window, kBackground, d_.closedBook);
    timer_ = SetTimer(window, kOpenTimer, 500, nullptr);
}

void Book::Close(HWND window) {
    if (timer_) KillTimer(window, kOpenTimer);
    timer_ = 0;
    // The swap gives the memory back, which clear() need not do. ShowHalf and ShowSplitText test
    // for an empty buffer before loading a text.
    std::vector<char>().swap(buffer_);
}

void Book::OpenTheBook(HWND window) {
    if (timer_) KillTimer(window, kOpenTimer);
    timer_ = 0;
    // The open book's controls must exist before TurnThePage, which finds them by id and would
    // otherwise write to nothing.
    UICreateDialog(window, BookArray(), true);
    page_ = 0;
    TurnThePage(window);
}

void Book::Click(HWND window, int id) {
    const int b = d_.base;
    if (id == b + 1) return OpenTheBook(window);
    if (id >= b + 2 && id <= b + 5) {
        UIDestroyDialog(window, BookArray(), true);
        UIDefaultCancelButtonHandler(window);
        return;
    }
    if (id == d_.indexTab.id) {
        page_ = 0;
        return TurnThePage(window);
    }
    const int lines = static_cast<int>(d_.indexStrings.size());
    if (id >= d_.firstIndexLine.id && id < d_.firstIndexLine.id + lines) {
        // The line number is bounded by indexStrings, so indexPages needs at least as many
        // entries. Its values should be even, as spreads start at even pages and the buttons step
        // by 2.
        page_ = d_.indexPages[static_cast<size_t>(id - d_.firstIndexLine.id)];
        return TurnThePage(window);
    }
    if (id == d_.previous.id) {
        Enable(window, d_.previous.id, false);
        // Page 2 goes back to 0, the index, and page 0 stays. TurnThePage enables the button again
        // unless it shows the index.
        if (page_ - 2 >= 0) page_ -= 2;
        return TurnThePage(window);
    }
    if (id == d_.next.id) {
        Enable(window, d_.next.id, false);
        // With lastPage 10, page 8 moves to 10, and from 10 the sum 12 fails the test, so the page
        // stays.
        if (page_ + 2 <= d_.lastPage) page_ += 2;
        return TurnThePage(window);
    }
}

void Book::TurnThePage(HWND window) {
    debug("STATUS: %s: page %d\n", d_.name, page_);
    if (SystemSettings::PlayUISounds())
        if (UIMaster* master = UIMaster::Instance()) master->PlaySoundByID(kTurnSound);
    // This image comes first because the marker, pictures and buttons are drawn over it; shown
    // later, it would cover them.
    Show(window, kBackground, d_.openBook);
    const Place pageWords[] = {d_.leftTitle, d_.leftText, d_.rightTitle, d_.rightText};
    const int lines = static_cast<int>(d_.indexStrings.size());
    if (page_ == 0) {
        Enable(window, d_.indexTab.id, false);
        Enable(window, d_.indexMarker.id, false);
        Show(window, d_.indexMarker.id, d_.markerImage);
        Enable(window, d_.previous.id, false);
        Write(window, d_.indexTitle.id, String(kIndexTitleString));
        for (int n = 0; n < lines; ++n) {
            Write(window, d_.firstIndexLine.id + n, String(d_.indexStrings[static_cast<size_t>(n)]));
            Enable(window, d_.firstIndexLine.id + n, true);
        }
        for (const Place& p : pageWords) {
            Enable(window, p.id, false);
            Write(window, p.id, "");
        }
    } else {
        Enable(window, d_.indexTab.id, true);
        Show(window, d_.indexTab.id, d_.tabImage);
        Enable(window, d_.indexMarker.id, false);
        Enable(window, d_.previous.id, true);
        Show(window, d_.previous.id, d_.previousImage);
        // The index lines are disabled as well as blanked, so that a click on a spread cannot hit
        // an unseen line.
        for (int n = 0; n < lines; ++n) {
            Enable(window, d_.firstIndexLine.id + n, false);
            Write(window, d_.firstIndexLine.id + n, "");
        }
        // The index title belongs to the index: over a spread it would
        // stand across the right page's title.
        Write(window, d_.indexTitle.id, "");
        for (const Place& p : pageWords) Enable(window, p.id, true);
        // Page 2 gives spread 0, page 4 spread 1, page 10 spread 4. A page past the table takes an
        // empty Spread, whose zeros make the titles and texts blank.
        const size_t spread = static_cast<size_t>(page_ / 2 - 1);
        const Spread shown = spread < d_.spreads.size() ? d_.spreads[spread] : Spread{};
        if (d_.splitText) {
            // The blank Place has id 0, so ShowHalf returns before the text and ShowSplitText
            // fills both pages. The spread's right half is not read in such a book.
            ShowHalf(window, shown.left, d_.leftTitle, d_.leftPicture, Place{});
            ShowSplitText(window, shown.left.text);
        } else {
            ShowHalf(window, shown.left, d_.leftTitle, d_.leftPicture, d_.leftText);
            ShowHalf(window, shown.right, d_.rightTitle, d_.rightPicture, d_.rightText);
        }
    }
    if (page_ >= d_.lastPage) {
        Enable(window, d_.next.id, false);
    } else {
        Enable(window, d_.next.id, true);
        Show(window, d_.next.id, d_.nextImage);
    }
    UIGraphicsBlitOverlaysBuffer();
}

// A half without an entry is cleared, so that nothing of the page shown
// before stays on it; its picture went with the open book's image.
void Book::ShowHalf(HWND window, const Half& half, const Place& title, const Place& picture, const Place& text) {
    Write(window, title.id, half.title > 0 ? String(half.title) : "");
    if (half.picture > 0) Show(window, picture.id, half.picture);
    if (!text.id) return;
    if (half.text > 0 && !buffer_.empty()) {
        // Both halves load into the same buffer, so the left text must be sent before the right
        // one overwrites it. The limit must match the size Open allocates.
        UILoadText(SystemSettings::WindowsStringTable(), static_cast<UINT>(half.text), buffer_.data(), kTextSize,
                   nullptr);
        Write(window, text.id, buffer_.data());
    } else {
        Write(window, text.id, "");
    }
}

// The entry's text over both pages: before its first "^p" on the left,
// after it on the right.
void Book::ShowSplitText(HWND window, int text) {
    // These will point into buffer_ and hold only until the next load. A pointer still null, as
    // both are when text is 0, is written as an empty string, which clears the page shown before.
    char* pages[2] = {nullptr, nullptr};
    if (text > 0 && !buffer_.empty()) {
        UILoadText(SystemSettings::WindowsStringTable(), static_cast<UINT>(text), buffer_.data(), kTextSize, nullptr);
        UIFindPageBreaks(buffer_.data(), pages, 2);
    }
    Write(window, d_.leftText.id, pages[0] ? pages[0] : "");
    Write(window, d_.rightText.id, pages[1] ? pages[1] : "");
}

}  // namespace books
