/*
 * Gives a creation record its defaults, derives its flags from the property record of its type,
 * and supplies the orientation a new object starts with.
 */
#include "world/woinit.h"

#include <numbers>

#include "shell/propmgr.h"

WOInit::WOInit() : flags(WOFlags::FromBytes(WOFlags::kLocal | WOFlags::kOnGround, 9, 0, 0)) {}

const Mat3x3* WOInit::Orientation() const {
    static const Mat3x3 identity;
    return &identity;
}

void WOInit::SetType(uint16_t newType) {
    type = newType;
    if (newType == kNoType) return;
    PropertyManager* properties = PropertyManager::Instance();
    const ObjectProperty* p = properties ? properties->Get(newType) : nullptr;
    // Without a property manager or record the new type stays stored, but the flags keep their
    // earlier values.
    if (!p) return;
    flags.Set(p->category, p->subcategory, p->function);
    flags.SetState(WOFlags::kHasRadar, p->radar != 0);
}

const Mat3x3* PlacedInit::Orientation() const {
    static Mat3x3 matrix;
    matrix.SetIdentity();
    matrix.PreRotateX(std::numbers::pi);
    matrix.PreRotateZ(static_cast<double>(heading));
    return &matrix;
}
