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

// ---- kill processing (ObjectManager::Kill, ExplodeAndNotify)
// Until kill processing exists a kill is the victim's own: it dies and
// leaves the world (WorldObject::Kill).
void Kill(WorldObject* victim, WorldObject* weapon, WorldObject* killer, bool explode);
// Sends the object's new damage state to the other machines: nothing to
// send to outside a network game.
void NotifyDamageState(WorldObject* object, WorldObject* weapon, WorldObject* killer);

// ---- flights (Flight::AddConfigItem, RemoveConfigItem, SetState)
// Without flights there is no count to keep.
void AddConfigItem(WOGroup* group, int item, bool send);
void RemoveConfigItem(WOGroup* group, int item, bool send);
void SetFlightState(WOGroup* group, int state);

// ---- weapon loads (WeaponLoad::Rearm)
void Rearm(WeaponLoad* load);

// ---- network predictors (PredictorBase, message 24)
void Predict(WorldObject* object, const NetMessage& message);

}  // namespace woseam
