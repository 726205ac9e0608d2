// State shared by the parts of the settings library.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "outside/settings/settings.h"
#include "outside/settings/store.h"
#include "outside/settings/stringtable.h"

// The stored system values (section "System" of the store).
struct SystemValues {
    int resolution = 2;
    char device[260] = "";  // "" until the string table names the software renderer
    char chipSet[260] = "";
    DWORD chipSetFlag = 0;
    int terrainDetail = 2;
    double fieldOfView = 60.0;
    int textureDithering = 1;
    int perspective = 1;
    int clouds = 1;
    int smoke = 1;
    int gradientSky = 1;
    int musicVolume = 7;
    int soundVolume = 8;
    int instantAction = 0;
    int uiAnimations = 1;
    int uiSounds = 1;
    int help = 1;
    int movies = 1;
    int colorCursors = 1;
    int joystick = 0;
    int language = 0;
    int airWing = 1;
    DWORD welcome = 0;  // bit n: the welcome of screen n was played
};

// Reads and writes every stored object through one list of fields each.
struct SettingsIo {
    static void Exchange(StoreExchange& x, SystemValues& v);
    static void Exchange(StoreExchange& x, MissionSettings& m);
    static void Exchange(StoreExchange& x, PilotSettings& p);
    static void Exchange(StoreExchange& x, PlanningSettings& p);
    // False when the file is there but describes no mission; a missing
    // file leaves the defaults.
    static bool ReadMissionFile(const char* missionFile, ConfigurableMissionSettings& mission);
    static void Write(const AirWingSettings& a, SettingsStore& store);
    static bool Read(AirWingSettings& a, SettingsStore& store, const std::string& source);
    static bool ReadTheater(TheaterSettings& t, SettingsStore& store, const std::string& source);
    static void WriteTheater(const TheaterSettings& t, SettingsStore& store);
    static void FreeAirWings();
    // A first start: the data set's own air wings ("airwing*.ini") are
    // saved into the saved-games folder beside the new one.
    static void InstallDataSetAirWings();
};

namespace settings {

struct State {
    bool initialised = false;
    std::string storePath;
    std::string userFolder;
    SettingsStore saved;  // the user store as last saved (or loaded)
    SystemValues system;
    MissionSettings preferences;
    MissionSettings multiPlayer;
    StringMap strings;
    StringMap longTexts;  // the long text templates, by resource id
    std::set<std::string> paths;  // texts handed out by FileSettings::Find
    std::vector<std::string> fileList;
    bool pauseUI = false;
    bool displayingOptions = false;
    bool moviePlaying = false;
    int flow = 0;
    std::vector<AirWingSettings*> airWings;  // the file list
    AirWingSettings* current = nullptr;
    AirWingSettings* beforeTemporary = nullptr;
    ConfigurableMissionSettings* configurable = nullptr;
    SettingsKillClassifier classifier = nullptr;
};

State& S();

// Store section names.
inline constexpr const char* kSystemSection = "System";
inline constexpr const char* kPreferencesSection = "PlayerPreferences";
inline constexpr const char* kMultiPlayerSection = "MultiPlayer";

// Replaces one section of the saved user store with the values given and
// writes the store.
bool SaveStoreSection(const SettingsStore& values, const char* section);

std::vector<std::string> DataDirectories();
std::string ProgramFolder();
std::string UserDataFolder();
// A host path for a saved-game file name ("X.Tag" lies in UserData; a name
// with folders is relative to the user folder; a full path stays).
std::string UserFilePath(const char* name);
bool FileExists(const std::string& path);
// Copies at most size - 1 characters, always terminated.
void CopyText(char* buffer, size_t size, const char* text);
// The entries of a folder (relative to base, "\" or "/" separated) whose
// names match the pattern's last component, as host paths sorted by name.
std::vector<std::string> MatchingFiles(const std::string& base, const std::string& pattern);

void LoadStrings();
void LoadTheaters();
void FreeTheaters();

}  // namespace settings
