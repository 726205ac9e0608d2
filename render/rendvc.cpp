/*
 * Keeps a 3-D cockpit model at the player's position and orientation while it is shown. Start
 * takes the camera's pose and makes the node if it can; Calc tries again on every call until that
 * succeeds. The shown_ flag carries the choice to MakeModel when the node comes later.
 */
#include "render/rendvc.h"

#include <cmath>

#include "engine/node.h"
#include "engine/nodesort.h"
#include "render/rendman.h"
#include "render/rendpit.h"
#include "render/scene.h"
#include "world/objman.h"
#include "world/wobject.h"

namespace {

// Raw positions count 1/256 of a unit, rounded to nearest: 1.999 units is 511.744, so 512, where a
// plain cast would give 511.
int32_t CameraRaw(double units) { return static_cast<int32_t>(std::lround(units * 256.0)); }

}  // namespace

void VirtualCockpitRenderer::Start() {
    if (const RenderManager* view = Manager()) {
        position_ = WOPosition::FromRaw(CameraRaw(view->position[0]), CameraRaw(view->position[1]),
                                        CameraRaw(view->position[2]));
        orientation_ = view->orientation;
    }
    shown_ = false;
    MakeModel();
}

void VirtualCockpitRenderer::Stop() {
    model_.Release();
    shown_ = false;
}

void VirtualCockpitRenderer::MakeModel() {
    if (model_.Made() || !model_.Make(kCockpitModel, kNodeNoCollision | kNodeNoFog)) return;
    PlaceModel();
    model_.Show(shown_);
}

void VirtualCockpitRenderer::PlaceModel() {
    const Vectort<double> p = position_.ToDouble();
    const double at[3] = {p.x, p.y, p.z};
    model_.Place(at, orientation_);
}

void VirtualCockpitRenderer::Calc() {
    MakeModel();
    // While hidden the pose goes stale; the first Calc after showing brings it up to date.
    if (!shown_ || !g_ObjectManager) return;
    if (WorldObject* player = g_ObjectManager->Player()) {
        position_ = player->Position();
        player->GetOrientation(orientation_);
        PlaceModel();
    }
}

void VirtualCockpitRenderer::SetShown(bool shown) {
    shown_ = shown;
    model_.Show(shown);
    RenderManager* manager = Manager();
    // Hiding ends here, leaving the eye offsets as they were.
    if (!shown || !manager) return;
    if (manager->World()) manager->Scene().SetEyeOffset(0.0f, 0.0f, 0.0f);
    // The eye moves to the panel's offset in the model.
    if (auto* pit = dynamic_cast<PitRenderer*>(manager->RendererOfKind(kPitRendererKind))) {
        Vectort<float> eye;
        pit->GetPanelEyeOffset(eye);
        manager->SetEyeOffset(eye);
    }
}
