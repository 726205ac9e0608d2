// A screen module for the services tests: three controls, and a procedure
// that records the screen messages it gets (the test reads them through
// TestPageLog).
#include <vector>

#include "platform/user.h"
#include "ui/panelwnd/uicontrol.h"

namespace {

std::vector<UINT> g_log;

_UI_CONTROL g_controls[] = {
    {kUIControlCheck, 5, 1, 0, "BUTTON", 0, WS_CHILD, 100, 100, 200, 40, 5001, 0x5000, 0, 0, 0, 0, 0, -1, -1,
     nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {kUIControlCheck, 2, 1, 0, "STATIC", 0, WS_CHILD, 100, 200, 200, 40, 5002, 0x5000, 0, 0, 0, 0, 0, -1, -1,
     nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {kUIControlCheck, 11, 1, 0, "LISTBOX", 0, WS_CHILD, 100, 300, 200, 100, 5003, 0x5000, 0, 0, 0, 0, 0, -1, -1,
     nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {},
};

_UI_CONTROL g_dialog[] = {
    {kUIControlCheck, 5, 1, 0, "BUTTON", 0, WS_CHILD, 400, 400, 100, 40, 5101, 0x5000, 0, 0, 0, 0, 0, -1, -1,
     nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {},
};

}  // namespace

extern "C" {
int32_t Page11Reference = 0;
_UI_CONTROL* UIGetScreen_() { return g_controls; }
_UI_CONTROL* TestPageDialog() { return g_dialog; }
LRESULT UIWndProcScreen_(HWND, UINT message, WPARAM, LPARAM) {
    g_log.push_back(message);
    return 0;
}
std::vector<UINT>* TestPageLog() { return &g_log; }
}
