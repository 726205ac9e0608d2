// Co-operative planning on the planning map. One player, the controller,
// edits the route; his edits and his route and leave clicks go to every
// other machine, which applies them to its own campaign and screen. Each
// player marks himself ready on his own seat. What arrives is checked
// before it is used: a bad message is a WARNING and changes nothing.
#include "screens/page14/coop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "outside/corekit/corekit.h"
#include "outside/hostlink/hostlink.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/settings/settings.h"
#include "screens/page14/page14.h"
#include "screens/page14/text.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/dialog.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelsvc/services.h"
#include "ui/panelwnd/panelwnd.h"
#include "uidata/uidata.h"

namespace page14 {

namespace {

constexpr int kScreen = 14, kMenuScreen = 1;
constexpr uint32_t kNotReady = 255, kReady = 0xFF00;
// User message kinds this screen acts on.
constexpr int kPlayerUpdate = 4, kChat = 6, kModifyWaypoint = 10, kModifyLoadout = 11, kReplay = 14;
constexpr int kReplayed[] = {kIdBack, kIdRestore, kIdLoadout, kIdInsert, kIdDelete, kIdPrevious, kIdNext};
// Waypoint types the campaign knows, and the formation byte that keeps the
// formation as it is.
constexpr int kWaypointTypes = 14, kFormationCount = 8, kKeepFormation = 255;
constexpr int kMaxWaypointSpeed = 65535;
constexpr int kWorldLimit = 0xFFFFFF;  // the campaign keeps the low 24 bits of a position
constexpr int kTransportNameOffset = 4, kTransportNameSize = 32;

// This machine's player as the lobby knows it (kept when the connection has
// just gone), and the same only while in a network game.
NetPlayer* Player() {
    NetGame* game = NetGame::Instance();
    return game ? game->Me() : nullptr;
}
NetPlayer* LocalPlayer() { return InNetworkGame() ? Player() : nullptr; }

bool Refuse(int kind, int sender, const char* why) {
    debug("WARNING: page14: user message %d from player %d ignored: %s\n", kind, sender, why);
    return false;
}

// "name : text" in the message line.
void ShowChatLine(const char* name, const char* text) {
    char line[512];
    std::snprintf(line, sizeof line, "%s : %s", name ? name : "", text ? text : "");
    if (S().window) UIMessageText(S().window, line);
}

// The controller tells everyone, and sees it himself, in the chat line.
void ControllerSays(const char* text) {
    NetPlayer* me = Player();
    if (!me || !me->Controller()) return;
    if (NetChat* chat = NetChat::Instance()) chat->SendChatMessage(kUMAllPlayers, me->NickName(), text);
    ShowChatLine(me->NickName(), text);
}

bool FromController(int sender) {
    NetGame* game = NetGame::Instance();
    return game && sender >= 0 && game->ControllerPid() == sender;
}

void ShowSeats() {
    if (S().window) UICooperativeMissionScreen(S().window, kScreen);
}

void ApplyWaypoint(const _UM_MESSAGE& m) {
    const int index = m.value1, type = m.value2, formation = m.values[0] & 0xFF, speed = m.values[1];
    const int x = m.values[2], y = m.values[3], altitude = m.values[4];
    if (index < 0 || index >= NumShownWaypoints()) return (void)Refuse(m.id, m.sender, "no such waypoint");
    if (type < 0 || type >= kWaypointTypes) return (void)Refuse(m.id, m.sender, "waypoint type");
    if (formation >= kFormationCount && formation != kKeepFormation)
        return (void)Refuse(m.id, m.sender, "formation");
    if (speed < 0 || speed > kMaxWaypointSpeed) return (void)Refuse(m.id, m.sender, "speed");
    if (x < 0 || x > kWorldLimit || y < 0 || y > kWorldLimit) return (void)Refuse(m.id, m.sender, "position");
    if (altitude < 0 || altitude > kMaxReceivedAltitude) return (void)Refuse(m.id, m.sender, "altitude");
    if (G_fpCampaignSystem.ModifyWaypoint) G_fpCampaignSystem.ModifyWaypoint(index, formation, type, speed, x, y, altitude);
    Panelwnd* map = MapWindow();
    if (map && IsWindowEnabled(map->hWnd())) {
        ShowWaypointPanel();
        DrawPlanningMap();
    }
}

void ApplyLoadout(const _UM_MESSAGE& m) {
    UICommonData* common = UICommonData::Instance();
    UIBriefingData* briefing = UIBriefingData::Instance();
    const UIMissionSummary* summary =
        common && briefing ? briefing->MissionSummary(common->PlayerMissionIndex()) : nullptr;
    const int aircraft = m.value1, fuel = m.value2;
    // As the summary counts them: a flight grows to its players.
    int count = summary ? summary->NumAircraftAllocated() : 0;
    if (NetGame* game = NetGame::Instance()) count = std::max(count, game->CurrentNumberOfPlayers());
    if (!summary || aircraft < 0 || aircraft >= count)
        return (void)Refuse(m.id, m.sender, "no such aircraft in the mission");
    for (int i = 0; i < kUMHardpoints; ++i) {
        if (m.values[i] != -1 && (m.values[i] < 0 || m.values[i] >= kUIWeapons))
            return (void)Refuse(m.id, m.sender, "weapon");
        if (m.counts[i] < 0) return (void)Refuse(m.id, m.sender, "store count");
    }
    if (fuel < briefing->MinimumFuel() || fuel > briefing->MaximumFuel())
        return (void)Refuse(m.id, m.sender, "fuel outside the mission's range");
    if (G_fpCampaignSystem.SetLoadout) G_fpCampaignSystem.SetLoadout(aircraft, m.values, m.counts);
    if (G_fpCampaignSystem.SetFuel) G_fpCampaignSystem.SetFuel(aircraft, fuel);
}

void Replay(const _UM_MESSAGE& m) {
    if (!IsReplayedCommand(m.value1)) return (void)Refuse(m.id, m.sender, "not a replayed control");
    if (m.value2 != UM_NOTIFY_CLICKED) return (void)Refuse(m.id, m.sender, "not a click");
    // A framework dialog this player has open closes first.
    if (HWND focus = GetFocus()) SendMessageA(focus, WM_KEYUP, VK_ESCAPE, 0);
    if (S().window) PostMessageA(S().window, UM_NOTIFY, static_cast<WPARAM>(m.value1), m.value2);
}

}  // namespace

void AnnounceSeat() {
    NetPlayer* me = LocalPlayer();
    if (!me) return;
    me->SetScreen(kScreen);
    me->SetScreenColor(kNotReady);
    me->SendPlayerUpdate(kUMAllPlayers);
    ShowSeats();
}

void SeatClick(int id) {
    NetPlayer* me = LocalPlayer();
    const int seat = id - kUIIdSeat0;
    if (!me || seat < 0 || seat > 3) return;
    if (seat != 0 && me->Position() != seat) return;
    // Seat 0's button re-sends and redraws for everyone; only its holder
    // changes colour.
    if (me->Position() == seat) me->SetScreenColor(me->ScreenColor() == kNotReady ? kReady : kNotReady);
    me->SendPlayerUpdate(kUMAllPlayers);
    ShowSeats();
}

bool IsReplayedCommand(int id) {
    for (int replayed : kReplayed)
        if (replayed == id) return true;
    return false;
}

void SendReplay(int id) {
    if (IsReplayedCommand(id) && UIConnectedAsController())
        UISendUserMessage(S().window, kReplay, kUMAllPlayers, id, static_cast<int>(UM_NOTIFY_CLICKED));
}

void SendWaypointChange(int index, int formation, int type, int speed, int x, int y, int altitude) {
    if (UIConnectedAsController())
        UISendModifyWaypoint(S().window, kModifyWaypoint, kUMAllPlayers, index, type, formation, speed, x, y, altitude);
}

void ReceiveUserMessage(const uint8_t* message, size_t size) {
    if (!message) return (void)debug("WARNING: page14: empty user message ignored\n");
    if (size != kUserMessageSize) {
        debug("WARNING: page14: user message of %zu bytes ignored\n", size);
        return;
    }
    if (!LocalPlayer() || !S().window) return;
    _UM_MESSAGE m;
    static_assert(sizeof m == kUserMessageSize);
    std::memcpy(&m, message, sizeof m);
    switch (m.id) {
        case kPlayerUpdate: ShowSeats(); break;
        case kChat:
            if (NetChat* chat = NetChat::Instance(); chat && !chat->Received().empty())
                ShowChatLine(chat->Received().back().first.c_str(), chat->Received().back().second.c_str());
            break;
        case kModifyWaypoint:
            if (!FromController(m.sender)) return (void)Refuse(m.id, m.sender, "not from the controller");
            ApplyWaypoint(m);
            break;
        case kModifyLoadout:
            if (!FromController(m.sender)) return (void)Refuse(m.id, m.sender, "not from the controller");
            ApplyLoadout(m);
            break;
        case kReplay:
            if (!FromController(m.sender)) return (void)Refuse(m.id, m.sender, "not from the controller");
            Replay(m);
            break;
        default: break;
    }
}

void ConnectionLost() {
    HWND window = S().window;
    if (!window || !Player()) return;
    char text[256] = {};
    SystemSettings::WindowsLoadString(kConnectionLostText, text, 255);
    ControllerSays(text);
    debug("STATUS: page14: the session's connection is lost; back to the menu\n");
    UILoadScreen(window, kMenuScreen, false, 0);
    UIGraphicsFreeTheaterMap();
    if (G_fpCampaignSystem.EndSequence) G_fpCampaignSystem.EndSequence(true);
}

void PlayerQuit(const uint8_t* record) {
    if (!record) return (void)debug("WARNING: page14: a player quit without a record; ignored\n");
    if (!Player() || !S().window) return;
    char name[kTransportNameSize + 1] = {};
    std::memcpy(name, record + kTransportNameOffset, kTransportNameSize);
    char format[256] = {}, text[300] = {};
    SystemSettings::WindowsLoadString(kPlayerQuitText, format, 255);
    FormatText(text, sizeof text, format, {Arg(name)});
    ControllerSays(text);
    ShowSeats();
}

}  // namespace page14
