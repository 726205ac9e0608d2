// The front end's main road in the SDL window of an X server of the test's
// own (Xvfb), driven by xdotool as a player would drive it: a headless run
// of a front-end script first gives the centre of each control it clicks
// (its log's "click on control N at X, Y"), then vexsim in the window gets
// those clicks and the script's keys from xdotool, and every screen the
// script takes a frame of, read back from the window, equals its headless
// golden at scale 1. The planning map's waypoint is dragged there as well.
// Waits are on the program's log and the window's pixels, with generous
// limits: the machine may be loaded.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/xscreen.h"
#include "tests/support/testsupport.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kWaitSeconds = 180;

bool XRunning() {
    static const bool running = [] {
        if (!xscreen::StartServer("1024x768x24")) return false;
        return std::system("xdotool version >/dev/null 2>&1") == 0;
    }();
    return running;
}

#define NEED_X()                                                                          \
    do {                                                                                  \
        if (!XRunning()) GTEST_SKIP() << "Xvfb or xdotool is not installed; skipped"; \
    } while (0)

bool Xdotool(const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0; }

// Polls until done or the limit; true when done.
bool WaitFor(const std::function<bool()>& done, int seconds = kWaitSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A golden 8-bit BMP as 0x00RRGGBB, top row first; empty when unreadable.
std::vector<uint32_t> GoldenPixels(const std::string& path) {
    const std::string bmp = vextest::ReadFile(path);
    std::vector<uint32_t> pixels;
    if (bmp.size() < 54 + 1024 + size_t(kWidth) * kHeight) return pixels;
    uint32_t offset = 0;
    std::memcpy(&offset, bmp.data() + 10, 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const auto index = static_cast<uint8_t>(bmp[offset + size_t(kHeight - 1 - y) * kWidth + size_t(x)]);
            const auto* c = reinterpret_cast<const uint8_t*>(bmp.data()) + 54 + 4 * index;
            pixels.push_back(uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0]);
        }
    return pixels;
}

// One step of a front-end script (platform/README-input.md) as the window
// replays it.
struct Step {
    std::string kind;  // click, key, frame, answer
    int id = 0;        // the control, the key
    std::string name;  // the frame
};

std::vector<Step> ReadScript(const std::string& path) {
    std::vector<Step> steps;
    std::istringstream in(vextest::ReadFile(path));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string ui, kind, value;
        if (!(words >> ui >> kind >> value) || ui != "ui") continue;
        if (kind == "click") steps.push_back({kind, std::stoi(value), ""});
        else if (kind == "key") steps.push_back({kind, std::stoi(value, nullptr, 16), ""});
        else if (kind == "frame") steps.push_back({kind, 0, value});
        else if (kind == "answer") steps.push_back({kind, std::stoi(value), ""});
    }
    return steps;
}

// The screens' own lines: a screen shown, what a screen did. Before each
// click the window's run must have come as far as the headless one had.
bool ScreenLine(const std::string& line) {
    return line.rfind("STATUS: panelsvc: screen ", 0) == 0 || line.rfind("STATUS: page", 0) == 0;
}

size_t ScreenLines(const std::string& log) {
    size_t n = 0;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) n += ScreenLine(line);
    return n;
}

// The points the headless run clicked, in order, each with the number of
// screen lines before it.
struct Click {
    int x = 0, y = 0;
    size_t after = 0;
};

std::vector<Click> ClickPoints(const std::string& log) {
    std::vector<Click> points;
    std::istringstream in(log);
    size_t lines = 0;
    for (std::string line; std::getline(in, line);) {
        int id = 0, x = 0, y = 0;
        if (std::sscanf(line.c_str(), "STATUS: input script: click on control %d at %d, %d", &id, &x, &y) == 3)
            points.push_back({x, y, lines});
        lines += ScreenLine(line);
    }
    return points;
}

std::string KeyName(int key) {
    switch (key) {
        case 0x0D: return "Return";
        case 0x1B: return "Escape";
        case 0x28: return "Down";
        case 0x26: return "Up";
        default: return "";
    }
}

// vexsim in the window of the test's X server, from a run folder of its
// own, with the main road's seed, joystick and flights.
class WindowRoad {
public:
    ~WindowRoad() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    void Start() {
        vextest::WriteFile(run_.file("lsan.supp"),
                           "leak:libGLX_mesa.so\nleak:libEGL_mesa.so\nleak:swrast_dri.so\nleak:libgallium\n"
                           "leak:libLLVM\nleak:libdbus-1.so\nleak:libX11.so\nleak:libSDL2\n");
        const std::string program = vextest::BuildDir() + "/bin/vexsim";
        const std::string runtime = run_.file("runtime");
        mkdir(runtime.c_str(), 0700);
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ != 0) return;
        if (chdir(run_.path().c_str()) != 0) _exit(90);
        const std::string output = run_.file("output.txt");
        if (!freopen(output.c_str(), "w", stdout) || !freopen(output.c_str(), "a", stderr)) _exit(90);
        for (const char* name : {"VEXHEADLESS", "WAYLAND_DISPLAY", "VEXFLYWINDOW", "VEXPANELWND", "VEXFRAMESTATS",
                                 "VEXPANELHUB", "VEXUIMODULE", "VEXNETSESSION", "VEXINPUT", "VEXMSGBOX",
                                 "VEXSHOTFRAMES", "VEXTESTMISSION", "SDL_VIDEODRIVER"})
            unsetenv(name);
        setenv("VEXDATA", vextest::DataSet().c_str(), 1);
        setenv("VEXSETTINGS", run_.file("vexsettings.ini").c_str(), 1);
        setenv("VEXREGISTRY", run_.file("registry.ini").c_str(), 1);
        setenv("VEXOBJECTS", ("vexsdlroad" + std::to_string(getpid())).c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // The real clock: the front end's timers run on it while it waits
        // for the window's input.
        unsetenv("VEXMANUALCLOCK");
        setenv("VEXCAMPAIGNSEED", "1", 1);
        setenv("VEXFPSLIMIT", "30", 1);
        setenv("VEXJOYSTICK", "", 1);
        setenv("VEXFLIGHTFRAMES", "60", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("LSAN_OPTIONS", ("suppressions=" + run_.file("lsan.supp") + ":print_suppressions=0").c_str(), 1);
        setenv("MESA_SHADER_CACHE_DIR", run_.file("mesa").c_str(), 1);
        alarm(900);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(91);
    }

    std::string Log() const { return vextest::ReadFile(run_.file("VexRuntime.ERR")); }
    // The whole log and the program's terminal output, for a failure.
    std::string Report() const {
        return "\n--- VexRuntime.ERR ---\n" + Log() + "\n--- stdout and stderr ---\n" +
               vextest::ReadFile(run_.file("output.txt"));
    }
    bool Running() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
        pid_ = -1;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    // Waits until the log holds part at least n times (and the program runs).
    bool WaitLogged(const std::string& part, size_t n = 1) {
        return WaitFor([&] { return Count(Log(), part) >= n || !Running(); }) && Count(Log(), part) >= n;
    }
    bool WaitWindow() {
        return WaitFor([&] {
            window_ = xscreen::FindWindow("vexsim");
            return window_ != 0 || !Running();
        }) && window_ != 0;
    }
    bool WaitScreenLines(size_t n) {
        return WaitFor([&] { return ScreenLines(Log()) >= n || !Running(); }) && ScreenLines(Log()) >= n;
    }
    std::vector<uint32_t> Shown() const { return xscreen::Pixels(window_, kWidth, kHeight); }
    // Waits until the window shows the golden outside the masked
    // rectangles; the number of pixels that still differ.
    size_t WaitGolden(const std::vector<uint32_t>& golden, const std::vector<std::array<int, 4>>& masks) {
        size_t wrong = golden.size();
        WaitFor([&] {
            const std::vector<uint32_t> shown = Shown();
            if (shown.size() != golden.size()) return !Running();
            wrong = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    bool masked = false;
                    for (const auto& m : masks) masked |= x >= m[0] && y >= m[1] && x < m[0] + m[2] && y < m[1] + m[3];
                    const size_t at = size_t(y) * kWidth + size_t(x);
                    wrong += !masked && shown[at] != golden[at];
                }
            return wrong == 0 || !Running();
        });
        return wrong;
    }
    int Wait() {
        WaitFor([&] { return !Running(); });
        return exitCode_;
    }
    std::string Id() const { return std::to_string(window_); }
    // The mouse where no control plays an animation: on the screens'
    // bottom strip, below the message line.
    void Park() const { Xdotool("mousemove --window " + Id() + " 500 765"); }
    void ClickAt(int x, int y) const {
        EXPECT_TRUE(Xdotool("mousemove --window " + Id() + " " + std::to_string(x) + " " + std::to_string(y) +
                            " click 1"));
    }
    // Exit at (x, y), then Return (each box's first answer: save what is
    // not saved, then leave) once a box is drawn, until the front end ends;
    // true when it ended with code 0.
    bool Leave(int x, int y) {
        std::vector<uint32_t> before = Shown();
        ClickAt(x, y);
        for (int box = 0; box < 8 && Count(Log(), kEnded) == 0 && Running(); ++box) {
            WaitFor([&] { return Shown() != before || !Running(); }, 30);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            before = Shown();
            Xdotool("key --window " + Id() + " Return");
            WaitFor([&] { return Count(Log(), kEnded) > 0 || !Running(); }, 15);
        }
        return Count(Log(), kEnded) > 0;
    }
    static constexpr const char* kEnded = "STATUS: panelhub: front end ends with code 0";

    vextest::TempDir run_;
    pid_t pid_ = -1;
    int exitCode_ = -1;
    unsigned long window_ = 0;
};

// The headless run of a script: its log, with every click's point.
std::string Headless(vextest::TempDir& run, const std::string& script) {
    vextest::VexsimRun how;
    how.script = script;
    how.objects = "vexsdlroadheadless";
    how.env = {{"VEXCAMPAIGNSEED", "1"}, {"VEXJOYSTICK", ""}, {"VEXFLIGHTFRAMES", "60"}};
    how.seconds = 600;
    EXPECT_EQ(vextest::RunVexsim(run, how), 0) << vextest::ReadFile(run.file("VexRuntime.ERR"));
    return vextest::ReadFile(run.file("VexRuntime.ERR"));
}

// Compared around what the mouse's way and the real clock change: the
// message line shows the help of the control the mouse last crossed, the
// briefing's clock and the campaign screen's looping pictures and buttons
// run on their own time.
std::vector<std::array<int, 4>> MasksOf(const std::string& frame) {
    std::vector<std::array<int, 4>> masks{{119, 736, 728, 20}};
    if (frame.rfind("briefing13", 0) == 0 || frame.rfind("single13", 0) == 0) masks.push_back({179, 144, 58, 46});
    if (frame.rfind("campaign5", 0) == 0 || frame.rfind("single5", 0) == 0)
        for (const std::array<int, 4>& loop : {std::array<int, 4>{339, 143, 63, 53}, {227, 251, 797, 70},
                                               {513, 319, 59, 34}, {640, 319, 65, 38}, {849, 336, 56, 50},
                                               {919, 384, 83, 71}})
            masks.push_back(loop);
    return masks;
}

TEST(SdlRoad, TheMainRoadPlaysInTheWindowAndEveryScreenEqualsItsGolden) {
    NEED_X();
    const std::string script = vextest::SourceDir() + "/data/input/mainroad.txt";
    vextest::TempDir headless;
    const std::vector<Click> points = ClickPoints(Headless(headless, script));
    const std::vector<Step> steps = ReadScript(script);
    size_t clicks = 0;
    for (const Step& s : steps) clicks += s.kind == "click";
    ASSERT_EQ(points.size(), clicks) << vextest::ReadFile(headless.file("VexRuntime.ERR"));

    WindowRoad road;
    road.Start();
    ASSERT_TRUE(road.WaitWindow()) << "no vexsim window" << road.Report();
    road.Park();
    size_t click = 0;
    size_t dialogs = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.kind + " " + std::to_string(s.id) + " " + s.name);
        if (s.kind == "frame") {
            const std::vector<uint32_t> golden =
                GoldenPixels(vextest::SourceDir() + "/tests/screens/golden/road/" + s.name);
            ASSERT_FALSE(golden.empty()) << s.name;
            EXPECT_EQ(road.WaitGolden(golden, MasksOf(s.name)), 0u) << s.name << " differs in the window" << road.Report();
        } else if (s.kind == "click") {
            const Click at = points[click++];
            ASSERT_TRUE(road.WaitScreenLines(at.after)) << "the screens do not come as far" << road.Report();
            const std::string clicked = "STATUS: panelhub: control " + std::to_string(s.id) + " clicked";
            const size_t before = Count(road.Log(), clicked);
            if (s.id == 1002) {
                EXPECT_TRUE(road.Leave(at.x, at.y)) << road.Report();
                break;
            }
            // Parked at once, before the next screen's controls can take
            // the hover.
            ASSERT_TRUE(Xdotool("mousemove --window " + road.Id() + " " + std::to_string(at.x) + " " +
                                std::to_string(at.y) + " click 1 mousemove --window " + road.Id() + " 500 765"));
            ASSERT_TRUE(road.WaitLogged(clicked, before + 1)) << "no click on " << s.id << road.Report();
            road.Park();
        } else if (s.kind == "key") {
            // A key goes to the box or dialog the last click opened, once
            // it is drawn; Return and Escape close it.
            const std::vector<uint32_t> before = road.Shown();
            WaitFor([&] { return road.Shown() != before; }, 5);
            ASSERT_TRUE(Xdotool("key --window " + road.Id() + " " + KeyName(s.id)));
            if (s.id == 0x0D || s.id == 0x1B) {
                ASSERT_TRUE(road.WaitLogged("STATUS: Framework dialog ", ++dialogs)) << road.Report();
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
        }
    }
    EXPECT_EQ(road.Wait(), 0) << road.Report();
    const std::string log = road.Log();
    EXPECT_NE(log.find("STATUS: Devices: window (SDL2, x11)"), std::string::npos) << road.Report();
    EXPECT_NE(log.find("Takeoff!!"), std::string::npos) << road.Report();
    EXPECT_NE(log.find("STATUS: page16: on to screen 17"), std::string::npos) << road.Report();
    EXPECT_NE(log.find("STATUS: panelhub: control 15008 clicked"), std::string::npos) << road.Report();
}

// The planning map in the window: in edit mode an xdotool drag of a route
// waypoint calls the waypoint change once for each move of the mouse.
TEST(SdlRoad, ADragOnThePlanningMapMovesTheWaypointOncePerMove) {
    NEED_X();
    vextest::TempDir headless;
    const std::string script = headless.file("planning.txt");
    vextest::WriteFile(script,
                       "ui wait 1000\nui expect 1101 \"Main menu\"\nui click 1105\nui wait 500\nui expect 15004\n"
                       "ui click 15004\nui wait 1000\nui expect 23007\nui click 23007\nui wait 1000\n"
                       "ui expect 24003\nui click 24003\nui wait 600\nui answer 6\nui click 1002\n");
    const std::string headlessLog = Headless(headless, script);
    const std::vector<Click> points = ClickPoints(headlessLog);
    ASSERT_EQ(points.size(), 5u) << headlessLog;
    int number = 0, x = 0, y = 0;
    {
        const size_t at = headlessLog.find("STATUS: page14: waypoint ");
        ASSERT_NE(headlessLog.find(" can be dragged at ", at), std::string::npos) << headlessLog;
        std::istringstream in(headlessLog.substr(headlessLog.find("STATUS: page14: waypoint ")));
        std::string line;
        std::getline(in, line);
        ASSERT_EQ(std::sscanf(line.c_str(), "STATUS: page14: waypoint %d can be dragged at %d, %d", &number, &x, &y), 3)
            << line;
    }

    WindowRoad road;
    road.Start();
    ASSERT_TRUE(road.WaitWindow()) << "no vexsim window" << road.Report();
    road.Park();
    const std::vector<uint32_t> menu = GoldenPixels(vextest::SourceDir() + "/tests/screens/golden/road/menu1.bmp");
    ASSERT_EQ(road.WaitGolden(menu, {}), 0u) << "no menu in the window" << road.Report();
    const int ids[] = {1105, 15004, 23007, 24003};
    for (size_t i = 0; i < 4; ++i) {
        const std::string clicked = "STATUS: panelhub: control " + std::to_string(ids[i]) + " clicked";
        ASSERT_TRUE(road.WaitScreenLines(points[i].after)) << "the screens do not come as far" << road.Report();
        road.ClickAt(points[i].x, points[i].y);
        ASSERT_TRUE(road.WaitLogged(clicked)) << "no click on " << ids[i] << road.Report();
    }
    const std::string at = "STATUS: page14: waypoint " + std::to_string(number) + " can be dragged at " +
                           std::to_string(x) + ", " + std::to_string(y);
    ASSERT_TRUE(road.WaitLogged(at)) << road.Report();
    // A click picks the waypoint up and drops it where it is.
    road.ClickAt(x, y);
    ASSERT_TRUE(road.WaitLogged("STATUS: page14: waypoint " + std::to_string(number) + " picked up")) << road.Report();
    // Down on the waypoint, three moves, each waited for, then up.
    ASSERT_TRUE(Xdotool("mousemove --window " + road.Id() + " " + std::to_string(x) + " " + std::to_string(y)));
    ASSERT_TRUE(Xdotool("mousedown 1"));
    ASSERT_TRUE(road.WaitLogged("STATUS: page14: waypoint " + std::to_string(number) + " picked up", 2))
        << road.Report();
    const std::string dragged = "STATUS: page14: waypoint " + std::to_string(number) + " dragged to ";
    for (int k = 1; k <= 3; ++k) {
        const int mx = x + 12 * k, my = y + 8 * k;
        ASSERT_TRUE(Xdotool("mousemove --window " + road.Id() + " " + std::to_string(mx) + " " + std::to_string(my)));
        ASSERT_TRUE(road.WaitLogged(dragged + std::to_string(mx) + ", " + std::to_string(my))) << road.Report();
        EXPECT_EQ(Count(road.Log(), dragged), size_t(k)) << road.Report();
    }
    ASSERT_TRUE(Xdotool("mouseup 1"));
    // The drop moves it once more, as the last place it was dragged to.
    const std::string dropped = "STATUS: page14: waypoint " + std::to_string(number) + " dropped";
    EXPECT_TRUE(road.WaitLogged(dropped)) << road.Report();
    EXPECT_EQ(Count(road.Log(), dragged), 3u) << road.Report();
    EXPECT_TRUE(road.Leave(points[4].x, points[4].y)) << road.Report();
    EXPECT_EQ(road.Wait(), 0) << road.Report();
}

}  // namespace
