// The framework dialog for the front end's short questions (a message, a
// line of text, a choice from a list), the screen's message line and the
// mouse wheel.
#pragma once

#include <cstdint>

#include "platform/user.h"
#include "ui/panelwnd/uicontrol.h"

constexpr int kUIDialogTitle = 50001, kUIDialogText = 50002, kUIDialogEdit = 50003, kUIDialogList = 50004,
              kUIDialogCombo = 50005, kUIDialogButton1 = 50006, kUIDialogButton2 = 50007;
constexpr int kUIDialogWidth = 512, kUIDialogHeight = 192;
// The window class of the dialog.
constexpr const char* kUIDialogClass = "DIALOG1";
// The timer that clears the message line (the host handles it).
constexpr UINT_PTR kUIMessageLineTimer = 1025;
// The text id that stands for the network's last error.
constexpr int kUILastNetworkError = 8196;

// Runs the dialog the record describes, owned by window; the pressed
// button's result (0 when the record names no button), -1 for a null
// record. The screen's controls are disabled, painting and the UI
// animations paused while it is up; all three are restored afterwards.
// Headless, with no scripted step left to answer it, it is answered as a
// headless message box (MessageBoxA's scripted answer, else button 1).
int UIDialog(HWND window, _UI_DIALOGDATA* record);
// Types 0 (OK: 1), 1 (OK 1, Cancel 2) and 4 (Yes 6, No 7).
int UIMessageBox(HWND window, int title, int text, int type);
int UIDialogEdit(HWND window, int title, char* text, int maximum);
// data and text may be null; on return both hold the chosen row's.
int UIDialogList(HWND window, int title, int listKind, intptr_t* data, char* text, int maximum);

// The rows of a list kind 1..11 in their order; returns how many were
// written (at most n). Kinds whose rows come from parts not yet present
// (6 the theatres, 7 the payloads) have none.
struct UIDialogRow {
    char text[256];
    intptr_t data;
};
int UIDialogListRows(int listKind, UIDialogRow* rows, int n);

void UIMessageText(HWND window, const char* text);
// String id in the message line; a timer (1025) clears it after
// milliseconds when that is not 0. The timer's result, else 0.
UINT_PTR UIMessageLine(HWND window, int id, UINT milliseconds);

// The wheel message of older wheel-mouse drivers; 0: none registered.
UINT UIMsgMouseWheel();
// Scrolls the focus window by |delta / 120| lines when it has a vertical
// scroll bar (up for a positive delta).
void UIMouseWheel(int delta);
// Handles the thread's messages for milliseconds (at least one pass).
void UIGetMessage(HWND window, UINT milliseconds);
