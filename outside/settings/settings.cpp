// Library lifetime, the system, hardware, language and version settings and
// the string table.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "outside/corekit/corekit.h"
#include "outside/settings/internal.h"

namespace settings {

// Keeps the library's shared state in one object, built on the first call of S(), and loads,
// serves and saves the system choices and string tables from it. SettingsInit clears the state,
// merges the data set's defaults with the user store, exchanges the result into the state and then
// loads texts, theatres and the air wing list. Getters and setters work on that memory; a Save
// passes one section through SaveStoreSection to disk. SettingsTerm frees the objects and resets
// the state, so SettingsInit has to run again before anything can be saved.
State& S() {
    static State state;
    return state;
}

namespace {

const char* const kDefaultsFile = "vexdefault.ini";
const char* const kStoreFile = "vexsettings.ini";

// The flag is what the system settings store, the type goes into the names of the text files, and
// the name is what LanguageName hands out.
struct Language {
    int flag;
    const char* type;
    const char* name;
};
// Only English texts exist.
constexpr Language kLanguages[] = {{0, "E", "English"}};
constexpr int kLanguageCount = sizeof kLanguages / sizeof kLanguages[0];

struct ChipSet {
    const char* name;
    DWORD flag;
};
// The position in this table is the index HardwareSettings takes; the flag has the meaning
// described at SystemSettings::ChipSetFlag.
constexpr ChipSet kChipSets[] = {
    {"Standard 3-D accelerator", 0},
    {"3-D accelerator without GDI", 1},
    {"Compatible 3-D accelerator", 0},
};
constexpr int kChipSetCount = sizeof kChipSets / sizeof kChipSets[0];

// The module handle that stands for the string table.
char stringModule;

struct Resolution {
    int width, height;
};
// Three sizes serve six settings, because 3 to 5 repeat the sizes of 0 to 2.
constexpr Resolution kResolutions[] = {{640, 480}, {800, 600}, {1024, 768}};

Resolution FlightResolution() {
    int r = S().system.resolution;
    // Setting 4 gives 4 % 3 = 1, so 800x600. A value outside 0 to 5 gives 640x480.
    return kResolutions[(r >= 0 && r <= 5) ? r % 3 : 0];
}

// Passes the three sections that live directly in the state through their Exchange functions. With
// loading true the values go from the store into the state; source is handed on to the exchange
// objects.
void ExchangeStore(SettingsStore& store, bool loading, const std::string& source) {
    State& s = S();
    StoreExchange system(store, kSystemSection, loading, source);
    SettingsIo::Exchange(system, s.system);
    StoreExchange preferences(store, kPreferencesSection, loading, source);
    SettingsIo::Exchange(preferences, s.preferences);
    StoreExchange multiPlayer(store, kMultiPlayerSection, loading, source);
    SettingsIo::Exchange(multiPlayer, s.multiPlayer);
}

// Gives the part before the last slash: "a/b.ini" gives "a", "/b.ini" gives "/", and a bare
// "b.ini" gives ".", the current folder.
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

template <class T>
bool Store(T& field, T value) {
    field = value;
    return true;
}

}  // namespace

// Saves one section without touching the rest: s.saved holds what the user store last contained,
// so unsaved changes to other sections do not reach disk along with this one. It needs the path
// that SettingsInit sets.
bool SaveStoreSection(const SettingsStore& values, const char* section) {
    State& s = S();
    if (s.storePath.empty()) {
        debug("ERROR: settings saved before SettingsInit");
        return false;
    }
    s.saved.CopySection(values, section);
    return s.saved.Save(s.storePath);
}

// Cuts the text to size - 1 characters and ends it with a zero; null text gives an empty string. A
// null buffer or size 0 is left alone, since there is no room even for the zero.
void CopyText(char* buffer, size_t size, const char* text) {
    if (!buffer || size == 0) return;
    size_t n = text ? std::min(std::strlen(text), size - 1) : 0;
    // memmove, unlike memcpy, allows text to lie inside the buffer itself, as when a field is set
    // from its own getter.
    if (n) std::memmove(buffer, text, n);
    buffer[n] = '\0';
}

namespace {

// A missing table leaves its texts empty with a WARNING; a bad one says so
// (DecodeStringTable) and keeps what it could read.
void LoadTable(const std::string& name, const char* what, StringMap& texts) {
    // Cleared before the search, so a failed load leaves no texts of the previous language. Text
    // pointers handed out earlier end here.
    texts.clear();
    const char* path = FileSettings::Find(name.c_str(), false);
    if (!path) {
        debug("WARNING: %s %s not found; texts are empty", what, name.c_str());
        return;
    }
    // Binary mode, so the decoder gets the bytes exactly as they are in the file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) {
        debug("ERROR: cannot read %s", path);
        return;
    }
    DecodeStringTable(bytes.str(), path, texts);
}

}  // namespace

// Reads the language from the state, so that has to be set first. A flag no language has gives
// index -1, which LanguageType turns into the first language's letters, so a table name can still
// be formed.
void LoadStrings() {
    State& s = S();
    const char* language = LanguageSettings::LanguageType(LanguageSettings::LanguageIndex(s.system.language));
    LoadTable(StringTableFileName(language), "string table", s.strings);
    LoadTable(LongTextFileName(language), "long text table", s.longTexts);
}

}  // namespace settings

using namespace settings;

// The keys of the system section, shared by loading and saving. A value missing from this list is
// not kept between runs.
void SettingsIo::Exchange(StoreExchange& x, SystemValues& v) {
    x.Int("FlightScreenResolution", v.resolution, 0, 5);
    x.Text("Direct3DDevice", v.device, sizeof v.device);
    x.Text("ChipSetName", v.chipSet, sizeof v.chipSet);
    x.Word("ChipSetFlag", v.chipSetFlag);
    x.Int("TerrainDetail", v.terrainDetail, 0, 2);
    x.Double("FieldOfView", v.fieldOfView, 10.0, 170.0);
    x.Int("TextureDithering", v.textureDithering, 0, 1);
    x.Int("PerspectiveCorrectTextures", v.perspective, 0, 1);
    x.Int("DisplayClouds", v.clouds, 0, 1);
    x.Int("DisplaySmokeTrails", v.smoke, 0, 1);
    x.Int("DisplayGradientSky", v.gradientSky, 0, 1);
    x.Int("MusicVolume", v.musicVolume, 0, 10);
    x.Int("SoundVolume", v.soundVolume, 0, 10);
    x.Int("InstantActionOnStartup", v.instantAction, 0, 1);
    x.Int("ShowUIAnimations", v.uiAnimations, 0, 1);
    x.Int("PlayUISounds", v.uiSounds, 0, 1);
    x.Int("DisplayHelp", v.help, 0, 1);
    x.Int("ShowMovieAnimations", v.movies, 0, 1);
    x.Int("UseColorCursors", v.colorCursors, 0, 1);
    x.Int("JoystickAvailable", v.joystick, 0, 1);
    x.Int("Language", v.language, 0, 0x7FFFFFFF);
    x.Int("PlayerAirWingNumber", v.airWing, 0, 9999);
    x.Word("Welcome", v.welcome);
}

bool SettingsInit(const char* storePath) {
    // Makes a second call start afresh: objects of an earlier run are freed, and the state again
    // holds the built-in defaults that the files then override.
    SettingsTerm();
    State& s = S();
    const char* env = std::getenv("VEXSETTINGS");
    // An empty argument or an empty environment variable counts as not given, and the next choice
    // applies.
    s.storePath = (storePath && *storePath) ? storePath : (env && *env) ? env : kStoreFile;
    // Set before the first Find below, since the data-file search also covers the user folder.
    s.userFolder = FolderOf(s.storePath);
    s.initialised = true;
    // Said before the first archive that cannot be found.
    if (const char* data = std::getenv("VEXDATA"); data && *data) {
        const std::vector<std::string> folders = DataDirectories();
        // The error_code form reports a bad path as no folder instead of throwing.
        if (std::none_of(folders.begin(), folders.end(), [](const std::string& f) {
                std::error_code error;
                return std::filesystem::is_directory(f, error);
            }))
            debug("ERROR: VEXDATA (%s) names no folder: the data set cannot be found", data);
    }

    // Built-in defaults, then the data set's, then the user's own values.
    SettingsStore merged;
    // A data set without a defaults file is accepted silently; one that cannot be read only gives
    // a warning and does not change the result.
    if (const char* defaults = FileSettings::Find(kDefaultsFile, false)) {
        if (!merged.Load(defaults)) debug("WARNING: cannot read default settings %s", defaults);
    }
    bool ok = true;
    // A user store that does not exist yet is normal on a first run and leaves the result true.
    // One that cannot be read makes it false, but the rest of the start-up still runs.
    if (FileExists(s.storePath)) {
        ok = s.saved.Load(s.storePath);
        if (!ok) debug("ERROR: cannot read settings %s", s.storePath.c_str());
        // Merged last so the user's values win. s.saved itself stays free of the data set's
        // defaults, so loading alone does not add them to what is later written back.
        merged.Merge(s.saved);
    }
    ExchangeStore(merged, true, s.storePath);
    // Has to follow the exchange, which brings in the chosen language.
    LoadStrings();
    LoadTheaters();
    AirWingSettings::CreateFileList("UserData\\AirWingSettings_*.Tag", false);
    return ok;
}

void SettingsTerm() {
    State& s = S();
    // These objects are reached through pointers in the state, so they have to be freed before the
    // state is overwritten, or they would be lost.
    ConfigurableMissionSettings::DestroyInstance();
    SettingsIo::FreeAirWings();
    FreeTheaters();
    // The classifier comes from the program, not from a file, so it is carried over the reset;
    // otherwise the SettingsTerm call inside SettingsInit would drop one set beforehand.
    SettingsKillClassifier classifier = s.classifier;
    // Assigned in place, so the addresses given by PlayerPreferences and MultiPlayer stay the same
    // while their contents return to the defaults.
    s = State();
    s.classifier = classifier;
}

void SettingsSetKillClassifier(SettingsKillClassifier classifier) { S().classifier = classifier; }

extern "C" const char* SettingsModuleString(HINSTANCE module, UINT id) {
    // The handle is only the address of stringModule, used as a unique mark; it is compared and
    // not dereferenced, and must not be passed on as a real module.
    if (module != reinterpret_cast<HINSTANCE>(&stringModule)) return nullptr;
    auto it = S().strings.find(id);
    return it == S().strings.end() ? nullptr : it->second.c_str();
}

// ---- SystemSettings ------------------------------------------------------------

SystemSettings* SystemSettings::Instance() {
    static SystemSettings instance;
    return &instance;
}

// Works like MissionSettings::Save: the system values are written into an empty store, whose
// section then replaces the one in the user store.
bool SystemSettings::Save() {
    SettingsStore values;
    StoreExchange x(values, kSystemSection, false, "");
    SettingsIo::Exchange(x, S().system);
    return SaveStoreSection(values, kSystemSection);
}

// An id without text stores an empty string. The buffer comes back even when it is null or the
// size is not positive, in which case nothing is written.
char* SystemSettings::WindowsLoadString(UINT id, char* buffer, int size) {
    if (buffer && size > 0) CopyText(buffer, static_cast<size_t>(size), WindowsDisplayString(id));
    return buffer;
}

// The pointer leads into the loaded table, so it holds only until the strings are reloaded or
// SettingsTerm runs; copy the text to keep it longer.
const char* SystemSettings::WindowsDisplayString(UINT id) {
    const char* text = SettingsModuleString(WindowsStringTable(), id);
    return text ? text : "";
}

// The same handle check as SettingsModuleString, but the id is looked up among the long texts, so
// one id can have a text in either table or in both.
extern "C" const char* SettingsModuleText(HINSTANCE module, UINT id) {
    if (module != reinterpret_cast<HINSTANCE>(&stringModule)) return nullptr;
    auto it = S().longTexts.find(id);
    return it == S().longTexts.end() ? nullptr : it->second.c_str();
}

HINSTANCE SystemSettings::WindowsStringTable() { return reinterpret_cast<HINSTANCE>(&stringModule); }

int SystemSettings::FlightScreenResolution() { return S().system.resolution; }
bool SystemSettings::SetFlightScreenResolution(int value) {
    // A refused value leaves the old one in place. The setters below that use Store alone take any
    // value.
    if (value < 0 || value > 5) return false;
    return Store(S().system.resolution, value);
}
int SystemSettings::FSRx() { return FlightResolution().width; }
int SystemSettings::FSRy() { return FlightResolution().height; }
int SystemSettings::PSRx() { return 1024; }
int SystemSettings::PSRy() { return 768; }
int SystemSettings::PCD() { return 16; }

const char* SystemSettings::Direct3DDevice() {
    const char* device = S().system.device;
    // With no device chosen, the text comes from the string table and so follows the language; the
    // stored name stays empty.
    return *device ? device : WindowsDisplayString(293);
}
bool SystemSettings::SetDirect3DDevice(const char* name) {
    CopyText(S().system.device, sizeof S().system.device, name);
    return true;
}
const char* SystemSettings::ChipSetName() { return S().system.chipSet; }
bool SystemSettings::SetChipSetName(const char* name) {
    CopyText(S().system.chipSet, sizeof S().system.chipSet, name);
    return true;
}
DWORD SystemSettings::ChipSetFlag() { return S().system.chipSetFlag; }
bool SystemSettings::SetChipSetFlag(DWORD flag) { return Store(S().system.chipSetFlag, flag); }
int SystemSettings::TerrainDetail() { return S().system.terrainDetail; }
bool SystemSettings::SetTerrainDetail(int value) { return Store(S().system.terrainDetail, value); }
double SystemSettings::FieldOfView() { return S().system.fieldOfView; }
bool SystemSettings::SetFieldOfView(double degrees) { return Store(S().system.fieldOfView, degrees); }
int SystemSettings::TextureDithering() { return S().system.textureDithering; }
bool SystemSettings::SetTextureDithering(int value) { return Store(S().system.textureDithering, value); }
int SystemSettings::PerspectiveCorrectTextures() { return S().system.perspective; }
bool SystemSettings::SetPerspectiveCorrectTextures(int value) { return Store(S().system.perspective, value); }
int SystemSettings::DisplayClouds() { return S().system.clouds; }
bool SystemSettings::SetDisplayClouds(int value) { return Store(S().system.clouds, value); }
int SystemSettings::DisplaySmokeTrails() { return S().system.smoke; }
bool SystemSettings::SetDisplaySmokeTrails(int value) { return Store(S().system.smoke, value); }
int SystemSettings::DisplayGradientSky() { return S().system.gradientSky; }
bool SystemSettings::SetDisplayGradientSky(int value) { return Store(S().system.gradientSky, value); }

int SystemSettings::MusicVolume() { return S().system.musicVolume; }
bool SystemSettings::SetMusicVolume(int value) { return Store(S().system.musicVolume, value); }
int SystemSettings::SoundVolume() { return S().system.soundVolume; }
bool SystemSettings::SetSoundVolume(int value) { return Store(S().system.soundVolume, value); }
int SystemSettings::InstantActionOnStartup() { return S().system.instantAction; }
bool SystemSettings::SetInstantActionOnStartup(int value) { return Store(S().system.instantAction, value); }
int SystemSettings::ShowUIAnimations() { return S().system.uiAnimations; }
bool SystemSettings::SetShowUIAnimations(int value) { return Store(S().system.uiAnimations, value); }
int SystemSettings::PlayUISounds() { return S().system.uiSounds; }
bool SystemSettings::SetPlayUISounds(int value) { return Store(S().system.uiSounds, value); }
int SystemSettings::DisplayHelp() { return S().system.help; }
bool SystemSettings::SetDisplayHelp(int value) { return Store(S().system.help, value); }
int SystemSettings::ShowMovieAnimations() { return S().system.movies; }
bool SystemSettings::SetShowMovieAnimations(int value) { return Store(S().system.movies, value); }
int SystemSettings::UseColorCursors() { return S().system.colorCursors; }
bool SystemSettings::JoystickAvailable() { return S().system.joystick != 0; }

int SystemSettings::Language() { return S().system.language; }
// The flag is stored before LoadStrings runs, because that reads it from the state. Without reload
// the old texts stay in use, and setting the flag already held loads nothing.
bool SystemSettings::SetLanguage(int flag, bool reload) {
    bool changed = S().system.language != flag;
    S().system.language = flag;
    if (reload && changed) LoadStrings();
    return true;
}

int SystemSettings::PlayerAirWingNumber() { return S().system.airWing; }
bool SystemSettings::SetPlayerAirWingNumber(int number) { return Store(S().system.airWing, number); }

// One bit per screen: screen 3 is bit value 8. The range test comes first because shifting a
// 32-bit value by 32 or more, or by a negative count, is undefined.
bool SystemSettings::Welcome(int screen) {
    return screen >= 0 && screen < 32 && (S().system.welcome & (1u << screen));
}
bool SystemSettings::SetWelcome(int screen, bool played) {
    if (screen < 0 || screen >= 32) return false;
    DWORD bit = 1u << screen;
    // Sets or clears only this screen's bit and keeps the other 31.
    S().system.welcome = played ? (S().system.welcome | bit) : (S().system.welcome & ~bit);
    return true;
}

// This and the values down to Flow lie beside the system values in the state, not among them, so
// Exchange does not see them and SettingsTerm resets them.
bool SystemSettings::PauseUIAnimations() { return S().pauseUI; }
bool SystemSettings::SetPauseUIAnimations(bool paused) { return Store(S().pauseUI, paused); }
bool SystemSettings::DisplayingOptions() { return S().displayingOptions; }
bool SystemSettings::SetDisplayingOptions(bool displaying) { return Store(S().displayingOptions, displaying); }
bool SystemSettings::MoviePlaying() { return S().moviePlaying; }
bool SystemSettings::SetMoviePlaying(bool playing) { return Store(S().moviePlaying, playing); }
int SystemSettings::Flow() { return S().flow; }
bool SystemSettings::SetFlow(int flow) { return Store(S().flow, flow); }

// ---- HardwareSettings, LanguageSettings, VersionSettings ------------------------------

HardwareSettings* HardwareSettings::Instance() {
    static HardwareSettings instance;
    return &instance;
}
int HardwareSettings::ChipSetSize() { return kChipSetCount; }
const char* HardwareSettings::ChipSetName(int index) {
    // The index often comes from a list position, so one outside the table is answered with an
    // empty name instead of being read.
    return (index >= 0 && index < kChipSetCount) ? kChipSets[index].name : "";
}
DWORD HardwareSettings::ChipSetFlag(int index) {
    return (index >= 0 && index < kChipSetCount) ? kChipSets[index].flag : 0;
}

LanguageSettings* LanguageSettings::Instance() {
    static LanguageSettings instance;
    return &instance;
}
int LanguageSettings::LanguageSize() { return kLanguageCount; }
// Turns the stored flag into a table position; the two need not be equal, so a flag should not be
// used as an index directly.
int LanguageSettings::LanguageIndex(int flag) {
    for (int i = 0; i < kLanguageCount; ++i) {
        if (kLanguages[i].flag == flag) return i;
    }
    return -1;
}
const char* LanguageSettings::LanguageType(int index) {
    // Falls back to the first entry, since the letters become part of a file name; LanguageName
    // and LanguageFlag report a wrong index with "" and -1 instead.
    return kLanguages[(index >= 0 && index < kLanguageCount) ? index : 0].type;
}
const char* LanguageSettings::LanguageName(int index) {
    return (index >= 0 && index < kLanguageCount) ? kLanguages[index].name : "";
}
int LanguageSettings::LanguageFlag(int index) {
    return (index >= 0 && index < kLanguageCount) ? kLanguages[index].flag : -1;
}

VersionSettings* VersionSettings::Instance() {
    static VersionSettings instance;
    return &instance;
}
int VersionSettings::MPCheck() { return 0x00010000; }  // version 1.0

// ---- MissionSettings statics (their store sections live here) ------------------------

MissionSettings* MissionSettings::PlayerPreferences() { return &S().preferences; }
MissionSettings* MissionSettings::MultiPlayer() { return &S().multiPlayer; }
