// Screen 6, the medals book: six medals, two to a spread.
#include "screens/books/book.h"

namespace {

// Fills a books::Design with control rectangles, image numbers, index and spreads, and builds one
// static Book from it. The C functions keep no book state of their own and all work on that Book.
// The spread at position i belongs to page 2 + 2 * i, so three spreads give a lastPage of 6, and
// two medals share each index page.
books::Design Medals() {
    books::Design d{};
    d.name = "page06";
    d.base = 16000;
    d.leftTitle = {16006, 160, 70, 309, 24};
    d.leftFrame = {16007, 267, 110, 96, 24};
    d.leftPicture = {16008, 243, 110, 144, 208};
    d.leftText = {16009, 160, 334, 309, 362};
    d.rightTitle = {16010, 562, 61, 290, 24};
    d.rightFrame = {16011, 667, 101, 96, 24};
    d.rightPicture = {16012, 643, 101, 144, 208};
    d.rightText = {16013, 562, 324, 290, 369};
    d.indexTab = {16014, 49, 112, 57, 64};
    d.indexMarker = {16015, 913, 118, 42, 49};
    d.indexTitle = {16016, 562, 61, 309, 24};
    // Numbers 16017 to 16022 stay free before previous, one for each of the six index strings.
    d.firstIndexLine = {16017, 562, 101, 290, 20};
    d.previous = {16023, 142, 590, 101, 108};
    d.next = {16024, 770, 581, 99, 116};
    d.closedBook = 10117, d.openBook = 10123, d.tabImage = 10119, d.markerImage = 10121;
    d.previousImage = 10125, d.nextImage = 10127;
    d.lastPage = 6;
    d.indexStrings = {3587, 3588, 3589, 3590, 3591, 3592};
    d.indexPages = {2, 2, 4, 4, 6, 6};
    // Medal k: its name 3586 + k, its text 10623 + k and its picture.
    constexpr int kPictures[] = {10099, 10107, 10101, 10109, 10105, 10103};
    // k counts from 1, hence the k - 1: medal(2) gives name 3588, picture 10107 and text 10625.
    auto medal = [&](int k) { return books::Half{3586 + k, kPictures[k - 1], 10623 + k}; };
    d.spreads = {{medal(1), medal(2)}, {medal(3), medal(4)}, {medal(5), medal(6)}};
    return d;
}

books::Book g_book(Medals());

}  // namespace

extern "C" {

int32_t Page06Reference = 0;

_UI_CONTROL* UIGetScreen_() { return g_book.MainArray(); }

LRESULT UIWndProcScreen_(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return g_book.Procedure(window, message, wParam, lParam);
}

// The book's table, for its tests.
const books::Book* PageBook() { return &g_book; }

}  // extern "C"
