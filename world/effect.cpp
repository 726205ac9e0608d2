/*
 * Sets up effects and ejected crew from the record they are made with. An effect starts with its
 * type's own model and source, which an EffectInit may replace; the source then supplies the
 * fallback model. Without a record both constructors stop early and keep those defaults. An
 * ejection object remembers the object it left so that a later change of state can have that
 * object killed.
 */
#include "world/effect.h"

#include <cstring>

#include "shell/belowterr.h"
#include "shell/propmgr.h"
#include "world/objman.h"
#include "world/weapon.h"
#include "world/woinit.h"
#include "world/factory.h"

namespace {

int32_t OwnModel(uint16_t type) {
    const PropertyManager* properties = PropertyManager::Instance();
    const ObjectProperty* p = properties ? properties->Get(type) : nullptr;
    return p ? p->modelId : 0;
}

}  // namespace

Effect::Effect(uint16_t type, ControlObject* controller, RenderObject* renderer, const WOInit* init)
    : WorldObject(type, controller, renderer, init), orient_(&Position()), sourceType_(type) {
    modelNumber_ = OwnModel(type);
    if (!init) return;
    // Id() is copied, given a runtime number and written back, so this must happen before anyone
    // refers to the effect by id.
    WOID id = Id();
    id.AllocateRuntime();
    SetId(id);
    Position() = *init->Position();
    // Other subcategories ignore the orientation they were made with.
    if (Flags().SubCategory() == 2) orient_.SetMatrix(*init->Orientation());
    if (const auto* effect = dynamic_cast<const EffectInit*>(init)) {
        // An explicit type wins over the source object, since wreckage is made with a type and no
        // source.
        if (effect->sourceTypeOverride != -1)
            sourceType_ = static_cast<uint16_t>(effect->sourceTypeOverride);
        else if (effect->source)
            sourceType_ = effect->source->Type();
        if (effect->modelNumber != -1) modelNumber_ = effect->modelNumber;
    }
}

int Effect::DamageAgainst(WorldObject* victim, float distance, float radius) {
    (void)distance, (void)radius;
    const ObjectProperty* own = Property();
    const ObjectProperty* other = victim ? victim->Property() : nullptr;
    if (!own || !other) return 0;
    uint16_t damage = 0;
    // A record too short to hold the field leaves the damage at 0 instead of being read past its
    // end.
    if (kDamageOffset + int(sizeof damage) <= own->RecordSize())
        std::memcpy(&damage, own->Record() + kDamageOffset, sizeof damage);
    return ArmourShifted(damage, other->armour, 0);
}

int32_t Effect::FallbackModel() const { return OwnModel(sourceType_); }

EjectionObject::EjectionObject(uint16_t type, ControlObject* controller, RenderObject* renderer, const WOInit* init)
    : WorldObject(type, controller, renderer, init), orient_(&Position()) {
    if (!init) return;
    Position() = *init->Position();
    orient_.SetMatrix(*init->Orientation());
    if (const auto* effect = dynamic_cast<const EffectInit*>(init)) source_ = effect->source;
}

bool EjectionObject::OnGround() const { return TerrainHeight(Position()) >= Position().z; }

void EjectionObject::SetEjectionState(int32_t state) {
    state_ = state;
    // The source is a plain pointer, so the object must still exist when state 1 is set. Each call
    // with state 1 asks for the kill again.
    if (state == 1 && source_ && g_ObjectManager) g_ObjectManager->Kill(source_, nullptr, nullptr, false);
}

VEX_OBJECT_FACTORY(Create_Effect, Effect);
VEX_OBJECT_FACTORY(Create_EjectionObject, EjectionObject);
