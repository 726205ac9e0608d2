// Screen 4's frame: opening and closing, the main controls, the session
// set-up dialog and the results dialog, and the window procedure that hands
// the lobby and the network notices to their files.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "outside/corekit/corekit.h"
#include "outside/hostlink/hostlink.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/settings/settings.h"
#include "platform/controls.h"
#include "platform/user.h"
#include "screens/inserts.h"
#include "screens/page04/controls.h"
#include "screens/page04/page04.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/dialog.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace page04 {

// The window message that stops and restarts a window's redrawing.
constexpr UINT kSetRedraw = 0x000B;

// Offsets of the transport's records.
constexpr int kServiceSize = 52, kServiceIndex = 32, kNameField = 32;
// Byte offsets into the records; numbers are read with IntAt and texts with Field.
constexpr int kSessionSize = 128, kSessionId = 84, kSessionMost = 88, kSessionTenths = 120;
constexpr int kPlayerSize = 88, kNickName = 4, kFullName = 36;

namespace {

// A missing main-program export answers as if it did nothing.
#define PAGE04_NET(member, ...) \
    (G_fpNetConnection.member ? G_fpNetConnection.member(__VA_ARGS__) : decltype(G_fpNetConnection.member(__VA_ARGS__))())
// The fallback is a value-initialized result of the member's own return type: null for a pointer,
// 0 for a number, false for a bool. Callers therefore test the result and not the export.
#define PAGE04_CAMPAIGN(member, ...) \
    (G_fpCampaignSystem.member ? G_fpCampaignSystem.member(__VA_ARGS__) : decltype(G_fpCampaignSystem.member(__VA_ARGS__))())

// The one state of the screen, shared with the other files through State(). Open replaces it
// whole, and Close frees the results buffer it owns.
ScreenState g_state;

// Copies the bytes because a record is a plain byte block; reading through a cast pointer would
// depend on alignment and break the aliasing rules.
int32_t IntAt(const void* record, int offset) {
    int32_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

// The size test matters: resize alone would fill a shorter text out with NULs.
std::string Cut(std::string text, size_t most) {
    if (text.size() > most) text.resize(most);
    return text;
}

}  // namespace

ScreenState& State() { return g_state; }

NetGame* Game() { return NetGame::Instance(); }

// Null without a game, or when the game does not know this machine's player yet. Many callers use
// this one test to cover the game pointer too.
NetPlayer* Me() {
    NetGame* game = Game();
    return game ? game->Me() : nullptr;
}

void SetImage(int id, int image, WPARAM flags) { Ask(id, UM_SETIMAGE, flags, image); }

void SetText(int id, const std::string& text) { Ask(id, UM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())); }

// Reads at most `most` characters; the extra byte is for the terminating NUL. The text is then cut
// at the first NUL, so a 300-character text comes back as 255 by default. A missing control gives
// an empty text.
std::string Text(int id, int most) {
    HWND control = Control(id);
    if (!control) return "";
    std::string text(static_cast<size_t>(most) + 1, '\0');
    GetWindowTextA(control, text.data(), most + 1);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Wipes what a control shows by drawing the background over it; a control that does not exist is
// skipped. Callers do this before setting a new text so that the old one does not show through.
void Repaint(int id) {
    if (HWND control = Control(id)) UIGraphicsBlitHwndBackground(control, 0, true);
}

void Enable(int id, bool on) {
    if (HWND control = Control(id)) EnableWindow(control, on ? TRUE : FALSE);
}

void Cursor(int cursor) {
    if (UIResources* resources = UIResources::Instance()) SetCursor(resources->Cursor(cursor));
}

std::string String(int id) {
    const char* text = SystemSettings::WindowsDisplayString(static_cast<UINT>(id));
    return text ? text : "";
}

std::string Formatted(int id, const std::string& insert) {
    // The first "%s" takes the insert; nothing of the insert expands.
    const std::string pattern = String(id);
    // Skips the two characters of "%s" and joins the parts by hand. With the pattern "Game of %s"
    // and the insert "%d", the result is "Game of %d". A pattern without "%s" comes back unchanged
    // and the insert is dropped.
    const size_t at = pattern.find("%s");
    return at == std::string::npos ? pattern : pattern.substr(0, at) + insert + pattern.substr(at + 2);
}

// Goes straight to the window as a notification, without needing the control to take a click.
// Being posted, it is handled after the current message.
void PostClick(HWND window, int id) { PostMessageA(window, UM_NOTIFY, static_cast<WPARAM>(id), UM_NOTIFY_CLICKED); }

// The click is posted, so what it triggers runs after the caller has finished. CreateSession, for
// example, can ask for a refresh and still put the message line and cursor back first.
void ClickButton(int id) {
    if (HWND control = Control(id)) PostMessageA(control, BM_CLICK, 0, 0);
}

// Zeroing the id is part of stopping: KillTimer does not remove a WM_TIMER already in the queue,
// and Timer drops such a message because the id no longer matches.
void StopTimer(HWND window) {
    if (g_state.timer) KillTimer(window, g_state.timer);
    g_state.timer = 0;
}

void Box(HWND window, int text) { UIMessageBox(window, kCaption, text, 0); }

void Line(int id) {
    if (UIMaster* master = UIMaster::Instance()) UIMessageLine(master->hWnd(), id, 0);
}

// Writes the whole state into the multi-player settings and saves them. The lobby's values are
// those last read from the game by RefreshOptionDisplay. A failed save shows box 8197, and the
// caller carries on as usual.
void StoreChoices() {
    MissionSettings* m = MissionSettings::MultiPlayer();
    const Options& o = g_state.options;
    m->SetCallsign(g_state.callsign.c_str());
    m->SetService(g_state.service);
    m->SetSessionName(g_state.sessionName.c_str());
    m->SetSessionType(o.sessionType);
    m->SetTheater(o.theater);
    m->SetPayload(o.payload);
    m->SetWinningScore(o.winningScore);
    m->SetFlightModel(o.flightModel);
    m->SetBeginMission(o.beginMission);
    m->SetWingmenSkillLevel(o.wingmenSkill);
    m->SetAircraftSkillLevel(1, o.aircraftSkill[0]);
    m->SetGroundForcesSkillLevel(1, o.groundSkill[0]);
    m->SetAircraftSkillLevel(2, o.aircraftSkill[1]);
    m->SetGroundForcesSkillLevel(2, o.groundSkill[1]);
    m->SetInvulnerable(o.invulnerable);
    m->SetUnlimitedFuel(o.unlimitedFuel);
    m->SetUnlimitedAmmunition(o.unlimitedAmmunition);
    m->SetSunblind(o.sunblind);
    m->SetBlackoutsAndRedouts(o.blackouts);
    m->SetRadarMode(o.radarMode);
    if (!m->Save()) Box(UIMaster::Instance() ? UIMaster::Instance()->hWnd() : nullptr, 8197);
}

// Replaces the realism choices alone; session type, theatre, payload and winning score keep their
// values, so it can also be used during a session.
void PreferencesToModule() {
    const MissionSettings* p = MissionSettings::PlayerPreferences();
    Options& o = g_state.options;
    o.flightModel = p->FlightModel();
    o.beginMission = p->BeginMission();
    o.wingmenSkill = p->WingmenSkillLevel();
    o.aircraftSkill[0] = p->AircraftSkillLevel(1);
    o.groundSkill[0] = p->GroundForcesSkillLevel(1);
    o.aircraftSkill[1] = p->AircraftSkillLevel(2);
    o.groundSkill[1] = p->GroundForcesSkillLevel(2);
    o.invulnerable = p->Invulnerable();
    o.unlimitedFuel = p->UnlimitedFuel();
    o.unlimitedAmmunition = p->UnlimitedAmmunition();
    o.sunblind = p->Sunblind();
    o.blackouts = p->BlackoutsAndRedouts();
    o.radarMode = p->RadarMode();
}

namespace {

void LoadDefaults() {
    const MissionSettings* m = MissionSettings::MultiPlayer();
    Options& o = g_state.options;
    if (strcasecmp(m->Callsign(), "???") == 0) {
        const PilotSettings* pilot = PlayerPilotSettings();
        g_state.callsign = pilot ? pilot->Callsign() : "";
        g_state.service = m->Service();
        // The session name is made from the callsign, so the callsign has to be set first.
        g_state.sessionName = Formatted(3983, g_state.callsign);
        o.sessionType = 1;
        // Theatre 2 when the data set has it, else the player's own.
        o.theater = TheaterSettings::IsValidTheater(2) ? 2 : PlayerMissionSettings()->Theater();
        o.payload = 13;
        o.winningScore = 0;
    } else {
        g_state.callsign = m->Callsign();
        g_state.service = m->Service();
        g_state.sessionName = m->SessionName();
        o.sessionType = m->SessionType();
        o.theater = m->Theater();
        o.payload = m->Payload();
        o.winningScore = m->WinningScore();
    }
    // In both cases the realism choices come from the player preferences, even though StoreChoices
    // also saves them with the multi-player settings.
    PreferencesToModule();
}

// Starts the screen in one of two modes. Non-zero data shows the results of the last game; zero
// loads the choices for a new one.
void Open(HWND window, intptr_t data) {
    CreateTemporaryAirWingSettings();
    // The old buffer has to go before the state is replaced, or its pointer would be lost.
    delete[] g_state.results;
    g_state = ScreenState{};
    // The trailing parentheses zero the buffer, so it reads as an empty text until a results
    // template is loaded into it.
    g_state.results = new (std::nothrow) char[kResultsSize]();
    QX_MemAssert(g_state.results != nullptr, 0, g_state.results);
    SetImage(kBackground, kMainPicture, kFirstShow);
    SetImage(kStrip, kStripPicture, kFirstShow);
    SetText(kPanel, String(3852));
    UIGraphicsLoadShadowMap(kDialogPicture);
    if (data != 0) {
        // Posted, so the results dialog is created after this initialization has finished.
        PostClick(window, kResultsTrigger);
    } else {
        Enable(kResultsTrigger, false);
        LoadDefaults();
    }
    Enable(kIdle, false);
    Enable(kSave, false);
}

void Close(HWND window) {
    StopTimer(window);
    UIGraphicsFreeShadowMap();
    delete[] g_state.results;
    g_state.results = nullptr;
    // Undoes the setting made in CreateSession, where this screen takes over answering joiners.
    if (NetGame* game = NetGame::Instance()) game->SetAnswerJoins(true);
}

// ---- the set-up dialog ----------------------------------------------------------------

bool RefreshPlayers() {
    // Lists the players of the selected session and returns whether there were any. The refresh
    // button is off while the list is rebuilt and comes back on at the end in either case.
    Enable(kRefresh, false);
    Line(8224);
    Ask(kPlayers, UM_RESETCONTENT);
    bool listed = false;
    if (g_state.serviceOpen) {
        const LRESULT row = Ask(kSessions, UM_GETVALUE);
        // The list keeps the session's id as the row's item data; -1 stands for no selection.
        const int session = row >= 0 ? static_cast<int>(Ask(kSessions, UM_GETITEMDATA, static_cast<WPARAM>(row))) : -1;
        int count = 0;
        const auto* players = reinterpret_cast<const uint8_t*>(PAGE04_NET(GetSessionPlayers, session, &count));
        if (players) {
            for (int i = 0; i < count; ++i) {
                // Records follow each other every 88 bytes: player 2 starts at byte 176 with the
                // id, and the nickname is at 180.
                const uint8_t* p = players + i * kPlayerSize;
                const std::string nick = Field(p + kNickName, kNickField);
                Ask(kPlayers, UM_ADDSTRING, static_cast<WPARAM>(IntAt(p, 0)), reinterpret_cast<LPARAM>(nick.c_str()));
            }
            listed = count > 0;
        }
    }
    if (!listed) {
        const std::string none = String(3851);
        // An empty list still gets a row with a text. Its item data is kNoPlayerRow in place of a
        // player id.
        Ask(kPlayers, UM_ADDSTRING, kNoPlayerRow, reinterpret_cast<LPARAM>(none.c_str()));
    }
    Line(1024);
    Enable(kRefresh, true);
    return listed;
}

// Gives the session's id, not its place in the list. Callers have to expect two other answers: -1
// for no selection and kNoSessionRow for the placeholder shown while no service is open.
int SelectedSession() {
    const LRESULT row = Ask(kSessions, UM_GETVALUE);
    return row >= 0 ? static_cast<int>(Ask(kSessions, UM_GETITEMDATA, static_cast<WPARAM>(row))) : -1;
}

// Reacts to a new selection in the session list: join is offered when the session has room, and
// the player list follows. An empty list or the placeholder row changes nothing.
void SessionsChanged() {
    const LRESULT rows = Ask(kSessions, UM_GETCOUNT);
    const int session = SelectedSession();
    if (rows <= 0 || session == kNoSessionRow || session < 0) return;
    if (!PAGE04_NET(SessionFull, session)) Enable(kJoin, true);
    else Enable(kJoin, false);
    RefreshPlayers();
}

// Opens the selected service and starts looking for sessions. The first listing is left to the
// timer, one second later, so this click is finished before the search begins.
void OpenService() {
    Cursor(UI_CURSOR_WAITING);
    Enable(kOpenService, false);
    Line(8223);
    const LRESULT row = Ask(kServices, UM_GETVALUE);
    // With no row selected, service index 0 is tried.
    const int index = row >= 0 ? static_cast<int>(Ask(kServices, UM_GETITEMDATA, static_cast<WPARAM>(row))) : 0;
    HWND window = UIMaster::Instance()->hWnd();
    if (PAGE04_NET(OpenService, index)) {
        g_state.serviceOpen = true;
        // Makes the next RefreshSessions treat its listing as the first one, with the waiting
        // cursor and redrawing held.
        g_state.firstEnumeration = true;
        g_state.service = index;
        // Chat and game may still hold an earlier session, so both are cleared before a new one
        // can be created or joined.
        if (NetChat* chat = NetChat::Instance()) chat->Reset();
        if (NetGame* game = NetGame::Instance()) game->Reset();
        StopTimer(window);
        g_state.timer = SetTimer(window, kServiceTimer, 1000, nullptr);
    } else {
        Box(window, kUILastNetworkError);
        // The refresh handler enables the open button again when no service is open; it was
        // switched off at the top.
        ClickButton(kRefresh);
    }
    Line(1024);
    Cursor(UI_CURSOR_NORMAL);
}

// The flag is cleared before the refresh click, so RefreshSessions takes its branch for no open
// service and resets the buttons.
void CloseService(HWND window) {
    StopTimer(window);
    g_state.serviceOpen = false;
    if (G_fpNetConnection.CloseService) G_fpNetConnection.CloseService();
    ClickButton(kRefresh);
}

// The game's choices from the module's, in the lobby's order.
void OptionsToNewGame(NetGame& game) {
    // Adds the four lobby choices to the realism choices. It serves a game that is being created
    // or joined, where nothing has been set yet.
    const Options& o = g_state.options;
    game.SetSessionType(o.sessionType);
    game.SetTheater(o.theater);
    game.SetPayload(o.payload);
    game.SetWinningScore(o.winningScore);
    OptionsToGame(game);
}

// Creates a session with this machine as creator and controller, fills in the game, enters the own
// player and moves on to the lobby. On failure the network error is shown and the set-up dialog
// stays, with the refresh putting its buttons right.
void CreateSession(HWND window) {
    Cursor(UI_CURSOR_WAITING);
    Enable(kCreate, false);
    Enable(kJoin, false);
    Line(8225);
    // The 31 characters and a terminating NUL fill the transport's 32-byte nickname field.
    g_state.callsign = Cut(g_state.callsign, kCutName);
    // Built from the callsign after that has been cut, then cut itself, because the pattern's own
    // words add to the length.
    g_state.sessionName = Cut(Formatted(3983, g_state.callsign), kCutName);
    MissionSettings::MultiPlayer()->SetCallsign(g_state.callsign.c_str());
    const PilotSettings* pilot = PlayerPilotSettings();
    const char* pilotName = pilot ? pilot->PilotName() : "";
    if (PAGE04_NET(CreateNewSession, g_state.sessionName.c_str(), NetGame::kSlots, 0, nullptr, 1,
                   VersionSettings::MPCheck(), 0, pilotName, g_state.callsign.c_str())) {
        g_state.inSession = true;
        const auto* info = reinterpret_cast<const uint8_t*>(PAGE04_NET(SessionInfo));
        const auto* self = reinterpret_cast<const uint8_t*>(PAGE04_NET(PlayerInfo));
        NetGame* game = NetGame::Instance();
        if (info && self && game) {
            const int me = IntAt(self, 0);
            const std::string nick = Field(self + kNickName, kNickField);
            // The creator is the controller from the start, so the game gets this player's id.
            game->SetPidController(me);
            game->SetSessionId(IntAt(info, kSessionId));
            game->SetSessionStatus(0);
            game->SetJoinAutomatically(true);
            game->SetCurrentNumberOfPlayers(0);
            game->SetMaximumNumberOfPlayers(IntAt(info, kSessionMost));
            game->SetSessionName(Field(info, kNameField).c_str());
            game->SetSessionCreator(nick.c_str());
            // This screen answers joiners itself (message 8).
            game->SetAnswerJoins(false);
            // Has to be done before OpenLobby, which already reads the session type for the
            // controller's row.
            OptionsToNewGame(*game);
            // The creator's own player is entered directly and marked as seated, connected and in
            // control. OpenLobby depends on the last mark: without it the choosers would be
            // disabled and row 0 left blank.
            if (NetPlayer* player =
                    game->PlayerJoinedSession(me, Field(self + kFullName, kFullField).c_str(), nick.c_str(), true)) {
                player->SetCreator(true);
                player->SetAssigned(true);
                player->SetConnected(true);
                player->SetController(true);
            }
            CloseSetupForLobby(window);
            OpenLobby(window);
        }
    } else {
        Box(window, kUILastNetworkError);
        ClickButton(kRefresh);
    }
    Line(1024);
    Cursor(UI_CURSOR_NORMAL);
}

// Joins the selected session. It does not open the lobby itself: after a successful join it sends
// UM_ID_JOIN to all players and leaves the set-up dialog in place.
void JoinSession(HWND window) {
    const int session = SelectedSession();
    if (session < 0 || session == kNoSessionRow) return;
    int count = 0;
    const auto* players = reinterpret_cast<const uint8_t*>(PAGE04_NET(GetSessionPlayers, session, &count));
    // Callsigns must differ by more than case: with "Viper" in the session, "VIPER" is turned away
    // with box 8206 before anything is sent. Without a player list the check is skipped.
    for (int i = 0; players && i < count; ++i)
        if (strcasecmp(Field(players + i * kPlayerSize + kNickName, kNickField).c_str(), g_state.callsign.c_str()) ==
            0) {
            Box(window, 8206);
            return;
        }
    Cursor(UI_CURSOR_WAITING);
    Enable(kCreate, false);
    Enable(kJoin, false);
    Line(8226);
    g_state.callsign = Cut(g_state.callsign, kCutName);
    MissionSettings::MultiPlayer()->SetCallsign(g_state.callsign.c_str());
    const PilotSettings* pilot = PlayerPilotSettings();
    if (PAGE04_NET(JoinSession, session, pilot ? pilot->PilotName() : "", g_state.callsign.c_str())) {
        g_state.inSession = true;
        if (NetGame* game = NetGame::Instance()) OptionsToNewGame(*game);
        // Carries this machine's version check value, the same kind of value CreateSession gives
        // to the new session.
        UISendUserMessage(window, UM_ID_JOIN, kUMAllPlayers, 0, VersionSettings::MPCheck());
    } else {
        Box(window, kUILastNetworkError);
        ClickButton(kRefresh);
    }
    Line(1024);
    Cursor(UI_CURSOR_NORMAL);
}

// Goes back to the main controls and gives up the service. With the dialog state at kNoDialog, the
// panel and the back button work again.
void CloseSetup(HWND window) {
    StopTimer(window);
    g_state.dialog = kNoDialog;
    StoreChoices();
    g_state.serviceOpen = false;
    g_state.inSession = false;
    if (G_fpNetConnection.CloseService) G_fpNetConnection.CloseService();
    UIDestroyDialog(window, g_setup, true);
    SetImage(kBackground, kMainPicture, kAgain);
    SetImage(kStrip, kStripPicture, kAgain);
    // Notify blanked the panel's text when the dialog opened, so it is put back here.
    SetText(kPanel, String(3852));
}

// The dialog edits a copy, so the callsign stays as it was when the dialog is cancelled or the
// text is empty. The limit of 255 leaves the last byte of the buffer for the NUL.
void ChooseCallsign(HWND window) {
    char text[256] = {};
    std::snprintf(text, sizeof text, "%s", g_state.callsign.c_str());
    intptr_t data = 0;
    if (UIDialogList(window, 2328, 1, &data, text, 255) == 1 && text[0]) {
        g_state.callsign = text;
        Repaint(kCallsignValue);
        SetText(kCallsignValue, g_state.callsign);
    }
}

// ---- the results ----------------------------------------------------------------------

void ShowResults(HWND window) {
    // Gathers a row of figures for each player and one line for the outcome as numbered inserts,
    // loads the template for the kind of game with them, and shows the text.
    Cursor(UI_CURSOR_WAITING);
    UICreateDialog(window, g_results, true);
    SetImage(kBackground, kDialogPicture, kFirstShow);
    screens::Inserts inserts(85);
    NetGame* game = NetGame::Instance();
    const int generation = PAGE04_CAMPAIGN(GenerationType);
    int row = 0;
    const NetPlayer* best = nullptr;
    for (int slot = 0; game && slot < NetGame::kSlots; ++slot) {
        const NetPlayer* p = game->GetNetPlayer(slot);
        // Empty slots are skipped and the row number does not advance, so the listed players stand
        // without gaps.
        if (!p) continue;
        char cell[64];
        // Seven inserts go to a row, counted from 1: row 0 uses 1 to 7, row 1 uses 8 to 14, row 11
        // uses 78 to 84. Insert 85 is the outcome.
        const int first = row * 7 + 1;
        inserts[first] = screens::Literal(PaddedName(p->NickName()).c_str());
        if (generation == 6) {
            inserts[first + 1] = String(1042);
        } else {
            // The sign is printed too, with at least two digits: 5 gives "+05" and -3 gives "-03".
            // The counts further down use four digits, so 37 gives "0037".
            std::snprintf(cell, sizeof cell, "%+.2d", p->Score());
            inserts[first + 1] = cell;
        }
        std::snprintf(cell, sizeof cell, "%+.2d", p->Kills());
        inserts[first + 2] = cell;
        std::snprintf(cell, sizeof cell, "%+.2d", p->Deaths());
        inserts[first + 3] = cell;
        std::snprintf(cell, sizeof cell, "%.4d", p->Bombs());
        inserts[first + 4] = cell;
        std::snprintf(cell, sizeof cell, "%.4d", p->Bullets());
        inserts[first + 5] = cell;
        std::snprintf(cell, sizeof cell, "%.4d", p->Missiles());
        inserts[first + 6] = cell;
        // The score must be above 0 and strictly better, so on a tie the player in the lower slot
        // stays the best.
        if (p->Score() > 0 && (!best || p->Score() > best->Score())) best = p;
        ++row;
    }
    std::string outcome;
    // A lost connection is tested first and overrides the outcome the game would otherwise show.
    if (game && game->LostConnection()) {
        outcome = String(3857);
    } else if (generation == 4 && game && game->WinningScore() > 0) {
        // When nobody has reached the winning score, the outcome stays empty.
        if (best && best->Score() >= game->WinningScore())
            outcome = screens::Literal((String(3854) + " : " + best->NickName()).c_str());
    } else if (generation == 5 && game && game->Completed()) {
        const NetPlayer* me = game->Me();
        outcome = String(me && me->Victory() ? 3856 : 3855);
    } else if (generation == 6) {
        outcome = String(3853) + " : " + String(ResultText(game ? game->MissionResult() : -1));
    }
    inserts[85] = screens::Short(outcome);
    int templateId = 0;
    // The numbers are those Launch sets from the session type: 6 for type 0, 4 for type 1 and 5
    // for type 2. Another number loads no template, and the zeroed buffer shows as an empty text.
    switch (PlayerMissionSettings()->GenerationType()) {
        case 6: templateId = 10512; break;
        case 4: templateId = 10513; break;
        case 5: templateId = 10514; break;
    }
    if (templateId && g_state.results)
        UILoadText(SystemSettings::WindowsStringTable(), static_cast<UINT>(templateId), g_state.results, kResultsSize,
                   inserts.Arguments());
    if (g_state.results) SetText(kResultsText, g_state.results);
    Cursor(UI_CURSOR_NORMAL);
}

// ---- the main controls ----------------------------------------------------------------

void Reference(HWND window, int screen) {
    // The screen's file is looked for first; if it is not there, a box says so and the player
    // stays on this screen.
    if (!FileSettings::Find(UIScreenFileName(screen), false)) {
        Box(window, 1050);
        return;
    }
    UILoadScreen(window, screen, true, 0);
}

// Saves the choices before the usual exit question when a dialog is open. The timer and the dialog
// are taken down when the handler answers 6, so a player who changes their mind finds the dialog
// still working.
void Exit(HWND window) {
    if (g_state.dialog == kSetup) {
        StoreChoices();
        if (UIDefaultExitButtonHandler(window) == 6) {
            StopTimer(window);
            UIDestroyDialog(window, g_setup, true);
        }
        return;
    }
    if (g_state.dialog == kLobby) {
        NetGame* game = NetGame::Instance();
        const NetPlayer* me = game ? game->Me() : nullptr;
        // The creator is asked this extra question first, as when leaving the lobby.
        if (me && me->Creator() && UIMessageBox(window, kCaption, 8213, 4) != 6) return;
        StoreChoices();
        if (UIDefaultExitButtonHandler(window) == 6) {
            StopTimer(window);
            UIDestroyDialog(window, g_lobby, true);
        }
        return;
    }
    UIDefaultExitButtonHandler(window);
}

// The order decides who gets a click: the lobby first, then the main controls and the results, and
// the set-up controls last, while their dialog is open.
void Notify(HWND window, int id) {
    if (g_state.dialog == kLobby && LobbyClick(window, id)) return;
    switch (id) {
        case kReferenceAircraft: Reference(window, 8); return;
        case kReferenceWeapons: Reference(window, 9); return;
        case kPanel:
            // Ignored while a dialog is up, so the set-up dialog is not created twice or over the
            // lobby.
            if (g_state.dialog != kNoDialog) return;
            SetText(kPanel, "");
            OpenSetup(window);
            return;
        case kBack:
            if (g_state.dialog != kNoDialog) return;
            // Drops the temporary settings that Open created.
            DestroyTemporaryAirWingSettings();
            UIDefaultCancelButtonHandler(window);
            return;
        case kUIIdOptions:
            UIDefaultOptionsButtonHandler(window);
            return;
        case kUIIdExit: Exit(window); return;
        case kResultsTrigger: ShowResults(window); return;
    }
    if (id >= kResultsTop && id <= kResultsBottom) {
        UIDestroyDialog(window, g_results, true);
        // Loading screen 4 again with data 0 starts it afresh after the results.
        UILoadScreen(window, 4, false, 0);
        return;
    }
    if (g_state.dialog != kSetup) return;
    switch (id) {
        case kSetupTop:
        case kSetupLeft:
        case kSetupRight: CloseSetup(window); break;
        case kCallsignChooser: ChooseCallsign(window); break;
        case kServices: {
            const LRESULT row = Ask(kServices, UM_GETVALUE);
            // Remembered at once, so StoreChoices saves the selection even if the service is not
            // opened.
            if (row >= 0) g_state.service = static_cast<int>(Ask(kServices, UM_GETITEMDATA, static_cast<WPARAM>(row)));
            break;
        }
        case kOpenService: OpenService(); break;
        case kCloseService: CloseService(window); break;
        case kRefresh:
            // The player list is rebuilt when at least one session was listed.
            if (RefreshSessions(window)) RefreshPlayers();
            break;
        case kSessions: SessionsChanged(); break;
        case kCreate: CreateSession(window); break;
        case kJoin: JoinSession(window); break;
    }
}

// A tick counts when its id is also the one in the state, which discards a late message from a
// stopped timer. The service timer fires once per opening, since it stops itself; the lobby timer
// keeps running.
void Timer(HWND window, UINT_PTR id) {
    if (id == kServiceTimer && g_state.timer == kServiceTimer) {
        StopTimer(window);
        ClickButton(kRefresh);
    } else if (id == kLobbyTimer && g_state.timer == kLobbyTimer) {
        LobbyTimer(window);
    }
}

}  // namespace

// Builds the set-up dialog, lists the services with the remembered one selected, and leaves the
// session list and the buttons to the refresh click.
void OpenSetup(HWND window) {
    Cursor(UI_CURSOR_WAITING);
    g_state.dialog = kSetup;
    UICreateDialog(window, g_setup, true);
    SetImage(kBackground, kDialogPicture, kAgain);
    SetImage(kStrip, kStripPicture, kFirstShow);
    SetImage(kCallsignChooser, kChooserImage, kAgain);
    SetText(kCallsignValue, g_state.callsign);
    int count = 0;
    const auto* services = reinterpret_cast<const uint8_t*>(PAGE04_NET(GetServices, &count));
    // The selection goes by place in the list and the state by service index. If the remembered
    // index 3 stands second, chosen is 1; if it is not listed, the first row is taken.
    int chosen = 0;
    for (int i = 0; services && i < count; ++i) {
        const uint8_t* s = services + i * kServiceSize;
        const std::string name = Field(s, kNameField);
        const int index = IntAt(s, kServiceIndex);
        Ask(kServices, UM_ADDSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(name.c_str()));
        if (index == g_state.service) chosen = i;
    }
    Ask(kServices, UM_SETVALUE, static_cast<WPARAM>(chosen));
    ClickButton(kRefresh);
    Enable(kUIIdExit, true);
    Enable(kUIIdOptions, true);
    Cursor(UI_CURSOR_NORMAL);
}

// Rebuilds the session list and sets the buttons according to whether a service is open. Returns
// true when at least one session is listed, which is the caller's sign to list its players.
bool RefreshSessions(HWND window) {
    Enable(kRefresh, false);
    Line(8224);
    Ask(kSessions, UM_RESETCONTENT);
    bool listed = false;
    if (g_state.serviceOpen) {
        int count = 0;
        const uint8_t* sessions = nullptr;
        if (g_state.firstEnumeration) {
            Cursor(UI_CURSOR_WAITING);
            // Holds the window's drawing during the first listing. Turning it on again does not
            // repaint by itself, so the whole window is invalidated afterwards.
            SendMessageA(window, kSetRedraw, FALSE, 0);
            sessions = reinterpret_cast<const uint8_t*>(PAGE04_NET(GetSessions, &count));
            SendMessageA(window, kSetRedraw, TRUE, 0);
            InvalidateRect(window, nullptr, TRUE);
            g_state.firstEnumeration = false;
        } else {
            sessions = reinterpret_cast<const uint8_t*>(PAGE04_NET(GetSessions, &count));
        }
        // The transport answers null for an empty list too: no session,
        // and a session can still be created.
        if (!sessions) count = 0;
        const std::string pattern = String(3984);
        for (int i = 0; i < count; ++i) {
            const uint8_t* s = sessions + i * kSessionSize;
            const std::string row = SessionRow(pattern, Field(s, kNameField), static_cast<uint32_t>(IntAt(s, kSessionTenths)),
                                               UIModemConnection());
            Ask(kSessions, UM_ADDSTRING, static_cast<WPARAM>(IntAt(s, kSessionId)), reinterpret_cast<LPARAM>(row.c_str()));
        }
        if (count > 0) {
            // Selecting the first row gives RefreshPlayers a session to list and makes the enabled
            // join button usable at once.
            Ask(kSessions, UM_SETVALUE, 0);
            Enable(kJoin, true);
            listed = true;
        } else {
            Enable(kJoin, false);
        }
        // While a service is open, another cannot be chosen or opened until this one is closed.
        // The branch below sets the opposite.
        Enable(kServices, false);
        Enable(kOpenService, false);
        Enable(kCloseService, true);
        Enable(kCreate, true);
        Enable(kRefresh, true);
    } else {
        const std::string none = String(3850);
        // The placeholder carries kNoSessionRow as its item data, and SessionsChanged and
        // JoinSession check for it so that it is not taken as a session.
        Ask(kSessions, UM_ADDSTRING, kNoSessionRow, reinterpret_cast<LPARAM>(none.c_str()));
        Enable(kServices, true);
        Enable(kOpenService, true);
        Enable(kCloseService, false);
        Enable(kCreate, false);
        Enable(kJoin, false);
        Enable(kRefresh, false);
    }
    Line(1024);
    return listed;
}

// Unlike CloseSetup, this keeps the service and the session open and saves nothing, because the
// lobby goes on using them.
void CloseSetupForLobby(HWND window) {
    StopTimer(window);
    UIDestroyDialog(window, g_setup, true);
}

}  // namespace page04

using namespace page04;

extern "C" {

int32_t Page04Reference = 0;

_UI_CONTROL* UIGetScreen() { return g_main; }
_UI_CONTROL* UIGetScreen_() { return g_main; }

// Messages are shared out by number: opening, closing, controls and timers stay in this file, and
// 0x2004 to 0x2007 pass network notices on. For three of those lParam is the address of the
// record. The answer is 0 for every message.
LRESULT UIWndProcScreen(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Here lParam is Open's data: non-zero asks for the results, zero for a new game.
        case UM_INITSCREEN: Open(window, lParam); break;
        case UM_TERMSCREEN: Close(window); break;
        case UM_NOTIFY:
            // Other notification codes are dropped, so Notify need not tell a click from a changed
            // selection.
            if (lParam == UM_NOTIFY_CLICKED || lParam == UM_NOTIFY_CHANGED) Notify(window, static_cast<int>(wParam));
            break;
        case WM_TIMER: Timer(window, wParam); break;
        case 0x2004: Received(window, reinterpret_cast<const uint8_t*>(lParam)); break;
        case 0x2005: ConnectionLost(window); break;
        case 0x2006: PlayerQuit(window, reinterpret_cast<const uint8_t*>(lParam)); break;
        case 0x2007: PlayerJoined(window, reinterpret_cast<const uint8_t*>(lParam)); break;
    }
    return 0;
}

LRESULT UIWndProcScreen_(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return UIWndProcScreen(window, message, wParam, lParam);
}

}  // extern "C"
