#include "world/ship.h"

#include <cmath>

#include "world/aircraft.h"
#include "world/combatseam.h"
#include "world/woinit.h"
#include "world/factory.h"

int SnapDeckHeading(int degrees) {
    const int r = degrees % 7;
    return r < 5 ? degrees - r : degrees + 7 - r;
}

Ship::Ship(uint16_t type, ControlObject* controller, RenderObject* renderer, const WOInit* init)
    : CombatObject(type, controller, renderer, init), orient_(&Position()) {
    if (!init) return;
    Position() = *init->Position();
    group_ = init->Group();
    Mat3x3 matrix;
    matrix.PreRotateX(3.14159265358979323846);
    orient_.SetMatrix(matrix);
    orient_.SetAuxA(0.0f);
    load_.LoadFor(type, Side());
}

void Ship::SetPose(const WOPosition& position, const Vectort<float>& lookVector, float speed, bool withPitch) {
    SetPoseOf(*this, position, lookVector, speed, withPitch);
}

void Ship::TurnOver() { TurnOverOf(*this); }

void Ship::NotifyCarrierControl(int a, int b) {
    if (carrierControl_) Combat().NotifyCarrierControl(carrierControl_, a, b);
}

void Ship::DeckPosition(WOPosition& out, const Vectort<float>& offset) const {
    const int degrees = SnapDeckHeading(static_cast<int>(storedHeading_ * 57.29577951f));
    const double a = degrees / 57.29577951;
    const double c = std::cos(a), s = std::sin(a);
    const double x = offset.x, y = -offset.y;
    const Vectort<float> turned{static_cast<float>(x * c - y * s), static_cast<float>(x * s + y * c), -offset.z};
    out = WOPosition(Position() + turned.ToFint());
}

VEX_OBJECT_FACTORY(Create_Ship, Ship);
