// The debriefing (screen 17) over the fake main program: opening by game and
// campaign state, the result sound, continue, the progress lines, fly-again
// with and without the take-off auto-save, back, and the frames of the
// screen and its mission debriefing.
#include <gtest/gtest.h>

#include "platform/controls.h"
#include "platform/cursor.h"
#include "screens/page17/debrief.h"
#include "tests/screens/page17/fixture.h"
#include "ui/panelsvc/panelsvc.h"

namespace {

using namespace page17;

// Opens the debriefing as screen 17, clicks its controls by id and moves a manual clock, then
// reads what happened from the scripted campaign's call log, the settings singletons, the screen
// number and the return stack. The scripted campaign, the air wing and the briefing data are
// shared and outlive a single opening, so a table-driven test sets what its next case depends on
// before it opens the screen. Logs are cleared just before the action under test, so that a count
// covers that action alone.
class DebriefingTest : public ScreenModuleTest {
protected:
    // The base SetUp replaces the whole scripted campaign with a fresh one, so the theatre pointer
    // can only be set after it. The pointer refers to this fixture's own member and is good only
    // while the test lives.
    void SetUp() override {
        ScreenModuleTest::SetUp();
        theatre_.debriefingImage = 10955;
        theatre_.debriefingImages = 1;
        ScriptedCampaign::Now().theatre = &theatre_;
    }
    // Adds up the new-pilot marks over the player's whole squadron, each marked pilot counting as
    // 1.
    static int NewPilots() {
        int n = 0;
        SquadronSettings* squadron = PlayerSquadronSettings();
        for (int i = 0; i < squadron->NumberOfPilots(); ++i) n += squadron->PilotProfile(i)->Nugget();
        return n;
    }
    TheatreDesc theatre_;
};

// Each row opens the screen afresh with its own game type, campaign state and screen data, then
// checks four things: the step, the buttons, the pilots added and the delayed sound. The rows show
// that a step needs generation 1, state 2 or 3, screen data 0 and no earlier step.
TEST_F(DebriefingTest, OpeningStepsARunningCampaignOnceAndSetsTheButtonsByGame) {
    struct Case {
        int generation, state, data;
        bool steppedBefore;
        // The number of replacement records made before opening. Three records in a campaign bring
        // three new pilots, while two in a single mission bring none.
        int replacements;
        int steps;
        bool summary, flyAgain, next;
        int sound;  // after half a second; 0 none
        int newPilots;
        const char* what;
    };
    const Case cases[] = {
        {1, 3, 0, false, 0, 1, true, true, true, 20037, 0, "a running campaign"},
        {1, 2, 0, false, 0, 1, true, true, true, 20037, 0, "a stalemated campaign"},
        {1, 0, 0, false, 0, 0, true, true, true, 20037, 0, "won by side 0: not stepped"},
        {1, 1, 0, false, 0, 0, true, true, true, 20037, 0, "won by side 1: not stepped"},
        {1, 3, 0, true, 0, 0, true, true, true, 20037, 0, "stepped already"},
        {1, 3, 1, false, 0, 0, true, false, true, 0, 0, "screen data 1: no step, no sound"},
        {1, 3, 0, false, 3, 1, true, true, true, 20037, 3, "three replacements, three new pilots"},
        {2, 3, 0, false, 2, 0, false, true, false, 20037, 0, "a single mission"},
        {3, 3, 0, false, 0, 0, false, false, false, 20037, 0, "instant action"},
        {2, 3, 7, false, 0, 0, false, false, false, 0, 0, "a single mission with screen data 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedCampaign::Now().generation = c.generation;
        ScriptedCampaign::Now().state = c.state;
        ScriptedCampaign::Now().calls.clear();
        // Both flags start from known values, since the air wing keeps them from case to case.
        // Mission generated starts true, so finding it false later proves that the opening cleared
        // it.
        PlayerAirWingSettings()->SetCampaignStepped(c.steppedBefore);
        PlayerAirWingSettings()->SetMissionGenerated(true);
        // Drops the replacements of the case before; otherwise the three recorded for one row
        // would be counted again in the next.
        UICampaignBriefingData::Instance()->ResetMission();
        for (int i = 0; i < c.replacements; ++i) UICampaignBriefingData::Instance()->RecordAircraftReplacements(1, 2);
        UIDebriefingData::Instance()->SetMissionEffectiveness(50);  // result 2
        // Taken for each case rather than once, because an earlier case may already have enlarged
        // the squadron.
        const int pilots = PlayerSquadronSettings()->NumberOfPilots();
        Open(17, c.data);
        // Forgets the sounds asked for during the opening, so that the checks below see only the
        // one that comes with the timer.
        Sounds().clear();
        EXPECT_EQ(ScriptedCampaign::Now().Count("StepCampaign"), c.steps);
        EXPECT_EQ(Enabled(kSummaryButton), c.summary);
        EXPECT_EQ(Enabled(kFlyAgainButton), c.flyAgain);
        EXPECT_EQ(Enabled(kContinueButton), c.next);
        EXPECT_FALSE(Enabled(kTheatrePicture));
        EXPECT_TRUE(Enabled(kDebriefingButton));
        EXPECT_EQ(PlayerSquadronSettings()->NumberOfPilots(), pilots + c.newPilots);
        EXPECT_EQ(NewPilots(), c.newPilots);
        // The two flags are checked for screen data 0 only. Stepped must hold if this opening
        // stepped or if the flag was already set: the "stepped already" row has 0 steps and still
        // expects true.
        if (c.data == 0) {
            EXPECT_EQ(PlayerAirWingSettings()->CampaignStepped(), c.steps > 0 || c.steppedBefore);
            EXPECT_FALSE(PlayerAirWingSettings()->MissionGenerated());
        }
        EXPECT_EQ(SystemSettings::Flow(), 1);
        // The manual clock stops one millisecond short of the half second and then completes it,
        // which pins the delay at exactly 500.
        Wait(499);
        EXPECT_TRUE(Sounds().empty());
        Wait(1);
        // The sound loader of the fixture logs the id and returns null, so this compares requests
        // for a sound.
        EXPECT_EQ(Sounds(), c.sound ? std::vector<int>{c.sound} : std::vector<int>{});
        // Four more half seconds pass; a timer left running would ask for the sound again and the
        // size would grow.
        Wait(2000);  // once
        EXPECT_EQ(Sounds().size(), c.sound ? 1u : 0u);
        UIFreeScreen();
        Drain();
        // The new-pilot marks go when the screen closes.
        EXPECT_EQ(NewPilots(), 0);
    }
}

// Effectiveness 0 to 30 shares one sound, 50 and 70 a second, and 90 has its own. 101 lies outside
// the percentage range, has no result and so asks for no sound.
TEST_F(DebriefingTest, EachResultPlaysItsSound) {
    const struct {
        int effectiveness, sound;
    } cases[] = {{0, 20039}, {10, 20039}, {30, 20039}, {50, 20037}, {70, 20037}, {90, 20033}, {101, 0}};
    for (const auto& c : cases) {
        UIDebriefingData::Instance()->SetMissionEffectiveness(c.effectiveness);
        Open(17, 0);
        Sounds().clear();
        Wait(500);
        EXPECT_EQ(Sounds(), c.sound ? std::vector<int>{c.sound} : std::vector<int>{}) << c.effectiveness;
    }
}

// Continue either generates the next mission and goes to screen 13, or leaves for the menu or the
// session screen. A stalemate, state 2, goes on only when the air wing ignores it.
TEST_F(DebriefingTest, ContinueGoesByGameAndCampaignState) {
    struct Case {
        int generation, state;
        bool stalemateIgnored;
        int screen;  // -1: stays
        bool generated;
        const char* what;
    };
    const Case cases[] = {
        {1, 3, false, 13, true, "running: the next mission"},
        {1, 2, true, 13, true, "stalemated, the stalemate ignored: the next mission"},
        {1, 2, false, 1, false, "stalemated: the menu"},
        {1, 0, false, 1, false, "won by side 0: the menu"},
        {1, 1, false, 1, false, "won by side 1: the menu"},
        {2, 3, false, 13, true, "a single mission"},
        {3, 3, false, 1, false, "instant action: the menu"},
        {4, 3, false, 4, false, "a network game: the session screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case opens as a campaign with screen data 1, which leaves Continue enabled without
        // stepping or starting a sound. The real game type is set after the opening, because
        // instant action would open with Continue disabled.
        ScriptedCampaign::Now().generation = 1;
        ScriptedCampaign::Now().state = c.state;
        Open(17, 1);
        ScriptedCampaign::Now().generation = c.generation;
        ScriptedCampaign::Now().calls.clear();
        PlayerAirWingSettings()->SetStalemateIgnored(c.stalemateIgnored);
        // Set to true so that the false expected after a generated mission shows that Continue
        // itself cleared it.
        PlayerAirWingSettings()->SetCampaignStepped(true);
        // Gives the data a valid result, 2, so that the -1 after the click can only come from the
        // reset.
        UIDebriefingData::Instance()->SetMissionEffectiveness(50);
        UICommonData::Instance()->SetNumPlayerSquadronAircraft(3);
        Click(kContinueButton);
        EXPECT_EQ(Screen(), c.screen);
        EXPECT_EQ(SystemSettings::Flow(), 0);
        EXPECT_EQ(UIDebriefingData::Instance()->PlayerMissionResult(), -1) << "the debriefing data is reset";
        EXPECT_EQ(ScriptedCampaign::Now().Count("GenerateMission"), c.generated ? 1 : 0);
        if (c.generated) {
            EXPECT_EQ(ScriptedCampaign::Now().Count("SelectPlayerMission 0 0"), 1);
            EXPECT_FALSE(PlayerAirWingSettings()->CampaignStepped());
            EXPECT_EQ(Pushed(), 1);
            EXPECT_EQ(UIPopScreen(), 5) << "the campaign selection under the briefing";
        }
        UIFreeScreen();
        Drain();
        // Empties the return stack, as the next case that generates a mission expects exactly one
        // entry on it.
        Unwind();
    }
}

TEST_F(DebriefingTest, TheProgressDialogShowsThirtyLinesAndNoMore) {
    std::vector<std::string> lines;
    int listed = -1;
    // The hook runs inside GenerateMission, while the Continue click is still being handled, so it
    // sees the progress dialog while it is up. It stores its findings in the locals for checking
    // after the click. An ASSERT that fails in here leaves only the hook, not the test.
    ScriptedCampaign::Now().onGenerate = [&] {
        // The campaign's progress pump lets the timer's ticks through.
        for (int i = 0; i < 40; ++i) SendMessageA(host_, WM_TIMER, 1024, 0);
        Panelwnd* list = Control(kProgressList);
        ASSERT_NE(list, nullptr);
        // Forty ticks were sent, ten more than the dialog has lines, so a count of 30 shows that
        // the surplus ticks add nothing.
        listed = static_cast<int>(SendMessageA(list->hWnd(), UM_GETCOUNT, 0, 0));
        for (int i = 0; i < 6; ++i) {
            char text[256] = {};
            SendMessageA(list->hWnd(), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            lines.push_back(text);
        }
        EXPECT_TRUE(SystemSettings::PauseUIAnimations());
    };
    Open(17, 0);
    Click(kContinueButton);
    EXPECT_EQ(listed, 30);
    // String 39500 comes back at indexes 1 and 4 between the numbered ones, so a line's id is not
    // simply its index plus a base.
    EXPECT_EQ(lines, (std::vector<std::string>{String(39501), String(39500), String(39502), String(39503),
                                               String(39500), String(39504)}));
    // Index 29 is the last line. If 39500 takes every third place, it fills ten of the thirty, and
    // the other twenty run from 39501 to 39520.
    EXPECT_EQ(ProgressString(29), 39520);
    EXPECT_FALSE(SystemSettings::PauseUIAnimations());
    EXPECT_EQ(Control(kProgressList), nullptr) << "the dialog is gone";
}

TEST_F(DebriefingTest, FlyAgainWithoutTheAutoSaveShowsAMessageAndChangesNothing) {
    Open(17, 0);
    // Kept to compare the object itself afterwards: a failed reload must not put another air wing
    // in its place.
    AirWingSettings* before = PlayerAirWingSettings();
    ScriptedCampaign::Now().calls.clear();
    Click(kFlyAgainButton);
    EXPECT_EQ(ScriptedCampaign::Now().Count("EndSequence"), 0) << "the campaign's sequence stays";
    EXPECT_EQ(PlayerAirWingSettings(), before);
    EXPECT_EQ(Screen(), 17);
    EXPECT_EQ(Pushed(), 0);
    // An ASSERT, because the next check indexes the first message box and must not run on an empty
    // list.
    ASSERT_EQ(platform::MessageBoxes().size(), 1u);
    EXPECT_EQ(platform::MessageBoxes()[0].text, String(kNoAutoSaveText));
    // The failing path must also leave the normal cursor set.
    EXPECT_EQ(GetCursor(), UIResources::Instance()->Cursor(UI_CURSOR_NORMAL));
}

TEST_F(DebriefingTest, FlyAgainReloadsTheAutoSaveAndOpensTheBriefing) {
    AirWingSettings* airWing = PlayerAirWingSettings();
    airWing->SetSaveGameLocation(1);
    // Writes the file that the button looks for under this name; the test before this one shows
    // the click without it.
    ASSERT_TRUE(airWing->Save("AirWingSettings_Auto.Tag"));
    // Set only after the save, so the file does not hold this change. The flag being false after
    // the click shows that the reload replaced the later state.
    airWing->SetCampaignStepped(true);
    Open(17, 0);
    ScriptedCampaign::Now().calls.clear();
    Click(kFlyAgainButton);
    EXPECT_EQ(ScriptedCampaign::Now().Count("EndSequence"), 1);
    // Fetched again because the reload may have put a new object in place of the one held in
    // airWing.
    AirWingSettings* now = PlayerAirWingSettings();
    EXPECT_STREQ(now->CurrentFileName(), "AirWingSettings_Auto.Tag");
    EXPECT_TRUE(now->Saved() && now->TheaterSelected() && now->TheaterGenerated() && now->MissionGenerated());
    EXPECT_FALSE(now->CampaignStepped());
    EXPECT_EQ(Screen(), 13);
    // The briefing is the current screen and is not on the stack; under it lie 5 on top and then
    // 1, popped in that order.
    EXPECT_EQ(Pushed(), 2);
    EXPECT_EQ(UIPopScreen(), 5);
    EXPECT_EQ(UIPopScreen(), 1);
}

TEST_F(DebriefingTest, BackAsksAboutAnUnsavedAirWingAndGoesToTheSelection) {
    PlayerAirWingSettings()->SetSaved(false);
    Open(17, 0);
    ScriptedCampaign::Now().calls.clear();
    // The answer is queued before the click, since the box is answered while the click is still
    // being handled.
    platform::PushMessageBoxAnswer(IDNO);
    Click(kBackButton);
    ASSERT_EQ(platform::MessageBoxes().size(), 1u);
    EXPECT_EQ(platform::MessageBoxes()[0].text, String(8216));
    EXPECT_EQ(ScriptedCampaign::Now().Count("EndSequence"), 1);
    EXPECT_EQ(Screen(), 5);
}

TEST_F(DebriefingTest, TheTextDialogsOpenAndCloseOverTheScreen) {
    Open(17, 0);
    Click(kSummaryButton);
    EXPECT_NE(TextOf(kSummaryLeft).find("CAMPAIGN SUMMARY"), std::string::npos) << TextOf(kSummaryLeft);
    EXPECT_EQ(TextOf(kSummaryRight), "");
    EXPECT_FALSE(Enabled(kContinueButton)) << "the screen's controls wait under the dialog";
    // The edges of a dialog have consecutive ids from its base, so this clicks the third one; the
    // mission debriefing is closed below by its first.
    Click(kSummaryEdge + 2);
    EXPECT_EQ(Control(kSummaryLeft), nullptr);
    EXPECT_TRUE(Enabled(kContinueButton));
    Click(kDebriefingButton);
    EXPECT_NE(TextOf(kDebriefingLeft).find("MISSION DEBRIEFING"), std::string::npos);
    EXPECT_NE(TextOf(kDebriefingRight).find("KILLS AND LOSSES"), std::string::npos);
    Click(kDebriefingEdge);
    EXPECT_EQ(Control(kDebriefingRight), nullptr);
}

TEST_F(DebriefingTest, WithoutATheatreDescriptionThePictureStaysEmptyWithAWarning) {
    // Takes back the description that SetUp installed, and does so before the opening, when the
    // picture is chosen.
    ScriptedCampaign::Now().theatre = nullptr;
    vextest::LogCapture log;
    Open(17, 0);
    EXPECT_TRUE(log.Has("WARNING: page17: no theatre description")) << log.All();
    ASSERT_NE(Control(kTheatrePicture), nullptr);
    EXPECT_EQ(Control(kTheatrePicture)->AnimateStart(), 0);
}

// The frames of a campaign's debriefing and of its mission debriefing, with
// a day's results.
TEST_F(DebriefingTest, GoldenFramesOfTheScreenAndTheMissionDebriefing) {
    PilotSettings* pilot = PlayerPilotSettings();
    ASSERT_NE(pilot, nullptr);
    pilot->SetPilotName("Sam Carter");
    pilot->SetCallsign("Sparrow");
    UICommonData& common = *UICommonData::Instance();
    common.SetPlayerSquadronAirbaseName("Kerrin Point");
    common.SetTime({3, 2, 8 * 3600});
    common.SetMissionType(1);
    common.SetTargetName("Fuel depot");
    common.SetTargetLocationName("Harrow Bridge");
    // Times are in seconds: take-off is 29400, ten past eight, and the planned time on target is
    // 32400, nine o'clock. The actual time below, 32520, is two minutes late, and a flight time of
    // 3000 is fifty minutes.
    common.SetTakeOffTime(8 * 3600 + 600);
    common.SetTimeOnTarget(9 * 3600);
    UIDebriefingData& debriefing = *UIDebriefingData::Instance();
    debriefing.SetMissionEffectiveness(75);
    debriefing.SetActualTimeOnTarget(9 * 3600 + 120);
    debriefing.SetLandingTime(10 * 3600);
    debriefing.SetFlightTime(3000);
    debriefing.SetNumAircraftAssignedToPlayersFlight(2);
    debriefing.SetPercentageOfTargetDestroyed(80);
    Open(17, 0);
    // Passes the half-second timer first, so that no timed event is pending when the frame is
    // compared.
    Wait(500);
    ExpectGolden("page17.bmp");
    Click(kDebriefingButton);
    ExpectGolden("page17-debriefing.bmp");
}

}  // namespace
