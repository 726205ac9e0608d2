// vexsim itself with the real host, the data set and a front-end script on
// the manual clock: the title, the menu and the campaign screen, a new
// campaign generated and handed on through screen 16, a single mission's
// list and its flight chosen. The program runs from a folder of its own
// (a hard link of vexsim beside links to its modules) so that a stand-in
// briefing can be screen 13 there; the data set's own script runs as the
// plain build has it, without one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;

// A program folder: vexsim (hard link, else copy) and its modules, with the
// named module files of this test's own in place of the build's.
std::string ProgramFolder(const std::string& name, bool withBriefing) {
    const fs::path bin = vextest::BuildDir() + "/bin";
    const fs::path folder = bin / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::error_code error;
    fs::create_hard_link(bin / "vexsim", folder / "vexsim", error);
    if (error) fs::copy_file(bin / "vexsim", folder / "vexsim");
    for (const fs::directory_entry& entry : fs::directory_iterator(bin)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("lib", 0) != 0 || entry.path().extension() != ".so") continue;
        if (file == "libpage13.so" || file == "libpage12.so") continue;
        fs::create_symlink(entry.path(), folder / file);
    }
    if (withBriefing) fs::create_symlink(bin / "page05stand" / "libpage13.so", folder / "libpage13.so");
    return folder.string();
}

int RunVexsim(const std::string& program, vextest::TempDir& run, const std::string& script, const char* module = nullptr) {
    vextest::VexsimRun how;
    how.program = program;
    how.script = script;
    how.objects = "vexroad";
    how.env = {{"VEXCAMPAIGNSEED", "7"}};
    if (module) how.env.emplace_back("VEXUIMODULE", module);
    return vextest::RunVexsim(run, how);
}

// The frame against its kept golden, byte for byte.
void ExpectKeptFrame(const vextest::TempDir& run, const std::string& name) {
    const std::string bytes = vextest::ReadFile(run.file(name));
    ASSERT_FALSE(bytes.empty()) << name;
    const std::string path = vextest::SourceDir() + "/tests/screens/page05/golden/" + name;
    if (const char* update = std::getenv("VEX_UPDATE_GOLDEN"); update && *update == '1') vextest::WriteFile(path, bytes);
    EXPECT_TRUE(vextest::ReadFile(path) == bytes) << "differs from " << path << " (made: " << run.file(name) << ")";
}

size_t At(const std::string& log, const std::string& line, size_t from = 0) { return log.find(line, from); }

TEST(CampaignRoad, TheDataSetsScriptShowsScreenFiveAndRefusesWhatIsNotInstalled) {
    const std::string folder = ProgramFolder("page05plain", false);
    vextest::TempDir run;
    EXPECT_EQ(RunVexsim(folder + "/vexsim", run, vextest::SourceDir() + "/data/input/campaign.txt"), 0);
    const std::string log = vextest::ReadFile(run.file("VexRuntime.ERR"));
    EXPECT_EQ(At(log, "ERROR"), std::string::npos) << log;
    const size_t five = At(log, "STATUS: panelhub: control 1105 clicked");
    const size_t refused = At(log, "STATUS: input script: control 50002 is there with its text", five);
    const size_t ended = At(log, "STATUS: panelhub: front end ends with code 0");
    ASSERT_NE(five, std::string::npos) << log;
    ASSERT_NE(refused, std::string::npos) << log;
    ASSERT_NE(ended, std::string::npos) << log;
    EXPECT_NE(At(log, "STATUS: input script: control 50002 is there with its text", refused + 1), std::string::npos) << log;
    EXPECT_EQ(At(log, "Campaign System: Generating"), std::string::npos) << log;
    ExpectKeptFrame(run, "campaign5.bmp");
}

TEST(CampaignRoad, ANewCampaignAndASingleMissionGoOnToTheBriefing) {
    const std::string folder = ProgramFolder("page05road", true);
    std::string logs[2];
    for (std::string& log : logs) {
        vextest::TempDir run;
        EXPECT_EQ(RunVexsim(folder + "/vexsim", run, vextest::SourceDir() + "/tests/screens/page05/road.txt"), 0);
        log = vextest::ReadFile(run.file("VexRuntime.ERR"));
        for (size_t at = log.find(run.path()); at != std::string::npos; at = log.find(run.path()))
            log.replace(at, run.path().size(), "RUN");
        EXPECT_EQ(At(log, "ERROR"), std::string::npos) << log;
        const size_t campaign = At(log, "STATUS: panelhub: control 15004 clicked");
        const size_t generated = At(log, "Campaign System: Generating Mission", campaign);
        const size_t forward = At(log, "STATUS: page16: on to screen 13", generated);
        const size_t briefed = At(log, "STATUS: briefing stand-in: screen 13 (data 0), game type 1 in theatre 1", forward);
        const size_t single = At(log, "STATUS: panelhub: control 15005 clicked", briefed);
        const size_t flown = At(log, "STATUS: panelhub: control 15023 clicked", single);
        const size_t again = At(log, "STATUS: briefing stand-in: screen 13 (data 0), game type 2 in theatre 1", flown);
        const size_t ended = At(log, "STATUS: panelhub: front end ends with code 0", again);
        for (size_t at : {campaign, generated, forward, briefed, single, flown, again, ended})
            ASSERT_NE(at, std::string::npos) << log;
        EXPECT_NE(At(log, "Campaign System: Generating Mission", single), std::string::npos);
        ExpectKeptFrame(run, "campaign5.bmp");
        ExpectKeptFrame(run, "missions5.bmp");
    }
    // The same script, seed and data give the same run.
    EXPECT_TRUE(logs[0] == logs[1]);
}

// The front end's module by the switch's name, loaded as the program loads
// "PANELHUB.DLL": the real host under another spelling plays the menu
// script; a module that is not there ends the run with its box.
TEST(CampaignRoad, TheSwitchNamesTheModuleTheFrontEndLoads) {
    const std::string program = vextest::BuildDir() + "/bin/vexsim";
    const std::string script = vextest::SourceDir() + "/data/input/menu.txt";
    {
        vextest::TempDir run;
        EXPECT_EQ(RunVexsim(program, run, script, "panelhub.dll"), 0);
        const std::string log = vextest::ReadFile(run.file("VexRuntime.ERR"));
        EXPECT_NE(At(log, "STATUS: panelhub: front end ends with code 0"), std::string::npos) << log;
    }
    vextest::TempDir run;
    EXPECT_EQ(RunVexsim(program, run, script, "NOSUCHHUB.DLL"), 2);
    const std::string log = vextest::ReadFile(run.file("VexRuntime.ERR"));
    EXPECT_NE(At(log, "ERROR: Could not start the front end: module NOSUCHHUB.DLL is missing"), std::string::npos) << log;
    EXPECT_EQ(At(log, "STATUS: panelhub:"), std::string::npos) << log;
}

}  // namespace
