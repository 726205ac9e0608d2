// The saved-game numbers and locations of the save handler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "outside/settings/settings.h"
#include "tests/support/testsupport.h"
#include "ui/panelsvc/panelsvc.h"

namespace {

// Settings and save files live in a temporary folder here, so no real saved game can shift the
// numbers. The two file kinds share one run of numbers, and a number is used up as soon as either
// kind has it.
TEST(SaveGames, ANewSavedGameTakesTheFirstNumberNeitherFileHas) {
    vextest::TempDir dir;
    vextest::ScopedEnv data("VEXDATA", dir.file("data"));
    std::filesystem::create_directories(dir.file("data"));
    std::filesystem::create_directories(dir.file("UserData"));
    ASSERT_TRUE(SettingsInit(dir.file("vexsettings.ini").c_str()));
    EXPECT_EQ(UINewSaveGameNumber(), 21);
    vextest::WriteFile(dir.file("UserData/AirWingSettings_0021.Tag"), "air wing");
    vextest::WriteFile(dir.file("UserData/TESSELSettings_0022.Tag"), "campaign");
    // 21 is taken by the air wing file and 22 by the campaign file, so 23 is next.
    EXPECT_EQ(UINewSaveGameNumber(), 23);
    SettingsTerm();
}

TEST(SaveGames, OnlyTheFiveScreensWithALocationCanBeSaved) {
    const int screens[] = {5, 13, 14, 15, 17};
    for (int location = 0; location < 5; ++location) {
        EXPECT_EQ(UISaveGameLocationOfScreen(screens[location]), location);
        EXPECT_EQ(UIScreenFromSaveGameLocation(location), screens[location]);
    }
    // 16 lies between two saveable screens and still gives -1.
    for (int screen : {0, 1, 10, 16, 20, -1}) EXPECT_EQ(UISaveGameLocationOfScreen(screen), -1) << screen;
}

}  // namespace
