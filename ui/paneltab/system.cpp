// Tab 0: music and sound volumes, five switches and the language.
#include <cstring>

#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "ui/paneltab/tabs.h"

namespace {

// The defaulted == compares field by field, so a new setting joins the change test by itself. It
// must still be read in Initialise and written in PaneltabSystemSettingsApply.
struct SystemSettingsValues {
    int32_t music;
    int32_t sound;
    int32_t instantAction;
    int32_t animations;
    int32_t sounds;
    int32_t help;
    int32_t movies;
    int32_t language;
    bool operator==(const SystemSettingsValues&) const = default;
};

// g_working follows the controls; g_snapshot holds what was last loaded or saved.
SystemSettingsValues g_working, g_snapshot;
int32_t g_changed = 0;

constexpr int kMusic = 51002, kSound = 51004, kLanguage = 51021;
constexpr int kOn = 1034, kOff = 1035;

// A switch: its group box, its two buttons and where it is kept.
struct Switch {
    // Its buttons are box + 1 for on and box + 2 for off, the same triples that Pairs lays out in
    // the page template.
    int box;
    int label;
    // A pointer to member lets one loop read, show and record all the switches.
    int32_t SystemSettingsValues::*value;
    int (*read)();
};
constexpr Switch kSwitches[] = {
    {51005, 263, &SystemSettingsValues::instantAction, SystemSettings::InstantActionOnStartup},
    {51008, 267, &SystemSettingsValues::animations, SystemSettings::ShowUIAnimations},
    {51011, 268, &SystemSettingsValues::sounds, SystemSettings::PlayUISounds},
    {51014, 269, &SystemSettingsValues::help, SystemSettings::DisplayHelp},
    {51017, 270, &SystemSettingsValues::movies, SystemSettings::ShowMovieAnimations},
};

void Initialise(HWND page) {
    PaneltabPlace(page, 51001, 12, 8, 376, 64, 259);
    PaneltabPlace(page, kMusic, 28, 24, 344, 32);
    PaneltabPlace(page, 51003, 12, 84, 376, 64, 260);
    PaneltabPlace(page, kSound, 28, 100, 344, 32);
    for (int i = 0; i < 5; ++i) {
        const Switch& s = kSwitches[i];
        // Rows are 76 apart: switch 0 is at y 160, switch 4 at 464.
        const int y = 160 + 76 * i;
        PaneltabPlace(page, s.box, 12, y, 376, 64, s.label);
        PaneltabPlace(page, s.box + 1, 28, y + 16, 104, 32, kOn);
        PaneltabPlace(page, s.box + 2, 148, y + 16, 104, 32, kOff);
    }
    PaneltabPlace(page, 51020, 404, 8, 376, 64, 274);
    PaneltabPlace(page, kLanguage, 420, 32, 156, 256);

    // Ranges come before positions, because a trackbar clamps a position to the range it has at
    // that moment.
    SendDlgItemMessageA(page, kMusic, TBM_SETRANGE, FALSE, MAKELPARAM(0, 10));
    SendDlgItemMessageA(page, kSound, TBM_SETRANGE, FALSE, MAKELPARAM(0, 10));
    HWND languages = GetDlgItem(page, kLanguage);
    for (int i = 0; i < LanguageSettings::LanguageSize(); ++i) {
        const char* name = LanguageSettings::LanguageName(i);
        const LRESULT at = SendMessageA(languages, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name ? name : ""));
        SendMessageA(languages, CB_SETITEMDATA, static_cast<WPARAM>(at), LanguageSettings::LanguageFlag(i));
    }

    g_working.music = SystemSettings::MusicVolume();
    // A stored volume outside 0 to 10 leaves the slider alone but stays in g_working, so by itself
    // it does not count as a change.
    if (g_working.music >= 0 && g_working.music <= 10) SendDlgItemMessageA(page, kMusic, TBM_SETPOS, TRUE, g_working.music);
    g_working.sound = SystemSettings::SoundVolume();
    if (g_working.sound >= 0 && g_working.sound <= 10) SendDlgItemMessageA(page, kSound, TBM_SETPOS, TRUE, g_working.sound);
    for (const Switch& s : kSwitches) {
        g_working.*s.value = s.read();
        // The click comes back as a command and records the value.
        if (g_working.*s.value == 1) SendDlgItemMessageA(page, s.box + 1, BM_CLICK, 0, 0);
        else if (g_working.*s.value == 0) SendDlgItemMessageA(page, s.box + 2, BM_CLICK, 0, 0);
    }
    g_working.language = SystemSettings::Language();
    const int index = LanguageSettings::LanguageIndex(g_working.language);
    // An unknown language shows entry 0 while g_working keeps the stored one. CB_SETCURSEL sends
    // no command, so Record does not run here.
    SendMessageA(languages, CB_SETCURSEL, static_cast<WPARAM>(index < 0 ? 0 : index), 0);
    // The clicks above went through the page procedure and were compared with an older snapshot,
    // so the snapshot and the flag are set last.
    g_snapshot = g_working;
    g_changed = 0;
    debug("STATUS: paneltab: the system page shows music %d, sound %d\n", g_working.music, g_working.sound);
}

void Record(HWND page, int id) {
    for (const Switch& s : kSwitches) {
        if (id == s.box + 1) g_working.*s.value = 1;
        if (id == s.box + 2) g_working.*s.value = 0;
    }
    if (id == kLanguage) {
        const LRESULT at = SendDlgItemMessageA(page, kLanguage, CB_GETCURSEL, 0, 0);
        if (at != CB_ERR)
            g_working.language = static_cast<int32_t>(SendDlgItemMessageA(page, kLanguage, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    }
}

}  // namespace

// With both copies equal and the flag at 0, applying does nothing if this page was never opened.
void PaneltabSystemSettingsInit() {
    g_working = {};
    g_snapshot = {};
    g_changed = 0;
}

void PaneltabSystemSettingsTerm() {}

INT_PTR PaneltabSystemSettingsDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        Initialise(page);
        return TRUE;
    }
    if (message == WM_COMMAND) {
        Record(page, LOWORD(wParam));
    } else if (message == WM_HSCROLL) {
        HWND bar = reinterpret_cast<HWND>(lParam);
        // A null lParam means the window's own scroll bar rather than a trackbar; id 0 then
        // matches neither slider.
        const int id = bar ? static_cast<int>(GetWindowLongPtrA(bar, GWLP_ID)) : 0;
        // The slider is asked for its position because wParam carries one only for thumb messages.
        const auto position = static_cast<int32_t>(SendMessageA(bar, TBM_GETPOS, 0, 0));
        if (id == kMusic) g_working.music = position;
        if (id == kSound) g_working.sound = position;
    }
    // Worked out afresh each time, so moving music from 7 to 8 and back to 7 clears the flag
    // again.
    g_changed = g_working == g_snapshot ? 0 : 1;
    return FALSE;
}

void PaneltabSystemSettingsApply(HWND owner) {
    if (!g_changed) return;
    SystemSettings::SetMusicVolume(g_working.music);
    SystemSettings::SetSoundVolume(g_working.sound);
    SystemSettings::SetInstantActionOnStartup(g_working.instantAction);
    SystemSettings::SetShowUIAnimations(g_working.animations);
    SystemSettings::SetPlayUISounds(g_working.sounds);
    SystemSettings::SetDisplayHelp(g_working.help);
    SystemSettings::SetShowMovieAnimations(g_working.movies);
    SystemSettings::SetLanguage(g_working.language, true);
    // On failure the flag and the snapshot stay as they are, so the next apply writes everything
    // again.
    if (!SystemSettings::Save()) {
        PaneltabSaveFailed(owner);
        return;
    }
    debug("STATUS: paneltab: system settings saved (music %d, sound %d)\n", g_working.music, g_working.sound);
    g_changed = 0;
    g_snapshot = g_working;
}
