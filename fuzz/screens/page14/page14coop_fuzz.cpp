// Fuzzes co-operative planning on the planning map: the bytes pick this
// machine's player, then give a run of received user messages (any kind,
// any size, any sender; kinds 10, 11 and 14 with any fields) and quit
// records. The campaign traps when it is handed a change from a player who
// does not control the game or a value outside what the screen checks.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "outside/hostlink/hostlink.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/settings/settings.h"
#include "platform/user.h"
#include "screens/page14/coop.h"
#include "screens/page14/page14.h"
#include "tests/screens/page14/scene.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"
#include "uidata/uidata.h"
#include "world/waypoint.h"

// Plays received network messages into the planning screen and checks what reaches the campaign.
// The entry point rebuilds a three-player game, a mission and a five-point route, opens the
// screen, and then delivers up to 32 entries from the input. g_sender records whose message is
// being handled, and the campaign stubs compare it with the controlling player, so a change let
// through for anyone else traps. It must therefore be set before a delivery and stay set until the
// queue is drained.
extern "C" _UI_CONTROL* UIGetScreen_();
extern "C" LRESULT UIWndProcScreen_(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace {

struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int Byte() { return at < size ? data[at++] : 0; }
    int Word() { return Byte() | Byte() << 8; }
};

constexpr int kController = 1, kPlayers = 3, kMaxFuel = 10000;
// At -1 no player is acting, so a route, loadout or fuel change made while the screen opens,
// closes or handles a quit record traps as well.
int g_sender = -1;  // of the message being handled

// A trap ends the process, which the fuzzer reports as a crash and saves with its input.
void Check(bool ok) {
    if (!ok) __builtin_trap();
}
// Besides 0 to 7, a formation of 255 is accepted. The index is checked against the current route,
// so it must be below 5 with the route built here.
int Modify(int index, int formation, int type, int speed, int x, int y, int altitude) {
    Check(g_sender == kController);
    Check(index >= 0 && index < UIMissionPlanningData::Instance()->NumMainFlightWaypoints());
    Check((formation >= 0 && formation < 8) || formation == 255);
    Check(type >= 0 && type < Waypoint::kTypes && speed >= 0 && speed <= 65535);
    Check(x >= 0 && x <= 0xFFFFFF && y >= 0 && y <= 0xFFFFFF && altitude >= 0 && altitude <= 100000);
    return 1;
}
void SetLoadout(int aircraft, const int* weapons, const int* counts) {
    Check(g_sender == kController && aircraft >= 0 && aircraft < kPlayers);
    // Goes through 11 slots: a weapon is -1 or 0 to 23, and a count only has to be non-negative.
    for (int i = 0; i < 11; ++i) Check((weapons[i] == -1 || (weapons[i] >= 0 && weapons[i] < 24)) && counts[i] >= 0);
}
// Accepts half to full fuel, 5000 to 10000, so 7000 passes and 4999 traps. The upper bound is the
// same constant that the entry point stores as the briefing's maximum.
int SetFuel(int aircraft, int fuel) {
    Check(g_sender == kController && aircraft >= 0 && aircraft < kPlayers && fuel >= kMaxFuel / 2 && fuel <= kMaxFuel);
    return 1;
}
int Insert(int, int, int, int, int, int, int) { return 0; }
int Delete(int) { return 0; }
bool Default() { return true; }
int Generation() { return 6; }
bool Connected() { return true; }
int Send(const _UM_MESSAGE*) { return 1; }
bool SendLobby(NetConnection*, const uint8_t*, int) { return true; }
// The player id this machine takes on. It is changed for each input before the screen opens, and
// LocalId reads it at call time, so the link installed once by Setup stays correct.
int g_local = kController;
int LocalId(NetConnection*) { return g_local; }
int HostId(NetConnection*) { return kController; }

HWND Setup() {
    static HWND window = planscene::OpenHost("page14coopfuzz", [] {
        G_fpCampaignSystem.ModifyWaypoint = Modify;
        G_fpCampaignSystem.InsertWaypoint = Insert;
        G_fpCampaignSystem.DeleteWaypoint = Delete;
        G_fpCampaignSystem.SetWaypointsToDefault = Default;
        G_fpCampaignSystem.SetLoadout = SetLoadout;
        G_fpCampaignSystem.SetFuel = SetFuel;
        G_fpCampaignSystem.GenerationType = Generation;
        G_fpNetConnection.Connected = Connected;
        G_fpNetConnection.SendMessage = Send;
        lobby::Link link;
        link.send = SendLobby;
        link.localId = LocalId;
        link.hostId = HostId;
        lobby::SetLink(link);
    });
    return window;
}

void Drain() {
    MSG message;
    // Bounded so that messages which keep posting others cannot hold up an input forever.
    for (int i = 0; i < 1000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        DispatchMessageA(&message);
        if (message.message == WM_PAINT) ValidateRect(message.hwnd, nullptr);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HWND window = Setup();
    Bytes in{data, size};
    // The game and chat objects live for the whole process and are reset for each input. Only the
    // address of stand is used, as a non-null connection handle, and the link stubs above ignore
    // it.
    static NetGame game;
    static NetChat chat;
    static int stand;
    game.Reset();
    chat.Reset();
    game.SetNetConnection(reinterpret_cast<NetConnection*>(&stand));
    chat.SetNetConnection(reinterpret_cast<NetConnection*>(&stand));
    // Gives 1 to 3: a byte of 4 makes this machine player 2.
    g_local = 1 + in.Byte() % kPlayers;
    for (int pid = 1; pid <= kPlayers; ++pid) {
        // Ids count from 1 and slots from 0, so player 3 sits in slot 2.
        NetPlayer* player = game.JoinPlayer(pid - 1);
        player->SetPid(pid);
        player->SetPosition(pid - 1);
        player->SetNickName(pid == 1 ? "Viper" : pid == 2 ? "Hawk" : "Ghost");
        // Player 1 is both controller and creator, in agreement with HostId and with the checks in
        // the stubs.
        player->SetController(pid == kController);
        player->SetCreator(pid == kController);
        if (pid == g_local) game.SetMe(pid - 1);
    }

    UIMissionPlanningData* planning = UIMissionPlanningData::Instance();
    planning->ResetMission();
    UIBriefingData::Instance()->ResetMission();
    UICommonData::Instance()->ResetMission();
    UIBriefingData::Instance()->SetMaximumFuel(kMaxFuel);
    auto* summary = new UIMissionSummary();
    summary->SetAircraftNumbers(2, 2);
    UIBriefingData::Instance()->AddMissionSummary(summary);
    for (int i = 0; i < 5; ++i) {
        Waypoint w;
        // Points lie 20000 apart in x, from 20000 to 100000, and each coordinate is multiplied by
        // 256 to get the raw value.
        w.position = WOPosition::FromRaw((20000 + 20000 * i) * 256, 50000 * 256, 3000 * 256);
        w.type = uint8_t(i == 0 ? 0 : 1);
        w.formation = 0;
        w.speed = 200;
        planning->AddMainFlightWaypoint(w);
    }

    UIMaster::Instance()->SetUIGetScreen(UIGetScreen_);
    UIMaster::Instance()->SetUIWndProcScreen(UIWndProcScreen_);
    UICreateControls(window, UIGetScreen_(), nullptr, 0);
    Drain();
    SendMessageA(window, WM_TIMER, page14::kFirstDrawTimer, 0);
    Drain();
    // Each entry: the sender (0 a quit record), a size, the bytes; kind,
    // sender and destination are filled in as the program's manager does.
    for (int n = 0; n < 32 && in.at < size; ++n) {
        // Gives 0 to 4: 0 is a quit record, 1 to 3 are the joined players, and 4 is a sender who
        // is not in the game.
        const int sender = in.Byte() % (kPlayers + 2);
        // At most 399, so the message always fits the 400-byte buffer. Bytes beyond the length
        // stay zero.
        const size_t length = size_t(in.Word()) % 400;
        uint8_t message[400] = {};
        for (size_t i = 0; i < length; ++i) message[i] = uint8_t(in.Byte());
        if (sender == 0) {
            SendMessageA(window, page14::kMsgPlayerQuit, 0, reinterpret_cast<LPARAM>(message));
            Drain();
            continue;
        }
        g_sender = sender;
        // Overwrites the sender field with the id in g_sender, so the input cannot claim to be
        // another player. The write stays inside the buffer even when the length is under 8.
        std::memcpy(message + 4, &sender, sizeof sender);
        // The window message carries only a pointer, so it is used for the one fixed size. Any
        // other length goes straight to ReceiveUserMessage, which is told the size.
        if (length == page14::kUserMessageSize)
            SendMessageA(window, page14::kMsgUserMessage, 0, reinterpret_cast<LPARAM>(message));
        else
            page14::ReceiveUserMessage(message, length);
        Drain();  // replayed clicks run here, still as that sender's
        // Cleared only after the drain; clearing it earlier would make the controller's own
        // replayed changes trap.
        g_sender = -1;
    }
    UIDestroyControls(window, nullptr);
    UIMaster::Instance()->SetUIWndProcScreen(nullptr);
    Drain();
    return 0;
}
