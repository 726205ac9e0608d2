#include "render/rendvc.h"

#include <cmath>

#include "render/rendman.h"
#include "render/rendpit.h"
#include "render/scene.h"
#include "world/objman.h"
#include "world/wobject.h"

namespace {

int32_t CameraRaw(double units) { return static_cast<int32_t>(std::lround(units * 256.0)); }

}  // namespace

void VirtualCockpitRenderer::Start() {
    if (const RenderManager* view = Manager()) {
        position_ = WOPosition::FromRaw(CameraRaw(view->position[0]), CameraRaw(view->position[1]),
                                        CameraRaw(view->position[2]));
        orientation_ = view->orientation;
    }
    shown_ = false;
}

void VirtualCockpitRenderer::Stop() { shown_ = false; }

void VirtualCockpitRenderer::Calc() {
    if (!shown_ || !g_ObjectManager) return;
    if (WorldObject* player = g_ObjectManager->Player()) {
        position_ = player->Position();
        player->GetOrientation(orientation_);
    }
}

void VirtualCockpitRenderer::SetShown(bool shown) {
    shown_ = shown;
    RenderManager* manager = Manager();
    if (!shown || !manager) return;
    if (manager->World()) manager->Scene().SetEyeOffset(0.0f, 0.0f, 0.0f);
    // The eye moves to the panel's offset in the model.
    if (auto* pit = dynamic_cast<PitRenderer*>(manager->RendererOfKind(kPitRendererKind))) {
        Vectort<float> eye;
        pit->GetPanelEyeOffset(eye);
        manager->SetEyeOffset(eye);
    }
}
