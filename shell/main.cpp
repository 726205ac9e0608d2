// Process entry of vexsim.
#include "outside/corekit/corekit.h"

int main() {
    debug_open("VexRuntime.ERR", false, 1);
    debug("STATUS: vexsim started");
    debug("STATUS: vexsim ended");
    debug_close();
    return 0;
}
