/*
 * Runs the chat line in flight: an opener picks the channel, HandleChar drives a small state
 * machine with the keys, and the line ends as a prepared message, a typed text or a typed command.
 * chatState_ tells which step is active, chatList_ and chatCount_ hold the entries on offer, and
 * the chosen recipient is kept as an index that is looked up again on sending. SetChatMenu with
 * kChatClosed gives input back and clears g_ChatLineOpen, so a closing path has to go through it.
 * The typed text lives in NetChat; radio, player and network are reached through ChatLinks, which
 * GlobalChatLinks implements on the program's globals.
 */
#include "shell/chatline.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "control/playerctl.h"
#include "input/player.h"
#include "net/netconn.h"
#include "outside/corekit/corekit.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/settings/settings.h"
#include "platform/random.h"
#include "render/modelvw.h"
#include "shell/flightend.h"
#include "shell/flywnd.h"
#include "shell/keyacts.h"
#include "shell/keyseam.h"
#include "shell/simulator.h"
#include "world/objman.h"
#include "world/radio.h"

namespace {

// CheatWord accepts words of exactly this length, and CheatResult expects the separating space at
// this offset.
constexpr int kCheatWordLength = 5;
constexpr int kCheatCodeLength = 4;
// The codes after the cheat word, in the order of the results they force
// (0 side 1 wins, 1 side 2 wins, 2 stalemate); the last counts by its
// first three letters.
constexpr const char* kCheatCodes[] = {"WIN1", "WIN2", "DRAW"};
constexpr float kMetresPerFoot = 0.3048f;
constexpr const char* kWarpSender = "WarpPlayer";

constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kEscape = 27;
// Menu states that close the line on a digit or Escape.
constexpr int kChatClosesOnKey1 = 1;
constexpr int kChatClosesOnKey3 = 3;

NetChat* Chat() { return NetChat::Instance(); }

// Compares only as many characters as the word has. Callers that need a separator include it in
// the word, so "MV " does not match a line starting with "MVP".
bool StartsWithWord(const char* line, const char* word, bool anyCase) {
    const size_t n = std::strlen(word);
    return (anyCase ? strncasecmp(line, word, n) : std::strncmp(line, word, n)) == 0;
}

bool IsLetters(const std::string& word) {
    for (char c : word)
        if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    return true;
}

// A whole token as an integer; nothing for any other text.
std::optional<int> WholeNumber(const char* token) {
    // strtok_r returns null when no token is left, and its callers pass that straight in.
    if (!token) return std::nullopt;
    // strtol sets errno only on failure, so an older ERANGE would otherwise look like one from
    // this call.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(token, &end, 10);
    // Refuses text without digits, trailing characters as in "12a", and values outside 32 bits,
    // which a wider long could hold.
    if (end == token || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

// Full damage refuses every channel, while guard gets through at anything less.
bool RadioRefuses(int damage, bool guard) {
    if (damage >= 100) return true;
    if (guard || damage <= 0) return false;
    // The call passes only when the draw is above the damage: at damage 30, draws of 0 to 30
    // refuse and 31 to 99 open the line.
    return !(platform::Random() % 100 > damage);
}

// Being set is enough: the variable's value is not looked at, so even an empty one allows
// commands.
bool ChatCommandsAllowed(bool networkGame) { return !networkGame && std::getenv("VEXCHEATS") != nullptr; }

std::string CheatWord() {
    const char* value = std::getenv("VEXCHEATWORD");
    if (!value) return kDefaultCheatWord;
    const std::string word = value;
    // The length is tested here because IsLetters accepts an empty word.
    if (word.size() == kCheatWordLength && IsLetters(word)) return word;
    debug("WARNING: Chat: VEXCHEATWORD \"%s\" is not five letters; the default word counts\n", value);
    return kDefaultCheatWord;
}

std::optional<int> CheatResult(const char* line, const std::string& word) {
    if (!line || word.size() != kCheatWordLength) return std::nullopt;
    // Matching all five letters proves that the line is at least that long, so reading the
    // character after them stays within the string or on its terminator.
    if (strncasecmp(line, word.c_str(), kCheatWordLength) != 0 || line[kCheatWordLength] != ' ') return std::nullopt;
    const char* code = line + kCheatWordLength + 1;
    for (int result = 0; result < 3; ++result) {
        // Codes are compared as prefixes and in any case: "win2" gives 1, "DRA" and "draw" both
        // give 2, and text after the code is ignored.
        const size_t letters = result == 2 ? kCheatCodeLength - 1 : kCheatCodeLength;
        if (strncasecmp(code, kCheatCodes[result], letters) == 0) return result;
    }
    return std::nullopt;
}

// Looks for the letters anywhere in the text and reads the number right behind each; the digits
// themselves fall through to the default. "x100 y-50 d" gives x 100, y -50 and delta. A repeated
// letter overwrites the earlier value, and null text leaves the defaults.
WarpValues ParseWarp(const char* arguments) {
    WarpValues values;
    for (const char* p = arguments; p && *p; ++p) {
        switch (std::toupper(static_cast<unsigned char>(*p))) {
        case 'X': values.x = static_cast<float>(std::atof(p + 1)); break;
        case 'Y': values.y = static_cast<float>(std::atof(p + 1)); break;
        case 'Z': values.z = static_cast<float>(std::atof(p + 1)); break;
        case 'D': values.delta = true; break;
        default: break;
        }
    }
    return values;
}

// With delta the entries are added, otherwise they replace the position, and an axis entered as 0
// keeps its value. From 10, 20, 30 an entry of 5, 0, 0 gives 5, 20, 30, or 15, 20, 30 with delta.
void ApplyWarp(const WarpValues& values, float start[3]) {
    const float entered[3] = {values.x, values.y, values.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (values.delta)
            start[axis] += entered[axis];
        else if (entered[axis] != 0.0f)
            start[axis] = entered[axis];
    }
}

std::optional<CannedVoice> ParseCannedVoice(const char* line) {
    // strtok_r writes into the text it splits, so it works on a copy; a longer line is cut to fit.
    char copy[_CHAT_MESSAGE::kTextLength];
    std::snprintf(copy, sizeof copy, "%s", line ? line : "");
    char* save = nullptr;
    strtok_r(copy, " ", &save);  // the command word
    const std::optional<int> voice = WholeNumber(strtok_r(nullptr, " ", &save));
    if (!voice) return std::nullopt;
    // The first number is required and the second falls back to 0: "PV 12 3" gives 12 and 3, "PV
    // 12" gives 12 and 0, "PV x" gives nothing.
    return CannedVoice{*voice, WholeNumber(strtok_r(nullptr, " ", &save)).value_or(0)};
}

// ---- the simulator's chat line -----------------------------------------------------

int Simulator::ToggleChatLine(ChatOpener opener) {
    float channel = 0.0f;
    switch (opener) {
    case ChatOpener::Com1: channel = chatLinks_.Com1Frequency(); break;
    case ChatOpener::Com2: channel = kChannelCom2; break;
    case ChatOpener::Guard: channel = kChannelGuard; break;
    case ChatOpener::Network:
        if (!chatLinks_.NetworkGame()) return 0;
        channel = kChannelNetwork;
        break;
    }
    if (g_ChatLineOpen) {
        // A damaged radio may refuse to open, never to close.
        CloseChatLine();
        return 0;
    }
    // The network channel does not use the radio, so damage cannot block it.
    if (opener != ChatOpener::Network && RadioRefuses(chatLinks_.RadioDamage(), opener == ChatOpener::Guard))
        return -1;
    g_ChatLineOpen = true;
    if (NetChat* chat = Chat()) chat->SetSending(true);
    SetChatMenu(kChatRecipients, channel);
    // Balanced by ResumeInput in SetChatMenu's closing branch; without that the player's keyboard
    // would stay suspended.
    chatLinks_.SuspendKeyboard();
    return 0;
}

void Simulator::CloseChatLine() {
    if (NetChat* chat = Chat()) chat->SetSending(false);
    SetChatMenu(kChatClosed, 0.0f);
}

void Simulator::SetChatMenu(int state, float channel) {
    // Zero means that the channel stays as it is, which lets Escape go back to the recipients
    // without knowing the channel.
    if (channel != 0.0f) chatChannel_ = channel;
    if (state == kChatClosed) {
        chatCount_ = 0;
        chatList_ = nullptr;
        g_ChatLineOpen = false;
        if (NetChat* chat = Chat()) chat->SetSending(false);
        chatLinks_.ResumeInput();
    } else if (state == kChatRecipients) {
        // Clears what an earlier line left in the input, also when Escape leads back here from
        // typing.
        if (NetChat* chat = Chat()) {
            chat->ClearInputSender();
            chat->ClearInputMessage();
        }
        chatCount_ = 0;
        // Depends on the channel stored above. SendTypedLine makes the same distinction when it
        // turns the chosen index into receivers, so the two must agree.
        chatList_ = chatChannel_ == kChannelNetwork ? chatLinks_.DefaultRecipients(&chatCount_)
                                                    : chatLinks_.PlayerFlightCallsigns(&chatCount_);
        // Keeps the count at 0 for a null list, since the Choose functions check only the count
        // before indexing.
        if (!chatList_) chatCount_ = 0;
    }
    chatState_ = state;
}

// The count pointer may be null. The list is null while the line is closed.
const RadioMenuItem* Simulator::ChatRecipients(int* count) const {
    if (count) *count = chatCount_;
    return chatList_;
}

// The order of the tests matters: the two states that close on a key swallow everything first,
// then the control keys are handled, then digits as menu choices, and what remains is text.
void Simulator::HandleChar(int code) {
    if (chatState_ == kChatClosesOnKey1 || chatState_ == kChatClosesOnKey3) {
        if (code == kEscape || (code >= '0' && code <= '9')) CloseChatLine();
        return;
    }
    if (code == kBackspace) {
        if (chatState_ == kChatTyping)
            if (NetChat* chat = Chat()) chat->DelInputCharacter();
        return;
    }
    // Steps back one level: from messages or typing to the recipients, and from there to closed.
    if (code == kEscape) {
        if (chatState_ == kChatRecipients)
            CloseChatLine();
        else if (chatState_ == kChatMessages || chatState_ == kChatTyping)
            SetChatMenu(kChatRecipients, 0.0f);
        return;
    }
    if (code == kEnter) {
        if (chatState_ == kChatTyping) EnterLine();
        return;
    }
    // While typing, digits are ordinary text and fall through to the input below.
    if (code >= '0' && code <= '9' && chatState_ != kChatTyping) {
        // Keys 1 to 9 choose entries 0 to 8, and key 0 chooses the tenth, index 9.
        const int index = code == '0' ? 9 : code - '1';
        if (chatState_ == kChatRecipients)
            ChooseRecipient(index);
        else if (chatState_ == kChatMessages)
            ChooseMessage(index);
        return;
    }
    // Text is taken only once a recipient is chosen; letters pressed in the recipient menu are
    // ignored.
    if (chatState_ != kChatMessages && chatState_ != kChatTyping) return;
    if (NetChat* chat = Chat()) chat->AddInputCharacter(static_cast<char>(code));
    // The first character typed over the prepared messages turns the menu into a typed line.
    chatState_ = kChatTyping;
}

void Simulator::ChooseRecipient(int index) {
    chatRecipient_ = index;
    // An empty list has count 0, so this also keeps a null chatList_ from being indexed. An entry
    // that is not available leaves the menu as it was.
    if (index >= chatCount_ || !chatList_[index].available) return;
    if (NetChat* chat = Chat()) chat->SetInputSender(chatList_[index].text);
    // Network recipients get no prepared messages; the line goes straight to typing.
    if (chatChannel_ == kChannelNetwork) {
        chatState_ = kChatTyping;
        return;
    }
    // Replaces the recipients with the messages for this one, so the entry's text had to be read
    // before.
    chatCount_ = 0;
    chatList_ = chatLinks_.RecipientsByType(index, &chatCount_);
    if (!chatList_) chatCount_ = 0;
    chatState_ = kChatMessages;
}

void Simulator::ChooseMessage(int index) {
    chatMessage_ = index;
    if (index >= chatCount_ || !chatList_[index].available) return;
    const RadioMenuItem& entry = chatList_[index];
    // Shows the player the message too: it is written into the input under the player's own
    // callsign, read back, and received locally.
    if (NetChat* chat = Chat()) {
        chat->SetInputSender(chatLinks_.PlayerCallsign());
        chat->SetInputMessage(entry.text);
        _CHAT_MESSAGE shown = {};
        chat->ViewInputMessage(&shown);
        chat->ReceiveChatMessage(shown.sender, shown.text);
    }
    int count = 0;
    // Uses the recipient stored by ChooseRecipient, since the list on offer now holds messages.
    // The line closes even when no receiver is found.
    WorldObject** receivers = chatLinks_.RecipientByIndex(chatRecipient_, &count);
    if (receivers && count > 0) chatLinks_.Send(chatChannel_, chatLinks_.PlayerObject(), receivers, entry.id, count);
    CloseChatLine();
}

void Simulator::EnterLine() {
    // Zeroed, so that without a NetChat the text is an empty string.
    _CHAT_MESSAGE typed = {};
    if (NetChat* chat = Chat()) chat->ViewInputMessage(&typed);
    const bool network = chatLinks_.NetworkGame();
    // A command that reports true ends here; one that reports false has done its work and its text
    // is still sent as a message.
    if (ChatCommandsAllowed(network) && RunsAsCommand(typed.text)) {
        CloseChatLine();
        return;
    }
    // In a network game only the game-end commands run, sent to the others
    // as well.
    if (network && std::getenv("VEXCHEATS")) GameEndCommand(typed.text);
    SendTypedLine(typed.text);
    CloseChatLine();
}

// True means that the line is used up, false that it should also be sent. Only EnterLine calls
// this, after checking that commands are allowed.
bool Simulator::RunsAsCommand(const char* line) {
    // The optional is tested, not the number, because result 0 is a valid one. Setting the state
    // ends the mission with that result forced.
    if (const std::optional<int> result = CheatResult(line, CheatWord())) {
        state_ = kEndMission;
        g_ForcedMissionResult = *result;
        return true;
    }
    if (StartsWithWord(line, "MV ", true)) {
        chatLinks_.ModelViewerCommand(line + 3);
        return true;
    }
    if (StartsWithWord(line, "WP ", true)) {
        Warp(line + 3);
        return true;
    }
    // The commands below are sent on as messages too.
    if (StartsWithWord(line, "PV ", false)) {
        if (const std::optional<CannedVoice> canned = ParseCannedVoice(line))
            chatLinks_.SendCanned(canned->voice, canned->second);
        else
            debug("WARNING: Chat: \"%s\" names no voice\n", line);
    } else {
        GameEndCommand(line);
    }
    return false;
}

// The words are matched in capitals and as prefixes, so text behind them is ignored. The notice
// goes out before the simulator's own state changes.
void Simulator::GameEndCommand(const char* line) {
    if (StartsWithWord(line, "CTFW", false)) {
        chatLinks_.SendGameEnd(2);
        state_ = kFlagGameWon;
    } else if (StartsWithWord(line, "CTFL", false)) {
        chatLinks_.SendGameEnd(1);
        state_ = kFlagGameLost;
    } else if (StartsWithWord(line, "COOP", false)) {
        chatLinks_.SendGameEnd(chatLinks_.PlayerSide());
        state_ = kEndedAtOnce;
    }
}

void Simulator::Warp(const char* arguments) {
    double feet[3];
    if (!chatLinks_.PlayerPositionFeet(feet)) {
        debug("WARNING: Chat: no player flight model to warp\n");
        return;
    }
    const WarpValues values = ParseWarp(arguments);
    // The model's y and z axes point opposite to the world's, so both change sign along with the
    // conversion to metres: a model z of -10000 feet becomes 3048.
    float metres[3] = {static_cast<float>(feet[0]) * kMetresPerFoot, -static_cast<float>(feet[1]) * kMetresPerFoot,
                       -static_cast<float>(feet[2]) * kMetresPerFoot};
    ApplyWarp(values, metres);
    chatLinks_.SetPlayerPosition(metres[0], metres[1], metres[2]);
    char echo[_CHAT_MESSAGE::kTextLength];
    // Echoes the values as entered, not the position that results; with delta the two differ.
    std::snprintf(echo, sizeof echo, "X = %f Y = %f Z = %f", values.x, values.y, values.z);
    if (NetChat* chat = Chat()) chat->ReceiveChatMessage(kWarpSender, echo);
}

void Simulator::SendTypedLine(const char* text) {
    int count = 0;
    // The stored index means a network recipient or a radio recipient depending on the channel,
    // and each has its own lookup.
    WorldObject** receivers = chatChannel_ == kChannelNetwork ? chatLinks_.RecipientsByNumber(chatRecipient_, &count)
                                                              : chatLinks_.RecipientByIndex(chatRecipient_, &count);
    if (receivers && count > 0) chatLinks_.SendText(chatChannel_, chatLinks_.PlayerObject(), receivers, text, count);
}

// ---- the openers ------------------------------------------------------------------

extern "C" {

// The openers ignore their argument. Without a simulator they return 0, the same as for a line
// that opened or closed.
int Com1Send(int) { return g_Simulator ? g_Simulator->ToggleChatLine(ChatOpener::Com1) : 0; }
int Com2Send(int) { return g_Simulator ? g_Simulator->ToggleChatLine(ChatOpener::Com2) : 0; }
int SendGuardMessage(int) { return g_Simulator ? g_Simulator->ToggleChatLine(ChatOpener::Guard) : 0; }
int SetChatMode(int) { return g_Simulator ? g_Simulator->ToggleChatLine(ChatOpener::Network) : 0; }

}  // extern "C"

// ---- the program's chat links ------------------------------------------------------

namespace {

// Holds no state of its own: the globals are read anew on each call, so objects that come and go
// between flights need no registration here.
class GlobalChatLinks final : public Simulator::ChatLinks {
public:
    RadioMenuItem* PlayerFlightCallsigns(int* count) override { return RadioDirector::PlayerFlightCallsigns(count); }
    RadioMenuItem* DefaultRecipients(int* count) override { return RadioDirector::DefaultRecipients(count); }
    RadioMenuItem* RecipientsByType(int kind, int* count) override {
        return RadioDirector::RecipientsByType(kind, count);
    }
    WorldObject** RecipientByIndex(int kind, int* count) override {
        return RadioDirector::RecipientByIndex(kind, count);
    }
    WorldObject** RecipientsByNumber(int index, int* count) override {
        return RadioDirector::RecipientsByNumber(index, count);
    }
    void Send(float channel, WorldObject* speaker, WorldObject** receivers, int messageId, int count) override {
        RadioDirector::Send(channel, speaker, receivers, messageId, count);
    }
    void SendText(float channel, WorldObject* speaker, WorldObject** receivers, const char* text,
                  int count) override {
        RadioDirector::SendText(channel, speaker, receivers, text, count);
    }
    void SendCanned(int voice, int second) override { RadioDirector::SendCanned(voice, second); }

    void SuspendKeyboard() override {
        if (Player* player = Player::Instance()) player->SuspendEvents(1);
    }
    void ResumeInput() override {
        if (Player* player = Player::Instance()) {
            player->ResumeEvents(255);
            player->ActivateAll();
        }
    }

    WorldObject* PlayerObject() override { return g_ObjectManager ? g_ObjectManager->Player() : nullptr; }
    int PlayerSide() override { return keyseam::PlayerSide(); }
    // An empty string stands in for missing pilot settings, so the caller can use the result as
    // text.
    const char* PlayerCallsign() override {
        const PilotSettings* pilot = PlayerPilotSettings();
        return pilot ? pilot->Callsign() : "";
    }
    // Without a player control the starting frequency is used, which still gives the line a
    // channel.
    float Com1Frequency() override {
        return g_PlayerControl ? g_PlayerControl->Com1Frequency() : PlayerControl::kStartCom1Frequency;
    }
    // No player control counts as no damage, so RadioRefuses then lets the line open.
    int RadioDamage() override {
        return g_PlayerControl ? g_PlayerControl->Damage().SystemPercent(PlayerDamage::kRadio) : 0;
    }
    // The model's position is in feet with y and z pointing east and down.
    bool PlayerPositionFeet(double* feet) override {
        if (!g_PlayerFlightModel) return false;
        const Vectort<float> p = g_PlayerFlightModel->Pos();
        feet[0] = p.x, feet[1] = p.y, feet[2] = p.z;
        return true;
    }
    // Metres, world axes; the next move carries the aircraft there.
    void SetPlayerPosition(float x, float y, float z) override {
        if (g_PlayerFlightModel) g_PlayerFlightModel->SetPosition(x, y, z);
    }
    void ModelViewerCommand(const char* text) override {
        if (g_ModelViewer) g_ModelViewer->Command(text);
    }

    // A connection object that is not connected counts as no network game, so its mere existence
    // does not lock the commands.
    bool NetworkGame() override { return g_NetConnection && g_NetConnection->State() != NetConnection::kNotConnected; }
    // The game-end notice goes to the other players of a session (the host
    // sends it).
    void SendGameEnd(int side) override {
        if (g_NetConnection) g_NetConnection->SendGameEnd(side);
    }
};

}  // namespace

Simulator::ChatLinks& Simulator::ProgramChatLinks() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static GlobalChatLinks links;
    return links;
}
