/*
 * Checks how the settings library finds files, loads texts and keeps its values between starts,
 * and how it reads theatre and mission descriptions. Tests write files into the fixture's folders
 * before starting the library, then compare what it returns and what it logs. Broken input is
 * expected to cost only the broken part, with a line in the log, while the rest still loads. The
 * string table decoder and SettingsStore are also called directly, without a start, since they
 * work on plain text and bytes.
 */
#include <cstring>

#include "outside/settings/store.h"
#include "tests/outside/settings/fixture.h"

namespace {

using vextest::ReadFile;
using vextest::WriteFile;

TEST_F(SettingsTest, FindMatchesWithoutRegardToCase) {
    std::filesystem::create_directories(data() + "/Maps");
    WriteFile(data() + "/vexmain.tag", "tag");
    WriteFile(data() + "/Maps/E_Font01.fnt", "font");
    Init();
    const char* found = FileSettings::Find("Vexmain.TAG", false);
    ASSERT_NE(found, nullptr);
    // The path comes back with the spelling found on disk, which matters on a file system that
    // distinguishes case. Backslashes count as folder separators, as the nested name shows.
    EXPECT_EQ(std::string(found), data() + "/vexmain.tag");
    const char* nested = FileSettings::Find("MAPS\\E_FONT01.FNT", false);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(ReadFile(nested), "font");
}

// Names that could trip the search: an empty one, a path with a drive, a pattern, a folder that
// does not exist, and null. Each has to give null, with no folder or first match in its place.
TEST_F(SettingsTest, FindGivesNullForWhatIsNotThere) {
    Init();
    for (const char* name : {"missing.nob", "", "C:\\DATA", "*.ini", "nofolder\\x.txt"}) {
        EXPECT_EQ(FileSettings::Find(name, false), nullptr) << name;
    }
    EXPECT_EQ(FileSettings::Find(nullptr, true), nullptr);
}

TEST_F(SettingsTest, FindSearchesTheDataFoldersInOrderAndTheUserFolderByFlag) {
    std::string second = data() + "2";
    std::filesystem::create_directories(second);
    // VEXDATA is a list separated by colons and searched from the left. It replaces the single
    // folder set by the fixture and so must be in place before Init.
    setenv("VEXDATA", (data() + ":" + second).c_str(), 1);
    WriteFile(second + "/only.ini", "second");
    WriteFile(data() + "/both.ini", "first");
    WriteFile(second + "/both.ini", "second");
    WriteFile(user() + "/both.ini", "user");
    Init();
    EXPECT_EQ(ReadFile(FileSettings::Find("only.ini", false)), "second");
    EXPECT_EQ(ReadFile(FileSettings::Find("both.ini", false)), "first");
    // With true the user folder comes before the data folders; with false its copy of both.ini is
    // passed over.
    EXPECT_EQ(ReadFile(FileSettings::Find("both.ini", true)), "user");
}

// Saved games are found by their bare name even with the flag false, so UserData does not depend
// on it.
TEST_F(SettingsTest, FindLooksForSavedGamesInUserData) {
    std::filesystem::create_directories(user() + "/UserData");
    WriteFile(user() + "/UserData/TESSELSettings_0021.Tag", "campaign");
    Init();
    EXPECT_NE(FileSettings::Find("TESSELSettings_0021.Tag", false), nullptr);
    EXPECT_EQ(FileSettings::Find("TESSELSettings_0022.Tag", false), nullptr);
}

TEST_F(SettingsTest, FileListSelectsMatchingDataFiles) {
    std::filesystem::create_directories(data() + "/music");
    WriteFile(data() + "/music/b.mid", "");
    WriteFile(data() + "/music/A.MID", "");
    WriteFile(data() + "/music/c.wav", "");
    Init();
    ASSERT_EQ(FileSettings::CreateFileList("Music\\*.mid"), 2);
    // The list is in order, not as the files were written: A.MID comes before b.mid, and c.wav
    // does not match. Indexes run from 0, so 2 is already past the end and gives null.
    EXPECT_EQ(std::string(FileSettings::SelectFile(0)), data() + "/music/A.MID");
    EXPECT_EQ(FileSettings::SelectFile(2), nullptr);
    FileSettings::DestroyFileList();
    EXPECT_EQ(FileSettings::SelectFile(0), nullptr);
}

// The size counts the closing zero. Of the 13 characters, size 10 keeps 9 and puts the zero at
// index 9; size 1 leaves room for the zero alone.
TEST_F(SettingsTest, LoadStringKeepsAtMostSizeLessOneCharacters) {
    WriteStrings({{8217, "vexsim is already running."}, {7, "0123456789ABC"}});
    Init();
    char buffer[16];
    // Filled with a visible character so that a write beyond the size can be seen.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(SystemSettings::WindowsLoadString(7, buffer, 10), buffer);
    EXPECT_STREQ(buffer, "012345678");
    EXPECT_EQ(buffer[10], 'x');  // nothing written past the size
    SystemSettings::WindowsLoadString(7, buffer, 1);
    EXPECT_STREQ(buffer, "");
    EXPECT_STREQ(SystemSettings::WindowsDisplayString(8217), "vexsim is already running.");
}

// Loading an unknown id must empty the buffer, or the caller would show whatever was in it before.
// SettingsModuleString answers null instead, which tells a missing text from an empty one.
TEST_F(SettingsTest, UnknownIdsGiveEmptyTexts) {
    WriteStrings({{1, "one"}});
    Init();
    char buffer[8] = "junk";
    EXPECT_EQ(SystemSettings::WindowsLoadString(2, buffer, sizeof buffer), buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_STREQ(SystemSettings::WindowsDisplayString(99999), "");
    EXPECT_STREQ(SettingsModuleString(SystemSettings::WindowsStringTable(), 1), "one");
    EXPECT_EQ(SettingsModuleString(SystemSettings::WindowsStringTable(), 2), nullptr);
    EXPECT_EQ(SettingsModuleString(nullptr, 1), nullptr);
}

// The start still succeeds without the table; Init asserts that, and every text then reads as
// empty.
TEST_F(SettingsTest, MissingStringTableIsAWarning) {
    Init();
    EXPECT_TRUE(Logged("WARNING: string table stringsE.tab not found"));
    EXPECT_STREQ(SystemSettings::WindowsDisplayString(8217), "");
}

TEST_F(SettingsTest, BadStringTableEntriesAreSkipped) {
    std::string bytes = settings::EncodeStringTable({{1, "one"}, {2, "two"}, {3, "three"}});
    // Entry 1 (id 2) points past the end of the file.
    bytes[12 + 12 + 4] = '\x7f';
    bytes[12 + 12 + 5] = '\x7f';
    WriteFile(data() + "/stringsE.tab", bytes);
    Init();
    EXPECT_TRUE(Logged("WARNING:"));
    EXPECT_STREQ(SystemSettings::WindowsDisplayString(1), "one");
    EXPECT_STREQ(SystemSettings::WindowsDisplayString(2), "");
    EXPECT_STREQ(SystemSettings::WindowsDisplayString(3), "three");
}

TEST_F(SettingsTest, TruncatedStringTableIsAnError) {
    std::string bytes = settings::EncodeStringTable({{1, "one"}, {2, "two"}});
    // Cuts at three places: nothing at all, inside the 12-byte header, and inside the first entry,
    // which covers bytes 12 to 23. In each case no texts may be left over from a partial read.
    for (size_t size : {size_t(0), size_t(5), size_t(20)}) {
        settings::StringMap texts;
        // Clears the earlier lines, or the error from the first size would satisfy the check for
        // the next ones.
        lines_.clear();
        EXPECT_FALSE(settings::DecodeStringTable(bytes.substr(0, size), "t.tab", texts)) << size;
        EXPECT_TRUE(texts.empty());
        EXPECT_TRUE(Logged("ERROR: ")) << size;
    }
}

// Without a store file the values must still be usable. The device name is taken from string 293
// of the table, which is why the table is written first.
TEST_F(SettingsTest, DefaultsLetTheGameRun) {
    WriteStrings({{293, "Software renderer"}});
    Init();
    EXPECT_EQ(SystemSettings::FlightScreenResolution(), 2);
    EXPECT_EQ(SystemSettings::FSRx(), 1024);
    EXPECT_EQ(SystemSettings::FSRy(), 768);
    EXPECT_STREQ(SystemSettings::Direct3DDevice(), "Software renderer");
    EXPECT_EQ(SystemSettings::PCD(), 16);
    EXPECT_EQ(SystemSettings::Language(), 0);
    EXPECT_STREQ(LanguageSettings::LanguageType(LanguageSettings::LanguageIndex(SystemSettings::Language())), "E");
    // An unknown language gives index -1, and index -1 gives E again, so the two calls can be
    // chained without a check between them.
    EXPECT_STREQ(LanguageSettings::LanguageType(-1), "E");
    EXPECT_EQ(LanguageSettings::LanguageIndex(12345), -1);
    EXPECT_GT(SystemSettings::SoundVolume(), 0);
    EXPECT_GT(SystemSettings::MusicVolume(), 0);
}

// One row of the table below: the stored value and the screen size it must give.
struct Resolution {
    int value, width, height;
};

TEST_F(SettingsTest, FlightResolutionGivesTheScreenSize) {
    Init();
    // Values 3 to 5 repeat the sizes of 0 to 2, so the size alone does not tell which value is
    // set.
    for (Resolution r : {Resolution{0, 640, 480}, {1, 800, 600}, {2, 1024, 768}, {3, 640, 480}, {4, 800, 600},
                         {5, 1024, 768}}) {
        EXPECT_TRUE(SystemSettings::SetFlightScreenResolution(r.value));
        EXPECT_EQ(SystemSettings::FlightScreenResolution(), r.value);
        EXPECT_EQ(SystemSettings::FSRx(), r.width) << r.value;
        EXPECT_EQ(SystemSettings::FSRy(), r.height) << r.value;
    }
    EXPECT_FALSE(SystemSettings::SetFlightScreenResolution(6));
    EXPECT_FALSE(SystemSettings::SetFlightScreenResolution(-1));
    // The refused 6 and -1 leave the last accepted value in place.
    EXPECT_EQ(SystemSettings::FlightScreenResolution(), 5);
}

// System settings, player preferences and multiplayer settings each have a Save of their own, and
// each is called before the restart.
TEST_F(SettingsTest, SavedSettingsComeBackInAFreshStart) {
    Init();
    SystemSettings::SetFlightScreenResolution(4);
    SystemSettings::SetMusicVolume(3);
    SystemSettings::SetFieldOfView(75.5);
    SystemSettings::SetDirect3DDevice("Test Device");
    SystemSettings::SetChipSetFlag(1);
    SystemSettings::SetWelcome(3, true);
    ASSERT_TRUE(SystemSettings::Save());
    MissionSettings::PlayerPreferences()->SetInvulnerable(1);
    MissionSettings::PlayerPreferences()->SetAircraftSkillLevel(1, 5);
    ASSERT_TRUE(MissionSettings::PlayerPreferences()->Save());
    MissionSettings::MultiPlayer()->SetCallsign("Maverick");
    ASSERT_TRUE(MissionSettings::MultiPlayer()->Save());

    Reinit();
    EXPECT_EQ(SystemSettings::FlightScreenResolution(), 4);
    EXPECT_EQ(SystemSettings::MusicVolume(), 3);
    EXPECT_DOUBLE_EQ(SystemSettings::FieldOfView(), 75.5);
    EXPECT_STREQ(SystemSettings::Direct3DDevice(), "Test Device");
    EXPECT_EQ(SystemSettings::ChipSetFlag(), 1u);
    EXPECT_TRUE(SystemSettings::Welcome(3));
    // Slot 2 was never set, so slot 3 must have been stored by its own index.
    EXPECT_FALSE(SystemSettings::Welcome(2));
    EXPECT_EQ(MissionSettings::PlayerPreferences()->Invulnerable(), 1);
    EXPECT_EQ(MissionSettings::PlayerPreferences()->AircraftSkillLevel(1), 5);
    EXPECT_STREQ(MissionSettings::MultiPlayer()->Callsign(), "Maverick");
}

// The sound volume is changed but only the preferences are saved. Their Save must not carry the
// pending system value to disk along with its own.
TEST_F(SettingsTest, NothingReachesDiskBeforeItsOwnSave) {
    Init();
    SystemSettings::SetSoundVolume(1);
    MissionSettings::PlayerPreferences()->SetRadarMode(1);
    ASSERT_TRUE(MissionSettings::PlayerPreferences()->Save());
    Reinit();
    EXPECT_EQ(MissionSettings::PlayerPreferences()->RadarMode(), 1);
    EXPECT_NE(SystemSettings::SoundVolume(), 1);
}

TEST_F(SettingsTest, TheStoreLocationComesFromTheEnvironment) {
    std::string other = user() + "/elsewhere.ini";
    // Set after the fixture has cleared it, and read because SettingsInit is called without a
    // path.
    setenv("VEXSETTINGS", other.c_str(), 1);
    ASSERT_TRUE(SettingsInit());
    SystemSettings::SetMusicVolume(2);
    ASSERT_TRUE(SystemSettings::Save());
    EXPECT_NE(ReadFile(other).find("MusicVolume=2"), std::string::npos);
    unsetenv("VEXSETTINGS");
}

// Values are layered: the data set's defaults first, the user's store above them. Music has only a
// default and gives 4; sound has both, and the user's 9 wins over 5.
TEST_F(SettingsTest, DataSetDefaultsApplyUnderTheUserStore) {
    WriteFile(data() + "/vexdefault.ini", "[System]\nMusicVolume=4\nSoundVolume=5\n");
    WriteFile(store(), "[System]\nSoundVolume=9\n");
    Init();
    EXPECT_EQ(SystemSettings::MusicVolume(), 4);
    EXPECT_EQ(SystemSettings::SoundVolume(), 9);
}

TEST_F(SettingsTest, MalformedStoreLinesAreSkippedWithAWarning) {
    WriteFile(store(),
              "orphan=1\n[System]\nthis line has no equals sign\nFlightScreenResolution=9\n"
              "SoundVolume=loud\nFieldOfView=nan\n[Broken\nMusicVolume=3\n");
    Init();
    EXPECT_TRUE(Logged("WARNING: " + store() + " line 1: malformed line skipped"));
    EXPECT_TRUE(Logged("line 3: malformed line skipped"));
    EXPECT_TRUE(Logged("line 7: malformed section line skipped"));
    EXPECT_TRUE(Logged("line 8: malformed line skipped"));
    EXPECT_TRUE(Logged("FlightScreenResolution=9 is not a valid value"));
    EXPECT_EQ(SystemSettings::FlightScreenResolution(), 2);
    EXPECT_NE(SystemSettings::SoundVolume(), 0);
    EXPECT_DOUBLE_EQ(SystemSettings::FieldOfView(), 60.0);
    // Lines after a broken section line belong to no section.
    EXPECT_NE(SystemSettings::MusicVolume(), 3);
}

// Starting with a store that does not exist is no error; only writing into the missing folder
// fails. The value stays in memory, so the program can go on with it.
TEST_F(SettingsTest, AFailedSaveIsReportedAndKeepsTheValues) {
    ASSERT_TRUE(SettingsInit((user() + "/no/such/folder/vexsettings.ini").c_str()));
    SystemSettings::SetMusicVolume(1);
    EXPECT_FALSE(SystemSettings::Save());
    EXPECT_TRUE(Logged("ERROR: cannot write"));
    EXPECT_EQ(SystemSettings::MusicVolume(), 1);
}

// Sections and keys compare without regard to case, and the first spelling and position are kept.
// The second [a] therefore joins [A], and X=3 changes x in place.
TEST_F(SettingsTest, StoreKeepsOrderAndReplacesLaterEntries) {
    SettingsStore store;
    store.Parse("[A]\nx=1\n; note\n[b]\ny = two words \n[a]\nX=3\nz=4\n", "test");
    EXPECT_EQ(*store.Get("a", "X"), "3");
    EXPECT_EQ(*store.Get("B", "y"), "two words");
    EXPECT_EQ(store.Get("b", "x"), nullptr);
    // The line break becomes a space, since on disk it would split the value into two lines.
    store.Set("A", "w", "line\nbreak");
    EXPECT_EQ(store.Text(), "[A]\nx=3\nz=4\nw=line break\n\n[b]\ny=two words\n");
}

// The second theatre is written first, yet the list begins with Id 1, so it is ordered by id and
// not by when the files were made. The file without an id is reported and left out.
TEST_F(SettingsTest, TheatreDescriptionsComeFromTheDataSet) {
    WriteFile(data() + "/theater02.thd", "[Theater]\nId=2\nName=Second\nStatus=2\n");
    WriteFile(data() + "/theater01.thd",
              "[Theater]\nId=1\nName=First\nStatus=1\nFiles=2\n[File0]\nName=theater01.thd\nType=2\nDisk=1\n"
              "[File1]\nName=terrain.nob\nSize=1048576\nType=0\n");
    WriteFile(data() + "/broken.thd", "[Theater]\nName=no id\n");
    Init();
    TheaterSettings* first = TheaterSettings::LoadTheaterDescriptions(nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->TheaterId(), 1);
    EXPECT_STREQ(first->TheaterName(), "First");
    EXPECT_EQ(first->TheaterNumberOfFiles(), 2);
    EXPECT_EQ(first->TheaterFileSize(1), 1048576u);
    // An index past the two files gives an empty name rather than null.
    EXPECT_STREQ(first->TheaterFileName(5), "");
    ASSERT_NE(first->Next(), nullptr);
    EXPECT_EQ(first->Next()->TheaterStatus(), 2);
    EXPECT_EQ(first->Next()->Next(), nullptr);
    // The caller owns the list. Freeing takes the first entry, and the others are not used after
    // it.
    TheaterSettings::FreeTheaterDescriptions(first);
    EXPECT_TRUE(Logged("ERROR: " + data() + "/broken.thd describes no theatre"));

    EXPECT_TRUE(TheaterSettings::IsValidTheater(1));
    EXPECT_FALSE(TheaterSettings::IsValidTheater(2));  // not available
    EXPECT_FALSE(TheaterSettings::IsValidTheater(3));
    // With false the theatre's files are not looked for; with true each listed file has to be
    // found.
    EXPECT_TRUE(TheaterSettings::Playable(1, false));
    EXPECT_FALSE(TheaterSettings::Playable(1, true));  // terrain.nob is missing
    // An empty file is enough although the description gives 1048576 bytes: presence is checked,
    // not size. No restart is needed for it to be seen.
    WriteFile(data() + "/terrain.nob", "");
    EXPECT_TRUE(TheaterSettings::Playable(1, true));
}

// Saves a changed description to another place and loads it from there. The loader is given the
// folder above DATA, while Save takes the full file name.
TEST_F(SettingsTest, TheatreDescriptionSavesAndReads) {
    WriteFile(data() + "/theater01.thd", "[Theater]\nId=1\nName=First\nStatus=1\nFiles=1\n[File0]\nName=t.thd\nType=2\n");
    Init();
    TheaterSettings* t = TheaterSettings::LoadTheaterDescriptions(nullptr);
    ASSERT_NE(t, nullptr);
    t->SetTheaterStatus(0);
    t->SetTheaterDiskType(0, 1);
    std::filesystem::create_directories(user() + "/cd/DATA");
    ASSERT_TRUE(t->Save((user() + "/cd/DATA/theater01.thd").c_str()));
    TheaterSettings::FreeTheaterDescriptions(t);
    TheaterSettings* copy = TheaterSettings::LoadTheaterDescriptions((user() + "/cd").c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->TheaterStatus(), 0);
    EXPECT_EQ(copy->TheaterDiskType(0), 1);
    TheaterSettings::FreeTheaterDescriptions(copy);
}

// A file that is missing still gives a mission with default values and a warning. Destroying the
// instance sets Instance back to null.
TEST_F(SettingsTest, ConfigurableMissionReadsItsFileOrKeepsDefaults) {
    WriteFile(data() + "/train03.ini", "[Mission]\nType=2\nTheater=1\nTimeOfDay=1\n");
    Init();
    ConfigurableMissionSettings* mission = ConfigurableMissionSettings::CreateInstance("TRAIN03.INI");
    ASSERT_EQ(mission, ConfigurableMissionSettings::Instance());
    EXPECT_EQ(mission->Type(), 2);
    EXPECT_EQ(mission->TimeOfDay(), 1);
    ASSERT_NE(mission->GR(), nullptr);
    EXPECT_FALSE(mission->GR()->MissionIsRegeneratable(8));
    ConfigurableMissionSettings::DestroyInstance();
    EXPECT_EQ(ConfigurableMissionSettings::Instance(), nullptr);
    ASSERT_NE(ConfigurableMissionSettings::CreateInstance("missing.ini"), nullptr);
    EXPECT_TRUE(Logged("WARNING: mission file missing.ini not found"));
}

TEST_F(SettingsTest, AMissionFileDescribesTheRequestItIsMadeFrom) {
    WriteFile(data() + "/train01.ini",
              "[Mission]\nType=1\nTheater=1\nTimeOfDay=0\nSeed=77\nPlayerSide=2\nStartLocation=3\nWingmen=1\n"
              "Side1Squadrons=2:4, 3:2\nSide2Squadrons=1:2\nSide2Mission=9\n");
    WriteFile(data() + "/train02.ini", "[Mission]\nTheater=1\nSide1Squadrons=2:4,x\nSide2Squadrons=1:99\n");
    WriteFile(data() + "/train03.ini", "; no section\nType=1\n");
    Init();
    ConfigurableMissionSettings* mission = ConfigurableMissionSettings::CreateInstance("train01.ini");
    ASSERT_NE(mission, nullptr);
    // The request belongs to the mission, so this reference is last used before the next
    // CreateInstance.
    const GenerationRequest& r = *mission->GR();
    EXPECT_EQ(r.TheatreId(), 1);
    EXPECT_EQ(r.RandomSeed(), 77);
    EXPECT_EQ(r.SideForPlayer(0), 2);
    EXPECT_EQ(r.PlayerStartLocation(), 3);
    EXPECT_TRUE(r.IgnorePlayerStartLocationOptions());
    EXPECT_EQ(r.NumberOfPlayerWingmen(), 1);
    EXPECT_EQ(r.TimeOfDay(), 1) << "day: daylight level 1";
    ASSERT_TRUE(r.UseSide(1) && r.UseSide(2));
    // The list 2:4, 3:2 reads as pairs of type and number of aircraft: four of type 2, then two of
    // type 3. The space after the comma is allowed.
    ASSERT_EQ(r.SideDetails(1)->SquadronDetails().Count(), 2);
    EXPECT_EQ(r.SideDetails(1)->SquadronDetails()[1]->type, 3);
    EXPECT_EQ(r.SideDetails(1)->SquadronDetails()[0]->total, 4);
    EXPECT_EQ(r.SideDetails(2)->DefaultMissionRequest().missionType, 9);
    // Changing the mission also changes the request already handed out; it is not a copy made at
    // loading.
    mission->SetTimeOfDay(1);
    EXPECT_EQ(r.TimeOfDay(), 4) << "night: daylight level 4";
    // A list with a part that is no pair, or too many aircraft: the side is
    // left out, with a warning.
    mission = ConfigurableMissionSettings::CreateInstance("train02.ini");
    ASSERT_NE(mission, nullptr);
    EXPECT_FALSE(mission->GR()->UseSide(1));
    EXPECT_FALSE(mission->GR()->UseSide(2));
    EXPECT_TRUE(Logged("[Mission] Side1Squadrons=2:4,x is not a list"));
    EXPECT_TRUE(Logged("[Mission] Side2Squadrons=1:99 is not a list"));
    // A file without its section makes no mission.
    EXPECT_EQ(ConfigurableMissionSettings::CreateInstance("train03.ini"), nullptr);
    // The mission from train02.ini is gone as well: a failed creation leaves no instance, not the
    // previous one.
    EXPECT_EQ(ConfigurableMissionSettings::Instance(), nullptr);
    EXPECT_TRUE(Logged("ERROR: mission file"));
}

// The first five arguments are skills and the last five switches. They do not all point the same
// way: the easiest case has some skills at 5 and others at 0, and three switches on and two off.
TEST_F(SettingsTest, DifficultyGrowsWithRealism) {
    Init();
    MissionSettings* m = MissionSettings::PlayerPreferences();
    int easy = m->CalculateDifficultyLevel(5, 0, 0, 5, 5, 1, 1, 1, 0, 0);
    int hard = m->CalculateDifficultyLevel(0, 5, 5, 0, 0, 0, 0, 0, 1, 1);
    EXPECT_EQ(easy, 0);
    EXPECT_EQ(hard, 50);
    // 9 is taken as 5 and -3 as 0, which makes the call the same as the easiest one.
    EXPECT_EQ(m->CalculateDifficultyLevel(9, -3, 0, 5, 5, 1, 1, 1, 0, 0), 0);  // skills clamp to 0-5
    // The sixth argument is 7 instead of 1 and so counts as off, which alone raises the level from
    // 0 to 10.
    EXPECT_EQ(m->CalculateDifficultyLevel(5, 0, 0, 5, 5, 7, 1, 1, 0, 0), 10);  // only 1 is on
}

}  // namespace
