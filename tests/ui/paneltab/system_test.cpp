// The system and graphics tabs: what their pages show of the settings, what
// the player's choices record, and what an apply writes and saves.
#include "tests/ui/paneltab/fixture.h"

#include "outside/graphics/headless.h"

namespace {

using SystemTab = OptionsTest;
using GraphicsTab = OptionsTest;

// A slider moved as a drag moves it: the position, then the parent told.
void Slide(int id, int position) {
    // TBM_SETPOS moves the thumb but sends the parent nothing, so the page would not learn of the
    // change without the WM_HSCROLL that follows.
    SendMessageA(OptionsTest::Item(id), TBM_SETPOS, TRUE, position);
    SendMessageA(OptionsTest::Page(), WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, position),
                 reinterpret_cast<LPARAM>(OptionsTest::Item(id)));
}

int Position(int id) { return static_cast<int>(SendMessageA(OptionsTest::Item(id), TBM_GETPOS, 0, 0)); }

// Each case ends with OK on a page whose values equal those it opened with, so the settings text
// must be the same before and after. The music case passes through 7 on the way, which shows that
// the comparison is with the starting value and not a mark set by the first change.
TEST_F(SystemTab, ChangesThatComeBackToTheStartSaveNothing) {
    SystemSettings::SetMusicVolume(5);
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"untouched", {}},
        {"music 5, 7, 5", {[] { Slide(51002, 7); }, [] { Slide(51002, 5); }}},
        {"help off and on", {[] { Click(51016); }, [] { Click(51015); }}},
        {"the same language", {[] {
             // CB_SETCURSEL does not raise CBN_SELCHANGE, so the notification is sent by hand on
             // the next line, as a choice by the player would send it.
             SendMessageA(Item(51021), CB_SETCURSEL, 0, 0);
             SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(51021, CBN_SELCHANGE), 0);
         }}},
    };
    for (Case& c : cases) {
        const std::string before = SettingsText();
        // The cases are taken by reference because OK is added to each one's own list, after the
        // steps that make up the case.
        c.steps.push_back([] { Press(kPaneltabOk); });
        Run(0, c.steps);
        EXPECT_EQ(SettingsText(), before) << c.what;
    }
}

TEST_F(SystemTab, AMovedSliderIsWrittenAndSaved) {
    SystemSettings::SetMusicVolume(5);
    // A slider cannot stand at -1 here, so a step that never ran cannot pass for a reading of 5.
    int shown = -1;
    Run(0, {[&] { shown = Position(51002); }, [] { Slide(51002, 7); }, [] { Press(kPaneltabOk); }});
    EXPECT_EQ(shown, 5);
    EXPECT_EQ(SystemSettings::MusicVolume(), 7);
    EXPECT_NE(SettingsText().find("MusicVolume=7"), std::string::npos);
}

// The slider shows 0 for a volume of 12, and neither movie button is checked for a value of 2.
// Changing only help and pressing OK must then leave 12 and 2 as they were: what a control
// displays is not taken over unless the player moved it.
TEST_F(SystemTab, ValuesOutsideTheControlsAreShownAsNothingAndWrittenBack) {
    SystemSettings::SetMusicVolume(12);
    SystemSettings::SetShowMovieAnimations(2);
    SystemSettings::SetDisplayHelp(1);
    int music = -1, movieOn = -1, movieOff = -1;
    Run(0, {[&] {
                music = Position(51002);
                movieOn = Checked(51018);
                movieOff = Checked(51019);
            },
            [] { Click(51016); },  // only help changes
            [] { Press(kPaneltabOk); }});
    EXPECT_EQ(music, 0);
    EXPECT_EQ(movieOn, BST_UNCHECKED);
    EXPECT_EQ(movieOff, BST_UNCHECKED);
    EXPECT_EQ(SystemSettings::DisplayHelp(), 0);
    EXPECT_EQ(SystemSettings::MusicVolume(), 12);
    EXPECT_EQ(SystemSettings::ShowMovieAnimations(), 2);
    // The change of help is what causes the save, yet the saved text has to carry the untouched 12
    // as well, not the 0 that the slider displayed.
    EXPECT_NE(SettingsText().find("MusicVolume=12"), std::string::npos);
}

// A folder with the settings file's name makes the write fail. The new value must still reach the
// settings in memory, and exactly one message box must report the failure.
TEST_F(SystemTab, AFailedSaveShowsItsBoxAndKeepsTheChangePending) {
    SystemSettings::SetDisplayHelp(1);
    std::filesystem::remove(settingsFile_);
    std::filesystem::create_directories(settingsFile_);  // the save cannot be written
    Run(0, {[] { Click(51016); }, [] { Press(kPaneltabOk); }});
    // The folder goes before the checks because a failed ASSERT leaves the test at once and would
    // leave the folder behind.
    std::filesystem::remove_all(settingsFile_);
    // This has to be an ASSERT, as the next lines read element 0 and would run past the end of an
    // empty list.
    ASSERT_EQ(platform::MessageBoxes().size(), 1u);
    EXPECT_EQ(platform::MessageBoxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONHAND));
    EXPECT_EQ(platform::MessageBoxes()[0].text, SystemSettings::WindowsDisplayString(kPaneltabSaveFailed));
    EXPECT_EQ(SystemSettings::DisplayHelp(), 0) << "held by the settings, not saved";
}

// ---- graphics ----------------------------------------------------------------

struct GraphicsCase {
    // The first five fields are stored as settings before the page opens; the last is the gauge
    // position expected from them.
    int resolution;
    bool device;  // a 3-D device, not item 0
    int detail;
    double fieldOfView;
    int effects;  // perspective, clouds, smoke and sky all on (1) or off (0)
    int gauge;
};

// Must run before the tab is opened, since the page is filled from the stored settings. The single
// effects value goes into four settings, so a case has them all on or all off.
void StoreGraphics(const GraphicsCase& c) {
    SystemSettings::SetFlightScreenResolution(c.resolution);
    SystemSettings::SetDirect3DDevice(c.device ? graphics::kDefaultDevice : "");
    SystemSettings::SetTerrainDetail(c.detail);
    SystemSettings::SetFieldOfView(c.fieldOfView);
    SystemSettings::SetPerspectiveCorrectTextures(c.effects);
    SystemSettings::SetDisplayClouds(c.effects);
    SystemSettings::SetDisplaySmokeTrails(c.effects);
    SystemSettings::SetDisplayGradientSky(c.effects);
}

// The gauge falls as choices get dearer, from 10 for the cheapest set to 0 for the dearest. A
// field of view of 75.0 costs one point and 75.01 costs two, so 75 itself still belongs to the
// cheaper step. Resolution 4 costs one point and 5 costs two. The gauge is only a display, so it
// must be disabled.
TEST_F(GraphicsTab, TheGaugeCountsTheCostlyChoices) {
    const GraphicsCase cases[] = {
        {0, false, 0, 45.0, 0, 10}, {2, true, 2, 90.0, 1, 0}, {0, false, 0, 75.0, 0, 9},
        {0, false, 0, 75.01, 0, 8}, {4, false, 0, 45.0, 0, 9}, {5, false, 0, 45.0, 0, 8},
    };
    for (const GraphicsCase& c : cases) {
        StoreGraphics(c);
        int gauge = -1;
        bool enabled = true;
        Run(1, {[&] {
            gauge = Position(52039);
            enabled = IsWindowEnabled(Item(52039));
        }});
        EXPECT_EQ(gauge, c.gauge) << c.resolution << " " << c.fieldOfView;
        EXPECT_FALSE(enabled);
    }
}

// The two settings behave differently. Resolution 4 is shown by the middle button and is written
// back as 1, whereas detail 1 matches neither button and comes back as 1 unchanged. The click on
// clouds gives OK something to apply.
TEST_F(GraphicsTab, StoredValuesTheButtonsDoNotOfferStayAsTheyWere) {
    SystemSettings::SetFlightScreenResolution(4);
    SystemSettings::SetTerrainDetail(1);
    SystemSettings::SetDisplayClouds(1);
    int low = -1, middle = -1, detailLow = -1, detailHigh = -1;
    Run(1, {[&] {
                low = Checked(52002);
                middle = Checked(52003);
                detailLow = Checked(52008);
                detailHigh = Checked(52009);
            },
            [] { Click(52020); },  // clouds off
            [] { Press(kPaneltabOk); }});
    EXPECT_EQ(low, BST_UNCHECKED);
    EXPECT_EQ(middle, BST_CHECKED);
    // BST_UNCHECKED is 0, so a sum of 0 means that neither button is checked; the starting values
    // of -1 would give -2.
    EXPECT_EQ(detailLow + detailHigh, 0);
    EXPECT_EQ(SystemSettings::FlightScreenResolution(), 1);
    EXPECT_EQ(SystemSettings::TerrainDetail(), 1);
    EXPECT_EQ(SystemSettings::DisplayClouds(), 0);
}

TEST_F(GraphicsTab, ChipSetsBeyondTheKnownHaveNoButtonsAndPickingBackSavesNothing) {
    const int chipSets = HardwareSettings::ChipSetSize();
    // The steps below click the third button, 52030, which exists only when there are at least
    // three chip sets.
    ASSERT_EQ(chipSets, 3);
    std::vector<bool> exists;
    const std::string before = SettingsText();
    Run(1, {[&] {
                // All ten possible ids are probed. With three chip sets only 52028, 52029 and
                // 52030 should find a window.
                for (int id = 52028; id <= 52037; ++id) exists.push_back(Item(id) != nullptr);
                EXPECT_EQ(Checked(52028), BST_CHECKED);
            },
            [] { Click(52030); }, [] { Click(52028); }, [] { Press(kPaneltabOk); }});
    for (int i = 0; i < 10; ++i) EXPECT_EQ(exists[static_cast<size_t>(i)], i < chipSets) << i;
    EXPECT_EQ(SettingsText(), before);
}

TEST_F(GraphicsTab, AnotherChipSetIsWrittenByNameAndFlag) {
    Run(1, {[] { Click(52029); }, [] { Press(kPaneltabOk); }});
    // The buttons are numbered from 52028, so 52029 stands for index 1. Name and flag are both
    // compared with that entry, because a mix of two entries would be wrong.
    EXPECT_STREQ(SystemSettings::ChipSetName(), HardwareSettings::ChipSetName(1));
    EXPECT_EQ(SystemSettings::ChipSetFlag(), HardwareSettings::ChipSetFlag(1));
}

// Text that is no number, a negative, zero and empty text must all leave 60. The "nan" case
// matters because strtod accepts it and every ordered comparison with it is false, so a test for
// "not above zero" and a test for "zero or less" give different answers.
TEST_F(GraphicsTab, AFieldOfViewThatIsNotAPositiveNumberKeepsThePreviousOne) {
    struct Case {
        const char* text;
        double kept;
    } cases[] = {{"90", 90.0}, {"abc", 60.0}, {"-5", 60.0}, {"0", 60.0}, {"nan", 60.0}, {"", 60.0}};
    for (const Case& c : cases) {
        // Set again on each pass, as the first case leaves 90 behind.
        SystemSettings::SetFieldOfView(60.0);
        Run(1, {[&] {
                    SetWindowTextA(Item(52011), c.text);
                    SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(52011, EN_CHANGE), 0);
                },
                [] { Click(52020); }, [] { Press(kPaneltabOk); }});
        EXPECT_DOUBLE_EQ(SystemSettings::FieldOfView(), c.kept) << "\"" << c.text << "\"";
    }
}

TEST_F(GraphicsTab, ADeviceTestsTheScreenSizesAt16BitsAndItemZeroAt8) {
    // At 8 bits all three sizes exist, but at 16 bits only 640 by 480 does. The size buttons
    // therefore show which depth the page asked for.
    platform::SetDisplayModes({{640, 480, 8}, {800, 600, 8}, {1024, 768, 8}, {640, 480, 16}});
    std::vector<bool> device, software;
    Run(1, {[] { SendMessageA(Item(52006), CB_SETCURSEL, 1, 0), SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(52006, CBN_SELCHANGE), 0); },
            [&] {
                for (int id : {52002, 52003, 52004}) device.push_back(IsWindowEnabled(Item(id)));
                // The page stays open while the list goes back to item 0, so the buttons disabled
                // by the device have to be enabled again, not merely left alone.
                SendMessageA(Item(52006), CB_SETCURSEL, 0, 0);
                SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(52006, CBN_SELCHANGE), 0);
                for (int id : {52002, 52003, 52004}) software.push_back(IsWindowEnabled(Item(id)));
            }});
    EXPECT_EQ(device, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(software, (std::vector<bool>{true, true, true}));
}

}  // namespace
