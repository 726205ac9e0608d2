// The animation control ("SysAnimate32"): plays an AVI clip (platform/avi.h)
// in its window on the program's clock, a frame per WM_TIMER, so that the
// manual clock steps it as it steps everything else. A file that does not
// read opens nothing.
#pragma once

#include <memory>
#include <vector>

#include "platform/user.h"

#define ANIMATE_CLASSA "SysAnimate32"
#define ACS_CENTER 0x0001
#define ACS_TRANSPARENT 0x0002
#define ACS_AUTOPLAY 0x0004
#define ACS_TIMER 0x0008
// wParam the instance (unused: clips come from files), lParam the file name;
// a null name closes the clip. TRUE when the clip opened (or closed).
#define ACM_OPENA (WM_USER + 100)
#define ACM_OPEN ACM_OPENA
// wParam the times to play (UINT -1 without end), lParam MAKELONG(first,
// last frame), last 0xFFFF the clip's last. FALSE without a clip or for
// frames outside it.
#define ACM_PLAY (WM_USER + 101)
#define ACM_STOP (WM_USER + 102)
#define ACM_ISPLAYING (WM_USER + 104)

#define Animate_Open(window, file) (BOOL) SendMessageA((window), ACM_OPENA, 0, reinterpret_cast<LPARAM>(file))
#define Animate_Play(window, from, to, repeat) \
    (BOOL) SendMessageA((window), ACM_PLAY, static_cast<WPARAM>(static_cast<UINT>(repeat)), MAKELPARAM((from), (to)))
#define Animate_Stop(window) (BOOL) SendMessageA((window), ACM_STOP, 0, 0)
#define Animate_Close(window) Animate_Open((window), nullptr)

namespace platform {

// The frame the control shows; -1 without a clip.
int AnimateFrame(HWND window);

namespace detail {
struct WindowClass;
void AddAnimateClass(std::vector<std::shared_ptr<WindowClass>>& classes);
}  // namespace detail

}  // namespace platform
