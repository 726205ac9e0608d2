// Screen 9, the flight manual: ten chapters of pictures and texts. Every
// half of a chapter has the chapter's title; its texts follow one another
// in page order.
#include "screens/books/book.h"

namespace {

// Turns a table of chapters, each a title with its picture pairs, into the spreads of one static
// Book. Walking the chapters in order gives every half with a picture its chapter's title and the
// next text number, so table order decides both page and text. The C functions then work on the
// finished Book.
struct Chapter {
    int title;
    std::vector<std::pair<int, int>> pictures;  // left, right of each spread; 0 an empty half
};

books::Design Manual() {
    books::Design d{};
    d.name = "page09";
    d.base = 19000;
    d.leftTitle = {19006, 115, 106, 300, 24};
    d.leftPicture = {19007, 140, 146, 250, 200};
    d.leftText = {19008, 115, 362, 300, 341};
    d.rightTitle = {19009, 598, 83, 327, 24};
    d.rightPicture = {19010, 636, 123, 250, 200};
    d.rightText = {19011, 598, 339, 327, 358};
    d.indexTab = {19012, 13, 155, 80, 174};
    d.indexMarker = {19013, 925, 139, 54, 152};
    d.indexTitle = {19014, 598, 70, 327, 24};
    // Numbers 19015 to 19024 are kept for the ten index lines, and previous follows at 19025.
    d.firstIndexLine = {19015, 598, 110, 327, 20};
    d.previous = {19025, 22, 491, 92, 199};
    d.next = {19026, 918, 485, 64, 188};
    d.closedBook = 10153, d.openBook = 10159, d.tabImage = 10155, d.markerImage = 10157;
    d.previousImage = 10161, d.nextImage = 10163;
    d.lastPage = 124;
    d.indexStrings = {4737, 4738, 4739, 4740, 4741, 4742, 4743, 4744, 4745, 4746};
    // Each start is the one before plus two pages a spread: the first chapter has 11 spreads, so
    // the second starts at 2 + 22 = 24. A spread added to a chapter means raising the later starts
    // and lastPage by 2.
    d.indexPages = {2, 24, 36, 50, 60, 66, 74, 88, 96, 116};
    const Chapter chapters[] = {
        {4737,
         {{0, 10009}, {10055, 10057}, {10097, 10111}, {10193, 10213}, {10257, 10307}, {10311, 10313},
          {10315, 10317}, {10319, 10521}, {10553, 10555}, {10567, 10569}, {10897, 10921}}},
        {4738, {{0, 10007}, {10309, 10321}, {10451, 10453}, {10455, 10457}, {10459, 10575}, {10577, 10893}}},
        {4739,
         {{0, 10019}, {10397, 10399}, {10409, 10413}, {10415, 10417}, {10421, 10423}, {10425, 10429}, {10431, 0}}},
        {4740, {{0, 10003}, {10005, 10113}, {10191, 10411}, {10581, 10583}, {10891, 10901}}},
        {4741, {{0, 10393}, {10395, 10401}, {10419, 10427}}},
        {4742, {{0, 10115}, {10405, 10557}, {10559, 10561}, {10563, 10951}}},
        {4743,
         {{0, 10903}, {10905, 10907}, {10909, 10227}, {10911, 10229}, {10913, 10915}, {10917, 10919}, {10233, 0}}},
        {4744, {{0, 10225}, {10231, 10235}, {10195, 10579}, {10585, 0}}},
        {4745,
         {{0, 10045}, {10047, 10049}, {10051, 10053}, {10043, 10059}, {10061, 10063}, {10211, 10371},
          {10385, 10387}, {10389, 10403}, {10461, 10463}, {10465, 0}}},
        {4746, {{0, 10011}, {10013, 10015}, {10017, 10523}, {10525, 10533}, {10535, 10571}}},
    };
    // A half without a picture has no title and no text either.
    int text = 11008;
    // The count in text is captured by reference and runs on across chapters, while an empty half
    // uses up no number. The first chapter's 21 pictures take 11008 to 11028, so the second begins
    // at 11029. Adding or removing a picture shifts the text of every later half.
    auto half = [&](int title, int picture) {
        return picture ? books::Half{title, picture, text++} : books::Half{};
    };
    for (const Chapter& c : chapters)
        for (const auto& [left, right] : c.pictures) {
            // The left half is made first because the order of the calls hands out the numbers:
            // {10055, 10057} gets 11009 on the left and 11010 on the right.
            const books::Half l = half(c.title, left);
            d.spreads.push_back({l, half(c.title, right)});
        }
    return d;
}

// Internal linkage lets each screen have its own g_book, but the C functions below have the same
// names in every screen, so two screens can't be linked into one module.
books::Book g_book(Manual());

}  // namespace

extern "C" {

int32_t Page09Reference = 0;

_UI_CONTROL* UIGetScreen_() { return g_book.MainArray(); }

LRESULT UIWndProcScreen_(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return g_book.Procedure(window, message, wParam, lParam);
}

const books::Book* PageBook() { return &g_book; }

}  // extern "C"
