#include "net/uinetman.h"

#include <new>

#include "outside/corekit/corekit.h"
#include "outside/lobbykit/lobbykit.h"

UINetManager* g_UINetManager = nullptr;

UINetManager::UINetManager() {
    game_ = new (std::nothrow) NetGame;
    QX_MemAssert(game_ != nullptr, 0, game_);
    chat_ = new (std::nothrow) NetChat;
    QX_MemAssert(chat_ != nullptr, 0, chat_);
}

UINetManager::~UINetManager() {
    delete game_;
    delete chat_;
}

void UINetManager::SetNetConnection(NetConnection* connection) {
    if (!connection) return;
    connection_ = connection;
    game_->SetNetConnection(connection);
    chat_->SetNetConnection(connection);
}
