// Screen 8, the tactics book: texts only, a left and a right page a spread.
#include "screens/books/book.h"

namespace {

// Builds a book whose halves carry a text number or nothing, then keeps it in one static Book that
// the C functions share. The table holds 37 pairs, one for each even page up to 74. Its order
// fixes the page numbers, so the index and lastPage have to be kept in step with it by hand.
books::Design Tactics() {
    books::Design d{};
    d.name = "page08";
    d.base = 18000;
    d.leftPicture = {18006, 179, 83, 250, 200};
    d.leftText = {18007, 149, 83, 310, 612};
    d.rightPicture = {18008, 591, 83, 250, 200};
    d.rightText = {18009, 561, 83, 310, 612};
    d.indexTab = {18010, 60, 57, 81, 75};
    d.indexMarker = {18011, 876, 75, 51, 54};
    d.indexTitle = {18012, 561, 83, 310, 24};
    d.firstIndexLine = {18013, 561, 123, 310, 20};
    d.previous = {18019, 122, 633, 90, 92};
    d.next = {18020, 802, 632, 88, 93};
    d.closedBook = 10141, d.openBook = 10147, d.tabImage = 10143, d.markerImage = 10145;
    d.previousImage = 10149, d.nextImage = 10151;
    d.lastPage = 74;
    d.indexStrings = {1921, 1922, 1923, 1924, 1925, 1926};
    // These are the pages whose left half is 0, so each index entry opens on a right page. Page p
    // is pair p / 2 - 1 of the table: page 26 is pair 12, {0, 10777}.
    d.indexPages = {2, 12, 26, 42, 68, 74};
    // Left and right texts of spreads 2 to 74; 0 an empty half.
    constexpr int kTexts[][2] = {
        {0, 10752},     {10753, 10754}, {10756, 10757}, {10758, 10760}, {10761, 10762}, {0, 10763},
        {10765, 10766}, {10767, 10768}, {10769, 10771}, {10772, 10773}, {10774, 10775}, {10776, 0},
        {0, 10777},     {10778, 10779}, {10780, 10781}, {10782, 10783}, {10784, 10785}, {10786, 10787},
        {10788, 10789}, {10790, 10791}, {0, 10792},     {10793, 10794}, {10795, 10796}, {10797, 10798},
        {10799, 10800}, {10801, 10802}, {10804, 10805}, {10806, 10807}, {10808, 10809}, {10810, 10811},
        {10812, 10813}, {10814, 10815}, {10816, 10817}, {0, 10818},     {10819, 10820}, {10821, 10822},
        {0, 10823},
    };
    // Title and picture are 0 in both halves. The text numbers have gaps, such as 10755 and 10759,
    // so they can't be counted up from the first.
    for (const auto& t : kTexts) d.spreads.push_back({books::Half{0, 0, t[0]}, books::Half{0, 0, t[1]}});
    return d;
}

books::Book g_book(Tactics());

}  // namespace

extern "C" {

int32_t Page08Reference = 0;

_UI_CONTROL* UIGetScreen_() { return g_book.MainArray(); }

LRESULT UIWndProcScreen_(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return g_book.Procedure(window, message, wParam, lParam);
}

// Points at the live Book that also handles the messages, not at a copy.
const books::Book* PageBook() { return &g_book; }

}  // extern "C"
