/*
 * Saves, loads, copies and compares waypoints, and adds up distance and threat along a list of
 * them. Save writes only the current tags, while LoadTag also accepts two older ones and converts
 * them to the same fields. The constructors and the destructor keep a shared count of live
 * waypoints.
 */
#include "world/waypoint.h"

#include <cstring>

#include "campaign/campaign.h"
#include "outside/fieldbook/fieldbook.h"
#include "theatre/persist.h"

namespace {

enum WaypointTag : uint8_t {
    kTypeTag = 8,
    kPositionTag = 9,
    kSpeedTag = 10,
    kReactionRangeTag = 11,
    kRadarUsageTag = 12,
    kFormationTag = 13,
    kOppositionTag = 14,  // older files: a flight's group number
    kTimeTag = 15,
    kLegThreatsTag = 16,  // older files: leg threats 1-4
    kOppositionIdTag = 17,
    kLegThreatListTag = 18,
    // Not written to files: it gives InitList the end of the tag range, so a new tag goes before
    // it.
    kEndTag = 19,
};

constexpr const char* kLoadError = "Unrecognised tag in Document Load";
// Indexed by the type byte that records hold, so changing the order would rename the waypoints of
// existing files.
constexpr const char* kTypeNames[Waypoint::kTypes] = {"S", "N",  "P", "T", "C",  "C1", "C2",
                                                       "SAR", "L", "IP", "R", "OM", "MM", "TP"};

int g_liveWaypoints = 0;

void InitScope();
TagScope g_scope("Waypoint", InitScope, 1);

// The older tags 14 and 16 are registered as well, although Save does not write them, because
// LoadTag still handles them.
void InitScope() {
    if (!g_scope.IsInitialised()) g_scope.Initialise(InitScope, 1);
    g_scope.InitList(8, kEndTag);
    g_scope.Add(kTypeTag, "Type", 1, 8);
    g_scope.Add(kPositionTag, "Position", 1, 8);
    g_scope.Add(kSpeedTag, "Speed", 1, 8);
    g_scope.Add(kReactionRangeTag, "Reaction Range", 1, 8);
    g_scope.Add(kRadarUsageTag, "Radar Usage", 1, 8);
    g_scope.Add(kFormationTag, "Formation", 1, 8);
    g_scope.Add(kOppositionTag, "Opposition", 1, 8);
    g_scope.Add(kTimeTag, "Time At Waypoint", 1, 8);
    g_scope.Add(kLegThreatsTag, "Leg Threats", 1, 8);
    g_scope.Add(kOppositionIdTag, "Opposition Id", 1, 8);
    g_scope.Add(kLegThreatListTag, "Leg Threat List", 1, 8);
}

// Reads up to count uint16 values of a list into threats first.. onwards.
void ReadThreats(Fieldbook& file, uint8_t* threats, int first, int count) {
    // Without a list the threats keep their values.
    if (!file.StartList()) return;
    // Values are cut to a byte, so 300 would be stored as 44.
    for (int i = 0; i < count; ++i) threats[first + i] = static_cast<uint8_t>(file.GetUInt16());
    file.ReadEndList();
}

}  // namespace

Waypoint::Waypoint() { ++g_liveWaypoints; }

// Written out so that a copy is counted too, which the destructor's decrement relies on. A new
// field has to be added here by hand, and likewise to the comparison, Save and LoadTag.
Waypoint::Waypoint(const Waypoint& other)
    : formation(other.formation),
      position(other.position),
      opposition(other.opposition),
      reactionRange(other.reactionRange),
      timeAtWaypoint(other.timeAtWaypoint),
      type(other.type),
      radarUsage(other.radarUsage),
      speed(other.speed) {
    std::memcpy(legThreats, other.legThreats, sizeof legThreats);
    ++g_liveWaypoints;
}

Waypoint::~Waypoint() { --g_liveWaypoints; }

int Waypoint::LiveCount() { return g_liveWaypoints; }

bool operator==(const Waypoint& a, const Waypoint& b) {
    return a.formation == b.formation && a.position == b.position && a.opposition == b.opposition &&
           a.reactionRange == b.reactionRange && a.timeAtWaypoint == b.timeAtWaypoint && a.type == b.type &&
           a.radarUsage == b.radarUsage && a.speed == b.speed &&
           std::memcmp(a.legThreats, b.legThreats, sizeof a.legThreats) == 0;
}

// The type comes unchecked from a file byte, so the bound keeps an unknown one from reading past
// the table.
const char* Waypoint::TypeName() const { return type < kTypes ? kTypeNames[type] : ""; }

TagScope& Waypoint::Scope() { return g_scope; }

void Waypoint::Save(Fieldbook& file) const {
    file.OpenScope(g_scope);
    file.PutTag(kTypeTag);
    file.PutByte(type);
    file.PutTag(kPositionTag);
    PutPositionWhole(file, position);
    file.PutTag(kSpeedTag);
    file.PutUInt16(speed);
    file.PutTag(kReactionRangeTag);
    file.PutInt32(reactionRange);
    file.PutTag(kRadarUsageTag);
    file.PutByte(radarUsage);
    file.PutTag(kFormationTag);
    file.PutByte(formation);
    // No tag is written for a null opposition, so loading such a record leaves the target's
    // opposition as it was.
    if (!opposition.IsNull()) {
        file.PutTag(kOppositionIdTag);
        PutIdList(file, opposition);
    }
    file.PutTag(kTimeTag);
    file.PutInt32(timeAtWaypoint);
    file.PutTag(kLegThreatListTag);
    file.StartList();
    // Threats are bytes in memory but 16-bit values in the file, the width ReadThreats expects.
    for (uint8_t threat : legThreats) file.PutUInt16(threat);
    file.EndList();
    file.CloseScope();
}

bool Waypoint::Load(Fieldbook& file) { return file.LoadWithinScope(g_scope, this, LoadTag); }

// Each tag sets its own field, so a field whose tag is absent keeps its value. Where an older and
// a current tag fill the same field, the one read last wins.
void Waypoint::LoadTag(void* object, Fieldbook& file, Tag& tag) {
    auto& w = *static_cast<Waypoint*>(object);
    switch (tag.Number()) {
        case kTypeTag: w.type = file.GetByte(); break;
        case kPositionTag: w.position = GetPositionWhole(file); break;
        case kSpeedTag: w.speed = file.GetUInt16(); break;
        case kReactionRangeTag: w.reactionRange = file.GetInt32(); break;
        case kRadarUsageTag: w.radarUsage = file.GetByte(); break;
        case kFormationTag: w.formation = file.GetByte(); break;
        // The older form holds just a group number, which is widened to a full id: 12 becomes kind
        // 1, side 7, group 12, the group itself as member.
        case kOppositionTag: w.opposition.Set(1, 7, file.GetUInt16(), WOID::kGroupMember); break;
        case kTimeTag: w.timeAtWaypoint = file.GetInt32(); break;
        // The older list fills entries 1 to 4 and leaves entry 0 alone; the current one starts at
        // 0.
        case kLegThreatsTag: ReadThreats(file, w.legThreats, 1, 4); break;
        case kOppositionIdTag: w.opposition = GetIdList(file); break;
        case kLegThreatListTag: ReadThreats(file, w.legThreats, 0, kLegThreats); break;
        default: file.UnhandledTag(tag, kLoadError); break;
    }
}

// Adds the distances between neighbouring waypoints, with no leg from the last back to the first.
int WayList::Length() const {
    if (Count() < 2) return 0;
    constexpr float kLongest = 2147483520.0f;  // the largest float below 2^31
    int total = 0;
    for (int i = 1; i < Count(); ++i) {
        // The sum is cut to a whole number after each leg: two legs of 10.6 give 10, then 20.6,
        // and so 20, not 21.
        const float sum = static_cast<float>(total) + (*this)[i - 1].position.Distance((*this)[i].position);
        // Converting a float of 2^31 or more to int is undefined, so the total stops at 2147483520
        // and stays there for the remaining legs.
        total = sum < kLongest ? static_cast<int>(sum) : static_cast<int>(kLongest);
    }
    return total;
}

// Sums one threat entry over all waypoints. An index outside the array gives 0, the same as a
// route without that threat.
int WayList::TotalLegThreat(int index) const {
    if (index < 0 || index >= Waypoint::kLegThreats) return 0;
    int total = 0;
    for (const Waypoint& w : *this) total += w.legThreats[index];
    return total;
}

// The name is empty while there is no campaign instance; otherwise the campaign receives n
// unchecked.
const char* MissionTypeName(int n) {
    const Campaign* campaign = Campaign::Instance();
    return campaign ? campaign->MissionName(n) : "";
}

// Null for every number, so callers have to cope with having no description.
const void* MissionDescription(int) { return nullptr; }
