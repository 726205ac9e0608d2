// The waiting animation shown while a screen's controls are made and
// initialised.
#include <cstdlib>

#include "outside/settings/settings.h"
#include "platform/animate.h"
#include "platform/gdi.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace {

// The rows step by 24 and are 20 high, which leaves 4 pixels between them: the first covers 56 to
// 76 and the next starts at 80. They count from the top of the master window, not from the
// animation.
constexpr int kWaitLineY[kUIWaitLines] = {56, 80, 104, 128, 152};
constexpr int kWaitLineHeight = 20;
constexpr int kBlackBrush = 1;

HWND g_waitLines[kUIWaitLines] = {};

}  // namespace

// Returns null when the clip is not found, there is no master window, or the window or the clip
// fails to open; the wait lines are made only after all of these succeed.
HWND UIAnimateCreate(const char* file, int width, int height) {
    const char* path = FileSettings::Find(file, false);
    UIMaster* master = UIMaster::Instance();
    UIResources* resources = UIResources::Instance();
    if (!path || !master) return nullptr;
    // Centres the clip: on a screen 1024 wide, a clip 400 wide gets x = 312. The wait lines reuse
    // this x and width.
    const int x = (SystemSettings::PSRx() - width) / 2, y = (SystemSettings::PSRy() - height) / 2;
    HWND animation = CreateWindowExA(0, ANIMATE_CLASSA, "", WS_CHILD | WS_VISIBLE, x, y, width, height, master->hWnd(),
                                     reinterpret_cast<HMENU>(static_cast<intptr_t>(kUIAnimateId)), master->zInstance(),
                                     nullptr);
    if (!animation) return nullptr;
    HBRUSH black = resources ? resources->Brush(kBlackBrush) : nullptr;
    SetClassLongPtrA(animation, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(black));
    if (std::getenv("VEXPANELWND")) UIGraphicsFlipPrimaryBuffer();
    else UIGraphicsForceGDI(true);
    // A clip that does not read has said so; the screen goes on without it.
    if (!SendMessageA(animation, ACM_OPEN, reinterpret_cast<WPARAM>(master->zInstance()),
                      reinterpret_cast<LPARAM>(path))) {
        DestroyWindow(animation);
        return nullptr;
    }
    // A repeat count of -1 loops the clip until it is stopped, from frame 0 to 0xFFFF, which
    // stands for the last frame.
    SendMessageA(animation, ACM_PLAY, static_cast<WPARAM>(static_cast<UINT>(-1)), MAKELPARAM(0, 0xFFFF));
    for (int i = 0; i < kUIWaitLines; ++i) {
        g_waitLines[i] = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_CENTER, x, kWaitLineY[i], width,
                                         kWaitLineHeight, master->hWnd(), nullptr, master->zInstance(), nullptr);
        if (!g_waitLines[i]) continue;
        SetClassLongPtrA(g_waitLines[i], GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(black));
        if (resources) SendMessageA(g_waitLines[i], WM_SETFONT, reinterpret_cast<WPARAM>(resources->Font()), TRUE);
    }
    return animation;
}

void UIAnimateDestroy(HWND animation) {
    if (animation) {
        SendMessageA(animation, ACM_STOP, 0, 0);
        SendMessageA(animation, ACM_OPEN, 0, 0);
        DestroyWindow(animation);
    }
    // Clearing each slot through the reference makes UIWaitLine return null afterwards and lets a
    // second call pass over it.
    for (HWND& line : g_waitLines) {
        if (line) DestroyWindow(line);
        line = nullptr;
    }
}

HWND UIWaitLine(int line) { return line >= 0 && line < kUIWaitLines ? g_waitLines[line] : nullptr; }
