// An in-memory network link between planning-map machines played one after
// the other in one test process: what this machine's screen sends through
// NetConnectionSendMessage and what its lobby objects send is kept, in
// order, as the 304-byte messages the transport carries; Deliver hands kept
// messages to another machine's real network manager as its transport
// would, with the sender's player id.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "net/msg.h"
#include "net/uinetman.h"
#include "outside/hostlink/hostlink.h"
#include "outside/lobbykit/lobbykit.h"
#include "ui/panelwnd/uicontrol.h"

namespace cooplink {

using Message = std::vector<uint8_t>;

struct Wire {
    std::vector<Message> sent;
    int localId = -1;
    int hostId = -1;

    static Wire& Get() {
        static Wire wire;
        return wire;
    }
    // The messages of that kind (the first int32: UM_ID or lobby subtype).
    std::vector<Message> Of(int32_t kind) const {
        std::vector<Message> found;
        for (const Message& m : sent) {
            int32_t id;
            std::memcpy(&id, m.data(), sizeof id);
            if (id == kind) found.push_back(m);
        }
        return found;
    }
};

inline int32_t IntAt(const Message& m, int offset) {
    int32_t value;
    std::memcpy(&value, m.data() + offset, sizeof value);
    return value;
}

inline Message Bytes(const void* data) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    return Message(bytes, bytes + lobby::kMessageSize);
}

inline int SendUserMessage(const _UM_MESSAGE* message) {
    Wire::Get().sent.push_back(Bytes(message));
    return 1;
}
inline bool SendLobbyMessage(NetConnection*, const uint8_t* message, int) {
    Wire::Get().sent.push_back(Bytes(message));
    return true;
}
inline int LocalId(NetConnection*) { return Wire::Get().localId; }
inline int HostId(NetConnection*) { return Wire::Get().hostId; }
inline bool Connected() { return true; }

// What the lobby objects are bound to: never looked into by this link.
inline NetConnection* FakeConnection() {
    static int stand;
    return reinterpret_cast<NetConnection*>(&stand);
}

// This machine's network: connected, sending onto an empty wire, with the
// manager's game and chat on it. Call after the manager is made (it installs
// its own lobby link).
inline void Install(UINetManager& manager, int localId, int hostId) {
    Wire::Get() = Wire{};
    Wire::Get().localId = localId;
    Wire::Get().hostId = hostId;
    G_fpNetConnection.Connected = Connected;
    G_fpNetConnection.SendMessage = SendUserMessage;
    lobby::Link link;
    link.send = SendLobbyMessage;
    link.localId = LocalId;
    link.hostId = HostId;
    lobby::SetLink(link);
    manager.Game()->SetNetConnection(FakeConnection());
    manager.Chat()->SetNetConnection(FakeConnection());
}

// The messages as the receiving machine's transport hands them on.
inline void Deliver(UINetManager& manager, const std::vector<Message>& messages, int sender) {
    for (const Message& m : messages) {
        NetMessage received(NetMessage::kUserInterface, WOID::Null(), 0, m.data(), static_cast<int>(m.size()), true);
        manager.ReceiveMessage(received, sender);
    }
}

}  // namespace cooplink
