// The inserts of the daily report: the player's squadron's day, its
// aircraft and missions, the replacements and ordnance that came or are
// coming, the contested nodes of both sides.
#include "screens/page18/report.h"

#include "outside/hostlink/hostlink.h"
#include "outside/settings/settings.h"
#include "uidata/uidata.h"

namespace page18 {

namespace {

constexpr int kNothing = 1042, kAircraftWord = 1051;
constexpr int kTransferred = 6244, kArrived = 6245, kExpected = 6246, kOrdnance = 6247, kOrdnanceDays = 6248;
// Limits in characters for a whole joined list, line break marks included.
constexpr size_t kHotNodeLimit = 20400, kOrdnanceLimit = 10200;
constexpr int kMostOrdnanceNames = 255;

// The buffer starts zeroed and the load is told of 255 of its 256 bytes, so the last one stays a
// terminator; a load that writes nothing gives an empty string.
std::string Text(int id) {
    char buffer[256] = {};
    SystemSettings::WindowsLoadString(static_cast<UINT>(id), buffer, 255);
    return buffer;
}

using screens::Literal;

// A count of 1 to 254; 255 stands for none.
bool Given(int value) { return value >= 1 && value <= 254; }

// Names joined by line breaks, none after the last, up to the limit.
void Join(std::string& list, const char* name, size_t limit) {
    const std::string item = Literal(name);
    // Measured after Literal() and with the two characters of "%n": a list of 10 and an item of 5
    // make 17, but a first item of 5 makes just 5.
    const size_t grown = list.size() + item.size() + (list.empty() ? 0 : 2);
    // A name that does not fit is dropped whole, never cut. Callers carry on, so a shorter name
    // after it may still get in.
    if (grown > limit) return;
    if (!list.empty()) list += "%n";
    list += item;
}

std::string HotNodes(const UICampaignBriefingData& report, int side) {
    std::string list;
    for (int i = 0; i < report.NumHotNodes(side); ++i)
        if (const UIObjectDetails* node = report.HotNode(side, i)) Join(list, node->Name(), kHotNodeLimit);
    // The choice rests on the count, not on the list: a side with nodes that all come back null
    // gives an empty string, not the text for nothing.
    return report.NumHotNodes(side) > 0 ? list : Text(kNothing);
}

}  // namespace

// The indexes are the template's insert numbers, so they must change together with its text. Each
// data source may be absent, and its inserts then stay as the constructor and FillPilotAndDay()
// left them.
Inserts ReportInserts() {
    Inserts inserts(kReportInserts);
    screens::FillPilotAndDay(inserts);
    if (const UICommonData* common = UICommonData::Instance())
        inserts[12] = std::to_string(common->NumPlayerSquadronAircraft());
    if (const UIBriefingData* briefing = UIBriefingData::Instance()) {
        int allocated = 0;
        // A null summary adds no aircraft but still counts as a mission: 4, null and 2 give 3
        // missions and 6 aircraft.
        for (int i = 0; i < briefing->NumMissionSummaries(); ++i)
            if (const UIMissionSummary* summary = briefing->MissionSummary(i)) allocated += summary->NumAircraftAllocated();
        inserts[13] = std::to_string(briefing->NumMissionSummaries());
        inserts[14] = std::to_string(allocated);
    }
    if (const UICampaignBriefingData* report = UICampaignBriefingData::Instance()) {
        const UICampaignBriefingData& r = *report;
        // Each flag governs both a number and its sentence, so the two appear or stay away
        // together: 15 with 22, 16 and 17 with 23, 18 with 25.
        const bool arrived = Given(r.NumAircraftReplacementsToday());
        // Both values are needed: 4 aircraft due in 255 days counts as none expected.
        const bool expected = Given(r.NextExpectedPlayerSquadronReplacements()) && Given(r.DaysUntilPlayerSquadronReplacements());
        const bool ordnanceDays = Given(r.DaysUntilOrdnanceArrive());
        if (arrived) inserts[15] = std::to_string(r.NumAircraftReplacementsToday());
        if (expected) {
            inserts[16] = std::to_string(r.NextExpectedPlayerSquadronReplacements());
            inserts[17] = std::to_string(r.DaysUntilPlayerSquadronReplacements());
        }
        if (ordnanceDays) inserts[18] = std::to_string(r.DaysUntilOrdnanceArrive());
        inserts[19] = HotNodes(r, 2);
        inserts[20] = HotNodes(r, 1);
        if (r.SquadronTransferred()) inserts[21] = Text(kTransferred);
        if (arrived) inserts[22] = Text(kArrived);
        if (expected) inserts[23] = Text(kExpected);
        if (ordnanceDays) inserts[25] = Text(kOrdnanceDays);
        std::string ordnance;
        int named = 0;
        // The index is the object type itself, as ObjectName() takes it. Types with nothing
        // arrived are passed over and do not use up the limit on names.
        for (int type = 0; type < r.NumOrdnanceTypesArrivedToday() && named < kMostOrdnanceNames; ++type) {
            if (r.OrdnanceArrivedToday(type) == 0) continue;
            const char* name = G_fpCampaignSystem.ObjectName ? G_fpCampaignSystem.ObjectName(type) : "";
            Join(ordnance, name, kOrdnanceLimit);
            // Counts the type even if Join() had no room for its name, so the heading in insert 24
            // depends on arrivals and not on the list's length.
            ++named;
        }
        if (named > 0) inserts[24] = Text(kOrdnance);
        inserts[26] = ordnance;
    }
    inserts[40] = Text(kAircraftWord);
    return inserts;
}

}  // namespace page18
