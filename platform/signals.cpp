#include "platform/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include "outside/corekit/corekit.h"
#include "platform/user.h"

namespace platform {

namespace {

std::atomic<int> g_signal{0};
int g_pipe[2] = {-1, -1};

extern "C" void OnQuitSignal(int number) {
    int expected = 0;
    if (!g_signal.compare_exchange_strong(expected, number)) {
        // The second: at once, as the signal would have without us.
        std::signal(number, SIG_DFL);
        std::raise(number);
        return;
    }
    const int saved = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] ssize_t n = write(g_pipe[1], &byte, 1);
    errno = saved;
}

// Off the handler: what it may not do (log, take locks, post).
void Watch() {
    char byte = 0;
    while (read(g_pipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    const int number = g_signal.load();
    const char* name = number == SIGINT ? "SIGINT" : number == SIGTERM ? "SIGTERM" : "SIGHUP";
    debug("STATUS: Signal: %s, quitting as Quit does (a second signal ends the program at once)", name);
    // Until a window takes it: the signal may come before the main
    // window exists.
    for (;;) {
        HWND window = ProgramWindow();
        if (window && PostMessageA(window, WM_CLOSE, 0, 0)) return;
        usleep(100 * 1000);
    }
}

}  // namespace

void QuitOnSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    if (pipe2(g_pipe, O_CLOEXEC) != 0) {
        debug("WARNING: quit signals: no pipe (%s); a signal ends the program at once", std::strerror(errno));
        return;
    }
    std::thread(Watch).detach();
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
}

int QuitSignal() { return g_signal.load(); }

}  // namespace platform
