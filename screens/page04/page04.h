// Screen 4, network play: the main controls, the session set-up dialog
// (services, sessions, players, create and join), the lobby (the game's
// choices, the players' rows, chat, launch) and the results of the last
// network game. What the module's files share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/user.h"
#include "screens/controls.h"
#include "ui/panelwnd/uicontrol.h"

class NetGame;
class NetPlayer;
class Panelwnd;

namespace page04 {

enum : int {
    kBackground = 1000, kStrip = 1001, kSave = 1003, kSend = 1048,
    kReferenceAircraft = 14001, kReferenceWeapons = 14002, kPanel = 14003, kIdle = 14004, kBack = 14005,
    kSetupTop = 14006, kSetupLeft = 14007, kSetupRight = 14008,
    kCallsignChooser = 14010, kCallsignValue = 14012, kServices = 14014, kOpenService = 14015,
    kCloseService = 14016, kSessions = 14018, kCreate = 14019, kJoin = 14020, kPlayers = 14022, kRefresh = 14023,
    kLeaveTop = 14024, kLeaveLeft = 14025, kLeaveRight = 14026,
    kSessionName = 14028, kTypeChooser = 14029, kTypeValue = 14031, kTheatreChooser = 14032, kTheatreValue = 14034,
    kPayloadChooser = 14035, kPayloadValue = 14037, kScoreChooser = 14038, kScoreValue = 14040,
    kMostPlayers = 14042, kNowPlayers = 14044, kFirstRow = 14048,
    kSummary = 14085, kChatList = 14087, kChatEntry = 14088, kAskUpdates = 14090, kLaunch = 14091,
    kResultsTop = 14092, kResultsBottom = 14095, kResultsText = 14096, kResultsTrigger = 14097,
};

constexpr int kRows = 12;
constexpr int kRowButton(int r) { return kFirstRow + 3 * r; }
constexpr int kRowStatus(int r) { return kFirstRow + 3 * r + 1; }
constexpr int kRowName(int r) { return kFirstRow + 3 * r + 2; }

constexpr int kCaption = 8192;
constexpr int kChooserImage = 10899, kMainPicture = 10467, kDialogPicture = 10549, kStripPicture = 10215;
constexpr WPARAM kFirstShow = 6, kAgain = 10;  // image request flags
constexpr UINT_PTR kServiceTimer = 1028, kLobbyTimer = 2056;
constexpr int kTextSize = 260;
constexpr int kCutName = 31;
constexpr int kNoSessionRow = 4660, kNoPlayerRow = 17185;
constexpr int kChatSound = 20117;

enum DialogState : int { kNoDialog = -1, kSetup = 1, kLobby = 2 };

// The lobby's choices, in the order they go to the game.
struct Options {
    int sessionType = 1, theater = 2, payload = 13, winningScore = 0;
    int flightModel = 0, beginMission = 0, wingmenSkill = 2;
    int aircraftSkill[2] = {2, 2}, groundSkill[2] = {2, 2};
    int invulnerable = 0, unlimitedFuel = 0, unlimitedAmmunition = 0, sunblind = 1, blackouts = 1, radarMode = 0;
};

struct ScreenState {
    int dialog = kNoDialog;
    int service = 0;  // the chosen service's index
    std::string callsign, sessionName;
    Options options;
    char* results = nullptr;  // kResultsSize bytes
    UINT_PTR timer = 0;
    bool serviceOpen = false, inSession = false, firstEnumeration = false;
    int warnedTheatre = -1;  // the unplayable theatre the chat was told of
};
constexpr int kResultsSize = 0x3000;
ScreenState& State();

// The transport's player records: the nickname's and full name's fields.
constexpr int kNickField = 32, kFullField = 52;

// The lobby's game and this machine's player in it, null outside a session.
NetGame* Game();
NetPlayer* Me();

// The framework's controls and the main program.
using screens::Ask;
using screens::Control;
using screens::Find;
void SetImage(int id, int image, WPARAM flags);
void SetText(int id, const std::string& text);
std::string Text(int id, int most = 255);
void Repaint(int id);
void Enable(int id, bool on);
void Cursor(int cursor);
std::string String(int id);
// A printf-style string of the table with one text insert, the insert
// taken as it stands.
std::string Formatted(int id, const std::string& insert);
void PostClick(HWND window, int id);
void ClickButton(int id);
void StopTimer(HWND window);
void StoreChoices();
void Box(HWND window, int text);
// A string id in the message line (1024 clears it).
void Line(int id);

// The session set-up dialog (screen.cpp).
void OpenSetup(HWND window);
bool RefreshSessions(HWND window);
void CloseSetupForLobby(HWND window);

// The lobby (lobby.cpp).
void OpenLobby(HWND window);
void RefreshOptionDisplay(HWND window);
void RefreshOptionEnabling();
void RefreshRow(const NetPlayer* player);
bool LobbyClick(HWND window, int id);
void LobbyTimer(HWND window);
void Launch(HWND window);
void LeaveLobby(HWND window, bool ask);
// The thirteen realism choices of the module into the game.
void OptionsToGame(NetGame& game);
// The thirteen realism choices from the player preferences.
void PreferencesToModule();

// The network messages and the chat (talk.cpp).
void Received(HWND window, const uint8_t* message);
void PlayerJoined(HWND window, const uint8_t* record);
void PlayerQuit(HWND window, const uint8_t* record);
void ConnectionLost(HWND window);
void SendChat(HWND window);
void ShowChatLine(const std::string& name, const std::string& text);
void ChatToAll(const std::string& text);

// Texts (text.cpp): pure, so the tests take them as they stand.

// A chat text as the list shows it: one piece under 40 characters, else
// at most 10 pieces broken at the last blank before each 40-character limit
// (the blank not shown), or at the limit itself when a piece has none
// (nothing lost there).
std::vector<std::string> ChatPieces(const std::string& text);
// The session list's row: the name and the count in tenths.
std::string SessionRow(const std::string& pattern, const std::string& name, uint32_t tenths, bool modem);
// A text field of a network record: at most `size` bytes, stopping at the
// field's first NUL.
std::string Field(const uint8_t* at, int size);
// The nickname padded with blanks to 28 characters.
std::string PaddedName(const std::string& name);
// The status text id of row r in a session type; 0 for a type without one.
int RowStatusText(int sessionType, int row);
// The string id of a mission result (2 reads 6329).
int ResultText(int result);
// The maximum number of players of a session type; 0 for others.
int MostPlayers(int sessionType);
// The summary's lines as (label, value) string ids; a value of 0 is none.
std::vector<std::pair<int, int>> SummaryLines(const Options& options);

}  // namespace page04
