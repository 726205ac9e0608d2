// The player preferences tab: the flight model's rule for invulnerability,
// the six skill items, the derived level and what an apply writes.
#include "tests/ui/paneltab/fixture.h"

namespace {

using PlayerTab = OptionsTest;

// Works the controls of tab 2 and compares the page with MissionSettings, both while it is open
// and after it has been applied. Choose stands in for a user's choice: CB_SETCURSEL alone doesn't
// tell the parent, so it sends the page the CBN_SELCHANGE that a real choice brings. Choose, Count
// and Level need the page to be open and so belong in steps. What OK or a change of tab wrote is
// then read from the player preferences or the settings file.
void Choose(int list, int index) {
    SendMessageA(OptionsTest::Item(list), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(OptionsTest::Page(), WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(OptionsTest::Item(list)));
}

int Count(int list) { return static_cast<int>(SendMessageA(OptionsTest::Item(list), CB_GETCOUNT, 0, 0)); }
// Reads the level back from the text shown on the page. With no success flag passed, text that
// isn't a number reads as 0 too.
int Level() { return static_cast<int>(GetDlgItemInt(OptionsTest::Page(), 53033, nullptr, FALSE)); }

TEST_F(PlayerTab, EachListOffersItsItems) {
    std::vector<int> counts;
    Run(2, {[&] {
        // The order here is the order of the expected counts: 53006 to 53014 are the lists of six,
        // the other three have two items each.
        for (int list : {53002, 53004, 53006, 53008, 53010, 53012, 53014, 53031}) counts.push_back(Count(list));
    }});
    EXPECT_EQ(counts, (std::vector<int>{2, 2, 6, 6, 6, 6, 6, 2}));
}

TEST_F(PlayerTab, TheExpertFlightModelShowsInvulnerabilityOffAndDisabled) {
    MissionSettings* preferences = MissionSettings::PlayerPreferences();
    preferences->SetFlightModel(1);
    preferences->SetInvulnerable(1);
    // Read after both setters, so a difference at the end comes from the window and not from the
    // test's preparation.
    const std::string before = SettingsText();
    // -1 is no button state, so a step that never ran can't pass for one that found the box clear.
    int on = -1, off = -1;
    bool enabled = true;
    Run(2, {[&] {
                on = Checked(53016);
                off = Checked(53017);
                // Joined by "or", so one button left enabled is enough to fail the test.
                enabled = IsWindowEnabled(Item(53016)) || IsWindowEnabled(Item(53017));
            },
            [] { Press(kPaneltabOk); }});
    EXPECT_EQ(on, BST_UNCHECKED);
    EXPECT_EQ(off, BST_CHECKED);
    EXPECT_FALSE(enabled);
    // The shown change is the tab's own: the apply writes invulnerability off.
    EXPECT_EQ(preferences->Invulnerable(), 0);
    EXPECT_NE(SettingsText(), before);
}

TEST_F(PlayerTab, ChoosingTheFlightModelTurnsInvulnerabilityOffAndBackOnlyEnables) {
    MissionSettings* preferences = MissionSettings::PlayerPreferences();
    // The start is flight model 0 with invulnerability on. Choosing 1 turns it off and disables
    // its buttons; going back to 0 enables them but leaves "off" checked, so the 1 set here ends
    // as 0 after OK.
    preferences->SetFlightModel(0);
    preferences->SetInvulnerable(1);
    int levelBefore = -1, levelExpert = -1, levelArcade = -1;
    bool enabledAgain = false;
    int offAgain = -1;
    Run(2, {[&] {
                levelBefore = Level();
                Choose(53002, 1);
            },
            [&] {
                levelExpert = Level();
                Choose(53002, 0);
            },
            [&] {
                levelArcade = Level();
                enabledAgain = IsWindowEnabled(Item(53016)) && IsWindowEnabled(Item(53017));
                offAgain = Checked(53017);
            },
            [] { Press(kPaneltabOk); }});
    // Invulnerability is off at both readings and the flight model differs, so equal levels show
    // that the flight model itself doesn't count. The level before the first choice is left out of
    // the comparison because invulnerability was still on.
    EXPECT_EQ(levelExpert, levelArcade);
    // The page's figure has to match the one worked out from the stored preferences, whose other
    // values this test doesn't touch.
    EXPECT_EQ(levelExpert, preferences->CalculateDifficultyLevel(preferences->WingmenSkillLevel(),
                                                                 preferences->AircraftSkillLevel(1),
                                                                 preferences->GroundForcesSkillLevel(1),
                                                                 preferences->AircraftSkillLevel(2),
                                                                 preferences->GroundForcesSkillLevel(2), 0,
                                                                 preferences->UnlimitedFuel(),
                                                                 preferences->UnlimitedAmmunition(),
                                                                 preferences->Sunblind(),
                                                                 preferences->BlackoutsAndRedouts()));
    EXPECT_TRUE(enabledAgain);
    EXPECT_EQ(offAgain, BST_CHECKED);
    EXPECT_EQ(preferences->FlightModel(), 0);
    EXPECT_EQ(preferences->Invulnerable(), 0);
    (void)levelBefore;
}

TEST_F(PlayerTab, TheBeginningAndTheRadarNeverChangeTheLevel) {
    int before = -1;
    std::vector<int> after;
    // Each choice gets a step and its reading the next. after[0] follows list 53004, after[1] list
    // 53031 and after[2] the skill list 53006. The first two choices stay in force, so the third
    // reading differs from the first by the skill alone.
    Run(2, {[&] { before = Level(); }, [] { Choose(53004, 1); }, [&] { after.push_back(Level()); },
            [] { Choose(53031, 1); }, [&] { after.push_back(Level()); }, [] { Choose(53006, 5); },
            [&] { after.push_back(Level()); }, [] { Press(kPaneltabOk); }});
    // Stops here if a step was missed, before the indexing below runs past the end.
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before);
    EXPECT_EQ(after[1], before);
    // Holds only while the stored wingmen level isn't already 5, since choosing the same item
    // again would change nothing.
    EXPECT_NE(after[2], before) << "a skill level counts";
    MissionSettings* preferences = MissionSettings::PlayerPreferences();
    EXPECT_EQ(preferences->BeginMission(), 1);
    EXPECT_EQ(preferences->RadarMode(), 1);
    EXPECT_EQ(preferences->WingmenSkillLevel(), 5);
}

TEST_F(PlayerTab, AChangeUndoneBeforeLeavingWritesNothing) {
    const std::string before = SettingsText();
    // The second choice puts the stored level back; the list index and the level are the same
    // number, as choosing item 5 stores level 5. Tab 2 is then left, which is when its changes
    // would be applied, and the text has to be the same after that and after OK.
    Run(2, {[] { Choose(53006, 5); }, [] { Choose(53006, MissionSettings::PlayerPreferences()->WingmenSkillLevel()); },
            [] { ChooseTab(0); }, [] { Press(kPaneltabOk); }});
    EXPECT_EQ(SettingsText(), before);
}

}  // namespace
