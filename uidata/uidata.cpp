// The library frame: texts, times, threat levels, the range warnings, the
// singletons' life cycle, and the common, briefing and campaign briefing
// data.
#include "uidata/uidata.h"

#include <cstring>
#include <new>

#include "outside/corekit/corekit.h"

// Turns raw campaign values into what the front end shows: strings become owned copies, seconds
// become clock texts, threat scores become three levels. A side or object type is range-checked
// before it indexes a table, and a refused one leaves the data as it was. Objects handed to a list
// belong to it once the append succeeds and are deleted when it fails. Setting the briefing's
// escort also writes the common data, so that singleton has to exist by then for the flag to
// arrive. The resets also serve the destructors, so they delete the owned list entries too.
const char* const kUINotAvailable = "NOT AVAILABLE";

// ---- texts -----------------------------------------------------------------

void UIText::Release() {
    // The placeholder is one shared literal recognised by its address, so it must not reach
    // delete[]; any other non-null pointer here is a copy made by Set.
    if (text_ && text_ != kUINotAvailable) delete[] text_;
    text_ = nullptr;
}

void UIText::Set(const char* text) {
    const char* next = kUINotAvailable;
    // This compares addresses, not characters: a caller's own "NOT AVAILABLE" string is copied
    // like any other text, while null and the shared placeholder need no allocation.
    if (text && text != kUINotAvailable) {
        // Copied before the old text goes, so a field may be set from itself.
        const size_t n = std::strlen(text);
        char* copy = new (std::nothrow) char[n + 1];
        QX_MemAssert(copy != nullptr, 0, copy);
        if (copy) std::memcpy(copy, text, n + 1);
        // When the allocation fails the field falls back to the placeholder, so Set does not leave
        // a null text behind.
        next = copy ? copy : kUINotAvailable;
    }
    Release();
    text_ = next;
}

// Leaves the field null, which differs from the placeholder: null means there is no value to show
// at all, as for the time on station.
void UIText::SetNone() { Release(); }

// Set copies the formatted text, so the field does not depend on the buffer that tprintf returns.
void UIText::SetTime(int seconds) { Set(FormatClockTime(seconds)); }

// 3725 gives "01:02:05". Hours do not wrap at a day, so 90000 gives "25:00:00".
const char* FormatClockTime(int seconds) {
    return tprintf("%02d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

// 49 gives 0, 50 and 129 give 1, and 130 gives 2; negative scores also give 0.
uint8_t UIThreatLevel(int raw) { return raw < 50 ? 0 : raw < 130 ? 1 : 2; }

namespace uidata {

// The result is the same on every call, but the warning is written only while said is false, so
// each flag limits its own caller. An empty list has its own message because "0-%ld" would
// otherwise print an upper bound of -1.
bool Within(long value, long limit, const char* what, const char* where, bool& said) {
    if (value >= 0 && value < limit) return true;
    if (!said) {
        said = true;
        if (limit > 0)
            debug("WARNING: UI data: %s: %s %ld is outside 0-%ld; refused (said once here)", where, what, value,
                  limit - 1);
        else
            debug("WARNING: UI data: %s: %s %ld of an empty list; refused (said once here)", where, what, value);
    }
    return false;
}

bool Full(int count, const char* what, bool& said) {
    if (count < blocklistdetail::kMaxCapacity) return false;
    if (!said) {
        said = true;
        debug("WARNING: UI data: the list of %s is full at %d entries; the rest is dropped", what, count);
    }
    return true;
}

}  // namespace uidata

// ---- singletons ------------------------------------------------------------

template <class T>
T* UISingleton<T>::s_instance = nullptr;

// Allocation failure leaves Instance null, which is why users test it. The pointer is overwritten
// without a look at its old value, so pair each Create with a Destroy.
template <class T>
void UISingleton<T>::Create() {
    s_instance = new (std::nothrow) T;
}

template <class T>
void UISingleton<T>::Destroy() {
    delete s_instance;  // the destructor runs the reset
    // Cleared so that Instance reports null afterwards and a second Destroy deletes null, which
    // does nothing.
    s_instance = nullptr;
}

// The bodies of Create and Destroy and the s_instance definition are visible only here, so a new
// singleton class needs a line in this list and a matching extern line in the header.
template class UISingleton<UICommonData>;
template class UISingleton<UICampaignBriefingData>;
template class UISingleton<UIBriefingData>;
template class UISingleton<UIDebriefingData>;
template class UISingleton<UIMissionPlanningData>;

// ---- common data -----------------------------------------------------------

void UICommonData::SetTime(const UIClockReading& clock) {
    day_ = clock.day;
    cycle_ = clock.cycle;
    cycleStart_.SetTime(clock.timeOfDay);
}

void UICommonData::SetEscortedData(const char* missionName, const char* aircraftName, int numAircraft,
                                   int fromWaypoint, int toWaypoint) {
    escortedMission_.Set(missionName);
    escortedAircraftName_.Set(aircraftName);
    escortedAircraft_ = static_cast<uint8_t>(numAircraft);
    escortFrom_ = fromWaypoint;
    escortTo_ = toWaypoint;
}

void UICommonData::SetTheaterSize(int upperLeftX, int upperLeftY, int lowerRightX, int lowerRightY) {
    upperLeftX_ = upperLeftX;
    upperLeftY_ = upperLeftY;
    lowerRightX_ = lowerRightX;
    lowerRightY_ = lowerRightY;
}

void UICommonData::ResetMission() {
    airbaseName_.Reset();
    squadronAircraft_ = day_ = cycle_ = 0;
    cycleStart_.Reset();
    missionIndex_ = sorties_ = missions_ = 0;
    missionType_ = 0;
    timeOnTarget_.Reset();
    takeOffTime_.Reset();
    targetNumber_ = 0;
    targetName_.Reset();
    targetLocation_.Reset();
    isEscort_ = false;
    escortedCallsign_.Reset();
    escortedMission_.Reset();
    escortedAircraft_ = 0;
    escortedAircraftName_.Reset();
    escortFrom_ = escortTo_ = -1;
    upperLeftX_ = upperLeftY_ = lowerRightX_ = lowerRightY_ = 0;
}

// ---- briefing data ---------------------------------------------------------

void UIBriefingData::SetTime(int dawn, int sunrise, int sunset, int dusk) {
    dawn_.SetTime(dawn);
    sunrise_.SetTime(sunrise);
    sunset_.SetTime(sunset);
    dusk_.SetTime(dusk);
}

int UIBriefingData::MissionTargetTypeCount(int type) const {
    return UI_WITHIN(type, kUIObjectTypes, "object type") ? targets_.Count(type) : 0;
}

void UIBriefingData::AddMissionTarget(unsigned short type) {
    if (UI_WITHIN(type, kUIObjectTypes, "object type")) targets_.Increment(type);
}

// The escort flag follows playerIsEscort alone, whatever the aircraft count. With no aircraft the
// texts are reset and both waypoints become 255, so nothing of an earlier escort remains.
void UIBriefingData::SetEscortData(const char* aircraftName, int numAircraft, const char* callsign,
                                   int startWaypoint, int endWaypoint, bool playerIsEscort) {
    escortAircraft_ = static_cast<uint8_t>(numAircraft);
    hasEscort_ = !playerIsEscort;  // as the campaign means it
    if (numAircraft <= 0) {
        escortCallsign_.Reset();
        escortAircraftName_.Reset();
        escortStart_ = escortEnd_ = 255;
    } else {
        escortAircraftName_.Set(aircraftName);
        escortCallsign_.Set(callsign);
        escortStart_ = static_cast<uint8_t>(startWaypoint);
        escortEnd_ = static_cast<uint8_t>(endWaypoint);
    }
    // Uses the two fields set above: two aircraft with playerIsEscort true give true here, and
    // zero aircraft give false in either case.
    if (UICommonData* common = UICommonData::Instance()) common->SetIsEscort(!hasEscort_ && escortAircraft_ != 0);
}

void UIBriefingData::SetThreats(int airToAir, int groundToAir, int electronicWarfare) {
    airThreat_ = UIThreatLevel(airToAir);
    groundThreat_ = UIThreatLevel(groundToAir);
    ewThreat_ = UIThreatLevel(electronicWarfare);
}

void UIBriefingData::SetMetData(const UIMetReading& weather) {
    cloudType_ = static_cast<uint8_t>(weather.cloudCover);
    visibility_ = weather.visibility;
    windSpeed_ = static_cast<int32_t>(weather.groundWindSpeed);
    windDirection_ = static_cast<int32_t>(weather.groundWindDirection);
    // Rounds to the nearest thousand: 2499 gives 2000 and 2500 gives 3000. The sum is done in int,
    // so the 16-bit altitude cannot overflow. Cloud type 0 ignores the altitude and gives 50000.
    cloudCeiling_ = cloudType_ == 0 ? 50000 : (weather.cloudAltitude + 500) / 1000 * 1000;
}

void UIBriefingData::AddMissionSummary(UIMissionSummary* summary) {
    // Ownership passes in with the call, so a summary the list refuses is deleted here and the
    // caller must not use it afterwards.
    if (summary && !uidata::Append(summaries_, summary, "mission summaries")) delete summary;
}

void UIBriefingData::ClearMissionData() {
    targets_.Clear();
    payload_.Reset();
    timeOnStation_.SetNone();
    suggestedFuel_ = 0;
    hasEscort_ = false;
    escortCallsign_.Reset();
    escortAircraft_ = 0;
    escortAircraftName_.Reset();
    escortStart_ = escortEnd_ = 255;
    airThreat_ = groundThreat_ = ewThreat_ = 0;
}

void UIBriefingData::ResetMission() {
    dawn_.Reset();
    sunrise_.Reset();
    sunset_.Reset();
    dusk_.Reset();
    maximumFuel_ = minimumFuel_ = 0;
    reliability_ = 0;
    windOverDeck_ = 0;
    facExists_ = false;
    facCallsign_.Reset();
    ClearMissionData();
    ClearMissionSummary();
}

// ---- campaign briefing data ------------------------------------------------

int UICampaignBriefingData::NumHotNodes(int side) const {
    return UI_WITHIN(side, kUISides, "side") ? hotNodes_[side].Count() : 0;
}

const UIObjectDetails* UICampaignBriefingData::HotNode(int side, int index) const {
    return UI_WITHIN(side, kUISides, "side") ? UI_ELEMENT(hotNodes_[side], index) : nullptr;
}

void UICampaignBriefingData::AddHotNode(int side, const char* name, int x, int y) {
    if (!UI_WITHIN(side, kUISides, "side")) return;
    auto* node = new (std::nothrow) UIObjectDetails(name, x, y);
    QX_MemAssert(node != nullptr, 0, node);
    if (node && !uidata::Append(hotNodes_[side], node, "hot nodes")) delete node;
}

unsigned short UICampaignBriefingData::AircraftReplacementsToday(int index) const {
    // Masking turns -1 into 65535, which the range check then refuses, while 65536 becomes 0 and
    // reads the first entry.
    return UI_WITHIN(index & 0xFFFF, replacementCounts_.Count(), "index") ? replacementCounts_[index & 0xFFFF] : 0;
}

void UICampaignBriefingData::RecordAircraftReplacements(unsigned short type, int count) {
    // The type is appended only after its count was accepted, which keeps the two lists in step:
    // entry i of each describes the same delivery.
    if (uidata::Append(replacementCounts_, static_cast<uint8_t>(count), "aircraft replacements"))
        replacementTypes_.Append(type);
}

int UICampaignBriefingData::OrdnanceArrivedToday(int type) const {
    // The limit is the current length, not the number of object types, so a valid type above the
    // highest one recorded is also refused and gives 0.
    return UI_WITHIN(type, ordnance_.Count(), "object type") ? ordnance_[type] : 0;
}

void UICampaignBriefingData::RecordOrdnanceReplacements(unsigned short type, int count) {
    // SetAt stores the count rather than adding it, so a second record for the same type replaces
    // the first. Only the low 16 bits are kept.
    if (UI_WITHIN(type, kUIObjectTypes, "object type")) ordnance_.SetAt(type, static_cast<uint16_t>(count));
}

void UICampaignBriefingData::ResetMission() {
    replacementCounts_.Clear();
    replacementTypes_.Clear();
    ordnance_.Clear();
    nextExpected_ = daysUntilAircraft_ = daysUntilOrdnance_ = 255;
    for (auto& nodes : hotNodes_) uidata::DeleteAll(nodes);
    transferred_ = false;
}
