/*
 * Wraps Win32 controls in objects that lay out, show, animate and add sound to them, each built
 * from a table record. PanelwndInit must run first: it makes one shared object for fonts, cursors,
 * pens and brushes and another for sounds, the tool tip and the head of the control list. For a
 * control the order is construction, CreatePanelwnd, which works out its place from controls made
 * earlier, SizePanelwnd, which scales that place, and ShowPanelwnd, which moves the window there.
 * AnimateWindows then walks the list and steps the pictures according to the mouse position and
 * the clock.
 */
#include "ui/panelwnd/panelwnd.h"

#include <cmath>
#include <cstring>
#include <new>

#include "outside/corekit/corekit.h"
#include "outside/graphics/buffer.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "outside/sound/sound.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/module.h"
#include "platform/random.h"
#include "platform/user.h"

UIResources* UIResources::s_instance = nullptr;
UIMaster* UIMaster::s_instance = nullptr;

namespace {

// A COLORREF is laid out as blue, green, red from the high byte down, so 0x0000ff is red.
constexpr COLORREF kDefaultColors[kUIColors] = {0x00ff00, 0x000000, 0x0000ff, 0xffffff, 0x007f00, 0xc6c6c6};

struct FontRow {
    const char* face;
    // Given as a positive number; LoadFont negates it.
    int height;
    int weight;
    BYTE pitchAndFamily;
};
constexpr FontRow kFonts[kUIFonts] = {
    {"Arial", 16, 400, FF_SWISS},         {"Arial Narrow", 8, 400, FF_SWISS},
    {"Courier New", 11, 100, FF_MODERN},  {"Courier New", 15, 100, FF_MODERN},
    {"QXScript", 14, 700, 0},             {"QXType", 12, 400, 0},
    {"QXScript", 16, 700, 0},             {"QXScript", 20, 400, 0},
};

// The cursor names; the first three have colour variants.
constexpr const char* kCursorNames[kUICursors] = {"Normal", "Select", "Waiting", "Edit", "Info", "Move", "Zoom"};
// Same order as the first three entries of kCursorNames, because Load uses one index for both.
constexpr const char* kColorCursorNames[3] = {"Normal2", "Select2", "Waiting2"};

// Sound ids go up in twos from kUIFirstSound: that id is slot 0, the id two above it is slot 1,
// and the odd one between them gives -1, as does an id below the first or past the last slot.
int SoundSlot(int id) {
    if (id < kUIFirstSound || (id - kUIFirstSound) % 2 != 0) return -1;
    const int slot = (id - kUIFirstSound) / 2;
    return slot < kUISounds ? slot : -1;
}

// A bounded copy into a name buffer; null clears it.
bool CopyText(char* buffer, size_t size, const char* text) {
    if (!text) {
        buffer[0] = '\0';
        return false;
    }
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand:
    // with a size of 4, "abcdef" becomes "abc".
    std::strncpy(buffer, text, size - 1);
    buffer[size - 1] = '\0';
    return true;
}

}  // namespace

// ---- UIResources ---------------------------------------------------------------------

UIResources::UIResources() {
    // Init sets the colours to -1, so the defaults have to follow it.
    Init();
    for (int i = 0; i < kUIColors; ++i) colors_[i] = kDefaultColors[i];
    check_ = kUICheckWord;
}

UIResources::~UIResources() {
    // Free comes before Init, which would overwrite the handles and leave the GDI objects without
    // an owner.
    Free();
    Init();
    check_ = 0;
}

UIResources* UIResources::Instance() { return s_instance; }

// Only resets the fields and releases nothing.
void UIResources::Init() {
    for (auto& font : fonts_) font = nullptr;
    for (auto& cursor : cursors_) cursor = nullptr;
    for (int i = 0; i < kUIColors; ++i) {
        colors_[i] = static_cast<COLORREF>(-1);
        pens_[i] = nullptr;
        brushes_[i] = nullptr;
    }
    clearColor_ = transparentColor_ = 0;
}

bool UIResources::LoadFont() {
    bool all = true;
    for (int i = 0; i < kUIFonts; ++i) {
        // An earlier font is deleted first, so the set can be loaded again. A failed font does not
        // stop the loop; the others are still made and the result is false.
        if (fonts_[i]) DeleteObject(fonts_[i]);
        LOGFONTA logical{};
        // A negative height asks for the height of the characters themselves, a positive one for
        // that of the whole cell.
        logical.lfHeight = -kFonts[i].height;
        logical.lfWeight = kFonts[i].weight;
        logical.lfOutPrecision = OUT_TT_PRECIS;
        logical.lfClipPrecision = CLIP_STROKE_PRECIS;
        logical.lfQuality = DEFAULT_QUALITY;
        logical.lfPitchAndFamily = kFonts[i].pitchAndFamily;
        std::strncpy(logical.lfFaceName, kFonts[i].face, LF_FACESIZE - 1);
        fonts_[i] = CreateFontIndirectA(&logical);
        all = all && fonts_[i];
    }
    return all;
}

// Uses the colours held at this moment; later changes to them do not reach pens and brushes
// already made. Free must come before a second call, because only the fonts are replaced here.
bool UIResources::Load(HWND, HMODULE module) {
    bool all = LoadFont();
    const bool colour = SystemSettings::UseColorCursors() != 0;
    for (int i = 0; i < kUICursors; ++i) {
        const char* name = colour && i < 3 ? kColorCursorNames[i] : kCursorNames[i];
        cursors_[i] = LoadCursorA(module, name);
        all = all && cursors_[i];
    }
    for (int i = 0; i < kUIColors; ++i) {
        pens_[i] = CreatePen(PS_SOLID, 1, colors_[i]);
        brushes_[i] = CreateSolidBrush(colors_[i]);
        all = all && pens_[i] && brushes_[i];
    }
    return all;
}

// Cursors are left alone: those from LoadCursorA are shared and must not be destroyed by their
// user.
void UIResources::Free() {
    for (auto& font : fonts_) {
        if (font) DeleteObject(font);
        font = nullptr;
    }
    for (int i = 0; i < kUIColors; ++i) {
        if (pens_[i]) DeleteObject(pens_[i]);
        if (brushes_[i]) DeleteObject(brushes_[i]);
        pens_[i] = nullptr;
        brushes_[i] = nullptr;
    }
}

bool UIResources::PixelValue(int format, int r, int g, int b, uint32_t* value) {
    // Only the low eight bits count, so 256 becomes 0.
    const uint32_t R = static_cast<uint32_t>(r) & 0xff, G = static_cast<uint32_t>(g) & 0xff,
                   B = static_cast<uint32_t>(b) & 0xff;
    // Formats 1 and 2 take 32 bits; 3 packs 5, 6 and 5 bits and 4 packs 5, 5 and 5. Red 255, green
    // 128, blue 0 gives 0xfc00 in format 3 (0xf800 | 0x0400) and 0x7e00 in format 4 (0x7c00 |
    // 0x0200). An unknown format still stores the layout of format 1 but returns false.
    switch (format) {
        case 1: *value = R | G << 8 | B << 16; return true;
        case 2: *value = R << 24 | G << 16 | B << 8; return true;
        case 3: *value = (R & 0xf8) << 8 | (G & 0xfc) << 3 | B >> 3; return true;
        case 4: *value = (R & 0xf8) << 7 | (G & 0xf8) << 2 | B >> 3; return true;
    }
    *value = R | G << 8 | B << 16;
    return false;
}

// The value is packed for the buffer format in use now, so it has to be set again if that format
// changes.
bool UIResources::SetClearColor(int r, int g, int b) {
    return PixelValue(Buffer::CheckFormat(), r, g, b, &clearColor_);
}

bool UIResources::SetTransparentColor(int r, int g, int b) {
    return PixelValue(Buffer::CheckFormat(), r, g, b, &transparentColor_);
}

// ---- UIMaster ----------------------------------------------------------------------

UIMaster::UIMaster() {
    Init();
    check_ = kUICheckWord;
}

UIMaster::~UIMaster() {
    // Sounds go first, because Init clears their pointers without destroying them.
    FreeSounds();
    Init();
    check_ = 0;
}

UIMaster* UIMaster::Instance() { return s_instance; }

void UIMaster::Init() {
    instance_ = nullptr;
    module_ = nullptr;
    menu_ = nullptr;
    window_ = nullptr;
    screen_ = -1;
    data_ = -1;
    resolution_ = -1;
    ratioX_ = ratioY_ = 1.0;
    focus_ = cursor_ = animate_ = toolTip_ = repeatable_ = rightClick_ = controlPanel_ = nullptr;
    screenModule_ = nullptr;
    getScreen_ = nullptr;
    screenProc_ = nullptr;
    wParamMove_ = static_cast<WPARAM>(-1);
    lParamMove_ = -1;
    flash_ = true;
    paint_ = true;
    exitCode_ = 0;
    // Nothing is heard until this is turned on: PlaySoundByID refuses while it is false.
    playSound_ = false;
    for (int i = 0; i < kUISounds; ++i) {
        sounds_[i] = nullptr;
        playing_[i] = false;
    }
    window0_ = nullptr;
}

// An unknown screen is stored as UI_SCREEN_NONE, so the old one does not survive a failed call.
bool UIMaster::SetScreen(int screen) {
    const bool valid = screen >= UI_SCREEN_FIRST && screen <= UI_SCREEN_LAST;
    screen_ = valid ? screen : UI_SCREEN_NONE;
    return valid;
}

bool UIMaster::SetScreenResolution(int resolution) {
    const bool valid = resolution >= 0 && resolution <= 2;
    // An invalid resolution falls back to 2, and the caller learns of it only from the result.
    resolution_ = valid ? resolution : 2;
    return valid;
}

void UIMaster::LoadSounds() {
    // The loader is a function pointer that may be unset, and at volume 0 loading is put off:
    // PlaySoundByID loads a missing sound when it is first wanted.
    if (SystemSettings::SoundVolume() == 0 || !G_fpMiscellaneous.LoadSoundByID) return;
    for (int i = 0; i < kUISounds; ++i) {
        if (!sounds_[i]) sounds_[i] = G_fpMiscellaneous.LoadSoundByID(kUIFirstSound + 2 * i);
    }
}

void UIMaster::FreeSounds() {
    for (int i = 0; i < kUISounds; ++i) {
        if (!sounds_[i]) continue;
        // Stopped before it is destroyed, so that no sound is still playing when its object goes.
        sounds_[i]->Stop();
        Sound::DestroySound(sounds_[i]);
        sounds_[i] = nullptr;
        playing_[i] = false;
    }
}

void UIMaster::StopSounds() {
    for (int i = 0; i < kUISounds; ++i) {
        // playing_ means started and not stopped since; it stays true when a sound ends by itself.
        if (sounds_[i] && playing_[i]) sounds_[i]->Stop();
        playing_[i] = false;
    }
}

void UIMaster::PauseSounds(bool paused) { Sound::PauseAll(paused); }

// The setting runs from 0 to 10 and is passed on times ten, so 7 becomes 70.
void UIMaster::SetSoundVolume() { Sound::SetTotalVolume(SystemSettings::SoundVolume() * 10); }

// False means nothing was started: sound is off, the volume is 0, the id has no slot or the sound
// could not be loaded.
bool UIMaster::PlaySoundByID(int id) {
    if (!playSound_ || SystemSettings::SoundVolume() == 0) return false;
    const int slot = SoundSlot(id);
    if (slot < 0) return false;
    if (!sounds_[slot] && G_fpMiscellaneous.LoadSoundByID) sounds_[slot] = G_fpMiscellaneous.LoadSoundByID(id);
    if (!sounds_[slot]) return false;
    // Set again at each start, so a changed setting takes effect with the next sound.
    SetSoundVolume();
    sounds_[slot]->Start(true, false);
    playing_[slot] = true;
    return true;
}

void UIMaster::StopSoundByID(int id) {
    const int slot = SoundSlot(id);
    if (slot < 0 || !sounds_[slot]) return;
    sounds_[slot]->Stop();
    playing_[slot] = false;
}

Sound* UIMaster::SoundOf(int id) const {
    const int slot = SoundSlot(id);
    return slot < 0 ? nullptr : sounds_[slot];
}

// Has to run before controls get their help texts, because SetWindowHelp registers a control only
// if the tool tip window exists.
void UIMaster::CreateToolTip() {
    HINSTANCE instance = window_ ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window_, GWLP_HINSTANCE)) : nullptr;
    toolTip_ = CreateWindowExA(WS_EX_TOOLWINDOW, "tooltips_class32", nullptr, WS_POPUP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance, nullptr);
    if (!toolTip_) return;
    ActivateToolTip(SystemSettings::DisplayHelp() != 0);
    // Times in milliseconds: half a second before the first tip, one second when moving on to
    // another control, ten seconds on show.
    SendMessageA(toolTip_, TTM_SETDELAYTIME, TTDT_INITIAL, 500);
    SendMessageA(toolTip_, TTM_SETDELAYTIME, TTDT_RESHOW, 1000);
    SendMessageA(toolTip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, 10000);
    if (UIResources* resources = UIResources::Instance()) {
        SendMessageA(toolTip_, WM_SETFONT, reinterpret_cast<WPARAM>(resources->FontSmall()), FALSE);
    }
}

void UIMaster::DestroyToolTip() {
    if (toolTip_) DestroyWindow(toolTip_);
    toolTip_ = nullptr;
}

void UIMaster::ActivateToolTip(bool active) {
    if (toolTip_) SendMessageA(toolTip_, TTM_ACTIVATE, active, 0);
}

Panelwnd* UIMaster::FindWindowA(HWND window) const {
    for (Panelwnd* control = window0_; control; control = control->Next()) {
        if (control->hWnd() == window) return control;
    }
    return nullptr;
}

// Where controls overlap, first picks the earliest in the list; otherwise the search runs on and
// the latest wins.
Panelwnd* UIMaster::FindWindowA(POINT point, bool first) const {
    Panelwnd* found = nullptr;
    for (Panelwnd* control = window0_; control; control = control->Next()) {
        if (!control->PointInWindow(point)) continue;
        found = control;
        if (first) break;
    }
    return found;
}

void UIMaster::FlashWindows() {
    for (Panelwnd* control = window0_; control; control = control->Next()) {
    }
}

// One step for all controls. With loop mode 0 a picture runs forward under the mouse and back once
// the mouse has left; modes 1 and 2 run by themselves, whatever the mouse does.
void UIMaster::AnimateWindows(POINT point) {
    Panelwnd* hover = FindWindowA(point, false);
    if (!hover) {
        animate_ = nullptr;
    } else if (hover->AnimateLoops() == 0) {
        animate_ = hover->hWnd();
        // A finished run leaves the image number one step past the stop, which ends the forward
        // steps: with start 10 and stop 14 it shows 10, 12 and 14 and rests at 16.
        if (hover->AnimateImage() <= hover->AnimateStop()) hover->Animate(true);
    }
    const DWORD now = timeGetTime();
    for (Panelwnd* control = window0_; control; control = control->Next()) {
        // The control under the mouse has had its step above. The null test keeps controls without
        // a window from being taken for it.
        if (control->hWnd() == animate_ && animate_) continue;
        const int image = control->AnimateImage();
        if (control->AnimateLoops() == 1 || control->AnimateLoops() == 2) {
            // The wait applies only at the two ends of a run; frames in between follow at each
            // call.
            const bool atEnd = image == control->AnimateStart() || image == control->AnimateStop();
            if (!atEnd || now >= control->AnimateTick()) control->Animate(control->AnimateForward());
        } else if (control->AnimateLoops() == 0 && image != control->AnimateStart()) {
            control->Animate(false);
        }
    }
}

// ---- Panelwnd ----------------------------------------------------------------------

Panelwnd::Panelwnd() {
    Init();
    check_ = kUICheckWord;
}

// Copies the record only; no window exists until CreatePanelwnd.
Panelwnd::Panelwnd(const _UI_CONTROL* record) : Panelwnd() {
    SetType(record->type);
    SetAppearance(record->appearance);
    SetExStyle(record->exStyle);
    SetClassName(record->className);
    SetIdWindowName(record->idWindowName);
    SetStyle(record->style);
    SetX(record->x);
    SetCX(record->cx);
    SetY(record->y);
    SetCY(record->cy);
    SetId(record->id);
    SetUserFlags(record->userFlags);
    SetIdLayout(record->idLayout);
    SetIdBoxout(record->idBoxout);
    SetMinimum(record->minimum);
    SetMaximum(record->maximum);
    SetIdBuddy(record->idBuddy);
    SetTextColor(record->textColor);
    SetBackColor(record->backColor);
    SetPanelgfxFunctionName(record->panelgfxFunctionName);
    SetFont(record->font);
    SetIdWindowHelp(record->idWindowHelp);
    // The start comes before the count, because SetAnimateCount works out the last image from it.
    SetAnimateStart(record->animateStart);
    SetAnimateCount(record->animateCount);
    SetAnimateLoops(record->animateLoops);
    SetAnimateDelay(record->animateDelay);
    SetHotSound(record->hotSound);
    SetColdSound(record->coldSound);
    SetActivateSound(record->activateSound);
    // Only the first control becomes the head of the list here. Linking later ones through SetNext
    // and SetPrev is up to the caller.
    if (UIMaster* master = UIMaster::Instance(); master && !master->Window()) master->SetWindow(this);
}

Panelwnd::~Panelwnd() {
    UIMaster* master = UIMaster::Instance();
    if (master && master->hWndToolTip() && help_[0]) {
        TTTOOLINFOA tool{sizeof(TTTOOLINFOA), TTF_IDISHWND, parent_, reinterpret_cast<UINT_PTR>(window_), {}, nullptr,
                         nullptr, 0};
        SendMessageA(master->hWndToolTip(), TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // The neighbours are joined to each other before Init clears the links, so the chain has no
    // gap.
    if (prev_) prev_->SetNext(next_);
    if (next_) next_->SetPrev(prev_);
    // The head passes to the next control, so the rest of the list stays
    // reachable.
    if (master && master->Window() == this) master->SetWindow(next_);
    Init();
    check_ = 0;
}

// Sets fields only. Windows, timers and brushes are released by DestroyPanelwnd, which needs the
// handles that this clears.
void Panelwnd::Init() {
    type_ = appearance_ = -1;
    exStyle_ = 0;
    className_[0] = '\0';
    idWindowName_ = 0;
    style_ = 0;
    x_ = y_ = cx_ = cy_ = 0;
    id_ = 0;
    userFlags_ = 0;
    idLayout_ = idBoxout_ = 0;
    minimum_ = maximum_ = 0;
    idBuddy_ = 0;
    textColor_ = backColor_ = -1;
    painterName_[0] = '\0';
    font_ = 0;
    idWindowHelp_ = 0;
    animateStart_ = animateCount_ = animateLoops_ = animateDelay_ = 0;
    hotSound_ = coldSound_ = activateSound_ = 0;
    text_[0] = '\0';
    actualX_ = actualY_ = actualCX_ = actualCY_ = 0;
    fontHandle_ = nullptr;
    brush_ = nullptr;
    window_ = parent_ = nullptr;
    instance_ = nullptr;
    timer_ = 0;
    oldProc_ = 0;
    paint_ = kUIPaintAll;
    painter_ = nullptr;
    help_[0] = '\0';
    animateStop_ = animateImage_ = 0;
    animateTick_ = 0;
    animateForward_ = true;
    prev_ = next_ = nullptr;
    control_ = nullptr;
    enabledMemory_ = false;
}

bool Panelwnd::SetType(int type) {
    // As with the appearance below, a value out of range is stored as none rather than ignored.
    const bool valid = type >= UI_TYPE_IMAGESTATIC && type <= UI_TYPE_MESSAGEBOX;
    type_ = valid ? type : UI_TYPE_NONE;
    return valid;
}

bool Panelwnd::SetAppearance(int appearance) {
    const bool valid = appearance >= UI_APPEARANCE_PUSHBUTTON && appearance <= UI_APPEARANCE_IMAGE;
    appearance_ = valid ? appearance : UI_APPEARANCE_NONE;
    return valid;
}

bool Panelwnd::SetClassName(const char* name) { return CopyText(className_, sizeof className_, name); }

bool Panelwnd::SetPanelgfxFunctionName(const char* name) { return CopyText(painterName_, sizeof painterName_, name); }

bool Panelwnd::SetWindowName(const char* text) { return CopyText(text_, sizeof text_, text); }

bool Panelwnd::SetAnimateStart(int image) {
    animateStart_ = image;
    // Also rewinds the current picture to the new start.
    animateImage_ = image;
    return true;
}

bool Panelwnd::SetAnimateCount(int count) {
    animateCount_ = count;
    // Picture numbers go up in twos: start 10 and count 3 give 10, 12 and 14, so the last is 14.
    animateStop_ = animateStart_ + 2 * count - 2;
    return true;
}

bool Panelwnd::SetAnimateDelay(int seconds) {
    animateDelay_ = seconds;
    // Picks the next due time without drawing, since a window may not exist yet.
    Reschedule(false);
    return true;
}

// Adds the control as a new tool, known by its window handle, so the window must exist. To change
// the text later use UpdateWindowHelp, which alters the tool already added.
bool Panelwnd::SetWindowHelp(const char* text) {
    const bool given = CopyText(help_, sizeof help_, text);
    UIMaster* master = UIMaster::Instance();
    if (master && master->hWndToolTip()) {
        // TTF_SUBCLASS lets the tool tip watch the control's mouse messages itself, so nothing has
        // to be relayed to it.
        TTTOOLINFOA tool{sizeof(TTTOOLINFOA), TTF_IDISHWND | TTF_CENTERTIP | TTF_SUBCLASS, parent_,
                         reinterpret_cast<UINT_PTR>(window_), {}, nullptr, help_, 0};
        SendMessageA(master->hWndToolTip(), TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
    return given;
}

bool Panelwnd::UpdateWindowHelp(const char* text) {
    const bool given = CopyText(help_, sizeof help_, text);
    UIMaster* master = UIMaster::Instance();
    if (master && master->hWndToolTip()) {
        TTTOOLINFOA tool{sizeof(TTTOOLINFOA), TTF_IDISHWND | TTF_CENTERTIP | TTF_SUBCLASS, parent_,
                         reinterpret_cast<UINT_PTR>(window_), {}, nullptr, help_, 0};
        SendMessageA(master->hWndToolTip(), TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    }
    return given;
}

// The parent and instance must be set beforehand. Works out the place, creates the window, sets it
// up for its type and then attaches font, painter and help. False means that no window was made.
bool Panelwnd::CreatePanelwnd(WNDPROC procedure) {
    UIMaster* master = UIMaster::Instance();
    UIResources* resources = UIResources::Instance();
    // Loaded first because the text is handed to CreateWindowExA.
    if (UIHasText(idWindowName_)) SystemSettings::WindowsLoadString(idWindowName_, text_, kUITextSize);

    const Panelwnd* layout = nullptr;
    // The control it refers to must have been created already and be in the list, since its actual
    // place is read here.
    if (idLayout_ != 0 && master) layout = master->FindWindowA(GetDlgItem(parent_, idLayout_));
    const DWORD flags = userFlags_;
    // The first flag that applies wins, here and for the other three values. To the right of a
    // control at x 100 with width 200, the result is 100 + 220 = 320; without such a control, x_
    // is used as it stands.
    if (layout && (flags & UI_FLAG_RIGHTOF)) actualX_ = layout->ActualX() + static_cast<int>(1.1 * layout->ActualCX());
    else if (layout && (flags & UI_FLAG_RELX)) actualX_ = layout->ActualX() + x_;
    else actualX_ = x_;
    // Below a control at y 50 with height 20, the result is 50 + 30 = 80.
    if (layout && (flags & UI_FLAG_BELOW)) actualY_ = layout->ActualY() + static_cast<int>(1.5 * layout->ActualCY());
    else if (layout && (flags & UI_FLAG_RELY)) actualY_ = layout->ActualY() + y_;
    else actualY_ = y_;
    if (layout && (flags & UI_FLAG_SAMEWIDTH)) actualCX_ = layout->ActualCX();
    else if (layout && (flags & UI_FLAG_RELWIDTH)) actualCX_ = layout->ActualCX() + cx_;
    else actualCX_ = (flags & UI_FLAG_SCREENWIDTH) ? GetSystemMetrics(SM_CXSCREEN) : cx_;
    if (layout && (flags & UI_FLAG_SAMEHEIGHT)) actualCY_ = layout->ActualCY();
    else if (layout && (flags & UI_FLAG_RELHEIGHT)) actualCY_ = layout->ActualCY() + cy_;
    else actualCY_ = (flags & UI_FLAG_SCREENHEIGHT) ? GetSystemMetrics(SM_CYSCREEN) : cy_;
    // A frame overrides all the places worked out above. It starts a margin above and to the left
    // of the layout control and ends a margin past the lower right of the boxout control. If they
    // span x 100 to 300, the width is 200 plus the left and right margins.
    if ((flags & UI_FLAG_BOXOUT) && layout) {
        actualX_ = layout->ActualX() - kUIBoxoutLeft;
        actualY_ = layout->ActualY() - kUIBoxoutTop;
        // With no second control given, the frame goes round the layout control alone.
        if (idBoxout_ == 0) idBoxout_ = idLayout_;
        if (const Panelwnd* box = master->FindWindowA(GetDlgItem(parent_, idBoxout_))) {
            actualCX_ = box->ActualX() + box->ActualCX() - actualX_ + kUIBoxoutRight;
            actualCY_ = box->ActualY() + box->ActualCY() - actualY_ + kUIBoxoutBottom;
        } else {
            debug("ERROR: Panelwnd: control %d frames a control %d that does not exist\n", id_, idBoxout_);
        }
    } else if ((flags & UI_FLAG_BOXOUT) || (idLayout_ != 0 && !layout)) {
        debug("ERROR: Panelwnd: control %d is placed against a control %d that does not exist\n", id_, idLayout_);
    }

    // Created with no size; ShowPanelwnd moves it to the actual place, which SizePanelwnd may
    // scale before that. The object itself goes along as the creation parameter.
    window_ = CreateWindowExA(exStyle_, className_, text_, style_, 0, 0, 0, 0, parent_,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(id_)), instance_, this);
    if (!window_) return false;
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    const auto cursor = [&] {
        // Cursor and background belong to the window class, so this also changes other windows of
        // the same class in this process.
        if (resources) SetClassLongPtrA(window_, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(resources->Cursor(UI_CURSOR_SELECT)));
    };
    const auto background = [&](HBRUSH brush) {
        SetClassLongPtrA(window_, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush));
    };
    // The former procedure is kept in oldProc_, so that messages can still be passed on to it.
    // Messages sent after this point reach the new procedure first.
    const auto subclass = [&] { oldProc_ = SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)); };
    HBRUSH black = resources ? resources->Brush(UI_COLORREF_BACK) : nullptr;
    switch (type_) {
        case UI_TYPE_BITMAP:
        case UI_TYPE_OVERLAYTEXT:
        case UI_TYPE_BUTTON:
        case UI_TYPE_GROUPBOX:
        case UI_TYPE_LINE:
            cursor();
            background((flags & UI_FLAG_NOBRUSH) ? nullptr : black);
            subclass();
            break;
        case UI_TYPE_FRAMEDEDIT:
        case UI_TYPE_EDIT:
        case UI_TYPE_RICHEDIT:
            if (type_ != UI_TYPE_RICHEDIT) cursor();
            background(black);
            subclass();
            // For text controls maximum_ is a length in characters; 0 keeps the control's own
            // limit.
            if (maximum_ > 0) SendMessageA(window_, EM_LIMITTEXT, static_cast<WPARAM>(maximum_), 0);
            if (type_ == UI_TYPE_RICHEDIT) {
                CHARFORMATA format{};
                format.cbSize = sizeof format;
                format.dwMask = CFM_COLOR;
                // A rich edit control takes its colours by message, not from its parent as a plain
                // edit control does.
                format.crTextColor = static_cast<COLORREF>(textColor_);
                SendMessageA(window_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
                SendMessageA(window_, EM_SETBKGNDCOLOR, 0, backColor_);
                // A rich edit control reports no changes until it is asked to.
                SendMessageA(window_, EM_SETEVENTMASK, 0, ENM_CHANGE);
            }
            break;
        case UI_TYPE_LISTBOX:
            cursor();
            background(nullptr);
            subclass();
            SendMessageA(window_, LB_RESETCONTENT, 0, 0);
            break;
        case UI_TYPE_COMBOBOX:
        case UI_TYPE_COMBOBOX2:
        case UI_TYPE_COMBOBOX3:
            cursor();
            background(black);
            subclass();
            if (maximum_ > 0) SendMessageA(window_, CB_LIMITTEXT, static_cast<WPARAM>(maximum_), 0);
            SendMessageA(window_, CB_SETEXTENDEDUI, TRUE, 0);
            SendMessageA(window_, CB_RESETCONTENT, 0, 0);
            break;
        case UI_TYPE_SCROLLBAR:
        case UI_TYPE_SCROLLBAR2:
            cursor();
            background(black);
            subclass();
            SetScrollRange(window_, SB_CTL, minimum_, maximum_, FALSE);
            break;
        case UI_TYPE_TRACKBAR:
        case UI_TYPE_TRACKBAR2:
            cursor();
            background(black);
            subclass();
            // The two limits are packed into 16 bits each, so larger values would be cut.
            SendMessageA(window_, TBM_SETRANGE, FALSE, MAKELPARAM(minimum_, maximum_));
            break;
        case UI_TYPE_UPDOWN:
            cursor();
            background(black);
            subclass();
            if (idBuddy_ != 0) {
                // The buddy has to exist already, so it must be created before this control.
                SendMessageA(window_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(parent_, idBuddy_)), 0);
            }
            // An up-down control wants the upper limit in the low word, the reverse of the
            // trackbar above.
            SendMessageA(window_, UDM_SETRANGE, 0, MAKELPARAM(maximum_, minimum_));
            break;
        default:  // the statics and the message box panel
            cursor();
            background(black);
            subclass();
            break;
    }

    // Index 0 or one out of range gets the general font. The handle belongs to UIResources, so it
    // is not deleted with the control.
    if (resources) fontHandle_ = font_ >= 1 && font_ < kUIFonts ? resources->FontByIndex(font_) : resources->Font();
    if (painterName_[0]) {
        // Only looks the library up and does not load it, so without it painter_ stays null. The
        // pointer is good as long as the library stays loaded.
        if (HMODULE drawing = GetModuleHandleA("PANELGFX.DLL")) {
            painter_ = reinterpret_cast<PanelgfxPainter>(platform::FindExport(drawing, painterName_));
        }
    }
    // Comes after the window is made, because the tool tip knows the control by its handle.
    if (UIHasText(idWindowHelp_)) {
        char help[kUITextSize] = {};
        SystemSettings::WindowsLoadString(idWindowHelp_, help, kUITextSize);
        SetWindowHelp(help);
    }
    SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(fontHandle_), FALSE);
    return true;
}

void Panelwnd::SizePanelwnd() {
    UIMaster* master = UIMaster::Instance();
    const double rx = master ? master->RatioX() : 1.0, ry = master ? master->RatioY() : 1.0;
    // Adding 0.5 rounds to the nearest: 101 at a ratio of 1.5 is 151.5 and becomes 152. The
    // results replace the old values, so a second call would scale them again.
    actualX_ = static_cast<int>(rx * actualX_ + 0.5);
    actualCX_ = static_cast<int>(rx * actualCX_ + 0.5);
    actualY_ = static_cast<int>(ry * actualY_ + 0.5);
    actualCY_ = static_cast<int>(ry * actualCY_ + 0.5);
}

void Panelwnd::ShowPanelwnd(int command) {
    if (!window_) return;
    if (command == SW_SHOW) {
        ShowWindow(window_, SW_SHOW);
        MoveWindow(window_, actualX_, actualY_, actualCX_, actualCY_, FALSE);
        return;
    }
    // A control with UI_FLAG_NOBRUSH is not hidden, only shrunk to nothing by the move below.
    if (!(userFlags_ & UI_FLAG_NOBRUSH)) ShowWindow(window_, command);
    MoveWindow(window_, 0, 0, 0, 0, FALSE);
}

void Panelwnd::EnablePanelwnd(bool enable) {
    if (!window_ || !IsWindowVisible(window_)) return;
    if (!enable) {
        // Remembers whether the control was enabled, so one that was already disabled stays so
        // afterwards. Calls have to alternate: a second disabling would remember false.
        enabledMemory_ = IsWindowEnabled(window_) != 0;
        EnableWindow(window_, FALSE);
    } else {
        EnableWindow(window_, enabledMemory_);
    }
}

void Panelwnd::DestroyPanelwnd() {
    if (brush_) {
        if (HDC dc = GetDC(window_)) {
            // GDI does not delete a brush that is still selected into a device context, so a stock
            // brush takes its place first.
            SelectObject(dc, GetStockObject(BLACK_BRUSH));
            ReleaseDC(window_, dc);
        }
        DeleteObject(brush_);
        brush_ = nullptr;
    }
    if (timer_ != 0) {
        // Needs the window handle, so it comes before the window is destroyed.
        KillTimer(window_, timer_);
        timer_ = 0;
    }
    paint_ = kUIPaintAll;
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
}

void Panelwnd::PaintPanelwnd() {
    paint_ = kUIPaintAll;
    if (window_) {
        InvalidateRect(window_, nullptr, FALSE);
        // Paints at once rather than when the message queue is next empty.
        UpdateWindow(window_);
    }
}

bool Panelwnd::PointInWindow(POINT point) const {
    // Both edges count, so a control at 0 with width 10 covers 0 to 10. The stored place is used,
    // not the window, so a hidden control is found too.
    return point.x >= actualX_ && point.x <= actualX_ + actualCX_ && point.y >= actualY_ &&
           point.y <= actualY_ + actualCY_;
}

void Panelwnd::PlayHotSound() {
    // As with the two sounds below, an id of 0 means none and the setting can silence them all.
    if (SystemSettings::PlayUISounds() && hotSound_ && UIMaster::Instance()) UIMaster::Instance()->PlaySoundByID(hotSound_);
}

void Panelwnd::PlayColdSound() {
    if (SystemSettings::PlayUISounds() && coldSound_ && UIMaster::Instance()) UIMaster::Instance()->PlaySoundByID(coldSound_);
}

void Panelwnd::PlayActivateSound() {
    if (SystemSettings::PlayUISounds() && activateSound_ && UIMaster::Instance()) {
        UIMaster::Instance()->PlaySoundByID(activateSound_);
    }
}

void Panelwnd::ShowFrame() {
    if (window_) SendMessageA(window_, UM_SETIMAGE, UM_IMAGE_RESOURCE | UM_IMAGE_FLAG, animateImage_);
}

void Panelwnd::ShowPicture() {
    // Image 0 means the control has no picture, and a disabled control is not given a new one.
    if (window_ && animateImage_ > 0 && IsWindowEnabled(window_)) ShowFrame();
}

void Panelwnd::Reschedule(bool show) {
    const DWORD now = timeGetTime();
    if (animateDelay_ > 0) {
        // The wait is one second plus a random part, so controls with equal delays do not move in
        // step. With a delay of 5 and a random number that is not negative, it is 1000 to 5999 ms.
        animateTick_ = now + 1000 + static_cast<DWORD>(platform::Random() % (animateDelay_ * 1000));
        if (show) ShowFrame();
    } else {
        // Without a delay the next run is due at once.
        animateTick_ = now;
    }
}

void Panelwnd::Animate(bool forward) {
    if (SystemSettings::ShowUIAnimations() != 1 || !window_ || !IsWindowVisible(window_) || !IsWindowEnabled(window_) ||
        animateImage_ <= 0) {
        return;
    }
    // Sounds belong to the ends of a run: the hot one when it leaves the start, the cold one when
    // it turns back from the stop.
    if (forward && animateImage_ == animateStart_) PlayHotSound();
    if (!forward && animateImage_ == animateStop_) PlayColdSound();
    if (forward) {
        ShowFrame();
        animateImage_ += 2;
        // Past the last picture, mode 1 jumps to the start and mode 2 turns round: with start 10
        // and stop 14, image 16 becomes 10 or 14. Mode 0 stays at 16, which AnimateWindows takes
        // as finished.
        if (animateImage_ > animateStop_) {
            if (animateLoops_ == 1) {
                animateImage_ = animateStart_;
                Reschedule(true);
            } else if (animateLoops_ == 2) {
                animateForward_ = false;
                animateImage_ = animateStop_;
                Reschedule(true);
            }
        }
    } else {
        if (animateLoops_ == 0) {
            // Steps back before drawing, because a forward run ended one step too far: from 16 it
            // shows 14, 12 and 10, and then AnimateWindows stops at the start.
            animateImage_ -= 2;
            ShowFrame();
        } else {
            ShowFrame();
            animateImage_ -= 2;
            // Past the first picture going back, mode 1 begins again at the stop, while mode 2
            // goes forward again from the start.
            if (animateImage_ < animateStart_) {
                if (animateLoops_ == 1) {
                    animateImage_ = animateStop_;
                } else {
                    animateForward_ = true;
                    animateImage_ = animateStart_;
                }
            }
            Reschedule(true);
        }
    }
    UIMaster* master = UIMaster::Instance();
    if (master && master->hWndToolTip() && IsWindowVisible(master->hWndToolTip())) {
        // The new picture may have been drawn over an open tool tip, so the tip is drawn again.
        InvalidateRect(master->hWndToolTip(), nullptr, FALSE);
    }
}

void PanelwndInit() {
    // The nothrow form gives null when memory runs out, which the check on the next line reports.
    UIResources::s_instance = new (std::nothrow) UIResources;
    QX_MemAssert(UIResources::s_instance != nullptr, 0, UIResources::s_instance);
    UIMaster::s_instance = new (std::nothrow) UIMaster;
    QX_MemAssert(UIMaster::s_instance != nullptr, 0, UIMaster::s_instance);
}

// Instance() returns null from here on, which the Panelwnd methods test for. Controls and the tool
// tip window are not destroyed here, so DestroyToolTip has to be called earlier.
void PanelwndTerm() {
    delete UIResources::s_instance;
    UIResources::s_instance = nullptr;
    delete UIMaster::s_instance;
    UIMaster::s_instance = nullptr;
}
