// The controller of every ship: it steers toward the station its battle
// group assigns at speeds that fall with the group's damage, turns an
// alerted carrier across the group's course, carries the aircraft aboard a
// carrier along when the deck moves, defends with chaff and flares and
// reports incoming weapons to the group. The same unit holds the frame
// transfer the aircraft controllers use to ride a moving deck.
#pragma once

#include <cstdint>
#include <memory>

#include "control/aibase.h"
#include "control/dispense.h"
#include "shell/orient.h"
#include "shell/vectort.h"
#include "shell/wopos.h"

class BattleGroup;
class Ghost;
class Ship;
struct StoreGathering;

class AIShip : public AIBase {
public:
    // Radians per second, and units per second, when the type gives none.
    static constexpr float kDefaultCruiseRate = 0.05235988f;
    static constexpr float kDefaultAlertRate = 0.06981317f;
    static constexpr float kDefaultChaseRate = 0.05235988f;
    static constexpr float kDefaultChaseSpeed = 18.0f;
    static constexpr float kDegree = 0.017453293f;
    // Whole units: beyond the chase distance a ship heading for its station
    // runs; within the hold distance it keeps its heading; an alerted
    // carrier further than the cross distance from its station turns
    // across the group's course.
    static constexpr float kChaseDistance = 1000.0f;
    static constexpr float kHoldDistance = 300.0f;
    static constexpr float kCrossDistance = 500.0f;
    static constexpr float kHoldAngle = 0.34907f;
    static constexpr float kInitialTurnOffset = 0.785398f;

    AIShip(WorldObject* owner, WOInit* init);
    ~AIShip() override;

    void Synchronize() override;
    void PreStartInitialize() override;
    void Think() override;
    void Move() override;
    void DetectedBy(WorldObject*, int) override {}
    void WeaponLockedOn(WorldObject* weapon, WorldObject* target) override;
    void WeaponLockLost(WorldObject* weapon, WorldObject* target) override;
    void WeaponApproaching(WorldObject* weapon, int flag) override;
    int EvaluateDamage(WorldObject* striker, int points, int hitPoints, int percent, int state) override;
    bool Destroyed(WorldObject* killer, WorldObject* weapon) override;
    void Detach() override;
    int ResetMotion(int arg) override;
    // What the other machines believe of the ship; null outside a network
    // game.
    const Ghost* NetGhost() const { return ghost_.get(); }

    // The speed toward a station at distance; also picks the turn rate.
    float MaxSpeed(float distance, bool headingToward);
    float CurrentRate() const;
    bool HasStore(uint16_t type) const;
    void AddStores(StoreGathering& gathering) const;

    double StationDistance() const { return stationDistance_; }
    double StationBearing() const { return stationBearing_; }
    void SetStationDistance(double distance) { stationDistance_ = distance; }
    void SetStationBearing(double bearing) { stationBearing_ = bearing; }
    bool Alerted() const { return alert_ != 0; }
    void SetAlerted(bool alert) { alert_ = alert ? 1 : 0; }
    bool HasRadar() const { return hasRadar_ != 0; }
    float CurrentSpeed() const { return currentSpeed_; }
    float TurnOffset() const { return turnOffset_; }
    float CruiseRate() const { return cruiseRate_; }
    float AlertRate() const { return alertRate_; }
    float ChaseRate() const { return chaseRate_; }
    float ChaseSpeed() const { return chaseSpeed_; }
    bool MoveEnabled() const { return moveEnabled_ != 0; }
    void SetMoveEnabled(bool enabled) { moveEnabled_ = enabled ? 1 : 0; }
    Ship* OwnerShip() const { return ship_; }
    BattleGroup* Group() const;

    // Whether ships move at all: not in campaign generation types 4-6 (set
    // by every ship controller made).
    static bool ShipsMove() { return shipsMove_; }
    // The signed angle (radians, 0 to 2 pi, counter-clockwise positive)
    // from a to b, both horizontal; 0 when either has no length.
    static float SignedAngle(const Vectort<float>& a, const Vectort<float>& b);

private:
    // The ship's frame turned clockwise (seen from above) by angle.
    void Turn(float angle);

    Ship* ship_ = nullptr;
    std::unique_ptr<Ghost> ghost_;
    // The ship's frame before this move, for the aircraft aboard.
    WOPosition motionPosition_;
    WOMatrixOrient motionFrame_{&motionPosition_};
    float deltas_[3] = {};
    double stationDistance_ = 0.0;
    double stationBearing_ = 0.0;
    float cruiseRate_ = kDefaultCruiseRate;
    float alertRate_ = kDefaultAlertRate;
    float chaseRate_ = kDefaultChaseRate;
    float chaseSpeed_ = kDefaultChaseSpeed;
    float currentSpeed_ = 0.0f;
    float currentRate_ = kDefaultCruiseRate;
    uint8_t moveEnabled_ = 1;
    uint8_t alert_ = 0;
    uint8_t hasRadar_ = 0;
    bool aboardKilled_ = false;
    float turnOffset_ = kInitialTurnOffset;
    float lastThink_ = 0.0f;
    float lastMove_ = 0.0f;
    ChaffFlareDispenser dispenser_;

    static inline bool shipsMove_ = true;
};

// Carries an aircraft on a moving deck from the old frame into the new one:
// its position kept relative to the frame (or put on the deck point given in
// the frame's own coordinates), its orientation turned by the three deltas
// (about x, y, then the vertical clockwise). Counted.
void TransferFrame(WorldObject& aircraft, const WOMatrixOrient& oldFrame, const WOMatrixOrient& newFrame,
                   float deltaX, float deltaY, float deltaZ, const Vectort<Fint>* deckPoint = nullptr);
int FrameTransferCount();
// A point kept where it was relative to the frame as the frame moves.
WOPosition CarriedPoint(const WOPosition& point, const WOMatrixOrient& oldFrame, const WOMatrixOrient& newFrame);
