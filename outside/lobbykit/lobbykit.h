// lobbykit: the shared state of a network game in the front end: the game
// (NetGame), its players (NetPlayer) and the chat (NetChat). Stand-in: the
// objects keep what the program hands them and answer from it; sessions
// and their traffic come with the network game.
#pragma once

#include <string>
#include <utility>
#include <vector>

class NetConnection;

void LobbykitInit();
void LobbykitTerm();
bool LobbykitIsOpen();

class NetPlayer {
public:
    static constexpr int kNickNameLength = 32;  // with the NUL

    int Position() const { return position_; }
    void SetPosition(int position) { position_ = position; }
    // The callsign the player goes by in the game; cut to what it holds.
    const char* NickName() const { return nickName_.c_str(); }
    void SetNickName(const char* name);
    int Kills() const { return kills_; }
    void SetKills(int kills) { kills_ = kills; }
    void IncKills() { ++kills_; }
    int Deaths() const { return deaths_; }
    void IncDeaths() { ++deaths_; }
    // Hits scored, by weapon kind.
    int Bombs() const { return bombs_; }
    void IncBombs() { ++bombs_; }
    int Bullets() const { return bullets_; }
    void IncBullets() { ++bullets_; }
    int Missiles() const { return missiles_; }
    void IncMissiles() { ++missiles_; }
    int Score() const { return score_; }
    void SetScore(int score) { score_ = score; }
    bool Victory() const { return victory_; }
    void SetVictory(bool victory) { victory_ = victory; }

private:
    int position_ = 0;
    std::string nickName_;
    int kills_ = 0;
    int deaths_ = 0;
    int bombs_ = 0;
    int bullets_ = 0;
    int missiles_ = 0;
    int score_ = 0;
    bool victory_ = false;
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
    // The player in a slot (0-11); null for an empty slot or one outside.
    NetPlayer* GetNetPlayer(int slot) const;
    // A player takes a slot (as a session join does); null outside 0-11.
    NetPlayer* JoinPlayer(int slot);
    // The joined player of that nickname, compared without case; null for
    // none (and for a null or empty name).
    NetPlayer* Find(const char* nickName) const;
    // This machine's player; null before it has joined.
    NetPlayer* Me() const { return GetNetPlayer(me_); }
    void SetMe(int slot) { me_ = slot; }
    int CurrentNumberOfPlayers() const;
    void SetMissionResult(int result) { missionResult_ = result; }
    int MissionResult() const { return missionResult_; }
    // The head-to-head score that wins; 0 or less: none.
    int WinningScore() const { return winningScore_; }
    void SetWinningScore(int score) { winningScore_ = score; }
    bool Completed() const { return completed_; }
    void SetCompleted(bool completed) { completed_ = completed; }
    bool LostConnection() const { return lostConnection_; }
    void SetLostConnection(bool lost) { lostConnection_ = lost; }
    // Empties the slots and forgets the results.
    void Reset();

private:
    NetConnection* connection_ = nullptr;
    NetPlayer players_[kSlots];
    bool joined_[kSlots] = {};
    int me_ = -1;
    int missionResult_ = -1;
    int winningScore_ = 0;
    bool completed_ = false;
    bool lostConnection_ = false;
};

// A chat line as the chat shows it: the sender, then the text.
struct _CHAT_MESSAGE {
    static constexpr int kSenderLength = 32;  // with the NUL
    static constexpr int kTextLength = 264;   // with the NUL
    char sender[kSenderLength];
    char text[kTextLength];
};
static_assert(sizeof(_CHAT_MESSAGE) == 296);

// The chat of a network game: the line being typed (its sender and its
// message, each cut to what a _CHAT_MESSAGE holds) and the lines received.
class NetChat {
public:
    NetChat();
    ~NetChat();
    NetChat(const NetChat&) = delete;
    NetChat& operator=(const NetChat&) = delete;

    static NetChat* Instance();

    void SetNetConnection(NetConnection* connection) { connection_ = connection; }
    NetConnection* Connection() const { return connection_; }

    bool Sending() const { return sending_; }
    void SetSending(bool sending) { sending_ = sending; }
    void ClearInputSender() { sender_.clear(); }
    void ClearInputMessage() { message_.clear(); }
    void SetInputSender(const char* text);
    void SetInputMessage(const char* text);
    // Characters past what the message holds are dropped.
    void AddInputCharacter(char c);
    void DelInputCharacter();
    // The typed line: sender and message, NUL-terminated.
    void ViewInputMessage(_CHAT_MESSAGE* message) const;
    // A line for the chat window (null texts count as empty).
    void ReceiveChatMessage(const char* sender, const char* text);
    // The lines received, oldest first: (sender, text).
    const std::vector<std::pair<std::string, std::string>>& Received() const { return received_; }
    // Not sending, nothing typed, nothing received.
    void Reset();

private:
    NetConnection* connection_ = nullptr;
    bool sending_ = false;
    std::string sender_;
    std::string message_;
    std::vector<std::pair<std::string, std::string>> received_;
};
