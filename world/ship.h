// Naval units: a full matrix frame, and the deck geometry that aircraft and
// the carrier's traffic control place things by.
#pragma once

#include <cstdint>

#include "shell/orient.h"
#include "world/weapload.h"
#include "world/wobject.h"

class CATC;

// Whole degrees snapped to the nearest multiple of 7 as the deck uses it: a
// remainder (with the sign of the degrees) below 5 rounds down, else up.
int SnapDeckHeading(int degrees);

class Ship : public CombatObject {
public:
    Ship(uint16_t type, ControlObject* controller, RenderObject* renderer, const WOInit* init);

    Mat3x3& GetOrientation(Mat3x3& matrix) const override { return orient_.GetMatrix(matrix); }
    void SetOrientation(const Mat3x3& matrix) override { orient_.SetMatrix(matrix); }
    WOOrient* Orient() override { return &orient_; }
    const WOOrient* Orient() const override { return &orient_; }
    void SetGroup(WOGroup* group) override { group_ = group; }
    WOGroup* Group() override { return group_; }
    const WOGroup* Group() const override { return group_; }
    virtual bool IsShip() const { return true; }
    WeaponLoad* GetWeaponLoad() override { return &load_; }

    // As an aircraft's (world/aircraft.h).
    void SetPose(const WOPosition& position, const Vectort<float>& lookVector, float speed, bool withPitch);
    void TurnOver();
    WOPosition LocalToWorld(const Vectort<Fint>& local) const {
        WOPosition out;
        return orient_.LocalToWorld(out, local);
    }
    Vectort<Fint> WorldToLocal(const WOPosition& world) const {
        Vectort<Fint> out;
        return orient_.WorldToLocal(out, world);
    }
    // The carrier's traffic control (not owned); null for other ships.
    CATC* CarrierControl() const { return carrierControl_; }
    void SetCarrierControl(CATC* control) { carrierControl_ = control; }
    // Passes two values to the carrier's traffic control when there is one.
    void NotifyCarrierControl(int a, int b);

    // The heading (radians) the ship controller keeps.
    float StoredHeading() const { return storedHeading_; }
    void SetStoredHeading(float heading) { storedHeading_ = heading; }
    // The world position of a deck offset (x forward, y and z as the
    // models have them, negated here), turned by the snapped heading.
    void DeckPosition(WOPosition& out, const Vectort<float>& offset) const;

private:
    WOMatrixOrient orient_;
    WOGroup* group_ = nullptr;
    ShipWeaponLoad load_;
    CATC* carrierControl_ = nullptr;
    float storedHeading_ = 0.0f;
    int32_t spare_[2] = {};
};

extern "C" WorldObject* Create_Ship(uint16_t type, int* sizeOut, void* memory, void* controllerMemory,
                                    void* rendererMemory, WOInit* init);
