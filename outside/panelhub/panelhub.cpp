#include "outside/panelhub/panelhub.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "outside/corekit/corekit.h"
#include "platform/user.h"

namespace {

constexpr UINT kEndPhase = 0x2003;

std::vector<long> g_script;
size_t g_next = 0;

// "1,2,0": codes separated by commas (blanks allowed); a bad entry ends the
// script there.
std::vector<long> ParseScript(const char* text) {
    std::vector<long> codes;
    const char* p = text;
    while (p && *p) {
        char* end = nullptr;
        errno = 0;
        const long code = std::strtol(p, &end, 10);
        if (end == p || errno) {
            debug("WARNING: panelhub: bad script entry at \"%s\"; the script ends there\n", p);
            break;
        }
        codes.push_back(code);
        p = end;
        while (*p == ' ') ++p;
        if (*p == ',') ++p;
        else if (*p) {
            debug("WARNING: panelhub: bad script entry at \"%s\"; the script ends there\n", p);
            break;
        }
    }
    return codes;
}

}  // namespace

void PanelhubInit() {
    g_script = ParseScript(std::getenv("VEXPANELHUB"));
    g_next = 0;
}

void PanelhubTerm() {
    g_script.clear();
    g_next = 0;
}

int Panelhub_(HINSTANCE, HWND mainWindow, int screen, int parameter) {
    long code = 0;
    if (g_next < g_script.size()) {
        code = g_script[g_next++];
    } else {
        debug("STATUS: panelhub: script finished, quitting\n");
    }
    debug("STATUS: panelhub: front end at screen %d (%d) ends with code %ld\n", screen, parameter, code);
    PostMessageA(mainWindow, kEndPhase, 0, static_cast<LPARAM>(code));
    return 0;
}
