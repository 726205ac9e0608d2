/*
 * Serves milliseconds from the steady clock, counted from its first reading, or from a manual
 * counter that Sleep and AdvanceClock move.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<bool> manual{false};
std::atomic<DWORD> manualNow{0};

DWORD RealNow() {
    using namespace std::chrono;
    static const auto origin = steady_clock::now();
    auto ms = duration_cast<milliseconds>(steady_clock::now() - origin).count();
    return static_cast<DWORD>(static_cast<uint64_t>(ms));  // wraps like the Windows counter
}

}  // namespace

DWORD timeGetTime() { return manual ? manualNow.load() : RealNow(); }

void Sleep(DWORD milliseconds) {
    if (manual) {
        manualNow += milliseconds;
        return;
    }
    if (milliseconds == 0) {
        std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

namespace platform {

void UseManualClock(DWORD start) {
    // Set before the flag, so that another thread seeing the manual clock on does not read the
    // counter's earlier value.
    manualNow = start;
    manual = true;
}

void AdvanceClock(DWORD milliseconds) { manualNow += milliseconds; }

void UseRealClock() { manual = false; }

bool ClockIsManual() { return manual; }

}  // namespace platform
