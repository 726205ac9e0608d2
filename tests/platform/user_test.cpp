/*
 * Checks the Win32 calls of the platform layer: window creation and destruction, the message
 * queue, painting, timers, keys, activation, display modes and message boxes. Window tests
 * register a class whose procedure records what reaches it in one global list, while a pump like a
 * program's main loop returns what was taken from the queue, so a test can compare both views.
 * Many tests pump once and clear the list first, to keep the messages of creation out of their
 * results. The clock, queue and box answers outlive a single test, so the fixtures put them back
 * around each one.
 */
#include "platform/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "outside/corekit/corekit.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "tests/support/testsupport.h"

namespace {

// One message as the window procedure got it, whether sent directly or dispatched from the queue.
struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool bound;  // the window's object was bound when it arrived
};
// Global because a window procedure has no way to reach the fixture. SetUp empties it, and tests
// empty it again midway to look at one step alone.
std::vector<Seen> seen;
// The parameter of the latest WM_CREATE; a window created without one sets it back to null.
void* createParam = nullptr;

// Binds its object in WM_CREATE and sends what comes before straight to
// DefWindowProcA, as the program's window procedure does.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Read before the message is handled, so WM_CREATE itself is still recorded as unbound. A
    // window created with a null parameter stays unbound for good.
    bool bound = GetWindowLongPtrA(window, GWL_USERDATA) != 0;
    seen.push_back({window, message, wParam, lParam, bound});
    if (message == WM_CREATE) {
        createParam = reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams;
        SetWindowLongPtrA(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(createParam));
        // Zero lets the creation go on, where -1 would make CreateWindowExA fail. DefWindowProcA
        // is not called, which is why its count for WM_CREATE stays 0.
        return 0;
    }
    if (message == WM_CTLCOLORSTATIC) {
        SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        // The returned brush fills the control's background; a stock object needs no deleting.
        return reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH));
    }
    // Gives private messages a result the sender can check, WM_USER + 9 answering 9. They never
    // get to DefWindowProcA.
    if (message >= WM_USER && message < WM_APP) return static_cast<LRESULT>(message - WM_USER);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Registers the recording class for each test and takes down whatever windows the test leaves.
class User : public ::testing::Test {
protected:
    void SetUp() override {
        seen.clear();
        platform::ResetDefWindowProcCalls();
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = 0x1023;
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.hInstance = instance_;
        windowClass.lpszClassName = "VexWing Test Class";
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
    }
    // Windows go newest first, so owned and child windows go before the window they hang on.
    // IsWindow skips those a test or a parent's destruction has already taken. The class comes
    // after them, as it cannot be unregistered while a window of it exists, and the last pump
    // empties the queue for the next test.
    void TearDown() override {
        while (!windows_.empty()) {
            if (IsWindow(windows_.back())) DestroyWindow(windows_.back());
            windows_.pop_back();
        }
        EXPECT_TRUE(UnregisterClassA("VexWing Test Class", instance_));
        platform::UseRealClock();
        Drain();
    }

    // Remembers the window for TearDown. With WS_CHILD the parent argument is a true parent, with
    // WS_POPUP it is the owner. A failed creation is reported but still returns null, and TearDown
    // passes over that null.
    HWND Create(DWORD style, HWND parent = nullptr, void* param = nullptr, const char* className = "VexWing Test Class") {
        HWND window = CreateWindowExA(0, className, "Window", style, 0, 0, 640, 480, parent, nullptr, instance_, param);
        EXPECT_NE(window, nullptr);
        windows_.push_back(window);
        return window;
    }
    // Everything pending, as the program's loop takes it.
    std::vector<MSG> Drain(HWND filter = nullptr) {
        std::vector<MSG> taken;
        MSG msg;
        // The loop ends only because dispatching WM_PAINT validates the window through
        // DefWindowProcA; an unpainted window would offer WM_PAINT again and again.
        while (PeekMessageA(&msg, filter, 0, 0, PM_REMOVE)) {
            taken.push_back(msg);
            // WM_QUIT is returned in the list but not dispatched, and what is queued behind it
            // stays there.
            if (msg.message == WM_QUIT) break;
            // Comes before the dispatch and posts WM_CHAR to the same queue, so a later turn of
            // this loop picks the character up.
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return taken;
    }
    // Keeps arrival order and repeats, so comparing with a list checks the order and the number of
    // the chosen messages while ignoring others.
    std::vector<UINT> SeenBy(HWND window, std::vector<UINT> interesting) {
        std::vector<UINT> found;
        for (const Seen& s : seen) {
            if (s.window == window && std::find(interesting.begin(), interesting.end(), s.message) != interesting.end()) {
                found.push_back(s.message);
            }
        }
        return found;
    }

    // Registering, creating and unregistering must use the same value, because a class is looked
    // up by name and instance together.
    HINSTANCE instance_ = reinterpret_cast<HINSTANCE>(0x400000);
    // In order of creation; may hold handles that are null or already destroyed.
    std::vector<HWND> windows_;
};

TEST_F(User, CreationSendsMinMaxInfoNcCreateAndCreateInOrder) {
    int object = 0;
    HWND window = Create(WS_POPUP, nullptr, &object);
    EXPECT_EQ(SeenBy(window, {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE}),
              (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE}));
    EXPECT_EQ(createParam, &object);
    // What came before WM_CREATE found no object and went to DefWindowProcA.
    for (const Seen& s : seen) {
        if (s.message == WM_CREATE) break;
        EXPECT_FALSE(s.bound) << s.message;
    }
    // The two early messages were passed on by the procedure, each once; WM_CREATE was answered by
    // the procedure itself.
    EXPECT_EQ(platform::DefWindowProcCalls(WM_GETMINMAXINFO), 1);
    EXPECT_EQ(platform::DefWindowProcCalls(WM_NCCREATE), 1);
    EXPECT_EQ(platform::DefWindowProcCalls(WM_CREATE), 0);
    EXPECT_EQ(GetWindowLongPtrA(window, GWL_USERDATA), reinterpret_cast<LONG_PTR>(&object));
    EXPECT_EQ(GetWindowLongA(window, GWL_HINSTANCE), reinterpret_cast<LONG_PTR>(instance_));
    char title[16];
    // The result counts the characters without the terminating zero, 6 for "Window".
    EXPECT_EQ(GetWindowTextA(window, title, sizeof title), 6);
    EXPECT_STREQ(title, "Window");
    EXPECT_EQ(CreateWindowExA(0, "No Such Class", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance_, nullptr),
              nullptr);
    // Read straight after the failing call, before another call can replace the error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    EXPECT_FALSE(UnregisterClassA("VexWing Test Class", instance_));  // a window of it exists
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
}

TEST_F(User, PostedMessagesComeInOrderAndSentOnesAtOnce) {
    HWND window = Create(WS_POPUP);
    Drain();
    seen.clear();
    PostMessageA(window, WM_USER + 1, 1, 0);
    PostMessageA(window, 0x2002, 0, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 3, 0, 0);
    PostMessageA(window, WM_USER + 4, 0, 0);
    // A sent message calls the procedure directly and returns its result, overtaking the four
    // posted before it.
    EXPECT_EQ(SendMessageA(window, WM_USER + 9, 0, 0), 9);
    ASSERT_EQ(seen.size(), 1u);  // the sent message only, nothing posted yet

    MSG msg;
    // A range filter takes the matching message and leaves the rest in order.
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0x2000, 0x20FF, PM_NOREMOVE));
    EXPECT_EQ(msg.message, 0x2002u);
    // This filter takes only messages posted to the thread, which have no window, and so passes
    // over the two window messages ahead of it.
    EXPECT_TRUE(PeekMessageA(&msg, HWND_MESSAGE_THREAD, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 3));
    EXPECT_EQ(msg.hwnd, nullptr);
    std::vector<UINT> order;
    for (const MSG& m : Drain()) order.push_back(m.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, 0x2002, WM_USER + 4}));
    EXPECT_EQ(SeenBy(window, {WM_USER + 1, 0x2002, WM_USER + 4}), order);
    // Posting to a handle that is no window fails instead of queueing.
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x12345), WM_USER, 0, 0));
}

TEST_F(User, QuitComesAfterPostedMessagesWithItsCode) {
    HWND window = Create(WS_POPUP);
    Drain();
    // Asked for first but delivered last: the quit request waits until no posted message is left.
    PostQuitMessage(3);
    PostMessageA(window, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    // WM_QUIT passes every filter.
    ASSERT_TRUE(PeekMessageA(&msg, window, WM_USER, WM_USER, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    // GetMessageA returns 0 for WM_QUIT, which ends a usual message loop; the exit code travels in
    // wParam. This call also takes the request away, so the next peek finds nothing.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(User, PaintComesWhenTheQueueIsEmptyAndStopsOnceValidated) {
    HWND window = Create(WS_POPUP | WS_VISIBLE);
    Drain();
    // The pump has already painted the new window, so nothing is left to update.
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
    RECT part{10, 10, 20, 20};
    InvalidateRect(window, &part, FALSE);
    PostMessageA(window, WM_USER, 0, 0);
    RECT update;
    EXPECT_TRUE(GetUpdateRect(window, &update, FALSE));
    EXPECT_EQ(update.right, 20);
    MSG msg;
    // The posted message comes first although the window was invalidated before it, since WM_PAINT
    // is made only when nothing else waits.
    PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    // Until painted it stays.
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageA(&msg);  // DefWindowProcA paints, which validates
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

    InvalidateRect(window, nullptr, TRUE);
    // Takes the 10 by 10 part out of the whole client area, which leaves the rest to be painted.
    ValidateRect(window, &part);  // covers only a part: still invalid
    EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE));
    ValidateRect(window, nullptr);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // A hidden window is not painted.
    ShowWindow(window, SW_HIDE);
    InvalidateRect(window, nullptr, TRUE);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(User, TimersFireOnTheManualClock) {
    platform::UseManualClock(1000);
    HWND window = Create(WS_POPUP);
    Drain();
    // Set at 1000 with a period of 100, so it is due at 1100: nothing comes at 1099, and WM_TIMER
    // comes at 1100.
    EXPECT_EQ(SetTimer(window, 7, 100, nullptr), 7u);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    platform::AdvanceClock(99);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    platform::AdvanceClock(1);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // taken: due again in 100 ms

    // Waiting for the timer moves the manual clock on to it.
    EXPECT_TRUE(WaitMessage());
    // The timer was taken at 1100 and is next due at 1200. The wait jumps there without real time
    // passing.
    EXPECT_EQ(timeGetTime(), 1200u);
    EXPECT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));

    EXPECT_TRUE(KillTimer(window, 7));
    // A second kill finds no timer and says so.
    EXPECT_FALSE(KillTimer(window, 7));
    platform::AdvanceClock(1000);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(User, WaitMessageWakesWhenAnotherThreadPosts) {
    Create(WS_POPUP);
    Drain();
    // Taken here because inside the lambda the call would give the posting thread's own id.
    DWORD main = GetCurrentThreadId();
    std::thread poster([main] {
        // Gives the main thread time to be waiting already. The test passes as well if the message
        // is posted first, since the wait then has something to return for.
        Sleep(20);
        PostThreadMessageA(main, WM_USER + 5, 0, 0);
    });
    EXPECT_TRUE(WaitMessage());
    MSG msg;
    // EXPECT, not ASSERT, up to the join: leaving the test early would destroy a joinable thread,
    // which ends the process.
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 5));
    poster.join();
}

TEST_F(User, TranslateMessageTypesCharacters) {
    HWND window = Create(WS_POPUP | WS_VISIBLE);
    Drain();
    // The expected characters are those of a US keyboard, where Shift with 1 gives an exclamation
    // mark and Shift with minus an underscore.
    struct Case {
        int key;
        bool shift;
        int typed;  // 0: no character
    } cases[] = {{'A', false, 'a'}, {'A', true, 'A'}, {'1', true, '!'}, {VK_SPACE, false, ' '},
                 {VK_RETURN, false, '\r'}, {VK_F1, false, 0}, {VK_OEM_MINUS, true, '_'}};
    for (const Case& c : cases) {
        BYTE keys[256] = {};
        // The high bit of a key's byte means it is held down.
        if (c.shift) keys[VK_SHIFT] = 0x80;
        SetKeyboardState(keys);
        PostMessageA(window, WM_KEYDOWN, static_cast<WPARAM>(c.key), 1);
        // Queued behind the key before anything is translated, to show that the character still
        // comes between them: Shift and 1 give WM_KEYDOWN, WM_CHAR with '!', then WM_USER.
        PostMessageA(window, WM_USER, 0, 0);
        std::vector<std::pair<UINT, WPARAM>> taken;
        for (const MSG& m : Drain()) taken.emplace_back(m.message, m.wParam);
        std::vector<std::pair<UINT, WPARAM>> expected{{WM_KEYDOWN, c.key}};
        if (c.typed) expected.emplace_back(WM_CHAR, c.typed);
        expected.emplace_back(WM_USER, 0);
        EXPECT_EQ(taken, expected) << c.key;
    }
    MSG up{window, WM_KEYUP, 'A', 0, 0, {0, 0}};
    // True for any key message, even one that makes no character; false for other messages.
    EXPECT_TRUE(TranslateMessage(&up));
    MSG other{window, WM_USER, 0, 0, 0, {0, 0}};
    EXPECT_FALSE(TranslateMessage(&other));
}

TEST_F(User, KeyboardStateAndInjectedKeys) {
    HWND window = Create(WS_POPUP | WS_VISIBLE);
    Drain();
    EXPECT_EQ(GetFocus(), window);
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    BYTE numLock = keys[VK_NUMLOCK];
    // The low bit is the toggle state. It is switched on here so that the press below has
    // something to switch off, whatever the state was before.
    keys[VK_NUMLOCK] |= 1;
    SetKeyboardState(keys);
    EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 1);
    platform::KeyInput(VK_NUMLOCK, true);  // a press toggles it off
    // GetKeyState puts the held-down state in the sign bit, so a negative value means down; the
    // low bit beside it is the toggle.
    EXPECT_LT(GetKeyState(VK_NUMLOCK), 0);
    EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 0);
    platform::KeyInput(VK_NUMLOCK, false);
    EXPECT_GE(GetKeyState(VK_NUMLOCK), 0);
    std::vector<MSG> taken = Drain();
    // One press and one release, with no WM_CHAR between them because Num Lock types nothing.
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(taken[1].message, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(taken[1].hwnd, window);
    // Puts the toggle back as the test found it, since the keyboard state is shared with later
    // tests.
    keys[VK_NUMLOCK] = numLock;
    SetKeyboardState(keys);
}

TEST_F(User, ActivationFollowsTheApplication) {
    HWND first = Create(WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(GetActiveWindow(), first);
    EXPECT_EQ(SeenBy(first, {WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS}),
              (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS}));
    HWND child = Create(WS_CHILD | WS_VISIBLE, first);
    // A child counts as active through the active top-level window it belongs to.
    EXPECT_TRUE(platform::IsWindowActive(child));

    seen.clear();
    platform::SetAppActive(false);
    EXPECT_FALSE(platform::IsWindowActive(first));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    // Losing the application reverses the first two steps: the window is deactivated before it
    // hears that the application is no longer active, and the focus goes last.
    EXPECT_EQ(SeenBy(first, {WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS}),
              (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS}));
    EXPECT_EQ(seen.front().wParam, static_cast<WPARAM>(WA_INACTIVE));
    platform::SetAppActive(true);
    EXPECT_TRUE(platform::IsWindowActive(first));

    // A new pop-up takes over; when it goes, its owner is active again.
    HWND popup = Create(WS_POPUP | WS_VISIBLE, first);
    EXPECT_EQ(GetActiveWindow(), popup);
    // Its handle stays in windows_, where TearDown finds it is no longer a window.
    DestroyWindow(popup);
    EXPECT_EQ(GetActiveWindow(), first);
}

TEST_F(User, DestroyTakesOwnedPopupsFirstThenTheWindowThenItsChildren) {
    HWND parent = Create(WS_POPUP | WS_VISIBLE);
    HWND child = Create(WS_CHILD | WS_VISIBLE, parent);
    HWND popup = Create(WS_POPUP, parent);
    // This message and the timer below are left pending on purpose, to show that destruction
    // removes them.
    PostMessageA(child, WM_USER, 0, 0);
    SetTimer(parent, 1, 10, nullptr);
    seen.clear();
    EXPECT_TRUE(DestroyWindow(parent));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Seen& s : seen) {
        if (s.message == WM_DESTROY || s.message == WM_NCDESTROY) order.emplace_back(s.window, s.message);
    }
    // The owned pop-up is finished completely before the parent hears anything. The parent then
    // gets WM_DESTROY ahead of its child, so its children still exist while it handles that
    // message, and its WM_NCDESTROY closes the sequence.
    EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{{popup, WM_DESTROY},
                                                          {popup, WM_NCDESTROY},
                                                          {parent, WM_DESTROY},
                                                          {child, WM_DESTROY},
                                                          {child, WM_NCDESTROY},
                                                          {parent, WM_NCDESTROY}}));
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_TRUE(Drain().empty());  // their messages and timers went with them
    EXPECT_FALSE(DestroyWindow(parent));
}

TEST_F(User, HidingAnOwnerHidesItsPopups) {
    HWND owner = Create(WS_POPUP | WS_VISIBLE);
    HWND popup = Create(WS_POPUP | WS_VISIBLE, owner);
    // For a pop-up GetParent gives the owner, though the pop-up is no child of it.
    EXPECT_EQ(GetParent(popup), owner);
    seen.clear();
    // ShowWindow returns whether the window was visible before: true here, and false when the
    // owner is shown again below.
    EXPECT_TRUE(ShowWindow(owner, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(popup));
    EXPECT_EQ(seen.size() > 0, true);
    bool closing = false;
    // SW_PARENTCLOSING in lParam tells the pop-up that it goes because of its owner, not by a call
    // of its own. Showing the owner brings such a pop-up back.
    for (const Seen& s : seen) closing |= s.window == popup && s.message == WM_SHOWWINDOW && s.lParam == SW_PARENTCLOSING;
    EXPECT_TRUE(closing);
    EXPECT_FALSE(ShowWindow(owner, SW_SHOWNORMAL));
    EXPECT_TRUE(IsWindowVisible(popup));
}

TEST_F(User, StaticTextAsksItsParentForColours) {
    HWND parent = Create(WS_POPUP | WS_VISIBLE);
    HWND line = CreateWindowExA(0, "STATIC", "Loading", WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 56, 1024, 20, parent,
                                nullptr, instance_, nullptr);
    ASSERT_NE(line, nullptr);
    // Created without the helper, which has no place for the text and size, so it is handed to
    // TearDown by hand.
    windows_.push_back(line);
    // Cleared before the pump, so that only the questions asked while painting are counted.
    seen.clear();
    Drain();
    auto asked = [&] {
        int n = 0;
        for (const Seen& s : seen) {
            if (s.window == parent && s.message == WM_CTLCOLORSTATIC && s.lParam == reinterpret_cast<LPARAM>(line)) ++n;
        }
        return n;
    };
    EXPECT_EQ(asked(), 1);
    SetWindowTextA(line, "Terrain");
    Drain();
    // The count runs on from the clear above: one question for the first paint and one for the
    // repaint the new text causes.
    EXPECT_EQ(asked(), 2);
    char text[16];
    GetWindowTextA(line, text, sizeof text);
    EXPECT_STREQ(text, "Terrain");
}

TEST_F(User, MovingAndSizing) {
    HWND window = Create(WS_POPUP | WS_VISIBLE);
    Drain();
    seen.clear();
    // The two flags make the zeros for position and size meaningless; only the topmost state
    // changes, so neither WM_MOVE nor WM_SIZE may come.
    EXPECT_TRUE(SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(SeenBy(window, {WM_MOVE, WM_SIZE}).empty());
    EXPECT_TRUE(MoveWindow(window, 192, 0, 640, 400, FALSE));
    // The height goes from 480 to 400 and the left edge from 0 to 192, so both messages are due,
    // the size first.
    EXPECT_EQ(SeenBy(window, {WM_MOVE, WM_SIZE}), (std::vector<UINT>{WM_SIZE, WM_MOVE}));
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));  // moved without repainting
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 192);
    EXPECT_EQ(rect.bottom, 400);
}

TEST_F(User, DisplayStandIn) {
    platform::SetDesktopMode({800, 600, 16});
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    platform::SetDisplayModes({{640, 480, 16}, {800, 600, 16}, {1024, 768, 16}});
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    // Only the fields named here count, so the colour depth left at zero in the structure is not
    // asked for.
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = 1024;
    mode.dmPelsHeight = 768;
    // CDS_TEST only asks whether the mode would work, so the width stays 800 until the call
    // without it.
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    // 1280 by 768 is not in the list set above, so it is refused.
    mode.dmPelsWidth = 1280;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_TEST), DISP_CHANGE_BADMODE);
    // A null mode goes back to the desktop mode set at the start, 800 wide.
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    // Drops the test's desktop and mode list, and the default width of 1024 shows again.
    platform::ResetDisplay();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_TRUE(platform::IsModeOffered(1024, 768, 16));
}

// Clears the scripted answers and the record of boxes around each test and collects the debug
// lines meanwhile.
class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ClearMessageBoxes();
        // The sink is a plain function pointer, so the lambda captures nothing and gets log_
        // through the user argument.
        debug_set_sink([](const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(line); },
                       &log_);
    }
    void TearDown() override {
        // The sink holds a pointer to log_, so it has to be taken off before the fixture is
        // destroyed.
        debug_set_sink(nullptr, nullptr);
        platform::ClearMessageBoxes();
    }
    std::vector<std::string> log_;
};

TEST_F(MessageBoxes, ScriptedAnswersAndTheRecord) {
    // Answers are used in the order pushed: IDNO for the first box, IDCANCEL for the second. The
    // third finds none left.
    platform::PushMessageBoxAnswer(IDNO);
    platform::PushMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "DirectX is too old", "VexWing", MB_ICONERROR | MB_YESNO), IDNO);
    // A scripted answer the box does not offer: its first button, logged.
    EXPECT_EQ(MessageBoxA(nullptr, "Go on?", "VexWing", MB_YESNO), IDYES);
    // Without a script: the first button.
    EXPECT_EQ(MessageBoxA(nullptr, "Mode", "Invalid display mode", MB_ICONERROR | MB_OKCANCEL), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "Running", nullptr, MB_ICONERROR), IDOK);
    MessageBeep(MB_ICONERROR);

    auto boxes = platform::MessageBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].text, "DirectX is too old");
    EXPECT_EQ(boxes[0].caption, "VexWing");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR | MB_YESNO));
    EXPECT_EQ(boxes[0].answer, IDNO);
    // A null caption is recorded as "Error", the title Windows gives such a box.
    EXPECT_EQ(boxes[3].caption, "Error");
    EXPECT_EQ(platform::MessageBeeps(), (std::vector<UINT>{MB_ICONERROR}));
    ASSERT_GE(log_.size(), 5u);
    // The flags 0x14 are MB_ICONERROR, 0x10, with MB_YESNO, 0x04.
    EXPECT_EQ(log_[0], "MessageBoxA \"VexWing\": \"DirectX is too old\" (flags 0x14) -> IDNO");
    EXPECT_NE(log_[1].find("WARNING:"), std::string::npos);
}

TEST_F(MessageBoxes, ABoxNobodyAnswersEndsWithItsLastButton) {
    // A retry loop in a headless run: the first answers retry, then it gives up.
    int answers[20];
    for (int& answer : answers) answer = MessageBoxA(nullptr, "Insert the disc", "VexWing", MB_OKCANCEL);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(answers[i], IDOK) << i;
    // The same box gets its first button 16 times, indexes 0 to 15; from the seventeenth it gets
    // the last one, so that a loop that retries on OK can end.
    EXPECT_EQ(answers[16], IDCANCEL);
    // Another box starts the count again.
    EXPECT_EQ(MessageBoxA(nullptr, "Go on?", "VexWing", MB_YESNO), IDYES);
}

TEST_F(MessageBoxes, AnswersFromTheEnvironment) {
    // Run in a child process so that the variable does not reach the other tests.
    auto child = vextest::RunInChild([] {
        // An entry may be a name or a number: 7 is IDNO. The unknown word gives no usable answer,
        // so the third box falls back to its first button, IDYES.
        setenv("VEXMSGBOX", "IDCANCEL,7,bogus", 1);
        // Comes after setenv, so the boxes start afresh with the variable in place; SetUp had
        // cleared them before it was set.
        platform::ClearMessageBoxes();
        bool ok = MessageBoxA(nullptr, "a", "b", MB_OKCANCEL) == IDCANCEL &&
                  MessageBoxA(nullptr, "a", "b", MB_YESNO) == IDNO && MessageBoxA(nullptr, "a", "b", MB_YESNO) == IDYES;
        // Leaves at once, without running the test framework's remaining work a second time in the
        // child. Code 7 cannot be mistaken for an ordinary exit with 0 or the failure code 1.
        _exit(ok ? 7 : 1);
    });
    EXPECT_EQ(child.code, 7);
}

}  // namespace
