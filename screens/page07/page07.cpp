// Screen 7, the aircraft book: one aircraft a spread, its text running from
// the left page on to the right one.
#include "screens/books/book.h"

namespace {

// Describes fourteen spreads, each with its title, picture and text number on the left half, and
// hands them to one static Book that serves the C functions. Index line n leads to page 2 + 2 * n,
// so indexStrings and the entry table must list the titles in the same order.
books::Design Aircraft() {
    books::Design d{};
    d.name = "page07";
    d.base = 17000;
    d.leftTitle = {17006, 107, 99, 338, 24};
    d.leftPicture = {17007, 198, 139, 150, 177};
    d.leftText = {17008, 107, 332, 338, 362};
    d.rightText = {17009, 589, 99, 336, 595};
    d.indexTab = {17010, 12, 75, 87, 187};
    d.indexMarker = {17011, 931, 93, 59, 159};
    d.indexTitle = {17012, 589, 99, 344, 24};
    d.firstIndexLine = {17013, 589, 139, 336, 20};
    d.previous = {17027, 85, 615, 74, 98};
    d.next = {17028, 823, 605, 122, 99};
    d.closedBook = 10129, d.openBook = 10135, d.tabImage = 10131, d.markerImage = 10133;
    d.previousImage = 10137, d.nextImage = 10139;
    d.lastPage = 28;
    d.indexStrings = {5860, 5861, 5862, 5863, 5864, 5865, 5866, 5867, 5856, 5857, 5858, 5859, 5868, 5869};
    // Runs to 2 + 2 * 13 = 28, which has to agree with lastPage; the count of 14 must follow
    // indexStrings.
    for (int n = 0; n < 14; ++n) d.indexPages.push_back(2 + 2 * n);
    // Spreads 2 to 28: picture, title, text.
    constexpr int kEntries[][3] = {
        {10931, 5860, 11908}, {10933, 5861, 11909}, {10935, 5862, 11910}, {10937, 5863, 11911},
        {10939, 5864, 11912}, {10941, 5865, 11913}, {10943, 5866, 11914}, {10945, 5867, 11915},
        {10923, 5856, 11904}, {10925, 5857, 11905}, {10927, 5858, 11906}, {10929, 5859, 11907},
        {10947, 5868, 11916}, {10949, 5869, 11917},
    };
    // The table puts the picture first but Half takes the title first, so the first spread becomes
    // title 5860, picture 10931, text 11908. The right Half stays empty because the one text
    // number covers both pages.
    for (const auto& e : kEntries) d.spreads.push_back({books::Half{e[1], e[0], e[2]}, books::Half{}});
    d.splitText = true;
    return d;
}

books::Book g_book(Aircraft());

}  // namespace

extern "C" {

int32_t Page07Reference = 0;

_UI_CONTROL* UIGetScreen_() { return g_book.MainArray(); }

LRESULT UIWndProcScreen_(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return g_book.Procedure(window, message, wParam, lParam);
}

const books::Book* PageBook() { return &g_book; }

}  // extern "C"
