// panelsvc: the front end's services library. Screen switching, the control
// lists of a screen and its in-screen dialogs, the return stack, the default
// button handlers and the control window procedures.
#pragma once

#include "platform/user.h"
#include "ui/panelwnd/uicontrol.h"

constexpr int kUIRingSize = 32;
// F10 saves the screen to the first free "SNAP0000.BMP" ... below this.
constexpr int kUISnapshots = 100000;
constexpr int kUICallsigns = 40;
constexpr int kUIFirstCallsignString = 5376;

// Once after the window and drawing libraries have started.
void PanelsvcInit();
// Frees the three rings.
void PanelsvcTerm();

// The rings' entries (screen ring -1 when empty, the others 0), null outside
// Init and Term; and the callsign texts loaded at start.
const int* UIScreenRing();
const int* UIDataRing();
const _UI_CONTROL* const* UIControlRing();
const char* UICallsign(int index);
// The control array on top of the ring (the screen's or its open dialog's).
const _UI_CONTROL* UICurrentControls();
extern "C" char G_aszCallsigns[kUICallsigns][255];

// ---- the screen table and switching ------------------------------------------------

struct UIScreenRow {
    const char* module;
    int palette;
    int background;
    const char* animation;  // null: none
    int sound;              // -1 leaves the UI sounds, 0 stops them
};
// The row of a screen 0..20; null outside.
const UIScreenRow* UIScreenTableRow(int screen);
const char* UIScreenFileName(int screen);

void UILoadScreen(HWND window, int screen, bool push, int data);
void UIFreeScreen();

bool UICreateControls(HWND window, const _UI_CONTROL* first, const char* animation, int data);
bool UIAddControls(HWND window, const _UI_CONTROL* first);
void UIDelControls(HWND window, const _UI_CONTROL* first);
void UIDestroyControls(HWND window, const _UI_CONTROL* first);
void UISizeControls(HWND window, const _UI_CONTROL* first);
void UIShowControls(HWND window, const _UI_CONTROL* first, int command);
void UIEnableControls(HWND window, const _UI_CONTROL* first, bool enable);
void UIPaintControls(HWND window, const _UI_CONTROL* first);
bool UICreateDialog(HWND window, const _UI_CONTROL* first, bool disable);
void UIDestroyDialog(HWND window, const _UI_CONTROL* first, bool enable);

// The waiting animation: the clip found by name playing without end,
// centred on the display, with five empty text lines above it; null (and
// nothing shown) when the file is not found or does not play.
constexpr int kUIAnimateId = 1047;
constexpr int kUIWaitLines = 5;
HWND UIAnimateCreate(const char* file, int width, int height);
void UIAnimateDestroy(HWND animation);
// The text lines while the animation shows; null otherwise.
HWND UIWaitLine(int line);

// ---- the return stack and the default buttons -----------------------------------------

void UIPushScreen(int screen, int data);
int UIPopScreen();
int UIPopData();
void UIDefaultCancelButtonHandler(HWND window);
void UIDefaultAcceptButtonHandler(HWND window);
void UIDefaultOptionsButtonHandler(HWND window);
// Asks for a saved game to write over (or a new one) and its description,
// and saves the player's air wing (and campaign) there.
void UIDefaultSaveButtonHandler(HWND window);
// Asks to leave the front end; 6 when the answer was yes, else 7.
int UIDefaultExitButtonHandler(HWND window);
// The screen a saved game of the location (0-4) resumes at; 1 for others.
int UIScreenFromSaveGameLocation(int location);
// The saved-game location of a screen (5, 13, 14, 15, 17 give 0-4); -1 for
// a screen that cannot be saved.
int UISaveGameLocationOfScreen(int screen);
// The first number from 21 to 9999 that neither "AirWingSettings_%.4d.Tag"
// nor "TESSELSettings_%.4d.Tag" is found for; -1 when every one is taken
// (a new saved game is then refused rather than written over number 9999).
constexpr int kUIFirstSaveNumber = 21, kUILastSaveNumber = 9999;
int UINewSaveGameNumber();

// ---- the control procedures --------------------------------------------------------

// The procedure a control of the type is created with.
WNDPROC UIControlProcedure(int type);
HBRUSH UIColorText(HWND window, HDC dc, int mode);
void UIInvalidateControl(HWND window);
int UIFindMatchingIndex(HWND window, LPARAM data);

// ---- long texts -------------------------------------------------------------------

constexpr int kUITextLimit = 0x3000;

// Expands the inserts %1... of source with the null-terminated argument
// texts into destination (size characters with the terminator), without the
// source's line breaks; "???" when an insert is malformed, nothing comes out
// or it does not fit. An insert past the arguments stays as it stands; the
// arguments whose bit is set in literal (bit 0 for %1: texts typed by
// players or received from other machines) go in without expanding what is
// in them. Returns source.
const char* UIFormatText(const char* source, char* destination, int size, const char* const* arguments,
                         unsigned literal = 0);
// The long text template id (low 16 bits) of the module, formatted into
// destination as UIFormatText does; returns the template, or null with an
// ERROR and "???" when the module holds no such text. The settings library's
// string module (SystemSettings::WindowsStringTable) holds the templates.
const char* UILoadText(HINSTANCE module, UINT id, char* destination, int size, const char* const* arguments);
// pages[0] = text, then a page after each "^p" (overwritten with zeros),
// up to n pages; later entries are left alone.
void UIFindPageBreaks(char* text, char** pages, int n);

// A rich edit's text all selected, left-aligned.
void UISetTextFormat(HWND window);
// Between each pair of markers, the text takes the effects (0x1 bold, 0x2
// italic, 0x4 underline, 0x8 white, 0x10 bulleted paragraphs: those the
// pair touches, offset 8 twips); then every
// marker becomes the replacement. A marker without its pair formats nothing.
void UISetTextEffects(HWND window, const char* marker, const char* replacement, unsigned bits);
// A framework rich edit emptied, in its own colours and no effects.
void UIResetTextEffects(HWND window);

#include "ui/panelsvc/services.h"
