#include "outside/lobbykit/lobbykit.h"

#include <cstdio>
#include <strings.h>

namespace {
bool g_open = false;
NetGame* g_game = nullptr;
NetChat* g_chat = nullptr;

std::string Cut(const char* text, size_t length) {
    std::string s = text ? text : "";
    if (s.size() > length - 1) s.resize(length - 1);
    return s;
}
}  // namespace

void LobbykitInit() { g_open = true; }

void LobbykitTerm() { g_open = false; }

bool LobbykitIsOpen() { return g_open; }

void NetPlayer::SetNickName(const char* name) { nickName_ = Cut(name, kNickNameLength); }

NetGame::NetGame() { g_game = this; }

NetGame::~NetGame() {
    if (g_game == this) g_game = nullptr;
}

NetGame* NetGame::Instance() { return g_game; }

NetPlayer* NetGame::GetNetPlayer(int slot) const {
    if (slot < 0 || slot >= kSlots || !joined_[slot]) return nullptr;
    return const_cast<NetPlayer*>(&players_[slot]);
}

NetPlayer* NetGame::JoinPlayer(int slot) {
    if (slot < 0 || slot >= kSlots) return nullptr;
    joined_[slot] = true;
    players_[slot] = NetPlayer();
    return &players_[slot];
}

NetPlayer* NetGame::Find(const char* nickName) const {
    if (!nickName || !*nickName) return nullptr;
    for (int slot = 0; slot < kSlots; ++slot)
        if (joined_[slot] && strcasecmp(players_[slot].NickName(), nickName) == 0)
            return const_cast<NetPlayer*>(&players_[slot]);
    return nullptr;
}

int NetGame::CurrentNumberOfPlayers() const {
    int count = 0;
    for (bool joined : joined_) count += joined;
    return count;
}

void NetGame::Reset() {
    for (int slot = 0; slot < kSlots; ++slot) {
        joined_[slot] = false;
        players_[slot] = NetPlayer();
    }
    me_ = -1;
    missionResult_ = -1;
    winningScore_ = 0;
    completed_ = false;
    lostConnection_ = false;
}

NetChat::NetChat() { g_chat = this; }

NetChat::~NetChat() {
    if (g_chat == this) g_chat = nullptr;
}

NetChat* NetChat::Instance() { return g_chat; }

void NetChat::SetInputSender(const char* text) { sender_ = Cut(text, _CHAT_MESSAGE::kSenderLength); }

void NetChat::SetInputMessage(const char* text) { message_ = Cut(text, _CHAT_MESSAGE::kTextLength); }

void NetChat::AddInputCharacter(char c) {
    if (c != '\0' && message_.size() < _CHAT_MESSAGE::kTextLength - 1) message_ += c;
}

void NetChat::DelInputCharacter() {
    if (!message_.empty()) message_.pop_back();
}

void NetChat::ViewInputMessage(_CHAT_MESSAGE* message) const {
    if (!message) return;
    std::snprintf(message->sender, sizeof message->sender, "%s", sender_.c_str());
    std::snprintf(message->text, sizeof message->text, "%s", message_.c_str());
}

void NetChat::ReceiveChatMessage(const char* sender, const char* text) {
    received_.emplace_back(sender ? sender : "", text ? text : "");
}

void NetChat::Reset() {
    sending_ = false;
    sender_.clear();
    message_.clear();
    received_.clear();
}
