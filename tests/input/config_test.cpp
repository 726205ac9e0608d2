/*
 * Checks how settings and input bindings travel between ini files and the input classes.
 * ConfigFile is tested first for its result codes and path handling, then the tables that turn key
 * codes into entry names. The Bindings tests write a small ini file, load it into a Keyboard,
 * Mouse or JoystickConfig and look up what a code and modifier state are bound to. Several then
 * save and read the file back, which shows where a save goes and what it writes. The request table
 * has to be loaded before a binding file, because bound names are resolved against it.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "input/config.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/ini.h"
#include "tests/input/inputtest.h"

namespace {

using inputtest::InputTest;
using inputtest::Lines;
using inputtest::LogCapture;
using inputtest::WriteIni;

TEST_F(InputTest, ConfigFileResultCodes) {
    std::string path = dir_.file("codes.ini");
    // One entry for each case told apart below: a number, an empty value and a text that is no
    // number.
    WriteIni(path, "One", {{"A", "1"}, {"B", ""}, {"C", "x"}});
    WriteIni(path, "Two", {{"N", "-42"}});
    ConfigFile file(path.c_str());
    ConfigFile unnamed("");
    char buffer[256];
    char* names[4];
    char* values[4];
    // Neither start value is an expected result, so a call that reports success without writing
    // its output is caught.
    int count = -1, value = 7;

    EXPECT_EQ(unnamed.ReadString("One", "A", buffer, sizeof buffer), ConfigFile::NoFileName);
    EXPECT_EQ(unnamed.GetSectionEntries("One", buffer, sizeof buffer, names, values, 4, &count),
              ConfigFile::NoFileName);
    EXPECT_EQ(unnamed.WriteString("One", "A", "2"), ConfigFile::NoFileName);

    EXPECT_EQ(file.GetSectionNames(buffer, sizeof buffer, names, 4, &count), ConfigFile::Done);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(names[1], "Two");
    // Two sections do not fit into one slot; the caller learns this from the code and not from a
    // silently shortened list.
    EXPECT_EQ(file.GetSectionNames(buffer, sizeof buffer, names, 1, &count), ConfigFile::Full);

    EXPECT_EQ(file.GetSectionEntries("One", buffer, sizeof buffer, names, values, 4, &count), ConfigFile::Done);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(names[2], "C");
    EXPECT_STREQ(values[2], "x");
    // The listing keeps an entry whose value is empty, although ReadString below reports the same
    // entry as NothingRead.
    EXPECT_STREQ(values[1], "");
    // Three entries into three slots already count as Full, so a caller needs one slot more than
    // it expects entries.
    EXPECT_EQ(file.GetSectionEntries("One", buffer, sizeof buffer, names, values, 3, &count), ConfigFile::Full);
    EXPECT_EQ(file.GetSectionEntries("Three", buffer, sizeof buffer, names, values, 4, &count),
              ConfigFile::NothingRead);
    // The count is reset for a missing section, so a loop over it does nothing instead of reusing
    // the 3 from before.
    EXPECT_EQ(count, 0);

    EXPECT_EQ(file.ReadString("One", "A", buffer, sizeof buffer), ConfigFile::Done);
    EXPECT_STREQ(buffer, "1");
    EXPECT_EQ(file.ReadString("One", "B", buffer, sizeof buffer), ConfigFile::NothingRead);
    EXPECT_EQ(file.ReadString("One", "Z", buffer, sizeof buffer), ConfigFile::NothingRead);
    EXPECT_EQ(file.ReadInteger("Two", "N", &value), ConfigFile::Done);
    EXPECT_EQ(value, -42);
    // Text that is no number still succeeds and gives 0. A caller cannot tell it from a real 0 by
    // the result code.
    EXPECT_EQ(file.ReadInteger("One", "C", &value), ConfigFile::Done);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(file.ReadInteger("One", "Missing", &value), ConfigFile::NothingRead);
    EXPECT_EQ(file.ReadInteger("One", "B", &value), ConfigFile::NothingRead);

    EXPECT_EQ(file.WriteInteger("Two", "M", 12), ConfigFile::Done);
    // The value is read back through the same object, so a write must be visible to later reads
    // without reopening the file.
    EXPECT_EQ(file.ReadInteger("Two", "M", &value), ConfigFile::Done);
    EXPECT_EQ(value, 12);
    // The parent folders do not exist, and a write is expected to fail instead of creating them.
    ConfigFile nowhere(dir_.file("no/such/folder/x.ini").c_str());
    EXPECT_EQ(nowhere.WriteString("One", "A", "1"), ConfigFile::WriteFailed);
}

TEST_F(InputTest, ConfigFileKeepsLongPathsWhole) {
    // The folder name alone is longer than 64 characters, so a path cut at that length would not
    // even reach the file name.
    std::string folder = dir_.file(std::string(80, 'd'));
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string path = folder + "/qxplayE.ini";
    // Guards the test's own setup: with a short path the checks below would pass without proving
    // anything.
    ASSERT_GT(path.size(), 64u);
    ConfigFile file(path.c_str());
    EXPECT_EQ(file.Path(), path);
    EXPECT_EQ(file.WriteString("Keyboard", "Key_A", "Fire"), ConfigFile::Done);
    // Reads the file by its full path, independently of ConfigFile, to show that the write did not
    // land under a shortened name.
    EXPECT_NE(vextest::ReadFile(path).find("Key_A=Fire"), std::string::npos);
}

TEST(BindingNames, KeyTablesNameTheDocumentedKeys) {
    int named = 0;
    // KeyName must return a string for each code, empty where there is no name; a null pointer
    // would crash here.
    for (int code = 0; code < 256; ++code) named += *KeyboardConfig::KeyName(code) != '\0';
    EXPECT_EQ(named, 110);
    // The spelling is part of the file format: a binding is found by this exact name, as the
    // keyboard test further down does. Changing it would leave such lines unread.
    EXPECT_STREQ(KeyboardConfig::KeyName(74), "Key_NumpadSubtact");
    EXPECT_STREQ(KeyboardConfig::KeyName(141), "Key_NumPadEquals");
    EXPECT_STREQ(KeyboardConfig::KeyName(42), "");
    // Codes beyond the table's 256 give the empty name as well, so callers need no range check.
    EXPECT_STREQ(KeyboardConfig::KeyName(300), "");
    EXPECT_STREQ(JoystickConfig::KeyName(3), "Joy_XRot");
    EXPECT_STREQ(JoystickConfig::KeyName(9), "Joy_Button1");
    EXPECT_STREQ(JoystickConfig::KeyName(8), "");
    // Button codes do not simply count up from 9, which would put button 32 at 40, so a code
    // cannot be computed from a button number.
    EXPECT_STREQ(JoystickConfig::KeyName(71), "Joy_Button32");
    EXPECT_STREQ(JoystickConfig::KeyName(72), "Joy_Hat1Up");
    EXPECT_STREQ(JoystickConfig::KeyName(91), "Joy_Hat4Center");
    EXPECT_STREQ(MouseConfig::KeyName(1), "Mouse_Button1Down");
    EXPECT_STREQ(MouseConfig::KeyName(10), "Mouse_Z");
    KeyboardConfig keyboard("x.ini");
    // The modifiers come in a fixed order, Alt, Ctrl, Shift, and a file has to write them the same
    // way.
    EXPECT_EQ(keyboard.EntryName(Player::StateAltCtrlShift, 30), "Alt+Ctrl+Shift+Key_A");
    // A key without a name yields no entry at all, not a bare "Ctrl+".
    EXPECT_EQ(keyboard.EntryName(Player::StateCtrl, 29), "");
}

// Binding files over a small request table.
class Bindings : public InputTest {
protected:
    // The first number in each string is the request's code, which the tests compare: 505 for
    // Fire, 22 for GearToggle, 15 for StickX and 101 for Pause.
    void SetUp() override {
        LoadRequests({{"Fire", "505,4,0,0,T,200"},
                      {"GearToggle", "22,2,0,0"},
                      {"StickX", "15,0,0,0,P,-100,100"},
                      {"Pause", "101,1,0,0"}});
    }
    std::string BindingFile(const std::string& name, const std::string& section, const Lines& lines) {
        std::string path = dir_.file(name);
        WriteIni(path, section, lines);
        return path;
    }
    // Maps an unbound key to -1, so a missing binding fails an expectation instead of
    // dereferencing null.
    static int CodeOf(const PlayerRequestTemplate* t) { return t ? t->GetCode() : -1; }
};

TEST_F(Bindings, KeyboardReadsEveryStateAndMatchesNamesWithoutCase) {
    std::string a = BindingFile("a.ini", "Keyboard",
                                {{"Key_G", "geartoggle"},
                                 {"Shift+Key_G", "Pause"},
                                 {"Key_F", "Nothing"},
                                 {"Alt+Ctrl+Shift+Key_Space", "FIRE"},
                                 {"Key_NumpadSubtact", "Pause"}});
    Keyboard keyboard(nullptr, nullptr, nullptr);
    // Loading succeeds although one line names a request that is not in the table; that line just
    // leaves its key unbound.
    EXPECT_TRUE(keyboard.LoadConfig(a.c_str()));
    EXPECT_EQ(CodeOf(keyboard.GetAssignedRequestTemplate(34, Player::StateNone)), 22);
    EXPECT_EQ(CodeOf(keyboard.GetAssignedRequestTemplate(34, Player::StateShift)), 101);
    // A state without its own line is unbound and does not fall back to the binding of the plain
    // key.
    EXPECT_EQ(CodeOf(keyboard.GetAssignedRequestTemplate(34, Player::StateCtrl)), -1);
    EXPECT_EQ(CodeOf(keyboard.GetAssignedRequestTemplate(33, Player::StateNone)), -1);
    EXPECT_EQ(CodeOf(keyboard.GetAssignedRequestTemplate(57, Player::StateAltCtrlShift)), 505);
    EXPECT_EQ(CodeOf(keyboard.GetAssignedRequestTemplate(74, Player::StateNone)), 101);
}

// A megabyte of bindings is read in one pass over the file, not once for
// every state and key (which took a minute): the last line still counts.
TEST_F(Bindings, AMegabyteFileIsReadInOnePass) {
    std::string text = "[Keyboard]\n";
    // The filler names match no key, so they cost reading time but bind nothing. The loop stops
    // once the text passes 1,048,576 bytes, and the one real binding goes after it.
    for (int i = 0; text.size() < (1u << 20); ++i) text += "Key_Unnamed" + std::to_string(i) + "=GearToggle\n";
    text += "Shift+Key_G=Pause\n";
    const std::string path = dir_.file("big.ini");
    vextest::WriteFile(path, text);
    Keyboard keyboard(nullptr, nullptr, nullptr);
    // The clock starts after the file is written, so the limit covers the load alone.
    const auto start = std::chrono::steady_clock::now();
    keyboard.LoadConfig(path.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(CodeOf(keyboard.GetAssignedRequestTemplate(34, Player::StateShift)), 101);
    EXPECT_LT(seconds, 3.0);  // under the sanitizers; the benchmark has the figure
}

// A folder where the file should be reads as no bindings (its end is no
// size to read up to).
TEST_F(Bindings, AFolderBindsNothing) {
    const std::string folder = dir_.file("qxplay.ini");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    Keyboard keyboard(nullptr, nullptr, nullptr);
    // The load itself does not fail; Problem is what gives the reason to show to the user.
    EXPECT_TRUE(keyboard.LoadConfig(folder.c_str()));
    EXPECT_EQ(keyboard.GetAssignedRequestTemplate(34, Player::StateNone), nullptr);
    EXPECT_EQ(KeyboardConfig::Problem(folder.c_str()), "cannot be read (it is a folder)");
}

TEST_F(Bindings, UpdateTakesTheOtherFilesBindingsButSavesToTheFirst) {
    std::string a = BindingFile("a.ini", "Keyboard", {{"Key_G", "GearToggle"}, {"Key_P", "Pause"}});
    std::string b = BindingFile("b.ini", "Keyboard", {{"Key_F", "Fire"}, {"Ctrl+Key_P", "Pause"}});
    // Kept to show that the save below leaves the second file untouched.
    std::string bBefore = vextest::ReadFile(b);
    Keyboard keyboard(nullptr, nullptr, nullptr);
    keyboard.LoadConfig(a.c_str());
    // The second file replaces the whole set of bindings and is not merged into it, while the path
    // to save to stays that of the first.
    EXPECT_TRUE(keyboard.UpdateConfig(b.c_str()));
    EXPECT_EQ(keyboard.GetAssignedRequestTemplate(34, Player::StateNone), nullptr);  // gone: B does not bind it
    EXPECT_EQ(CodeOf(keyboard.GetAssignedRequestTemplate(33, Player::StateNone)), 505);
    ASSERT_TRUE(keyboard.SaveConfig());
    EXPECT_EQ(vextest::ReadFile(b), bBefore);

    platform::IniFile saved = platform::IniFile::Load(a);
    auto entries = saved.Entries("Keyboard");
    // 110 named keys times 8 modifier states. Unbound combinations are written with an empty
    // value, so old bindings in the file are cleared and not left behind.
    EXPECT_EQ(entries.size(), 880u);  // every state and named key
    EXPECT_EQ(*saved.Find("Keyboard", "Key_F"), "Fire");
    EXPECT_EQ(*saved.Find("Keyboard", "Ctrl+Key_P"), "Pause");
    EXPECT_EQ(*saved.Find("Keyboard", "Key_G"), "");
    // The first file bound the plain key and the second binds it with Ctrl, so after the update
    // the plain entry has to be empty.
    EXPECT_EQ(*saved.Find("Keyboard", "Key_P"), "");
    EXPECT_EQ(*saved.Find("Keyboard", "Alt+Shift+Key_Delete"), "");
}

TEST_F(Bindings, AssignmentBindsTheTablesOwnEntry) {
    Keyboard keyboard(nullptr, nullptr, nullptr);
    PlayerRequestTemplate copy(*PlayerRequestTemplate::GetTableEntryWithCode(22));
    EXPECT_TRUE(keyboard.AssignRequestTemplate(34, Player::StateAlt, &copy));
    // The pointers are compared, not the contents: the keyboard must hold the table's entry, since
    // the local copy may go out of scope before the keyboard does.
    EXPECT_EQ(keyboard.GetAssignedRequestTemplate(34, Player::StateAlt),
              PlayerRequestTemplate::GetTableEntryWithCode(22));
    // A null template removes the binding and counts as success.
    EXPECT_TRUE(keyboard.AssignRequestTemplate(34, Player::StateAlt, nullptr));
    EXPECT_EQ(keyboard.GetAssignedRequestTemplate(34, Player::StateAlt), nullptr);
    PlayerRequestTemplate stranger(PlayerRequest::Plain, 77, 1, 0, 0, "Stranger", 0, 0, 0, 0);
    keyboard.AssignRequestTemplate(35, Player::StateNone, &stranger);
    // Code 77 is not in the table, so the key stays unbound instead of pointing at the local
    // object.
    EXPECT_EQ(keyboard.GetAssignedRequestTemplate(35, Player::StateNone), nullptr);
    // Key codes run from 0 to 255 and states from 0 to 7; both calls here are one past the end.
    EXPECT_FALSE(keyboard.AssignRequestTemplate(256, Player::StateNone, &copy));
    EXPECT_FALSE(keyboard.AssignRequestTemplate(3, static_cast<Player::State>(8), &copy));
}

TEST_F(Bindings, SaveWithoutAFileFailsAndSaveAsAdoptsTheGivenPath) {
    Keyboard keyboard(nullptr, nullptr, nullptr);
    // Neither a load nor a save has given the keyboard a path yet.
    EXPECT_FALSE(keyboard.SaveConfig());
    keyboard.AssignRequestTemplate(25, Player::StateNone, PlayerRequestTemplate::GetTableEntryWithName("Pause"));
    // The name has 70 characters before the extension, so a save through a 64-character buffer
    // would miss this file.
    std::string path = dir_.file(std::string(70, 'k') + ".ini");
    ASSERT_TRUE(keyboard.SaveConfigAs(path.c_str()));
    EXPECT_EQ(*platform::IniFile::Load(path).Find("Keyboard", "Key_P"), "Pause");
}

TEST_F(Bindings, AFailedWriteIsReportedAsFailure) {
    std::string a = BindingFile("a.ini", "Keyboard", {{"Key_G", "GearToggle"}});
    Keyboard keyboard(nullptr, nullptr, nullptr);
    keyboard.LoadConfig(a.c_str());
    // Created after the load, so it captures what the save logs and nothing earlier.
    LogCapture log;
    EXPECT_FALSE(keyboard.SaveConfigAs(dir_.file("missing/folder/a.ini").c_str()));
    // One line for the whole failed save, not one for each of the 880 entries.
    EXPECT_EQ(log.With("ERROR: cannot write the Keyboard bindings").size(), 1u);
}

TEST_F(Bindings, JoystickReadsDeadZoneAndSaturationInPercent) {
    struct Row {
        Lines lines;
        int deadZone, saturation;
        size_t warnings;
    } rows[] = {
        {{}, 0, 100, 0},
        {{{"Joy_DeadZone", "5"}, {"Joy_Saturation", "90"}}, 5, 90, 0},
        {{{"Joy_DeadZone", ""}, {"Joy_Saturation", ""}}, 0, 100, 0},
        {{{"Joy_DeadZone", "250"}, {"Joy_Saturation", "-3"}}, 100, 0, 2},
        {{{"Joy_Saturation", "99999999999"}}, 0, 100, 1},
    };
    int n = 0;
    for (const Row& row : rows) {
        // Placed before n is increased, so a failure names the index of its row.
        SCOPED_TRACE(n);
        std::string path = BindingFile("j" + std::to_string(n++) + ".ini", "Joystick1", row.lines);
        JoystickConfig config(path.c_str());
        LogCapture log;
        EXPECT_EQ(config.ReadDeadZone(), row.deadZone);
        EXPECT_EQ(config.ReadSaturation(), row.saturation);
        EXPECT_EQ(log.With("WARNING:").size(), row.warnings);
    }
}

TEST_F(Bindings, MouseReadsButNeverWrites) {
    std::string path = BindingFile("m.ini", "Mouse", {{"Mouse_Button1Down", "Fire"}, {"Shift+Mouse_X", "StickX"}});
    std::string before = vextest::ReadFile(path);
    Mouse mouse(nullptr, nullptr, nullptr);
    // Without a loaded configuration an assignment is refused; after the load below the same call
    // returns true.
    EXPECT_FALSE(mouse.AssignRequestTemplate(1, Player::StateNone, nullptr));
    EXPECT_EQ(mouse.GetAssignedRequestTemplate(1, Player::StateNone), nullptr);
    EXPECT_TRUE(mouse.LoadConfig(path.c_str()));
    EXPECT_EQ(CodeOf(mouse.GetAssignedRequestTemplate(1, Player::StateNone)), 505);
    EXPECT_EQ(CodeOf(mouse.GetAssignedRequestTemplate(8, Player::StateShift)), 15);
    EXPECT_TRUE(mouse.AssignRequestTemplate(1, Player::StateNone, nullptr));
    // The assignment reported success, yet the binding from the file still stands. The return
    // value does not tell a caller that anything changed.
    EXPECT_EQ(CodeOf(mouse.GetAssignedRequestTemplate(1, Player::StateNone)), 505);
    EXPECT_FALSE(mouse.SaveConfig());
    EXPECT_FALSE(mouse.SaveConfigAs(path.c_str()));
    // Compares the whole file, so even a rewrite with the same bindings in another layout would be
    // noticed.
    EXPECT_EQ(vextest::ReadFile(path), before);
}

TEST_F(Bindings, AMissingFileBindsNothingButIsCreatedBySave) {
    std::string path = dir_.file("new.ini");
    Keyboard keyboard(nullptr, nullptr, nullptr);
    keyboard.LoadConfig(path.c_str());
    EXPECT_EQ(keyboard.GetAssignedRequestTemplate(34, Player::StateNone), nullptr);
    ASSERT_TRUE(keyboard.SaveConfig());
    // A file made from nothing gets the full set of entries, all named keys in all states, ready
    // to be edited by hand.
    EXPECT_EQ(platform::IniFile::Load(path).Entries("Keyboard").size(), 880u);
}

}  // namespace
