// The training screen through vexsim itself: the real host, the built
// screens and the data set, driven by the data set's training script on
// the manual clock with a take-off that needs no joystick and a flight of
// a few frames. The screen's frames equal their goldens
// (tests/screens/golden/training/) and two runs give the same log and frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace {

struct Flown {
    std::string log;
    std::vector<std::string> frames;
};

Flown PlayTraining() {
    vextest::TempDir run;
    vextest::VexsimRun how;
    how.script = vextest::SourceDir() + "/data/input/training.txt";
    how.objects = "vextraining";
    how.env = {{"VEXCAMPAIGNSEED", "1"}, {"VEXJOYSTICK", ""}, {"VEXFLIGHTFRAMES", "60"}};
    EXPECT_EQ(vextest::RunVexsim(run, how), 0);
    Flown result;
    result.log = vextest::ReadFile(run.file("VexRuntime.ERR"));
    for (size_t at = result.log.find(run.path()); at != std::string::npos; at = result.log.find(run.path()))
        result.log.replace(at, run.path().size(), "RUN");
    for (const char* name : {"training3.bmp", "description3.bmp", "after3.bmp"}) {
        const std::string bytes = vextest::ReadFile(run.file(name));
        EXPECT_FALSE(bytes.empty()) << name;
        const std::string golden = vextest::SourceDir() + "/tests/screens/golden/training/" + name;
        if (const char* update = std::getenv("VEX_UPDATE_GOLDEN"); update && *update == '1')
            vextest::WriteFile(golden, bytes);
        EXPECT_TRUE(vextest::ReadFile(golden) == bytes) << "differs from " << golden << " (made: " << run.file(name) << ")";
        result.frames.push_back(bytes);
    }
    return result;
}

TEST(TrainingRoad, ATrainingMissionFliesAndTheFrontEndComesBackToTraining) {
    const Flown first = PlayTraining();
    const std::string& log = first.log;
    size_t at = 0;
    for (const char* line :
         {"STATUS: Front end: start at screen 0 (1)", "STATUS: panelhub: control 1103 clicked",
          "STATUS: input script: control 13003 is there", "STATUS: panelhub: control 13007 clicked",
          "STATUS: input script: control 13022 is there", "STATUS: panelhub: control 13021 clicked",
          "STATUS: panelhub: control 13006 clicked", "STATUS: panelhub: control 13003 clicked",
          "Campaign System: Generating Configured Mission",
          "STATUS: page03: training mission 0 launched (train00.ini, time of day 0)", "STATUS: panelhub: front end ends with code 1",
          "STATUS: Flight: start", "STATUS: FlyWindow: the flight ends in state 2: ended after 60 frames",
          "STATUS: Flight: next front end at screen 3 (0)", "STATUS: input script: control 13003 is there",
          "STATUS: panelhub: control 13004 clicked", "STATUS: input script: control 1101 is there with its text",
          "STATUS: panelhub: front end ends with code 0"}) {
        at = log.find(line, at);
        EXPECT_NE(at, std::string::npos) << "no \"" << line << "\" in its place\n" << log;
        if (at == std::string::npos) break;
    }
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    // The welcome voice of the first visit, the other one after the flight.
    const Flown second = PlayTraining();
    EXPECT_TRUE(first.log == second.log);
    EXPECT_TRUE(first.frames == second.frames);
}

}  // namespace
