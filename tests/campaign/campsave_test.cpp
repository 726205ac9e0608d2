// A saved campaign loaded in a fresh process over the same data set saves
// the same bytes again: before any generation, after the theatre and after
// a mission generation.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "outside/fieldbook/fieldbook.h"
#include "tests/support/testsupport.h"
#include "theatre/theatrmn.h"
#include "tools/campaign/campsession.h"
#include "world/strike.h"

namespace {

std::string Text(const std::vector<uint8_t>& bytes) {
    Fieldbook file;
    return file.OpenForRead(bytes.data(), bytes.size()) ? file.DumpText() : std::string();
}

// The bytes campresave writes after loading these in a process of its own.
std::vector<uint8_t> ResavedElsewhere(const vextest::TempDir& dir, const std::vector<uint8_t>& bytes) {
    const std::string in = dir.file("saved.tag"), out = dir.file("resaved.tag");
    vextest::WriteFile(in, std::string(bytes.begin(), bytes.end()));
    const std::string tool = vextest::BuildDir() + "/bin/campresave";
    const pid_t child = fork();
    if (child == 0) {
        execl(tool.c_str(), tool.c_str(), vextest::DataSet().c_str(), in.c_str(), out.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << tool << " status " << status;
    const std::string resaved = vextest::ReadFile(out);
    return {resaved.begin(), resaved.end()};
}

TEST(CampaignSaveTest, ASaveReplaysInAFreshProcessByteForByte) {
    enum Stage { kBeforeGeneration, kAfterTheatre, kAfterMissions };
    for (Stage stage : {kBeforeGeneration, kAfterTheatre, kAfterMissions}) {
        vextest::TempDir dir;
        std::vector<uint8_t> bytes;
        {
            campsession::Session session(vextest::DataSet(), dir.file("vexsettings.ini"));
            ASSERT_TRUE(session.Ok());
            Campaign& campaign = session.Get();
            campaign.SetRandomSeed(4242);
            campaign.SelectGenerationType(Campaign::kCampaign1);
            campaign.SelectTheatre(1);
            if (stage >= kAfterTheatre) campaign.GenerateTheatre();
            if (stage >= kAfterMissions) {
                campaign.GenerateMission();
                // Two strike packages: the second keeps its number 3.
                auto* first = new StrikePackage;
                WOID element;
                element.Set(1, 2, 4, 255);
                first->SetElement(2, element);
                ASSERT_TRUE(campaign.TheatreMan()->AddStrikePackage(first, true));
                auto* second = new StrikePackage;
                second->SetId(3);
                ASSERT_TRUE(campaign.TheatreMan()->AddStrikePackage(second, false));
            }
            bytes = session.Save();
        }
        const std::string text = Text(bytes);
        // The theatre's state once its files are loaded.
        EXPECT_EQ(text.find("Theatre Manager") != std::string::npos, stage >= kAfterTheatre) << text;
        // Both sides' squadrons, bases and placed forces once the theatre is
        // generated.
        EXPECT_EQ(text.find("Player's Squadron") != std::string::npos, stage >= kAfterTheatre) << text;
        EXPECT_EQ(text.find("\"Airbase\"") != std::string::npos, stage >= kAfterTheatre) << text;
        EXPECT_EQ(text.find("Legion Composition") != std::string::npos, stage >= kAfterTheatre) << text;
        // Each side's battle group at sea with its ships.
        EXPECT_EQ(text.find("\"Battle Group\"") != std::string::npos, stage >= kAfterTheatre) << text;
        const bool generated = stage == kAfterMissions;
        EXPECT_EQ(text.find("Mission Generated") != std::string::npos, generated) << text;
        EXPECT_EQ(text.find("Meteorological Data") != std::string::npos, generated) << text;
        EXPECT_EQ(text.find("Strike Package") != std::string::npos, generated) << text;
        // The player's briefing travels with the player's side alone.
        size_t briefings = 0;
        for (size_t at = text.find("\"Briefing Data\""); at != std::string::npos;
             at = text.find("\"Briefing Data\"", at + 1))
            ++briefings;
        EXPECT_EQ(briefings, 1u) << text;
        EXPECT_EQ(ResavedElsewhere(dir, bytes), bytes) << "stage " << stage << "\n" << text;
    }
}

}  // namespace
