// Mission verification: a new flight's route, range, strike capacity and
// the threats along its route against what it and its strike package can
// fight; the strike packages built around it, and sea patrols' routes
// through adjacent free sea zones.
#include <algorithm>
#include <cmath>

#include "campaign/camptabl.h"
#include "campaign/manager.h"
#include "campaign/side.h"
#include "outside/corekit/corekit.h"
#include "theatre/ato.h"
#include "theatre/misstarg.h"
#include "theatre/squadron.h"
#include "theatre/stdbgrp.h"
#include "theatre/tactsea.h"
#include "theatre/theatrmn.h"
#include "world/strike.h"

namespace {

// Decides whether a newly planned flight can be flown, and strengthens it where it falls short.
// VerifyMission checks route, range, strike capacity and threats in that order; on the way it may
// enlarge the flight or have AddPackageFlight build companions in a strike package. A flight that
// fails is dropped, and UndoVerification dissolves its package and hands back its patrol zones.
// Sea patrols draw their zones from the shared list freePatrolZones_, which RebuildPatrolZones
// fills and BuildPatrolRoute takes from. SidePlanner's two methods only pass the call on to the
// side.
constexpr int kVerifySeaPatrol = 15;
constexpr int kVerifyGroundEscort = 11;
constexpr int kVerifyLongestPatrol = 149999;  // metres
constexpr int kVerifyThreats = SideManager::kThreatCategories;

// Equal strength is enough, but a surplus in one category does not make up for a gap in another: 9
// and 0 do not cover 3 and 1.
bool CapabilityCovers(const int capability[kVerifyThreats], const int threat[kVerifyThreats]) {
    for (int i = 0; i < kVerifyThreats; ++i)
        if (capability[i] < threat[i]) return false;
    return true;
}

}  // namespace

bool SidePlanner::VerifyMission(SideManager& side, AirTaskingOrderElement& element, bool force) {
    return side.VerifyMission(element, force, false);
}

void SidePlanner::DropMission(SideManager& side, AirTaskingOrderElement& element) { side.UndoVerification(element); }

// Slots hold ids, not pointers, so the flight is looked up in the theatre. Null means an empty
// slot or a flight the theatre does not find.
AirTaskingOrderElement* SideManager::PackageFlight(const StrikePackage& package, int slot) const {
    const WOID* id = const_cast<StrikePackage&>(package).Element(slot);
    return id && !id->IsNull() ? theatre_.FindFlight(*id) : nullptr;
}

// -1 says the capacity is unknown, which CheckStrikeCapacity must tell apart from 0. Otherwise
// four recommended aircraft at 250 each give 1000.
int SideManager::StrikeCapacity(const AirTaskingOrderElement& element) const {
    const int capacity = planner_->LoadoutDamageCapacity(*this, element.AircraftType(), element.Mission());
    return capacity < 0 ? -1 : element.Recommended() * capacity;
}

// Adds up recommended aircraft times rating per threat category. With a package only the flights
// in its slots count, and element itself is used only when there is no package. Without tables the
// result is all zeros.
void SideManager::PackageCapability(int out[kThreatCategories], const StrikePackage* package,
                                    const AirTaskingOrderElement& element) const {
    std::fill(out, out + kThreatCategories, 0);
    auto add = [&](const AirTaskingOrderElement& flight) {
        for (int i = 0; i < kThreatCategories; ++i)
            out[i] += flight.Recommended() * (tables_ ? tables_->ObjectRating(flight.AircraftType(), i) : 0);
    };
    if (package) {
        for (int slot = 0; slot < StrikePackage::kElements; ++slot)
            if (const AirTaskingOrderElement* flight = PackageFlight(*package, slot)) add(*flight);
    } else {
        add(element);
    }
    const float multiplier = tables_ ? tables_->CapabilityMultiplier() : 1.0f;
    // Scaled after summing and cut to a whole number: 7 at a multiplier of 1.5 gives 10.
    for (int i = 0; i < kThreatCategories; ++i) out[i] = static_cast<int>(static_cast<float>(out[i]) * multiplier);
}

// Tries the cheapest remedy first: the flight as it is, then enlarged to the mission's maximum,
// then one more strike flight in the package. noAdditions rules out only the last, so the flight
// may grow even when the answer is false.
bool SideManager::CheckStrikeCapacity(AirTaskingOrderElement& element, bool noAdditions) {
    const MissionTarget* target = element.Target();
    const int own = StrikeCapacity(element);
    // Without the loadouts' damage capacities the strike is taken to do.
    if (!target || own < 0) return true;
    const int64_t need = target->DamageCapacity();
    StrikePackage* package = element.GetStrikePackage();
    auto others = [&](int* emptySlot) {
        int64_t sum = 0;
        // Without a package slot 3 is free, since AddPackageFlight will make one. With a package,
        // -1 stays when the slots from 3 on are all taken.
        if (emptySlot) *emptySlot = package ? -1 : 3;
        for (int slot = 3; package && slot < StrikePackage::kElements; ++slot) {
            const AirTaskingOrderElement* flight = PackageFlight(*package, slot);
            if (!flight) {
                if (emptySlot) *emptySlot = slot;
                break;
            }
            // An unknown capacity of -1 counts as nothing instead of lowering the sum.
            sum += std::max(0, StrikeCapacity(*flight));
        }
        return sum;
    };
    int emptySlot = -1;
    int64_t have = own + others(&emptySlot);
    // The strike must exceed the need: 1000 against 1000 is not enough.
    if (need < have) return true;
    const struct MissionDescription* description = tables_ ? tables_->Mission(element.Mission()) : nullptr;
    if (description && element.Recommended() < description->maximumFlight &&
        element.AddAircraft(description->maximumFlight - element.Recommended(), false)) {
        // Swaps the flight's old share for its new one: two aircraft at 400 raised to four turn a
        // share of 800 into 1600.
        have += StrikeCapacity(element) - own;
        if (need < have) return true;
    }
    if (noAdditions || emptySlot < 0) return false;
    Squadron* squadron = element.GetSquadron();
    // The new flight attacks the same target. Its result is not checked, because the package is
    // read and summed again below and a flight that failed is no longer in it.
    AddPackageFlight(element, emptySlot, element.Mission(), squadron ? squadron->GetAirBase() : nullptr);
    package = element.GetStrikePackage();
    return need < std::max(0, StrikeCapacity(element)) + others(nullptr);
}

// Creates a flight, registers it, links it into the slot and only then builds its mission. On
// failure it undoes these steps and returns null, though a package made here stays with its lead.
// Slot 0 is refused because it belongs to the lead.
AirTaskingOrderElement* SideManager::AddPackageFlight(AirTaskingOrderElement& element, int slot, int type,
                                                      AirBase* base) {
    if (slot < 1 || slot >= StrikePackage::kElements) return nullptr;
    MissionTarget* own = element.Target();
    const int zone = own ? own->ZoneId() : -1;
    MissionTarget* made = nullptr;
    // A flight of the same mission type shares the lead's target, and made stays null. Another
    // type gets a target of its own in the same zone, or zone -1 if the lead has no target.
    if (type != element.Mission()) {
        if (slot == 1)
            made = new SearchTarget(zone, 1, 255, 7, 400, 400);
        else if (slot == 2)
            made = new SearchTarget(zone, 2, 1, 7, 100, 100);
        else
            made = new AirTarget(zone, own ? own->Value() : 0.0f, type);
    }
    MissionTarget* target = made ? made : own;
    auto* flight = new AirTaskingOrderElement();
    // Registered before it is linked, because the package stores the flight's id and PackageFlight
    // finds it through the theatre.
    if (!theatre_.AddFlight(flight, true, side_)) {
        delete flight;
        delete made;
        return nullptr;
    }
    StrikePackage* package = element.GetStrikePackage();
    if (!package) {
        package = new StrikePackage;
        if (!theatre_.AddStrikePackage(package, true)) {
            delete package;
            theatre_.RemoveFlight(flight->Id());
            delete flight;
            delete made;
            return nullptr;
        }
        package->SetElement(0, element.Id());
        element.SetStrikePackage(package);
    }
    package->SetElement(slot, flight->Id());
    flight->SetStrikePackage(package);
    // The links are already in place, so a check of the new flight can find its lead in slot 0.
    if (BuildMission(*flight, target, type, base)) {
        if (made) {
            // Up to here this method owns the new target and deletes it on failure; once in these
            // lists it must no longer be deleted here.
            assignedTargets_[Clamp(type)].push_back(made);
            createdTargets_.push_back(made);
        }
        return flight;
    }
    // The package stays with its lead alone: the lead's own checks decide.
    package->SetElement(slot, WOID::Null());
    theatre_.RemoveFlight(flight->Id());
    delete flight;
    delete made;
    return nullptr;
}

// Takes one flight out of the package and deletes it. Its id and squadron are read before that,
// and an empty slot is left alone.
void SideManager::RemovePackageElement(StrikePackage& package, int slot, bool tellSides) {
    AirTaskingOrderElement* flight = PackageFlight(package, slot);
    if (!flight) return;
    flight->SetStrikePackage(nullptr);
    if (playerSquadron_ && flight->GetSquadron() == playerSquadron_) {
        const int category = MissionCategory(flight->Mission());
        // Gives the aircraft back to the player squadron's count, which stops at 0: with 3
        // committed, a flight of 4 leaves 0.
        if (category == 0 || category == 1)
            playerCommitted_[category] = std::max(0, playerCommitted_[category] - flight->Assigned());
    }
    RemoveMission(flight);
    theatre_.RemoveFlight(flight->Id());
    // The sides' take-off preparation of the player's flight is not built:
    // there is nothing to tell them yet.
    (void)tellSides;
    delete flight;  // leaves its squadron
    package.SetElement(slot, WOID::Null());
}

// Only the lead can dissolve the package; for another member the call does nothing. The lead
// itself survives, but the package is deleted, so the caller's reference is dead afterwards.
void SideManager::RemovePackage(AirTaskingOrderElement& element, StrikePackage& package, bool tellSides) {
    if (PackageFlight(package, 0) != &element) return;
    for (int slot = 1; slot < StrikePackage::kElements; ++slot) RemovePackageElement(package, slot, tellSides);
    element.SetStrikePackage(nullptr);
    theatre_.RemoveStrikePackage(package.Id());
    delete &package;
}

// Run when a flight is dropped. A mere member leaves its package standing, since RemovePackage
// accepts only the lead.
void SideManager::UndoVerification(AirTaskingOrderElement& element) {
    if (StrikePackage* package = element.GetStrikePackage()) RemovePackage(element, *package, false);
    const MissionTarget* target = element.Target();
    const SeaPatrolTarget* patrol = target ? target->AsSeaPatrolTarget() : nullptr;
    // Returns the zones BuildPatrolRoute took, skipping those already free so that no zone is
    // listed twice and handed to two patrols.
    for (int i = 0; patrol && i < patrol->NumPatrolZones(); ++i)
        if (TactSeaZone* zone = RequestedSeaZone(patrol->PatrolZoneAt(i));
            zone && std::find(freePatrolZones_.begin(), freePatrolZones_.end(), zone) == freePatrolZones_.end())
            freePatrolZones_.push_back(zone);
}

// Starts the list afresh from the active sea zones, leaving out those with a battle group of this
// side or one it has sighted. A zone with an unsighted foreign group stays in, so the list does
// not give that group away.
void SideManager::RebuildPatrolZones() {
    freePatrolZones_.clear();
    for (TactSeaZone* zone : theatre_.ActiveSeaZones()) {
        const StdBattleGroup* group = zone ? zone->BattleGroup() : nullptr;
        bool ours = false;
        for (int i = 0; group && i < theatre_.BattleGroupCount(side_); ++i) ours = ours || theatre_.BattleGroupAt(side_, i) == group;
        const bool sighted = group && side_ >= 0 && side_ < StdBattleGroup::kSides && group->seenBy[side_] != 0;
        if (zone && !ours && !sighted) freePatrolZones_.push_back(zone);
    }
}

// Claims the zone by taking it off the list; false means it was not free. The order of the list is
// not kept.
bool SideManager::TakeFreePatrolZone(TactSeaZone* zone) {
    auto it = std::find(freePatrolZones_.begin(), freePatrolZones_.end(), zone);
    if (it == freePatrolZones_.end()) return false;
    *it = freePatrolZones_.back();  // the last takes its place
    freePatrolZones_.pop_back();
    return true;
}

// Grows a chain of adjacent free zones from the target's own zone, at either end, until both ends
// are stuck or the length limit is passed. If the first zone is not free, the target gets no zones
// and VerifyMission drops the flight.
void SideManager::BuildPatrolRoute(AirTaskingOrderElement& element) {
    MissionTarget* target = element.Target();
    SeaPatrolTarget* patrol = target ? target->AsSeaPatrolTarget() : nullptr;
    TactSeaZone* start = patrol ? RequestedSeaZone(patrol->ZoneId()) : nullptr;
    if (!start || !TakeFreePatrolZone(start)) return;
    std::vector<TactSeaZone*> route{start};
    bool open[2] = {true, true};  // front, back
    int length = 0;
    RandSeed& seed = manager_.Seed();
    // The length is tested before a zone is added, so the last hop may carry the route past the
    // limit.
    while ((open[0] || open[1]) && length <= kVerifyLongestPatrol) {
        int end = open[0] ? 0 : 1;
        // While both ends can grow, a draw of 50 or more picks the back and a lower one the front;
        // with one end left no draw is made.
        if (open[0] && open[1]) end = seed.Random(100) >= 50 ? 1 : 0;
        TactSeaZone* from = end == 0 ? route.front() : route.back();
        BlockList<TactSeaZone*, 3>& neighbours = from->Neighbours();
        const int count = neighbours.Count();
        TactSeaZone* next = nullptr;
        if (count > 0) {
            // Starts at a random neighbour and wraps round, so each is tried once: with three
            // neighbours and a start at 2 the order is 2, 0, 1.
            const int first = seed.Random(count);
            for (int k = 0; k < count && !next; ++k) {
                TactSeaZone* candidate = neighbours[(first + k) % count];
                // The test itself claims the zone, which keeps the route from entering it again.
                if (candidate && TakeFreePatrolZone(candidate)) next = candidate;
            }
        }
        if (!next) {
            // Closed for good: no zone returns to the list while the route grows, so another try
            // would find nothing.
            open[end] = false;
            continue;
        }
        if (end == 0)
            route.insert(route.begin(), next);
        else
            route.push_back(next);
        length = static_cast<int>(std::floor(static_cast<double>(length) + from->Position().Distance(next->Position())));
    }
    if (route.size() == 1) {
        // The target never receives this zone, so UndoVerification could not return it; it has to
        // go back here.
        freePatrolZones_.push_back(start);
        return;
    }
    for (TactSeaZone* zone : route) patrol->AddPatrolZone(zone->Id());
}

// True keeps the flight. force overrides the range, strike and threat checks, but not a missing
// patrol or route. noEscorts forbids companion flights, though the flight itself may still be
// enlarged.
bool SideManager::VerifyMission(AirTaskingOrderElement& element, bool force, bool noEscorts) {
    const struct MissionDescription* description = tables_ ? tables_->Mission(element.Mission()) : nullptr;
    StrikePackage* package = element.GetStrikePackage();
    const AirTaskingOrderElement* lead = package ? PackageFlight(*package, 0) : nullptr;
    // From here on, lead is set only for a flight that follows another one.
    if (lead == &element) lead = nullptr;
    auto drop = [&] {
        DropMission(element);
        return false;
    };
    if (element.Mission() == kVerifySeaPatrol) {
        BuildPatrolRoute(element);
        const SeaPatrolTarget* patrol = element.Target() ? element.Target()->AsSeaPatrolTarget() : nullptr;
        if (!patrol || patrol->NumPatrolZones() == 0) {
            if (force) debug("ERROR: Trying to force an SSC mission, can't do it!\n");
            return drop();
        }
    }
    if (!GenerateFlightWaypoints(element, lead)) return drop();  // the route's ERROR said why
    // A tenth of the range is held back: a type with a range of 1000 may fly a route of 900.
    const int range = static_cast<int>(0.9 * static_cast<double>(types_.Range(element.AircraftType())));
    if (element.Waypoints().Length() > range && !force) return drop();
    const int category = MissionCategory(element.Mission());
    // The capacity check stands before force on purpose of effect: even a forced strike is first
    // enlarged or given a companion flight where possible.
    if ((category == 1 || category == 5) && !CheckStrikeCapacity(element, noEscorts) && !force) return drop();
    if (!orders_.evaluateThreat) return true;
    int threat[kThreatCategories], capability[kThreatCategories];
    // Read once from the route; below only the capability is worked out again after each
    // reinforcement.
    for (int i = 0; i < kThreatCategories; ++i) threat[i] = element.Waypoints().TotalLegThreat(i);
    PackageCapability(capability, element.GetStrikePackage(), element);
    if (CapabilityCovers(capability, threat)) return true;
    if (description && description->maximumFlight > element.Recommended() &&
        element.AddAircraft(description->maximumFlight - element.Recommended(), false)) {
        PackageCapability(capability, element.GetStrikePackage(), element);
        if (CapabilityCovers(capability, threat)) return true;
    }
    if (lead) return true;  // a package member: its lead's checks decide
    if (!noEscorts && description && description->escorts) {
        // A gap in categories 1 to 3 calls for the ground escort in slot 2, one in category 4 for
        // the fighter escort in slot 1. Category 0 calls for neither.
        if (capability[3] < threat[3] || capability[1] < threat[1] || capability[2] < threat[2])
            AddPackageFlight(element, 2, kVerifyGroundEscort, nullptr);
        if (capability[4] < threat[4]) AddPackageFlight(element, 1, kFighterEscort, nullptr);
        StrikePackage* now = element.GetStrikePackage();
        // A package with both escort slots empty fails at once unless forced. With no package at
        // all, the odds below decide.
        if (now && !PackageFlight(*now, 1) && !PackageFlight(*now, 2)) return force ? true : drop();
        PackageCapability(capability, now, element);
        if (CapabilityCovers(capability, threat)) return true;
    }
    // Picks the largest threat, not the largest gap; on a tie the lower category stays.
    int worst = 0;
    for (int i = 1; i < kThreatCategories; ++i)
        if (threat[i] > threat[worst]) worst = i;
    // With no threat left there is nothing to fight, and the division below would be by zero.
    if (threat[worst] < 1) return true;
    const int ratio = capability[worst] * 100 / threat[worst];
    // A partly covered threat is left to chance. A capability of 6 against 10 gives 60, which
    // passes on a draw below 60; 5 against 10 gives 50 and fails without a draw.
    if (ratio >= 51 && manager_.Seed().Random(100) < ratio) return true;
    return force ? true : drop();
}
