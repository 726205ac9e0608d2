// Low-fidelity engagements and the configuration coefficients of a flight.
// First form: no engagement is settled and the coefficients stay as the
// flight was made; the engagements come with the battle managers.
#include "world/flight.h"

int Flight::s_dogfightDeaths = 0;
int Flight::s_airDefenceDeaths = 0;

void Flight::InitCoefficients() {}
void Flight::AddConfigItem(int item, bool send) { (void)item, (void)send; }
void Flight::RemoveConfigItem(int item, bool send) { (void)item, (void)send; }
void Flight::ScaleBaseCoefficient(float factor) { (void)factor; }
WorldObject* Flight::NextTarget() { return nullptr; }
void Flight::TargetScan() { targetsPresent_ = false; }
void Flight::BombingRun() {}
int Flight::BombGroup(WOGroup* target) { return (void)target, 0; }
void Flight::BombShip(WorldObject* ship) { (void)ship; }
void Flight::SuppressGroundDefences() {}
int Flight::AirToAir(Flight* enemy) { return (void)enemy, 0; }
void Flight::DogfightCheck() {}
void Flight::AirDefenceLosses() {}
void Flight::ApplyLosses(int count) { (void)count; }
