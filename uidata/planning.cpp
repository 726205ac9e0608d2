// The mission planning data: what the planning map draws.
#include <new>
#include <utility>

#include "outside/corekit/corekit.h"
#include "uidata/uidata.h"

namespace {

// Makes an element for a list; it goes again when the list is full.
template <class T, int Step, class... Args>
void Add(BlockList<T*, Step>& list, const char* what, Args&&... args) {
    // nothrow turns a failed allocation into null, which is tested below, instead of an exception.
    // The list owns the element once Append succeeds.
    T* element = new (std::nothrow) T(std::forward<Args>(args)...);
    QX_MemAssert(element != nullptr, 0, element);
    if (element && !uidata::Append(list, element, what)) delete element;
}

}  // namespace

// The count and element getters of one per-side list.
#define UI_SIDE_LIST(count, element, type, member)                                              \
    int UIMissionPlanningData::count(int side) const {                                           \
        return UI_WITHIN(side, kUISides, "side") ? sides_[side].member.Count() : 0;              \
    }                                                                                            \
    const type* UIMissionPlanningData::element(int side, int index) const {                      \
        return UI_WITHIN(side, kUISides, "side") ? UI_ELEMENT(sides_[side].member, index) : nullptr; \
    }
// A side outside 0 to 7 gives 0 or null with a warning. The pointers handed out belong to the
// lists and hold only until ResetMission deletes the elements.
UI_SIDE_LIST(NumObjectives, Objective, UIObjectDetails, objectives)
UI_SIDE_LIST(NumAirfields, Airfield, UIObjectDetails, airfields)
UI_SIDE_LIST(NumAWACS, AWACS, UIThreatDetails, awacs)
UI_SIDE_LIST(NumCAP, CAP, UIThreatDetails, cap)
UI_SIDE_LIST(NumEWR, EWR, UIThreatDetails, ewr)
UI_SIDE_LIST(NumSurfaceThreats, SurfaceThreat, UISurfaceThreatDetails, threats)
#undef UI_SIDE_LIST

void UIMissionPlanningData::AddObjective(const char* name, int x, int y, int side) {
    // The side is checked before sides_ is indexed, so a bad side adds nothing; the next four
    // methods work the same way.
    if (UI_WITHIN(side, kUISides, "side")) Add(sides_[side].objectives, "objectives", name, x, y);
}

void UIMissionPlanningData::AddAirfield(const char* name, int x, int y, int side) {
    if (UI_WITHIN(side, kUISides, "side")) Add(sides_[side].airfields, "airfields", name, x, y);
}

void UIMissionPlanningData::AddAWACS(int x, int y, int range, int side) {
    if (UI_WITHIN(side, kUISides, "side")) Add(sides_[side].awacs, "AWACS stations", x, y, range);
}

void UIMissionPlanningData::AddCAP(int x, int y, int range, int side) {
    if (UI_WITHIN(side, kUISides, "side")) Add(sides_[side].cap, "CAP stations", x, y, range);
}

void UIMissionPlanningData::AddEWR(int x, int y, int range, int side) {
    if (UI_WITHIN(side, kUISides, "side")) Add(sides_[side].ewr, "early-warning radars", x, y, range);
}

void UIMissionPlanningData::AddSurfaceThreat(UISurfaceThreatDetails* threat, int side) {
    if (!threat) return;
    // The || skips Append for a bad side, so sides_ is not indexed with it. After the call the
    // caller must not delete threat.
    if (!UI_WITHIN(side, kUISides, "side") || !uidata::Append(sides_[side].threats, threat, "surface threats"))
        delete threat;  // it was handed over, so it must not be lost
}

void UIMissionPlanningData::AddMainFlightWaypoint(const Waypoint& waypoint) {
    Add(mainWaypoints_, "waypoints", waypoint);
}

void UIMissionPlanningData::AddEscortFlightWaypoint(const Waypoint& waypoint) {
    Add(escortWaypoints_, "waypoints", waypoint);
}

void UIMissionPlanningData::AddFEBAPoint(int x, int y, int febaNumber) {
    // The number is kept in a byte, so it must lie in 0 to 255; 256 would arrive as 0.
    Add(feba_, "FEBA points", x, y, static_cast<unsigned char>(febaNumber));
}

// Empties the two routes alone, so they can be filled again while threats, airfields and FEBA
// points stay.
void UIMissionPlanningData::WipeWaypointData() {
    uidata::DeleteAll(mainWaypoints_);
    uidata::DeleteAll(escortWaypoints_);
}

// Frees what the Add methods made or took over. Pointers got earlier from the getters or from
// ClosestSurfaceThreatToPoint dangle after this.
void UIMissionPlanningData::ResetMission() {
    for (Side& side : sides_) {
        uidata::DeleteAll(side.objectives);
        uidata::DeleteAll(side.airfields);
        uidata::DeleteAll(side.awacs);
        uidata::DeleteAll(side.cap);
        uidata::DeleteAll(side.ewr);
        uidata::DeleteAll(side.threats);
    }
    WipeWaypointData();
    uidata::DeleteAll(feba_);
}

// Looks through the threats of every side and compares squared distances, which spares the square
// root. The test is strict: a threat 6000 by 8000 units away gives 36000000 + 64000000 = 1.0e8 and
// is not found, while 3000 by 4000 gives 25000000 and is. Of equal distances the first met wins,
// the lower side first. With no threat in range the result is null.
const UISurfaceThreatDetails* UIMissionPlanningData::ClosestSurfaceThreatToPoint(int x, int y) const {
    double best = 1.0e8;  // squared: 10000 units
    const UISurfaceThreatDetails* result = nullptr;
    for (const Side& side : sides_)
        for (const UISurfaceThreatDetails* threat : side.threats) {
            // Whole differences first, then single precision, as the map has
            // always measured (it decides ties).
            const float dx = static_cast<float>(int64_t{x} - threat->Position().X());
            // The 64-bit subtraction does not overflow: 2000000000 minus -2000000000 is
            // 4000000000, beyond a 32-bit int.
            const float dy = static_cast<float>(int64_t{y} - threat->Position().Y());
            const double d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                result = threat;
            }
        }
    return result;
}
