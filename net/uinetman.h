// The user-interface network manager: owner of the network connection and
// bridge to the front end, to whose registered window it sends the notices
// 0x2004-0x2007. It answers and hands on the lobby messages (304 bytes)
// between the lobby objects and the session.
#pragma once

#include <cstdint>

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

    static constexpr UINT kMsgLobby = 0x2004;       // lParam: the lobby message
    static constexpr UINT kMsgLost = 0x2005;        // the session is gone
    static constexpr UINT kMsgPlayerQuit = 0x2006;  // lParam: the player's record
    static constexpr UINT kMsgPlayerNew = 0x2007;   // lParam: the joiner's record

    // The front end's window for the notices (null: none); each notice
    // goes only while it is a live window.
    void SetNoticeWindow(HWND window) { window_ = window; }
    HWND NoticeWindow() const { return window_; }

    // Joins are announced by lobby message 7.
    void PlayerJoined(QxMPlayer_Struct*) override {}
    void PlayerQuit(QxMPlayer_Struct* player) override;
    void ConnectionLost() override;
    // A lobby message not of 304 bytes or addressed elsewhere is dropped
    // with an error line; otherwise the copy gets the sender's id and
    // terminated texts, the lobby objects act on it and the window sees it.
    void ReceiveMessage(const NetMessage& message, int senderId) override;

private:
    void Notify(UINT message, const void* lParam);
    void Join(const uint8_t* message, int sender);

    HWND window_ = nullptr;
    NetConnection* connection_ = nullptr;
    NetGame* game_ = nullptr;
    NetChat* chat_ = nullptr;
};

// The program's network manager, made by the main window.
extern UINetManager* g_UINetManager;
