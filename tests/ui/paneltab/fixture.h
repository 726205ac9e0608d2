// The options window over the drawing library's headless screen at
// 1024 x 768: a test runs Paneltab with a list of steps, each run from a
// timer of the window's own loop once the messages and paints before it
// are done; the last step closes the window if nobody did.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "input/player.h"
#include "input/request.h"
#include "outside/graphics/writers.h"
#include "platform/files.h"
#include "outside/settings/settings.h"
#include "platform/comctl.h"
#include "platform/inputscript.h"
#include "platform/user.h"
#include "tests/support/testsupport.h"
#include "tests/ui/panelgfx/fixture.h"
#include "tools/lib/vextools.h"
#include "tools/uiart/uiartwriter.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/paneltab/paneltab.h"
#include "ui/paneltab/tabs.h"
#include "ui/panelwnd/panelwnd.h"

// Builds a private data folder, a headless screen, an owner window and a hidden driver window,
// then runs the real options window against them. Run puts the test's steps in a static queue and
// blocks in Paneltab; the driver's timer fires in that window's loop and DriverProc takes one step
// per tick. The static helpers look up the window and its current page afresh on each call, so
// they are of use only inside a step. Values a test wants to check after Run have to be captured
// by its steps. LoadPlayer and LoadCdRom are optional and go between SetUp and Run.
class OptionsTest : public FrontEndTest {
protected:
    OptionsTest() : FrontEndTest(true) {}

    void SetUp() override {
        // The data set's own texts.
        const std::string source = vextest::SourceDir() + "/data/strings/english.txt";
        // The string table is written into dir_ ahead of FrontEndTest::SetUp, so it is on disk
        // whatever that set-up reads.
        std::string text;
        ASSERT_TRUE(vextools::ReadFile(source, text));
        settings::StringMap texts;
        vextools::ParseStrings(text, source, texts);
        vextools::Output output(dir_.path());
        ASSERT_TRUE(vextools::WriteStringTable(output, "stringsE.tab", texts));
        FrontEndTest::SetUp();
        platform::input::Reset();
        platform::ClearMessageBoxes();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "OptionsTestOwner";
        RegisterClassA(&windowClass);
        WNDCLASSA driverClass{};
        driverClass.lpfnWndProc = DriverProc;
        driverClass.lpszClassName = "OptionsTestDriver";
        RegisterClassA(&driverClass);
        owner_ = CreateWindowExA(0, "OptionsTestOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr,
                                 nullptr, nullptr);
        // The driver lacks WS_VISIBLE and so never shows in a kept frame. It exists to own the
        // timer, whose messages reach DriverProc through whichever loop is running, Paneltab's
        // included.
        driver_ = CreateWindowExA(0, "OptionsTestDriver", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        UIMaster::Instance()->SethWnd(owner_);
        UIResources::Instance()->Load(owner_, nullptr);
        ASSERT_TRUE(UIGraphicsInit(owner_, 1024, 768, 8, true, false));
        const std::vector<uint8_t> colours = WritePaletteData(uiart::Palette());
        // Kept in a member because TearDown has to free it, after UIGraphicsTerm.
        palette_ = Palette::FromBinary(colours.data(), Palette::kMaxEntries, kFormatRGB, colours.size());
        UIGraphicsSetPalette(palette_);
        settingsFile_ = dir_.file("vexsettings.ini");
        // The tab's local DATA folder is one of the data folders, as in a run.
        std::filesystem::create_directories(dir_.file("DATA"));
        vextest::WriteFile(dir_.file("DATA/theater01.thd"),
                           vextest::ReadFile(vextest::SourceDir() + "/data/settings/theater01.thd"));
        setenv("VEXDATA", (dir_.path() + ":" + dir_.file("DATA")).c_str(), 1);
        unsetenv("VEXCDROOT");
        unsetenv("VEXCHEATS");
        // The old folder is remembered before chdir moves the test into dir_. If getcwd fails,
        // cwd_ stays empty and TearDown doesn't try to go back.
        char here[4096] = {};
        if (getcwd(here, sizeof here)) cwd_ = here;
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        // 4608 MiB is 4,831,838,208 bytes, more than 32 bits hold, so the widening to int64_t has
        // to come before the shift. The fixed figure keeps the real disk out of the tests;
        // TearDown passes -1.
        platform::SetFreeSpaceForTesting(int64_t{4608} << 20);
    }
    // The data set's request table and bindings, on a keyboard and a joystick.
    void LoadPlayer() {
        // The order counts: the request templates come first, the joystick is attached before the
        // instance that asks for one is created, and the bindings are loaded into that instance
        // last. They are loaded from a copy in dir_, so a test that saves bindings leaves the data
        // set's own file alone.
        Player::LoadTemplates((vextest::SourceDir() + "/data/playreq.ini").c_str());
        platform::input::AttachJoystick({});
        Player::CreateInstance(16, nullptr, nullptr, Player::DeviceKeyboard | Player::DeviceJoystick);
        vextest::WriteFile(dir_.file("player.ini"), vextest::ReadFile(vextest::SourceDir() + "/data/qxplayE.ini"));
        Player::Instance()->LoadConfig(dir_.file("player.ini").c_str());
    }
    // The CD-ROM: the data set's second theatre and its files under
    // cdrom/DATA, named by VEXCDROOT.
    void LoadCdRom() {
        // This folder is not among those in VEXDATA. VEXCDROOT names cdrom itself, one level above
        // DATA.
        std::filesystem::create_directories(dir_.file("cdrom/DATA"));
        vextest::WriteFile(dir_.file("cdrom/DATA/theater02.thd"),
                           vextest::ReadFile(vextest::SourceDir() + "/data/settings/cdrom/theater02.thd"));
        vextest::WriteFile(dir_.file("cdrom/DATA/th02land.dat"), std::string(4096, 'L'));
        vextest::WriteFile(dir_.file("cdrom/DATA/th02brief.txt"), std::string(1024, 'B'));
        setenv("VEXCDROOT", dir_.file("cdrom").c_str(), 1);
    }
    // Takes things down from the inside out: the player before the template table, the graphics
    // before the owner window they were started on, and the windows before their classes, because
    // a class can't be unregistered while a window of it exists. The working folder is left before
    // the base class finishes.
    void TearDown() override {
        if (Player::Instance()) Player::DestroyInstance();
        PlayerRequestTemplate::CleanupTable();
        platform::SetFreeSpaceForTesting(-1);
        unsetenv("VEXCDROOT");
        unsetenv("VEXCHEATS");
        if (!cwd_.empty()) {
            EXPECT_EQ(chdir(cwd_.c_str()), 0);
        }
        UIGraphicsTerm(owner_);
        UIGraphicsFreePalette(palette_);
        UIResources::Instance()->Free();
        DestroyWindow(driver_);
        DestroyWindow(owner_);
        UnregisterClassA("OptionsTestDriver", nullptr);
        UnregisterClassA("OptionsTestOwner", nullptr);
        platform::input::Reset();
        FrontEndTest::TearDown();
    }

public:
    using Step = std::function<void()>;
    // Blocks until the options window has closed and returns Paneltab's result. A list without a
    // closing step is fine: with {A, B} the first tick runs A, the second B, and the third finds
    // the queue empty and destroys the window. When a step closes the window early, the timer and
    // the remaining steps are dropped here, so lambdas that refer to the test's locals can't run
    // later.
    int Run(int tab, std::vector<Step> steps) {
        Steps().assign(steps.begin(), steps.end());
        SetTimer(driver_, 1, 0, nullptr);
        const int result = Paneltab(nullptr, owner_, tab);
        KillTimer(driver_, 1);
        Steps().clear();
        return result;
    }

    static HWND Tabs() { return PaneltabTabControl(); }
    // The options window is the parent of the tab control; without a tab control it is reached
    // from the page, two parents up. Null when neither exists.
    static HWND Options() { return Tabs() ? GetParent(Tabs()) : FindOptions(); }
    static HWND Page() { return PaneltabPage(); }
    // Null both when no page is open and when the current page has no such control, which tests
    // use to tell which page is up.
    static HWND Item(int id) { return Page() ? GetDlgItem(Page(), id) : nullptr; }
    static void Click(int id) { SendMessageA(Item(id), BM_CLICK, 0, 0); }
    static void Press(int button) { SendMessageA(GetDlgItem(Options(), button), BM_CLICK, 0, 0); }
    // A click on a tab's label, as the mouse gives it.
    static void ChooseTab(int index) {
        // Presses the middle of the label instead of sending TCM_SETCURSEL, which changes the
        // selection without the notifications that a user's change brings.
        RECT r{};
        SendMessageA(Tabs(), TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        SendMessageA(Tabs(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
    static int Checked(int id) { return static_cast<int>(SendMessageA(Item(id), BM_GETCHECK, 0, 0)); }

protected:
    std::string SettingsText() const { return vextest::ReadFile(settingsFile_); }

    // The screen as it stands, against its kept frame.
    void ExpectKeptFrame(const std::string& name) {
        const std::string made = dir_.file(name);
        UIGraphicsSaveToFile(made.c_str());
        const std::string path = vextest::SourceDir() + "/tests/ui/golden/" + name;
        // The check for an empty file comes before the update, so a failed save can't replace a
        // kept frame. With VEX_UPDATE_GOLDEN starting with 1 the kept file is rewritten first and
        // the comparison then matches. Comparing inside EXPECT_TRUE keeps the bitmap's bytes out
        // of the failure message.
        const std::string bytes = vextest::ReadFile(made);
        ASSERT_FALSE(bytes.empty());
        if (const char* update = std::getenv("VEX_UPDATE_GOLDEN"); update && *update == '1')
            vextest::WriteFile(path, bytes);
        EXPECT_TRUE(vextest::ReadFile(path) == bytes) << "differs from " << path << " (made: " << made << ")";
    }

    HWND owner_ = nullptr;
    HWND driver_ = nullptr;
    Palette* palette_ = nullptr;
    std::string settingsFile_;
    std::string cwd_;

private:
    static HWND FindOptions() {
        HWND page = PaneltabPage();
        return page ? GetParent(GetParent(page)) : nullptr;
    }
    // Static because DriverProc is a plain window procedure with no test object to reach. It
    // outlives each test, so Run fills it anew and empties it afterwards.
    static std::deque<Step>& Steps() {
        static std::deque<Step> steps;
        return steps;
    }
    static LRESULT DriverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != WM_TIMER) return DefWindowProcA(window, message, wParam, lParam);
        // A window timer repeats, so it is stopped before the step and armed again after it.
        // Otherwise a step that runs a message loop of its own could have the next step start
        // inside it.
        KillTimer(window, 1);
        if (Steps().empty()) {
            // Whatever happened, the window closes.
            if (HWND options = Options(); options && IsWindow(options)) DestroyWindow(options);
            return 0;
        }
        // The step is copied and taken off the queue before it runs, so the queue is free to
        // change meanwhile. The timer is armed again even if the step closed the window; Run stops
        // it once Paneltab returns.
        Step step = Steps().front();
        Steps().pop_front();
        step();
        SetTimer(window, 1, 0, nullptr);
        return 0;
    }
};
