#include "render/modelfx.h"

#include <algorithm>
#include <cstdlib>

#include "render/objview.h"
#include "shell/gameclock.h"
#include "shell/randtab.h"
#include "shell/resource.h"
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

float Fraction() { return float(std::rand() % 10000) / 10000.0f; }

// A unit direction of the table, its signs flipped by three random bits;
// drawn with rand, never the simulation's stream.
Vectort<float> FlungDirection() {
    Vectort<float> d = RandomDirections[std::rand() % kRandomDirections];
    if (d.Dot(d) < 0.5f) d = {0.0f, 0.0f, 1.0f};  // the tables not built
    const int flip = std::rand() & 7;
    if (flip & 1) d.x = -d.x;
    if (flip & 2) d.y = -d.y;
    if (flip & 4) d.z = -d.z;
    return d;
}

struct FxModels {
    ModelRecord** pieces = nullptr;
    int pieceCount = 0;
    ModelRecord** clouds = nullptr;
    int cloudCount = 0;
    ModelRecord** chaff = nullptr;
    int chaffCount = 0;
    ModelRecord** weapons = nullptr;
    int weaponCount = 0;
};

FxModels& Fx() {
    static FxModels models;
    return models;
}

void PlaceAt(ObjectScene* scene, SceneNode* node, const double position[3], const Mat3x3& orientation) {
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

// Debris.

void DebrisRenderer::LoadDefaults() {
    FreeDefaults();
    FxModels& m = Fx();
    LoadModelList(kPieceList, &m.pieces, &m.pieceCount);
    LoadModelList(kCloudList, &m.clouds, &m.cloudCount);
}

void DebrisRenderer::FreeDefaults() {
    FxModels& m = Fx();
    UnloadModelList(m.pieces, m.pieceCount);
    UnloadModelList(m.clouds, m.cloudCount);
    m.pieces = m.clouds = nullptr;
    m.pieceCount = m.cloudCount = 0;
}

DebrisRenderer::~DebrisRenderer() {
    Hide();
    ReleaseInstance();
}

void DebrisRenderer::QueueOwnerDelete() {
    if (g_WOD && owner_ && owner_->InDatabase()) g_WOD->QueueDelete(owner_);
}

void DebrisRenderer::CreateInstance() {
    if (made_ || !owner_) return;
    made_ = true;
    const FxModels& m = Fx();
    const int models = std::min(m.pieceCount, kPieceModels);
    const int n = std::rand() % 10 + 5;
    const WOPosition& p = owner_->Position();
    const double at[3] = {p.x.Raw() / 256.0, p.y.Raw() / 256.0, p.z.Raw() / 256.0};
    ObjectScene* scene = modelres::Scene();
    pieces_.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        Piece piece{};
        const float u = Fraction();
        const float speed = u * 45.0f + 5.0f;
        const Vectort<float> d = FlungDirection();
        for (int k = 0; k < 3; ++k) piece.position[k] = at[k];
        piece.velocity[0] = d.x * speed, piece.velocity[1] = d.y * speed, piece.velocity[2] = d.z * speed;
        piece.orientation = RandomRotations[std::rand() & (kRandomRotations - 1)];
        if (piece.orientation.Row(0).Dot(piece.orientation.Row(0)) < 0.5f) piece.orientation = Mat3x3{};
        piece.spin = u * 0.34906584f + 0.2617994f;
        piece.axis = std::rand() % 3;
        piece.expiry = GameClock::GameTime() + uint32_t(std::rand() % 4000);
        ModelRecord* model = models > 0 ? m.pieces[std::rand() % models] : nullptr;
        piece.handle = NewModelHandle();
        if (scene && AcquireModel(piece.handle, model)) {
            piece.handle->state = ModelHandle::kReady;
            PlaceAt(scene, piece.handle->node, piece.position, piece.orientation);
            scene->SetNodeUser(piece.handle->node, owner_);
            scene->ShowNode(piece.handle->node, active_ != 0);
        }
        pieces_.push_back(piece);
    }
    particles_ = std::rand() % 200 + 100;
    growth_ = Fraction() * 10.0f + 40.0f;
    expired_ = 0;
}

void DebrisRenderer::Update(int) {
    if (!CheckRange()) {
        QueueOwnerDelete();
        return;
    }
    ObjectScene* scene = modelres::Scene();
    const float dt = GameClock::GameDeltaSeconds();
    const uint32_t now = GameClock::GameTime();
    for (Piece& piece : pieces_) {
        if (!piece.handle || !piece.handle->node) continue;
        piece.velocity[2] += kGravity * dt;
        for (int k = 0; k < 3; ++k) piece.position[k] += piece.velocity[k] * dt;
        if (piece.axis == 0) piece.orientation.PreRotateX(double(piece.spin));
        else if (piece.axis == 1) piece.orientation.PreRotateY(double(piece.spin));
        else piece.orientation.PreRotateZ(double(piece.spin));
        if (scene) PlaceAt(scene, piece.handle->node, piece.position, piece.orientation);
        if (piece.expiry < now) {
            // Its node goes: the piece is counted this once.
            piece.handle->model = nullptr;
            ReleaseModelHandle(piece.handle, false);
            piece.handle = nullptr;
            ++expired_;
        }
    }
    if (particles_ > 0) {
        growth_ = std::max(growth_ / 2, 1.1f);
        particles_ = std::max(0, particles_ - int((Fraction() * 30.0f + 40.0f) * dt));
    }
    if (made_ && expired_ >= int(pieces_.size())) QueueOwnerDelete();
}

void DebrisRenderer::SetActive(bool active) {
    active_ = active ? 1 : 0;
    ObjectScene* scene = modelres::Scene();
    if (!scene || !Shown()) return;
    for (Piece& piece : pieces_)
        if (piece.handle && piece.handle->node) scene->ShowNode(piece.handle->node, active);
}

void DebrisRenderer::ReleaseInstance() {
    for (Piece& piece : pieces_) {
        if (!piece.handle) continue;
        piece.handle->model = nullptr;  // the class's pieces stay loaded
        ReleaseModelHandle(piece.handle, false);
    }
    pieces_.clear();
    made_ = false;
}

// Chaff.

void ChaffRenderer::LoadDefaults() {
    FreeDefaults();
    FxModels& m = Fx();
    LoadModelList(kChaffList, &m.chaff, &m.chaffCount);
}

void ChaffRenderer::FreeDefaults() {
    FxModels& m = Fx();
    UnloadModelList(m.chaff, m.chaffCount);
    m.chaff = nullptr;
    m.chaffCount = 0;
}

ChaffRenderer::~ChaffRenderer() { Hide(); }

void ChaffRenderer::CreateInstance() {
    if (handle_ || !owner_) return;
    const FxModels& m = Fx();
    handle_ = NewModelHandle();
    ObjectScene* scene = modelres::Scene();
    if (!scene || !AcquireModel(handle_, m.chaffCount > 0 ? m.chaff[0] : nullptr)) return;
    handle_->state = ModelHandle::kReady;
    Place(scene, handle_->node, *owner_);
    scene->SetNodeUser(handle_->node, owner_);
    scene->ShowNode(handle_->node, active_ != 0);
}

void ChaffRenderer::Update(int) {
    if (!CheckRange() || !handle_ || !handle_->node) return;
    // Flag bit 4 pins the cloud where it was.
    if (ObjectScene* scene = modelres::Scene(); scene && !owner_->Flags().HasState(WOFlags::kHasRadar))
        Place(scene, handle_->node, *owner_);
}

void ChaffRenderer::SetActive(bool active) {
    active_ = active ? 1 : 0;
    if (ObjectScene* scene = modelres::Scene(); scene && handle_ && handle_->node) scene->ShowNode(handle_->node, active);
}

void ChaffRenderer::ReleaseInstance() {
    if (!handle_) return;
    handle_->model = nullptr;  // the class's cloud stays loaded
    ReleaseModelHandle(handle_, false);
    handle_ = nullptr;
}

// Weapons.

void WeaponRenderer::LoadDefaults() {
    FreeDefaults();
    FxModels& m = Fx();
    LoadModelList(kWeaponList, &m.weapons, &m.weaponCount);
}

void WeaponRenderer::FreeDefaults() {
    FxModels& m = Fx();
    UnloadModelList(m.weapons, m.weaponCount);
    m.weapons = nullptr;
    m.weaponCount = 0;
}

ModelRecord* WeaponRenderer::WeaponModelFor(int modelId) {
    const FxModels& m = Fx();
    for (int i = 0; i < m.weaponCount; ++i)
        if (m.weapons[i] && int(ResIdOf(m.weapons[i])) == modelId) return m.weapons[i];
    return m.weaponCount > 0 ? m.weapons[0] : nullptr;
}

WeaponRenderer::~WeaponRenderer() { Hide(); }

void WeaponRenderer::CreateInstance() {
    if (handle_ || !owner_) return;
    handle_ = NewModelHandle();
    ObjectScene* scene = modelres::Scene();
    if (!scene || !AcquireModel(handle_, WeaponModelFor(ModelIdsOf(owner_->Type(), nullptr)))) return;
    handle_->state = ModelHandle::kReady;
    Place(scene, handle_->node, *owner_);
    scene->SetNodeUser(handle_->node, owner_);
    scene->ShowNode(handle_->node, active_ != 0);
}

void WeaponRenderer::Update(int) {
    CheckRange();
    ObjectScene* scene = modelres::Scene();
    if (!scene || !handle_) return;
    // Shown before the flight's scene was there: the node comes with it.
    if (!handle_->node && handle_->model && AcquireModel(handle_, handle_->model)) {
        scene->SetNodeUser(handle_->node, owner_);
        scene->ShowNode(handle_->node, active_ != 0);
    }
    if (handle_->node) Place(scene, handle_->node, *owner_);
}

void WeaponRenderer::SetActive(bool active) {
    active_ = active ? 1 : 0;
    if (ObjectScene* scene = modelres::Scene(); scene && handle_ && handle_->node) scene->ShowNode(handle_->node, active);
}

void WeaponRenderer::ReleaseInstance() {
    if (!handle_) return;
    handle_->model = nullptr;  // the list stays loaded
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
