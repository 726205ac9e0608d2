// lobbykit: the shared state of a network game in the front end: the game
// (NetGame), its players (NetPlayer) and the chat (NetChat). First form: the
// objects and what the program calls of them now; sessions come with the
// network game.
#pragma once

class NetConnection;

void LobbykitInit();
void LobbykitTerm();
bool LobbykitIsOpen();

class NetPlayer {
public:
    int Position() const { return position_; }
    int Kills() const { return kills_; }
    void SetKills(int kills) { kills_ = kills; }

private:
    int position_ = 0;
    int kills_ = 0;
};

// The one game object; made by its owner (the program's network manager),
// reached through Instance while it exists.
class NetGame {
public:
    static constexpr int kSlots = 12;

    NetGame();
    ~NetGame();
    NetGame(const NetGame&) = delete;
    NetGame& operator=(const NetGame&) = delete;

    static NetGame* Instance();

    void SetNetConnection(NetConnection* connection) { connection_ = connection; }
    NetConnection* Connection() const { return connection_; }
    // The player in a slot (0-11); null: no players register before there
    // are sessions.
    NetPlayer* GetNetPlayer(int slot) const;
    NetPlayer* Me() const { return nullptr; }
    int CurrentNumberOfPlayers() const { return 0; }
    void SetMissionResult(int result) { missionResult_ = result; }
    int MissionResult() const { return missionResult_; }
    void Reset();

private:
    NetConnection* connection_ = nullptr;
    int missionResult_ = -1;
};

class NetChat {
public:
    NetChat();
    ~NetChat();
    NetChat(const NetChat&) = delete;
    NetChat& operator=(const NetChat&) = delete;

    static NetChat* Instance();

    void SetNetConnection(NetConnection* connection) { connection_ = connection; }
    NetConnection* Connection() const { return connection_; }
    void Reset() {}

private:
    NetConnection* connection_ = nullptr;
};
