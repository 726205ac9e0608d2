// The control window procedures: each framework control's requests by its
// kind, its painting by the drawing library's painters, and the keys and
// mouse events every control turns into messages to its screen.
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <strings.h>

#include "outside/corekit/corekit.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "ui/panelgfx/painters.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace {

// The result may be null, as it is without a UIMaster instance. The procedures therefore test it
// before use and still answer messages for a window that has no control record.
Panelwnd* ControlOf(HWND window) {
    UIMaster* master = UIMaster::Instance();
    return master ? master->FindWindowA(window) : nullptr;
}

// Passes the message to the window procedure recorded on the control, going around this file's
// handling. The procedures use it both to finish a message they have only watched and to send the
// control native requests without re-entering themselves. Without a control or a recorded
// procedure, DefWindowProcA answers.
LRESULT Replaced(Panelwnd* control, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto proc = control ? reinterpret_cast<WNDPROC>(control->WndProc()) : nullptr;
    return proc ? CallWindowProcA(proc, window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

int IdOf(HWND window) { return static_cast<int>(GetWindowLongPtrA(window, GWLP_ID)); }

// Posted, not sent, so the screen reacts only after the current message has been handled and the
// control is in its new state. The control id travels in wParam, the event code in lParam.
void Notify(HWND window, WPARAM id, LPARAM code) { PostMessageA(GetParent(window), UM_NOTIFY, id, code); }

// Copies only when the text and its terminator fit.
LRESULT CopyOut(const std::string& text, WPARAM size, LPARAM buffer) {
    // The size counts the terminator: "abc" needs a size of at least 4. With 3, or with a null
    // buffer, the result is 0 and nothing is written.
    if (!buffer || text.size() >= size) return 0;
    std::memcpy(reinterpret_cast<char*>(buffer), text.c_str(), text.size() + 1);
    return buffer;
}

std::string WindowText(HWND window) {
    // The extra character is room for the terminator that GetWindowTextA writes. The resize below
    // takes it off again, so size() is the text's length and an empty window gives an empty
    // string.
    std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
    text.resize(text.size() - 1);
    return text;
}

// Draws an image (a resource id, or a TGA file's name) into the overlays
// buffer over the control's actual rectangle.
LRESULT SetImage(Panelwnd* control, HWND window, WPARAM wParam, LPARAM lParam) {
    bool drawn = false;
    if (control) {
        // The right and bottom edges are position plus size: a control at x 100 with width 50
        // gives a rectangle from 100 to 150.
        const RECT area{control->ActualX(), control->ActualY(), control->ActualX() + control->ActualCX(),
                        control->ActualY() + control->ActualCY()};
        const bool flag = (wParam & UM_IMAGE_FLAG) != 0;
        // The flag in wParam decides how lParam is read: as a resource number or as a pointer to a
        // file name. A null name draws nothing and the request returns FALSE.
        if (wParam & UM_IMAGE_RESOURCE) {
            drawn = UIGraphicsBlitRESFile(window, static_cast<int>(lParam), area, UI_BUFFER_OVERLAYS, flag);
        } else if (const char* name = reinterpret_cast<const char*>(lParam)) {
            std::string file = name;
            // The extension is added only when the name holds none, whatever its case: "logo"
            // becomes "logo.TGA", while "logo.tga" stays as it is.
            if (!strcasestr(name, ".TGA")) file += ".TGA";
            drawn = UIGraphicsBlitBMPFile(window, file.c_str(), area, UI_BUFFER_OVERLAYS, flag);
        }
    }
    // The image has gone only into the overlays buffer so far. The repaint this causes is what
    // brings it to the display.
    InvalidateRect(window, nullptr, TRUE);
    return drawn ? TRUE : FALSE;
}

// Goes through the parent and the control's id, so the id must be unique among its siblings. The
// number is read as unsigned, and text that is not such a number gives 0.
LRESULT GetInt(HWND window) { return GetDlgItemInt(GetParent(window), IdOf(window), nullptr, FALSE); }

// SetDlgItemInt sends the digits as WM_SETTEXT to the control with this id. They come back through
// the control's own procedure into SetText, which also updates the stored name and repaints. The
// value is written as unsigned.
LRESULT SetInt(HWND window, LPARAM value) {
    return SetDlgItemInt(GetParent(window), IdOf(window), static_cast<UINT>(value), FALSE);
}

// Keeps two copies of the text in step: the name on the control record and the text of the window
// itself. WM_SETTEXT goes straight to the replaced procedure, because sending it to the window
// would lead back here through CommonProc and recurse without end.
LRESULT SetText(Panelwnd* control, HWND window, LPARAM text) {
    if (control) control->SetWindowName(reinterpret_cast<const char*>(text));
    Replaced(control, window, WM_SETTEXT, 0, text);
    InvalidateRect(window, nullptr, TRUE);
    return text;
}

bool VisibleAndEnabled(HWND window) { return window && IsWindowVisible(window) && IsWindowEnabled(window); }

void Click(HWND parent, int id) {
    if (HWND button = GetDlgItem(parent, id)) PostMessageA(button, BM_CLICK, 0, 0);
}

// Takes the pointer's present position instead of the message's lParam, which is relative to the
// control that got the message. The parent's client origin is subtracted: a pointer at 500,300
// with the origin at 100,50 gives 400,250, the form needed to look up a control among its
// siblings.
POINT CursorInParent(HWND window) {
    POINT point{};
    GetCursorPos(&point);
    POINT origin{0, 0};
    ClientToScreen(GetParent(window), &origin);
    return POINT{point.x - origin.x, point.y - origin.y};
}

// The screen to the first free "SNAP%04d.BMP".
void SaveSnapshot() {
    // Four digits are a minimum width, so after SNAP9999.BMP comes SNAP10000.BMP. Names are tried
    // in the current directory, existing files are skipped and not written over, and when every
    // number is taken nothing is saved.
    for (int n = 0; n < kUISnapshots; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "SNAP%04d.BMP", n);
        if (access(name, F_OK) == 0) continue;
        UIGraphicsSaveToFile(name);
        debug("STATUS: Screenshot: %s\n", name);
        return;
    }
}

// The last stop for messages the kind's own procedure has not answered. It tells the parent screen
// about keys and mouse events, then in most cases lets the replaced procedure do its normal work.
LRESULT CommonProc(Panelwnd* control, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    UIMaster* master = UIMaster::Instance();
    HWND parent = GetParent(window);
    switch (message) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE: {
            // Only gaining the focus is recorded. The three messages share the rest: the replaced
            // procedure runs first so that the repaint shows the new focus or enabled state.
            if (message == WM_SETFOCUS && master) master->SethWndFocus(window);
            LRESULT result = Replaced(control, window, message, wParam, lParam);
            InvalidateRect(window, nullptr, TRUE);
            return result;
        }
        case WM_SETTEXT: SetText(control, window, lParam); return TRUE;
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            // Packs the modifier keys into bits: Shift 1, Control 2, Alt 4, so Control with Shift
            // gives 3. GetKeyState sets its high bit while a key is down.
            const LPARAM modifiers = ((GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0) |
                                     ((GetKeyState(VK_CONTROL) & 0x8000) ? 2 : 0) |
                                     ((GetKeyState(VK_MENU) & 0x8000) ? 4 : 0);
            // Sent, not posted: the screen has dealt with the key before the built-in actions
            // below start.
            SendMessageA(parent, UM_KEYUP, wParam, modifiers);
            switch (wParam) {
                case VK_RETURN: {
                    // Enter presses the screen's enter button only while it can be seen and used,
                    // so a hidden or disabled button does not react to the key.
                    HWND enter = GetDlgItem(parent, kUIIdEnter);
                    if (VisibleAndEnabled(enter)) Click(parent, kUIIdEnter);
                    break;
                }
                case VK_ESCAPE: break;
                // A native button completes its click when the space bar is released, so the
                // replaced procedure must see this message.
                case VK_SPACE: return Replaced(control, window, message, wParam, lParam);
                case VK_END: Click(parent, kUIIdExit); break;
                case VK_HOME: Click(parent, kUIIdOptions); break;
                case VK_F1: UIPaintControls(parent, nullptr); break;
                case VK_F2:
                    // Hides and shows the controls again to force the whole set to redraw.
                    UIShowControls(parent, nullptr, SW_HIDE);
                    UIShowControls(parent, nullptr, SW_SHOW);
                    break;
                case VK_F3: UIGraphicsForceGDI(true); break;
                case VK_F4: UIGraphicsForceGDI(false); break;
                case VK_F5: UIGraphicsFlipPrimaryBuffer(); break;
                case VK_F6:
                    UIGraphicsBlitOverlaysBuffer();
                    UIGraphicsFlipPrimaryBuffer();
                    break;
                case VK_F7:
                    UIGraphicsBlitBackgroundBuffer();
                    UIGraphicsFlipPrimaryBuffer();
                    break;
                case VK_F10: SaveSnapshot(); break;
                case VK_F11:
                case VK_F12: MessageBeep(MB_ICONASTERISK); break;
                // Other keys go up to the parent as the original message, and its answer is
                // returned. The control's replaced procedure does not get them, unlike the keys
                // listed above.
                default: return SendMessageA(parent, message, wParam, lParam);
            }
            return Replaced(control, window, message, wParam, lParam);
        }
        case WM_MOUSEMOVE:
            // Windows can repeat a mouse move although the pointer has not moved, for instance
            // when windows change beneath it. A move with the same wParam and lParam as the last
            // one stored is dropped here, which spares the screen needless notices. The stored
            // pair lives on the master, so the controls share it.
            if (master && master->WParamMouseMove() == wParam && master->LParamMouseMove() == lParam) return 0;
            if (master) {
                master->SetWParamMouseMove(wParam);
                master->SetLParamMouseMove(lParam);
            }
            Notify(window, static_cast<WPARAM>(IdOf(window)), UM_NOTIFY_MOUSEMOVE);
            return Replaced(control, window, message, wParam, lParam);
        case WM_LBUTTONDOWN: {
            // The control is looked up by the pointer's position, so it need not be the window
            // that got the message. If it carries the repeat flag, the master remembers it as the
            // repeating window.
            Panelwnd* under = master ? master->FindWindowA(CursorInParent(window), false) : nullptr;
            if (under && (under->UserFlags() & UI_FLAG_REPEAT)) master->SethWndRepeatable(under->hWnd());
            Notify(window, static_cast<WPARAM>(IdOf(window)), UM_NOTIFY_LBUTTONDOWN);
            return Replaced(control, window, message, wParam, lParam);
        }
        case WM_LBUTTONUP:
            Notify(window, static_cast<WPARAM>(IdOf(window)), UM_NOTIFY_LBUTTONUP);
            return Replaced(control, window, message, wParam, lParam);
        case WM_RBUTTONDOWN: {
            Panelwnd* under = master ? master->FindWindowA(CursorInParent(window), false) : nullptr;
            // Remembers where the right button went down; the release below compares against it. A
            // press over no control stores null, so no click can follow from it.
            if (master) master->SethWndRightClick(under ? under->hWnd() : nullptr);
            Notify(window, static_cast<WPARAM>(IdOf(window)), UM_NOTIFY_RBUTTONDOWN);
            return Replaced(control, window, message, wParam, lParam);
        }
        case WM_RBUTTONUP: {
            Panelwnd* under = master ? master->FindWindowA(CursorInParent(window), false) : nullptr;
            // A right click counts only when press and release fall on the same control. Pressing
            // on A and releasing on B posts just the button-up notice. The click carries the id of
            // the control under the pointer, the button-up notice that of the window that got the
            // message.
            if (master && master->hWndRightClick() && under && under->hWnd() == master->hWndRightClick()) {
                Notify(window, static_cast<WPARAM>(under->Id()), UM_NOTIFY_RIGHTCLICK);
            }
            if (master) master->SethWndRightClick(nullptr);
            Notify(window, static_cast<WPARAM>(IdOf(window)), UM_NOTIFY_RBUTTONUP);
            return Replaced(control, window, message, wParam, lParam);
        }
        case WM_RBUTTONDBLCLK: {
            Panelwnd* under = master ? master->FindWindowA(CursorInParent(window), false) : nullptr;
            if (under) Notify(window, static_cast<WPARAM>(under->Id()), UM_NOTIFY_RIGHTDBLCLK);
            // The second press of a double click is followed by one more release. Clearing the
            // remembered control keeps that release from being reported as another right click.
            if (master) master->SethWndRightClick(nullptr);
            return Replaced(control, window, message, wParam, lParam);
        }
    }
    // Framework requests that this kind of control has not answered stop here with a fixed result,
    // -1 or 0, and do not reach a native procedure that does not know these message numbers.
    if (message >= UM_RESETCONTENT && message <= UM_SETINT) return -1;
    if (message == UM_GETTEXT || message == UM_SETTEXT) return 0;
    return Replaced(control, window, message, wParam, lParam);
}

using Painter = bool (*)(HWND, HDC, int);

// Paints the control between BeginPaint and EndPaint; a null painter
// draws nothing.
LRESULT PaintWith(HWND window, Painter painter, int argument) {
    // BeginPaint and EndPaint run even without a painter, since they mark the area as painted.
    // Otherwise Windows would go on sending WM_PAINT.
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    if (painter && dc) painter(window, dc, argument);
    EndPaint(window, &paint);
    return 0;
}

// Chooses by priority: the group box and line types first, then a painter set on the control, then
// the appearance number. The argument is the appearance, except where a branch resets it to 0. A
// null result, for no control or an appearance outside 1 to 5, makes PaintWith draw nothing.
Painter ButtonPainter(Panelwnd* control, int* argument) {
    if (!control) return nullptr;
    *argument = control->Appearance();
    if (control->Type() == UI_TYPE_GROUPBOX) return *argument = 0, PanelgfxGroupBox;
    if (control->Type() == UI_TYPE_LINE) return *argument = 0, PanelgfxLine;
    if (control->Panelgfx()) return control->Panelgfx();
    switch (control->Appearance()) {
        case 1: return PanelgfxPushButton2D;
        case 2: return PanelgfxCheckBox;
        case 3: return PanelgfxRadioButton;
        case 4: return PanelgfxPushButtonThumb;
        case 5: return *argument = 0, PanelgfxOverlayText;
    }
    return nullptr;
}

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Panelwnd* control = ControlOf(window);
    const int type = control ? control->Type() : 0;
    switch (message) {
        // Answering 0 keeps Windows from drawing its own frame around the control.
        case WM_NCPAINT: return 0;
        case WM_PAINT:
            // Their pictures are in the overlays buffer (UM_SETIMAGE): shown,
            // not filled over by the static's own paint.
            if (type == UI_TYPE_BITMAP || type == UI_TYPE_IMAGESTATIC) {
                // The null painter only ends the paint request. The picture is then copied by the
                // graphics library, outside the BeginPaint pair.
                PaintWith(window, nullptr, 0);
                UIGraphicsBlitBMPHwnd(window);
                return 0;
            }
            if (type == UI_TYPE_OVERLAYTEXT) return PaintWith(window, PanelgfxOverlayText, 0);
            if (type == UI_TYPE_MESSAGEBOX) return PaintWith(window, PanelgfxMessageBox, 0);
            break;
        case UM_SETIMAGE: return SetImage(control, window, wParam, lParam);
        case UM_GETINT: return GetInt(window);
        case UM_SETINT: return SetInt(window, lParam);
        case UM_GETTEXT: return CopyOut(WindowText(window), wParam, lParam);
        case UM_SETTEXT: return SetText(control, window, lParam);
    }
    return CommonProc(control, window, message, wParam, lParam);
}

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Panelwnd* control = ControlOf(window);
    switch (message) {
        case WM_NCPAINT: return 0;
        case WM_PAINT: {
            int argument = 0;
            Painter painter = ButtonPainter(control, &argument);
            return PaintWith(window, painter, argument);
        }
        case UM_SETIMAGE: return SetImage(control, window, wParam, lParam);
        // For a button the value is its check state, asked of the replaced procedure directly.
        case UM_GETVALUE: return Replaced(control, window, BM_GETCHECK, 0, 0);
        case UM_SETVALUE: {
            const LRESULT checked = Replaced(control, window, BM_GETCHECK, 0, 0);
            // Clicks only when the state has to change: 0 on a checked button or 1 on an unchecked
            // one. A value other than 0 and 1 clicks regardless. Setting 1 on a checked button
            // does nothing.
            if ((lParam == 0 && checked == BST_CHECKED) || (lParam == 1 && checked != BST_CHECKED) ||
                (lParam != 0 && lParam != 1)) {
                // A click, unlike BM_SETCHECK, also tells the parent as if the user had pressed
                // the button. It is posted, so the value returned below is the state before the
                // change.
                PostMessageA(window, BM_CLICK, 0, 0);
            }
            return checked;
        }
        case UM_GETTEXT: return CopyOut(WindowText(window), wParam, lParam);
        case UM_SETTEXT: return SetText(control, window, lParam);
        case BM_SETCHECK:
        case BM_SETSTATE:
        case BM_SETIMAGE: {
            // The native procedure may draw the button in its own style while changing state, so a
            // full repaint follows to put the framework's painter back on top.
            LRESULT result = Replaced(control, window, message, wParam, lParam);
            InvalidateRect(window, nullptr, TRUE);
            return result;
        }
    }
    return CommonProc(control, window, message, wParam, lParam);
}

LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Panelwnd* control = ControlOf(window);
    switch (message) {
        // Value has two meanings for edits: reading gives the current text length, while setting
        // gives the largest length the user may type.
        case UM_GETVALUE: return GetWindowTextLengthA(window);
        case UM_SETVALUE: Replaced(control, window, EM_LIMITTEXT, static_cast<WPARAM>(lParam), 0); return 0;
        case UM_GETINT: return GetInt(window);
        case UM_SETINT: return SetInt(window, lParam);
        case UM_GETTEXT: return CopyOut(WindowText(window), wParam, lParam);
        case UM_SETTEXT:
            SetText(control, window, lParam);
            // Only rich edits understand markers. The text must already be in the window, because
            // the calls below format it in place, and the plain format comes first so that the
            // effects are applied over it.
            if (control && control->Type() == UI_TYPE_RICHEDIT) {
                // The markers: |bold|, $italic$, @underline@, ^white^, ~bullet~.
                UISetTextFormat(window);
                UISetTextEffects(window, "|", "", 0x1);
                // This marker leaves a space behind while the others vanish: "a$b$c" becomes "a b
                // c" with b in italics.
                UISetTextEffects(window, "$", " ", 0x2);
                UISetTextEffects(window, "@", "", 0x4);
                UISetTextEffects(window, "^", "", 0x8);
                UISetTextEffects(window, "~", "", 0x10);
            }
            // Setting a window's text clears the edit's modified flag, so it is raised again
            // afterwards; in the other order it would be lost.
            Replaced(control, window, EM_SETMODIFY, TRUE, 0);
            InvalidateRect(window, nullptr, TRUE);
            return lParam;
    }
    return CommonProc(control, window, message, wParam, lParam);
}

// The rows of a list (combo false) or combo box by the list-box requests.
LRESULT RowRequest(Panelwnd* control, HWND window, bool combo, UINT message, WPARAM wParam, LPARAM lParam) {
    // List boxes and combo boxes use different message numbers for the same operations. This picks
    // the right one, so that the cases below are written once for both.
    const auto send = [&](UINT list, UINT comboMessage, WPARAM w, LPARAM l) {
        return Replaced(control, window, combo ? comboMessage : list, w, l);
    };
    switch (message) {
        case UM_RESETCONTENT: return send(LB_RESETCONTENT, CB_RESETCONTENT, 0, 0);
        case UM_FINDSTRING: {
            // Exact, with case, from the first row.
            if (!lParam) return -1;
            // The native exact search ignores case, so the rows are compared here one by one. With
            // duplicates the first row wins; a null text or no match gives -1.
            const LRESULT count = send(LB_GETCOUNT, CB_GETCOUNT, 0, 0);
            for (LRESULT row = 0; row < count; ++row) {
                const LRESULT length = send(LB_GETTEXTLEN, CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0);
                std::string text(static_cast<size_t>(length) + 1, '\0');
                send(LB_GETTEXT, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
                if (std::strcmp(text.c_str(), reinterpret_cast<const char*>(lParam)) == 0) return row;
            }
            return -1;
        }
        case UM_ADDSTRING: {
            // A sorted list chooses the place itself, so the item data from wParam must go to the
            // row it returns, not to the last one. A negative row is an error code, returned
            // without attaching data.
            const LRESULT row = send(LB_ADDSTRING, CB_ADDSTRING, 0, lParam);
            if (row >= 0) send(LB_SETITEMDATA, CB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(wParam));
            return row;
        }
        case UM_DELETESTRING: {
            // Deletes by text, not by row number: the first exact match goes, later duplicates
            // stay. On success the native call returns the number of rows left.
            const LRESULT row = RowRequest(control, window, combo, UM_FINDSTRING, 0, lParam);
            return row < 0 ? -1 : send(LB_DELETESTRING, CB_DELETESTRING, static_cast<WPARAM>(row), 0);
        }
        case UM_GETITEMDATA: return send(LB_GETITEMDATA, CB_GETITEMDATA, wParam, 0);
        case UM_SETITEMDATA: return send(LB_SETITEMDATA, CB_SETITEMDATA, wParam, lParam);
        case UM_GETCOUNT: return send(LB_GETCOUNT, CB_GETCOUNT, 0, 0);
        case UM_GETVALUE: return send(LB_GETCURSEL, CB_GETCURSEL, 0, 0);
        case UM_SETVALUE: {
            // Native boxes do not notify their parent when a program changes the selection, so the
            // notice is made here. It is posted and read only after the selection below is set.
            // LBN_SELCHANGE and CBN_SELCHANGE are both 1, so one code serves both kinds.
            PostMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(IdOf(window), LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(window));
            const LRESULT result = send(LB_SETCURSEL, CB_SETCURSEL, static_cast<WPARAM>(lParam), 0);
            // Scrolls a list box so that the chosen row is at the top where possible. The combo
            // box does not take this step.
            if (!combo) send(LB_SETTOPINDEX, LB_SETTOPINDEX, static_cast<WPARAM>(lParam), 0);
            return result;
        }
        case UM_GETTEXT: {
            if (combo) return CopyOut(WindowText(window), wParam, lParam);
            // A list answers with its selected row's text, and 0 when nothing is selected. The
            // combo message numbers can be 0 from here on, because combo boxes have already
            // returned.
            const LRESULT row = send(LB_GETCURSEL, 0, 0, 0);
            if (row < 0) return 0;
            const LRESULT length = send(LB_GETTEXTLEN, 0, static_cast<WPARAM>(row), 0);
            std::string text(static_cast<size_t>(length) + 1, '\0');
            send(LB_GETTEXT, 0, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
            // Drops the terminator's place so that CopyOut counts the text alone: a row of 4
            // characters needs a caller's size of 5.
            text.resize(static_cast<size_t>(length));
            return CopyOut(text, wParam, lParam);
        }
    }
    return CommonProc(control, window, message, wParam, lParam);
}

LRESULT ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return RowRequest(ControlOf(window), window, false, message, wParam, lParam);
}

LRESULT ComboProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Both messages are answered before the control is looked up, since the painter needs only the
    // window.
    if (message == WM_NCPAINT) return 0;
    if (message == WM_PAINT) return PaintWith(window, PanelgfxComboBox, 0);
    return RowRequest(ControlOf(window), window, true, message, wParam, lParam);
}

LRESULT ScrollProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Panelwnd* control = ControlOf(window);
    switch (message) {
        case WM_NCPAINT: return 0;
        case WM_PAINT: return PaintWith(window, PanelgfxScrollBar, 0);
        case UM_SETRANGE: SetScrollRange(window, SB_CTL, static_cast<int>(wParam), static_cast<int>(lParam), FALSE); return 0;
        case UM_GETVALUE: return GetScrollPos(window, SB_CTL);
        case UM_SETVALUE: SetScrollPos(window, SB_CTL, static_cast<int>(lParam), TRUE); return 0;
        // Works out the new position from the scroll code: lines move by 1, pages by 2. From 5, a
        // page down gives 7. A code not listed leaves the position alone, but the notice is still
        // posted.
        case WM_HSCROLL:
        case WM_VSCROLL: {
            int position = GetScrollPos(window, SB_CTL);
            int minimum = 0, maximum = 0;
            GetScrollRange(window, SB_CTL, &minimum, &maximum);
            switch (LOWORD(wParam)) {
                case SB_LINEUP: position -= 1; break;
                case SB_LINEDOWN: position += 1; break;
                case SB_PAGEUP: position -= 2; break;
                case SB_PAGEDOWN: position += 2; break;
                case SB_THUMBPOSITION:
                // The thumb position comes in 16 bits. The cast to short keeps its sign for ranges
                // that start below zero: 0xFFFE is read as -2.
                case SB_THUMBTRACK: position = static_cast<short>(HIWORD(wParam)); break;
                case 6: position = minimum; break;  // SB_TOP
                case 7: position = maximum; break;  // SB_BOTTOM
            }
            // Stores the position without drawing, as the repaint below does that. SetScrollPos
            // holds it within the range, so a page down near the end stops at the maximum. It must
            // come before the notice, which leads the screen to read the value.
            SetScrollPos(window, SB_CTL, position, FALSE);
            LRESULT result = Replaced(control, window, message, wParam, lParam);
            InvalidateRect(window, nullptr, TRUE);
            Notify(window, static_cast<WPARAM>(IdOf(window)), UM_NOTIFY_CHANGED);
            return result;
        }
    }
    return CommonProc(control, window, message, wParam, lParam);
}

LRESULT TrackProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Panelwnd* control = ControlOf(window);
    switch (message) {
        case WM_NCPAINT: return 0;
        case WM_PAINT: return PaintWith(window, PanelgfxTrackBar, 0);
        case UM_SETRANGE:
            // Packs the minimum into the low word and the maximum into the high word: 0 and 100
            // give low 0, high 100. Only the low 16 bits of each limit survive.
            Replaced(control, window, TBM_SETRANGE, FALSE, MAKELPARAM(LOWORD(wParam), LOWORD(lParam)));
            return 0;
        case UM_GETVALUE: return Replaced(control, window, TBM_GETPOS, 0, 0);
        case UM_SETVALUE: Replaced(control, window, TBM_SETPOS, TRUE, lParam); return 0;
        case WM_HSCROLL:
        case WM_VSCROLL: {
            // The replaced procedure goes first here. It is the trackbar that moves its own
            // position, and the repaint and the notice must find the new one.
            LRESULT result = Replaced(control, window, message, wParam, lParam);
            InvalidateRect(window, nullptr, TRUE);
            Notify(window, static_cast<WPARAM>(IdOf(window)), UM_NOTIFY_CHANGED);
            return result;
        }
    }
    return CommonProc(control, window, message, wParam, lParam);
}

LRESULT UpDownProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Panelwnd* control = ControlOf(window);
    switch (message) {
        case WM_NCPAINT: return 0;
        case WM_PAINT: return PaintWith(window, PanelgfxUpDown, 0);
        case UM_SETRANGE:
            // An up-down takes its limits the other way round from a trackbar: the maximum in the
            // low word, the minimum in the high word. The request itself stays the same, with the
            // minimum in wParam, so 1 and 10 give low 10, high 1.
            Replaced(control, window, UDM_SETRANGE, 0, MAKELPARAM(LOWORD(lParam), LOWORD(wParam)));
            return 0;
        case UM_GETVALUE: return Replaced(control, window, UDM_GETPOS, 0, 0);
        case UM_SETVALUE:
            // Being posted, the notice is read after the position has been set on the next line.
            // The scroll bar and trackbar procedures post none for this request.
            Notify(window, static_cast<WPARAM>(IdOf(window)), UM_NOTIFY_CHANGED);
            Replaced(control, window, UDM_SETPOS, 0, MAKELPARAM(LOWORD(lParam), 0));
            return 0;
    }
    return CommonProc(control, window, message, wParam, lParam);
}

}  // namespace

// Types not named here fall to StaticProc, including the picture, overlay text and message box
// types it paints itself.
WNDPROC UIControlProcedure(int type) {
    switch (type) {
        case UI_TYPE_BUTTON: case UI_TYPE_GROUPBOX: case UI_TYPE_LINE: return ButtonProc;
        case UI_TYPE_FRAMEDEDIT: case UI_TYPE_EDIT: case UI_TYPE_RICHEDIT: return EditProc;
        case UI_TYPE_LISTBOX: return ListProc;
        case UI_TYPE_COMBOBOX: case UI_TYPE_COMBOBOX2: case UI_TYPE_COMBOBOX3: return ComboProc;
        case UI_TYPE_SCROLLBAR: case UI_TYPE_SCROLLBAR2: return ScrollProc;
        case UI_TYPE_TRACKBAR: case UI_TYPE_TRACKBAR2: return TrackProc;
        case UI_TYPE_UPDOWN: return UpDownProc;
        default: return StaticProc;
    }
}

// Sets up the device context and returns the background brush. For the text, the disabled colour
// wins over the control's own colour, and that over the common one; -1 means no own colour.
// Without resources the brush is null and the text black. The brush belongs to the control or the
// resources, so the caller must not delete it.
HBRUSH UIColorText(HWND window, HDC dc, int mode) {
    UIResources* resources = UIResources::Instance();
    Panelwnd* control = ControlOf(window);
    HBRUSH brush = resources ? resources->Brush(UI_COLORREF_BACK) : nullptr;
    COLORREF text = resources ? resources->ColorRef(UI_COLORREF_TEXT) : 0;
    if (control && resources) {
        if (!IsWindowEnabled(window)) text = resources->ColorRef(UI_COLORREF_DISABLED);
        else if (control->TextColor() != -1) text = static_cast<COLORREF>(control->TextColor());
        if (control->BackColor() != -1) {
            // Made on first need and kept on the control, so that repeated painting does not
            // create a new GDI brush each time.
            if (!control->zBrush()) control->SethBrush(CreateSolidBrush(static_cast<COLORREF>(control->BackColor())));
            brush = control->zBrush();
        }
    }
    SetTextColor(dc, text);
    SetBkMode(dc, mode);
    return brush;
}

void UIInvalidateControl(HWND window) {
    if (Panelwnd* control = ControlOf(window)) {
        // Marks the control for a full paint before asking for one. The background is not erased,
        // which avoids a flash before the painter runs. A window without a control record is left
        // alone.
        control->SetPaint(kUIPaintAll);
        InvalidateRect(window, nullptr, FALSE);
    }
}

// Finds a row by the item data given when it was added, not by its text. It uses the framework's
// requests, so it serves lists and combo boxes alike. The first match wins; with data 7, 9, 9 a
// search for 9 gives 1. No rows or no match gives -1.
int UIFindMatchingIndex(HWND window, LPARAM data) {
    const LRESULT count = SendMessageA(window, UM_GETCOUNT, 0, 0);
    for (LRESULT row = 0; row < count; ++row) {
        if (SendMessageA(window, UM_GETITEMDATA, static_cast<WPARAM>(row), 0) == data) return static_cast<int>(row);
    }
    return -1;
}
