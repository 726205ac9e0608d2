/*
 * Turns the user interface's plain ints, feet, knots and weapon indexes into the campaign's types
 * and passes the calls on, through C() to the campaign or B() to its player briefing. Neither
 * helper checks for a missing campaign, so one must exist before a function that uses them is
 * called. InstallTheatreRecorders works the other way round: it registers the callbacks by which
 * the theatre, the turn's evaluation and saved games reach the debriefing data and the campaign
 * file. Loadouts are translated through a WeaponList built for the single call.
 */
#include "shell/campsys.h"

#include <algorithm>
#include <cstring>

#include "campaign/campaign.h"
#include "campaign/loadout.h"
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "shell/propmgr.h"
#include "shell/resource.h"
#include "theatre/theatrmn.h"
#include "uidata/uidata.h"

namespace {

Campaign* C() { return Campaign::Instance(); }
Briefing* B() { return Campaign::Instance()->PlayerBriefing(); }

// A landing is dropped when no debriefing data exists at that moment.
void RecordTroopLanding(const char* areaName) {
    if (UIDebriefingData* debriefing = UIDebriefingData::Instance()) debriefing->RecordTroopLanding(areaName);
}

// The front end's weapon list while it lives: resource 60021, 24 store
// types by weapon index.
class WeaponList {
public:
    // The object owns the loaded data until its destructor. 24 entries of two bytes need 48 bytes;
    // a shorter resource is released at once and the list tests false, so StoreType cannot read
    // past the end.
    WeaponList() : data_(ResLoad(kUIWeaponListId)) {
        if (data_ && ResSize(kUIWeaponListId) < int32_t(kUIWeapons * sizeof(uint16_t))) {
            debug("ERROR: the weapon list (resource %d) is too short", kUIWeaponListId);
            ResFree(data_);
            data_ = nullptr;
        }
    }
    ~WeaponList() { ResFree(data_); }
    // Not copyable: two copies would both free the same data.
    WeaponList(const WeaponList&) = delete;
    WeaponList& operator=(const WeaponList&) = delete;

    // Test this before StoreType or WeaponOf, which read data_ without checking it for null.
    explicit operator bool() const { return data_ != nullptr; }
    // CustomLoadout::kEmpty for an index outside the list.
    uint16_t StoreType(int weapon) const {
        if (weapon < 0 || weapon >= kUIWeapons) return CustomLoadout::kEmpty;
        uint16_t type;
        // Copied bytewise because the resource is raw memory with no promised alignment for a
        // uint16_t. Weapon 3 is read from bytes 6 and 7.
        std::memcpy(&type, static_cast<const uint8_t*>(data_) + 2 * weapon, sizeof type);
        return type;
    }
    // -1 for an empty slot or a store the list does not have.
    int WeaponOf(uint16_t storeType) const {
        // Answered before the search, since an entry of the list that is itself kEmpty would
        // otherwise match an empty slot.
        if (storeType == CustomLoadout::kEmpty) return -1;
        // The first match wins, so a store type listed twice reads back as its lower index.
        for (int weapon = 0; weapon < kUIWeapons; ++weapon)
            if (StoreType(weapon) == storeType) return weapon;
        return -1;
    }

private:
    // Null when the resource did not load or was too short.
    void* data_;
};

// The property record of a 16-bit type, the database loaded when needed;
// null for a number no record has.
const ObjectProperty* PropertyOf(int type) {
    // The load is tried again on each call as long as no instance exists, so an early failure is
    // not final.
    if (!PropertyManager::Instance() && !PropertyManager::Load()) return nullptr;
    // Only the low 16 bits select the record: 65537 looks up 1, and -1 looks up 65535.
    const ObjectProperty* record = PropertyManager::Instance()->Get(type & 0xFFFF);
    if (!record) debug("WARNING: object type %d has no property record", type & 0xFFFF);
    return record;
}

}  // namespace

// The shift is done on unsigned values because negative coordinates occur in an int, and the cast
// back restores the sign. An x of 1000 becomes raw 256000; an x of 16777216 (2 to the 24th)
// becomes 0. The altitude is converted from feet, so 1000 gives 304.8 metres.
WOPosition UIWorldPosition(int x, int y, int altitudeFeet) {
    // Whole units become 24.8 fixed point; the top 8 bits of x and y do not
    // survive the shift.
    return WOPosition(Fint::FromRaw(static_cast<int32_t>(static_cast<uint32_t>(x) << 8)),
                      Fint::FromRaw(static_cast<int32_t>(static_cast<uint32_t>(y) << 8)),
                      Fint(double(altitudeFeet) * 0.3048));
}

// The cast cuts toward zero: 300 knots are 154.32 and give 154, and 1 knot gives 0.
int UISpeed(int knots) { return static_cast<int>(double(knots) * 0.5144); }

namespace {

// A saved game's campaign data file, written and read whole.
bool SaveCampaignFile(const char* path) {
    // CampaignSystemSave returns 1 whatever happens, so its result is ignored and success means
    // that the file opened and closed without an error.
    Fieldbook file;
    file.SetFileName(path);
    if (!file.OpenForWrite()) return false;
    CampaignSystemSave(&file);
    return file.Close();
}

// The counterpart of SaveCampaignFile, judged the same way: by opening and closing, not by what
// CampaignSystemLoad returns.
bool LoadCampaignFile(const char* path) {
    Fieldbook file;
    file.SetFileName(path);
    if (!file.OpenForRead()) return false;
    CampaignSystemLoad(&file);
    return file.Close();
}

}  // namespace

// Each callback looks up the debriefing data when it fires, not when it is installed. The data may
// therefore be created after this call or be gone later; a report that finds none is dropped.
void InstallTheatreRecorders() {
    SettingsSetCampaignStore(SaveCampaignFile, LoadCampaignFile);
    TheatreMan::SetLandingRecorder(RecordTroopLanding);
    // The turn's evaluation tells the debriefing data.
    campaigndebrief::Calls calls;
    calls.alliedAdvance = [](const char* name) {
        if (UIDebriefingData* d = UIDebriefingData::Instance()) d->RecordAlliedAdvance(name);
    };
    calls.enemyAdvance = [](const char* name) {
        if (UIDebriefingData* d = UIDebriefingData::Instance()) d->RecordEnemyAdvance(name);
    };
    calls.stalemate = [](const char* name) {
        if (UIDebriefingData* d = UIDebriefingData::Instance()) d->RecordStalemate(name);
    };
    // The winner is narrowed to a byte, so a negative one changes value: -1 arrives as 255.
    calls.campaignState = [](int outcome, int winner) {
        if (UIDebriefingData* d = UIDebriefingData::Instance())
            d->RecordCampaignState(outcome, static_cast<unsigned char>(winner));
    };
    // Registered only after all four callbacks are filled in.
    campaigndebrief::Set(calls);
}

int CampaignSystemGenerationType() { return C()->GenerationType(); }
bool CampaignSystemSelectGenerationType(int type) { return C()->SelectGenerationType(type); }
int CampaignSystemDaylight() { return C()->Daylight(); }
int CampaignSystemSetDaylight(int daylight) { return C()->SetDaylight(daylight); }
int CampaignSystemNumberOfPlayers() { return C()->NumberOfPlayers(); }
int CampaignSystemSetNumberOfPlayers(int count) { return C()->SetNumberOfPlayers(count); }
int CampaignSystemSetNumberOfPlayersSide(int side, int count) { return C()->SetNumberOfPlayersSide(side, count); }
int CampaignSystemPlayerNumber() { return C()->PlayerNumber(); }
int CampaignSystemSetPlayerNumber(int number) { return C()->SetPlayerNumber(number); }
int CampaignSystemPlayerSide() { return C()->PlayerSide(); }
int CampaignSystemSetPlayerSide(int side) { return C()->SetPlayerSide(side); }
bool CampaignSystemServerStatus() { return C()->ServerStatus(); }
int CampaignSystemSetServerStatus(int status) { return C()->SetServerStatus(status); }
int CampaignSystemRandomSeed() { return C()->RandomSeed(); }
// Only the low 16 bits of the seed are used: 70000 becomes 4464. Reading the seed back tells the
// caller what the campaign really holds, which may differ from what was passed.
int CampaignSystemSetRandomSeed(int seed) {
    C()->SetRandomSeed(static_cast<uint16_t>(seed));
    return C()->RandomSeed();
}
int CampaignSystemTheatre() { return C()->Theatre(); }
int CampaignSystemDefaultTheatre() { return Campaign::DefaultTheatre(); }
int CampaignSystemSelectTheatre(int index) { return C()->SelectTheatre(index); }
int CampaignSystemGenerateTheatre() { return C()->GenerateTheatre(); }
int CampaignSystemGenerateMission() { return C()->GenerateMission(); }
int CampaignSystemRegenerateMissions() { return C()->RegenerateMissions(); }

bool CampaignSystemGenerateConfigurableMission() {
    ConfigurableMissionSettings* settings = ConfigurableMissionSettings::Instance();
    // Only a warning: the campaign is still asked for the mission, with a null settings pointer.
    if (!settings) debug("WARNING: a configurable mission without configurable-mission settings");
    return C()->GenerateConfigurableMission(settings ? settings->GR() : nullptr);
}

int CampaignSystemStepCampaign() { return C()->StepCampaign(); }

// The resets come before the campaign ends its sequence, and that last step runs with or without
// reset. Pilot settings may be missing, but the five data singletons are used unchecked and must
// exist when reset is true.
int CampaignSystemEndSequence(bool reset) {
    if (reset) {
        if (PilotSettings* pilot = PlayerPilotSettings()) pilot->SequenceEndCleanup();
        UICampaignBriefingData::Instance()->ResetMission();
        UIMissionPlanningData::Instance()->ResetMission();
        UIBriefingData::Instance()->ResetMission();
        UIDebriefingData::Instance()->ResetMission();
        UICommonData::Instance()->ResetMission();
    }
    return C()->EndSequence();
}

int CampaignSystemCampaignState() { return C()->CampaignState(); }

int CampaignSystemLoad(Fieldbook* file) {
    C()->Load(file);
    // The fixed result below says nothing about the file; LoadCampaignFile takes its verdict from
    // Close.
    return 1;
}

int CampaignSystemSave(Fieldbook* file) {
    C()->Save(file);
    return 1;
}

// The mission is cut to 16 bits, so -1 asks for mission 65535. Only the aircraft part of the
// campaign's answer is passed on.
const AircraftLoadouts* CampaignSystemMissionLoadout(int mission, int index) {
    return C()->MissionLoadout(static_cast<uint16_t>(mission), index).aircraft;
}
const char* CampaignSystemMissionName(int missionType) { return C()->MissionName(missionType); }
const TheatreDesc* CampaignSystemTheatreDesc(int index) { return C()->TheatreDesc(index); }
const TheatreDesc* CampaignSystemCurrentTheatreDesc() { return C()->CurrentTheatreDesc(); }
void CampaignSystemLoadTheatreDescriptions() { C()->LoadTheatreDescriptions(); }
int CampaignSystemFreeTheatreDescriptions() { return C()->FreeTheatreDescriptions(); }
bool CampaignSystemIsValidTheatre(int index) { return C()->IsValidTheatre(index); }
int CampaignSystemNumTheatres() { return C()->NumTheatres(); }
Squadron* CampaignSystemPlayerSquadron(int side) { return C()->PlayerSquadron(side); }

bool CampaignSystemTransferAircraft(int from, int to, int count) { return B()->TransferAircraft(from, to, count); }
bool CampaignSystemMakePriorityMission(int mission) { return B()->MakePriorityMission(mission); }

int CampaignSystemSelectPlayerMission(int mission, int player) {
    // The two defaults are filled in independently, so a caller may give a mission and leave the
    // player negative, or the reverse. The common data is needed only for a negative mission.
    if (mission < 0) mission = UICommonData::Instance()->PlayerMissionIndex();
    if (player < 0) player = C()->PlayerNumber();
    return B()->SelectPlayerMission(mission, player);
}

int CampaignSystemCancelPlayerMission() { return B()->CancelPlayerMission(); }
int CampaignSystemSetMissionBriefingData(int mission) { return B()->SetMissionBriefingData(mission); }
int CampaignSystemSetMissionPlanningData() { return B()->SetMissionPlanningData(); }
int CampaignSystemTakeoff() { return B()->Takeoff(); }
int CampaignSystemPilot(int row, int column) { return B()->Pilot(row, column); }
bool CampaignSystemSetPilot(int row, int column, int pilot) { return B()->SetPilot(row, column, pilot); }
bool CampaignSystemSetWaypointsToDefault() { return B()->SetWaypointsToDefault(); }

// The order of arguments changes on the way: type comes third here but last in the briefing's
// call. Both are ints, so swapping them would compile without complaint. Speed and position are
// converted from knots, whole units and feet first.
int CampaignSystemModifyWaypoint(int index, int formation, int type, int speed, int x, int y, int altitude) {
    B()->ModifyWaypoint(index, formation, UISpeed(speed), UIWorldPosition(x, y, altitude), type);
    return 1;
}

// Takes the same units and the same reordering of arguments as CampaignSystemModifyWaypoint.
int CampaignSystemInsertWaypoint(int index, int formation, int type, int speed, int x, int y, int altitude) {
    B()->InsertWaypoint(index, formation, UISpeed(speed), UIWorldPosition(x, y, altitude), type);
    return 1;
}

int CampaignSystemDeleteWaypoint(int index) {
    B()->DeleteWaypoint(index);
    return 1;
}

int CampaignSystemNumWeaponAvailable(int weapon, int aircraft) {
    const WeaponList list;
    if (!list) return 0;
    const uint16_t type = list.StoreType(weapon);
    // Reached both by an index outside 0 to 23 and by a list entry that is itself empty.
    if (type == CustomLoadout::kEmpty) {
        debug("WARNING: no weapon %d in the weapon list", weapon);
        return 0;
    }
    // A negative answer from the briefing is shown as none available.
    return std::max(0, B()->NumWeaponAvailable(type, aircraft));
}

int CampaignSystemSetLoadoutToDefault(int aircraft) { return B()->SetLoadoutToDefault(aircraft); }

// On an early return neither array is written, so the caller should fill them beforehand.
// Otherwise both need room for the smaller of kUIHardpoints and the slot count.
void CampaignSystemLoadout(int aircraft, int* weapons, int* counts) {
    const int hardpoints = std::min(kUIHardpoints, CustomLoadout::SlotCount());
    if (hardpoints <= 0) return;
    const WeaponList list;
    const CustomLoadout* loadout = B()->Loadout(aircraft);
    if (!list || !loadout) return;
    for (int i = 0; i < hardpoints; ++i) {
        weapons[i] = list.WeaponOf(loadout->StoreType(i));
        // A store that the list does not know gets count 0, so the pair never shows a count
        // without a weapon.
        counts[i] = weapons[i] < 0 ? 0 : loadout->Count(i);
    }
}

// Builds a complete new loadout from the arrays and hands it over in one call at the end. Without
// a weapon list nothing is changed, because no index could be translated.
void CampaignSystemSetLoadout(int aircraft, const int* weapons, const int* counts) {
    const WeaponList list;
    if (!list) return;
    CustomLoadout loadout;
    const int hardpoints = std::min(kUIHardpoints, CustomLoadout::SlotCount());
    for (int i = 0; i < hardpoints; ++i) {
        uint16_t type = CustomLoadout::kEmpty;
        int count = counts[i];
        // Only -1 is the silent way to leave a hardpoint empty; another bad index, such as -2 or
        // 24, goes through the list and draws the warning.
        if (weapons[i] != -1) {
            type = list.StoreType(weapons[i]);
            if (type == CustomLoadout::kEmpty) {
                debug("WARNING: no weapon %d in the weapon list: hardpoint %d left empty", weapons[i], i);
                count = 0;
            }
        }
        loadout.SetHardpoint(i, type, count);
    }
    B()->SetLoadout(aircraft, &loadout);
}

int CampaignSystemFuel(int aircraft) { return B()->Fuel(aircraft); }
int CampaignSystemSuggestedFuel() { return B()->SuggestedFuel(nullptr); }
int CampaignSystemSetFuel(int aircraft, int fuel) { return B()->SetFuel(aircraft, fuel); }
bool CampaignSystemAddToPlayerFlight(int aircraft) { return B()->AddToPlayerFlight(aircraft); }
bool CampaignSystemRemoveFromPlayerFlight(int aircraft) { return B()->RemoveFromPlayerFlight(aircraft); }

const char* CampaignSystemObjectName(int type) {
    const ObjectProperty* record = PropertyOf(type);
    return record ? record->displayName : "";
}

// Unpacks the flags word into category, subcategory and function, and asks whether the type's own
// flags fall within them. A type without a record is in no category, so the answer is false.
bool Is(int objectType, uint32_t flags) {
    const ObjectProperty* record = PropertyOf(objectType);
    if (!record) return false;
    const WOFlags mask = WOFlags::FromWord(flags);
    return record->Flags().WithinFunction(mask.CategoryBits(), mask.SubCategory(), mask.Function());
}

void GetLatLongFromXY(int x, int y, float* latitude, float* longitude) {
    // The altitude is irrelevant to a map position and is passed as 0.
    C()->GetLatLongFromXY(UIWorldPosition(x, y, 0), latitude, longitude);
}

void GetUTMFromXY(int x, int y, char* column, char* row, int* easting, int* northing) {
    C()->GetUTMFromXY(UIWorldPosition(x, y, 0), column, row, easting, northing);
}
