// A screen module with only one of the two entry points.
#include "platform/user.h"
#include "ui/panelwnd/uicontrol.h"

namespace {
_UI_CONTROL g_controls[] = {{}};
}

extern "C" _UI_CONTROL* UIGetScreen_() { return g_controls; }
