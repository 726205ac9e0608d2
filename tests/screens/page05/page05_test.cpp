// The campaign and mission selection screen over the fake main program:
// the theatre selector, the start checks, a new campaign and a single
// mission with their generation, the mission list, and the saved campaigns
// (rows, load, delete); the stand-in screens 15 and 16.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/module.h"
#include "tests/screens/page05/fixture.h"
#include "ui/panelsvc/panelsvc.h"

namespace page05test {
namespace {

using Page05Test = Page05Screen;
namespace fs = std::filesystem;

// A click looks upward from the shown theatre for the next valid id, going from 10 back to 0, and
// the current id is itself reached last. The frame start and count identify the theatre on show,
// so the test needs no other view of the selector's state.
TEST_F(Page05Test, TheSelectorStepsToTheNextValidTheatreWrappingPastTen) {
    struct Case {
        std::vector<int> valid;
        int start;
        int shown;  // after one click
    };
    // With 0, 3 and 7 valid, a start at 7 passes 8, 9 and 10 and lands on 0. A start at 9 with
    // just 2 valid need not be valid itself, and 10 alone comes back to 10 after a full round.
    const Case cases[] = {{{0, 3, 7}, 7, 0}, {{0, 3, 7}, 0, 3}, {{0, 3, 7}, 3, 7}, {{2}, 9, 2}, {{10}, 10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " shows " << c.shown);
        ReloadTheatres(c.valid);
        // Picture and frame count both derive from the id, so a mix-up of theatres shows in either
        // number: theatre 7 has start 13701 and 10 frames.
        for (int id = 0; id <= 10; ++id) Fake().theatres[id] = Selector(13001 + 100 * id, 3 + id);
        // This has to come before opening, since the screen takes its first theatre from the
        // mission settings.
        PlayerMissionSettings()->SetTheater(c.start);
        Open();
        EXPECT_EQ(Find(15003)->AnimateStart(), 13001 + 100 * c.start);
        Click(15003);
        EXPECT_EQ(Find(15003)->AnimateStart(), 13001 + 100 * c.shown);
        EXPECT_EQ(Find(15003)->AnimateCount(), 3 + c.shown);
        // Only a start button takes the choice into the mission settings.
        EXPECT_EQ(PlayerMissionSettings()->Theater(), c.start);
    }
}

TEST_F(Page05Test, ASelectorWithNoValidTheatreKeepsItsTheatreAfterOneRound) {
    // With no valid id the search has nothing to stop at but its own start, so this also proves
    // that it ends.
    ReloadTheatres({});
    Fake().theatres[4] = Selector(13401, 5);
    // The neighbour has a picture of its own, so a selector that stepped on regardless would show
    // 13501 instead of 13401.
    Fake().theatres[5] = Selector(13501, 5);
    PlayerMissionSettings()->SetTheater(4);
    Open();
    Click(15003);
    EXPECT_EQ(Find(15003)->AnimateStart(), 13401);
    // Nothing is playable either: the start is refused and nothing made.
    Click(15004);
    EXPECT_EQ(LastBoxText(), Text(8242));
    EXPECT_TRUE(Fake().calls.empty());
}

TEST_F(Page05Test, ATheatreWithoutADescriptionOrWithABadPictureLeavesTheSelectorEmpty) {
    const struct {
        bool described;
        // Besides the missing description, the cases are a frame count of 1073741824, a negative
        // start and a negative count. Each must give start 0 and count 0, not a partly filled
        // selector.
        int image, frames;
    } cases[] = {{false, 0, 0}, {true, 13001, 1 << 30}, {true, -1, 4}, {true, 13001, -2}};
    for (const auto& c : cases) {
        // The fake keeps its descriptions between rounds, so without this a case could be judged
        // on the one before it.
        Fake().theatres.clear();
        if (c.described) Fake().theatres[1] = Selector(c.image, c.frames);
        Open();
        EXPECT_EQ(Find(15003)->AnimateStart(), 0) << c.image << " " << c.frames;
        EXPECT_EQ(Find(15003)->AnimateCount(), 0);
    }
}

TEST_F(Page05Test, AStartNeedsItsNextScreensModuleAndAPlayableTheatre) {
    // No screen 12 module beside this program.
    Open();
    Click(15006);
    EXPECT_EQ(LastBoxText(), Text(1050));
    EXPECT_EQ(UIMaster::Instance()->Screen(), 5);
    // Without the briefing's module no start or saved game opens.
    const std::string briefing = platform::ModulePath("PAGE13.DLL");
    ASSERT_TRUE(fs::exists(briefing));
    // The module is really moved aside, so it must be back before another test needs it. Only
    // EXPECT checks stand before the rename back; an ASSERT there could return early and leave the
    // module missing.
    fs::rename(briefing, briefing + ".away");
    for (int button : {15004, 15005, 15007}) {
        // The three buttons give the same text, so an old box left in place would let a button
        // that shows none pass.
        platform::ClearMessageBoxes();
        Click(button);
        EXPECT_EQ(LastBoxText(), Text(1050)) << button;
    }
    fs::rename(briefing + ".away", briefing);
    // 15007 was among the refused buttons, so the list of saved campaigns must not have opened.
    EXPECT_EQ(Find(15014), nullptr);
    EXPECT_TRUE(Fake().calls.empty());
    // An uninstalled theatre: 8242, and the mission settings as they were.
    ReloadTheatres({1}, 0);
    Open();
    // Read after opening, so the comparison below measures the click alone.
    const int type = PlayerMissionSettings()->GenerationType();
    Click(15005);
    EXPECT_EQ(LastBoxText(), Text(8242));
    EXPECT_TRUE(Fake().calls.empty());
    EXPECT_EQ(PlayerMissionSettings()->GenerationType(), type);
}

TEST_F(Page05Test, ANewCampaignIsGeneratedInOrderAndGoesOnThroughSixteenToTheBriefing) {
    Open();
    // Raised on purpose: the check below then proves that a new campaign clears the flag, not that
    // it was down already.
    PlayerAirWingSettings()->SetSaved(true);
    Click(15004);
    // The whole list is compared, so a missing, extra or reordered call fails. The theatre is
    // generated before the mission, and the player's mission is selected last.
    const std::vector<std::string> expected = {"SelectGenerationType(1)", "SelectTheatre(1)", "SetNumberOfPlayers(1)",
                                               "SetServerStatus(1)",      "SetPlayerNumber(0)", "SetPlayerSide(2)",
                                               "GenerateTheatre",         "GenerateMission",   "SelectPlayerMission(0, 0)"};
    EXPECT_EQ(Fake().calls, expected);
    AirWingSettings* record = PlayerAirWingSettings();
    EXPECT_FALSE(record->Saved());
    EXPECT_TRUE(record->TheaterSelected());
    EXPECT_TRUE(record->TheaterGenerated());
    EXPECT_TRUE(record->MissionGenerated());
    EXPECT_FALSE(record->CampaignStepped());
    EXPECT_EQ(PlayerMissionSettings()->GenerationType(), 1);
    EXPECT_EQ(PlayerPlanningSettings()->Mission(), -1);
    EXPECT_FALSE(SystemSettings::PauseUIAnimations());
    // Screen 16 forwarded to 13 without pushing itself: 5 is below.
    EXPECT_EQ(UIMaster::Instance()->Screen(), 13);
    EXPECT_EQ(UIPopScreen(), 5);
    EXPECT_EQ(UIPopScreen(), UI_SCREEN_MENU);
}

TEST_F(Page05Test, TheProgressListHoldsThirtyLinesHoweverLongTheGenerationRuns) {
    const struct {
        // The expected rows are ticks + 1, capped at 30, as one line is there before the first
        // tick: 29 ticks just fill the list and 40 leave it at 30.
        int ticks, rows;
    } cases[] = {{0, 1}, {5, 6}, {29, 30}, {40, 30}};
    for (const auto& c : cases) {
        Open();
        // Each round starts with no mission marked as generated, whatever the round before left in
        // the settings.
        PlayerAirWingSettings()->SetMissionGenerated(false);
        Fake().timerTicks = c.ticks;
        Click(15005);
        EXPECT_EQ(Fake().progressRows, c.rows) << c.ticks;
        Click(15017);  // abandon, answered Yes by the headless box
    }
}

TEST_F(Page05Test, ASingleMissionListsEachMissionOnceAndFliesTheChosenOne) {
    // Mission 3 comes twice, and its repeat must not add a row. Row 0 is then mission 3 and row 1
    // mission 5, so row and mission number differ for the one chosen below.
    Fake().missions = {{3, "Strike on the bridge"}, {5, "Patrol the strait"}, {3, "Strike on the bridge"}};
    Open();
    Click(15005);
    EXPECT_EQ(Rows(15022), (std::vector<std::string>{"Strike on the bridge", "Patrol the strait"}));
    EXPECT_EQ(Selected(15022), 0);
    EXPECT_EQ(PlayerMissionSettings()->GenerationType(), 2);
    EXPECT_FALSE(CalledWith("SelectPlayerMission(0, 0)"));  // a campaign's only
    // Selects row 1. The click must turn that row into mission number 5 for MakePriorityMission,
    // while SelectPlayerMission gets 1.
    Ask(15022, UM_SETVALUE, 0, 1);
    Fake().calls.clear();
    Click(15023);
    EXPECT_EQ(Fake().calls, (std::vector<std::string>{"MakePriorityMission(5)", "SelectPlayerMission(1, 0)"}));
    EXPECT_EQ(UIMaster::Instance()->Screen(), 13);
    EXPECT_EQ(UIPopScreen(), 5);
}

TEST_F(Page05Test, GenerateAgainRepeatsTheWholeStartOrRegeneratesWhenAsked) {
    Fake().missions = {{3, "Strike"}};
    Open();
    Click(15005);
    Fake().calls.clear();
    // The missions are swapped before the click, so finding the new text alone in the list proves
    // that the old rows were replaced.
    Fake().missions = {{4, "Escort"}};
    Click(15024);
    // Without VEXREGENERATEMISSIONS: the sequence ends and the start runs
    // again from its checks.
    EXPECT_EQ(Fake().calls.front(), "EndSequence(1)");
    EXPECT_TRUE(CalledWith("SelectGenerationType(2)"));
    EXPECT_TRUE(CalledWith("GenerateMission"));
    EXPECT_EQ(Rows(15022), std::vector<std::string>{"Escort"});
    // From here the same button makes a single RegenerateMissions call: the sequence is not ended
    // and the start calls are not repeated.
    setenv("VEXREGENERATEMISSIONS", "", 1);
    Fake().calls.clear();
    Fake().missions = {{6, "Sweep"}};
    Click(15024);
    EXPECT_EQ(Fake().calls, std::vector<std::string>{"RegenerateMissions"});
    EXPECT_EQ(Rows(15022), std::vector<std::string>{"Sweep"});
}

TEST_F(Page05Test, AbandoningAsksAndOnYesEndsTheSequence) {
    Open();
    Click(15005);
    Fake().calls.clear();
    // Answers are queued before the click that raises the question. After No, the mission list
    // must still be there and the generator untouched.
    platform::PushMessageBoxAnswer(IDNO);
    Click(15019);
    EXPECT_NE(Find(15022), nullptr);
    EXPECT_TRUE(Fake().calls.empty());
    platform::PushMessageBoxAnswer(IDYES);
    Click(15019);
    EXPECT_EQ(LastBoxText(), Text(8240));
    EXPECT_EQ(Find(15022), nullptr);
    EXPECT_EQ(Fake().calls, std::vector<std::string>{"EndSequence(1)"});
}

TEST_F(Page05Test, SavedCampaignRowsJoinTheirPartsAndKeepTypedTextAsItIs) {
    Open();
    const int player = SystemSettings::PlayerAirWingNumber();
    struct Case {
        const char* description;
        int location, type;
        std::string row;  // before " - " and the file name
    };
    // A row joins the location's word, the description, the type's text and the file name. Type 4
    // adds no type text, and location 5 leaves it out even for type 1. The last case holds printf
    // and message placeholders, which must come through unexpanded.
    const Case cases[] = {
        {"First cruise", 1, 1, "Briefing - First cruise - " + Text(1666)},
        {"Quick one", 0, 2, "Campaign - Quick one - " + Text(1667)},
        {"Report day", 5, 1, "Unknown - Report day"},
        {"Training", 2, 4, "Mission planning - Training"},
        {"%s %n %1 100%", 3, 1, "Loadout - %s %n %1 100% - " + Text(1666)},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        AirWingSettings* record = SavedRecord(c.description, c.location, c.type);
        // The file name is known only once the record exists, so the expected row is completed
        // here.
        expected.push_back(c.row + " - " + record->CurrentFileName());
    }
    // The list depends on the current air wing, so making the records must not have changed its
    // number.
    ASSERT_EQ(SystemSettings::PlayerAirWingNumber(), player);
    Click(15007);
    std::vector<std::string> rows = Rows(15014);
    // The current air wing's own record is listed too.
    ASSERT_EQ(rows.size(), expected.size() + 1);
    // Rows are looked up by content, so their order is left open.
    for (const std::string& row : expected) EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row;
    // Each row's item data is the pointer to its record, which is how a row is matched to a
    // settings object here and in the tests below.
    EXPECT_EQ(reinterpret_cast<AirWingSettings*>(Ask(15014, UM_GETITEMDATA, static_cast<WPARAM>(Selected(15014)))),
              PlayerAirWingSettings());
    Click(15009);
    EXPECT_EQ(Find(15014), nullptr);
}

TEST_F(Page05Test, AnAirWingWithNoSavedRecordGetsOneListedAndCurrent) {
    Open();
    // No record was saved under 77, so opening the list has to make one, list it as the sole row
    // and make it current.
    SystemSettings::SetPlayerAirWingNumber(77);
    Click(15007);
    ASSERT_EQ(Rows(15014).size(), 1u);
    AirWingSettings* made = reinterpret_cast<AirWingSettings*>(Ask(15014, UM_GETITEMDATA, 0));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->AirWingNumber(), 77);
    EXPECT_EQ(PlayerAirWingSettings(), made);
    EXPECT_EQ(Selected(15014), 0);
}

// Location 1 leaves screen 5 below, location 2 leaves 5 and then 13 and also restores briefing and
// planning data, and location 4 leaves nothing and marks the campaign as stepped instead of the
// mission as generated.
TEST_F(Page05Test, LoadingResumesAtTheSavesLocationWithItsFlags) {
    struct Case {
        int location;
        std::vector<int> pushed;  // bottom first
        bool missionGenerated, stepped;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {1, {5}, true, false, {}},
        {2, {5, 13}, true, false, {"SetMissionBriefingData(0)", "SetMissionPlanningData"}},
        {4, {}, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "location " << c.location);
        Open();
        UIPushScreen(UI_SCREEN_NONE, 0);
        AirWingSettings* record = SavedRecord("Saved", c.location, 1);
        Click(15007);
        const std::vector<std::string> rows = Rows(15014);
        // The row is found by its record pointer, because other records are listed too and the
        // position is not fixed.
        for (size_t i = 0; i < rows.size(); ++i)
            if (Ask(15014, UM_GETITEMDATA, i) == reinterpret_cast<LRESULT>(record)) Ask(15014, UM_SETVALUE, 0, i);
        Fake().calls.clear();
        Click(15015);
        EXPECT_EQ(PlayerAirWingSettings(), record);
        EXPECT_TRUE(record->Saved());
        EXPECT_TRUE(record->TheaterGenerated());
        EXPECT_EQ(record->MissionGenerated(), c.missionGenerated);
        EXPECT_EQ(record->CampaignStepped(), c.stepped);
        EXPECT_EQ(Fake().calls, c.calls);
        std::vector<int> pushed;
        // Pops come top first, so each goes in at the front: popping 13 and then 5 gives {5, 13}.
        // An empty stack yields the menu, which ends the loop.
        for (int s = UIPopScreen(); s != UI_SCREEN_MENU; s = UIPopScreen()) pushed.insert(pushed.begin(), s);
        EXPECT_EQ(pushed, c.pushed);
    }
}

TEST_F(Page05Test, LoadOrDeleteWithNoRowSelectedChangesNothing) {
    Open();
    SavedRecord("One", 1, 1);
    Click(15007);
    const std::vector<std::string> rows = Rows(15014);
    AirWingSettings* current = PlayerAirWingSettings();
    // An index of -1 clears a list box's selection.
    SendMessageA(Find(15014)->hWnd(), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    Click(15015);
    EXPECT_NE(Find(15014), nullptr);
    EXPECT_EQ(PlayerAirWingSettings(), current);
    SendMessageA(Find(15014)->hWnd(), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    // Yes is queued so that a delete which went ahead would not be held up by the question and
    // would show as a missing row.
    platform::PushMessageBoxAnswer(IDYES);
    Click(15016);
    EXPECT_EQ(Rows(15014), rows);
}

TEST_F(Page05Test, ASaveOfAnUnplayableTheatreIsRefused) {
    Open();
    AirWingSettings* record = SavedRecord("Far away", 1, 1);
    // Changed in the record's own mission profile, so the refusal must come from the save's
    // theatre and not from the current mission settings.
    record->MissionProfile()->SetTheater(9);
    Click(15007);
    const std::vector<std::string> rows = Rows(15014);
    for (size_t i = 0; i < rows.size(); ++i)
        if (Ask(15014, UM_GETITEMDATA, i) == reinterpret_cast<LRESULT>(record)) Ask(15014, UM_SETVALUE, 0, i);
    Click(15015);
    EXPECT_EQ(LastBoxText(), Text(8214));
    EXPECT_NE(PlayerAirWingSettings(), record);
    EXPECT_NE(Find(15014), nullptr);
}

// The saved game's own file goes in every case. The file its fieldbook names goes too only if it
// is a TESSELSettings tag file inside the user folder, whatever the case of its letters.
TEST_F(Page05Test, DeletingTakesOnlyASavedGamesOwnCampaignData) {
    Open();
    const std::string saves = dir_.file("UserData");
    vextest::WriteFile(dir_.file("keep.txt"), "keep");
    struct Case {
        const char* fieldbook;
        const char* file;  // written beforehand, under the user folder
        bool deleted;
    };
    // The fourth name is inside the folder but of another kind, the fifth climbs out of it, and
    // the sixth has the right form but exists only outside, so all three files must survive.
    const Case cases[] = {
        {"???", nullptr, false},
        {"TESSELSettings_0021.Tag", "UserData/TESSELSettings_0021.Tag", true},
        {"tesselsettings_auto.tag", "UserData/tesselsettings_auto.tag", true},
        {"AirWingSettings_0999.Tag", "UserData/AirWingSettings_0999.Tag", false},
        {"..\\keep.txt", "keep.txt", false},
        {"TESSELSettings_0022.Tag", "TESSELSettings_0022.Tag", false},  // outside the saved games
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fieldbook);
        if (c.file) vextest::WriteFile(dir_.file(c.file), "data");
        AirWingSettings* record = SavedRecord("Doomed", 1, 1, c.fieldbook);
        const std::string own = saves + "/" + record->CurrentFileName();
        ASSERT_TRUE(fs::exists(own));
        Click(15007);
        const std::vector<std::string> rows = Rows(15014);
        for (size_t i = 0; i < rows.size(); ++i)
            if (Ask(15014, UM_GETITEMDATA, i) == reinterpret_cast<LRESULT>(record)) Ask(15014, UM_SETVALUE, 0, i);
        platform::PushMessageBoxAnswer(IDYES);
        Click(15016);
        EXPECT_EQ(LastBoxText(), Text(8210));
        EXPECT_FALSE(fs::exists(own));
        EXPECT_EQ(Rows(15014).size(), rows.size() - 1);
        if (c.file) {
            EXPECT_EQ(fs::exists(dir_.file(c.file)), !c.deleted);
        }
        // Closes the list, so that the next round's click on 15007 builds it anew with that
        // round's record.
        Click(15009);
    }
}

TEST_F(Page05Test, DeletingTheCurrentRecordMakesAnotherCurrentFirst) {
    Open();
    AirWingSettings* current = PlayerAirWingSettings();
    // The air wing's only record: a new one takes its place.
    Click(15007);
    // With exactly one row, the delete below cannot fall back on another saved record.
    ASSERT_EQ(Rows(15014).size(), 1u);
    platform::PushMessageBoxAnswer(IDYES);
    Click(15016);
    AirWingSettings* after = PlayerAirWingSettings();
    EXPECT_NE(after, current);
    ASSERT_EQ(Rows(15014).size(), 1u);
    EXPECT_EQ(reinterpret_cast<AirWingSettings*>(Ask(15014, UM_GETITEMDATA, 0)), after);
    // With a second record, that one.
    AirWingSettings* other = SavedRecord("Other", 1, 1);
    // The second record was made while the list was open, so the files are read again and the list
    // is closed and reopened before two rows are expected.
    AirWingSettings::CreateFileList("UserData\\AirWingSettings_*.Tag", true);
    Click(15009);
    Click(15007);
    ASSERT_EQ(Rows(15014).size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        if (Ask(15014, UM_GETITEMDATA, i) == reinterpret_cast<LRESULT>(after)) Ask(15014, UM_SETVALUE, 0, i);
    platform::PushMessageBoxAnswer(IDYES);
    Click(15016);
    EXPECT_EQ(PlayerAirWingSettings(), other);
}

TEST_F(Page05Test, TheStandInsGoBackOrForwardOnlyOnTheirOwnClick) {
    // 16 loads the screen of its data in its place; 15 goes back.
    UIPushScreen(UI_SCREEN_NONE, 0);
    Open();
    // The last argument is the screen's data, here the number of the screen that 16 is to go on
    // to.
    UILoadScreen(window_, 16, true, 13);
    EXPECT_EQ(UIMaster::Instance()->Screen(), 16);  // nothing switched inside its start
    Drain();
    EXPECT_EQ(UIMaster::Instance()->Screen(), 13);
    // The 13 was meant for screen 16 and must not be passed on as the data of screen 13.
    EXPECT_EQ(UIMaster::Instance()->Data(), 0);
    UILoadScreen(window_, 15, true, 0);
    EXPECT_EQ(UIMaster::Instance()->Screen(), 15);
    Drain();
    EXPECT_EQ(UIMaster::Instance()->Screen(), 13);
    // Screen 15 used up the entry for 13 when it went back, so 5 is next; a 16 here would mean
    // that the forwarding screen had pushed itself.
    EXPECT_EQ(UIPopScreen(), 5);
    for (const char* module : {"PAGE15.DLL", "PAGE16.DLL", "PAGE05.DLL"}) {
        HMODULE loaded = LoadLibraryA(module);
        ASSERT_NE(loaded, nullptr) << module;
        for (const char* name : {"UIGetScreen", "UIGetScreen_", "UIWndProcScreen", "UIWndProcScreen_"})
            EXPECT_NE(GetProcAddress(loaded, name), nullptr) << module << " " << name;
        // The two digits come from the module's name: "PAGE15.DLL" gives "Page15Reference".
        const std::string reference = std::string("Page") + std::string(module).substr(4, 2) + "Reference";
        const auto* word = static_cast<const int32_t*>(platform::FindExport(loaded, reference.c_str()));
        ASSERT_NE(word, nullptr) << reference;
        EXPECT_EQ(*word, 0);
        // Balances this round's LoadLibraryA, so the module's load count ends as it began.
        FreeLibrary(loaded);
    }
}

}  // namespace
}  // namespace page05test
