// The daily report (screen 18) over the fake main program: the report's
// inserts, the theatre's description text from its string module, the
// screen data, the edges back to the planning map, and the report's frame.
#include <gtest/gtest.h>

#include "outside/settings/stringtable.h"
#include "screens/page18/report.h"
#include "tests/screens/page17/fixture.h"

namespace {

using namespace page18;

// Tests the daily report, screen 18, both through the inserts it builds and as an open screen
// above the planning map. SetUp opens the map and pushes it on the return stack, so leaving the
// report has a screen to go back to; a test that opens the report repeatedly and leaves it
// rebuilds that stack each time. The theatre, its registered description text and the ordnance
// names come from the fixture, while the rest is recorded in the shared briefing data.
constexpr int kPlanningMap = 14;

class DailyReportTest : public ScreenModuleTest {
protected:
    void SetUp() override {
        ScreenModuleTest::SetUp();
        ScriptedCampaign::Now().theatre = &theatre_;
        ScriptedCampaign::Now().objectNames = {{3, "Mk 82 bomb"}, {7, "AIM-9 %1"}};
        theatre_.languageLibrary = 1;
        theatre_.descriptionTextId = 4;
        platform::RegisterString(theatre_.StringModule(), 4, "Two coasts and a strait.%n%nRed holds the west.");
        // The report opens over the planning map, which pushed itself.
        Open(kPlanningMap, 0);
        // Leaving the report pops this entry. It is pushed by hand because opening the map through
        // Open does not put it on the stack.
        UIPushScreen(kPlanningMap, 0);
    }
    // Takes the description text out of the platform's string table, which is not part of the
    // fixture, and empties the return stack before the base class closes the host.
    void TearDown() override {
        platform::RegisterString(theatre_.StringModule(), 4, nullptr);
        Unwind();
        ScreenModuleTest::TearDown();
    }
    TheatreDesc theatre_;
};

// Starts from reset data, where optional inserts are empty or hold a fallback, then records one
// thing of each kind and reads the inserts again.
TEST_F(DailyReportTest, TheReportLeavesOutWhatHasNoValue) {
    UICampaignBriefingData& r = *UICampaignBriefingData::Instance();
    // The expected number and the days are shown together or not at all. An expected number of 0
    // or 255, or 255 days, means no value, while 254 days is still a real one.
    struct Case {
        int expected, daysUntil;
        bool shown;
    } cases[] = {{4, 3, true}, {4, 255, false}, {0, 3, false}, {255, 3, false}, {4, 254, true}};
    for (const Case& c : cases) {
        r.SetNextExpectedPlayerSquadronReplacements(c.expected);
        r.SetDaysUntilPlayerSquadronReplacements(c.daysUntil);
        const Inserts inserts = ReportInserts();
        EXPECT_EQ(inserts.Count(), 40);
        EXPECT_EQ(inserts[16], c.shown ? std::to_string(c.expected) : "") << c.expected << " " << c.daysUntil;
        EXPECT_EQ(inserts[17], c.shown ? std::to_string(c.daysUntil) : "");
        // The label goes with its two numbers, so no label is left standing without them.
        EXPECT_EQ(inserts[23], c.shown ? String(6246) : "");
    }
    Inserts inserts = ReportInserts();
    EXPECT_EQ(inserts[15], "") << "no replacements today";
    EXPECT_EQ(inserts[22], "");
    EXPECT_EQ(inserts[18], "") << "no ordnance day";
    EXPECT_EQ(inserts[19], String(1042)) << "no hot nodes of side 2";
    EXPECT_EQ(inserts[20], String(1042)) << "no hot nodes of side 1";
    EXPECT_EQ(inserts[24], "");
    EXPECT_EQ(inserts[26], "");
    EXPECT_EQ(inserts[40], String(1051));
    r.RecordAircraftReplacements(1, 2);
    r.SetDaysUntilOrdnanceArrive(2);
    r.SetSquadronTransferred(true);
    r.AddHotNode(2, "Harrow", 10, 10);
    r.AddHotNode(2, "Kell", 20, 20);
    r.RecordOrdnanceReplacements(3, 12);
    r.RecordOrdnanceReplacements(7, 4);
    // Inserts do not follow later records, so they are built again here.
    inserts = ReportInserts();
    EXPECT_EQ(inserts[15], "1");
    EXPECT_EQ(inserts[22], String(6245));
    EXPECT_EQ(inserts[18], "2");
    EXPECT_EQ(inserts[25], String(6248));
    EXPECT_EQ(inserts[21], String(6244));
    EXPECT_EQ(inserts[19], "Harrow%nKell");
    // Both nodes were added for side 2, so the list of side 1 keeps its fallback text.
    EXPECT_EQ(inserts[20], String(1042));
    EXPECT_EQ(inserts[26], "Mk 82 bomb%nAIM-9 %%1") << "types 3 and 7, a line break between, names as they are";
    EXPECT_EQ(inserts[24], String(6247));
}

TEST_F(DailyReportTest, TheMissionsAndTheirAircraftAreCounted) {
    for (int allocated : {2, 4}) {
        auto* summary = new UIMissionSummary;
        summary->SetAircraftNumbers(allocated, 4);
        UIBriefingData::Instance()->AddMissionSummary(summary);
    }
    UICommonData::Instance()->SetNumPlayerSquadronAircraft(12);
    const Inserts inserts = ReportInserts();
    EXPECT_EQ(inserts[12], "12");
    EXPECT_EQ(inserts[13], "2");
    // Sums the first of the two aircraft numbers over the missions, 2 + 4 = 6; summing the second
    // would give 8.
    EXPECT_EQ(inserts[14], "6");
}

TEST_F(DailyReportTest, TheScreenDataChoosesThePageAndAnyOtherGoesBackAtOnce) {
    struct Case {
        int data;
        int screen;       // after the opening
        int page;         // the rich edit shown; 0 none
        const char* text;  // found in it
    } cases[] = {{0, 18, kReportText, "DAILY REPORT"},
                 {1, 18, kTheatreText, "Two coasts and a strait.\r\n\r\nRed holds the west."},
                 {2, kPlanningMap, 0, ""},
                 {7, kPlanningMap, 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        // The data values that name no page pop the map from the stack, so every case rebuilds it
        // before opening the report.
        Unwind();
        Open(kPlanningMap, 0);
        UIPushScreen(kPlanningMap, 0);
        vextest::LogCapture log;
        Open(18, c.data);
        EXPECT_EQ(Screen(), c.screen);
        if (c.page) {
            // The registered text has %n for its line breaks, and the control gives them back as
            // carriage return and line feed.
            EXPECT_NE(TextOf(c.page).find(c.text), std::string::npos) << TextOf(c.page);
        }
        // Compares both ways: the warning must appear when no page is shown and must be missing
        // when one is.
        EXPECT_EQ(log.Has("names no page; back to the previous screen"), c.page == 0) << log.All();
    }
}

TEST_F(DailyReportTest, EveryEdgeGoesBackToThePlanningMap) {
    for (int data : {0, 1}) {
        for (int edge = 0; edge < 4; ++edge) {
            Unwind();
            Open(kPlanningMap, 0);
            UIPushScreen(kPlanningMap, 0);
            Open(18, data);
            // Without this check, a report that failed to open would leave the map on screen and
            // the test after the click would pass for nothing.
            ASSERT_EQ(Screen(), 18);
            // The four edges have consecutive ids from the base of the page in use, which depends
            // on the screen data.
            Click((data == 0 ? kReportEdge : kTheatreEdge) + edge);
            EXPECT_EQ(Screen(), kPlanningMap) << data << " " << edge;
        }
    }
}

TEST_F(DailyReportTest, AMissingTheatreTextIsAWarningAndAnEmptyPage) {
    struct Case {
        bool theatre;
        uint32_t module;
        int text;
    } cases[] = {{false, 1, 4}, {true, 0, 4}, {true, 1, 5}};
    // The text can be missing in three ways: no theatre at all, a theatre with library 0, or text
    // id 5, which was never registered. The last case puts the library back to 1, so TearDown
    // unregisters from the same module as SetUp used.
    for (const Case& c : cases) {
        theatre_.languageLibrary = c.module;
        theatre_.descriptionTextId = c.text;
        ScriptedCampaign::Now().theatre = c.theatre ? &theatre_ : nullptr;
        vextest::LogCapture log;
        Open(18, 1);
        EXPECT_EQ(TextOf(kTheatreText), "");
        // Exactly one warning for each opening, and no error beside it.
        EXPECT_EQ(log.With("WARNING: page18: the theatre has no description text").size(), 1u) << log.All();
        EXPECT_TRUE(log.With("ERROR").empty()) << log.All();
    }
}

// Decodes the theatre's string table straight from the data set, without opening the report or
// using the fixture's made-up theatre.
TEST_F(DailyReportTest, TheDataSetsTheatreHasItsDescriptionText) {
    settings::StringMap texts;
    const std::string path = vextest::DataSet() + "/theatre/kerrinE.tab";
    ASSERT_TRUE(settings::DecodeStringTable(vextest::ReadFile(path), path, texts));
    // Checked before indexing, because operator[] on a map would insert an empty text for a
    // missing id.
    ASSERT_TRUE(texts.count(4));
    // Searching backwards from position 0 can only match at the start, so this tests the beginning
    // of the text.
    EXPECT_EQ(texts[4].rfind("THE STRAITS OF KERRIN", 0), 0u);
    EXPECT_EQ(texts[1], "Straits of Kerrin");
}

// Fills the optional parts so that the frame shows them: one replacement today, four more in three
// days, hot nodes of both sides, and ordnance type 3, which the fixture names "Mk 82 bomb".
TEST_F(DailyReportTest, GoldenFrameOfTheReport) {
    PlayerPilotSettings()->SetPilotName("Sam Carter");
    PlayerPilotSettings()->SetCallsign("Sparrow");
    UICommonData& common = *UICommonData::Instance();
    common.SetPlayerSquadronAirbaseName("Kerrin Point");
    common.SetTime({3, 2, 8 * 3600});
    common.SetNumPlayerSquadronAircraft(12);
    UICampaignBriefingData& r = *UICampaignBriefingData::Instance();
    r.RecordAircraftReplacements(1, 2);
    r.SetNextExpectedPlayerSquadronReplacements(4);
    r.SetDaysUntilPlayerSquadronReplacements(3);
    r.AddHotNode(2, "Harrow Bridge", 10, 10);
    r.AddHotNode(2, "Kell Ridge", 20, 20);
    r.AddHotNode(1, "Gull Beach", 30, 30);
    r.RecordOrdnanceReplacements(3, 12);
    Open(18, 0);
    ExpectGolden("page18.bmp");
}

}  // namespace
