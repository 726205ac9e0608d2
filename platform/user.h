// Windows, window classes, the per-thread message queue, timers, keyboard
// state, message boxes and activation, headless. A window has no frame: its
// client area is the whole window. Window procedures run on the calling
// thread (SendMessageA from another thread calls the procedure directly).
#pragma once

#include <string>
#include <vector>

#include "platform/wintypes.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// ---- messages -----------------------------------------------------------------

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_NCPAINT 0x0085
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_GETMINMAXINFO 0x0024
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_DISPLAYCHANGE 0x007E
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0109
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020A
#define WHEEL_DELTA 120
#define GET_WHEEL_DELTA_WPARAM(w) (static_cast<short>(HIWORD(w)))
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_USER 0x0400
#define WM_APP 0x8000

#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_SCREENSAVE 0xF140
#define SC_MONITORPOWER 0xF170

#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
#define SIZE_RESTORED 0
#define SW_PARENTCLOSING 1
#define SW_PARENTOPENING 3

#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002
// As a PeekMessageA/GetMessageA window filter: messages without a window.
#define HWND_MESSAGE_THREAD (reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<intptr_t>(0xFFFF)))

// Order of retrieval: posted messages in order, then WM_QUIT of
// PostQuitMessage, then WM_PAINT of an invalid visible window, then a due
// WM_TIMER. WM_QUIT passes every filter. A window filter includes the
// window's children.
BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove);
// 0 for WM_QUIT, -1 for a bad window filter, else non-zero.
BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
// Returns at once when a message is available, else when one is posted or
// a timer falls due. On the manual clock a due time is reached by moving
// the clock on to it, as Sleep does.
BOOL WaitMessage();
// WM_KEYDOWN of a key that types a character is followed at once by a
// WM_CHAR (WM_SYSKEYDOWN by WM_SYSCHAR), by the US layout and the keyboard
// state. Non-zero for every key message.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
// A null window posts to the calling thread (as PostThreadMessageA).
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#define USER_TIMER_MINIMUM 0x0000000A
// WM_TIMER by timeGetTime (the manual clock in tests).
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);

// ---- classes and windows -----------------------------------------------------------

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};

// cbSize must be sizeof(WNDCLASSEXA). Class names match without case.
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
ATOM RegisterClassA(const WNDCLASSA* windowClass);
// Refused while windows of the class exist.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_APPWINDOW 0x00040000L
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_BITMAP 0x0000000EL  // a picture, no text
#define SS_NOTIFY 0x00000100L
#define CW_USEDEFAULT (static_cast<int>(0x80000000))

struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// Sends, in order, WM_GETMINMAXINFO (top-level windows), WM_NCCREATE,
// WM_NCCALCSIZE and WM_CREATE (lParam the CREATESTRUCTA whose
// lpCreateParams is param), then WM_SIZE and WM_MOVE; a WS_VISIBLE window
// is then shown (and a top-level one activated). The "STATIC" class exists.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Owned pop-ups are destroyed first; then WM_DESTROY goes to the window and
// then to its children, WM_NCDESTROY to the children first. Messages still
// queued for the windows and their timers go with them.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
// The parent of a child window, the owner of a pop-up.
HWND GetParent(HWND window);

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
// Hiding a window tells its visible owned pop-ups (WM_SHOWWINDOW with
// SW_PARENTCLOSING); showing it again, the pop-ups hidden that way
// (SW_PARENTOPENING). Returns whether the window was visible.
BOOL ShowWindow(HWND window, int command);
// Sends WM_PAINT at once when the window has an update region.
BOOL UpdateWindow(HWND window);

#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-2)))
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOOWNERZORDER 0x0200
// Moving or sizing sends WM_MOVE / WM_SIZE; without SWP_NOREDRAW the
// window is invalidated, without SWP_NOACTIVATE a top-level one activated.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL GetClientRect(HWND window, LPRECT rect);

// Client co-ordinates of a window to the screen's.
BOOL ClientToScreen(HWND window, LPPOINT point);
BOOL ScreenToClient(HWND window, LPPOINT point);
// The deepest visible window of the active window at a screen point (see
// platform::HitTest).
HWND WindowFromPoint(POINT point);
// The menu a top-level window was created with (null for child windows).
HMENU GetMenu(HWND window);
// The window rectangle whose client area is rect: rect itself, since
// windows have no frame here.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);

// Through WM_SETTEXT / WM_GETTEXT, which DefWindowProcA answers.
BOOL SetWindowTextA(HWND window, LPCSTR text);
int GetWindowTextA(HWND window, LPSTR buffer, int size);
int GetWindowTextLengthA(HWND window);

#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWLP_WNDPROC GWL_WNDPROC
#define GWLP_HINSTANCE GWL_HINSTANCE
#define GWLP_HWNDPARENT GWL_HWNDPARENT
#define GWLP_ID GWL_ID
#define GWLP_USERDATA GWL_USERDATA
// The negative indexes are pointer-sized words in both forms (a 32-bit
// result would cut the object pointers kept in GWL_USERDATA); a positive
// index reads the class's extra window bytes, 4 bytes in the Long form and
// 8 in the LongPtr form.
LONG_PTR GetWindowLongA(HWND window, int index);
LONG_PTR SetWindowLongA(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrA(HWND window, int index);
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);

// The child of parent with the id (the child's HMENU); null when none.
HWND GetDlgItem(HWND parent, int id);
// A disabled window takes no input and loses the focus; WM_ENABLE tells it.
// Returns whether it was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
// The class's cursor and background brush, shared by every window of the
// class.
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
ULONG_PTR GetClassLongPtrA(HWND window, int index);
ULONG_PTR SetClassLongPtrA(HWND window, int index, LONG_PTR value);
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031

// The tool-tip control's messages ("tooltips_class32").
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_SUBCLASS 0x0010
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3
#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_ADDTOOLA (WM_USER + 4)
#define TTM_DELTOOLA (WM_USER + 5)
#define TTM_UPDATETIPTEXTA (WM_USER + 12)
struct TTTOOLINFOA {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPSTR lpszText;
    LPARAM lParam;
};

// ---- painting ------------------------------------------------------------------------

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// A null window invalidates every window; a null rectangle the whole
// window. The update region is kept as its bounding rectangle.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// Validates; a rectangle that does not cover the whole update region
// leaves it as it was.
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
// Validates the window and gives a device context for the painting.
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// ---- focus, activation, cursor -------------------------------------------------------------

// Sends WM_KILLFOCUS / WM_SETFOCUS; focusing a window activates its
// top-level window.
HWND SetFocus(HWND window);
HWND GetFocus();
// The active top-level window of the application (null while the
// application is in the background, see platform::SetAppActive).
HWND GetActiveWindow();
HWND GetForegroundWindow();
HWND SetActiveWindow(HWND window);
BOOL SetForegroundWindow(HWND window);

HCURSOR SetCursor(HCURSOR cursor);
int ShowCursor(BOOL show);
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
// A null rectangle frees the cursor to the whole screen.
BOOL ClipCursor(const RECT* rect);
BOOL GetClipCursor(LPRECT rect);

// ---- resources and cosmetics (handles only) -------------------------------------------------

// The text of a string resource: one a test (or the program) registered for
// the instance with platform::RegisterString, else the settings library's
// string table (SettingsModuleString). Copies at most size - 1 characters and
// a terminating zero; returns the characters copied, 0 (an empty buffer)
// when the string does not exist.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);

#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDC_ARROW MAKEINTRESOURCEA(32512)
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);

#define HELP_QUIT 0x0002
BOOL WinHelpA(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data);
void InitCommonControls();

// ---- system metrics and display -------------------------------------------------------------

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
int GetSystemMetrics(int index);

struct DEVMODEA {
    BYTE dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    POINTL dmPosition;  // the display variant of the printer/display union
    DWORD dmDisplayOrientation;
    DWORD dmDisplayFixedOutput;
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;
    BYTE dmFormName[32];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
#define DM_BITSPERPEL 0x00040000L
#define DM_PELSWIDTH 0x00080000L
#define DM_PELSHEIGHT 0x00100000L
#define DM_DISPLAYFREQUENCY 0x00400000L
#define CDS_UPDATEREGISTRY 0x00000001
#define CDS_TEST 0x00000002
#define CDS_FULLSCREEN 0x00000004
#define DISP_CHANGE_SUCCESSFUL 0
#define DISP_CHANGE_RESTART 1
#define DISP_CHANGE_FAILED (-1)
#define DISP_CHANGE_BADMODE (-2)
#define DISP_CHANGE_BADFLAGS (-4)
#define DISP_CHANGE_BADPARAM (-5)
// Accepts only modes the display offers; fields not given keep the
// desktop's values. A null mode returns to the registry mode.
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);

// ---- keyboard ---------------------------------------------------------------------------

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

// One byte per virtual key: bit 7 down, bit 0 toggled (NumLock, CapsLock).
// The state is the process's; input injected through platform::KeyInput
// changes it.
BOOL GetKeyboardState(PBYTE state);
BOOL SetKeyboardState(const BYTE* state);
// Negative while down; bit 0 toggled.
SHORT GetKeyState(int key);
SHORT GetAsyncKeyState(int key);

// ---- message boxes --------------------------------------------------------------------------

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONHAND 0x00000010L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// Headless: the answer is the next scripted one (platform::PushMessageBoxAnswer,
// then the list in VEXMSGBOX, e.g. "IDYES,IDCANCEL" or "6,2"), else the
// box's first button. An answer the box does not offer is logged and the
// first button taken. Every box is logged and recorded.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
BOOL MessageBeep(UINT type);

namespace platform {

struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
    int answer;
};
void PushMessageBoxAnswer(int answer);
// Every box shown so far, oldest first, and the types of every beep.
std::vector<MessageBoxRecord> MessageBoxes();
std::vector<UINT> MessageBeeps();
// Forgets the record and the script; VEXMSGBOX is read again at the next box.
void ClearMessageBoxes();

// A string resource of an instance for LoadStringA; null text removes it.
void RegisterString(HINSTANCE instance, UINT id, const char* text);
void ClearStrings();
// The registered text of a string resource, valid until it is registered
// again or removed; null when there is none.
const char* FindString(HINSTANCE instance, UINT id);

// How often DefWindowProcA has handled a message since the last reset.
int DefWindowProcCalls(UINT message);
void ResetDefWindowProcCalls();

// The application goes to the background (every window is deactivated,
// WM_ACTIVATEAPP false) or comes back (its last active window is active
// again), as when the user switches programs.
void SetAppActive(bool active);
// True while window or its top-level window is the active window: what a
// foreground input device asks.
bool IsWindowActive(HWND window);
// The program's window, for what the desktop tells it (closing): the active
// top-level window, else the last active one, else the first shown one.
HWND ProgramWindow();

// Headless input: updates the keyboard state and posts WM_KEYDOWN /
// WM_KEYUP (WM_SYSKEYDOWN / WM_SYSKEYUP while Alt is down) to the focus
// window, when there is one. A scan code (DIK_*) goes into bits 16-23 of
// lParam, bit 24 for the extended keys (codes from 0x80).
void KeyInput(int virtualKey, bool down, int scanCode = 0);
// Moves the cursor and posts a mouse message (WM_MOUSEMOVE,
// WM_LBUTTONDOWN, ...) with the key flags of the current state to the
// active window; x and y are that window's coordinates.
void MouseInput(UINT message, int x, int y);
// The window a mouse message at a screen point goes to: the topmost visible
// child (the latest made) whose rectangle holds it, down to the deepest;
// statics without SS_NOTIFY let it through to what lies beneath. Over a
// disabled window nothing takes it (null, refused set).
HWND HitTest(HWND top, POINT screen, bool* refused);
// The visible child window with the control id, the latest made; null when
// none.
HWND FindControl(int id);
// Turns the wheel by delta (WHEEL_DELTA a notch, away from the user
// positive): WM_MOUSEWHEEL to the focus window (else the active one), the
// delta in the high word of wParam, the key flags in the low word and the
// cursor's screen position in lParam.
void MouseWheel(int delta);

}  // namespace platform
