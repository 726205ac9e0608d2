// The planning map: the view (zoom, scroll, modes), the toolbar and its
// menu mirror, the drawing of each layer, and the mends for stored settings
// and planning data outside what the screen can show.
#include "tests/screens/page14/fixture.h"

#include <algorithm>

#include "platform/menu.h"
#include "ui/panelsvc/services.h"

namespace {

using planningtest::Drawn;
using planningtest::Point;

// A SAM site at the map's middle, in world units.
constexpr int kMidX = 70000, kMidY = 63000;

TEST_F(PlanningMapTest, ZoomHalvesTheViewAndTheButtonsStopAtTheirLimits) {
    Open();
    EXPECT_EQ(Settings().MapCX(), 1400);
    EXPECT_EQ(Settings().MapCY(), 1260);
    // Four presses lead from zoom 1 to 5; the last two must change nothing.
    for (int k = 0; k < 6; ++k) Notify(page14::kIdZoomIn);
    EXPECT_EQ(Settings().MapZoom(), 5);
    EXPECT_EQ(Settings().MapCX(), 1400 / 16);  // 87: halved four times, truncated each time
    EXPECT_EQ(Settings().MapCY(), 1260 / 16);  // 78
    EXPECT_FALSE(Enabled(page14::kIdZoomIn));
    // Zooming in from the whole map kept the view centred: (700, 630).
    EXPECT_EQ(Settings().MapX() + Settings().MapCX() / 2, 700);
    // Half of the truncated height is 39, so the corner's y has to be 591 for the centre to stay
    // at 630.
    EXPECT_EQ(Settings().MapY() + Settings().MapCY() / 2, 630);
    // A right click on zoom out goes to the whole map at once; the menu item
    // of zoom in acts as the button.
    Notify(page14::kIdZoomOut, UM_NOTIFY_RIGHTCLICK);
    EXPECT_EQ(Settings().MapZoom(), 1);
    EXPECT_EQ(Settings().MapX(), 0);
    EXPECT_FALSE(Enabled(page14::kIdZoomOut));
    Notify(51007);
    EXPECT_EQ(Settings().MapZoom(), 2);
}

TEST_F(PlanningMapTest, ScrollingStopsAtTheMapsEdges) {
    // Height 1000 gives a step of 40.
    planningtest::g_mapHeight = 1000;
    // Zoom 2 shows half the height, 500 of 1000 pixels. The start at y 3 is less than one step
    // from the top, so a single press up has to be cut to 0 instead of going to -37.
    Settings().SetMapZoom(2);
    Settings().SetMapY(3);
    Open();
    Notify(page14::kIdScrollUp);
    EXPECT_EQ(Settings().MapY(), 0);
    // Thirty steps of 40 are 1200 pixels, far more than the 500 there are to travel, so the bottom
    // limit is reached and then pressed against.
    for (int k = 0; k < 30; ++k) Notify(page14::kIdScrollDown);
    EXPECT_EQ(Settings().MapY(), 1000 - Settings().MapCY());
    Notify(page14::kIdScrollLeft);
    EXPECT_EQ(Settings().MapX(), 0);
    // At zoom 1 the buttons do nothing.
    Settings().SetMapZoom(1);
    // The zoom and corner are changed while the screen is open, so the scroll handler has to look
    // at the current settings itself and not rely on what held at opening.
    Settings().SetMapY(0);
    Notify(page14::kIdScrollDown);
    EXPECT_EQ(Settings().MapY(), 0);
}

TEST_F(PlanningMapTest, AClickInZoomModeCentresThereAndMovesTheCursorToTheMiddle) {
    Open();
    EXPECT_EQ(Settings().MapMode(), 3);
    // Window (300, 72) 700 x 630 over the 1400 x 1260 map: (475, 247) is
    // map pixel (350, 350).
    MouseAt(475, 247);
    Notify(page14::kIdMap);
    // At zoom 2 the view is 700 x 630, so half of it, (350, 315), is taken from the clicked pixel
    // (350, 350) to get the corner (0, 35).
    EXPECT_EQ(Settings().MapZoom(), 2);
    EXPECT_EQ(Settings().MapX(), 350 - 350);
    EXPECT_EQ(Settings().MapY(), 350 - 315);
    POINT cursor{};
    GetCursorPos(&cursor);
    // The map window's middle is (300 + 350, 72 + 315). With the cursor moved there it still
    // points at the map pixel that was clicked, so another click goes deeper into the same place.
    EXPECT_EQ(cursor.x, 650);
    EXPECT_EQ(cursor.y, 387);
}

TEST_F(PlanningMapTest, StoredModeZeroOpensInZoomModeOutsideANetworkGame) {
    // Mode 0 is the one in which waypoints are dragged. As opening replaces a stored 0 by 3, a
    // test that wants to drag has to press the edit button after Open.
    Settings().SetMapMode(0);
    Open();
    EXPECT_EQ(Settings().MapMode(), 3);
}

TEST_F(PlanningMapTest, OutsideACampaignTheTheatreAndReportButtonsAreGreyed) {
    planningtest::Campaign::Get().generation = 3;
    std::vector<std::pair<int, RECT>> drawn;
    // The hook below captures nothing, so it reaches this run's list through a static pointer,
    // which is set anew each time the test runs.
    static std::vector<std::pair<int, RECT>>* images;
    images = &drawn;
    // Installed before Open so that the first drawing of the buttons is seen too. It still passes
    // the record on to DrawArt, so the screen is painted as usual.
    G_fpMiscellaneous.DrawBitmapByID = [](DrawBitmapByIDRecord r) {
        images->push_back({r.what, r.destination});
        return screentest::DrawArt(r);
    };
    Open();
    for (int id : {page14::kIdTheatreText, page14::kIdDailyReport}) {
        EXPECT_FALSE(Enabled(id)) << id;
        Panelwnd* button = UIMaster::Instance()->FindWindowA(GetDlgItem(window_, id));
        ASSERT_NE(button, nullptr);
        // A button may be painted more than once, and the last image at its corner is the one left
        // showing. If nothing was drawn there, the 0 stays and the check below fails.
        int last = 0;
        for (const auto& [image, rect] : drawn)
            if (rect.left == button->ActualX() && rect.top == button->ActualY()) last = image;
        EXPECT_EQ(last, 10763) << id;
    }
    // In a campaign they stay: a missing report screen gives message 1050.
    Close();
    planningtest::Campaign::Get().generation = 1;
    Open();
    EXPECT_TRUE(Enabled(page14::kIdDailyReport));
    Notify(page14::kIdDailyReport);
    ASSERT_EQ(platform::MessageBoxes().size(), 1u);
}

TEST_F(PlanningMapTest, AGroupSwitchSetsItsMembersAndAMemberLeavesTheGroupAlone) {
    // Switch 2 is the group and 4 and 6 are members. They start unequal, 4 off and 6 on, so that a
    // group switch which merely flipped its members would turn 6 off and be caught.
    for (int n : {2, 4, 6}) Settings().SetFlag(n, false);
    Settings().SetFlag(6, true);
    Open();
    Notify(51011);  // switch 2, menu only
    EXPECT_TRUE(Settings().Flag(2));
    EXPECT_TRUE(Settings().Flag(4));
    EXPECT_TRUE(Settings().Flag(6));
    // Turning off one member must not turn off the group switch, which is why 2 is checked again.
    Notify(24013);  // switch 4
    EXPECT_FALSE(Settings().Flag(4));
    EXPECT_TRUE(Settings().Flag(2));
}

TEST_F(PlanningMapTest, AltitudeStepsBy5000AndARightClickGoesToTheLimit) {
    // One step above the lower limit, so a single press down reaches 0 and greys the button.
    Settings().SetAltitude(5000);
    Open();
    EXPECT_EQ(Text(page14::kIdAltitudeValue), "5000");
    Notify(page14::kIdAltitudeDown);
    EXPECT_EQ(Settings().Altitude(), 0);
    EXPECT_FALSE(Enabled(page14::kIdAltitudeDown));
    Notify(page14::kIdAltitudeUp, UM_NOTIFY_RIGHTCLICK);
    EXPECT_EQ(Settings().Altitude(), 60000);
    EXPECT_FALSE(Enabled(page14::kIdAltitudeUp));
    // Leaving the lower limit has to enable the down button again, although it was the other
    // button that was pressed.
    EXPECT_TRUE(Enabled(page14::kIdAltitudeDown));
    EXPECT_EQ(Text(page14::kIdAltitudeValue), "60000");
}

// ---- threat rings ----------------------------------------------------------------------

struct RingCase {
    int range, altitude, zoom, radius;
};
class RingRadius : public PlanningMapTest, public testing::WithParamInterface<RingCase> {};

// ThreatRingRadius takes altitude and zoom from the settings, so no screen is opened here. Each
// zoom step doubles the radius: 20 at zoom 1 is 20 * 2 * 2 = 80 at zoom 3.
TEST_P(RingRadius, CountsAKilometreAPixelAtZoomOne) {
    const RingCase c = GetParam();
    Settings().SetAltitude(c.altitude);
    Settings().SetMapZoom(c.zoom);
    EXPECT_EQ(page14::ThreatRingRadius(c.range), c.radius);
}
// The last two cases fit a slant range cut at flying height. With 60000 feet as 18288 metres,
// sqrt(20000^2 - 18288^2) is about 8100, hence 8 pixels; a range of 15000 does not reach that high
// and gives 0.
INSTANTIATE_TEST_SUITE_P(Page14, RingRadius,
                         testing::Values(RingCase{20000, 0, 1, 20}, RingCase{20000, 0, 3, 80},
                                         RingCase{20000, 60000, 1, 8}, RingCase{15000, 60000, 1, 0}));

TEST_F(PlanningMapTest, ASamAndRadarSiteShowsTheRadarIconAndBothRings) {
    auto* site = new UISurfaceThreatDetails("Site", kMidX, kMidY);
    site->AddTypeInfo(0, WOFlags::FromBytes(0, 1 << 4, WOFlags::kGroundForce, 1));  // SAM
    site->AddTypeInfo(0, WOFlags::FromBytes(0, 4 << 4, WOFlags::kGroundForce, 1));  // radar
    site->SetRanges(20000, 3000, 40000);
    // Stops the test if the two type entries did not combine as expected, since the icons and
    // rings checked below depend on this type.
    ASSERT_EQ(site->UIType(), 144);
    UIMissionPlanningData::Instance()->AddSurfaceThreat(site, 1);
    Open();
    planningtest::Record();
    page14::DrawPlanningMap();
    // Two functions still give one icon, the radar's, while each function keeps its own ring:
    // 20000 gives 20 and 40000 gives 40. The middle range adds no ring.
    EXPECT_EQ(Drawn::Get().Images(), std::vector<int>{10291});
    EXPECT_EQ(Drawn::Get().Radii(), (std::vector<int>{20, 40}));
    // Windows colours hold red in the lowest byte, so this is pure red, the colour of side 1.
    EXPECT_EQ(Drawn::Get().circles[0].colour, 0x0000FFu);
    // With the radar switch off: the SAM icon and its ring only.
    Settings().SetFlag(4, false);
    // Recording starts over here; otherwise the first drawing's icon and rings would still be in
    // the lists compared below.
    planningtest::Record();
    page14::DrawPlanningMap();
    EXPECT_EQ(Drawn::Get().Images(), std::vector<int>{10287});
    EXPECT_EQ(Drawn::Get().Radii(), std::vector<int>{20});
    // Without the SAM switch either, the site draws nothing at all.
    Settings().SetFlag(13, false);
    planningtest::Record();
    page14::DrawPlanningMap();
    EXPECT_TRUE(Drawn::Get().icons.empty());
    EXPECT_TRUE(Drawn::Get().circles.empty());
}

// A segment joins neighbouring points of the same side only, so nothing runs from the second point
// to the third. Each segment is drawn twice, the second time one pixel right and down, which makes
// four lines.
TEST_F(PlanningMapTest, FebaPointsOneOneTwoTwoGiveTwoDoubledSegments) {
    auto* planning = UIMissionPlanningData::Instance();
    planning->AddFEBAPoint(10000, 10000, 1);
    planning->AddFEBAPoint(20000, 10000, 1);
    planning->AddFEBAPoint(30000, 20000, 2);
    planning->AddFEBAPoint(40000, 20000, 2);
    Open();
    planningtest::Record();
    page14::DrawPlanningMap();
    const auto& lines = Drawn::Get().lines;
    std::vector<std::pair<POINT, POINT>> yellow;
    for (const auto& l : lines)
        if (l.colour == 0x00FFFF) yellow.push_back({l.from, l.to});
    // Points (50, 50), (100, 50), (150, 100), (200, 100) at half scale: the
    // window pixels (350, 122) ... (500, 172).
    ASSERT_EQ(yellow.size(), 4u);
    // World x 10000 is map pixel 100, at half scale 50, and the map window starts at 300: 350. The
    // doubled line starts at (351, 123).
    EXPECT_EQ(yellow[0].first.x, 350);
    EXPECT_EQ(yellow[0].second.x, 400);
    EXPECT_EQ(yellow[1].first.x, 351);
    EXPECT_EQ(yellow[1].first.y, 123);
    EXPECT_EQ(yellow[2].first.x, 450);
    EXPECT_EQ(yellow[2].second.x, 500);
    EXPECT_EQ(yellow[3].second.y, 173);
}

TEST_F(PlanningMapTest, AWaypointAcrossTheWindowsEdgeHasLegsButNoIconOrHitEntry) {
    // Map x 0 is window x 300: the icon's left would be 290.
    Route({{0, 20000}, {40000, 20000}, {80000, 30000}});
    Open();
    planningtest::Record();
    page14::DrawPlanningMap();
    int white = 0;
    // Adds 1 for each white line. Three waypoints have two legs, and the one from the icon left
    // out must be among them.
    for (const auto& l : Drawn::Get().lines) white += l.colour == 0xFFFFFF;
    EXPECT_EQ(white, 2);
    EXPECT_EQ(Drawn::Get().texts, (std::vector<std::string>{"2", "3"}));
    // The hit table is packed: the skipped waypoint leaves no gap, so entry 0 stands for waypoint
    // 1. The waypoint has to be read from the entry and not taken from its place in the table.
    EXPECT_EQ(page14::S().hitCount, 2);
    EXPECT_EQ(page14::S().hits[0].waypoint, 1);
    EXPECT_EQ(page14::S().hits[1].waypoint, 2);
}

// ---- mends ----------------------------------------------------------------------------

TEST_F(PlanningMapTest, AStoredZoomOutsideOneToFiveIsClampedWithAWarning) {
    // The capture must exist before Open, because the stored values are checked and the warnings
    // written while the screen opens.
    vextest::LogCapture log;
    Settings().SetMapZoom(9);
    Settings().SetMapMode(7);
    Open();
    EXPECT_EQ(Settings().MapZoom(), 5);
    EXPECT_EQ(Settings().MapCX(), 1400 / 16);
    EXPECT_EQ(Settings().MapMode(), 3);
    EXPECT_TRUE(log.Has("WARNING: page14: stored zoom 9 is outside 1-5; 5 taken")) << log.All();
    EXPECT_TRUE(log.Has("WARNING: page14: stored map mode 7 is outside 0-3")) << log.All();
}

TEST_F(PlanningMapTest, AMapWithoutSizeIsNeitherDrawnNorProjected) {
    vextest::LogCapture log;
    // A width of 0 would be a divisor in the projection, so both conversions have to refuse and
    // return false before any arithmetic.
    planningtest::g_mapWidth = 0;
    Route({{10000, 10000}, {20000, 20000}});
    Open();
    planningtest::Record();
    page14::DrawPlanningMap();
    EXPECT_EQ(Drawn::Get().blits, 0);
    EXPECT_TRUE(Drawn::Get().icons.empty());
    POINT p{};
    EXPECT_FALSE(page14::WorldToMapScreen(10000, 10000, &p));
    int x = 0, y = 0;
    EXPECT_FALSE(page14::MapScreenToWorld(400, 400, &x, &y));
    EXPECT_TRUE(log.Has("WARNING: page14: the theatre map has no size")) << log.All();
    Notify(page14::kIdZoomIn);
    Notify(page14::kIdScrollDown);
    EXPECT_EQ(Drawn::Get().blits, 0);
}

TEST_F(PlanningMapTest, AMapWindowWithoutSizeDrawsNothing) {
    Route({{10000, 10000}, {20000, 20000}});
    Open();
    // Set after Open, so the drawing and mouse handlers meet the zero height themselves.
    page14::MapWindow()->SetActualCY(0);
    planningtest::Record();
    page14::DrawPlanningMap();
    EXPECT_EQ(Drawn::Get().blits, 0);
    EXPECT_TRUE(Drawn::Get().lines.empty());
    EXPECT_EQ(page14::S().hitCount, 0);
    MouseAt(400, 72);
    Notify(page14::kIdMap);  // a zoom click recentres nothing
    // No expectation follows these two calls; the test is that they return without dividing by the
    // height.
    Notify(page14::kIdMap, UM_NOTIFY_MOUSEMOVE);
}

TEST_F(PlanningMapTest, SettingsAndDataOutsideTheTablesAreSkippedWithAWarning) {
    vextest::LogCapture log;
    Settings().SetAltitude(99000);
    Settings().SetMapX(-50);
    Route({{10000, 10000, 7, 12}, {30000, 30000, 200}});
    // Close to the largest int, 2147483647, so even small sums or products with it would overflow.
    // It has to be turned away before it is scaled.
    UIMissionPlanningData::Instance()->AddObjective("Far", 2000000000, 10000, 1);
    auto* far = new UISurfaceThreatDetails("Far", 50000, 50000);
    far->AddTypeInfo(0, WOFlags::FromBytes(0, 1 << 4, WOFlags::kGroundForce, 1));
    far->SetRanges(2000000000, 0, 0);
    UIMissionPlanningData::Instance()->AddSurfaceThreat(far, 1);
    Open();
    EXPECT_EQ(Settings().Altitude(), 60000);
    EXPECT_EQ(Settings().MapX(), 0);
    EXPECT_EQ(Text(24096), "");  // type 7 has no name
    EXPECT_EQ(Text(24099), "");  // nor formation 12
    EXPECT_FALSE(Enabled(page14::kIdInsert));
    planningtest::Record();
    page14::DrawPlanningMap();
    // The site itself lies well inside the map; only its ring is dropped, because of the huge
    // range.
    EXPECT_TRUE(Drawn::Get().circles.empty());
    for (const auto& icon : Drawn::Get().icons) EXPECT_NE(icon.image, 10283);  // the objective far off the map
    // Several of these are only the start of the logged line, which is enough for the search.
    for (const char* line : {"WARNING: page14: stored planning altitude 99000 is outside 0-60000; 60000 taken",
                             "WARNING: page14: stored map corner (-50, 0) lies off the map",
                             "WARNING: page14: waypoint type 7 has no name", "WARNING: page14: waypoint formation 12",
                             "WARNING: page14: position (2000000000, 10000) lies far off the map",
                             "WARNING: page14: a threat ring of"})
        EXPECT_TRUE(log.Has(line)) << line << "\n" << log.All();
}

TEST_F(PlanningMapTest, ThreeHundredFebaPointsDrawTheFirst256) {
    vextest::LogCapture log;
    // The last point has x 1000 + 300 * 299 = 90700, still on the map, so the count alone decides
    // what is left out.
    for (int i = 0; i < 300; ++i) UIMissionPlanningData::Instance()->AddFEBAPoint(1000 + 300 * i, 5000, 1);
    Open();
    planningtest::Record();
    page14::DrawPlanningMap();
    int yellow = 0;
    for (const auto& l : Drawn::Get().lines) yellow += l.colour == 0x00FFFF;
    // 256 points of one side make 255 segments, each drawn twice: 510 lines.
    EXPECT_EQ(yellow, 2 * 255);
    EXPECT_TRUE(log.Has("WARNING: page14: 300 FEBA points; the first 256 are drawn")) << log.All();
}

TEST_F(PlanningMapTest, MoreWaypointsInViewThanTheHitTableHoldsAreDrawnButNotAllDraggable) {
    std::vector<Point> route;
    // A grid of 12 columns and 10 rows, x from 5000 to 115000 and y from 5000 to 95000. The
    // outermost icons are 25 pixels inside the left and top edges, so none is dropped for crossing
    // the edge and only the table's size counts.
    for (int i = 0; i < 120; ++i) route.push_back({5000 + 1000 * (i % 12) * 10, 5000 + 10000 * (i / 12)});
    Route(route);
    Open();
    planningtest::Record();
    page14::DrawPlanningMap();
    EXPECT_EQ(page14::S().hitCount, page14::kHitEntries);
    // Every waypoint still gets its number, so a full table must end only the recording of hits
    // and not the drawing loop.
    EXPECT_EQ(Drawn::Get().texts.size(), 120u);
}

TEST_F(PlanningMapTest, InformationModeTellsThePositionAndTheNearestThreat) {
    Open();
    Notify(24004);
    EXPECT_EQ(Settings().MapMode(), 1);
    MouseAt(400, 172);  // map pixel (200, 200)
    Notify(page14::kIdMap, UM_NOTIFY_MOUSEMOVE);
    EXPECT_EQ(Text(kUIIdMessageLine), "Map position 20000, 20000");
    // Added while the screen is open; the next mouse move has to find it without a reopening. It
    // lies 1000 units from the pointer's position.
    UIMissionPlanningData::Instance()->AddSurfaceThreat(new UISurfaceThreatDetails("Flak", 21000, 20000), 1);
    Notify(page14::kIdMap, UM_NOTIFY_MOUSEMOVE);
    // rfind with position 0 can match only at the start, so a result of 0 means the line begins
    // with this text.
    EXPECT_EQ(Text(kUIIdMessageLine).rfind("Nearest threat: zone ", 0), 0u) << Text(kUIIdMessageLine);
    EXPECT_NE(Text(kUIIdMessageLine).find("Flak"), std::string::npos);
}

TEST_F(PlanningMapTest, TheCursorFollowsTheModeOnlyOverTheMap) {
    Open();
    MouseAt(650, 400);
    // TRUE says the screen has set the cursor itself. The map window covers x from 300 and y from
    // 72, so the second position, x 100, is left of it and is answered FALSE.
    EXPECT_EQ(SendMessageA(window_, UM_SETCURSOR, 0, 0), TRUE);
    MouseAt(100, 400);
    EXPECT_EQ(SendMessageA(window_, UM_SETCURSOR, 0, 0), FALSE);
}

TEST_F(PlanningMapTest, AMissingLoadoutScreenIsRefusedAndExitEndsThePlanning) {
    Open();
    Notify(page14::kIdLoadout);
    ASSERT_EQ(platform::MessageBoxes().size(), 1u);
    // The air wing has unsaved changes: asked to save (No), then to leave (Yes).
    PlayerAirWingSettings()->SetSaved(false);
    // Answers are used up in the order they are pushed, so both must be queued before Exit, the
    // save question's first.
    platform::PushMessageBoxAnswer(IDNO);
    platform::PushMessageBoxAnswer(IDYES);
    Notify(kUIIdExit);
    EXPECT_EQ(planningtest::Campaign::Get().endSequences, 1);
    // One refusal for the loadout screen and two questions on leaving.
    EXPECT_EQ(platform::MessageBoxes().size(), 3u);
}

// ---- the host's menu ------------------------------------------------------------------

TEST_F(PlanningMapTest, TheMenuItemsFollowTheSwitches) {
    HMENU menu = CreatePopupMenu();
    for (UINT item = 51001; item <= 51062; ++item) AppendMenuA(menu, MF_STRING, item, "item");
    // The menu is handed over before Open so that opening already sets its checks and greyed
    // items.
    UIMaster::Instance()->SethMenu(menu);
    Settings().SetFlag(43, true);
    UIMissionPlanningData::Instance()->AddFEBAPoint(1000, 1000, 1);  // a count, so the item stays enabled
    Open();
    EXPECT_TRUE(GetMenuState(menu, 51054, MF_BYCOMMAND) & MF_CHECKED);
    Notify(51054);
    EXPECT_FALSE(Settings().Flag(43));
    EXPECT_FALSE(GetMenuState(menu, 51054, MF_BYCOMMAND) & MF_CHECKED);
    // No side 2 AWACS station: its item is greyed, its button stays.
    EXPECT_TRUE(GetMenuState(menu, 51028, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(Enabled(24028));
    // The chosen mode's item is checked.
    EXPECT_TRUE(GetMenuState(menu, 51006, MF_BYCOMMAND) & MF_CHECKED);
    Close();
    // The master is shared and outlives this test, so it has to let go of the menu before the
    // handle is destroyed.
    UIMaster::Instance()->SethMenu(nullptr);
    DestroyMenu(menu);
}

}  // namespace
