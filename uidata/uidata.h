// brieflib: the five singletons that carry briefing, debriefing, campaign
// report, mission planning and common data from the campaign to the front
// end. They live from the library's load to its unload; the campaign writes
// them through their setters and the screens read them. Texts follow
// UIText's rule, times are "hh:mm:ss" texts, byte setters keep the low
// byte. A side, object type or index outside its table is refused: getters
// give 0, -1, null or "NOT AVAILABLE", setters change nothing, and each call
// site says so once in a WARNING.
#pragma once

#include <cstdint>

#include "outside/fieldbook/fieldbook.h"
#include "shell/blocklist.h"
#include "shell/woflags.h"
#include "uidata/details.h"
#include "uidata/program.h"
#include "uidata/text.h"

// One singleton class: Create and Destroy belong to the library's load and
// unload; Instance is null outside them.
template <class T>
class UISingleton {
public:
    // Null before Create, after a failed Create and after Destroy, so callers test the result
    // before using it, as UIBriefingData::SetEscortData does.
    static T* Instance() { return s_instance; }
    static void Create();
    static void Destroy();

private:
    // One pointer for each T. Its definition stands in uidata.cpp beside the explicit
    // instantiations, so the whole program shares a single copy.
    static T* s_instance;
};

// The tagged form the persisted singletons share: T names its scope
// (tagScope and InitialiseTagScope), reads a tag (UnhandledTag) and writes
// its tags (SaveDataToFieldbook). Loading keeps what a file does not name.
template <class T>
class UITagged {
public:
    bool LoadFromFieldbook(Fieldbook& file) { return LoadDataFromFieldbook(file); }
    // The object reaches TagHandler as a void pointer. It is converted to T* first because
    // TagHandler casts it back to T*, and a void pointer must return to the type it came from;
    // passing the UITagged base instead would break that.
    bool LoadDataFromFieldbook(Fieldbook& file) {
        return file.LoadWithinScope(T::tagScope, static_cast<T*>(this), TagHandler);
    }
    // The scope has to be open before T writes its tags and closed after the last one, so that
    // loading finds them under the same tagScope. T's SaveDataToFieldbook therefore writes only
    // the contents and leaves the scope alone.
    void SaveToFieldbook(Fieldbook& file) const {
        file.OpenScope(T::tagScope);
        static_cast<const T*>(this)->SaveDataToFieldbook(file);
        file.CloseScope();
    }
    // Static, so it can be passed as a plain function pointer; the object comes in as the first
    // argument. It must be the T* handed over by LoadDataFromFieldbook.
    static void TagHandler(void* object, Fieldbook& file, Tag& tag) { static_cast<T*>(object)->UnhandledTag(file, tag); }

protected:
    const TagScope& GetTagScope() const { return T::tagScope; }
    // The IsInitialised test keeps Initialise from running twice on the same scope.
    // T::InitialiseTagScope stands outside that test and runs on each call, so it has to bear
    // being repeated.
    static void SafeInitialiseTagScope() {
        if (!T::tagScope.IsInitialised()) T::tagScope.Initialise(T::InitialiseTagScope, 1);
        T::InitialiseTagScope();
    }
};

// The three values the common data reads of the campaign's clock, and the
// five the briefing reads of its weather record.
struct UIClockReading {
    uint8_t day = 0;
    uint8_t cycle = 0;
    // Becomes an "hh:mm:ss" text in UICommonData::SetTime; 21600 is shown as "06:00:00".
    int32_t timeOfDay = 0;  // seconds, the start of the current cycle
};
struct UIMetReading {
    // Speed and direction lose their fraction when UIBriefingData::SetMetData stores them: 12.9
    // becomes 12.
    float groundWindSpeed = 0;
    float groundWindDirection = 0;
    uint8_t visibility = 0;
    // The byte kept from this value, not the full integer, decides whether the sky counts as
    // cloudless and the ceiling becomes 50000.
    int32_t cloudCover = 0;  // low byte used; 0 no clouds
    uint16_t cloudAltitude = 0;
};

// Holds the values that several screens share about the player's squadron, mission, target and
// theatre. Most of it comes from its own setters, but the escort flag is also written by the
// briefing data. Text getters return pointers into the object, so a pointer should not be kept
// across the next setter call or reset.
class UICommonData : public UISingleton<UICommonData>, public UITagged<UICommonData> {
public:
    UICommonData() = default;
    ~UICommonData() { ResetMission(); }
    // Copying is disabled because there is one object for each singleton class, reached through
    // Instance; a copy would take changes the screens do not see.
    UICommonData(const UICommonData&) = delete;
    UICommonData& operator=(const UICommonData&) = delete;

    const char* PlayerSquadronAirbaseName() const { return airbaseName_.Get(); }
    void SetPlayerSquadronAirbaseName(const char* name) { airbaseName_.Set(name); }
    int NumPlayerSquadronAircraft() const { return squadronAircraft_; }
    // Only the low byte survives, so the number has to lie in 0 to 255; 256 would read back as 0.
    void SetNumPlayerSquadronAircraft(int n) { squadronAircraft_ = static_cast<uint8_t>(n); }
    int Day() const { return day_; }
    int Cycle() const { return cycle_; }
    const char* CycleStartTime() const { return cycleStart_.Get(); }
    // Day and cycle are copied as they are and only the time of day is turned into text, so all
    // three come from the same clock reading.
    void SetTime(const UIClockReading& clock);
    int PlayerMissionIndex() const { return missionIndex_; }
    // Stored as a byte, so an index of -1 reads back as 255.
    void SetPlayerMissionIndex(int index) { missionIndex_ = static_cast<uint8_t>(index); }
    unsigned char PlayerSquadronSortiesScheduled() const { return sorties_; }
    void SetPlayerSquadronSorties(unsigned char n) { sorties_ = n; }
    unsigned char PlayerSquadronMissionsScheduled() const { return missions_; }
    void SetPlayerSquadronMissions(unsigned char n) { missions_ = n; }
    // The campaign's mission type (AirMissionType), stored unchanged.
    int MissionType() const { return missionType_; }
    void SetMissionType(int type) { missionType_ = type; }
    const char* TimeOnTarget() const { return timeOnTarget_.Get(); }
    // The seconds are formatted at once and not kept, so a screen gets only the text. A changed
    // time needs another call.
    void SetTimeOnTarget(int seconds) { timeOnTarget_.SetTime(seconds); }
    void ClearTimeOnTarget() { timeOnTarget_.Reset(); }
    const char* TakeOffTime() const { return takeOffTime_.Get(); }
    void SetTakeOffTime(int seconds) { takeOffTime_.SetTime(seconds); }
    int PlayersTargetNumber() const { return targetNumber_; }
    void SetPlayersTargetNumber(int n) { targetNumber_ = n; }
    const char* TargetName() const { return targetName_.Get(); }
    void SetTargetName(const char* name) { targetName_.Set(name); }
    const char* TargetLocationName() const { return targetLocation_.Get(); }
    void SetTargetLocationName(const char* name) { targetLocation_.Set(name); }
    // The player's flight escorts another flight.
    bool IsEscort() const { return isEscort_; }
    // UIBriefingData::SetEscortData also calls this, so a value set directly lasts only until the
    // next escort update of the briefing.
    void SetIsEscort(bool escort) { isEscort_ = escort; }
    const char* EscortedCallsign() const { return escortedCallsign_.Get(); }
    // SetEscortedData does not touch the callsign. A caller that describes a new escorted flight
    // has to make both calls, or the old callsign stays beside the new aircraft.
    void SetEscortedCallsign(const char* callsign) { escortedCallsign_.Set(callsign); }
    const char* EscortedMissionName() const { return escortedMission_.Get(); }
    int NumEscortedAircraft() const { return escortedAircraft_; }
    const char* EscortedAircraftName() const { return escortedAircraftName_.Get(); }
    int EscortingFromWaypoint() const { return escortFrom_; }  // -1 none
    int EscortingToWaypoint() const { return escortTo_; }
    // Replaces mission name, aircraft name, count and both waypoints together. The count keeps its
    // low byte while the waypoints are stored in full, so -1 can be passed for none.
    void SetEscortedData(const char* missionName, const char* aircraftName, int numAircraft, int fromWaypoint,
                         int toWaypoint);
    int TheaterUpperLeftX() const { return upperLeftX_; }
    int TheaterUpperLeftY() const { return upperLeftY_; }
    int TheaterLowerRightX() const { return lowerRightX_; }
    int TheaterLowerRightY() const { return lowerRightY_; }
    // The corners are stored as given, without a check of their order, so the caller must pass
    // upper left before lower right.
    void SetTheaterSize(int upperLeftX, int upperLeftY, int lowerRightX, int lowerRightY);

    // Every field back to its first value, the theatre bounds included.
    void ResetMission();

    // The tagged form: scope "UI Common Data".

private:
    // The tagged base calls UnhandledTag, SaveDataToFieldbook and InitialiseTagScope on this class
    // and reads tagScope. They are private, so it needs friendship.
    friend class UITagged<UICommonData>;
    void UnhandledTag(Fieldbook& file, const Tag& tag);
    void SaveDataToFieldbook(Fieldbook& file) const;
    static void InitialiseTagScope();
    // Static, so the scope is shared by the class and not by one object; SafeInitialiseTagScope
    // sets it up before it serves loading or saving.
    static TagScope tagScope;

    UIText airbaseName_;
    uint8_t squadronAircraft_ = 0;
    uint8_t day_ = 0;
    uint8_t cycle_ = 0;
    UIText cycleStart_;
    uint8_t missionIndex_ = 0;
    uint8_t sorties_ = 0;
    uint8_t missions_ = 0;
    int missionType_ = 0;
    UIText timeOnTarget_;
    UIText takeOffTime_;
    int32_t targetNumber_ = 0;
    UIText targetName_;
    UIText targetLocation_;
    bool isEscort_ = false;
    UIText escortedCallsign_;
    UIText escortedMission_;
    uint8_t escortedAircraft_ = 0;
    UIText escortedAircraftName_;
    // The waypoints are signed and use -1 for none, unlike the briefing's escort waypoints, which
    // are bytes and use 255. Compare each with its own marker.
    int32_t escortFrom_ = -1;
    int32_t escortTo_ = -1;
    int32_t upperLeftX_ = 0;
    int32_t upperLeftY_ = 0;
    int32_t lowerRightX_ = 0;
    int32_t lowerRightY_ = 0;
};

// Holds what the briefing screens show of one mission: daylight times, targets, payload, fuel,
// escort, threats, weather and summaries. Clearing works in two depths: ClearMissionData resets
// the per-mission fields, and ResetMission calls it and goes further. A new field must be added to
// the right one of the two, or it carries over from one mission to the next.
class UIBriefingData : public UISingleton<UIBriefingData>, public UITagged<UIBriefingData> {
public:
    UIBriefingData() = default;
    // The summaries are raw pointers owned by this object. ResetMission deletes them through
    // ClearMissionSummary, so removing this call would leak them.
    ~UIBriefingData() { ResetMission(); }
    UIBriefingData(const UIBriefingData&) = delete;
    UIBriefingData& operator=(const UIBriefingData&) = delete;

    const char* Dawn() const { return dawn_.Get(); }
    const char* Sunrise() const { return sunrise_.Get(); }
    const char* Sunset() const { return sunset_.Get(); }
    const char* Dusk() const { return dusk_.Get(); }
    void SetTime(int dawn, int sunrise, int sunset, int dusk);
    // Gives 0 both for a type that was not added and for one outside the table; only the warning
    // tells the two apart.
    int MissionTargetTypeCount(int type) const;
    // Adds one to the type's count, so three calls with the same type make its count 3.
    // ClearMissionData empties the table, and it has to run before the next mission's targets are
    // added.
    void AddMissionTarget(unsigned short type);
    const char* DefaultPayloadName() const { return payload_.Get(); }
    void SetDefaultPayloadName(const char* name) { payload_.Set(name); }
    // Null while there is none.
    const char* TimeOnStation() const { return timeOnStation_.Get(); }
    // Shares its name with the getter and is picked by its argument. After this call the getter
    // returns a text until ClearMissionData sets it back to null.
    void TimeOnStation(int seconds) { timeOnStation_.SetTime(seconds); }
    int SuggestedFuel() const { return suggestedFuel_; }
    void SetSuggestedFuel(int fuel) { suggestedFuel_ = fuel; }
    int MaximumFuel() const { return maximumFuel_; }
    // Also sets the minimum to half of it, rounded toward zero.
    void SetMaximumFuel(int fuel) {
        maximumFuel_ = fuel;
        // An odd maximum such as 5001 gives 2500.
        minimumFuel_ = fuel / 2;
    }
    int MinimumFuel() const { return minimumFuel_; }
    // Has to follow SetMaximumFuel, which overwrites the minimum. Setting 3000 here and then a
    // maximum of 8000 leaves 4000.
    void SetMinimumFuel(int fuel) { minimumFuel_ = fuel; }
    int InteligenceReliability() const { return reliability_; }
    void SetInteligenceReliability(int r) { reliability_ = static_cast<uint8_t>(r); }
    // The player's flight has an escort.
    bool HasEscort() const { return hasEscort_; }
    const char* EscortCallsign() const { return escortCallsign_.Get(); }
    int NumEscortAircraft() const { return escortAircraft_; }
    const char* EscortAircraftName() const { return escortAircraftName_.Get(); }
    int EscortStartWaypoint() const { return escortStart_; }  // 255 none
    int EscortEndWaypoint() const { return escortEnd_; }
    // Also tells the common data whether the player's flight escorts.
    void SetEscortData(const char* aircraftName, int numAircraft, const char* callsign, int startWaypoint,
                       int endWaypoint, bool playerIsEscort);
    bool FACExists() const { return facExists_; }
    const char* FACCallsign() const { return facCallsign_.Get(); }
    // The forward air controller comes only from loading.
    void SetFACCallsign(const char*) {}
    int AirToAirThreat() const { return airThreat_; }
    int GroundToAirThreat() const { return groundThreat_; }
    int EWThreat() const { return ewThreat_; }
    // The raw scores are not kept. Each becomes 0, 1 or 2 through UIThreatLevel, so 40, 90 and 200
    // are stored as 0, 1 and 2.
    void SetThreats(int airToAir, int groundToAir, int electronicWarfare);
    int CloudCeiling() const { return cloudCeiling_; }
    int CloudType() const { return cloudType_; }
    int Visibility() const { return visibility_; }
    int WindSpeed() const { return windSpeed_; }
    int WindDirection() const { return windDirection_; }
    // Replaces the whole weather record at once. Neither of the two clearing methods touches these
    // fields, so old weather remains until the next call.
    void SetMetData(const UIMetReading& weather);
    int WindOverDeck() const { return windOverDeck_; }
    void WindOverDeck(int wind) { windOverDeck_ = wind; }
    int NumMissionSummaries() const { return summaries_.Count(); }
    // The list keeps ownership, so the caller must not delete the result or hold it past
    // ClearMissionSummary, which destroys the object. A refused index gives null.
    const UIMissionSummary* MissionSummary(int index) const { return UI_ELEMENT(summaries_, index); }
    UIMissionSummary* MissionSummary(int index) { return UI_ELEMENT(summaries_, index); }
    // The briefing owns the summary from here on.
    void AddMissionSummary(UIMissionSummary* summary);
    // Deletes the summaries themselves. ResetMission calls this but ClearMissionData does not, so
    // clearing only the per-mission fields keeps the summaries.
    void ClearMissionSummary() { uidata::DeleteAll(summaries_); }
    // The per-mission fields back to their first values.
    void ClearMissionData();
    // Also the daylight times, fuel, reliability, wind over deck and the
    // forward air controller; the weather stays.
    void ResetMission();

    // The tagged form: scope "Single Class Example".

private:
    friend class UITagged<UIBriefingData>;
    void UnhandledTag(Fieldbook& file, const Tag& tag);
    void SaveDataToFieldbook(Fieldbook& file) const;
    static void InitialiseTagScope();
    static TagScope tagScope;

    // A text that begins as null instead of in UIText's own first state. This lets a fresh object
    // and one cleared by ClearMissionData, which calls SetNone, give the same answer from
    // TimeOnStation.
    struct NoText : UIText {
        NoText() { SetNone(); }
    };

    UIText dawn_, sunrise_, sunset_, dusk_;
    // Indexed by object type, so a type must pass the check against kUIObjectTypes before it is
    // used here.
    UICountTable targets_;
    UIText payload_;
    NoText timeOnStation_;
    int32_t suggestedFuel_ = 0;
    int32_t maximumFuel_ = 0;
    int32_t minimumFuel_ = 0;
    uint8_t reliability_ = 0;
    bool hasEscort_ = false;
    UIText escortCallsign_;
    uint8_t escortAircraft_ = 0;
    UIText escortAircraftName_;
    // 255 stands for none, so that value cannot be told from a real waypoint numbered 255.
    // SetEscortData and ClearMissionData restore the same marker.
    uint8_t escortStart_ = 255;
    uint8_t escortEnd_ = 255;
    bool facExists_ = false;
    UIText facCallsign_;
    uint8_t airThreat_ = 0;
    uint8_t groundThreat_ = 0;
    uint8_t ewThreat_ = 0;
    // Stays 0 until SetMetData runs; a cloudless sky is 50000, so 0 does not mean the absence of
    // clouds.
    int32_t cloudCeiling_ = 0;
    uint8_t cloudType_ = 0;
    int32_t visibility_ = 0;
    int32_t windSpeed_ = 0;
    int32_t windDirection_ = 0;
    int32_t windOverDeck_ = 0;
    // Owns its entries: remove them with uidata::DeleteAll, because dropping only the pointers
    // would leak the summaries.
    BlockList<UIMissionSummary*, 10> summaries_;
};

// Collects what the campaign reports for the day: hot nodes of each side, aircraft and ordnance
// deliveries, waiting times and a squadron transfer. Aircraft deliveries are kept in order of
// arrival, while ordnance is indexed by object type, so the two kinds of index must not be mixed.
class UICampaignBriefingData : public UISingleton<UICampaignBriefingData>, public UITagged<UICampaignBriefingData> {
public:
    UICampaignBriefingData() = default;
    ~UICampaignBriefingData() { ResetMission(); }
    UICampaignBriefingData(const UICampaignBriefingData&) = delete;
    UICampaignBriefingData& operator=(const UICampaignBriefingData&) = delete;

    int NumHotNodes(int side) const;
    // The side is checked before it selects a list, and the index against that list afterwards.
    // The node remains owned by the list and dies at the next ResetMission.
    const UIObjectDetails* HotNode(int side, int index) const;
    // Builds the node itself, so the caller hands over no object. A node that does not fit in the
    // list is deleted again and the call has no other effect.
    void AddHotNode(int side, const char* name, int x, int y);
    // Counts the deliveries recorded, not the aircraft: one record of 12 aircraft gives 1 here and
    // 12 from AircraftReplacementsToday(0).
    int NumAircraftReplacementsToday() const { return replacementCounts_.Count(); }
    unsigned short AircraftReplacementsToday(int index) const;
    // The count keeps its low byte, so 300 would be stored as 44. Two records of the same type
    // remain two entries and are not added up.
    void RecordAircraftReplacements(unsigned short type, int count);
    int NextExpectedPlayerSquadronReplacements() const { return nextExpected_; }
    void SetNextExpectedPlayerSquadronReplacements(int n) { nextExpected_ = static_cast<uint8_t>(n); }
    int DaysUntilPlayerSquadronReplacements() const { return daysUntilAircraft_; }  // 255 none
    // Stored as a byte, so -1 becomes 255 and reads as none; a real wait has to be below 255 days.
    void SetDaysUntilPlayerSquadronReplacements(int days) { daysUntilAircraft_ = static_cast<uint8_t>(days); }
    int DaysUntilOrdnanceArrive() const { return daysUntilOrdnance_; }  // 255 none
    void SetDaysUntilOrdnanceArrive(int days) { daysUntilOrdnance_ = static_cast<uint8_t>(days); }
    bool SquadronTransferred() const { return transferred_; }
    void SetSquadronTransferred(bool transferred) { transferred_ = transferred; }
    // The highest type recorded + 1.
    int NumOrdnanceTypesArrivedToday() const { return ordnance_.Count(); }
    int OrdnanceArrivedToday(int type) const;
    void RecordOrdnanceReplacements(unsigned short type, int count);
    void ResetMission();

    // The tagged form: scope "UICampaignBriefingData".

private:
    friend class UITagged<UICampaignBriefingData>;
    void UnhandledTag(Fieldbook& file, const Tag& tag);
    void SaveDataToFieldbook(Fieldbook& file) const;
    static void InitialiseTagScope();
    static TagScope tagScope;

    // One owning list for each side. The array is plain, so a side must pass UI_WITHIN against
    // kUISides before it is used as an index.
    BlockList<UIObjectDetails*, 10> hotNodes_[kUISides];
    // Runs parallel to replacementTypes_. Append to both or to neither, and clear both together,
    // or a count will be paired with the wrong type.
    BlockList<uint8_t, 10> replacementCounts_;
    BlockList<uint16_t, 10> replacementTypes_;
    uint8_t nextExpected_ = 0;
    uint8_t daysUntilAircraft_ = 255;
    uint8_t daysUntilOrdnance_ = 255;
    bool transferred_ = false;
    // Here the position is the object type itself, so no second list of types is needed, unlike
    // for the aircraft replacements.
    BlockList<uint16_t, 10> ordnance_;
};

// Gathers the outcome of a mission and the state of the campaign after it. The Record methods add
// up events or store them as they happen, and the getters read them back by type, by a mask of
// flags or by list position. Kills, friendly fire and losses share one table form, so the same
// summing and saving helpers serve them.
class UIDebriefingData : public UISingleton<UIDebriefingData>, public UITagged<UIDebriefingData> {
public:
    // CAMPAIGN_END_STATE as the campaign records it.
    enum EndState : int32_t {
        // CampaignOver tests against this value alone, so any other state counts as over,
        // including one that is not listed here.
        kCampaignGoesOn = 0,
        kObjectivesAchieved = 1,
        kAirBasesLost = 2,
        kPlayerSideHasNoBases = 3,
        kStalemate = 4
    };

    UIDebriefingData() = default;
    ~UIDebriefingData() { ResetMission(); }
    UIDebriefingData(const UIDebriefingData&) = delete;
    UIDebriefingData& operator=(const UIDebriefingData&) = delete;

    // -1 none, else 0 to 4 (5 for an effectiveness above 100).
    int PlayerMissionResult() const { return result_; }
    int BattleDamageAssessment() const { return bda_; }
    void SetBattleDamageAssessment(int bda) { bda_ = bda; }
    int MissionEffectiveness() const { return effectiveness_; }  // percent
    // Also the result: 0 for 0, else (e - 1) / 20.
    void SetMissionEffectiveness(int percent);
    const char* ActualTimeOnTarget() const { return actualTimeOnTarget_.Get(); }
    void SetActualTimeOnTarget(int seconds) { actualTimeOnTarget_.SetTime(seconds); }
    const char* LandingTime() const { return landingTime_.Get(); }
    void SetLandingTime(int seconds) { landingTime_.SetTime(seconds); }
    const char* FlightTime() const { return flightTime_.Get(); }
    void SetFlightTime(int seconds) { flightTime_.SetTime(seconds); }
    int NumAircraftAssignedToPlayersFlight() const { return assigned_; }
    void SetNumAircraftAssignedToPlayersFlight(int n) { assigned_ = n; }
    int EscorteeFlightsSurvivalPercentage() const { return escorteeSurvival_; }
    void SetEscorteeFlightsSurvivalPercentage(int p) { escorteeSurvival_ = static_cast<uint8_t>(p); }
    int PercentageOfTargetDestroyed() const { return targetDestroyed_; }
    void SetPercentageOfTargetDestroyed(int p) { targetDestroyed_ = static_cast<uint8_t>(p); }
    int PlayerFlightAircraftLost() const { return flightLost_; }
    // The counter is a byte and returns to 0 after 255, so it holds a correct total only up to 255
    // losses in one mission.
    void RecordPlayerFlightAircraftLoss() { ++flightLost_; }
    int NumSquadronAircraftLost() const { return squadronLost_; }
    void RecordSquadronAircraftLoss() { ++squadronLost_; }
    // The enemy is 2 for 1, 1 for 2, 4 for 4 and 7 for any other side.
    void SetPlayerSide(unsigned char side);

    int PlayerFlightKills(unsigned short type) const;
    // The mask form adds up over the table and the unsigned short form asks for one object type.
    // The argument's type picks the overload, so a plain type number must not be passed where a
    // WOFlags value is meant.
    int PlayerFlightKills(const WOFlags& mask) const { return SumKills(kills_, mask); }
    void RecordPlayerFlightKill(unsigned short type);
    int PlayerFriendlyFire(unsigned short type) const;
    int PlayerFriendlyFire(const WOFlags& mask) const { return SumKills(friendlyFire_, mask); }
    void RecordPlayerFriendlyFire(unsigned short type);
    int Losses(unsigned char side, unsigned short type) const;
    // Takes a side first, because losses are kept in one table for each side, while the player's
    // kills and friendly fire have a single table each.
    int Losses(unsigned char side, const WOFlags& mask) const;
    void RecordLosses(unsigned char side, unsigned short type);

    int JointRivetAirToAirThreat() const { return rivetAir_; }
    int JointRivetGroundToAirThreat() const { return rivetGround_; }
    int JointRivetEWThreat() const { return rivetEW_; }
    void SetJointRivetThreat(int airToAir, int groundToAir, int electronicWarfare);

    bool PlayerWasShotDown() const { return shotDown_; }
    int CasualtyType() const { return static_cast<int>(casualtyType_); }
    int CasualtyReason() const { return static_cast<int>(casualtyReason_); }
    const char* NameOfWeaponThatKilledPlayer() const { return weapon_.Get(); }
    // Shot down only with a weapon's name; never cleared here.
    void RecordPlayerDeath(unsigned char casualtyType, unsigned char reason, const char* weaponName);
    bool LandingOccured() const { return landing_; }
    const char* NameOfLandingArea() const { return landingArea_.Get(); }
    void RecordTroopLanding(const char* areaName);

    int NumAlliedAdvances() const { return allied_.Count(); }
    const char* AlliedAdvancedAt(int index) const { return Location(allied_, index); }
    // The three kinds of front line news differ only in the list they pass to Record and Location.
    // A change to either helper therefore affects allied advances, enemy advances and stalemates
    // alike.
    void RecordAlliedAdvance(const char* name) { Record(allied_, name); }
    int NumEnemyAdvances() const { return enemy_.Count(); }
    const char* EnemyAdvancedAt(int index) const { return Location(enemy_, index); }
    void RecordEnemyAdvance(const char* name) { Record(enemy_, name); }
    int NumStalemates() const { return stalemates_.Count(); }
    const char* StalemateAt(int index) const { return Location(stalemates_, index); }
    void RecordStalemate(const char* name) { Record(stalemates_, name); }

    int CampaignEndState() const { return endState_; }
    bool CampaignOver() const { return endState_ != kCampaignGoesOn; }
    unsigned char WinningSide() const { return winningSide_; }
    // State and winner are stored together so that they describe the same moment. Neither is
    // checked, and a state of 0 means the campaign goes on whatever winner is passed.
    void RecordCampaignState(int state, unsigned char winningSide) {
        endState_ = state;
        winningSide_ = winningSide;
    }

    // The category sums (1 aircraft, 2 ground forces, 16 passive objects,
    // 32 naval vessels).
    int FlightEnemyDestroyedAircraft() const;
    int FlightEnemyDestroyedVehicles() const;
    int FlightEnemyDestroyedStructures() const;
    int FlightEnemyDestroyedNavalVessels() const;
    int PlayerFriendlyDestroyedAircraft() const;
    int PlayerFriendlyDestroyedVehicles() const;
    int PlayerFriendlyDestroyedStructures() const;
    int PlayerFriendlyDestroyedNavalVessels() const;
    int EnemyDestroyedAircraft() const;
    int EnemyDestroyedVehicles() const;
    int EnemyDestroyedStructures() const;
    int EnemyDestroyedNavalVessels() const;
    int FriendlyDestroyedAircraft() const;
    int FriendlyDestroyedVehicles() const;
    int FriendlyDestroyedStructures() const;
    int FriendlyDestroyedNavalVessels() const;

    void ResetMission();

    // The tagged form: scope "UIDebriefingData".

private:
    friend class UITagged<UIDebriefingData>;
    using Locations = BlockList<UIText*, 5>;
    // Static and given its table, so it can serve kills_, friendlyFire_ and any side's entry in
    // losses_ without knowing which one it sums.
    static int SumKills(const UICountTable& table, const WOFlags& mask);
    static const char* Location(const Locations& list, int index);
    static void Record(Locations& list, const char* name);
    // Reads a count and a list of bytes into the table (tags 18-20).
    static void LoadTable(Fieldbook& file, const Tag& tag, UICountTable* table);
    // The writing counterpart of LoadTable. Both must agree on the order of count and bytes, so
    // change them together.
    static void SaveTable(Fieldbook& file, const UICountTable& table);

    void UnhandledTag(Fieldbook& file, const Tag& tag);
    void SaveDataToFieldbook(Fieldbook& file) const;
    static void InitialiseTagScope();
    static TagScope tagScope;

    // Starts at -1 because 0 is already a real result. No setter takes it directly; it follows
    // from the mission effectiveness.
    int32_t result_ = -1;
    int32_t bda_ = 0;
    int32_t effectiveness_ = 0;
    UIText actualTimeOnTarget_;
    UIText landingTime_;
    UIText flightTime_;
    int32_t assigned_ = 0;
    uint8_t escorteeSurvival_ = 0;
    uint8_t targetDestroyed_ = 0;
    uint8_t flightLost_ = 0;
    uint8_t squadronLost_ = 0;
    // Both sides start at 7, the value the enemy also gets for a side without a known opponent, so
    // no side is treated as the enemy before SetPlayerSide runs.
    uint8_t playerSide_ = 7;
    uint8_t enemySide_ = 7;
    UICountTable kills_;
    UICountTable friendlyFire_;
    UICountTable losses_[kUISides];
    uint8_t rivetAir_ = 0;
    uint8_t rivetGround_ = 0;
    uint8_t rivetEW_ = 0;
    bool shotDown_ = false;
    uint32_t casualtyType_ = 0;
    uint32_t casualtyReason_ = 0;
    UIText weapon_;
    bool landing_ = false;
    UIText landingArea_;
    Locations allied_;
    Locations enemy_;
    Locations stalemates_;
    // Kept as a plain integer rather than an EndState, so a value outside the enumeration can be
    // stored and read back unchanged.
    int32_t endState_ = kCampaignGoesOn;
    uint8_t winningSide_ = 0;
};

// Holds what the planning map shows: objectives, airfields and threats of each side, the two
// flight routes and the FEBA points. Unlike the other four singletons it has no tagged form, so it
// is not written to a fieldbook through UITagged and the campaign has to fill it again after a
// load.
class UIMissionPlanningData : public UISingleton<UIMissionPlanningData> {
public:
    UIMissionPlanningData() = default;
    // The lists hold raw pointers, so ResetMission has to delete their entries; a list added to
    // this class must be handled there as well.
    ~UIMissionPlanningData() { ResetMission(); }
    UIMissionPlanningData(const UIMissionPlanningData&) = delete;
    UIMissionPlanningData& operator=(const UIMissionPlanningData&) = delete;

    int NumObjectives(int side) const;
    const UIObjectDetails* Objective(int side, int index) const;
    // The Add methods take the side last, while the getters take it first. All these arguments are
    // integers, so the compiler does not notice a swapped side and coordinate.
    void AddObjective(const char* name, int x, int y, int side);
    int NumAirfields(int side) const;
    const UIObjectDetails* Airfield(int side, int index) const;
    void AddAirfield(const char* name, int x, int y, int side);
    int NumAWACS(int side) const;
    const UIThreatDetails* AWACS(int side, int index) const;
    // Position, range and side are four integers in a row. AddCAP and AddEWR use the same order,
    // so a call can move between the three unchanged.
    void AddAWACS(int x, int y, int range, int side);
    int NumCAP(int side) const;
    const UIThreatDetails* CAP(int side, int index) const;
    void AddCAP(int x, int y, int range, int side);
    int NumEWR(int side) const;
    const UIThreatDetails* EWR(int side, int index) const;
    void AddEWR(int x, int y, int range, int side);
    int NumSurfaceThreats(int side) const;
    // The result is still owned by the side's list, so it must not be deleted or kept past
    // ResetMission.
    const UISurfaceThreatDetails* SurfaceThreat(int side, int index) const;
    // The planning data owns the threat from here on (a refused one is
    // destroyed).
    void AddSurfaceThreat(UISurfaceThreatDetails* threat, int side);

    int NumMainFlightWaypoints() const { return mainWaypoints_.Count(); }
    const UIWaypointDetails* MainFlightWaypoint(int index) const { return UI_ELEMENT(mainWaypoints_, index); }
    // The list holds UIWaypointDetails and not the campaign's Waypoint, so the entry is an object
    // of its own. Waypoints read back by index, so add them in route order.
    void AddMainFlightWaypoint(const Waypoint& waypoint);
    int NumEscortFlightWaypoints() const { return escortWaypoints_.Count(); }
    const UIWaypointDetails* EscortFlightWaypoint(int index) const { return UI_ELEMENT(escortWaypoints_, index); }
    void AddEscortFlightWaypoint(const Waypoint& waypoint);
    int NumFEBAPoints() const { return feba_.Count(); }
    const UIFEBAPoint* FEBAPoint(int index) const { return UI_ELEMENT(feba_, index); }
    void AddFEBAPoint(int x, int y, int febaNumber);

    // Both routes go; the other lists stay.
    void WipeWaypointData();
    void ResetMission();

    // The surface threat of any side nearest to (x, y) and closer than
    // 10000 units; null when none is. Ties go to the lower side, then index.
    const UISurfaceThreatDetails* ClosestSurfaceThreatToPoint(int x, int y) const;

private:
    // Groups the lists that exist once for each side, so one checked side number selects them all.
    // Routes and FEBA points have no side and stay outside.
    struct Side {
        BlockList<UIObjectDetails*, 10> objectives;
        BlockList<UIObjectDetails*, 10> airfields;
        BlockList<UIThreatDetails*, 10> awacs;
        BlockList<UIThreatDetails*, 10> cap;
        BlockList<UIThreatDetails*, 10> ewr;
        BlockList<UISurfaceThreatDetails*, 100> threats;
    };
    // Indexed directly by side, so a side has to be checked against kUISides before any of these
    // lists is reached.
    Side sides_[kUISides];
    BlockList<UIWaypointDetails*, 10> mainWaypoints_;
    BlockList<UIWaypointDetails*, 10> escortWaypoints_;
    BlockList<UIFEBAPoint*, 10> feba_;
};

// One "UI data:" line with the player's mission (type, take-off time,
// threat levels) and its debriefing (the category sums of the kills and
// losses, the result); when names the moment.
void UILogMissionData(const char* when);

// Keeps other source files from instantiating these classes themselves; they link to the
// instantiations in uidata.cpp. A class listed here without its counterpart there fails at link
// time once Create or Destroy is used.
extern template class UISingleton<UICommonData>;
extern template class UISingleton<UICampaignBriefingData>;
extern template class UISingleton<UIBriefingData>;
extern template class UISingleton<UIDebriefingData>;
extern template class UISingleton<UIMissionPlanningData>;
