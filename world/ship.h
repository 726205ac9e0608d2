// Naval units: a full matrix frame, and the deck geometry that aircraft and
// the carrier's traffic control place things by.
#pragma once

#include <cstdint>

#include "shell/orient.h"
#include "world/weapload.h"
#include "world/wobject.h"

class CATC;
struct ObjectProperty;

// A ship type's handling, from its property record (kind 6; offsets in
// shell/README-objprop.md): speeds in whole units per second, turn rates in
// degrees per second as the file has them, and the rounds a ship fires at
// an incoming weapon. A record too short for a field reads 0.
struct ShipHandling {
    static constexpr int kCruiseSpeed = 956;
    static constexpr int kAlertSpeed = 960;
    static constexpr int kCruiseRate = 964;
    static constexpr int kAlertRate = 968;
    static constexpr int kChaseRate = 972;
    static constexpr int kChaseSpeed = 976;
    static constexpr int kBurstRounds = 980;
    static constexpr int kVolleyRounds = 981;

    static ShipHandling Of(const ObjectProperty* record);

    float cruiseSpeed = 0.0f;
    float alertSpeed = 0.0f;
    float cruiseRate = 0.0f;
    float alertRate = 0.0f;
    float chaseRate = 0.0f;
    float chaseSpeed = 0.0f;
    uint8_t burstRounds = 0;   // a store whose category and subcategory both have bit 2
    uint8_t volleyRounds = 0;  // a store of subcategory bit 4 otherwise
};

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
    // What the carrier's traffic control does for its ship: the aircraft
    // aboard ride along when the deck moves and die with it; the group
    // keeps its course while the player is cleared to land. Nothing (false)
    // without a traffic control.
    void CarrierMoved(const WOMatrixOrient* oldFrame, const WOMatrixOrient* newFrame, float heading, float pitch,
                      float roll);
    void KillAboard(WorldObject* killer, WorldObject* weapon);
    bool PlayerClearedToLand() const;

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
