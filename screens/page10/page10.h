// Screen 10, the pilot roster: the air-wing, squadron and pilot pages
// shown as dialogs over one background. The parts of the module share this
// state; record.cpp holds what is plain text work (tested and fuzzed on
// its own).
#pragma once

#include <string>
#include <vector>

#include "platform/wintypes.h"
#include "screens/controls.h"
#include "ui/panelwnd/uicontrol.h"

class PilotSettings;
class SquadronSettings;

namespace page10 {

// What both pages use: the failed-save message, the posted click that asks
// a page again, and the layout flag of a control placed below another.
constexpr int kSaveFailed = 8197;
constexpr WPARAM kAgain = 10;
constexpr DWORD kBelow = 0x5030;

// ---- the pilot file record and the texts of its fields (record.cpp) ----------------

struct PilotFile {
    char name[41] = "";
    char portrait[81] = "";  // a portrait name without extension
    char callsign[41] = "";
    char callsignSound[41] = "";  // written only when the file is saved
    int age = 0;
    int weight = 0;
    int height = 0;  // inches
    int gender = 0;
    char homeTown[41] = "";
    int service = 0;
};
bool SameFile(const PilotFile& a, const PilotFile& b);

// "6' 2\"" for 74 inches.
std::string HeightText(int inches);
// Feet before the first blank or apostrophe, inches after it; blanks,
// apostrophes and double quotes skipped. 0 or below: not a height.
int ParseHeight(const char* text);
// A typed number as a C integer, clamped to the int range.
int ParseNumber(const char* text);
// The callsign with its blanks as "_", in capitals.
std::string CallsignSoundName(const char* callsign);
// A portrait is named by a bare file name: no folder, no drive.
bool BarePortraitName(const char* name);
// Only a saved game's campaign data ("TESSELSettings_*.Tag", a bare name)
// is deleted with its air wing.
bool SavedCampaignDataName(const char* name);
// Copies at most size - 1 characters, always terminated.
void CopyField(char* field, size_t size, const char* text);

// ---- the screen's state ---------------------------------------------------------

constexpr int kPageNone = -1, kAirWingPage = 20006, kSquadronPage = 20007, kPilotPage = 20008;

struct Portraits {
    std::vector<std::string> names;
    int index = 0;
};

struct Roster {
    int page = kPageNone;
    bool airWingChanged = false;
    bool squadronChanged = false;
    UINT_PTR timer = 0;
    // The pilot page.
    PilotFile working, copy;
    PilotSettings* pilot = nullptr;  // not owned
    bool modified = false;
    Portraits portraits;
};
Roster& State();

// ---- shared by the pages (roster.cpp) ----------------------------------------------------

using screens::Ask;
using screens::Control;
using screens::Find;
void Enable(int id, bool on);
void Repaint(int id);
void SetImage(int id, int image, WPARAM flags);
void SetText(int id, const char* text);
void SetNumber(int id, int value);
std::string Text(int id);
void Cursor(int cursor);
// The pieces of the page arrays.
_UI_CONTROL PageBackground();
_UI_CONTROL Edge(int id);
_UI_CONTROL Tab(int id);
_UI_CONTROL Words(int id, int text, bool heading, int x, int y, int cx, int cy, DWORD flags = 0x5000, int layout = 0);
_UI_CONTROL Label(int id, int text, int x, int y, int cx, int cy, DWORD flags = 0x5000, int layout = 0);
_UI_CONTROL Value(int id, int label, int cx, int cy, DWORD flags = 0x5021);
_UI_CONTROL Picture(int id, int x, int y, int cx, int cy);
_UI_CONTROL TextButton(int id, int text, int x, int y, int cx, int cy);
_UI_CONTROL ImageButton(int id, int x, int y, int cx, int cy, DWORD flags = 0x5000, int layout = 0);
// Opens a page's dialog: its sound, its pictures and the tabs' faces.
void ShowPage(HWND window, int page, const _UI_CONTROL* array);
bool ShowMessage(HWND window, int text);

// ---- the pilot page (pilotfile.cpp) ------------------------------------------------------

extern _UI_CONTROL g_pilotPage[];
std::vector<std::string> GatherPortraits();
void ShowPilotPage(HWND window, PilotSettings* pilot);
// False when the save failed (shown to the player).
bool SavePilot(HWND window);
// A notification while the pilot page is up; true when it was the page's.
bool PilotNotify(HWND window, int id, LPARAM code);
void ResetPilotPage();

}  // namespace page10
