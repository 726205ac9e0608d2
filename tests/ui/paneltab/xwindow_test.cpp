// The options window in a real window under an X server of the test's own
// (Xvfb): tab 0 read back from the window is its kept frame, and a click
// of xdotool on a radio button checks it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/sdldev.h"
#include "tests/platform/xscreen.h"
#include "tests/ui/paneltab/fixture.h"

namespace {

// The lambda behind the static runs once per process, so the server is started a single time and a
// failure is remembered for later calls. The environment has to be ready before SDL is opened: no
// Wayland display that SDL might prefer, no headless mode, drawing in software and silent audio.
bool XRunning() {
    static const bool running = [] {
        if (!xscreen::StartServer("1024x768x24")) return false;
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("VEXHEADLESS");
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        return true;
    }();
    return running;
}

// An 8-bit kept frame as 0x00RRGGBB, top row first.
std::vector<uint32_t> Decode(const std::string& bmp, int* width, int* height) {
    // The fields of a BMP are not aligned to four bytes, so they are copied out rather than read
    // through a pointer. This relies on a little-endian machine, as the format is little-endian.
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, bmp.data() + at, 4);
        return v;
    };
    // The file header takes 14 bytes. Offset 10 says where the pixels begin, and the info header
    // at 14 starts with its own size, which is needed below to find the palette.
    const uint32_t offset = u32(10), header = u32(14);
    const int w = static_cast<int>(u32(18));
    int h = static_cast<int>(u32(22));
    // A BMP with a negative height stores its top row first; otherwise the bottom row comes first
    // and the rows are read in reverse.
    const bool topDown = h < 0;
    h = std::abs(h);
    // Rows are padded to a multiple of four bytes: a width of 1021 takes 1024 bytes, and 1024
    // stays as it is.
    const size_t stride = (static_cast<size_t>(w) + 3) & ~size_t{3};
    std::vector<uint32_t> pixels;
    for (int y = 0; y < h; ++y) {
        const size_t row = offset + stride * static_cast<size_t>(topDown ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const auto index = static_cast<uint8_t>(bmp[row + static_cast<size_t>(x)]);
            // The palette follows the info header, with four bytes an entry in the order blue,
            // green, red, unused. With a 40-byte header, index 2 is at 14 + 40 + 8 = 62.
            const size_t entry = 14 + header + 4 * size_t{index};
            const auto b = static_cast<uint8_t>(bmp[entry]), g = static_cast<uint8_t>(bmp[entry + 1]),
                       r = static_cast<uint8_t>(bmp[entry + 2]);
            pixels.push_back((uint32_t{r} << 16) | (uint32_t{g} << 8) | b);
        }
    }
    *width = w;
    *height = h;
    return pixels;
}

class OptionsInX : public OptionsTest {
protected:
    // The backends are installed before the base fixture is set up, so that whatever it creates
    // already uses them. TearDown goes the other way round.
    void SetUp() override {
        if (!XRunning()) GTEST_SKIP() << "Xvfb is not installed; skipped";
        platform::devices::Backends b;
        std::string why;
        ASSERT_TRUE(platform::sdl::Open(b, why)) << why;
        platform::devices::Install(std::move(b));
        OptionsTest::SetUp();
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a skip in SetUp, when nothing was opened that could
        // be closed.
        if (!XRunning()) return;
        OptionsTest::TearDown();
        platform::devices::Stop();
    }
    // Keeps pumping events while the time passes; a plain sleep would leave the click waiting in
    // the queue.
    static void PumpFor(int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) platform::devices::Pump();
    }
};

TEST_F(OptionsInX, TabZeroShowsItsKeptFrameAndTheMouseChecksARadioButton) {
    int width = 0, height = 0;
    const std::vector<uint32_t> kept =
        Decode(vextest::ReadFile(vextest::SourceDir() + "/tests/ui/golden/options0.bmp"), &width, &height);
    ASSERT_EQ(width * height, 1024 * 768);
    std::vector<uint32_t> shown;
    int before = -1, after = -1;
    Run(0, {[] {},
            [&] {
                // The X server may show the frame some time after it was drawn, so the window is
                // read until it matches or ten seconds have passed. The last reading is kept for
                // the comparison at the end.
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                do {
                    platform::devices::Pump();
                    shown = xscreen::Pixels(platform::sdl::XWindow(), width, height);
                } while (shown != kept && std::chrono::steady_clock::now() < end);
                before = Checked(51006);
                RECT r{};
                GetWindowRect(Item(51006), &r);
                // The point is given relative to the X window: 8 pixels in from the control's left
                // edge and halfway down, so a control from 100 to 120 is clicked at 110.
                const std::string command = "xdotool mousemove --window " + std::to_string(platform::sdl::XWindow()) +
                                            " " + std::to_string(r.left + 8) + " " + std::to_string((r.top + r.bottom) / 2) +
                                            " click 1 >/dev/null 2>&1";
                // An ASSERT inside a lambda leaves only this step; the later steps and the checks
                // after Run still take place.
                ASSERT_EQ(std::system(command.c_str()), 0) << command;
                PumpFor(500);
            },
            [] {}, [&] { after = Checked(51006); }, [] { Press(kPaneltabOk); }});
    ASSERT_EQ(shown.size(), kept.size());
    // Differing pixels are counted so that a failure prints one number instead of two lists of
    // 786432 values.
    int wrong = 0;
    for (size_t i = 0; i < shown.size(); ++i) wrong += shown[i] != kept[i];
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(before, BST_UNCHECKED);
    EXPECT_EQ(after, BST_CHECKED);
}

}  // namespace
