/*
 * Sets up a ship from its init data, reads its handling out of a raw property record and works out
 * world positions on its deck. Events that concern the aircraft aboard are passed to Combat()
 * together with carrierControl_, and are dropped while that is null. Deck positions follow the
 * stored heading, not the orientation matrix.
 */
#include "world/ship.h"

#include <cmath>
#include <cstring>

#include "world/aircraft.h"
#include "world/combatseam.h"
#include "world/woinit.h"
#include "world/factory.h"
#include "shell/propmgr.h"

namespace {

// Copies the bytes instead of casting the pointer, so the offset need not be aligned for T. The
// whole field must fit: the float at 976 needs a record of at least 980 bytes.
template <class T>
T Field(const ObjectProperty* record, int offset) {
    T value{};
    if (record && offset + int(sizeof(T)) <= record->RecordSize())
        std::memcpy(&value, record->Record() + offset, sizeof value);
    return value;
}

}  // namespace

ShipHandling ShipHandling::Of(const ObjectProperty* record) {
    ShipHandling h;
    h.cruiseSpeed = Field<float>(record, kCruiseSpeed);
    h.alertSpeed = Field<float>(record, kAlertSpeed);
    h.cruiseRate = Field<float>(record, kCruiseRate);
    h.alertRate = Field<float>(record, kAlertRate);
    h.chaseRate = Field<float>(record, kChaseRate);
    h.chaseSpeed = Field<float>(record, kChaseSpeed);
    h.burstRounds = Field<uint8_t>(record, kBurstRounds);
    h.volleyRounds = Field<uint8_t>(record, kVolleyRounds);
    return h;
}

// 18 leaves 4 and gives 14, while 19 leaves 5 and gives 21. Negative remainders are all below 5,
// so negative degrees snap towards zero: -13 gives -7.
int SnapDeckHeading(int degrees) {
    const int r = degrees % 7;
    return r < 5 ? degrees - r : degrees + 7 - r;
}

Ship::Ship(uint16_t type, ControlObject* controller, RenderObject* renderer, const WOInit* init)
    : CombatObject(type, controller, renderer, init), orient_(&Position()) {
    // Without init data the ship has no group and its weapon load is not filled here.
    if (!init) return;
    Position() = *init->Position();
    group_ = init->Group();
    Mat3x3 matrix;
    // A half turn about X reverses y and z, the same two axes that DeckPosition negates.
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

void Ship::CarrierMoved(const WOMatrixOrient* oldFrame, const WOMatrixOrient* newFrame, float heading, float pitch,
                        float roll) {
    if (carrierControl_) Combat().CarrierMoved(carrierControl_, oldFrame, newFrame, heading, pitch, roll);
}

void Ship::KillAboard(WorldObject* killer, WorldObject* weapon) {
    if (carrierControl_) Combat().KillAboard(carrierControl_, killer, weapon);
}

bool Ship::PlayerClearedToLand() const {
    return carrierControl_ && Combat().PlayerClearedToLand(carrierControl_);
}

void Ship::DeckPosition(WOPosition& out, const Vectort<float>& offset) const {
    // The degrees are cut to whole ones before snapping: 0.35 radians is 20.05 degrees, cut to 20
    // and snapped to 21.
    const int degrees = SnapDeckHeading(static_cast<int>(storedHeading_ * 57.29577951f));
    const double a = degrees / 57.29577951;
    const double c = std::cos(a), s = std::sin(a);
    const double x = offset.x, y = -offset.y;
    const Vectort<float> turned{static_cast<float>(x * c - y * s), static_cast<float>(x * s + y * c), -offset.z};
    out = WOPosition(Position() + turned.ToFint());
}

VEX_OBJECT_FACTORY(Create_Ship, Ship);
