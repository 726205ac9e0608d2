// The pilot roster through vexsim itself: the real host, the built screens
// and the data set, driven by the data set's roster script on the manual
// clock. Each frame equals its golden (tests/screens/page10/golden/run/),
// the chosen portrait is saved, and two runs give the same log and frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/testsupport.h"

namespace {

constexpr const char* kFrames[] = {"roster10open.bmp", "roster10.bmp", "roster10squadron.bmp", "roster10file.bmp"};

TEST(RosterRun, TheRosterScriptPlaysThroughVexsimTheSameTwice) {
    std::string logs[2];
    std::string frames[2];
    for (int i = 0; i < 2; ++i) {
        vextest::TempDir run;
        vextest::VexsimRun how;
        how.script = vextest::SourceDir() + "/data/input/roster.txt";
        how.objects = "vexroster";
        ASSERT_EQ(vextest::RunVexsim(run, how), 0) << vextest::ReadFile(run.file("stderr.txt"));
        std::string& log = logs[i];
        log = vextest::ReadFile(run.file("VexRuntime.ERR"));
        for (size_t at = log.find(run.path()); at != std::string::npos; at = log.find(run.path()))
            log.replace(at, run.path().size(), "RUN");
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
        EXPECT_NE(log.find("STATUS: panelhub: front end ends with code 0"), std::string::npos) << log;
        // The portrait chosen on the file is the pilot's now.
        EXPECT_NE(vextest::ReadFile(run.file("UserData/AirWingSettings_0001.Tag")).find("Picture=PPVEXSIM02"),
                  std::string::npos);
        EXPECT_NE(vextest::ReadFile(run.file("UserData/AirWingSettings_0002.Tag")).find("Name=Carrier Air Wing 2"),
                  std::string::npos)
            << "the data set's second air wing";
        for (const char* name : kFrames) {
            const std::string bytes = vextest::ReadFile(run.file(name));
            ASSERT_FALSE(bytes.empty()) << name;
            frames[i] += bytes;
            if (i) continue;
            const std::string golden = vextest::SourceDir() + "/tests/screens/page10/golden/run/" + name;
            if (const char* update = std::getenv("VEX_UPDATE_GOLDEN"); update && *update == '1')
                vextest::WriteFile(golden, bytes);
            EXPECT_TRUE(vextest::ReadFile(golden) == bytes) << "differs from " << golden << " (made: " << run.file(name) << ")";
        }
    }
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_TRUE(frames[0] == frames[1]);
}

}  // namespace
