// The hooks corekit calls at its start, at its end and when it ends the
// process (a failed assertion, a fatal error, a failed allocation). The
// program exports them by these names; corekit binds them.
#pragma once

extern "C" {
void QX_Startup();
void QX_Shutdown();
// Status 0 ends the main loop (WM_QUIT); any other status tells the user
// why in a message box and ends the process with that status, without
// running the static objects' destructors.
void QX_ExitFunction(int status, const char* text);
}

// The message box caption of an exit status.
const char* ExitCaption(int status);
