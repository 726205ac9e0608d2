/*
 * Runs the front end's modal dialogs (message, text entry and list) and the small services beside
 * them: the message line, the mouse wheel and a timed message pump. The wrappers fill a record and
 * hand it to UIDialog, which disables the screen's controls, builds the window and pumps messages
 * until End marks the dialog as over. A confirmed dialog first copies its controls back into the
 * record, from which the wrappers return the text and data to their caller. The window procedures
 * and the loop share one global state, so a second dialog is refused while one is open.
 */
#include "ui/panelsvc/dialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "campaign/theatdesc.h"
#include "outside/corekit/corekit.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/devices.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/inputscript.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace {

constexpr int kLabelOk = 1028, kLabelCancel = 1030, kLabelYes = 1033, kLabelNo = 1032;
constexpr int kMessageLineBackground = 10215;
constexpr int kDialogBackground = 10245, kButton1Image = 10253, kButton2Image = 10249;
// The ceiling on the rows a dialog shows; Row drops what comes after it.
constexpr int kMaxRows = 64;

// One dialog at a time: its record, whether it has ended and with what.
struct OpenDialog {
    // Owned by the caller of UIDialog. It also marks a dialog as open: UIDialog refuses a new one
    // while this is set, and DialogProc falls back to default handling without it.
    _UI_DIALOGDATA* record = nullptr;
    HWND window = nullptr;
    bool ended = false;
    int result = 0;
    WNDPROC keyTarget = nullptr;  // the subclassed control's own procedure
    UINT wheel = 0;
};
OpenDialog g_open;

// Copies at most size - 1 characters and terminates the result: "Hello" into a size of 4 gives
// "Hel". A null source gives an empty string.
void Copy(char* to, const char* from, size_t size) {
    if (!to || size == 0) return;
    const char* text = from ? from : "";
    const size_t n = strnlen(text, size - 1);
    std::memcpy(to, text, n);
    to[n] = '\0';
}

void LoadText(int id, char* to, int size) {
    // Leaves a valid empty string even if the load writes nothing.
    to[0] = '\0';
    SystemSettings::WindowsLoadString(static_cast<UINT>(id), to, size);
}

HWND Child(HWND parent, const char* className, int id, DWORD style, int x, int y, int cx, int cy) {
    return CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

// The title and the message keep their texts (scripts read them) but the
// dialog draws them, in its own font.
WNDPROC g_staticProc = nullptr;
// BeginPaint and EndPaint draw nothing but mark the area as painted; without them Windows would
// keep sending WM_PAINT.
LRESULT QuietStaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    return CallWindowProcA(g_staticProc, window, message, wParam, lParam);
}

HWND QuietStatic(HWND dialog, int id, int x, int y, int cx, int cy) {
    HWND control = Child(dialog, "STATIC", id, SS_CENTER, x, y, cx, cy);
    if (!control) return nullptr;
    // Read before the procedure is replaced. One global serves both texts, since each is a fresh
    // STATIC control with the same class procedure.
    g_staticProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(control, GWLP_WNDPROC));
    SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(QuietStaticProc));
    return control;
}

// The key control passes Enter and Escape on to the dialog before handling them.
LRESULT KeyForwardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYUP && (wParam == VK_RETURN || wParam == VK_ESCAPE) && g_open.window)
        SendMessageA(g_open.window, WM_KEYUP, wParam, lParam);
    return CallWindowProcA(g_open.keyTarget, window, message, wParam, lParam);
}

// Only records the outcome. RunModal sees the flag on its next turn, and UIDialog then destroys
// the window, so this may be called from inside a message handler.
void End(int result) {
    g_open.ended = true;
    g_open.result = result;
}

bool IsList(const _UI_DIALOGDATA& r) { return r.kind == UI_DIALOG_LISTBOX || r.kind == UI_DIALOG_CALLSIGN; }

// Fills the combo box or the list box with the rows of the record's kind, selects the starting
// entry and takes the focus. Each row's data is attached at the index the control returned for it.
void FillList(HWND dialog, const _UI_DIALOGDATA& r) {
    static UIDialogRow rows[kMaxRows];
    const int n = UIDialogListRows(r.listKind, rows, kMaxRows);
    if (r.listKind == 1) {
        HWND combo = GetDlgItem(dialog, kUIDialogCombo);
        for (int i = 0; i < n; ++i) {
            const LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rows[i].text));
            SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), rows[i].data);
        }
        // The combo box is an editable one, so it starts with the record's own text, which need
        // not be among the rows.
        SetWindowTextA(combo, r.edit);
        SetFocus(combo);
        return;
    }
    HWND list = GetDlgItem(dialog, kUIDialogList);
    if (!list) return;
    int selected = 0;
    for (int i = 0; i < n; ++i) {
        const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rows[i].text));
        SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), rows[i].data);
        // The loop index serves as the list index because the list box is made without sorting.
        // For kind 4, whose rows carry 1 and 2, a record with data 2 selects index 1; data that
        // matches no row leaves index 0 selected.
        if (rows[i].data == r.data) selected = i;
    }
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(selected), 0);
    SetFocus(list);
}

// Centres the dialog on its owner, or on a 1024 x 768 area without one, then makes the controls
// that the record's kind calls for and gives one of them the focus.
void Initialise(HWND dialog, _UI_DIALOGDATA& r, HWND owner) {
    SetClassLongPtrA(dialog, GCLP_HBRBACKGROUND, 0);
    RECT area{0, 0, 1024, 768};
    if (owner) GetWindowRect(owner, &area);
    MoveWindow(dialog, area.left + (area.right - area.left - kUIDialogWidth) / 2,
               area.top + (area.bottom - area.top - kUIDialogHeight) / 2, kUIDialogWidth, kUIDialogHeight, FALSE);
    HWND title = QuietStatic(dialog, kUIDialogTitle, 7, 7, 498, 26);
    SetWindowTextA(title, r.title);
    // The one control that takes the keyboard. It stays null for a list kind outside 1 to 11,
    // which gets no list.
    HWND keys = nullptr;
    if (r.kind == UI_DIALOG_MESSAGE) {
        keys = QuietStatic(dialog, kUIDialogText, 16, 66, 482, 52);
        SetWindowTextA(keys, r.text);
    } else if (r.kind == UI_DIALOG_EDIT) {
        keys = Child(dialog, "EDIT", kUIDialogEdit, ES_AUTOHSCROLL, 16, 82, 482, 26);
        // 255 characters and the terminator fill the 256 that Accept reads back.
        SendMessageA(keys, EM_LIMITTEXT, 255, 0);
    } else if (IsList(r) && r.listKind == 1) {
        keys = Child(dialog, "COMBOBOX", kUIDialogCombo, CBS_DROPDOWN | WS_VSCROLL, 16, 66, 482, 78);
    } else if (IsList(r) && r.listKind >= 2 && r.listKind <= 11) {
        keys = Child(dialog, "LISTBOX", kUIDialogList, LBS_NOTIFY | WS_VSCROLL, 16, 66, 482, 52);
    }
    if (keys) {
        // For a message this saves QuietStaticProc, not the STATIC procedure, as QuietStatic has
        // already run. A message then goes through KeyForwardProc, QuietStaticProc and the
        // control's own procedure, in that order.
        g_open.keyTarget = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(keys, GWLP_WNDPROC));
        SetWindowLongPtrA(keys, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(KeyForwardProc));
    }
    if (r.buttons == 1) {
        SetWindowTextA(Child(dialog, "BUTTON", kUIDialogButton1, BS_PUSHBUTTON, 217, 154, 65, 31), r.label1);
    } else if (r.buttons == 2) {
        SetWindowTextA(Child(dialog, "BUTTON", kUIDialogButton1, BS_PUSHBUTTON, 61, 154, 65, 31), r.label1);
        SetWindowTextA(Child(dialog, "BUTTON", kUIDialogButton2, BS_PUSHBUTTON, 373, 154, 65, 31), r.label2);
    }
    g_open.wheel = UIMsgMouseWheel();
    // What the first paint sets up, done at once so that keys reach the
    // dialog however soon they come.
    if (r.kind == UI_DIALOG_MESSAGE) {
        SetFocus(keys);
    } else if (r.kind == UI_DIALOG_EDIT) {
        SetWindowTextA(keys, r.edit);
        // Selects the whole text, so that typing replaces it.
        SendMessageA(keys, EM_SETSEL, 0, -1);
        SetFocus(keys);
    } else if (IsList(r)) {
        FillList(dialog, r);
    }
}

// A control's rectangle in the dialog's client co-ordinates.
bool ControlRect(HWND dialog, int id, RECT* rect) {
    // False when the dialog has no such control, which is how Paint passes over a second button
    // that was never made.
    HWND control = GetDlgItem(dialog, id);
    if (!control || !GetWindowRect(control, rect)) return false;
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    ScreenToClient(dialog, &corners[0]);
    ScreenToClient(dialog, &corners[1]);
    *rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    return true;
}

// The texts over the background: the title, the message and the buttons'
// labels (our button images are faces without words), framed in black with
// VEXPANELWND, where there are no images.
void Paint(HWND dialog, const _UI_DIALOGDATA& r) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(dialog, &paint);
    LOGFONTA logical{};
    // A negative height asks for the size of the characters rather than of the whole cell with its
    // leading.
    logical.lfHeight = -16;
    logical.lfWeight = FW_NORMAL;
    logical.lfOutPrecision = OUT_TT_PRECIS;
    logical.lfPitchAndFamily = FF_SWISS;
    std::strcpy(logical.lfFaceName, "Arial Black");
    HFONT font = CreateFontIndirectA(&logical);
    HGDIOBJ before = SelectObject(dc, font);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(0xc6, 0xc6, 0xc6));
    RECT area{};
    if (r.title[0] && ControlRect(dialog, kUIDialogTitle, &area)) {
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, r.title, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if (r.kind == UI_DIALOG_MESSAGE && ControlRect(dialog, kUIDialogText, &area)) {
        SetBkMode(dc, OPAQUE);
        DrawTextA(dc, r.text, -1, &area, DT_CENTER | DT_WORDBREAK);
    }
    {
        const bool framed = std::getenv("VEXPANELWND") != nullptr;
        SetBkMode(dc, TRANSPARENT);
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        const struct {
            int id;
            const char* label;
        } buttons[] = {{kUIDialogButton1, r.label1}, {kUIDialogButton2, r.label2}};
        for (const auto& b : buttons)
            if (ControlRect(dialog, b.id, &area)) {
                DrawTextA(dc, b.label, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                if (framed) FrameRect(dc, &area, black);
            }
    }
    // The font must be out of the device context before it is deleted.
    SelectObject(dc, before);
    DeleteObject(font);
    EndPaint(dialog, &paint);
}

// Takes the first button's answer: reads the text or the chosen row into the record, then ends
// with result1. The controls must still exist, so it runs before UIDialog destroys the window.
void Accept(HWND dialog, _UI_DIALOGDATA& r) {
    if (r.kind == UI_DIALOG_EDIT) {
        GetWindowTextA(GetDlgItem(dialog, kUIDialogEdit), r.edit, 256);
    } else if (IsList(r) && r.listKind == 1) {
        GetWindowTextA(GetDlgItem(dialog, kUIDialogCombo), r.edit, 256);
        // A typed name need not be one of the rows, so no row's data is returned; callers get the
        // text and -1.
        r.data = -1;
    } else if (IsList(r)) {
        HWND list = GetDlgItem(dialog, kUIDialogList);
        const LRESULT at = list ? SendMessageA(list, LB_GETCURSEL, 0, 0) : LB_ERR;
        // With nothing selected the record keeps its text and data, though the dialog still ends
        // with result1.
        if (at != LB_ERR) {
            char row[256] = {};
            // The length leaves out the terminator, so 255 characters are the most that fit the
            // buffer. A longer row returns an empty text but still its data.
            if (SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0) < 256)
                SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(row));
            Copy(r.edit, row, 256);
            r.data = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0);
        }
    }
    End(r.result1);
}

// A window's rectangle on the frame, whose (0, 0) is the front end's
// window: the two differ wherever that window is not at the screen's corner
// (a 640 x 480 front end centred on a wider desktop).
bool OnTheFrame(HWND window, RECT* area) {
    if (!window || !GetWindowRect(window, area)) return false;
    const UIMaster* master = UIMaster::Instance();
    if (HWND frame = master ? master->hWnd() : nullptr) {
        // Converting one corner gives the shift for the whole rectangle. With the frame's client
        // area at (640, 300) on the screen, a left top of (700, 400) becomes (60, 100), and the
        // right and bottom move by the same -640 and -300. Without a master window the screen
        // co-ordinates stay.
        POINT corner{area->left, area->top};
        ScreenToClient(frame, &corner);
        const LONG dx = corner.x - area->left, dy = corner.y - area->top;
        *area = RECT{area->left + dx, area->top + dy, area->right + dx, area->bottom + dy};
    }
    return true;
}

LRESULT DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    _UI_DIALOGDATA* r = g_open.record;
    // Messages sent while CreateWindowExA is still running get default handling, because
    // g_open.window is set only once it returns.
    if (!r || dialog != g_open.window) return DefWindowProcA(dialog, message, wParam, lParam);
    switch (message) {
        case WM_ERASEBKGND: {
            if (std::getenv("VEXPANELWND")) break;
            RECT area;
            // The background goes first, as the button faces lie on top of it. A button the dialog
            // lacks fails OnTheFrame and is passed over.
            if (OnTheFrame(dialog, &area)) UIGraphicsBlitRESFile(dialog, kDialogBackground, area, UI_BUFFER_PRIMARY, true);
            if (OnTheFrame(GetDlgItem(dialog, kUIDialogButton1), &area))
                UIGraphicsBlitRESFile(dialog, kButton1Image, area, UI_BUFFER_PRIMARY, true);
            if (OnTheFrame(GetDlgItem(dialog, kUIDialogButton2), &area))
                UIGraphicsBlitRESFile(dialog, kButton2Image, area, UI_BUFFER_PRIMARY, true);
            return TRUE;
        }
        case WM_PAINT: Paint(dialog, *r); return 0;
        case WM_KEYUP:
            // Posted rather than sent: the key may come from inside the focused control's
            // procedure, and the answer is then handled on a later turn of the loop. Enter acts as
            // the first button and Escape as the second.
            if (wParam == VK_RETURN) PostMessageA(dialog, WM_COMMAND, kUIDialogButton1, 0);
            if (wParam == VK_ESCAPE) PostMessageA(dialog, WM_COMMAND, kUIDialogButton2, 0);
            return 0;
        case WM_COMMAND:
            // Enter and Escape come here too where the template has no button.
            if (LOWORD(wParam) == kUIDialogButton1) Accept(dialog, *r);
            if (LOWORD(wParam) == kUIDialogButton2) End(r->result2);
            return 0;
        case WM_MOUSEWHEEL:
            UIMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam));
            return 0;
        default:
            // A wheel of 0 means no such message is registered. Without that test, message 0
            // (WM_NULL) would be taken for the wheel.
            if (g_open.wheel && message == g_open.wheel) {
                PostMessageA(dialog, WM_MOUSEWHEEL, MAKEWPARAM(0, wParam), 0);
                return 0;
            }
            break;
    }
    return DefWindowProcA(dialog, message, wParam, lParam);
}

// Called for every dialog. From the second one on, registration fails because the class exists,
// and that counts as success.
bool RegisterDialogClass() {
    WNDCLASSA dialogClass{};
    dialogClass.lpfnWndProc = DialogProc;
    dialogClass.lpszClassName = kUIDialogClass;
    dialogClass.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    return RegisterClassA(&dialogClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Nobody is at a headless dialog once the script has run out: it is answered
// as a headless message box is (the scripted box answer, else its first
// button), so the same scripts answer both.
void AnswerHeadless() {
    _UI_DIALOGDATA& r = *g_open.record;
    if (r.buttons < 1) return End(0);
    UINT type = MB_OK;
    // Picks the box whose answers suit the record: a first result of IDYES asks Yes or No, any
    // other asks OK or Cancel. UIDialogEdit and UIDialogList use 1, which is IDOK.
    if (r.buttons == 2) type = r.result1 == IDYES ? MB_YESNO : MB_OKCANCEL;
    const char* text = r.kind == UI_DIALOG_MESSAGE ? r.text : r.edit;
    const int answer = MessageBoxA(g_open.window, text, r.title, type);
    // Goes through Accept rather than End, so that what the script put into the controls reaches
    // the caller.
    if (answer == IDOK || answer == IDYES)
        Accept(g_open.window, r);
    else
        End(r.result2);
}

// The modal loop: until a button ends the dialog or nobody is left to.
void RunModal() {
    while (!g_open.ended) {
        MSG message;
        // Windows' messages come before the next script step, so that what one step posted is
        // handled before another runs. Only with the queue empty and no step run does the loop
        // answer headless or wait.
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // The program is closing: no answer, and the quit stays queued.
                PostQuitMessage(static_cast<int>(message.wParam));
                End(0);
                break;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
            continue;
        }
        if (platform::input::RunIdleStep()) continue;
        if (!platform::devices::IsReal() && platform::input::PendingSteps() == 0) {
            AnswerHeadless();
            break;
        }
        platform::devices::WaitInput(5);
    }
}

// The caller deletes the record. It can be null, on which the wrappers return -1.
_UI_DIALOGDATA* NewRecord() {
    auto* record = new (std::nothrow) _UI_DIALOGDATA{};
    QX_MemAssert(record != nullptr, 0, record);
    return record;
}

// A second label of 0 means one button; the record's result2 is then left alone, and Escape still
// ends the dialog with it.
void SetButtons(_UI_DIALOGDATA& r, int label1, int result1, int label2, int result2) {
    r.buttons = label2 ? 2 : 1;
    LoadText(label1, r.label1, 256);
    r.result1 = result1;
    if (label2) {
        LoadText(label2, r.label2, 256);
        r.result2 = result2;
    }
}

// Appends a row and advances the caller's count. A full array ignores the row, so the count never
// passes n.
void Row(UIDialogRow* rows, int n, int& count, const char* text, intptr_t data) {
    if (count >= n) return;
    Copy(rows[count].text, text, sizeof rows[count].text);
    rows[count].data = data;
    ++count;
}

void StringRow(UIDialogRow* rows, int n, int& count, int id, intptr_t data) {
    char text[256];
    LoadText(id, text, 256);
    Row(rows, n, count, text, data);
}

}  // namespace

// Returns the record's result for the button taken, 0 when the program is quitting, or -1 when the
// dialog was refused or could not be made. The record stays the caller's and holds what was
// entered.
int UIDialog(HWND window, _UI_DIALOGDATA* record) {
    if (!record) return -1;
    // The modal loop dispatches messages, so a handler can ask for another dialog while this one
    // runs; the shared state holds only one.
    if (g_open.record) {
        debug("WARNING: UIDialog: \"%s\" asked while \"%s\" is open: refused\n", record->title, g_open.record->title);
        return -1;
    }
    if (!RegisterDialogClass()) {
        debug("ERROR: UIDialog: the dialog class cannot be registered\n");
        return -1;
    }
    // Taken before the screen is disabled, which takes the focus away.
    HWND focus = GetFocus();
    // The earlier setting is put back at the end, so animations the caller had already paused stay
    // paused.
    const bool paused = SystemSettings::PauseUIAnimations();
    SystemSettings::SetPauseUIAnimations(true);
    // Kept for the whole call, so that the controls disabled here are the same ones enabled and
    // painted afterwards.
    const _UI_CONTROL* controls = UICurrentControls();
    UIEnableControls(window, controls, false);
    UIMaster* master = UIMaster::Instance();
    master->SetPaintControls(false);

    g_open = OpenDialog{};
    g_open.record = record;
    g_open.window = CreateWindowExA(0, kUIDialogClass, record->title, WS_POPUP | WS_VISIBLE, 0, 0, kUIDialogWidth,
                                    kUIDialogHeight, window, nullptr, nullptr, nullptr);
    if (g_open.window) {
        Initialise(g_open.window, *record, window);
        RunModal();
        DestroyWindow(g_open.window);
    } else {
        debug("ERROR: UIDialog: the dialog window cannot be made\n");
        End(-1);
    }
    // Read before the state is reset on the way out, which would clear it.
    const int result = g_open.result;
    debug("STATUS: Framework dialog \"%s\" (kind %d) -> %d\n", record->title, record->kind, result);
    g_open = OpenDialog{};

    // Painting is allowed again before UIPaintControls redraws the screen.
    master->SetPaintControls(true);
    UIEnableControls(window, controls, true);
    // What the box covered is the screen's again.
    UIPaintControls(window, controls);
    SystemSettings::SetPauseUIAnimations(paused);
    // The window may have been destroyed by something the modal loop dispatched.
    if (focus && IsWindow(focus)) SetFocus(focus);
    return result;
}

// The types 0, 1 and 4 have the values of MB_OK, MB_OKCANCEL and MB_YESNO, and the answer is the
// matching IDOK, IDCANCEL, IDYES or IDNO.
int UIMessageBox(HWND window, int title, int text, int type) {
    _UI_DIALOGDATA* r = NewRecord();
    if (!r) return -1;
    LoadText(title, r->title, 255);
    // This value is not a string to load but asks for the network layer's last error; with no
    // error function the message is empty.
    if (text == kUILastNetworkError) {
        const char* error = G_fpNetConnection.LastError ? G_fpNetConnection.LastError() : nullptr;
        Copy(r->text, error, 255);
    } else {
        LoadText(text, r->text, 255);
    }
    if (type == 0) SetButtons(*r, kLabelOk, IDOK, 0, 0);
    if (type == 1) SetButtons(*r, kLabelOk, IDOK, kLabelCancel, IDCANCEL);
    if (type == 4) SetButtons(*r, kLabelYes, IDYES, kLabelNo, IDNO);
    r->kind = UI_DIALOG_MESSAGE;
    const int result = UIDialog(window, r);
    delete r;
    return result;
}

// Returns 1 for OK and 2 for Cancel. The text is both the starting value and the result; maximum
// is the buffer's size with its terminator. After Cancel the record still holds the starting text,
// and that is what is copied back.
int UIDialogEdit(HWND window, int title, char* text, int maximum) {
    _UI_DIALOGDATA* r = NewRecord();
    if (!r) return -1;
    LoadText(title, r->title, 255);
    if (text) Copy(r->edit, text, 255);
    SetButtons(*r, kLabelOk, 1, kLabelCancel, 2);
    r->kind = UI_DIALOG_EDIT;
    const int result = UIDialog(window, r);
    if (text && maximum > 0) Copy(text, r->edit, static_cast<size_t>(maximum));
    delete r;
    return result;
}

// On entry data names the row to select, and on return it holds the chosen row's data. For kind 1
// an accepted dialog returns -1 there and the name in text.
int UIDialogList(HWND window, int title, int listKind, intptr_t* data, char* text, int maximum) {
    _UI_DIALOGDATA* r = NewRecord();
    if (!r) return -1;
    LoadText(title, r->title, 255);
    SetButtons(*r, kLabelOk, 1, kLabelCancel, 2);
    r->listKind = listKind;
    r->kind = listKind == 1 ? UI_DIALOG_CALLSIGN : UI_DIALOG_LISTBOX;
    if (data) r->data = *data;
    if (text) Copy(r->edit, text, 255);
    const int result = UIDialog(window, r);
    if (data) *data = r->data;
    if (text && maximum > 0) Copy(text, r->edit, static_cast<size_t>(maximum));
    delete r;
    return result;
}

// Returns how many rows were written, at most n, and 0 for an unknown kind. What a row's data
// means depends on the kind.
int UIDialogListRows(int listKind, UIDialogRow* rows, int n) {
    int count = 0;
    if (!rows || n <= 0) return 0;
    switch (listKind) {
        case 1:
            for (int i = 0; i < kUICallsigns; ++i) Row(rows, n, count, G_aszCallsigns[i], i);
            break;
        case 2: StringRow(rows, n, count, 2338, 0), StringRow(rows, n, count, 2339, 1); break;
        case 3: StringRow(rows, n, count, 2340, 0), StringRow(rows, n, count, 2341, 1); break;
        case 4: StringRow(rows, n, count, 2836, 1), StringRow(rows, n, count, 2837, 2); break;
        case 5: {
            // The data is the position in this array, not the string's id: the row of 5509 returns
            // 2. Reordering the ids changes what callers receive.
            constexpr int kIds[] = {5515, 5517, 5509, 5508, 5514, 5512, 5510, 5511};
            for (int i = 0; i < 8; ++i) StringRow(rows, n, count, kIds[i], i);
            break;
        }
        case 6:
            // The theatres set up in the data set, by the names their
            // descriptions carry.
            for (int i = 0; i < 10; ++i) {
                // A skipped theatre leaves no gap, so row and number can differ: if only 0 and 2
                // are valid, row 1 carries data 2.
                if (!TheaterSettings::IsValidTheater(i)) continue;
                const TheatreDesc* theatre = G_fpCampaignSystem.TheatreDesc ? G_fpCampaignSystem.TheatreDesc(i) : nullptr;
                if (theatre) Row(rows, n, count, theatre->Name(), i);
            }
            break;
        case 7:
            // The multiplayer games' payloads.
            for (int type = 12; type <= 14; ++type) {
                char text[256];
                Row(rows, n, count, UIPayloadNameFromMissionType(type, text, sizeof text), type);
            }
            break;
        case 8:
            StringRow(rows, n, count, 3980, 0);
            StringRow(rows, n, count, 3981, 1);
            if (std::getenv("VEXSINKTHECARRIER")) StringRow(rows, n, count, 3982, 2);
            break;
        case 9:
            for (int i = 0; i < 20; ++i) {
                char number[16];
                std::snprintf(number, sizeof number, "%d", i);
                Row(rows, n, count, number, i);
            }
            break;
        case 10: {
            StringRow(rows, n, count, 4353, 0);
            char prefix[256];
            LoadText(4354, prefix, 256);
            const int player = SystemSettings::PlayerAirWingNumber();
            // Runs until FileList returns null and keeps the entries of the player's own air wing.
            // Their data is the entry's address, while the first row carries 0, so a caller can
            // tell it from an entry.
            for (int i = 0; AirWingSettings* entry = AirWingSettings::FileList(i, -1); ++i) {
                if (entry->AirWingNumber() != player) continue;
                char text[256];
                const char* description = entry->SaveGameDescription();
                std::snprintf(text, sizeof text, "%s%s", prefix, description ? description : "");
                Row(rows, n, count, text, reinterpret_cast<intptr_t>(entry));
            }
            break;
        }
        case 11: StringRow(rows, n, count, 4116, 0), StringRow(rows, n, count, 4115, 1); break;
        default:
            break;
    }
    return count;
}

void UIMessageText(HWND window, const char* text) {
    HWND line = window ? GetDlgItem(window, kUIIdMessageLine) : nullptr;
    if (!line) return;
    // The background is drawn before the new text is set, and UpdateWindow then paints at once
    // instead of waiting for the message loop.
    UIGraphicsBlitHwndBackground(line, kMessageLineBackground, true);
    SetWindowTextA(line, text ? text : "");
    InvalidateRect(line, nullptr, TRUE);
    UpdateWindow(line);
}

UINT_PTR UIMessageLine(HWND window, int id, UINT milliseconds) {
    char text[256];
    LoadText(id, text, 256);
    UIMessageText(window, text);
    // The window receives WM_TIMER under this id; setting it again restarts the same timer.
    // Without a duration no timer is set and the result is 0.
    return milliseconds ? SetTimer(window, kUIMessageLineTimer, milliseconds, nullptr) : 0;
}

// No older wheel driver runs beside this platform: the wheel comes as
// WM_MOUSEWHEEL alone.
UINT UIMsgMouseWheel() { return 0; }

// Turns the wheel into line scrolls of the focused control, if it has a vertical scroll bar.
// WHEEL_DELTA is 120, so 240 scrolls two lines up, -120 one line down, and 60 none, as remainders
// are not kept.
void UIMouseWheel(int delta) {
    HWND focus = GetFocus();
    if (!focus || !(GetWindowLongA(focus, GWL_STYLE) & WS_VSCROLL)) return;
    const int lines = std::abs(delta / WHEEL_DELTA);
    const WPARAM code = delta > 0 ? SB_LINEUP : SB_LINEDOWN;
    for (int i = 0; i < lines; ++i) SendMessageA(focus, WM_VSCROLL, code, 0);
}

// Pumps messages for at least the given time, looking at the queue once even for 0. A quit message
// ends it early and is posted again for the outer loop.
void UIGetMessage(HWND window, UINT milliseconds) {
    (void)window;  // no dialog of the front end is modeless
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32
    // milliseconds.
    const DWORD start = timeGetTime();
    do {
        MSG message;
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                return;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    } while (timeGetTime() - start < milliseconds);
}
