// The drawing library started over a data folder of its own (with the
// bitmap font and the faces' fonts when asked), the headless display's desktop at 1024 x 768,
// and the program's bitmap calls put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "outside/graphics/headless.h"
#include "outside/graphics/writers.h"
#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "platform/display.h"
#include "tests/support/testsupport.h"
#include "tools/uiart/uifonts.h"
#include "ui/panelgfx/panelgfx.h"
#include "ui/panelwnd/panelwnd.h"

// Starts the drawing library afresh for each derived test. SetUp fills the temporary data folder,
// then starts settings, display, panelwnd and panelgfx in that order, and TearDown ends them in
// reverse. The bitmap calls are copied after start-up and put back first, so a test may replace
// them freely.
class FrontEndTest : public testing::Test {
protected:
    explicit FrontEndTest(bool withFont = false) : withFont_(withFont) {}

    void SetUp() override {
        setenv("VEXDATA", dir_.path().c_str(), 1);
        // The font files have to be on disk before PanelgfxInit runs, because that call loads them
        // and logs an error or a warning for a bad or missing one.
        if (withFont_) {
            const std::string source = vextest::ReadFile(vextest::SourceDir() + "/data/fonts/e_font01.txt");
            const std::vector<uint8_t> font = WriteFontFile(FontFromText(source));
            vextest::WriteFile(dir_.file("E_FONT01.FNT"), std::string(font.begin(), font.end()));
            const std::string fonts = vextest::SourceDir() + "/data/fonts/";
            for (const uifonts::FontFile& f : uifonts::Build(vextest::ReadFile(fonts + "uifonts.txt"),
                                                             vextest::ReadFile(fonts + "strokes.txt"), source))
                vextest::WriteFile(dir_.file(f.name), std::string(f.bytes.begin(), f.bytes.end()));
        }
        ASSERT_TRUE(SettingsInit(dir_.file("vexsettings.ini").c_str()));
        platform::SetDesktopMode({1024, 768, 16});
        graphics::ResetDisplay();
        PanelwndInit();
        PanelgfxInit();
        saved_ = G_fpMiscellaneous;
    }
    void TearDown() override {
        G_fpMiscellaneous = saved_;
        PanelgfxTerm();
        PanelwndTerm();
        graphics::ResetDisplay();
        SettingsTerm();
        unsetenv("VEXDATA");
    }

    // Protected so that derived tests can add, spoil or remove files beside the fonts.
    vextest::TempDir dir_;

private:
    bool withFont_;
    _FP_MISCELLANEOUS saved_{};
};
