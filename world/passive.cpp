/*
 * Places a motionless structure from its init data and hands an airfield surface's centre line to
 * the outline code to get its bounding band.
 */
#include "world/passive.h"

#include "shell/belowterr.h"
#include "shell/propmgr.h"
#include "world/airfield.h"
#include "world/woinit.h"
#include "world/factory.h"

PassiveObject::PassiveObject(uint16_t type, ControlObject* controller, RenderObject* renderer, const WOInit* init)
    : WorldObject(type, controller, renderer, init), orient_(&Position()) {
    if (!init) return;
    Position() = *init->Position();
    const int64_t z = Position().z.Raw();
    // Raw heights -2560000 to -2559745 are a marker, not a height, so the terrain height there
    // replaces them.
    if (z >= kOnGroundRaw && z <= kOnGroundRaw + 255) Position().z = TerrainHeight(Position());
    // Adds a quarter turn: a placed heading of 0 becomes about 1.5708 radians.
    if (const auto* placed = dynamic_cast<const PlacedInit*>(init)) orient_.SetHeading(placed->heading + 1.570796326794896f);
    group_ = init->Group();
}

int PassiveObject::DamageAgainst(WorldObject* victim, float distance, float radius) {
    (void)victim, (void)distance, (void)radius;
    return HitPoints();
}

void AirfieldObject::BoundingPoly(BlockList<WOPosition>& list) {
    const ObjectProperty* p = Property();
    AirfieldOutline(centreLine_, AirfieldHalfWidth(p ? p->fullExtent[0] : 0), list);
}

VEX_OBJECT_FACTORY(Create_PassiveObject, PassiveObject);
VEX_OBJECT_FACTORY(Create_AirfieldObject, AirfieldObject);
