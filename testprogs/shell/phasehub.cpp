// The phase hub ("PHASEHUB.DLL" = libphasehub.so): a test host that vexsim
// loads in place of the front end's module when VEXUIMODULE names it (or a
// test sets MainWindow::s_uiModule). It shows no screens: each front end
// ends with the next code of the phase script VEXPANELHUB, after the network
// script VEXNETSESSION's session at the first one; without VEXPANELHUB it
// runs the real front end (outside/panelhub). The codes and both scripts are
// described in testprogs/README.md. The module is linked to stay loaded
// once loaded, so the script's place survives the front ends between
// flights.
#include "outside/panelhub/panelhub.h"

#include <time.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/hostlink/hostlink.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/mplink5/mplink5.h"
#include "outside/panelhub/host.h"
#include "outside/settings/settings.h"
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

// The network script (VEXNETSESSION): "host:N" creates a session, registers
// its own player as the game's controller, accepts joiners (the network
// manager answers their requests) and, once N players are registered, is
// launched; "join" joins the first session found, asks to join the game,
// waits for the answer, then chats and sends its player. Both log every
// network notice and leave before the front end's code.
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

constexpr UINT kNetNoticeWindow = 0x2001;
// The lobby message that carries the controller's seed of the generation.
constexpr int kSeedMessage = 13;
constexpr int kSeedOffset = 16;
constexpr char kNoticeClass[] = "VexNetNotices";

// What the notices told the script.
struct Heard {
    bool answered = false;  // lobby message 8
    int chats = 0;
    bool seeded = false;  // lobby message 13
    int seed = 0;
};
Heard g_heard;

int32_t IntAt(const uint8_t* message, int offset) {
    int32_t value;
    std::memcpy(&value, message + offset, sizeof value);
    return value;
}

LRESULT CALLBACK NoticeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto* lobbyMessage = reinterpret_cast<const uint8_t*>(lParam);
    const auto* player = reinterpret_cast<const QxMPlayer_Struct*>(lParam);
    switch (message) {
        case 0x2004: {
            const int subtype = IntAt(lobbyMessage, 0);
            const int sender = IntAt(lobbyMessage, 4);
            debug("STATUS: panelhub: network notice: lobby message %d from player %d\n", subtype, sender);
            if (subtype == kSeedMessage) {
                g_heard.seeded = true;
                g_heard.seed = IntAt(lobbyMessage, kSeedOffset);
                debug("STATUS: panelhub: seed %d from player %d\n", g_heard.seed, sender);
            } else if (subtype == lobby::kJoinAnswer) {
                g_heard.answered = true;
                debug("STATUS: panelhub: join accepted by player %d\n", sender);
            } else if (subtype == lobby::kChat) {
                ++g_heard.chats;
                debug("STATUS: panelhub: chat from \"%s\": %s\n",
                      reinterpret_cast<const char*>(lobbyMessage + lobby::kNameOffset),
                      reinterpret_cast<const char*>(lobbyMessage + lobby::kTextOffset));
            } else if (subtype == lobby::kPlayer &&
                       IntAt(lobbyMessage, lobby::kRecordOffset + offsetof(_UI_NETPLAYER, status)) ==
                           NetPlayer::kLaunched) {
                debug("STATUS: panelhub: player %d launched\n",
                      IntAt(lobbyMessage, lobby::kRecordOffset + offsetof(_UI_NETPLAYER, pid)));
            }
            return 0;
        }
        case 0x2005: debug("STATUS: panelhub: network notice: connection lost\n"); return 0;
        case 0x2006:
            debug("STATUS: panelhub: network notice: player %d \"%s\" quit\n", player->id, player->callSign);
            return 0;
        case 0x2007:
            debug("STATUS: panelhub: network notice: player %d \"%s\" (%s) accepted\n", player->id,
                  player->callSign, player->pilotName);
            return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND RegisterNoticeWindow(HINSTANCE instance, HWND mainWindow) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = NoticeProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kNoticeClass;
    RegisterClassA(&windowClass);  // already there from an earlier run: fine
    HWND window = CreateWindowExA(0, kNoticeClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr);
    SendMessageA(mainWindow, kNetNoticeWindow, 0, reinterpret_cast<LPARAM>(window));
    return window;
}

// Drains and flushes for a while, or until done says so.
template <class Done>
bool PumpUntil(int ms, Done done) {
    for (int waited = 0; waited < ms; waited += 100) {
        if (done()) return true;
        G_fpNetConnection.ProcessIncoming(100);
        G_fpNetConnection.ProcessOutgoing();
        Pause(100);
    }
    return done();
}

// The controller's lobby: joiners are registered as their requests come;
// after each, every machine gets the set-up and every player.
bool HostLobby(int wanted, int sessionType) {
    NetGame* game = NetGame::Instance();
    const QxMPlayer_Struct* self = G_fpNetConnection.PlayerInfo();
    NetPlayer* me = game && self ? game->PlayerJoinedSession(self->id, self->pilotName, self->callSign, true) : nullptr;
    if (!me) return false;
    me->SetController(true);
    me->SetCreator(true);
    game->SetSessionType(sessionType);
    int known = 1;
    const auto tellAll = [&] {
        game->SendControlUpdate(lobby::kEveryone);
        game->SendGameUpdate(lobby::kEveryone);
        for (int slot = 0; slot < NetGame::kSlots; ++slot)
            if (const NetPlayer* p = game->GetNetPlayer(slot)) p->SendPlayerUpdate(lobby::kEveryone);
    };
    const bool full = PumpUntil(60000, [&] {
        if (game->CurrentNumberOfPlayers() != known) {
            known = game->CurrentNumberOfPlayers();
            tellAll();
            if (NetChat* chat = NetChat::Instance())
                chat->SendChatMessage(lobby::kEveryone, self->callSign, "welcome to the lobby");
        }
        return known >= wanted;
    });
    debug("STATUS: panelhub: %d of %d players registered in the lobby\n", known, wanted);
    if (!full) return false;
    // The launch: the seed of the generation goes to every machine first.
    g_heard.seed = std::rand();
    g_heard.seeded = true;
    uint8_t seed[lobby::kMessageSize] = {};
    const int32_t header[3] = {kSeedMessage, 0, lobby::kEveryone};
    std::memcpy(seed, header, sizeof header);
    std::memcpy(seed + kSeedOffset, &g_heard.seed, sizeof g_heard.seed);
    if (G_fpNetConnection.SendMessage) G_fpNetConnection.SendMessage(reinterpret_cast<const _UM_MESSAGE*>(seed));
    debug("STATUS: panelhub: seed %d sent to all\n", g_heard.seed);
    me->SetStatus(NetPlayer::kLaunched);
    me->SendPlayerUpdate(lobby::kEveryone);
    debug("STATUS: panelhub: launched\n");
    // The others' chat lines, then time for the launch to go out.
    PumpUntil(10000, [&] { return g_heard.chats >= wanted - 1; });
    PumpUntil(1000, [] { return false; });
    return true;
}

// A joiner's lobby: the request, the answer, a chat line and its player
// once the controller has given it one, then the launch.
bool JoinLobby() {
    NetGame* game = NetGame::Instance();
    NetChat* chat = NetChat::Instance();
    if (!game || !chat || !game->SendJoinRequest()) return false;
    debug("STATUS: panelhub: asked to join the game\n");
    // A request that reaches the host before it knows of the joiner is
    // not answered: it is asked again every 2 s.
    bool answered = false;
    for (int waited = 0; !answered && waited < 30000; waited += 2000) {
        answered = PumpUntil(2000, [] { return g_heard.answered; });
        if (!answered) game->SendJoinRequest();
    }
    if (!answered) {
        debug("WARNING: panelhub: no answer to the join in 30 s\n");
        return false;
    }
    const QxMPlayer_Struct* self = G_fpNetConnection.PlayerInfo();
    chat->SendChatMessage(lobby::kEveryone, self ? self->callSign : "", "hello from the wing");
    if (PumpUntil(10000, [&] { return game->Me() != nullptr; })) {
        game->Me()->SetStatus(NetPlayer::kLobby);
        game->SendPlayerUpdate(lobby::kEveryone);
    }
    const bool launched = PumpUntil(60000, [&] {
        const NetPlayer* controller = game->Find(game->ControllerPid());
        return controller && controller->Status() == NetPlayer::kLaunched;
    });
    debug("STATUS: panelhub: the host %s\n", launched ? "launched" : "did not launch in 60 s");
    if (launched && !PumpUntil(10000, [] { return g_heard.seeded; })) {
        debug("WARNING: panelhub: no seed from the host in 10 s\n");
        return false;
    }
    PumpUntil(1000, [] { return false; });  // what is still on its way
    return launched;
}

constexpr int kFlagGameType = 5;
constexpr int kHeadToHeadGameType = 4;
constexpr int kNetworkTheatre = 0;

// The launch's steps on every machine, as the campaign screens play them:
// the seed, the players, this machine's place among them (its player
// number: its place in the session's players in id order), the game type
// of the session type and the theatre; then the theatre and the missions
// are generated and the player's mission selected and taken off. False
// when the program lacks what it needs.
bool PlayLaunch(bool host, int sessionType) {
    const auto& campaign = G_fpCampaignSystem;
    MissionSettings* mission = PlayerMissionSettings();
    if (!campaign.SetRandomSeed || !campaign.SetNumberOfPlayers || !campaign.SetServerStatus ||
        !campaign.SetPlayerNumber || !campaign.SelectGenerationType || !campaign.SelectTheatre ||
        !campaign.GenerateTheatre || !campaign.GenerateMission || !campaign.SelectPlayerMission ||
        !campaign.Takeoff || !campaign.PlayerSide || !campaign.SetNumberOfPlayersSide || !mission) {
        debug("WARNING: panelhub: the program exports no campaign: the network game is not played\n");
        return false;
    }
    int count = 0;
    const QxMPlayer_Struct* list = G_fpNetConnection.GetCurrentPlayers(&count);
    const QxMPlayer_Struct* self = G_fpNetConnection.PlayerInfo();
    if (!list || !self || count < 1) return false;
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) ids.push_back(list[i].id);
    std::sort(ids.begin(), ids.end());
    const int number = static_cast<int>(std::find(ids.begin(), ids.end(), self->id) - ids.begin());
    if (number >= count) return false;
    const int type = sessionType == NetGame::kHeadToHeadSession ? kHeadToHeadGameType : kFlagGameType;
    campaign.SetRandomSeed(g_heard.seed);
    campaign.SetNumberOfPlayers(count);
    campaign.SetServerStatus(host ? 1 : 0);
    campaign.SetPlayerNumber(number);
    campaign.SelectGenerationType(type);
    campaign.SelectTheatre(kNetworkTheatre);
    campaign.GenerateTheatre();
    // The players alternate between the sides, player 0 on side 2.
    campaign.SetNumberOfPlayersSide(2, (count + 1) / 2);
    campaign.SetNumberOfPlayersSide(1, count / 2);
    campaign.GenerateMission();
    // The flag game seats the players of a side in one flight, in turn;
    // head-to-head gives each a flight of his own.
    campaign.SelectPlayerMission(0, type == kFlagGameType ? number / 2 : 0);
    campaign.Takeoff();
    mission->SetGenerationType(type);
    mission->SetTheater(kNetworkTheatre);
    debug("STATUS: panelhub: network game type %d, seed %d: player %d of %d on side %d\n", type, g_heard.seed,
          number, count, campaign.PlayerSide());
    return true;
}

// True when the session's game was launched here: the front end then flies
// it, the session still open.
bool RunNetworkScript(HINSTANCE instance, HWND mainWindow, const char* script) {
    for (int slot = 0; slot < kHostlinkNetworkSlots; ++slot) {
        if (!HostlinkSlot(G_fpNetConnection, slot)) {
            debug("WARNING: panelhub: the program offers no network; VEXNETSESSION ignored\n");
            return false;
        }
    }
    const std::string text = script;
    const bool host = text.rfind("host:", 0) == 0;
    char* end = nullptr;
    const int wanted = host ? static_cast<int>(std::strtol(text.c_str() + 5, &end, 10)) : 0;
    // host:N flies the flag game, host:N:4 head-to-head.
    int sessionType = NetGame::kFlagSession;
    bool good = !host ? text == "join" : end && wanted >= 1 && wanted <= mplink::kMaxPlayers;
    if (host && good && *end) {
        good = std::string(end) == ":4" || std::string(end) == ":5";
        if (std::string(end) == ":4") sessionType = NetGame::kHeadToHeadSession;
    }
    if (!good) {
        debug("WARNING: panelhub: VEXNETSESSION \"%s\" is neither host:N[:4] (N 1-8) nor join; ignored\n", script);
        return false;
    }
    // The LAN service when its address is given, else the loopback.
    const char* lan = std::getenv("VEXNETLAN");
    const int service = lan && *lan ? 1 : 0;
    if (!G_fpNetConnection.OpenService(service)) {
        debug("WARNING: panelhub: the network service %s does not open\n", service ? "LAN" : "Loopback");
        return false;
    }
    debug("STATUS: panelhub: network service %s\n", service ? "LAN" : "Loopback");
    g_heard = Heard();
    HWND notices = RegisterNoticeWindow(instance, mainWindow);
    auto players = G_fpNetConnection.GetCurrentPlayers;
    bool ok = false;
    if (host) {
        ok = G_fpNetConnection.CreateNewSession("vexsim", wanted, 0, nullptr, 1, 0, 0, "Host pilot", "Lead");
        debug("STATUS: panelhub: network session %s, waiting up to 60 s for %d players\n", ok ? "hosted" : "not hosted",
              wanted);
        if (ok) {
            ok = PumpUntil(60000, [&] {
                int count = 0;
                players(&count);
                return count >= wanted;
            });
            if (!ok) {
                int count = 0;
                players(&count);
                debug("WARNING: panelhub: %d of %d players after 60 s\n", count, wanted);
            }
        }
        if (ok) LogPlayers();
        if (ok) ok = HostLobby(wanted, sessionType);
    } else {
        auto sessions = G_fpNetConnection.GetSessions;
        for (int waited = 0; !ok && waited < 60000; waited += 500) {
            int count = 0;
            const QxMSession_Struct* list = sessions(&count);
            if (count > 0) ok = G_fpNetConnection.JoinSession(list[0].id, "Guest pilot", "Wing");
            if (!ok) Pause(500);
        }
        debug("STATUS: panelhub: network session %s\n", ok ? "joined" : "not found in 60 s");
        if (ok) PumpUntil(1000, [] { return false; });
        if (ok) LogPlayers();
        if (ok) ok = JoinLobby();
        if (NetGame* game = NetGame::Instance()) sessionType = game->SessionType();
    }
    // The launched game flies with the session open; the flight's end
    // leaves it.
    // The test mission flies alone: nothing is launched for it.
    const char* testMission = std::getenv("VEXTESTMISSION");
    const bool alone = testMission && std::strcmp(testMission, "1") == 0;
    const bool flies = ok && !alone && PlayLaunch(host, sessionType);
    SendMessageA(mainWindow, kNetNoticeWindow, 0, 0);
    DestroyWindow(notices);
    if (flies) return true;
    G_fpNetConnection.CloseSession();
    if (NetGame* game = NetGame::Instance()) game->Reset();
    if (NetChat* chat = NetChat::Instance()) chat->Reset();
    debug("STATUS: panelhub: left the network session\n");
    return false;
}

bool g_networkDone = false;
bool g_networkFlown = false;

// The codes that play a screen's part before the flight; each then flies
// (code 1).
constexpr long kCodeFly = 1;
constexpr long kCodeInstantAction = 3;
constexpr long kCodeCampaignTurn = 4;
constexpr int kCampaignGameType = 1;
constexpr int kInstantActionGameType = 3;
constexpr int kDataSetTheatre = 0;

// The instant-action screen's part: the game type; the flight start-up
// generates the fight and takes off.
long PlayInstantAction() {
    MissionSettings* mission = PlayerMissionSettings();
    if (!mission) {
        debug("WARNING: panelhub: no mission settings: instant action not played\n");
        return 0;
    }
    mission->SetGenerationType(kInstantActionGameType);
    mission->SetTheater(kDataSetTheatre);
    debug("STATUS: panelhub: instant action\n");
    return kCodeFly;
}

// The campaign screens' part of a turn, through the campaign exports: the
// first turn picks the game type and the theatre and generates the theatre,
// a later one steps the campaign the last flight was evaluated in; then the
// missions are generated and the player's first mission selected and taken
// off.
int g_campaignTurns = 0;

long PlayCampaignTurn() {
    const auto& campaign = G_fpCampaignSystem;
    if (!campaign.SelectGenerationType || !campaign.GenerateMission || !campaign.SelectPlayerMission ||
        !campaign.Takeoff || !campaign.StepCampaign || !campaign.GenerateTheatre || !campaign.SelectTheatre ||
        !campaign.GenerationType || !campaign.CampaignState || !campaign.SetNumberOfPlayers ||
        !campaign.SetServerStatus || !campaign.SetPlayerNumber || !campaign.SetPlayerSide) {
        debug("WARNING: panelhub: the program exports no campaign: the campaign turn is not played\n");
        return 0;
    }
    MissionSettings* mission = PlayerMissionSettings();
    if (!mission) {
        debug("WARNING: panelhub: no mission settings: the campaign turn is not played\n");
        return 0;
    }
    const bool first = g_campaignTurns == 0 || campaign.GenerationType() != kCampaignGameType;
    if (!first && campaign.CampaignState() != 3) {
        debug("STATUS: panelhub: the campaign is over (state %d): no turn to play\n", campaign.CampaignState());
        return 0;
    }
    ++g_campaignTurns;
    debug("STATUS: panelhub: campaign turn %d\n", g_campaignTurns);
    if (first) {
        campaign.SelectGenerationType(kCampaignGameType);
        campaign.SelectTheatre(kDataSetTheatre);
        campaign.SetNumberOfPlayers(1);
        campaign.SetServerStatus(1);
        campaign.SetPlayerNumber(0);
        campaign.SetPlayerSide(2);
        campaign.GenerateTheatre();
    } else {
        campaign.StepCampaign();
    }
    campaign.GenerateMission();
    campaign.SelectPlayerMission(0, 0);
    campaign.Takeoff();
    mission->SetGenerationType(kCampaignGameType);
    mission->SetTheater(kDataSetTheatre);
    return kCodeFly;
}

bool g_started = false;

}  // namespace

int Panelhub_(HINSTANCE instance, HWND mainWindow, int screen, int parameter) {
    // The script is read once, by the process's first front end.
    if (!g_started) {
        g_started = true;
        g_script = ParseScript(std::getenv("VEXPANELHUB"));
        g_next = 0;
    }
    if (!g_networkDone) {
        g_networkDone = true;
        const char* script = std::getenv("VEXNETSESSION");
        if (script && *script && RunNetworkScript(instance, mainWindow, script)) {
            // The network game flies first; the phase script's codes follow.
            debug("STATUS: panelhub: front end at screen %d (%d) ends with code %ld\n", screen, parameter, kCodeFly);
            PostMessageA(mainWindow, kEndPhase, 0, static_cast<LPARAM>(kCodeFly));
            g_networkFlown = true;
            return 0;
        }
    } else if (g_networkFlown) {
        // The flight's end left the session.
        g_networkFlown = false;
        if (NetGame* game = NetGame::Instance()) game->Reset();
        if (NetChat* chat = NetChat::Instance()) chat->Reset();
        debug("STATUS: panelhub: left the network session\n");
    }
    // Without a phase script the front end runs its screens.
    if (!std::getenv("VEXPANELHUB")) return PanelhubRunFrontEnd(instance, mainWindow, screen, parameter);
    long code = 0;
    if (g_next < g_script.size()) {
        code = g_script[g_next++];
    } else {
        debug("STATUS: panelhub: script finished, quitting\n");
    }
    if (code == kCodeInstantAction) code = PlayInstantAction();
    else if (code == kCodeCampaignTurn) code = PlayCampaignTurn();
    debug("STATUS: panelhub: front end at screen %d (%d) ends with code %ld\n", screen, parameter, code);
    PostMessageA(mainWindow, kEndPhase, 0, static_cast<LPARAM>(code));
    return 0;
}
