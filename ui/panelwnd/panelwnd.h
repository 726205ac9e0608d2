// panelwnd: the front end's window library. The shared resources, the state
// of the user interface and the framework control objects, one per control
// record of a screen.
#pragma once

#include <cstdint>

#include "platform/user.h"
#include "ui/panelwnd/uicontrol.h"

// UIMaster below needs only pointers to Sound and Panelwnd, so these declarations are enough. Code
// that calls into a Sound needs its full definition as well.
class Sound;
class Panelwnd;

constexpr uint32_t kUICheckWord = 0xa0b0c0d0;

// The values are indexes into UIResources::cursors_, so they must run from 0 without gaps.
enum UI_CURSOR : int {
    UI_CURSOR_NORMAL = 0,
    UI_CURSOR_SELECT = 1,
    UI_CURSOR_WAITING = 2,
    UI_CURSOR_EDIT = 3,
    UI_CURSOR_INFO = 4,
    UI_CURSOR_MOVE = 5,
    UI_CURSOR_ZOOM = 6,
};
// Sizes the cursor array and bounds Cursor(), so it must stay one above the last enumerator:
// UI_CURSOR_ZOOM is 6, which gives 7.
constexpr int kUICursors = 7;

// One index serves three parallel arrays of UIResources. UI_COLORREF_RED picks slot 2 of the
// colours, the pens and the brushes alike, so a new colour needs an entry in each of them and a
// higher kUIColors.
enum UI_COLORREF : int {
    UI_COLORREF_TEXT = 0,  // green
    UI_COLORREF_BACK = 1,  // black
    UI_COLORREF_RED = 2,
    UI_COLORREF_WHITE = 3,
    UI_COLORREF_DARKGREEN = 4,
    UI_COLORREF_DISABLED = 5,  // grey
};
constexpr int kUIColors = 6;
// Bounds both UIResources::FontByIndex() and Panelwnd::SetFont(). If it grows, fonts_ gains a slot
// that stays null until LoadFont() or other code fills it.
constexpr int kUIFonts = 8;

// The shared GDI resources of the front end.
class UIResources {
public:
    UIResources();
    virtual ~UIResources();
    // A copy would hold the same GDI handles as the original, and releasing them through one
    // object would leave the other with dead handles.
    UIResources(const UIResources&) = delete;
    UIResources& operator=(const UIResources&) = delete;
    static UIResources* Instance();
    static UIResources* s_instance;

    void Init();
    // Fonts, the cursors of the module, a pen and a brush per colour; true
    // when every one exists.
    bool Load(HWND window, HMODULE module);
    // Panelwnd keeps plain copies of a font and a brush handle, so the controls must be done with
    // them before the handles are released. GDI also refuses to delete a pen or brush that is
    // still selected into a device context.
    void Free();
    bool LoadFont();

    // Each named getter is a fixed slot of the array that FontByIndex() reads, so a control record
    // with font 4 gets the same handle as FontFolderText(). Changing the order of the slots would
    // change the fonts of existing records.
    HFONT Font() const { return fonts_[0]; }
    HFONT FontSmall() const { return fonts_[1]; }
    HFONT FontBookText() const { return fonts_[2]; }
    HFONT FontBookLabel() const { return fonts_[3]; }
    HFONT FontFolderText() const { return fonts_[4]; }
    HFONT FontFolderLabel() const { return fonts_[5]; }
    HFONT FontWhiteBoardText() const { return fonts_[6]; }
    HFONT FontWhiteBoardLabel() const { return fonts_[7]; }
    // Index 0..7 of the control records' font field; null outside.
    HFONT FontByIndex(int index) const { return index >= 0 && index < kUIFonts ? fonts_[index] : nullptr; }

    // An index outside 0 to 6 gives null instead of reading past the array. SetCursor treats a
    // null handle as a request to remove the cursor from the screen, so a wrong index shows up as
    // a missing pointer.
    HCURSOR Cursor(int cursor) const { return cursor >= 0 && cursor < kUICursors ? cursors_[cursor] : nullptr; }
    // Zero cannot stand for a bad index here because it is the COLORREF for black. The fallback is
    // 0xFFFFFFFF, whose high byte is set, while an ordinary RGB colour has the form 0x00bbggrr.
    COLORREF ColorRef(int color) const {
        return color >= 0 && color < kUIColors ? colors_[color] : static_cast<COLORREF>(-1);
    }
    // Takes a UI_COLORREF value, not a pen style; an index outside 0 to 5 gives null.
    HPEN Pen(int pen) const { return pen >= 0 && pen < kUIColors ? pens_[pen] : nullptr; }
    HBRUSH Brush(int brush) const { return brush >= 0 && brush < kUIColors ? brushes_[brush] : nullptr; }

    // Pixel values in the format of the last primary buffer; false (and the
    // plain r | g << 8 | b << 16) for a format the framework does not know.
    uint32_t ClearColor() const { return clearColor_; }
    // The conversion happens when the colour is set, and ClearColor() just returns the stored
    // number. After a change of the primary buffer's format, set the colour again. With an unknown
    // format, r = 1, g = 2, b = 3 is kept as 0x030201 and the result is false.
    bool SetClearColor(int r, int g, int b);
    uint32_t TransparentColor() const { return transparentColor_; }
    bool SetTransparentColor(int r, int g, int b);

    // The pixel value of r, g, b in a buffer format (1-4).
    static bool PixelValue(int format, int r, int g, int b, uint32_t* value);

private:
    uint32_t check_ = 0;
    // The handle arrays start out null, so a getter used before loading returns null and not a
    // stray value.
    HFONT fonts_[kUIFonts] = {};
    HCURSOR cursors_[kUICursors] = {};
    // Unlike the null handles, the initial 0 is a valid colour, black, so a slot that has not been
    // filled cannot be recognised by its value.
    COLORREF colors_[kUIColors] = {};
    HPEN pens_[kUIColors] = {};
    HBRUSH brushes_[kUIColors] = {};
    uint32_t clearColor_ = 0;
    uint32_t transparentColor_ = 0;
};

// The UI sounds: ids 20001 to 20117, odd; slot i is id 20001 + 2i.
constexpr int kUIFirstSound = 20001;
// Follows from the id range: (20117 - 20001) / 2 + 1 = 59. It sizes both sounds_ and playing_, so
// it has to change together with the range.
constexpr int kUISounds = 59;

// The state of the user interface.
class UIMaster {
public:
    using GetScreenEntry = _UI_CONTROL* (*)();
    using ScreenProcedure = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

    UIMaster();
    virtual ~UIMaster();
    UIMaster(const UIMaster&) = delete;
    UIMaster& operator=(const UIMaster&) = delete;
    static UIMaster* Instance();
    static UIMaster* s_instance;

    void Init();

    HINSTANCE zInstance() const { return instance_; }
    // The inline setters assign and then yield true through the comma operator. Their result
    // therefore says nothing about whether the value was sensible; null and out-of-range values
    // are stored as given.
    bool SethInstance(HINSTANCE instance) { return instance_ = instance, true; }
    HMODULE zModule() const { return module_; }
    bool SethModule(HMODULE module) { return module_ = module, true; }
    HMENU zMenu() const { return menu_; }
    bool SethMenu(HMENU menu) { return menu_ = menu, true; }
    HWND hWnd() const { return window_; }
    bool SethWnd(HWND window) { return window_ = window, true; }
    int Screen() const { return screen_; }
    bool SetScreen(int screen);
    int Data() const { return data_; }
    bool SetData(int data) { return data_ = data, true; }
    int ScreenResolution() const { return resolution_; }
    bool SetScreenResolution(int resolution);
    double RatioX() const { return ratioX_; }
    bool SetRatioX(double ratio) { return ratioX_ = ratio, true; }
    double RatioY() const { return ratioY_; }
    bool SetRatioY(double ratio) { return ratioY_ = ratio, true; }
    // The windows of interest are kept as handles, not as Panelwnd pointers. FindWindowA(HWND)
    // turns one into its control and gives null when there is none, so a handle whose control has
    // left the list does not become a dangling pointer.
    HWND hWndFocus() const { return focus_; }
    bool SethWndFocus(HWND window) { return focus_ = window, true; }
    HWND hWndCursor() const { return cursor_; }
    bool SethWndCursor(HWND window) { return cursor_ = window, true; }
    HWND hWndAnimate() const { return animate_; }
    bool SethWndAnimate(HWND window) { return animate_ = window, true; }
    HWND hWndToolTip() const { return toolTip_; }
    bool SethWndToolTip(HWND window) { return toolTip_ = window, true; }
    HWND hWndRepeatable() const { return repeatable_; }
    bool SethWndRepeatable(HWND window) { return repeatable_ = window, true; }
    HWND hWndRightClick() const { return rightClick_; }
    bool SethWndRightClick(HWND window) { return rightClick_ = window, true; }
    HWND hWndControlPanel() const { return controlPanel_; }
    bool SethWndControlPanel(HWND window) { return controlPanel_ = window, true; }
    // The module handle and the two function pointers below are separate fields, and setting one
    // leaves the others alone. Function pointers obtained from a module are invalid once it is
    // unloaded, so replace or clear all three together.
    HMODULE zUIScreen() const { return screenModule_; }
    bool SethUIScreen(HMODULE module) { return screenModule_ = module, true; }
    GetScreenEntry UIGetScreen() const { return getScreen_; }
    bool SetUIGetScreen(GetScreenEntry entry) { return getScreen_ = entry, true; }
    ScreenProcedure UIWndProcScreen() const { return screenProc_; }
    bool SetUIWndProcScreen(ScreenProcedure procedure) { return screenProc_ = procedure, true; }
    WPARAM WParamMouseMove() const { return wParamMove_; }
    bool SetWParamMouseMove(WPARAM value) { return wParamMove_ = value, true; }
    LPARAM LParamMouseMove() const { return lParamMove_; }
    bool SetLParamMouseMove(LPARAM value) { return lParamMove_ = value, true; }
    bool FlashControls() const { return flash_; }
    bool SetFlashControls(bool flash) { return flash_ = flash, true; }
    bool PaintControls() const { return paint_; }
    bool SetPaintControls(bool paint) { return paint_ = paint, true; }
    int ExitCode() const { return exitCode_; }
    bool SetExitCode(int code) { return exitCode_ = code, true; }
    bool PlaySoundA() const { return playSound_; }
    bool SetPlaySound(bool play) { return playSound_ = play, true; }
    // The head of the control list; the other controls are reached through Panelwnd::Next(). The
    // setter only swaps the pointer: it frees no controls and changes no links, so the old list
    // must be dealt with first.
    Panelwnd* Window() const { return window0_; }
    bool SetWindow(Panelwnd* first) { return window0_ = first, true; }

    void LoadSounds();
    void FreeSounds();
    void StopSounds();
    void PauseSounds(bool paused);
    void SetSoundVolume();
    // The slot of an id is (id - 20001) / 2, so 20005 is slot 2 and 20117 is slot 58, the last. An
    // even id names no sound, though the integer division alone would put 20002 in slot 0.
    bool PlaySoundByID(int id);
    void StopSoundByID(int id);
    // The sound object of a UI sound id; null when none is loaded.
    Sound* SoundOf(int id) const;

    void CreateToolTip();
    void DestroyToolTip();
    void ActivateToolTip(bool active);

    // The control of a window; null when none.
    Panelwnd* FindWindowA(HWND window) const;
    // The control whose actual rectangle (edges included) holds the point:
    // the first of the list, or the last.
    Panelwnd* FindWindowA(POINT point, bool first) const;
    void FlashWindows();
    // One step of the hover and loop animations, with the cursor at point
    // (the screen window's client co-ordinates).
    void AnimateWindows(POINT point);

private:
    uint32_t check_ = 0;
    HINSTANCE instance_ = nullptr;
    HMODULE module_ = nullptr;
    HMENU menu_ = nullptr;
    HWND window_ = nullptr;
    // Minus one keeps "not set yet" apart from 0 for the screen, the data and the resolution.
    int screen_ = -1;
    int data_ = -1;
    int resolution_ = -1;
    // Starting from 1.0 means that a size multiplied or divided by a ratio that has not been set
    // yet comes out unchanged.
    double ratioX_ = 1.0, ratioY_ = 1.0;
    HWND focus_ = nullptr, cursor_ = nullptr, animate_ = nullptr, toolTip_ = nullptr;
    HWND repeatable_ = nullptr, rightClick_ = nullptr, controlPanel_ = nullptr;
    HMODULE screenModule_ = nullptr;
    GetScreenEntry getScreen_ = nullptr;
    ScreenProcedure screenProc_ = nullptr;
    // With all bits set this is no combination of the key flags that a mouse move carries, so the
    // first real move differs from the stored pair.
    WPARAM wParamMove_ = static_cast<WPARAM>(-1);
    LPARAM lParamMove_ = -1;
    bool flash_ = true;
    bool paint_ = true;
    int exitCode_ = 0;
    bool playSound_ = false;
    Sound* sounds_[kUISounds] = {};
    // Runs parallel to sounds_: the same index means the same sound id in both arrays.
    bool playing_[kUISounds] = {};
    Panelwnd* window0_ = nullptr;
};

// UI_PAINT: -1 asks the painter to draw everything again.
constexpr int kUIPaintAll = -1;

// A painter of the drawing library: (control window, device context, state).
using PanelgfxPainter = bool (*)(HWND, HDC, int);

// Room for 255 characters and the terminating zero, in the class name and in the painter name.
constexpr int kUINameSize = 256;
// 12288 bytes, used twice in each Panelwnd, for text_ and help_. With the two name buffers a
// control takes more than 25000 bytes, so create controls on the heap and not as local variables
// or in arrays on the stack.
constexpr int kUITextSize = 0x3000;

// One framework control: the properties of its record, its window and its
// place in the control list.
class Panelwnd {
public:
    Panelwnd();
    // Being explicit, it keeps a bare record pointer from silently turning into a large temporary
    // control.
    explicit Panelwnd(const _UI_CONTROL* record);
    virtual ~Panelwnd();
    // A copy would name the same window and the same neighbours, while the neighbours would still
    // point at the original, and the list would no longer agree with itself.
    Panelwnd(const Panelwnd&) = delete;
    Panelwnd& operator=(const Panelwnd&) = delete;

    void Init();

    int Type() const { return type_; }
    bool SetType(int type);
    int Appearance() const { return appearance_; }
    bool SetAppearance(int appearance);
    DWORD ExStyle() const { return exStyle_; }
    bool SetExStyle(DWORD style) { return exStyle_ = style, true; }
    // Points into the control's own buffer, so it is not null, an unset name is an empty string,
    // and the pointer must not be used after the control is gone. The same holds for
    // PanelgfxFunctionName(), WindowName() and WindowHelp().
    const char* ClassName() const { return className_; }
    bool SetClassName(const char* name);
    int IdWindowName() const { return idWindowName_; }
    bool SetIdWindowName(int id) { return idWindowName_ = id, true; }
    DWORD Style() const { return style_; }
    bool SetStyle(DWORD style) { return style_ = style, true; }
    int X() const { return x_; }
    bool SetX(int x) { return x_ = x, true; }
    int Y() const { return y_; }
    bool SetY(int y) { return y_ = y, true; }
    int CX() const { return cx_; }
    bool SetCX(int cx) { return cx_ = cx, true; }
    int CY() const { return cy_; }
    bool SetCY(int cy) { return cy_ = cy, true; }
    int Id() const { return id_; }
    bool SetId(int id) { return id_ = id, true; }
    DWORD UserFlags() const { return userFlags_; }
    bool SetUserFlags(DWORD flags) { return userFlags_ = flags, true; }
    int IdLayout() const { return idLayout_; }
    bool SetIdLayout(int id) { return idLayout_ = id, true; }
    int IdBoxout() const { return idBoxout_; }
    bool SetIdBoxout(int id) { return idBoxout_ = id, true; }
    int Minimum() const { return minimum_; }
    bool SetMinimum(int value) { return minimum_ = value, true; }
    int Maximum() const { return maximum_; }
    bool SetMaximum(int value) { return maximum_ = value, true; }
    int IdBuddy() const { return idBuddy_; }
    bool SetIdBuddy(int id) { return idBuddy_ = id, true; }
    int TextColor() const { return textColor_; }
    bool SetTextColor(int color) { return textColor_ = color, true; }
    int BackColor() const { return backColor_; }
    bool SetBackColor(int color) { return backColor_ = color, true; }
    const char* PanelgfxFunctionName() const { return painterName_; }
    bool SetPanelgfxFunctionName(const char* name);
    int Font() const { return font_; }
    // The conditional is evaluated first, then assigned, and the result is true in either case. An
    // index of 9 or -1 is stored as 0, so font_ stays a valid argument for FontByIndex(). The
    // handle in fontHandle_ is not touched and has to be set with SethFont().
    bool SetFont(int font) { return font_ = font >= 0 && font < kUIFonts ? font : 0, true; }
    int IdWindowHelp() const { return idWindowHelp_; }
    bool SetIdWindowHelp(int id) { return idWindowHelp_ = id, true; }
    int AnimateStart() const { return animateStart_; }
    bool SetAnimateStart(int image);
    int AnimateCount() const { return animateCount_; }
    bool SetAnimateCount(int count);
    int AnimateLoops() const { return animateLoops_; }
    bool SetAnimateLoops(int loops) { return animateLoops_ = loops, true; }
    int AnimateDelay() const { return animateDelay_; }
    bool SetAnimateDelay(int seconds);
    int HotSound() const { return hotSound_; }
    bool SetHotSound(int id) { return hotSound_ = id, true; }
    int ColdSound() const { return coldSound_; }
    bool SetColdSound(int id) { return coldSound_ = id, true; }
    int ActivateSound() const { return activateSound_; }
    bool SetActivateSound(int id) { return activateSound_ = id, true; }
    const char* WindowName() const { return text_; }
    bool SetWindowName(const char* text);

    // The actual rectangle is stored apart from x_, y_, cx_ and cy_, and SetX() and its siblings
    // do not update it. UIMaster::FindWindowA(POINT, bool) works on the actual one, so a control
    // moved only through SetX() is still found at its old place.
    int ActualX() const { return actualX_; }
    bool SetActualX(int x) { return actualX_ = x, true; }
    int ActualY() const { return actualY_; }
    bool SetActualY(int y) { return actualY_ = y, true; }
    int ActualCX() const { return actualCX_; }
    bool SetActualCX(int cx) { return actualCX_ = cx, true; }
    int ActualCY() const { return actualCY_; }
    bool SetActualCY(int cy) { return actualCY_ = cy, true; }
    HFONT zFont() const { return fontHandle_; }
    bool SethFont(HFONT font) { return fontHandle_ = font, true; }
    HBRUSH zBrush() const { return brush_; }
    bool SethBrush(HBRUSH brush) { return brush_ = brush, true; }
    HWND hWnd() const { return window_; }
    bool SethWnd(HWND window) { return window_ = window, true; }
    HWND hWndParent() const { return parent_; }
    bool SethWndParent(HWND window) { return parent_ = window, true; }
    HINSTANCE zInstance() const { return instance_; }
    bool SethInstance(HINSTANCE instance) { return instance_ = instance, true; }
    UINT_PTR IdTimer() const { return timer_; }
    bool SetIdTimer(UINT_PTR id) { return timer_ = id, true; }
    // Held as LONG_PTR, the type that SetWindowLongPtr takes and returns. To pass a message on,
    // cast it to WNDPROC and go through CallWindowProc.
    LONG_PTR WndProc() const { return oldProc_; }
    bool SetWndProc(LONG_PTR proc) { return oldProc_ = proc, true; }
    int Paint() const { return paint_; }
    bool SetPaint(int state) { return paint_ = state, true; }
    // Null until a painter has been set, so test it before calling.
    PanelgfxPainter Panelgfx() const { return painter_; }
    bool SetPanelgfx(PanelgfxPainter painter) { return painter_ = painter, true; }
    const char* WindowHelp() const { return help_; }
    bool SetWindowHelp(const char* text);
    bool UpdateWindowHelp(const char* text);
    // The stop frame, the current frame and the tick have getters but no setters; they are
    // private, so only the control's own methods can move the animation along.
    int AnimateStop() const { return animateStop_; }
    int AnimateImage() const { return animateImage_; }
    DWORD AnimateTick() const { return animateTick_; }
    bool AnimateForward() const { return animateForward_; }
    bool SetAnimateForward(bool forward) { return animateForward_ = forward, true; }
    // Each setter changes one side of one link. Putting B between A and C takes four calls:
    // B.SetPrev(A), B.SetNext(C), A.SetNext(B) and C.SetPrev(B). Read A.Next() before overwriting
    // it, or C is lost. A new first control also needs UIMaster::SetWindow().
    Panelwnd* Prev() const { return prev_; }
    bool SetPrev(Panelwnd* prev) { return prev_ = prev, true; }
    Panelwnd* Next() const { return next_; }
    bool SetNext(Panelwnd* next) { return next_ = next, true; }
    // Only the address is kept, so the record's storage must stay valid for as long as anything
    // reads it through Control(). If it lies in a loaded module, that means until the module is
    // unloaded.
    const _UI_CONTROL* Control() const { return control_; }
    bool SetControl(const _UI_CONTROL* first) { return control_ = first, true; }

    // Creates the window with the control procedure of its type; false when
    // the window could not be made.
    bool CreatePanelwnd(WNDPROC procedure);
    void SizePanelwnd();
    void ShowPanelwnd(int command);
    void EnablePanelwnd(bool enable);
    void DestroyPanelwnd();
    void PaintPanelwnd();
    void Animate(bool forward);
    // Puts the current animation frame under an enabled control that has
    // one: a button's picture before the cursor first moves over it (a
    // disabled one shows the screen beneath).
    void ShowPicture();
    void PlayHotSound();
    void PlayColdSound();
    void PlayActivateSound();
    bool PointInWindow(POINT point) const;

private:
    void ShowFrame();
    void Reschedule(bool show);

    uint32_t check_ = 0;
    int type_ = -1;
    int appearance_ = -1;
    DWORD exStyle_ = 0;
    char className_[kUINameSize] = {};
    int idWindowName_ = 0;
    DWORD style_ = 0;
    int x_ = 0, y_ = 0, cx_ = 0, cy_ = 0;
    int id_ = 0;
    DWORD userFlags_ = 0;
    int idLayout_ = 0, idBoxout_ = 0;
    int minimum_ = 0, maximum_ = 0;
    int idBuddy_ = 0;
    // Minus one lies outside UI_COLORREF, so an unset colour is not mistaken for UI_COLORREF_TEXT,
    // which is 0. UIResources::ColorRef() answers it with 0xFFFFFFFF, and Brush() with null.
    int textColor_ = -1, backColor_ = -1;
    char painterName_[kUINameSize] = {};
    int font_ = 0;
    int idWindowHelp_ = 0;
    int animateStart_ = 0, animateCount_ = 0, animateLoops_ = 0, animateDelay_ = 0;
    // Zero lies outside the UI sound ids, 20001 to 20117, so a control without a sound matches no
    // slot of UIMaster.
    int hotSound_ = 0, coldSound_ = 0, activateSound_ = 0;
    char text_[kUITextSize] = {};
    int actualX_ = 0, actualY_ = 0, actualCX_ = 0, actualCY_ = 0;
    HFONT fontHandle_ = nullptr;
    HBRUSH brush_ = nullptr;
    HWND window_ = nullptr;
    HWND parent_ = nullptr;
    HINSTANCE instance_ = nullptr;
    // Zero can stand for "no timer" because SetTimer returns a nonzero value when it succeeds.
    UINT_PTR timer_ = 0;
    LONG_PTR oldProc_ = 0;
    // Starts as a full redraw, so the first state handed to a painter does not assume that
    // anything is already on the screen.
    int paint_ = kUIPaintAll;
    PanelgfxPainter painter_ = nullptr;
    char help_[kUITextSize] = {};
    int animateStop_ = 0, animateImage_ = 0;
    DWORD animateTick_ = 0;
    bool animateForward_ = true;
    // Null marks either end of the list; a control that has not been linked yet has null on both
    // sides.
    Panelwnd* prev_ = nullptr;
    Panelwnd* next_ = nullptr;
    const _UI_CONTROL* control_ = nullptr;
    bool enabledMemory_ = false;
};

// Once at process start, before the drawing and services libraries.
void PanelwndInit();
// Once at the end, after them.
void PanelwndTerm();
