#include "tests/platform/xscreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace xscreen {

namespace {
// An X error (a window partly off the screen cannot be read) fails the
// request, not the test program.
int Ignore(Display*, XErrorEvent*) { return 0; }

// One connection for the test program: closing it leaves Xlib's modules behind.
Display* X() {
    static Display* x = [] {
        XSetErrorHandler(Ignore);
        return XOpenDisplay(nullptr);
    }();
    return x;
}

bool OnPath(const char* program) {
    const char* path = getenv("PATH");
    std::string all = path ? path : "/usr/bin";
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string file = all.substr(start, end - start) + "/" + program;
        if (access(file.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// The server, ended with the test program.
class Xvfb {
public:
    explicit Xvfb(const std::string& screen) {
        if (!OnPath("Xvfb")) return;
        // A server that never takes a connection (the machine is shared) is
        // ended and another started.
        for (int attempt = 0; attempt < 3 && pid_ <= 0; ++attempt) Launch(screen);
    }
    ~Xvfb() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool Running() const { return pid_ > 0; }

private:
    void Launch(const std::string& screen) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char number[32] = {};
        ssize_t got = pid_ > 0 ? read(fds[0], number, sizeof number - 1) : -1;
        close(fds[0]);
        std::string display = ":" + std::string(number, strcspn(number, "\n"));
        if (got > 0) {
            setenv("DISPLAY", display.c_str(), 1);
            if (WaitReady(3)) return;
            std::fprintf(stderr, "Xvfb on %s takes no connection; another one\n", display.c_str());
        }
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    pid_t pid_ = -1;
};
}  // namespace

// Mesa unloads its software driver when the last display ends, and
// LeakSanitizer then cannot name the module of what the driver keeps for
// the process: the suppressions, which go by module, miss it. Loaded once
// more and never unloaded, the driver stays named.
void PinGlDriver() {
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/dri", "/usr/lib/aarch64-linux-gnu/dri", "/usr/lib/dri"}) {
        const std::string driver = std::string(dir) + "/swrast_dri.so";
        if (dlopen(driver.c_str(), RTLD_NOW | RTLD_NODELETE)) return;
    }
}

bool StartServer(const std::string& screen) {
    static const bool pinned = (PinGlDriver(), true);
    (void)pinned;
    static Xvfb server(screen);
    return server.Running();
}

bool WaitReady(int seconds) {
    for (int i = 0; i < seconds * 50; ++i) {
        if (Display* x = XOpenDisplay(nullptr)) {
            XCloseDisplay(x);
            return true;
        }
        usleep(20000);
    }
    return false;
}

std::vector<uint32_t> Pixels(unsigned long window, int width, int height) {
    std::vector<uint32_t> out;
    Display* x = X();
    if (!x) return out;
    XSync(x, False);
    if (XImage* image = XGetImage(x, window, 0, 0, width, height, AllPlanes, ZPixmap)) {
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < width; ++i) out.push_back(static_cast<uint32_t>(XGetPixel(image, i, y)) & 0xFFFFFF);
        XDestroyImage(image);
    }
    return out;
}

void AskToClose(unsigned long window) {
    Display* x = X();
    if (!x) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, window, False, NoEventMask, &e);
    XFlush(x);
}

unsigned long FindWindow(const char* name) {
    Display* x = X();
    if (!x) return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    unsigned long found = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* title = nullptr;
        if (XFetchName(x, children[i], &title) && title) {
            if (std::strcmp(title, name) == 0) found = children[i];
            XFree(title);
        }
    }
    if (children) XFree(children);
    return found;
}

bool PlaceOf(unsigned long window, Place* place) {
    Display* x = X();
    XWindowAttributes a;
    if (!x || !XGetWindowAttributes(x, window, &a)) return false;
    Window child = 0;
    int rootX = 0, rootY = 0;
    XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &rootX, &rootY, &child);
    *place = {rootX, rootY, a.width, a.height, DisplayWidth(x, DefaultScreen(x)), DisplayHeight(x, DefaultScreen(x))};
    return true;
}

}  // namespace xscreen
