// Screen switches between modules of the screen table (the test screen
// module under the names page05, page06, page13, page16 and page17, in this
// program's own folder): the music, the screen sounds and the return stack.
#include <gtest/gtest.h>

#include <vector>

#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "platform/module.h"
#include "platform/user.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace {

int g_musicStops = 0;
std::vector<int> g_sounds;

LRESULT SwitchHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (UIMaster* master = UIMaster::Instance(); master && master->UIWndProcScreen())
        return master->UIWndProcScreen()(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

class SwitchingTest : public testing::Test {
protected:
    void SetUp() override {
        saved_ = G_fpMiscellaneous;
        G_fpMiscellaneous.MusicStop = [] { ++g_musicStops; };
        G_fpMiscellaneous.LoadSoundByID = [](int id) -> Sound* { return g_sounds.push_back(id), nullptr; };
        g_musicStops = 0;
        g_sounds.clear();
        volume_ = SystemSettings::SoundVolume();
        uiSounds_ = SystemSettings::PlayUISounds();
        SystemSettings::SetSoundVolume(5);
        SystemSettings::SetPlayUISounds(1);
        PanelwndInit();
        PanelsvcInit();
        UIMaster::Instance()->SetPlaySound(true);
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = SwitchHostProc;
        windowClass.lpszClassName = "SwitchingTestHost";
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, "SwitchingTestHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr,
                                  nullptr, nullptr, nullptr);
        UIMaster::Instance()->SethWnd(window_);
    }
    void TearDown() override {
        UIFreeScreen();
        Drain();
        DestroyWindow(window_);
        UnregisterClassA("SwitchingTestHost", nullptr);
        PanelsvcTerm();
        PanelwndTerm();
        SystemSettings::SetSoundVolume(volume_);
        SystemSettings::SetPlayUISounds(uiSounds_);
        G_fpMiscellaneous = saved_;
    }
    // The host's part: the previous module is freed once the switch is done.
    void Drain() {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_PAINT) {
                DispatchMessageA(&message);
                ValidateRect(message.hwnd, nullptr);
            } else if (message.message == UM_FREESCREEN) {
                FreeLibrary(reinterpret_cast<HMODULE>(message.lParam));
            }
        }
    }

    HWND window_ = nullptr;
    _FP_MISCELLANEOUS saved_{};
    int volume_ = 0, uiSounds_ = 0;
};

TEST_F(SwitchingTest, EveryScreenStopsTheMusicAndItsRowSaysWhatItDoesWithSounds) {
    struct Case {
        int screen;
        std::vector<int> sounds;  // the screen sounds it starts
    };
    // 5 and 13 play their own; 6 leaves the playing sounds alone, 16 stops
    // them, 17 stops them and plays 20035.
    const Case cases[] = {{5, {20077}}, {13, {20095}}, {6, {}}, {16, {}}, {17, {20035}}};
    int switches = 0;
    for (const Case& c : cases) {
        g_sounds.clear();
        UILoadScreen(window_, c.screen, false, 0);
        Drain();
        ASSERT_EQ(UIMaster::Instance()->Screen(), c.screen);
        EXPECT_EQ(g_musicStops, ++switches) << c.screen;
        EXPECT_EQ(g_sounds, c.sounds) << c.screen;
    }
    // Without UI sounds screen 17 plays nothing.
    SystemSettings::SetPlayUISounds(0);
    g_sounds.clear();
    UILoadScreen(window_, 17, false, 0);
    Drain();
    EXPECT_TRUE(g_sounds.empty());
}

TEST_F(SwitchingTest, OnlyAPushFromALoadedScreenTouchesTheReturnStack) {
    auto empty = [] {
        for (int i = 0; i < kUIRingSize; ++i)
            if (UIScreenRing()[i] != -1) return false;
        return true;
    };
    UILoadScreen(window_, 5, true, 3);  // no screen before: nothing to push
    Drain();
    EXPECT_TRUE(empty());
    UILoadScreen(window_, 13, false, 0);
    Drain();
    EXPECT_TRUE(empty());
    UILoadScreen(window_, 6, true, 0);
    Drain();
    EXPECT_EQ(UIPopData(), 0);
    EXPECT_EQ(UIPopScreen(), 13);
    EXPECT_TRUE(empty());
}

}  // namespace
