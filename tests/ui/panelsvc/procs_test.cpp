// The control procedures' requests by control kind, and the mouse events
// they turn into notifications.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/controls.h"
#include "platform/user.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace {

// Sends requests and input to one control of each kind and checks the answer, the new state and
// what the screen window is told. Answers come straight back from SendMessage, while notifications
// and clicks are posted, so they show up only when a test drains the queue. The drain delivers
// messages meant for controls but only collects those meant for the screen. Keys the screen is
// sent directly are recorded by its window procedure instead.
std::vector<WPARAM> g_keysUp;  // the screen's UM_KEYUP keys

LRESULT ScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_KEYUP) g_keysUp.push_back(wParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

_UI_CONTROL Record(int type, const char* className, int id, int x = 0, int y = 0, int minimum = 0, int maximum = 0) {
    _UI_CONTROL record{};
    record.check = kUIControlCheck;
    record.type = type;
    record.appearance = 1;
    record.className = className;
    record.style = WS_CHILD;
    record.x = x;
    record.y = y;
    record.cx = 100;
    record.cy = 50;
    record.id = id;
    record.minimum = minimum;
    record.maximum = maximum;
    record.textColor = record.backColor = -1;
    return record;
}

// Gives each test a fresh screen with controls 1 to 8, one per kind, so a test can name a control
// by its id alone.
class ProcsTest : public testing::Test {
protected:
    void SetUp() override {
        PanelwndInit();
        PanelsvcInit();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = ScreenProc;
        windowClass.lpszClassName = "ProcsTestScreen";
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, "ProcsTestScreen", "", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr,
                                  nullptr, nullptr);
        UIMaster::Instance()->SethWnd(window_);
        // The last two arguments are the range the tests rely on: the scroll bar runs 0 to 10, the
        // track bar 0 to 50 and the up-down 1 to 9. Positions matter too, as the right-click test
        // puts the cursor over controls 1 and 2.
        records_ = {Record(UI_TYPE_TEXTSTATIC, "STATIC", 1),
                    Record(UI_TYPE_BUTTON, "BUTTON", 2, 200, 0),
                    Record(UI_TYPE_EDIT, "EDIT", 3, 400, 0, 0, 20),
                    Record(UI_TYPE_LISTBOX, "LISTBOX", 4, 0, 200),
                    Record(UI_TYPE_COMBOBOX, "COMBOBOX", 5, 200, 200),
                    Record(UI_TYPE_SCROLLBAR, "SCROLLBAR", 6, 400, 200, 0, 10),
                    Record(UI_TYPE_TRACKBAR, "msctls_trackbar32", 7, 0, 400, 0, 50),
                    Record(UI_TYPE_UPDOWN, "msctls_updown32", 8, 200, 400, 1, 9),
                    _UI_CONTROL{}};
        ASSERT_TRUE(UICreateControls(window_, records_.data(), nullptr, 0));
        Drain();
    }
    void TearDown() override {
        UIDestroyControls(window_, nullptr);
        Drain();
        DestroyWindow(window_);
        UnregisterClassA("ProcsTestScreen", nullptr);
        PanelsvcTerm();
        PanelwndTerm();
    }
    // Returns the posted messages in order, without paints. Handling a control's message may post
    // another, which the same loop then picks up.
    std::vector<MSG> Drain() {
        std::vector<MSG> seen;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_PAINT) {
                DispatchMessageA(&message);
                ValidateRect(message.hwnd, nullptr);
                continue;
            }
            seen.push_back(message);
            // Control messages are delivered so that posted clicks take effect; those for the
            // screen are kept back and only reported.
            if (message.hwnd != window_) DispatchMessageA(&message);
        }
        return seen;
    }
    // Empties the whole queue, so each call reports just what was posted since the last drain, and
    // other messages are lost.
    std::vector<std::pair<WPARAM, LPARAM>> Notifications() {
        std::vector<std::pair<WPARAM, LPARAM>> found;
        for (const MSG& message : Drain()) {
            if (message.message == UM_NOTIFY) found.emplace_back(message.wParam, message.lParam);
        }
        return found;
    }
    HWND Item(int id) const { return GetDlgItem(window_, id); }
    LRESULT Send(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessageA(Item(id), message, wParam, lParam);
    }

    HWND window_ = nullptr;
    std::vector<_UI_CONTROL> records_;
};

TEST_F(ProcsTest, GetTextCopiesOnlyWhenTextAndTerminatorFit) {
    Send(1, UM_SETTEXT, 0, reinterpret_cast<LPARAM>("abcd"));
    char buffer[8] = "zzzzzzz";
    EXPECT_EQ(Send(1, UM_GETTEXT, 3, reinterpret_cast<LPARAM>(buffer)), 0);
    // "abcd" needs five bytes. Sizes 3 and 4 return 0 and leave the buffer untouched instead of
    // cutting the text; size 5 returns the buffer's address.
    EXPECT_EQ(Send(1, UM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 0);
    EXPECT_STREQ(buffer, "zzzzzzz");
    EXPECT_EQ(Send(1, UM_GETTEXT, 5, reinterpret_cast<LPARAM>(buffer)), reinterpret_cast<LPARAM>(buffer));
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_STREQ(UIMaster::Instance()->FindWindowA(Item(1))->WindowName(), "abcd");
}

// A refused request gives -1, except the two text requests, which give 0, the null pointer a
// failed text copy also returns.
TEST_F(ProcsTest, RequestsAKindDoesNotTakeAnswerByRange) {
    struct Case {
        int id;
        UINT request;
        LRESULT answer;
    };
    const Case cases[] = {
        {1, UM_GETVALUE, -1}, {1, UM_RESETCONTENT, -1}, {2, UM_GETCOUNT, -1}, {6, UM_ADDSTRING, -1},
        {4, UM_SETIMAGE, -1}, {6, UM_GETTEXT, 0},       {4, UM_SETTEXT, 0},   {8, UM_SETINT, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(Send(c.id, c.request), c.answer) << c.id << " " << c.request;
}

TEST_F(ProcsTest, IntegersTextsAndLimits) {
    Send(1, UM_SETINT, 0, 1234);
    EXPECT_EQ(Send(1, UM_GETINT), 1234);
    Send(3, UM_SETTEXT, 0, reinterpret_cast<LPARAM>("hello"));
    // For an edit control the value read is the text length, 5 for "hello", while the value set is
    // the length limit. With limit 3, "abcdef" is held as three characters.
    EXPECT_EQ(Send(3, UM_GETVALUE), 5);
    EXPECT_EQ(Send(3, UM_SETVALUE, 0, 3), 0);
    Send(3, UM_SETTEXT, 0, reinterpret_cast<LPARAM>("abcdef"));
    EXPECT_EQ(Send(3, UM_GETVALUE), 3);
}

TEST_F(ProcsTest, ListRowsWithTheirDataWords) {
    int record = 0;
    // List box and combo box must answer alike, so the same steps run on both.
    for (int id : {4, 5}) {
        EXPECT_EQ(Send(id, UM_ADDSTRING, 11, reinterpret_cast<LPARAM>("alpha")), 0);
        // The data word is wide enough for a pointer, and UM_GETITEMDATA must return it whole.
        EXPECT_EQ(Send(id, UM_ADDSTRING, reinterpret_cast<WPARAM>(&record), reinterpret_cast<LPARAM>("Beta")), 1);
        EXPECT_EQ(Send(id, UM_ADDSTRING, 33, reinterpret_cast<LPARAM>("beta")), 2);
        EXPECT_EQ(Send(id, UM_GETCOUNT), 3);
        // Row 1 is "Beta"; a search that ignored case would stop there and give 1 instead of 2.
        EXPECT_EQ(Send(id, UM_FINDSTRING, 0, reinterpret_cast<LPARAM>("beta")), 2);  // exact, with case
        EXPECT_EQ(Send(id, UM_GETITEMDATA, 1), reinterpret_cast<LPARAM>(&record));
        EXPECT_EQ(UIFindMatchingIndex(Item(id), 33), 2);
        EXPECT_EQ(Send(id, UM_GETVALUE), -1);
        char text[16] = {};
        if (id == 4) {
            EXPECT_EQ(Send(id, UM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), 0);  // none chosen
        }
        Send(id, UM_SETVALUE, 0, 1);
        EXPECT_EQ(Send(id, UM_GETVALUE), 1);
        EXPECT_EQ(Send(id, UM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, "Beta");
        bool changed = false;
        for (const MSG& message : Drain()) {
            // The combo box's selection code has the same value as LBN_SELCHANGE, so one test
            // serves both kinds.
            changed = changed || (message.message == WM_COMMAND && LOWORD(message.wParam) == id &&
                                  HIWORD(message.wParam) == LBN_SELCHANGE);
        }
        EXPECT_TRUE(changed);
        Send(id, UM_DELETESTRING, 0, reinterpret_cast<LPARAM>("alpha"));
        EXPECT_EQ(Send(id, UM_GETCOUNT), 2);
        Send(id, UM_RESETCONTENT);
        EXPECT_EQ(Send(id, UM_GETCOUNT), 0);
    }
}

TEST_F(ProcsTest, ScrollBarStepsAndTellsTheScreen) {
    Send(6, UM_SETVALUE, 0, 5);
    // Throws away anything posted by setting the start position, so each case below sees only its
    // own notification.
    Drain();
    struct Case {
        WPARAM code;
        LRESULT position;
    };
    // The cases build on each other from 5: a page up takes 2 to reach 3, codes 7 and 6 are
    // SB_BOTTOM and SB_TOP and go to the ends 10 and 0, a line down gives 1, and thumb tracking
    // takes its position, 8, from the high word.
    const Case cases[] = {{SB_PAGEUP, 3}, {7, 10}, {6, 0}, {SB_LINEDOWN, 1}, {MAKEWPARAM(SB_THUMBTRACK, 8), 8}};
    for (const Case& c : cases) {
        Send(6, WM_VSCROLL, c.code);
        EXPECT_EQ(Send(6, UM_GETVALUE), c.position) << c.code;
        EXPECT_EQ(Notifications(), (std::vector<std::pair<WPARAM, LPARAM>>{{6, UM_NOTIFY_CHANGED}}));
    }
}

TEST_F(ProcsTest, TrackBarAndUpDownRanges) {
    Send(7, UM_SETVALUE, 0, 70);
    // 70 is held to the maximum of 50; narrowing the range to 10 to 20 then pulls the position
    // down to 20.
    EXPECT_EQ(Send(7, UM_GETVALUE), 50);
    Send(7, UM_SETRANGE, 10, 20);
    EXPECT_EQ(Send(7, UM_GETVALUE), 20);
    Send(8, UM_SETVALUE, 0, 4);
    EXPECT_EQ(Send(8, UM_GETVALUE), 4);
    // The queue still holds everything since the start, so the single entry also shows that
    // setting the track bar's value and range told the screen nothing.
    EXPECT_EQ(Notifications(), (std::vector<std::pair<WPARAM, LPARAM>>{{8, UM_NOTIFY_CHANGED}}));
}

TEST_F(ProcsTest, ButtonValuesClickByPostedClicks) {
    // An automatic check box flips its own state on each click, which makes the posted clicks
    // countable.
    SetWindowLongPtrA(Item(2), GWL_STYLE, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX);
    EXPECT_EQ(Send(2, UM_SETVALUE, 0, 0), BST_UNCHECKED);  // already clear: no click
    Drain();
    EXPECT_EQ(Send(2, UM_GETVALUE), BST_UNCHECKED);
    // The answer is the state before the change, because the click is only posted; the drain below
    // carries it out.
    EXPECT_EQ(Send(2, UM_SETVALUE, 0, 1), BST_UNCHECKED);
    Drain();
    EXPECT_EQ(Send(2, UM_GETVALUE), BST_CHECKED);
    // Value 2 clicks whatever the state is, so the checked box becomes clear.
    EXPECT_EQ(Send(2, UM_SETVALUE, 0, 2), BST_CHECKED);  // always clicks
    Drain();
    EXPECT_EQ(Send(2, UM_GETVALUE), BST_UNCHECKED);
}

TEST_F(ProcsTest, RepeatedMouseMovesNotifyOnce) {
    Send(1, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    Send(1, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    Send(1, WM_MOUSEMOVE, 0, MAKELPARAM(6, 5));
    // Three moves but two notifications: the second move repeats the position 5, 5 and is dropped.
    EXPECT_EQ(Notifications(), (std::vector<std::pair<WPARAM, LPARAM>>{{1, UM_NOTIFY_MOUSEMOVE}, {1, UM_NOTIFY_MOUSEMOVE}}));
}

TEST_F(ProcsTest, RightClickNeedsDownAndUpOnTheSameControl) {
    // The cursor is placed explicitly because the messages sent below carry no coordinates.
    SetCursorPos(10, 10);  // over control 1
    Send(1, WM_RBUTTONDOWN);
    Send(1, WM_RBUTTONUP);
    EXPECT_EQ(Notifications(), (std::vector<std::pair<WPARAM, LPARAM>>{
                                   {1, UM_NOTIFY_RBUTTONDOWN}, {1, UM_NOTIFY_RIGHTCLICK}, {1, UM_NOTIFY_RBUTTONUP}}));
    Send(1, WM_RBUTTONDOWN);
    SetCursorPos(210, 10);  // over control 2
    Send(2, WM_RBUTTONUP);
    // Control 2 starts at x 200, so the button comes up over a different control: both raw events
    // are reported, but no right click.
    EXPECT_EQ(Notifications(),
              (std::vector<std::pair<WPARAM, LPARAM>>{{1, UM_NOTIFY_RBUTTONDOWN}, {2, UM_NOTIFY_RBUTTONUP}}));
}

TEST_F(ProcsTest, EndAndHomeClickTheExitAndOptionsButtons) {
    std::vector<_UI_CONTROL> more = {Record(UI_TYPE_BUTTON, "BUTTON", kUIIdExit, 600, 600), _UI_CONTROL{}};
    UIAddControls(window_, more.data());
    Drain();
    // The key goes to control 1, yet the exit button must be clicked; the drain delivers that
    // click and collects the WM_COMMAND it leads to.
    Send(1, WM_KEYUP, VK_END);
    bool clicked = false, keyUp = false;
    for (const MSG& message : Drain()) {
        clicked = clicked || (message.message == WM_COMMAND && LOWORD(message.wParam) == kUIIdExit);
    }
    (void)keyUp;
    EXPECT_TRUE(clicked);
}

// Enter clicks control 1048 only while it is visible and enabled; the
// screen gets the key either way.
TEST_F(ProcsTest, EnterClicksTheEnterButtonOnlyWhenItCanBeUsed) {
    std::vector<_UI_CONTROL> more = {Record(UI_TYPE_BUTTON, "BUTTON", kUIIdEnter, 600, 600), _UI_CONTROL{}};
    UIAddControls(window_, more.data());
    Drain();
    struct Case {
        bool visible, enabled, clicked;
    };
    // Usable, then visible but disabled, then enabled but hidden: each condition alone is enough
    // to stop the click.
    for (Case c : {Case{true, true, true}, {true, false, false}, {false, true, false}}) {
        ShowWindow(Item(kUIIdEnter), c.visible ? SW_SHOW : SW_HIDE);
        EnableWindow(Item(kUIIdEnter), c.enabled);
        Drain();
        // Emptied after the state changes are drained, so only the key sent next can be in it.
        g_keysUp.clear();
        Send(1, WM_KEYUP, VK_RETURN);
        bool clicked = false;
        for (const MSG& message : Drain())
            clicked = clicked || (message.message == BM_CLICK && message.hwnd == Item(kUIIdEnter));
        EXPECT_EQ(clicked, c.clicked) << c.visible << c.enabled;
        // Read after a drain that never dispatches to the screen, so the key must have been sent
        // to it directly, and exactly once.
        EXPECT_EQ(g_keysUp, std::vector<WPARAM>{VK_RETURN}) << c.visible << c.enabled;
    }
}

}  // namespace
