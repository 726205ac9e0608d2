#include "world/combatseam.h"

#include "control/aigforce.h"
#include "world/wobject.h"

WorldObject* CombatServices::CreateWeapon(uint16_t type, const WOPosition& position, const Mat3x3& orientation,
                                          WorldObject* launcher, WorldObject* target, const Vectort<Fint>& aim,
                                          const WOID& id, uint8_t armed) {
    (void)type, (void)position, (void)orientation, (void)launcher, (void)target, (void)aim, (void)id, (void)armed;
    return nullptr;
}

bool CombatServices::PlayerAngleOfAttack(float& alpha) {
    alpha = 0.0f;
    return false;
}

float CombatServices::IgnitionDelay(uint16_t weaponType) { return (void)weaponType, 0.0f; }

float CombatServices::BulletSpeed(uint16_t weaponType) { return (void)weaponType, 0.0f; }

void CombatServices::OfferDecoy(WorldObject* weapon, WorldObject* decoy, int effectiveness) {
    (void)weapon, (void)decoy, (void)effectiveness;
}

void CombatServices::SendWeaponLaunch(int storeIndex, const WOID& weapon, const WOID& launcher, const WOID& target,
                                      uint8_t armed) {
    (void)storeIndex, (void)weapon, (void)launcher, (void)target, (void)armed;
}

void CombatServices::CountLaunch(const WorldObject& launcher, int weaponSubcategory) {
    (void)launcher, (void)weaponSubcategory;
}

bool CombatServices::ParkingPlace(ParkID park, int side, WOPosition& position, Vectort<float>& direction) {
    (void)park, (void)side, (void)position, (void)direction;
    return false;
}

void CombatServices::NotifyCarrierControl(CATC* control, int a, int b) { (void)control, (void)a, (void)b; }

void CombatServices::SetManeuverState(WorldObject* aircraft, int state) { (void)aircraft, (void)state; }

void CombatServices::SuppressController(WorldObject* groundForce) {
    if (auto* controller = dynamic_cast<AIGroundForce*>(groundForce ? groundForce->Controller() : nullptr))
        controller->Suppress();
}

void CombatServices::CountCompletion(WOGroup* flight) { (void)flight; }

namespace {

CombatServices g_neutral;
CombatServices* g_services = &g_neutral;

}  // namespace

CombatServices& Combat() { return *g_services; }

void SetCombatServices(CombatServices* services) { g_services = services ? services : &g_neutral; }
