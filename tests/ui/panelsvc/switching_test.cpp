// Screen switches between modules of the screen table (the test screen
// module under the names page05, page06, page13, page16 and page17, in this
// program's own folder): the music, the screen sounds and the return stack.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "outside/graphics/headless.h"
#include "outside/hostlink/hostlink.h"
#include "outside/sound/sound.h"
#include "outside/sound/writers.h"
#include "outside/settings/settings.h"
#include "platform/devices.h"
#include "platform/display.h"
#include "platform/module.h"
#include "platform/user.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace {

// The hooks that fill these are lambdas without captures, as a plain function pointer requires, so
// they can write only to variables with static lifetime.
int g_musicStops = 0;
std::vector<int> g_sounds;

// Lets the loaded screen handle the host window's messages, and falls back to the default
// procedure while none is bound.
LRESULT SwitchHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (UIMaster* master = UIMaster::Instance(); master && master->UIWndProcScreen())
        return master->UIWndProcScreen()(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Replaces the music and sound hooks with recorders and turns the sound settings on, so a test can
// read from g_musicStops and g_sounds what a switch asked for. Table and settings are shared by
// the whole program and are put back in TearDown.
class SwitchingTest : public testing::Test {
protected:
    void SetUp() override {
        saved_ = G_fpMiscellaneous;
        G_fpMiscellaneous.MusicStop = [] { ++g_musicStops; };
        // Notes the number and then returns null, so a request is recorded without a real sound
        // being made.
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
        // The screen is freed while its window and the master still exist, and the drain then
        // releases modules named in the queue before the window is destroyed.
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
                // Without this the paint message would come back as long as the window has an
                // invalid area, and the loop would not end.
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
        // One stop for each load, the first included, though no screen was there before it.
        EXPECT_EQ(g_musicStops, ++switches) << c.screen;
        EXPECT_EQ(g_sounds, c.sounds) << c.screen;
    }
    // Without UI sounds screen 17 plays nothing.
    SystemSettings::SetPlayUISounds(0);
    g_sounds.clear();
    // 17 is the last screen of the list above, so this loads it over itself. Its sound 20035 must
    // not even be requested now.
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
    // There is a screen to push this time, but the caller does not ask for it.
    UILoadScreen(window_, 13, false, 0);
    Drain();
    EXPECT_TRUE(empty());
    UILoadScreen(window_, 6, true, 0);
    Drain();
    EXPECT_EQ(UIPopData(), 0);
    // The entry is the screen being left, 13, and not the new screen 6. Taking both parts off
    // resets their slots, which is why the ring reads as empty again.
    EXPECT_EQ(UIPopScreen(), 13);
    EXPECT_TRUE(empty());
}

// Counts the frames presented all black: a cleared display flipped.
int g_blackFrames = 0;
// Serves as the display and looks at each presented frame. One byte that is not zero is enough to
// leave a frame uncounted.
class BlackFrameCounter : public platform::devices::DisplayBackend {
public:
    void Present(const platform::Picture& front) override {
        // Only the visible bytes of a row are checked, 2048 for 1024 pixels at 16 bits. The pitch
        // is used just to step from row to row, so padding behind the pixels does not matter.
        for (int y = 0; y < front.height; ++y)
            for (int x = 0; x < front.width * front.bits / 8; ++x)
                if (front.pixels[y * front.pitch + x] != 0) return;
        ++g_blackFrames;
    }
    void ModeChanged(int, int) override {}
};

TEST_F(SwitchingTest, TheFirstScreenClearsTheDisplayAndTheNextOfTheSameBackgroundDoesNot) {
    platform::SetDesktopMode({1024, 768, 16});
    graphics::ResetDisplay();
    PanelgfxInit();
    ASSERT_TRUE(UIGraphicsInit(window_, 1024, 768, 8, false, false));
    // Starts from the headless set and replaces the display alone, so the other devices stay
    // headless.
    platform::devices::Backends backends = platform::devices::Headless();
    backends.display = std::make_unique<BlackFrameCounter>();
    platform::devices::Install(std::move(backends));
    // The background is never black, so only a cleared display shows black.
    UIBufferSlot(kUISlotBackground)->Clear(5);
    // Leaves out black frames that may have been presented while the graphics were being set up.
    g_blackFrames = 0;
    UILoadScreen(window_, 5, false, 0);  // from no screen: background -1 differs from 0
    Drain();
    EXPECT_EQ(g_blackFrames, 1);
    UILoadScreen(window_, 13, false, 0);  // -1 again: no clear
    Drain();
    EXPECT_EQ(g_blackFrames, 1);
    // The screen has to go while the graphics are still there, so this is not left to TearDown.
    // The steps after it undo the set-up in reverse order.
    UIFreeScreen();
    Drain();
    platform::devices::Stop();
    UIGraphicsTerm(window_);
    PanelgfxTerm();
    graphics::ResetDisplay();
}

TEST_F(SwitchingTest, ScreenSixLeavesThePlayingSoundsPlayingAndSixteenStopsThem) {
    // 20001 plays; 6 (row -1) must not stop it, 16 (row 0) must.
    static Sound* playing = nullptr;
    // 4096 samples at 11025 a second last about 0.4 seconds. The sound loops, so it cannot simply
    // run out, and a changed status below means that it was stopped.
    auto data = WriteSoundData(11025, 16, std::vector<int16_t>(4096, 100), Sound_Data::kLooping);
    playing = Sound::CreateSound(reinterpret_cast<Sound_Data*>(data.data()), nullptr, nullptr, false);
    ASSERT_NE(playing, nullptr);
    // The variable is static so that this lambda can use it without a capture. The sounds that the
    // screens themselves ask for get null, which leaves 20001 as the one real sound.
    G_fpMiscellaneous.LoadSoundByID = [](int id) -> Sound* { return id == 20001 ? playing : nullptr; };
    UILoadScreen(window_, 13, false, 0);
    Drain();
    ASSERT_TRUE(UIMaster::Instance()->PlaySoundByID(20001));
    // Confirms that it is playing before the switch; otherwise the check after screen 16 would
    // pass without any stop.
    ASSERT_TRUE(UIMaster::Instance()->SoundOf(20001)->Status());
    UILoadScreen(window_, 6, false, 0);
    Drain();
    EXPECT_TRUE(UIMaster::Instance()->SoundOf(20001)->Status());
    UILoadScreen(window_, 16, false, 0);
    Drain();
    EXPECT_FALSE(UIMaster::Instance()->SoundOf(20001)->Status());
    UIMaster::Instance()->FreeSounds();  // the master owns it
}

// Counts the loads to tell whether the second UISoundInit starts from empty slots. This test runs
// without the fixture, so it saves and restores the hook table and the volume itself.
TEST(UISoundInitTwice, EndsTheFirstSetUpBeforeTheSecond) {
    static int loads = 0;
    // Static because each load builds its sound from this same buffer, and because the lambda
    // below takes no captures.
    static std::vector<uint8_t> data = WriteSoundData(11025, 16, std::vector<int16_t>(64, 100), 0);
    _FP_MISCELLANEOUS saved = G_fpMiscellaneous;
    G_fpMiscellaneous.LoadSoundByID = [](int) -> Sound* {
        ++loads;
        return Sound::CreateSound(reinterpret_cast<Sound_Data*>(data.data()), nullptr, nullptr, false);
    };
    const int volume = SystemSettings::SoundVolume();
    SystemSettings::SetSoundVolume(5);
    PanelwndInit();
    EXPECT_TRUE(UISoundInit(nullptr));
    EXPECT_EQ(loads, 59);
    Sound* first = UIMaster::Instance()->SoundOf(20001);
    ASSERT_NE(first, nullptr);
    // Were the first set-up kept, its full slots would load nothing new.
    EXPECT_TRUE(UISoundInit(nullptr));
    // Another 59 loads make 118, so each sound was loaded afresh and none was kept from the first
    // set-up.
    EXPECT_EQ(loads, 118);
    EXPECT_TRUE(Sound::SystemCreated());
    UISoundTerm(nullptr);
    // Ending the sounds empties the slot, so asking for the sound gives null and not a stale
    // pointer.
    EXPECT_EQ(UIMaster::Instance()->SoundOf(20001), nullptr);
    PanelwndTerm();
    SystemSettings::SetSoundVolume(volume);
    G_fpMiscellaneous = saved;
}

}  // namespace
