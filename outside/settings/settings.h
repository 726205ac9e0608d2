// settings: the persistent choices of the system and the player (system,
// hardware, language, mission, pilot, squadron, air wing, planning, theatre
// and configurable-mission settings), the data-file search and the string
// tables. Start with SettingsInit, stop with SettingsTerm; nothing reaches
// disk until an object's Save. See README.md for the files it keeps.
#pragma once

#include <cstdint>

#include "outside/tessel/tessel.h"
#include "platform/wintypes.h"

// ---- library lifetime ---------------------------------------------------------

// Loads the settings: built-in defaults, then the data set's "vexdefault.ini",
// then the user store. The user store is storePath when given, else the file
// named by the environment variable VEXSETTINGS, else "vexsettings.ini" in the
// current folder; its folder is the user folder (saved games go to its
// "UserData" folder). Loads the string table of the chosen language.
// Returns false when the user store exists but cannot be read.
bool SettingsInit(const char* storePath = nullptr);
// Frees every object of the library. Saves nothing.
void SettingsTerm();

// The 4-byte world-object classification (WOFlags bytes 0-3 read as one
// little-endian word) of an object type, for kill records. Set by the
// program once its object types are known; without it kills have no class.
using SettingsKillClassifier = uint32_t (*)(int objectType);
void SettingsSetKillClassifier(SettingsKillClassifier classifier);

// The text of a string of a module handle that SystemSettings::WindowsStringTable
// gave, or null for any other handle or an id without text. LoadStringA binds
// it by name (weakly), as the program binds the library's other exports.
extern "C" const char* SettingsModuleString(HINSTANCE module, UINT id);
// The long text template (a resource of the string module) with that id, or
// null for another handle or an id without one.
extern "C" const char* SettingsModuleText(HINSTANCE module, UINT id);

// The campaign's part of a saved game: the program's writer and reader of a
// campaign data file (the full path of a file in the saved-games folder),
// true on success. Without them SaveCampaign and LoadCampaign report
// failure.
using SettingsCampaignFile = bool (*)(const char* path);
void SettingsSetCampaignStore(SettingsCampaignFile save, SettingsCampaignFile load);

class SquadronSettings;

// ---- system ---------------------------------------------------------------------

// Every operation is static; Instance() serves callers that go through the
// object.
class SystemSettings {
public:
    static SystemSettings* Instance();
    static bool Save();

    // String table of the current language. An id without text gives "".
    static char* WindowsLoadString(UINT id, char* buffer, int size);
    static const char* WindowsDisplayString(UINT id);
    static HINSTANCE WindowsStringTable();

    // Flight screen resolution: 0-2 software 640x480, 800x600, 1024x768;
    // 3-5 the same sizes with Direct3D.
    static int FlightScreenResolution();
    static bool SetFlightScreenResolution(int value);
    static int FSRx();
    static int FSRy();
    // The front end's screen size.
    static int PSRx();
    static int PSRy();
    static int PCD();  // colour depth of memory pictures

    static const char* Direct3DDevice();
    static bool SetDirect3DDevice(const char* name);
    static const char* ChipSetName();
    static bool SetChipSetName(const char* name);
    static DWORD ChipSetFlag();  // bit 0: no GDI with Direct3D
    static bool SetChipSetFlag(DWORD flag);
    static int TerrainDetail();
    static bool SetTerrainDetail(int value);
    static double FieldOfView();  // degrees
    static bool SetFieldOfView(double degrees);
    static int TextureDithering();
    static bool SetTextureDithering(int value);
    static int PerspectiveCorrectTextures();
    static bool SetPerspectiveCorrectTextures(int value);
    static int DisplayClouds();
    static bool SetDisplayClouds(int value);
    static int DisplaySmokeTrails();
    static bool SetDisplaySmokeTrails(int value);
    static int DisplayGradientSky();
    static bool SetDisplayGradientSky(int value);

    static int MusicVolume();  // 0-10
    static bool SetMusicVolume(int value);
    static int SoundVolume();  // 0-10
    static bool SetSoundVolume(int value);
    static int InstantActionOnStartup();
    static bool SetInstantActionOnStartup(int value);
    static int ShowUIAnimations();
    static bool SetShowUIAnimations(int value);
    static int PlayUISounds();
    static bool SetPlayUISounds(int value);
    static int DisplayHelp();
    static bool SetDisplayHelp(int value);
    static int ShowMovieAnimations();  // 1 on
    static bool SetShowMovieAnimations(int value);
    static int UseColorCursors();
    static bool JoystickAvailable();
    // The language flag (see LanguageSettings). With reload the string table
    // of the new language is loaded at once.
    static int Language();
    static bool SetLanguage(int flag, bool reload);
    static int PlayerAirWingNumber();
    static bool SetPlayerAirWingNumber(int number);
    // Whether the welcome of a screen was played.
    static bool Welcome(int screen);
    static bool SetWelcome(int screen, bool played);

    // Run-time state, never saved.
    static bool PauseUIAnimations();
    static bool SetPauseUIAnimations(bool paused);
    static bool DisplayingOptions();
    static bool SetDisplayingOptions(bool displaying);
    static bool MoviePlaying();
    static bool SetMoviePlaying(bool playing);
    static int Flow();
    static bool SetFlow(int flow);
};

class HardwareSettings {
public:
    static HardwareSettings* Instance();
    static int ChipSetSize();
    // Out of range: "" and 0.
    static const char* ChipSetName(int index);
    static DWORD ChipSetFlag(int index);
};

// Languages: list position (index), flag (what SystemSettings::Language
// holds) and type (the letters of "qxplay%s.ini").
class LanguageSettings {
public:
    static LanguageSettings* Instance();
    static int LanguageSize();
    static int LanguageIndex(int flag);  // -1 when no language has the flag
    // An index out of range gives the first language's letters.
    static const char* LanguageType(int index);
    static const char* LanguageName(int index);
    static int LanguageFlag(int index);
};

class VersionSettings {
public:
    static VersionSettings* Instance();
    static int MPCheck();  // equal values can play together
};

// ---- files ----------------------------------------------------------------------

class FileSettings {
public:
    static FileSettings* Instance();
    // The full path of a data file, folder or screen module, or null. Names
    // may hold "\" subfolders and match without regard to case. The search
    // runs through the data directories (VEXDATA, else <program>/../data and
    // the current folder) and the user folder with its "UserData" folder;
    // flag true searches the user folders first, so that a user's own copy
    // wins. "NAME.DLL" is the module lib<name>.so beside the program. The
    // text stays valid until SettingsTerm.
    static const char* Find(const char* name, bool flag);
    // 5 for a CD-ROM drive (drive 0 = A): drive D when VEXCDROOT names a
    // folder, which then stands for that drive's root; 1 for the others.
    static UINT DriveType(int drive);
    // A list of the data files matching a pattern ("*" and "?" in the last
    // component); returns the count.
    static int CreateFileList(const char* pattern);
    static const char* SelectFile(int index);  // full path, or null
    static void DestroyFileList();
};

// ---- missions -------------------------------------------------------------------

// One set of mission choices: the player's current mission (of the current
// air wing), the player preferences and the multiplayer choices.
class MissionSettings {
public:
    static MissionSettings* PlayerPreferences();
    static MissionSettings* MultiPlayer();

    MissionSettings();
    bool Save();

    int GenerationType() const { return generationType_; }  // CAMPAIGN_GENERATION
    bool SetGenerationType(int type);
    int Theater() const { return theater_; }
    bool SetTheater(int theater);
    int TimeOfDay() const { return timeOfDay_; }  // 0 day, 1 night
    bool SetTimeOfDay(int value);
    int NumberOfWingmen() const { return wingmen_; }
    bool SetNumberOfWingmen(int count);
    int NumberOfEnemyAircraft() const { return enemies_; }
    bool SetNumberOfEnemyAircraft(int count);
    const char* MissionFileName() const { return missionFile_; }

    // Prepare the choices for a kind of mission (the caller sets the
    // generation type where it is not implied).
    bool CreateInstantActionMission();
    bool CreateCampaignMission(int theater);
    bool CreateSingleMission(int theater);
    bool CreateMultiPlayerMission(int theater);
    bool CreateTrainingMission(int index);
    // Take over the realism choices of the player preferences.
    bool SetPlayerPreferences();

    int FlightModel() const { return flightModel_; }  // 0 arcade, 1 expert
    bool SetFlightModel(int value);
    int BeginMission() const { return beginMission_; }  // 0-3
    bool SetBeginMission(int value);
    int WingmenSkillLevel() const { return wingmenSkill_; }  // 0-5
    bool SetWingmenSkillLevel(int value);
    int AircraftSkillLevel(int side) const;  // side 1 or 2
    bool SetAircraftSkillLevel(int side, int value);
    int GroundForcesSkillLevel(int side) const;
    bool SetGroundForcesSkillLevel(int side, int value);
    int Invulnerable() const { return invulnerable_; }  // SETTINGS_SWITCH, 1 on
    bool SetInvulnerable(int value);
    int UnlimitedFuel() const { return unlimitedFuel_; }
    bool SetUnlimitedFuel(int value);
    int UnlimitedAmmunition() const { return unlimitedAmmunition_; }
    bool SetUnlimitedAmmunition(int value);
    int Sunblind() const { return sunblind_; }
    bool SetSunblind(int value);
    int BlackoutsAndRedouts() const { return blackouts_; }
    bool SetBlackoutsAndRedouts(int value);
    int RadarMode() const { return radarMode_; }
    bool SetRadarMode(int value);
    int DifficultyLevel() const { return difficulty_; }
    bool SetDifficultyLevel(int value);
    int CalculateDifficultyLevel(int wingmen, int aircraft1, int ground1, int aircraft2,
                                 int ground2, int invulnerable, int unlimitedFuel,
                                 int unlimitedAmmunition, int sunblind, int blackouts) const;

    // Multiplayer choices.
    const char* Callsign() const { return callsign_; }
    bool SetCallsign(const char* text);
    int Service() const { return service_; }
    bool SetService(int value);
    const char* SessionName() const { return sessionName_; }
    bool SetSessionName(const char* text);
    int SessionType() const { return sessionType_; }
    bool SetSessionType(int value);
    int Payload() const { return payload_; }
    bool SetPayload(int value);
    int WinningScore() const { return winningScore_; }
    bool SetWinningScore(int value);

private:
    friend struct SettingsIo;
    friend class AirWingSettings;
    int DefaultDifficulty() const;
    void CopyRealism(const MissionSettings& from);

    int generationType_ = 0;
    int theater_ = 1;
    int timeOfDay_ = 0;
    int wingmen_ = 1;
    int enemies_ = 2;
    char missionFile_[260] = "";
    int flightModel_ = 0;
    int beginMission_ = 0;
    int wingmenSkill_ = 2;
    int aircraftSkill_[2] = {2, 2};
    int groundSkill_[2] = {2, 2};
    int invulnerable_ = 0;
    int unlimitedFuel_ = 0;
    int unlimitedAmmunition_ = 0;
    int sunblind_ = 1;
    int blackouts_ = 1;
    int radarMode_ = 0;
    int difficulty_ = 0;
    char callsign_[32] = "???";
    int service_ = 0;
    char sessionName_[32] = "";
    int sessionType_ = 1;
    int payload_ = 13;
    int winningScore_ = 0;
    class AirWingSettings* owner_ = nullptr;  // null: a section of the user store
};

// A mission described by a mission file (training and proficiency flights).
class ConfigurableMissionSettings {
public:
    // A missing file gives the defaults (logged); a file that is there but
    // holds no [Mission] section makes no instance (null, logged).
    static ConfigurableMissionSettings* CreateInstance(const char* missionFile);
    static ConfigurableMissionSettings* Instance();  // null when none
    static void DestroyInstance();

    bool IsConfigurableMission() const { return true; }
    int Type() const { return type_; }
    int Theater() const { return theater_; }
    int TimeOfDay() const { return timeOfDay_; }
    // 0 day, 1 night; the request's daylight level follows.
    bool SetTimeOfDay(int value);
    // The generation request the mission is made from: no custom loadouts
    // and no regeneration unless its maker sets them.
    GenerationRequest* GR() { return &request_; }
    const GenerationRequest* GR() const { return &request_; }

private:
    friend struct SettingsIo;
    int type_ = 1;
    int theater_ = 1;
    int timeOfDay_ = 0;
    GenerationRequest request_;
};

// ---- pilots, squadrons, air wings -----------------------------------------------------

constexpr int kNoPilot = 255;

class PilotSettings {
public:
    PilotSettings() = default;

    int PilotNumber() const { return number_; }
    int Player() const { return player_ ? 0 : 1; }  // 0 for the player's own pilot
    const char* PilotName() const { return name_; }
    bool SetPilotName(const char* text);
    const char* Callsign() const { return callsign_; }
    bool SetCallsign(const char* text);
    const char* CallsignSoundFileName() const { return callsignSound_; }
    bool SetCallsignSoundFileName(const char* text);
    const char* PilotPictureFileName() const { return picture_; }
    bool SetPilotPictureFileName(const char* text);
    int Gender() const { return gender_; }
    bool SetGender(int value);
    int Service() const { return service_; }
    bool SetService(int value);
    int Age() const { return age_; }
    bool SetAge(int value);
    int Weight() const { return weight_; }
    bool SetWeight(int value);
    int Height() const { return height_; }  // inches
    bool SetHeight(int value);
    const char* HomeTown() const { return homeTown_; }
    bool SetHomeTown(const char* text);
    int Rank() const { return rank_; }  // 0-6
    // "Lt. Name" with rank, else the name.
    char* ConstructFullPilotName(char* buffer, int size, bool withRank) const;
    char* ConstructPilotRank(char* buffer, int size, bool abbreviated) const;

    int Status() const { return status_; }  // 2 on flying duty
    bool SetStatus(int value);
    int Rescued() const { return rescued_; }
    bool SetRescued(int value);
    int Resurrections() const { return resurrections_; }
    bool SetResurrections(int value);
    int MissionPoints() const { return missionPoints_; }
    bool SetMissionPoints(int value);
    int H2HVictories() const { return h2hVictories_; }
    bool UpdateH2HVictories(int count);
    int CTFVictories() const { return ctfVictories_; }
    bool UpdateCTFVictories(int count);
    bool SetNugget(bool value);
    bool Nugget() const { return nugget_; }
    int HUDBrightness() const { return hudBrightness_; }  // 0-12
    bool SetHUDBrightness(int value);
    int TrainingMission() const { return trainingMission_; }
    bool SetTrainingMission(int value);

    // Career record.
    int FlightSorties() const { return flightSorties_; }
    double FlightHours() const { return flightHours_; }
    int CombatSorties() const { return combatSorties_; }
    double CombatHours() const { return combatHours_; }
    bool IncrementCombatSorties(int gameType);
    bool UpdateCombatHours(double hours, int gameType);
    // Kills of kind 1 aircraft, 2 vehicles, 3 structures, 4 naval vessels;
    // 0 the total.
    int KillCredited(int kind) const;
    int MedalAwarded(int medal) const;  // 1-6; 0 the total
    DWORD AwardMask() const { return awardMask_; }
    bool SetAwardMask(DWORD mask) { return awardMask_ = mask, true; }
    bool RecordKill(int objectType);
    // Kills of this sequence whose class lies within the WOFlags mask (the
    // four bytes as one little-endian word).
    int KillSummary(uint32_t woFlags) const;
    // Landing grades: 0 none, 1-5 LANDING_GRADE; index 14 is the latest of
    // the last fifteen.
    bool RecordLandingAttempt(int grade, int wire);
    bool ReceivedLandingGrade() const { return gradeThisMission_; }
    int LandingGrade(int index) const;
    int LandingWire(int index) const;
    // Of the last fifteen: landings of grade 1-3, bolters (4), wave-offs (5).
    int LandingGradeSummary(int grade) const;
    int LandingBolters() const { return LandingGradeSummary(4); }
    int LandingWaveOffs() const { return LandingGradeSummary(5); }
    // End of a play sequence (mission kills, assignment, landing flag) and
    // of a campaign cycle (nugget mark).
    bool SequenceEndCleanup();
    bool CycleEndCleanup();

    bool Assigned() const { return assignedMission_ >= 0; }
    int AssignedMission() const { return assignedMission_; }
    int AssignedAircraft() const { return assignedAircraft_; }
    // A seat given by hand (the ready room): false clears the seat; a pilot
    // marked assigned keeps mission 0 until told otherwise.
    bool SetAssigned(bool assigned);
    bool SetAssignedMission(int mission);
    bool SetAssignedAircraft(int aircraft);

    SquadronSettings* zSquadronSettings = nullptr;  // its squadron

private:
    friend struct SettingsIo;
    friend class SquadronSettings;
    friend class AirWingSettings;
    static constexpr int kGrades = 15;
    static constexpr int kMissionKills = 64;

    int number_ = kNoPilot;
    bool player_ = false;
    char name_[41] = "";
    char callsign_[41] = "";
    char callsignSound_[64] = "";
    char picture_[81] = "";
    char homeTown_[41] = "";
    int gender_ = 0;
    int service_ = 0;
    int age_ = 25;
    int weight_ = 170;
    int height_ = 70;
    int rank_ = 0;
    int status_ = 2;
    int rescued_ = 0;
    int resurrections_ = 0;
    int missionPoints_ = 0;
    int h2hVictories_ = 0;
    int ctfVictories_ = 0;
    bool nugget_ = false;
    int hudBrightness_ = 10;
    int trainingMission_ = 16;
    int flightSorties_ = 0;
    double flightHours_ = 0;
    int combatSorties_ = 0;
    double combatHours_ = 0;
    int kills_[5] = {};  // 0 every kill, 1-4 by kind
    DWORD awardMask_ = 0;
    int grades_[kGrades] = {};
    int wires_[kGrades] = {};
    bool gradeThisMission_ = false;
    uint32_t missionKills_[kMissionKills] = {};
    int missionKillCount_ = 0;
    int assignedMission_ = -1;
    int assignedAircraft_ = -1;
};

class SquadronSettings {
public:
    static constexpr int kMaxPilots = 40;

    ~SquadronSettings();
    SquadronSettings(const SquadronSettings&) = delete;
    SquadronSettings& operator=(const SquadronSettings&) = delete;

    const char* SquadronName() const { return name_; }
    int SquadronNumber() const { return number_; }
    int SquadronPatch() const { return patch_; }  // image id
    const char* HomeBase() const { return homeBase_; }
    const char* CurrentBase() const { return currentBase_; }

    int NumberOfPilots() const { return pilotCount_; }
    PilotSettings* PilotProfile(int index) const;
    PilotSettings* FindPilotProfile(int pilotNumber) const;
    int PlayerPilotNumber() const { return playerPilot_; }
    PilotSettings* FindPlayerPilot() const { return FindPilotProfile(playerPilot_); }
    // A new pilot on flying duty, or null when the squadron is full.
    PilotSettings* AddPilot(bool player);
    // Adds pilots until count of them are on flying duty.
    bool VerifyNumberOfPilots(int count);
    // Moves the player's pilot from one squadron to the other.
    static bool TransferPlayer(SquadronSettings* from, SquadronSettings* to);

    bool ClearPilotAssignments();
    // The player's pilot takes the player seat; other seats go to the first
    // pilot on flying duty without a seat.
    bool AssignPilotToAircraft(int mission, int aircraft, bool playerSeat);
    int ReturnPilotInAircraft(int mission, int aircraft) const;  // kNoPilot when none
    // True when pilots other than the player flew the mission.
    bool ScorePilotAssignments() const;

private:
    friend struct SettingsIo;
    friend class AirWingSettings;
    explicit SquadronSettings(int number);
    PilotSettings* NewPilot();

    int number_ = 0;
    char name_[41] = "";
    int patch_ = 0;
    char homeBase_[41] = "";
    char currentBase_[41] = "";
    int playerPilot_ = kNoPilot;
    int pilotCount_ = 0;
    PilotSettings* pilots_[kMaxPilots] = {};
};

// The planning map's view state.
class PlanningSettings {
public:
    static constexpr int kFlags = 45;  // PS_FLAG 0..44

    PlanningSettings();

    int MapX() const { return mapX_; }
    bool SetMapX(int v) { mapX_ = v; return true; }
    int MapY() const { return mapY_; }
    bool SetMapY(int v) { mapY_ = v; return true; }
    int MapCX() const { return mapCX_; }
    bool SetMapCX(int v) { mapCX_ = v; return true; }
    int MapCY() const { return mapCY_; }
    bool SetMapCY(int v) { mapCY_ = v; return true; }
    int MapZoom() const { return zoom_; }
    bool SetMapZoom(int v) { zoom_ = v; return true; }
    int MapMode() const { return mode_; }
    bool SetMapMode(int v) { mode_ = v; return true; }
    int Altitude() const { return altitude_; }
    bool SetAltitude(int v) { altitude_ = v; return true; }
    int Mission() const { return mission_; }
    bool SetMission(int v) { mission_ = v; return true; }
    // Out of range: false, nothing changed.
    bool Flag(int flag) const;
    bool SetFlag(int flag, bool value);
    bool ToggleFlag(int flag);

private:
    friend struct SettingsIo;
    int mapX_ = 0, mapY_ = 0, mapCX_ = 0, mapCY_ = 0;
    int zoom_ = 1, mode_ = 0, altitude_ = 20000, mission_ = -1;
    bool flags_[kFlags];
};

// One saved air wing: its squadrons and pilots, the player's mission and
// planning settings, and the saved game's description. Records of the file
// list are heap objects; deleting one takes it out of the list.
class AirWingSettings {
public:
    static constexpr int kMaxSquadrons = 8;

    // A new air wing with the given number when fileName is null (saved at
    // once as "UserData\AirWingSettings_<number>.Tag"); otherwise the air wing
    // of that file (name relative to UserData, or a full path).
    AirWingSettings(int number, const char* fileName);
    virtual ~AirWingSettings();
    AirWingSettings(const AirWingSettings&) = delete;
    AirWingSettings& operator=(const AirWingSettings&) = delete;

    // The list of saved air wings ("UserData\AirWingSettings_*.Tag"). The
    // current air wing keeps its in-memory record in a rebuilt list; the flag
    // has no further meaning here.
    static int CreateFileList(const char* pattern, bool flag);
    // Frees the list's records except the one of that file and the current.
    static void DestroyFileList(const char* keepFileName);
    // FileList(i, -1): the record at position i; FileList(-1, n): the first
    // record of air wing n; null when none.
    static AirWingSettings* FileList(int index, int number);
    static AirWingSettings* FileList(const char* fileName);
    static int NodeCount();
    static int CreateNewAirWingNumber();
    // Makes the record the current air wing (and its number the player's).
    static bool SetInstance(AirWingSettings* record);
    // Reloads the record of that file from disk, dropping unsaved changes.
    static bool Reload(const char* fileName);

    int AirWingNumber() const { return number_; }
    const char* AirWingName() const { return name_; }
    int AirWingPatch() const { return patch_; }
    int NumberOfSquadrons() const { return squadronCount_; }
    SquadronSettings* SquadronProfile(int index) const;
    int PlayerSquadronNumber() const { return playerSquadron_; }
    bool SetPlayerSquadronNumber(int number);
    SquadronSettings* FindPlayerSquadron() const;
    MissionSettings* MissionProfile() { return &mission_; }
    PlanningSettings* PlanningProfile() { return &planning_; }

    const char* CurrentFileName() const { return fileName_; }
    const char* SaveGameDescription() const { return description_; }
    bool SetSaveGameDescription(const char* text);
    int SaveGameLocation() const { return location_; }  // SETTINGS_LOCATION 0-4
    bool SetSaveGameLocation(int location);
    char* ConstructSaveGameLocation(char* buffer, int size) const;
    const char* CampaignSystemFieldbook() const { return fieldbook_; }  // "???" none
    bool SetCampaignSystemFieldbook(const char* fileName);

    bool Saved() const { return saved_; }
    bool SetSaved(bool v) { saved_ = v; return true; }
    bool TheaterSelected() const { return theaterSelected_; }
    bool SetTheaterSelected(bool v) { theaterSelected_ = v; return true; }
    bool TheaterGenerated() const { return theaterGenerated_; }
    bool SetTheaterGenerated(bool v) { theaterGenerated_ = v; return true; }
    bool MissionGenerated() const { return missionGenerated_; }
    bool SetMissionGenerated(bool v) { missionGenerated_ = v; return true; }
    bool CampaignStepped() const { return campaignStepped_; }
    bool SetCampaignStepped(bool v) { campaignStepped_ = v; return true; }
    // A stalemate the player chose to fight on through; kept while the
    // program runs, never saved.
    bool StalemateIgnored() const { return stalemateIgnored_; }
    bool SetStalemateIgnored(bool v) { stalemateIgnored_ = v; return true; }

    // Writes the air wing (null: under its current file name; a name makes
    // it the current file name). True on success.
    bool Save(const char* fileName);
    // Deletes the air wing's file.
    bool Delete();
    // The campaign data of a saved game (fileName, else the air wing's
    // campaign data file, in the saved-games folder) through the program's
    // campaign store; false without a store, a file name or success.
    bool SaveCampaign(const char* fileName, bool flag);
    bool LoadCampaign(const char* fileName);

private:
    friend struct SettingsIo;
    friend AirWingSettings* CreateTemporaryAirWingSettings();
    friend void DestroyTemporaryAirWingSettings();
    AirWingSettings();
    void Clear();
    void MakeDefault(int number);
    // Mends a record read from a file: at least one squadron, a player
    // squadron and a player pilot.
    void Normalize();
    SquadronSettings* AddSquadron(int number);

    int number_ = 0;
    char name_[41] = "";
    int patch_ = 0;
    int playerSquadron_ = 0;
    int squadronCount_ = 0;
    SquadronSettings* squadrons_[kMaxSquadrons] = {};
    MissionSettings mission_;
    PlanningSettings planning_;
    char fileName_[81] = "";
    char description_[256] = "";
    int location_ = 0;
    char fieldbook_[81] = "???";
    bool saved_ = false;
    bool theaterSelected_ = false;
    bool theaterGenerated_ = false;
    bool missionGenerated_ = false;
    bool campaignStepped_ = false;
    bool stalemateIgnored_ = false;
    bool temporary_ = false;
};

// A temporary copy of the current air wing becomes current (training,
// instant action, multiplayer); it is never saved. Destroying it brings the
// previous air wing back.
AirWingSettings* CreateTemporaryAirWingSettings();
void DestroyTemporaryAirWingSettings();

// The player's current objects; never null after SettingsInit.
AirWingSettings* PlayerAirWingSettings();
MissionSettings* PlayerMissionSettings();
SquadronSettings* PlayerSquadronSettings();
// The player's pilot, or null when the player's squadron has none.
PilotSettings* PlayerPilotSettings();
PlanningSettings* PlayerPlanningSettings();

// ---- theatres -------------------------------------------------------------------

// A theatre description, one "*.thd" file each; lists of them are linked
// through Next.
class TheaterSettings {
public:
    static constexpr int kMaxFiles = 64;

    // root null: the descriptions of the data directories; otherwise those
    // of root's "DATA" folder. Sorted by theatre id; null when none.
    static TheaterSettings* LoadTheaterDescriptions(const char* root);
    static void FreeTheaterDescriptions(TheaterSettings* first);
    // A theatre described in the data set and not marked unavailable.
    static bool IsValidTheater(int id);
    // Valid and installed; with checkFiles every required file (type 0) must
    // also be found.
    static bool Playable(int id, bool checkFiles);

    TheaterSettings* Next() const { return next_; }
    int TheaterId() const { return id_; }
    const char* TheaterName() const { return name_; }
    int TheaterStatus() const { return status_; }  // 0 not installed, 1 installed, 2 not available
    bool SetTheaterStatus(int status);
    // The archive holding the theatre's description and its resource id
    // ("" and 0: the theatre has none).
    const char* TheaterDescriptionFileName() const { return descriptionFile_; }
    int TheaterDescriptionResId() const { return descriptionId_; }
    DWORD RequiredFileSpace() const { return requiredSpace_; }
    DWORD OptionalFileSpace() const { return optionalSpace_; }
    int TheaterNumberOfFiles() const { return fileCount_; }
    // Out of range: "" and 0.
    const char* TheaterFileName(int index) const;
    DWORD TheaterFileSize(int index) const;
    int TheaterFileType(int index) const;  // 0 required, 1 optional, 2 the description
    int TheaterDiskType(int index) const;  // 1 copied into the local DATA folder
    bool SetTheaterDiskType(int index, int type);
    bool Save(const char* path) const;

private:
    friend struct SettingsIo;
    struct File {
        char name[64];
        DWORD size;
        int type;
        int disk;
    };
    TheaterSettings* next_ = nullptr;
    int id_ = 0;
    char name_[64] = "";
    int status_ = 1;
    char descriptionFile_[64] = "";
    int descriptionId_ = 0;
    DWORD requiredSpace_ = 0;
    DWORD optionalSpace_ = 0;
    int fileCount_ = 0;
    File files_[kMaxFiles] = {};
};
