/*
 * Joins the lobby objects, the connection and the front end's window. Construction makes the game
 * and chat objects and installs the send and id functions through which the lobby side reaches a
 * connection; SetNetConnection must follow before anything local has an id. An incoming message is
 * checked for length and destination, copied, stamped with its sender, acted on by type and then
 * shown to the window. The notices are synchronous, so the pointers they carry need only outlive
 * the call.
 */
#include "net/uinetman.h"

#include <cstring>
#include <new>

#include "net/msg.h"
#include "net/netconn.h"
#include "outside/corekit/corekit.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/settings/settings.h"
#include "platform/user.h"

UINetManager* g_UINetManager = nullptr;

namespace {

// The length is fixed here, not passed, so message must point to a whole lobby message.
bool SendLobby(NetConnection* connection, const uint8_t* message, int destination) {
    NetMessage sent(NetMessage::kUserInterface, WOID::Null(), 0, message, lobby::kMessageSize, true);
    return connection->Send(sent, destination, 0);
}

int LocalId(NetConnection* connection) { return connection->LocalId(); }
int HostId(NetConnection* connection) { return connection->HostId(); }

// Copies the bytes because a position in a byte buffer need not be aligned for an int32_t.
int32_t Int(const uint8_t* at) {
    int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Gives the handlers an aligned record of their own. Nothing here checks that Record fits between
// kRecordOffset and the message's end.
template <class Record>
Record RecordOf(const uint8_t* message) {
    Record record;
    std::memcpy(&record, message + lobby::kRecordOffset, sizeof record);
    return record;
}

}  // namespace

UINetManager::UINetManager() {
    game_ = new (std::nothrow) NetGame;
    // The nothrow form returns null on failure, which lets this check end the process with a log
    // line; a plain new would throw first.
    QX_MemAssert(game_ != nullptr, 0, game_);
    chat_ = new (std::nothrow) NetChat;
    QX_MemAssert(chat_ != nullptr, 0, chat_);
    lobby::Link link;
    link.send = SendLobby;
    link.localId = LocalId;
    link.hostId = HostId;
    link.versionCheck = VersionSettings::MPCheck;
    lobby::SetLink(link);
}

// Frees the two objects the constructor made; the connection is not deleted here.
UINetManager::~UINetManager() {
    delete game_;
    delete chat_;
}

void UINetManager::SetNetConnection(NetConnection* connection) {
    // A null does not unbind: the manager, game and chat keep the connection they had.
    if (!connection) return;
    connection_ = connection;
    game_->SetNetConnection(connection);
    chat_->SetNetConnection(connection);
}

void UINetManager::Notify(UINT message, const void* lParam) {
    // SendMessageA returns after the window has handled the message, so lParam may point to a
    // caller's local buffer.
    if (window_ && IsWindow(window_)) SendMessageA(window_, message, 0, reinterpret_cast<LPARAM>(lParam));
}

void UINetManager::PlayerQuit(QxMPlayer_Struct* player) {
    if (!player) return;
    game_->PlayerQuitSession(player->id);
    Notify(kMsgPlayerQuit, player);
}

void UINetManager::ConnectionLost() { Notify(kMsgLost, nullptr); }

void UINetManager::ReceiveMessage(const NetMessage& message, int senderId) {
    if (message.Empty() || !message.Payload()) return;
    // The copy below reads exactly kMessageSize bytes, so a shorter payload must not get past this
    // test.
    if (message.Length() != lobby::kMessageSize) {
        debug("--NETWORK ERROR-- lobby message of %d bytes from player %d dropped\n", message.Length(), senderId);
        return;
    }
    // The texts are read from a terminated copy; the sender is the transport's.
    // Only a chat line has a name ending at byte 47: in other messages that
    // byte is data (a loadout's seventh weapon entry).
    uint8_t copy[lobby::kMessageSize];
    std::memcpy(copy, message.Payload(), sizeof copy);
    if (Int(copy) == lobby::kChat) copy[lobby::kTextOffset - 1] = 0;
    copy[lobby::kMessageSize - 1] = 0;
    const int32_t destination = Int(copy + 8);
    // Without a connection the local id is -1, which still lets messages to everyone through.
    const int local = connection_ ? connection_->LocalId() : -1;
    if (destination != local && destination != lobby::kEveryone) {
        debug("--NETWORK ERROR-- lobby message from player %d to player %d dropped: not addressed here\n", senderId,
              destination);
        return;
    }
    std::memcpy(copy + 4, &senderId, sizeof senderId);
    // Before there is a local player, controller is false: requests for control or game data and
    // joins go unanswered, while kAskPlayer is still served.
    const NetPlayer* me = game_->Me();
    const bool controller = me && me->Controller();
    switch (Int(copy)) {
        case lobby::kAskControl:
            if (controller) game_->SendControlUpdate(senderId);
            break;
        case lobby::kAskPlayer: game_->SendPlayerUpdate(senderId); break;
        case lobby::kAskGame:
            if (controller) game_->SendGameUpdate(senderId);
            break;
        case lobby::kControl: {
            const auto record = RecordOf<_UI_NETCONTROL>(copy);
            game_->ReceiveControlUpdate(&record, senderId);
            break;
        }
        case lobby::kPlayer: {
            const auto record = RecordOf<_UI_NETPLAYER>(copy);
            game_->ReceivePlayerUpdate(&record, senderId);
            break;
        }
        case lobby::kGame: {
            const auto record = RecordOf<_UI_NETGAME>(copy);
            game_->ReceiveGameUpdate(&record, senderId);
            break;
        }
        case lobby::kChat: {
            const char* name = reinterpret_cast<const char*>(copy + lobby::kNameOffset);
            const int32_t canned = Int(copy + lobby::kRecordOffset);
            // A positive number selects a canned line, so 3 goes on as the number 3; zero or less
            // means the text field holds the line.
            if (canned <= 0) chat_->ReceiveChatMessage(name, reinterpret_cast<const char*>(copy + lobby::kTextOffset));
            else chat_->ReceiveChatMessage(name, canned);
            break;
        }
        case lobby::kJoin:
            if (controller) Join(copy, senderId);
            break;
        default: break;
    }
    // Sent after the switch, so the lobby objects have acted before the window looks; types
    // without a case reach it too.
    Notify(kMsgLobby, copy);
}

// The joiner is looked up by the transport's id in the connection's player list; a sender not in
// the list is ignored.
void UINetManager::Join(const uint8_t* message, int sender) {
    if (!connection_) return;
    int count = 0;
    const QxMPlayer_Struct* players = connection_->GetCurrentPlayers(&count);
    for (int i = 0; i < count; ++i) {
        const QxMPlayer_Struct& entry = players[i];
        if (entry.id != sender) continue;
        // A joiner of another version is not registered; the screen still
        // hears of it, so that its answer tells the joiner.
        const bool matches = Int(message + lobby::kNameOffset) == VersionSettings::MPCheck();
        game_->PlayerJoinedSession(entry.id, entry.pilotName, entry.callSign, matches);
        Notify(kMsgPlayerNew, &entry);
        return;
    }
}
