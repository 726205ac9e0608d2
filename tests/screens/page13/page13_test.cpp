// The briefing screen: the ready room's seats and drops, the squadron
// boards, the mission briefing page, the planning map and books, back, exit
// and the take-off with its auto-save.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/screens/page13/fixture.h"
#include "ui/panelsvc/dialog.h"

namespace briefingtest {
namespace {

// Ids of the screen's main buttons, which Click passes to the host as a UM_NOTIFY with the clicked
// code. They must match the ids in the screen's own template.
constexpr int kBoard = 23004, kLanding = 23005, kRecords = 23006, kPlanning = 23007, kTakeOff = 23008,
              kBack = 23009;
// The close button of each board. 23733 is also the first id after the records board's 21 rows of
// five, so a 22nd row there would write into this control.
constexpr int kBoardClose = 23010, kLandingClose = 23166, kRecordsClose = 23618, kPageClose = 23733;
constexpr int kPage = 23737;

// A ready-room row takes six ids: label, pilot, mission, payload, fuel and type button, from 23021
// to 23026 for row 0. Row 2 therefore starts at 23033 and has its pilot at 23034. The rows run
// from 0 to 15.
int Label(int k) { return 23021 + 6 * k; }
int Seat(int k) { return 23022 + 6 * k; }
int TypeButton(int k) { return 23026 + 6 * k; }
// A reserve row takes four ids, the name first and the sorties right after it. Rows run from 0 to
// 9, so the last name is 23162.
int Reserve(int r) { return 23126 + 4 * r; }

// 2, 4 and 2 aircraft; the player leads the first.
const std::vector<Mission> kThreeMissions = {
    {1, 2, "Strike", "Bridge", "Red River", 8000},
    {7, 4, "Patrol", "Carrier group", "Blue Sea", 9500},
    {3, 2, "Support", "Tank column", "Hill 40", 7000},
};

// A number with no profile gives an empty string, so a comparison with an expected name fails
// cleanly instead of reading through a null pointer.
std::string CallsignOf(int pilotNumber) {
    const PilotSettings* p = PlayerSquadronSettings()->FindPilotProfile(pilotNumber);
    return p ? p->Callsign() : "";
}

using BriefingScreen = BriefingScreenTest;

// The rows are filled without gaps, mission after mission: 2 + 4 + 2 aircraft take rows 0 to 7. A
// flight's lead is labelled with its mission and aircraft number, the others with the aircraft
// number alone.
TEST_F(BriefingScreen, ThreeMissionsOfTwoFourAndTwoAircraftLabelTheirRows) {
    Brief(kThreeMissions);
    Open();
    Click(kBoard);
    const char* labels[] = {"1 - 1", "    2", "2 - 1", "    2", "    3", "    4", "3 - 1", "    2"};
    // All sixteen rows are checked, because rows 8 to 15 must be blank and disabled as well as the
    // first eight filled.
    for (int k = 0; k < 16; ++k) {
        if (k < 8) {
            EXPECT_EQ(TextOf(Label(k)), labels[k]) << k;
            EXPECT_TRUE(Enabled(Seat(k))) << k;
            EXPECT_TRUE(Enabled(TypeButton(k))) << k;
        } else {
            EXPECT_EQ(TextOf(Label(k)), "") << k;
            EXPECT_FALSE(Enabled(Seat(k))) << k;
            EXPECT_FALSE(Enabled(TypeButton(k))) << k;
        }
    }
    // The player's pilot leads the first flight, marked; the rows' missions,
    // payloads, fuel and types.
    EXPECT_EQ(TextOf(Seat(0)), std::string(PlayerPilotSettings()->Callsign()) + " *");
    // Row 2 is the lead of the second mission, since the first mission's two aircraft use rows 0
    // and 1.
    EXPECT_EQ(TextOf(23023 + 6 * 2), "Patrol");
    EXPECT_EQ(TextOf(23024), StringOf(6178));
    // The suggested fuel of 9500 is shown in thousands with one decimal.
    EXPECT_EQ(TextOf(23025 + 6 * 2), "9.5 k#");
    // Row 6 is the third mission's lead (2 + 4 rows come before it); its type 3 takes string 6204.
    EXPECT_EQ(TextOf(TypeButton(6)), StringOf(6204));
    // The capture began in SetUp, so this covers the opening of the screen as well as the board.
    EXPECT_TRUE(log_->With("WARNING: page13").empty()) << log_->All();
}

// Each case briefs the same missions, opens a new screen, makes one drop and compares both
// controls, the settings, the message boxes and the campaign calls with what the case expects.
TEST_F(BriefingScreen, DropsSwapPilotsAndKeepThePlayerInALeadSeat) {
    struct Case {
        const char* what;
        int from, to;
        // A refused drop shows one message box and leaves both names where they were. A drop can
        // also do nothing without being refused, as when a name is dropped on itself.
        bool refused;          // message 8243
        bool swapped;
        // Set when the player's pilot changes flights: the old mission must be cancelled and this
        // one selected. With -1 neither the cancel nor an unsaved air wing may follow.
        int playerMission;     // selected afterwards; -1 none
    };
    // Seats 0 and 1 belong to mission 0, seats 2 to 5 to mission 1, and seats 6 and 7 to mission
    // 2. So Seat(3) is a second aircraft, where the player may not sit, while Seat(2) is a lead he
    // may take.
    const Case cases[] = {
        {"onto its own name", Seat(1), Seat(1), false, false, -1},
        {"onto a control that is no name", Seat(1), 23023, false, false, -1},
        {"the player onto a flight's second aircraft", Seat(0), Seat(3), true, false, -1},
        {"the player onto another flight's lead", Seat(0), Seat(2), false, true, 1},
        {"a reserve pilot onto the player's lead", Reserve(0), Seat(0), true, false, -1},
        {"between two other pilots' seats", Seat(1), Seat(3), false, true, -1},
        {"a reserve pilot onto another's seat", Reserve(1), Seat(7), false, true, -1},
    };
    // Turns a control id back into a row, with the reserve placed after the sixteen seats: Seat(7)
    // is 23064 and gives 7, Reserve(1) is 23130 and gives 17.
    auto seatOf = [](int id) { return id >= 23126 ? 16 + (id - 23126) / 4 : (id - 23022) / 6; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Seats the pilots afresh, because the case before may have swapped them. The save that
        // follows sets the starting point for the Saved() checks, and the boxes are cleared
        // because their record runs on across cases.
        Brief(kThreeMissions);
        ASSERT_TRUE(PlayerAirWingSettings()->Save(nullptr));
        platform::ClearMessageBoxes();
        Open();
        Click(kBoard);
        // Both names are read before the drop; afterwards a swap must show them exchanged, star
        // included.
        const std::string from = TextOf(c.from), to = TextOf(c.to);
        DragTo(c.from, c.to);
        EXPECT_EQ(Boxes().size(), c.refused ? 1u : 0u);
        // The size check above does not stop the test when it fails, so the first box is read only
        // if there is one.
        if (c.refused && !Boxes().empty()) {
            EXPECT_EQ(Boxes()[0], StringOf(8243));
        }
        if (c.swapped) {
            EXPECT_EQ(TextOf(c.from), to);
            EXPECT_EQ(TextOf(c.to), from);
            // The settings hold the new seats.
            const int target = seatOf(c.to);
            // A target of 16 or more is a reserve row, which has no aircraft in the settings to
            // look up.
            if (target < 16) {
                // Splits the row by the flight sizes 2, 4 and 2: row 3 becomes mission 1, aircraft
                // 1, and row 7 becomes mission 2, aircraft 1.
                const int mission = target < 2 ? 0 : target < 6 ? 1 : 2;
                const int aircraft = target < 2 ? target : target < 6 ? target - 2 : target - 6;
                // The star is added by the display and is not part of the stored callsign, so it
                // is put back here when the pilot dragged from Seat(0) was the player.
                EXPECT_EQ(CallsignOf(PlayerSquadronSettings()->ReturnPilotInAircraft(mission, aircraft)) +
                              (c.from == Seat(0) ? " *" : ""),
                          from);
            }
        } else {
            EXPECT_EQ(TextOf(c.from), from);
            EXPECT_EQ(TextOf(c.to), to);
        }
        // The trailing 0 in the expected call is the player number, which the fixture's
        // PlayerNumber returns. Moving the player to another mission also marks the air wing as
        // changed.
        if (c.playerMission >= 0) {
            ASSERT_GE(Program().log.size(), 2u);
            EXPECT_TRUE(Called("CancelPlayerMission"));
            EXPECT_TRUE(Called("SelectPlayerMission " + std::to_string(c.playerMission) + " 0"));
            EXPECT_FALSE(PlayerAirWingSettings()->Saved());
        } else {
            EXPECT_FALSE(Called("CancelPlayerMission"));
            // A drop between other pilots leaves the air wing saved.
            EXPECT_TRUE(PlayerAirWingSettings()->Saved());
        }
        // The drag is over: a drop without a pick-up moves nothing.
        const std::string again = TextOf(c.to);
        // This release has no button press before it, so the screen must have forgotten the source
        // of the earlier drag.
        Notify(Seat(5), UM_NOTIFY_LBUTTONUP);
        EXPECT_EQ(TextOf(c.to), again);
        // The screen is freed and the queue drained before the next case opens it again; otherwise
        // two copies of the controls could overlap.
        UIFreeScreen();
        Drain();
    }
}

// Makes the same kind of swap as the drop cases, but through mouse input at screen positions, so
// finding the control under the pointer is tested as well.
TEST_F(BriefingScreen, TheMouseDragsAPilotsNameOntoAnothers) {
    Brief(kThreeMissions);
    Open();
    Click(kBoard);
    const std::string first = TextOf(Seat(1)), second = TextOf(Seat(3));
    // The middle of a control in the coordinates the mouse input uses: one at x 200 and 100 wide
    // gives 250.
    auto centre = [](int id) {
        Panelwnd* c = Find(id);
        return POINT{c->ActualX() + c->ActualCX() / 2, c->ActualY() + c->ActualCY() / 2};
    };
    const POINT from = centre(Seat(1)), to = centre(Seat(3));
    // The press is drained before the pointer moves on, so the pick-up is handled while the
    // pointer is still over the source name.
    platform::MouseInput(WM_MOUSEMOVE, from.x, from.y);
    platform::MouseInput(WM_LBUTTONDOWN, from.x, from.y);
    Drain();
    platform::MouseInput(WM_MOUSEMOVE, to.x, to.y);
    platform::MouseInput(WM_LBUTTONUP, to.x, to.y);
    Drain();
    EXPECT_EQ(TextOf(Seat(1)), second);
    EXPECT_EQ(TextOf(Seat(3)), first);
}

TEST_F(BriefingScreen, TheReserveShowsTheFirstTenOfTwelveFreePilots) {
    // With no missions no pilot is seated, so the whole squadron is free and the reserve lists it
    // from the first profile on.
    Brief({});
    Open();
    Click(kBoard);
    SquadronSettings* squadron = PlayerSquadronSettings();
    // Twelve pilots against ten rows is what makes this a test of the cut-off, so the count is
    // checked first.
    ASSERT_EQ(squadron->NumberOfPilots(), 12);
    for (int r = 0; r < 10; ++r) {
        const PilotSettings* p = squadron->PilotProfile(r);
        // The player's star appears in the reserve too. Pilot numbers are compared because r is a
        // position in the roster, not a pilot number.
        const bool player = p->PilotNumber() == squadron->PlayerPilotNumber();
        EXPECT_EQ(TextOf(Reserve(r)), std::string(p->Callsign()) + (player ? " *" : "")) << r;
        EXPECT_EQ(TextOf(Reserve(r) + 1), std::to_string(p->CombatSorties())) << r;
        EXPECT_TRUE(Enabled(Reserve(r)));
    }
    for (int k = 0; k < 16; ++k) EXPECT_FALSE(Enabled(Seat(k))) << k;
}

// The board is closed and opened again, so its second contents must come from what the drop stored
// and not from the controls the drop rewrote.
TEST_F(BriefingScreen, AReopenedBoardShowsAReserveSwapWhereTheDropPutIt) {
    Brief(kThreeMissions);
    Open();
    Click(kBoard);
    const std::string seat = TextOf(Seat(4)), reserve = TextOf(Reserve(2));
    DragTo(Reserve(2), Seat(4));
    Click(kBoardClose);
    // 23014 is a control of the ready-room board; its absence shows that the board really closed.
    EXPECT_EQ(Find(23014), nullptr);
    Click(kBoard);
    EXPECT_EQ(TextOf(Seat(4)), reserve);
    EXPECT_EQ(TextOf(Reserve(2)), seat);
    // The pilot who went to the reserve has no seat in the settings.
    EXPECT_EQ(CallsignOf(PlayerSquadronSettings()->ReturnPilotInAircraft(1, 2)), reserve);
}

// An escort changes the label of type 11 from 6210 to 6240 but leaves type 7 at 6173. Types 12 and
// 23 write no label at all.
TEST_F(BriefingScreen, TheTypeLabelFollowsTheTableTheEscortAndNothingPastIt) {
    struct Case {
        int type;
        bool escort;
        int label;  // -1: nothing written
        // Null means the payload text is not checked in this case.
        const char* payload;
    } const cases[] = {
        {11, false, 6210, nullptr}, {11, true, 6240, nullptr}, {7, true, 6173, nullptr},
        {12, false, -1, nullptr},   {22, false, 6240, nullptr}, {23, false, -1, "???"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Brief({{c.type, 1, "Mission"}});
        // Brief has already filled the common data with the previous case's escort flag. Setting
        // both places corrects that data now and keeps later calls of the fake briefing function
        // in agreement.
        Program().escort = c.escort;
        UICommonData::Instance()->SetIsEscort(c.escort);
        Open();
        Click(kBoard);
        EXPECT_EQ(TextOf(TypeButton(0)), c.label < 0 ? "" : StringOf(c.label));
        if (c.payload) {
            EXPECT_EQ(TextOf(23024), c.payload);
        }
        UIFreeScreen();
        Drain();
    }
}

// Generation type 1 enables the landing board, types 2 and 6 do not. Opening and closing two other
// boards must not change that, although the records button comes back each time.
TEST_F(BriefingScreen, TheLandingBoardIsEnabledOnlyForACampaignAndStaysSo) {
    for (int type : {1, 2, 6}) {
        SCOPED_TRACE(type);
        // Set before Open, so that the screen finds the type in place when it sets up its buttons.
        PlayerMissionSettings()->SetGenerationType(type);
        Brief(kThreeMissions);
        Open();
        EXPECT_EQ(Enabled(kLanding), type == 1);
        Click(kBoard);
        Click(kBoardClose);
        Click(kRecords);
        Click(kRecordsClose);
        EXPECT_EQ(Enabled(kLanding), type == 1);
        EXPECT_TRUE(Enabled(kRecords));
        UIFreeScreen();
        Drain();
    }
}

TEST_F(BriefingScreen, ExitAnsweredNoLeavesEverythingAsItWas) {
    Brief(kThreeMissions);
    Open();
    // An unsaved air wing makes the exit ask about saving before it asks about leaving. The two
    // answers below are used in that order.
    PlayerAirWingSettings()->SetSaved(false);
    platform::PushMessageBoxAnswer(IDNO);  // save first?
    platform::PushMessageBoxAnswer(IDNO);  // leave?
    Click(kUIIdExit);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0], StringOf(8216));
    // Answering No to the save neither writes the air wing nor marks it as saved.
    EXPECT_FALSE(PlayerAirWingSettings()->Saved());
    EXPECT_FALSE(Called("WM_CLOSE"));
    EXPECT_FALSE(Called("EndSequence true"));
    EXPECT_EQ(UIMaster::Instance()->Screen(), 13);
}

TEST_F(BriefingScreen, BackAnsweredNoReloadsTheAirWingBeforeLeaving) {
    Brief(kThreeMissions);
    // A copy as a std::string, so the later change of callsign cannot alter the value compared
    // against.
    const std::string callsign = PlayerPilotSettings()->Callsign();
    Open();
    // Changes the callsign in memory only. The file saved in SetUp still has the old one, which is
    // how the reload shows itself.
    PlayerPilotSettings()->SetCallsign("Changed");
    PlayerAirWingSettings()->SetSaved(false);
    platform::PushMessageBoxAnswer(IDNO);
    Click(kBack);
    // Back asks a single question, about saving, where exit asks two.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(PlayerPilotSettings()->Callsign(), callsign);
    EXPECT_TRUE(Called("EndSequence true"));
    // The return stack was empty: the menu.
    EXPECT_EQ(UIMaster::Instance()->Screen(), 1);
}

TEST_F(BriefingScreen, TakeOffWritesBothAutoSavesAndEndsTheFrontEndToFly) {
    Brief(kThreeMissions);
    Open();
    Click(kTakeOff);
    EXPECT_TRUE(Boxes().empty());
    // The text is what FakeCampaignSave writes, so finding it shows that the campaign was saved
    // under the name the air wing file refers to.
    EXPECT_EQ(vextest::ReadFile(UserFile("TESSELSettings_Auto.Tag")), "campaign");
    const std::string airWing = vextest::ReadFile(UserFile("AirWingSettings_Auto.Tag"));
    EXPECT_NE(airWing.find("Location=1"), std::string::npos) << airWing;
    EXPECT_NE(airWing.find("Fieldbook=TESSELSettings_Auto.Tag"), std::string::npos) << airWing;
    EXPECT_NE(airWing.find("Description=" + StringOf(4357)), std::string::npos) << airWing;
    // Links the stored Location=1 to its meaning: a load of this save comes back to screen 13, the
    // briefing.
    EXPECT_EQ(UIScreenFromSaveGameLocation(1), 13);
    EXPECT_STREQ(PlayerAirWingSettings()->CurrentFileName(), "AirWingSettings_Auto.Tag");
    // The auto-save becomes the current file, yet the air wing still counts as unsaved.
    EXPECT_FALSE(PlayerAirWingSettings()->Saved());
    EXPECT_EQ(Program().takeoffs, 1);
    EXPECT_EQ(UIMaster::Instance()->ExitCode(), 1);
    // In that order: the save, the take-off, the window closed.
    const std::vector<std::string>& log = Program().log;
    // Brief cleared the log, so the three entries are all that happened since. The first is
    // compared by its beginning alone, because it ends with the test's own path.
    ASSERT_EQ(log.size(), 3u) << ::testing::PrintToString(log);
    EXPECT_EQ(log[0].rfind("SaveCampaign ", 0), 0u);
    EXPECT_EQ(log[1], "Takeoff");
    EXPECT_EQ(log[2], "WM_CLOSE");
    EXPECT_EQ(UIBriefingData::Instance()->NumMissionSummaries(), 0);
    // The button stays disabled after a take-off that went through; the refusal without a joystick
    // enables it again.
    EXPECT_FALSE(Enabled(kTakeOff));
}

TEST_F(BriefingScreen, TakeOffWaitsForItsSoundOnlyWithTheSoundOn) {
    struct Case {
        int volume;
        DWORD waited;
    } const cases[] = {{0, 0}, {5, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        Brief(kThreeMissions);
        Open();
        // The volume is raised after Open, so only sounds from the take-off onwards can add to the
        // time measured.
        SystemSettings::SetSoundVolume(c.volume);
        // The clock starts at 1000 under the test's control, so the difference from 1000 is the
        // wait: 6000 - 1000 = 5000 milliseconds at volume 5.
        platform::UseManualClock(1000);
        Click(kTakeOff);
        EXPECT_EQ(timeGetTime() - 1000, c.waited);
        platform::UseRealClock();
        SystemSettings::SetSoundVolume(0);
        UIFreeScreen();
        Drain();
    }
}

TEST_F(BriefingScreen, WithoutAJoystickTheTakeOffIsRefusedAndTheButtonComesBack) {
    // Undoes the variable SetUp set, which is what makes the screen believe a joystick is there.
    unsetenv("VEXJOYSTICK");
    ASSERT_FALSE(SystemSettings::JoystickAvailable());
    Brief(kThreeMissions);
    Open();
    Click(kTakeOff);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], StringOf(8235));
    EXPECT_TRUE(Enabled(kTakeOff));
    EXPECT_EQ(Program().takeoffs, 0);
    // The refusal comes before the auto-save, so no file may have been written.
    EXPECT_EQ(access(UserFile("AirWingSettings_Auto.Tag").c_str(), F_OK), -1);
}

TEST_F(BriefingScreen, AFailedAutoSaveIsReportedAndTheTakeOffGoesOnWithoutIt) {
    Brief(kThreeMissions);
    // The name is copied now, because a successful auto-save would replace it, as the take-off
    // test shows.
    const std::string file = PlayerAirWingSettings()->CurrentFileName();
    Program().failCampaignSave = true;
    Open();
    Click(kTakeOff);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], StringOf(8197));
    EXPECT_EQ(Program().takeoffs, 1);
    EXPECT_EQ(UIMaster::Instance()->ExitCode(), 1);
    // No auto-save is claimed: no air wing file names a campaign file that
    // was not written, and the air wing keeps its own.
    EXPECT_EQ(access(UserFile("AirWingSettings_Auto.Tag").c_str(), F_OK), -1);
    EXPECT_EQ(PlayerAirWingSettings()->CurrentFileName(), file);
    EXPECT_STREQ(PlayerAirWingSettings()->CampaignSystemFieldbook(), "???");
    EXPECT_NE(PlayerAirWingSettings()->SaveGameDescription(), StringOf(4357));
}

TEST_F(BriefingScreen, TheReferenceBookOpensWhenInstalledElseSays1050) {
    Brief(kThreeMissions);
    Open();
    // Whether screen 8's module exists depends on the installation, so the test looks for it first
    // and then expects either the switch or the message.
    const bool installed = FileSettings::Find(UIScreenFileName(8), false) != nullptr;
    Click(23002);
    if (installed) {
        EXPECT_EQ(UIMaster::Instance()->Screen(), 8);
    } else {
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0], StringOf(1050));
        EXPECT_EQ(UIMaster::Instance()->Screen(), 13);
    }
}

TEST_F(BriefingScreen, ThePlanningMapGetsThePlayersMission) {
    // The player sits in the second mission, index 1, so a screen that passed on mission 0 by
    // default would fail here.
    Brief(kThreeMissions, 1);
    Open();
    Click(kPlanning);
    EXPECT_EQ(PlayerPlanningSettings()->Mission(), 1);
    ASSERT_GE(Program().log.size(), 2u);
    // The briefing data must be set before the planning data.
    EXPECT_EQ(Program().log[0], "SetMissionBriefingData 1");
    EXPECT_EQ(Program().log[1], "SetMissionPlanningData");
    Open();  // back here, as the planning map's return would come
}

TEST_F(BriefingScreen, TheLandingBoardShowsTheLatestGradeFirstAndLeavesNoGaps) {
    Brief(kThreeMissions);
    PilotSettings* pilot = PlayerSquadronSettings()->PilotProfile(1);
    // Grade 3 ends at index 3, grade 1 at 14.
    pilot->RecordLandingAttempt(3, 1);
    // Ten attempts without a grade lie between the two graded ones, which therefore end up eleven
    // places apart, at 14 and 3. On the board they must stand side by side.
    for (int i = 0; i < 10; ++i) pilot->RecordLandingAttempt(0, 0);
    pilot->RecordLandingAttempt(1, 3);
    ASSERT_EQ(pilot->LandingGrade(3), 3);
    ASSERT_EQ(pilot->LandingGrade(14), 1);
    pilot->RecordLandingAttempt(4, 0);  // a bolter: counted, not drawn
    Open();
    // Drops the pictures of the opening screen, so the count below covers the landing board alone.
    Program().drawn.clear();
    Click(kLanding);
    const int row = 1;
    std::vector<int> cells;
    // Matches each picture to one of row 1's fifteen cells, 23199 to 23213, by its top left
    // corner; picture 10391 is not counted. Cell and picture are packed in one number: picture
    // 10373 in cell 1 is stored as 110373.
    for (const auto& [id, where] : Program().drawn)
        for (int c = 0; c < 15; ++c)
            if (Panelwnd* cell = Find(23178 + 21 * row + c); cell && where.left == cell->ActualX() &&
                                                             where.top == cell->ActualY() && id != 10391)
                cells.push_back(c * 100000 + id);
    ASSERT_EQ(cells.size(), 2u);
    // Dividing by 100000 gives the cell and the remainder the picture. Cell 0 holds the later
    // grade, 3, and cell 1 the older grade, 1.
    EXPECT_EQ(cells[0] / 100000, 0);
    EXPECT_TRUE(cells[0] % 100000 == 10377 || cells[0] % 100000 == 10379) << cells[0];
    EXPECT_EQ(cells[1] / 100000, 1);
    EXPECT_TRUE(cells[1] % 100000 == 10373 || cells[1] % 100000 == 10375) << cells[1];
    // A row has 21 ids: the name at 23177, fifteen cells from 23178 and the totals from 23193. For
    // row 1 this total is 23214.
    EXPECT_EQ(TextOf(23193 + 21 * row), "1");
    EXPECT_EQ(TextOf(23195 + 21 * row), "1");
    EXPECT_EQ(TextOf(23196 + 21 * row), "1");
    EXPECT_EQ(TextOf(23197 + 21 * row), "0");
}

TEST_F(BriefingScreen, BothBoardsShowTheFirstTwentyOneOfTwentyFivePilots) {
    // The squadron is enlarged before Brief seats the pilots and before a board is opened, so both
    // boards meet more pilots than they have rows.
    PlayerSquadronSettings()->VerifyNumberOfPilots(25);
    Brief(kThreeMissions);
    SquadronSettings* squadron = PlayerSquadronSettings();
    ASSERT_EQ(squadron->NumberOfPilots(), 25);
    Open();
    Click(kLanding);
    Click(kLandingClose);
    Click(kRecords);
    char name[256];
    // Row 0 and row 20 are the first and last rows shown; pilots 21 to 24 have none.
    for (int r : {0, 20}) {
        const PilotSettings* p = squadron->PilotProfile(r);
        const bool player = p->PilotNumber() == squadron->PlayerPilotNumber();
        EXPECT_EQ(TextOf(23628 + 5 * r), std::string(p->ConstructFullPilotName(name, 255, false)) + (player ? " *" : ""));
    }
    // Row 20 is the last: the next id is the board's first edge.
    EXPECT_EQ(23628 + 5 * 21, 23733);
    Click(kRecordsClose);
    Click(kLanding);
    EXPECT_EQ(TextOf(23177 + 21 * 20), squadron->PilotProfile(20)->Callsign());
}

TEST_F(BriefingScreen, TheBriefingPageTakesTheMissionTypesTexts) {
    struct Case {
        int type;
        bool escort;
        int cloud;
        // Pieces of text the page must contain and pieces it must not, so the wording around them
        // is left free.
        std::vector<std::string> has, hasNot;
    };
    const std::string bridge = "Red River";
    // Cloud values 0, 1 and 2 bring in strings 6252, 6253 and 6254, while 3 brings in none of
    // them. Type 11 appears twice to show that the escort flag changes the task text.
    const Case cases[] = {
        {3, false, 1, {"Support our troops at Red River against Bridge.", StringOf(6201), StringOf(6253)}, {}},
        {11, true, 2, {StringOf(6235), "through the ground threats", StringOf(6239), StringOf(6254)}, {StringOf(6206)}},
        {11, false, 0, {"Suppress the ground threats on the way to Red River.", StringOf(6209), StringOf(6252)},
         {"through the ground threats", StringOf(6239)}},
        {1, false, 3, {"Weather: , ceiling"}, {StringOf(6252), StringOf(6253), StringOf(6254)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Brief({{c.type, 2, "Mission", "Bridge", "Red River"}});
        // Clicking a type button runs the briefing function again, and that takes the escort flag
        // from here. Setting the common data alone would be undone by the click.
        Program().escort = c.escort;
        UIMetReading weather;
        weather.cloudCover = c.cloud;
        // Set after Brief, which resets the weather.
        UIBriefingData::Instance()->SetMetData(weather);
        Open();
        Click(kBoard);
        // The second row is the second aircraft of the one mission, hence "aircraft 2 of 2" on the
        // page.
        Click(TypeButton(1));
        const std::string page = TextOf(kPage);
        EXPECT_NE(page.find("aircraft 2 of 2"), std::string::npos) << page;
        for (const std::string& part : c.has) EXPECT_NE(page.find(part), std::string::npos) << part << "\n" << page;
        for (const std::string& part : c.hasNot) EXPECT_EQ(page.find(part), std::string::npos) << part << "\n" << page;
        UIFreeScreen();
        Drain();
    }
}

TEST_F(BriefingScreen, PlayerTypedNamesReachThePageAsTheyStand) {
    // The names contain marks that message formatting treats as inserts or control codes, such as
    // %1, %n and %0. If they were formatted along with the page's template, they would be replaced
    // or would cut the text short.
    PlayerPilotSettings()->SetPilotName("Ann %5 %1 %99 100%");
    PlayerPilotSettings()->SetCallsign("%n%0");
    Brief(kThreeMissions);
    Open();
    Click(kBoard);
    Click(TypeButton(0));
    const std::string page = TextOf(kPage);
    EXPECT_NE(page.find("Ann %5 %1 %99 100% (\"%n%0\")"), std::string::npos) << page;
    EXPECT_TRUE(log_->With("ERROR").empty()) << log_->All();
}

TEST_F(BriefingScreen, ClosingTheBriefingPageSetsThePlayersMissionBack) {
    Brief(kThreeMissions);
    Open();
    Click(kBoard);
    Click(TypeButton(6));  // the third mission's lead
    // Missions are counted from 0 in the call and from 1 on the page, so row 6 gives mission 2 and
    // the heading "MISSION 3".
    EXPECT_EQ(Program().log.back(), "SetMissionBriefingData 2");
    EXPECT_NE(TextOf(kPage).find("MISSION 3"), std::string::npos) << TextOf(kPage);
    EXPECT_STREQ(UICommonData::Instance()->TargetName(), "Tank column");
    Click(kPageClose);
    // Viewing another mission overwrites the shared common data. Closing the page must load the
    // player's own mission again, or whatever reads that data next would get the wrong target.
    EXPECT_EQ(Program().log.back(), "SetMissionBriefingData 0");
    EXPECT_STREQ(UICommonData::Instance()->TargetName(), "Bridge");
    // Back on the ready-room board.
    EXPECT_NE(Find(23014), nullptr);
    EXPECT_EQ(Find(kPage), nullptr);
}

TEST_F(BriefingScreen, AMissingPilotProfileOrSummaryWarnsAndLeavesItsControlEmpty) {
    Brief(kThreeMissions);
    // Cleared after Brief, so the missions still have their rows but no seat has a pilot; the
    // warning then names pilot 255.
    PlayerSquadronSettings()->ClearPilotAssignments();
    Open();
    Click(kBoard);
    EXPECT_EQ(TextOf(Seat(1)), "");
    EXPECT_FALSE(log_->With("WARNING: page13: pilot 255 of seat 1 has no profile").empty()) << log_->All();
    Click(kBoardClose);
    Click(kBoard);
    // The summaries go while the board is open, so row 0's button is still there to be clicked and
    // the page finds nothing to show.
    UIBriefingData::Instance()->ClearMissionSummary();
    Click(TypeButton(0));
    EXPECT_EQ(TextOf(kPage), "");
    EXPECT_FALSE(log_->With("WARNING: page13: mission 0 has no summary").empty()) << log_->All();
}

// Compares three stages of one run with kept pictures. SetUp's fixed random seed and switched-off
// animations help to make the frames repeatable.
TEST_F(BriefingScreen, TheBriefingBoardAndPageLookAsKept) {
    Brief(kThreeMissions);
    Open();
    ExpectKeptFrame("briefing.bmp");
    Click(kBoard);
    ExpectKeptFrame("board.bmp");
    Click(TypeButton(0));
    ExpectKeptFrame("page.bmp");
    Click(kPageClose);
    Click(kBoardClose);
    EXPECT_TRUE(log_->With("ERROR").empty()) << log_->All();
}

}  // namespace
}  // namespace briefingtest
