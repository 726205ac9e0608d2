// vexsim in a window of an X server of the test's own (Xvfb): the frame
// the window shows during the flight is the one its screenshot keeps, in
// the software renderer's 8 bits and Direct3D's 16.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/xscreen.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;

bool XRunning() {
    return xscreen::StartServer(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24");
}

uint32_t Get16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t Get32(const uint8_t* p) { return Get16(p) | Get16(p + 2) << 16; }

// A channel of a masked pixel widened to 8 bits, as the window widens it.
uint32_t Channel(uint32_t v, uint32_t mask) {
    const int shift = __builtin_ctz(mask);
    return ((v & mask) >> shift) * 255 / (mask >> shift);
}

// A BMP as the program writes it: 0xRRGGBB per pixel, top row first.
struct Bitmap {
    int width = 0, height = 0, bits = 0;
    std::vector<uint32_t> table;  // 8 bits: the colour table, 0xRRGGBB
    std::vector<uint32_t> colours;
};

Bitmap ReadBitmap(const std::string& file) {
    Bitmap bmp;
    const auto* p = reinterpret_cast<const uint8_t*>(file.data());
    if (file.size() < 54 || p[0] != 'B' || p[1] != 'M') return bmp;
    const uint32_t offset = Get32(p + 10);
    const int width = static_cast<int>(Get32(p + 18)), height = static_cast<int>(Get32(p + 22));
    const int bits = static_cast<int>(Get16(p + 28));
    const uint32_t compression = Get32(p + 30);
    if ((bits != 8 && bits != 16) || width < 1 || height < 1) return bmp;
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bits == 16 && compression == 3)
        for (int i = 0; i < 3; ++i) masks[i] = Get32(p + 54 + 4 * i);
    if (bits == 8)
        for (int i = 0; i < 256; ++i) {
            const uint8_t* q = p + 54 + 4 * i;
            bmp.table.push_back(uint32_t(q[2]) << 16 | q[1] << 8 | q[0]);
        }
    const size_t row = (static_cast<size_t>(width) * bits / 8 + 3) & ~size_t{3};
    if (file.size() < offset + row * height) return bmp;
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* px = p + offset + y * row + x * bits / 8;
            if (bits == 8) {
                bmp.colours.push_back(bmp.table[*px]);
            } else {
                const uint32_t v = Get16(px);
                bmp.colours.push_back(Channel(v, masks[0]) << 16 | Channel(v, masks[1]) << 8 | Channel(v, masks[2]));
            }
        }
    bmp.width = width;
    bmp.height = height;
    bmp.bits = bits;
    return bmp;
}

struct Renderer {
    const char* name;
    const char* device;  // the settings' Direct3D device; empty: the software renderer
    int bits;            // of the flight's screen
};

void PrintTo(const Renderer& r, std::ostream* out) { *out << r.name; }

class WindowRun : public testing::TestWithParam<Renderer> {
protected:
    void SetUp() override {
        if (!XRunning()) GTEST_SKIP() << "Xvfb is not installed; skipped";
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // vexsim in the run folder: the front end's flight code, a flight of
    // frames on the manual clock and a screenshot (Ctrl+S) during it.
    void Start() {
        const Renderer& r = GetParam();
        vextest::WriteFile(run_.file("vexsettings.ini"), std::string("[System]\nDirect3DDevice=") + r.device + "\n");
        vextest::WriteFile(run_.file("shot.txt"), "8000 key 29 down\n8020 key 31 down\n8060 key 31 up\n8100 key 29 up\n");
        // The system's GL, EGL and desktop libraries keep some memory for
        // the process.
        vextest::WriteFile(run_.file("lsan.supp"),
                           "leak:libGLX_mesa.so\nleak:libEGL_mesa.so\nleak:swrast_dri.so\nleak:libgallium\n"
                           "leak:libLLVM\nleak:libdbus-1.so\nleak:libX11.so\n");
        const std::string program = vextest::BuildDir() + "/bin/vexsim";
        const std::string objects = "vexwindowtest" + std::to_string(getpid()) + r.name;
        pid_ = fork();
        if (pid_ != 0) return;
        if (chdir(run_.path().c_str()) != 0) _exit(90);
        const std::string output = run_.file("output.txt");
        if (!freopen(output.c_str(), "w", stdout) || !freopen(output.c_str(), "a", stderr)) _exit(90);
        for (const char* name : {"VEXHEADLESS", "WAYLAND_DISPLAY", "VEXFLYWINDOW", "VEXPANELWND", "VEXFRAMESTATS",
                                 "SDL_RENDER_DRIVER", "SDL_VIDEODRIVER"})
            unsetenv(name);
        setenv("VEXDATA", vextest::DataSet().c_str(), 1);
        setenv("VEXSETTINGS", run_.file("vexsettings.ini").c_str(), 1);
        setenv("VEXREGISTRY", run_.file("registry.ini").c_str(), 1);
        setenv("VEXOBJECTS", objects.c_str(), 1);
        setenv("VEXUIMODULE", "PHASEHUB.DLL", 1);
        setenv("VEXPANELHUB", "1,0", 1);
        setenv("VEXMANUALCLOCK", "1", 1);
        setenv("VEXCAMPAIGNSEED", "1", 1);
        setenv("VEXFPSLIMIT", "30", 1);
        setenv("VEXFLIGHTFRAMES", "600", 1);
        setenv("VEXINPUT", run_.file("shot.txt").c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("LSAN_OPTIONS", ("suppressions=" + run_.file("lsan.supp") + ":print_suppressions=0").c_str(), 1);
        setenv("MESA_SHADER_CACHE_DIR", run_.file("mesa").c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(91);
    }

    std::string Log() const { return vextest::ReadFile(run_.file("VexRuntime.ERR")); }
    // What a failure needs first: how the program ended, the end of what it
    // printed (a sanitizer's report goes there) and the end of its log.
    std::string Report() const {
        auto tail = [](const std::string& text, size_t size) {
            return text.size() > size ? "..." + text.substr(text.size() - size) : text;
        };
        std::string how = pid_ > 0 ? "running" : "ended";
        if (status_ >= 0)
            how = WIFEXITED(status_)     ? "exit code " + std::to_string(WEXITSTATUS(status_))
                  : WIFSIGNALED(status_) ? "signal " + std::to_string(WTERMSIG(status_))
                                         : how;
        return "vexsim: " + how + "\n--- output:\n" + tail(vextest::ReadFile(run_.file("output.txt")), 4000) +
               "\n--- log:\n" + tail(Log(), 8000);
    }
    // Whether the program still runs; once it has ended, its status is kept.
    bool Running() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
        status_ = status;
        pid_ = -1;
        return false;
    }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

    // Waits for the program to end; its exit code, or -1.
    int Wait(int seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                status_ = status;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    vextest::TempDir run_;
    pid_t pid_ = -1;
    int status_ = -1;
};

TEST_P(WindowRun, TheWindowShowsTheFrameItsScreenshotKeeps) {
    const Renderer& r = GetParam();
    Start();
    ASSERT_GT(pid_, 0);
    // Held still once the screenshot is written: the window keeps the frame.
    // A loaded machine is slow: the waits go by what the program has done.
    bool shot = false;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
         !shot && std::chrono::steady_clock::now() < end;) {
        shot = Logged("STATUS: Screenshot: ");
        if (shot) break;
        ASSERT_TRUE(Running()) << "vexsim ended before its screenshot\n" << Report();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(shot) << Report();
    ASSERT_EQ(kill(pid_, SIGSTOP), 0);
    ASSERT_TRUE(Logged("STATUS: Devices: window (SDL2, x11)")) << Log();
    const Bitmap bmp = ReadBitmap(vextest::ReadFile(run_.file("vex00000.bmp")));
    ASSERT_EQ(bmp.bits, r.bits);
    const unsigned long window = xscreen::FindWindow("vexsim");
    ASSERT_NE(window, 0u);
    xscreen::Place place;
    ASSERT_TRUE(xscreen::PlaceOf(window, &place));
    // Sized for the frame (no scaling) and centred for that size.
    EXPECT_EQ(place.width, bmp.width);
    EXPECT_EQ(place.height, bmp.height);
    EXPECT_EQ(place.x, (place.screenWidth - bmp.width) / 2);
    EXPECT_EQ(place.y, (place.screenHeight - bmp.height) / 2);
    EXPECT_EQ(place.screenWidth, kScreenWidth);

    // The frame after the screenshot's may not be shown yet: a few more
    // steps until it is. A flight that moves may change a few of the
    // pixels that are not black.
    size_t differ = 0, lit = 0, shownLit = 0;
    // Each step lets the program run 5 ms; a loaded machine may give it no
    // time in one, so the steps go on for up to a minute.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         std::chrono::steady_clock::now() < end;) {
        const std::vector<uint32_t> shown = xscreen::Pixels(window, bmp.width, bmp.height);
        ASSERT_EQ(shown.size(), bmp.colours.size());
        differ = lit = shownLit = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            differ += shown[i] != bmp.colours[i];
            lit += shown[i] != 0 || bmp.colours[i] != 0;
            shownLit += shown[i] != 0;
        }
        if (shownLit > 0 && differ * 100 <= lit) break;
        kill(pid_, SIGCONT);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        kill(pid_, SIGSTOP);
    }
    ASSERT_EQ(kill(pid_, SIGCONT), 0);
    EXPECT_GT(shownLit, 0u) << "the window is black";
    EXPECT_LE(differ * 100, lit) << differ << " of the " << lit << " pixels that are not black differ";

    if (r.bits == 8) {
        // Grey only while the flight has no palette of its own, and said so.
        bool grey = true, zero = true;
        for (uint32_t i = 0; i < 256; ++i) {
            grey = grey && bmp.table[i] == (i << 16 | i << 8 | i);
            zero = zero && bmp.table[i] == 0;
        }
        EXPECT_FALSE(zero);
        EXPECT_EQ(grey, Logged("without a palette is shown in shades of grey")) << Log();
    }
    EXPECT_EQ(Wait(300), 0) << Report();
    EXPECT_TRUE(Logged("the headless flight ends after 600 frames")) << Log();
}

INSTANTIATE_TEST_SUITE_P(Renderers, WindowRun,
                         testing::Values(Renderer{"Software", "", 8}, Renderer{"Direct3D", "Direct3D HAL", 16}),
                         [](const testing::TestParamInfo<Renderer>& info) { return std::string(info.param.name); });

}  // namespace
