// The simulation's traffic control of an air base or a carrier. Each control
// answers in world coordinates what its campaign adapter (CATC) knows in the
// base's own: a carrier's deck answers are carried through the moving ship.
// Aircraft, flights, the cockpit and the landing signal officer ask it for
// approach points, runway ends, taxi points, parking and line-up places.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "shell/matrix.h"
#include "shell/parkid.h"
#include "shell/vectort.h"
#include "shell/woref.h"
#include "shell/wopos.h"
#include "world/wodview.h"

class CATC;
class Flight;
class Ship;
class MissionTheatre;
class WOMatrixOrient;
class WorldObject;

class ATC {
public:
    static constexpr int kOutOfService = 4;
    // Radio calls of the control to an aircraft it talks through.
    static constexpr int kTaxiCall = 24825;
    static constexpr int kTakeoffCall = 24826;
    static constexpr int kLandingCall = 24729;
    // Beyond this distance (whole units) no approach call is made.
    static constexpr float kApproachCallRange = 3704.0f;

    // Null: a control without a campaign base (a test's own).
    explicit ATC(CATC* base = nullptr);
    virtual ~ATC();
    ATC(const ATC&) = delete;
    ATC& operator=(const ATC&) = delete;

    CATC* Base() const { return base_; }

    virtual bool IsOverRunway(const WOPosition& at) const;
    virtual WOPosition Position() const;
    // Whole units.
    virtual float GroundHeight(const WOPosition& at) const;
    virtual int AirBaseId() const;
    virtual int Status() const;
    // 0 for an airfield, 5 for a carrier.
    virtual float DeckMargin() const { return 0.0f; }
    virtual void SetCarrier(Ship* ship) { (void)ship; }
    virtual Ship* Carrier() const { return nullptr; }
    virtual void RegisterAircraft(WorldObject* aircraft, bool aboard) { (void)aircraft, (void)aboard; }
    virtual void ReleaseAircraft(WorldObject* aircraft) { (void)aircraft; }
    // The ship moved its frame under the aircraft aboard.
    virtual void CarrierMoved(const WOMatrixOrient* oldFrame, const WOMatrixOrient* newFrame, float heading, float pitch,
                              float roll);
    virtual void KillAboard(WorldObject* killer, WorldObject* weapon) { (void)killer, (void)weapon; }
    // Two values the ship hands its traffic control; an airfield has no ship.
    virtual void ShipNotice(int a, int b) { (void)a, (void)b; }
    virtual void OccupySlot(ParkID id) { (void)id; }
    virtual void SetSlotByte(ParkID id) { (void)id; }
    virtual bool SlotState(ParkID id) const { return (void)id, false; }

    virtual WOPosition RunwayInitialPoint(ParkID id) const;
    virtual WOPosition RunwayThreshold(ParkID id) const;
    virtual WOPosition RunwayFarEnd(ParkID id) const;
    // The point the glide slope is measured from.
    virtual WOPosition RunwaySecondApproachPoint(ParkID id) const;
    virtual Vectort<float> RunwayDirection(ParkID id) const;
    // The taxi route of an aircraft's place, one point a call; IsAirborne
    // once the route is run and the aircraft stands at the runway's start.
    virtual WOPosition StartTaxiOut(ParkID id);
    virtual WOPosition NextTaxiOutPoint(ParkID id);
    virtual bool IsAirborne(ParkID id) const;
    virtual bool IsCarrier() const { return false; }
    virtual bool IsCarrierDeck() const { return IsCarrier(); }
    // The arresting wire (1-4) an aircraft at the position with that
    // orientation (world frame) takes; 0 none, -1 not over the deck.
    virtual int DeckQuery(const WOPosition& at, const Mat3x3& orientation) const {
        return (void)at, (void)orientation, 0;
    }
    virtual WOPosition StartTaxiIn(ParkID id);
    virtual WOPosition NextTaxiInPoint(ParkID id);
    virtual WOPosition ParkingSpotPosition(ParkID id) const;
    virtual Vectort<float> ParkingSpotDirection(ParkID id) const;
    virtual bool ParkingQuery(const WOPosition& at) const;
    // The index-th place of a line-up behind the threshold and the point it
    // faces (spacing apart along the runway, offset across it).
    virtual void LineUpPosition(int index, float heightOffset, float spacing, float lateralOffset, WOPosition& position,
                                WOPosition& toward, ParkID id, bool onGround) const;
    virtual WOPosition RunwayOuterGlidePoint(ParkID id) const;
    virtual WOPosition RunwayInnerGlidePoint(ParkID id) const;
    virtual WOPosition RunwayPatternPoint(ParkID id) const;
    // Seconds between the take-offs of a flight's members.
    virtual float TakeoffInterval() const;

    bool IsUsable() const { return Status() != kOutOfService; }
    void ApproachPoints(WOPosition out[3], ParkID id) const;
    virtual bool IsBelowThreshold(const WOPosition& at, float height, ParkID id) const;
    virtual bool RequestParking(WorldObject* aircraft, ParkID id);
    bool AssignLandingRunway(ParkID id);
    // Degrees.
    float RunwayGlideSlope(ParkID id) const;
    // Distance to the runway's pattern point; the errors (radians) of the
    // glide slope and of the line-up with the runway.
    float ApproachGeometry(const WOPosition& at, ParkID id, float& glideError, float& lineUpError) const;
    float ApproachCall(const WOPosition& at, ParkID id, float& deviation, bool& waveOff) const;
    struct Approach {
        float distance, glideError, lineUpError;
    };
    Approach ApproachValue(const WOPosition& at, ParkID id) const;
    // The player has a place here that may land and has called the ball.
    bool PlayerClearedToLand() const;

    // The id as this base reads it: its own as it is, else a runway of this
    // base.
    ParkID Resolve(ParkID id) const;
    // A call of the control to one aircraft over the radio.
    void CallAircraft(WorldObject* aircraft, int messageId) const;

protected:
    // A base answer in world coordinates; an airfield's are already.
    virtual WOPosition ToWorld(const WOPosition& basePoint) const { return basePoint; }
    virtual Vectort<float> TurnToWorld(const Vectort<float>& baseDirection) const { return baseDirection; }

    CATC* base_;

private:
    // The point of a taxi-out step, logged with the step's number.
    WOPosition LogTaxiOut(ParkID id, const WOPosition& point) const;

    // Where each aircraft's taxi route has got to, by its place, and how
    // many taxi-out steps it has taken.
    std::map<int32_t, ParkID> taxi_;
    std::map<int32_t, int> taxiSteps_;
};

class AirfieldATC : public ATC {
public:
    using ATC::ATC;
};

class CarrierATC : public ATC {
public:
    // One aircraft at a time taxis onto each of the deck's runways.
    static constexpr int kSlots = 8;

    explicit CarrierATC(CATC* base);
    ~CarrierATC() override;

    bool IsOverRunway(const WOPosition& at) const override;
    WOPosition Position() const override;
    float GroundHeight(const WOPosition& at) const override;
    int AirBaseId() const override { return 0; }
    int Status() const override;
    float DeckMargin() const override { return 5.0f; }
    void SetCarrier(Ship* ship) override;
    Ship* Carrier() const override;
    void RegisterAircraft(WorldObject* aircraft, bool aboard) override;
    void ReleaseAircraft(WorldObject* aircraft) override;
    void CarrierMoved(const WOMatrixOrient* oldFrame, const WOMatrixOrient* newFrame, float heading, float pitch,
                      float roll) override;
    void KillAboard(WorldObject* killer, WorldObject* weapon) override;
    // Kept as the last pair the ship sent: nothing aboard reads them yet.
    void ShipNotice(int a, int b) override { notice_[0] = a, notice_[1] = b; }
    int ShipNoticeValue(int i) const { return i == 0 || i == 1 ? notice_[i] : 0; }
    void OccupySlot(ParkID id) override;
    void SetSlotByte(ParkID id) override;
    bool SlotState(ParkID id) const override;
    WOPosition RunwaySecondApproachPoint(ParkID id) const override { return RunwayInitialPoint(id); }
    bool IsCarrier() const override { return true; }
    int DeckQuery(const WOPosition& at, const Mat3x3& orientation) const override;
    bool ParkingQuery(const WOPosition& at) const override { return (void)at, false; }
    void LineUpPosition(int index, float heightOffset, float spacing, float lateralOffset, WOPosition& position,
                        WOPosition& toward, ParkID id, bool onGround) const override;

    int AboardCount() const { return aboard_.Count(); }
    WorldObject* AboardAt(int index) const { return aboard_.At(index); }
    // Deck coordinates of a world position (the ship's frame).
    WOPosition ToDeck(const WOPosition& world) const;
    // On the flight deck, wherever the wires are.
    bool OverDeck(const WOPosition& at) const;

protected:
    WOPosition ToWorld(const WOPosition& deckPoint) const override;
    Vectort<float> TurnToWorld(const Vectort<float>& deckDirection) const override;

private:
    // A place's runway.
    static int Slot(ParkID id) { return (static_cast<uint32_t>(id.Value()) >> 6) & 7; }
    Ship* LiveShip() const;

    WORef ship_;
    FilteredView view_;
    ObjectList aboard_{view_};
    uint8_t slots_[kSlots] = {};  // the runways taken
    int notice_[2] = {};
};

// Where the aircraft find their traffic controls: by default the mission's
// controls (MissionControls); tests may install their own.
class ATCDirectory {
public:
    virtual ~ATCDirectory() = default;
    // The control a flight lands at (selector: the aircraft's transport
    // role); null when none takes it.
    virtual ATC* FindATCFor(Flight* flight, const WOPosition& at, int selector) = 0;
    // The control of a parking place.
    virtual ATC* ForParkID(ParkID id, int selector) = 0;
};

// Null goes back to the mission's controls.
void SetATCDirectory(ATCDirectory* directory);
ATC* FindATCFor(Flight* flight, const WOPosition& at, int selector);
ATC* CATCForParkID(ParkID id, int selector);

// The mission's controls, one per air base of the theatre, in its order.
namespace missionatc {
// Made at mission start: each adapter's own control, else an airfield or a
// carrier control by its basing; a carrier gets the first ship of its
// battle group (findShip: the group's first member, null for none).
using ShipFinder = Ship* (*)(int side, int groupNumber);
void Create(MissionTheatre* theatre, ShipFinder findShip);
// The campaign theatre's air bases and their adapters, made once when its
// theatre has airfields and no bases (Create does it first).
void MakeCampaignAirBases();
void Destroy();
int Count();
ATC* At(int index);
}  // namespace missionatc

// Sides are bits: 1 and 2 the two sides, 4 the third.
ATC* NearestATC(const WOPosition& at, int sideMask, bool includeOffMap, float minimumDistance2, float* distance);
ATC* NearestATCCached(const WOPosition& at, int sideMask, bool includeOffMap, float* distance);
ATC* NextNearestATC(const WOPosition& at, const ATC* control);
ATC* ATCForCarrier(const Ship* ship);
ATC* ATCById(int airBaseId);
ATC* ATCByName(const char* name);
bool IsOverNearestRunway(const WOPosition& at, int side, WOPosition* point);
bool IsOverNearestDeck(const WOPosition& at, int side, WOPosition* point);
