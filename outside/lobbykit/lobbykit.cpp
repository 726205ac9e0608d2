#include "outside/lobbykit/lobbykit.h"

namespace {
bool g_open = false;
NetGame* g_game = nullptr;
NetChat* g_chat = nullptr;
}  // namespace

void LobbykitInit() { g_open = true; }

void LobbykitTerm() { g_open = false; }

bool LobbykitIsOpen() { return g_open; }

NetGame::NetGame() { g_game = this; }

NetGame::~NetGame() {
    if (g_game == this) g_game = nullptr;
}

NetGame* NetGame::Instance() { return g_game; }

NetPlayer* NetGame::GetNetPlayer(int) const { return nullptr; }

void NetGame::Reset() { missionResult_ = -1; }

NetChat::NetChat() { g_chat = this; }

NetChat::~NetChat() {
    if (g_chat == this) g_chat = nullptr;
}

NetChat* NetChat::Instance() { return g_chat; }
