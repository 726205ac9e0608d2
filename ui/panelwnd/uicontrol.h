// The vocabulary that screens, the framework and the host share: control
// records, control kinds and looks, layout flags, screen numbers, the private
// window messages with their requests and notification codes, the network
// user message and the framework dialog record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wintypes.h"

constexpr int32_t kUIControlCheck = 0x12345678;

// One control of a screen. Screens keep arrays of these as static data; an
// array ends at the first record whose class name is null. The records never
// leave the process, so the two names are native pointers (the field order is
// what the screens rely on).
struct _UI_CONTROL {
    int32_t check;
    int32_t type;        // UI_TYPE
    int32_t appearance;  // UI_APPEARANCE
    DWORD exStyle;
    const char* className;
    int32_t idWindowName;
    DWORD style;
    int32_t x, y, cx, cy;  // design space, 1024 x 768
    int32_t id;
    DWORD userFlags;
    int32_t idLayout;
    int32_t idBoxout;
    int32_t minimum;
    int32_t maximum;
    int32_t idBuddy;
    int32_t textColor;  // COLORREF, -1 the framework default
    int32_t backColor;
    const char* panelgfxFunctionName;
    int32_t font;
    int32_t idWindowHelp;
    int32_t animateStart;
    int32_t animateCount;
    int32_t animateLoops;
    int32_t animateDelay;
    int32_t hotSound;
    int32_t coldSound;
    int32_t activateSound;
};
static_assert(offsetof(_UI_CONTROL, type) < offsetof(_UI_CONTROL, className));
static_assert(offsetof(_UI_CONTROL, className) < offsetof(_UI_CONTROL, idWindowName));
static_assert(offsetof(_UI_CONTROL, maximum) < offsetof(_UI_CONTROL, panelgfxFunctionName));
static_assert(offsetof(_UI_CONTROL, panelgfxFunctionName) < offsetof(_UI_CONTROL, font));

enum UI_TYPE : int {
    UI_TYPE_NONE = -1,
    UI_TYPE_IMAGESTATIC = 1,
    UI_TYPE_TEXTSTATIC = 2,
    UI_TYPE_BITMAP = 3,
    UI_TYPE_OVERLAYTEXT = 4,
    UI_TYPE_BUTTON = 5,
    UI_TYPE_GROUPBOX = 6,
    UI_TYPE_LINE = 7,
    UI_TYPE_FRAMEDEDIT = 8,
    UI_TYPE_EDIT = 9,
    UI_TYPE_RICHEDIT = 10,
    UI_TYPE_LISTBOX = 11,
    UI_TYPE_COMBOBOX = 12,
    UI_TYPE_COMBOBOX2 = 13,
    UI_TYPE_COMBOBOX3 = 14,
    UI_TYPE_SCROLLBAR = 15,
    UI_TYPE_SCROLLBAR2 = 16,
    UI_TYPE_TRACKBAR = 17,
    UI_TYPE_TRACKBAR2 = 18,
    UI_TYPE_UPDOWN = 19,
    UI_TYPE_MESSAGEBOX = 20,
};

enum UI_APPEARANCE : int {
    UI_APPEARANCE_NONE = -1,
    UI_APPEARANCE_PUSHBUTTON = 1,
    UI_APPEARANCE_CHECKBOX = 2,
    UI_APPEARANCE_RADIOBUTTON = 3,
    UI_APPEARANCE_THUMBNAIL = 4,
    UI_APPEARANCE_OVERLAYTEXT = 5,
    UI_APPEARANCE_IMAGE = 6,
};

// User flags (record field userFlags).
constexpr DWORD UI_FLAG_RIGHTOF = 0x1;        // x = layout x + 1.1 x layout width
constexpr DWORD UI_FLAG_BELOW = 0x2;          // y = layout y + 1.5 x layout height
constexpr DWORD UI_FLAG_SAMEWIDTH = 0x4;
constexpr DWORD UI_FLAG_SAMEHEIGHT = 0x8;
constexpr DWORD UI_FLAG_RELX = 0x10;
constexpr DWORD UI_FLAG_RELY = 0x20;
constexpr DWORD UI_FLAG_RELWIDTH = 0x40;
constexpr DWORD UI_FLAG_RELHEIGHT = 0x80;
constexpr DWORD UI_FLAG_SCREENWIDTH = 0x100;
constexpr DWORD UI_FLAG_SCREENHEIGHT = 0x200;
constexpr DWORD UI_FLAG_BOXOUT = 0x400;
constexpr DWORD UI_FLAG_DEFAULTFOCUS = 0x800;
constexpr DWORD UI_FLAG_NOBRUSH = 0x10000;
constexpr DWORD UI_FLAG_REPEAT = 0x20000;

// The frame margins of UI_FLAG_BOXOUT.
constexpr int kUIBoxoutLeft = 8, kUIBoxoutTop = 24, kUIBoxoutRight = 9, kUIBoxoutBottom = 9;

enum UI_SCREEN : int { UI_SCREEN_NONE = -1, UI_SCREEN_FIRST = 0, UI_SCREEN_MENU = 1, UI_SCREEN_LAST = 20 };

enum UI_SCREEN_RESOLUTION : int { UI_SCREEN_RESOLUTION_640 = 0, UI_SCREEN_RESOLUTION_800 = 1, UI_SCREEN_RESOLUTION_1024 = 2 };

// A text or help id of either value means "no text".
constexpr int kUINoText = 0;
constexpr int kUINoText1024 = 1024;
constexpr bool UIHasText(int id) { return id != kUINoText && id != kUINoText1024; }

// Control ids with a meaning to the framework.
constexpr int kUIIdExit = 1002;        // the End key
constexpr int kUIIdOptions = 1004;     // the Home key
constexpr int kUIIdMovie = 1012;       // Enter or Escape while a movie plays
constexpr int kUIIdMessageLine = 1014;
constexpr int kUIIdSeat0 = 1015;
constexpr int kUIIdAnimation = 1047;
constexpr int kUIIdEnter = 1048;       // Enter, when visible and enabled

// Private window messages.
constexpr UINT UM_FREESCREEN = 0x1000;
constexpr UINT UM_INITSCREEN = 0x1001;
constexpr UINT UM_CONTROLSSHOWN = 0x1002;
constexpr UINT UM_CONTROLSHIDDEN = 0x1003;
constexpr UINT UM_TERMSCREEN = 0x1004;
constexpr UINT UM_NOTIFY = 0x1005;
constexpr UINT UM_RESETCONTENT = 0x1006;
constexpr UINT UM_FINDSTRING = 0x1007;
constexpr UINT UM_ADDSTRING = 0x1008;
constexpr UINT UM_DELETESTRING = 0x1009;
constexpr UINT UM_SETIMAGE = 0x100B;
constexpr UINT UM_GETITEMDATA = 0x100C;
constexpr UINT UM_SETITEMDATA = 0x100D;
constexpr UINT UM_GETCOUNT = 0x100E;
constexpr UINT UM_SETRANGE = 0x1011;
constexpr UINT UM_GETVALUE = 0x1012;
constexpr UINT UM_SETVALUE = 0x1013;
constexpr UINT UM_GETINT = 0x1014;
constexpr UINT UM_SETINT = 0x1015;
constexpr UINT UM_GETTEXT = 0x1016;
constexpr UINT UM_SETTEXT = 0x1017;
constexpr UINT UM_KEYUP = 0x1022;
constexpr UINT UM_SETCURSOR = 0x1023;
constexpr UINT UM_SHOWNDONE = 0x1024;
constexpr UINT UM_DRAWFRAME = 0x1025;

// UM_SETIMAGE's wParam bits.
constexpr WPARAM UM_IMAGE_RESOURCE = 2;
constexpr WPARAM UM_IMAGE_FLAG = 8;

// Notification codes (lParam of UM_NOTIFY).
constexpr LPARAM UM_NOTIFY_CHANGED = 0x1018;
constexpr LPARAM UM_NOTIFY_CLICKED = 0x1019;
constexpr LPARAM UM_NOTIFY_RIGHTCLICK = 0x101B;
constexpr LPARAM UM_NOTIFY_RIGHTDBLCLK = 0x101C;
constexpr LPARAM UM_NOTIFY_LBUTTONDOWN = 0x101D;
constexpr LPARAM UM_NOTIFY_LBUTTONUP = 0x101E;
constexpr LPARAM UM_NOTIFY_RBUTTONDOWN = 0x101F;
constexpr LPARAM UM_NOTIFY_RBUTTONUP = 0x1020;
constexpr LPARAM UM_NOTIFY_MOUSEMOVE = 0x1021;

// The network user message: a wire record, so its layout is exact.
enum UM_ID : int32_t {
    UM_ID_REQUESTCONTROL = 0,
    UM_ID_REQUESTPLAYER = 1,
    UM_ID_REQUESTGAME = 2,
    UM_ID_CONTROLUPDATE = 3,
    UM_ID_PLAYERUPDATE = 4,
    UM_ID_GAMEUPDATE = 5,
    UM_ID_CHAT = 6,
    UM_ID_JOIN = 7,
    UM_ID_JOINACCEPTED = 8,
    UM_ID_JOINREFUSED = 9,
    UM_ID_MODIFYWAYPOINT = 10,
    UM_ID_MODIFYLOADOUT = 11,
    UM_ID_RANDOMSEED = 13,
    UM_ID_REPLAYCONTROL = 14,
};

constexpr int32_t kUMAllPlayers = 0xfffd;
constexpr int kUMHardpoints = 11;

struct _UM_MESSAGE {
    int32_t id;           // UM_ID
    int32_t sender;       // 0 when sent; the receiver fills it in
    int32_t destination;  // kUMAllPlayers for everyone
    int32_t value1;
    int32_t value2;
    int32_t values[kUMHardpoints];  // weapon ids, or a waypoint's third to seventh values
    int32_t counts[kUMHardpoints];  // store counts
    uint8_t zero[196];
};
static_assert(sizeof(_UM_MESSAGE) == 304);
static_assert(offsetof(_UM_MESSAGE, destination) == 8);
static_assert(offsetof(_UM_MESSAGE, values) == 20);
static_assert(offsetof(_UM_MESSAGE, counts) == 64);
static_assert(offsetof(_UM_MESSAGE, zero) == 108);

enum UI_DIALOG_KIND : int32_t {
    UI_DIALOG_MESSAGE = 1,
    UI_DIALOG_EDIT = 2,
    UI_DIALOG_LISTBOX = 3,
    UI_DIALOG_CALLSIGN = 4,
};

// The framework dialog's record. It stays in the process, so the data word
// is pointer-sized (it carries a saved game's settings object); the field
// order is kept.
struct _UI_DIALOGDATA {
    char title[255];
    char text[261];  // written into its first 255 bytes
    int32_t buttons;  // 1 or 2
    char label1[256];
    int32_t result1;
    char label2[256];
    int32_t result2;
    int32_t kind;      // UI_DIALOG_KIND
    int32_t listKind;  // UI_LIST_KIND, for kinds 3 and 4
    char edit[256];
    intptr_t data;
};
static_assert(offsetof(_UI_DIALOGDATA, text) == 255);
static_assert(offsetof(_UI_DIALOGDATA, buttons) == 516);
static_assert(offsetof(_UI_DIALOGDATA, label1) == 520);
static_assert(offsetof(_UI_DIALOGDATA, result1) == 776);
static_assert(offsetof(_UI_DIALOGDATA, label2) == 780);
static_assert(offsetof(_UI_DIALOGDATA, result2) == 1036);
static_assert(offsetof(_UI_DIALOGDATA, kind) == 1040);
static_assert(offsetof(_UI_DIALOGDATA, listKind) == 1044);
static_assert(offsetof(_UI_DIALOGDATA, edit) == 1048);
static_assert(offsetof(_UI_DIALOGDATA, data) >= 1304);
