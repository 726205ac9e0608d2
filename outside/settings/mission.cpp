// Mission settings and the configurable mission.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "outside/corekit/corekit.h"
#include "outside/settings/internal.h"

using namespace settings;

namespace {

// Holds one set of mission choices in memory, turns them into a difficulty level and saves them,
// and builds a mission with its generation request from a mission file. MissionSettings setters
// change memory only; Save writes either the owning air wing or one section of the user store. The
// Create methods prepare a set for a kind of flight and take the realism choices from the player
// preferences or the multiplayer set. ReadMissionFile fills a ConfigurableMissionSettings, either
// a local one for a training flight's theatre or the single shared instance kept in S().
bool SideIndex(int side, int& index) {
    if (side != 1 && side != 2) return false;
    index = side - 1;
    return true;
}

// Stores without a range check and returns true, so a setter can end in one expression and, after
// SideIndex, be chained with &&.
template <class T>
bool Store(T& field, T value) {
    field = value;
    return true;
}

}  // namespace

// One list serves both directions: the exchange object decides whether fields are read from the
// store or written to it. A field added here is therefore both loaded and saved, and a renamed key
// no longer matches files already written. Skill keys count sides from 1 while the arrays count
// from 0.
void SettingsIo::Exchange(StoreExchange& x, MissionSettings& m) {
    x.Int("GenerationType", m.generationType_, 0, 255);
    x.Int("Theater", m.theater_, 0, 255);
    x.Int("TimeOfDay", m.timeOfDay_, 0, 1);
    x.Int("NumberOfWingmen", m.wingmen_, 0, 15);
    x.Int("NumberOfEnemyAircraft", m.enemies_, 0, 64);
    x.Text("MissionFileName", m.missionFile_, sizeof m.missionFile_);
    x.Int("FlightModel", m.flightModel_, 0, 1);
    x.Int("BeginMission", m.beginMission_, 0, 3);
    x.Int("WingmenSkillLevel", m.wingmenSkill_, 0, 5);
    x.Int("AircraftSkillLevel1", m.aircraftSkill_[0], 0, 5);
    x.Int("AircraftSkillLevel2", m.aircraftSkill_[1], 0, 5);
    x.Int("GroundForcesSkillLevel1", m.groundSkill_[0], 0, 5);
    x.Int("GroundForcesSkillLevel2", m.groundSkill_[1], 0, 5);
    x.Int("Invulnerable", m.invulnerable_, 0, 1);
    x.Int("UnlimitedFuel", m.unlimitedFuel_, 0, 1);
    x.Int("UnlimitedAmmunition", m.unlimitedAmmunition_, 0, 1);
    x.Int("Sunblind", m.sunblind_, 0, 1);
    x.Int("BlackoutsAndRedouts", m.blackouts_, 0, 1);
    x.Int("RadarMode", m.radarMode_, 0, 1);
    x.Int("DifficultyLevel", m.difficulty_, 0, 1000);
    x.Text("Callsign", m.callsign_, sizeof m.callsign_);
    x.Int("Service", m.service_, 0, 1);
    x.Text("SessionName", m.sessionName_, sizeof m.sessionName_);
    x.Int("SessionType", m.sessionType_, 0, 2);
    x.Int("Payload", m.payload_, 0, 255);
    x.Int("WinningScore", m.winningScore_, 0, 1000000);
}

// The member initialisers have run by now, so the level matches the default choices: skills of 2
// give 2 + 2 + 3 + 3 + 3 = 13, the switches give 10 + 5 + 5 + 3 + 2 = 25, together 38.
MissionSettings::MissionSettings() { difficulty_ = DefaultDifficulty(); }

int MissionSettings::DefaultDifficulty() const {
    return CalculateDifficultyLevel(wingmenSkill_, aircraftSkill_[0], groundSkill_[0], aircraftSkill_[1],
                                    groundSkill_[1], invulnerable_, unlimitedFuel_, unlimitedAmmunition_,
                                    sunblind_, blackouts_);
}

// Where the choices go depends on the object: one with an owner is saved as part of its whole air
// wing, under the wing's current file name, and the two shared sets each go to their own section
// of the user store. Another set without an owner has nowhere to go and fails.
bool MissionSettings::Save() {
    if (owner_) return owner_->Save(nullptr);
    const char* section = this == MultiPlayer() ? kMultiPlayerSection
                          : this == PlayerPreferences() ? kPreferencesSection : nullptr;
    if (!section) {
        debug("ERROR: mission settings without a store saved");
        return false;
    }
    // A fresh store that receives only this section; SaveStoreSection copies it over the same
    // section of the user store, leaving the other sections as they were last loaded or saved.
    SettingsStore values;
    StoreExchange x(values, section, false, "");
    SettingsIo::Exchange(x, *this);
    return SaveStoreSection(values, section);
}

bool MissionSettings::SetGenerationType(int type) { return Store(generationType_, type); }
bool MissionSettings::SetTheater(int theater) { return Store(theater_, theater); }
bool MissionSettings::SetTimeOfDay(int value) { return Store(timeOfDay_, value); }
bool MissionSettings::SetNumberOfWingmen(int count) { return Store(wingmen_, count); }
bool MissionSettings::SetNumberOfEnemyAircraft(int count) { return Store(enemies_, count); }

// Copies the realism choices together with the difficulty level that belongs to them, and leaves
// theatre, time of day, wingmen, file name and session choices alone. A new realism field has to
// be added here as well as in Exchange, or new missions will not take it over.
void MissionSettings::CopyRealism(const MissionSettings& from) {
    flightModel_ = from.flightModel_;
    beginMission_ = from.beginMission_;
    wingmenSkill_ = from.wingmenSkill_;
    std::copy(std::begin(from.aircraftSkill_), std::end(from.aircraftSkill_), aircraftSkill_);
    std::copy(std::begin(from.groundSkill_), std::end(from.groundSkill_), groundSkill_);
    invulnerable_ = from.invulnerable_;
    unlimitedFuel_ = from.unlimitedFuel_;
    unlimitedAmmunition_ = from.unlimitedAmmunition_;
    sunblind_ = from.sunblind_;
    blackouts_ = from.blackouts_;
    radarMode_ = from.radarMode_;
    difficulty_ = from.difficulty_;
}

bool MissionSettings::SetPlayerPreferences() {
    // The preferences can be the object itself, and then there is nothing to copy.
    if (this != PlayerPreferences()) CopyRealism(*PlayerPreferences());
    return true;
}

bool MissionSettings::CreateInstantActionMission() {
    generationType_ = 3;
    // Keeps the theatre chosen earlier while the data set still describes it; otherwise falls back
    // to theatre 1.
    if (!TheaterSettings::IsValidTheater(theater_)) theater_ = 1;
    // Drops the file name a training mission may have left in this set.
    missionFile_[0] = '\0';
    return SetPlayerPreferences();
}

// Leaves the generation type untouched, so the caller has to set it.
bool MissionSettings::CreateCampaignMission(int theater) {
    theater_ = theater;
    missionFile_[0] = '\0';
    return SetPlayerPreferences();
}

bool MissionSettings::CreateSingleMission(int theater) { return CreateCampaignMission(theater); }

// Unlike the other kinds, realism comes from the multiplayer set instead of the player
// preferences. Payload, winning score and session type come along too; callsign, service and
// session name stay behind in that set.
bool MissionSettings::CreateMultiPlayerMission(int theater) {
    theater_ = theater;
    missionFile_[0] = '\0';
    const MissionSettings& choices = *MultiPlayer();
    CopyRealism(choices);
    payload_ = choices.payload_;
    winningScore_ = choices.winningScore_;
    sessionType_ = choices.sessionType_;
    return true;
}

bool MissionSettings::CreateTrainingMission(int index) {
    // Refused before anything changes, so the previous mission stays whole.
    if (index < 0) return false;
    // The number is padded to at least two digits: 3 gives train03.ini, 120 gives train120.ini.
    std::snprintf(missionFile_, sizeof missionFile_, "train%02d.ini", index);
    SetPlayerPreferences();
    // A training flight is flown in the theatre its file names.
    ConfigurableMissionSettings mission;
    // Read into a local object, so the shared instance is not replaced. When no file is found the
    // object keeps its defaults and the theatre becomes 1.
    SettingsIo::ReadMissionFile(missionFile_, mission);
    theater_ = mission.Theater();
    return true;
}

// The realism setters leave difficulty_ as it is; a new level has to be worked out with
// CalculateDifficultyLevel and stored with SetDifficultyLevel.
bool MissionSettings::SetFlightModel(int value) { return Store(flightModel_, value); }
bool MissionSettings::SetBeginMission(int value) { return Store(beginMission_, value); }
bool MissionSettings::SetWingmenSkillLevel(int value) { return Store(wingmenSkill_, value); }

// A side other than 1 or 2 gives 0, which is also a valid skill, so the result alone does not
// reveal a wrong side.
int MissionSettings::AircraftSkillLevel(int side) const {
    int i = 0;
    return SideIndex(side, i) ? aircraftSkill_[i] : 0;
}
// For a wrong side the && stops before Store, so nothing is written and the result is false.
bool MissionSettings::SetAircraftSkillLevel(int side, int value) {
    int i = 0;
    return SideIndex(side, i) && Store(aircraftSkill_[i], value);
}
int MissionSettings::GroundForcesSkillLevel(int side) const {
    int i = 0;
    return SideIndex(side, i) ? groundSkill_[i] : 0;
}
bool MissionSettings::SetGroundForcesSkillLevel(int side, int value) {
    int i = 0;
    return SideIndex(side, i) && Store(groundSkill_[i], value);
}

bool MissionSettings::SetInvulnerable(int value) { return Store(invulnerable_, value); }
bool MissionSettings::SetUnlimitedFuel(int value) { return Store(unlimitedFuel_, value); }
bool MissionSettings::SetUnlimitedAmmunition(int value) { return Store(unlimitedAmmunition_, value); }
bool MissionSettings::SetSunblind(int value) { return Store(sunblind_, value); }
bool MissionSettings::SetBlackoutsAndRedouts(int value) { return Store(blackouts_, value); }
bool MissionSettings::SetRadarMode(int value) { return Store(radarMode_, value); }
bool MissionSettings::SetDifficultyLevel(int value) { return Store(difficulty_, value); }

// Side 1 is the player's enemy: its skill adds difficulty, the skill of the
// player's wingmen and side takes it away; each realism switch that makes
// the flight harder adds its weight. 0 (easiest) to 50.
int MissionSettings::CalculateDifficultyLevel(int wingmen, int aircraft1, int ground1, int aircraft2, int ground2,
                                              int invulnerable, int unlimitedFuel, int unlimitedAmmunition,
                                              int sunblind, int blackouts) const {
    // Clamping keeps each skill term within 0 to 5, whatever the setters stored.
    auto skill = [](int v) { return std::clamp(v, 0, 5); };
    // Only exactly 1 counts as on; a value such as 2 counts as off.
    auto on = [](int v) { return v == 1 ? 1 : 0; };
    // Five terms of 0 to 5 make at most 25. It is 0 when side 1 has skill 0 and the wingmen and
    // side 2 have skill 5.
    int level = skill(aircraft1) + skill(ground1) + (5 - skill(wingmen)) + (5 - skill(aircraft2)) +
                (5 - skill(ground2));
    // The three aids add their weight while off, sunblind and blackouts while on, again at most
    // 25.
    level += 10 * (1 - on(invulnerable)) + 5 * (1 - on(unlimitedFuel)) + 5 * (1 - on(unlimitedAmmunition)) +
             3 * on(sunblind) + 2 * on(blackouts);
    return level;
}

// Text longer than 31 characters is cut to fit the 32-byte field, and null empties it.
bool MissionSettings::SetCallsign(const char* text) {
    CopyText(callsign_, sizeof callsign_, text);
    return true;
}
bool MissionSettings::SetService(int value) { return Store(service_, value); }
bool MissionSettings::SetSessionName(const char* text) {
    CopyText(sessionName_, sizeof sessionName_, text);
    return true;
}
bool MissionSettings::SetSessionType(int value) { return Store(sessionType_, value); }
bool MissionSettings::SetPayload(int value) { return Store(payload_, value); }
bool MissionSettings::SetWinningScore(int value) { return Store(winningScore_, value); }

// ---- ConfigurableMissionSettings ------------------------------------------------------

namespace {

// The campaign's daylight levels the two times of day stand for.
constexpr int kDaylightLevel = 1, kNightLevel = 4;
constexpr int kMostSquadrons = 8, kMostAircraft = 64;

// "type:aircraft" pairs separated by commas, at most kMostSquadrons of
// them; false, with nothing added, when any part is not a number in range.
bool ReadSquadrons(const std::string& text, SideRequest& side, const std::string& source, const char* key) {
    // Pairs are collected here first, so an error late in the list leaves the side without a
    // half-added set.
    std::vector<std::pair<int, int>> squadrons;
    size_t at = 0;
    // The <= lets an empty part after a last comma be seen and rejected: "5:2," fails, while "5:2"
    // ends the loop with at one past the size.
    while (at <= text.size()) {
        // Without a further comma find gives npos, which min turns into the end of the text.
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string part = text.substr(at, comma - at);
        int type = -1, aircraft = -1, used = 0;
        // %n records how many characters were consumed and is not counted in the result of 2.
        // Comparing it with the part's length rejects trailing text such as "5:2x", while blanks
        // around the numbers pass. The size test runs before adding, so a ninth pair fails the
        // whole list.
        if (std::sscanf(part.c_str(), " %d : %d %n", &type, &aircraft, &used) != 2 ||
            used != static_cast<int>(part.size()) || type < 0 || type > 0xFFFF || aircraft < 1 ||
            aircraft > kMostAircraft || squadrons.size() >= kMostSquadrons) {
            debug("WARNING: %s: [Mission] %s=%s is not a list of type:aircraft pairs; the side gets no squadrons",
                  source.c_str(), key, text.c_str());
            return false;
        }
        squadrons.emplace_back(type, aircraft);
        at = comma + 1;
    }
    // The range checks above make both casts to 16 bits lossless.
    for (const auto& [type, aircraft] : squadrons)
        side.AddSquadron(static_cast<uint16_t>(type), static_cast<uint16_t>(aircraft));
    return true;
}

}  // namespace

// The [Mission] section: the flight's kind, theatre and time of day, and the
// generation request it is made from (seed, the player's side and start,
// wingmen, and each side's squadrons and mission type).
bool SettingsIo::ReadMissionFile(const char* missionFile, ConfigurableMissionSettings& mission) {
    const char* path = FileSettings::Find(missionFile, false);
    SettingsStore store;
    if (!path) {
        debug("WARNING: mission file %s not found; default mission used", missionFile ? missionFile : "(none)");
        // A missing file still counts as success: the mission keeps the values it came with,
        // including its request.
        return true;
    }
    if (!store.Load(path) || !store.HasSection("Mission")) {
        debug("ERROR: mission file %s holds no [Mission] section; no mission is made", path);
        return false;
    }
    StoreExchange x(store, "Mission", true, path);
    x.Int("Type", mission.type_, 0, 255);
    x.Int("Theater", mission.theater_, 0, 255);
    x.Int("TimeOfDay", mission.timeOfDay_, 0, 1);
    // Starting values for keys the file leaves out.
    int seed = 0, playerSide = 2, start = 0, wingmen = 255;
    x.Int("Seed", seed, 0, 0xFFFF);
    x.Int("PlayerSide", playerSide, 1, 2);
    x.Int("StartLocation", start, 0, 3);
    x.Int("Wingmen", wingmen, 0, 255);
    GenerationRequest& request = mission.request_;
    // Starts from an empty request so nothing of an earlier one remains; the theatre and time of
    // day read above are then copied into it.
    request = GenerationRequest();
    request.SetTheatreId(mission.theater_);
    request.SetRandomSeed(static_cast<uint16_t>(seed));
    request.SetSideForPlayer(0, playerSide);
    request.SetNumberOfPlayerWingmen(wingmen);
    request.SetTimeOfDay(mission.timeOfDay_ == 1 ? kNightLevel : kDaylightLevel);
    // Start 0 leaves the player's own start option in force.
    if (start != 0) {
        // The lesson decides where it starts, not the player's option.
        request.SetPlayerStartLocation(start);
        request.SetIgnorePlayerStartLocationOptions(true);
    }
    for (int side = 1; side <= 2; ++side) {
        const std::string squadrons = "Side" + std::to_string(side) + "Squadrons";
        const std::string type = "Side" + std::to_string(side) + "Mission";
        const std::string* list = store.Get("Mission", squadrons);
        // A side without a list is not marked as used and its mission type is not read. The loop
        // still goes on to the other side.
        if (!list || list->empty()) continue;
        if (!ReadSquadrons(*list, *request.SideDetails(side), path, squadrons.c_str())) continue;
        request.SetUseSide(side, true);
        // The type is read straight into the side's request, so no separate copy has to be kept in
        // step.
        x.Int(type.c_str(), request.SideDetails(side)->DefaultMissionRequest().missionType, 0, 255);
    }
    return true;
}

// The old instance goes first, so after a failure Instance() gives null and not the previous
// mission. The new one is registered only once it has been read. S() owns it: pointers to it end
// with the next CreateInstance, DestroyInstance or SettingsTerm.
ConfigurableMissionSettings* ConfigurableMissionSettings::CreateInstance(const char* missionFile) {
    DestroyInstance();
    auto* mission = new ConfigurableMissionSettings;
    if (!SettingsIo::ReadMissionFile(missionFile, *mission)) {
        delete mission;
        return nullptr;
    }
    S().configurable = mission;
    return S().configurable;
}

ConfigurableMissionSettings* ConfigurableMissionSettings::Instance() { return S().configurable; }

void ConfigurableMissionSettings::DestroyInstance() {
    delete S().configurable;
    // Cleared so that a second call deletes null, which does nothing.
    S().configurable = nullptr;
}

bool ConfigurableMissionSettings::SetTimeOfDay(int value) {
    timeOfDay_ = value;
    // Keeps the request in step with the field, with the same mapping as ReadMissionFile: 1
    // becomes level 4, any other value level 1.
    request_.SetTimeOfDay(value == 1 ? kNightLevel : kDaylightLevel);
    return true;
}
