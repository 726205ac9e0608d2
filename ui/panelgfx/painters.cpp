// The control painters: each draws one owner-drawn control on the context
// it is given, in the framework's colours, pens, brushes and fonts, and
// keeps in the control's object which paint state it drew.
#include "ui/panelgfx/painters.h"

#include <cmath>
#include <cstring>

#include "outside/settings/settings.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "ui/panelwnd/panelwnd.h"

namespace {

// The limit counts the terminating null, so at most 12287 characters of a text are drawn.
constexpr int kTextLimit = 12288;
// These are sums of DrawText flags: 32 keeps the text on one line, 4 centres it vertically, 8 puts
// it at the bottom, 1 centres it horizontally and 2 aligns it right. So 37 is 32 + 4 + 1 and 42 is
// 32 + 8 + 2. PanelgfxText compares against these exact sums to choose its inset.
constexpr UINT kSingleCentred = 37, kSingleLeft = 36, kSingleRight = 38, kTopLeft = 32, kBottomLeft = 40,
               kBottomRight = 42, kTopRight = 34;

// The framework's colour indices.
enum { kGreen = 0, kBlack = 1, kWhite = 3, kDarkGreen = 4, kGrey = 5 };

// Null while the framework's resources do not exist. The three helpers below then answer 0 or a
// null handle, and the drawing helpers skip a null handle.
UIResources* Res() { return UIResources::Instance(); }
COLORREF Colour(int index) { return Res() ? Res()->ColorRef(index) : 0; }
HPEN PenOf(int index) { return Res() ? Res()->Pen(index) : nullptr; }
HBRUSH BrushOf(int index) { return Res() ? Res()->Brush(index) : nullptr; }

// The control's object, when it is one and is shown.
Panelwnd* Visible(HWND window) {
    UIMaster* master = UIMaster::Instance();
    Panelwnd* control = master ? master->FindWindowA(window) : nullptr;
    return control && IsWindowVisible(window) ? control : nullptr;
}

RECT ClientOf(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return r;
}

// A missing pen or brush leaves the one already selected in the context. Nothing is put back
// afterwards, so a later shape is drawn with whatever was selected last.
void Select(HDC dc, int pen, int brush) {
    if (HPEN p = PenOf(pen)) SelectObject(dc, p);
    if (HBRUSH b = BrushOf(brush)) SelectObject(dc, b);
}

// The pen draws the outline and the brush the inside. GDI leaves out the right and bottom
// coordinates, so a client rectangle can be passed as it is.
void Box(HDC dc, const RECT& r, int pen, int brush) {
    Select(dc, pen, brush);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
}

// FillRect takes the brush directly, so the brush selected in the context stays as it was; the
// same holds for FrameBox.
void Fill(HDC dc, const RECT& r, int brush) {
    if (HBRUSH b = BrushOf(brush)) FillRect(dc, &r, b);
}

// Draws a border one unit wide and leaves the inside alone, so it can go around something already
// painted.
void FrameBox(HDC dc, const RECT& r, int brush) {
    if (HBRUSH b = BrushOf(brush)) FrameRect(dc, &r, b);
}

// Only the brush is chosen here; the outline comes from whichever pen the context holds. The cast
// is needed because PanelgfxPolygon takes a non-const array, which it only passes on to Polygon.
void Triangle(HDC dc, POINT a, POINT b, POINT c, int brush) {
    const POINT points[] = {a, b, c};
    PanelgfxPolygon(dc, BrushOf(brush), const_cast<POINT*>(points), 3);
}

// The enabled colour or the disabled one.
int EnabledColour(HWND window) { return IsWindowEnabled(window) ? kGreen : kGrey; }

// The painters that draw on every call: the control, its colour c by
// whether it is enabled, kept as its paint state (0 enabled, 1 disabled).
Panelwnd* Plain(HWND window, int* c) {
    Panelwnd* control = Visible(window);
    if (!control) return nullptr;
    *c = EnabledColour(window);
    // The colour index and the paint state are different numbers: disabled is colour 5 but state
    // 1.
    control->SetPaint(*c == kGreen ? 0 : 1);
    return control;
}

// The paint state of a button from its state and whether it is enabled;
// true when it differs from the one drawn last (and is kept as drawn).
bool NewButtonState(Panelwnd* control, HWND window, int* state) {
    // The button is asked for its live state, so the look follows the mouse and keyboard focus
    // without the painter keeping any of that itself.
    const LRESULT bits = SendMessageA(window, BM_GETSTATE, 0, 0);
    const bool pushed = (bits & BST_PUSHED) != 0, checked = (bits & BST_CHECKED) != 0, focus = (bits & BST_FOCUS) != 0;
    // An enabled button gives 4 when pushed, 6 when checked and 9 otherwise, less one with the
    // focus; pushed wins over checked. A pushed button with the focus is thus 4 - 1 = 3. With 7
    // and 10 for a disabled button, the result lies in 3 to 10, the range LookOf needs.
    if (IsWindowEnabled(window)) *state = (pushed ? 4 : checked ? 6 : 9) - (focus ? 1 : 0);
    else *state = checked ? 7 : 10;
    // The state is still written to the caller's variable here, but it means nothing new: callers
    // return without drawing.
    if (*state == control->Paint()) return false;
    control->SetPaint(*state);
    return true;
}

// One row of a look table: pen, brush, text and back are colour indices of the framework, image is
// a picture's resource id, or 0 in the table whose painter shows no picture.
struct StateLook {
    int pen, brush, text, back, image;
};

// The 2-D button's pens, brushes and colours of states 3-10.
constexpr StateLook kPush2D[] = {{3, 0, 4, 0, 0}, {0, 0, 1, 0, 0}, {3, 4, 0, 4, 0}, {0, 4, 0, 4, 0},
                                 {5, 5, 1, 5, 0}, {3, 1, 0, 1, 0}, {0, 1, 0, 1, 0}, {5, 1, 5, 1, 0}};
// Check boxes (the image of a radio button is 320 more).
constexpr StateLook kCheck[] = {{3, 0, 0, 1, 10219}, {0, 0, 0, 1, 10219}, {3, 1, 0, 4, 10217}, {0, 1, 0, 1, 10217},
                                {5, 1, 5, 1, 10223}, {3, 1, 0, 1, 10221}, {0, 1, 0, 1, 10221}, {5, 1, 5, 1, 10221}};
constexpr int kRadioImageOffset = 320;
// The scroll thumb has no text, so its text and back columns are not read. The rows run from state
// 3 to 10 as in the other tables: a disabled, checked thumb is state 7, the fifth row, with the
// grey pen and image 10887.
constexpr StateLook kThumb[] = {{3, 0, 0, 0, 10883}, {0, 0, 0, 0, 10883}, {3, 1, 0, 0, 10881}, {0, 1, 0, 0, 10881},
                                {5, 1, 0, 0, 10887}, {3, 1, 0, 0, 10885}, {0, 1, 0, 0, 10885}, {5, 1, 0, 0, 10885}};

// States start at 3, so state 3 reads row 0 and state 10 row 7. There is no range check: pass only
// a state that NewButtonState produced.
const StateLook& LookOf(const StateLook (&table)[8], int state) { return table[state - 3]; }

// Blackens the whole client area first, so that nothing of the previous state remains where the
// new shape does not reach, such as outside rounded corners.
void ButtonFill(HDC dc, const RECT& r) { Box(dc, r, kBlack, kBlack); }

// Hands the picture's id to the control in a message; this function draws nothing on the context
// itself.
void ShowImage(HWND window, int image) {
    SendMessageA(window, UM_SETIMAGE, UM_IMAGE_RESOURCE | UM_IMAGE_FLAG, image);
}

// The shared body of the check box and the radio button, which differ in the alignment of the text
// and in the picture.
bool CheckOrRadio(HWND window, HDC dc, bool radio) {
    Panelwnd* control = Visible(window);
    int state = 0;
    if (!control || !NewButtonState(control, window, &state)) return true;
    const RECT client = ClientOf(window);
    ButtonFill(dc, client);
    const StateLook& look = LookOf(kCheck, state);
    // The box is as wide as the screen width calls for, whatever the control's own width, and as
    // high as the client area. The text gets what is left to its right.
    const int box = UICheckBoxWidth(SystemSettings::PSRx());
    Select(dc, look.pen, look.brush);
    RoundRect(dc, client.left, client.top, client.left + box, client.bottom, 0, 0);
    RECT text = client;
    text.left += box;
    PanelgfxText(window, dc, text, Colour(look.text), TRANSPARENT, Colour(look.back), radio ? kSingleLeft : kSingleRight,
                 nullptr);
    ShowImage(window, look.image + (radio ? kRadioImageOffset : 0));
    return true;
}

}  // namespace

// Adding 0.5 before the floor rounds to the nearest pixel: a width of 800 gives 29.6875 and so 30,
// and 1280 gives 47.5 and so 48.
int UICheckBoxWidth(int screenWidth) { return static_cast<int>(std::floor(screenWidth / 1024.0 * 38 + 0.5)); }

int UIScrollThumbOffset(int position, int minimum, int maximum, int track) {
    // An empty range has nowhere to go: the thumb stays at the start.
    if (maximum == minimum) return 0;
    // The division is done in double, since integer division would give 0 for every position short
    // of the end. The cast then drops the fraction: position 25 of 0 to 100 on a track of 201 is
    // 50.25, so 50.
    return static_cast<int>(static_cast<double>(position - minimum) / (maximum - minimum) * track);
}

extern "C" {

// The rectangle comes by value, so the inset made below does not reach the caller's copy.
bool PanelgfxText(HWND window, HDC dc, RECT rect, COLORREF textColour, int backgroundMode, COLORREF backColour,
                  unsigned format, const char* text) {
    char buffer[kTextLimit] = {};
    // Both calls cut an overlong text to the buffer and end it with a null, so the length of -1
    // given to DrawTextExA is valid.
    if (text) lstrcpynA(buffer, text, kTextLimit);
    else GetWindowTextA(window, buffer, kTextLimit);
    if (!buffer[0]) return false;
    SetTextColor(dc, textColour == static_cast<COLORREF>(-1) ? Colour(kGreen) : textColour);
    SetBkColor(dc, backColour == static_cast<COLORREF>(-1) ? Colour(kBlack) : backColour);
    SetBkMode(dc, backgroundMode);
    UIMaster* master = UIMaster::Instance();
    Panelwnd* control = master ? master->FindWindowA(window) : nullptr;
    // The control's own font is selected before the metrics are read, because the inset depends on
    // it. A control without a font, or a window without a control, is drawn in the font the
    // context already has.
    HGDIOBJ before = control && control->zFont() ? SelectObject(dc, control->zFont()) : nullptr;
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    const LONG half = metrics.tmAveCharWidth / 2;
    // Text against a side edge is moved inwards by half an average character: with an average
    // width of 7 that is 3 pixels. Centred text and the wrapping formats of PanelgfxOverlayText
    // match none of these values and get no inset.
    if (format == kTopLeft || format == kSingleLeft || format == kBottomLeft) rect.left += half;
    if (format == kTopRight || format == kSingleRight || format == kBottomRight) rect.right -= half;
    const int drawn = DrawTextExA(dc, buffer, -1, &rect, format, nullptr);
    // Only the font is put back. The text colour, back colour and background mode stay set in the
    // context.
    if (before) SelectObject(dc, before);
    return drawn != 0;
}

// Polygon closes the figure from the last point to the first, so callers list each corner once. A
// null brush fills with the one already selected.
bool PanelgfxPolygon(HDC dc, HBRUSH brush, POINT points[], unsigned count) {
    if (brush) SelectObject(dc, brush);
    return Polygon(dc, points, static_cast<int>(count)) != FALSE;
}

bool PanelgfxOverlayText(HWND window, HDC dc, int) {
    Panelwnd* control = Visible(window);
    if (!control) return true;
    // An enabled control uses its own text colour; if that is -1, PanelgfxText replaces it with
    // the framework's colour 0.
    const COLORREF text = IsWindowEnabled(window) ? static_cast<COLORREF>(control->TextColor()) : Colour(kGrey);
    const DWORD style = control->Style();
    // 20 is word wrapping (16) plus vertical centring (4); 1 more centres the lines and 2 more
    // aligns them right. SS_RIGHT is tested first and so wins if both style bits are set.
    const unsigned format = (style & SS_RIGHT) ? 22 : (style & SS_CENTER) ? 21 : 20;
    PanelgfxText(window, dc, ClientOf(window), text, TRANSPARENT, static_cast<COLORREF>(control->BackColor()), format,
                 nullptr);
    return true;
}

bool PanelgfxPushButton2D(HWND window, HDC dc, int) {
    Panelwnd* control = Visible(window);
    int state = 0;
    if (!control || !NewButtonState(control, window, &state)) return true;
    const RECT client = ClientOf(window);
    ButtonFill(dc, client);
    // For example, an idle button without the focus is state 9 and gets a green outline and green
    // text on black; pushed without the focus it is state 4, filled green with black text.
    const StateLook& look = LookOf(kPush2D, state);
    Select(dc, look.pen, look.brush);
    RoundRect(dc, client.left, client.top, client.right, client.bottom, 16, 16);
    PanelgfxText(window, dc, client, Colour(look.text), TRANSPARENT, Colour(look.back), kSingleCentred, nullptr);
    return true;
}

bool PanelgfxPushButton3D(HWND window, HDC dc, int) {
    Panelwnd* control = Visible(window);
    int state = 0;
    if (!control || !NewButtonState(control, window, &state)) return true;
    const RECT c = ClientOf(window);
    ButtonFill(dc, c);
    // States 5, 6, 7 and 10, which are checked or disabled, end here with just the black fill.
    // Their state is already kept as drawn.
    if (state != 3 && state != 4 && state != 8 && state != 9) return true;
    Box(dc, c, kDarkGreen, kDarkGreen);
    Select(dc, kGreen, kBlack);
    // The green edge lies at the bottom and right while the button is pushed, and at the top and
    // left otherwise, which makes it look sunk or raised. Each Rectangle is one pixel thick,
    // because the far coordinate is left out.
    if (state == 3 || state == 4) {
        Rectangle(dc, c.left, c.bottom - 1, c.right, c.bottom);
        Rectangle(dc, c.right - 1, c.top, c.right, c.bottom);
    } else {
        Rectangle(dc, c.left, c.top, c.right, c.top + 1);
        Rectangle(dc, c.left, c.top, c.left + 1, c.bottom);
    }
    // States 3 and 8 are the two with the focus that get this far; white text marks them.
    const int text = state == 3 || state == 8 ? kWhite : kBlack;
    PanelgfxText(window, dc, c, Colour(text), TRANSPARENT, Colour(kDarkGreen), kSingleCentred, nullptr);
    return true;
}

bool PanelgfxCheckBox(HWND window, HDC dc, int) { return CheckOrRadio(window, dc, false); }
bool PanelgfxRadioButton(HWND window, HDC dc, int) { return CheckOrRadio(window, dc, true); }

bool PanelgfxPushButtonThumb(HWND window, HDC dc, int) {
    Panelwnd* control = Visible(window);
    int state = 0;
    if (!control || !NewButtonState(control, window, &state)) return true;
    const RECT c = ClientOf(window);
    ButtonFill(dc, c);
    const StateLook& look = LookOf(kThumb, state);
    Select(dc, look.pen, look.brush);
    // A corner size of 0 gives square corners, so this is a plain box.
    RoundRect(dc, c.left, c.top, c.right, c.bottom, 0, 0);
    ShowImage(window, look.image);
    return true;
}

bool PanelgfxGroupBox(HWND window, HDC dc, int) {
    int c = 0;
    Panelwnd* control = Plain(window, &c);
    if (!control) return true;
    HGDIOBJ before = control->zFont() ? SelectObject(dc, control->zFont()) : nullptr;
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // The font was selected only to measure it. PanelgfxText selects it again for the title.
    if (before) SelectObject(dc, before);
    // The frame starts half a text height down, so its top line runs through the middle of the
    // title: a height of 16 puts it at 8. The title is drawn after the frame on an opaque black
    // ground, which cuts the line behind the letters.
    const LONG half = metrics.tmHeight / 2;
    RECT frame = ClientOf(window);
    frame.top += half;
    FrameBox(dc, frame, c);
    RECT title = ClientOf(window);
    title.left += half;
    PanelgfxText(window, dc, title, Colour(c), OPAQUE, Colour(kBlack), kTopLeft, nullptr);
    return true;
}

bool PanelgfxMessageBox(HWND window, HDC dc, int) {
    Panelwnd* control = Visible(window);
    if (!control) return true;
    control->SetPaint(0);
    const RECT c = ClientOf(window);
    Fill(dc, c, kBlack);
    FrameBox(dc, c, kGreen);
    // A second frame 28 pixels high marks off the title strip; it shares the outer frame's top and
    // sides.
    FrameBox(dc, RECT{c.left, c.top, c.right, c.top + 28}, kGreen);
    return true;
}

bool PanelgfxLine(HWND window, HDC dc, int) {
    Panelwnd* control = Visible(window);
    if (!control) return true;
    const bool enabled = IsWindowEnabled(window);
    control->SetPaint(enabled ? 0 : 1);
    // Pen and brush are the same colour, so the line is simply the client area filled, as thick as
    // the window is.
    Box(dc, ClientOf(window), enabled ? kBlack : kGrey, enabled ? kBlack : kGrey);
    return true;
}

bool PanelgfxListBox(HWND window, HDC dc, int) {
    int c = 0;
    if (!Plain(window, &c)) return true;
    RECT r = ClientOf(window);
    // The frame goes one pixel outside the client area, so it does not cover the rows of the list.
    FrameBox(dc, RECT{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, c);
    return true;
}

bool PanelgfxComboBox(HWND window, HDC dc, int) {
    int c = 0;
    if (!Plain(window, &c)) return true;
    const RECT r = ClientOf(window);
    Fill(dc, r, kBlack);
    FrameBox(dc, r, c);
    PanelgfxText(window, dc, r, Colour(c), TRANSPARENT, Colour(kBlack), kSingleLeft, nullptr);
    // The drop button takes the last 16 pixels of the width. Its triangle points down and turns
    // white while the combo box itself has the focus.
    const RECT drop{r.right - 16, r.top, r.right, r.bottom};
    FrameBox(dc, drop, c);
    const int arrow = GetFocus() == window ? kWhite : c;
    Triangle(dc, POINT{drop.left + 2, drop.top + 2}, POINT{drop.right - 2, drop.top + 2},
             POINT{drop.left + (drop.right - drop.left) / 2, drop.bottom - 2}, arrow);
    return true;
}

bool PanelgfxScrollBar(HWND window, HDC dc, int) {
    int c = 0;
    Panelwnd* control = Plain(window, &c);
    if (!control) return true;
    const RECT r = ClientOf(window);
    Fill(dc, r, kBlack);
    FrameBox(dc, r, c);
    int minimum = 0, maximum = 0;
    GetScrollRange(window, SB_CTL, &minimum, &maximum);
    const int position = GetScrollPos(window, SB_CTL);
    if (control->Type() == UI_TYPE_SCROLLBAR) {
        const int a = GetSystemMetrics(SM_CXHSCROLL), thumb = GetSystemMetrics(SM_CXHTHUMB);
        const RECT left{r.left, r.top, r.left + a, r.bottom}, right{r.right - a, r.top, r.right, r.bottom};
        const LONG middle = r.top + (r.bottom - r.top) / 2;
        FrameBox(dc, left, c);
        FrameBox(dc, right, c);
        Triangle(dc, POINT{left.right - 2, left.top + 2}, POINT{left.right - 2, left.bottom - 2},
                 POINT{left.left + 2, middle}, c);
        Triangle(dc, POINT{right.left + 2, right.top + 2}, POINT{right.left + 2, right.bottom - 2},
                 POINT{right.right - 2, middle}, c);
        // The track is the width between the two arrow boxes, and the offset is where the thumb's
        // centre lies on it. With a width of 200, arrows and thumb of 16 and position 50 of 0 to
        // 100, the track is 169, the offset 84 and x is 16 + 84 - 8 = 92.
        const int offset = UIScrollThumbOffset(position, minimum, maximum, r.right - r.left - 2 * a + 1);
        const int x = a + offset - thumb / 2;
        Fill(dc, RECT{x, r.top, x + thumb, r.bottom}, c);
    } else {
        // The vertical bar is laid out like the horizontal one, with the arrow boxes at the top
        // and bottom.
        const int b = GetSystemMetrics(SM_CXVSCROLL);
        const RECT up{r.left, r.top, r.right, r.top + b}, down{r.left, r.bottom - b, r.right, r.bottom};
        const LONG middle = r.left + (r.right - r.left) / 2;
        FrameBox(dc, up, c);
        FrameBox(dc, down, c);
        Triangle(dc, POINT{up.left + 2, up.bottom - 2}, POINT{up.right - 2, up.bottom - 2}, POINT{middle, up.top + 2}, c);
        Triangle(dc, POINT{down.left + 2, down.top + 2}, POINT{down.right - 2, down.top + 2},
                 POINT{middle, down.bottom - 2}, c);
        const int offset =
            UIScrollThumbOffset(position, minimum, maximum, r.bottom - r.top - 2 * GetSystemMetrics(SM_CXHSCROLL) + 1);
        const int y = b + offset - GetSystemMetrics(SM_CYVTHUMB) / 2;
        Fill(dc, RECT{r.left, y, r.right, y + GetSystemMetrics(SM_CYVSCROLL)}, c);
    }
    return true;
}

bool PanelgfxTrackBar(HWND window, HDC dc, int) {
    int c = 0;
    Panelwnd* control = Plain(window, &c);
    if (!control) return true;
    const RECT r = ClientOf(window);
    Fill(dc, r, kBlack);
    RECT channel{}, thumb{};
    // The trackbar reports its own channel and thumb rectangles; the painter only colours them, so
    // they stay where the control reacts to the mouse.
    SendMessageA(window, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    Fill(dc, channel, c);
    SendMessageA(window, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const auto minimum = static_cast<int>(SendMessageA(window, TBM_GETRANGEMIN, 0, 0));
    const auto maximum = static_cast<int>(SendMessageA(window, TBM_GETRANGEMAX, 0, 0));
    const int brush = GetFocus() == window ? kWhite : c;
    const RECT& t = thumb;
    const bool horizontal = control->Type() == UI_TYPE_TRACKBAR;
    POINT five[5];
    // The thumb is a box with a point 8 pixels long, aimed down on a horizontal bar and to the
    // right on a vertical one.
    if (horizontal) {
        const POINT shape[] = {{t.left, t.top}, {t.right, t.top}, {t.right, t.bottom - 8},
                               {t.left + (t.right - t.left) / 2, t.bottom}, {t.left, t.bottom - 8}};
        std::memcpy(five, shape, sizeof five);
    } else {
        const POINT shape[] = {{t.left, t.top}, {t.right - 8, t.top}, {t.right, t.top + (t.bottom - t.top) / 2},
                               {t.right - 8, t.bottom}, {t.left, t.bottom}};
        std::memcpy(five, shape, sizeof five);
    }
    PanelgfxPolygon(dc, BrushOf(brush), five, 5);
    // The two ends are labelled with fixed words: left and right along the bottom when horizontal,
    // bottom and top at the right when vertical.
    PanelgfxText(window, dc, r, Colour(c), OPAQUE, Colour(kBlack), horizontal ? kBottomLeft : kBottomRight, "Off");
    PanelgfxText(window, dc, r, Colour(c), OPAQUE, Colour(kBlack), horizontal ? kBottomRight : kTopRight, "Max");
    // Tick indices leave out the first tick, so the middle one has an index one lower than its
    // place. For a range of 0 to 10 with a tick at each step, (10 - 0 - 1) / 2 is 4, the tick at
    // 5.
    const auto tick =
        static_cast<int>(SendMessageA(window, TBM_GETTICPOS, static_cast<WPARAM>((maximum - minimum - 1) / 2), 0));
    const LONG half = (t.right - t.left) / 2;
    PanelgfxText(window, dc, RECT{r.left + tick - half, r.top, r.right + tick + 4, r.bottom}, Colour(c), OPAQUE,
                 Colour(kBlack), kBottomLeft, "|");
    return true;
}

bool PanelgfxUpDown(HWND window, HDC dc, int) {
    int c = 0;
    if (!Plain(window, &c)) return true;
    RECT r = ClientOf(window);
    Fill(dc, r, kBlack);
    // Moved after the fill, so a black gap of two pixels stays at the left of both arrow boxes.
    r.left += 2;
    // A client rectangle starts at 0, so half the height is also the y coordinate where the upper
    // box ends and the lower one begins.
    const LONG half = (r.bottom - r.top) / 2;
    const LONG middle = r.left + (r.right - r.left) / 2;
    const RECT upper{r.left, r.top, r.right, half}, lower{r.left, half, r.right, r.bottom};
    FrameBox(dc, upper, c);
    FrameBox(dc, lower, c);
    Triangle(dc, POINT{r.left + 2, half - 2}, POINT{r.right - 2, half - 2}, POINT{middle, r.top + 2}, c);
    Triangle(dc, POINT{r.left + 2, half + 2}, POINT{r.right - 2, half + 2}, POINT{middle, r.bottom - 2}, c);
    return true;
}

}  // extern "C"
