// SIGINT, SIGTERM and SIGHUP as a request to quit: the first one closes the
// program's window as the desktop does, so the program ends through its
// own shutdown (outputs finished, named objects released); a second one
// ends the process at once.
#pragma once

namespace platform {

// Installs the handlers (once; later calls do nothing).
void QuitOnSignals();
// The first quit signal received, or 0.
int QuitSignal();

}  // namespace platform
