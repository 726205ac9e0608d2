// The waypoint panel and the editing of the route: previous and next,
// insert, delete, restore, the edit dialogs and dragging on the map, each
// change handed to the campaign with all seven values of the waypoint.
#include "tests/screens/page14/fixture.h"

#include <cstring>

namespace {

using planningtest::Call;
using planningtest::Campaign;
using planningtest::Drawn;
using planningtest::Point;

// The next dialog's answer and text, and what the screen asked.
struct DialogScript {
    int answer = 1;
    intptr_t data = 0;
    std::string text;
    // Keeps the title of each dialog asked for, in order, so a test can also prove that none was
    // opened.
    std::vector<int> titles;
};
DialogScript g_dialog;

// Stands in for the list dialog. The caller's value is written only on OK, so a screen that
// ignored a cancel would go on with its own old value.
int ListAnswer(HWND, int title, int, intptr_t* data, char*, int) {
    g_dialog.titles.push_back(title);
    if (g_dialog.answer == 1) *data = g_dialog.data;
    return g_dialog.answer;
}
int EditAnswer(HWND, int title, char* text, int maximum) {
    g_dialog.titles.push_back(title);
    if (g_dialog.answer == 1) {
        std::strncpy(text, g_dialog.text.c_str(), size_t(maximum));
        // strncpy adds no end mark when the text fills the room. The caller's buffer therefore
        // needs maximum + 1 bytes.
        text[maximum] = 0;
    }
    return g_dialog.answer;
}

class RouteTest : public PlanningMapTest {
protected:
    void SetUp() override {
        PlanningMapTest::SetUp();
        g_dialog = DialogScript{};
        page14::Dialogs() = page14::DialogOps{ListAnswer, EditAnswer};
    }
    // Needs at least one recorded call, since back() on an empty vector is undefined. The
    // reference is good only until the next call is recorded; copy it to keep it longer.
    const Call& Last() { return Campaign::Get().calls.back(); }
};

TEST_F(RouteTest, PreviousAndNextWrapRoundTheRoute) {
    Route({{10000, 10000}, {20000, 20000}, {30000, 30000}});
    Open();
    EXPECT_EQ(Text(24085), "1");
    // Stepping back from index 0 goes to the last, 2. The panel shows the index plus one, hence
    // "3".
    Notify(page14::kIdPrevious);
    EXPECT_EQ(page14::S().current, 2);
    EXPECT_EQ(Text(24085), "3");
    Notify(page14::kIdNext);
    EXPECT_EQ(page14::S().current, 0);
    Notify(page14::kIdNext);
    EXPECT_EQ(page14::S().current, 1);
}

TEST_F(RouteTest, AnEmptyRouteTakesNoStepAndNoEdit) {
    Open();
    // The notifications go straight to the screen even though the buttons are greyed, so the
    // handlers have to refuse an empty route themselves.
    for (int id : {page14::kIdPrevious, page14::kIdNext, page14::kIdInsert, page14::kIdDelete, page14::kIdEditSpeed})
        Notify(id);
    EXPECT_EQ(page14::S().current, 0);
    EXPECT_TRUE(Campaign::Get().calls.empty());
    EXPECT_TRUE(g_dialog.titles.empty());
    EXPECT_FALSE(Enabled(page14::kIdInsert));
    EXPECT_FALSE(Enabled(page14::kIdDelete));
}

struct InsertCase {
    Point current, next;
    int x, y;
};
class InsertMidway : public RouteTest, public testing::WithParamInterface<InsertCase> {};

// Half the difference, cut toward zero, is added to the current waypoint. From (10, 20) to (15,
// 11) that is 10 + 2 = 12 and 20 - 4 = 16; the other way round, 15 - 2 = 13 and 11 + 4 = 15.
// Averaging the sums would give the same point in both directions.
TEST_P(InsertMidway, RoundsTowardTheCurrentWaypoint) {
    const InsertCase c = GetParam();
    Route({c.current, c.next});
    Open();
    Notify(page14::kIdInsert);
    ASSERT_EQ(Campaign::Get().Count("insert"), 1);
    // Index 1 puts the new waypoint between the two, directly after the current one.
    EXPECT_EQ(Last().index, 1);
    EXPECT_EQ(Last().type, 1);
    EXPECT_EQ(Last().x, c.x);
    EXPECT_EQ(Last().y, c.y);
    EXPECT_EQ(page14::S().current, 1);  // the new waypoint is selected
}
INSTANTIATE_TEST_SUITE_P(Page14, InsertMidway,
                         testing::Values(InsertCase{{10, 20}, {15, 11}, 12, 16}, InsertCase{{15, 11}, {10, 20}, 13, 15}));

TEST_F(RouteTest, InsertOnTheLastWaypointCopiesItAndDeleteOnTheFirstKeepsTheFirst) {
    Route({{10000, 10000, 1, 3, 420, 15000}, {20000, 30000, 2, 5, 380, 9000}});
    Open();
    Notify(page14::kIdNext);
    Notify(page14::kIdInsert);
    // A copy, since the steps that follow record further calls and Last() would then name another
    // one.
    const Call inserted = Last();
    // The last waypoint has no next one to go halfway to, so the new one is added at the end with
    // the same position and formation.
    EXPECT_EQ(inserted.index, 2);
    EXPECT_EQ(inserted.x, 20000);
    EXPECT_EQ(inserted.y, 30000);
    EXPECT_EQ(inserted.formation, 5);
    EXPECT_EQ(page14::S().current, 2);
    Notify(page14::kIdNext);  // to the first
    EXPECT_EQ(page14::S().current, 0);
    Notify(page14::kIdDelete);
    EXPECT_EQ(Last().what, "delete");
    EXPECT_EQ(Last().index, 0);
    // After a delete at index 0 the selection cannot move back, so it stays at 0, which is now the
    // former second waypoint.
    EXPECT_EQ(page14::S().current, 0);
    EXPECT_EQ(Campaign::Get().route.size(), 2u);
}

TEST_F(RouteTest, RestoreGoesBackToTheGeneratedRouteAndItsFirstWaypoint) {
    Route({{10000, 10000}, {20000, 20000}});
    Open();
    Notify(page14::kIdNext);
    Notify(page14::kIdInsert);
    EXPECT_EQ(Campaign::Get().route.size(), 3u);
    Notify(page14::kIdRestore);
    EXPECT_EQ(Campaign::Get().route.size(), 2u);
    // The insert had selected index 2, which is past the end of the restored route of two, so the
    // selection has to be reset with it.
    EXPECT_EQ(page14::S().current, 0);
}

struct EditCase {
    int button;
    std::string text;
    bool taken;
};
class EditLimits : public RouteTest, public testing::WithParamInterface<EditCase> {};

TEST_P(EditLimits, TakeOnlyWholeNumbersWithinTheLimits) {
    const EditCase c = GetParam();
    Route({{10000, 10000, 1, 0, 300, 12000}, {20000, 20000}});
    Open();
    g_dialog.text = c.text;
    Notify(c.button);
    // Exactly one dialog: a refused text is dropped without asking again.
    ASSERT_EQ(g_dialog.titles.size(), 1u);
    EXPECT_EQ(g_dialog.titles[0], c.button == page14::kIdEditAltitude ? 2833 : 2834);
    EXPECT_EQ(Campaign::Get().Count("modify"), c.taken ? 1 : 0) << c.text;
    // stoi throws on text such as "high", so the number is read only for the cases that are taken.
    if (c.taken) {
        const int value = std::stoi(c.text);
        EXPECT_EQ(c.button == page14::kIdEditAltitude ? Last().altitude : Last().speed, value);
    }
}
// Both upper limits are themselves allowed: 60000 and 600 pass, 60001 and 601 do not. A waypoint's
// altitude of 0 is refused, unlike the planning altitude, which may be 0.
INSTANTIATE_TEST_SUITE_P(Page14, EditLimits,
                         testing::Values(EditCase{page14::kIdEditAltitude, "0", false},
                                         EditCase{page14::kIdEditAltitude, "60001", false},
                                         EditCase{page14::kIdEditAltitude, "high", false},
                                         EditCase{page14::kIdEditAltitude, "60000", true},
                                         EditCase{page14::kIdEditSpeed, "600", true},
                                         EditCase{page14::kIdEditSpeed, "601", false}));

TEST_F(RouteTest, EditingOnlyTheFormationLeavesTheTypeAsItWas) {
    Route({{10000, 10000, 2, 0, 300, 12000}, {20000, 20000}});
    Open();
    g_dialog.data = 6;
    Notify(page14::kIdEditFormation);
    ASSERT_EQ(Campaign::Get().Count("modify"), 1);
    EXPECT_EQ(Last().formation, 6);
    // A modify carries all values of the waypoint, so the unchanged type has to be sent along;
    // leaving it at some default would overwrite the 2.
    EXPECT_EQ(Last().type, 2);
    EXPECT_EQ(Campaign::Get().route[0].type, 2);
    EXPECT_EQ(Campaign::Get().route[0].formation, 6);
    EXPECT_EQ(Text(24099), "Wall");  // formation 6 is string 5510
    // A cancelled dialog changes nothing.
    g_dialog.answer = 2;
    Notify(page14::kIdEditType);
    EXPECT_EQ(Campaign::Get().Count("modify"), 1);
}

TEST_F(RouteTest, AStartWaypointAllowsInsertButNoEditNorDelete) {
    Route({{10000, 10000, 0}, {20000, 20000, 1}});
    Open();
    EXPECT_EQ(Text(24096), "Start");
    // Inserting stays possible because the new waypoint goes after the start and leaves the start
    // itself untouched.
    EXPECT_TRUE(Enabled(page14::kIdInsert));
    EXPECT_FALSE(Enabled(page14::kIdDelete));
    for (int id : {page14::kIdEditType, page14::kIdEditFormation, page14::kIdEditAltitude, page14::kIdEditSpeed})
        EXPECT_FALSE(Enabled(id)) << id;
    Notify(page14::kIdNext);
    EXPECT_TRUE(Enabled(page14::kIdEditSpeed));
    EXPECT_TRUE(Enabled(page14::kIdDelete));
}

TEST_F(RouteTest, WithAnEscortNothingCanBeEditedOrDragged) {
    UIBriefingData::Instance()->SetEscortData("Hornet", 2, "Viper", 1, 2, false);
    ASSERT_TRUE(UIBriefingData::Instance()->HasEscort());
    Route({{10000, 10000, 1}, {20000, 20000, 1}});
    Settings().SetMapMode(0);
    Open();
    for (int id : {page14::kIdEditType, page14::kIdInsert, page14::kIdDelete}) EXPECT_FALSE(Enabled(id)) << id;
    // -1 names no waypoint, so a press on the icon finds nothing to pick up.
    EXPECT_EQ(page14::S().hits[0].waypoint, -1);
}

struct LatLongCase {
    float latitude, longitude;
    const char* text;
};
class LatLongText : public testing::TestWithParam<LatLongCase> {};

// The fraction of a degree times 60 gives the minutes: 0.51 * 60 = 30.6. For -3.4 the letter stays
// E and both parts carry the sign, -03 and -24.0.
TEST_P(LatLongText, KeepsTheLettersWhateverTheSigns) {
    char text[64];
    page14::FormatLatLong(GetParam().latitude, GetParam().longitude, text, sizeof text);
    EXPECT_STREQ(text, GetParam().text);
}
INSTANTIATE_TEST_SUITE_P(Page14, LatLongText,
                         testing::Values(LatLongCase{36.51f, 127.255f, "N36 30.6 / E127 15.3"},
                                         LatLongCase{5.25f, -3.4f, "N05 15.0 / E-03 -24.0"}));

TEST_F(RouteTest, ThePanelShowsTheWaypointsGridSquareAndPosition) {
    // The position's latitude and longitude are entered before Open, because the panel is already
    // filled while the screen opens.
    planningtest::LatLongs()[{10000, 20000}] = {36.51f, 127.255f};
    Route({{10000, 20000, 1, 0, 300, 12000}});
    Open();
    EXPECT_EQ(Text(24087), "CK");
    EXPECT_EQ(Text(24089), "10000");
    EXPECT_EQ(Text(24091), "20000");
    EXPECT_EQ(Text(24093), "N36 30.6 / E127 15.3");
    EXPECT_EQ(Text(24096), "Turn point");
}

TEST_F(RouteTest, ADragModifiesTheWaypointOncePerMoveAndRedraws) {
    // Waypoint 2 at map (300, 300): window (450, 222).
    Route({{10000, 10000, 1}, {30000, 30000, 1}, {60000, 20000, 1}});
    Open();
    Notify(page14::kIdModeEdit);
    ASSERT_EQ(Settings().MapMode(), 0);
    // Two pixels off the icon's centre in both directions; a press anywhere on the icon should do.
    MouseAt(452, 224);
    Notify(page14::kIdMap, UM_NOTIFY_LBUTTONDOWN);
    ASSERT_EQ(page14::S().dragged, 1);
    EXPECT_EQ(Text(kUIIdMessageLine), "Waypoint 2 picked up: move it and let go");
    planningtest::Record();
    // Each move must give exactly one modify and one redraw, so both counts are compared with k
    // after each step.
    for (int k = 1; k <= 3; ++k) {
        MouseAt(452 + 10 * k, 224 + 5 * k);
        Notify(page14::kIdMap, UM_NOTIFY_MOUSEMOVE);
        EXPECT_EQ(Campaign::Get().Count("modify"), k);
        EXPECT_EQ(Drawn::Get().blits, k);
    }
    // Map pixel (2 * (482 - 300), 2 * (239 - 72)) = (364, 334).
    EXPECT_EQ(Last().index, 1);
    // The waypoint goes to the pointer itself: the two pixels between press and centre are not
    // kept, or x would come from 360 and not 364. The expectation repeats the division in double
    // and the cut to int, so that both round alike.
    EXPECT_EQ(Last().x, 100 * static_cast<int>(1400 * (double(482 - 300) / 700)));
    EXPECT_EQ(Last().y, 100 * static_cast<int>(1260 * (double(239 - 72) / 630)));
    EXPECT_EQ(Last().type, 1);
    Notify(page14::kIdMap, UM_NOTIFY_LBUTTONUP);
    EXPECT_EQ(page14::S().dragged, -1);
    // Three moves and one more modify when the button is let go.
    EXPECT_EQ(Campaign::Get().Count("modify"), 4);
    EXPECT_EQ(Text(kUIIdMessageLine), "Waypoint 2 moved");
    EXPECT_EQ(page14::S().current, 0);  // dragging selects nothing
    // A move with nothing dragged changes nothing.
    Notify(page14::kIdMap, UM_NOTIFY_MOUSEMOVE);
    EXPECT_EQ(Campaign::Get().Count("modify"), 4);
}

TEST_F(RouteTest, WhereTwoIconsOverlapThePressPicksTheLaterOne) {
    Route({{30000, 30000, 1}, {30400, 30200, 1}});
    Open();
    Notify(page14::kIdModeEdit);
    // The icons are centred at (450, 222) and (452, 223), so this point lies on both. The later
    // one is drawn on top, and the right button picks up as the left one does.
    MouseAt(451, 223);
    Notify(page14::kIdMap, UM_NOTIFY_RBUTTONDOWN);
    EXPECT_EQ(page14::S().dragged, 1);
}

}  // namespace
