// Aircraft in the world: the player's and everyone else's. They fly in a
// moving frame, belong to a flight, carry an aircraft load, keep their place
// in the flight's formation (with a slow drift, world/jitter.h) and start
// from a parking place or a formation slot.
#pragma once

#include <cstdint>

#include "shell/orient.h"
#include "shell/parkid.h"
#include "world/jitter.h"
#include "world/weapload.h"
#include "world/wobject.h"

// Shared by aircraft and ships: the position, the speed and a turn of the
// frame towards lookVector (in the object's own frame: heading, then with
// withPitch the climb or dive).
void SetPoseOf(WorldObject& object, const WOPosition& position, const Vectort<float>& lookVector, float speed,
               bool withPitch);
// The frame turned upside down from level: the world's axes with y and z
// flipped, as frames are kept.
void TurnOverOf(WorldObject& object);

class AirObject : public CombatObject {
public:
    // Maneuver state an AI aircraft takes once on its slot.
    static constexpr int kInFormation = 6;

    AirObject(uint16_t type, ControlObject* controller, RenderObject* renderer, const WOInit* init);

    void SetGroup(WOGroup* group) override { group_ = group; }
    WOGroup* Group() override { return group_; }
    const WOGroup* Group() const override { return group_; }
    // The controller learns it (the AI's formation slot).
    void SetParameter(int value) override;
    Mat3x3& GetOrientation(Mat3x3& matrix) const override { return orient_.GetMatrix(matrix); }
    void SetOrientation(const Mat3x3& matrix) override { orient_.SetMatrix(matrix); }
    WOOrient* Orient() override { return &orient_; }
    const WOOrient* Orient() const override { return &orient_; }
    WeaponLoad* GetWeaponLoad() override = 0;
    virtual AircraftWeaponLoad* Stores() = 0;
    virtual const AircraftWeaponLoad* Stores() const = 0;
    virtual int32_t* FormationRecord() { return &formationRecord_; }

    // Whole units from the centre down to the wheels (or the belly with the
    // gear up).
    float GroundClearance() const;
    void SetPose(const WOPosition& position, const Vectort<float>& lookVector, float speed, bool withPitch) {
        SetPoseOf(*this, position, lookVector, speed, withPitch);
    }
    // On the place traffic control gives the ParkID, standing, facing along
    // the place. Nothing changes while no traffic control serves it.
    void PlaceAtParking();
    // On the slot of the flight's formation, in the leader's frame when
    // useLeaderFrame, else level with the leader's heading; the drift takes
    // one step.
    void PlaceInFormation(int slot, bool useLeaderFrame);
    // One step of the join: the distance to the slot shrinks by the factor
    // 1 - step / 2; when it is done the aircraft is on the slot and its
    // flight counts the completion.
    void MoveToFormation(int slot, bool useLeaderFrame, float step);
    void TurnOver() { TurnOverOf(*this); }
    // Moves the position 2000 to 6999 units either way in x and in y.
    void ScatterPosition();

    bool GearDown() const { return gearDown_; }
    void SetGearDown(bool down) { gearDown_ = down; }
    ParkID Park() const { return parkId_; }
    void SetPark(ParkID park) { parkId_ = park; }
    const FormationJitter& Jitter() const { return jitter_; }
    FormationJitter& Jitter() { return jitter_; }
    // Whole units still to go in a join; not positive measures it afresh.
    float ApproachDistance() const { return approach_; }
    void SetApproachDistance(float distance) { approach_ = distance; }

protected:
    // Fills the load from the member record's own loadout, else from the
    // group's mission.
    void LoadStores(uint16_t type, const WOInit& init, AircraftWeaponLoad& load);

private:
    // The slot's world position with the current drift; the leader through
    // leaderOut. False without a group (which ends the program).
    WOPosition SlotPosition(int slot, bool useLeaderFrame, WorldObject*& leaderOut) const;

    WOMovingOrient orient_;
    WOGroup* group_ = nullptr;
    bool gearDown_ = true;
    FormationJitter jitter_;
    ParkID parkId_;
    float approach_ = 0.0f;
    int32_t formationRecord_ = 0;
};

class NonPlayerAircraft : public AirObject {
public:
    NonPlayerAircraft(uint16_t type, ControlObject* controller, RenderObject* renderer, const WOInit* init);

    WeaponLoad* GetWeaponLoad() override { return &load_; }
    AircraftWeaponLoad* Stores() override { return &load_; }
    const AircraftWeaponLoad* Stores() const override { return &load_; }

private:
    AircraftWeaponLoad load_;
};

class PlayerAircraft : public AirObject {
public:
    PlayerAircraft(uint16_t type, ControlObject* controller, RenderObject* renderer, const WOInit* init);

    WeaponLoad* GetWeaponLoad() override { return &load_; }
    AircraftWeaponLoad* Stores() override { return &load_; }
    const AircraftWeaponLoad* Stores() const override { return &load_; }

private:
    PlayerWeaponLoad load_;
};

extern "C" WorldObject* Create_NonPlayerAircraft(uint16_t type, int* sizeOut, void* memory, void* controllerMemory,
                                                 void* rendererMemory, WOInit* init);
extern "C" WorldObject* Create_PlayerAircraft(uint16_t type, int* sizeOut, void* memory, void* controllerMemory,
                                              void* rendererMemory, WOInit* init);
