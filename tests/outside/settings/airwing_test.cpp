/*
 * Drives the saved-game side of the settings library against real folders on disk, from an air
 * wing down through its squadrons to their pilots and landing records. Each test writes the files
 * it wants found, then calls Init, since the start-up reads them there; a Reinit later shows what
 * really reached the disk. The free functions PlayerAirWingSettings, PlayerSquadronSettings and
 * PlayerPilotSettings follow the current air wing, so they are asked again after anything that
 * changes or reloads it. The kill classifier and the campaign store are hooks given to the library
 * from here and taken back at the end of their tests.
 */
#include "tests/outside/settings/fixture.h"

namespace {

using vextest::ReadFile;
using vextest::WriteFile;

// WOFlags words as WOFlags::Set makes them: category, subcategory, function.
uint32_t Flags(unsigned category, unsigned subcategory, unsigned function) {
    // The function shares the second byte with a fixed 9 in its low half. Flags(1, 1, 1) gives
    // 0x19 there and 0x01011928 in all; Flags(1, 255, 7) gives 0xFF017928.
    return 0x28u | ((function << 4 | 9u) << 8) | (category << 16) | (subcategory << 24);
}

// Stands in for the program's object types when kills are summed. A type not listed gives 0, which
// belongs to none of the categories asked for below.
uint32_t Classify(int type) {
    switch (type) {
        case 1: return Flags(1, 1, 1);   // fighter
        case 2: return Flags(32, 1, 1);  // ship
        case 3: return Flags(2, 2, 1);   // tank
        default: return 0;
    }
}

// The precision in %.4d pads with zeros to four digits, so 1 gives AirWingSettings_0001.Tag.
// Larger numbers simply grow longer, and 64 bytes hold the longest int.
std::string AirWingFile(int number) {
    char name[64];
    std::snprintf(name, sizeof name, "AirWingSettings_%.4d.Tag", number);
    return name;
}

// With both folders empty the start-up has to make and save an air wing by itself, numbered 1. The
// back pointer from pilot to squadron and the mission shared with the air wing are compared as
// pointers, so copies would fail.
TEST_F(SettingsTest, AFirstStartMakesAnAirWingWithAPlayerPilot) {
    Init();
    AirWingSettings* wing = PlayerAirWingSettings();
    ASSERT_NE(wing, nullptr);
    EXPECT_EQ(wing->AirWingNumber(), 1);
    EXPECT_STREQ(wing->CurrentFileName(), AirWingFile(1).c_str());
    EXPECT_TRUE(std::filesystem::exists(user() + "/UserData/" + AirWingFile(1)));
    ASSERT_NE(PlayerSquadronSettings(), nullptr);
    PilotSettings* pilot = PlayerPilotSettings();
    ASSERT_NE(pilot, nullptr);
    EXPECT_EQ(pilot->Player(), 0);
    EXPECT_EQ(pilot->Status(), 2);
    EXPECT_EQ(pilot->zSquadronSettings, PlayerSquadronSettings());
    EXPECT_EQ(PlayerMissionSettings(), wing->MissionProfile());
    EXPECT_EQ(AirWingSettings::NodeCount(), 1);
}

// Changes one value in each part of the air wing, saves once through the mission and reads
// everything back after a restart.
TEST_F(SettingsTest, AnAirWingSavesAndLoadsItsPilots) {
    Init();
    PilotSettings* pilot = PlayerPilotSettings();
    pilot->SetCallsign("Maverick");
    pilot->SetHUDBrightness(4);
    // A single attempt with grade 2 and wire 3; the newest attempt is read back at index 14.
    pilot->RecordLandingAttempt(2, 3);
    pilot->UpdateCombatHours(1.5, 1);
    PlayerMissionSettings()->SetTheater(1);
    PlayerMissionSettings()->SetGenerationType(1);
    PlayerPlanningSettings()->SetFlag(7, false);
    PlayerAirWingSettings()->SetSaveGameDescription("Before the strike");
    ASSERT_TRUE(PlayerMissionSettings()->Save());  // saves its air wing

    Reinit();
    // Asked for again because the earlier pointer belongs to the settings that Reinit shut down.
    pilot = PlayerPilotSettings();
    EXPECT_STREQ(pilot->Callsign(), "Maverick");
    EXPECT_EQ(pilot->HUDBrightness(), 4);
    EXPECT_EQ(pilot->LandingGrade(14), 2);
    EXPECT_EQ(pilot->LandingWire(14), 3);
    EXPECT_DOUBLE_EQ(pilot->CombatHours(), 1.5);
    EXPECT_EQ(PlayerMissionSettings()->GenerationType(), 1);
    EXPECT_FALSE(PlayerPlanningSettings()->Flag(7));
    // Flag 8 was never touched, so it shows that clearing flag 7 left its neighbour alone.
    EXPECT_TRUE(PlayerPlanningSettings()->Flag(8));
    EXPECT_STREQ(PlayerAirWingSettings()->SaveGameDescription(), "Before the strike");
    EXPECT_TRUE(PlayerAirWingSettings()->Saved());
}

// The file promises two squadrons but describes one, and its two pilots share number 3. Loading
// keeps what is usable, logs the rest and still ends with a player.
TEST_F(SettingsTest, ABrokenAirWingFileIsMended) {
    std::filesystem::create_directories(user() + "/UserData");
    WriteFile(user() + "/UserData/" + AirWingFile(1),
              "[AirWing]\nNumber=1\nSquadrons=2\n[Squadron0]\nNumber=4\nPilots=2\n"
              "[Squadron0.Pilot0]\nNumber=3\nName=A\n[Squadron0.Pilot1]\nNumber=3\nName=B\n");
    Init();
    SquadronSettings* squadron = PlayerSquadronSettings();
    ASSERT_NE(squadron, nullptr);
    EXPECT_EQ(squadron->SquadronNumber(), 4);
    EXPECT_TRUE(Logged("squadron 1 is missing or repeated"));
    EXPECT_TRUE(Logged("pilot 1 of squadron 0 is missing or repeated"));
    ASSERT_NE(PlayerPilotSettings(), nullptr);  // a player pilot was added
    // Two again, though not the two in the file: the repeated pilot is dropped and the added
    // player takes the count from 1 back to 2.
    EXPECT_EQ(squadron->NumberOfPilots(), 2);
}

// A new pilot has status 2, and that is what the first start wrote to disk. The 0 set here is not
// saved, so it survives only if the rebuild keeps the current air wing in memory.
TEST_F(SettingsTest, RebuildingTheListKeepsTheCurrentAirWingsChanges) {
    Init();
    PlayerPilotSettings()->SetStatus(0);
    AirWingSettings* other = new AirWingSettings(AirWingSettings::CreateNewAirWingNumber(), nullptr);
    EXPECT_EQ(other->AirWingNumber(), 2);
    // Copied into a string because the name is still needed after the list has been rebuilt.
    std::string name = other->CurrentFileName();
    EXPECT_EQ(AirWingSettings::CreateFileList("UserData\\AirWingSettings_*.Tag", true), 2);
    EXPECT_EQ(PlayerPilotSettings()->Status(), 0);  // not reloaded from disk
    ASSERT_NE(AirWingSettings::FileList(name.c_str()), nullptr);
    // An air wing can be looked up by file name or, with -1 as the first argument, by its number.
    // The same 2 given as the first argument finds nothing.
    EXPECT_EQ(AirWingSettings::FileList(-1, 2), AirWingSettings::FileList(name.c_str()));
    EXPECT_EQ(AirWingSettings::FileList(2, -1), nullptr);

    // Making the second air wing current also moves the stored player number to 2. DestroyFileList
    // then drops the entries other than the one named, which leaves one node.
    ASSERT_TRUE(AirWingSettings::SetInstance(AirWingSettings::FileList(name.c_str())));
    EXPECT_EQ(SystemSettings::PlayerAirWingNumber(), 2);
    AirWingSettings::DestroyFileList(name.c_str());
    EXPECT_EQ(AirWingSettings::NodeCount(), 1);
}

// Delete removes the file and the delete expression removes the object from the list, so both are
// needed before the count is 0. The next request for the player's air wing then makes a new one.
TEST_F(SettingsTest, DeletingTheCurrentAirWingLeavesAPlayerAirWing) {
    Init();
    AirWingSettings* wing = PlayerAirWingSettings();
    // The path is built first, while the air wing that holds the name still exists.
    std::string file = user() + "/UserData/" + wing->CurrentFileName();
    ASSERT_TRUE(wing->Delete());
    EXPECT_FALSE(std::filesystem::exists(file));
    delete wing;
    EXPECT_EQ(AirWingSettings::NodeCount(), 0);
    ASSERT_NE(PlayerAirWingSettings(), nullptr);
    EXPECT_NE(PlayerPilotSettings(), nullptr);
}

// The number asked for is 5, but its file name is already taken by something that is not even an
// air wing. The constructor has to choose another name and leave those bytes as they were.
TEST_F(SettingsTest, ANewAirWingNeverOverwritesAFile) {
    std::filesystem::create_directories(user() + "/UserData");
    WriteFile(user() + "/UserData/" + AirWingFile(5), "keep");
    Init();
    AirWingSettings* wing = new AirWingSettings(5, nullptr);
    EXPECT_STRNE(wing->CurrentFileName(), AirWingFile(5).c_str());
    EXPECT_EQ(ReadFile(user() + "/UserData/" + AirWingFile(5)), "keep");
}

// A temporary air wing starts as a copy of the player's and replaces it as the current one until
// it is destroyed. Changes made meanwhile go to the copy: the callsign set on it is gone
// afterwards and the one set before is back.
TEST_F(SettingsTest, ATemporaryAirWingIsNeverSavedAndGivesWayAgain) {
    Init();
    AirWingSettings* wing = PlayerAirWingSettings();
    PilotSettings* pilot = PlayerPilotSettings();
    pilot->SetCallsign("Iceman");
    AirWingSettings* temporary = CreateTemporaryAirWingSettings();
    EXPECT_EQ(PlayerAirWingSettings(), temporary);
    // Asking twice gives the same object rather than a copy of the copy, so one destroy is enough
    // to get back.
    EXPECT_EQ(CreateTemporaryAirWingSettings(), temporary);
    EXPECT_STREQ(PlayerPilotSettings()->Callsign(), "Iceman");  // a copy of the player
    PlayerPilotSettings()->SetCallsign("Goose");
    EXPECT_FALSE(temporary->Save(nullptr));
    DestroyTemporaryAirWingSettings();
    EXPECT_EQ(PlayerAirWingSettings(), wing);
    EXPECT_STREQ(PlayerPilotSettings()->Callsign(), "Iceman");
    DestroyTemporaryAirWingSettings();  // none: nothing happens
    EXPECT_EQ(PlayerAirWingSettings(), wing);
}

TEST_F(SettingsTest, ReloadDropsUnsavedChanges) {
    Init();
    PlayerPilotSettings()->SetCallsign("Saved");
    ASSERT_TRUE(PlayerAirWingSettings()->Save(nullptr));
    PlayerPilotSettings()->SetCallsign("Unsaved");
    // Reload goes by file name. The pilot is fetched anew on the next line, because reloading may
    // put other objects in place of the old ones.
    ASSERT_TRUE(AirWingSettings::Reload(PlayerAirWingSettings()->CurrentFileName()));
    EXPECT_STREQ(PlayerPilotSettings()->Callsign(), "Saved");
}

// Kills are kept twice: a summary for the current sequence, asked for with a flags word, and
// credited counts for the career. Five kills are recorded, two of type 1 and one each of 2, 3 and
// 9.
TEST_F(SettingsTest, KillsAreSummedByClass) {
    Init();
    SettingsSetKillClassifier(Classify);
    PilotSettings* pilot = PlayerPilotSettings();
    for (int type : {1, 1, 2, 3, 9}) pilot->RecordKill(type);
    // Subcategory 255 and function 7 match any value, so both kills of type 1 count although their
    // words carry 1 and 1.
    EXPECT_EQ(pilot->KillSummary(Flags(1, 255, 7)), 2);
    EXPECT_EQ(pilot->KillSummary(Flags(2, 255, 7)), 1);
    EXPECT_EQ(pilot->KillSummary(Flags(32, 255, 7)), 1);
    EXPECT_EQ(pilot->KillSummary(Flags(16, 255, 7)), 0);
    EXPECT_EQ(pilot->KillSummary(Flags(1, 2, 7)), 0);  // helicopters only
    // Index 0 is the total and includes type 9, which the classifier does not know: 2 + 1 + 1 + 1
    // = 5.
    EXPECT_EQ(pilot->KillCredited(0), 5);
    EXPECT_EQ(pilot->KillCredited(1), 2);
    EXPECT_EQ(pilot->KillCredited(4), 1);
    // Ends the sequence, which clears the summary but not the credited counts.
    pilot->SequenceEndCleanup();
    EXPECT_EQ(pilot->KillSummary(Flags(1, 255, 7)), 0);
    EXPECT_EQ(pilot->KillCredited(1), 2);  // the career stays
    SettingsSetKillClassifier(nullptr);
}

// Seats are a pair of mission and aircraft. With true the player is seated, with false some other
// pilot of the squadron, and an empty seat answers kNoPilot.
TEST_F(SettingsTest, PilotsAreSeatedAndTheSeatsFound) {
    Init();
    SquadronSettings* squadron = PlayerSquadronSettings();
    squadron->ClearPilotAssignments();
    // Scoring reports false while nobody is seated and true once there are assignments to score.
    EXPECT_FALSE(squadron->ScorePilotAssignments());
    ASSERT_TRUE(squadron->AssignPilotToAircraft(0, 0, true));
    ASSERT_TRUE(squadron->AssignPilotToAircraft(0, 1, false));
    EXPECT_EQ(squadron->ReturnPilotInAircraft(0, 0), squadron->PlayerPilotNumber());
    int wingman = squadron->ReturnPilotInAircraft(0, 1);
    ASSERT_NE(wingman, kNoPilot);
    EXPECT_NE(wingman, squadron->PlayerPilotNumber());
    EXPECT_EQ(squadron->FindPilotProfile(wingman)->AssignedAircraft(), 1);
    EXPECT_EQ(squadron->ReturnPilotInAircraft(1, 0), kNoPilot);
    EXPECT_TRUE(squadron->ScorePilotAssignments());
}

// The pilot object itself moves, which the pointer comparison shows, and its back pointer changes
// with it.
TEST_F(SettingsTest, ThePlayerMovesToAnotherSquadron) {
    Init();
    AirWingSettings* wing = PlayerAirWingSettings();
    ASSERT_GE(wing->NumberOfSquadrons(), 2);
    SquadronSettings* from = PlayerSquadronSettings();
    SquadronSettings* to = wing->SquadronProfile(1);
    PilotSettings* pilot = PlayerPilotSettings();
    int before = to->NumberOfPilots();
    ASSERT_TRUE(SquadronSettings::TransferPlayer(from, to));
    // The transfer moves only the pilot. The air wing finds its player through the squadron
    // number, so that has to follow, or PlayerPilotSettings would still search the old squadron.
    wing->SetPlayerSquadronNumber(to->SquadronNumber());
    EXPECT_EQ(PlayerPilotSettings(), pilot);
    EXPECT_EQ(pilot->zSquadronSettings, to);
    EXPECT_EQ(to->NumberOfPilots(), before + 1);
    EXPECT_EQ(from->FindPlayerPilot(), nullptr);
}

// The player's pilot is reached through the player's squadron, so a number that matches no
// squadron gives null for both instead of falling back to another squadron.
TEST_F(SettingsTest, WithoutAPlayerSquadronThereIsNoPlayerPilot) {
    Init();
    AirWingSettings* wing = PlayerAirWingSettings();
    ASSERT_NE(PlayerPilotSettings(), nullptr);
    wing->SetPlayerSquadronNumber(9999);  // no such squadron
    EXPECT_EQ(PlayerSquadronSettings(), nullptr);
    EXPECT_EQ(PlayerPilotSettings(), nullptr);
}

// VerifyNumberOfPilots adds pilots until the number is reached. One more than kMaxPilots is
// refused, yet the squadron has been filled to the limit by then, so AddPilot has no room left.
TEST_F(SettingsTest, SquadronsTakeNewPilotsUpToTheirSize) {
    Init();
    SquadronSettings* squadron = PlayerSquadronSettings();
    ASSERT_TRUE(squadron->VerifyNumberOfPilots(20));
    EXPECT_EQ(squadron->NumberOfPilots(), 20);
    EXPECT_FALSE(squadron->VerifyNumberOfPilots(SquadronSettings::kMaxPilots + 1));
    EXPECT_EQ(squadron->NumberOfPilots(), SquadronSettings::kMaxPilots);
    EXPECT_EQ(squadron->AddPilot(false), nullptr);
}

// Preferences are an object apart from the mission and reach it only when SetPlayerPreferences
// copies them over.
TEST_F(SettingsTest, PlayerPreferencesReachThePlayersMission) {
    Init();
    MissionSettings::PlayerPreferences()->SetFlightModel(1);
    MissionSettings::PlayerPreferences()->SetUnlimitedFuel(1);
    PlayerMissionSettings()->SetPlayerPreferences();
    EXPECT_EQ(PlayerMissionSettings()->FlightModel(), 1);
    EXPECT_EQ(PlayerMissionSettings()->UnlimitedFuel(), 1);
    // Making an instant action mission overwrites the kind of generation with 3. Skill index 0
    // cannot be set, whatever the level.
    ASSERT_TRUE(PlayerMissionSettings()->CreateInstantActionMission());
    EXPECT_EQ(PlayerMissionSettings()->GenerationType(), 3);
    EXPECT_EQ(PlayerMissionSettings()->AircraftSkillLevel(3), 0);
    EXPECT_FALSE(PlayerMissionSettings()->SetAircraftSkillLevel(0, 1));
}

// Seats a pilot through its own setters instead of the squadron's, and the squadron must still
// find it at mission 2, aircraft 3. Negative missions are refused, and unassigning the pilot
// empties the seat.
TEST_F(SettingsTest, APilotIsSeatedByHandAndItsGradesAreSummed) {
    Init();
    SquadronSettings* squadron = PlayerSquadronSettings();
    squadron->ClearPilotAssignments();
    PilotSettings* pilot = squadron->PilotProfile(1);
    ASSERT_TRUE(pilot->SetAssigned(true));
    ASSERT_TRUE(pilot->SetAssignedMission(2));
    ASSERT_TRUE(pilot->SetAssignedAircraft(3));
    EXPECT_FALSE(pilot->SetAssignedMission(-1));
    EXPECT_EQ(squadron->ReturnPilotInAircraft(2, 3), pilot->PilotNumber());
    pilot->SetAssigned(false);
    EXPECT_FALSE(pilot->Assigned());
    EXPECT_EQ(squadron->ReturnPilotInAircraft(2, 3), kNoPilot);
    // Eight attempts: grade 1 twice, 2 and 3 once each, 4 once as a bolter, 5 twice as wave-offs.
    // The 0 is no grade and is not summed, so its summary stays 0.
    for (int grade : {1, 1, 2, 3, 4, 5, 5, 0}) pilot->RecordLandingAttempt(grade, 1);
    EXPECT_EQ(pilot->LandingGradeSummary(1), 2);
    EXPECT_EQ(pilot->LandingGradeSummary(2), 1);
    EXPECT_EQ(pilot->LandingGradeSummary(3), 1);
    EXPECT_EQ(pilot->LandingBolters(), 1);
    EXPECT_EQ(pilot->LandingWaveOffs(), 2);
    EXPECT_EQ(pilot->LandingGradeSummary(0), 0);
}

// Lets the test tell that the writer was not called at all, which a missing file alone would not
// show.
bool g_campaignWritten = false;
// The program's side of the store: it receives the full path chosen by the library and reports
// success.
bool WriteCampaign(const char* path) {
    g_campaignWritten = true;
    vextest::WriteFile(path, "campaign");
    return true;
}

TEST_F(SettingsTest, TheCampaignOfASavedGameGoesThroughTheProgramsStore) {
    Init();
    AirWingSettings* air = PlayerAirWingSettings();
    // Without a store, or without a file, nothing is written.
    air->SetCampaignSystemFieldbook("TESSELSettings_0021.Tag");
    EXPECT_FALSE(air->SaveCampaign(nullptr, true));
    SettingsSetCampaignStore(WriteCampaign, nullptr);
    // Wildcards name no single file, so the save fails before the writer is reached.
    air->SetCampaignSystemFieldbook("???");
    EXPECT_FALSE(air->SaveCampaign(nullptr, true));
    EXPECT_FALSE(g_campaignWritten);
    // A name with folders is written into the saved-games folder.
    air->SetCampaignSystemFieldbook("..\\elsewhere/TESSELSettings_0021.Tag");
    EXPECT_TRUE(air->SaveCampaign(nullptr, true));
    EXPECT_EQ(vextest::ReadFile(user() + "/UserData/TESSELSettings_0021.Tag"), "campaign");
    // A name given here is used in place of the one set on the air wing.
    EXPECT_TRUE(air->SaveCampaign("TESSELSettings_Auto.Tag", true));
    EXPECT_EQ(vextest::ReadFile(user() + "/UserData/TESSELSettings_Auto.Tag"), "campaign");
    EXPECT_FALSE(air->LoadCampaign(nullptr));  // no reader
    SettingsSetCampaignStore(nullptr, nullptr);
}

// A first start saves the data set's own air wings beside the new one; one
// that cannot be read, or takes the new one's number, is left out.
TEST_F(SettingsTest, AFirstStartInstallsTheDataSetsAirWings) {
    // Number 2 is free and gets installed. The next file claims number 1, which the new air wing
    // already has, and the last has no section to read.
    WriteFile(data() + "/airwing02.ini",
              "[AirWing]\nNumber=2\nName=Second\nSquadrons=1\n[Squadron0]\nNumber=1\nName=VFA-86\n");
    WriteFile(data() + "/airwing03.ini", "[AirWing]\nNumber=1\nName=Taken\n");
    WriteFile(data() + "/airwing04.ini", "no air wing here");
    Init();
    EXPECT_EQ(PlayerAirWingSettings()->AirWingNumber(), 1);
    EXPECT_EQ(AirWingSettings::NodeCount(), 2);
    AirWingSettings* second = AirWingSettings::FileList(-1, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->AirWingName(), "Second");
    EXPECT_STREQ(second->CurrentFileName(), AirWingFile(2).c_str());
    EXPECT_NE(second->FindPlayerSquadron()->FindPlayerPilot(), nullptr) << "mended as any file is";
    EXPECT_TRUE(Logged("number 1 of another; not installed"));
    EXPECT_TRUE(Logged("airwing04.ini cannot be read; not installed"));
    // Only a first start: the next one finds the saved games.
    Reinit();
    // The three files are still in the data folder, so a second installation would log or add them
    // again; the count stays at 2.
    EXPECT_EQ(AirWingSettings::NodeCount(), 2);
    EXPECT_TRUE(std::filesystem::exists(user() + "/UserData/" + AirWingFile(2)));
}

TEST_F(SettingsTest, APortraitIsFoundByItsBareNameInTheDataSetsDataFolder) {
    std::filesystem::create_directories(data() + "/DATA");
    WriteFile(data() + "/DATA/PPVEXSIM01.TGA", "tga");
    Init();
    const char* found = FileSettings::Find("ppvexsim01.tga", false);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), data() + "/DATA/PPVEXSIM01.TGA");
    EXPECT_EQ(FileSettings::Find("PPVEXSIM02.TGA", false), nullptr);
    EXPECT_EQ(FileSettings::CreateFileList("DATA\\PPVEXSIM??.TGA"), 1);
}

}  // namespace
