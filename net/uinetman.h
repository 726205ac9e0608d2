// The user-interface network manager: owner of the network connection and
// bridge to the front end, to whose registered window it sends the notices
// 0x2004-0x2007. First form: ownership of the lobby objects and the binding
// of the connection; lobby messages come with the network layer.
#pragma once

#include "platform/wintypes.h"

class NetConnection;
class NetGame;
class NetChat;
struct QxMPlayer_Struct;
class NetMessage;

// What the connection calls of its owner.
class NetConnectionOwner {
public:
    virtual ~NetConnectionOwner() = default;
    virtual void PlayerJoined(QxMPlayer_Struct* player) = 0;
    virtual void PlayerQuit(QxMPlayer_Struct* player) = 0;
    virtual void ConnectionLost() = 0;
    virtual void ReceiveMessage(const NetMessage& message, int senderId) = 0;
};

class UINetManager : public NetConnectionOwner {
public:
    UINetManager();
    ~UINetManager() override;
    UINetManager(const UINetManager&) = delete;
    UINetManager& operator=(const UINetManager&) = delete;

    // Ignored when null; otherwise binds the connection to the manager and
    // to the game and chat objects.
    void SetNetConnection(NetConnection* connection);
    NetConnection* Connection() const { return connection_; }
    NetGame* Game() const { return game_; }
    NetChat* Chat() const { return chat_; }

    void PlayerJoined(QxMPlayer_Struct*) override {}
    void PlayerQuit(QxMPlayer_Struct*) override {}
    void ConnectionLost() override {}
    void ReceiveMessage(const NetMessage&, int) override {}

private:
    NetConnection* connection_ = nullptr;
    NetGame* game_ = nullptr;
    NetChat* chat_ = nullptr;
};

// The program's network manager, made by the main window.
extern UINetManager* g_UINetManager;
