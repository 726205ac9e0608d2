/*
 * Keeps the player's chosen mission and lets it be edited, cancelled, flown, saved and loaded. A
 * selection takes a flight from the side's list and keeps a copy of it as planned; edits of
 * waypoints, fuel and loadouts then go to the selected flight while the copy stays as it was, so
 * that a cancel can put it back and a route reset can read from it. Waypoint edits run through one
 * validation that mends the values, then re-time the route. A load reads the indexes and the copy
 * first, then repeats the selection in a mode that leaves the copy alone. The copy belongs to the
 * briefing, the selected flight to the side.
 */
#include "campaign/brief.h"

#include <algorithm>
#include <optional>

#include "campaign/loadout.h"
#include "campaign/manager.h"
#include "outside/corekit/corekit.h"
#include "outside/fieldbook/fieldbook.h"
#include "outside/tessel/tessel.h"
#include "theatre/ato.h"
#include "theatre/persist.h"
#include "uidata/uidata.h"
#include "world/waypoint.h"

namespace {

// Thousands of pounds an hour, by the first altitude bound (feet) the leg
// does not exceed and the first speed bound (knots) it does not exceed;
// beyond the last bound, the last row or column.
constexpr int kAltitudes[] = {1000, 10000, 20000, 30000, 40000, 45000};
// The last bound lies far above the others, so whatever exceeds 650 knots uses the last column.
constexpr int kSpeeds[] = {200, 250, 300, 350, 400, 450, 500, 550, 600, 650, 20000};
// Rows follow kAltitudes, columns kSpeeds. A leg at 15000 feet and 420 knots takes row 2 (up to
// 20000) and column 5 (up to 450), which is 7.5. A new bound needs a new row or column here.
constexpr float kBurn[6][11] = {
    {5.0f, 5.7f, 7.0f, 9.2f, 10.5f, 11.5f, 13.1f, 15.5f, 21.5f, 23.5f, 26.0f},
    {4.5f, 5.0f, 5.5f, 6.7f, 8.1f, 9.5f, 10.5f, 13.5f, 15.5f, 19.5f, 22.0f},
    {4.5f, 4.5f, 4.8f, 5.0f, 5.8f, 7.5f, 9.0f, 11.5f, 13.0f, 14.5f, 17.0f},
    {4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 5.3f, 6.5f, 8.0f, 9.5f, 11.0f, 13.0f},
    {4.0f, 4.0f, 4.0f, 4.0f, 4.5f, 4.8f, 6.0f, 6.5f, 6.5f, 7.0f, 8.0f},
    {4.0f, 4.0f, 4.0f, 4.5f, 5.0f, 5.5f, 6.0f, 6.0f, 6.0f, 6.5f, 7.0f},
};

// Bounds must rise, since the first one that is not exceeded wins, and a value equal to a bound
// still belongs to it: 10000 feet is band 1, 10001 is band 2. Negative values land in band 0.
template <size_t N>
int Band(const int (&bounds)[N], int value) {
    for (size_t i = 0; i < N; ++i)
        if (value <= bounds[i]) return int(i);
    return int(N) - 1;
}

// Modify and delete ask this of the point already on the route, insert asks it of the type to be
// added.
bool IsRoutePoint(int type) { return type == 1 || type == 2; }

// Declared ahead because the scope's constructor needs the function and the function needs the
// scope.
void InitBriefingScope();
TagScope g_briefingScope("Briefing", InitBriefingScope, 1);
void InitBriefingScope() {
    // The numbers are what goes into the record: SaveWithinScope writes them and LoadTag switches
    // on them, so all three places must agree, and changing one changes what existing records
    // mean.
    DefineScope(g_briefingScope, nullptr,
                {{8, "Player Mission"}, {9, "Player Aircraft"}, {10, "Prev Airbase Id"}, {11, "Edited Main Element"}});
}

constexpr uint8_t kNoAircraft = 255;  // the aircraft index -1 as its byte

}  // namespace

TagScope& Briefing::Scope() { return g_briefingScope; }

// The selected flight itself is not written. The mission index finds it again among the side's
// missions after a load, and the presence of tag 11 is what makes the load select at all.
void Briefing::SaveWithinScope(Fieldbook& file) const {
    file.OpenScope(g_briefingScope);
    file.PutTag(8);
    file.PutInt16(static_cast<int16_t>(mission_));
    file.PutTag(9);
    // Any negative index is written as 255 and read back as -1.
    file.PutByte(aircraft_ < 0 ? kNoAircraft : static_cast<uint8_t>(aircraft_));
    file.PutTag(10);
    file.PutInt32(previousBase_);
    if (saved_) {
        file.PutTag(11);
        saved_->SaveByType(file);
    }
    file.CloseScope();
}

// The selected flight is dropped without a delete because it is the side's. The side, the manager
// and the previous base stay as they are.
void Briefing::Clear() {
    delete saved_;
    saved_ = selected_ = nullptr;
    mission_ = aircraft_ = -1;
    reselect_ = false;
    loadouts_.clear();
}

// A record without a saved copy still sets the indexes but selects nothing. The result tells
// whether a record was found, not whether the selection worked.
bool Briefing::LoadAndReselect(Fieldbook& file) {
    // The loaded briefing replaces the one there was.
    Clear();
    // Clear leaves this field alone, so it is reset here; otherwise a record without tag 10 would
    // keep the base of the earlier briefing.
    previousBase_ = -1;
    if (!file.LoadWithinScope(g_briefingScope, this, LoadTag)) {
        debug("ERROR: %s: no briefing record here; the briefing stays empty\n", file.FileName());
        return false;
    }
    if (saved_) {
        // Must be set before the call: it keeps SelectPlayerMission from rearranging the loaded
        // indexes and from preparing the flight again, which would replace the copy just read.
        reselect_ = true;
        SelectPlayerMission(mission_, aircraft_);
    }
    return true;
}

void Briefing::LoadTag(void* object, Fieldbook& file, Tag& tag) {
    auto& self = *static_cast<Briefing*>(object);
    // The error count is noted before the read, and a value is taken only if the count has not
    // moved. A field that fails to read thus leaves what was there before, after a Clear the value
    // for none.
    const uint64_t errors = file.ReadErrors();
    switch (tag.Number()) {
        case 8: {
            const int mission = file.GetInt16();
            if (file.ReadErrors() == errors) self.mission_ = mission;
            break;
        }
        case 9: {
            const uint8_t aircraft = file.GetByte();
            if (file.ReadErrors() == errors) self.aircraft_ = aircraft == kNoAircraft ? -1 : aircraft;
            break;
        }
        case 10: {
            const int32_t base = file.GetInt32();
            if (file.ReadErrors() == errors) self.previousBase_ = base;
            break;
        }
        case 11: {
            CampaignGroup* group = CampaignGroup::LoadByType(file);
            // The cast gives null both for a group of another kind and for no group at all;
            // deleting a null is harmless, so one branch serves both.
            auto* mission = dynamic_cast<AirTaskingOrderElement*>(group);
            if (!mission) {
                debug("ERROR: %s: the briefing's saved mission is no flight; it is skipped\n", file.FileName());
                delete group;
                break;
            }
            delete self.saved_;  // a second copy replaces the first
            self.saved_ = mission;
            // The side learns of the copy while the record is being read, before LoadAndReselect
            // asks it for the squadron's missions. The briefing still owns the copy.
            if (self.side_) self.side_->AdoptSavedMission(*mission);
            break;
        }
        default: file.UnhandledTag(tag, "Briefing doesn't understand"); break;
    }
}

Briefing::~Briefing() { delete saved_; }

bool Briefing::TransferAircraft(int, int, int) { return false; }

bool Briefing::MakePriorityMission(int) { return false; }

// Returns 0 on every path, so a caller must look at SelectedMission to learn the outcome. The
// indexes are stored before the checks and stay as asked even when no flight is found for them.
int Briefing::SelectPlayerMission(int mission, int aircraft) {
    // May change both indexes, so it comes before they are stored.
    if (side_ && !reselect_) side_->ApplyPlayerArrangement(&mission, &aircraft);
    mission_ = mission;
    aircraft_ = aircraft;
    if (!side_ || !side_->HasPlayerSquadron()) return 0;
    const std::vector<AirTaskingOrderElement*> missions = side_->PlayerMissions();
    // A loaded briefing is input: a squadron without its missions is an
    // error there, not the end of the program.
    if (missions.empty() && reselect_) {
        debug("ERROR: the loaded briefing's mission %d: the player squadron has no missions; none is selected\n",
              mission);
        reselect_ = false;
        return 0;
    }
    if (missions.empty()) debugFatal("FATAL ERROR: Player Squadron has no missions to carry out!\n");
    // With three missions, indexes 0 to 2 pass; -1 and 3 are refused before the list is read.
    if (mission < 0 || mission >= int(missions.size())) {
        debug("ERROR: player mission %d is not one of the squadron's %d; none is selected\n", mission,
              int(missions.size()));
        reselect_ = false;
        return 0;
    }
    selected_ = missions[size_t(mission)];
    if (reselect_) {
        // A loaded briefing: the flight was prepared before the save.
        reselect_ = false;
        // Only the front end's data is brought up to date here; flight, fuel and copy stay as
        // loaded.
        SetMissionBriefingData(mission);
        if (UICommonData* common = UICommonData::Instance()) common->SetPlayerMissionIndex(mission);
        return 0;
    }
    AirTaskingOrderElement* saved = side_->PreparePlayerFlight(mission, aircraft);
    // The side may hand back the very copy already held; deleting it then would leave saved_
    // pointing at freed memory.
    if (saved != saved_) delete saved_;
    saved_ = saved;
    // Comes after the flight is prepared, because the fuel goes into the aircraft's own loadout
    // and the amount depends on the selected route.
    SetFuel(aircraft, SuggestedFuel(selected_));
    return 0;
}

// Ownership changes hands: the side takes the saved copy into its lists, and the edited flight,
// now in none of them, is deleted here. Without a saved copy, as after a take-off, nothing
// happens. Both indexes end at 0, not -1.
int Briefing::CancelPlayerMission() {
    if (!saved_ || !side_) return 0;
    side_->ReplaceFlight(selected_, saved_);
    loadouts_.clear();
    // Gives each aircraft's custom weapons back to the stock. SetLoadout works on the selected
    // flight, so this must run before that flight is deleted.
    for (int i = 0; selected_ && i < AirTaskingOrderElement::kMaxAircraft; ++i)
        if (selected_->Lineout(i)) SetLoadout(i, nullptr);
    delete selected_;
    // The copy is forgotten without a delete, since the side now holds it.
    selected_ = saved_ = nullptr;
    mission_ = aircraft_ = 0;
    return 0;
}

int Briefing::SetMissionBriefingData(int mission) {
    if (side_) side_->FillMissionBriefingData(mission);
    return 0;
}

int Briefing::SetMissionPlanningData() {
    if (manager_) manager_->FillMissionPlanningData();
    return 0;
}

// Once the copy is gone, neither a cancel nor a route reset has anything to work from. The side
// prepares the flight before the manager takes off. The selection itself stays.
int Briefing::Takeoff() {
    // The edited mission flies; the copy of it as planned is done with.
    delete saved_;
    saved_ = nullptr;
    if (side_ && selected_) side_->PrepareForTakeoff(*selected_);
    if (manager_) manager_->Takeoff();
    if (side_) previousBase_ = side_->PlayerSquadronBaseId();
    debug("Takeoff!!\n");
    return 0;
}

int Briefing::Pilot(int, int) const { return -1; }

bool Briefing::SetPilot(int, int, int) { return false; }

// Needs both a side and a selected flight; each caller has checked them. The times are computed
// first so that the refreshed planning map shows the new ones.
void Briefing::Retime() {
    side_->ComputeWaypointTimes(*selected_);
    side_->RefreshPlanningWaypoints(*selected_);
}

// The copied route brings its own times along, so only the planning map needs refreshing.
bool Briefing::SetWaypointsToDefault() {
    if (!selected_ || !saved_ || !side_) return false;
    selected_->Waypoints() = saved_->Waypoints();
    side_->RefreshPlanningWaypoints(*selected_);
    return true;
}

// The type is mended first because the speed rule depends on it. The edits below ignore the result
// and carry on with the mended values; only a caller that wants to tell the player needs it.
bool Briefing::ValidateWaypoint(int index, int* formation, int* speed, WOPosition* position, int* type) {
    bool valid = true;
    if (*type < 0 || *type >= Waypoint::kTypes) {
        debug("ERROR: Illegal waypoint type (%d)\n", *type);
        *type = 1;
        valid = false;
    }
    // Without a side there are no formations, so whatever is not kKeepFormation becomes 0.
    const int formations = side_ ? side_->FormationTypes() : 0;
    if (*formation != Waypoint::kKeepFormation && (*formation < 0 || *formation >= formations)) {
        debug("ERROR: Illegal formation type (%d)\n", *formation);
        *formation = 0;
        valid = false;
    }
    int lowest = 0, highest = 0;
    if (selected_ && side_ && side_->SpeedLimits(*selected_, &lowest, &highest)) {
        // Points of types 0 and 8 may be slower than the aircraft's lowest speed, though not
        // faster than its highest. With limits of 100 and 300, a speed of 50 becomes 100 at a type
        // 1 point and stays 50 at a type 8 point.
        const bool parked = *type == 0 || *type == 8;
        if (!parked && *speed < lowest) {
            debug("ERROR: Speed(%d) too low, forcing to %d\n", *speed, lowest);
            *speed = lowest;
            valid = false;
        } else if (parked && *speed < 0) {
            *speed = 0;
        }
        if (*speed > highest) {
            debug("ERROR: Speed(%d) too high, forcing to %d\n", *speed, highest);
            *speed = highest;
            valid = false;
        }
    }
    *speed = std::clamp(*speed, 0, 65535);
    if (position->z.Raw() < 0) {
        debug("ERROR: Waypoint below sea level!\n");
        position->z = Fint(0.0);
        valid = false;
    }
    if (selected_ && side_) {
        const WayList& route = selected_->Waypoints();
        // The clip needs a start for its segment: the point at the index, or the last one when the
        // index is off the route. For kAppend on five points that is point 4; an empty route gives
        // -1 and skips the clip.
        const int from = index >= 0 && index < route.Count() ? index : route.Count() - 1;
        if (from >= 0 && side_->ClipToBoundary(route[from].position, position)) valid = false;
    }
    return valid;
}

bool Briefing::ModifyWaypoint(int n, int formation, int speed, const WOPosition& position, int type) {
    if (!selected_ || !side_) return false;
    WayList& route = selected_->Waypoints();
    if (n < 0 || n >= route.Count() || !IsRoutePoint(route[n].type)) return false;
    // Validation mends in place, so it works on a copy of the caller's position.
    WOPosition at = position;
    ValidateWaypoint(n, &formation, &speed, &at, &type);
    Waypoint& waypoint = route[n];
    // The cast loses nothing: validation has held the speed within 0 to 65535.
    waypoint.speed = static_cast<uint16_t>(speed);
    waypoint.position = at;
    waypoint.formation = static_cast<uint8_t>(formation);
    waypoint.type = static_cast<uint8_t>(type);
    Retime();
    return true;
}

bool Briefing::InsertWaypoint(int n, int formation, int speed, const WOPosition& position, int type) {
    if (!selected_ || !side_) return false;
    WayList& route = selected_->Waypoints();
    // An index equal to the count is refused too; only kAppend adds at the end.
    if (n != kAppend && (n < 0 || n >= route.Count())) {
        if (n < 0) debug("ERROR: waypoint index %d; only %d appends\n", n, kAppend);
        return false;
    }
    if (!IsRoutePoint(type)) return false;
    WOPosition at = position;
    ValidateWaypoint(n, &formation, &speed, &at, &type);
    const int from = n == kAppend ? route.Count() - 1 : n;
    // The new point starts as a copy of its neighbour, so fields not set below are inherited. Only
    // an append to an empty route starts from a blank waypoint.
    Waypoint waypoint = from >= 0 ? route[from] : Waypoint();
    waypoint.speed = static_cast<uint16_t>(speed);
    waypoint.position = at;
    waypoint.formation = static_cast<uint8_t>(formation);
    waypoint.type = static_cast<uint8_t>(type);
    if (n == kAppend) {
        route.Append(waypoint);
    } else {
        // The new point goes in front of point n: inserting at 2 in A B C D gives A B new C D. The
        // list is built apart because the route is still being read.
        WayList moved;
        for (int i = 0; i < route.Count(); ++i) {
            if (i == n) moved.Append(waypoint);
            moved.Append(route[i]);
        }
        route = moved;
    }
    Retime();
    return true;
}

bool Briefing::DeleteWaypoint(int n) {
    if (!selected_ || !side_) return false;
    WayList& route = selected_->Waypoints();
    if (n < 0 || n >= route.Count() || !IsRoutePoint(route[n].type)) return false;
    // Both ends are the same index, so one point goes; the rest is then re-timed over the shorter
    // route.
    route.RemoveRange(n, n);
    Retime();
    return true;
}

// The aircraft plays no part, since the stock is kept per store type for the whole side. An
// unknown type counts as none left.
int Briefing::NumWeaponAvailable(int storeType, int) const {
    const ObjectAvailability* record = side_ ? side_->WeaponAvailability(storeType) : nullptr;
    return record ? record->Free() : 0;
}

int Briefing::SetLoadoutToDefault(int aircraft) {
    loadouts_.erase(aircraft);
    if (!side_ || !selected_) return 0;
    side_->SetDefaultLoadout(*selected_, aircraft);
    SetFuel(aircraft, SuggestedFuel(selected_));
    return 0;
}

// Without a selection the pointer leads into loadouts_ and lasts only until that entry is erased
// or the map is cleared.
const CustomLoadout* Briefing::Loadout(int aircraft) const {
    if (side_ && selected_) return side_->LineoutLoadout(*selected_, aircraft);
    auto it = loadouts_.find(aircraft);
    return it == loadouts_.end() ? nullptr : &it->second;
}

// With a selected flight, the old weapons go back before the new ones come out, so a type in both
// loadouts nets out: a total of 10 with 4 carried and 6 wanted goes to 14, then to 8. Totals are
// held within 0 and 65535 so that the 16-bit field does not wrap.
void Briefing::SetLoadout(int aircraft, const CustomLoadout* loadout) {
    if (!side_ || !selected_) {
        if (loadout)
            loadouts_.insert_or_assign(aircraft, *loadout);
        else
            loadouts_.erase(aircraft);
        return;
    }
    // The caller may hand back the side's own view: it is read again below.
    const std::optional<CustomLoadout> next = loadout ? std::optional<CustomLoadout>(*loadout) : std::nullopt;
    // Weapons go back to the total they came out of, as a custom loadout's
    // own give back does (the used count is the squadrons'). Standard
    // stores never came out of the stock: nothing of theirs goes back.
    const ::Loadout* carried = side_->LineoutStores(*selected_, aircraft);
    if (const CustomLoadout* old = carried && carried->IsCustom() ? side_->LineoutLoadout(*selected_, aircraft) : nullptr)
        for (int k = 0; k < old->Slots(); ++k)
            if (ObjectAvailability* record = StockOf(old->StoreType(k)); record && old->Count(k) > 0)
                record->total = static_cast<uint16_t>(std::min(0xFFFF, record->total + old->Count(k)));
    // The weapons are back in stock but the lineout still holds its old loadout, which suits a
    // flight about to be deleted.
    if (!next) return;
    for (int k = 0; k < next->Slots(); ++k)
        if (ObjectAvailability* record = StockOf(next->StoreType(k)); record && next->Count(k) > 0)
            record->total = static_cast<uint16_t>(std::max(0, record->total - next->Count(k)));
    side_->SetLineoutLoadout(*selected_, aircraft, *next);
}

// Null means the type is not counted, and SetLoadout then skips the slot.
ObjectAvailability* Briefing::StockOf(int storeType) const {
    return storeType <= kLastWeaponType && side_ ? side_->WeaponAvailability(storeType) : nullptr;
}

int Briefing::Fuel(int aircraft) const {
    const ::Loadout* stores = side_ && selected_ ? side_->LineoutStores(*selected_, aircraft) : nullptr;
    return stores ? stores->Fuel() : 0;
}

int Briefing::SuggestedFuel(const AirTaskingOrderElement* mission) const {
    if (!mission) mission = saved_;
    return mission ? SuggestedFuel(mission->Waypoints()) : kNoMissionFuel;
}

// Each leg burns its table rate for its duration. One hour at 200 metres per second and 5000
// metres gives 388 knots and 16404 feet, so 5.8; with the reserve and margin that is 10.14, cut to
// 10100 pounds. A route of one point has no legs but still gets the reserve.
int Briefing::SuggestedFuel(const WayList& route) {
    if (route.Count() == 0) return 0;
    float total = 0.0f;  // thousands of pounds
    for (int j = 1; j < route.Count(); ++j) {
        const Waypoint& a = route[j - 1];
        const Waypoint& b = route[j];
        const int knots = static_cast<int>(a.speed * 1.944);
        // The raw height has 256 units to the metre. The lower end of a climb or descent stands
        // for the whole leg.
        const int metres = std::min(a.position.z.Raw(), b.position.z.Raw()) >> 8;
        const int feet = static_cast<int>(metres * 3.28084);
        const float burn = kBurn[Band(kAltitudes, feet)][Band(kSpeeds, knots)];
        // Times from a file may lie anywhere: the leg's span is taken wide.
        const int64_t seconds = int64_t{b.timeAtWaypoint} - int64_t{a.timeAtWaypoint};
        // A leg that ends before it starts counts as negative; a total that falls below zero is
        // caught further down.
        total += static_cast<float>(seconds) / 3600.0f * burn;
    }
    // A 2000-pound reserve and 30 per cent more, in whole hundreds, within
    // nothing and the most a flight takes.
    const float t = (total + 2.0f) * 1.3f;
    double thousandths = static_cast<double>(t) * 1000.0;
    if (!(thousandths > 0.0)) thousandths = 0.0;  // none, or no number
    // Capped before the conversion, because turning a double beyond the range of int into one is
    // undefined. The extra 100 keeps the cap above the limit, so the final min decides.
    thousandths = std::min(thousandths, double(kMostFuel) + 100.0);
    const int pounds = static_cast<int>(thousandths) / 100 * 100;
    return std::min(pounds, kMostFuel);
}

// Returns 0 whether or not anything was set. The amount is held to what 16 bits can carry.
int Briefing::SetFuel(int aircraft, int pounds) {
    const ::Loadout* stores = side_ && selected_ ? side_->LineoutStores(*selected_, aircraft) : nullptr;
    if (!stores) {
        debug("WARNING: aircraft has no loadout\n");
        return 0;
    }
    // A standard composition is the side table's record, shared by every
    // aircraft of the type on the mission: it is not the player's to change.
    if (CustomLoadoutComposition* own = selected_->Lineout(aircraft) ? selected_->Lineout(aircraft)->CustomLoadout()
                                                                      : nullptr)
        own->SetFuel(std::clamp(pounds, 0, 0xFFFF));
    return 0;
}

// The argument is how many aircraft to add, not which one.
bool Briefing::AddToPlayerFlight(int aircraft) {
    return side_ && selected_ && side_->AddToFlight(*selected_, aircraft);
}

// True means that the side was asked, not that an aircraft left.
bool Briefing::RemoveFromPlayerFlight(int aircraft) {
    if (!side_ || !selected_) return false;
    side_->RemoveFromFlight(*selected_, aircraft);
    return true;
}
