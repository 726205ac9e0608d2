// Screen 4's side of the network: the user messages other machines send
// (each checked for its sender and values first), the join handshake, the
// players who come and go, a lost session, and the lobby's chat.
#include <strings.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "outside/corekit/corekit.h"
#include "outside/hostlink/hostlink.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/settings/settings.h"
#include "platform/clock.h"
#include "platform/user.h"
#include "screens/page04/page04.h"
#include "ui/panelsvc/dialog.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace page04 {

namespace {

// Together these bound the wait in Accepted: 100 rounds of 100 ms sleep, so ten seconds plus the
// time spent in ProcessIncoming.
constexpr int kJoinWaits = 100, kJoinWaitMs = 100;

// Copies the bytes instead of casting the pointer, since a field inside a byte message need not be
// aligned for an int32_t. The caller must know that four bytes lie at the offset.
int32_t IntAt(const uint8_t* at, int offset) {
    int32_t value;
    std::memcpy(&value, at + offset, sizeof value);
    return value;
}

// Returns false so that a check can log and refuse in a single return statement, as FromController
// does.
bool Ignore(int id, int sender, const char* why) {
    debug("WARNING: page04: user message %d from player %d ignored: %s\n", id, sender, why);
    return false;
}

// The sender is the player who controls the game (whose control record
// this machine has taken from the session's host).
bool FromController(int id, int sender) {
    const NetGame* game = Game();
    // Without a game this is -1, and the test for a negative value keeps a sender of -1 from
    // matching it.
    const int controller = game ? game->ControllerPid() : -1;
    if (controller < 0 || sender != controller) return Ignore(id, sender, "not from the controlling player");
    return true;
}

// A refused or mismatched join: back to the set-up dialog, out of the session.
void LeaveSession(HWND window) {
    ScreenState& s = State();
    // With the flag down, a later acceptance or refusal is dropped as "no join is waiting".
    s.inSession = false;
    if (G_fpNetConnection.CloseSession) G_fpNetConnection.CloseSession();
    ClickButton(kRefresh);
    Enable(kCreate, true);
    Box(window, 8208);
}

// Handles the host's answer to a join, and only while the set-up dialog is open with a session. It
// waits for this machine's own player to appear, checks the sender, and then either swaps the
// dialog for the lobby or leaves the session.
void Accepted(HWND window, int id, int sender, int check) {
    ScreenState& s = State();
    if (s.dialog != kSetup || !s.inSession) {
        Ignore(id, sender, "no join is waiting");
        return;
    }
    // PlayerJoined sends its own version number even to a player it could not register, so an
    // "accepted" message with a different number means the join failed.
    const bool sameVersion = check == VersionSettings::MPCheck();
    // The host sends this machine its records before its answer.
    for (int i = 0; sameVersion && !Me() && i < kJoinWaits; ++i) {
        if (G_fpNetConnection.ProcessIncoming) G_fpNetConnection.ProcessIncoming(kJoinWaitMs);
        Sleep(kJoinWaitMs);
    }
    // An answer from anyone else returns with the session state untouched, so the controlling
    // player's own answer can still be handled.
    if (!FromController(id, sender)) return;
    // Me() is tested again because the wait may have run out; the join then ends in LeaveSession
    // although the versions match.
    if (Me() && sameVersion) {
        debug("STATUS: page04: join accepted by player %d\n", sender);
        CloseSetupForLobby(window);
        OpenLobby(window);
        PostClick(window, kAskUpdates);
    } else {
        debug("STATUS: page04: join refused by player %d (version %d, ours %d)\n", sender, check,
              VersionSettings::MPCheck());
        LeaveSession(window);
    }
}

// The chat notice's own bytes are not used: the text is read from NetChat's message 0. In that
// record the name takes 32 bytes from byte 8 and the text the rest from byte 40; Field stops at
// the record's end even when no zero byte closes the text.
void ShowNewestChat() {
    const NetChat* chat = NetChat::Instance();
    uint8_t record[NetChat::kRecordSize];
    if (!chat || !chat->Message(record, 0)) return;
    ShowChatLine(Field(record + 8, 32), Field(record + 40, NetChat::kRecordSize - 40));
}

}  // namespace

// The message is read as 32-bit words: the id at byte 0, the sender at 4 and two values at 12 and
// 16, so at least 20 bytes must be there. The update messages only refresh what is shown, while
// the join answers, the seed and the replayed launch act only for the controlling player.
void Received(HWND window, const uint8_t* message) {
    if (!message) return;
    const int id = IntAt(message, 0), sender = IntAt(message, 4);
    const int value1 = IntAt(message, 12), value2 = IntAt(message, 16);
    switch (id) {
        case UM_ID_CONTROLUPDATE: RefreshOptionEnabling(); break;
        case UM_ID_PLAYERUPDATE:
            // The changed player's pid is taken from the player record that the message carries
            // from kRecordOffset on.
            if (Game()) RefreshRow(Game()->Find(IntAt(message, lobby::kRecordOffset + offsetof(_UI_NETPLAYER, pid))));
            break;
        case UM_ID_GAMEUPDATE: RefreshOptionDisplay(window); break;
        case UM_ID_CHAT:
            if (State().dialog == kLobby) ShowNewestChat();
            break;
        case UM_ID_JOINACCEPTED: Accepted(window, id, sender, value2); break;
        case UM_ID_JOINREFUSED:
            // The same condition as in Accepted: a refusal that comes once the lobby is open must
            // not throw the player out of it.
            if (State().dialog != kSetup || !State().inSession) {
                Ignore(id, sender, "no join is waiting");
            } else if (FromController(id, sender)) {
                LeaveSession(window);
            }
            break;
        case UM_ID_RANDOMSEED:
            // Me() is asked first, so before this machine has a player the seed is dropped without
            // a log line.
            if (Me() && FromController(id, sender)) {
                if (G_fpCampaignSystem.SetRandomSeed) G_fpCampaignSystem.SetRandomSeed(value2);
                debug("STATUS: page04: seed %d from player %d\n", value2, sender);
            }
            break;
        case UM_ID_REPLAYCONTROL:
            if (!Me() || !FromController(id, sender)) break;
            // value1 becomes the control id of the posted click, so this test limits what another
            // machine can press here to the launch button.
            if (value1 != kLaunch || value2 != static_cast<int>(UM_NOTIFY_CLICKED)) {
                Ignore(id, sender, "only the launch is replayed here");
                break;
            }
            // Posted, so the launch runs from the message queue after this handler has returned.
            PostMessageA(window, UM_NOTIFY, static_cast<WPARAM>(value1), static_cast<LPARAM>(value2));
            break;
        default: break;
    }
}

// Runs on the controlling machine only. The joiner's record holds the pid at byte 0, the nickname
// at 4 and the full name at 36. The order of sending matters: control record first, then game and
// players, and the answer last.
void PlayerJoined(HWND window, const uint8_t* record) {
    NetGame* game = Game();
    const NetPlayer* me = Me();
    if (!record || !me || !me->Controller()) return;
    const int pid = IntAt(record, 0);
    const std::string nick = Field(record + 4, kNickField), full = Field(record + 36, kFullField);
    // The joiner learns who controls the game before the answer.
    game->SendControlUpdate(pid);
    NetPlayer* player = game->Find(pid);
    if (!player) {
        // Not registered: another version. The answer carries ours.
        debug("STATUS: page04: player %d of another version answered\n", pid);
        UISendUserMessage(window, UM_ID_JOINACCEPTED, pid, 0, VersionSettings::MPCheck());
        return;
    }
    // With automatic joining the player found above is used as it is. Otherwise the user is asked
    // in a yes/no box (4), where 6 is Yes, and PlayerJoinedSession supplies the player.
    if (!game->JoinAutomatically()) {
        if (UIMessageBox(window, kCaption, 8212, 4) != 6) {
            // The refusal goes out while the player is still in the session.
            UISendUserMessage(window, UM_ID_JOINREFUSED, pid, 0, 0);
            game->PlayerQuitSession(pid);
            return;
        }
        player = game->PlayerJoinedSession(pid, full.c_str(), nick.c_str(), true);
        if (!player) return;
    }
    // These records go ahead of JOINACCEPTED because the joiner opens its lobby while handling
    // that answer, and needs its own player by then.
    game->SendGameUpdate(pid);
    for (int slot = 0; slot < NetGame::kSlots; ++slot)
        if (const NetPlayer* p = game->GetNetPlayer(slot)) p->SendPlayerUpdate(pid);
    player->SetInitialized(true);
    UISendUserMessage(window, UM_ID_JOINACCEPTED, pid, 0, VersionSettings::MPCheck());
    debug("STATUS: page04: player %d \"%s\" accepted\n", pid, nick.c_str());
    ChatToAll(Formatted(4126, nick));
    RefreshRow(player);
    Enable(kLaunch, game->VerifyLaunch());
}

// The record is matched to its row by the nickname on display, without regard to case, and only
// the first matching row is emptied.
void PlayerQuit(HWND, const uint8_t* record) {
    NetGame* game = Game();
    const NetPlayer* me = Me();
    if (!record || !me) return;
    const std::string nick = Field(record + 4, kNickField);
    // Only the controlling machine announces the departure, so the lobby reads it once and not
    // once from each player.
    if (me->Controller()) ChatToAll(Formatted(4124, nick));
    for (int r = 0; r < kRows; ++r) {
        if (strcasecmp(Text(kRowName(r)).c_str(), nick.c_str()) != 0) continue;
        Enable(kRowButton(r), false);
        Repaint(kRowButton(r));
        Repaint(kRowStatus(r));
        Repaint(kRowName(r));
        SetText(kRowStatus(r), "");
        SetText(kRowName(r), "");
        break;
    }
    if (me->Controller()) Enable(kLaunch, game->VerifyLaunch());
}

// Leaves by a simulated click on kLeaveTop, so a lost session takes the same path as that control.
// Without a local player there is nothing to leave.
void ConnectionLost(HWND) {
    const NetPlayer* me = Me();
    if (!me) return;
    if (me->Controller()) ChatToAll(String(4125));
    ClickButton(kLeaveTop);
}

void SendChat(HWND) {
    const NetPlayer* me = Me();
    NetChat* chat = NetChat::Instance();
    if (!me || !chat) return;
    const std::string text = Text(kChatEntry, 255);
    // An empty entry sends nothing, but the box is still cleared and given the focus.
    if (!text.empty()) {
        chat->SendChatMessage(kUMAllPlayers, me->NickName(), text.c_str());
        ShowChatLine(me->NickName(), text);
    }
    SetText(kChatEntry, "");
    if (HWND entry = Control(kChatEntry)) SetFocus(entry);
}

// Sends under this player's nickname like typed chat, but leaves the entry box alone, so a
// half-typed line survives an announcement.
void ChatToAll(const std::string& text) {
    const NetPlayer* me = Me();
    NetChat* chat = NetChat::Instance();
    if (!me || !chat) return;
    chat->SendChatMessage(kUMAllPlayers, me->NickName(), text.c_str());
    ShowChatLine(me->NickName(), text);
}

// Each piece from ChatPieces becomes one row. Sixty characters without a blank from "Ace" give
// "Ace : " with the first 40 and "... : " with the other 20.
void ShowChatLine(const std::string& name, const std::string& text) {
    const std::vector<std::string> pieces = ChatPieces(text);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string row = (i == 0 ? name : std::string("...")) + " : " + pieces[i];
        debug("STATUS: page04: chat: %s\n", row.c_str());
        Ask(kChatList, UM_ADDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(row.c_str()));
        const LRESULT rows = Ask(kChatList, UM_GETCOUNT);
        if (rows > 0) Ask(kChatList, UM_SETVALUE, static_cast<WPARAM>(rows - 1));
    }
    // Played once for the whole message, however many rows it took.
    if (UIMaster* master = UIMaster::Instance()) master->PlaySoundByID(kChatSound);
}

}  // namespace page04
