// The user-interface master, the shared resources and the control objects:
// ranges, pixel values, UI sounds, layout, scaling, the control list and the
// animation steps.
#include <gtest/gtest.h>

#include <vector>

#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "outside/sound/sound.h"
#include "outside/sound/writers.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/random.h"
#include "platform/user.h"
#include "ui/panelwnd/panelwnd.h"

namespace {

LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// The framework's procedures pass what they do not handle to the replaced
// one; the tests' stand-in does only that, and counts the image requests.
std::vector<LPARAM> g_images;
// UM_SETIMAGE is recorded and goes no further. Every other message goes on to the procedure the
// control replaced, found through the Panelwnd in GWLP_USERDATA, so that pointer must be in place
// before this procedure gets its first message.
LRESULT ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* control = reinterpret_cast<Panelwnd*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == UM_SETIMAGE) {
        g_images.push_back(lParam);
        return TRUE;
    }
    return CallWindowProcA(reinterpret_cast<WNDPROC>(control->WndProc()), window, message, wParam, lParam);
}

// Starts from a zeroed record, so fonts and animation stay at 0 unless a test fills them in. Only
// buttons get the BUTTON class; group boxes and bitmaps are STATIC windows here, which is enough
// for layout and visibility.
_UI_CONTROL Record(int type, int id, int x, int y, int cx, int cy, DWORD flags = 0, int layout = 0, int boxout = 0) {
    _UI_CONTROL record{};
    record.check = kUIControlCheck;
    record.type = type;
    record.appearance = 1;
    record.className = type == UI_TYPE_BUTTON ? "BUTTON" : "STATIC";
    record.style = WS_CHILD;
    record.x = x;
    record.y = y;
    record.cx = cx;
    record.cy = cy;
    record.id = id;
    record.userFlags = flags;
    record.idLayout = layout;
    record.idBoxout = boxout;
    record.textColor = record.backColor = -1;
    return record;
}

// Gives each test a fresh master and a 1024 by 768 screen window at the origin, so screen
// coordinates equal positions in the parent. Controls made through Make form a linked list whose
// head the master holds, and TearDown empties that list.
class PanelwndTest : public testing::Test {
protected:
    void SetUp() override {
        // Time stands still at 1000 until a test advances it, so pauses can be checked exactly.
        platform::UseManualClock(1000);
        PanelwndInit();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = ParentProc;
        windowClass.lpszClassName = "PanelwndTestScreen";
        RegisterClassA(&windowClass);
        screen_ = CreateWindowExA(0, "PanelwndTestScreen", "", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr,
                                  nullptr, nullptr, nullptr);
        master()->SethWnd(screen_);
        g_images.clear();
    }
    void TearDown() override {
        platform::UseRealClock();
        // Destroying and deleting the head makes the next control the head, which is what ends
        // this loop. It has to run before the screen window and the master go away.
        while (Panelwnd* control = master()->Window()) {
            control->DestroyPanelwnd();
            delete control;
        }
        DestroyWindow(screen_);
        UnregisterClassA("PanelwndTestScreen", nullptr);
        PanelwndTerm();
    }

    static UIMaster* master() { return UIMaster::Instance(); }

    // Makes, links and creates a control, as the services library does.
    Panelwnd* Make(const _UI_CONTROL& record) {
        auto* control = new Panelwnd(&record);
        // The control is linked both ways before its window is created. Layout rules name other
        // controls by id, so a control referred to must be made earlier.
        if (last_ && last_ != control) {
            last_->SetNext(control);
            control->SetPrev(last_);
        }
        last_ = control;
        control->SethWndParent(screen_);
        // A record of no usable type still gets an object in the list, but no window.
        if (control->Type() != UI_TYPE_NONE) control->CreatePanelwnd(ControlProc);
        return control;
    }

    HWND screen_ = nullptr;
    Panelwnd* last_ = nullptr;
};

// Screens 0 to 20 and resolutions 0 to 2 are accepted at their ends. A refused value leaves the
// old one standing: the screen keeps its initial -1 and the resolution its 2.
TEST_F(PanelwndTest, RangesOfTheMaster) {
    EXPECT_FALSE(master()->SetScreen(21));
    EXPECT_EQ(master()->Screen(), -1);
    EXPECT_TRUE(master()->SetScreen(0));
    EXPECT_TRUE(master()->SetScreen(20));
    EXPECT_EQ(master()->Screen(), 20);
    EXPECT_FALSE(master()->SetScreenResolution(3));
    EXPECT_EQ(master()->ScreenResolution(), 2);
    EXPECT_TRUE(master()->SetScreenResolution(0));
    EXPECT_EQ(master()->ScreenResolution(), 0);
}

// In format 3, red 255 becomes 31 shifted by 11, 0xf800, and blue adds 0x1f, giving 0xf81f. Format
// 4 shifts red by 10 instead, hence 0x7c1f. The unknown format 0 returns false but still fills in
// a value, the same as format 1 would.
TEST(UIResources, PixelValuesByFormat) {
    struct Case {
        int format, r, g, b;
        uint32_t value;
        bool known;
    };
    const Case cases[] = {
        {3, 255, 255, 255, 0xffff, true}, {4, 255, 255, 255, 0x7fff, true},
        {1, 1, 2, 3, 0x030201, true},     {2, 1, 2, 3, 0x01020300, true},
        {3, 255, 0, 255, 0xf81f, true},   {4, 255, 0, 255, 0x7c1f, true},
        {0, 1, 2, 3, 0x030201, false},
    };
    for (const Case& c : cases) {
        uint32_t value = 0;
        EXPECT_EQ(UIResources::PixelValue(c.format, c.r, c.g, c.b, &value), c.known) << c.format;
        EXPECT_EQ(value, c.value) << c.format;
    }
}

// Runs without the fixture, so it must call PanelwndInit and PanelwndTerm itself. An index out of
// range gives -1 for a colour and null for a cursor or pen.
TEST(UIResources, DefaultsAndOutOfRange) {
    PanelwndInit();
    UIResources* resources = UIResources::Instance();
    EXPECT_EQ(resources->ColorRef(UI_COLORREF_TEXT), 0x00ff00u);
    EXPECT_EQ(resources->ColorRef(UI_COLORREF_DISABLED), 0xc6c6c6u);
    EXPECT_EQ(resources->ColorRef(6), static_cast<COLORREF>(-1));
    EXPECT_EQ(resources->Cursor(7), nullptr);
    EXPECT_EQ(resources->Pen(-1), nullptr);
    EXPECT_TRUE(resources->LoadFont());
    LOGFONTA font{};
    ASSERT_EQ(GetObjectA(resources->FontSmall(), sizeof font, &font), static_cast<int>(sizeof font));
    EXPECT_STREQ(font.lfFaceName, "Arial Narrow");
    // A negative height in a LOGFONT asks for the height of the characters, not of the whole cell.
    EXPECT_EQ(font.lfHeight, -8);
    PanelwndTerm();
}

// The loader is called through a plain function pointer and cannot carry state, so the sound it
// returns and the ids it was asked for are kept in globals.
Sound* g_sound = nullptr;
std::vector<int> g_loaded;
Sound* LoadSound(int id) {
    g_loaded.push_back(id);
    return g_sound;
}

// An even id is refused without asking the loader, while 20117 is loaded and kept under its id. At
// volume 0 nothing is played or loaded.
TEST_F(PanelwndTest, UISoundsByTheirOddIds) {
    auto data = WriteSoundData(11025, 16, std::vector<int16_t>(64, 100), 0);
    g_sound = Sound::CreateSound(reinterpret_cast<Sound_Data*>(data.data()), nullptr, nullptr, false);
    ASSERT_NE(g_sound, nullptr);
    g_loaded.clear();
    // The function table and the volume outlast this test, so both are saved here and put back at
    // the end.
    auto saved = G_fpMiscellaneous.LoadSoundByID;
    G_fpMiscellaneous.LoadSoundByID = LoadSound;
    const int volume = SystemSettings::SoundVolume();
    SystemSettings::SetSoundVolume(5);
    master()->SetPlaySound(true);

    EXPECT_FALSE(master()->PlaySoundByID(20002));
    EXPECT_TRUE(g_loaded.empty());
    EXPECT_TRUE(master()->PlaySoundByID(20117));
    EXPECT_EQ(g_loaded, std::vector<int>{20117});
    EXPECT_EQ(master()->SoundOf(20117), g_sound);
    EXPECT_FALSE(master()->PlaySoundByID(20119));

    SystemSettings::SetSoundVolume(0);
    EXPECT_FALSE(master()->PlaySoundByID(20001));
    master()->LoadSounds();
    // Still one load in all: neither 20119, nor 20001 at volume 0, nor LoadSounds at volume 0
    // reached the loader.
    EXPECT_EQ(g_loaded.size(), 1u);

    // The master owns the sound now and destroys it with its slots.
    master()->FreeSounds();
    EXPECT_EQ(master()->SoundOf(20117), nullptr);
    // The object was destroyed with the slots, so the pointer must not be used again.
    g_sound = nullptr;
    G_fpMiscellaneous.LoadSoundByID = saved;
    SystemSettings::SetSoundVolume(volume);
}

TEST_F(PanelwndTest, LayoutRules) {
    Make(Record(UI_TYPE_TEXTSTATIC, 10, 100, 10, 45, 3));
    Panelwnd* right = Make(Record(UI_TYPE_TEXTSTATIC, 11, 0, 0, 5, 5, UI_FLAG_RIGHTOF | UI_FLAG_BELOW, 10));
    // 49.5 is 45 times 1.1, and the 4.5 below is 3 times 1.5. Both are cut and not rounded;
    // rounding half up would give 150 and 15.
    EXPECT_EQ(right->ActualX(), 149);  // 100 + trunc(49.5)
    EXPECT_EQ(right->ActualY(), 14);   // 10 + trunc(4.5)
    Panelwnd* relative =
        Make(Record(UI_TYPE_TEXTSTATIC, 12, 7, 8, 2, 3, UI_FLAG_RELX | UI_FLAG_RELY | UI_FLAG_RELWIDTH | UI_FLAG_SAMEHEIGHT, 10));
    // Relative values are added to those of control 10: 100 + 7, 10 + 8, and a width of 45 + 2.
    EXPECT_EQ(relative->ActualX(), 107);
    EXPECT_EQ(relative->ActualY(), 18);
    EXPECT_EQ(relative->ActualCX(), 47);
    EXPECT_EQ(relative->ActualCY(), 3);
}

// The frame leaves 8 pixels on the left, 24 above, and 9 on the right and below. The two controls
// span 100 to 150 across and 100 to 220 down, so the width is 50 + 8 + 9 = 67 and the height 120 +
// 24 + 9 = 153.
TEST_F(PanelwndTest, FrameAroundTheLayoutAndBoxoutControls) {
    Make(Record(UI_TYPE_TEXTSTATIC, 20, 100, 100, 50, 20));
    Make(Record(UI_TYPE_TEXTSTATIC, 21, 100, 200, 50, 20));
    Panelwnd* frame = Make(Record(UI_TYPE_GROUPBOX, 22, 0, 0, 0, 0, UI_FLAG_BOXOUT, 20, 21));
    EXPECT_EQ(frame->ActualX(), 92);
    EXPECT_EQ(frame->ActualY(), 76);
    EXPECT_EQ(frame->ActualCX(), 67);
    EXPECT_EQ(frame->ActualCY(), 153);
    Panelwnd* alone = Make(Record(UI_TYPE_GROUPBOX, 23, 0, 0, 0, 0, UI_FLAG_BOXOUT, 20, 0));
    // A boxout id of 0 is replaced by the layout id, so the frame closes around that one control.
    EXPECT_EQ(alone->IdBoxout(), 20);
    EXPECT_EQ(alone->ActualCY(), 20 + 24 + 9);
}

TEST_F(PanelwndTest, ScalingRoundsHalfUp) {
    master()->SetRatioX(0.625);
    master()->SetRatioY(0.625);
    Panelwnd* control = Make(Record(UI_TYPE_TEXTSTATIC, 30, 100, 101, 3, 1));
    control->SizePanelwnd();
    // 100 times 0.625 is 62.5; adding 0.5 and cutting gives 63, where plain cutting would give 62.
    EXPECT_EQ(control->ActualX(), 63);
    EXPECT_EQ(control->ActualY(), 63);  // 63.125 + 0.5
    EXPECT_EQ(control->ActualCX(), 2);  // 1.875 + 0.5
    EXPECT_EQ(control->ActualCY(), 1);
}

// A type, appearance or font out of range falls back to none or 0 instead of making the record
// fail. The control has no window but still becomes the head of the master's list, so TearDown
// finds and deletes it.
TEST_F(PanelwndTest, RecordValuesOutsideTheirRanges) {
    _UI_CONTROL record = Record(0, 40, 0, 0, 1, 1);
    record.appearance = 7;
    record.font = 9;
    Panelwnd* control = Make(record);
    EXPECT_EQ(control->Type(), UI_TYPE_NONE);
    EXPECT_EQ(control->Appearance(), UI_APPEARANCE_NONE);
    EXPECT_EQ(control->Font(), 0);
    EXPECT_EQ(control->hWnd(), nullptr);
    EXPECT_EQ(master()->Window(), control);
    EXPECT_FALSE(control->SetClassName(nullptr));
    EXPECT_STREQ(control->ClassName(), "");
    _UI_CONTROL big = Record(21, 41, 0, 0, 1, 1);
    EXPECT_EQ(Make(big)->Type(), UI_TYPE_NONE);
}

TEST_F(PanelwndTest, AnimationFramesAreTwoApart) {
    _UI_CONTROL record = Record(UI_TYPE_BUTTON, 50, 0, 0, 10, 10);
    record.animateStart = 10601;
    record.animateCount = 3;
    Panelwnd* control = Make(record);
    // The last frame is the start plus two for each further frame: 10601 + 2 * (3 - 1) = 10605.
    EXPECT_EQ(control->AnimateStop(), 10605);
    EXPECT_EQ(control->AnimateImage(), 10601);
}

// The new head must lose its link back, or it would point at the deleted control. TearDown depends
// on the same hand-over.
TEST_F(PanelwndTest, DeletingTheHeadPassesItToTheNext) {
    Panelwnd* first = Make(Record(UI_TYPE_TEXTSTATIC, 60, 0, 0, 1, 1));
    Panelwnd* second = Make(Record(UI_TYPE_TEXTSTATIC, 61, 0, 0, 1, 1));
    ASSERT_EQ(master()->Window(), first);
    first->DestroyPanelwnd();
    delete first;
    EXPECT_EQ(master()->Window(), second);
    EXPECT_EQ(second->Prev(), nullptr);
    last_ = second;
}

// The first control covers 0 to 100 and the second 50 to 150, so 60,60 lies in both and the flag
// decides which is found: the later one for false, the earlier one for true. The point 151,151 is
// one past the second control's included edge.
TEST_F(PanelwndTest, FindingControlsByPointAndWindow) {
    Panelwnd* under = Make(Record(UI_TYPE_TEXTSTATIC, 70, 0, 0, 100, 100));
    Panelwnd* over = Make(Record(UI_TYPE_TEXTSTATIC, 71, 50, 50, 100, 100));
    EXPECT_EQ(master()->FindWindowA(POINT{60, 60}, false), over);
    EXPECT_EQ(master()->FindWindowA(POINT{60, 60}, true), under);
    EXPECT_EQ(master()->FindWindowA(POINT{100, 100}, true), under);  // edges included
    EXPECT_EQ(master()->FindWindowA(POINT{151, 151}, true), nullptr);
    EXPECT_EQ(master()->FindWindowA(over->hWnd()), over);
    EXPECT_EQ(master()->FindWindowA(static_cast<HWND>(nullptr)), nullptr);
}

TEST_F(PanelwndTest, ShowingMovesAndHidingEmpties) {
    Panelwnd* control = Make(Record(UI_TYPE_TEXTSTATIC, 80, 10, 20, 30, 40));
    control->ShowPanelwnd(SW_SHOW);
    RECT rect{};
    GetWindowRect(control->hWnd(), &rect);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.bottom, 60);
    EXPECT_TRUE(IsWindowVisible(control->hWnd()));
    control->ShowPanelwnd(SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(control->hWnd()));
    GetWindowRect(control->hWnd(), &rect);
    // Hiding also shrinks the window to no width, so it takes up no room on the screen.
    EXPECT_EQ(rect.right - rect.left, 0);

    Panelwnd* kept = Make(Record(UI_TYPE_BITMAP, 81, 10, 20, 30, 40, UI_FLAG_NOBRUSH));
    kept->ShowPanelwnd(SW_SHOW);
    kept->ShowPanelwnd(SW_HIDE);
    EXPECT_TRUE(IsWindowVisible(kept->hWnd()));  // only moved out of the way
}

// Disabling remembers whether the control was enabled, and enabling goes back to that. A control
// that was already disabled before the dialog therefore stays disabled afterwards.
TEST_F(PanelwndTest, EnablingRestoresTheStateBeforeADialog) {
    Panelwnd* enabled = Make(Record(UI_TYPE_BUTTON, 90, 0, 0, 10, 10));
    Panelwnd* disabled = Make(Record(UI_TYPE_BUTTON, 91, 0, 0, 10, 10));
    enabled->ShowPanelwnd(SW_SHOW);
    disabled->ShowPanelwnd(SW_SHOW);
    EnableWindow(disabled->hWnd(), FALSE);
    enabled->EnablePanelwnd(false);
    disabled->EnablePanelwnd(false);
    EXPECT_FALSE(IsWindowEnabled(enabled->hWnd()));
    enabled->EnablePanelwnd(true);
    disabled->EnablePanelwnd(true);
    EXPECT_TRUE(IsWindowEnabled(enabled->hWnd()));
    EXPECT_FALSE(IsWindowEnabled(disabled->hWnd()));
}

// Turns the animation setting on for each test and restores the old value afterwards, since the
// settings are shared by the whole process.
class AnimationTest : public PanelwndTest {
protected:
    void SetUp() override {
        PanelwndTest::SetUp();
        shown_ = SystemSettings::ShowUIAnimations();
        SystemSettings::SetShowUIAnimations(1);
    }
    void TearDown() override {
        SystemSettings::SetShowUIAnimations(shown_);
        PanelwndTest::TearDown();
    }
    // Makes and shows a button with the three frames 10601, 10603 and 10605. The x also goes into
    // the id, so two of them in one test differ in both place and id.
    Panelwnd* Animated(int loops, int delay, int x = 0) {
        _UI_CONTROL record = Record(UI_TYPE_BUTTON, 100 + x, x, 0, 10, 10);
        record.animateStart = 10601;
        record.animateCount = 3;
        record.animateLoops = loops;
        record.animateDelay = delay;
        Panelwnd* control = Make(record);
        control->ShowPanelwnd(SW_SHOW);
        return control;
    }
    int shown_ = 0;
};

TEST_F(AnimationTest, HoverPlaysForwardAndBackWhenTheCursorLeaves) {
    Panelwnd* control = Animated(0, 0);
    // Four calls give only three images: once the last frame is reached, a cursor that stays adds
    // nothing, yet the control remains the animated one.
    for (int i = 0; i < 4; ++i) master()->AnimateWindows(POINT{5, 5});
    EXPECT_EQ(g_images, (std::vector<LPARAM>{10601, 10603, 10605}));
    EXPECT_EQ(master()->hWndAnimate(), control->hWnd());
    g_images.clear();
    // Off the control the frames run back from the last to the first, and the spare call finds
    // nothing left to play.
    for (int i = 0; i < 4; ++i) master()->AnimateWindows(POINT{500, 500});
    EXPECT_EQ(master()->hWndAnimate(), nullptr);
    EXPECT_EQ(g_images, (std::vector<LPARAM>{10605, 10603, 10601}));
    EXPECT_EQ(control->AnimateImage(), 10601);
}

// Shown with its array, an enabled animated control puts its current frame
// under itself (its picture before any hover); a disabled one, or one
// without frames, leaves the screen beneath.
TEST_F(AnimationTest, OnlyAnEnabledAnimatedControlShowsItsPicture) {
    Panelwnd* lit = Animated(0, 0);
    Panelwnd* dark = Animated(0, 0, 20);
    EnableWindow(dark->hWnd(), FALSE);
    Panelwnd* plain = Make(Record(UI_TYPE_BUTTON, 140, 40, 0, 10, 10));
    plain->ShowPanelwnd(SW_SHOW);
    // Drops any requests made while the controls were being shown, so that only those from
    // ShowPicture are counted.
    g_images.clear();
    for (Panelwnd* control : {lit, dark, plain}) control->ShowPicture();
    EXPECT_EQ(g_images, std::vector<LPARAM>{10601});
    EXPECT_EQ(lit->AnimateImage(), 10601);
}

// With loops set to 1 the control plays although the cursor is far away, and after the last frame
// it starts again at the first. Once 10605 has been sent, AnimateImage already holds 10601, the
// frame that comes next.
TEST_F(AnimationTest, ALoopWithoutDelayStepsEveryCall) {
    Panelwnd* control = Animated(1, 0);
    for (int i = 0; i < 6; ++i) master()->AnimateWindows(POINT{500, 500});
    EXPECT_EQ(g_images, (std::vector<LPARAM>{10601, 10603, 10605, 10601, 10603, 10605}));
    EXPECT_EQ(control->AnimateImage(), 10601);
}

TEST_F(AnimationTest, ALoopWithDelayPausesOneToSixSecondsAtItsEnds) {
    // The length of the pause is random; a fixed seed makes the test repeat the same one.
    platform::SeedRandom(7);
    Panelwnd* control = Animated(2, 5);
    const DWORD start = timeGetTime();
    // The first pause is set when the control is made and shown. The range includes 1000 ms and
    // excludes 6000.
    ASSERT_GE(control->AnimateTick(), start + 1000);
    ASSERT_LT(control->AnimateTick(), start + 6000);
    master()->AnimateWindows(POINT{500, 500});
    EXPECT_TRUE(g_images.empty());  // waiting at the first frame
    // Moves the clock exactly to the end of the pause, so the next three calls play the three
    // frames without any further wait.
    platform::AdvanceClock(control->AnimateTick() - start);
    master()->AnimateWindows(POINT{500, 500});
    master()->AnimateWindows(POINT{500, 500});
    master()->AnimateWindows(POINT{500, 500});
    EXPECT_FALSE(control->AnimateForward());  // turned back at the last frame
    EXPECT_EQ(control->AnimateImage(), 10605);
    // The clock has not moved since, so this tick must come from a new pause begun at the last
    // frame.
    EXPECT_GE(control->AnimateTick(), timeGetTime() + 1000);
}

}  // namespace
