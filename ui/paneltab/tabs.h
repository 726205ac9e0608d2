// The tabs of the options window: each has a start step (every opening,
// before the window), an end step (every closing, after the page is gone)
// and the procedure of its page; tabs 0-2 also an apply step, which writes
// and saves what changed on them.
#pragma once

#include "platform/comctl.h"

constexpr int kPaneltabTabs = 5;
constexpr int kPaneltabTabControl = 50001, kPaneltabOk = 50002, kPaneltabJoystick = 50003;
constexpr int kPaneltabFirstLabel = 128, kPaneltabOkLabel = 133, kPaneltabJoystickLabel = 134;
constexpr int kPaneltabSaveCaption = 8192, kPaneltabSaveFailed = 8197;
constexpr const char* kPaneltabClass = "Vexrider Options Class";
constexpr const char* kPaneltabWindow = "Vexrider Options Window";

void PaneltabSystemSettingsInit();
void PaneltabSystemSettingsTerm();
INT_PTR PaneltabSystemSettingsDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
void PaneltabSystemSettingsApply(HWND owner);

void PaneltabGraphicsSettingsInit();
void PaneltabGraphicsSettingsTerm();
INT_PTR PaneltabGraphicsSettingsDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
void PaneltabGraphicsSettingsApply(HWND owner);
void PaneltabGraphicsSettingsUpdateGauge(HWND page);

void PaneltabPlayerPreferencesInit();
void PaneltabPlayerPreferencesTerm();
INT_PTR PaneltabPlayerPreferencesDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
void PaneltabPlayerPreferencesApply(HWND owner);

void PaneltabKeyboardRemapInit();
void PaneltabKeyboardRemapTerm();
INT_PTR PaneltabKeyboardRemapDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

void PaneltabTheaterSetupInit();
void PaneltabTheaterSetupTerm();
INT_PTR PaneltabTheaterSetupDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The remap tab's first keyboard binding of an action (its words into
// text, 256 bytes) and its restore of a default binding file.
bool PaneltabKeyboardRemapFindKeyboardBinding(const char* action, char* text, int* state, int* code);
bool PaneltabKeyboardRemapLoadDefaults(const char* file);

// The five page templates, registered for the module at each opening.
void PaneltabRegisterTemplates(HINSTANCE module);

// Shared by the pages: a control placed without repainting, labelled from
// the string table when label is not 0.
void PaneltabPlace(HWND page, int id, int x, int y, int cx, int cy, int label = 0);
// The string-table text of an id, at most 255 characters.
struct PaneltabText {
    explicit PaneltabText(int id);
    const char* c_str() const { return text; }
    char text[256];
};
// The save error every apply step shows.
void PaneltabSaveFailed(HWND owner);

// For tests: how many start and end steps of each tab ran so far.
int PaneltabStartSteps(int tab);
int PaneltabEndSteps(int tab);
// The page on show and the tab control of the open window (null when none).
HWND PaneltabPage();
HWND PaneltabTabControl();
