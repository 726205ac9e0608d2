/*
 * Keeps the state of a multiplayer lobby: a NetGame with its players in fixed slots, a NetChat
 * with typed and received text, and the records that carry both between machines. Outgoing calls
 * fill a record and pass it to SendLobby, which puts it behind a message header and sends it
 * through the functions given to SetLink. Incoming control, player and game records are checked in
 * full before a field is stored, so a refused one changes nothing. Many changes raise changed_,
 * which Update reads and clears. Nothing here takes a lock.
 */
#include "outside/lobbykit/lobbykit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "outside/corekit/corekit.h"

namespace {
bool g_open = false;
// Not owned: the constructors and destructors of NetGame and NetChat set and clear these two
// pointers.
NetGame* g_game = nullptr;
NetChat* g_chat = nullptr;

// Copies text into a string that fits a field of length bytes with its terminator: a length of 32
// keeps 31 characters. Null becomes an empty string; length must be at least 1, or the subtraction
// wraps.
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

// The game built last becomes the one Instance returns.
NetGame::NetGame() { g_game = this; }

NetGame::~NetGame() {
    // Destroying an older game leaves a newer one registered. Destroying the registered one leaves
    // null, even if an older game still exists.
    if (g_game == this) g_game = nullptr;
}

NetGame* NetGame::Instance() { return g_game; }

NetPlayer* NetGame::GetNetPlayer(int slot) const {
    if (slot < 0 || slot >= kSlots || !joined_[slot]) return nullptr;
    // The lookup is const but gives out a writable player, so a caller holding a const game can
    // still change its players.
    return const_cast<NetPlayer*>(&players_[slot]);
}

// Takes the slot whether or not somebody holds it: an earlier player there is replaced by a fresh
// one. The caller sets the id and position afterwards, as PlayerJoinedSession does.
NetPlayer* NetGame::JoinPlayer(int slot) {
    if (slot < 0 || slot >= kSlots) return nullptr;
    joined_[slot] = true;
    players_[slot] = NetPlayer();
    players_[slot].game_ = this;
    return &players_[slot];
}

NetPlayer* NetGame::Find(const char* nickName) const {
    // An empty name finds nobody, even if a joined player has no nickname.
    if (!nickName || !*nickName) return nullptr;
    // Ignores case and goes up the slots, so of two players with the same nickname the lower slot
    // is found.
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

// Returns the session state to its start values for the next session. connection_ and answerJoins_
// are not touched, so the link to the network layer survives.
void NetGame::Reset() {
    for (int slot = 0; slot < kSlots; ++slot) {
        joined_[slot] = false;
        players_[slot] = NetPlayer();
    }
    me_ = -1;
    controller_ = -1;
    // With the list empty, a player id met in the last session gets a join answer again.
    answered_.clear();
    options_ = Options{};
    sessionId_ = -1;
    sessionStatus_ = 0;
    joinAutomatically_ = false;
    playersSet_ = 0;
    maximumPlayers_ = kSlots;
    sessionName_.clear();
    sessionCreator_.clear();
    changed_ = false;
    missionResult_ = -1;
    winningScore_ = 0;
    sessionType_ = kFlagSession;
    completed_ = false;
    lostConnection_ = false;
}

bool NetGame::SetSessionType(int type) {
    if (type < kMissionSession || type > kFlagSession) return false;
    // Raises the flag when the value really changes; setting the current type succeeds without
    // one.
    if (sessionType_ != type) changed_ = true;
    sessionType_ = type;
    return true;
}

NetChat::NetChat() { g_chat = this; }

NetChat::~NetChat() {
    if (g_chat == this) g_chat = nullptr;
}

NetChat* NetChat::Instance() { return g_chat; }

void NetChat::SetInputSender(const char* text) { sender_ = Cut(text, _CHAT_MESSAGE::kSenderLength); }

void NetChat::SetInputMessage(const char* text) { message_ = Cut(text, _CHAT_MESSAGE::kTextLength); }

void NetChat::AddInputCharacter(char c) {
    // A terminator inside the string would cut the text off when it is copied out, so it is
    // ignored. Once the line holds kTextLength - 1 characters, further ones are dropped.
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
    // The list grows until Reset; Message reads its last entry.
    received_.emplace_back(sender ? sender : "", text ? text : "");
}

void NetChat::Reset() {
    sending_ = false;
    sender_.clear();
    message_.clear();
    received_.clear();
}

// The session side: players by id, records and lobby messages.

namespace {
// Functions of the network layer, set by SetLink. Each is tested before use: without send a
// message fails, without localId or hostId the id is -1.
lobby::Link g_link;

template <class T>
void Put(uint8_t* at, T value) {
    // Copied bytewise because the target is a byte buffer with no promised alignment; the value
    // goes out in the machine's own byte order.
    std::memcpy(at, &value, sizeof value);
}

// A lobby message of a subtype to a destination; the record after it.
bool SendLobby(NetConnection* connection, int32_t subtype, int destination, const void* record, int length) {
    // A record longer than the record area would run past the message buffer, so it is refused
    // before the copy.
    if (!connection || !g_link.send || length > lobby::kRecordSize) return false;
    // Zeroed first: the whole fixed-size message is handed to send, so a short record, such as the
    // 8-byte join check, is followed by zeros.
    uint8_t message[lobby::kMessageSize] = {};
    Put<int32_t>(message, subtype);
    Put<int32_t>(message + 8, destination);
    if (record) std::memcpy(message + lobby::kRecordOffset, record, length);
    return g_link.send(connection, message, destination);
}

// True when a zero byte lies within the field. Has to hold before a received name is read as a C
// string, or the read would run on past the field.
bool Terminated(const char* text, int size) { return std::memchr(text, 0, size) != nullptr; }

// Returns false so that a check can log and leave in one statement.
bool Refuse(const char* record, const char* why) {
    debug("WARNING: lobby %s record refused: %s\n", record, why);
    return false;
}
}  // namespace

void lobby::SetLink(const Link& link) { g_link = link; }

bool NetPlayer::SetStatus(int status) {
    if (status < kNew || status > kLaunched) return false;
    status_ = status;
    return true;
}

void NetPlayer::SetPilotName(const char* name) { pilotName_ = Cut(name, lobby::kPilotNameLength); }

void NetPlayer::ToRecord(_UI_NETPLAYER* record) const {
    // Clears padding and the bytes behind each name, which would otherwise carry leftover stack
    // contents into the message.
    std::memset(record, 0, sizeof *record);
    record->pid = pid_;
    record->slot = position_;
    record->status = status_;
    record->creator = creator_;
    record->controller = controller_;
    record->kills = kills_;
    record->deaths = deaths_;
    record->score = score_;
    record->assigned = assigned_;
    std::snprintf(record->pilotName, sizeof record->pilotName, "%s", pilotName_.c_str());
    std::snprintf(record->callSign, sizeof record->callSign, "%s", nickName_.c_str());
    record->screen = screen_;
    record->screenColor = screenColor_;
}

bool NetPlayer::SendPlayerUpdate(int destination) const {
    // The connection belongs to the game, and JoinPlayer is what sets game_.
    if (!game_) return false;
    _UI_NETPLAYER record;
    ToRecord(&record);
    return SendLobby(game_->Connection(), lobby::kPlayer, destination, &record, sizeof record);
}

NetPlayer* NetGame::Find(int pid) const {
    // Negative ids stand for nobody, so an id of -1 from LocalId or HostId matches no player.
    if (pid < 0) return nullptr;
    for (int slot = 0; slot < kSlots; ++slot)
        if (joined_[slot] && players_[slot].pid_ == pid) return const_cast<NetPlayer*>(&players_[slot]);
    return nullptr;
}

int NetGame::LocalId() const { return connection_ && g_link.localId ? g_link.localId(connection_) : -1; }

// A joined player's flag goes first. Failing that, the answer is the id from the last control
// record, whose player may not have joined here yet, or -1 after Reset.
int NetGame::ControllerPid() const {
    for (int slot = 0; slot < kSlots; ++slot)
        if (joined_[slot] && players_[slot].controller_) return players_[slot].pid_;
    return controller_;
}

// Adds a player or, for an id already present, renews its names. A new id is let in just when
// accepted is true; null means a negative id, a new one not accepted, or no free slot.
NetPlayer* NetGame::PlayerJoinedSession(int pid, const char* pilotName, const char* callSign, bool accepted) {
    if (pid < 0) return nullptr;
    NetPlayer* player = Find(pid);
    if (!player && !accepted) return nullptr;
    if (!player) {
        int slot = 0;
        while (slot < kSlots && joined_[slot]) ++slot;
        // With all slots taken the search ends at kSlots, which JoinPlayer refuses with null.
        player = JoinPlayer(slot);
        if (!player) return nullptr;
        player->pid_ = pid;
        // position_ must equal the index in players_: PlayerQuitSession and ReceivePlayerUpdate
        // use it to find the slot again.
        player->position_ = slot;
        player->status_ = NetPlayer::kLobby;
    }
    player->SetPilotName(pilotName);
    player->SetNickName(callSign);
    const int local = LocalId();
    // LocalId is -1 without a connection, and pid is not negative here, so no player is then taken
    // for the local one.
    if (pid == local) me_ = player->position_;
    player->Changed();
    changed_ = true;
    const NetPlayer* me = Me();
    // The controller's machine alone answers a join, not to itself, and once per id however often
    // the join is reported.
    if (answerJoins_ && accepted && pid != local && me && me->controller_ &&
        std::find(answered_.begin(), answered_.end(), pid) == answered_.end()) {
        answered_.push_back(pid);
        uint8_t check[8] = {};
        // Bytes 0-3 stay 0 and bytes 4-7 hold the version check, or 0 when the link has none.
        // SendJoinRequest uses the same layout.
        Put<int32_t>(check + 4, g_link.versionCheck ? g_link.versionCheck() : 0);
        SendLobby(connection_, lobby::kJoinAnswer, pid, check, sizeof check);
    }
    return player;
}

void NetGame::PlayerQuitSession(int pid) {
    NetPlayer* player = Find(pid);
    if (!player) return;
    // Kept aside because clearing the player also loses its position_, which is needed afterwards
    // for me_.
    const int slot = player->position_;
    joined_[slot] = false;
    players_[slot] = NetPlayer();
    if (me_ == slot) me_ = -1;
    // Forgets the answer, so the same id is answered again if it comes back.
    answered_.erase(std::remove(answered_.begin(), answered_.end(), pid), answered_.end());
}

bool NetGame::SendControlUpdate(int destination) const {
    _UI_NETCONTROL record = {};
    record.controller = ControllerPid();
    // Packs the joined players without gaps: with slots 0 and 3 taken, entries 0 and 1 are filled
    // and count ends at 2.
    for (int slot = 0; slot < kSlots; ++slot)
        if (joined_[slot]) record.entries[record.count++] = {players_[slot].pid_, slot};
    return SendLobby(connection_, lobby::kControl, destination, &record, sizeof record);
}

bool NetGame::SendGameUpdate(int destination) const {
    _UI_NETGAME record = {};
    record.controller = ControllerPid();
    // ReceiveGameUpdate refuses a negative score, so one goes out as 0.
    record.winningScore = winningScore_ > 0 ? winningScore_ : 0;
    record.players = CurrentNumberOfPlayers();
    record.completed = completed_;
    record.sessionType = sessionType_;
    record.theater = options_.theater;
    record.payload = options_.payload;
    record.flightModel = options_.flightModel;
    record.beginMission = options_.beginMission;
    record.wingmenSkill = options_.wingmenSkill;
    for (int i = 0; i < 2; ++i) {
        record.aircraftSkill[i] = options_.aircraftSkill[i];
        record.groundSkill[i] = options_.groundSkill[i];
    }
    record.invulnerable = options_.invulnerable;
    record.unlimitedFuel = options_.unlimitedFuel;
    record.unlimitedAmmunition = options_.unlimitedAmmunition;
    record.sunblind = options_.sunblind;
    record.blackouts = options_.blackouts;
    record.radarMode = options_.radarMode;
    record.maximumPlayers = maximumPlayers_;
    std::snprintf(record.sessionName, sizeof record.sessionName, "%s", sessionName_.c_str());
    return SendLobby(connection_, lobby::kGame, destination, &record, sizeof record);
}

bool NetGame::SendPlayerUpdate(int destination) const {
    // Sends the local player's record; without a local player nothing is sent and the result is
    // false.
    const NetPlayer* me = Me();
    return me && me->SendPlayerUpdate(destination);
}

bool NetGame::SendJoinRequest() const {
    uint8_t check[8] = {};
    Put<int32_t>(check + 4, g_link.versionCheck ? g_link.versionCheck() : 0);
    return SendLobby(connection_, lobby::kJoin, lobby::kEveryone, check, sizeof check);
}

int NetGame::HostId() const { return connection_ && g_link.hostId ? g_link.hostId(connection_) : -1; }

// Takes the controller from the session's host. The entries are checked for range and duplicates,
// but players move between slots in ReceivePlayerUpdate, not here.
bool NetGame::ReceiveControlUpdate(const _UI_NETCONTROL* record, int sender) {
    if (!record) return false;
    if (record->controller < -1) return Refuse("control", "controller id");
    if (record->count < 0 || record->count > kSlots) return Refuse("control", "count past 12");
    for (int i = 0; i < record->count; ++i) {
        const auto& e = record->entries[i];
        if (e.pid < 0) return Refuse("control", "player id");
        if (e.slot < 0 || e.slot >= kSlots) return Refuse("control", "slot past 11");
        // Compares each entry with those before it, so any repeated id or slot is found.
        for (int j = 0; j < i; ++j)
            if (record->entries[j].pid == e.pid || record->entries[j].slot == e.slot)
                return Refuse("control", "an id or slot twice");
    }
    // A sender of -1 skips the check of who sent the record, here and in the game update.
    if (sender != -1 && sender != HostId()) return Refuse("control", "not from the session's host");
    for (int slot = 0; slot < kSlots; ++slot)
        if (joined_[slot]) players_[slot].controller_ = players_[slot].pid_ == record->controller;
    // Kept even if no joined player has this id: ReceivePlayerUpdate compares it with a player who
    // arrives later.
    controller_ = record->controller;
    changed_ = true;
    return true;
}

// Adds, updates or moves one player. The host may do all three; another sender may update itself
// in its present slot. Checks come first, then a move or join, then the fields.
bool NetGame::ReceivePlayerUpdate(const _UI_NETPLAYER* record, int sender) {
    if (!record) return false;
    if (record->pid < 0) return Refuse("player", "player id");
    if (record->slot < 0 || record->slot >= kSlots) return Refuse("player", "slot past 11");
    if (record->status < NetPlayer::kNew || record->status > NetPlayer::kLaunched)
        return Refuse("player", "status past 3");
    // Just the low byte of assigned is tested and used, so 0x0100 counts as 0 and 0x0102 is
    // refused.
    if ((record->creator != 0 && record->creator != 1) || (record->controller != 0 && record->controller != 1) ||
        (record->assigned & 0xff) > 1)
        return Refuse("player", "flag not 0 or 1");
    if (record->kills < 0 || record->deaths < 0) return Refuse("player", "negative count");
    // Both names are read as C strings further down, so their terminators are checked first.
    if (!Terminated(record->pilotName, sizeof record->pilotName) ||
        !Terminated(record->callSign, sizeof record->callSign))
        return Refuse("player", "name past its field");
    if (record->screen < -1 || record->screen > 20) return Refuse("player", "screen not -1-20");
    if (record->screenColor > 0xFFFFFF) return Refuse("player", "screen colour past 24 bits");
    NetPlayer* player = Find(record->pid);
    const bool fromHost = sender == -1 || sender == HostId();
    if (!fromHost) {
        // Another player speaks only for itself, in the slot the host gave it.
        if (sender != record->pid) return Refuse("player", "not from that player");
        if (!player) return Refuse("player", "not a player of the game");
        if (player->position_ != record->slot) return Refuse("player", "not its slot");
        if (record->pid == LocalId()) return Refuse("player", "about the local player");
    }
    // A move or join needs a free slot; a record cannot push out the player who holds it.
    if (joined_[record->slot] && (!player || player->position_ != record->slot))
        return Refuse("player", "slot held by another player");
    // Worked out before the move, which resets the old slot that player points to. A new player is
    // the controller if the last control record named its id.
    const bool controller = player ? player->controller_ : record->pid == controller_;
    // Only the host gives seats.
    const bool assigned = fromHost ? (record->assigned & 0xff) != 0 : player && player->assigned_;
    // Moving from slot 2 to slot 5 copies the whole player, keeping game_ and whatever the record
    // does not carry, then empties slot 2 and turns a me_ of 2 into 5.
    if (player && player->position_ != record->slot) {
        const int from = player->position_;
        players_[record->slot] = *player;
        joined_[record->slot] = true;
        joined_[from] = false;
        players_[from] = NetPlayer();
        if (me_ == from) me_ = record->slot;
    } else if (!player) {
        JoinPlayer(record->slot);
    }
    // Fetched again, since after a move the old pointer refers to the emptied slot and after a
    // join it is still null.
    player = &players_[record->slot];
    player->pid_ = record->pid;
    player->position_ = record->slot;
    player->status_ = record->status;
    player->creator_ = record->creator != 0;
    // The record's own flag counts when sender is -1. For a record from the network the known
    // controller stands, so a player cannot name itself.
    player->controller_ = sender == -1 ? record->controller != 0 : controller;
    player->kills_ = record->kills;
    player->deaths_ = record->deaths;
    player->score_ = record->score;
    player->assigned_ = assigned;
    player->SetPilotName(record->pilotName);
    player->SetNickName(record->callSign);
    player->screen_ = record->screen;
    player->screenColor_ = record->screenColor;
    player->Changed();
    changed_ = true;
    // Covers a local player who has just been added by the host's record, where the move above had
    // no me_ to correct.
    if (record->pid == LocalId()) me_ = record->slot;
    return true;
}

// Takes the session's settings from the host. The ranges match those of the setters below, such as
// 0-10 for the theater and 0-6 for the skills.
bool NetGame::ReceiveGameUpdate(const _UI_NETGAME* record, int sender) {
    if (!record) return false;
    if (record->controller < -1) return Refuse("game", "controller id");
    if (record->winningScore < 0) return Refuse("game", "winning score");
    if (record->players < 0 || record->players > kSlots) return Refuse("game", "count past 12");
    if (record->completed != 0 && record->completed != 1) return Refuse("game", "flag not 0 or 1");
    if (record->sessionType < kMissionSession || record->sessionType > kFlagSession)
        return Refuse("game", "session type not 0-2");
    const auto within = [](int v, int low, int high) { return v >= low && v <= high; };
    if (!within(record->theater, 0, 10) || !within(record->payload, 0, 255) || !within(record->flightModel, 0, 1) ||
        !within(record->beginMission, 0, 3) || !within(record->wingmenSkill, 0, 6) ||
        !within(record->aircraftSkill[0], 0, 6) || !within(record->aircraftSkill[1], 0, 6) ||
        !within(record->groundSkill[0], 0, 6) || !within(record->groundSkill[1], 0, 6))
        return Refuse("game", "choice out of range");
    for (int v : {record->invulnerable, record->unlimitedFuel, record->unlimitedAmmunition, record->sunblind,
                  record->blackouts, record->radarMode})
        if (!within(v, 0, 1)) return Refuse("game", "switch not 0 or 1");
    if (!within(record->maximumPlayers, 0, kSlots)) return Refuse("game", "maximum past 12");
    if (!Terminated(record->sessionName, sizeof record->sessionName)) return Refuse("game", "name past its field");
    if (sender != -1 && sender != HostId()) return Refuse("game", "not from the session's host");
    winningScore_ = record->winningScore;
    completed_ = record->completed != 0;
    sessionType_ = record->sessionType;
    options_.theater = record->theater;
    options_.payload = record->payload;
    options_.flightModel = record->flightModel;
    options_.beginMission = record->beginMission;
    options_.wingmenSkill = record->wingmenSkill;
    for (int i = 0; i < 2; ++i) {
        options_.aircraftSkill[i] = record->aircraftSkill[i];
        options_.groundSkill[i] = record->groundSkill[i];
    }
    options_.invulnerable = record->invulnerable;
    options_.unlimitedFuel = record->unlimitedFuel;
    options_.unlimitedAmmunition = record->unlimitedAmmunition;
    options_.sunblind = record->sunblind;
    options_.blackouts = record->blackouts;
    options_.radarMode = record->radarMode;
    // A maximum of 0 passes the check but leaves the present one in place.
    if (record->maximumPlayers > 0) maximumPlayers_ = record->maximumPlayers;
    sessionName_ = record->sessionName;
    changed_ = true;
    return true;
}

void NetChat::ReceiveChatMessage(const char* sender, int canned) {
    char text[32];
    // Stands in for the text of a numbered message: 7 is stored as "<canned 7>".
    std::snprintf(text, sizeof text, "<canned %d>", canned);
    ReceiveChatMessage(sender, text);
}

// Sends either a numbered message or free text. With canned above 0 the number goes out and the
// text field stays empty; otherwise the number is 0 and the text is sent, cut to its field.
bool NetChat::SendChatMessage(int destination, const char* name, const char* text, int canned) const {
    // Offsets from the record's start (message offset 12).
    uint8_t record[lobby::kRecordSize] = {};
    Put<int32_t>(record, canned > 0 ? canned : 0);
    // The constants count from the start of the message, but this buffer starts at the record, so
    // kRecordOffset is taken off.
    std::snprintf(reinterpret_cast<char*>(record + lobby::kNameOffset - lobby::kRecordOffset), lobby::kNameSize, "%s",
                  name ? name : "");
    if (canned <= 0)
        std::snprintf(reinterpret_cast<char*>(record + lobby::kTextOffset - lobby::kRecordOffset), lobby::kTextSize,
                      "%s", text ? text : "");
    return SendLobby(connection_, lobby::kChat, destination, record, sizeof record);
}

// The lobby's own state.

void NetPlayer::SetAssigned(bool assigned) {
    if (assigned_ != assigned) changed_ = true;
    assigned_ = assigned;
}

// Reports a change once: reading clears the flag, so a second call gives false until something
// changes again. Two readers would take changes from each other.
bool NetPlayer::Update() {
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

bool NetGame::Update() {
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

void NetGame::SetMaximumNumberOfPlayers(int count) {
    // Out-of-range counts are clamped, not refused: -3 becomes 0. The flag is raised even when the
    // value stays the same.
    maximumPlayers_ = std::clamp(count, 0, kSlots);
    changed_ = true;
}

void NetGame::SetSessionName(const char* name) {
    // Cut to the size of the record's field, so the local name is the same one SendGameUpdate
    // sends.
    sessionName_ = Cut(name, sizeof(_UI_NETGAME::sessionName));
    changed_ = true;
}

void NetGame::SetSessionCreator(const char* name) { sessionCreator_ = Cut(name, NetPlayer::kNickNameLength); }

// Shared by the option setters. A value out of range returns false and changes nothing, so
// SetTheater(11) keeps the old theater; the present value returns true without raising changed_.
bool NetGame::Set(int& field, int v, int low, int high) {
    if (v < low || v > high) return false;
    if (field != v) changed_ = true;
    field = v;
    return true;
}

bool NetGame::SetTheater(int v) { return Set(options_.theater, v, 0, 10); }
bool NetGame::SetPayload(int v) { return Set(options_.payload, v, 0, 255); }
bool NetGame::SetFlightModel(int v) { return Set(options_.flightModel, v, 0, 1); }
bool NetGame::SetBeginMission(int v) { return Set(options_.beginMission, v, 0, 3); }
bool NetGame::SetWingmenSkillLevel(int v) { return Set(options_.wingmenSkill, v, 0, 6); }
// Sides count from 1 and the array from 0, so side 2 reads element 1. Any other side gives 0,
// which is also a valid level.
int NetGame::AircraftSkillLevel(int side) const { return side == 1 || side == 2 ? options_.aircraftSkill[side - 1] : 0; }
bool NetGame::SetAircraftSkillLevel(int side, int v) {
    // The side is tested first, so Set is not given an element outside the array.
    return (side == 1 || side == 2) && Set(options_.aircraftSkill[side - 1], v, 0, 6);
}
int NetGame::GroundForcesSkillLevel(int side) const {
    return side == 1 || side == 2 ? options_.groundSkill[side - 1] : 0;
}
bool NetGame::SetGroundForcesSkillLevel(int side, int v) {
    return (side == 1 || side == 2) && Set(options_.groundSkill[side - 1], v, 0, 6);
}
bool NetGame::SetInvulnerable(int v) { return Set(options_.invulnerable, v, 0, 1); }
bool NetGame::SetUnlimitedFuel(int v) { return Set(options_.unlimitedFuel, v, 0, 1); }
bool NetGame::SetUnlimitedAmmunition(int v) { return Set(options_.unlimitedAmmunition, v, 0, 1); }
bool NetGame::SetSunblind(int v) { return Set(options_.sunblind, v, 0, 1); }
bool NetGame::SetBlackoutsAndRedouts(int v) { return Set(options_.blackouts, v, 0, 1); }
bool NetGame::SetRadarMode(int v) { return Set(options_.radarMode, v, 0, 1); }

// True when each joined player has status kLobby and at least two of them are assigned. One joined
// player in another status blocks the launch, and an empty game gives false.
bool NetGame::VerifyLaunch() const {
    int seated = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!joined_[slot]) continue;
        if (players_[slot].status_ != NetPlayer::kLobby) return false;
        seated += players_[slot].assigned_;
    }
    return seated >= 2;
}

bool NetChat::Message(uint8_t* record, int which) const {
    // Just which = 0 is answered, with the message received last.
    if (!record || which != 0 || received_.empty()) return false;
    std::memset(record, 0, kRecordSize);
    const auto& [sender, text] = received_.back();
    std::snprintf(reinterpret_cast<char*>(record + 8), 32, "%s", sender.c_str());
    // The sender takes bytes 8-39 and the text the rest from byte 40, each cut to leave a
    // terminator; bytes 0-7 stay 0.
    std::snprintf(reinterpret_cast<char*>(record + 40), kRecordSize - 40, "%s", text.c_str());
    return true;
}
