// Screen switching, control lists, in-screen dialogs and the return stack,
// with the test screen modules beside the program (screen 11 and the
// half-made screen 2).
#include <gtest/gtest.h>

#include <vector>

#include "platform/module.h"
#include "platform/user.h"
#include "tests/support/testsupport.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace {

// Passes messages to the loaded screen's own procedure, so what is sent to the host window reaches
// the module under test. With no master or no bound screen the default procedure answers, which
// covers the time before the first load and after a failed one.
LRESULT HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (UIMaster* master = UIMaster::Instance(); master && master->UIWndProcScreen()) {
        return master->UIWndProcScreen()(window, message, wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class ScreensTest : public testing::Test {
protected:
    void SetUp() override {
        PanelwndInit();
        PanelsvcInit();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = HostProc;
        windowClass.lpszClassName = "ScreensTestHost";
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, "ScreensTestHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr,
                                  nullptr, nullptr);
        // Comes last because it needs both the master made by PanelsvcInit and the finished
        // window.
        UIMaster::Instance()->SethWnd(window_);
    }
    void TearDown() override {
        // The screen goes first, while its window and the master still exist. The drain must come
        // before DestroyWindow, since messages still queued for a destroyed window are lost and a
        // module named in a UM_FREESCREEN would stay loaded.
        UIFreeScreen();
        Drain();
        DestroyWindow(window_);
        UnregisterClassA("ScreensTestHost", nullptr);
        PanelsvcTerm();
        PanelwndTerm();
    }

    // The posted messages of the host window, as the host's loop sees them;
    // UM_FREESCREEN frees its module as the host does.
    std::vector<MSG> Drain() {
        std::vector<MSG> seen;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            // A paint message stays pending as long as the window has an invalid area, even with
            // PM_REMOVE. Validating the window after the dispatch lets the loop end when the
            // procedure did not do so itself. Paints are left out of the result because their
            // number says nothing about a screen switch.
            if (message.message == WM_PAINT) {
                DispatchMessageA(&message);
                ValidateRect(message.hwnd, nullptr);
                continue;
            }
            // Other messages are recorded without being dispatched, so the window procedures do
            // not act on them here.
            seen.push_back(message);
            // The message carries the module handle in lParam. This releases one reference, and a
            // module loaded a second time in the meantime stays in memory.
            if (message.message == UM_FREESCREEN) FreeLibrary(reinterpret_cast<HMODULE>(message.lParam));
        }
        return seen;
    }

    // Asks the loaded module for its own message log through an export. The result is null if the
    // module has no such export. The log belongs to the module, so the pointer must not be used
    // after that module is unloaded.
    static std::vector<UINT>* ScreenLog() {
        HMODULE module = UIMaster::Instance()->zUIScreen();
        auto log = reinterpret_cast<std::vector<UINT>* (*)()>(platform::FindExport(module, "TestPageLog"));
        return log ? log() : nullptr;
    }

    // The framework's own messages the screen got (0x1000-0x1025).
    static std::vector<UINT> ScreenMessages() {
        // A filtered copy in order of arrival. Ordinary window messages are left out, which lets
        // the tests compare the whole list exactly.
        std::vector<UINT> messages;
        if (auto* log = ScreenLog())
            for (UINT message : *log)
                if (message >= UM_FREESCREEN && message <= UM_DRAWFRAME) messages.push_back(message);
        return messages;
    }

    // Walks the master's linked list of controls, so it counts what the framework holds and not
    // what the window system has as child windows.
    static int Controls() {
        int count = 0;
        for (Panelwnd* control = UIMaster::Instance()->Window(); control; control = control->Next()) ++count;
        return count;
    }

    HWND window_ = nullptr;
};

// Screens and their data are popped by separate calls, each with its own position: popping data
// does not move the screen stack. The tests therefore take both for each entry.
TEST(ReturnStack, PushAndPop) {
    PanelsvcInit();
    UIPushScreen(5, 7);
    UIPushScreen(13, 0);
    EXPECT_EQ(UIPopData(), 0);
    EXPECT_EQ(UIPopScreen(), 13);
    EXPECT_EQ(UIPopData(), 7);
    EXPECT_EQ(UIPopScreen(), 5);
    EXPECT_EQ(UIPopData(), 0);
    EXPECT_EQ(UIPopScreen(), 1);  // empty: the menu

    for (int i = 0; i < 5; ++i) UIPushScreen(i + 2, i);
    // Pushing -1 empties the stack instead of adding an entry: the next pop gives the menu, and
    // each slot of the ring reads -1.
    UIPushScreen(-1, 0);
    EXPECT_EQ(UIPopScreen(), 1);
    for (int i = 0; i < kUIRingSize; ++i) EXPECT_EQ(UIScreenRing()[i], -1);

    // 33 pushes: the first is overwritten by the last.
    for (int i = 0; i < 33; ++i) UIPushScreen(2 + i % 10, 100 + i);
    // The pushes carry the data 100 to 132. The last one, 132, replaces 100, so the 32 pops run
    // from 132 down to 101 and the next one finds nothing.
    for (int k = 0; k < 32; ++k) EXPECT_EQ(UIPopData(), 132 - k) << k;
    EXPECT_EQ(UIPopData(), 0);
    PanelsvcTerm();
}

TEST(ReturnStack, SaveLocationsAndTheScreenTable) {
    EXPECT_EQ(UIScreenFromSaveGameLocation(0), 5);
    EXPECT_EQ(UIScreenFromSaveGameLocation(3), 15);
    EXPECT_EQ(UIScreenFromSaveGameLocation(4), 17);
    EXPECT_STREQ(UIScreenFileName(5), "PAGE05.DLL");
    EXPECT_STREQ(UIScreenFileName(20), "PAGE20.DLL");
    // 20 is the last number with a module, and one past it gives null instead of reading beyond
    // the table.
    EXPECT_EQ(UIScreenFileName(21), nullptr);
    // The sound column has three meanings: -1 leaves playing sounds alone, 0 stops them, and
    // another number stops them and names the sound to start.
    EXPECT_EQ(UIScreenTableRow(6)->sound, -1);
    EXPECT_EQ(UIScreenTableRow(16)->sound, 0);
    EXPECT_EQ(UIScreenTableRow(17)->sound, 20035);
    EXPECT_STREQ(UIScreenTableRow(20)->animation, "vexsimWAIT.AVI");
}

TEST_F(ScreensTest, LoadingAScreenInitialisesShowsAndRemembers) {
    // The third argument asks for the screen being left to be pushed on the return stack, and the
    // fourth is the data handed to the new screen.
    UILoadScreen(window_, 11, false, 42);
    ASSERT_NE(UIMaster::Instance()->zUIScreen(), nullptr);
    EXPECT_EQ(UIMaster::Instance()->Screen(), 11);
    EXPECT_EQ(UIMaster::Instance()->Data(), 42);
    EXPECT_EQ(Controls(), 3);
    ASSERT_NE(ScreenLog(), nullptr);
    // There is no UM_TERMSCREEN in the log, since no screen was loaded before this one.
    EXPECT_EQ(ScreenMessages(), std::vector<UINT>{UM_INITSCREEN});
    HWND button = GetDlgItem(window_, 5001);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(IsWindowVisible(button));
    RECT rect{};
    GetWindowRect(button, &rect);
    // The host is a popup without a border at 0,0, so the control's screen coordinates equal its
    // position within the host.
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.right, 300);
    // These two are posted, not sent, so they are still waiting in the queue after UILoadScreen
    // returns.
    std::vector<MSG> posted = Drain();
    ASSERT_EQ(posted.size(), 2u);  // no module before: nothing to free
    EXPECT_EQ(posted[0].message, UM_CONTROLSSHOWN);
    EXPECT_EQ(posted[1].message, UM_SHOWNDONE);
}

// An array that ends at once (its first record has no class name) makes no
// control, and the screen is still initialised with it.
TEST_F(ScreensTest, AnEmptyArrayStillInitialisesTheScreen) {
    UILoadScreen(window_, 11, false, 0);
    Drain();
    // Drops the UM_INITSCREEN of the load, so that the one found below can come only from
    // UICreateControls.
    ScreenLog()->clear();
    _UI_CONTROL empty[1] = {};
    UICreateControls(window_, empty, nullptr, 5);
    EXPECT_EQ(ScreenMessages(), std::vector<UINT>{UM_INITSCREEN});
    // The three controls of the loaded screen remain: creating from another array does not remove
    // earlier ones.
    EXPECT_EQ(Controls(), 3);
    EXPECT_EQ(UICurrentControls(), empty);
}

TEST_F(ScreensTest, LoadingTheSameScreenAgainEndsAndStartsIt) {
    UILoadScreen(window_, 11, false, 1);
    HMODULE module = UIMaster::Instance()->zUIScreen();
    Drain();
    ScreenLog()->clear();
    UILoadScreen(window_, 11, true, 2);
    // The old reference is released only when UM_FREESCREEN is handled in the drain below. The
    // library is therefore still in memory when it is loaded again, and the handle stays the same.
    EXPECT_EQ(UIMaster::Instance()->zUIScreen(), module);
    // The old run must be ended before the new one is initialised, even though both are the same
    // module.
    EXPECT_EQ(ScreenMessages(), (std::vector<UINT>{UM_TERMSCREEN, UM_INITSCREEN}));
    EXPECT_EQ(Controls(), 3);
    bool freed = false;
    for (const MSG& message : Drain()) freed = freed || message.message == UM_FREESCREEN;
    EXPECT_TRUE(freed);
    // The stack receives the data of the screen being left, 1, and not the 2 given to the new one.
    EXPECT_EQ(UIPopData(), 1);  // pushed with its data
    EXPECT_EQ(UIPopScreen(), 11);
}

TEST_F(ScreensTest, AModuleWithoutBothEntriesIsFreedNotCalled) {
    vextest::LogCapture log;
    UILoadScreen(window_, 11, false, 0);
    Drain();
    UILoadScreen(window_, 2, false, 0);
    // The handle and both entry points are cleared together, so HostProc falls back to the default
    // procedure instead of calling into a module that is gone.
    EXPECT_EQ(UIMaster::Instance()->zUIScreen(), nullptr);
    EXPECT_EQ(UIMaster::Instance()->UIGetScreen(), nullptr);
    EXPECT_EQ(UIMaster::Instance()->UIWndProcScreen(), nullptr);
    EXPECT_EQ(UIMaster::Instance()->Screen(), 11);  // stays
    // The controls of screen 11 are already gone: the old screen is taken down even though its
    // successor cannot be used.
    EXPECT_EQ(Controls(), 0);
    EXPECT_TRUE(log.Has("lacks UIGetScreen_ or UIWndProcScreen_"));
    // The rejected module is unloaded within UILoadScreen itself, before the queue is drained.
    EXPECT_EQ(GetModuleHandleA("PAGE02.DLL"), nullptr);
    Drain();
}

TEST_F(ScreensTest, AMissingModuleLeavesNoScreenBound) {
    UILoadScreen(window_, 12, false, 0);
    EXPECT_EQ(UIMaster::Instance()->zUIScreen(), nullptr);
    // A failed load does not set the screen number. Here that leaves the -1 from before any load,
    // where the test above keeps 11.
    EXPECT_EQ(UIMaster::Instance()->Screen(), -1);
}

TEST_F(ScreensTest, KeysAndClicksDuringASwitchAreDropped) {
    UILoadScreen(window_, 11, false, 0);
    Drain();
    PostMessageA(GetDlgItem(window_, 5001), WM_KEYDOWN, 'A', 0);
    PostMessageA(GetDlgItem(window_, 5001), WM_LBUTTONDOWN, 0, 0);
    PostMessageA(window_, WM_TIMER, 7, 0);
    UILoadScreen(window_, 11, false, 0);
    for (const MSG& message : Drain()) {
        // The two ranges run from WM_KEYDOWN, 0x100, to 0x108 and from WM_MOUSEMOVE, 0x200, to
        // 0x209, which takes in the key and button messages posted above.
        EXPECT_FALSE(message.message >= WM_KEYFIRST && message.message <= WM_KEYFIRST + 8);
        EXPECT_FALSE(message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSEFIRST + 9);
    }
}

TEST_F(ScreensTest, DialogsAddAndRemoveTheirArray) {
    UILoadScreen(window_, 11, false, 0);
    Drain();
    // The dialog's control array is stored in the screen module, so it can be used only while that
    // module is loaded.
    auto dialog = reinterpret_cast<_UI_CONTROL* (*)()>(platform::FindExport(UIMaster::Instance()->zUIScreen(),
                                                                            "TestPageDialog"))();
    // With true as the last argument the controls already on the screen are disabled while the
    // dialog is up. UIDestroyDialog gets the same flag so that it enables them again.
    EXPECT_TRUE(UICreateDialog(window_, dialog, true));
    EXPECT_EQ(Controls(), 4);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window_, 5001)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window_, 5101)));
    UIDestroyDialog(window_, dialog, true);
    EXPECT_EQ(Controls(), 3);
    EXPECT_EQ(GetDlgItem(window_, 5101), nullptr);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window_, 5001)));

    // Leaving the screen with a dialog open leaves no array in the ring.
    UICreateDialog(window_, dialog, false);
    // A null array stands for all arrays: the screen's own controls and the open dialog's go in
    // one call.
    UIDestroyControls(window_, nullptr);
    EXPECT_EQ(Controls(), 0);
    for (int i = 0; i < kUIRingSize; ++i) EXPECT_EQ(UIControlRing()[i], nullptr);
    Drain();
}

TEST_F(ScreensTest, PaintingDoesNothingWhileADialogHoldsIt) {
    UILoadScreen(window_, 11, false, 0);
    Drain();
    HWND button = GetDlgItem(window_, 5001);
    // Starts the button with no invalid area, so any area found below must come from
    // UIPaintControls.
    ValidateRect(button, nullptr);
    UIMaster::Instance()->SetPaintControls(false);
    UIPaintControls(window_, nullptr);
    RECT update{};
    // GetUpdateRect gives false when nothing is invalid, which shows that the call marked no
    // control for repainting.
    EXPECT_FALSE(GetUpdateRect(button, &update, FALSE));
    UIMaster::Instance()->SetPaintControls(true);
}

}  // namespace
