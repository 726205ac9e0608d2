#include "tests/platform/xscreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

namespace xscreen {

namespace {
// One connection for the test program: closing it leaves Xlib's modules behind.
Display* X() {
    static Display* x = XOpenDisplay(nullptr);
    return x;
}
}  // namespace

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

}  // namespace xscreen
