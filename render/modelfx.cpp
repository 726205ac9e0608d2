#include "render/modelfx.h"

#include <cstdlib>

#include "render/objview.h"
#include "shell/gameclock.h"
#include "shell/matrix.h"
#include "world/wobject.h"
#include "world/wod.h"

namespace {

void Place(ObjectScene* scene, SceneNode* node, const WorldObject& owner) {
    const WOPosition& p = owner.Position();
    const double position[3] = {p.x.Raw() / 256.0, p.y.Raw() / 256.0, p.z.Raw() / 256.0};
    Mat3x3 orientation;
    owner.GetOrientation(orientation);
    scene->PlaceNode(node, position, orientation);
}

}  // namespace

void DecalRenderer::CreateInstance() {
    if (handle_) return;
    int count = 0;
    ModelRecord** models = Models(&count);
    ModelRecord* model = count > 0 ? models[std::rand() % count] : nullptr;
    handle_ = NewModelHandle();
    if (!AcquireModel(handle_, model)) return;
    handle_->state = ModelHandle::kReady;
    startTime_ = GameClock::GameSeconds();
    frame_ = -1;
    ObjectScene* scene = modelres::Scene();
    Place(scene, handle_->node, *owner_);
    scene->ShowNode(handle_->node, active_ != 0);
    scene->SetNodeUser(handle_->node, owner_);
}

void DecalRenderer::QueueOwnerDelete() {
    if (g_WOD && owner_ && owner_->InDatabase()) g_WOD->QueueDelete(owner_);
}

void DecalRenderer::Update(int) {
    // An effect out of sight is over.
    if (!CheckRange()) {
        QueueOwnerDelete();
        return;
    }
    ObjectScene* scene = modelres::Scene();
    if (!handle_ || !handle_->node || !handle_->model || !scene || !active_) return;
    Place(scene, handle_->node, *owner_);
    ModelRecord* model = handle_->model;
    const int frame = int((GameClock::GameSeconds() - startTime_) * kFramesPerSecond);
    if (frame >= model->count) {
        QueueOwnerDelete();
        return;
    }
    if (frame != frame_ && frame >= 0 && !model->engineMaterials.isNull()) {
        // The frames are the model's materials, switched by pointer.
        Addr32<Material>* list = model->engineMaterials.get();
        Material* material = list[frame].get();
        if (material) scene->SetNodeMaterials(handle_->node, &material, 1);
        frame_ = frame;
    }
}

void DecalRenderer::SetActive(bool active) {
    if (ObjectScene* scene = modelres::Scene(); scene && handle_ && handle_->node) scene->ShowNode(handle_->node, active);
    active_ = active ? 1 : 0;
}

void DecalRenderer::ReleaseInstance() {
    if (!handle_) return;
    handle_->model = nullptr;  // the class's models stay loaded
    ReleaseModelHandle(handle_, false);
    handle_ = nullptr;
}

VEX_RENDERER_FACTORY(Create_GroundExplosionRenderer, GroundExplosionRenderer);
VEX_RENDERER_FACTORY(Create_WaterExplosionRenderer, WaterExplosionRenderer);
VEX_RENDERER_FACTORY(Create_AirExplosionRenderer, AirExplosionRenderer);
VEX_RENDERER_FACTORY(Create_FlakRenderer, FlakRenderer);
VEX_RENDERER_FACTORY(Create_DebrisRenderer, DebrisRenderer);
VEX_RENDERER_FACTORY(Create_ChaffRenderer, ChaffRenderer);
VEX_RENDERER_FACTORY(Create_WeaponRenderer, WeaponRenderer);
