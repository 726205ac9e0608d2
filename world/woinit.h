// The records that carry what a new world object needs from its creator to
// its factories: type, flags, identity, controller choice, position and the
// extras of each kind. WOD::Create hands the same record to the object, the
// renderer and the controller factory.
#pragma once

#include <cstdint>

#include "shell/matrix.h"
#include "shell/parkid.h"
#include "shell/vectort.h"
#include "shell/woflags.h"
#include "shell/woid.h"
#include "shell/wopos.h"

class Loadout;
class WOGroup;
class WorldObject;

class WOInit {
public:
    static constexpr uint16_t kNoType = 0xFFFF;

    WOInit();
    WOInit(const WOInit&) = default;
    WOInit& operator=(const WOInit&) = default;
    virtual ~WOInit() = default;

    // The group the object will belong to.
    virtual WOGroup* Group() const { return nullptr; }
    virtual const WOPosition* Position() const { return &position; }
    virtual const Mat3x3* Orientation() const;
    virtual void SetGroup(WOGroup* group) { (void)group; }
    // Back to the state the record was constructed in, so a reused record
    // carries nothing of an earlier creation.
    virtual void Reset() { *this = WOInit(); }

    // Stores the type and, unless it is kNoType, takes category,
    // subcategory, function and radar bit from its property record.
    void SetType(uint16_t newType);

    uint16_t type = kNoType;
    uint16_t spare = 0;
    WOFlags flags;
    WOID id;
    int32_t controllerIndex = 0;  // 0-4, or -1 for none
    WOPosition position;
    uint8_t skill = 0;  // 0-5: how well the controller fights
};

// Weapons and decoys (the creation manager's record).
class WeaponInit : public WOInit {
public:
    const Mat3x3* Orientation() const override { return &orientation; }
    void Reset() override { *this = WeaponInit(); }

    Mat3x3 orientation;
    WorldObject* launcher = nullptr;
    WorldObject* target = nullptr;
    float launchSpeed = 0.0f;
    Vectort<Fint> aim;
    uint8_t armed = 1;  // 0: a store released unarmed, whose motor never burns
};

// Effects and explosions: the record's own position, not the base one.
class EffectInit : public WOInit {
public:
    const WOPosition* Position() const override { return &effectPosition; }
    const Mat3x3* Orientation() const override { return &orientation; }
    void Reset() override { *this = EffectInit(); }

    WorldObject* source = nullptr;
    WOPosition effectPosition;
    Mat3x3 orientation;
    int32_t modelNumber = -1;       // -1: the effect type's own
    int16_t sourceTypeOverride = -1;  // -1: the source object's type
};

// Members of placed clusters: no controller, a heading, a group.
class PlacedInit : public WOInit {
public:
    PlacedInit() { controllerIndex = -1; }
    WOGroup* Group() const override { return group; }
    void SetGroup(WOGroup* newGroup) override { group = newGroup; }
    // Identity turned half round x, then by the heading about z. One
    // shared matrix, rebuilt on each call.
    const Mat3x3* Orientation() const override;
    void Reset() override { *this = PlacedInit(); }

    float heading = 0.0f;  // radians
    WOGroup* group = nullptr;
};

// Members of flights.
class FlightMemberInit : public WOInit {
public:
    WOGroup* Group() const override { return group; }
    void SetGroup(WOGroup* newGroup) override { group = newGroup; }
    void Reset() override { *this = FlightMemberInit(); }

    WOGroup* group = nullptr;
    Loadout* customLoadout = nullptr;
    ParkID parkId;
};
