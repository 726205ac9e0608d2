// The four reference books: opening, the index, turning pages, the last
// page, the halves without entries, page07's split text, leaving, and the
// index and a spread of each as kept frames.
#include <algorithm>
#include <filesystem>

#include "tests/screens/page06/fixture.h"
#include "outside/settings/stringtable.h"
#include "tools/lib/vextools.h"

namespace {

using booktest::BookScreenTest;

struct BookCase {
    int screen, base, last;
    std::vector<int> linePages;
};
const BookCase kBooks[] = {
    {6, 16000, 6, {2, 2, 4, 4, 6, 6}},
    {7, 17000, 28, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28}},
    {8, 18000, 74, {2, 12, 26, 42, 68, 74}},
    {9, 19000, 124, {2, 24, 36, 50, 60, 66, 74, 88, 96, 116}},
};

void PrintTo(const BookCase& c, std::ostream* os) { *os << "screen " << c.screen; }

class Books : public BookScreenTest, public testing::WithParamInterface<BookCase> {};

TEST_P(Books, OpensOnItsCoverAndByItselfHalfASecondLater) {
    const BookCase& c = GetParam();
    Start();
    Show(c.screen);
    ASSERT_NE(Book(), nullptr);
    EXPECT_EQ(Book()->design().base, c.base);
    EXPECT_EQ(GetDlgItem(host_, c.base + 2), nullptr);  // not open yet
    EXPECT_EQ(booktest::DrawnImages().back(), Book()->design().closedBook);
    const int base = c.base;
    EXPECT_TRUE(Pump([&] { return GetDlgItem(host_, base + 2) != nullptr; }, 3));
    EXPECT_EQ(Book()->Page(), 0);
    EXPECT_EQ(Text(Book()->design().indexTitle.id), "Contents");
    // The timer is gone: no second book array.
    Pump([] { return false; }, 1);
    int edges = 0;
    for (Panelwnd* control = UIMaster::Instance()->Window(); control; control = control->Next())
        edges += control->Id() == base + 2;
    EXPECT_EQ(edges, 1);
}

TEST_P(Books, EveryIndexLineOpensItsPageAndTheTabComesBack) {
    const BookCase& c = GetParam();
    Start();
    Show(c.screen);
    OpenIt();
    const books::Design& d = Book()->design();
    ASSERT_EQ(d.indexPages, c.linePages);
    ASSERT_EQ(d.spreads.size(), static_cast<size_t>(c.last / 2));
    for (size_t n = 0; n < c.linePages.size(); ++n) {
        const int line = d.firstIndexLine.id + static_cast<int>(n);
        EXPECT_TRUE(Enabled(line)) << line;
        EXPECT_EQ(Text(line), SystemSettings::WindowsDisplayString(static_cast<UINT>(d.indexStrings[n]))) << line;
        Click(line);
        EXPECT_EQ(Book()->Page(), c.linePages[n]) << line;
        EXPECT_FALSE(Enabled(line));
        EXPECT_TRUE(Enabled(d.indexTab.id));
        EXPECT_EQ(Text(d.indexTitle.id), "");
        Click(d.indexTab.id);
        EXPECT_EQ(Book()->Page(), 0);
    }
}

TEST_P(Books, NextStopsAtTheLastPageAndPreviousAtTheIndex) {
    const BookCase& c = GetParam();
    Start();
    Show(c.screen);
    OpenIt();
    const books::Design& d = Book()->design();
    EXPECT_FALSE(Enabled(d.previous.id));
    Click(d.previous.id);
    EXPECT_EQ(Book()->Page(), 0);
    Click(d.firstIndexLine.id + static_cast<int>(c.linePages.size()) - 1);
    while (Book()->Page() < c.last && Enabled(d.next.id)) Click(d.next.id);
    EXPECT_EQ(Book()->Page(), c.last);
    EXPECT_FALSE(Enabled(d.next.id));
    Click(d.next.id);
    EXPECT_EQ(Book()->Page(), c.last);
    Click(d.previous.id);
    EXPECT_EQ(Book()->Page(), c.last - 2);
    EXPECT_TRUE(Enabled(d.next.id));
}

TEST_P(Books, EveryPageTurnsWithItsSoundAndFindsEveryTextItsTableNames) {
    const BookCase& c = GetParam();
    Start();
    Show(c.screen);
    vextest::LogCapture log;
    OpenIt();
    const books::Design& d = Book()->design();
    int turns = 1;
    while (Enabled(d.next.id)) {
        Click(d.next.id);
        ++turns;
        const books::Spread& s = d.spreads[static_cast<size_t>(Book()->Page() / 2 - 1)];
        // Every text of the data set's recognition guide runs on to the
        // right page; elsewhere an empty right half is cleared.
        const bool written = d.splitText || s.right.text;
        EXPECT_EQ(Text(d.rightText.id).empty(), !written) << Book()->Page();
    }
    EXPECT_EQ(Book()->Page(), c.last);
    EXPECT_EQ(turns, c.last / 2 + 1);
    EXPECT_NE(std::find(booktest::PlayedSounds().begin(), booktest::PlayedSounds().end(), 20003),
              booktest::PlayedSounds().end());
    EXPECT_TRUE(log.With("ERROR:").empty()) << log.All();
    EXPECT_FALSE(log.Has("???"));
}

TEST_P(Books, AnEdgeClosesTheBookAndGoesBack) {
    const BookCase& c = GetParam();
    Start();
    Show(c.screen);
    OpenIt();
    Click(c.base + 2 + (c.screen % 4));
    EXPECT_EQ(UIMaster::Instance()->Screen(), 11);
    EXPECT_EQ(GetDlgItem(host_, c.base + 2), nullptr);
    EXPECT_EQ(UIPopScreen(), 1);  // the stack is empty again: the menu
}

INSTANTIATE_TEST_SUITE_P(FourBooks, Books, testing::ValuesIn(kBooks),
                         [](const auto& info) { return "page0" + std::to_string(info.param.screen); });

// The tables, transcribed: the manual's texts run 11008 to 11117 in page
// order over the halves with pictures; chapter 4 opens on spread 50 with
// its left half empty.
TEST_F(BookScreenTest, TheManualsChapterFourOpensOnAnEmptyLeftHalf) {
    Start();
    Show(9);
    const books::Design& d = Book()->design();
    int next = 11008;
    for (const books::Spread& s : d.spreads)
        for (const books::Half& h : {s.left, s.right}) {
            EXPECT_EQ(h.title != 0, h.picture != 0);
            EXPECT_EQ(h.text, h.picture ? next++ : 0);
        }
    EXPECT_EQ(next, 11118);
    OpenIt();
    Click(19015 + 2);  // chapter 3 (36): its last spread 48 has a left half only
    while (Book()->Page() < 48) Click(19026);
    EXPECT_EQ(Text(19006), "Weapons");
    EXPECT_NE(Text(19008), "");
    EXPECT_EQ(Text(19009), "");  // 48's right half is empty
    Click(19026);  // on to 50: chapter 4
    EXPECT_EQ(Book()->Page(), 50);
    EXPECT_EQ(Text(19006), "");
    EXPECT_EQ(Text(19008), "");  // cleared, not the previous page's
    EXPECT_EQ(Text(19009), SystemSettings::WindowsDisplayString(4740));
    EXPECT_FALSE(Text(19011).empty());
}

TEST_F(BookScreenTest, TheMedalsFirstTwoLinesOpenTheSameSpread) {
    Start();
    Show(6);
    OpenIt();
    Click(16017);
    EXPECT_EQ(Book()->Page(), 2);
    EXPECT_EQ(Text(16006), SystemSettings::WindowsDisplayString(3587));
    EXPECT_EQ(Text(16010), SystemSettings::WindowsDisplayString(3588));
    Click(16014);
    Click(16018);
    EXPECT_EQ(Book()->Page(), 2);
}

// page07's text split at its first "^p": without one only the left page has
// text (the right one is cleared); a second "^p" stays in the right page.
TEST_F(BookScreenTest, TheAircraftTextIsSplitAtItsFirstPageBreak) {
    const std::string data = dir_.file("data");
    std::filesystem::create_directories(data);
    for (const auto& entry : std::filesystem::directory_iterator(vextest::DataSet())) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && (name.ends_with(".FNT") || name == "stringsE.tab"))
            std::filesystem::copy_file(entry.path(), data + "/" + name);
    }
    vextools::Output output(data);
    ASSERT_TRUE(vextools::WriteStringTable(output, settings::LongTextFileName("E"),
                                           {{11908, "one^ptwo^pthree"}, {11909, "only one page"}}));
    Start(data);
    Show(7);
    OpenIt();
    Click(17013);
    EXPECT_EQ(Text(17008), "one");
    EXPECT_EQ(Text(17009), "two^pthree");
    Click(17028);
    EXPECT_EQ(Book()->Page(), 4);
    EXPECT_EQ(Text(17008), "only one page");
    EXPECT_EQ(Text(17009), "");
}

// Kept frames: each book's index and one spread.
TEST_F(BookScreenTest, TheIndexAndASpreadOfEachBookAsKept) {
    struct Kept {
        int screen, line;
        const char* index;
        const char* spread;
    };
    const Kept kept[] = {{6, 0, "page06index.bmp", "page06spread2.bmp"},
                         {7, 0, "page07index.bmp", "page07spread2.bmp"},
                         {8, 1, "page08index.bmp", "page08spread12.bmp"},
                         {9, 3, "page09index.bmp", "page09spread50.bmp"}};
    Start();
    for (const Kept& k : kept) {
        Show(k.screen);
        OpenIt();
        ExpectKeptFrame(k.index);
        Click(Book()->design().firstIndexLine.id + k.line);
        ExpectKeptFrame(k.spread);
        UIPopScreen();
        UIPopData();
    }
}

}  // namespace
