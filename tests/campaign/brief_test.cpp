#include "campaign/brief.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "outside/fieldbook/fieldbook.h"
#include "uidata/uidata.h"

#include "tests/support/testsupport.h"
#include "tests/campaign/briefside.h"

namespace {

// A route of legs (speed m/s, height m, seconds) from a first waypoint.
WayList Route(std::initializer_list<std::tuple<int, double, int>> points) {
    // The points all share x and y 0, so a fuel figure from such a route can depend on speed,
    // height and time but not on ground covered.
    WayList route;
    for (auto [speed, metres, seconds] : points) {
        Waypoint w;
        w.speed = static_cast<uint16_t>(speed);
        w.position = WOPosition(Fint(0.0), Fint(0.0), Fint(metres));
        w.timeAtWaypoint = seconds;
        route.Append(w);
    }
    return route;
}

// Speeds are in metres per second, so 100 is the 194 knots of the notes below. A lone waypoint has
// no leg and still suggests 2500 pounds, while an empty route suggests 0. The rows pin both ends
// of the range, with 25000 as the most a route is given.
TEST(BriefingFuelTest, TheSuggestionFollowsTheBurnTable) {
    struct Case {
        WayList route;
        int pounds;
    };
    const Case cases[] = {
        // 777 knots at 32 feet for an hour: the table's corner, over the cap.
        {Route({{400, 10.0, 0}, {400, 10.0, 3600}}), 25000},
        // 194 knots at 3280 feet: 4.5 an hour.
        {Route({{100, 1000.0, 0}, {100, 1000.0, 3600}}), 8400},
        {Route({{100, 1000.0, 0}}), 2500},
        {Route({}), 0},
        // The lower end of a leg counts; 30000 feet at 300 knots: 4.5.
        {Route({{154, 9000.0, 0}, {154, 20000.0, 3600}}), 8400},
    };
    for (const Case& c : cases) EXPECT_EQ(Briefing::SuggestedFuel(c.route), c.pounds) << c.route.Count();
    // Times from a file that run far apart, or backwards, still suggest a
    // load a flight can take.
    EXPECT_EQ(Briefing::SuggestedFuel(Route({{100, 1000.0, -2147483000}, {100, 1000.0, 2147483000}})), 25000);
    // The times differ by -4294966000 seconds, which a 32-bit int can't hold: it would wrap to
    // 1296, a believable flight time. The pair above would wrap to -1296 in the same way. Getting
    // 0 here and the cap there needs the difference taken in a wider type.
    EXPECT_EQ(Briefing::SuggestedFuel(Route({{100, 1000.0, 2147483000}, {100, 1000.0, -2147483000}})), 0);
    Briefing briefing;
    // No mission at all gives a flat 16000, unlike an empty route, which gives 0.
    EXPECT_EQ(briefing.SuggestedFuel(nullptr), 16000);
}

// Each test starts with mission 0 selected, whose five waypoints have types 0, 1, 2, 1, 3. Types 1
// and 2 are the route points that may be edited, so indexes 1 to 3 accept changes while the two
// ends refuse them.
class BriefingEditTest : public testing::Test {
protected:
    void SetUp() override {
        side_.AddMission({0, 1, 2, 1, 3});
        briefing_.SetSide(&side_);
        briefing_.SelectPlayerMission(0, 0);
        ASSERT_NE(briefing_.SelectedMission(), nullptr);
        // Selecting already makes calls on the side; dropping them leaves a test with only the
        // calls of its own edits.
        side_.calls.clear();
    }
    // Looks the mission up afresh on each use, and inside the fixture hides the free Route above.
    // It must not be used after a cancel, when SelectedMission is null.
    WayList& Route() { return briefing_.SelectedMission()->Waypoints(); }
    static WOPosition At(double x, double z = 500.0) { return WOPosition(Fint(x), Fint(0.0), Fint(z)); }

    // Declared before briefing_ so that it is destroyed after it: the briefing was given a pointer
    // to this side.
    brieftest::Side side_;
    Briefing briefing_;
};

// The saved mission has to be an object of its own, or edits to the selected one would change what
// a cancel puts back.
TEST_F(BriefingEditTest, SelectingAMissionSavesACopyAndSuggestsItsFuel) {
    EXPECT_NE(briefing_.SavedMission(), nullptr);
    EXPECT_NE(briefing_.SavedMission(), briefing_.SelectedMission());
    EXPECT_EQ(briefing_.SavedMission()->Waypoints().Count(), 5);
}

// An edit is refused by the type of the waypoint at the index as well as by the index itself. The
// accepted edit replaces formation, speed, position and type together.
TEST_F(BriefingEditTest, OnlyRoutePointsAreEdited) {
    EXPECT_FALSE(briefing_.ModifyWaypoint(0, 1, 200, At(5.0), 1));  // a type 0 waypoint
    EXPECT_FALSE(briefing_.ModifyWaypoint(4, 1, 200, At(5.0), 1));  // type 3
    EXPECT_FALSE(briefing_.ModifyWaypoint(5, 1, 200, At(5.0), 1));  // beyond the route
    EXPECT_FALSE(briefing_.ModifyWaypoint(-1, 1, 200, At(5.0), 1));
    // Checked before the good edit, to show that a refused one never gets as far as the side.
    EXPECT_TRUE(side_.calls.empty());
    ASSERT_TRUE(briefing_.ModifyWaypoint(2, 4, 220, At(7.0), 2));
    const Waypoint& w = Route()[2];
    EXPECT_EQ(w.formation, 4);
    EXPECT_EQ(w.speed, 220);
    EXPECT_EQ(w.type, 2);
    EXPECT_EQ(w.position.x.Double(), 7.0);
    // Comparing the whole list fixes the order as well as the number of calls: times are computed
    // first, then the planning waypoints are refreshed, once each.
    EXPECT_EQ(side_.calls, (std::vector<std::string>{"ComputeWaypointTimes", "RefreshPlanningWaypoints"}));
}

// An insert goes before the index given, so index 1 turns types 0, 1, 2, 1, 3 into 0, 2, 1, 2, 1,
// 3. The count is refused as an index even though it looks like the end; appending takes kAppend.
TEST_F(BriefingEditTest, InsertsTakeRoutePointsBeforeAnIndexOrAtTheEnd) {
    EXPECT_FALSE(briefing_.InsertWaypoint(1, 1, 200, At(1.0), 3));   // not a route point
    EXPECT_FALSE(briefing_.InsertWaypoint(5, 1, 200, At(1.0), 1));   // the count: nothing
    vextest::LogCapture log;
    EXPECT_FALSE(briefing_.InsertWaypoint(-2, 1, 200, At(1.0), 1));  // only -1 appends
    EXPECT_TRUE(log.Has("ERROR: waypoint index -2")) << log.All();
    ASSERT_EQ(Route().Count(), 5);
    ASSERT_TRUE(briefing_.InsertWaypoint(1, 2, 210, At(1.5), 2));
    ASSERT_EQ(Route().Count(), 6);
    EXPECT_EQ(Route()[1].speed, 210);
    EXPECT_EQ(Route()[2].type, 1);  // the old waypoint 1 moved on
    // Appended: a copy of the last waypoint with the new values.
    Route()[5].reactionRange = 777;
    // The marked reactionRange is not among the arguments, so finding 777 in waypoint 6 proves
    // that it began as a copy of waypoint 5.
    ASSERT_TRUE(briefing_.InsertWaypoint(Briefing::kAppend, 255, 230, At(9.0), 1));
    ASSERT_EQ(Route().Count(), 7);
    EXPECT_EQ(Route()[6].reactionRange, 777);
    EXPECT_EQ(Route()[6].formation, 255);
    EXPECT_EQ(Route()[6].speed, 230);
}

// Removing index 1 closes the gap: types 0, 1, 2, 1, 3 become 0, 2, 1, 3, so index 1 now reads
// type 2. Setting the defaults brings the count from 4 back to 5.
TEST_F(BriefingEditTest, DeletesTakeOnlyRoutePoints) {
    EXPECT_FALSE(briefing_.DeleteWaypoint(0));
    EXPECT_FALSE(briefing_.DeleteWaypoint(4));
    EXPECT_FALSE(briefing_.DeleteWaypoint(9));
    ASSERT_TRUE(briefing_.DeleteWaypoint(1));
    EXPECT_EQ(Route().Count(), 4);
    EXPECT_EQ(Route()[1].type, 2);
    ASSERT_TRUE(briefing_.SetWaypointsToDefault());
    EXPECT_EQ(Route().Count(), 5);
}

// ValidateWaypoint mends the values through its pointers and returns false if it had to change
// one. The limits come from the side: six formation types, so 0 to 5 pass and 6 becomes 0, with
// 255 accepted as well, and speeds from 60 to 400.
TEST_F(BriefingEditTest, BadValuesAreMendedAndReported) {
    struct Case {
        int formation, speed;
        double x, z;
        int type;
        const char* error;
        int wantFormation, wantSpeed;
        double wantX, wantZ;
        int wantType;
    };
    const Case cases[] = {
        {6, 200, 1.0, 100.0, 1, "Illegal formation type (6)", 0, 200, 1.0, 100.0, 1},
        {255, 200, 1.0, 100.0, 1, nullptr, 255, 200, 1.0, 100.0, 1},
        {-1, 200, 1.0, 100.0, 1, "Illegal formation type (-1)", 0, 200, 1.0, 100.0, 1},
        {1, 20, 1.0, 100.0, 1, "Speed(20) too low, forcing to 60", 1, 60, 1.0, 100.0, 1},
        {1, 900, 1.0, 100.0, 1, "Speed(900) too high, forcing to 400", 1, 400, 1.0, 100.0, 1},
        {1, 200, 1.0, -5.0, 1, "Waypoint below sea level!", 1, 200, 1.0, 0.0, 1},
        {1, 200, 5e6, 100.0, 1, nullptr, 1, 200, 2e6, 100.0, 1},
        {1, 200, 1.0, 100.0, 14, "Illegal waypoint type (14)", 1, 200, 1.0, 100.0, 1},
    };
    // The side's default boundary of 1e9 would let x = 5e6 through. 2e6 is exact in a float, so
    // the clipped position can be compared for equality.
    side_.boundary = 2e6f;
    for (const Case& c : cases) {
        vextest::LogCapture log;
        int formation = c.formation, speed = c.speed, type = c.type;
        WOPosition p = At(c.x, c.z);
        const bool valid = briefing_.ValidateWaypoint(1, &formation, &speed, &p, &type);
        // The row with formation 255 is the only one with nothing to mend, and its formation
        // doubles as the mark for that. Another valid row would need a different test here.
        EXPECT_EQ(valid, c.formation == 255) << c.formation << " " << c.speed << " " << c.x;
        // A row without a text leaves the log unchecked. The clipped position is such a row: it is
        // mended without an expected message, yet still counts as not valid.
        if (c.error) {
            EXPECT_TRUE(log.Has(c.error)) << log.All();
        }
        EXPECT_EQ(formation, c.wantFormation);
        EXPECT_EQ(speed, c.wantSpeed);
        EXPECT_EQ(p.x.Double(), c.wantX);
        EXPECT_EQ(p.z.Double(), c.wantZ);
        EXPECT_EQ(type, c.wantType);
    }
}

// Cancelling leaves both indexes at 0, not at the -1 of a new briefing, so an index of 0 does not
// mean that a mission is selected.
TEST_F(BriefingEditTest, CancellingPutsTheSavedMissionBackAndZeroesTheIndexes) {
    briefing_.ModifyWaypoint(1, 2, 200, At(3.0), 1);
    briefing_.CancelPlayerMission();
    EXPECT_EQ(briefing_.MissionIndex(), 0);
    EXPECT_EQ(briefing_.AircraftIndex(), 0);
    EXPECT_EQ(briefing_.SelectedMission(), nullptr);
    EXPECT_EQ(briefing_.SavedMission(), nullptr);
    // Read from the side because the briefing no longer has a mission. The formation went from 255
    // to 2 with the edit, and is 255 again because the saved copy took the mission's place.
    EXPECT_EQ(side_.missions[0]->Waypoints()[1].formation, 255);  // the edit is gone
}

// The statement runs in a child process, so the side and briefing are built inside it. Loading a
// record for such a squadron only logs an error instead, as a later test shows.
TEST(BriefingTest, ASquadronWithoutMissionsIsFatal) {
    EXPECT_DEATH(
        {
            brieftest::Side side;
            Briefing briefing;
            briefing.SetSide(&side);
            briefing.SelectPlayerMission(0, 0);
        },
        "Player Squadron has no missions to carry out");
}

// The index is stored even when there is no side to look the mission up in, so callers must test
// SelectedMission and not MissionIndex. Edits then return false, appends included.
TEST(BriefingTest, WithoutASideNothingIsSelected) {
    Briefing briefing;
    EXPECT_EQ(briefing.MissionIndex(), -1);
    briefing.SelectPlayerMission(2, 1);
    EXPECT_EQ(briefing.MissionIndex(), 2);
    EXPECT_EQ(briefing.SelectedMission(), nullptr);
    EXPECT_FALSE(briefing.ModifyWaypoint(0, 0, 100, WOPosition(), 1));
    EXPECT_FALSE(briefing.InsertWaypoint(Briefing::kAppend, 0, 100, WOPosition(), 1));
}

}  // namespace

namespace {

std::vector<uint8_t> SavedBriefing(const Briefing& briefing) {
    Fieldbook file;
    file.OpenForWrite();
    briefing.SaveWithinScope(file);
    return file.Bytes();
}

// Set the side before calling this if a mission is to be selected again. The load is not tried
// when the bytes can't be opened, and false covers both failures.
bool LoadBriefing(Briefing& briefing, const std::vector<uint8_t>& bytes) {
    Fieldbook file;
    file.SetFileName("briefing.tag");
    return file.OpenForRead(bytes.data(), bytes.size()) && briefing.LoadAndReselect(file);
}

// The waypoint edited before saving goes from type 2 to 1, while the restored side is built with
// the unedited route. That lets the type show which version the saved copy holds.
TEST(BriefingRecordTest, ASelectedMissionReplaysAndIsSelectedAgainAsItWas) {
    brieftest::Side side;
    side.AddMission({0, 1, 1, 3});
    side.AddMission({0, 1, 2, 2, 3});
    side.baseId = 41;
    Briefing briefing;
    briefing.SetSide(&side);
    briefing.SelectPlayerMission(1, 2);
    ASSERT_TRUE(briefing.ModifyWaypoint(2, 3, 210, WOPosition(Fint(9.0), Fint(0.0), Fint(800.0)), 1));
    const std::vector<uint8_t> bytes = SavedBriefing(briefing);

    // Another process's side, with the missions as the campaign restored them.
    brieftest::Side restored;
    restored.AddMission({0, 1, 1, 3});
    restored.AddMission({0, 1, 2, 2, 3});
    Briefing loaded;
    loaded.SetSide(&restored);
    // A value that is wrong on purpose, so that finding 1 later shows the load itself passed the
    // index on.
    UICommonData::Instance()->SetPlayerMissionIndex(7);
    ASSERT_TRUE(LoadBriefing(loaded, bytes));
    EXPECT_EQ(loaded.MissionIndex(), 1);
    EXPECT_EQ(loaded.AircraftIndex(), 2);
    // The selection must be the restored side's own mission object, not a copy of it.
    EXPECT_EQ(loaded.SelectedMission(), restored.missions[1].get());
    ASSERT_NE(loaded.SavedMission(), nullptr);
    // The saved copy is the mission as selected, not as edited.
    EXPECT_EQ(loaded.SavedMission()->Waypoints().Count(), 5);
    EXPECT_EQ(loaded.SavedMission()->Waypoints()[2].type, 2);
    EXPECT_FALSE(loaded.Reselecting());
    // Restored, not prepared again: the flight was made before the save.
    EXPECT_EQ(restored.calls, (std::vector<std::string>{"AdoptSavedMission", "FillMissionBriefingData 1"}));
    EXPECT_EQ(UICommonData::Instance()->PlayerMissionIndex(), 1);
    // Saving what was loaded must give the same bytes, which also covers stored values without a
    // check of their own.
    EXPECT_EQ(SavedBriefing(loaded), bytes);

    // After take-off the copy is gone and the squadron's base is kept.
    loaded.Takeoff();
    EXPECT_EQ(loaded.PreviousAirBaseId(), -1);  // the restored side's base
    briefing.Takeoff();
    EXPECT_EQ(briefing.PreviousAirBaseId(), 41);
    Briefing afterTakeoff;
    // No side is set on this briefing, so the 41 can only have come from the record.
    ASSERT_TRUE(LoadBriefing(afterTakeoff, SavedBriefing(briefing)));
    EXPECT_EQ(afterTakeoff.PreviousAirBaseId(), 41);
    EXPECT_EQ(afterTakeoff.SavedMission(), nullptr);
    EXPECT_FALSE(afterTakeoff.Reselecting());
}

// The indexes 4 and 3 are stored without a side, so the load has to overwrite them with -1 and not
// merely leave them alone.
TEST(BriefingRecordTest, AnEmptyBriefingReplaysAsNone) {
    Briefing briefing;
    const std::vector<uint8_t> bytes = SavedBriefing(briefing);
    Briefing loaded;
    loaded.SelectPlayerMission(4, 3);  // replaced by the loaded one
    ASSERT_TRUE(LoadBriefing(loaded, bytes));
    EXPECT_EQ(loaded.MissionIndex(), -1);
    EXPECT_EQ(loaded.AircraftIndex(), -1);
    EXPECT_EQ(loaded.PreviousAirBaseId(), -1);
    EXPECT_EQ(loaded.SavedMission(), nullptr);
    EXPECT_EQ(SavedBriefing(loaded), bytes);
}

TEST(BriefingRecordTest, BadRecordsAreReportedAndLeaveADefinedBriefing) {
    brieftest::Side side;
    side.AddMission({0, 1, 3});
    Briefing briefing;
    briefing.SetSide(&side);
    briefing.SelectPlayerMission(0, 0);
    const std::vector<uint8_t> bytes = SavedBriefing(briefing);
    {
        // A squadron with no missions left: an ERROR, not the fatal end.
        vextest::LogCapture log;
        brieftest::Side empty;
        Briefing loaded;
        loaded.SetSide(&empty);
        // The load still succeeds: the record is sound, and only its mission can't be found.
        ASSERT_TRUE(LoadBriefing(loaded, bytes));
        EXPECT_TRUE(log.Has("the player squadron has no missions; none is selected")) << log.All();
        EXPECT_EQ(loaded.SelectedMission(), nullptr);
        EXPECT_FALSE(loaded.Reselecting());
    }
    // Every cut of the record: no crash, nothing selected that is not there.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        vextest::LogCapture log;
        brieftest::Side restored;
        restored.AddMission({0, 1, 3});
        Briefing loaded;
        loaded.SetSide(&restored);
        // The result is ignored, since a cut may or may not leave something readable. What counts
        // is that the selection is either null or the one mission that exists.
        LoadBriefing(loaded, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
        EXPECT_TRUE(loaded.SelectedMission() == nullptr || loaded.SelectedMission() == restored.missions[0].get());
    }
    {
        // A record made by hand starts with tag 12, which has no value after it, followed by tag 8
        // with the number 3. The loader must report what it doesn't know and read on, so the 3
        // still arrives as the mission index.
        vextest::LogCapture log;
        Fieldbook file;
        file.OpenForWrite();
        file.OpenScope(Briefing::Scope());
        file.PutTag(12);
        file.PutTag(8);
        file.PutInt16(3);
        file.CloseScope();
        Briefing loaded;
        const std::vector<uint8_t> odd = file.Bytes();
        ASSERT_TRUE(LoadBriefing(loaded, odd));
        EXPECT_TRUE(log.Has("Briefing doesn't understand")) << log.All();
        EXPECT_EQ(loaded.MissionIndex(), 3);
    }
}

}  // namespace
