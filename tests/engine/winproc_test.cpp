/*
 * Drives EngineWindowProc with messages and checks how it handles Escape, other keys, the cursor
 * and destruction. The fixture opens one popup per test and empties the thread's message queue
 * before and after, because a leftover WM_QUIT would make the next Pump report a quit.
 * SendMessageA calls the window procedure directly, while posted messages wait until Pump
 * dispatches them.
 */
#include "engine/winproc.h"

#include <gtest/gtest.h>

#include "platform/module.h"

namespace {

class EngineWindow : public testing::Test {
protected:
    void SetUp() override {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = EngineWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "Engine Test Window";
        // Unchecked, since each test registers the same name again; a missing class shows up as a
        // null window below.
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, "Engine Test Window", "Engine", WS_POPUP | WS_SYSMENU, 0, 0, 640, 480, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        if (IsWindow(window_)) DestroyWindow(window_);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // Dispatches what is queued; true when the quit message came.
    bool Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return true;
            DispatchMessageA(&msg);
        }
        return false;
    }
    HWND window_ = nullptr;
};

TEST_F(EngineWindow, EscClosesTheWindowAndPostsQuit) {
    EXPECT_EQ(SendMessageA(window_, WM_KEYDOWN, VK_ESCAPE, 0), 0);
    EXPECT_TRUE(IsWindow(window_));  // closed through the queue, not at once
    EXPECT_TRUE(Pump());
    EXPECT_FALSE(IsWindow(window_));
}

TEST_F(EngineWindow, OtherKeysGoToTheDefaultProcessing) {
    platform::ResetDefWindowProcCalls();
    SendMessageA(window_, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(platform::DefWindowProcCalls(WM_KEYDOWN), 1);
    EXPECT_FALSE(Pump());
    EXPECT_TRUE(IsWindow(window_));
}

TEST_F(EngineWindow, NoCursorShowsOverIt) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    SetCursor(arrow);
    EXPECT_EQ(SendMessageA(window_, WM_SETCURSOR, reinterpret_cast<WPARAM>(window_), 1), 1);
    // SetCursor returns the cursor it replaces, so nullptr here shows that the handler had removed
    // the arrow set above.
    EXPECT_EQ(SetCursor(arrow), nullptr);
}

TEST_F(EngineWindow, DestroyingItEndsTheMessageLoop) {
    DestroyWindow(window_);
    EXPECT_TRUE(Pump());
}

}  // namespace
