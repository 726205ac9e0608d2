// The waiting animation of screen 20 (a test screen under the name page20
// beside this program): the data set's clip plays in the centre of the
// display while the screen initialises, on the manual clock, and goes when
// the screen is up; a missing or broken clip shows nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/animate.h"
#include "platform/clock.h"
#include "tests/screens/fixture.h"
#include "tests/support/testsupport.h"
#include "tests/ui/panelgfx/fixture.h"
#include "tools/avi/waitclip.h"
#include "ui/panelsvc/panelsvc.h"

namespace {

constexpr int kScreen = 20;

// What the host saw while the screen initialised.
struct DuringInit {
    bool seen = false;
    HWND animation = nullptr;
    RECT rect{};
    std::vector<int> frames;  // the frame shown, once per 80 ms step
    int lines = 0;            // the text lines shown
    std::string made;         // the frame saved at the third step
};
DuringInit g_init;
std::string g_frameFile;

LRESULT WaitHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT colour = 0;
    if (screentest::ControlColour(message, wParam, lParam, colour)) return colour;
    if (message == UM_INITSCREEN) {
        g_init.seen = true;
        g_init.animation = GetDlgItem(window, kUIAnimateId);
        if (g_init.animation) GetWindowRect(g_init.animation, &g_init.rect);
        for (int i = 0; i < kUIWaitLines; ++i) g_init.lines += UIWaitLine(i) && IsWindowVisible(UIWaitLine(i));
        for (int step = 0; step < 5; ++step) {
            g_init.frames.push_back(platform::AnimateFrame(g_init.animation));
            if (step == 3 && !g_frameFile.empty()) UIGraphicsSaveToFile(g_frameFile.c_str());
            platform::AdvanceClock(80);
            screentest::Drain();
        }
    }
    return screentest::ToScreen(window, message, wParam, lParam);
}

class WaitTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        platform::UseManualClock(0);
        g_init = DuringInit{};
        g_frameFile.clear();
        // The screen's palette 10001 is the art's, as the program loads it.
        G_fpMiscellaneous.LoadPaletteByID = [](int) { return screentest::MakePalette(); };
        PanelsvcInit();
        screentest::OpenHost(WaitHostProc, "WaitTestHost", window_, palette_);
    }
    void TearDown() override {
        UIFreeScreen();
        screentest::Drain();
        screentest::CloseHost("WaitTestHost", window_, palette_);
        PanelsvcTerm();
        platform::UseRealClock();
        FrontEndTest::TearDown();
    }
    void WriteClip(size_t keep = 0) {
        const std::vector<uint8_t> clip = aviwriter::Write(aviwriter::WaitClip());
        const size_t size = keep ? keep : clip.size();
        vextest::WriteFile(dir_.file(aviwriter::kWaitClipName), std::string(clip.begin(), clip.begin() + long(size)));
    }
    void Load() {
        UILoadScreen(window_, kScreen, false, 0);
        screentest::Drain();
        ASSERT_TRUE(g_init.seen);
        EXPECT_EQ(UIMaster::Instance()->Screen(), kScreen);
    }
    // Nothing of the animation is left once the screen is up.
    void ExpectGone() {
        EXPECT_EQ(GetDlgItem(window_, kUIAnimateId), nullptr);
        EXPECT_FALSE(g_init.animation && IsWindow(g_init.animation));
        for (int i = 0; i < kUIWaitLines; ++i) EXPECT_EQ(UIWaitLine(i), nullptr);
    }

    HWND window_ = nullptr;
    Palette* palette_ = nullptr;
};

TEST_F(WaitTest, TheClipPlaysInTheCentreWhileTheScreenInitialises) {
    WriteClip();
    g_frameFile = dir_.file("wait.bmp");
    Load();
    ASSERT_NE(g_init.animation, nullptr);
    EXPECT_EQ(g_init.rect.left, (1024 - 320) / 2);
    EXPECT_EQ(g_init.rect.top, (768 - 240) / 2);
    EXPECT_EQ(g_init.rect.right - g_init.rect.left, 320);
    EXPECT_EQ(g_init.rect.bottom - g_init.rect.top, 240);
    EXPECT_EQ(g_init.lines, kUIWaitLines);
    EXPECT_EQ(g_init.frames, (std::vector<int>{0, 1, 2, 3, 4}));
    ExpectGone();
    screentest::ExpectKept(g_frameFile, "tests/ui/golden/wait.bmp", vextest::BuildDir() + "/wait.bmp");
}

TEST_F(WaitTest, AMissingClipShowsNothingAndTheScreenLoads) {
    vextest::LogCapture log;
    Load();
    EXPECT_EQ(g_init.animation, nullptr);
    EXPECT_EQ(g_init.lines, 0);
    EXPECT_TRUE(log.With("ERROR:").empty()) << log.All();
    ExpectGone();
}

TEST_F(WaitTest, ABrokenClipSaysSoOnceAndTheScreenLoadsWithoutIt) {
    WriteClip(5000);
    vextest::LogCapture log;
    Load();
    EXPECT_EQ(g_init.animation, nullptr);
    EXPECT_EQ(g_init.lines, 0);
    const std::vector<std::string> errors = log.With("ERROR:");
    ASSERT_EQ(errors.size(), 1u) << log.All();
    EXPECT_NE(errors[0].find("truncated"), std::string::npos) << errors[0];
    ExpectGone();
}

}  // namespace
