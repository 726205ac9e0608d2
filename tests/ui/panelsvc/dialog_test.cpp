// The framework dialog answered by scripted keys, its list kinds, the
// message line, the mouse wheel and the timed message pump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "campaign/theatdesc.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "platform/controls.h"
#include "platform/inputscript.h"
#include "platform/user.h"
#include "tests/support/testsupport.h"
#include "tools/lib/vextools.h"
#include "ui/panelsvc/dialog.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace {

// Drives the framework's dialogs, message line, wheel handler and message pump on a live 1024 by
// 768 window and checks what comes back. A dialog call returns only once it is answered, so
// scripted keys or queued box answers go in before the call. The window procedure tallies scrolls,
// custom messages and notifications in one shared record, which the fixture clears after draining
// the messages its own set-up caused. Other tests skip the window and ask for the rows of a list
// kind directly, after writing the data files or environment variables those rows depend on.
struct Seen {
    std::vector<WPARAM> scrolls;
    int custom = 0;
    int notified = 0;
};
Seen g_seen;
constexpr UINT kCustom = WM_USER + 77;

// Recording does not swallow the message: everything still goes on to DefWindowProcA, so the
// window behaves as an ordinary one while being watched.
LRESULT ScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_VSCROLL) g_seen.scrolls.push_back(wParam);
    if (message == kCustom) ++g_seen.custom;
    if (message == UM_NOTIFY) ++g_seen.notified;
    return DefWindowProcA(window, message, wParam, lParam);
}

// The value initialisation zeroes every field not set here, so a test starts from a known record
// and varies only kind, class, id and place.
_UI_CONTROL Record(int type, const char* className, int id, int x, int y) {
    _UI_CONTROL record{};
    record.check = kUIControlCheck;
    record.type = type;
    record.appearance = 1;
    record.className = className;
    record.style = WS_CHILD;
    record.x = x;
    record.y = y;
    record.cx = 100;
    record.cy = 20;
    record.id = id;
    record.textColor = record.backColor = -1;
    return record;
}

class DialogTest : public testing::Test {
protected:
    // Order matters: input and recorded boxes are cleared first, the framework singletons exist
    // before UIMaster is given the window, and the window exists before its controls. The
    // environment variable is removed because ListKindRows counts rows with and without it.
    void SetUp() override {
        unsetenv("VEXSINKTHECARRIER");
        platform::input::Reset();
        platform::ClearMessageBoxes();
        PanelwndInit();
        PanelsvcInit();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = ScreenProc;
        windowClass.lpszClassName = "DialogTestScreen";
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, "DialogTestScreen", "", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr,
                                  nullptr, nullptr);
        UIMaster::Instance()->SethWnd(window_);
        // Two real controls, the message line and button 2, then a blank record that ends the
        // array, as no count of them is passed. The array is a member so that it outlives the
        // controls made from it.
        records_ = {Record(UI_TYPE_TEXTSTATIC, "STATIC", kUIIdMessageLine, 119, 736),
                    Record(UI_TYPE_BUTTON, "BUTTON", 2, 200, 0), _UI_CONTROL{}};
        ASSERT_TRUE(UICreateControls(window_, records_.data(), nullptr, 0));
        Drain();
        // Cleared only after the drain, so messages from creating the window and controls are not
        // counted against a test.
        g_seen = Seen{};
    }
    // Undoes SetUp from the inside out: controls before their window, and the window before its
    // class, since a class cannot be unregistered while a window of it exists.
    void TearDown() override {
        platform::input::Reset();
        UIDestroyControls(window_, nullptr);
        Drain();
        DestroyWindow(window_);
        UnregisterClassA("DialogTestScreen", nullptr);
        PanelsvcTerm();
        PanelwndTerm();
        unsetenv("VEXSINKTHECARRIER");
    }
    // Empties the queue without waiting. WM_PAINT keeps coming back while a window has an invalid
    // area, so the area is validated after dispatch; otherwise a handler that leaves it invalid
    // would keep this loop going for ever.
    void Drain() {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&message);
            if (message.message == WM_PAINT) ValidateRect(message.hwnd, nullptr);
        }
    }
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with whatever
    // script was accepted.
    static void Script(const char* text) { ASSERT_TRUE(platform::input::ParseScript(text)); }

    HWND window_ = nullptr;
    std::vector<_UI_CONTROL> records_;
};

// The -1 lies outside the button results and the 0 of a buttonless box, so a caller can tell that
// no dialog ran.
TEST_F(DialogTest, ANullRecordShowsNothing) { EXPECT_EQ(UIDialog(window_, nullptr), -1); }

// The answers are the Windows button ids: 1 OK, 2 Cancel, 6 Yes, 7 No. Type 4 with key 0x1B
// (Escape) gives 7, and with 0x0D (Enter) gives 6, the default button.
TEST_F(DialogTest, MessageBoxAnswersByType) {
    struct Case {
        int type;
        const char* script;
        int answer;
    } cases[] = {
        {4, "ui key 0x1B\n", 7}, {4, "ui key 0x0D\n", 6}, {1, "ui key 0x1B\n", 2}, {1, "ui key 0x0D\n", 1},
        {0, "ui key 0x0D\n", 1}, {0, "", 1},  // nobody answers a headless box: its first button
        {9, "ui key 0x0D\n", 0}, {9, "ui key 0x1B\n", 0},  // no button: no result
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " " << c.script);
        // Drops any step an earlier failed case left behind, which would otherwise answer this
        // box.
        platform::input::Reset();
        if (*c.script) Script(c.script);
        EXPECT_EQ(UIMessageBox(window_, 8192, 8193, c.type), c.answer);
        // Nothing pending means the dialog itself took the key, even for type 9, which has no
        // button to press.
        EXPECT_EQ(platform::input::PendingSteps(), 0);
    }
}

TEST_F(DialogTest, AHeadlessDialogTakesTheScriptedBoxAnswer) {
    Script("ui answer 7\n");
    EXPECT_EQ(UIMessageBox(window_, 8192, 8193, 4), 7);
    ASSERT_EQ(platform::MessageBoxes().size(), 1u);
    EXPECT_EQ(platform::MessageBoxes()[0].type, static_cast<UINT>(MB_YESNO));
    // Cancel leaves the caller's text and data word as they were.
    platform::PushMessageBoxAnswer(IDCANCEL);
    intptr_t data = 4;
    char text[256] = "kept";
    // The 2 is IDCANCEL. Both outputs are checked because a caller passes its current choice in
    // through the same variables.
    EXPECT_EQ(UIDialogList(window_, 2328, 9, &data, text, 256), 2);
    EXPECT_EQ(data, 4);
    EXPECT_STREQ(text, "kept");
    EXPECT_EQ(platform::MessageBoxes()[1].type, static_cast<UINT>(MB_OKCANCEL));
    // OK takes the row the data word selected.
    platform::PushMessageBoxAnswer(IDOK);
    // Data word 4 selects the row whose data is 4; in kind 9 that row's text is its number, hence
    // "4".
    EXPECT_EQ(UIDialogList(window_, 2328, 9, &data, text, 256), 1);
    EXPECT_STREQ(text, "4");
    // A dialog without an owner is centred on the screen.
    EXPECT_EQ(UIMessageBox(nullptr, 8192, 8193, 0), IDOK);
    platform::PushMessageBoxAnswer(IDNO);
    EXPECT_EQ(UIMessageBox(nullptr, 8192, 8193, 4), IDNO);
    // The exit question is the framework dialog too: No keeps the program.
    platform::PushMessageBoxAnswer(IDNO);
    EXPECT_EQ(UIDefaultExitButtonHandler(window_), IDNO);
    // Boxes are recorded in call order from the start of the test: one message box, two lists, two
    // boxes without an owner, then the exit question at index 5.
    EXPECT_EQ(platform::MessageBoxes()[5].type, static_cast<UINT>(MB_YESNO));
}

TEST_F(DialogTest, TheScreenIsDisabledAndPausedOnlyWhileTheDialogIsUp) {
    // A known starting value, so the check after the dialog shows that the pause was lifted again.
    SystemSettings::SetPauseUIAnimations(false);
    // A click on the screen's button while the dialog is up does nothing.
    Script("ui click 2\nui key 0x1B\n");
    EXPECT_EQ(UIMessageBox(window_, 8192, 8193, 4), 7);
    // A notification still waiting in the queue would be missed by the count, so the queue is
    // emptied before checking for zero.
    Drain();
    EXPECT_EQ(g_seen.notified, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window_, 2)));
    EXPECT_TRUE(UIMaster::Instance()->PaintControls());
    EXPECT_FALSE(SystemSettings::PauseUIAnimations());
    // Afterwards the same click reaches the screen.
    Script("ui click 2\n");
    // Each pass runs one idle step and then delivers what it posted. The limit of 8 makes a script
    // that never finishes fail the check below instead of hanging the test.
    for (int i = 0; i < 8 && platform::input::PendingSteps(); ++i) platform::input::RunIdleStep(), Drain();
    Drain();
    EXPECT_GT(g_seen.notified, 0);
    // A second dialog after the first works the same.
    Script("ui key 0x0D\n");
    EXPECT_EQ(UIMessageBox(window_, 8192, 8193, 4), 6);
}

TEST_F(DialogTest, NumberListOpensOnTheDataWordAndReturnsTheRow) {
    intptr_t data = 5;
    char text[256] = "old";
    // Enter accepts the list as it opened, so the text and data word show which row was selected
    // at the start: 5 in, row "5" out.
    Script("ui key 0x0D\n");
    EXPECT_EQ(UIDialogList(window_, 2328, 9, &data, text, 256), 1);
    EXPECT_STREQ(text, "5");
    EXPECT_EQ(data, 5);

    data = 7;
    Script("ui key 0x1B\n");
    // Null text with length 0 is accepted when a caller wants only the data word; Escape returns 2
    // and leaves that word at 7.
    EXPECT_EQ(UIDialogList(window_, 2328, 9, &data, nullptr, 0), 2);
    EXPECT_EQ(data, 7);

    // A word no row has selects row 0.
    data = 99;
    Script("ui key 0x0D\n");
    EXPECT_EQ(UIDialogList(window_, 2328, 9, &data, text, 3), 1);
    // The fallback row's own data is written back on OK, so the caller's 99 is replaced by 0.
    // Length 3 has room for "0" and its terminator.
    EXPECT_EQ(data, 0);
    EXPECT_STREQ(text, "0");
}

TEST_F(DialogTest, EditReturnsItsTextWithinTheCallersLength) {
    char text[256] = "Maverick";
    Script("ui key 0x0D\n");
    // The length counts the terminator: 4 leaves three characters, so "Maverick" comes back as
    // "Mav" although the array itself is far larger.
    EXPECT_EQ(UIDialogEdit(window_, 2327, text, 4), 1);
    EXPECT_STREQ(text, "Mav");
}

TEST_F(DialogTest, CallsignComboGivesItsTextAndNoDataWord) {
    intptr_t data = 3;
    char text[256] = "Iceman";
    Script("ui key 0x0D\n");
    EXPECT_EQ(UIDialogList(window_, 2328, 1, &data, text, 256), 1);
    EXPECT_STREQ(text, "Iceman");
    // The rows of kind 1 do carry data words, yet this dialog reports -1, so a caller must use the
    // text and not the word it passed in.
    EXPECT_EQ(data, -1);
}

TEST_F(DialogTest, ListKindRows) {
    UIDialogRow rows[64];
    // SetUp removed the variable, so the third row is absent here and appears once it is set
    // below.
    EXPECT_EQ(UIDialogListRows(8, rows, 64), 2);
    setenv("VEXSINKTHECARRIER", "1", 1);
    EXPECT_EQ(UIDialogListRows(8, rows, 64), 3);
    EXPECT_EQ(rows[2].data, 2);
    // Asserted, because the next line reads row 19, which a shorter list would leave unwritten.
    ASSERT_EQ(UIDialogListRows(9, rows, 64), 20);
    EXPECT_STREQ(rows[19].text, "19");
    EXPECT_EQ(UIDialogListRows(1, rows, 64), kUICallsigns);
    EXPECT_EQ(rows[39].data, 39);
    ASSERT_EQ(UIDialogListRows(4, rows, 64), 2);
    EXPECT_EQ(rows[0].data, 1);
    // Never more than asked for; unknown kinds have none.
    EXPECT_EQ(UIDialogListRows(9, rows, 3), 3);
    EXPECT_EQ(UIDialogListRows(0, rows, 64), 0);
    EXPECT_EQ(UIDialogListRows(12, rows, 64), 0);
    EXPECT_EQ(UIDialogListRows(9, nullptr, 64), 0);
}

// Kind 6: the theatres the data set sets up (not those marked unavailable),
// each by the name its description carries.
TEST_F(DialogTest, TheatreRowsNameTheSetUpTheatres) {
    vextest::TempDir dir;
    vextest::ScopedEnv data("VEXDATA", dir.path());
    // Three theatres for three outcomes: 1 is listed, 2 has Status 2 and is left out, 4 is set up
    // but gets no description below.
    vextest::WriteFile(dir.file("theater01.thd"), "[Theater]\nId=1\nName=First\nStatus=1\n");
    vextest::WriteFile(dir.file("theater02.thd"), "[Theater]\nId=2\nName=Second\nStatus=2\n");
    vextest::WriteFile(dir.file("theater04.thd"), "[Theater]\nId=4\nName=Fourth\nStatus=1\n");
    ASSERT_TRUE(SettingsInit(dir.file("vexsettings.ini").c_str()));
    // Static, so the lambda can use it without a capture and the descriptions stay valid however
    // long the hook is installed.
    static TheatreDesc theatres[10];
    std::strcpy(theatres[1].name, "Gulf of Sidra");
    std::strcpy(theatres[2].name, "Unavailable");
    // The hook table is global to the program, so it is copied here and put back at the end for
    // later tests.
    const auto saved = G_fpCampaignSystem;
    G_fpCampaignSystem.TheatreDesc = [](int i) -> const TheatreDesc* { return i == 4 ? nullptr : &theatres[i]; };
    UIDialogRow rows[64];
    ASSERT_EQ(UIDialogListRows(6, rows, 64), 1);  // 4 has no description
    // The row shows the description's name, not the "First" written in the theatre file.
    EXPECT_STREQ(rows[0].text, "Gulf of Sidra");
    EXPECT_EQ(rows[0].data, 1);
    // With no hook there is no way to name a theatre, so the list is empty even though the files
    // are still there.
    G_fpCampaignSystem.TheatreDesc = nullptr;
    EXPECT_EQ(UIDialogListRows(6, rows, 64), 0);
    G_fpCampaignSystem = saved;
    SettingsTerm();
}

// Kind 7: the payloads of mission types 12 to 14, by their names.
TEST_F(DialogTest, PayloadRowsNameTheMultiplayerPayloads) {
    vextest::TempDir dir;
    vextest::ScopedEnv data("VEXDATA", dir.path());
    vextools::Output output(dir.path());
    // The table has to be on disk before SettingsInit, which is called only after it is written.
    ASSERT_TRUE(vextools::WriteStringTable(
        output, "stringsE.tab", {{6241, "Reconnaissance pod"}, {6242, "Flag raid stores"}, {6243, "Fuel tanks"}}));
    ASSERT_TRUE(SettingsInit(dir.file("vexsettings.ini").c_str()));
    UIDialogRow rows[64];
    ASSERT_EQ(UIDialogListRows(7, rows, 64), 3);
    const char* names[] = {"Reconnaissance pod", "Flag raid stores", "Fuel tanks"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(rows[i].text, names[i]) << i;
        // Rows follow the mission types in order: row 0 carries 12, row 1 carries 13 and row 2
        // carries 14.
        EXPECT_EQ(rows[i].data, 12 + i) << i;
    }
    EXPECT_EQ(UIDialogListRows(7, rows, 2), 2);
    SettingsTerm();
}

// The save handler: a slot (Enter takes the new saved game's row), its
// description (Enter keeps the default), the files of the first free
// number; a screen without a place to resume at saves nothing and says so.
TEST_F(DialogTest, TheSaveButtonSavesIntoTheChosenSlotOnlyWhereAScreenCanResume) {
    vextest::TempDir dir;
    vextest::ScopedEnv data("VEXDATA", dir.file("data"));
    std::filesystem::create_directories(dir.file("data"));
    ASSERT_TRUE(SettingsInit(dir.file("vexsettings.ini").c_str()));
    ASSERT_NE(PlayerAirWingSettings(), nullptr);
    UIMaster::Instance()->SetScreen(5);
    // Two dialogs open one after the other, so two Enters are queued: the first answers the slot
    // list, the second the description.
    Script("ui key 0x0D\nui key 0x0D\n");
    vextest::LogCapture log;
    UIDefaultSaveButtonHandler(window_);
    EXPECT_TRUE(std::filesystem::exists(dir.file("UserData/AirWingSettings_0021.Tag")));
    EXPECT_TRUE(log.Has("STATUS: Save: ")) << log.All();
    EXPECT_EQ(PlayerAirWingSettings()->SaveGameLocation(), 0);
    // Escape on the slot list: nothing more.
    Script("ui key 0x1B\n");
    UIDefaultSaveButtonHandler(window_);
    // 0021 is taken by the first save, so 0022 is the name a second save would have used.
    EXPECT_FALSE(std::filesystem::exists(dir.file("UserData/AirWingSettings_0022.Tag")));
    // The pilot roster (10) has no saved-game location.
    UIMaster::Instance()->SetScreen(10);
    // The keys are queued although no save is expected, so a dialog that did open would be
    // answered instead of stalling.
    Script("ui key 0x0D\nui key 0x0D\n");
    UIDefaultSaveButtonHandler(window_);
    EXPECT_TRUE(log.Has("WARNING: Save: screen 10 has no saved-game location: nothing saved")) << log.All();
    EXPECT_FALSE(std::filesystem::exists(dir.file("UserData/AirWingSettings_0022.Tag")));
    // Drops any of the two Enters the refused save left unused.
    platform::input::Reset();
    SettingsTerm();
}

TEST_F(DialogTest, WheelScrollsTheFocusWindowByWholeNotches) {
    // The child shares the recording window class and has its own scroll bar, so scrolls sent to
    // the focus window land in g_seen.
    HWND list = CreateWindowExA(0, "DialogTestScreen", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 10, 10, window_,
                                nullptr, nullptr, nullptr);
    SetFocus(list);
    struct Case {
        // One notch is 120. So -240 gives two lines down, 240 two lines up and -360 three down
        // (SB_LINEDOWN is 1), while 60 and -119 fall short of a notch and give none.
        int delta;
        std::vector<WPARAM> scrolls;
    } cases[] = {{-240, {SB_LINEDOWN, SB_LINEDOWN}}, {60, {}}, {-119, {}}, {240, {SB_LINEUP, SB_LINEUP}}, {-360, {1, 1, 1}}};
    for (const Case& c : cases) {
        g_seen.scrolls.clear();
        UIMouseWheel(c.delta);
        EXPECT_EQ(g_seen.scrolls, c.scrolls) << c.delta;
    }
    // Without a vertical scroll bar nothing scrolls.
    SetFocus(window_);
    g_seen.scrolls.clear();
    UIMouseWheel(-240);
    EXPECT_TRUE(g_seen.scrolls.empty());
    DestroyWindow(list);
}

TEST_F(DialogTest, MessageLineShowsTheTextAndTimesOnlyWhenAsked) {
    UIMessageText(window_, "Launching");
    char shown[64] = {};
    GetWindowTextA(GetDlgItem(window_, kUIIdMessageLine), shown, sizeof shown);
    EXPECT_STREQ(shown, "Launching");
    EXPECT_EQ(UIMessageLine(window_, 8192, 0), 0u);
    // The result is the timer's id: zero time starts none and returns 0, 500 starts one.
    EXPECT_NE(UIMessageLine(window_, 8192, 500), 0u);
    // Stops the timer so that it cannot fire into the rest of the test.
    KillTimer(window_, kUIMessageLineTimer);
    // A window without a message line is left alone.
    HWND bare = CreateWindowExA(0, "DialogTestScreen", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    UIMessageText(bare, "x");
    UIMessageText(nullptr, "x");
    DestroyWindow(bare);
}

TEST_F(DialogTest, PumpWithNoTimeHandlesOneMessage) {
    PostMessageA(window_, kCustom, 0, 0);
    PostMessageA(window_, kCustom, 0, 0);
    // Two messages are waiting, so a count of 1 shows that the call returns after one message
    // instead of emptying the queue.
    UIGetMessage(window_, 0);
    EXPECT_EQ(g_seen.custom, 1);
    UIGetMessage(window_, 0);
    EXPECT_EQ(g_seen.custom, 2);
}

}  // namespace
