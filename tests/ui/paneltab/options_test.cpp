// The options window's frame: its pages, buttons, tab changes, closing,
// place on the screen and the system commands it swallows.
#include "tests/ui/paneltab/fixture.h"

#include "platform/display.h"

namespace {

using Frame = OptionsTest;

// Opens the options window through Run and checks what its frame does whatever tab is up: which
// page exists, what each button returns, when a tab's changes are applied and how the window
// closes. The OK button gives 0 and the joystick button 1. Changing tabs applies the tab being
// left, while the close command applies nothing. Steps look at the live window and store what they
// find, and the tests judge results and settings after Run has returned.
TEST_F(Frame, TabZeroComesFirstAndNoOtherPageExists) {
    HWND page = nullptr;
    const int result = Run(0, {[&] {
                               page = Page();
                               EXPECT_EQ(SendMessageA(Tabs(), TCM_GETCURSEL, 0, 0), 0);
                               EXPECT_NE(Item(51001), nullptr);
                               EXPECT_NE(Item(51021), nullptr);
                               // One control id from each of the other pages. A page is made when
                               // its tab is opened, so none of these exists yet.
                               for (int id : {52001, 53001, 54001, 55001}) EXPECT_EQ(platform::FindControl(id), nullptr) << id;
                               EXPECT_TRUE(SystemSettings::DisplayingOptions());
                           },
                           [] { Press(kPaneltabOk); }});
    EXPECT_NE(page, nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(SystemSettings::DisplayingOptions());
}

TEST_F(Frame, TheButtonsOnTheRemapAndTheatreTabsApplyNothing) {
    struct Case {
        int tab, button, result;
    } cases[] = {{3, kPaneltabOk, 0}, {3, kPaneltabJoystick, 1}, {4, kPaneltabOk, 0}, {4, kPaneltabJoystick, 1}};
    for (const Case& c : cases) {
        // Read anew for each case, so each run of the window is judged on its own. The whole file
        // is compared, not single settings.
        const std::string before = SettingsText();
        EXPECT_EQ(Run(c.tab, {[&] { Press(c.button); }}), c.result) << c.tab << " " << c.button;
        EXPECT_EQ(SettingsText(), before);
    }
}

TEST_F(Frame, LeavingTabZeroAppliesItBeforeTabOnesPageIsMade) {
    // Set to 1 first, so that the click on the check box is sure to turn the sounds off.
    SystemSettings::SetPlayUISounds(1);
    std::string whenTabOneOpened;
    Run(0, {[] { Click(51013); },  // user-interface sounds off
            [] { ChooseTab(1); },
            [&] {
                EXPECT_NE(Item(52001), nullptr);
                EXPECT_EQ(Item(51001), nullptr);
                // The file is read while the window is still open on tab 1. A check after Run
                // alone couldn't tell a change applied on leaving tab 0 from one applied at
                // closing.
                whenTabOneOpened = SettingsText();
            },
            [] { ChooseTab(3); }, [] { ChooseTab(4); }, [] { Press(kPaneltabJoystick); }});
    EXPECT_EQ(SystemSettings::PlayUISounds(), 0);
    EXPECT_NE(whenTabOneOpened.find("PlayUISounds=0"), std::string::npos) << whenTabOneOpened;
}

TEST_F(Frame, EachOpeningRunsEveryStartStepBeforeTheWindowAndEveryEndStepAfter) {
    // The second opening shows that the steps run again and not just once per program. It also
    // starts on another tab, as the start and end steps cover all tabs, whichever is shown.
    for (int opening = 1; opening <= 2; ++opening) {
        // The counters keep growing over the whole program, so the test looks at differences.
        // While the window is up each start counter has gone up by one and each end counter stands
        // still; the end counters follow once Run returns.
        int starts[kPaneltabTabs], ends[kPaneltabTabs];
        for (int t = 0; t < kPaneltabTabs; ++t) starts[t] = PaneltabStartSteps(t), ends[t] = PaneltabEndSteps(t);
        Run(opening, {[&] {
                          for (int t = 0; t < kPaneltabTabs; ++t) {
                              EXPECT_EQ(PaneltabStartSteps(t), starts[t] + 1);
                              EXPECT_EQ(PaneltabEndSteps(t), ends[t]);
                          }
                      },
                      [] { Press(kPaneltabOk); }});
        for (int t = 0; t < kPaneltabTabs; ++t) EXPECT_EQ(PaneltabEndSteps(t), ends[t] + 1) << t;
    }
}

// Two changes on the same tab meet different ends. Help goes off and is applied when tab 2 is
// chosen. Movies go off after the return to tab 0, and SC_CLOSE drops that change, so DisplayHelp
// ends at 0 and ShowMovieAnimations keeps its 1.
TEST_F(Frame, TheCloseCommandLeavesTheCurrentTabUnapplied) {
    SystemSettings::SetDisplayHelp(1);
    SystemSettings::SetShowMovieAnimations(1);
    const int result = Run(0, {[] { Click(51016); },  // help off
                               [] { ChooseTab(2); },
                               [] { ChooseTab(0); },
                               [] { Click(51019); },  // movies off, then the close command
                               [] { SendMessageA(Options(), WM_SYSCOMMAND, SC_CLOSE, 0); }});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(SystemSettings::DisplayHelp(), 0) << "applied when tab 0 was left";
    EXPECT_EQ(SystemSettings::ShowMovieAnimations(), 1);
}

TEST_F(Frame, TheWindowIsCentredAcrossAWiderScreenAtTheTop) {
    // (1280 - 1024) / 2 gives the left edge of 128. The height isn't treated alike: centring would
    // give (1024 - 768) / 2 = 128 there too, but the window belongs at 0.
    platform::SetDesktopMode({1280, 1024, 16});
    RECT place{};
    Run(0, {[&] { GetWindowRect(Options(), &place); }});
    EXPECT_EQ(place.left, 128);
    EXPECT_EQ(place.top, 0);
    EXPECT_EQ(place.right - place.left, 1024);
    EXPECT_EQ(place.bottom - place.top, 768);
}

TEST_F(Frame, TheMenuKeyScreenSaverAndPowerDownHaveNoEffect) {
    Run(0, {[] {
                platform::ResetDefWindowProcCalls();
                for (WPARAM command : {SC_KEYMENU, SC_SCREENSAVE, SC_MONITORPOWER}) {
                    EXPECT_EQ(SendMessageA(Options(), WM_SYSCOMMAND, command, 0), 0);
                    EXPECT_TRUE(IsWindow(Options()));
                }
                EXPECT_EQ(platform::DefWindowProcCalls(WM_SYSCOMMAND), 0);
                // The counter-check: SC_MOVE does reach DefWindowProc and takes the count from 0
                // to 1, so the zero before it means the three commands were swallowed and not that
                // nothing was counted.
                SendMessageA(Options(), WM_SYSCOMMAND, SC_MOVE, 0);
                EXPECT_EQ(platform::DefWindowProcCalls(WM_SYSCOMMAND), 1);
            },
            [] { Press(kPaneltabOk); }});
}

TEST_F(Frame, AClassStillRegisteredKeepsTheWindowClosed) {
    // Windows refuses a second class of the same name, so taking the window's class name first
    // makes its own registration fail.
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = kPaneltabClass;
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    const int starts = PaneltabStartSteps(0), ends = PaneltabEndSteps(0);
    // Called directly, since without a window there is no loop in which Run's steps could be
    // driven. The start steps have run by then, the end steps do not, and the result is 0.
    EXPECT_EQ(Paneltab(nullptr, owner_, 0), 0);
    EXPECT_EQ(PaneltabStartSteps(0), starts + 1);
    EXPECT_EQ(PaneltabEndSteps(0), ends);
    EXPECT_FALSE(SystemSettings::DisplayingOptions());
    // The name has to be given back, or later openings in the same process would fail as this one
    // does.
    UnregisterClassA(kPaneltabClass, nullptr);
}

TEST_F(Frame, EachTabAtOpeningHasItsKeptFrame) {
    LoadPlayer();
    LoadCdRom();
    for (int tab = 0; tab < kPaneltabTabs; ++tab) {
        SCOPED_TRACE(tab);
        // The text is replaced in one step and the frame saved in the next, so the new text is
        // painted in between. The null check is for the tabs that have no control 55002.
        Run(tab, {[] {
                      // The test's own folder would differ from run to run.
                      if (Item(55002)) SetWindowTextA(Item(55002), "/home/pilot/vexsim");
                  },
                  [&] { ExpectKeptFrame("options" + std::to_string(tab) + ".bmp"); }, [] { Press(kPaneltabJoystick); }});
    }
}

}  // namespace
