// Pilots, squadrons, planning settings and air wings with their file list.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "outside/corekit/corekit.h"
#include "outside/settings/internal.h"
#include "platform/path.h"

using namespace settings;

namespace {

template <class T>
bool Store(T& field, T value) {
    field = value;
    return true;
}

const char* const kRanks[] = {"Ensign", "Lieutenant (junior grade)", "Lieutenant", "Lieutenant Commander",
                              "Commander", "Captain", "Rear Admiral"};
const char* const kRankShort[] = {"ENS", "LTJG", "LT", "LCDR", "CDR", "CAPT", "RADM"};
constexpr int kRankCount = 7;

// Names of the pilots of a new air wing.
const char* const kFirstNames[] = {"Alex", "Sam", "Jordan", "Chris", "Pat", "Dana", "Lee", "Robin",
                                   "Casey", "Morgan", "Terry", "Jamie", "Drew", "Kim"};
const char* const kLastNames[] = {"Carter", "Hayes", "Brennan", "Okafor", "Lindqvist", "Moreau", "Tanaka",
                                  "Reyes", "Novak", "Whitfield", "Castillo", "Dunmore", "Fairbanks",
                                  "Kowalski", "Mercer", "Abernathy", "Salazar"};
const char* const kCallsigns[] = {"Ace", "Bandit", "Cutter", "Dagger", "Echo", "Flint", "Ghost", "Hammer",
                                  "Iceman", "Jester", "Kodiak", "Lancer", "Mako", "Nomad", "Outlaw",
                                  "Pistol", "Quarry", "Raptor", "Saber", "Tango", "Viper", "Wolf"};
template <size_t N>
const char* Pick(const char* const (&list)[N], int n) {
    return list[static_cast<size_t>(n) % N];
}

struct SquadronDefaults {
    const char* name;
    const char* base;
    int patch;  // image id of the art archive
};
const SquadronDefaults kSquadrons[] = {{"VFA-21 Stormcrows", "CVN Vanguard", 10197},
                                       {"VFA-34 Blue Lancers", "CVN Vanguard", 10199}};
constexpr int kDefaultAirWingPatch = 10183;
constexpr int kDefaultPilots = 12;

const char* const kLocations[] = {"Campaign", "Briefing", "Mission planning", "Loadout", "Daily report"};

bool SameName(const char* a, const char* b) { return platform::SameNameIgnoringCase(a, b); }

const char* BaseName(const char* name) {
    const char* cut = std::strrchr(name, '\\');
    const char* slash = std::strrchr(name, '/');
    if (!cut || (slash && slash > cut)) cut = slash;
    return cut ? cut + 1 : name;
}

void MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        debug("ERROR: cannot create %s: %s", path.c_str(), std::strerror(errno));
    }
}

std::vector<AirWingSettings*>& List() { return S().airWings; }

}  // namespace

// ---- PilotSettings ---------------------------------------------------------------

void SettingsIo::Exchange(StoreExchange& x, PilotSettings& p) {
    x.Int("Number", p.number_, 0, kNoPilot - 1);
    x.Bool("Player", p.player_);
    x.Text("Name", p.name_, sizeof p.name_);
    x.Text("Callsign", p.callsign_, sizeof p.callsign_);
    x.Text("CallsignSound", p.callsignSound_, sizeof p.callsignSound_);
    x.Text("Picture", p.picture_, sizeof p.picture_);
    x.Text("HomeTown", p.homeTown_, sizeof p.homeTown_);
    x.Int("Gender", p.gender_, 0, 1);
    x.Int("Service", p.service_, 0, 1);
    x.Int("Age", p.age_, 0, 150);
    x.Int("Weight", p.weight_, 0, 1000);
    x.Int("Height", p.height_, 0, 120);
    x.Int("Rank", p.rank_, 0, kRankCount - 1);
    x.Int("Status", p.status_, 0, 255);
    x.Int("Rescued", p.rescued_, 0, 255);
    x.Int("Resurrections", p.resurrections_, 0, 1000000);
    x.Int("MissionPoints", p.missionPoints_, -1000000, 1000000);
    x.Int("H2HVictories", p.h2hVictories_, 0, 1000000);
    x.Int("CTFVictories", p.ctfVictories_, 0, 1000000);
    x.Bool("Nugget", p.nugget_);
    x.Int("HUDBrightness", p.hudBrightness_, 0, 12);
    x.Int("TrainingMission", p.trainingMission_, 0, 0x7FFFFFFF);
    x.Int("FlightSorties", p.flightSorties_, 0, 1000000);
    x.Double("FlightHours", p.flightHours_, 0, 1e7);
    x.Int("CombatSorties", p.combatSorties_, 0, 1000000);
    x.Double("CombatHours", p.combatHours_, 0, 1e7);
    const char* kills[] = {"Kills", "AircraftKills", "VehicleKills", "StructureKills", "NavalKills"};
    for (int i = 0; i < 5; ++i) x.Int(kills[i], p.kills_[i], 0, 1000000);
    x.Word("AwardMask", p.awardMask_);
    char key[16];
    for (int i = 0; i < PilotSettings::kGrades; ++i) {
        std::snprintf(key, sizeof key, "Grade%d", i);
        x.Int(key, p.grades_[i], 0, 5);
        std::snprintf(key, sizeof key, "Wire%d", i);
        x.Int(key, p.wires_[i], 0, 4);
    }
}

bool PilotSettings::SetPilotName(const char* text) {
    CopyText(name_, sizeof name_, text);
    return true;
}
bool PilotSettings::SetCallsign(const char* text) {
    CopyText(callsign_, sizeof callsign_, text);
    return true;
}
bool PilotSettings::SetCallsignSoundFileName(const char* text) {
    CopyText(callsignSound_, sizeof callsignSound_, text);
    return true;
}
bool PilotSettings::SetPilotPictureFileName(const char* text) {
    CopyText(picture_, sizeof picture_, text);
    return true;
}
bool PilotSettings::SetGender(int value) { return Store(gender_, value); }
bool PilotSettings::SetService(int value) { return Store(service_, value); }
bool PilotSettings::SetAge(int value) { return Store(age_, value); }
bool PilotSettings::SetWeight(int value) { return Store(weight_, value); }
bool PilotSettings::SetHeight(int value) { return Store(height_, value); }
bool PilotSettings::SetHomeTown(const char* text) {
    CopyText(homeTown_, sizeof homeTown_, text);
    return true;
}

char* PilotSettings::ConstructPilotRank(char* buffer, int size, bool abbreviated) const {
    if (buffer && size > 0) {
        int rank = std::clamp(rank_, 0, kRankCount - 1);
        CopyText(buffer, static_cast<size_t>(size), abbreviated ? kRankShort[rank] : kRanks[rank]);
    }
    return buffer;
}

char* PilotSettings::ConstructFullPilotName(char* buffer, int size, bool withRank) const {
    if (!buffer || size <= 0) return buffer;
    if (!withRank) {
        CopyText(buffer, static_cast<size_t>(size), name_);
        return buffer;
    }
    char rank[32];
    ConstructPilotRank(rank, sizeof rank, true);
    std::snprintf(buffer, static_cast<size_t>(size), "%s %s", rank, name_);
    return buffer;
}

bool PilotSettings::SetStatus(int value) { return Store(status_, value); }
bool PilotSettings::SetRescued(int value) { return Store(rescued_, value); }
bool PilotSettings::SetResurrections(int value) { return Store(resurrections_, value); }
bool PilotSettings::SetMissionPoints(int value) { return Store(missionPoints_, value); }
bool PilotSettings::UpdateH2HVictories(int count) { return Store(h2hVictories_, h2hVictories_ + count); }
bool PilotSettings::UpdateCTFVictories(int count) { return Store(ctfVictories_, ctfVictories_ + count); }
bool PilotSettings::SetNugget(bool value) { return Store(nugget_, value); }
bool PilotSettings::SetHUDBrightness(int value) {
    if (value < 0 || value > 12) return false;
    return Store(hudBrightness_, value);
}
bool PilotSettings::SetTrainingMission(int value) { return Store(trainingMission_, value); }

// Campaign flights (game types 1 and 2) are combat; every flight counts.
bool PilotSettings::IncrementCombatSorties(int gameType) {
    ++flightSorties_;
    if (gameType == 1 || gameType == 2) ++combatSorties_;
    return true;
}

bool PilotSettings::UpdateCombatHours(double hours, int gameType) {
    if (!(hours >= 0)) return false;
    flightHours_ += hours;
    if (gameType == 1 || gameType == 2) combatHours_ += hours;
    return true;
}

int PilotSettings::KillCredited(int kind) const { return (kind >= 0 && kind <= 4) ? kills_[kind] : 0; }

int PilotSettings::MedalAwarded(int medal) const {
    // Medals 1-6 are award-mask bits 0x4000 to 0x80000.
    if (medal == 0) {
        int count = 0;
        for (int m = 1; m <= 6; ++m) count += MedalAwarded(m);
        return count;
    }
    if (medal < 1 || medal > 6) return 0;
    return (awardMask_ & (0x4000u << (medal - 1))) ? 1 : 0;
}

bool PilotSettings::RecordKill(int objectType) {
    uint32_t flags = S().classifier ? S().classifier(objectType) : 0;
    unsigned category = (flags >> 16) & 0xFF;
    ++kills_[0];
    if (category & 1) ++kills_[1];
    else if (category & 2) ++kills_[2];
    else if (category & 16) ++kills_[3];
    else if (category & 32) ++kills_[4];
    if (missionKillCount_ < kMissionKills) {
        missionKills_[missionKillCount_++] = flags;
    } else {
        debug("WARNING: pilot %s: more than %d kills in one mission; the rest are not summed", name_, kMissionKills);
    }
    return true;
}

// A kill matches when its category, subcategory and function bits all lie
// within the mask's (and it has a category at all).
int PilotSettings::KillSummary(uint32_t woFlags) const {
    auto category = [](uint32_t w) { return (w >> 16) & 0xFF; };
    auto subcategory = [](uint32_t w) { return (w >> 24) & 0xFF; };
    auto function = [](uint32_t w) { return (w >> 12) & 7; };
    int count = 0;
    for (int i = 0; i < missionKillCount_; ++i) {
        uint32_t k = missionKills_[i];
        if (category(k) != 0 && (category(k) & ~category(woFlags)) == 0 &&
            (subcategory(k) & ~subcategory(woFlags)) == 0 && (function(k) & ~function(woFlags)) == 0) {
            ++count;
        }
    }
    return count;
}

bool PilotSettings::RecordLandingAttempt(int grade, int wire) {
    if (grade < 0 || grade > 5) return false;
    std::copy(grades_ + 1, grades_ + kGrades, grades_);
    std::copy(wires_ + 1, wires_ + kGrades, wires_);
    grades_[kGrades - 1] = grade;
    wires_[kGrades - 1] = std::clamp(wire, 0, 4);
    gradeThisMission_ = true;
    return true;
}

int PilotSettings::LandingGrade(int index) const { return (index >= 0 && index < kGrades) ? grades_[index] : 0; }
int PilotSettings::LandingWire(int index) const { return (index >= 0 && index < kGrades) ? wires_[index] : 0; }

int PilotSettings::LandingGradeSummary(int grade) const {
    if (grade <= 0) return 0;
    return static_cast<int>(std::count(grades_, grades_ + kGrades, grade));
}

bool PilotSettings::SetAssigned(bool assigned) {
    if (!assigned) {
        assignedMission_ = assignedAircraft_ = -1;
    } else if (assignedMission_ < 0) {
        assignedMission_ = 0;
        assignedAircraft_ = 0;
    }
    return true;
}

bool PilotSettings::SetAssignedMission(int mission) {
    if (mission < 0) return false;
    assignedMission_ = mission;
    return true;
}

bool PilotSettings::SetAssignedAircraft(int aircraft) {
    if (aircraft < 0) return false;
    assignedAircraft_ = aircraft;
    return true;
}

bool PilotSettings::SequenceEndCleanup() {
    missionKillCount_ = 0;
    gradeThisMission_ = false;
    assignedMission_ = assignedAircraft_ = -1;
    return true;
}

bool PilotSettings::CycleEndCleanup() { return Store(nugget_, false); }

// ---- SquadronSettings ------------------------------------------------------------

SquadronSettings::SquadronSettings(int number) : number_(number) {}

SquadronSettings::~SquadronSettings() {
    for (int i = 0; i < pilotCount_; ++i) delete pilots_[i];
}

PilotSettings* SquadronSettings::PilotProfile(int index) const {
    return (index >= 0 && index < pilotCount_) ? pilots_[index] : nullptr;
}

PilotSettings* SquadronSettings::FindPilotProfile(int pilotNumber) const {
    for (int i = 0; i < pilotCount_; ++i) {
        if (pilots_[i]->number_ == pilotNumber) return pilots_[i];
    }
    return nullptr;
}

PilotSettings* SquadronSettings::NewPilot() {
    if (pilotCount_ >= kMaxPilots) return nullptr;
    int number = 0;
    while (FindPilotProfile(number)) ++number;
    auto* pilot = new PilotSettings;
    pilot->number_ = number;
    pilot->zSquadronSettings = this;
    pilots_[pilotCount_++] = pilot;
    return pilot;
}

PilotSettings* SquadronSettings::AddPilot(bool player) {
    PilotSettings* pilot = NewPilot();
    if (!pilot) return nullptr;
    int seed = number_ * 7 + pilot->number_;
    std::snprintf(pilot->name_, sizeof pilot->name_, "%s %s", Pick(kFirstNames, seed), Pick(kLastNames, seed * 3 + 1));
    CopyText(pilot->callsign_, sizeof pilot->callsign_, Pick(kCallsigns, seed * 5 + 2));
    if (player) {
        if (PilotSettings* old = FindPlayerPilot()) old->player_ = false;
        pilot->player_ = true;
        playerPilot_ = pilot->number_;
    }
    return pilot;
}

bool SquadronSettings::VerifyNumberOfPilots(int count) {
    int active = 0;
    for (int i = 0; i < pilotCount_; ++i) active += pilots_[i]->status_ == 2;
    while (active < count) {
        if (!AddPilot(false)) return false;
        ++active;
    }
    return true;
}

bool SquadronSettings::TransferPlayer(SquadronSettings* from, SquadronSettings* to) {
    if (!from || !to || from == to) return false;
    PilotSettings* pilot = from->FindPlayerPilot();
    if (!pilot || to->pilotCount_ >= kMaxPilots) return false;
    for (int i = 0; i < from->pilotCount_; ++i) {
        if (from->pilots_[i] == pilot) {
            std::copy(from->pilots_ + i + 1, from->pilots_ + from->pilotCount_, from->pilots_ + i);
            from->pilots_[--from->pilotCount_] = nullptr;
            break;
        }
    }
    from->playerPilot_ = kNoPilot;
    int number = 0;
    while (to->FindPilotProfile(number)) ++number;
    pilot->number_ = number;
    pilot->zSquadronSettings = to;
    pilot->assignedMission_ = pilot->assignedAircraft_ = -1;
    to->pilots_[to->pilotCount_++] = pilot;
    if (PilotSettings* old = to->FindPlayerPilot()) old->player_ = false;
    to->playerPilot_ = number;
    return true;
}

bool SquadronSettings::ClearPilotAssignments() {
    for (int i = 0; i < pilotCount_; ++i) pilots_[i]->assignedMission_ = pilots_[i]->assignedAircraft_ = -1;
    return true;
}

bool SquadronSettings::AssignPilotToAircraft(int mission, int aircraft, bool playerSeat) {
    for (int i = 0; i < pilotCount_; ++i) {
        PilotSettings* p = pilots_[i];
        if (p->assignedMission_ == mission && p->assignedAircraft_ == aircraft) p->assignedMission_ = p->assignedAircraft_ = -1;
    }
    PilotSettings* chosen = nullptr;
    if (playerSeat) {
        chosen = FindPlayerPilot();
    } else {
        for (int i = 0; i < pilotCount_ && !chosen; ++i) {
            PilotSettings* p = pilots_[i];
            if (p->status_ == 2 && !p->Assigned() && !p->player_) chosen = p;
        }
    }
    if (!chosen) return false;
    chosen->assignedMission_ = mission;
    chosen->assignedAircraft_ = aircraft;
    return true;
}

int SquadronSettings::ReturnPilotInAircraft(int mission, int aircraft) const {
    for (int i = 0; i < pilotCount_; ++i) {
        if (pilots_[i]->assignedMission_ == mission && pilots_[i]->assignedAircraft_ == aircraft) return pilots_[i]->number_;
    }
    return kNoPilot;
}

bool SquadronSettings::ScorePilotAssignments() const {
    for (int i = 0; i < pilotCount_; ++i) {
        if (pilots_[i]->Assigned() && !pilots_[i]->player_) return true;
    }
    return false;
}

// ---- PlanningSettings ------------------------------------------------------------

PlanningSettings::PlanningSettings() { std::fill(std::begin(flags_), std::end(flags_), true); }

bool PlanningSettings::Flag(int flag) const { return flag >= 0 && flag < kFlags && flags_[flag]; }

bool PlanningSettings::SetFlag(int flag, bool value) {
    if (flag < 0 || flag >= kFlags) return false;
    flags_[flag] = value;
    return true;
}

bool PlanningSettings::ToggleFlag(int flag) { return SetFlag(flag, !Flag(flag)); }

void SettingsIo::Exchange(StoreExchange& x, PlanningSettings& p) {
    x.Int("MapX", p.mapX_, -1000000, 1000000);
    x.Int("MapY", p.mapY_, -1000000, 1000000);
    x.Int("MapCX", p.mapCX_, 0, 1000000);
    x.Int("MapCY", p.mapCY_, 0, 1000000);
    x.Int("MapZoom", p.zoom_, 1, 5);
    x.Int("MapMode", p.mode_, 0, 3);
    x.Int("Altitude", p.altitude_, 0, 60000);
    x.Int("Mission", p.mission_, -1, 1000);
    char bits[PlanningSettings::kFlags + 1];
    for (int i = 0; i < PlanningSettings::kFlags; ++i) bits[i] = p.flags_[i] ? '1' : '0';
    bits[PlanningSettings::kFlags] = '\0';
    x.Text("Flags", bits, sizeof bits);
    if (x.loading()) {
        for (int i = 0; i < PlanningSettings::kFlags && bits[i]; ++i) p.flags_[i] = bits[i] == '1';
    }
}

// ---- AirWingSettings: records ------------------------------------------------------

AirWingSettings::AirWingSettings() { mission_.owner_ = this; }

AirWingSettings::AirWingSettings(int number, const char* fileName) : AirWingSettings() {
    if (fileName && *fileName) {
        CopyText(fileName_, sizeof fileName_, BaseName(fileName));
        SettingsStore store;
        std::string path = UserFilePath(fileName);
        if (store.Load(path) && SettingsIo::Read(*this, store, path)) {
            saved_ = true;
        } else {
            debug("ERROR: cannot read air wing %s; a new air wing takes its place", path.c_str());
            MakeDefault(number);
        }
    } else {
        MakeDefault(number);
        // A new air wing gets a file of its own at once; never another's.
        for (int n = number > 0 ? number : 1; n <= 9999; ++n) {
            std::snprintf(fileName_, sizeof fileName_, "AirWingSettings_%.4d.Tag", n);
            bool taken = FileExists(UserFilePath(fileName_)) || FileList(fileName_);
            if (!taken) break;
        }
        if (S().initialised) Save(nullptr);
    }
    List().push_back(this);
}

AirWingSettings::~AirWingSettings() {
    State& s = S();
    s.airWings.erase(std::remove(s.airWings.begin(), s.airWings.end(), this), s.airWings.end());
    if (s.current == this) s.current = nullptr;
    if (s.beforeTemporary == this) s.beforeTemporary = nullptr;
    Clear();
}

void AirWingSettings::Clear() {
    for (int i = 0; i < squadronCount_; ++i) delete squadrons_[i];
    std::fill(std::begin(squadrons_), std::end(squadrons_), nullptr);
    squadronCount_ = 0;
}

SquadronSettings* AirWingSettings::AddSquadron(int number) {
    if (squadronCount_ >= kMaxSquadrons) return nullptr;
    auto* squadron = new SquadronSettings(number);
    squadrons_[squadronCount_++] = squadron;
    return squadron;
}

void AirWingSettings::MakeDefault(int number) {
    Clear();
    number_ = number;
    std::snprintf(name_, sizeof name_, "Carrier Air Wing %d", number);
    patch_ = kDefaultAirWingPatch;
    int squadronNumber = 1;
    for (const SquadronDefaults& d : kSquadrons) {
        SquadronSettings* squadron = AddSquadron(squadronNumber++);
        CopyText(squadron->name_, sizeof squadron->name_, d.name);
        squadron->patch_ = d.patch;
        CopyText(squadron->homeBase_, sizeof squadron->homeBase_, d.base);
        CopyText(squadron->currentBase_, sizeof squadron->currentBase_, d.base);
        for (int i = 0; i < kDefaultPilots; ++i) squadron->AddPilot(squadronCount_ == 1 && i == 0);
    }
    playerSquadron_ = squadrons_[0]->number_;
}

void AirWingSettings::Normalize() {
    if (squadronCount_ == 0) {
        debug("WARNING: air wing %s has no squadron; a default one is added", fileName_);
        SquadronSettings* squadron = AddSquadron(1);
        CopyText(squadron->name_, sizeof squadron->name_, kSquadrons[0].name);
    }
    SquadronSettings* squadron = FindPlayerSquadron();
    if (!squadron) {
        squadron = squadrons_[0];
        playerSquadron_ = squadron->number_;
    }
    if (!squadron->FindPlayerPilot()) {
        PilotSettings* pilot = squadron->AddPilot(true);
        if (!pilot && squadron->pilotCount_ > 0) {
            pilot = squadron->pilots_[0];
            pilot->player_ = true;
            squadron->playerPilot_ = pilot->number_;
        }
    }
}

SquadronSettings* AirWingSettings::SquadronProfile(int index) const {
    return (index >= 0 && index < squadronCount_) ? squadrons_[index] : nullptr;
}

bool AirWingSettings::SetPlayerSquadronNumber(int number) { return Store(playerSquadron_, number); }

SquadronSettings* AirWingSettings::FindPlayerSquadron() const {
    for (int i = 0; i < squadronCount_; ++i) {
        if (squadrons_[i]->number_ == playerSquadron_) return squadrons_[i];
    }
    return nullptr;
}

bool AirWingSettings::SetSaveGameDescription(const char* text) {
    CopyText(description_, sizeof description_, text);
    return true;
}
bool AirWingSettings::SetSaveGameLocation(int location) { return Store(location_, location); }

char* AirWingSettings::ConstructSaveGameLocation(char* buffer, int size) const {
    if (buffer && size > 0) {
        bool known = location_ >= 0 && location_ < 5;
        CopyText(buffer, static_cast<size_t>(size), known ? kLocations[location_] : "Unknown");
    }
    return buffer;
}

bool AirWingSettings::SetCampaignSystemFieldbook(const char* fileName) {
    CopyText(fieldbook_, sizeof fieldbook_, fileName && *fileName ? fileName : "???");
    return true;
}

bool AirWingSettings::Save(const char* fileName) {
    if (temporary_) {
        debug("WARNING: a temporary air wing is not saved");
        return false;
    }
    if (fileName && *fileName) CopyText(fileName_, sizeof fileName_, BaseName(fileName));
    if (!fileName_[0]) {
        debug("ERROR: air wing %d has no file name", number_);
        return false;
    }
    std::string path = UserFilePath(fileName && *fileName ? fileName : fileName_);
    MakeFolder(UserDataFolder());
    SettingsStore store;
    SettingsIo::Write(*this, store);
    if (!store.Save(path)) return false;
    saved_ = true;
    return true;
}

bool AirWingSettings::Delete() {
    if (!fileName_[0]) return false;
    std::string path = UserFilePath(fileName_);
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        debug("ERROR: cannot delete %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

namespace {

SettingsCampaignFile g_campaignSave = nullptr;
SettingsCampaignFile g_campaignLoad = nullptr;

// The campaign data file of a saved game: a bare name in the saved-games
// folder; "" for none.
std::string CampaignFilePath(const char* fileName, const char* fieldbook) {
    const char* name = fileName && *fileName ? fileName : fieldbook;
    if (!name || !*name || std::strcmp(name, "???") == 0) return std::string();
    return UserFilePath(BaseName(name));
}

}  // namespace

void SettingsSetCampaignStore(SettingsCampaignFile save, SettingsCampaignFile load) {
    g_campaignSave = save;
    g_campaignLoad = load;
}

bool AirWingSettings::SaveCampaign(const char* fileName, bool) {
    const std::string path = CampaignFilePath(fileName, fieldbook_);
    if (!g_campaignSave || path.empty()) {
        debug("WARNING: no campaign store or file: the campaign of %s is not saved", fileName_);
        return false;
    }
    MakeFolder(UserDataFolder());
    return g_campaignSave(path.c_str());
}

bool AirWingSettings::LoadCampaign(const char* fileName) {
    const std::string path = CampaignFilePath(fileName, fieldbook_);
    if (!g_campaignLoad || path.empty()) {
        debug("WARNING: no campaign store or file: the campaign of %s is not loaded", fileName_);
        return false;
    }
    return g_campaignLoad(path.c_str());
}

// ---- AirWingSettings: file format ----------------------------------------------------

void SettingsIo::Write(const AirWingSettings& air, SettingsStore& store) {
    AirWingSettings& a = const_cast<AirWingSettings&>(air);  // the exchange only reads when writing
    StoreExchange x(store, "AirWing", false, "");
    x.Int("Number", a.number_, 0, 9999);
    x.Text("Name", a.name_, sizeof a.name_);
    x.Int("Patch", a.patch_, 0, 0x7FFFFFFF);
    x.Int("PlayerSquadron", a.playerSquadron_, 0, 9999);
    x.Text("Description", a.description_, sizeof a.description_);
    x.Int("Location", a.location_, 0, 5);
    x.Text("Fieldbook", a.fieldbook_, sizeof a.fieldbook_);
    x.Bool("TheaterSelected", a.theaterSelected_);
    x.Bool("TheaterGenerated", a.theaterGenerated_);
    x.Bool("MissionGenerated", a.missionGenerated_);
    x.Bool("CampaignStepped", a.campaignStepped_);
    x.Int("Squadrons", a.squadronCount_, 0, AirWingSettings::kMaxSquadrons);
    StoreExchange mission(store, "Mission", false, "");
    Exchange(mission, a.mission_);
    StoreExchange planning(store, "Planning", false, "");
    Exchange(planning, a.planning_);
    for (int i = 0; i < a.squadronCount_; ++i) {
        SquadronSettings& q = *a.squadrons_[i];
        std::string section = "Squadron" + std::to_string(i);
        StoreExchange s(store, section, false, "");
        s.Int("Number", q.number_, 0, 9999);
        s.Text("Name", q.name_, sizeof q.name_);
        s.Int("Patch", q.patch_, 0, 0x7FFFFFFF);
        s.Text("HomeBase", q.homeBase_, sizeof q.homeBase_);
        s.Text("CurrentBase", q.currentBase_, sizeof q.currentBase_);
        s.Int("PlayerPilot", q.playerPilot_, 0, kNoPilot);
        s.Int("Pilots", q.pilotCount_, 0, SquadronSettings::kMaxPilots);
        for (int j = 0; j < q.pilotCount_; ++j) {
            StoreExchange p(store, section + ".Pilot" + std::to_string(j), false, "");
            Exchange(p, *q.pilots_[j]);
        }
    }
}

bool SettingsIo::Read(AirWingSettings& a, SettingsStore& store, const std::string& source) {
    if (!store.HasSection("AirWing")) {
        debug("ERROR: %s holds no air wing", source.c_str());
        return false;
    }
    a.Clear();
    int squadrons = 0;
    StoreExchange x(store, "AirWing", true, source);
    x.Int("Number", a.number_, 0, 9999);
    x.Text("Name", a.name_, sizeof a.name_);
    x.Int("Patch", a.patch_, 0, 0x7FFFFFFF);
    x.Int("PlayerSquadron", a.playerSquadron_, 0, 9999);
    x.Text("Description", a.description_, sizeof a.description_);
    x.Int("Location", a.location_, 0, 5);
    x.Text("Fieldbook", a.fieldbook_, sizeof a.fieldbook_);
    x.Bool("TheaterSelected", a.theaterSelected_);
    x.Bool("TheaterGenerated", a.theaterGenerated_);
    x.Bool("MissionGenerated", a.missionGenerated_);
    x.Bool("CampaignStepped", a.campaignStepped_);
    x.Int("Squadrons", squadrons, 0, AirWingSettings::kMaxSquadrons);
    StoreExchange mission(store, "Mission", true, source);
    Exchange(mission, a.mission_);
    StoreExchange planning(store, "Planning", true, source);
    Exchange(planning, a.planning_);
    for (int i = 0; i < squadrons; ++i) {
        std::string section = "Squadron" + std::to_string(i);
        int number = i + 1, pilots = 0;
        StoreExchange s(store, section, true, source);
        s.Int("Number", number, 0, 9999);
        bool duplicate = false;
        for (int k = 0; k < a.squadronCount_; ++k) duplicate |= a.squadrons_[k]->number_ == number;
        if (!store.HasSection(section) || duplicate) {
            debug("WARNING: %s: squadron %d is missing or repeated; skipped", source.c_str(), i);
            continue;
        }
        SquadronSettings& q = *a.AddSquadron(number);
        s.Text("Name", q.name_, sizeof q.name_);
        s.Int("Patch", q.patch_, 0, 0x7FFFFFFF);
        s.Text("HomeBase", q.homeBase_, sizeof q.homeBase_);
        s.Text("CurrentBase", q.currentBase_, sizeof q.currentBase_);
        s.Int("PlayerPilot", q.playerPilot_, 0, kNoPilot);
        s.Int("Pilots", pilots, 0, SquadronSettings::kMaxPilots);
        for (int j = 0; j < pilots; ++j) {
            std::string pilotSection = section + ".Pilot" + std::to_string(j);
            PilotSettings pilot;
            StoreExchange p(store, pilotSection, true, source);
            Exchange(p, pilot);
            if (!store.HasSection(pilotSection) || pilot.number_ == kNoPilot || q.FindPilotProfile(pilot.number_)) {
                debug("WARNING: %s: pilot %d of squadron %d is missing or repeated; skipped", source.c_str(), j, i);
                continue;
            }
            PilotSettings* added = q.NewPilot();
            int number = pilot.number_;
            *added = pilot;
            added->number_ = number;
            added->zSquadronSettings = &q;
            added->player_ = number == q.playerPilot_;
        }
        if (!q.FindPlayerPilot()) q.playerPilot_ = kNoPilot;
    }
    a.Normalize();
    return true;
}

// ---- AirWingSettings: the file list and the current air wing ----------------------------

int AirWingSettings::CreateFileList(const char* pattern, bool) {
    State& s = S();
    std::vector<AirWingSettings*> old = s.airWings;
    std::vector<AirWingSettings*> rebuilt;
    for (const std::string& path : MatchingFiles(s.userFolder.empty() ? "." : s.userFolder, pattern ? pattern : "")) {
        const char* base = BaseName(path.c_str());
        auto same = std::find_if(old.begin(), old.end(), [&](AirWingSettings* a) { return SameName(a->fileName_, base); });
        if (same != old.end()) {
            rebuilt.push_back(*same);
            old.erase(same);
            continue;
        }
        auto* record = new AirWingSettings();
        SettingsStore store;
        CopyText(record->fileName_, sizeof record->fileName_, base);
        if (store.Load(path) && SettingsIo::Read(*record, store, path)) {
            record->saved_ = true;
            rebuilt.push_back(record);
        } else {
            delete record;
        }
    }
    // Records without a file go, except the air wings in use.
    std::vector<AirWingSettings*> gone;
    for (AirWingSettings* a : old) (a == s.current || a == s.beforeTemporary ? rebuilt : gone).push_back(a);
    s.airWings = rebuilt;
    for (AirWingSettings* a : gone) delete a;
    return static_cast<int>(s.airWings.size());
}

void AirWingSettings::DestroyFileList(const char* keepFileName) {
    State& s = S();
    std::vector<AirWingSettings*> list = s.airWings;
    for (AirWingSettings* a : list) {
        bool keep = a == s.current || a == s.beforeTemporary || (keepFileName && SameName(a->fileName_, BaseName(keepFileName)));
        if (!keep) delete a;
    }
}

AirWingSettings* AirWingSettings::FileList(int index, int number) {
    const auto& list = S().airWings;
    if (index >= 0) return index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)] : nullptr;
    for (AirWingSettings* a : list) {
        if (a->number_ == number) return a;
    }
    return nullptr;
}

AirWingSettings* AirWingSettings::FileList(const char* fileName) {
    if (!fileName || !*fileName) return nullptr;
    for (AirWingSettings* a : S().airWings) {
        if (SameName(a->fileName_, BaseName(fileName))) return a;
    }
    return nullptr;
}

int AirWingSettings::NodeCount() { return static_cast<int>(S().airWings.size()); }

int AirWingSettings::CreateNewAirWingNumber() {
    auto used = [](int n) {
        for (AirWingSettings* a : S().airWings) {
            if (a->number_ == n) return true;
        }
        return S().current && S().current->number_ == n;
    };
    int n = 1;
    while (used(n)) ++n;
    return n;
}

bool AirWingSettings::SetInstance(AirWingSettings* record) {
    State& s = S();
    if (!record) return false;
    if (record == s.current) return true;
    if (s.current && s.current->temporary_) {
        AirWingSettings* temporary = s.current;
        s.current = nullptr;
        s.beforeTemporary = nullptr;
        delete temporary;
    }
    s.current = record;
    if (!record->temporary_) SystemSettings::SetPlayerAirWingNumber(record->number_);
    return true;
}

bool AirWingSettings::Reload(const char* fileName) {
    AirWingSettings* record = FileList(fileName);
    if (!record && S().current && fileName && SameName(S().current->fileName_, BaseName(fileName))) record = S().current;
    if (!record || record->temporary_) return false;
    std::string path = UserFilePath(record->fileName_);
    SettingsStore store;
    if (!store.Load(path)) {
        debug("ERROR: cannot reload air wing %s", path.c_str());
        return false;
    }
    if (!SettingsIo::Read(*record, store, path)) return false;
    record->saved_ = true;
    return true;
}

AirWingSettings* CreateTemporaryAirWingSettings() {
    State& s = S();
    AirWingSettings* base = PlayerAirWingSettings();
    if (base->temporary_) return base;
    SettingsStore copy;
    SettingsIo::Write(*base, copy);
    auto* temporary = new AirWingSettings();
    SettingsIo::Read(*temporary, copy, "temporary air wing");
    temporary->temporary_ = true;
    temporary->fileName_[0] = '\0';
    s.beforeTemporary = base;
    s.current = temporary;
    return temporary;
}

void DestroyTemporaryAirWingSettings() {
    State& s = S();
    if (!s.current || !s.current->temporary_) return;
    AirWingSettings* temporary = s.current;
    s.current = s.beforeTemporary;
    s.beforeTemporary = nullptr;
    delete temporary;
}

void SettingsIo::FreeAirWings() {
    State& s = S();
    AirWingSettings* temporary = (s.current && s.current->temporary_) ? s.current : nullptr;
    s.current = s.beforeTemporary = nullptr;
    delete temporary;
    while (!s.airWings.empty()) delete s.airWings.back();
}

void SettingsIo::InstallDataSetAirWings() {
    std::vector<std::string> seen;
    for (const std::string& folder : DataDirectories()) {
        for (const std::string& path : MatchingFiles(folder, "airwing*.ini")) {
            const std::string base = BaseName(path.c_str());
            if (std::any_of(seen.begin(), seen.end(), [&](const std::string& b) { return SameName(b.c_str(), base.c_str()); }))
                continue;  // the first folder's file of a name wins
            seen.push_back(base);
            SettingsStore store;
            auto* record = new AirWingSettings();
            if (!store.Load(path) || !Read(*record, store, path)) {
                debug("ERROR: the data set's air wing %s cannot be read; not installed", path.c_str());
                delete record;
                continue;
            }
            const int number = record->number_;
            if (AirWingSettings::FileList(-1, number) || (S().current && S().current->number_ == number)) {
                debug("WARNING: the data set's air wing %s has the number %d of another; not installed", path.c_str(),
                      number);
                delete record;
                continue;
            }
            for (int n = number > 0 ? number : 1; n <= 9999; ++n) {
                std::snprintf(record->fileName_, sizeof record->fileName_, "AirWingSettings_%.4d.Tag", n);
                if (!FileExists(UserFilePath(record->fileName_)) && !AirWingSettings::FileList(record->fileName_)) break;
            }
            List().push_back(record);
            if (!record->Save(nullptr)) debug("ERROR: the data set's air wing %s is not saved", path.c_str());
        }
    }
}

AirWingSettings* PlayerAirWingSettings() {
    State& s = S();
    if (!s.current) {
        int number = SystemSettings::PlayerAirWingNumber();
        AirWingSettings* record = AirWingSettings::FileList(-1, number);
        if (!record) record = AirWingSettings::FileList(0, -1);
        if (!record) {
            record = new AirWingSettings(number > 0 ? number : AirWingSettings::CreateNewAirWingNumber(), nullptr);
            SettingsIo::InstallDataSetAirWings();
        }
        AirWingSettings::SetInstance(record);
    }
    return s.current;
}

MissionSettings* PlayerMissionSettings() { return PlayerAirWingSettings()->MissionProfile(); }
SquadronSettings* PlayerSquadronSettings() { return PlayerAirWingSettings()->FindPlayerSquadron(); }
PilotSettings* PlayerPilotSettings() {
    // An air wing whose squadrons lost the player has no player pilot.
    SquadronSettings* squadron = PlayerSquadronSettings();
    return squadron ? squadron->FindPlayerPilot() : nullptr;
}
PlanningSettings* PlayerPlanningSettings() { return PlayerAirWingSettings()->PlanningProfile(); }
