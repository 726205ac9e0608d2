// The per-thread message queues, timers, key translation and the default
// window procedure.
#include <algorithm>
#include <chrono>

#include "outside/corekit/corekit.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/kernel.h"
#include "platform/inputscript.h"
#include "platform/userstate.h"

namespace platform::detail {

LRESULT DefaultWindowAnswer(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace {

// Removes a thread's queue when the thread ends.
struct QueueOwner {
    DWORD thread = 0;
    ~QueueOwner() {
        // The id stays 0 in a thread that did not create its own queue, and then there is nothing
        // to remove.
        if (!thread) return;
        std::lock_guard<std::mutex> guard(User().lock);
        User().queues.erase(thread);
    }
};
thread_local QueueOwner queueOwner;

}  // namespace

// Finds the thread's queue or creates it; the caller holds User().lock. The thread may be another
// one, as when a message is posted to its window.
Queue& QueueOfLocked(DWORD thread) {
    auto& queue = User().queues[thread];
    if (!queue) {
        queue = std::make_shared<Queue>();
        // queueOwner is the calling thread's own copy, so it may be set only when the queue
        // belongs to the caller.
        if (thread == GetCurrentThreadId()) queueOwner.thread = thread;
    }
    return *queue;
}

// Goes through all queues and drops the window's posted messages and timers, so that none of them
// is retrieved for it later. The caller holds User().lock.
void ForgetWindowLocked(HWND window) {
    for (auto& [thread, queue] : User().queues) {
        auto& posted = queue->posted;
        posted.erase(std::remove_if(posted.begin(), posted.end(), [&](const MSG& m) { return m.hwnd == window; }),
                     posted.end());
        auto& timers = queue->timers;
        timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == window; }),
                     timers.end());
    }
}

}  // namespace platform::detail

using platform::detail::FindWindowLocked;
using platform::detail::Queue;
using platform::detail::QueueOfLocked;
using platform::detail::Timer;
using platform::detail::User;

namespace {

using Lock = std::unique_lock<std::mutex>;

struct Filter {
    HWND window;
    UINT min;
    UINT max;

    // A range of 0 to 0 takes all messages. A null window takes messages for any window,
    // HWND_MESSAGE_THREAD those without a window, and another handle that window and its
    // descendants.
    bool Takes(HWND hwnd, UINT message) const {
        if (min || max) {
            if (message < min || message > max) return false;
        }
        if (!window) return true;
        if (window == HWND_MESSAGE_THREAD) return hwnd == nullptr;
        return hwnd && platform::detail::IsSelfOrDescendantLocked(hwnd, window);
    }
};

MSG Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return MSG{window, message, wParam, lParam, timeGetTime(), platform::detail::CursorPosition()};
}

// The signed difference keeps the order right when the 32-bit millisecond clock wraps: due
// 0xFFFFFFFE and now 5 differ by 7, so the timer is due. It holds for distances below 2^31, which
// the clamp in SetTimer respects.
bool Due(const Timer& timer, DWORD now) { return static_cast<int32_t>(now - timer.due) >= 0; }

// The next message by the Windows order of retrieval (caller holds the lock).
bool PeekLocked(Queue& queue, MSG* msg, const Filter& filter, bool remove) {
    // Posted messages come first, oldest first; those the filter refuses stay in place for a later
    // call.
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
        if (!filter.Takes(it->hwnd, it->message)) continue;
        *msg = *it;
        if (remove) queue.posted.erase(it);
        return true;
    }
    // Quit is reported after the matching posted messages, and the filter is not asked, so a
    // caller with a narrow range still gets WM_QUIT.
    if (queue.quit) {
        *msg = Message(nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0);
        if (remove) queue.quit = false;
        return true;
    }
    DWORD thread = GetCurrentThreadId();
    // WM_PAINT is made up from hasUpdate and not stored in the queue. Nothing here clears the
    // flag, even with remove set, so the message returns on each call, ahead of timers, until the
    // window's update is dealt with.
    for (auto& [handle, window] : User().windows) {
        if (window->thread == thread && window->hasUpdate && platform::detail::IsShownLocked(*window) &&
            filter.Takes(window->handle, WM_PAINT)) {
            *msg = Message(window->handle, WM_PAINT, 0, 0);
            return true;
        }
    }
    DWORD now = timeGetTime();
    Timer* next = nullptr;
    // Among the due timers the one that fell due earliest wins, and on a tie the one set first, so
    // a fast timer cannot starve a slower one.
    for (Timer& timer : queue.timers) {
        if (Due(timer, now) && filter.Takes(timer.window, WM_TIMER) &&
            (!next || static_cast<int32_t>(timer.due - next->due) < 0)) {
            next = &timer;
        }
    }
    if (!next) return false;
    *msg = Message(next->window, WM_TIMER, next->id, reinterpret_cast<LPARAM>(next->proc));
    // Counts from now and not from the old due time, so missed periods collapse into one message:
    // elapse 100, due at 1000 and fetched at 1350 gives one WM_TIMER and the next at 1450.
    if (remove) next->due = now + next->elapse;
    return true;
}

// Waits for a post or for the next timer the filter takes; on the manual
// clock the clock moves on to that timer instead.
void WaitLocked(Queue& queue, Lock& lock, const Filter& filter) {
    DWORD now = timeGetTime();
    const Timer* next = nullptr;
    for (const Timer& timer : queue.timers) {
        // Timers already due are left out, so the unsigned difference due - now below is a real
        // forward distance of at least 1.
        if (!Due(timer, now) && filter.Takes(timer.window, WM_TIMER) &&
            (!next || static_cast<int32_t>(timer.due - next->due) < 0)) {
            next = &timer;
        }
    }
    if (!next) {
        // Waiting releases the mutex, which lets other threads post. It can also wake without a
        // message, so a caller that needs one must look at the queue again.
        queue.wake.wait(lock);
    } else if (platform::ClockIsManual()) {
        platform::AdvanceClock(next->due - now);
    } else {
        queue.wake.wait_for(lock, std::chrono::milliseconds(next->due - now));
    }
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// The caller holds User().lock. The result is true in both cases, so the posting functions can
// return it directly.
bool Post(Queue& queue, const MSG& msg, bool front = false) {
    if (front) {
        queue.posted.push_front(msg);
    } else {
        queue.posted.push_back(msg);
    }
    queue.wake.notify_all();
    return true;
}

// The character a key types by the US layout, or 0.
char CharOfKey(int key) {
    BYTE state[256];
    GetKeyboardState(state);
    // Bit 0x80 of a key's state means held down; for Caps Lock below, bit 1 is the toggle.
    bool shift = state[VK_SHIFT] & 0x80, control = state[VK_CONTROL] & 0x80, alt = state[VK_MENU] & 0x80;
    if (key >= 'A' && key <= 'Z') {
        // Ctrl with a letter gives its control code, so Ctrl+C is 3. With Alt held as well the
        // plain letter is typed.
        if (control && !alt) return static_cast<char>(key - 'A' + 1);
        // Shift and Caps Lock cancel each other: either one alone gives a capital, both together a
        // small letter.
        bool upper = shift != static_cast<bool>(state[VK_CAPITAL] & 1);
        return static_cast<char>(upper ? key : key - 'A' + 'a');
    }
    if (control) return 0;
    // The string is indexed by digit, starting with 0: Shift+2 picks index 2, '@'.
    if (key >= '0' && key <= '9') return shift ? ")!@#$%^&*("[key - '0'] : static_cast<char>(key);
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return static_cast<char>('0' + key - VK_NUMPAD0);
    struct Pair {
        int key;
        char plain;
        char shifted;
    };
    static const Pair keys[] = {
        {VK_SPACE, ' ', ' '},      {VK_RETURN, '\r', '\r'},    {VK_BACK, '\b', '\b'},       {VK_TAB, '\t', '\t'},
        {VK_ESCAPE, 27, 27},       {VK_MULTIPLY, '*', '*'},    {VK_ADD, '+', '+'},          {VK_SUBTRACT, '-', '-'},
        {VK_DECIMAL, '.', '.'},    {VK_DIVIDE, '/', '/'},      {VK_OEM_1, ';', ':'},        {VK_OEM_PLUS, '=', '+'},
        {VK_OEM_COMMA, ',', '<'},  {VK_OEM_MINUS, '-', '_'},   {VK_OEM_PERIOD, '.', '>'},   {VK_OEM_2, '/', '?'},
        {VK_OEM_3, '`', '~'},      {VK_OEM_4, '[', '{'},       {VK_OEM_5, '\\', '|'},       {VK_OEM_6, ']', '}'},
        {VK_OEM_7, '\'', '"'},
    };
    for (const Pair& pair : keys) {
        if (pair.key == key) return shift ? pair.shifted : pair.plain;
    }
    // Keys without a character, such as the arrows, end here, and TranslateMessage then posts
    // nothing.
    return 0;
}

// Every top-level window, for broadcasts.
std::vector<HWND> TopLevelWindows() {
    // The handles are collected under the lock and used after it is released, because PostMessageA
    // takes the same non-recursive mutex for each of them.
    std::vector<HWND> found;
    std::lock_guard<std::mutex> guard(User().lock);
    for (auto& [handle, window] : User().windows) {
        if (!window->IsChild()) found.push_back(window->handle);
    }
    return found;
}

std::mutex countLock;
std::map<UINT, int> defaultCounts;

}  // namespace

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    // Both pumps run before the lock is taken; input delivered through PostMessageA would
    // otherwise deadlock on it.
    platform::devices::Pump();
    // The script's typed characters and keys come due here too: they
    // arrive while no device is read (the flight's chat line holds the
    // keyboard).
    platform::input::PumpWindowEvents();
    MSG found;
    Lock lock(User().lock);
    Queue& queue = QueueOfLocked(GetCurrentThreadId());
    // Without PM_REMOVE a posted message stays queued, a quit stays pending and a timer stays due,
    // so the next call finds them again.
    if (!PeekLocked(queue, &found, Filter{window, filterMin, filterMax}, remove & PM_REMOVE)) return FALSE;
    if (msg) *msg = found;
    return TRUE;
}

// Returns -1 for a bad window, 0 for WM_QUIT and 1 otherwise, so a loop that tests for nonzero
// would keep running on the error.
BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    // With real devices the wait also watches them.
    while (platform::devices::PumpsHere()) {
        platform::devices::Pump();
        {
            Lock lock(User().lock);
            // Checked again in each round, since the window may be destroyed while the lock is
            // released.
            if (window && window != HWND_MESSAGE_THREAD && !FindWindowLocked(window)) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return -1;
            }
            MSG found;
            if (PeekLocked(QueueOfLocked(GetCurrentThreadId()), &found, Filter{window, filterMin, filterMax}, true)) {
                if (msg) *msg = found;
                return found.message != WM_QUIT;
            }
        }
        // Outside the inner block, so other threads can post meanwhile. The input wait is skipped
        // when a script step ran, as that step may have produced a message.
        if (!platform::input::RunIdleStep()) platform::devices::WaitInput(5);
    }
    Lock lock(User().lock);
    if (window && window != HWND_MESSAGE_THREAD && !FindWindowLocked(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    Queue& queue = QueueOfLocked(GetCurrentThreadId());
    Filter filter{window, filterMin, filterMax};
    MSG found;
    while (!PeekLocked(queue, &found, filter, true)) {
        // An idle loop does the input script's next step first.
        lock.unlock();
        const bool stepped = platform::input::RunIdleStep();
        lock.lock();
        // After a step the queue is looked at again before any waiting, because the step may have
        // posted something.
        if (!stepped) WaitLocked(queue, lock, filter);
    }
    if (msg) *msg = found;
    return found.message != WM_QUIT;
}

BOOL WaitMessage() {
    Lock lock(User().lock);
    Queue& queue = QueueOfLocked(GetCurrentThreadId());
    Filter any{nullptr, 0, 0};
    MSG found;
    // Looks without removing, so the message is still there for the caller's next PeekMessageA or
    // GetMessageA. There is one wait and no second look, so TRUE does not promise a message.
    if (!PeekLocked(queue, &found, any, false)) WaitLocked(queue, lock, any);
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    bool down = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    bool up = msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
    // A key release counts as translated but posts no character; other messages return FALSE.
    if (!down) return up;
    if (char c = CharOfKey(static_cast<int>(msg->wParam))) {
        UINT message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        std::lock_guard<std::mutex> guard(User().lock);
        // Next in line, so that the character follows its key at once.
        Post(QueueOfLocked(GetCurrentThreadId()),
             Message(msg->hwnd, message, static_cast<unsigned char>(c), msg->lParam), true);
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    // PeekLocked put the timer's procedure in lParam. It is called directly in place of the window
    // procedure, which also serves timers without a window.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, timeGetTime());
        return 0;
    }
    if (!msg->hwnd) return 0;
    return platform::detail::CallWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == HWND_BROADCAST) {
        // A window destroyed since the list was taken fails by itself; the broadcast goes on and
        // still reports TRUE.
        for (HWND top : TopLevelWindows()) PostMessageA(top, message, wParam, lParam);
        return TRUE;
    }
    std::lock_guard<std::mutex> guard(User().lock);
    // Without a window the message goes to the calling thread's own queue, otherwise to the thread
    // that owns the window.
    DWORD thread = GetCurrentThreadId();
    if (window) {
        auto w = FindWindowLocked(window);
        if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE);
        thread = w->thread;
    }
    return Post(QueueOfLocked(thread), Message(window, message, wParam, lParam));
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> guard(User().lock);
    // Looks the queue up without creating it, so a thread that has none yet is refused with
    // ERROR_INVALID_THREAD_ID.
    auto it = User().queues.find(threadId);
    if (it == User().queues.end()) return Fail(ERROR_INVALID_THREAD_ID);
    return Post(*it->second, Message(nullptr, message, wParam, lParam));
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == HWND_BROADCAST) {
        for (HWND top : TopLevelWindows()) SendMessageA(top, message, wParam, lParam);
        return 0;
    }
    return platform::detail::CallWindow(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    std::lock_guard<std::mutex> guard(User().lock);
    Queue& queue = QueueOfLocked(GetCurrentThreadId());
    // A flag instead of a posted message lets messages posted later still come out first. A second
    // call before WM_QUIT is retrieved replaces the exit code.
    queue.quit = true;
    queue.quitCode = exitCode;
    queue.wake.notify_all();
}

LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        // The block releases countLock before the default answer runs, since that may lead back
        // into DefWindowProcA on this thread.
        std::lock_guard<std::mutex> guard(countLock);
        ++defaultCounts[message];
    }
    return platform::detail::DefaultWindowAnswer(window, message, wParam, lParam);
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    std::lock_guard<std::mutex> guard(User().lock);
    DWORD thread = GetCurrentThreadId();
    if (window) {
        auto w = FindWindowLocked(window);
        if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE), 0;
        thread = w->thread;
    }
    Queue& queue = QueueOfLocked(thread);
    // The upper limit keeps the due time within the half range that Due can compare.
    elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, 0x7FFFFFFF);
    auto same = [&](const Timer& t) { return t.window == window && t.id == id; };
    // SetTimer(nullptr, 5, ...) with no such timer ignores the 5 and returns a fresh id, such as
    // 0x1000; passing that id back resets the same timer.
    if (!window && std::find_if(queue.timers.begin(), queue.timers.end(), same) == queue.timers.end()) {
        // A thread timer gets a new id unless it names one of the thread's.
        static UINT_PTR nextThreadTimer = 0x1000;
        id = nextThreadTimer++;
    }
    Timer timer{window, id, elapse, proc, timeGetTime() + elapse};
    // The lambda holds id by reference, so this search uses the new id when one was given out
    // above. A match is overwritten, which restarts its period.
    auto it = std::find_if(queue.timers.begin(), queue.timers.end(), same);
    if (it != queue.timers.end()) {
        *it = timer;
    } else {
        queue.timers.push_back(timer);
    }
    // Wakes a waiting GetMessageA so that it works out its wait again with this timer included.
    queue.wake.notify_all();
    // Since 0 means failure, a window timer with id 0 reports 1, but it is stored under 0 and
    // KillTimer must be given 0.
    return window ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    std::lock_guard<std::mutex> guard(User().lock);
    // All queues are searched, because the window may belong to another thread than the caller.
    for (auto& [thread, queue] : User().queues) {
        auto& timers = queue->timers;
        auto it = std::find_if(timers.begin(), timers.end(),
                               [&](const Timer& t) { return t.window == window && t.id == id; });
        if (it != timers.end()) {
            // WM_TIMER is made at retrieval by PeekLocked, so removing the entry also cancels a
            // tick that was due but not yet fetched.
            timers.erase(it);
            return TRUE;
        }
    }
    return Fail(ERROR_INVALID_PARAMETER);
}

namespace platform {

// Counts cover all windows and threads together, since the last reset.
int DefWindowProcCalls(UINT message) {
    std::lock_guard<std::mutex> guard(countLock);
    auto it = defaultCounts.find(message);
    return it == defaultCounts.end() ? 0 : it->second;
}

void ResetDefWindowProcCalls() {
    std::lock_guard<std::mutex> guard(countLock);
    defaultCounts.clear();
}

}  // namespace platform
