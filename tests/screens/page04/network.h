// The session screen's network in one process: the screen's machine (the
// screen module over the fake main program, player 1) and a scripted peer
// (player 2) with lobby objects of its own, joined by an in-memory
// NetConnectionSendMessage. Each side's receiver does what the program's
// network manager does with a lobby message before the screen sees it.
#pragma once

#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "outside/hostlink/hostlink.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/mplink5/mplink5.h"
#include "outside/settings/settings.h"
#include "platform/user.h"
#include "ui/panelwnd/uicontrol.h"

namespace sessiontest {

// The two ids serve both as player ids in the session and as addresses of packets, so a packet's
// from compares directly with the id of an entry in players.
constexpr int kScreenId = 1, kPeerId = 2;
constexpr int kSessionId = 55;

// Copied byte by byte because a message is a plain byte array with no promise of int alignment.
// The int fields used here are the id at 0, the sender at 4, the destination at 8 and two values
// at 12 and 16.
inline int32_t IntAt(const uint8_t* at, int offset) {
    int32_t v;
    std::memcpy(&v, at + offset, sizeof v);
    return v;
}
inline void PutInt(uint8_t* at, int offset, int32_t v) { std::memcpy(at + offset, &v, sizeof v); }

// The other machine: its game and chat, and what it heard.
struct Peer {
    NetGame game;
    NetChat chat;
    int check = 0;           // its version check value
    // It stays -1 until a message 8 arrives, so a test can tell no answer from an answer with any
    // check value it expects.
    int answered = -1;       // the check value of a message 8 it got
    int refused = 0;         // messages 9 it got
    std::vector<int> seeds;  // messages 13
    std::vector<std::pair<int, int>> replays;  // messages 14
    std::vector<int> heard;  // every message's id
};

// Sender and receiver travel beside the bytes, since Receive writes the sender field from here and
// ignores what the message itself says.
struct Packet {
    int to, from;
    std::array<uint8_t, lobby::kMessageSize> bytes;
};

// The transport between the two machines and the session they share.
class Network {
public:
    // One shared instance, because the lambdas in Install capture nothing and reach the state
    // through here. A test resets it by assigning Network{}; the object stays at its address, so
    // the connection handles stay the same too.
    static Network& Now() {
        static Network network;
        return network;
    }

    // Not owned, and null again after a reset. Receive uses the peer and the screen's game and
    // chat without a check, so all of them must be set before anything is delivered.
    Peer* peer = nullptr;
    NetGame* screenGame = nullptr;
    NetChat* screenChat = nullptr;
    HWND screenWindow = nullptr;  // the host window of the screen's machine
    // The transport's idea of the host, behind ConnectedAs, LockSession and the link's hostId. The
    // controller flag in each NetGame is separate, so a test that moves the host has to set both.
    int hostId = kScreenId;
    bool full = false;
    bool serviceOpens = true;
    std::vector<QxMPlayer_Struct> players;  // of the session
    QxMSession_Struct session{};
    bool sessionListed = false;
    std::deque<Packet> queue;
    std::vector<std::string> calls;

    // The handles are just two distinct addresses inside this object. Nothing here reads through
    // them; IdOf compares them, and any handle that is not the screen's counts as the peer's.
    NetConnection* ScreenConnection() { return reinterpret_cast<NetConnection*>(&screenTag_); }
    NetConnection* PeerConnection() { return reinterpret_cast<NetConnection*>(&peerTag_); }
    int IdOf(NetConnection* c) { return c == ScreenConnection() ? kScreenId : kPeerId; }

    static QxMPlayer_Struct Player(int id, const char* call, const char* pilot) {
        QxMPlayer_Struct p{};
        p.id = id;
        std::snprintf(p.callSign, sizeof p.callSign, "%s", call);
        std::snprintf(p.pilotName, sizeof p.pilotName, "%s", pilot);
        return p;
    }
    void ListSession(const char* name, int tenths) {
        session = {};
        std::snprintf(session.name, sizeof session.name, "%s", name);
        session.id = kSessionId;
        session.maxPlayers = 12;
        // The session list shows this value as tenths: 37 appears as "(3.7)".
        session.value[2] = tenths;
        sessionListed = true;
    }

    // With two machines the receiver is always the other one. A destination that is neither
    // everyone nor that machine, such as 2 sending to 2, returns false and queues nothing. The
    // message must hold kMessageSize bytes, as that many are copied.
    bool Send(int from, const uint8_t* message, int destination) {
        const int to = from == kScreenId ? kPeerId : kScreenId;
        if (destination != lobby::kEveryone && destination != to) return false;
        Packet p{to, from, {}};
        std::memcpy(p.bytes.data(), message, lobby::kMessageSize);
        queue.push_back(p);
        return true;
    }

    // Hands every waiting message to its machine.
    void Deliver() {
        // Receiving a packet can queue answers, so the loop runs until both sides are silent. Each
        // packet is copied and popped first, which keeps it valid while the queue grows and lets a
        // nested Deliver go on with the rest.
        while (!queue.empty()) {
            Packet p = queue.front();
            queue.pop_front();
            Receive(p);
        }
    }

    // The link of both machines' lobby objects and the screen's exports.
    void Install() {
        lobby::Link link;
        link.send = [](NetConnection* c, const uint8_t* m, int d) { return Now().Send(Now().IdOf(c), m, d); };
        link.localId = [](NetConnection* c) { return Now().IdOf(c); };
        link.hostId = [](NetConnection*) { return Now().hostId; };
        link.versionCheck = VersionSettings::MPCheck;
        lobby::SetLink(link);
        _FP_NETCONNECTION& n = G_fpNetConnection;
        // Clears the whole table first, so no entry from an earlier owner stays beside the
        // in-memory ones.
        n = {};
        n.NetworkExists = [] { return true; };
        n.GetServices = [](int* count) -> const QxMService_Struct* {
            static QxMService_Struct services[1] = {};
            std::snprintf(services[0].name, sizeof services[0].name, "In memory");
            services[0].index = 0;
            *count = 1;
            return services;
        };
        n.OpenService = [](int) { return Now().calls.push_back("OpenService"), Now().serviceOpens; };
        n.CloseService = [] { Now().calls.push_back("CloseService"); };
        // With no session listed the count is 0, but the pointer is still valid.
        n.GetSessions = [](int* count) -> const QxMSession_Struct* {
            *count = Now().sessionListed ? 1 : 0;
            return &Now().session;
        };
        n.GetSessionInfo = [](int) -> const QxMSession_Struct* { return &Now().session; };
        n.GetSessionPlayers = [](int, int* count) -> const QxMPlayer_Struct* {
            *count = static_cast<int>(Now().players.size());
            return Now().players.data();
        };
        n.GetCurrentPlayers = [](int* count) -> const QxMPlayer_Struct* {
            *count = static_cast<int>(Now().players.size());
            return Now().players.data();
        };
        n.SessionFull = [](int) { return Now().full; };
        // Creating makes the screen's machine the host and the one player, dropping whoever was
        // listed before. The call is logged with the player limit and callsign, which the tests
        // compare as a whole string.
        n.CreateNewSession = [](const char* name, int most, int, const char*, int, int, int, const char* pilot,
                                const char* call) {
            Network& w = Now();
            w.calls.push_back(std::string("CreateNewSession ") + name + " " + std::to_string(most) + " " + call);
            w.hostId = kScreenId;
            w.ListSession(name, 0);
            w.players = {Player(kScreenId, call, pilot)};
            return 1;
        };
        n.LockSession = [] { return Now().calls.push_back("LockSession"), Now().hostId == kScreenId; };
        // This is the join at the transport alone. The host's lobby learns of the joiner through a
        // separate join message, which a test can lose on purpose.
        n.JoinSession = [](int id, const char* pilot, const char* call) {
            Network& w = Now();
            w.calls.push_back("JoinSession " + std::to_string(id) + " " + call);
            w.players.push_back(Player(kScreenId, call, pilot));
            return 1;
        };
        n.CloseSession = [] {
            Network& w = Now();
            w.calls.push_back("CloseSession");
            for (size_t i = 0; i < w.players.size(); ++i)
                if (w.players[i].id == kScreenId) w.players.erase(w.players.begin() + static_cast<long>(i));
            return 1;
        };
        n.ConnectedAs = [] { return Now().hostId == kScreenId ? 2 : 1; };
        n.Connected = [] { return true; };
        n.SessionInfo = [] { return static_cast<const QxMSession_Struct*>(&Now().session); };
        // Null until the screen's machine has created or joined a session, and again after
        // CloseSession.
        n.PlayerInfo = []() -> const QxMPlayer_Struct* {
            for (const QxMPlayer_Struct& p : Now().players)
                if (p.id == kScreenId) return &p;
            return nullptr;
        };
        n.ProcessIncoming = [](int) { return Now().Deliver(), 0; };
        n.ProcessOutgoing = [] { return true; };
        n.SendMessage = [](const _UM_MESSAGE* message) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(message);
            Now().Send(kScreenId, bytes, IntAt(bytes, 8));
            return 0;
        };
        n.LastError = [] { return "no session"; };
    }

private:
    // What the program's network manager does before its window sees it.
    static void Act(NetGame& game, NetChat& chat, uint8_t* copy, int sender) {
        const NetPlayer* me = game.Me();
        const bool controller = me && me->Controller();
        switch (IntAt(copy, 0)) {
            case lobby::kAskControl:
                if (controller) game.SendControlUpdate(sender);
                break;
            case lobby::kAskPlayer: game.SendPlayerUpdate(sender); break;
            case lobby::kAskGame:
                if (controller) game.SendGameUpdate(sender);
                break;
            case lobby::kControl: {
                _UI_NETCONTROL r;
                std::memcpy(&r, copy + lobby::kRecordOffset, sizeof r);
                game.ReceiveControlUpdate(&r, sender);
                break;
            }
            case lobby::kPlayer: {
                _UI_NETPLAYER r;
                std::memcpy(&r, copy + lobby::kRecordOffset, sizeof r);
                game.ReceivePlayerUpdate(&r, sender);
                break;
            }
            case lobby::kGame: {
                _UI_NETGAME r;
                std::memcpy(&r, copy + lobby::kRecordOffset, sizeof r);
                game.ReceiveGameUpdate(&r, sender);
                break;
            }
            case lobby::kChat:
                chat.ReceiveChatMessage(reinterpret_cast<const char*>(copy + lobby::kNameOffset),
                                        reinterpret_cast<const char*>(copy + lobby::kTextOffset));
                break;
        }
    }

    void Receive(Packet& p) {
        uint8_t* copy = p.bytes.data();
        // Zeroes the last byte before the text field and the last byte of the message, so the name
        // and the text each end inside their field when read as C strings.
        copy[lobby::kTextOffset - 1] = 0;
        copy[lobby::kMessageSize - 1] = 0;
        // The sender comes from the transport, so a message that names another player still
        // arrives under its real sender. A test that needs a foreign sender therefore posts to the
        // window directly.
        PutInt(copy, 4, p.from);
        const int id = IntAt(copy, 0);
        if (p.to == kPeerId) {
            Peer& peer = *this->peer;
            peer.heard.push_back(id);
            Act(peer.game, peer.chat, copy, p.from);
            const NetPlayer* me = peer.game.Me();
            if (id == lobby::kJoin && me && me->Controller()) PeerAnswersJoin(IntAt(copy, 16));
            if (id == UM_ID_JOINACCEPTED) peer.answered = IntAt(copy, 16);
            if (id == UM_ID_JOINREFUSED) ++peer.refused;
            if (id == UM_ID_RANDOMSEED) peer.seeds.push_back(IntAt(copy, 16));
            if (id == UM_ID_REPLAYCONTROL) peer.replays.push_back({IntAt(copy, 12), IntAt(copy, 16)});
            return;
        }
        // The game and chat are updated before the window gets the message, so the screen's
        // handler already finds the new state.
        Act(*screenGame, *screenChat, copy, p.from);
        const NetPlayer* me = screenGame->Me();
        if (id == lobby::kJoin && me && me->Controller()) {
            // The joiner must already be in players, as its names come from there; otherwise it is
            // neither registered nor announced to the window. The entry passed with 0x2007 points
            // into that list, and SendMessageA returns before the loop moves on.
            for (const QxMPlayer_Struct& entry : players)
                if (entry.id == p.from) {
                    screenGame->PlayerJoinedSession(entry.id, entry.pilotName, entry.callSign,
                                                    IntAt(copy, 16) == VersionSettings::MPCheck());
                    SendMessageA(screenWindow, 0x2007, 0, reinterpret_cast<LPARAM>(&entry));
                }
        }
        SendMessageA(screenWindow, 0x2004, 0, reinterpret_cast<LPARAM>(copy));
    }

    // The peer hosting: the joiner registered, its records, then the answer.
    void PeerAnswersJoin(int check) {
        Peer& peer = *this->peer;
        const bool same = check == peer.check;
        for (const QxMPlayer_Struct& entry : players)
            if (entry.id == kScreenId) peer.game.PlayerJoinedSession(entry.id, entry.pilotName, entry.callSign, same);
        peer.game.SendControlUpdate(kScreenId);
        if (same) {
            peer.game.SendGameUpdate(kScreenId);
            for (int slot = 0; slot < NetGame::kSlots; ++slot)
                if (const NetPlayer* p = peer.game.GetNetPlayer(slot)) p->SendPlayerUpdate(kScreenId);
        }
        // The answer is message 8 in both cases and carries the host's own check value, so the
        // joiner finds a mismatch by comparing it with its own.
        uint8_t answer[lobby::kMessageSize] = {};
        PutInt(answer, 0, UM_ID_JOINACCEPTED);
        PutInt(answer, 8, kScreenId);
        PutInt(answer, 16, peer.check);
        Send(kPeerId, answer, kScreenId);
    }

    char screenTag_ = 0, peerTag_ = 0;
};

// A user message from the peer to the screen.
inline void PeerSends(int id, int value1, int value2, int destination = kScreenId) {
    uint8_t m[lobby::kMessageSize] = {};
    PutInt(m, 0, id);
    PutInt(m, 8, destination);
    PutInt(m, 12, value1);
    PutInt(m, 16, value2);
    Network::Now().Send(kPeerId, m, destination);
}

}  // namespace sessiontest
