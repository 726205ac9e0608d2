// The tagged form of four of the singletons. Each writes its fields as
// numbered tags in a fixed order and reads them back tag by tag; loading
// keeps what a file does not name and appends to the lists.
//
// Files are input: a value of the wrong kind or missing leaves its field as
// it was (a WARNING names scope and tag), a table holds at most 400 entries
// and a side beyond 7 is read and dropped.
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "outside/corekit/corekit.h"
#include "uidata/uidata.h"

namespace {

using Names = std::initializer_list<std::pair<int, const char*>>;

// Gives a scope its tag names. In each of the four calls end is one more than the highest number
// registered, such as 32 for tags 8 to 31, so a new highest tag needs end raised with it.
void Register(TagScope& scope, int end, Names names) {
    scope.InitList(8, end);
    for (const auto& [number, name] : names) scope.Add(number, name, 1, 8);
}

// Reads the values of one tag. A value the file refuses leaves the field
// alone; the tag is then said once.
class Reader {
public:
    // Notes the file's error count before any value of this tag is read, so an error left by an
    // earlier tag is not held against this one.
    Reader(Fieldbook& file, const Tag& tag, const TagScope& scope)
        : file_(file), tag_(tag), scope_(scope), errors_(file.ReadErrors()) {}

    // Any change of the error count since construction counts as failure. If one value of the tag
    // failed, later reads through the same Reader are refused too, even when the later value
    // itself was good.
    bool Ok() {
        if (file_.ReadErrors() == errors_) return true;
        Warn("is malformed; what it could not give keeps its value");
        return false;
    }
    // Speaks once per Reader, so only the first problem it meets is said. The format is argument 2
    // because this is argument 1. The text is cut to 159 characters and a terminator.
    __attribute__((format(printf, 2, 3))) void Warn(const char* what, ...) {
        if (warned_) return;
        warned_ = true;
        char text[160];
        va_list args;
        va_start(args, what);
        std::vsnprintf(text, sizeof text, what, args);
        va_end(args);
        debug("WARNING: %s: tag %d (%s) in %s %s", scope_.Description(), tag_.Number(), tag_.Name(),
              file_.FileName(), text);
    }

    template <class T>
    bool Byte(T& field) {
        return Take(file_.GetByte(), field);
    }
    bool UInt16(uint16_t& field) { return Take(file_.GetUInt16(), field); }
    template <class T>
    bool Int32(T& field) {
        return Take(file_.GetInt32(), field);
    }
    bool Text(UIText& field) {
        // The pointer is used only after Ok has accepted the read. Set makes the field's own copy,
        // and a null text becomes the shared constant.
        const char* text = file_.GetString();
        if (!Ok()) return false;
        field.Set(text);
        return true;
    }
    // On false the callers leave without ReadEndList. After true they call ReadEndList even if a
    // value inside the list was refused.
    bool List() { return file_.StartList() && Ok(); }

private:
    // The argument was read from the file before this body runs, so Ok judges that very read. The
    // cast lets a field of another type, such as an enum, be filled from a byte or an int32.
    template <class V, class T>
    bool Take(V value, T& field) {
        if (!Ok()) return false;
        field = static_cast<T>(value);
        return true;
    }

    Fieldbook& file_;
    const Tag& tag_;
    const TagScope& scope_;
    uint64_t errors_;
    bool warned_ = false;
};

void PutByte(Fieldbook& file, int tag, uint8_t value) {
    file.PutTag(tag);
    file.PutByte(value);
}
void PutInt32(Fieldbook& file, int tag, int32_t value) {
    file.PutTag(tag);
    file.PutInt32(value);
}
void PutText(Fieldbook& file, int tag, const char* text) {
    file.PutTag(tag);
    file.PutString(text);
}
// A flag is a bare tag with no value: present means true, and false writes nothing. Loading can
// therefore set a flag but not clear one that the object already holds.
void PutFlag(Fieldbook& file, int tag, bool flag) {
    if (flag) file.PutTag(tag);
}

// A waypoint number saved as a byte: 255 is none.
int32_t WaypointOf(uint8_t value) { return value == 255 ? -1 : value; }

}  // namespace

// ---- common data -------------------------------------------------------------

TagScope UICommonData::tagScope("UI Common Data", UICommonData::InitialiseTagScope, 1);

// Each number here must agree with its case in UnhandledTag and its Put call in
// SaveDataToFieldbook; nothing but the number ties the three together.
void UICommonData::InitialiseTagScope() {
    Register(tagScope, 32,
             {{8, "Player Mission Index"},
              {9, "Total Squadron Sorties Scheduled"},
              {10, "Player Squadron Airbase Name"},
              {11, "Number Player Squadron Aircraft"},
              {12, "Day"},
              {13, "Cycle"},
              {14, "Cycle Start Time"},
              {15, "Mission"},
              {16, "Time On Target"},
              {17, "Take Off Time"},
              {18, "Player Target Number"},
              {19, "Target Name"},
              {20, "Target Location Name"},
              {21, "Escorted Callsign"},
              {22, "Escorted Mission Type"},
              {23, "Number of Escorted Aircraft"},
              {24, "Type of Escorted Aircraft"},
              {25, "Theater Upper Left X"},
              {26, "Theater Upper Left Y"},
              {27, "Theater Lower Right X"},
              {28, "Theater Lower Right Y"},
              {29, "Total Squadron Missions Scheduled"},
              {30, "Escorting From Waypoint"},
              {31, "Escorting From Waypoint"}});
}

// Fills the field that belongs to the tag's number. Each case reads the kind of value that
// SaveDataToFieldbook puts under that number, Byte for PutByte, Int32 for PutInt32 and Text for
// PutText, so both must change together. A number without a case is passed on to the file object.
void UICommonData::UnhandledTag(Fieldbook& file, const Tag& tag) {
    Reader read(file, tag, tagScope);
    uint8_t byte = 0;
    switch (tag.Number()) {
        case 8: read.Byte(missionIndex_); break;
        case 9: read.Byte(sorties_); break;
        case 10: read.Text(airbaseName_); break;
        case 11: read.Byte(squadronAircraft_); break;
        case 12: read.Byte(day_); break;
        case 13: read.Byte(cycle_); break;
        case 14: read.Text(cycleStart_); break;
        case 15: read.Byte(missionType_); break;
        case 16: read.Text(timeOnTarget_); break;
        case 17: read.Text(takeOffTime_); break;
        case 18: read.Int32(targetNumber_); break;
        case 19: read.Text(targetName_); break;
        case 20: read.Text(targetLocation_); break;
        case 21: read.Text(escortedCallsign_); break;
        case 22: read.Text(escortedMission_); break;
        case 23: read.Byte(escortedAircraft_); break;
        case 24: read.Text(escortedAircraftName_); break;
        case 25: read.Int32(upperLeftX_); break;
        case 26: read.Int32(upperLeftY_); break;
        case 27: read.Int32(lowerRightX_); break;
        case 28: read.Int32(lowerRightY_); break;
        case 29: read.Byte(missions_); break;
        case 30:
            // Read into a local first, because the stored byte is not always the field's value:
            // 255 becomes -1, while 7 stays 7. A refused read leaves escortFrom_ untouched.
            if (read.Byte(byte)) escortFrom_ = WaypointOf(byte);
            break;
        case 31:
            if (read.Byte(byte)) escortTo_ = WaypointOf(byte);
            break;
        default: file.UnhandledTag(tag, "Unhandled tag in UICommonData load");
    }
}

void UICommonData::SaveDataToFieldbook(Fieldbook& file) const {
    PutText(file, 10, airbaseName_.Get());
    PutByte(file, 11, squadronAircraft_);
    PutByte(file, 12, day_);
    PutByte(file, 13, cycle_);
    PutText(file, 14, cycleStart_.Get());
    PutByte(file, 15, static_cast<uint8_t>(missionType_));
    PutText(file, 16, timeOnTarget_.Get());
    PutText(file, 17, takeOffTime_.Get());
    PutInt32(file, 18, targetNumber_);
    PutText(file, 19, targetName_.Get());
    PutText(file, 20, targetLocation_.Get());
    PutText(file, 21, escortedCallsign_.Get());
    PutText(file, 22, escortedMission_.Get());
    PutByte(file, 23, escortedAircraft_);
    PutText(file, 24, escortedAircraftName_.Get());
    PutByte(file, 9, sorties_);
    PutByte(file, 29, missions_);
    PutByte(file, 8, missionIndex_);
    PutInt32(file, 25, upperLeftX_);
    PutInt32(file, 26, upperLeftY_);
    PutInt32(file, 27, lowerRightX_);
    PutInt32(file, 28, lowerRightY_);
    // None is held as -1, and the cast turns that into 255, which WaypointOf reads back as -1. A
    // waypoint number must lie in 0 to 254 to come back unchanged.
    PutByte(file, 30, static_cast<uint8_t>(escortFrom_));
    PutByte(file, 31, static_cast<uint8_t>(escortTo_));
}

// ---- briefing data -----------------------------------------------------------

TagScope UIBriefingData::tagScope("Single Class Example", UIBriefingData::InitialiseTagScope, 1);

void UIBriefingData::InitialiseTagScope() {
    Register(tagScope, 34,
             {{8, "Dawn"},
              {9, "Sunrise"},
              {10, "Sunset"},
              {11, "Dusk"},
              {12, "Default Payload Name"},
              {13, "Time On Station"},
              {14, "Suggested Fuel"},
              {33, "Max Fuel"},
              {15, "Has Escort"},
              {16, "Escort Start Waypoint"},
              {17, "Escort End Waypoint"},
              {18, "Escort Callsign"},
              {19, "Num Escort Aircraft"},
              {20, "Escort Aircaft Type"},
              {21, "FAC Exists"},
              {22, "FAC Callsign"},
              {23, "Air To Air Threat"},
              {24, "Ground To Air Threat"},
              {25, "EW Threat"},
              {26, "Cloud Ceiling"},
              {27, "Cloud Type"},
              {28, "Visibility"},
              {29, "Wind Speed"},
              {30, "Wind Direction"},
              {31, "Wind Over Deck"},
              {32, "Inteligence Reliability"}});
}

// Works as the common data's load does, except that tags 15 and 21 carry no value, so their cases
// set the flag without asking the Reader.
void UIBriefingData::UnhandledTag(Fieldbook& file, const Tag& tag) {
    Reader read(file, tag, tagScope);
    int32_t fuel = 0;
    switch (tag.Number()) {
        case 8: read.Text(dawn_); break;
        case 9: read.Text(sunrise_); break;
        case 10: read.Text(sunset_); break;
        case 11: read.Text(dusk_); break;
        case 12: read.Text(payload_); break;
        case 13: read.Text(timeOnStation_); break;
        case 14: read.Int32(suggestedFuel_); break;
        case 33:
            // Passed through the setter instead of read straight into maximumFuel_, and only when
            // the read succeeded, so a refused value cannot arrive there as the local's 0.
            if (read.Int32(fuel)) SetMaximumFuel(fuel);
            break;
        case 15: hasEscort_ = true; break;
        case 16: read.Byte(escortStart_); break;
        case 17: read.Byte(escortEnd_); break;
        case 18: read.Text(escortCallsign_); break;
        case 19: read.Byte(escortAircraft_); break;
        case 20: read.Text(escortAircraftName_); break;
        case 21: facExists_ = true; break;
        case 22: read.Text(facCallsign_); break;
        case 23: read.Byte(airThreat_); break;
        case 24: read.Byte(groundThreat_); break;
        case 25: read.Byte(ewThreat_); break;
        case 26: read.Int32(cloudCeiling_); break;
        case 27: read.Byte(cloudType_); break;
        case 28: read.Int32(visibility_); break;
        case 29: read.Int32(windSpeed_); break;
        case 30: read.Int32(windDirection_); break;
        case 31: read.Int32(windOverDeck_); break;
        case 32: read.Byte(reliability_); break;
        default: file.UnhandledTag(tag, "Unhandled tag in UIBriefingData load");
    }
}

// Every tag but 13, 15 and 21 is written on each save. When one of those three is absent, a load
// leaves its field as the object already has it, so the result depends on the object's state
// before the load.
void UIBriefingData::SaveDataToFieldbook(Fieldbook& file) const {
    PutText(file, 8, dawn_.Get());
    PutText(file, 9, sunrise_.Get());
    PutText(file, 10, sunset_.Get());
    PutText(file, 11, dusk_.Get());
    PutText(file, 12, payload_.Get());
    if (timeOnStation_.Get()) PutText(file, 13, timeOnStation_.Get());  // none: no tag
    PutInt32(file, 14, suggestedFuel_);
    PutInt32(file, 33, maximumFuel_);
    PutFlag(file, 15, hasEscort_);
    PutText(file, 18, escortCallsign_.Get());
    PutByte(file, 19, escortAircraft_);
    PutText(file, 20, escortAircraftName_.Get());
    PutByte(file, 16, escortStart_);
    PutByte(file, 17, escortEnd_);
    PutFlag(file, 21, facExists_);
    PutText(file, 22, facCallsign_.Get());
    PutByte(file, 23, airThreat_);
    PutByte(file, 24, groundThreat_);
    PutByte(file, 25, ewThreat_);
    PutInt32(file, 26, cloudCeiling_);
    PutByte(file, 27, cloudType_);
    PutInt32(file, 28, visibility_);
    PutInt32(file, 29, windSpeed_);
    PutInt32(file, 30, windDirection_);
    PutInt32(file, 31, windOverDeck_);
    PutByte(file, 32, reliability_);
}

// ---- campaign briefing data ----------------------------------------------------

TagScope UICampaignBriefingData::tagScope("UICampaignBriefingData", UICampaignBriefingData::InitialiseTagScope, 1);

void UICampaignBriefingData::InitialiseTagScope() {
    Register(tagScope, 15,
             {{8, "Aircraft Replacements Today"},
              {9, "Next Expected Player Squadron Replacements"},
              {10, "Days Until Aircraft Arrive"},
              {11, "Days Until Ordnance Arrive"},
              {12, "Hot Node"},
              {13, "Squadron Transferred"},
              {14, "Ordnance Arrived Today"}});
}

void UICampaignBriefingData::UnhandledTag(Fieldbook& file, const Tag& tag) {
    Reader read(file, tag, tagScope);
    switch (tag.Number()) {
        case 8: {
            uint8_t count = 0;
            uint16_t type = 0;
            if (!read.List()) break;
            // The count is stored before the type, while RecordAircraftReplacements takes the type
            // first. The && stops at the first refused value, so no half-read pair is recorded.
            if (read.Byte(count) && read.UInt16(type)) RecordAircraftReplacements(type, count);
            file.ReadEndList();
            break;
        }
        case 9: read.Byte(nextExpected_); break;
        case 10: read.Byte(daysUntilAircraft_); break;
        case 11: read.Byte(daysUntilOrdnance_); break;
        case 13: transferred_ = true; break;
        case 14: {
            int32_t n = 0;
            // n says how many values follow; with zero or a negative n the loop does not run.
            if (!read.Int32(n)) break;
            for (int32_t i = 0; i < n; ++i) {
                // The limit includes what the list already held: with 390 entries before the load,
                // 10 of the file's values are taken and an 11th draws the warning. Testing before
                // the read keeps the list from growing past 400.
                if (ordnance_.Count() >= kUIObjectTypes) {
                    read.Warn("holds more than %d object types; the rest is skipped", kUIObjectTypes);
                    break;
                }
                uint16_t count = 0;
                // This break leaves the loop, not the switch; the counts appended so far stay.
                if (!read.UInt16(count)) break;
                ordnance_.Append(count);
            }
            break;
        }
        default: file.UnhandledTag(tag, "Unhandled tag in SingleClassExample load");
    }
}

// replacementCounts_ and replacementTypes_ run in parallel: index i of both describes one
// replacement, so they must have equal length. Each pair gets a tag 8 and a list of its own.
void UICampaignBriefingData::SaveDataToFieldbook(Fieldbook& file) const {
    for (int i = 0; i < replacementCounts_.Count(); ++i) {
        file.PutTag(8);
        file.StartList();
        file.PutByte(replacementCounts_[i]);
        file.PutUInt16(replacementTypes_[i]);
        file.EndList();
    }
    PutByte(file, 10, daysUntilAircraft_);
    PutByte(file, 11, daysUntilOrdnance_);
    PutByte(file, 9, nextExpected_);
    PutFlag(file, 13, transferred_);
    // The number of counts is the tag's first value, and the counts follow it without a list,
    // which is how tag 14 is read back.
    PutInt32(file, 14, ordnance_.Count());
    for (uint16_t count : ordnance_) file.PutUInt16(count);
}

// ---- debriefing data -----------------------------------------------------------

TagScope UIDebriefingData::tagScope("UIDebriefingData", UIDebriefingData::InitialiseTagScope, 1);

// Tag 20 is one name for eight tables: the side is a value inside the tag, not part of its number.
void UIDebriefingData::InitialiseTagScope() {
    Register(tagScope, 35,
             {{8, "Mission Result"},
              {9, "Battle Damage Assessment"},
              {10, "Mission Effectiveness"},
              {11, "Actual Time On Target"},
              {12, "Landing Time"},
              {13, "Flight Time"},
              {14, "Escortee Flights Survival Percentage"},
              {15, "Percentage Of Target Destroyed"},
              {16, "Player Flight Aircraft Lost"},
              {17, "Side"},
              {18, "Player Flight Kills"},
              {19, "Player Friendly Fire"},
              {20, "Losses"},
              {21, "Joint Rivet Air To Air Threat"},
              {22, "Joint Rivet Ground To Air Threat"},
              {23, "Joint Rivet EW Threat"},
              {24, "Player Was Shot Down"},
              {25, "Casualty Type"},
              {26, "Casualty Reason"},
              {27, "Shot Down By Weapon"},
              {28, "Troop Landing"},
              {33, "Campaign State"},
              {29, "Num Aircraft Assigned To Players Flight"},
              {30, "Allied Advance At"},
              {31, "Enemy Advance At"},
              {32, "Stalemate At"},
              {34, "Squadron Aircarft Lost"}});
}

// Reads a number of entries and then a list of bytes in which the position is the object type.
// With n = 3 only types 0 to 2 are set, and the others keep their counts. With a null table the
// bytes are read just the same and thrown away.
void UIDebriefingData::LoadTable(Fieldbook& file, const Tag& tag, UICountTable* table) {
    Reader read(file, tag, tagScope);
    uint16_t n = 0;
    if (!read.UInt16(n) || !read.List()) return;
    if (n > kUIObjectTypes) read.Warn("holds %d entries; the first %d are kept", n, kUIObjectTypes);
    // Both limits are needed: n stops the reading at the end of a short table, and 400 protects
    // SetCount, which does not check its index.
    for (int type = 0; type < n && type < kUIObjectTypes; ++type) {
        uint8_t count = 0;
        // Stops at the first refused byte but still closes the list below; the types already set
        // keep their new counts.
        if (!read.Byte(count)) break;
        if (table) table->SetCount(type, count);
    }
    file.ReadEndList();
}

// Writes the number 400 and then all 400 entries, zeros included, so loading a saved table
// replaces every entry instead of leaving old ones.
void UIDebriefingData::SaveTable(Fieldbook& file, const UICountTable& table) {
    file.PutUInt16(kUIObjectTypes);
    file.StartList();
    for (int type = 0; type < kUIObjectTypes; ++type) file.PutByte(static_cast<uint8_t>(table.Count(type)));
    file.EndList();
}

void UIDebriefingData::UnhandledTag(Fieldbook& file, const Tag& tag) {
    Reader read(file, tag, tagScope);
    UIText name;
    uint8_t byte = 0, second = 0;
    switch (tag.Number()) {
        case 8: read.Int32(result_); break;
        case 9: read.Int32(bda_); break;
        case 10: read.Int32(effectiveness_); break;
        case 11: read.Text(actualTimeOnTarget_); break;
        case 12: read.Text(landingTime_); break;
        case 13: read.Text(flightTime_); break;
        case 14: read.Byte(escorteeSurvival_); break;
        case 15: read.Byte(targetDestroyed_); break;
        case 16: read.Byte(flightLost_); break;
        case 17:
            if (read.Byte(byte)) SetPlayerSide(byte);
            break;
        case 18: LoadTable(file, tag, &kills_); break;
        case 19: LoadTable(file, tag, &friendlyFire_); break;
        case 20:
            if (!read.Byte(byte)) break;
            // A side from 8 up only draws the warning here; the call below then passes null in
            // place of a table, so losses_ is indexed by 0 to 7 alone.
            if (byte >= kUISides) read.Warn("names side %d; its table is read and dropped", byte);
            LoadTable(file, tag, byte < kUISides ? &losses_[byte] : nullptr);
            break;
        case 21: read.Byte(rivetAir_); break;
        case 22: read.Byte(rivetGround_); break;
        case 23: read.Byte(rivetEW_); break;
        case 24: shotDown_ = true; break;
        case 25: read.Int32(casualtyType_); break;
        case 26: read.Int32(casualtyReason_); break;
        case 27: read.Text(weapon_); break;
        case 28:
            // The tag is its own flag: landing_ is set only once the area's text was read,
            // matching the save, which writes tag 28 only when landing_ is true.
            if (read.Text(landingArea_)) landing_ = true;
            break;
        case 33:
            // The end state comes first and the winning side second, as the save puts them. Both
            // must be read before the state is recorded, so one good byte alone changes nothing.
            if (read.Byte(byte) && read.Byte(second)) RecordCampaignState(byte, second);
            break;
        case 29: read.Byte(assigned_); break;
        case 30:
        case 31:
        case 32:
            // Tag 30 picks allied_, 31 enemy_ and 32 stalemates_. The text passed on belongs to
            // the local name, which is destroyed when this method returns.
            if (read.Text(name)) Record(tag.Number() == 30 ? allied_ : tag.Number() == 31 ? enemy_ : stalemates_, name.Get());
            break;
        case 34: read.Byte(squadronLost_); break;
        default: file.UnhandledTag(tag, "Unhandled tag in UIDebriefingData load");
    }
}

// Puts ten count tables among the single fields: tag 18, tag 19 and one tag 20 for each of the 8
// sides, 4000 count bytes in all. They are written even when nothing was counted.
void UIDebriefingData::SaveDataToFieldbook(Fieldbook& file) const {
    PutInt32(file, 8, result_);
    PutInt32(file, 9, bda_);
    PutInt32(file, 10, effectiveness_);
    PutText(file, 11, actualTimeOnTarget_.Get());
    PutText(file, 12, landingTime_.Get());
    PutText(file, 13, flightTime_.Get());
    PutByte(file, 14, escorteeSurvival_);
    PutByte(file, 15, targetDestroyed_);
    PutByte(file, 16, flightLost_);
    PutByte(file, 34, squadronLost_);
    PutByte(file, 17, playerSide_);
    file.PutTag(18);
    SaveTable(file, kills_);
    file.PutTag(19);
    SaveTable(file, friendlyFire_);
    for (int side = 0; side < kUISides; ++side) {
        file.PutTag(20);
        file.PutByte(static_cast<uint8_t>(side));
        SaveTable(file, losses_[side]);
    }
    PutByte(file, 21, rivetAir_);
    PutByte(file, 22, rivetGround_);
    PutByte(file, 23, rivetEW_);
    PutFlag(file, 24, shotDown_);
    PutInt32(file, 25, static_cast<int32_t>(casualtyType_));
    PutInt32(file, 26, static_cast<int32_t>(casualtyReason_));
    PutText(file, 27, weapon_.Get());
    if (landing_) PutText(file, 28, landingArea_.Get());
    PutByte(file, 29, static_cast<uint8_t>(assigned_));
    // One tag for each name, in list order. The load does not empty the lists first, so loading
    // into a filled object adds the file's names to those already there.
    for (const UIText* name : allied_) PutText(file, 30, name->Get());
    for (const UIText* name : enemy_) PutText(file, 31, name->Get());
    for (const UIText* name : stalemates_) PutText(file, 32, name->Get());
    // Written out by hand because the tag holds two values, the state before the side.
    file.PutTag(33);
    file.PutByte(static_cast<uint8_t>(endState_));
    file.PutByte(winningSide_);
}
