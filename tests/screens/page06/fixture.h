// The reference books over the real framework: the services, window and
// drawing libraries, the book modules beside the test program, the data
// set's strings, long texts and fonts, and its art drawn by the data tool's
// own images. The screen before the book is the services tests' screen 11.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "outside/graphics/buffer.h"
#include "outside/graphics/headless.h"
#include "outside/graphics/palette.h"
#include "outside/graphics/writers.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "platform/display.h"
#include "platform/module.h"
#include "platform/user.h"
#include "screens/books/book.h"
#include "tests/support/testsupport.h"
#include "tools/uiart/uiartwriter.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelsvc/panelsvc.h"
#include "ui/panelwnd/panelwnd.h"

namespace booktest {

// Stands in for the program that normally hosts a book: it creates the host window, answers the
// screen's requests for bitmaps, palettes and sounds, and pumps messages by hand. A test calls
// Start first, then Show, which loads screen 11 and pushes the book over it; Click, Text, Enabled
// and Pump then drive and read the controls through the host. Messages to the host reach the
// loaded screen through HostProc, and Drain dispatches what they leave in the queue. The lists of
// drawn and played ids are function statics that outlive a test, so Start clears them.
inline std::vector<int>& DrawnImages() {
    static std::vector<int> drawn;
    return drawn;
}
inline std::vector<int>& PlayedSounds() {
    static std::vector<int> played;
    return played;
}

// The art's own palette indices, as the program draws them in the data
// set's palette: from the destination's top left, no larger than it.
inline bool DrawArt(DrawBitmapByIDRecord r) {
    // Recorded before the search, so an id counts as asked for even when no image has it or the
    // target is not 8 bits deep.
    DrawnImages().push_back(r.what);
    static const std::vector<uiart::Image> images = uiart::Images(nullptr);
    const RECT& d = r.destination;
    for (const uiart::Image& image : images) {
        if (image.id != r.what || !r.target || r.target->Bits() != 8) continue;
        auto* pixels = static_cast<uint8_t*>(r.target->GetMemoryPtr(true, true));
        if (!pixels) return false;
        // Clipped, not stretched: an image 100 wide in a rectangle 60 wide shows its left 60
        // columns.
        const int width = std::min<int>(image.width, d.right - d.left);
        const int height = std::min<int>(image.height, d.bottom - d.top);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int tx = d.left + x, ty = d.top + y;
                if (tx < 0 || ty < 0 || tx >= r.target->Width() || ty >= r.target->Height()) continue;
                // The target's rows lie Pitch() bytes apart. The source steps by the image's full
                // width, not the clipped one, or every row after the first would start in the
                // wrong place.
                pixels[ty * r.target->Pitch() + tx] = image.indices[size_t(y) * image.width + x];
            }
        return true;
    }
    return false;
}

inline LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX)
        return reinterpret_cast<LRESULT>(UIColorText(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), 1));
    // The screen's procedure is looked up for each message because it changes with the loaded
    // screen; with none loaded the message goes on to DefWindowProcA.
    if (UIMaster* master = UIMaster::Instance(); master && master->UIWndProcScreen() && message >= WM_USER)
        return master->UIWndProcScreen()(window, message, wParam, lParam);
    // WM_TIMER (0x0113) lies below WM_USER (0x0400), so the range test above does not pass it on.
    if (message == WM_TIMER)
        if (UIMaster* master = UIMaster::Instance(); master && master->UIWndProcScreen())
            return master->UIWndProcScreen()(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

class BookScreenTest : public testing::Test {
protected:
    // data: the data folder (the data set unless a test makes its own).
    void Start(const std::string& data = vextest::DataSet()) {
        setenv("VEXDATA", data.c_str(), 1);
        ASSERT_TRUE(SettingsInit(dir_.file("vexsettings.ini").c_str()));
        SystemSettings::SetSoundVolume(5);
        SystemSettings::SetPlayUISounds(1);
        platform::SetDesktopMode({1024, 768, 16});
        graphics::ResetDisplay();
        // The whole table is kept before any entry is replaced, so TearDown can put it back for
        // the next test.
        saved_ = G_fpMiscellaneous;
        G_fpMiscellaneous.DrawBitmapByID = DrawArt;
        // Every screen's palette 10001 is the art's.
        G_fpMiscellaneous.LoadPaletteByID = [](int) -> Palette* {
            const std::vector<uint8_t> colours = WritePaletteData(uiart::Palette());
            return Palette::FromBinary(colours.data(), Palette::kMaxEntries, kFormatRGB, colours.size());
        };
        // Notes the id and returns null, so an entry in the list means a sound was asked for, not
        // that one was loaded.
        G_fpMiscellaneous.LoadSoundByID = [](int id) -> Sound* { return PlayedSounds().push_back(id), nullptr; };
        DrawnImages().clear();
        PlayedSounds().clear();
        // TearDown ends these three in the opposite order.
        PanelwndInit();
        PanelgfxInit();
        PanelsvcInit();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = HostProc;
        windowClass.lpszClassName = "BookTestHost";
        RegisterClassA(&windowClass);
        host_ = CreateWindowExA(0, "BookTestHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr,
                                nullptr, nullptr);
        UIMaster::Instance()->SethWnd(host_);
        UIMaster::Instance()->SetPlaySound(true);
        UIResources::Instance()->Load(host_, nullptr);
        ASSERT_TRUE(UIGraphicsInit(host_, 1024, 768, 8, true, false));
        const std::vector<uint8_t> colours = WritePaletteData(uiart::Palette());
        palette_ = Palette::FromBinary(colours.data(), Palette::kMaxEntries, kFormatRGB, colours.size());
        UIGraphicsSetPalette(palette_);
        // Set last, since TearDown does its work only when Start has run to its end.
        started_ = true;
    }
    void TearDown() override {
        if (!started_) return;
        UIFreeScreen();
        Drain();
        UIGraphicsTerm(host_);
        UIGraphicsFreePalette(palette_);
        UIResources::Instance()->Free();
        DestroyWindow(host_);
        UnregisterClassA("BookTestHost", nullptr);
        PanelsvcTerm();
        PanelgfxTerm();
        PanelwndTerm();
        G_fpMiscellaneous = saved_;
        graphics::ResetDisplay();
        SettingsTerm();
        unsetenv("VEXDATA");
    }

    // The host's loop until nothing is left: paints, timers, and the
    // previous module freed once a switch is done.
    void Drain() {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            // The module handle travels in lParam. The message is consumed here and not
            // dispatched, so the new screen never sees it.
            if (message.message == UM_FREESCREEN) {
                FreeLibrary(reinterpret_cast<HMODULE>(message.lParam));
                continue;
            }
            DispatchMessageA(&message);
            // A window that is still invalid gets WM_PAINT again at the next PeekMessageA, and
            // this loop would not end.
            if (message.message == WM_PAINT) ValidateRect(message.hwnd, nullptr);
        }
    }

    // Screen 11 first, then the book pushed over it, as the briefing does.
    void Show(int screen) {
        UILoadScreen(host_, 11, false, 0);
        Drain();
        UILoadScreen(host_, screen, true, 0);
        Drain();
    }
    // Asks the loaded module for its exported PageBook function and gives null when there is none.
    // Base uses the result unchecked, so it needs a book on screen.
    const books::Book* Book() {
        HMODULE module = UIMaster::Instance()->zUIScreen();
        auto get = reinterpret_cast<const books::Book* (*)()>(GetProcAddress(module, "PageBook"));
        return get ? get() : nullptr;
    }
    int Base() { return Book()->design().base; }
    // Opens the book at once, as a click on its cover does.
    void OpenIt() {
        Click(Base() + 1);
    }
    // Sends the notice straight to the host without going through the control, so it arrives even
    // when the control is disabled.
    void Click(int id) {
        SendMessageA(host_, UM_NOTIFY, static_cast<WPARAM>(id), UM_NOTIFY_CLICKED);
        Drain();
    }
    std::string Text(int id) {
        char text[books::kTextSize] = {};
        if (HWND control = GetDlgItem(host_, id)) GetWindowTextA(control, text, sizeof text);
        return text;
    }
    // Also false when the control does not exist.
    bool Enabled(int id) {
        HWND control = GetDlgItem(host_, id);
        return control && IsWindowEnabled(control);
    }
    // Runs on the real clock, polling about every 10 ms. With 0 seconds it returns false without
    // calling done.
    template <typename Done>
    bool Pump(Done done, int seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            Drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The frame as kept in tests/screens/page06/golden.
    void ExpectKeptFrame(const std::string& name) {
        Drain();
        const std::string made = dir_.file(name);
        UIGraphicsSaveToFile(made.c_str());
        const std::string path = vextest::SourceDir() + "/tests/screens/page06/golden/" + name;
        const std::string bytes = vextest::ReadFile(made);
        ASSERT_FALSE(bytes.empty());
        // In update mode the golden is written before the comparison, which then reads back the
        // same bytes.
        if (const char* update = std::getenv("VEX_UPDATE_GOLDEN"); update && *update == '1')
            vextest::WriteFile(path, bytes);
        EXPECT_TRUE(vextest::ReadFile(path) == bytes) << "differs from " << path;
    }

    vextest::TempDir dir_;
    HWND host_ = nullptr;

private:
    Palette* palette_ = nullptr;
    _FP_MISCELLANEOUS saved_{};
    bool started_ = false;
};

}  // namespace booktest
