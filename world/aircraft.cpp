/*
 * Places, orients and arms aircraft. The base constructor takes position, group and parking place
 * from the init record; the two derived constructors then fill their own weapon load, which needs
 * that group. Afterwards an aircraft is put on a parking place, set straight on its formation
 * slot, or brought towards the slot step by step. Both formation paths get their target from
 * SlotPosition, which adds the aircraft's drift to the slot offset and works from the group's
 * first member.
 */
#include "world/aircraft.h"

#include <cmath>

#include "control/controlo.h"
#include "outside/corekit/corekit.h"
#include "shell/propmgr.h"
#include "shell/randtab.h"
#include "world/combatseam.h"
#include "world/factory.h"
#include "world/formation.h"
#include "world/wogroup.h"
#include "world/woinit.h"

namespace {

constexpr double kHalfTurn = 3.14159;

}  // namespace

void SetPoseOf(WorldObject& object, const WOPosition& position, const Vectort<float>& lookVector, float speed,
               bool withPitch) {
    object.Position() = position;
    object.Orient()->SetAuxA(speed);
    Mat3x3 m;
    object.GetOrientation(m);
    // The look is expressed along the object's present axes, so both turns are relative to the
    // frame it already has. A local look of (3, 4, -5) turns by atan2(4, 3) about z, then pitches
    // by atan2(5, 5), 45 degrees.
    const Vectort<float> local{m.Row(0).Dot(lookVector), m.Row(1).Dot(lookVector), m.Row(2).Dot(lookVector)};
    m.PreRotateZ(std::atan2(local.y, local.x));
    // After the turn the look lies in the frame's x-z plane.
    if (withPitch) m.PreRotateY(std::atan2(-local.z, std::hypot(local.x, local.y)));
    object.SetOrientation(m);
}

void TurnOverOf(WorldObject& object) {
    Mat3x3 m;
    m.PreRotateX(kHalfTurn);
    object.SetOrientation(m);
}

AirObject::AirObject(uint16_t type, ControlObject* controller, RenderObject* renderer, const WOInit* init)
    : CombatObject(type, controller, renderer, init), orient_(&Position()), jitter_(FormationJitter::Random()) {
    // Without an init record the object stays bare: no group, no position and no starting frame.
    if (!init) return;
    Position() = *init->Position();
    group_ = init->Group();
    if (const auto* member = dynamic_cast<const FlightMemberInit*>(init)) parkId_ = member->parkId;
    Mat3x3 m;
    m.PreRotateX(3.14159012);
    orient_.SetMatrix(m);
    orient_.SetAuxA(0.0f);
}

void AirObject::SetParameter(int value) {
    if (ControlObject* controller = Controller()) controller->SetParameter(value);
}

float AirObject::GroundClearance() const {
    const ObjectProperty* p = Property();
    // The extent is in 1/256 units: 512 gives 2.0 units, or 2.5 with the gear down. A type without
    // properties counts as 0.
    const float half = p ? static_cast<float>(p->halfThirdExtent) / 256.0f : 0.0f;
    return gearDown_ ? half + 0.5f : half;
}

void AirObject::PlaceAtParking() {
    WOPosition place;
    Vectort<float> direction;
    if (!Combat().ParkingPlace(parkId_, Side(), place, direction)) return;
    place.z.SetRaw(place.z.Raw() + static_cast<int32_t>(std::lround(GroundClearance() * 256.0f)));
    Position() = place;
    orient_.SetAuxA(0.0f);
    orient_.SetHeading(-VectorHeading(direction));
    RendererCall((static_cast<uint32_t>(parkId_.Value()) >> 30) & 1);
}

WOPosition AirObject::SlotPosition(int slot, bool useLeaderFrame, WorldObject*& leaderOut) const {
    if (!group_) debugFatal("Combatant not a member of any group");
    WorldObject* leader = group_->FirstMember();
    // An empty group makes the aircraft its own leader, so the callers can use leaderOut without a
    // null test.
    leaderOut = leader ? leader : const_cast<AirObject*>(this);
    Vectort<Fint> offset;
    if (const Formation* formation = group_->Formation()) formation->SlotOffset(offset, slot);
    offset += jitter_.offset;
    WOPosition out;
    if (useLeaderFrame) return leaderOut->Orient()->LocalToWorld(out, offset);
    out = leaderOut->Position() + TurnLevel(offset, -leaderOut->Orient()->Heading());
    return out;
}

void AirObject::PlaceInFormation(int slot, bool useLeaderFrame) {
    WorldObject* leader = nullptr;
    const WOPosition place = SlotPosition(slot, useLeaderFrame, leader);
    // The step comes after the slot was worked out, so the new drift shows at the next placement.
    jitter_.Step();
    Position() = place;
    Mat3x3 m;
    orient_.SetMatrix(leader->GetOrientation(m));
    orient_.SetAuxA(leader->Speed());
}

void AirObject::MoveToFormation(int slot, bool useLeaderFrame, float step) {
    WorldObject* leader = nullptr;
    const WOPosition place = SlotPosition(slot, useLeaderFrame, leader);
    // With 100 units to go and a step of 0.1, half is 50 and advance 5: 95 units remain, and the
    // speed is the leader's plus 50. Under 1 unit, or with a step of 2 or more, the join ends on
    // the slot.
    if (approach_ <= 0.0f) approach_ = Position().Distance(place);
    const float half = approach_ / 2;
    const float advance = half * step;
    if (advance >= approach_ || approach_ < 1.0f) {
        Position() = place;
        orient_.SetAuxA(leader->Speed());
        if (IsLocal() && !IsPlayer()) Combat().SetManeuverState(this, kInFormation);
        // The remaining distance is left as it is; SetApproachDistance(0) makes the next call
        // measure a new join.
        Combat().CountCompletion(group_);
        return;
    }
    orient_.SetAuxA(leader->Speed() + half);
    approach_ -= advance;
    // Only the direction from the slot is kept and its length is reset to approach_, so the
    // aircraft follows a slot that moves with the leader.
    const Vectort<double> away = (Position() - place).ToDouble();
    const double length = away.Length();
    // Already on the slot: nothing to come in along.
    Position() = length > 0.0 ? WOPosition(place + (away * (approach_ / length)).ToFint()) : place;
}

void AirObject::ScatterPosition() {
    for (Fint* coordinate : {&Position().x, &Position().y}) {
        const int side = NextRandom() % 100;
        const int32_t units = 2000 + NextRandom() % 5000;
        *coordinate += Fint::FromUnits(side < 50 ? -units : units);
    }
}

// Called from the derived constructors because the load is their member and does not exist yet
// while AirObject is being built.
void AirObject::LoadStores(uint16_t type, const WOInit& init, AircraftWeaponLoad& load) {
    const auto* member = dynamic_cast<const FlightMemberInit*>(&init);
    if (member && member->customLoadout) {
        load.SetLoadout(type, Side(), member->customLoadout);
        return;
    }
    const WOGroup* group = Group();
    load.SetLoadoutFromGroup(type, group ? group->Mission() : 0, Side());
}

NonPlayerAircraft::NonPlayerAircraft(uint16_t type, ControlObject* controller, RenderObject* renderer,
                                     const WOInit* init)
    : AirObject(type, controller, renderer, init) {
    if (init) LoadStores(type, *init, load_);
}

PlayerAircraft::PlayerAircraft(uint16_t type, ControlObject* controller, RenderObject* renderer, const WOInit* init)
    : AirObject(type, controller, renderer, init) {
    if (!init) return;
    // The player's own type also flies in AI flights: their pilots carry
    // their mission's stores as any AI aircraft does, not the player's
    // built-in ones only.
    if (!Flags().HasState(WOFlags::kPlayer)) {
        LoadStores(type, *init, load_);
        return;
    }
    const auto* member = dynamic_cast<const FlightMemberInit*>(init);
    load_.SetLoadout(type, Side(), member ? member->customLoadout : nullptr);
}

VEX_OBJECT_FACTORY(Create_NonPlayerAircraft, NonPlayerAircraft);
VEX_OBJECT_FACTORY(Create_PlayerAircraft, PlayerAircraft);
