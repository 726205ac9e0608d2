// Tab 2: the player's realism and difficulty preferences; the difficulty
// level is derived, never chosen.
#include <cstring>

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "ui/paneltab/tabs.h"

namespace {

// In the order of the values: flight model, begin mission, wingmen,
// aircraft and ground forces of side 1, of side 2, the five switches, radar
// mode, difficulty level.
enum Field { kFlightModel, kBegin, kWingmen, kAir1, kGround1, kAir2, kGround2, kInvulnerable, kFuel, kAmmunition,
             kSunblind, kBlackouts, kRadar, kLevel, kFields };
// The defaulted comparison covers the whole array, the derived kLevel included, so two sets are
// equal when their 14 numbers match. The page uses that as its test for unsaved changes.
struct PlayerPreferenceValues {
    int32_t v[kFields];
    bool operator==(const PlayerPreferenceValues&) const = default;
};

// g_working follows the controls; g_snapshot holds the values as last loaded or saved. g_changed
// is 1 while the two differ and decides whether Apply does anything.
PlayerPreferenceValues g_working, g_snapshot;
int32_t g_changed = 0;

constexpr int kFlightModelList = 53002, kInvulnerableOn = 53016, kInvulnerableOff = 53017, kLevelText = 53033;

struct Choice {
    int list;
    Field field;
    std::vector<int> items;  // string ids; the value is the position
};
const std::vector<Choice>& Choices() {
    static const std::vector<Choice> choices = {
        {53002, kFlightModel, {398, 399}},
        {53004, kBegin, {400, 402}},
        {53006, kWingmen, {404, 405, 406, 407, 408, 409}},
        {53008, kAir1, {404, 405, 406, 407, 408, 409}},
        {53010, kGround1, {404, 405, 406, 407, 408, 409}},
        {53012, kAir2, {404, 405, 406, 407, 408, 409}},
        {53014, kGround2, {404, 405, 406, 407, 408, 409}},
        {53031, kRadar, {398, 399}},
    };
    return choices;
}
// These are the "on" buttons; the "off" button of a switch has the next id, so 53019 turns kFuel
// on and 53020 turns it off. The entries pair by index with kSwitchField, so both arrays must keep
// the same order.
constexpr int kSwitchOn[5] = {53016, 53019, 53022, 53025, 53028};
constexpr Field kSwitchField[5] = {kInvulnerable, kFuel, kAmmunition, kSunblind, kBlackouts};

MissionSettings* Preferences() { return MissionSettings::PlayerPreferences(); }

// kLevel has no case here and would read as 0; ShowLevel works it out instead.
int Read(MissionSettings* m, Field f) {
    switch (f) {
        case kFlightModel: return m->FlightModel();
        case kBegin: return m->BeginMission();
        case kWingmen: return m->WingmenSkillLevel();
        case kAir1: return m->AircraftSkillLevel(1);
        case kGround1: return m->GroundForcesSkillLevel(1);
        case kAir2: return m->AircraftSkillLevel(2);
        case kGround2: return m->GroundForcesSkillLevel(2);
        case kInvulnerable: return m->Invulnerable();
        case kFuel: return m->UnlimitedFuel();
        case kAmmunition: return m->UnlimitedAmmunition();
        case kSunblind: return m->Sunblind();
        case kBlackouts: return m->BlackoutsAndRedouts();
        case kRadar: return m->RadarMode();
        default: return 0;
    }
}

// Recomputes the level from ten of the working values and shows it. The flight model, the mission
// start and the radar mode do not enter into it. Without a settings object the level is 0.
void ShowLevel(HWND page) {
    MissionSettings* m = Preferences();
    const auto& v = g_working.v;
    g_working.v[kLevel] = m ? m->CalculateDifficultyLevel(v[kWingmen], v[kAir1], v[kGround1], v[kAir2], v[kGround2],
                                                         v[kInvulnerable], v[kFuel], v[kAmmunition], v[kSunblind],
                                                         v[kBlackouts])
                            : 0;
    SetDlgItemInt(page, kLevelText, static_cast<UINT>(g_working.v[kLevel]), FALSE);
}

void Initialise(HWND page) {
    for (int i = 0; i < 7; ++i) {
        // The first two caption texts are swapped against the row order: rows 0 and 1 use 385 and
        // 384, then rows 2 to 6 use 386 to 390.
        PaneltabPlace(page, 53001 + 2 * i, 12, 8 + 76 * i, 376, 64, (i == 0 ? 385 : i == 1 ? 384 : 384 + i));
        PaneltabPlace(page, 53002 + 2 * i, 28, 32 + 76 * i, 156, 256);
    }
    for (int i = 0; i < 5; ++i) {
        // A switch takes three consecutive ids: frame, on, off. For i = 4 these are 53027, 53028
        // and 53029, at y = 312, which leaves the next row, y = 388, for the radar list.
        PaneltabPlace(page, 53015 + 3 * i, 404, 8 + 76 * i, 376, 64, 391 + i);
        PaneltabPlace(page, 53016 + 3 * i, 420, 24 + 76 * i, 104, 32, 1034);
        PaneltabPlace(page, 53017 + 3 * i, 540, 24 + 76 * i, 104, 32, 1035);
    }
    PaneltabPlace(page, 53030, 404, 388, 376, 64, 396);
    PaneltabPlace(page, 53031, 420, 412, 156, 256);
    PaneltabPlace(page, 53032, 404, 464, 376, 64, 397);
    PaneltabPlace(page, kLevelText, 420, 480, 104, 32);
    for (const Choice& c : Choices()) {
        HWND list = GetDlgItem(page, c.list);
        for (size_t i = 0; i < c.items.size(); ++i) {
            const LRESULT at = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PaneltabText(c.items[i]).c_str()));
            SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
        }
    }
    MissionSettings* m = Preferences();
    // The field order matters: kFlightModel is read before kInvulnerable, whose step below depends
    // on it. The loop stops short of kLevel, which ShowLevel fills in afterwards.
    for (int f = 0; f < kLevel; ++f) {
        g_working.v[f] = m ? Read(m, static_cast<Field>(f)) : 0;
        for (const Choice& c : Choices()) {
            // A stored value outside the list, such as 6 for a six-item skill list, selects
            // nothing but stays in g_working. CB_SETCURSEL sends no selection notification, so the
            // value has to be set directly as above.
            if (c.field == f && g_working.v[f] >= 0 && g_working.v[f] < static_cast<int>(c.items.size()))
                SendDlgItemMessageA(page, c.list, CB_SETCURSEL, static_cast<WPARAM>(g_working.v[f]), 0);
        }
        for (int s = 0; s < 5; ++s) {
            if (kSwitchField[s] != f) continue;
            // The click comes back through the dialog procedure as a command and writes the same
            // value to g_working again. A value other than 0 or 1 leaves both buttons unclicked.
            if (g_working.v[f] == 1) SendDlgItemMessageA(page, kSwitchOn[s], BM_CLICK, 0, 0);
            if (g_working.v[f] == 0) SendDlgItemMessageA(page, kSwitchOn[s] + 1, BM_CLICK, 0, 0);
        }
        // Invulnerability is not offered with the expert flight model.
        if (f == kInvulnerable && g_working.v[kFlightModel] == 1) {
            SendDlgItemMessageA(page, kInvulnerableOff, BM_CLICK, 0, 0);
            EnableWindow(GetDlgItem(page, kInvulnerableOn), FALSE);
            EnableWindow(GetDlgItem(page, kInvulnerableOff), FALSE);
        }
    }
    ShowLevel(page);
    // Taken last, so that an invulnerability forced off above, and the computed level, count as
    // the starting state and not as a change by the player.
    g_snapshot = g_working;
}

void Command(HWND page, int id, int code) {
    if (id == kFlightModelList) {
        // Other notifications of this list are dropped, because the steps below click and enable
        // buttons and belong to a real change of selection.
        if (code != CBN_SELCHANGE) return;
        const LRESULT at = SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0);
        if (at == CB_ERR) return;
        // The selection index is itself the value, so the list must keep its items in the order in
        // which Initialise added them.
        g_working.v[kFlightModel] = static_cast<int32_t>(at);
        // Going back to value 0 makes the buttons usable again but does not bring back an earlier
        // "on": invulnerability stays 0 until the player clicks it.
        if (at == 0) {
            EnableWindow(GetDlgItem(page, kInvulnerableOn), TRUE);
            EnableWindow(GetDlgItem(page, kInvulnerableOff), TRUE);
        } else {
            // The click's command records invulnerability off.
            SendDlgItemMessageA(page, kInvulnerableOff, BM_CLICK, 0, 0);
            // Holds the value at 0 whether or not the click has produced a command.
            g_working.v[kInvulnerable] = 0;
            EnableWindow(GetDlgItem(page, kInvulnerableOn), FALSE);
            EnableWindow(GetDlgItem(page, kInvulnerableOff), FALSE);
        }
        return;
    }
    for (const Choice& c : Choices()) {
        if (c.list != id) continue;
        // The notification code is not checked here, so any command from the list rereads the
        // selection. With nothing selected the earlier value stays.
        const LRESULT at = SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0);
        if (at != CB_ERR) g_working.v[c.field] = static_cast<int32_t>(at);
    }
    for (int s = 0; s < 5; ++s) {
        if (id == kSwitchOn[s]) g_working.v[kSwitchField[s]] = 1;
        if (id == kSwitchOn[s] + 1) g_working.v[kSwitchField[s]] = 0;
    }
}

}  // namespace

// With both sets zeroed and equal, Apply does nothing if the page is never opened.
void PaneltabPlayerPreferencesInit() {
    std::memset(&g_working, 0, sizeof g_working);
    std::memset(&g_snapshot, 0, sizeof g_snapshot);
    g_changed = 0;
}

void PaneltabPlayerPreferencesTerm() {}

INT_PTR PaneltabPlayerPreferencesDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        Initialise(page);
        return TRUE;
    }
    if (message == WM_COMMAND) {
        Command(page, LOWORD(wParam), HIWORD(wParam));
        ShowLevel(page);
    }
    // Compares values instead of noting that something was touched, so setting a control back to
    // its saved value clears the flag again. ShowLevel has to run first, since the level is part
    // of the comparison.
    g_changed = g_working == g_snapshot ? 0 : 1;
    return FALSE;
}

void PaneltabPlayerPreferencesApply(HWND owner) {
    if (!g_changed) return;
    MissionSettings* m = Preferences();
    if (!m) return;
    const auto& v = g_working.v;
    m->SetFlightModel(v[kFlightModel]);
    m->SetBeginMission(v[kBegin]);
    m->SetWingmenSkillLevel(v[kWingmen]);
    m->SetAircraftSkillLevel(1, v[kAir1]);
    m->SetGroundForcesSkillLevel(1, v[kGround1]);
    m->SetAircraftSkillLevel(2, v[kAir2]);
    m->SetGroundForcesSkillLevel(2, v[kGround2]);
    m->SetInvulnerable(v[kInvulnerable]);
    m->SetUnlimitedFuel(v[kFuel]);
    m->SetUnlimitedAmmunition(v[kAmmunition]);
    m->SetSunblind(v[kSunblind]);
    m->SetBlackoutsAndRedouts(v[kBlackouts]);
    m->SetRadarMode(v[kRadar]);
    m->SetDifficultyLevel(v[kLevel]);
    // Comes after the setters and before the save, so it happens even when the save fails.
    if (MissionSettings* player = PlayerMissionSettings()) player->SetPlayerPreferences();
    // On failure the snapshot and g_changed stay as they were, so the next Apply tries again.
    if (!m->Save()) {
        PaneltabSaveFailed(owner);
        return;
    }
    debug("STATUS: paneltab: player preferences saved (difficulty level %d)\n", v[kLevel]);
    // The saved values become the new reference; without this the next message would set g_changed
    // again.
    g_snapshot = g_working;
    g_changed = 0;
}
