#include "outside/panelhub/panelhub.h"

#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/hostlink/hostlink.h"
#include "outside/mplink5/mplink5.h"
#include "outside/panelhub/host.h"
#include "platform/user.h"
#include "shell/netsys.h"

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

// The network script (VEXNETSESSION): "host:N" creates a session and waits
// up to 60 s for N players; "join" joins the first session found, trying
// for 60 s. Either logs the players and leaves before the front end's code.
void Pause(int ms) {
    timespec wait{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&wait, nullptr);
}

void LogPlayers() {
    auto players = G_fpNetConnection.GetCurrentPlayers;
    int count = 0;
    const QxMPlayer_Struct* list = players(&count);
    debug("STATUS: panelhub: %d players in the network session\n", count);
    for (int i = 0; i < count; ++i)
        debug("STATUS: panelhub: player %d \"%s\" (%s)\n", list[i].id, list[i].callSign, list[i].pilotName);
}

void RunNetworkScript(const char* script) {
    for (int slot = 0; slot < kHostlinkNetworkSlots; ++slot) {
        if (!HostlinkSlot(G_fpNetConnection, slot)) {
            debug("WARNING: panelhub: the program offers no network; VEXNETSESSION ignored\n");
            return;
        }
    }
    const std::string text = script;
    const bool host = text.rfind("host:", 0) == 0;
    const int wanted = host ? std::atoi(text.c_str() + 5) : 0;
    if ((!host && text != "join") || (host && (wanted < 1 || wanted > mplink::kMaxPlayers))) {
        debug("WARNING: panelhub: VEXNETSESSION \"%s\" is neither host:N (1-8) nor join; ignored\n", script);
        return;
    }
    // The LAN service when its address is given, else the loopback.
    const char* lan = std::getenv("VEXNETLAN");
    const int service = lan && *lan ? 1 : 0;
    if (!G_fpNetConnection.OpenService(service)) {
        debug("WARNING: panelhub: the network service %s does not open\n", service ? "LAN" : "Loopback");
        return;
    }
    debug("STATUS: panelhub: network service %s\n", service ? "LAN" : "Loopback");
    auto incoming = G_fpNetConnection.ProcessIncoming;
    auto outgoing = G_fpNetConnection.ProcessOutgoing;
    auto players = G_fpNetConnection.GetCurrentPlayers;
    bool ok = false;
    if (host) {
        ok = G_fpNetConnection.CreateNewSession("vexsim", wanted, 0, nullptr, 1, 0, 0, "Host pilot", "Lead");
        debug("STATUS: panelhub: network session %s, waiting up to 60 s for %d players\n", ok ? "hosted" : "not hosted",
              wanted);
        for (int waited = 0; ok; waited += 100) {
            int count = 0;
            players(&count);
            if (count >= wanted) break;
            if (waited >= 60000) {
                ok = false;
                debug("WARNING: panelhub: %d of %d players after 60 s\n", count, wanted);
                break;
            }
            incoming(100);
            outgoing();
            Pause(100);
        }
    } else {
        auto sessions = G_fpNetConnection.GetSessions;
        for (int waited = 0; !ok && waited < 60000; waited += 500) {
            int count = 0;
            const QxMSession_Struct* list = sessions(&count);
            if (count > 0) ok = G_fpNetConnection.JoinSession(list[0].id, "Guest pilot", "Wing");
            if (!ok) Pause(500);
        }
        debug("STATUS: panelhub: network session %s\n", ok ? "joined" : "not found in 60 s");
        for (int round = 0; ok && round < 10; ++round) {
            incoming(100);
            outgoing();
        }
    }
    if (ok) LogPlayers();
    G_fpNetConnection.CloseSession();
    debug("STATUS: panelhub: left the network session\n");
}

bool g_networkDone = false;

}  // namespace

void PanelhubInit() {
    g_networkDone = false;
    g_script = ParseScript(std::getenv("VEXPANELHUB"));
    g_next = 0;
}

void PanelhubTerm() {
    g_script.clear();
    g_next = 0;
}

int Panelhub_(HINSTANCE instance, HWND mainWindow, int screen, int parameter) {
    if (!g_networkDone) {
        g_networkDone = true;
        if (const char* script = std::getenv("VEXNETSESSION"); script && *script) RunNetworkScript(script);
    }
    // Without a phase script the front end runs its screens.
    if (!std::getenv("VEXPANELHUB")) return PanelhubRunFrontEnd(instance, mainWindow, screen, parameter);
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
