#include "render/modelfx.h"

#include <cstdlib>

#include "render/objview.h"
#include "shell/matrix.h"
#include "world/wobject.h"

void DecalRenderer::CreateInstance() {
    if (handle_) return;
    int count = 0;
    ModelRecord** models = Models(&count);
    ModelRecord* model = count > 0 ? models[std::rand() % count] : nullptr;
    handle_ = NewModelHandle();
    if (!AcquireModel(handle_, model)) return;
    handle_->state = ModelHandle::kReady;
    ObjectScene* scene = modelres::Scene();
    scene->ShowNode(handle_->node, active_ != 0);
    scene->SetNodeUser(handle_->node, owner_);
}

void DecalRenderer::Update(int) {
    ObjectScene* scene = modelres::Scene();
    if (!CheckRange() || !handle_ || !handle_->node || !scene) return;
    const WOPosition& p = owner_->Position();
    const double position[3] = {p.x.Raw() / 256.0, p.y.Raw() / 256.0, p.z.Raw() / 256.0};
    Mat3x3 orientation;
    owner_->GetOrientation(orientation);
    scene->PlaceNode(handle_->node, position, orientation);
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
