// What an AI aircraft asks of the traffic control of an air base or a
// carrier while it taxis out, takes off and lands. The traffic control
// itself comes with the ships and bases; until then the directory finds
// none (every aircraft keeps flying its route) and tests install their own
// airfield.
#pragma once

#include <cstdint>

#include "shell/parkid.h"
#include "shell/vectort.h"
#include "shell/wopos.h"

class Flight;
class WorldObject;

class ATC {
public:
    virtual ~ATC() = default;

    virtual bool IsUsable() const { return true; }
    virtual bool IsCarrier() const { return false; }
    // Seconds between the take-offs of a flight's members.
    virtual float TakeoffInterval() const { return 0.0f; }
    virtual WOPosition Position() const = 0;

    // ---- parking and taxiing out
    virtual bool SlotState(ParkID id) const = 0;
    virtual void SetSlotByte(ParkID id) = 0;
    virtual void OccupySlot(ParkID id) = 0;
    virtual WOPosition StartTaxiOut(ParkID id) = 0;
    virtual WOPosition NextTaxiOutPoint(ParkID id) = 0;
    // The taxi route is run: the aircraft stands at the runway's start.
    virtual bool IsAirborne(ParkID id) const = 0;
    virtual WOPosition RunwayFarEnd(ParkID id) const = 0;

    // ---- landing
    virtual bool RequestParking(WorldObject* aircraft, ParkID id) = 0;
    virtual WOPosition RunwayInitialPoint(ParkID id) const = 0;
    virtual WOPosition RunwayOuterGlidePoint(ParkID id) const = 0;
    virtual WOPosition RunwayInnerGlidePoint(ParkID id) const = 0;
    virtual WOPosition RunwaySecondApproachPoint(ParkID id) const = 0;
    virtual WOPosition RunwayPatternPoint(ParkID id) const = 0;
    virtual bool IsBelowThreshold(const WOPosition& at, float gearHeight, ParkID id) const = 0;
    virtual Vectort<float> RunwayDirection(ParkID id) const = 0;
};

// Where the aircraft find their traffic controls.
class ATCDirectory {
public:
    virtual ~ATCDirectory() = default;
    // The control a flight lands at (selector: the aircraft's transport
    // role); null when none takes it.
    virtual ATC* FindATCFor(Flight* flight, const WOPosition& at, int selector) = 0;
    // The control of a parking place.
    virtual ATC* ForParkID(ParkID id, int selector) = 0;
};

// Null goes back to no traffic control.
void SetATCDirectory(ATCDirectory* directory);
ATC* FindATCFor(Flight* flight, const WOPosition& at, int selector);
ATC* CATCForParkID(ParkID id, int selector);
