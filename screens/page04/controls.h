// Screen 4's control arrays: the main controls, the results, the session
// set-up dialog and the lobby.
#pragma once

#include "ui/panelwnd/uicontrol.h"

namespace page04 {

extern _UI_CONTROL g_main[];
extern _UI_CONTROL g_results[];
extern _UI_CONTROL g_setup[];
extern _UI_CONTROL g_lobby[];

}  // namespace page04
