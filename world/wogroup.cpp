/*
 * Passes calls on to a group's members, keeps each member's group pointer and index in step with
 * the list, and moves the cursor of groups with a route. Members are destroyed through the
 * database's deletion queue, so a group only detaches and queues them. The cursor is a pair of
 * indices, current and previous, which StartRoute sets and the later steps move round the route as
 * a ring.
 */
#include "world/wogroup.h"

#include <cstring>

#include "control/battlemgr.h"
#include "control/controlo.h"
#include "outside/corekit/corekit.h"
#include "shell/propmgr.h"
#include "world/objman.h"
#include "world/wobject.h"
#include "world/wod.h"

namespace {

// Where a group's members go when it lets go of them: the program's
// database (a member always comes from it).
void QueueForDeletion(WorldObject* member) {
    if (g_WOD && member->InDatabase()) g_WOD->QueueDelete(member);
}

}  // namespace

WOGroup::~WOGroup() {
    // The database owns the members: destroying them here would destroy
    // them twice.
    for (WorldObject* member : members_) {
        // Deletion is deferred, so the member can outlive this group and must not keep a pointer
        // to it.
        member->SetGroup(nullptr);
        QueueForDeletion(member);
    }
}

void WOGroup::SetName(const char* name) {
    if (!name) {
        name_.reset();
        return;
    }
    const size_t length = std::strlen(name);
    name_ = std::make_unique<char[]>(length + 1);
    std::memcpy(name_.get(), name, length + 1);
}

void WOGroup::Update() {
    for (int i = 0; i < members_.Count(); ++i) members_[i]->Update();
}

void WOGroup::Synchronize() {
    for (int i = 0; i < members_.Count(); ++i) members_[i]->Synchronize();
}

void WOGroup::PreStartInitialize() {
    for (int i = 0; i < members_.Count(); ++i)
        if (ControlObject* controller = members_[i]->Controller()) controller->PreStartInitialize();
}

void WOGroup::DestroyMembers() {
    for (WorldObject* member : members_) {
        member->SetGroup(nullptr);
        member->Remove();
        QueueForDeletion(member);
    }
    members_.Clear();
}

bool WOGroup::KillMember(WorldObject* member, WorldObject* killer, WorldObject* weapon) {
    const bool killed = member->Kill(killer, weapon);
    if (killed) RemoveMember(member);
    return killed;
}

void WOGroup::SetActivityLevel(uint8_t level) {
    for (int i = 0; i < members_.Count(); ++i) members_[i]->ActivityChanged();
    StoreActivityLevel(level);
}

void WOGroup::AddMember(WorldObject* member) {
    members_.Append(member);
    member->SetGroup(this);
    // The index is the place just filled: the first member gets 0, the third 2.
    member->SetParameter(members_.Count() - 1);
}

bool WOGroup::RemoveMember(WorldObject* member) {
    int index = -1;
    for (int i = 0; i < members_.Count(); ++i) {
        if (members_[i] == member) {
            index = i;
            break;
        }
    }
    if (index < 0) return false;
    // The death is reported while the group still shows where it was.
    if (members_.Count() == 1) {
        // The side's battle manager takes the report when there is one; the object manager is told
        // only otherwise.
        if (BattleMgr* manager = BattleMgr::Get(Side()))
            manager->GroupDestroyed(this);
        else if (g_ObjectManager)
            g_ObjectManager->GroupDestroyed(this);
    }
    members_.RemoveRange(index, index);
    // The member index is what the members take as their formation slot.
    for (int i = index; i < members_.Count(); ++i) members_[i]->SetParameter(i);
    return true;
}

WorldObject* WOGroup::FindMember(const WOID& id) const {
    for (WorldObject* member : members_)
        if (member->Id() == id) return member;
    return nullptr;
}

const WOPosition& WOGroup::Position() const {
    return members_.Count() > 0 ? members_[0]->Position() : WOPosition::Zero;
}

void WOGroup::ReplenishWeapons() {
    for (WorldObject* member : members_) member->RearmStores();
}

int32_t WOGroup::AliveValue() const {
    int32_t total = 0;
    for (const WorldObject* member : members_) {
        if (member->Flags().StatusBits() != WOFlags::kAlive) continue;
        // A member without a property record adds nothing. The value is scaled by a power of two,
        // so value 3 with shift 4 adds 48; the mask holds the shift to 0-31, the range defined for
        // 32 bits.
        if (const ObjectProperty* record = member->Property())
            total += static_cast<int32_t>(uint32_t{record->value} << (record->valueShift & 31));
    }
    return total;
}

// ---- the route cursor

int ForceGroup::CurrentWaypointRadarUsage() const {
    const Waypoint* current = WaypointAt(current_);
    return current ? current->radarUsage : 0;
}

Waypoint* ForceGroup::StartRoute() {
    if (route_.Count() == 0) {
        current_ = previous_ = -1;
        return nullptr;
    }
    routeCounter_ = 0;
    previous_ = 0;
    // The group starts at waypoint 0 and heads for 1; on a route of one waypoint both indices are
    // 0.
    current_ = route_.Count() == 1 ? 0 : 1;
    SetFormation(route_[0].formation);
    return CurrentWaypoint();
}

bool ForceGroup::StepForward() {
    if (route_.Count() == 0) return false;
    previous_ = current_;
    // Wraps after the last waypoint: with four, 2 goes to 3 and 3 to 0.
    current_ = static_cast<int16_t>(current_ + 1 >= route_.Count() ? 0 : current_ + 1);
    return true;
}

Waypoint* ForceGroup::AdvanceWaypoint() {
    if (!StepForward()) return nullptr;
    // The step has made the waypoint just left behind the previous one, and its formation applies
    // from here. SkipToNextWaypoint moves the cursor the same way but leaves the formation alone.
    if (const Waypoint* previous = PreviousWaypoint()) SetFormation(previous->formation);
    return CurrentWaypoint();
}

Waypoint* ForceGroup::SkipToNextWaypoint() { return StepForward() ? CurrentWaypoint() : nullptr; }

int ForceGroup::BackToPreviousWaypoint() {
    if (route_.Count() == 0) return current_;
    previous_ = current_;
    // Wraps the other way: with four waypoints 0 goes to 3, and so does an unset cursor of -1.
    current_ = static_cast<int16_t>(current_ <= 0 ? route_.Count() - 1 : current_ - 1);
    return current_;
}
