// The calls world objects and views make into parts of the program that are
// still being built: the object manager's look-ups and player bookkeeping,
// kill processing, flights and their configuration items, weapon loads and
// the network predictors. Each answers as that part does when it has
// nothing to do; when a part arrives its function here gives way to the
// real call named beside it.
#pragma once

#include "shell/woid.h"

class NetMessage;
class WeaponLoad;
class WOGroup;
class WorldObject;

namespace woseam {

// ---- object manager (ObjectManager::FindObject, SetLocalPlayer,
//      ResetActivityMap): the program's manager, when there is one.
WorldObject* FindObject(const WOID& id);
void SetLocalPlayer(WorldObject* object);
void ResetActivityMap();

// ---- kill processing (ObjectManager::Kill, ExplodeAndNotify): the
//      program's manager; without one a kill is the victim's own (it dies
//      and leaves the world, WorldObject::Kill) and nothing is sent.
void Kill(WorldObject* victim, WorldObject* weapon, WorldObject* killer, bool explode);
// Sends the object's new damage state to the other machines.
void NotifyDamageState(WorldObject* object, WorldObject* weapon, WorldObject* killer);

// ---- aircraft (AirObject::ScatterPosition): moves a shot-down aircraft
//      away instead of destroying it (the debug switch WARPDEADOBJECTS);
//      any other object stays where it is.
void ScatterPosition(WorldObject* object);

// ---- flights (Flight::AddConfigItem, RemoveConfigItem, SetState)
// A group that is not a flight keeps no count.
void AddConfigItem(WOGroup* group, int item, bool send);
void RemoveConfigItem(WOGroup* group, int item, bool send);
void SetFlightState(WOGroup* group, int state);
// (Flight::JoinMember) A respawned player rejoins its flight. Without
// flights it is placed nowhere: it never left the group's member list.
void JoinMember(WOGroup* group, WorldObject* object);

// ---- weapon loads (WeaponLoad::Rearm)
void Rearm(WeaponLoad* load);

// ---- network predictors (PredictorBase, message 24)
void Predict(WorldObject* object, const NetMessage& message);

}  // namespace woseam
