/*
 * Forwards calls from world objects and views to the object manager, flights, aircraft, weapon
 * loads and predictors, so callers need only forward-declared types. Each function first tests the
 * global manager or the pointer it was given, often by casting a base pointer to the class it
 * needs. When that test fails the call does nothing or returns null, except that Kill has a
 * fallback.
 */
#include "world/woseam.h"

#include "net/msg.h"
#include "net/predict.h"
#include "net/wire.h"
#include "world/aircraft.h"
#include "world/flight.h"
#include "world/objman.h"
#include "world/weapload.h"
#include "world/wobject.h"

namespace woseam {

WorldObject* FindObject(const WOID& id) { return g_ObjectManager ? g_ObjectManager->FindObject(id) : nullptr; }

void SetLocalPlayer(WorldObject* object) {
    if (g_ObjectManager) g_ObjectManager->SetLocalPlayer(object);
}

void ResetActivityMap() {
    if (g_ObjectManager) g_ObjectManager->ResetActivityMap();
}

void Kill(WorldObject* victim, WorldObject* weapon, WorldObject* killer, bool explode) {
    // The fallback drops the explode flag and passes killer before weapon, the reverse of the
    // manager's order.
    if (g_ObjectManager)
        g_ObjectManager->Kill(victim, weapon, killer, explode);
    else if (victim)
        victim->Kill(killer, weapon);
}

void NotifyDamageState(WorldObject* object, WorldObject* weapon, WorldObject* killer) {
    (void)weapon;
    (void)killer;
    if (g_ObjectManager) g_ObjectManager->ExplodeAndNotify(object, false);
}

void ScatterPosition(WorldObject* object) {
    // A null object casts to null, so it is skipped like one of another class.
    if (auto* aircraft = dynamic_cast<AirObject*>(object)) aircraft->ScatterPosition();
}

void JoinMember(WOGroup* group, WorldObject* object) {
    if (auto* flight = dynamic_cast<Flight*>(group)) flight->JoinMember(object);
}

void AddConfigItem(WOGroup* group, int item, bool send) {
    if (auto* flight = dynamic_cast<Flight*>(group)) flight->AddConfigItem(item, send);
}

void RemoveConfigItem(WOGroup* group, int item, bool send) {
    if (auto* flight = dynamic_cast<Flight*>(group)) flight->RemoveConfigItem(item, send);
}

void SetFlightState(WOGroup* group, int state) {
    if (auto* flight = dynamic_cast<Flight*>(group)) flight->SetState(state);
}

void Rearm(WeaponLoad* load) {
    if (load) load->Rearm();
}

void Predict(WorldObject* object, const NetMessage& message) {
    auto* predictor = dynamic_cast<ShipPredictor*>(object ? object->Controller() : nullptr);
    // Three 4-byte integers at offsets 0, 4 and 8 make 12 bytes, so a message of another length is
    // dropped.
    if (!predictor || message.Length() != 12) return;
    int32_t values[3];
    for (int i = 0; i < 3; ++i) values[i] = netwire::Get<int32_t>(message.Payload() + 4 * i);
    predictor->ReceiveControls(values);
}

}  // namespace woseam
