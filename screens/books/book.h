// The reference books (screens 6 to 9): one design, a table per book. A
// book opens on its closed cover, opens itself half a second later (or at a
// click), and shows page 0, an index of clickable lines, and spreads 2, 4,
// ... up to its last page, each a left and a right half with a title, a
// picture and a text. Leaving through an edge returns to the screen before.
#pragma once

#include <vector>

#include "platform/wintypes.h"
#include "ui/panelwnd/uicontrol.h"

namespace books {

// A control of a book's page: its id (0: the book has none) and place.
struct Place {
    int id, x, y, cx, cy;
};

// What a page half shows; 0 for none of it.
struct Half {
    int title, picture, text;
};
struct Spread {
    Half left, right;
};

struct Design {
    const char* name;  // "page06", for the log
    int base;          // B: the closed book is B + 1, the edges B + 2 to B + 5
    // The controls of the open book.
    Place leftTitle, leftPicture, leftText, rightTitle, rightPicture, rightText;
    Place leftFrame, rightFrame;  // picture frames never written (page06); id 0 for none
    Place indexTab, indexMarker, indexTitle;
    Place firstIndexLine;  // the others follow 40 apart
    Place previous, next;
    // Images.
    int closedBook, openBook, tabImage, markerImage, previousImage, nextImage;
    int lastPage;
    std::vector<int> indexStrings;  // one a line, in order
    std::vector<int> indexPages;    // the page each line opens
    std::vector<Spread> spreads;    // spreads[i] is page 2 + 2i
    // One text over both pages, split at its first "^p" (page07).
    bool splitText;
};

constexpr int kOpenTimer = 1027;
constexpr int kIndexTitleString = 1153;
constexpr int kTextSize = 0x3000;

// One book's arrays and state; each module has one.
class Book {
public:
    explicit Book(Design design);

    _UI_CONTROL* MainArray() { return main_.data(); }
    _UI_CONTROL* BookArray() { return book_.data(); }
    LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    const Design& design() const { return d_; }
    int Page() const { return page_; }

private:
    void Open(HWND window);
    void Close(HWND window);
    void Click(HWND window, int id);
    void OpenTheBook(HWND window);
    void TurnThePage(HWND window);
    void ShowHalf(HWND window, const Half& half, const Place& title, const Place& picture, const Place& text);
    void ShowSplitText(HWND window, int text);

    Design d_;
    std::vector<_UI_CONTROL> main_, book_;
    int page_ = 0;
    UINT_PTR timer_ = 0;
    std::vector<char> buffer_;
};

}  // namespace books
