// The training screen (screen 3) over the fake main program: the stored
// choice, the list and its descriptions, the follow-up text, the welcome
// voices, the launch and its refusals, and the screen's frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls.h"
#include "screens/page03/page03.h"
#include "tests/screens/page17/fixture.h"

namespace {

using namespace page03;

constexpr int kLaunch = 13003, kBack = 13004, kFirstTime = 13014, kSecondTime = 13016;
// Each frame around a text is four controls with consecutive ids, clicked as the first id plus 0
// to 3, and the text's own id follows: 13018 to 13021 then 13022, and 13023 to 13026 then 13027.
constexpr int kDescriptionEdge = 13018, kDescriptionText = 13022, kFollowUpEdge = 13023, kFollowUpText = 13027;
// These are image ids, compared with what the bitmap hook recorded, not control ids like those
// above.
constexpr int kChosenTime = 10873, kOtherTime = 10871, kSelectedRow = 10875;

// One bitmap call: the image's id and the top left corner it was drawn at. The corner is what ties
// a drawing to a control, since the call carries no control id.
struct Drawn {
    int id, x, y;
};
// Globals rather than fixture members, because the captureless lambdas and the window procedure
// that fill them cannot reach the fixture. They outlive a test, so a test that reads a count must
// zero it first.
std::vector<Drawn> g_drawn;
int g_generated = 0;
int g_exitCodeAtGeneration = -1;
int g_closes = 0;
WNDPROC g_hostProc = nullptr;

// The host turns a framework button's own click into the screen's
// notification, as the program's host does.
LRESULT CALLBACK ClickingHost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The close is counted and swallowed. The default handling would destroy the window, which the
    // checks after a launch and the teardown still use.
    if (message == WM_CLOSE) {
        ++g_closes;
        return 0;
    }
    // BN_CLICKED is 0, the high word a menu command also carries, so a non-null lParam is what
    // marks a real control. A window the framework does not know falls through to the earlier
    // procedure.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && lParam)
        if (Panelwnd* control = UIMaster::Instance()->FindWindowA(reinterpret_cast<HWND>(lParam))) {
            // Posted, not sent, so the screen acts on the click from the message loop, after the
            // button's own handling has returned.
            PostMessageA(window, UM_NOTIFY, static_cast<WPARAM>(control->Id()), UM_NOTIFY_CLICKED);
            return 0;
        }
    return CallWindowProcA(g_hostProc, window, message, wParam, lParam);
}

class TrainingTest : public ScreenModuleTest {
protected:
    // The theatre and mission files are in the data folder before the base SetUp runs. The hooks
    // go in after it, so they replace whatever it installed, and the subclassing needs its host_.
    void SetUp() override {
        const std::string data = vextest::SourceDir() + "/data/";
        vextest::WriteFile(dir_.file("theater01.thd"), vextest::ReadFile(data + "settings/theater01.thd"));
        for (int i = 0; i < kMissions; ++i) {
            // The name leaves room for one digit, train00.ini to train07.ini; a mission count
            // above ten would give names such as train010.ini.
            const std::string name = "train0" + std::to_string(i) + ".ini";
            vextest::WriteFile(dir_.file(name), vextest::ReadFile(data + "training/" + name));
        }
        // A value inherited from the developer's shell would change which launches are refused, so
        // each test starts without one.
        unsetenv("VEXJOYSTICK");
        ScreenModuleTest::SetUp();
        // Records the call and still draws the art, so the same hook serves the image checks and
        // the golden frame.
        G_fpMiscellaneous.DrawBitmapByID = [](DrawBitmapByIDRecord r) {
            g_drawn.push_back({r.what, static_cast<int>(r.destination.left), static_cast<int>(r.destination.top)});
            return screentest::DrawArt(r);
        };
        g_generated = 0;
        // Notes the exit code at the moment of the call, which lets the launch test prove that
        // generation comes before the code is set to 1.
        G_fpCampaignSystem.GenerateConfigurableMission = [] {
            ++g_generated;
            g_exitCodeAtGeneration = UIMaster::Instance()->ExitCode();
            return false;
        };
        g_hostProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(host_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ClickingHost)));
        CreateTemporaryAirWingSettings();
    }
    // The mission settings instance outlives a launch, as the launch test reads it afterwards, so
    // it is destroyed here to keep it out of the next test.
    void TearDown() override {
        unsetenv("VEXJOYSTICK");
        ConfigurableMissionSettings::DestroyInstance();
        Unwind();
        ScreenModuleTest::TearDown();
    }

    // Opens the training screen on a stored choice. The choice is set after an open training
    // screen has closed and before the new one reads it, and the drawings are cleared last, so
    // that only the new screen's are recorded.
    void OpenWith(int stored, int data = 0) {
        // A training screen still up would store its own choice as it closes.
        if (Screen() == 3) Open(1, 0);
        PlayerPilotSettings()->SetTrainingMission(stored);
        g_drawn.clear();
        Open(3, data);
    }
    // The images drawn at a control's place since the last clear.
    static std::vector<int> ImagesAt(int id) {
        // Only an exact match of the top left corner counts, and a missing control gives an empty
        // list.
        std::vector<int> ids;
        Panelwnd* c = Control(id);
        for (const Drawn& d : g_drawn)
            if (c && d.x == c->ActualX() && d.y == c->ActualY()) ids.push_back(d.id);
        return ids;
    }
    // A later drawing covers an earlier one, so the last is what the player sees; 0 means nothing
    // was drawn there.
    static int LastImageAt(int id) {
        const std::vector<int> ids = ImagesAt(id);
        return ids.empty() ? 0 : ids.back();
    }
    // Away to the menu: the screen stores its choice as it closes.
    int StoredAfterClosing() {
        Open(1, 0);
        return PlayerPilotSettings()->TrainingMission();
    }
    static HCURSOR CurrentCursor() {
        // SetCursor returns the cursor it replaces, so the current one is read by clearing it and
        // is then put back.
        HCURSOR now = SetCursor(nullptr);
        SetCursor(now);
        return now;
    }
    static HCURSOR CursorOf(int cursor) { return UIResources::Instance()->Cursor(cursor); }
};

TEST_F(TrainingTest, TheStoredChoiceChoosesTheMissionAndTheTimeOfDay) {
    struct Case {
        int stored, mission, chosen, stores;
    } cases[] = {{19, 3, kFirstTime, 19}, {34, 2, kSecondTime, 34}, {2, 2, kSecondTime, 34}, {16, 0, kFirstTime, 16},
                 {0, 0, kSecondTime, 32}, {39, 7, kSecondTime, 39}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        OpenWith(c.stored);
        EXPECT_EQ(LastImageAt(kFirstRow + c.mission), kSelectedRow);
        EXPECT_EQ(LastImageAt(c.chosen), kChosenTime);
        EXPECT_EQ(LastImageAt(c.chosen == kFirstTime ? kSecondTime : kFirstTime), kOtherTime);
        for (int k = 0; k < kMissions; ++k)
            EXPECT_EQ(TextOf(kFirstRow + k), String(4866 + k)) << k;
        EXPECT_EQ(TextOf(13015), String(1545));
        EXPECT_EQ(TextOf(13017), String(1546));
        EXPECT_FALSE(Enabled(1003)) << "nothing to save here";
        EXPECT_EQ(StoredAfterClosing(), c.stores);
    }
}

// A pilot file may hold any number: no row past the eight is used.
TEST_F(TrainingTest, AStoredIndexOutsideTheEightMissionsReadsAsMissionZero) {
    struct Case {
        int stored, time, stores;
    } cases[] = {{16 | 8, kFirstTimeBit, 16}, {40, kSecondTimeBit, 32}, {16 | 32 | 5, kFirstTimeBit, 16},
                 {-1, kFirstTimeBit, 16}, {1 << 20, kSecondTimeBit, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const StoredChoice choice = ReadStoredChoice(c.stored);
        EXPECT_EQ(choice.mission, 0);
        EXPECT_EQ(choice.time, c.time);
        // The capture starts after the direct ReadStoredChoice call, so the single warning
        // expected comes from opening the screen.
        vextest::LogCapture log;
        OpenWith(c.stored);
        EXPECT_EQ(log.With("WARNING: page03: the stored training choice").size(), 1u) << log.All();
        EXPECT_EQ(LastImageAt(kFirstRow), kSelectedRow);
        // A click opens a description only on the selected row, so this proves that mission 0 is
        // truly selected and not just drawn so.
        Click(kFirstRow);
        EXPECT_EQ(TextOf(kDescriptionText).rfind("Carrier take-off and landing\r\n", 0), 0u) << TextOf(kDescriptionText);
        Click(kDescriptionEdge);
        EXPECT_EQ(StoredAfterClosing(), c.stores);
    }
}

TEST_F(TrainingTest, TheSelectedRowOpensItsDescriptionAnotherOnlyMovesTheHighlight) {
    OpenWith(16 | 1);
    Click(kFirstRow + 4);
    EXPECT_EQ(Control(kDescriptionText), nullptr) << "another row only moves the highlight";
    EXPECT_EQ(LastImageAt(kFirstRow + 4), kSelectedRow);
    EXPECT_EQ(LastImageAt(kFirstTime), kChosenTime) << "the time of day is kept";
    // Row 4 is already selected at the start of each pass, so one click opens its text; each pass
    // then closes it by another of the four edges.
    for (int edge = 0; edge < 4; ++edge) {
        SCOPED_TRACE(edge);
        Click(kFirstRow + 4);
        ASSERT_NE(Control(kDescriptionText), nullptr);
        EXPECT_NE(TextOf(kDescriptionText).find("supply depot"), std::string::npos) << TextOf(kDescriptionText);
        EXPECT_EQ(TextOf(kFirstRow), "") << "the list is hidden under the text";
        EXPECT_EQ(CurrentCursor(), CursorOf(UI_CURSOR_NORMAL));
        // Cleared while the text is up, so the highlight found below must come from the list being
        // drawn again.
        g_drawn.clear();
        Click(kDescriptionEdge + edge);
        EXPECT_EQ(Control(kDescriptionText), nullptr);
        EXPECT_EQ(TextOf(kFirstRow + 4), String(4870));
        EXPECT_EQ(LastImageAt(kFirstRow + 4), kSelectedRow);
    }
    Click(kSecondTime);
    EXPECT_EQ(LastImageAt(kSecondTime), kChosenTime);
    EXPECT_EQ(LastImageAt(kFirstTime), kOtherTime);
    EXPECT_EQ(StoredAfterClosing(), 32 | 4);
}

TEST_F(TrainingTest, TheFirstVisitPlaysTheWelcomeAndLaterVisitsTheOther) {
    ASSERT_FALSE(SystemSettings::Welcome(3));
    for (int visit = 0; visit < 3; ++visit) {
        SCOPED_TRACE(visit);
        OpenWith(0);
        Sounds().clear();
        // The voice is due at exactly 500: silence at 499, one sound a step later. The welcome
        // flag, set by the first visit, then selects 20115 instead of 20113.
        Wait(499);
        EXPECT_TRUE(Sounds().empty());
        Wait(1);
        EXPECT_EQ(Sounds(), std::vector<int>{visit == 0 ? 20113 : 20115});
        EXPECT_TRUE(SystemSettings::Welcome(3));
        Wait(2000);
        EXPECT_EQ(Sounds().size(), 1u) << "once a visit";
    }
    // Kept in the system settings: the next start says welcome back.
    SettingsTerm();
    ASSERT_TRUE(SettingsInit(dir_.file("vexsettings.ini").c_str()));
    EXPECT_TRUE(SystemSettings::Welcome(3));
}

TEST_F(TrainingTest, ScreenDataShowsTheStoredMissionsFollowUpBeforeTheList) {
    for (int edge = 0; edge < 4; ++edge) {
        SCOPED_TRACE(edge);
        // The screen data of 1 asks for the follow-up text; the stored 38 is 32 + 6, so mission 6,
        // whose row reads string 4866 + 6 = 4872.
        OpenWith(32 | 6, 1);
        ASSERT_NE(Control(kFollowUpText), nullptr);
        EXPECT_EQ(TextOf(kFollowUpText).rfind("Well flown. Small, smooth movements", 0), 0u)
            << TextOf(kFollowUpText);
        EXPECT_EQ(TextOf(kFirstRow + 6), "");
        Click(kFollowUpEdge + edge);
        EXPECT_EQ(Screen(), 3);
        EXPECT_EQ(Control(kFollowUpText), nullptr);
        EXPECT_EQ(TextOf(kFirstRow + 6), String(4872)) << "opened afresh with its list";
        EXPECT_FALSE(Enabled(13028));
        EXPECT_EQ(StoredAfterClosing(), 32 | 6);
    }
}

TEST_F(TrainingTest, ALaunchWithVexJoystickGeneratesTheMissionAndEndsTheFrontEndWithCodeOne) {
    setenv("VEXJOYSTICK", "1", 1);
    // The low three bits name the file and the time bit gives night: 16 | 5 is train05.ini by day,
    // 32 | 5 the same file by night, 16 | 7 train07.ini by day.
    for (const auto& [stored, night] : {std::pair{16 | 5, 0}, std::pair{32 | 5, 1}, std::pair{16 | 7, 0}}) {
        SCOPED_TRACE(stored);
        OpenWith(stored);
        Sounds().clear();
        // The previous pass left the code at 1, which would spoil the check that it is still 0
        // during generation.
        UIMaster::Instance()->SetExitCode(0);
        g_generated = 0;
        g_closes = 0;
        vextest::LogCapture log;
        Click(kLaunch);
        EXPECT_EQ(g_generated, 1);
        EXPECT_EQ(g_exitCodeAtGeneration, 0) << "generated first";
        EXPECT_EQ(UIMaster::Instance()->ExitCode(), 1);
        EXPECT_EQ(g_closes, 1) << "the front end closes";
        EXPECT_TRUE(platform::MessageBoxes().empty());
        ASSERT_EQ(Sounds().size(), 1u);
        // Either of two voices may accompany a launch, so both are accepted.
        EXPECT_TRUE(Sounds()[0] == 20109 || Sounds()[0] == 20111) << Sounds()[0];
        EXPECT_EQ(PlayerMissionSettings()->GenerationType(), 8);
        const char name[] = {'t', 'r', 'a', 'i', 'n', '0', char('0' + (stored & 7)), '.', 'i', 'n', 'i', 0};
        EXPECT_STREQ(PlayerMissionSettings()->MissionFileName(), name);
        const ConfigurableMissionSettings* mission = ConfigurableMissionSettings::Instance();
        ASSERT_NE(mission, nullptr);
        EXPECT_EQ(mission->Type(), 1);
        EXPECT_EQ(mission->TimeOfDay(), night);
        EXPECT_EQ(mission->GR()->TimeOfDay(), night ? 4 : 1);
        EXPECT_EQ(mission->GR()->TheatreId(), 1);
        EXPECT_TRUE(mission->GR()->UseSide(2));
        EXPECT_EQ(log.With("STATUS: page03: training mission").size(), 1u) << log.All();
        EXPECT_FALSE(Enabled(kLaunch)) << "the front end is closing";
        Unwind();
    }
}

// Each refusal leaves the player on the screen with the launch button back.
TEST_F(TrainingTest, ARefusedLaunchShowsWhyAndEnablesTheLaunchAgain) {
    struct Case {
        const char* name;
        bool joystick;
        const char* file;  // train04.ini's text; null: as the data set has it
        int text;
    } cases[] = {{"no joystick", false, nullptr, 8235},
                 {"theatre not installed", true, "[Mission]\nType=1\nTheater=7\nSide2Squadrons=1:2\n", 8214},
                 {"no mission in the file", true, "; nothing here\n", kNoMission}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string original = vextest::ReadFile(vextest::SourceDir() + "/data/training/train04.ini");
        vextest::WriteFile(dir_.file("train04.ini"), c.file ? c.file : original);
        if (c.joystick) setenv("VEXJOYSTICK", "1", 1);
        else unsetenv("VEXJOYSTICK");
        OpenWith(16 | 4);
        // Exactly one box is expected, so those of earlier cases are dropped first.
        platform::ClearMessageBoxes();
        UIMaster::Instance()->SetExitCode(0);
        g_generated = 0;
        g_closes = 0;
        Click(kLaunch);
        EXPECT_EQ(g_closes, 0);
        const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, String(c.text));
        EXPECT_EQ(boxes[0].caption, String(8192));
        EXPECT_EQ(g_generated, 0);
        EXPECT_EQ(UIMaster::Instance()->ExitCode(), 0);
        EXPECT_TRUE(Enabled(kLaunch));
        EXPECT_EQ(CurrentCursor(), CursorOf(UI_CURSOR_NORMAL));
        EXPECT_EQ(Screen(), 3);
        vextest::WriteFile(dir_.file("train04.ini"), original);
    }
}

TEST_F(TrainingTest, TheBooksOpenOnTopAndAMissingOneIsRefused) {
    OpenWith(0);
    // Screen 3 stays current after this push, as the checks below show, and the back button at the
    // end lands on screen 1.
    UIPushScreen(1, 0);
    Click(13002);
    ASSERT_EQ(platform::MessageBoxes().size(), 1u);
    EXPECT_EQ(platform::MessageBoxes()[0].text, String(1050));
    EXPECT_EQ(Screen(), 3);
    Click(13001);
    EXPECT_EQ(Screen(), 8);
    UIDefaultCancelButtonHandler(host_);
    // The message loop has to run before the return to screen 3 can be checked.
    Drain();
    EXPECT_EQ(Screen(), 3);
    Click(kBack);
    EXPECT_EQ(Screen(), 1);
}

TEST_F(TrainingTest, GoldenFrameOfTheList) {
    OpenWith(16 | 2);
    ExpectGolden("page03.bmp");
}

}  // namespace
