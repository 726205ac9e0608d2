// The front end's main road through vexsim itself: the real host, the
// built screens and the data set, driven by the data set's main-road
// scripts on the manual clock with a fixed campaign seed, a take-off that
// needs no joystick and flights of a few frames. Each screen's frame
// equals its golden (tests/screens/golden/road/) and two runs of a script
// give the same log and frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace {

int RunRoad(vextest::TempDir& run, const std::string& script) {
    vextest::VexsimRun how;
    how.script = vextest::SourceDir() + "/data/input/" + script;
    how.objects = "vexmainroad";
    how.env = {{"VEXCAMPAIGNSEED", "1"}, {"VEXJOYSTICK", ""}, {"VEXFLIGHTFRAMES", "60"}};
    return vextest::RunVexsim(run, how);
}

// The frame against its kept golden, byte for byte.
void ExpectGolden(const vextest::TempDir& run, const std::string& name) {
    const std::string bytes = vextest::ReadFile(run.file(name));
    ASSERT_FALSE(bytes.empty()) << name;
    const std::string path = vextest::SourceDir() + "/tests/screens/golden/road/" + name;
    if (const char* update = std::getenv("VEX_UPDATE_GOLDEN"); update && *update == '1') vextest::WriteFile(path, bytes);
    EXPECT_TRUE(vextest::ReadFile(path) == bytes) << "differs from " << path << " (made: " << run.file(name) << ")";
}

struct Road {
    std::string log;
    std::vector<std::string> frames;
};

// The script twice: no ERROR, a clean end, the lines in this order, each
// frame its golden, the same log and frames both times.
Road PlayTwice(const std::string& script, const std::vector<std::string>& lines, const std::vector<std::string>& frames,
               const std::vector<std::string>& knownErrors = {}) {
    Road runs[2];
    for (Road& road : runs) {
        vextest::TempDir run;
        EXPECT_EQ(RunRoad(run, script), 0);
        road.log = vextest::ReadFile(run.file("VexRuntime.ERR"));
        for (size_t at = road.log.find(run.path()); at != std::string::npos; at = road.log.find(run.path()))
            road.log.replace(at, run.path().size(), "RUN");
        // The only ERROR lines are the ones the flight is known to give.
        std::string rest = road.log;
        for (const std::string& known : knownErrors)
            for (size_t at = rest.find(known); at != std::string::npos; at = rest.find(known)) rest.erase(at, known.size());
        EXPECT_EQ(rest.find("ERROR"), std::string::npos) << road.log;
        size_t at = 0;
        for (const std::string& line : lines) {
            at = road.log.find(line, at);
            EXPECT_NE(at, std::string::npos) << "no \"" << line << "\" in its place\n" << road.log;
            if (at == std::string::npos) break;
        }
        EXPECT_NE(road.log.find("STATUS: panelhub: front end ends with code 0"), std::string::npos) << road.log;
        for (const std::string& frame : frames) {
            ExpectGolden(run, frame);
            road.frames.push_back(vextest::ReadFile(run.file(frame)));
        }
    }
    EXPECT_TRUE(runs[0].log == runs[1].log);
    EXPECT_TRUE(runs[0].frames == runs[1].frames);
    return runs[0];
}

TEST(MainRoad, ACampaignMissionFromTheMenuToTheNextBriefing) {
    const Road road = PlayTwice(
        "mainroad.txt",
        {"STATUS: Front end: start at screen 0 (1)", "STATUS: panelhub: control 1105 clicked",
         "STATUS: panelhub: control 15004 clicked", "Campaign System: Generating Mission", "STATUS: page16: on to screen 13",
         "STATUS: panelhub: control 23007 clicked", "STATUS: page14: planning map open",
         "STATUS: panelhub: control 24060 clicked", "STATUS: Framework dialog \"Formation\" (kind 3) -> 1",
         "STATUS: panelhub: control 24053 clicked", "STATUS: panelhub: control 28006 clicked",
         "STATUS: page14: planning map open", "STATUS: panelhub: control 24001 clicked",
         "STATUS: panelhub: control 23008 clicked", "flies custom loadouts: aircraft 0: ", "Takeoff!!",
         "STATUS: panelhub: front end ends with code 1",
         "STATUS: Flight: start", "STATUS: FlyWindow: the flight ends in state 2: ended after 60 frames",
         "STATUS: Flight: next front end at screen 16 (17)", "STATUS: page16: on to screen 17",
         "Campaign System: Stepping Campaign", "STATUS: panelhub: control 27005 clicked",
         "Campaign System: Generating Mission", "STATUS: input script: control 23009 is there",
         "STATUS: panelhub: control 23009 clicked", "STATUS: input script: control 15008 is there",
         "STATUS: panelhub: control 15008 clicked", "STATUS: input script: control 1101 is there with its text",
         "STATUS: input script: click on control 1002"},
        {"menu1.bmp", "campaign5.bmp", "briefing13.bmp", "planning14.bmp", "waypoint14.bmp", "report18.bmp",
         "debriefing17.bmp", "briefing13next.bmp"});
    // The campaign stepped once, between the flight and the next briefing.
    const size_t stepped = road.log.find("Campaign System: Stepping Campaign");
    ASSERT_NE(stepped, std::string::npos);
    EXPECT_EQ(road.log.find("Campaign System: Stepping Campaign", stepped + 1), std::string::npos);
}

TEST(MainRoad, ASingleMissionFliesToADebriefingWithoutContinue) {
    PlayTwice("mainsingle.txt",
              {"STATUS: panelhub: control 15005 clicked", "Campaign System: Generating Mission",
               "STATUS: panelhub: control 15023 clicked", "STATUS: panelhub: control 23008 clicked", "Takeoff!!",
               "STATUS: Flight: start", "STATUS: Flight: next front end at screen 16 (17)",
               "STATUS: page16: on to screen 17", "STATUS: panelhub: control 27006 clicked",
               "STATUS: input script: control 15008 is there", "STATUS: panelhub: control 15008 clicked",
               "STATUS: input script: control 1101 is there with its text", "STATUS: input script: click on control 1002"},
              {"single13.bmp", "single17.bmp", "single5.bmp"});
}

TEST(MainRoad, AnInstantActionFliesAndComesBackToTheMenu) {
    PlayTwice("maininstant.txt",
              {"STATUS: panelhub: control 1120 clicked", "STATUS: Flight: start",
               "STATUS: FlyWindow: the flight ends in state 2: ended after 60 frames",
               "Instant Action Kill Summary for ", "STATUS: Flight: next front end at screen 1 (0)",
               "STATUS: input script: control 1101 is there with its text", "STATUS: input script: click on control 1002"},
              {"instant1.bmp"},
              // The instant action's generated mission gives the player no
              // target yet.
              {"ERROR: No player target!"});
}

}  // namespace
