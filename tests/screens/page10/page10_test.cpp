// The pilot roster (screen 10) over the fake main program: the air-wing
// page with two air wings, the squadron page and its move, the personnel
// file with its portraits, edits, save and revert, the deletion of an air
// wing and its campaign data, the pages' frames, and the menu's way in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "outside/graphics/writers.h"
#include "platform/controls.h"
#include "platform/inputscript.h"
#include "screens/page10/page10.h"
#include "tests/screens/page17/fixture.h"
#include "tools/uiart/page10art.h"

namespace {

// Drives the roster from outside: notices go to the host window as the controls would send them,
// and results are read from texts, list rows, enabled states, drawn bitmap ids, files in a
// temporary folder and the settings objects. SetUp leaves two air wings, three portraits and the
// menu on screen; OpenRoster puts the roster over the menu, and Notify, Choose and Type work on
// its pages. Tests that add air-wing files call CreateFileList again before they open the roster.
// The last test needs no screen and calls the page10 text functions directly.
constexpr int kRoster = 10, kMenu = 1;
constexpr int kAirWings = 20010, kAirWingName = 20014, kAirWingSquadrons = 20023, kNewAirWing = 20019,
              kMakeCurrent = 20020, kDeleteAirWing = 20021;
constexpr int kAirWingTab = 20006, kSquadronTab = 20007, kPilotTab = 20008, kTopEdge = 20002;
constexpr int kSquadrons = 20026, kMove = 20034, kPilots = 20036;
// An edit button and the text it changes are separate controls: Type clicks kEditAge, 20053, and
// the test then reads kAge, 20055.
constexpr int kPortrait = 20038, kName = 20043, kEditName = 20041, kEditAge = 20053, kAge = 20055,
              kEditHeight = 20059, kHeight = 20061, kCallsign = 20046, kSave = 1003, kRevert = 1006;

// Ids gather here for a whole test unless it clears the list, because the drawing callback only
// appends.
std::vector<int>& Drawn() {
    static std::vector<int> drawn;
    return drawn;
}

class RosterTest : public ScreenModuleTest {
protected:
    void SetUp() override {
        ScreenModuleTest::SetUp();
        // Notes the id, then passes the record to the shared drawing, so the frames compared later
        // still contain the art.
        G_fpMiscellaneous.DrawBitmapByID = [](DrawBitmapByIDRecord r) {
            Drawn().push_back(r.what);
            return screentest::DrawArt(r);
        };
        G_fpMiscellaneous.CreateShadowMap = screentest::ShadowMap;
        Drawn().clear();
        WritePortraits(3);
        // The data set's second air wing beside the player's first.
        PlayerAirWingSettings();
        std::filesystem::create_directories(dir_.file("UserData"));
        vextest::WriteFile(dir_.file("UserData/AirWingSettings_0002.Tag"),
                           vextest::ReadFile(vextest::SourceDir() + "/data/settings/airwing02.ini"));
        AirWingSettings::CreateFileList("UserData\\AirWingSettings_*.Tag", true);
        // One node is the player's own air wing, the other the file written just above. The row
        // numbers used by the tests, 0 and 1, depend on both being listed.
        ASSERT_EQ(AirWingSettings::NodeCount(), 2);
        // The roster is opened from the menu.
        Open(kMenu, 0);
    }
    // Screens are unwound before the scripted input is reset, and both happen while the base
    // fixture still stands.
    void TearDown() override {
        Unwind();
        platform::input::Reset();
        ScreenModuleTest::TearDown();
    }

    // Empties the DATA folder first, so it holds exactly count portraits afterwards and none for
    // 0. The index is not checked, so count must not exceed the number of portraits
    // uiart::Portraits returns.
    void WritePortraits(int count) {
        std::filesystem::remove_all(dir_.file("DATA"));
        std::filesystem::create_directories(dir_.file("DATA"));
        static const Font font = FontFromText(vextest::ReadFile(vextest::SourceDir() + "/data/fonts/e_font01.txt"));
        const std::vector<uiart::Portrait> portraits = uiart::Portraits(&font);
        for (int i = 0; i < count; ++i) {
            const std::vector<uint8_t> tga = uiart::TgaOf(portraits[size_t(i)].image, uiart::Palette());
            vextest::WriteFile(dir_.file("DATA/" + portraits[size_t(i)].name + ".TGA"), std::string(tga.begin(), tga.end()));
        }
    }

    // The roster, opened on top of the menu, its air-wing page up half a
    // second later.
    void OpenRoster() {
        UILoadScreen(host_, kRoster, true, 0);
        Drain();
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_EQ(Screen(), kRoster);
        Wait(500);
    }
    void Notify(int id, LPARAM code) {
        SendMessageA(host_, UM_NOTIFY, static_cast<WPARAM>(id), code);
        Drain();
    }
    // Selects the row, counted from 0, and then sends the host the change notice that a user's
    // pick would bring. The list must exist, as its control is used unchecked.
    void Choose(int list, int row) {
        SendMessageA(Control(list)->hWnd(), UM_SETVALUE, 0, row);
        Notify(list, UM_NOTIFY_CHANGED);
    }
    // A missing list and an empty one both give no rows, which is how the first test sees that the
    // page is not up yet. LB_GETTEXT takes no buffer size, so a row has to fit in 511 characters
    // and its terminator.
    static std::vector<std::string> Rows(int list) {
        std::vector<std::string> rows;
        Panelwnd* c = Control(list);
        if (!c) return rows;
        const LRESULT count = SendMessageA(c->hWnd(), LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char text[512] = {};
            SendMessageA(c->hWnd(), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            rows.push_back(text);
        }
        return rows;
    }
    // Gives -1 (LB_ERR) when no row is selected.
    static int Selected(int list) { return int(SendMessageA(Control(list)->hWnd(), LB_GETCURSEL, 0, 0)); }
    static void Script(const std::string& text) { ASSERT_TRUE(platform::input::ParseScript(text)); }
    // An edit dialog answered by typing over its text and Enter.
    void Type(int button, const std::string& text) {
        std::string script;
        // Backspaces to clear the text already in the dialog; 48 is enough for a name, which the
        // edits test shows is held to 40 characters.
        for (int i = 0; i < 48; ++i) script += "ui key 0x08\n";
        // The keys are queued before the click, so they are waiting when the dialog opens.
        Script(script + "ui text \"" + text + "\"\nui key 0x0D\n");
        Notify(button, UM_NOTIFY_CLICKED);
    }
    std::string UserFile(const std::string& name) const { return dir_.file("UserData/" + name); }
    // Asked anew at each call, because the file name changes when another air wing becomes the
    // player's.
    std::string PlayerFile() const { return UserFile(PlayerAirWingSettings()->CurrentFileName()); }
    // Tells whether the image was drawn at any time since the list was last cleared, not whether
    // it is on screen now.
    bool Shown(int image) const {
        for (int id : Drawn())
            if (id == image) return true;
        return false;
    }
    void ExpectFrame(const std::string& name) {
        Drain();
        screentest::ExpectKeptFrame(dir_.file(name), "tests/screens/page10/golden/" + name,
                                    vextest::BuildDir() + "/page10_" + name);
    }
};

TEST_F(RosterTest, TheMenuOpensTheRosterAndAnEdgeGoesBack) {
    SendMessageA(host_, UM_NOTIFY, 1110, UM_NOTIFY_CLICKED);
    Drain();
    ASSERT_EQ(Screen(), kRoster);
    EXPECT_TRUE(Rows(kAirWings).empty()) << "the page opens half a second later";
    Wait(500);
    EXPECT_EQ(Rows(kAirWings).size(), 2u);
    EXPECT_TRUE(Shown(10175));
    // Each of the four edges leads back to the menu, so the roster is opened again for the next
    // one. The first round uses the roster opened from the menu above.
    for (int edge = 20002; edge <= 20005; ++edge) {
        SCOPED_TRACE(edge);
        if (Screen() != kRoster) OpenRoster();
        Notify(edge, UM_NOTIFY_CLICKED);
        EXPECT_EQ(Screen(), kMenu);
    }
}

// Nodes are counted per file but rows per air-wing number: of three records two carry number 1, so
// two rows remain. The asterisk marks the player's current air wing.
TEST_F(RosterTest, TwoRecordsOfOneAirWingGiveOneRow) {
    // A saved game of air wing 1: a second record of its number.
    ASSERT_TRUE(PlayerAirWingSettings()->Save("AirWingSettings_0021.Tag"));
    AirWingSettings::CreateFileList("UserData\\AirWingSettings_*.Tag", true);
    ASSERT_EQ(AirWingSettings::NodeCount(), 3);
    OpenRoster();
    EXPECT_EQ(Rows(kAirWings), (std::vector<std::string>{"Carrier Air Wing 1 *", "Carrier Air Wing 2"}));
    EXPECT_EQ(Selected(kAirWings), 0);
    EXPECT_EQ(TextOf(kAirWingName), "Carrier Air Wing 1");
    EXPECT_EQ(Rows(kAirWingSquadrons), (std::vector<std::string>{"VFA-21 Stormcrows *", "VFA-34 Blue Lancers"}));
    EXPECT_EQ(TextOf(20018), std::string("ENS ") + PlayerPilotSettings()->PilotName());
    ExpectFrame("airwings.bmp");
}

TEST_F(RosterTest, AnotherAirWingDisablesTheSquadronAndPilotTabsUntilTheCurrentOneIsSelected) {
    OpenRoster();
    // The tab of the page already shown is disabled.
    EXPECT_FALSE(Enabled(kAirWingTab));
    EXPECT_TRUE(Enabled(kSquadronTab) && Enabled(kPilotTab));
    // The current air wing can be neither made current again nor deleted; choosing row 1 below
    // enables both buttons.
    EXPECT_FALSE(Enabled(kMakeCurrent) || Enabled(kDeleteAirWing));
    Choose(kAirWings, 1);
    EXPECT_EQ(TextOf(kAirWingName), "Carrier Air Wing 2");
    EXPECT_EQ(TextOf(20016), "VFA-86 Sidewinders");
    EXPECT_EQ(TextOf(20018), "LT Robin Salazar");
    EXPECT_TRUE(Shown(10185));
    EXPECT_FALSE(Enabled(kSquadronTab) || Enabled(kPilotTab));
    EXPECT_TRUE(Enabled(kMakeCurrent) && Enabled(kDeleteAirWing));
    Choose(kAirWings, 0);
    EXPECT_TRUE(Enabled(kSquadronTab) && Enabled(kPilotTab));
    // Made current, air wing 2 is the player's; leaving saves the choice.
    Choose(kAirWings, 1);
    Notify(kMakeCurrent, UM_NOTIFY_CLICKED);
    EXPECT_EQ(PlayerAirWingSettings()->AirWingNumber(), 2);
    EXPECT_EQ(Rows(kAirWings), (std::vector<std::string>{"Carrier Air Wing 1", "Carrier Air Wing 2 *"}));
    // The asterisk moves but the rows keep their order, so the selection stays on row 1.
    EXPECT_EQ(Selected(kAirWings), 1);
    Notify(kTopEdge, UM_NOTIFY_CLICKED);
    EXPECT_NE(vextest::ReadFile(dir_.file("vexsettings.ini")).find("PlayerAirWingNumber=2"), std::string::npos);
}

TEST_F(RosterTest, ANewAirWingBecomesTheCurrentOne) {
    OpenRoster();
    Notify(kNewAirWing, UM_NOTIFY_CLICKED);
    // With 1 and 2 taken, the new air wing gets number 3. Its file exists at once, before the page
    // is left.
    EXPECT_EQ(PlayerAirWingSettings()->AirWingNumber(), 3);
    EXPECT_TRUE(std::filesystem::exists(PlayerFile()));
    EXPECT_EQ(Rows(kAirWings).size(), 3u);
    EXPECT_EQ(Rows(kAirWings)[2], "Carrier Air Wing 3 *");
    EXPECT_TRUE(Enabled(kNewAirWing)) << "the page is shown again";
}

// Every record of the number goes with its saved game's campaign data; a
// campaign file "???", one with a path and one that is not a saved game's
// are left.
TEST_F(RosterTest, DeletingAnAirWingDeletesItsRecordsAndOnlyTheirSavedCampaignData) {
    // This file lies beside UserData, exactly where the fieldbook name "../x" would lead from
    // inside it.
    const std::string outside = dir_.file("x"), notSaved = UserFile("notes.Tag");
    vextest::WriteFile(outside, "keep");
    vextest::WriteFile(notSaved, "keep");
    vextest::WriteFile(UserFile("TESSELSettings_0031.Tag"), "campaign");
    vextest::WriteFile(UserFile("TESSELSettings_0032.Tag"), "campaign");
    // Only the first entry is a plain saved-game name, so only TESSELSettings_0031.Tag may go. The
    // last names a file that does exist, but with a folder in front, and that file has to stay.
    const char* const fieldbooks[] = {"TESSELSettings_0031.Tag", "../x", "notes.Tag", "???", "UserData\\TESSELSettings_0032.Tag"};
    AirWingSettings* second = AirWingSettings::FileList(-1, 2);
    ASSERT_NE(second, nullptr);
    // One record is saved five times under new names, each with a different fieldbook, giving
    // files 0031 to 0035. With the player's file and 0002 that makes the 7 nodes expected below.
    for (int i = 0; i < 5; ++i) {
        second->SetCampaignSystemFieldbook(fieldbooks[i]);
        ASSERT_TRUE(second->Save(("AirWingSettings_00" + std::to_string(31 + i) + ".Tag").c_str()));
    }
    AirWingSettings::CreateFileList("UserData\\AirWingSettings_*.Tag", true);
    ASSERT_EQ(AirWingSettings::NodeCount(), 7);
    OpenRoster();
    Choose(kAirWings, 1);
    // The answer is queued before the click that raises the question. After No, all 7 nodes must
    // still be there.
    platform::PushMessageBoxAnswer(IDNO);
    Notify(kDeleteAirWing, UM_NOTIFY_CLICKED);
    EXPECT_EQ(AirWingSettings::NodeCount(), 7);
    platform::PushMessageBoxAnswer(IDYES);
    Notify(kDeleteAirWing, UM_NOTIFY_CLICKED);
    // Six records carry number 2, file 0002 and files 0031 to 0035, so 7 - 6 leaves the player's
    // own.
    EXPECT_EQ(AirWingSettings::NodeCount(), 1);
    EXPECT_EQ(AirWingSettings::FileList(-1, 2), nullptr);
    EXPECT_EQ(Rows(kAirWings), std::vector<std::string>{"Carrier Air Wing 1 *"});
    for (int n = 31; n <= 35; ++n) EXPECT_FALSE(std::filesystem::exists(UserFile("AirWingSettings_00" + std::to_string(n) + ".Tag")));
    EXPECT_FALSE(std::filesystem::exists(UserFile("AirWingSettings_0002.Tag")));
    EXPECT_FALSE(std::filesystem::exists(UserFile("TESSELSettings_0031.Tag")));
    EXPECT_TRUE(std::filesystem::exists(UserFile("TESSELSettings_0032.Tag"))) << "named with a folder";
    EXPECT_EQ(vextest::ReadFile(outside), "keep");
    EXPECT_EQ(vextest::ReadFile(notSaved), "keep");
    EXPECT_TRUE(std::filesystem::exists(PlayerFile()));
}

TEST_F(RosterTest, TheMoveIsOfferedForAnotherSquadronAndSavedOnceWhenThePageIsLeft) {
    OpenRoster();
    Notify(kSquadronTab, UM_NOTIFY_CLICKED);
    EXPECT_EQ(Rows(kSquadrons), (std::vector<std::string>{"VFA-21 Stormcrows *", "VFA-34 Blue Lancers"}));
    EXPECT_FALSE(Enabled(kMove)) << "the player's own squadron";
    EXPECT_FALSE(Enabled(kSquadronTab));
    const std::vector<std::string> pilots = Rows(kPilots);
    ASSERT_EQ(pilots.size(), 12u);
    EXPECT_EQ(pilots[size_t(Selected(kPilots))], std::string(PlayerPilotSettings()->PilotName()) + " *");
    EXPECT_TRUE(Shown(10197));
    ExpectFrame("squadrons.bmp");
    Choose(kSquadrons, 1);
    EXPECT_TRUE(Enabled(kMove));
    // While a squadron other than the player's is chosen the other two tabs are off, as they are
    // on the first page for another air wing.
    EXPECT_FALSE(Enabled(kAirWingTab) || Enabled(kPilotTab));
    EXPECT_EQ(TextOf(20029), "VFA-34 Blue Lancers");
    EXPECT_EQ(TextOf(20031), "CVN Vanguard");
    const std::string player = PlayerPilotSettings()->PilotName();
    Notify(kMove, UM_NOTIFY_CLICKED);
    EXPECT_EQ(PlayerSquadronSettings()->SquadronNumber(), 2);
    // The same pilot is still the player's after the move; only his squadron has changed.
    EXPECT_EQ(PlayerPilotSettings()->PilotName(), player);
    EXPECT_EQ(Rows(kSquadrons), (std::vector<std::string>{"VFA-21 Stormcrows", "VFA-34 Blue Lancers *"}));
    EXPECT_EQ(Rows(kPilots).size(), 13u);
    // Saved when the page is left, once.
    std::filesystem::remove(PlayerFile());
    Notify(kAirWingTab, UM_NOTIFY_CLICKED);
    EXPECT_TRUE(std::filesystem::exists(PlayerFile()));
    Notify(kSquadronTab, UM_NOTIFY_CLICKED);
    // Removed a second time so that a new save would show itself by bringing the file back. The
    // page is only visited now, so the file must stay away.
    std::filesystem::remove(PlayerFile());
    Notify(kAirWingTab, UM_NOTIFY_CLICKED);
    EXPECT_FALSE(std::filesystem::exists(PlayerFile())) << "nothing changed";
}

TEST_F(RosterTest, APilotPickedInThePlayersSquadronOpensHisFile) {
    OpenRoster();
    Notify(kSquadronTab, UM_NOTIFY_CLICKED);
    // List rows and PilotProfile indices agree here: row 3 opens the profile with index 3.
    Choose(kPilots, 3);
    Notify(kPilots, 0x101A);  // a double click
    EXPECT_EQ(TextOf(kName), PlayerSquadronSettings()->PilotProfile(3)->PilotName());
    EXPECT_FALSE(Enabled(kPilotTab));
    // Going through the air-wing page drops the pick, so the pilot tab then opens the player's own
    // pilot again.
    Notify(kAirWingTab, UM_NOTIFY_CLICKED);
    Notify(kPilotTab, UM_NOTIFY_CLICKED);
    EXPECT_EQ(TextOf(kName), PlayerPilotSettings()->PilotName()) << "from another page: the player's pilot";
}

TEST_F(RosterTest, ThePersonnelFileShowsThePilotAndItsRecord) {
    // Air wing 2 is made the player's directly, before the roster opens, so that the pages show
    // its pilots and their recorded figures.
    AirWingSettings::SetInstance(AirWingSettings::FileList(-1, 2));
    OpenRoster();
    Notify(kPilotTab, UM_NOTIFY_CLICKED);
    EXPECT_EQ(TextOf(kName), "Robin Salazar");
    EXPECT_EQ(TextOf(kCallsign), "Raptor");
    EXPECT_EQ(TextOf(20049), String(2339));
    EXPECT_EQ(TextOf(20052), String(2340));
    EXPECT_EQ(TextOf(kAge), "29");
    EXPECT_EQ(TextOf(kHeight), "5' 6\"");
    EXPECT_EQ(TextOf(20064), "Norfolk");
    EXPECT_EQ(TextOf(20066), "14");
    EXPECT_EQ(TextOf(20068), "21") << "hours cut to a whole number";
    EXPECT_EQ(TextOf(20072), "9");
    EXPECT_EQ(TextOf(20074), "1") << "medal 1";
    EXPECT_EQ(TextOf(20076), "0");
    EXPECT_EQ(TextOf(20086), "2") << "aircraft";
    EXPECT_EQ(TextOf(20090), "1") << "structures";
    EXPECT_TRUE(Shown(10511)) << "a lieutenant's insignia";
    EXPECT_TRUE(Shown(10201)) << "the squadron's patch";
    EXPECT_TRUE(Enabled(kPortrait) && Enabled(kEditName));
    ExpectFrame("pilotfile.bmp");
}

TEST_F(RosterTest, APilotKilledOrCapturedShowsItsMarkAndCannotBeEdited) {
    AirWingSettings::SetInstance(AirWingSettings::FileList(-1, 2));
    for (int row : {2, 3}) {
        SCOPED_TRACE(row);
        if (Screen() != kRoster) OpenRoster();
        Notify(kSquadronTab, UM_NOTIFY_CLICKED);
        // Cleared for each pilot, since the list would otherwise still hold the mark drawn in the
        // previous round.
        Drawn().clear();
        Choose(kPilots, row);
        // Reached from the squadron page, the pilot tab opens the pilot selected there and not the
        // player's.
        Notify(kPilotTab, UM_NOTIFY_CLICKED);
        EXPECT_TRUE(Shown(row == 2 ? 10171 : 10173));
        EXPECT_FALSE(Shown(10899));
        // The portrait, 20038, and the edit buttons, 20041 to 20062 in steps of three.
        for (int id : {20038, 20041, 20044, 20047, 20050, 20053, 20056, 20059, 20062}) EXPECT_FALSE(Enabled(id)) << id;
        // Returns to the menu, so the next round starts from a newly opened roster.
        Notify(kTopEdge, UM_NOTIFY_CLICKED);
    }
    OpenRoster();
    Notify(kSquadronTab, UM_NOTIFY_CLICKED);
    const std::vector<std::string> rows = Rows(kPilots);
    EXPECT_EQ(rows[2], "Drew Mercer (" + String(1938) + ")");
    EXPECT_EQ(rows[3], "Lee Tanaka (" + String(1939) + ")");
}

// Three portraits: on from the third is the first, back from the first is
// the third; without portraits nothing steps.
TEST_F(RosterTest, PortraitsStepRoundBothWaysAndNotAtAllWithoutAny) {
    PlayerPilotSettings()->SetPilotPictureFileName("PPVEXSIM03");
    OpenRoster();
    Notify(kPilotTab, UM_NOTIFY_CLICKED);
    Notify(kPortrait, UM_NOTIFY_CLICKED);
    // Saved after each step, because the check reads the player's settings and not the page.
    Notify(kSave, UM_NOTIFY_CLICKED);
    EXPECT_STREQ(PlayerPilotSettings()->PilotPictureFileName(), "PPVEXSIM01");
    Notify(kPortrait, UM_NOTIFY_RIGHTCLICK);
    Notify(kSave, UM_NOTIFY_CLICKED);
    EXPECT_STREQ(PlayerPilotSettings()->PilotPictureFileName(), "PPVEXSIM03");
    // A right double click counts as one more step back, from the third portrait to the second.
    Notify(kPortrait, UM_NOTIFY_RIGHTDBLCLK);
    Notify(kSave, UM_NOTIFY_CLICKED);
    EXPECT_STREQ(PlayerPilotSettings()->PilotPictureFileName(), "PPVEXSIM02");
    Notify(kTopEdge, UM_NOTIFY_CLICKED);

    WritePortraits(0);
    OpenRoster();
    Notify(kPilotTab, UM_NOTIFY_CLICKED);
    // With the file gone, a save would show itself by making it again. The stored name also has to
    // survive, although its portrait is no longer in the folder.
    std::filesystem::remove(PlayerFile());
    Notify(kPortrait, UM_NOTIFY_CLICKED);
    Notify(kPortrait, UM_NOTIFY_RIGHTCLICK);
    Notify(kSave, UM_NOTIFY_CLICKED);
    EXPECT_FALSE(std::filesystem::exists(PlayerFile())) << "nothing changed, nothing saved";
    EXPECT_STREQ(PlayerPilotSettings()->PilotPictureFileName(), "PPVEXSIM02");
}

TEST_F(RosterTest, APortraitNamedWithAPathIsNotRead) {
    // A readable portrait is put where "../secret" leads, so the name's form must be what keeps it
    // off the page, not a missing file.
    vextest::WriteFile(dir_.file("secret.TGA"), vextest::ReadFile(dir_.file("DATA/PPVEXSIM01.TGA")));
    // One name each with a slash, a backslash and a drive colon.
    for (const char* name : {"../secret", "DATA\\PPVEXSIM01", "C:secret"}) {
        SCOPED_TRACE(name);
        if (Screen() == kRoster) Notify(kTopEdge, UM_NOTIFY_CLICKED);
        PlayerPilotSettings()->SetPilotPictureFileName(name);
        vextest::LogCapture log;
        OpenRoster();
        Notify(kPilotTab, UM_NOTIFY_CLICKED);
        EXPECT_TRUE(log.Has("is not a bare file name; not shown")) << log.All();
        // This message would mean that the page had gone as far as trying to open the file.
        EXPECT_FALSE(log.Has("cannot be read")) << log.All();
    }
}

TEST_F(RosterTest, EditsAreCheckedSavedAndPutBack) {
    PlayerPilotSettings()->SetCallsign("Red Dog");
    OpenRoster();
    Notify(kPilotTab, UM_NOTIFY_CLICKED);
    const std::string before = PlayerPilotSettings()->PilotName();
    // Longer than a name may be: the check after the loop expects the first 40 characters. That is
    // also why its row in the table has no expected text.
    const std::string sixty(60, 'N');
    struct Case {
        int button;
        const char* typed;
        int shown;
        const char* expected;
    } cases[] = {
        {kEditHeight, "6'2", kHeight, "6' 2\""},
        {kEditHeight, "5 11", kHeight, "5' 11\""},
        {kEditHeight, "0", kHeight, "5' 11\""},
        {kEditAge, "thirty", kAge, "25"},
        {kEditAge, "41", kAge, "41"},
        {kEditAge, "-3", kAge, "41"},
        {kEditName, sixty.c_str(), kName, nullptr},
    };
    // The rows run in order on one open file and build on each other: "0" leaves the 5' 11" typed
    // before it, "thirty" leaves the pilot's stored 25, and "-3" leaves 41.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(c.button, c.typed);
        if (c.expected) {
            EXPECT_EQ(TextOf(c.shown), c.expected);
        }
    }
    EXPECT_EQ(TextOf(kName), std::string(40, 'N'));
    // Put back: the file shows the pilot as stored.
    Notify(kRevert, UM_NOTIFY_CLICKED);
    EXPECT_EQ(TextOf(kName), before);
    EXPECT_EQ(TextOf(kAge), "25");
    Type(kEditHeight, "6 2");
    EXPECT_EQ(TextOf(kHeight), "6' 2\"");
    Notify(kSave, UM_NOTIFY_CLICKED);
    // Height is kept in inches: 6 * 12 + 2 = 74.
    EXPECT_EQ(PlayerPilotSettings()->Height(), 74);
    // The callsign was not edited here; its sound name comes from the callsign in capitals, with
    // the space turned into an underscore.
    EXPECT_STREQ(PlayerPilotSettings()->CallsignSoundFileName(), "RED_DOG");
    // Reads the record back from its file, so the second check cannot be met by the value still in
    // memory.
    AirWingSettings::Reload(PlayerAirWingSettings()->CurrentFileName());
    EXPECT_EQ(PlayerPilotSettings()->Height(), 74) << "saved into the air wing";
}

TEST_F(RosterTest, AFailedSaveIsShownAndKeepsTheEdits) {
    OpenRoster();
    Notify(kPilotTab, UM_NOTIFY_CLICKED);
    Type(kEditAge, "52");
    // The saved games' folder cannot take the file.
    std::filesystem::remove_all(dir_.file("UserData"));
    // A plain file now has the folder's name, so nothing can be created beneath it and the save
    // fails.
    vextest::WriteFile(dir_.file("UserData"), "not a folder");
    Notify(kSave, UM_NOTIFY_CLICKED);
    ASSERT_FALSE(platform::MessageBoxes().empty());
    EXPECT_EQ(platform::MessageBoxes().back().text, String(8197));
    EXPECT_EQ(TextOf(kAge), "52");
    // Leaving asks the save again.
    platform::ClearMessageBoxes();
    // The edit is still unsaved, so leaving the page tries again and raises the same message. The
    // list was cleared above so that this box must be a new one.
    Notify(kAirWingTab, UM_NOTIFY_CLICKED);
    ASSERT_FALSE(platform::MessageBoxes().empty());
    EXPECT_EQ(platform::MessageBoxes().back().text, String(8197));
    std::filesystem::remove(dir_.file("UserData"));
}

// A height is read as feet, then inches, with either mark optional: "6 2" gives 74 and "6" alone
// gives 72. Text without a number gives 0, and 99999999999 feet stops at 2147483647, the largest
// 32-bit int, and does not wrap.
TEST(RosterFile, HeightsAndSoundNames) {
    using namespace page10;
    struct Case {
        const char* typed;
        int inches;
    } heights[] = {{"6'2\"", 74}, {"6 2", 74}, {"6' 2\"", 74}, {"6", 72}, {"0 11", 11}, {"", 0}, {"tall", 0},
                   {"99999999999 1", 2147483647}};
    for (const Case& c : heights) EXPECT_EQ(ParseHeight(c.typed), c.inches) << c.typed;
    EXPECT_EQ(HeightText(74), "6' 2\"");
    const std::string sound = CallsignSoundName("Red dog");
    EXPECT_EQ(sound, "RED_DOG");
    // Characters are replaced one for one, so the sound name is as long as the callsign.
    EXPECT_EQ(sound.size(), std::string("Red dog").size());
    for (const char* bad : {"", "..", "a/b", "a\\b", "C:b"}) EXPECT_FALSE(BarePortraitName(bad)) << bad;
    EXPECT_TRUE(BarePortraitName("PPVEXSIM01"));
    // Lower case is accepted too, so the comparison ignores case. The names below fail for a path
    // in front, a different stem, and a path behind.
    EXPECT_TRUE(SavedCampaignDataName("tesselsettings_0021.tag"));
    for (const char* bad : {"../TESSELSettings_1.Tag", "x.Tag", "TESSELSettings_1.Tag/.."})
        EXPECT_FALSE(SavedCampaignDataName(bad)) << bad;
}

}  // namespace
