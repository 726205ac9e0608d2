// The window procedure's routing and the main loop's idle calls.
#include <gtest/gtest.h>

#include <vector>

#include "platform/user.h"
#include "shell/winapp.h"

namespace {

constexpr const char* kClass = "WinApp Test Class";

// Records what reaches the object.
class Recorder : public WinApp {
public:
    bool Init(HINSTANCE instance) override {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = WinAppWindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = kClass;
        RegisterClassExA(&wc);
        return CreateWindowExA(0, kClass, "test", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, instance, this) !=
               nullptr;
    }
    void Term() override {
        DestroyWindow(Window());
        SetWindow(nullptr);
        UnregisterClassA(kClass, Instance());
    }
    LRESULT OnCreate(LPARAM) override {
        calls.push_back(WM_CREATE);
        return 0;
    }
    LRESULT OnGetMinMaxInfo(MINMAXINFO*) override {
        calls.push_back(WM_GETMINMAXINFO);
        return 0;
    }
    LRESULT OnLButtonDown(int x, int y, WPARAM keys) override {
        lastX = x;
        lastY = y;
        lastKeys = keys;
        return 7;
    }
    bool OnMessage(UINT message, WPARAM, LPARAM, LRESULT* result) override {
        if (message != WM_USER + 1) return false;
        calls.push_back(message);
        *result = 42;
        return true;
    }
    void OnIdle(bool paused) override {
        ++idles;
        lastPaused = paused;
    }

    std::vector<UINT> calls;
    int idles = 0;
    bool lastPaused = false;
    int lastX = -1, lastY = -1;
    WPARAM lastKeys = 0;
};

class WindowProc : public testing::Test {
protected:
    void SetUp() override {
        platform::ResetDefWindowProcCalls();
        ASSERT_TRUE(app.Init(nullptr));
    }
    void TearDown() override { app.Term(); }

    Recorder app;
};

// The size query comes before WM_CREATE binds the object.
TEST_F(WindowProc, MessagesBeforeCreateReachOnlyTheDefaultProcedure) {
    EXPECT_EQ(app.calls.front(), static_cast<UINT>(WM_CREATE));
    EXPECT_EQ(platform::DefWindowProcCalls(WM_GETMINMAXINFO), 1);
    EXPECT_EQ(platform::DefWindowProcCalls(WM_NCCREATE), 1);
    EXPECT_EQ(WinAppOf(app.Window()), &app);
    // Once bound, the object answers the same query.
    SendMessageA(app.Window(), WM_GETMINMAXINFO, 0, 0);
    EXPECT_EQ(app.calls.back(), static_cast<UINT>(WM_GETMINMAXINFO));
}

// Another window's user data (a front-end control keeps its own object
// there) is never taken for a WinApp.
TEST_F(WindowProc, OnlyTheProgramsOwnWindowsHoldAWinApp) {
    HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(other, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&app));
    EXPECT_EQ(WinAppOf(other), nullptr);
    EXPECT_EQ(WinAppOf(nullptr), nullptr);
    DestroyWindow(other);
}

TEST_F(WindowProc, SwallowsAltMenuScreenSaverAndPowerDown) {
    for (WPARAM command : {SC_KEYMENU, SC_SCREENSAVE, SC_MONITORPOWER}) {
        EXPECT_EQ(SendMessageA(app.Window(), WM_SYSCOMMAND, command, 0), 0);
    }
    EXPECT_EQ(platform::DefWindowProcCalls(WM_SYSCOMMAND), 0);
    SendMessageA(app.Window(), WM_SYSCOMMAND, SC_MOVE, 0);
    EXPECT_EQ(platform::DefWindowProcCalls(WM_SYSCOMMAND), 1);
}

TEST_F(WindowProc, MouseCoordinatesAreTheUnsignedHalvesOfLParam) {
    EXPECT_EQ(SendMessageA(app.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0xFFFF, 300)), 7);
    EXPECT_EQ(app.lastX, 0xFFFF);
    EXPECT_EQ(app.lastY, 300);
    EXPECT_EQ(app.lastKeys, static_cast<WPARAM>(MK_LBUTTON));
}

TEST_F(WindowProc, OtherMessagesGoToOnMessageThenToTheDefault) {
    EXPECT_EQ(SendMessageA(app.Window(), WM_USER + 1, 0, 0), 42);
    EXPECT_EQ(platform::DefWindowProcCalls(WM_USER + 1), 0);
    SendMessageA(app.Window(), WM_USER + 2, 0, 0);
    EXPECT_EQ(platform::DefWindowProcCalls(WM_USER + 2), 1);
    EXPECT_EQ(app.CurrentMessage().message, static_cast<UINT>(WM_USER + 2));
}

class MessageLoop : public WindowProc {
protected:
    void Drain() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
};

TEST_F(MessageLoop, WMQuitEndsTheLoopWithItsCodeAndNoIdleCall) {
    Drain();
    int phase = 1;
    bool paused = true;
    // The window's message, then the quit: one drain, one idle... none, as
    // WM_QUIT ends the loop before the idle call.
    PostMessageA(app.Window(), WM_USER + 1, 0, 0);
    PostQuitMessage(5);
    EXPECT_EQ(RunMessageLoop(&phase, &paused), 5u);
    EXPECT_EQ(app.idles, 0);
}

// An object's own idle call ends the loop once it has run twice.
class StopAfter : public Recorder {
public:
    int* phase = nullptr;
    int stopAt = 2;
    void OnIdle(bool paused) override {
        Recorder::OnIdle(paused);
        if (idles == stopAt) *phase = 0;
    }
};

TEST(MessageLoopIdle, CallsTheObjectOfTheLastWindowUntilThePhaseIsZero) {
    StopAfter app;
    ASSERT_TRUE(app.Init(nullptr));
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    int phase = 1;
    bool paused = true;
    app.phase = &phase;
    PostMessageA(app.Window(), WM_USER + 1, 3, 0);
    EXPECT_EQ(RunMessageLoop(&phase, &paused), 3u);  // the last message's wParam
    EXPECT_EQ(app.idles, 2);
    EXPECT_TRUE(app.lastPaused);
    app.Term();
}

void CALLBACK QuitSoon(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    PostQuitMessage(4);
}

// The thread message comes last, so no idle call follows, not even to the
// window of the message before it; a thread timer ends the loop.
TEST(MessageLoopIdle, AThreadMessageGivesNoIdleCall) {
    StopAfter app;
    ASSERT_TRUE(app.Init(nullptr));
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    int phase = 1;
    bool paused = false;
    app.phase = &phase;
    PostMessageA(app.Window(), WM_USER + 1, 0, 0);
    PostMessageA(nullptr, WM_USER + 5, 9, 0);
    SetTimer(nullptr, 0, 20, QuitSoon);
    EXPECT_EQ(RunMessageLoop(&phase, &paused), 4u);
    EXPECT_EQ(app.idles, 0);
    app.Term();
}

// What a modal wait inside an idle call needs: a retrieved WM_QUIT can be
// posted again, and waiting for the next message does not spin.
TEST(MessageLayer, KeepsWMQuitAcrossAWait) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    PostQuitMessage(6);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    ASSERT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    PostQuitMessage(static_cast<int>(msg.wParam));
    PostMessageA(nullptr, WM_USER + 9, 0, 0);
    EXPECT_TRUE(WaitMessage());
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 9));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 6u);
}

TEST(MessageLoopIdle, NoLoopWhenThePhaseIsZeroAlready) {
    int phase = 0;
    bool paused = false;
    EXPECT_EQ(RunMessageLoop(&phase, &paused), 0u);
}

}  // namespace
