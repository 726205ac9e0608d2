// The displays in the flight itself: vexsim headless on the data set, the
// player on the carrier's deck stepping display 0 through its pages with
// the controller's keys (the next page, then the tactical and the paddle
// game), each page named in the log as the display shows it. With the debug
// bindings the player's flight takes the loadout that carries the targeting
// pod, and the FLIR page comes into the turn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace {

class DisplayFlight : public testing::Test {
protected:
    // Flies the frames with the script's keys; the run's log.
    std::string Fly(const std::string& script, const char* frames, const char* shots, bool debugKeys = false) {
        vextest::WriteFile(run_.file("pages.txt"), script);
        const std::string program = vextest::BuildDir() + "/bin/vexsim";
        const vextest::ChildResult result = vextest::RunInChild([&] {
            if (chdir(run_.path().c_str()) != 0) _exit(90);
            vextest::WriteFile(run_.file("vexsettings.ini"), "[System]\nFlightScreenResolution=0\n");
            setenv("VEXDATA", vextest::DataSet().c_str(), 1);
            setenv("VEXSETTINGS", run_.file("vexsettings.ini").c_str(), 1);
            setenv("VEXREGISTRY", run_.file("registry.ini").c_str(), 1);
            setenv("VEXOBJECTS", ("vexpages" + std::to_string(getpid())).c_str(), 1);
            setenv("VEXPANELHUB", "1,0", 1);
            setenv("VEXUIMODULE", "PHASEHUB.DLL", 1);  // the test host of the phase script
            setenv("VEXHEADLESS", "1", 1);
            setenv("VEXMANUALCLOCK", "1", 1);
            setenv("VEXCAMPAIGNSEED", "1", 1);
            setenv("VEXFPSLIMIT", "30", 1);
            setenv("VEXFLIGHTFRAMES", frames, 1);
            setenv("VEXSHOTFRAMES", shots, 1);
            setenv("VEXNIGHTMODE", "0", 1);
            setenv("VEXINPUT", run_.file("pages.txt").c_str(), 1);
            for (const char* name : {"VEXNETSESSION", "VEXCLOUDS", "VEXFRAMESTATS", "VEXSOUNDWAV", "VEXCHEATS",
                                     "VEXGIGANTOR", "VEX_RUNFASTER", "VEXNOFADES", "VEXDESKTOP", "VEXDISPLAYMODES",
                                     "VEXNOFLY", "VEXPANELWND", "VEXFLYWINDOW", "VEXLOADDLLS", "QXFOV", "VEXVIEWKEYS"})
                unsetenv(name);
            if (debugKeys) setenv("VEXCHEATS", "1", 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(91);
        });
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.code, 0);
        return vextest::ReadFile(run_.file("VexRuntime.ERR"));
    }
    // The pages display 0 showed, in order.
    static std::vector<int> Shown(const std::string& log, int display) {
        std::vector<int> pages;
        std::istringstream in(log);
        const std::string prefix = "STATUS: MFD: display " + std::to_string(display) + " shows page ";
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) pages.push_back(std::atoi(line.c_str() + prefix.size()));
        return pages;
    }

    vextest::TempDir run_;
};

// A key pressed for 40 ms at each time.
std::string Presses(int key, int from, int every, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        const int t = from + i * every;
        out += std::to_string(t) + " key " + std::to_string(key) + " down\n";
        out += std::to_string(t + 40) + " key " + std::to_string(key) + " up\n";
    }
    return out;
}

TEST_F(DisplayFlight, DisplayZeroShowsEveryPageItMayInTurn) {
    // Once the flight is under way: ] ten times (the next page), then
    // Delete (tactical) and End (paddle).
    const std::string script =
        Presses(27, 60000, 1000, 10) + Presses(211, 70000, 1000, 1) + Presses(207, 71000, 1000, 1);
    const std::string log = Fly(script, "2400", "2390");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    // The page it starts with, the ten after it in the controller's order,
    // then the two of their own keys. The moving map is display 2's alone
    // and the FLIR needs a pod aboard, which the player's own stores are
    // not.
    const std::vector<int> cycle = {0, 1, 4, 5, 6, 7, 8, 9, 10, 11};
    const std::vector<int> shown = Shown(log, 0);
    ASSERT_EQ(shown.size(), 13u) << log;
    const auto first = std::find(cycle.begin(), cycle.end(), shown[0]);
    ASSERT_NE(first, cycle.end());
    for (size_t i = 1; i <= 10; ++i)
        EXPECT_EQ(shown[i], cycle[(size_t(first - cycle.begin()) + i) % cycle.size()]) << i;
    EXPECT_EQ(shown[11], 13);
    EXPECT_EQ(shown[12], 14);
    EXPECT_EQ(Shown(log, 1), std::vector<int>{11});
    EXPECT_EQ(Shown(log, 2), std::vector<int>{3});
    EXPECT_TRUE(std::filesystem::exists(run_.file("vex00000.bmp")));
}

// Ctrl+Alt+4 (the debug loadout key of composition 4) held for a few frames.
std::string PodLoadout(int at) {
    return std::to_string(at) + " key 29 down\n" + std::to_string(at) + " key 56 down\n" + std::to_string(at + 100) +
           " key 5 down\n" + std::to_string(at + 200) + " key 5 up\n" + std::to_string(at + 300) + " key 56 up\n" +
           std::to_string(at + 300) + " key 29 up\n";
}

TEST_F(DisplayFlight, WithThePodAboardDisplayZeroShowsTheFlirInTurn) {
    // The pod's loadout first, then ] eleven times, Delete and End.
    const std::string script = PodLoadout(50000) + Presses(27, 60000, 1000, 11) + Presses(211, 71000, 1000, 1) +
                               Presses(207, 72000, 1000, 1);
    const std::string log = Fly(script, "2400", "1860,2390", true);
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    const std::vector<int> cycle = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11};
    const std::vector<int> shown = Shown(log, 0);
    ASSERT_EQ(shown.size(), 14u) << log;
    const auto first = std::find(cycle.begin(), cycle.end(), shown[0]);
    ASSERT_NE(first, cycle.end());
    for (size_t i = 1; i <= 11; ++i)
        EXPECT_EQ(shown[i], cycle[(size_t(first - cycle.begin()) + i) % cycle.size()]) << i;
    EXPECT_EQ(shown[12], 13);
    EXPECT_EQ(shown[13], 14);
    EXPECT_NE(std::find(shown.begin(), shown.end(), 2), shown.end());
    EXPECT_EQ(Shown(log, 1), std::vector<int>{11});
    EXPECT_EQ(Shown(log, 2), std::vector<int>{3});
    EXPECT_TRUE(std::filesystem::exists(run_.file("vex00000.bmp")));
}

}  // namespace
