// lobbykit: the shared state of a network game in the front end: the game
// (NetGame), its players (NetPlayer) and the chat (NetChat), kept alike on
// every machine by lobby messages (304 bytes: subtype, sender, destination,
// then the subtype's data). README.md beside this file gives the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class NetConnection;
class NetGame;

void LobbykitInit();
void LobbykitTerm();
bool LobbykitIsOpen();

namespace lobby {
constexpr int kMessageSize = 304;
constexpr int kRecordOffset = 12;
constexpr int kRecordSize = kMessageSize - kRecordOffset;  // 292
constexpr int kNameOffset = 16;
constexpr int kNameSize = 32;
constexpr int kTextOffset = 48;
constexpr int kTextSize = kMessageSize - kTextOffset;  // 256
constexpr int32_t kEveryone = 0xFFFD;
constexpr int kPilotNameLength = 52;  // with the NUL
constexpr int kCallSignLength = 32;   // with the NUL
enum Subtype : int32_t {
    kAskControl = 0,
    kAskPlayer = 1,
    kAskGame = 2,
    kControl = 3,
    kPlayer = 4,
    kGame = 5,
    kChat = 6,
    kJoin = 7,
    kJoinAnswer = 8,
};
// How the lobby objects reach the session: sends a whole lobby message on
// a connection; the connection's own player id. The program's network
// manager installs it; without it nothing is sent.
struct Link {
    bool (*send)(NetConnection* connection, const uint8_t* message, int destination) = nullptr;
    int (*localId)(NetConnection* connection) = nullptr;
    int (*versionCheck)() = nullptr;
    int (*hostId)(NetConnection* connection) = nullptr;
};
void SetLink(const Link& link);
}  // namespace lobby

// The records follow the message's first 12 bytes. A receiver terminates
// the chat name at message byte 47, so no record keeps anything in its
// bytes 24-35.

// The game set-up's controller and the players' slots.
struct _UI_NETCONTROL {
    int32_t controller;  // player id; -1 none
    int32_t count;       // entries used, 0-12
    int32_t unused[7];
    struct Entry {
        int32_t pid;
        int32_t slot;  // 0-11
    } entries[12];
};

// One player as every machine shows it.
struct _UI_NETPLAYER {
    int32_t pid;
    int32_t slot;        // 0-11
    int32_t status;      // 0 new, 1 options, 2 lobby, 3 launched
    int32_t creator;     // 0 or 1
    int32_t controller;  // 0 or 1
    int32_t kills;
    int32_t deaths;
    int32_t score;
    // Low byte: assigned (0 or 1), taken only from the session's host; the
    // receiver zeroes the top byte (message byte 47).
    int32_t assigned;
    char pilotName[lobby::kPilotNameLength];
    char callSign[lobby::kCallSignLength];
    int32_t screen;        // -1 none, else 0-20
    uint32_t screenColor;  // 0x00bbggrr
};

// The game's settings.
struct _UI_NETGAME {
    int32_t controller;  // player id; -1 none
    int32_t winningScore;  // 0 or more
    int32_t players;       // 0-12
    int32_t completed;     // 0 or 1
    int32_t sessionType;   // 0-2 (NetGame::SessionType)
    // The lobby's choices (ranges as the settings keep them), at their
    // defaults until set.
    int32_t theater = 2;            // 0-10
    int32_t unused[3] = {};         // message bytes 36-47
    int32_t payload = 13;           // 0-255
    int32_t flightModel = 0;        // 0-1
    int32_t beginMission = 0;       // 0-3
    int32_t wingmenSkill = 2;       // 0-6
    int32_t aircraftSkill[2] = {2, 2};  // sides 1 and 2, 0-6
    int32_t groundSkill[2] = {2, 2};    // 0-6
    int32_t invulnerable = 0;       // 0-1, as the next five
    int32_t unlimitedFuel = 0;
    int32_t unlimitedAmmunition = 0;
    int32_t sunblind = 1;
    int32_t blackouts = 1;
    int32_t radarMode = 0;
    int32_t maximumPlayers = 12;    // 1-12; 0 leaves the receiver's
    char sessionName[32] = {};      // with its NUL
};
static_assert(offsetof(_UI_NETCONTROL, entries) == 36 && offsetof(_UI_NETPLAYER, pilotName) == 36 &&
              offsetof(_UI_NETPLAYER, screen) == 120);
static_assert(offsetof(_UI_NETGAME, payload) == 36 && offsetof(_UI_NETPLAYER, assigned) == 32);
static_assert(sizeof(_UI_NETCONTROL) <= lobby::kRecordSize && sizeof(_UI_NETPLAYER) <= lobby::kRecordSize &&
              sizeof(_UI_NETGAME) <= lobby::kRecordSize);

class NetPlayer {
public:
    static constexpr int kNickNameLength = 32;  // with the NUL
    enum Status { kNew = 0, kOptions = 1, kLobby = 2, kLaunched = 3 };

    // Transport player id; -1 none.
    int Pid() const { return pid_; }
    void SetPid(int pid) { pid_ = pid; }
    // The player who made the session.
    bool Creator() const { return creator_; }
    void SetCreator(bool creator) { creator_ = creator; }
    // The player who controls the game set-up.
    bool Controller() const { return controller_; }
    void SetController(bool controller) { controller_ = controller; }
    int Status() const { return status_; }
    // Refused (false) past 3.
    bool SetStatus(int status);
    const char* PilotName() const { return pilotName_.c_str(); }
    void SetPilotName(const char* name);
    // The record of this player to a player id (0xFFFD all); false when
    // nothing went.
    bool SendPlayerUpdate(int destination) const;
    void ToRecord(_UI_NETPLAYER* record) const;

    int Position() const { return position_; }
    void SetPosition(int position) { position_ = position; }
    // The screen the player is on, and the colour its seat is framed in.
    int Screen() const { return screen_; }
    void SetScreen(int screen) { screen_ = screen; }
    uint32_t ScreenColor() const { return screenColor_; }
    void SetScreenColor(uint32_t color) { screenColor_ = color; }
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
    // Given a seat of the game by the controller.
    bool Assigned() const { return assigned_; }
    void SetAssigned(bool assigned);
    // This machine has sent the player its updates (or, for the local
    // player, its own record to all).
    bool Initialized() const { return initialized_; }
    void SetInitialized(bool initialized) { initialized_ = initialized; }
    bool Connected() const { return connected_; }
    void SetConnected(bool connected) { connected_ = connected; }
    // True once after the player's record changed here.
    bool Update();

private:
    friend class NetGame;
    void Changed() { changed_ = true; }
    bool assigned_ = false;
    bool initialized_ = false;
    bool connected_ = false;
    bool changed_ = false;
    const NetGame* game_ = nullptr;  // whose connection its updates go on
    int pid_ = -1;
    bool creator_ = false;
    bool controller_ = false;
    int status_ = kNew;
    std::string pilotName_;
    int position_ = 0;
    int screen_ = -1;
    uint32_t screenColor_ = 0;  // 0x00bbggrr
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
    enum SessionTypes { kMissionSession = 0, kHeadToHeadSession = 1, kFlagSession = 2 };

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
    // The joined player of that id; null for none.
    NetPlayer* Find(int pid) const;
    // A session player: a known id is updated, never added twice; a new one
    // takes the first free slot when accepted (null when refused or none
    // is free). The connection's
    // own id makes the local player (Me): the host's own front end. On the controlling machine the
    // first accepted join of a player answers it with lobby message 8.
    NetPlayer* PlayerJoinedSession(int pid, const char* pilotName, const char* callSign, bool accepted);
    // The player of that id leaves its slot.
    void PlayerQuitSession(int pid);
    // The id of the player who controls the set-up; -1 none.
    int ControllerPid() const;
    // Lobby messages 3, 5 and 4 to a player id (0xFFFD all); false when
    // nothing went.
    bool SendControlUpdate(int destination) const;
    bool SendGameUpdate(int destination) const;
    bool SendPlayerUpdate(int destination) const;
    // Each record is checked whole; one field out of range: a WARNING, the
    // record refused (false), nothing changed. With a sender id (-1: a
    // local call): control and game records come only from the session's
    // host, who gives every player its slot and makes a joiner's own player
    // (Me) with its record; any other player speaks only for itself in the
    // slot it holds. Control flags change only by the control record.
    bool ReceiveControlUpdate(const _UI_NETCONTROL* record, int sender = -1);
    bool ReceivePlayerUpdate(const _UI_NETPLAYER* record, int sender = -1);
    bool ReceiveGameUpdate(const _UI_NETGAME* record, int sender = -1);
    // Lobby message 7, the local version check value to all.
    bool SendJoinRequest() const;
    // This machine's player; null before it has joined.
    NetPlayer* Me() const { return GetNetPlayer(me_); }
    void SetMe(int slot) { me_ = slot; }
    int CurrentNumberOfPlayers() const;
    void SetMissionResult(int result) { missionResult_ = result; }
    int MissionResult() const { return missionResult_; }
    // The head-to-head score that wins; 0 or less: none.
    int WinningScore() const { return winningScore_; }
    void SetWinningScore(int score) { changed_ = changed_ || winningScore_ != score, winningScore_ = score; }
    // What the launch generates: 0 generation type 6, 1 head-to-head (4),
    // 2 the flag game (5).
    int SessionType() const { return sessionType_; }
    bool SetSessionType(int type);
    bool Completed() const { return completed_; }
    void SetCompleted(bool completed) { completed_ = completed; }
    bool LostConnection() const { return lostConnection_; }
    void SetLostConnection(bool lost) { lostConnection_ = lost; }
    // Empties the slots and forgets the results and the lobby's choices.
    void Reset();

    // The session as the lobby shows it.
    void SetPidController(int pid) { controller_ = pid; }
    int SessionId() const { return sessionId_; }
    void SetSessionId(int id) { sessionId_ = id; }
    int SessionStatus() const { return sessionStatus_; }
    void SetSessionStatus(int status) { sessionStatus_ = status; }
    // Joiners accepted without asking the controller.
    bool JoinAutomatically() const { return joinAutomatically_; }
    void SetJoinAutomatically(bool automatic) { joinAutomatically_ = automatic; }
    // The lobby keeps its own count (CurrentNumberOfPlayers counts slots).
    void SetCurrentNumberOfPlayers(int count) { playersSet_ = count; }
    int MaximumNumberOfPlayers() const { return maximumPlayers_; }
    void SetMaximumNumberOfPlayers(int count);
    const char* SessionName() const { return sessionName_.c_str(); }
    void SetSessionName(const char* name);
    const char* SessionCreator() const { return sessionCreator_.c_str(); }
    void SetSessionCreator(const char* name);
    // Whether the controlling machine's own PlayerJoinedSession answers a
    // joiner with message 8 (the session screen answers it itself).
    void SetAnswerJoins(bool answer) { answerJoins_ = answer; }
    bool AnswerJoins() const { return answerJoins_; }

    // The lobby's choices; a value outside its range is refused (false).
    int Theater() const { return options_.theater; }
    bool SetTheater(int v);
    int Payload() const { return options_.payload; }
    bool SetPayload(int v);
    int FlightModel() const { return options_.flightModel; }
    bool SetFlightModel(int v);
    int BeginMission() const { return options_.beginMission; }
    bool SetBeginMission(int v);
    int WingmenSkillLevel() const { return options_.wingmenSkill; }
    bool SetWingmenSkillLevel(int v);
    int AircraftSkillLevel(int side) const;  // side 1 or 2
    bool SetAircraftSkillLevel(int side, int v);
    int GroundForcesSkillLevel(int side) const;
    bool SetGroundForcesSkillLevel(int side, int v);
    int Invulnerable() const { return options_.invulnerable; }
    bool SetInvulnerable(int v);
    int UnlimitedFuel() const { return options_.unlimitedFuel; }
    bool SetUnlimitedFuel(int v);
    int UnlimitedAmmunition() const { return options_.unlimitedAmmunition; }
    bool SetUnlimitedAmmunition(int v);
    int Sunblind() const { return options_.sunblind; }
    bool SetSunblind(int v);
    int BlackoutsAndRedouts() const { return options_.blackouts; }
    bool SetBlackoutsAndRedouts(int v);
    int RadarMode() const { return options_.radarMode; }
    bool SetRadarMode(int v);
    // True once after the game's data changed here.
    bool Update();
    // Every player in the lobby, and at least two of them seated.
    bool VerifyLaunch() const;

private:
    int LocalId() const;
    int HostId() const;
    int controller_ = -1;  // named by the last control record
    NetConnection* connection_ = nullptr;
    std::vector<int> answered_;  // joiners sent message 8
    NetPlayer players_[kSlots];
    bool joined_[kSlots] = {};
    int me_ = -1;
    int missionResult_ = -1;
    int winningScore_ = 0;
    int sessionType_ = kFlagSession;
    bool completed_ = false;
    bool lostConnection_ = false;
    struct Options {
        int theater = 2, payload = 13, flightModel = 0, beginMission = 0, wingmenSkill = 2;
        int aircraftSkill[2] = {2, 2}, groundSkill[2] = {2, 2};
        int invulnerable = 0, unlimitedFuel = 0, unlimitedAmmunition = 0, sunblind = 1, blackouts = 1;
        int radarMode = 0;
    };
    bool Set(int& field, int v, int low, int high);
    Options options_;
    int sessionId_ = -1;
    int sessionStatus_ = 0;
    bool joinAutomatically_ = false;
    int playersSet_ = 0;
    int maximumPlayers_ = kSlots;
    std::string sessionName_;
    std::string sessionCreator_;
    bool answerJoins_ = true;
    bool changed_ = false;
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
    // A canned line by its number (1 or more), shown as "<canned N>".
    void ReceiveChatMessage(const char* sender, int canned);
    // Lobby message 6: canned 0 for free text (cut to 255 characters), the
    // number for a canned line. False when nothing went.
    bool SendChatMessage(int destination, const char* name, const char* text, int canned = 0) const;
    // The newest line received into a record: the sender at byte 8 (32
    // bytes), the text at byte 40 (256 bytes), each terminated; false when
    // none. `which` is 0 (the newest).
    static constexpr int kRecordSize = 296;
    bool Message(uint8_t* record, int which) const;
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
