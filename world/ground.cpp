/*
 * Puts ground units on the terrain: construction starts from the init position, formation
 * placement from the group leader's, and both then replace z with the terrain height.
 */
#include "world/ground.h"

#include "shell/belowterr.h"
#include "world/combatseam.h"
#include "world/factory.h"
#include "world/formation.h"
#include "world/formtype.h"
#include "world/wogroup.h"
#include "world/woinit.h"

GroundForce::GroundForce(uint16_t type, ControlObject* controller, RenderObject* renderer, const WOInit* init)
    : CombatObject(type, controller, renderer, init), orient_(&Position()) {
    // Without init the group stays null, so PlaceInFormation does nothing until SetGroup supplies
    // one.
    if (!init) return;
    group_ = init->Group();
    load_.LoadFor(type, Side());
    Position() = *init->Position();
    Position().z = TerrainHeight(Position());
}

void GroundForce::PlaceInFormation(int memberIndex, float heading) {
    if (!group_) return;
    const WorldObject* leader = group_->FirstMember();
    const Formation* formation = group_->Formation();
    const FormationType* record = formation ? g_FormationTypeList.Type(formation->type) : nullptr;
    // With no formation or type record the offset is zero, which lands the member on the leader's
    // own spot.
    const Vectort<Fint> offset = record ? FormationSlotPosition(*record, memberIndex, Type()) : Vectort<Fint>();
    // The same turn as the aircraft's level slots: the slot pattern faces
    // the heading.
    Vectort<Fint> turned = TurnLevel(offset, -heading);
    turned.z = Fint();
    Position() = WOPosition((leader ? leader->Position() : Position()) + turned);
    // Sampled after the move, because the height must belong to the new spot.
    Position().z = TerrainHeight(Position());
    orient_.SetHeading(heading);
}

void GroundForce::Suppress() {
    SetSuppressed(1);
    // The flag is set either way; only a local object also involves its controller.
    if (IsLocal()) Combat().SuppressController(this);
}

VEX_OBJECT_FACTORY(Create_GroundForce, GroundForce);
