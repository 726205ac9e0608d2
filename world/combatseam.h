// What fighting objects (launches, decoys, formation keeping, parking,
// suppression) ask of parts of the program that are still being built: the
// creation of weapons, the player's flight model, the weapon controller's
// property values, the network, the lobby statistics, traffic control and
// the AI controllers. The services installed answer as those parts do when
// they have nothing to do; tests install their own. When a part arrives its
// answer here gives way to the real call named beside it.
#pragma once

#include <cstdint>

#include "shell/matrix.h"
#include "shell/parkid.h"
#include "shell/vectort.h"
#include "shell/woid.h"
#include "shell/wopos.h"

class CATC;
class WOGroup;
class WOMatrixOrient;
class WorldObject;

class CombatServices {
public:
    virtual ~CombatServices() = default;

    // ---- run-time creation (CreateWeapon): null until it exists, so no
    //      launch makes anything.
    virtual WorldObject* CreateWeapon(uint16_t type, const WOPosition& position, const Mat3x3& orientation,
                                      WorldObject* launcher, WorldObject* target, const Vectort<Fint>& aim,
                                      const WOID& id, uint8_t armed);
    // ---- the angle of attack (radians) of the local player's flight model
    //      (FlightModel::Alpha); false while no model exists.
    virtual bool PlayerAngleOfAttack(float& alpha);
    // ---- the weapon controller's values of a weapon type: the motor's
    //      ignition delay (s) and a bullet's own speed (units per second)
    //      from its property record; 0 without one.
    virtual float IgnitionDelay(uint16_t weaponType);
    virtual float BulletSpeed(uint16_t weaponType);
    // ---- the weapon controller's decoy test (effectiveness in percent).
    virtual void OfferDecoy(WorldObject* weapon, WorldObject* decoy, int effectiveness);
    // ---- NetConnection::SendWeaponLaunch: nothing goes out while the
    //      connection is closed.
    virtual void SendWeaponLaunch(int storeIndex, const WOID& weapon, const WOID& launcher, const WOID& target,
                                  uint8_t armed);
    // ---- the lobby's launch statistics of a player's aircraft
    //      (NetPlayer::IncBombs, IncBullets, IncMissiles): outside a network
    //      game there is no record to count on.
    virtual void CountLaunch(const WorldObject& launcher, int weaponSubcategory);
    // ---- traffic control (CATCForParkID): the parking place and its
    //      direction in world coordinates; false while no traffic control
    //      serves the place.
    virtual bool ParkingPlace(ParkID park, int side, WOPosition& position, Vectort<float>& direction);
    // ---- the carrier's traffic control, told of its ship's changes
    //      (ATC::ShipNotice); nothing while the adapter has no control.
    virtual void NotifyCarrierControl(CATC* control, int a, int b);
    // ---- the carrier's traffic control (ATC::CarrierMoved, KillAboard,
    //      PlayerClearedToLand); nothing (false) while the adapter has no
    //      control.
    virtual void CarrierMoved(CATC* control, const WOMatrixOrient* oldFrame, const WOMatrixOrient* newFrame,
                              float heading, float pitch, float roll);
    virtual void KillAboard(CATC* control, WorldObject* killer, WorldObject* weapon);
    virtual bool PlayerClearedToLand(CATC* control);
    // ---- the AI controllers (AIAircraft::SetManeuverState, which the
    //      default calls; a ground unit's AIGroundForce::Suppress, which this
    //      calls) and flights
    //      (Flight::CountCompletion).
    virtual void SetManeuverState(WorldObject* aircraft, int state);
    virtual void SuppressController(WorldObject* groundForce);
    virtual void CountCompletion(WOGroup* flight);
};

// The services in use; never null.
CombatServices& Combat();
// Null goes back to the neutral answers.
void SetCombatServices(CombatServices* services);
