/*
 * Carries out in the local world what the network layer asks for and answers its questions about
 * that world. Objects arrive as ids, which Named turns into pointers at the start of each call
 * that takes them. When the object a call acts on can't be found, the call does nothing; secondary
 * objects such as a target or a speaker are passed on as null instead. The remaining calls go to
 * the campaign, the simulator or the object manager and fall back to a fixed answer or no action
 * when that is absent.
 */
#include "world/wonet.h"

#include "campaign/campaign.h"
#include "control/controlo.h"
#include "shell/matrix.h"
#include "shell/propmgr.h"
#include "shell/simulator.h"
#include "world/creation.h"
#include "world/flight.h"
#include "world/objman.h"
#include "world/radio.h"
#include "world/weapload.h"
#include "world/wobject.h"

namespace {

WorldObject* Named(const WOID& id) {
    // A non-null result also proves that the object manager exists, so callers use g_ObjectManager
    // after it without a test of their own.
    return g_ObjectManager && !id.IsNull() ? g_ObjectManager->FindObject(id) : nullptr;
}

}  // namespace

NetWorld::Object WorldNet::Find(const WOID& id) {
    WorldObject* object = Named(id);
    // An unknown id gives a default record, in which nothing has been filled in.
    if (!object) return {};
    Object found;
    found.exists = true;
    found.local = object->IsLocal();
    found.alive = object->IsAlive();
    if (WeaponLoad* load = object->GetWeaponLoad()) found.stores = load->StoreCount();
    const WOGroup* group = object->Group();
    // Configuration items are reported only for members of a flight; other objects keep the
    // record's default.
    if (group && group->Kind() == WOGroup::kFlight) found.items = Flight::kConfigItems;
    return found;
}

void WorldNet::Kill(const WOID& victim, const WOID& weapon, const WOID& killer) {
    // Only the victim has to be found; a weapon or killer that is already gone goes on as null.
    if (WorldObject* object = Named(victim)) g_ObjectManager->Kill(object, Named(weapon), Named(killer), true);
}

void WorldNet::KillBySide(const WOID& victim, int side) {
    if (WorldObject* object = Named(victim)) g_ObjectManager->KillBySide(object, side);
}

void WorldNet::Explode(const WOID& id) {
    if (WorldObject* object = Named(id)) g_ObjectManager->Explode(object, false);
}

void WorldNet::Launch(const WOID& launcher, int store, const WOID& target, const WOID& weapon, int option) {
    WorldObject* object = Named(launcher);
    // The cast below is unchecked, so this test is what makes it valid.
    if (!object || !object->IsCombatant()) return;
    static_cast<CombatObject*>(object)->LaunchWeapon(store, Named(target), weapon, static_cast<uint8_t>(option), -1);
}

bool WorldNet::EffectKnown(int type) {
    PropertyManager* properties = PropertyManager::Instance();
    // A type counts as known when it has a property record; without a property manager no type
    // does.
    return properties && properties->Get(type) != nullptr;
}

void WorldNet::CreateEffect(int type, const WOPosition& position) {
    // The message carries no orientation: the effect stands upright.
    CreateNetworkEffect(static_cast<uint16_t>(type), position, Mat3x3(), false);
}

void WorldNet::CreateExplosion(const WOPosition& position, int type) {
    if (g_ObjectManager) g_ObjectManager->CreateExplosion(position, static_cast<uint16_t>(type), false);
}

void WorldNet::Deliver(const WOID& id, const NetMessage& message) {
    if (WorldObject* object = Named(id)) object->ReceiveMessage(message);
}

void WorldNet::RadioCall(float frequency, const WOID& speaker, const WOID& recipient, int id) {
    RadioDirector::Receive(frequency, Named(speaker), Named(recipient), id);
}

void WorldNet::RadioText(float frequency, const WOID& speaker, const WOID& recipient, const char* text) {
    RadioDirector::ReceiveText(frequency, Named(speaker), Named(recipient), text);
}

void WorldNet::TellPlayer(const char* text, float frequency) {
    ControlObject* player = g_ObjectManager ? g_ObjectManager->PlayerController() : nullptr;
    // No object stands behind this text, so the speaker is null.
    if (player) player->ReceiveRadioText(nullptr, text, frequency);
}

void WorldNet::LogAircraft(uint32_t gameTime) {
    if (!g_ObjectManager) return;
    for (const WOGroup* flight : g_ObjectManager->ActiveFlights()) {
        // The flight is tested in the loop condition, so a null entry in the list ends the inner
        // loop at once and the next flight follows.
        for (int i = 0; flight && i < flight->Count(); ++i) {
            const WorldObject* aircraft = flight->Member(i);
            if (!aircraft || !aircraft->IsA(WOFlags::kAircraft)) continue;
            const WOID& id = aircraft->Id();
            const WOPosition& at = aircraft->Position();
            debug("NETPOS: %u ms %d/%d/%d/%d %s %s %.1f %.1f %.1f\n", gameTime, id.Side(), id.GroupType(),
                  id.GroupNumber(), id.Member(), aircraft->IsLocal() ? "local" : "remote",
                  aircraft->IsAlive() ? "alive" : "dead", at.x.Double(), at.y.Double(), at.z.Double());
        }
    }
}

bool WorldNet::SetRemotePlayer(const WOID& aircraft) {
    Campaign* campaign = Campaign::Instance();
    return campaign && campaign->SetRemotePlayer(aircraft);
}

int WorldNet::GenerationType() {
    Campaign* campaign = Campaign::Instance();
    return campaign ? campaign->GenerationType() : 0;
}

int WorldNet::PlayerSide() {
    WorldObject* aircraft = g_ObjectManager ? g_ObjectManager->PlayerAircraft() : nullptr;
    // Without a player aircraft the answer is 0.
    return aircraft ? aircraft->Side() : 0;
}

// Sound to destroyed: a machine reports its object's state after its death
// too.
int WorldNet::DamageStates() { return kDamageDestroyed + 1; }

// -1 tells the caller that there is no simulator at all.
int WorldNet::SimulatorState() { return g_Simulator ? g_Simulator->State() : -1; }

void WorldNet::SetSimulatorState(int state) {
    if (g_Simulator) g_Simulator->SetState(state);
}
