// Kept frames of the flight itself: vexsim flies the data set's circuit
// headless on the manual clock with seed 1 and writes screenshots at
// counted frames, which are compared with the frames kept in
// tests/render/golden/ (reduced 4:1; VEX_UPDATE_GOLDEN=1 writes them
// anew). They show what the unit tests' recording scene cannot: the object
// renderers' models, the cockpit overlay and the outside views drawn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "outside/graphics/palette.h"
#include "tests/render/golden.h"
#include "tests/support/testsupport.h"

namespace {

// An 8-bit screenshot: its indices top-down and its colour table.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> indices;
    std::unique_ptr<Palette> palette;
};

uint32_t Word(const std::string& b, size_t at, int size) {
    uint32_t v = 0;
    if (at + size_t(size) <= b.size()) std::memcpy(&v, b.data() + at, size_t(size));
    return v;
}

// Empty when the file is no 8-bit BMP of ours.
Shot ReadShot(const std::string& bytes) {
    Shot shot;
    if (bytes.size() < 54 + 1024 || bytes[0] != 'B' || bytes[1] != 'M' || Word(bytes, 28, 2) != 8) return shot;
    const uint32_t offset = Word(bytes, 10, 4);
    const int width = int(Word(bytes, 18, 4));
    const int height = int(int32_t(Word(bytes, 22, 4)));
    const size_t pitch = (size_t(width) + 3) / 4 * 4;
    if (width <= 0 || height == 0 || offset + pitch * size_t(std::abs(height)) > bytes.size()) return shot;
    std::vector<uint8_t> raw;
    for (int i = 0; i < 256; ++i) {
        const size_t at = 54 + size_t(i) * 4;  // blue, green, red, reserved
        raw.insert(raw.end(), {uint8_t(bytes[at + 2]), uint8_t(bytes[at + 1]), uint8_t(bytes[at]), 0});
    }
    shot.palette.reset(Palette::FromBinary(raw.data(), 256, kFormatRGB));
    shot.width = width, shot.height = std::abs(height);
    shot.indices.resize(size_t(shot.width) * size_t(shot.height));
    for (int y = 0; y < shot.height; ++y) {
        const int row = height > 0 ? shot.height - 1 - y : y;
        std::memcpy(shot.indices.data() + size_t(y) * size_t(width), bytes.data() + offset + size_t(row) * pitch,
                    size_t(width));
    }
    return shot;
}

class FlightShots : public testing::Test {
protected:
    // Flies the circuit for that many frames with the view commands and
    // screenshots listed; the shots in the order taken.
    // input: a script of the run's own folder in place of the circuit.
    std::vector<Shot> Fly(const char* frames, const char* shots, const char* views, bool night, int resolution = 0,
                          const std::string& input = "") {
        const std::string program = vextest::BuildDir() + "/bin/vexsim";
        const vextest::ChildResult result = vextest::RunInChild([&] {
            if (chdir(run_.path().c_str()) != 0) _exit(90);
            // The software renderer at 8 bits: 640 x 480 (0) or 1024 x 768 (2).
            vextest::WriteFile(run_.file("vexsettings.ini"),
                               "[System]\nFlightScreenResolution=" + std::to_string(resolution) + "\n");
            setenv("VEXDATA", vextest::DataSet().c_str(), 1);
            setenv("VEXSETTINGS", run_.file("vexsettings.ini").c_str(), 1);
            setenv("VEXREGISTRY", run_.file("registry.ini").c_str(), 1);
            setenv("VEXOBJECTS", ("vexshots" + std::to_string(getpid())).c_str(), 1);
            setenv("VEXPANELHUB", "1,0", 1);
            setenv("VEXUIMODULE", "PHASEHUB.DLL", 1);  // the test host of the phase script
            setenv("VEXTESTMISSION", "1", 1);  // the data set's mission, as its frames show it
            setenv("VEXHEADLESS", "1", 1);
            setenv("VEXMANUALCLOCK", "1", 1);
            setenv("VEXCAMPAIGNSEED", "1", 1);
            setenv("VEXFPSLIMIT", "30", 1);
            setenv("VEXFLIGHTFRAMES", frames, 1);
            setenv("VEXSHOTFRAMES", shots, 1);
            setenv("VEXVIEWKEYS", views, 1);
            setenv("VEXNIGHTMODE", night ? "1" : "0", 1);
            setenv("VEXINPUT", (input.empty() ? vextest::DataSet() + "/input/circuit.txt" : run_.file(input)).c_str(), 1);
            // Nothing of the caller's environment changes the frames.
            for (const char* name : {"VEXNETSESSION", "VEXCLOUDS", "VEXFRAMESTATS", "VEXSOUNDWAV", "VEXCHEATS",
                                     "VEXGIGANTOR", "VEX_RUNFASTER", "VEXNOFADES", "VEXDESKTOP", "VEXDISPLAYMODES",
                                     "VEXNOFLY", "VEXPANELWND", "VEXFLYWINDOW", "VEXLOADDLLS", "QXFOV"})
                unsetenv(name);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(91);
        });
        std::vector<Shot> taken;
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.code, 0) << Log();
        EXPECT_EQ(Log().find("ERROR"), std::string::npos) << Log();
        for (int n = 0;; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "vex%05d.bmp", n);
            if (!std::filesystem::exists(run_.file(name))) break;
            taken.push_back(ReadShot(vextest::ReadFile(run_.file(name))));
            EXPECT_GT(taken.back().width, 0) << name << " is no 8-bit BMP";
        }
        return taken;
    }
    std::string Log() const { return vextest::ReadFile(run_.file("VexRuntime.ERR")); }

    static void ExpectKept(const std::string& name, const Shot& shot, int width = 640, int height = 480) {
        ASSERT_EQ(shot.width, width);
        ASSERT_EQ(shot.height, height);
        ExpectNotOneColour(shot);
        goldenframe::ExpectNearKeptFrame(
            name, goldenframe::Reduced(shot.indices.data(), shot.width, shot.height, *shot.palette));
    }
    // A blank screen or a full fade has a colour or two; the flat-shaded
    // sea, sky, deck and island some more.
    static void ExpectNotOneColour(const Shot& shot) {
        bool used[256] = {};
        int colours = 0;
        for (uint8_t i : shot.indices) colours += !used[i], used[i] = true;
        EXPECT_GT(colours, 4);
    }

    vextest::TempDir run_;
};

// The chase view on the deck shows the Vex on the carrier's deck by the
// island; the cockpit view after it the panel over the deck ahead.
TEST_F(FlightShots, TheCarrierByDayAndTheCockpitOnTheDeck) {
    const std::vector<Shot> shots = Fly("160", "60,150", "30:ChaseView,100:SnapView", false);
    ASSERT_EQ(shots.size(), 2u) << Log();
    ExpectKept("carrierday.bmp", shots[0]);
    ExpectKept("cockpitdeck.bmp", shots[1]);
}

TEST_F(FlightShots, TheCarrierAtNight) {
    const std::vector<Shot> shots = Fly("70", "60", "30:ChaseView", true);
    ASSERT_EQ(shots.size(), 1u) << Log();
    ExpectKept("carriernight.bmp", shots[0]);
}

// The satellite view straight down on the Vex on the deck, the cockpit in
// the climb-out after the launch, then the chase view behind the Vex in its
// turn.
TEST_F(FlightShots, TheVexFromAboveInTheClimbOutAndInTheChase) {
    const std::vector<Shot> shots =
        Fly("1400", "60,450,1350", "30:SatelliteView,300:SnapView,1200:ChaseView", false);
    ASSERT_EQ(shots.size(), 3u) << Log();
    ExpectKept("satellite.bmp", shots[0]);
    ExpectKept("climbout.bmp", shots[1]);
    ExpectKept("chase.bmp", shots[2]);
}

// The launch on the stick of circuit.txt, a short climb, then from 55 s the
// stick held fully back for 8 s: about 8.8 g, so that the smoothed g passes 6
// and the picture goes black; at frame 1950, a second after the pull, it is
// coming back. The frame is shown in the flight palette darkened by one step
// of the blackout ramp.
constexpr char kPullScript[] = R"(# The catapult launch, then a hard pull
joystick name="Vex Stick" axes=x,y,slider1 buttons=4
2046 joy 0 axis x 32767
2046 joy 0 axis y 32767
2046 key 29 down
2066 key 2 down
2126 key 2 up
2146 key 29 up
2246 key 29 down
2266 key 3 down
2326 key 3 up
2346 key 29 up
2466 key 17 down
2526 key 17 up
2646 joy 0 axis slider1 0
4653 key 42 down
4673 key 46 down
4733 key 46 up
4753 key 42 up
7095 joy 0 axis y 42000
9000 joy 0 axis y 32767
12000 key 34 down
12040 key 34 up
55000 joy 0 axis y 65535
63000 joy 0 axis y 32767
)";

TEST_F(FlightShots, AHardPullBlacksThePictureOut) {
    vextest::WriteFile(run_.file("pull.txt"), kPullScript);
    const std::vector<Shot> shots = Fly("2000", "150,1950", "", false, 0, "pull.txt");
    ASSERT_EQ(shots.size(), 2u) << Log();
    // Before the pull the flight palette, in the fade a step k of the ramp:
    // every colour c - trunc(c x k / 16).
    const Palette& flight = *shots[0].palette;
    const Palette& faded = *shots[1].palette;
    int step = -1;
    for (int k = 1; k <= 16 && step < 0; ++k) {
        bool all = true;
        for (int i = 0; i < 256 && all; ++i) {
            const PaletteEntry a = flight.GetEntry(i), b = faded.GetEntry(i);
            auto down = [k](uint8_t v) { return uint8_t(v - v * k / 16); };
            all = b.r == down(a.r) && b.g == down(a.g) && b.b == down(a.b);
        }
        if (all) step = k;
    }
    EXPECT_GE(step, 4) << "the frame is not shown in a blackout palette";
    EXPECT_LE(step, 12) << "the frame is black";
    ExpectKept("blackout.bmp", shots[1]);
}

// The virtual cockpit chosen before the launch: the coaming and the
// windscreen's frame drawn in the world around the eye, no panel.
TEST_F(FlightShots, TheVirtualCockpitFramesTheViewInTheClimbOut) {
    const std::vector<Shot> shots = Fly("330", "320", "100:VirtualCockpitToggle,101:SnapView", false);
    ASSERT_EQ(shots.size(), 1u) << Log();
    ExpectKept("virtualcockpit.bmp", shots[0]);
}

// The same flight on the 1024 x 768 screen: the deck, the cockpit with its
// larger panel, the chase.
TEST_F(FlightShots, TheFlightAtTenTwentyFour) {
    const std::vector<Shot> shots =
        Fly("1400", "60,150,1350", "30:ChaseView,100:SnapView,1200:ChaseView", false, 2);
    ASSERT_EQ(shots.size(), 3u) << Log();
    ExpectKept("carrier1024.bmp", shots[0], 1024, 768);
    ExpectKept("cockpit1024.bmp", shots[1], 1024, 768);
    ExpectKept("chase1024.bmp", shots[2], 1024, 768);
}

}  // namespace
