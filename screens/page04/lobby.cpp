// Screen 4's lobby: the game's choices as the controller sets them and
// every machine shows them, the players' rows and seats, the lobby timer
// that keeps the machines in step, and the launch.
#include <cstdlib>
#include <string>

#include "campaign/theatdesc.h"
#include "outside/corekit/corekit.h"
#include "outside/hostlink/hostlink.h"
#include "outside/lobbykit/lobbykit.h"
#include "outside/settings/settings.h"
#include "platform/user.h"
#include "screens/page04/controls.h"
#include "screens/page04/page04.h"
#include "ui/panelsvc/dialog.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace page04 {

namespace {

// These four are switched together, both when the lobby opens and when a session type allows all
// or none of them.
constexpr int kChoosers[] = {kTypeChooser, kTheatreChooser, kPayloadChooser, kScoreChooser};
constexpr int kScreenAfterLaunch = 20;

// False outside a session as well, because Me() is null there. A true answer therefore also means
// Game() is not null, and callers rely on that.
bool Controlling() {
    const NetPlayer* me = Me();
    return me && me->Controller();
}

// Switching a chooser off blits the background over it, so the button picture drawn earlier does
// not stay behind. Switching it on asks for the picture again.
void EnableChooser(int id, bool on) {
    Enable(id, on);
    if (on)
        SetImage(id, kChooserImage, kAgain);
    else
        Repaint(id);
}

// The row a player's position names; -1 (with a WARNING) for one outside
// the table or the session.
int RowOf(const NetPlayer& player) {
    const int row = player.Position();
    const NetGame* game = Game();
    const int most = game ? game->MaximumNumberOfPlayers() : kRows;
    // Row ids run in threes from kFirstRow, so a row past the table would land on other controls:
    // kRowStatus(12) is 14048 + 36 + 1 = 14085, which is kSummary. The session's own limit counts
    // too, so in a session for 8 players position 8 is refused although the table has 12 rows.
    if (row < 0 || row >= kRows || row >= most) {
        debug("WARNING: page04: player %d at position %d is outside the lobby's %d rows; ignored\n", player.Pid(),
              row, most < kRows ? most : kRows);
        return -1;
    }
    return row;
}

// An unassigned player reads string 4116 whatever the session type. An assigned one gets the row's
// text for that type, or an empty text when the type has none.
std::string StatusText(bool assigned, int row) {
    if (!assigned) return String(4116);
    const int id = RowStatusText(Game() ? Game()->SessionType() : -1, row);
    return id ? String(id) : "";
}

// Publishes a choice already stored in the game. Needs a game, which Choose has checked. A new
// session type touches more than the other choices: it changes which choosers are enabled and what
// the rows' status texts say, so control data and the players' records go out with it.
void AfterChoice(HWND window, bool sessionType) {
    NetGame* game = Game();
    if (sessionType) {
        game->SendControlUpdate(kUMAllPlayers);
        RefreshOptionEnabling();
        game->SendGameUpdate(kUMAllPlayers);
        RefreshOptionDisplay(window);
        // RowStatusText depends on the session type, so the occupied rows are redrawn even though
        // no player has changed.
        for (int slot = 0; slot < NetGame::kSlots; ++slot)
            if (const NetPlayer* p = game->GetNetPlayer(slot)) {
                p->SendPlayerUpdate(kUMAllPlayers);
                RefreshRow(p);
            }
    } else {
        game->SendGameUpdate(kUMAllPlayers);
        RefreshOptionDisplay(window);
    }
}

// The value goes from the game through a list dialog and back into the game, and AfterChoice then
// sends and shows it. A dialog result other than 1 leaves the game as it was and sends nothing.
void Choose(HWND window, int chooser) {
    NetGame* game = Game();
    if (!Controlling() || !game) return;
    struct Choice {
        int title, kind, value;
    };
    Choice c{};
    switch (chooser) {
        case kTypeChooser: c = {3971, 8, game->SessionType()}; break;
        case kTheatreChooser: c = {1537, 6, game->Theater()}; break;
        case kPayloadChooser: c = {1540, 7, game->Payload()}; break;
        default: c = {4113, 9, game->WinningScore()}; break;
    }
    // The dialog takes the current value in and hands the chosen one back through the same
    // variable.
    intptr_t data = c.value;
    if (UIDialogList(window, c.title, c.kind, &data, nullptr, 0) != 1) return;
    const int value = static_cast<int>(data);
    switch (chooser) {
        case kTypeChooser: game->SetSessionType(value); break;
        case kTheatreChooser: game->SetTheater(value); break;
        case kPayloadChooser: game->SetPayload(value); break;
        // A negative score is stored as 0, so -1 from the dialog becomes 0.
        default: game->SetWinningScore(value < 0 ? 0 : value); break;
    }
    AfterChoice(window, chooser == kTypeChooser);
}

// Lets the controller seat or unseat the player in a row. Row 0 is refused; OpenLobby puts the
// controller's own callsign there. The player is looked up by the name the row shows, so the row's
// text has to stay the nickname as RefreshRow wrote it.
void Seat(HWND window, int row) {
    NetGame* game = Game();
    if (!Controlling() || !game || row < 1) return;
    NetPlayer* player = game->Find(Text(kRowName(row)).c_str());
    if (!player) return;
    // The dialog's value is 1 for an assigned player and 0 for an unassigned one; a result above 0
    // assigns.
    intptr_t data = player->Assigned() ? 1 : 0;
    if (UIDialogList(window, 2332, 11, &data, nullptr, 0) != 1) return;
    player->SetAssigned(data > 0);
    // The old status is wiped before the new text is set, since the new one may be empty.
    Repaint(kRowStatus(row));
    SetText(kRowStatus(row), StatusText(player->Assigned(), row));
    game->SendControlUpdate(kUMAllPlayers);
    RefreshOptionEnabling();
    game->SendGameUpdate(kUMAllPlayers);
    RefreshOptionDisplay(window);
}

// Runs after the options dialog. The preferences go into the module's options, from there into the
// game, then to all players; RefreshOptionDisplay finally reads the game back. On a machine that
// is not in control it does nothing.
void Republish(HWND window) {
    NetGame* game = Game();
    if (!Controlling() || !game) return;
    PreferencesToModule();
    OptionsToGame(*game);
    game->SendGameUpdate(kUMAllPlayers);
    RefreshOptionDisplay(window);
}

}  // namespace

// Leaves session type, theatre, payload and winning score alone, so Republish can call it in the
// middle of a session without undoing the lobby's choices. Sides are numbered 1 and 2 in the game
// but 0 and 1 in the arrays.
void OptionsToGame(NetGame& game) {
    const Options& o = State().options;
    game.SetFlightModel(o.flightModel);
    game.SetBeginMission(o.beginMission);
    game.SetWingmenSkillLevel(o.wingmenSkill);
    game.SetAircraftSkillLevel(1, o.aircraftSkill[0]);
    game.SetGroundForcesSkillLevel(1, o.groundSkill[0]);
    game.SetAircraftSkillLevel(2, o.aircraftSkill[1]);
    game.SetGroundForcesSkillLevel(2, o.groundSkill[1]);
    game.SetInvulnerable(o.invulnerable);
    game.SetUnlimitedFuel(o.unlimitedFuel);
    game.SetUnlimitedAmmunition(o.unlimitedAmmunition);
    game.SetSunblind(o.sunblind);
    game.SetBlackoutsAndRedouts(o.blackouts);
    game.SetRadarMode(o.radarMode);
}

// Builds the dialog mostly blank; RefreshOptionDisplay and RefreshRow fill it in as the game's and
// the players' data are known. Setting the dialog state to kLobby is what makes Notify pass clicks
// to LobbyClick.
void OpenLobby(HWND window) {
    ScreenState& s = State();
    Cursor(UI_CURSOR_WAITING);
    s.dialog = kLobby;
    UICreateDialog(window, g_lobby, true);
    SetImage(kBackground, kDialogPicture, kAgain);
    SetImage(kStrip, kStripPicture, kFirstShow);
    for (int id : {kSessionName, kTypeValue, kTheatreValue, kPayloadValue, kScoreValue, kMostPlayers, kNowPlayers})
        SetText(id, "");
    const NetGame* game = Game();
    int most = game ? game->MaximumNumberOfPlayers() : kRows;
    // A session may allow more players than the table has rows; with 16 allowed, 12 rows are
    // prepared.
    if (most > kRows) most = kRows;
    const bool controlling = Controlling();
    for (int id : kChoosers) {
        Enable(id, controlling);
        if (controlling) SetImage(id, kChooserImage, kAgain);
    }
    int first = 0;
    // The controller's own row is filled at once from the callsign, without waiting for a player
    // update. The loop below then starts at row 1, so it does not blank this row again.
    if (controlling) {
        Enable(kRowButton(0), true);
        SetImage(kRowButton(0), kChooserImage, kAgain);
        Repaint(kRowButton(0));
        Repaint(kRowStatus(0));
        if (const int id = RowStatusText(game->SessionType(), 0)) SetText(kRowStatus(0), String(id));
        Repaint(kRowName(0));
        SetText(kRowName(0), s.callsign);
        first = 1;
    }
    for (int r = first; r < most; ++r) {
        Enable(kRowButton(r), false);
        SetText(kRowStatus(r), "");
        SetText(kRowName(r), "");
    }
    Ask(kSummary, UM_RESETCONTENT);
    Ask(kChatList, UM_RESETCONTENT);
    // Stays off until RefreshRow, on the controller's machine, finds that VerifyLaunch agrees.
    Enable(kLaunch, false);
    // The state holds one timer id, so a running timer is stopped before the new id replaces it.
    // The lobby then ticks once a second.
    StopTimer(window);
    s.timer = SetTimer(window, kLobbyTimer, 1000, nullptr);
    Cursor(UI_CURSOR_NORMAL);
}

// Copies the game's choices into the module's options and shows them from there, so StoreChoices
// later saves what the session really used. Without a local player it returns before touching the
// game, which may then be null. The window argument is unused, which is why LobbyTimer can pass
// null.
void RefreshOptionDisplay(HWND) {
    NetGame* game = Game();
    const NetPlayer* me = Me();
    if (!me) return;
    ScreenState& s = State();
    Options& o = s.options;
    o.sessionType = game->SessionType();
    o.theater = game->Theater();
    o.payload = game->Payload();
    o.winningScore = game->WinningScore();
    o.flightModel = game->FlightModel();
    o.beginMission = game->BeginMission();
    o.wingmenSkill = game->WingmenSkillLevel();
    for (int side = 1; side <= 2; ++side) {
        o.aircraftSkill[side - 1] = game->AircraftSkillLevel(side);
        o.groundSkill[side - 1] = game->GroundForcesSkillLevel(side);
    }
    o.invulnerable = game->Invulnerable();
    o.unlimitedFuel = game->UnlimitedFuel();
    o.unlimitedAmmunition = game->UnlimitedAmmunition();
    o.sunblind = game->Sunblind();
    o.blackouts = game->BlackoutsAndRedouts();
    o.radarMode = game->RadarMode();
    s.sessionName = std::string(game->SessionName()).substr(0, kTextSize);
    Repaint(kSessionName);
    SetText(kSessionName, s.sessionName);
    Repaint(kTypeValue);
    // Types 0, 1 and 2 have consecutive names, strings 3980 to 3982. Another type leaves the field
    // blank after the repaint.
    if (o.sessionType >= 0 && o.sessionType <= 2) SetText(kTypeValue, String(3980 + o.sessionType));
    // Playability is judged on this machine. An unplayable theatre shows string 1042 and message
    // 8230, and the other players are told in the chat.
    if (TheaterSettings::Playable(o.theater, false)) {
        Repaint(kTheatreValue);
        const TheatreDesc* theatre = G_fpCampaignSystem.TheatreDesc ? G_fpCampaignSystem.TheatreDesc(o.theater) : nullptr;
        SetText(kTheatreValue, theatre ? theatre->Name() : "");
        Line(1024);
        // Forgetting the warned theatre means that going back to an unplayable one is announced
        // again.
        s.warnedTheatre = -1;
    } else {
        SetText(kTheatreValue, String(1042));
        Line(8230);
        // Told once for each theatre, not at every refresh.
        if (s.warnedTheatre != o.theater) ChatToAll(Formatted(4128, me->NickName()));
        s.warnedTheatre = o.theater;
    }
    for (int id : {kPayloadValue, kScoreValue, kMostPlayers, kNowPlayers}) Repaint(id);
    // Type 0 has no payload or winning score to show, so both fields get the same text, string
    // 1042.
    if (o.sessionType == 0) {
        SetText(kPayloadValue, String(1042));
        SetText(kScoreValue, String(1042));
    } else if (o.sessionType == 1 || o.sessionType == 2) {
        char name[256] = {};
        SetText(kPayloadValue, UIPayloadNameFromMissionType(o.payload, name, sizeof name));
        Ask(kScoreValue, UM_SETINT, 0, o.winningScore);
    }
    Ask(kMostPlayers, UM_SETINT, 0, MostPlayers(o.sessionType));
    Ask(kNowPlayers, UM_SETINT, 0, game->CurrentNumberOfPlayers());
    Ask(kSummary, UM_RESETCONTENT);
    // A value id of 0 leaves the label followed by " - " and nothing more.
    for (const auto& [label, value] : SummaryLines(o)) {
        const std::string line = String(label) + " - " + (value ? String(value) : "");
        Ask(kSummary, UM_ADDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line.c_str()));
    }
}

// Matches the choosers to the session type: types 0 and 2 leave the type and theatre choosers on,
// type 1 turns on all four, and a machine that is not in control gets none. Exit and Options are
// enabled for every player in the session.
void RefreshOptionEnabling() {
    if (!Me()) return;
    if (Controlling()) {
        const int type = Game()->SessionType();
        if (type == 0 || type == 2) {
            EnableChooser(kTypeChooser, true);
            EnableChooser(kTheatreChooser, true);
            EnableChooser(kPayloadChooser, false);
            EnableChooser(kScoreChooser, false);
        } else if (type == 1) {
            for (int id : kChoosers) EnableChooser(id, true);
        }
    } else {
        for (int id : kChoosers) EnableChooser(id, false);
    }
    Enable(kUIIdExit, true);
    Enable(kUIIdOptions, true);
}

// Draws one player's row from the record. It does two further jobs: it moves this machine's own
// player from new to in-lobby, and it rechecks the launch button when this machine is in control.
// A null player, or one whose position has no row, changes nothing.
void RefreshRow(const NetPlayer* player) {
    NetPlayer* me = Me();
    if (!me || !player) return;
    const int row = RowOf(*player);
    if (row < 0) return;
    const bool controlling = Controlling();
    Enable(kRowButton(row), controlling);
    Repaint(kRowButton(row));
    if (controlling) SetImage(kRowButton(row), kChooserImage, kAgain);
    Repaint(kRowStatus(row));
    // When the player is assigned but the type has no text for this row, the field is left as the
    // repaint made it.
    if (!player->Assigned() || RowStatusText(Game()->SessionType(), row))
        SetText(kRowStatus(row), StatusText(player->Assigned(), row));
    Repaint(kRowName(row));
    SetText(kRowName(row), player->NickName());
    // The status leaves kNew here, so the announcement goes out on the first refresh of the own
    // row and is not repeated on later ones.
    if (player == me && me->Status() == NetPlayer::kNew) {
        me->SetStatus(NetPlayer::kLobby);
        me->SendPlayerUpdate(kUMAllPlayers);
    }
    if (controlling) Enable(kLaunch, Game()->VerifyLaunch());
}

// True tells Notify that the click is dealt with; false lets it try the main controls. Options is
// answered here rather than there because in the lobby the changed preferences must also reach the
// game.
bool LobbyClick(HWND window, int id) {
    switch (id) {
        case kTypeChooser:
        case kTheatreChooser:
        case kPayloadChooser:
        case kScoreChooser: Choose(window, id); return true;
        case kAskUpdates:
            UISendUserMessage(window, UM_ID_REQUESTCONTROL, kUMAllPlayers, 0, 0);
            UISendUserMessage(window, UM_ID_REQUESTGAME, kUMAllPlayers, 0, 0);
            UISendUserMessage(window, UM_ID_REQUESTPLAYER, kUMAllPlayers, 0, 0);
            return true;
        case kSend: SendChat(window); return true;
        case kUIIdOptions:
            UIDefaultOptionsButtonHandler(window);
            Republish(window);
            return true;
        case kLeaveTop:
        case kLeaveLeft:
        case kLeaveRight: LeaveLobby(window, true); return true;
        case kLaunch: Launch(window); return true;
    }
    // The row buttons are three ids apart, 14048 for row 0 up to 14081 for row 11, so each is
    // compared in turn.
    for (int r = 0; r < kRows; ++r)
        if (id == kRowButton(r)) {
            Seat(window, r);
            return true;
        }
    return false;
}

// Ends the session and goes back to the set-up dialog. The service stays open, so sessions can be
// listed again. With ask set, the creator must first confirm; an answer other than 6 (yes) stays
// in the lobby.
void LeaveLobby(HWND window, bool ask) {
    const NetPlayer* me = Me();
    if (!me) return;
    if (ask && me->Creator() && UIMessageBox(window, kCaption, 8213, 4) != 6) return;
    ScreenState& s = State();
    // Stopped before the rest because StoreChoices can put up a box when saving fails, and a lobby
    // tick should not run while the session is being taken down.
    StopTimer(window);
    StoreChoices();
    if (NetChat* chat = NetChat::Instance()) chat->Reset();
    if (NetGame* game = Game()) game->Reset();
    s.inSession = false;
    if (G_fpNetConnection.CloseSession) G_fpNetConnection.CloseSession();
    UIDestroyDialog(window, g_lobby, true);
    OpenSetup(window);
}

// Runs once a second while the lobby is open. First the controller passes on a changed game, then
// changed players are redrawn and sent, and last this machine marks itself ready. Game() is used
// without a check because a non-null Me() implies it.
void LobbyTimer(HWND) {
    NetGame* game = Game();
    NetPlayer* me = Me();
    if (!me) return;
    const bool controlling = me->Controller();
    if (controlling && game->Update()) {
        RefreshOptionEnabling();
        RefreshOptionDisplay(nullptr);
        for (int slot = 0; slot < NetGame::kSlots; ++slot)
            if (const NetPlayer* p = game->GetNetPlayer(slot); p && p != me && p->Initialized()) {
                game->SendControlUpdate(p->Pid());
                game->SendGameUpdate(p->Pid());
            }
    }
    for (int slot = 0; slot < NetGame::kSlots; ++slot) {
        NetPlayer* p = game->GetNetPlayer(slot);
        if (!p || !p->Update()) continue;
        // The row is redrawn on every machine; the test below limits just the sending.
        RefreshRow(p);
        // Only the controller speaks for others; a player sends its own.
        if (!controlling && p != me) continue;
        for (int to = 0; to < NetGame::kSlots; ++to)
            if (const NetPlayer* q = game->GetNetPlayer(to); q && q != me && q->Initialized())
                p->SendPlayerUpdate(q->Pid());
    }
    // Set at the end of the first tick and sent to all, so that the other machines start including
    // this player in their addressed updates.
    if (!me->Initialized()) {
        me->SetInitialized(true);
        me->SendPlayerUpdate(kUMAllPlayers);
    }
}

// Runs on each machine that launches, not just the controller's. It saves the choices, builds the
// mission from them, shares a random seed, sets the generation type and loads the next screen.
void Launch(HWND window) {
    NetGame* game = Game();
    NetPlayer* me = Me();
    if (!me) return;
    if (!me->Assigned()) {
        // The click is posted, so LeaveLobby runs after this function has returned.
        ClickButton(kLeaveTop);
        return;
    }
    // Must come before the mission is created, which takes its theatre from the multi-player
    // settings written here.
    StoreChoices();
    AirWingSettings* wing = PlayerAirWingSettings();
    wing->SetSaved(false);
    wing->SetTheaterSelected(false);
    wing->SetTheaterGenerated(false);
    wing->SetMissionGenerated(false);
    wing->SetCampaignStepped(false);
    MissionSettings* mission = PlayerMissionSettings();
    mission->CreateMultiPlayerMission(MissionSettings::MultiPlayer()->Theater());
    if (me->Controller()) {
        // The controller draws one seed, sends it and sets it locally, so the machines can
        // generate from the same number. It goes out before the launch click is relayed below.
        const int seed = std::rand();
        UISendUserMessage(window, UM_ID_RANDOMSEED, kUMAllPlayers, 0, seed);
        if (G_fpCampaignSystem.SetRandomSeed) G_fpCampaignSystem.SetRandomSeed(seed);
        debug("STATUS: page04: launch seed %d sent to all\n", seed);
    }
    const int type = game->SessionType();
    // Stays 0 for a type outside 0 to 2; then no generation type is set and no screen is loaded.
    int generation = 0;
    if (type == 0) {
        generation = 6;
    } else if (type == 1) {
        generation = 4;
        const int payload = mission->Payload();
        // Payloads 12 to 14 become 1 to 3, so the default 13 turns into 2. Other values pass
        // unchanged.
        if (payload >= 12 && payload <= 14) mission->SetPayload(payload - 11);
    } else if (type == 2) {
        generation = 5;
    }
    if (generation) {
        mission->SetGenerationType(generation);
        if (G_fpCampaignSystem.SelectGenerationType) G_fpCampaignSystem.SelectGenerationType(generation);
    }
    if (TheaterSettings::Playable(mission->Theater(), true)) {
        if (G_fpNetConnection.LockSession) G_fpNetConnection.LockSession();
        if (type >= 0 && type <= 2) {
            // Sends the same pair, control id and clicked code, that Notify gets from a real click
            // on the launch button. Only the controller sends it, so the relayed launch is not
            // relayed again.
            if (me->Controller()) UISendUserMessage(window, UM_ID_REPLAYCONTROL, kUMAllPlayers, kLaunch, UM_NOTIFY_CLICKED);
            me->SetStatus(NetPlayer::kLaunched);
            me->SendPlayerUpdate(kUMAllPlayers);
            debug("STATUS: page04: launched, generation type %d\n", generation);
            UILoadScreen(window, kScreenAfterLaunch, false, 0);
        }
    } else {
        // The theatre cannot be played on this machine, so the player is told and then leaves the
        // lobby through the usual button.
        Box(window, 8214);
        ClickButton(kLeaveTop);
    }
}

}  // namespace page04
