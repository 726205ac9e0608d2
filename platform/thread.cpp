// Threads, events, critical sections and waits.
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "outside/corekit/corekit.h"
#include "platform/handles.h"
#include "platform/kernel.h"

namespace {

using platform::detail::GetKernel;
using platform::detail::KernelObject;

// Stands for whichever thread uses it and has no entry in the handle table, so functions taking a
// thread handle must test for it before looking the handle up.
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

// The caller holds the lock, which is released while sleeping and held again on return. The
// predicate is rechecked after each wake, so a spurious one does no harm. A timeout of 0 just
// reports the present state.
template <class Predicate>
bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD milliseconds,
               Predicate done) {
    // INFINITE needs its own branch: taken as a number of milliseconds it would be a finite wait.
    if (milliseconds == INFINITE) {
        cv.wait(lock, done);
        return true;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(milliseconds), done);
}

// The record shared by a running thread and the handles to it. The lock guards the fields below
// it, and the one condition variable announces both start and end, so waiters must test the flag
// they care about.
struct Thread : KernelObject {
    std::mutex lock;
    std::condition_variable changed;
    bool started = false;
    bool done = false;
    DWORD exitCode = STILL_ACTIVE;
    DWORD id = 0;
    // Only remembered for GetThreadPriority; the system scheduler is not told.
    int priority = THREAD_PRIORITY_NORMAL;

    bool CanWait() const override { return true; }
    bool Wait(uint32_t milliseconds) override {
        std::unique_lock<std::mutex> guard(lock);
        // Nothing clears done, so once the thread has ended every wait succeeds at once, for any
        // number of waiters.
        return WaitUntil(changed, guard, milliseconds, [this] { return done; });
    }
};

struct Event : KernelObject {
    std::mutex lock;
    std::condition_variable changed;
    bool manualReset = false;
    bool signalled = false;

    bool CanWait() const override { return true; }
    bool Wait(uint32_t milliseconds) override {
        std::unique_lock<std::mutex> guard(lock);
        if (!WaitUntil(changed, guard, milliseconds, [this] { return signalled; })) return false;
        // Taken under the same lock as the test, so one signal of an auto-reset event lets exactly
        // one wait through.
        if (!manualReset) signalled = false;
        return true;
    }
};

// The record of the calling thread; threads this layer did not start get
// one on first use.
thread_local std::shared_ptr<Thread> currentThread;

// The record is thread-local, so creating it needs no lock.
std::shared_ptr<Thread> CurrentThread() {
    if (!currentThread) {
        currentThread = std::make_shared<Thread>();
        currentThread->started = true;
        currentThread->id = GetCurrentThreadId();
    }
    return currentThread;
}

// May return null for a handle that is no thread; callers turn that into ERROR_INVALID_HANDLE.
std::shared_ptr<Thread> ThreadOf(HANDLE handle) {
    return handle == kCurrentThread ? CurrentThread() : GetKernel<Thread>(handle);
}

// Returns FALSE so that BOOL functions can fail in one statement; others use a comma expression to
// return their own failure value.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Besides the range from lowest to highest only the two extremes count; values in the gaps between
// are refused.
bool ValidPriority(int priority) {
    return priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL ||
           (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST);
}

}  // namespace

HANDLE GetCurrentThread() { return kCurrentThread; }
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }
DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

// Starts a detached thread and returns only once it has recorded its id. The lambda holds its own
// reference to the record, so closing the handle early does not pull it from under the running
// thread. Security and stack size are ignored.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES /*security*/, SIZE_T /*stackSize*/, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD threadId) {
    if (!start) return Fail(ERROR_INVALID_PARAMETER), nullptr;
    if (flags & CREATE_SUSPENDED) {
        debug("WARNING: CreateThread: suspended threads are not offered");
        return Fail(ERROR_NOT_SUPPORTED), nullptr;
    }
    auto thread = std::make_shared<Thread>();
    try {
        std::thread([thread, start, parameter] {
            // Set before start runs, so that GetCurrentThread inside the new thread leads to the
            // same record as the handle returned here.
            currentThread = thread;
            {
                std::lock_guard<std::mutex> guard(thread->lock);
                thread->id = GetCurrentThreadId();
                thread->started = true;
            }
            thread->changed.notify_all();
            DWORD code = start(parameter);
            {
                std::lock_guard<std::mutex> guard(thread->lock);
                // The code and the flag change under one lock, so whoever sees done set also finds
                // the final exit code.
                thread->exitCode = code;
                thread->done = true;
            }
            thread->changed.notify_all();
            currentThread.reset();
        }).detach();
    } catch (const std::system_error&) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY), nullptr;
    }
    std::unique_lock<std::mutex> guard(thread->lock);
    // The new thread may have notified before this line is reached, or even have finished; testing
    // started covers both.
    thread->changed.wait(guard, [&] { return thread->started; });
    if (threadId) *threadId = thread->id;
    // Released first, so the record's lock is not held while the handle table is used.
    guard.unlock();
    return platform::detail::AddKernel(thread);
}

// Gives STILL_ACTIVE while the start routine has not returned. A null exitCode is reported as an
// invalid handle too.
BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
    auto thread = ThreadOf(handle);
    if (!thread || !exitCode) return Fail(ERROR_INVALID_HANDLE);
    std::lock_guard<std::mutex> guard(thread->lock);
    *exitCode = thread->exitCode;
    return TRUE;
}

BOOL SetThreadPriority(HANDLE handle, int priority) {
    auto thread = ThreadOf(handle);
    if (!thread) return Fail(ERROR_INVALID_HANDLE);
    if (!ValidPriority(priority)) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> guard(thread->lock);
    thread->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE handle) {
    auto thread = ThreadOf(handle);
    if (!thread) return Fail(ERROR_INVALID_HANDLE), THREAD_PRIORITY_ERROR_RETURN;
    std::lock_guard<std::mutex> guard(thread->lock);
    return thread->priority;
}

// Adds a second handle to the same object, so both see one state. Given the pseudo handle it
// yields a real one, which other threads can use to reach the caller's record.
BOOL DuplicateHandle(HANDLE /*sourceProcess*/, HANDLE source, HANDLE /*targetProcess*/, LPHANDLE target,
                     DWORD /*access*/, BOOL /*inherit*/, DWORD options) {
    std::shared_ptr<KernelObject> object;
    if (source == kCurrentThread) {
        object = CurrentThread();
    } else {
        object = platform::detail::KernelHandles().Get(reinterpret_cast<uintptr_t>(source));
    }
    if (!object || !target) return Fail(ERROR_INVALID_HANDLE);
    *target = platform::detail::AddKernel(object);
    // Closed only after the new handle exists, and object keeps the target alive meanwhile. The
    // pseudo handle has no entry to close.
    if ((options & DUPLICATE_CLOSE_SOURCE) && source != kCurrentThread) CloseHandle(source);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    // Holding this reference keeps the object alive through the wait, even if another thread
    // closes the handle.
    std::shared_ptr<KernelObject> object =
        handle == kCurrentThread ? CurrentThread()
                                 : platform::detail::KernelHandles().Get(reinterpret_cast<uintptr_t>(handle));
    if (!object || !object->CanWait()) return Fail(ERROR_INVALID_HANDLE), WAIT_FAILED;
    return object->Wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES /*security*/, BOOL manualReset, BOOL initialState, LPCSTR /*name*/) {
    auto event = std::make_shared<Event>();
    event->manualReset = manualReset;
    event->signalled = initialState;
    HANDLE handle = platform::detail::AddKernel(event);
    // Callers on Windows check for ERROR_ALREADY_EXISTS after a successful call, so a stale error
    // must not remain.
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL SetEvent(HANDLE handle) {
    auto event = GetKernel<Event>(handle);
    if (!event) return Fail(ERROR_INVALID_HANDLE);
    {
        // Changing the flag under the lock keeps a waiter from missing it between its test and its
        // sleep. Signals do not add up: setting an event twice before a wait still counts once.
        std::lock_guard<std::mutex> guard(event->lock);
        event->signalled = true;
    }
    // One waiter takes an auto-reset event; every waiter sees a manual one.
    if (event->manualReset) {
        event->changed.notify_all();
    } else {
        event->changed.notify_one();
    }
    return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
    auto event = GetKernel<Event>(handle);
    if (!event) return Fail(ERROR_INVALID_HANDLE);
    std::lock_guard<std::mutex> guard(event->lock);
    event->signalled = false;
    return TRUE;
}

// Recursive because the owning thread may enter again; each entry needs its own leave. This must
// run before any other call on the section, and the mutex lives until DeleteCriticalSection.
void InitializeCriticalSection(LPCRITICAL_SECTION section) { section->lock = new std::recursive_mutex; }

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    static_cast<std::recursive_mutex*>(section->lock)->lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    // Returns without blocking. A success, including a repeated entry by the owner, must be
    // matched by a leave.
    return static_cast<std::recursive_mutex*>(section->lock)->try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    static_cast<std::recursive_mutex*>(section->lock)->unlock();
}

// No thread may be inside or waiting when this runs. Afterwards the section needs a new
// InitializeCriticalSection before use.
void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    delete static_cast<std::recursive_mutex*>(section->lock);
    section->lock = nullptr;
}
