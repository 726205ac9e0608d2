#include "render/viewman.h"

#include "input/player.h"
#include "outside/settings/settings.h"
#include "shell/matrix.h"
#include "shell/simulator.h"
#include "shell/woflags.h"
#include "world/objman.h"
#include "world/wobject.h"

namespace {

// The request groups of the pilot's keys, which the death view switches off.
constexpr int kFirstPilotGroup = 2, kLastPilotGroup = 7;

}  // namespace

void ViewManager::ExplosionNotice(WorldObject* object, WorldObject* wreck) {
    (void)wreck;
    if (!object || !object->Flags().HasState(WOFlags::kPlayer) || !object->Flags().HasState(WOFlags::kLocal)) return;
    if (g_Simulator && g_Simulator->State() == Simulator::kPlayerEjected) return;
    const MissionSettings* mission = PlayerMissionSettings();
    if (mission && mission->Invulnerable()) return;
    if (Player* hub = Player::Instance())
        for (int group = kFirstPilotGroup; group <= kLastPilotGroup; ++group) hub->Deactivate(group);
    // A hair beside the wreck, upside down as the world's frames are.
    WOPosition at = object->Position();
    at.y = Fint::FromRaw(at.y.Raw() + 3);
    Mat3x3 orientation;
    orientation.PreRotateX(3.14159f);
    if (!g_ObjectManager) return;
    if (WorldObject* spirit = g_ObjectManager->CreateDeathViewObject(at, orientation, object))
        spirit->SetOrientation(orientation);
}
