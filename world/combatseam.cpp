/*
 * Forwards the requests that fighting objects make to the creation code, flight model, property
 * records, network, traffic control and AI controllers. Callers reach these methods through
 * Combat(), which returns whichever object SetCombatServices last installed, so a subclass can
 * replace single answers. Apart from weapon creation, which is passed straight on, the defaults
 * look up their receiver at each call and do nothing, or return 0 or false, when it is absent.
 */
#include "world/combatseam.h"

#include "campaign/theatre.h"
#include "control/aiair.h"
#include "control/aigforce.h"
#include "control/aiweapon.h"
#include "control/playerctl.h"
#include "net/netconn.h"
#include "outside/lobbykit/lobbykit.h"
#include "shell/propmgr.h"
#include "shell/weapprop.h"
#include "world/atc.h"
#include "world/creation.h"
#include "world/objman.h"
#include "world/radio.h"
#include "world/weapon.h"
#include "world/wobject.h"

namespace {

// The flight values of the weapon type's property record; 0 without one.
template <class F>
float FlightValue(uint16_t weaponType, F value) {
    // A missing manager and a type without a record both end in 0, so a caller cannot tell either
    // from a stored value of 0.
    const PropertyManager* properties = PropertyManager::Instance();
    const ObjectProperty* p = properties ? properties->Get(weaponType) : nullptr;
    return p ? static_cast<float>(value(WeaponProperty(*p))) : 0.0f;
}

}  // namespace

WorldObject* CombatServices::CreateWeapon(uint16_t type, const WOPosition& position, const Mat3x3& orientation,
                                          WorldObject* launcher, WorldObject* target, const Vectort<Fint>& aim,
                                          const WOID& id, uint8_t armed) {
    // The leading :: selects the global function; without it the name would resolve to this
    // member, which would call itself without end.
    return ::CreateWeapon(type, position, orientation, launcher, target, aim, id, armed);
}

bool CombatServices::PlayerAngleOfAttack(float& alpha) {
    // Cleared first, so alpha is 0 on every false return.
    alpha = 0.0f;
    WorldObject* player = g_ObjectManager ? g_ObjectManager->PlayerAircraft() : nullptr;
    // The cast gives null for a null controller as well as for one of another kind, so one test of
    // the model covers every missing link.
    auto* pilot = dynamic_cast<PlayerControl*>(player ? player->Controller() : nullptr);
    const KvFlightModel* model = pilot ? pilot->Model() : nullptr;
    if (!model) return false;
    alpha = model->Alpha();
    return true;
}

float CombatServices::IgnitionDelay(uint16_t weaponType) {
    return FlightValue(weaponType, [](const WeaponProperty& w) { return w.IgnitionDelay(); });
}

float CombatServices::BulletSpeed(uint16_t weaponType) {
    return FlightValue(weaponType, [](const WeaponProperty& w) { return w.ReferenceSpeed(); });
}

void CombatServices::OfferDecoy(WorldObject* weapon, WorldObject* decoy, int effectiveness) {
    if (auto* controller = dynamic_cast<AIWeapon*>(weapon ? weapon->Controller() : nullptr))
        controller->ConsiderDecoy(decoy, effectiveness);
}

void CombatServices::SendWeaponLaunch(int storeIndex, const WOID& weapon, const WOID& launcher, const WOID& target,
                                      uint8_t armed) {
    if (InNetworkGame()) g_NetConnection->SendWeaponLaunch(storeIndex, weapon, launcher, target, armed);
}

void CombatServices::CountLaunch(const WorldObject& launcher, int weaponSubcategory) {
    NetGame* game = InNetworkGame() ? NetGame::Instance() : nullptr;
    // Without a network game the callsign stays null, which also keeps game from being
    // dereferenced on the next line.
    const char* callsign = game ? RadioDirector::CallsignOf(&launcher) : nullptr;
    NetPlayer* player = callsign && *callsign ? game->Find(callsign) : nullptr;
    if (!player) return;
    // The bits are tested in order and only the first match counts: a subcategory with both the
    // bomb and the missile bit adds one bomb and no missile.
    if (weaponSubcategory & Weapon::kBomb)
        player->IncBombs();
    else if (weaponSubcategory & Weapon::kBullet)
        player->IncBullets();
    else if (weaponSubcategory & Weapon::kMissile)
        player->IncMissiles();
}

bool CombatServices::ParkingPlace(ParkID park, int side, WOPosition& position, Vectort<float>& direction) {
    ATC* control = CATCForParkID(park, side);
    // On false, position and direction keep whatever the caller had in them.
    if (!control) return false;
    position = control->ParkingSpotPosition(park);
    direction = control->ParkingSpotDirection(park);
    return true;
}

void CombatServices::NotifyCarrierControl(CATC* control, int a, int b) {
    // Two links can be missing, the adapter itself and the control behind it; either one drops the
    // notice.
    if (ATC* atc = control ? control->Control() : nullptr) atc->ShipNotice(a, b);
}

void CombatServices::CarrierMoved(CATC* control, const WOMatrixOrient* oldFrame, const WOMatrixOrient* newFrame,
                                  float heading, float pitch, float roll) {
    if (ATC* atc = control ? control->Control() : nullptr) atc->CarrierMoved(oldFrame, newFrame, heading, pitch, roll);
}

void CombatServices::KillAboard(CATC* control, WorldObject* killer, WorldObject* weapon) {
    if (ATC* atc = control ? control->Control() : nullptr) atc->KillAboard(killer, weapon);
}

bool CombatServices::PlayerClearedToLand(CATC* control) {
    const ATC* atc = control ? control->Control() : nullptr;
    return atc && atc->PlayerClearedToLand();
}

void CombatServices::SetManeuverState(WorldObject* aircraft, int state) {
    if (auto* pilot = aircraft ? dynamic_cast<AIAircraft*>(aircraft->Controller()) : nullptr)
        pilot->SetManeuverState(state);
}

void CombatServices::SuppressController(WorldObject* groundForce) {
    if (auto* controller = dynamic_cast<AIGroundForce*>(groundForce ? groundForce->Controller() : nullptr))
        controller->Suppress();
}

void CombatServices::CountCompletion(WOGroup* flight) { (void)flight; }

namespace {

CombatServices g_neutral;
// Starts at the neutral object, so Combat() has something to return before any installation.
CombatServices* g_services = &g_neutral;

}  // namespace

CombatServices& Combat() { return *g_services; }

// Only the pointer is kept and ownership stays with the caller: an installed object must outlive
// its use, so pass null before destroying it.
void SetCombatServices(CombatServices* services) { g_services = services ? services : &g_neutral; }
