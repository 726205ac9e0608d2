/*
 * Builds a mission's groups from its theatre, runs them frame by frame and takes them down again.
 * The lists by id own the groups, with the group number as index, so they can have empty slots;
 * the other lists only point at the same groups and say what state they are in. A flight moves
 * from waiting to active, or through the reserve when it has to be called for. Collisions and
 * group removals are queued and settled at fixed points, so that the passes do not pull objects
 * from under each other. DestroyMissionObjects undoes CreateMissionObjects, members first and
 * groups after.
 */
#include "world/objman.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "campaign/airbase.h"
#include "campaign/campaign.h"
#include "campaign/theatdesc.h"
#include "campaign/theatre.h"
#include "control/controlo.h"
#include "net/netconn.h"
#include "outside/corekit/corekit.h"
#include "shell/gameclock.h"
#include "shell/propmgr.h"
#include "world/atc.h"
#include "world/flight.h"
#include "world/legion.h"
#include "world/missionseam.h"
#include "world/ship.h"
#include "world/wobject.h"
#include "world/wod.h"
#include "world/wogroup.h"

ObjectManager* g_ObjectManager = nullptr;

namespace {

// Every view's first byte has bits 3 and 5, its second all three function
// bits.
constexpr uint8_t kViewState = WOFlags::kLocal | WOFlags::kOnGround;
constexpr uint8_t kViewFunctions = 0x7B;

// The first two bytes are the same for every view here; only category and subcategory tell the
// views apart.
void SetMask(WODView& view, int category, int subcategory) {
    view.mask = WOFlags::FromBytes(kViewState, kViewFunctions, static_cast<uint8_t>(category),
                                   static_cast<uint8_t>(subcategory));
}

// Unchecked: the caller must know the group is a flight, from its Kind or from the list it came
// out of.
Flight* AsFlight(WOGroup* group) { return static_cast<Flight*>(group); }

// Widened to a signed 64-bit value, so that comparing it with a signed start time stays a signed
// comparison even for a negative one.
int64_t Now() { return GameClock::GameTime(); }

// For lists whose order does not matter: the gap is filled by a swap instead of moving the rest.
// Answers false when the group is not listed, which callers use to try the next list.
template <class List>
bool RemoveSwap(List& list, const WOGroup* group) {
    for (int i = 0; i < list.Count(); ++i) {
        if (list[i] == group) {
            list.RemoveAtSwap(i);
            return true;
        }
    }
    return false;
}

// The slower removal for the waiting flights, whose order is their order of start. Both bounds of
// RemoveRange are inclusive, so i, i is one entry.
template <class List>
bool RemoveOrdered(List& list, const WOGroup* group) {
    for (int i = 0; i < list.Count(); ++i) {
        if (list[i] == group) {
            list.RemoveRange(i, i);
            return true;
        }
    }
    return false;
}

}  // namespace

// Takes the program's database when none is given; with neither, no views are added.
// WARPDEADOBJECTS counts as on when it exists at all, whatever its value.
ObjectManager::ObjectManager(WOD* database)
    : database_(database ? database : g_WOD), warpDeadObjects_(std::getenv("WARPDEADOBJECTS") != nullptr) {
    SetMask(looseObjects_, WOFlags::kWeapon | WOFlags::kEffect, 0xFF);
    SetMask(missiles_, WOFlags::kWeapon, 2);
    SetMask(players_, WOFlags::kAircraft, 1);
    if (database_) {
        database_->AddView(&looseObjects_);
        database_->AddView(&missiles_);
        database_->AddView(&players_);
    }
}

ObjectManager::~ObjectManager() {
    // Comes while the views are still attached, because the teardown finds the loose objects
    // through one of them.
    DestroyMissionObjects();
    if (database_) {
        database_->RemoveView(&looseObjects_);
        database_->RemoveView(&missiles_);
        database_->RemoveView(&players_);
    }
    grid_.Clear();
}

// ---- the mission

GroupList* ObjectManager::ByIdList(int kind, int side) {
    // Shares the const version's choice of list. Dropping const is allowed because this object is
    // not const here.
    return const_cast<GroupList*>(static_cast<const ObjectManager*>(this)->ByIdList(kind, side));
}

const GroupList* ObjectManager::ByIdList(int kind, int side) const {
    // Clusters share one list for all sides, so this has to come before the side is checked.
    if (kind == WOGroup::kCluster) return &clustersById_;
    // The side is used as an array index below; one out of range answers null, which callers must
    // expect.
    if (side < 0 || side >= kSides) return nullptr;
    switch (kind) {
        case WOGroup::kFlight: return &flightsById_[side];
        case WOGroup::kLegion: return &legionsById_[side];
        case WOGroup::kBattleGroup: return &battleGroupsById_[side];
        default: return nullptr;
    }
}

// Takes over the group. A kind or side without a list means the group is deleted here, so a caller
// must not touch it afterwards unless its kind always has a list.
void ObjectManager::FileMissionGroup(WOGroup* group) {
    const int kind = group->Kind();
    // A flight's side is read from its id, just as FindOwnGroup does; if the two differed, the
    // flight would be filed where no look-up finds it.
    const int side = kind == WOGroup::kFlight ? FlightSide(group->Id()) : group->Side();
    GroupList* byId = ByIdList(kind, side);
    if (!byId) {
        debug("WARNING: Group %d of side %d and kind %d left out of the mission\n", group->GroupNumber(), side, kind);
        delete group;
        return;
    }
    // The group number is the index, which makes look-ups direct but leaves null slots for unused
    // numbers. Walks over the lists by id have to test for them.
    byId->SetAt(group->GroupNumber(), group);
    switch (kind) {
        case WOGroup::kBattleGroup:
            // Battle groups and legions are updated from the start. A flight joins the active
            // groups only when it starts, and a cluster is not put among them here.
            activeGroups_.Append(group);
            battleGroups_.Append(group);
            break;
        case WOGroup::kFlight: waitingFlights_.Append(group); break;
        case WOGroup::kLegion:
            legions_.Append(group);
            activeGroups_.Append(group);
            break;
        case WOGroup::kCluster: clusters_.Append(group); break;
    }
}

void ObjectManager::SortWaitingFlights() {
    // Stable, so flights with the same start time keep the order in which they were filed.
    std::stable_sort(waitingFlights_.begin(), waitingFlights_.end(), [](WOGroup* a, WOGroup* b) {
        return AsFlight(a)->StartTime() < AsFlight(b)->StartTime();
    });
}

const TheatreDesc* ObjectManager::CurrentTheatreDesc() const {
    if (theatreOverride_) return theatreOverride_;
    const Campaign* campaign = Campaign::Instance();
    const TheatreDesc* desc = campaign ? campaign->CurrentTheatreDesc() : nullptr;
    if (desc) return desc;
    // A campaign theatre without a description of its own flies on the
    // data set's map.
    return missionTheatreDesc_ ? missionTheatreDesc_ : theatredesc::DataSet();
}

namespace {

// The first ship of a side's battle group: a carrier's.
Ship* MissionCarrier(int side, int groupNumber) {
    // Goes through the global because it is handed to missionatc::Create as a plain function.
    // Answers null while the battle group is not filed or is empty, and when its first member is
    // not a ship.
    if (!g_ObjectManager) return nullptr;
    WOID id;
    id.Set(WOGroup::kBattleGroup, side, groupNumber, 0);
    WOGroup* group = g_ObjectManager->FindGroup(id);
    return group && group->Count() > 0 ? dynamic_cast<Ship*>(group->Member(0)) : nullptr;
}

// The bases of a mission flown in the campaign's theatre: one adapter for
// each of the theatre's air bases, under the base's own id.
std::unique_ptr<MissionTheatre> CampaignBases(const TheatreMan& theatre) {
    auto bases = std::make_unique<MissionTheatre>();
    for (int i = 0; i < theatre.CATCCount(); ++i) {
        theatre::CATC* adapter = theatre.CATCAt(i);
        // Empty entries are left out, so a position in airBases need not match the theatre's own
        // index.
        if (!adapter) continue;
        auto base = std::make_unique<TheatreBaseCATC>(adapter);
        base->FollowCampaign();
        bases->airBases.push_back(std::move(base));
    }
    return bases;
}

}  // namespace

// The order matters: battle groups are filed before the traffic control is created, since its
// carrier look-up searches them; theatre and bases are given to Flight before any flight is made;
// sorting and the grid wait until all groups are filed.
void ObjectManager::CreateMissionObjects(WOD* database, TheatreMan* theatre) {
    if (database) database_ = database;
    missionBuilt_ = true;
    // The test mission brings its own map, bases and values; the campaign's
    // theatre has them in the campaign.
    MissionTheatre* mission = dynamic_cast<MissionTheatre*>(theatre);
    missionTheatreDesc_ = mission ? mission->Description() : nullptr;
    Campaign* campaign = Campaign::Instance();
    // True only for the campaign's own theatre. Any other one, the test mission's included, gets
    // no campaign bases and no player target.
    campaignMission_ = campaign && theatre && theatre == campaign->TheatreMan();
    playerTargetId_ = campaignMission_ ? campaign->PlayerTargetId() : WOID::Null();
    // Only the test mission carries values; groups of the campaign's theatre get 0.
    const auto valueOf = [&](WOID id) { return mission ? mission->ExtraOf(id).value : 0; };

    // The battle groups make their ships in this mission's database too.
    SetGroupDatabase(database_);
    for (int side = 0; side < kSides; ++side)
        for (int i = 0; i < missionseam::BattleGroupCount(theatre, side); ++i)
            if (WOGroup* group = missionseam::MakeBattleGroup(theatre, side, i)) FileMissionGroup(group);
    // The campaign's mission flies from the campaign theatre's air bases.
    if (campaignMission_) campaignBases_ = CampaignBases(*theatre);
    // Handed over as a plain pointer, null when neither source exists. campaignBases_ keeps
    // ownership and is released only after missionatc::Destroy.
    missionatc::Create(mission ? mission : campaignBases_.get(), MissionCarrier);
    Flight::SetTheatre(mission);
    Flight::SetBases(campaignBases_.get());
    for (int side = 0; side < kSides && theatre; ++side) {
        const Theatre::Census c = theatre->SideCensus(side);
        // Sides without groups of any kind are left out of the log. The census is used for nothing
        // else.
        if (c.flights + c.placed + c.statics + c.battle == 0) continue;
        debug("Theatre: side %d: %d flights (%d aircraft, %d squadrons, %d targets), %d placed groups, %d static "
              "groups, %d battle groups\n",
              side, c.flights, c.aircraft, c.squadrons, c.targets, c.placed, c.statics, c.battle);
    }
    for (int side = 0; side < kSides && theatre; ++side) {
        for (int i = 0; i < theatre->FlightCount(side); ++i)
            if (const AirTaskingOrderElement* element = theatre->FlightAt(side, i)) {
                Flight* flight = new Flight(*element);
                debug("Flight: created flight %d of side %d, %d aircraft, start %d ms\n", flight->GroupNumber(),
                      flight->Side(), flight->Count(), flight->StartTime());
                // Until the planner routes it, a flight may have no waypoints:
                // it stays parked at its base.
                if (element->Waypoints().Count() == 0)
                    debug("WARNING: Flight: flight %d of side %d has no waypoints\n", flight->GroupNumber(),
                          flight->Side());
                // The flight is not used after this line, because filing may delete it.
                FileMissionGroup(flight);
            }
        for (int i = 0; i < theatre->PlacedGroupCount(side); ++i)
            if (const PlacedGroup* group = theatre->PlacedGroupAt(side, i))
                FileMissionGroup(new Legion(*group, valueOf(group->Id())));
    }
    for (int i = 0; theatre && i < theatre->StaticGroupCount(); ++i)
        if (const StaticGroup* group = theatre->StaticGroupAt(i)) {
            // Can still be used after filing: clusters always have a list, so FileMissionGroup
            // does not delete this one.
            Cluster* cluster = new Cluster(*group, valueOf(group->Id()));
            FileMissionGroup(cluster);
            // Nothing of it stands: it goes at once.
            if (cluster->Count() == 0) QueueGroupRemoval(cluster);
        }
    // Filing appended the flights side by side; StartDueFlights looks only at the front and needs
    // them by start time.
    SortWaitingFlights();

    // One list of the flights of all sides, without the empty slots. The grid and the counts below
    // both use it.
    GroupList flights;
    for (const GroupList& list : flightsById_)
        for (WOGroup* flight : list)
            if (flight) flights.Append(flight);
    grid_.Build(CurrentTheatreDesc(), flights, legions_, clustersById_, battleGroups_);

    // The mission's instance count of every type, for the property records.
    PropertyManager* properties = PropertyManager::Instance();
    if (!properties) return;
    // One counter for each type, so a member's type is the index. A type beyond the table is not
    // counted.
    std::vector<int32_t> counts(properties->TypeCount(), 0);
    auto count = [&](const GroupList& groups) {
        for (const WOGroup* group : groups) {
            if (!group) continue;
            for (int i = 0; i < group->Count(); ++i)
                if (const size_t type = group->Member(i)->Type(); type < counts.size()) ++counts[type];
        }
    };
    count(flights);
    count(legions_);
    count(clusters_);
    count(battleGroups_);
    // Added to the record, not stored over it: two flights of four aircraft of one type raise its
    // count by 8.
    for (int type = 0; type < properties->TypeCount(); ++type)
        if (ObjectProperty* record = properties->Get(type)) record->missionCount += counts[type];
}

// Runs at the end of a mission and again from the destructor, so each step has to cope with lists
// that are already empty.
void ObjectManager::DestroyMissionObjects() {
    missionatc::Destroy();
    // Both queues are dropped, not worked off, since the groups they concern are about to be
    // deleted.
    killQueue_.Clear();
    revivals_.Clear();
    Flight::SetTheatre(nullptr);
    playerAircraft_.Clear();
    ejectionObject_.Clear();
    deathViewObject_.Clear();
    targetPoint_.Clear();
    cells_.reset();
    mapWidth_ = mapHeight_ = kDefaultMapCells;
    resolving_ = false;
    playerFlight_ = nullptr;
    playerTargetId_ = WOID::Null();

    grid_.Clear();
    if (database_) {
        // Clears out what was queued earlier, so that the loop below queues only the loose objects
        // still left.
        database_->DeleteQueued();
        for (int i = 0; i < looseObjects_.Count(); ++i) database_->QueueDelete(looseObjects_.At(i));
    }
    // Members of all groups go before any group is deleted, so every group still exists while
    // members are being destroyed.
    for (int side = 0; side < kSides; ++side)
        for (const GroupList* list : {&flightsById_[side], &legionsById_[side], &battleGroupsById_[side]})
            for (WOGroup* group : *list)
                if (group) group->DestroyMembers();
    for (WOGroup* cluster : clustersById_)
        if (cluster) cluster->DestroyMembers();
    DeleteGroups();
    // Frees what the steps above have queued; the count logged next is taken after that.
    if (database_) database_->DeleteQueued();
    // Without a built mission, as on a second run from the destructor, there is nothing to report.
    if (missionBuilt_) debug("STATUS: World objects left after the mission: %d\n", WOD::ObjectCount());
    missionBuilt_ = false;
    campaignMission_ = false;
    // Flight holds only a plain pointer to the bases, so it is taken back before they are
    // released.
    Flight::SetBases(nullptr);
    campaignBases_.reset();
    missionTheatreDesc_ = nullptr;
}

// Groups are deleted through the lists by id alone. The working lists hold the same pointers and
// are only cleared; deleting through them too would free a group twice.
void ObjectManager::DeleteGroups() {
    for (int side = 0; side < kSides; ++side) {
        for (GroupList* list : {&flightsById_[side], &legionsById_[side], &battleGroupsById_[side]}) {
            for (WOGroup* group : *list) delete group;
            list->Clear();
        }
    }
    for (WOGroup* cluster : clustersById_) delete cluster;
    clustersById_.Clear();
    for (GroupList* list : {&clusters_, &legions_, &activeGroups_, &battleGroups_, &activeFlights_, &waitingFlights_,
                            &reserveFlights_, &removalQueue_})
        list->Clear();
    // The pairs are plain pointers and must not outlive the objects.
    collisionPairs_.Clear();
}

void ObjectManager::StartSimulation() {
    for (WOGroup* cluster : clustersById_)
        if (cluster) cluster->PreStartInitialize();
    // Flights are not prepared here: ActivateFlight does that for each one when it starts.
    ForEachLegionAndBattleGroup([](WOGroup* group) { group->PreStartInitialize(); });
    BuildActivityMap();
    SetLegionActivity();
}

// Legions and battle groups synchronise first and their kills are settled before the flights'
// turn. The flights' own kills follow, and removals come last.
void ObjectManager::SynchronizeGroups() {
    ForEachLegionAndBattleGroup([](WOGroup* group) { group->Synchronize(); });
    ProcessKills();
    // A copy: flights that leave the active list during the pass do not
    // disturb it.
    resolving_ = true;
    const GroupList flights = activeFlights_;
    // Skips flights without members and those held by a human.
    for (WOGroup* flight : flights)
        if (flight->Count() > 0 && !flight->HumanHeld()) flight->Synchronize();
    // Lowered before ProcessKills, in the same order as EndFrame.
    resolving_ = false;
    ProcessKills();
    ProcessGroupRemovals();
}

void ObjectManager::EndSimulationGroups() {
    // Without the activity map there are no levels to bring down.
    if (!cells_) return;
    for (int i = 0; i < activeGroups_.Count(); ++i) activeGroups_[i]->SetActivityLevel(WOGroup::kActivityLow);
}

// ---- per-frame passes

void ObjectManager::ReportFlightCount() const {
    if (std::getenv("FLIGHTS")) debugWatch("Num Flights", "%5d", activeFlights_.Count());
}

// The caller has already taken the flight off the waiting or reserve list; here it joins both
// active lists. It is prepared before its position is read for the activity level. A flight held
// by a human gets the high level wherever it is.
void ObjectManager::ActivateFlight(Flight* flight) {
    activeFlights_.Append(flight);
    activeGroups_.Append(flight);
    flight->PreStartInitialize();
    flight->SetActivityLevel(flight->HumanHeld() ? WOGroup::kActivityHigh : ActivityLevelAt(flight->Position()));
    debug("Flight: flight %d of side %d started at %u ms (start time %d), activity %d\n", flight->GroupNumber(),
          flight->Side(), GameClock::GameTime(), flight->StartTime(), flight->ActivityLevel());
}

// A due flight that waits for the battle manager is only set aside here; TakeWaitingFlight
// activates it when one is asked for.
void ObjectManager::StartFlight(Flight* flight) {
    if (flight->FlightFlags() & Flight::kWaitsForBattleManager)
        reserveFlights_.Append(flight);
    else
        ActivateFlight(flight);
}

void ObjectManager::StartDueFlights() {
    // Starts every due flight at the front in one pass and stops at the first that is not due.
    // With starts at 1000, 2000 and 5000, a pass at 2000 starts two.
    while (waitingFlights_.Count() > 0 && Now() >= AsFlight(waitingFlights_[0])->StartTime()) {
        Flight* flight = AsFlight(waitingFlights_[0]);
        // Taken off before it is started, so the flight is not in two lists and the loop moves on.
        waitingFlights_.RemoveRange(0, 0);
        StartFlight(flight);
    }
    ReportFlightCount();
}

// Hands out a flight from the reserve that fits mission and side, already activated, or null when
// none fits.
Flight* ObjectManager::TakeWaitingFlight(int mission, int side, const ATC* control) {
    for (int i = 0; i < reserveFlights_.Count(); ++i) {
        Flight* flight = AsFlight(reserveFlights_[i]);
        if (flight->StartTime() > Now()) return nullptr;
        if (flight->Mission() != mission || flight->Side() != side) continue;
        // Without a control the home base does not matter.
        if (control && flight->HomeATC() != control) continue;
        reserveFlights_.RemoveAtSwap(i);
        ActivateFlight(flight);
        return flight;
    }
    return nullptr;
}

int32_t ObjectManager::NextFlightStartTime() const {
    // -1 tells the caller that no flight is waiting.
    return waitingFlights_.Count() > 0 ? static_cast<const Flight*>(waitingFlights_[0])->StartTime() : -1;
}

void ObjectManager::AddGroup(WOGroup* group) {
    if (group->Kind() == WOGroup::kFlight) {
        Flight* flight = AsFlight(group);
        // A flight due exactly now is not started here but put on the waiting list, where
        // StartDueFlights accepts equal times.
        if (flight->StartTime() < Now()) {
            StartFlight(flight);
            ReportFlightCount();
        } else {
            waitingFlights_.Append(nullptr);
            for (int i = waitingFlights_.Count() - 1; i > 0; --i) waitingFlights_[i] = waitingFlights_[i - 1];
            waitingFlights_[0] = flight;
        }
    } else if (group->Kind() == WOGroup::kBattleGroup) {
        battleGroups_.Append(group);
    }
    // A started flight is in the list already: it is updated once a frame.
    if (std::find(activeGroups_.begin(), activeGroups_.end(), group) == activeGroups_.end()) activeGroups_.Append(group);
    group->Synchronize();
}

void ObjectManager::UpdateAll() {
    // Counts taken first: objects made during the pass (explosions, wrecks)
    // wait for the next frame, and a list that grows under the walk is read
    // by index, never through a stale pointer.
    const int groups = activeGroups_.Count();
    // The second bound is for a list that shrinks during the pass, when the count taken first
    // would reach past its end.
    for (int i = 0; i < groups && i < activeGroups_.Count(); ++i) activeGroups_[i]->Update();
    const int loose = looseObjects_.Count();
    for (int i = 0; i < loose && i < looseObjects_.Count(); ++i) looseObjects_.At(i)->Update();
}

// Only noted here; EndFrame carries the collision out. Both objects have to exist until then.
void ObjectManager::AddCollisionPair(WorldObject* first, WorldObject* second, int32_t hits) {
    collisionPairs_.Append(CollisionPair{first, second, hits});
}

void ObjectManager::EndFrame() {
    resolving_ = true;
    // Reads the count anew each time, so pairs added by a collision are handled in the same frame.
    for (int i = 0; i < collisionPairs_.Count(); ++i) {
        // A copy, because a pair appended during Collide may move the list's storage.
        const CollisionPair pair = collisionPairs_[i];
        Note("collide", pair.first);
        // Only the first object is told; a pair that must act on both has to be added both ways
        // round.
        pair.first->Collide(pair.second);
        if (g_NetConnection) g_NetConnection->SendCollision(pair.second, pair.first);
    }
    collisionPairs_.Clear();
    // Kills wait until all pairs are done, so no pair is left with an object that ProcessKills has
    // taken away.
    resolving_ = false;
    ProcessKills();
    ProcessGroupRemovals();
    ProcessRevivals();
    Note("verify");
    // Comes last, when kills, removals and revivals have settled the lists it is checked against.
    grid_.Verify(activeFlights_, battleGroups_);
}

void ObjectManager::QueueGroupRemoval(WOGroup* group) { removalQueue_.Append(group); }

void ObjectManager::ProcessGroupRemovals() {
    // Takes each entry off before working on it, so groups queued meanwhile are handled in the
    // same call. A group queued twice is simply not found the second time.
    while (removalQueue_.Count() > 0) {
        WOGroup* group = removalQueue_[removalQueue_.Count() - 1];
        removalQueue_.RemoveAtSwap(removalQueue_.Count() - 1);
        Note("removal", group);
        RemoveGroup(group);
    }
}

void ObjectManager::TakeOutFlight(Flight* flight) {
    // Stops at the first list that had the flight. Only the waiting list needs its order kept.
    if (!RemoveSwap(activeFlights_, flight) && !RemoveOrdered(waitingFlights_, flight))
        RemoveSwap(reserveFlights_, flight);
}

// Takes a group out of the frame's work without deleting it. Its slot by id stays, so FindGroup
// still finds it until DeleteGroups.
void ObjectManager::RemoveGroup(WOGroup* group) {
    if (group->Kind() == WOGroup::kFlight) {
        TakeOutFlight(AsFlight(group));
        ReportFlightCount();
    } else if (group->Kind() == WOGroup::kBattleGroup) {
        RemoveSwap(battleGroups_, group);
    }
    RemoveSwap(activeGroups_, group);
}

// Called once the last member is gone. Unlike RemoveGroup it also drops legions and clusters from
// their own lists and takes the group off the grid.
void ObjectManager::GroupDestroyed(WOGroup* group) {
    Note("destroyed", group, group->Count());
    RemoveSwap(activeGroups_, group);
    switch (group->Kind()) {
        case WOGroup::kFlight: {
            Flight* flight = AsFlight(group);
            TakeOutFlight(flight);
            ReportFlightCount();
            // Such a flight goes back to waiting and is sorted in by start time. The early return
            // keeps it on the grid.
            if (flight->FlightFlags() & Flight::kRestartsWhenDestroyed) {
                waitingFlights_.Append(flight);
                SortWaitingFlights();
                return;
            }
            break;
        }
        case WOGroup::kLegion: RemoveSwap(legions_, group); break;
        case WOGroup::kCluster: RemoveSwap(clusters_, group); break;
        case WOGroup::kBattleGroup: RemoveSwap(battleGroups_, group); break;
        default:
            debugFatal("Recieved notification of death of all members of a group of unknown type (%d)\n",
                       group->Kind());
    }
    grid_.RemoveGroup(group);
}

// ---- look-ups

WOGroup* ObjectManager::FindGroup(const WOID& id) const {
    if (id.IsNull()) return nullptr;
    const int kind = id.GroupType();
    // An id of unknown kind gets a warning and null here; FindOwnGroup would end in debugFatal for
    // the same id.
    if (kind > WOGroup::kBattleGroup) {
        debug("WARNING: Invalid group type %d.\n", kind);
        return nullptr;
    }
    return FindOwnGroup(id);
}

WOGroup* ObjectManager::FindOwnGroup(const WOID& id) const {
    if (id.IsNull()) return nullptr;
    const int kind = id.GroupType();
    // Kind 0 names no group, which sends FindObject on to the loose objects.
    if (kind == 0) return nullptr;
    if (kind > WOGroup::kBattleGroup) debugFatal("Invalid group type %d.\n", kind);
    // Must choose the side as FileMissionGroup does, or the group is looked for in the wrong list.
    const GroupList* list = ByIdList(kind, kind == WOGroup::kFlight ? FlightSide(id) : id.Side());
    const int number = id.GroupNumber();
    // A number past the end and an unused slot both answer null.
    return list && number < list->Count() ? (*list)[number] : nullptr;
}

WorldObject* ObjectManager::FindObject(const WOID& id) const {
    if (id.IsNull()) return nullptr;
    // When the group exists its answer is final, even null; loose objects are searched only for
    // ids without a group.
    if (const WOGroup* group = FindGroup(id)) return group->FindMember(id);
    for (int i = 0; i < looseObjects_.Count(); ++i)
        if (looseObjects_.At(i)->Id() == id) return looseObjects_.At(i);
    return nullptr;
}

WorldObject* ObjectManager::CurrentPlayer() const {
    // Tried in this order, so the death view hides the ejection and the ejection hides the
    // aircraft.
    for (const WORef* ref : {&deathViewObject_, &ejectionObject_, &playerAircraft_})
        if (WorldObject* object = ref->Get()) return object;
    return nullptr;
}

WorldObject* ObjectManager::Player() const {
    if (WorldObject* object = CurrentPlayer()) {
        // Arms the warning again for the next time the player is missing.
        warnedNoPlayer_ = false;
        return object;
    }
    // Callers ask every frame: once per stretch without a player is enough.
    if (!warnedNoPlayer_) debug("WARNING: using NULL Player pointer!!!\n");
    warnedNoPlayer_ = true;
    return nullptr;
}

ControlObject* ObjectManager::PlayerController() const {
    // Asks for the aircraft itself, not CurrentPlayer, so an ejection or death view does not
    // change whose controller is answered.
    WorldObject* aircraft = playerAircraft_.Get();
    return aircraft ? aircraft->Controller() : nullptr;
}

void ObjectManager::SetLocalPlayer(WorldObject* object) {
    playerAircraft_.Set(object);
    // The group is read once, here; null clears the aircraft and the flight together.
    playerFlight_ = object ? object->Group() : nullptr;
}
