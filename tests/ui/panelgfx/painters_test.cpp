// The control painters on the front end's screen, headless: paint states,
// what a state draws and what an unchanged one does not, and kept frames of
// a sample screen of every kind of painted control.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "outside/graphics/buffer.h"
#include "outside/graphics/headless.h"
#include "outside/graphics/writers.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/inputscript.h"
#include "platform/user.h"
#include "tests/support/testsupport.h"
#include "tests/ui/panelgfx/fixture.h"
#include "tools/uiart/uiartwriter.h"
#include "ui/panelgfx/painters.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/dialog.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace {

// Drives real controls through the painters and checks the screen pixels, paint states and image
// ids that result. PaintersTest opens a host window with buffers and a palette, Make hangs
// controls on it, and Paint or Repaint runs them; the checks then read the primary buffer or
// compare a saved frame with a golden file. Open has to come before Make, and Close runs from
// TearDown. Bitmap requests go to DrawArt, which records their ids in this list, so a test clears
// it just before the paint it examines.
std::vector<int> g_images;

// The program's bitmap call over the data set's own images.
bool DrawArt(DrawBitmapByIDRecord r) {
    // The id is recorded before the draw, so it is listed whether or not the image can be drawn.
    g_images.push_back(r.what);
    // Built on the first call and kept for the rest of the run, so later requests only search it.
    static const std::vector<uiart::Image> images = uiart::Images(nullptr);
    const RECT& d = r.destination;
    return uiart::DrawImage(images, r.what, r.target, d.left, d.top, d.right, d.bottom);
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // These controls ask their parent for colours: wParam carries the DC and lParam the control's
    // window. The answer is taken as the background brush.
    if (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX)
        return reinterpret_cast<LRESULT>(UIColorText(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), 1));
    return DefWindowProcA(window, message, wParam, lParam);
}

// Starts from a zeroed record, so any field not set here stays zero or null. Both colours start as
// -1; a test that wants its own sets it on the returned record before Make copies it.
_UI_CONTROL Record(int type, int appearance, const char* className, DWORD style, int x, int y, int cx, int cy, int id) {
    _UI_CONTROL r{};
    r.check = kUIControlCheck;
    r.type = type;
    r.appearance = appearance;
    r.className = className;
    r.style = WS_CHILD | style;
    r.x = x, r.y = y, r.cx = cx, r.cy = cy;
    r.id = id;
    r.textColor = r.backColor = -1;
    return r;
}

// Holds one open screen at a time: Open sets the host window and palette, Make adds controls, and
// Close takes both down again. A test that needs only arithmetic or fonts can leave Open out.
class PaintersTest : public FrontEndTest {
protected:
    PaintersTest() : FrontEndTest(true) {}
    void SetUp() override {
        FrontEndTest::SetUp();
        // The base SetUp has already saved the original calls, so this replacement has to come
        // after it; the base TearDown undoes it.
        G_fpMiscellaneous.DrawBitmapByID = DrawArt;
        g_images.clear();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = HostProc;
        windowClass.lpszClassName = "PaintersTestHost";
        RegisterClassA(&windowClass);
    }
    void TearDown() override {
        // The host window must be gone before its class can be unregistered, and the library must
        // still be running while the controls are destroyed.
        Close();
        UnregisterClassA("PaintersTestHost", nullptr);
        FrontEndTest::TearDown();
    }

    // The order matters: the window comes first because the master, the resources and the graphics
    // are all given its handle, and the palette is set last, on graphics that have started.
    void Open(int width, int height) {
        host_ = CreateWindowExA(0, "PaintersTestHost", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                                nullptr, nullptr);
        UIMaster::Instance()->SethWnd(host_);
        UIResources::Instance()->Load(host_, nullptr);
        ASSERT_TRUE(UIGraphicsInit(host_, width, height, 8, true, false));
        // The screen gets the same palette that Index() searches, so a pixel can be compared with
        // a colour's index exactly.
        const std::vector<uint8_t> colours = WritePaletteData(uiart::Palette());
        palette_ = Palette::FromBinary(colours.data(), Palette::kMaxEntries, kFormatRGB, colours.size());
        UIGraphicsSetPalette(palette_);
    }
    void Close() {
        // The loop relies on a destroyed and deleted control leaving the master's list, so that
        // Window() gives the next one and finally null.
        while (Panelwnd* control = UIMaster::Instance()->Window()) {
            control->DestroyPanelwnd();
            delete control;
        }
        last_ = nullptr;
        // Null when Open never ran, and then there is nothing more to release.
        if (host_) {
            UIGraphicsTerm(host_);
            // Freed through the fixture's own pointer, so the palette is released even after a
            // test has set the screen's palette to null.
            UIGraphicsFreePalette(palette_);
            UIResources::Instance()->Free();
            DestroyWindow(host_);
        }
        host_ = nullptr;
        palette_ = nullptr;
    }

    // Makes, sizes and shows a control as the services library does.
    Panelwnd* Make(const _UI_CONTROL& record, const char* text = nullptr) {
        // The control receives a pointer to this copy. It lives on the heap, so a growing vector
        // does not move it, and the caller's record may be a temporary.
        records_.push_back(std::make_unique<_UI_CONTROL>(record));
        auto* control = new Panelwnd(records_.back().get());
        // Links the controls both ways in the order they were made; the first one has no neighbour
        // yet.
        if (last_ && last_ != control) {
            last_->SetNext(control);
            control->SetPrev(last_);
        }
        last_ = control;
        control->SethWndParent(host_);
        // The window has to exist before it can be sized, given its text or shown. The control's
        // type picks the window procedure.
        control->CreatePanelwnd(UIControlProcedure(control->Type()));
        control->SizePanelwnd();
        if (text) SetWindowTextA(control->hWnd(), text);
        control->ShowPanelwnd(SW_SHOW);
        return control;
    }

    void Paint(Panelwnd* control) { control->PaintPanelwnd(); }
    // A repaint that keeps the stored paint state.
    void Repaint(Panelwnd* control) {
        // FALSE leaves the background unerased, and UpdateWindow sends the paint message at once,
        // so the result can be checked as soon as this returns.
        InvalidateRect(control->hWnd(), nullptr, FALSE);
        UpdateWindow(control->hWnd());
    }

    Buffer* Screen() { return UIBufferSlot(kUISlotPrimary); }
    uint8_t* Pixels() { return static_cast<uint8_t*>(Screen()->GetMemoryPtr(false, false)); }
    // One byte holds one pixel's palette index. Rows lie Pitch() bytes apart, which need not equal
    // the screen's width.
    int At(int x, int y) { return Pixels()[y * Screen()->Pitch() + x]; }
    // Gives the closest palette entry, so tests can name colours and need not know index numbers.
    int Index(uint8_t r, uint8_t g, uint8_t b) { return uiart::Nearest(uiart::Palette(), r, g, b); }
    // Pixels of the index inside the rectangle.
    int Count(RECT r, int index) {
        int n = 0;
        // Right and bottom are exclusive, so a fully covered rectangle counts exactly width times
        // height.
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) n += At(x, y) == index;
        return n;
    }
    // Takes the place and size the control really has, which may differ from its record once
    // SizePanelwnd has run.
    RECT Area(Panelwnd* c) {
        return RECT{c->ActualX(), c->ActualY(), c->ActualX() + c->ActualCX(), c->ActualY() + c->ActualCY()};
    }

    // The type-4 box over a screen button, kept as it waits (Escape answers).
    void YesNoBox(int width, int height, const char* golden);

    // Saves the screen into the temporary folder and compares it byte for byte with the kept frame
    // of the same name.
    void ExpectKeptFrame(const std::string& name) {
        const std::string made = dir_.file(name);
        UIGraphicsSaveToFile(made.c_str());
        const std::string path = vextest::SourceDir() + "/tests/ui/golden/" + name;
        const std::string bytes = vextest::ReadFile(made);
        // Stops here when nothing was saved, so that an empty file can never replace a kept frame
        // below.
        ASSERT_FALSE(bytes.empty());
        // With VEX_UPDATE_GOLDEN starting with 1 the kept frame is overwritten first, so the
        // comparison then passes by itself; the new picture has to be looked at by eye.
        if (const char* update = std::getenv("VEX_UPDATE_GOLDEN"); update && *update == '1')
            vextest::WriteFile(path, bytes);
        // Compared inside EXPECT_TRUE so that a failure prints the path and not two whole binary
        // files.
        EXPECT_TRUE(vextest::ReadFile(path) == bytes) << "differs from " << path;
    }

    HWND host_ = nullptr;
    Palette* palette_ = nullptr;
    Panelwnd* last_ = nullptr;
    // Has to outlive the controls that point into it. Close runs in TearDown, before the members
    // are destroyed, so the order holds.
    std::vector<std::unique_ptr<_UI_CONTROL>> records_;
};

TEST_F(PaintersTest, TheBoxOfACheckBoxScalesWithTheScreen) {
    // The box takes 30 pixels of a width of 800. At 1024 that is 1024 * 30 / 800 = 38.4, given as
    // 38, and at 640 it is exactly 24.
    EXPECT_EQ(UICheckBoxWidth(800), 30);
    EXPECT_EQ(UICheckBoxWidth(1024), 38);
    EXPECT_EQ(UICheckBoxWidth(640), 24);
}

TEST_F(PaintersTest, AnEmptyScrollRangePutsTheThumbAtTheStart) {
    // The arguments are position, minimum, maximum and travel. Position 5 of 0 to 10 over 101
    // pixels is 50.5, given as 50. With minimum and maximum both 3 the range has no length to
    // divide by, so the offset is 0.
    EXPECT_EQ(UIScrollThumbOffset(3, 3, 3, 101), 0);
    EXPECT_EQ(UIScrollThumbOffset(5, 0, 10, 101), 50);
    EXPECT_EQ(UIScrollThumbOffset(10, 0, 10, 101), 101);
    Open(1024, 768);
    Panelwnd* bar = Make(Record(UI_TYPE_SCROLLBAR, 0, "SCROLLBAR", SBS_HORZ, 100, 100, 300, 16, 3001));
    SetScrollRange(bar->hWnd(), SB_CTL, 3, 3, FALSE);
    Paint(bar);
    // The thumb's 16 pixels are centred on the end of the left arrow box.
    const int green = Index(0, 255, 0);
    // The arrow box ends at x = 116, so the thumb covers 108 to 123: 110 lies on it and 128 is
    // past it, on the black track. A y of 108 is the middle of the bar.
    EXPECT_EQ(At(100 + 16 - 8 + 2, 108), green);
    EXPECT_EQ(At(100 + 16 + 8 + 4, 108), Index(0, 0, 0));
}

TEST_F(PaintersTest, ButtonStatesGiveTheirImages) {
    Open(1024, 768);
    Panelwnd* check = Make(Record(UI_TYPE_BUTTON, UI_APPEARANCE_CHECKBOX, "BUTTON", BS_AUTOCHECKBOX, 100, 100, 200, 38, 2001), "Check");
    Panelwnd* radio = Make(Record(UI_TYPE_BUTTON, UI_APPEARANCE_RADIOBUTTON, "BUTTON", BS_AUTORADIOBUTTON, 100, 200, 200, 38, 2002), "Radio");
    SendMessageA(check->hWnd(), BM_SETCHECK, BST_CHECKED, 0);
    EnableWindow(check->hWnd(), FALSE);
    EnableWindow(radio->hWnd(), FALSE);
    // Showing and changing the buttons may already have asked for images; only the two paints
    // below should count.
    g_images.clear();
    Paint(check);
    Paint(radio);
    // The check box is checked and disabled, the radio button only disabled. Each state asks for a
    // single image, and the ids arrive in the order of painting.
    EXPECT_EQ(check->Paint(), 7);
    EXPECT_EQ(radio->Paint(), 10);
    EXPECT_EQ(g_images, (std::vector<int>{10223, 10541}));
}

TEST_F(PaintersTest, AnUnchangedButtonIsNotDrawnAgain) {
    Open(1024, 768);
    Panelwnd* button = Make(Record(UI_TYPE_BUTTON, UI_APPEARANCE_PUSHBUTTON, "BUTTON", BS_PUSHBUTTON, 300, 300, 200, 40, 2003), "Fly");
    Paint(button);
    EXPECT_EQ(button->Paint(), 9);
    const RECT area = Area(button);
    const int green = Index(0, 255, 0);
    const int drawn = Count(area, green);
    EXPECT_GT(drawn, 0);
    // Wipes the screen without telling the button, so any green found after the repaint would have
    // to be newly drawn.
    Screen()->Clear(0);
    Repaint(button);
    EXPECT_EQ(Count(area, green), 0);
    // Overwrites the stored state, so the next repaint no longer matches it and draws the whole
    // button. The same number of green pixels shows that nothing is left out.
    button->SetPaint(kUIPaintAll);
    Repaint(button);
    EXPECT_EQ(Count(area, green), drawn);
}

TEST_F(PaintersTest, ADisabledRaisedButtonIsOnlyItsBlackFill) {
    Open(1024, 768);
    _UI_CONTROL record = Record(UI_TYPE_BUTTON, UI_APPEARANCE_PUSHBUTTON, "BUTTON", BS_PUSHBUTTON, 300, 300, 200, 40, 2004);
    // Picks the painter by name, and has to be set before Make, which copies the record.
    record.panelgfxFunctionName = "PanelgfxPushButton3D";
    Panelwnd* button = Make(record, "Raised");
    // On a white ground every black pixel has to come from the painter; on a black one the count
    // would match even if nothing were drawn.
    Screen()->Clear(static_cast<uint32_t>(Index(255, 255, 255)));
    EnableWindow(button->hWnd(), FALSE);
    Paint(button);
    const RECT area = Area(button);
    EXPECT_EQ(Count(area, Index(0, 0, 0)), (area.right - area.left) * (area.bottom - area.top));
}

TEST_F(PaintersTest, TextIsTheGivenOneOrTheWindowsOwn) {
    Open(1024, 768);
    Panelwnd* label = Make(Record(UI_TYPE_OVERLAYTEXT, 0, "STATIC", 0, 10, 10, 200, 30, 2005));
    HDC dc = GetDC(label->hWnd());
    RECT r{0, 0, 200, 30};
    // With null the painter turns to the window's own text, which is empty because Make was given
    // none, so it reports false and draws nothing.
    EXPECT_FALSE(PanelgfxText(label->hWnd(), dc, r, static_cast<COLORREF>(-1), TRANSPARENT, static_cast<COLORREF>(-1), 36, nullptr));
    EXPECT_EQ(Count(Area(label), Index(0, 255, 0)), 0);
    EXPECT_TRUE(PanelgfxText(label->hWnd(), dc, r, static_cast<COLORREF>(-1), TRANSPARENT, static_cast<COLORREF>(-1), 36, "Given"));
    EXPECT_GT(Count(Area(label), Index(0, 255, 0)), 0);
    ReleaseDC(label->hWnd(), dc);
}

TEST_F(PaintersTest, OverlayTextCentredAndRightIsRightAligned) {
    Open(1024, 768);
    Panelwnd* label = Make(Record(UI_TYPE_OVERLAYTEXT, 0, "STATIC", SS_CENTER | SS_RIGHT, 100, 100, 400, 30, 2006), "Right");
    Paint(label);
    const int green = Index(0, 255, 0);
    // The label runs from x = 100 to 500. A centred word would lie around 300, so no green left of
    // 400 and some beyond it can only mean right alignment.
    EXPECT_EQ(Count(RECT{100, 100, 400, 130}, green), 0);
    EXPECT_GT(Count(RECT{400, 100, 500, 130}, green), 0);
}

TEST_F(PaintersTest, AnImageRequestDrawsUnderTheControlAndShowsIt) {
    Open(1024, 768);
    Panelwnd* picture = Make(Record(UI_TYPE_BITMAP, 0, "STATIC", 0, 200, 100, 64, 32, 2007));
    // With UM_IMAGE_RESOURCE the last argument is an image id; without it, as further down, it is
    // a file name.
    EXPECT_EQ(SendMessageA(picture->hWnd(), UM_SETIMAGE, UM_IMAGE_RESOURCE | UM_IMAGE_FLAG, 10215), TRUE);
    EXPECT_EQ(At(210, 110), 5);  // the picture's paper, on the screen at once
    EXPECT_EQ(SendMessageA(picture->hWnd(), UM_SETIMAGE, UM_IMAGE_RESOURCE | UM_IMAGE_FLAG, 10001), FALSE);
    // A file name gets ".TGA" when it lacks it; a file that is not there is
    // refused.
    TgaPicture tga;
    // Every pixel is index 11, which differs from the 5 read above, so finding 11 shows that the
    // file's picture has replaced the first one.
    tga.width = 8, tga.height = 8, tga.type = 1;
    tga.map = uiart::Palette();
    tga.indices.assign(64, 11);
    const std::vector<uint8_t> bytes = WriteTGA(tga);
    vextest::WriteFile(dir_.file("MARK.TGA"), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(SendMessageA(picture->hWnd(), UM_SETIMAGE, UM_IMAGE_FLAG, reinterpret_cast<LPARAM>("MARK")), TRUE);
    EXPECT_EQ(At(203, 103), 11);
    EXPECT_EQ(SendMessageA(picture->hWnd(), UM_SETIMAGE, UM_IMAGE_FLAG, reinterpret_cast<LPARAM>("NONE")), FALSE);
}

TEST_F(PaintersTest, F10SavesTheScreenAsTheFirstFreeSnapshot) {
    Open(640, 480);
    Panelwnd* button = Make(Record(UI_TYPE_BUTTON, UI_APPEARANCE_PUSHBUTTON, "BUTTON", BS_PUSHBUTTON, 300, 300, 200, 40, 2008), "Snap");
    char before[4096] = {};
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    // The snapshot is written to the current directory, so the test moves into its own folder and
    // keeps the old path to return to.
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    // Numbers 0 and 1 are taken, so the first free name is SNAP0002.BMP.
    vextest::WriteFile(dir_.file("SNAP0000.BMP"), "taken");
    vextest::WriteFile(dir_.file("SNAP0001.BMP"), "taken");
    vextest::LogCapture log;
    // Windows treats F10 as a system key, so its release arrives as WM_SYSKEYUP and not as
    // WM_KEYUP.
    SendMessageA(button->hWnd(), WM_SYSKEYUP, VK_F10, 0);
    EXPECT_EQ(chdir(before), 0);
    EXPECT_TRUE(log.Has("STATUS: Screenshot: SNAP0002.BMP")) << log.All();
    const std::string shot = vextest::ReadFile(dir_.file("SNAP0002.BMP"));
    EXPECT_EQ(shot.substr(0, 2), "BM");
    // A taken name must keep its content: the search skips existing files and does not overwrite
    // them.
    EXPECT_EQ(vextest::ReadFile(dir_.file("SNAP0001.BMP")), "taken");
}

// The font table's faces draw in the data set's own glyphs, at their own
// heights and widths: proportional but for the fixed pitches.
TEST_F(PaintersTest, TheFontTablesFacesDrawInTheirOwnGlyphs) {
    // No screen is opened here; the fonts are measured on the display's DC alone.
    UIResources* resources = UIResources::Instance();
    ASSERT_TRUE(resources->LoadFont());
    HDC dc = GetDC(nullptr);
    // One expected height for each index of the font table, so a new font needs an entry here as
    // well.
    const int heights[kUIFonts] = {16, 8, 11, 15, 14, 12, 16, 20};
    auto extent = [&](const char* text) {
        SIZE size{};
        GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
        return size;
    };
    for (int i = 0; i < kUIFonts; ++i) {
        SCOPED_TRACE(i);
        SelectObject(dc, resources->FontByIndex(i));
        TEXTMETRICA metrics{};
        ASSERT_TRUE(GetTextMetricsA(dc, &metrics));
        EXPECT_EQ(metrics.tmHeight, heights[i]);
        EXPECT_EQ(extent("W").cy, heights[i]);
        const bool fixedPitch = i == 2 || i == 3 || i == 5;  // Courier New, QXType
        // In a fixed pitch every glyph is as wide as any other, so the narrow i equals the wide W;
        // in the other faces it has to be narrower.
        if (fixedPitch) EXPECT_EQ(extent("i").cx, extent("W").cx);
        else EXPECT_LT(extent("i").cx, extent("W").cx);
    }
    LOGFONTA title{};
    title.lfHeight = -16;
    title.lfWeight = FW_NORMAL;
    std::strcpy(title.lfFaceName, "Arial Black");
    HFONT black = CreateFontIndirectA(&title);
    SelectObject(dc, black);
    // Measured while Arial Black is still selected. The next line selects the common font, which
    // also frees this one to be deleted at the end.
    const LONG heavy = extent("Framework").cx;
    SelectObject(dc, resources->Font());
    EXPECT_GT(heavy, extent("Framework").cx);  // wider than Arial
    ReleaseDC(nullptr, dc);
    DeleteObject(black);
}

// A face's file that is not a font is said once and its text falls back to
// the common glyphs; a missing one is a warning.
TEST_F(PaintersTest, ABadFaceFileFallsBackToTheCommonFont) {
    // SetUp has already loaded good fonts, so the library is stopped, the files are spoiled and it
    // is started again. TearDown then ends this second start.
    PanelgfxTerm();
    // Both Arial heights: one good one would stand in for the other.
    vextest::WriteFile(dir_.file("ARIAL16.FNT"), "VXFN not a font");
    vextest::WriteFile(dir_.file("ARIAL11.FNT"), "VXFN not a font");
    std::remove(dir_.file("COUR11.FNT").c_str());
    vextest::LogCapture log;
    PanelgfxInit();
    EXPECT_TRUE(log.Has("ERROR: LoadFont:")) << log.All();
    EXPECT_TRUE(log.Has("WARNING: the font COUR11.FNT is missing")) << log.All();
    UIResources* resources = UIResources::Instance();
    ASSERT_TRUE(resources->LoadFont());
    HDC dc = GetDC(nullptr);
    SelectObject(dc, resources->Font());
    SIZE i{}, w{};
    GetTextExtentPoint32A(dc, "i", 1, &i);
    GetTextExtentPoint32A(dc, "W", 1, &w);
    EXPECT_EQ(i.cy, 16);  // the 8 x 8 glyphs at twice their size
    SelectObject(dc, resources->FontBookLabel());
    GetTextExtentPoint32A(dc, "W", 1, &w);
    EXPECT_EQ(w.cy, 15);  // the other faces keep theirs
    ReleaseDC(nullptr, dc);
}

// Immediate-mode shapes land in the overlays buffer in the palette's index
// nearest their colour, inside their clips; without a palette, nothing.
TEST_F(PaintersTest, ImmediateShapesDrawIntoTheOverlaysInTheNearestIndex) {
    Open(1024, 768);
    Buffer* overlays = UIBufferSlot(kUISlotOverlays);
    ASSERT_NE(overlays, nullptr);
    // Fetches the memory anew for each read and ends the access with Finish, so no pointer is held
    // while the next shape is drawn.
    auto at = [&](int x, int y) {
        const auto* p = static_cast<const uint8_t*>(overlays->GetMemoryPtr(false, false));
        const int v = p[y * overlays->Pitch() + x];
        overlays->Finish();
        return v;
    };
    // One untouched pixel stands for the whole empty buffer, so the checks against it need the
    // overlays to start out uniform.
    const int red = Index(255, 0, 0), white = Index(255, 255, 255), before = at(10, 10);
    // The colour is 250 and not 255 on purpose: it has to land in the same index as pure red.
    PanelgfxRectangleQX(RECT{10, 10, 50, 30}, RGB(250, 0, 0));
    EXPECT_EQ(at(10, 10), red);
    EXPECT_EQ(at(49, 29), red);
    EXPECT_EQ(at(30, 20), before);  // an outline only
    EXPECT_EQ(at(50, 30), before);  // right and bottom exclusive
    // The clip ends at x = 150, exclusive, so 149 is the last pixel drawn, although the line runs
    // on to 200. A width of 0 still gives a visible line.
    PanelgfxLineQX(POINT{100, 100}, POINT{200, 100}, 0, RECT{0, 0, 150, 768}, RGB(255, 255, 255));
    EXPECT_EQ(at(149, 100), white);
    EXPECT_EQ(at(150, 100), before);  // clipped
    // A width of 5 is centred on y = 200 and covers 198 to 202, which leaves 203 untouched.
    PanelgfxLineQX(POINT{100, 200}, POINT{200, 200}, 5, RECT{0, 0, 1024, 768}, RGB(255, 255, 255));
    EXPECT_EQ(at(150, 198), white);
    EXPECT_EQ(at(150, 202), white);
    EXPECT_EQ(at(150, 203), before);
    // With its centre at 300 and a radius of 20 the rightmost point is x = 320. The middle stays
    // empty, as only the outline is drawn.
    PanelgfxCircleQX(POINT{300, 300}, 20, POINT{0, 0}, POINT{1024, 768}, RGB(255, 0, 0));
    EXPECT_EQ(at(320, 300), red);
    EXPECT_EQ(at(300, 300), before);
    // The sides are 41 pixels, an odd number, so there is one exact middle pixel at 400 + 20 =
    // 420.
    PanelgfxXRectangleQX(RECT{400, 400, 441, 441}, RGB(255, 0, 0), 1.0f);
    EXPECT_EQ(at(420, 420), red);  // the diagonals meet in the middle
    // At 0.5 the diagonals start from the corners but stop short of the middle: (505, 405) is
    // inked and (520, 420) is not.
    PanelgfxXRectangleQX(RECT{500, 400, 541, 441}, RGB(255, 0, 0), 0.5f);
    EXPECT_EQ(at(520, 420), before);
    EXPECT_EQ(at(505, 405), red);
    PanelgfxTextQX("A", 600, 400, RECT{0, 0, 1024, 768}, RGB(255, 255, 255));
    int inked = 0;
    // Looks through one 8 x 8 glyph cell for any ink at all, so the test does not depend on the
    // letter's shape.
    for (int y = 400; y < 408; ++y)
        for (int x = 600; x < 608; ++x) inked += at(x, y) == white;
    EXPECT_GT(inked, 0);
    // Without a palette nothing is drawn.
    UIGraphicsSetPalette(nullptr);
    PanelgfxRectangleQX(RECT{700, 10, 750, 30}, RGB(250, 0, 0));
    EXPECT_EQ(at(700, 10), before);
}

// The Yes/No box (type 4) over the menu, as it shows while it waits: its
// background and button images, the title and the message in Arial Black.
TEST_F(PaintersTest, TheYesNoBoxShowsOverTheScreen) { YesNoBox(1024, 768, "box4.bmp"); }
TEST_F(PaintersTest, TheYesNoBoxShowsWholeAtTheSmallestSize) { YesNoBox(640, 480, "box4_640.bmp"); }

// UIDialog returns only once the box is answered, so all that must happen meanwhile is arranged
// beforehand: a timer that saves the frame and a script that presses Escape after a wait.
void PaintersTest::YesNoBox(int width, int height, const char* golden) {
    Open(width, height);
    Make(Record(UI_TYPE_BUTTON, UI_APPEARANCE_PUSHBUTTON, "BUTTON", BS_PUSHBUTTON, 412, 300, 200, 44, 4001), "Exit");
    // Paints the button first, so the kept frame shows the box over a finished screen.
    UIPaintControls(host_, nullptr);
    platform::input::Reset();
    ASSERT_TRUE(platform::input::ParseScript("ui wait 100\nui key 0x1B\n"));
    // A timer callback cannot carry captures, so the test, the count and the file name reach it
    // through statics. They are assigned anew on each call, since two tests share this function.
    static PaintersTest* self;
    static int kept;
    static const char* name;
    self = this;
    kept = 0;
    name = golden;
    SetTimer(host_, 77, 10, [](HWND, UINT, UINT_PTR, DWORD) {
        // Only the first tick compares the frame; later ones just raise the count.
        if (kept++ == 0) self->ExpectKeptFrame(name);
    });
    _UI_DIALOGDATA r{};
    std::strcpy(r.title, "vexsim");
    std::strcpy(r.text, "Leave vexsim?");
    std::strcpy(r.label1, "Yes");
    std::strcpy(r.label2, "No");
    r.kind = UI_DIALOG_MESSAGE;
    r.buttons = 2;
    r.result1 = IDYES;
    r.result2 = IDNO;
    // Escape gives the second button's result, IDNO, and not the first's.
    EXPECT_EQ(UIDialog(host_, &r), IDNO);  // Escape
    // The timer has to stop before this test object goes, because the callback still points to it.
    KillTimer(host_, 77);
    platform::input::Reset();
    // Zero would mean that the timer never ran while the box waited and no frame was compared at
    // all.
    EXPECT_GT(kept, 0);
}

// Every painted kind of control, the buttons in each of their states.
class SampleScreenTest : public PaintersTest {
public:
    // Needs an open screen. The golden frames depend on every position, text and state set here,
    // so any change to them calls for new kept frames.
    void Build() {
        int id = 4000;
        // One column of buttons for each row of this table. Columns 0 and 1 hold the same flags,
        // and so do 5 and 6; only column 0 is ever given the focus.
        const int states[][3] = {
            // enabled, checked, pushed; focus comes from the focus window
            {1, 0, 1}, {1, 0, 1}, {1, 1, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}};
        const int appearances[] = {UI_APPEARANCE_PUSHBUTTON, UI_APPEARANCE_CHECKBOX, UI_APPEARANCE_RADIOBUTTON,
                                   UI_APPEARANCE_THUMBNAIL};
        HWND focus[4] = {};
        for (int a = 0; a < 4; ++a)
            for (int s = 0; s < 8; ++s) {
                const DWORD style = a == 1 ? BS_AUTOCHECKBOX : a == 2 ? BS_AUTORADIOBUTTON : BS_PUSHBUTTON;
                // The last button starts at 16 + 124 * 7 = 884 and 16 + 56 * 3 = 184 and ends at
                // 1000 and 228, clear of the next block at 248.
                Panelwnd* b = Make(Record(UI_TYPE_BUTTON, appearances[a], "BUTTON", style, 16 + 124 * s, 16 + 56 * a,
                                          116, 44, ++id),
                                   "State");
                if (states[s][1]) SendMessageA(b->hWnd(), BM_SETCHECK, BST_CHECKED, 0);
                // BM_SETSTATE shows the button as pushed without a click, so no command is sent.
                if (states[s][2]) SendMessageA(b->hWnd(), BM_SETSTATE, TRUE, 0);
                if (!states[s][0]) EnableWindow(b->hWnd(), FALSE);
                if (s == 0) focus[a] = b->hWnd();
            }
        _UI_CONTROL raised = Record(UI_TYPE_BUTTON, UI_APPEARANCE_PUSHBUTTON, "BUTTON", BS_PUSHBUTTON, 16, 248, 160, 44, ++id);
        raised.panelgfxFunctionName = "PanelgfxPushButton3D";
        Make(raised, "Raised");
        Make(Record(UI_TYPE_OVERLAYTEXT, 0, "STATIC", SS_CENTER, 200, 248, 300, 44, ++id), "Overlay text, centred");
        Make(Record(UI_TYPE_TEXTSTATIC, 0, "STATIC", 0, 520, 248, 300, 44, ++id), "A static text");
        Make(Record(UI_TYPE_GROUPBOX, 0, "BUTTON", BS_GROUPBOX, 16, 310, 300, 120, ++id), "Group");
        Make(Record(UI_TYPE_LINE, 0, "BUTTON", 0, 340, 310, 300, 4, ++id));
        Make(Record(UI_TYPE_MESSAGEBOX, 0, "STATIC", 0, 340, 330, 300, 100, ++id));
        Panelwnd* combo = Make(Record(UI_TYPE_COMBOBOX, 0, "COMBOBOX", CBS_DROPDOWNLIST, 660, 310, 200, 24, ++id), "Choice");
        (void)combo;
        Panelwnd* h = Make(Record(UI_TYPE_SCROLLBAR, 0, "SCROLLBAR", SBS_HORZ, 16, 450, 400, 16, ++id));
        SetScrollRange(h->hWnd(), SB_CTL, 0, 10, FALSE);
        // The thumb stands at 7 of 10 here and at 3 of 10 on the vertical bar, so neither rests at
        // an end or in the middle.
        SetScrollPos(h->hWnd(), SB_CTL, 7, FALSE);
        Panelwnd* v = Make(Record(UI_TYPE_SCROLLBAR2, 0, "SCROLLBAR", SBS_VERT, 440, 450, 16, 200, ++id));
        SetScrollRange(v->hWnd(), SB_CTL, 0, 10, FALSE);
        SetScrollPos(v->hWnd(), SB_CTL, 3, FALSE);
        Panelwnd* track = Make(Record(UI_TYPE_TRACKBAR, 0, "msctls_trackbar32", 0, 480, 450, 300, 40, ++id));
        // The low word is the minimum and the high word the maximum. FALSE puts off the redraw,
        // since everything is painted at the end.
        SendMessageA(track->hWnd(), TBM_SETRANGE, FALSE, MAKELPARAM(0, 10));
        SendMessageA(track->hWnd(), TBM_SETPOS, FALSE, 4);
        Panelwnd* track2 = Make(Record(UI_TYPE_TRACKBAR2, 0, "msctls_trackbar32", TBS_VERT, 800, 450, 40, 200, ++id));
        SendMessageA(track2->hWnd(), TBM_SETRANGE, FALSE, MAKELPARAM(0, 10));
        Make(Record(UI_TYPE_UPDOWN, 0, "msctls_updown32", 0, 880, 450, 24, 40, ++id));
        Make(Record(UI_TYPE_EDIT, 0, "EDIT", 0, 340, 560, 200, 28, ++id), "Edit text");
        Panelwnd* list = Make(Record(UI_TYPE_LISTBOX, 0, "LISTBOX", 0, 560, 560, 200, 100, ++id));
        for (const char* row : {"First row", "Second row", "Third row"})
            SendMessageA(list->hWnd(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
        // The index counts from 0, so this selects the second row, and it has to follow the adding
        // of the rows.
        SendMessageA(list->hWnd(), LB_SETCURSEL, 1, 0);
        Panelwnd* disabled = Make(Record(UI_TYPE_GROUPBOX, 0, "BUTTON", BS_GROUPBOX, 16, 560, 300, 80, ++id), "Disabled group");
        EnableWindow(disabled->hWnd(), FALSE);
        // The first button of each row has the focus in turn; the last one
        // keeps it.
        for (HWND f : focus) SetFocus(f);
        // A last pass over all the controls, after every state and the focus are settled, so the
        // saved frame shows their final looks.
        UIPaintControls(host_, nullptr);
    }
};

// The kinds the sample screen leaves out, each enabled and disabled: image
// statics and bitmaps with their pictures, the framed edit, the rich edit
// and the two other combo boxes.
class OtherKindsTest : public PaintersTest {
public:
    void Build() {
        int id = 5000;
        for (int disabled = 0; disabled < 2; ++disabled) {
            // The enabled set starts at y = 16 and the disabled one at 376; the tallest control is
            // 192 high, so the two do not overlap.
            const int y = 16 + 360 * disabled;
            std::vector<Panelwnd*> made;
            Panelwnd* image = Make(Record(UI_TYPE_IMAGESTATIC, 0, "STATIC", SS_BITMAP, 16, y, 64, 32, ++id));
            SendMessageA(image->hWnd(), UM_SETIMAGE, UM_IMAGE_RESOURCE | UM_IMAGE_FLAG, 10215);
            Panelwnd* bitmap = Make(Record(UI_TYPE_BITMAP, 0, "STATIC", 0, 100, y, 512, 192, ++id));
            SendMessageA(bitmap->hWnd(), UM_SETIMAGE, UM_IMAGE_RESOURCE | UM_IMAGE_FLAG, 10245);
            made = {image, bitmap};
            made.push_back(Make(Record(UI_TYPE_FRAMEDEDIT, 0, "EDIT", 0, 640, y, 200, 28, ++id), "Framed edit"));
            made.push_back(Make(Record(UI_TYPE_RICHEDIT, 0, "RichEdit", ES_MULTILINE, 640, y + 40, 360, 60, ++id),
                                "A rich edit's text, long enough to wrap onto a second line of its box."));
            for (int kind : {UI_TYPE_COMBOBOX2, UI_TYPE_COMBOBOX3}) {
                // The offset comes from the constant's own value: 13 gives y + 120 and 14 gives y
                // + 160. Renumbering the kinds would move the boxes and change the kept frames.
                Panelwnd* combo = Make(Record(kind, 0, "COMBOBOX", CBS_DROPDOWNLIST, 640, y + 120 + 40 * (kind - 13),
                                              200, 24, ++id));
                SendMessageA(combo->hWnd(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Second choice"));
                SendMessageA(combo->hWnd(), CB_SETCURSEL, 0, 0);
                made.push_back(combo);
            }
            // Disabled only after the pictures and selections are in place, so both sets hold the
            // same content and differ in state alone.
            if (disabled)
                for (Panelwnd* c : made) EnableWindow(c->hWnd(), FALSE);
        }
        UIPaintControls(host_, nullptr);
    }
};

TEST_F(OtherKindsTest, AtTheFullSize) {
    Open(1024, 768);
    Build();
    ExpectKeptFrame("others1024.bmp");
}

// Build keeps the same record coordinates, which reach x = 1000, so this frame shows how they are
// fitted into 640 pixels.
TEST_F(OtherKindsTest, AtTheSmallestSize) {
    Open(640, 480);
    Build();
    ExpectKeptFrame("others640.bmp");
}

// A rich edit's markers: "a|b|c" shows "abc" with the b bold, and each kind
// of marker in a text that wraps across its runs.
TEST_F(PaintersTest, ARichEditsMarkersDrawAsRuns) {
    Open(1024, 768);
    _UI_CONTROL small = Record(UI_TYPE_RICHEDIT, 0, "RichEdit", ES_MULTILINE, 100, 100, 200, 40, 4200);
    small.textColor = 0x00ff00;
    Panelwnd* abc = Make(small);
    SendMessageA(abc->hWnd(), UM_SETTEXT, 0, reinterpret_cast<LPARAM>("a|b|c"));
    char shown[16] = {};
    // The markers are taken out of the window's text as well as the drawing: five characters go in
    // and three come back.
    GetWindowTextA(abc->hWnd(), shown, sizeof shown);
    EXPECT_STREQ(shown, "abc");
    _UI_CONTROL wide = Record(UI_TYPE_RICHEDIT, 0, "RichEdit", ES_MULTILINE, 100, 200, 420, 120, 4201);
    wide.textColor = 0x00ff00;
    Panelwnd* runs = Make(wide);
    // The bars here are five, an odd number, so the last one has no partner; the kept frame holds
    // how such a marker is drawn.
    SendMessageA(runs->hWnd(), UM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>("Plain, |bold|, $italic$, @underlined@ and ^white^ words, and a "
                                          "|bold run long enough to wrap| onto the next line; an |unpaired marker"));
    // Bulleted paragraphs: each line the pair touches, its wrapped lines
    // under its text, not under the dot.
    _UI_CONTROL listed = Record(UI_TYPE_RICHEDIT, 0, "RichEdit", ES_MULTILINE, 100, 340, 420, 120, 4202);
    listed.textColor = 0x00ff00;
    Panelwnd* bullets = Make(listed);
    // The first pair of tildes encloses one long line that wraps, and the second has a bold run
    // inside it, so both kinds of marker are tried together.
    SendMessageA(bullets->hWnd(), UM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>("Before the list:\r\n~A first item, long enough to wrap onto a second "
                                          "line under its own text~\r\n~A |bold| second item~\r\nAfter the list."));
    // GetWindowTextA cuts the text to the buffer, so this has to stay larger than the 126
    // characters expected and their closing zero.
    char list[160] = {};
    GetWindowTextA(bullets->hWnd(), list, sizeof list);
    EXPECT_STREQ(list, "Before the list:\r\nA first item, long enough to wrap onto a second line under its own "
                       "text\r\nA bold second item\r\nAfter the list.");
    UIPaintControls(host_, nullptr);
    ExpectKeptFrame("richedit.bmp");
}

// An image static's picture stays when the static paints.
TEST_F(PaintersTest, AnImageStaticKeepsItsPictureWhenItPaints) {
    Open(1024, 768);
    Panelwnd* image = Make(Record(UI_TYPE_IMAGESTATIC, 0, "STATIC", SS_BITMAP, 100, 100, 64, 32, 4100));
    SendMessageA(image->hWnd(), UM_SETIMAGE, UM_IMAGE_RESOURCE | UM_IMAGE_FLAG, 10215);
    // Two ways of painting are tried: the static's own repaint here, and the pass over all
    // controls below.
    Repaint(image);
    const int paper = Index(0, 127, 0);  // the picture's ground
    // More than 1024 of the 2048 pixels have to be the ground colour, which leaves room for what
    // the picture shows on it.
    EXPECT_GT(Count(Area(image), paper), 64 * 32 / 2);
    UIPaintControls(host_, nullptr);
    EXPECT_GT(Count(Area(image), paper), 64 * 32 / 2);
}

TEST_F(SampleScreenTest, AtTheFullSize) {
    Open(1024, 768);
    Build();
    ExpectKeptFrame("sample1024.bmp");
}

// The same layout on the smaller screen, where UICheckBoxWidth gives 24 in place of 38.
TEST_F(SampleScreenTest, AtTheSmallestSize) {
    Open(640, 480);
    Build();
    ExpectKeptFrame("sample640.bmp");
}

// Every screen adds its own pictures to the one art archive: an id given
// twice would shift every later resource, the version among them.
TEST(UIArt, EveryImageHasAnIdOfItsOwn) {
    std::vector<int> ids;
    for (const uiart::Image& image : uiart::Images(nullptr)) ids.push_back(image.id);
    // Sorting brings equal ids next to each other, so comparing neighbours finds every duplicate;
    // the binary search below needs the order too.
    std::sort(ids.begin(), ids.end());
    for (size_t i = 1; i < ids.size(); ++i) EXPECT_NE(ids[i - 1], ids[i]) << "image " << ids[i] << " is given twice";
    // The version resource has an id of its own in the same archive, so no image may use it.
    EXPECT_FALSE(std::binary_search(ids.begin(), ids.end(), uiart::kVersionId));
}

}  // namespace
