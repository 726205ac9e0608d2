/*
 * Renders short-lived effects and weapons: explosions, flak, debris, chaff and missiles. Each
 * class loads its model lists for the mission through LoadDefaults, and the instances borrow
 * models from them. CreateInstance picks a model and acquires its node, Update moves it after the
 * owner, and ReleaseInstance gives the handle back without unloading the model. Explosions and
 * debris also end their owner, by queueing its deletion when they run out or leave range. Random
 * choices use rand, so the lists and tables must be in place before an effect is created.
 */
#include "render/modelfx.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/model.h"
#include "outside/settings/settings.h"
#include "render/objview.h"
#include "shell/gameclock.h"
#include "shell/randtab.h"
#include "shell/resource.h"
#include "shell/matrix.h"
#include "shell/orient.h"
#include "world/wobject.h"
#include "world/wod.h"
#include "world/weapon.h"
#include "world/woinit.h"

namespace {

// Raw coordinates count 1/256 of a unit: 640 becomes 2.5.
void Place(ObjectScene* scene, SceneNode* node, const WorldObject& owner) {
    const WOPosition& p = owner.Position();
    const double position[3] = {p.x.Raw() / 256.0, p.y.Raw() / 256.0, p.z.Raw() / 256.0};
    Mat3x3 orientation;
    owner.GetOrientation(orientation);
    scene->PlaceNode(node, position, orientation);
}

// From 0 up to 0.9999 in steps of 1/10000; it does not reach 1, so the ranges built on it leave
// out their upper end.
float Fraction() { return float(std::rand() % 10000) / 10000.0f; }

// A unit direction of the table, its signs flipped by three random bits;
// drawn with rand, never the simulation's stream.
Vectort<float> FlungDirection() {
    // The length test catches a zero vector, which would leave the piece without a direction to
    // fly in.
    Vectort<float> d = RandomDirections[std::rand() % kRandomDirections];
    if (d.Dot(d) < 0.5f) d = {0.0f, 0.0f, 1.0f};  // the tables not built
    // One bit for each axis: 5 flips x and z and leaves y.
    const int flip = std::rand() & 7;
    if (flip & 1) d.x = -d.x;
    if (flip & 2) d.y = -d.y;
    if (flip & 4) d.z = -d.z;
    return d;
}

// A class-wide list of models, loaded for the mission.
struct ModelList {
    ModelRecord** records = nullptr;
    int count = 0;
    void Load(int list) {
        // A second load replaces the first list instead of leaving it behind.
        Free();
        LoadModelList(list, &records, &count);
    }
    void Free() {
        UnloadModelList(records, count);
        // Cleared so that First returns null and another Free has nothing to unload.
        records = nullptr;
        count = 0;
    }
    ModelRecord* First() const { return count > 0 ? records[0] : nullptr; }
};

// One set for all effects of a class; the handles point into it, so they clear their model before
// release.
struct FxModels {
    ModelList pieces, clouds, chaff, weapons, smoke;
};

// Effects end their objects through the database's queue.
void QueueDelete(WorldObject* owner) {
    // Does nothing for a null owner or one that is not in the database, so the updates can call it
    // without tests of their own.
    if (g_WOD && owner && owner->InDatabase()) g_WOD->QueueDelete(owner);
}

FxModels& Fx() {
    static FxModels models;
    return models;
}

void PlaceAt(ObjectScene* scene, SceneNode* node, const double position[3], const Mat3x3& orientation) {
    scene->PlaceNode(node, position, orientation);
}

}  // namespace

// One model of a list.

void ListModelRenderer::ShowModel(ModelRecord* model) {
    // The handle is kept even if no model could be acquired, so further calls stop here until
    // ReleaseInstance clears it.
    if (handle_ || !owner_) return;
    handle_ = NewModelHandle();
    ObjectScene* scene = modelres::Scene();
    if (!scene || !AcquireModel(handle_, model)) return;
    handle_->state = ModelHandle::kReady;
    Place(scene, handle_->node, *owner_);
    scene->SetNodeUser(handle_->node, owner_);
    scene->ShowNode(handle_->node, active_ != 0);
}

// True only when a node exists and has been moved to the owner's place; DecalRenderer goes on to
// its frames only then.
bool ListModelRenderer::PlaceModel() {
    ObjectScene* scene = modelres::Scene();
    if (!scene || !handle_) return false;
    // Shown before the flight's scene was there: the node comes with it.
    if (!handle_->node && handle_->model && AcquireModel(handle_, handle_->model)) {
        scene->SetNodeUser(handle_->node, owner_);
        scene->ShowNode(handle_->node, active_ != 0);
    }
    if (!handle_->node) return false;
    Place(scene, handle_->node, *owner_);
    return true;
}

void ListModelRenderer::SetActive(bool active) {
    // Remembered before the node exists; ShowModel applies it when the node is made.
    active_ = active ? 1 : 0;
    if (ObjectScene* scene = modelres::Scene(); scene && handle_ && handle_->node) scene->ShowNode(handle_->node, active);
}

void ListModelRenderer::ReleaseInstance() {
    if (!handle_) return;
    // With the pointer still set, the release would reach a model that other effects share.
    handle_->model = nullptr;  // the class's list stays loaded
    ReleaseModelHandle(handle_, false);
    handle_ = nullptr;
}

// Explosions.

void DecalRenderer::CreateInstance() {
    // A second call would otherwise restart the clock and pick another explosion.
    if (handle_) return;
    int count = 0;
    ModelRecord** models = Models(&count);
    startTime_ = GameClock::GameSeconds();
    // No real frame is -1, so the first update sets a material.
    frame_ = -1;
    ShowModel(count > 0 ? models[std::rand() % count] : nullptr);
}

void DecalRenderer::Update(int) {
    // An effect out of sight is over.
    if (!CheckRange()) {
        QueueDelete(owner_);
        return;
    }
    ObjectScene* scene = modelres::Scene();
    // A hidden effect stops here, before its end is tested. Its clock runs on, so it resumes at a
    // later frame or ends at once.
    if (!active_ || !PlaceModel() || !handle_->model) return;
    ModelRecord* model = handle_->model;
    // Taken from elapsed time and not from the number of updates, so a slow display skips frames
    // and the length stays the same. A model with 8 materials shows frames 0 to 7 and ends at 8.
    const int frame = int((GameClock::GameSeconds() - startTime_) * kFramesPerSecond);
    if (frame >= model->count) {
        QueueDelete(owner_);
        return;
    }
    if (frame != frame_ && frame >= 0 && !model->engineMaterials.isNull()) {
        // The frames are the model's materials, switched by pointer.
        Addr32<Material>* list = model->engineMaterials.get();
        Material* material = list[frame].get();
        if (material) scene->SetNodeMaterials(handle_->node, &material, 1);
        // Recorded even when the material is missing; the one before it then stays until the next
        // frame.
        frame_ = frame;
    }
}

// Debris.

void DebrisRenderer::LoadDefaults() {
    Fx().pieces.Load(kPieceList);
    Fx().clouds.Load(kCloudList);
}

void DebrisRenderer::FreeDefaults() {
    Fx().pieces.Free();
    Fx().clouds.Free();
}

// Within a destructor this call reaches DebrisRenderer's own version, which gives back the
// remaining pieces and the cloud.
DebrisRenderer::~DebrisRenderer() {
    Hide();
    ReleaseInstance();
}

void DebrisRenderer::CreateInstance() {
    if (made_ || !owner_) return;
    made_ = true;
    const ModelList& pieceModels = Fx().pieces;
    // At most kPieceModels are used, even if the list holds more, and none when it is empty.
    const int models = std::min(pieceModels.count, kPieceModels);
    // Between 5 and 14 pieces.
    const int n = std::rand() % 10 + 5;
    const WOPosition& p = owner_->Position();
    const double at[3] = {p.x.Raw() / 256.0, p.y.Raw() / 256.0, p.z.Raw() / 256.0};
    ObjectScene* scene = modelres::Scene();
    pieces_.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        Piece piece{};
        const float u = Fraction();
        // From 5 to just under 50. The same u sets the spin below, so fast pieces also tumble
        // fast: 0.5 gives speed 27.5 and spin 0.436.
        const float speed = u * 45.0f + 5.0f;
        const Vectort<float> d = FlungDirection();
        for (int k = 0; k < 3; ++k) piece.position[k] = at[k];
        piece.velocity[0] = d.x * speed, piece.velocity[1] = d.y * speed, piece.velocity[2] = d.z * speed;
        // The mask picks evenly only while the table's size is a power of two.
        piece.orientation = RandomRotations[std::rand() & (kRandomRotations - 1)];
        // A near-zero first row means the table holds no rotation there, so a default matrix takes
        // its place.
        if (piece.orientation.Row(0).Dot(piece.orientation.Row(0)) < 0.5f) piece.orientation = Mat3x3{};
        // An angle in radians, from about 15 to just under 35 degrees, turned once in each Update.
        piece.spin = u * 0.34906584f + 0.2617994f;
        piece.axis = std::rand() % 3;
        // Each piece gets its own end, up to 3999 clock units from now, so they vanish one by one.
        piece.expiry = GameClock::GameTime() + uint32_t(std::rand() % 4000);
        ModelRecord* model = models > 0 ? pieceModels.records[std::rand() % models] : nullptr;
        piece.handle = NewModelHandle();
        if (scene && AcquireModel(piece.handle, model)) {
            piece.handle->state = ModelHandle::kReady;
            PlaceAt(scene, piece.handle->node, piece.position, piece.orientation);
            scene->SetNodeUser(piece.handle->node, owner_);
            scene->ShowNode(piece.handle->node, active_ != 0);
        }
        pieces_.push_back(piece);
    }
    // The smoke cloud: a geometry of its own, since growing it scales it.
    if (ModelRecord* cloud = Fx().clouds.First(); scene && cloud) {
        cloud_ = NewModelHandle();
        if (AcquireModel(cloud_, cloud) && scene->OwnGeometry(cloud_->node, *cloud)) {
            cloud_->state = ModelHandle::kReady;
            Place(scene, cloud_->node, *owner_);
            scene->SetNodeUser(cloud_->node, owner_);
            scene->ShowNode(cloud_->node, active_ != 0);
        } else {
            cloud_->model = nullptr;
            ReleaseModelHandle(cloud_, false);
            cloud_ = nullptr;
        }
    }
    // Counts down in Update from 100 to 299; the cloud grows as long as some are left.
    particles_ = std::rand() % 200 + 100;
    growth_ = Fraction() * 10.0f + 40.0f;
    expired_ = 0;
}

void DebrisRenderer::Update(int) {
    if (!CheckRange()) {
        QueueDelete(owner_);
        return;
    }
    ObjectScene* scene = modelres::Scene();
    const float dt = GameClock::GameDeltaSeconds();
    const uint32_t now = GameClock::GameTime();
    for (Piece& piece : pieces_) {
        if (!piece.handle || !piece.handle->node) continue;
        // Velocity changes first and the position then uses the new value. Both scale with the
        // frame's time, so the path hardly depends on the frame rate.
        piece.velocity[2] += kGravity * dt;
        for (int k = 0; k < 3; ++k) piece.position[k] += piece.velocity[k] * dt;
        if (piece.axis == 0) piece.orientation.PreRotateX(double(piece.spin));
        else if (piece.axis == 1) piece.orientation.PreRotateY(double(piece.spin));
        else piece.orientation.PreRotateZ(double(piece.spin));
        if (scene) PlaceAt(scene, piece.handle->node, piece.position, piece.orientation);
        // The null handle marks the piece as finished, and the test at the top of the loop passes
        // over it from then on.
        if (piece.expiry < now) {
            // Its node goes: the piece is counted this once.
            piece.handle->model = nullptr;
            ReleaseModelHandle(piece.handle, false);
            piece.handle = nullptr;
            ++expired_;
        }
    }
    if (particles_ > 0) {
        // The factor is at least 1.001, so the cloud does not shrink. With frames of 0.05 and a
        // growth of 45 the factors are 2.25, 1.125 and then 1.001: a burst followed by a slow
        // swell.
        if (scene && cloud_ && cloud_->node) scene->ScaleGeometry(cloud_->node, std::max(dt * growth_, 1.001f));
        growth_ = std::max(growth_ / 2, 1.1f);
        particles_ = std::max(0, particles_ - int((Fraction() * 30.0f + 40.0f) * dt));
    }
    // Before creation and after release both counts are 0, which would look like a finished
    // effect; made_ rules that out.
    if (made_ && expired_ >= int(pieces_.size())) QueueDelete(owner_);
}

void DebrisRenderer::SetActive(bool active) {
    active_ = active ? 1 : 0;
    ObjectScene* scene = modelres::Scene();
    // The state is already stored, so pieces created later still come up as wanted.
    if (!scene || !Shown()) return;
    for (Piece& piece : pieces_)
        if (piece.handle && piece.handle->node) scene->ShowNode(piece.handle->node, active);
    if (cloud_ && cloud_->node) scene->ShowNode(cloud_->node, active);
}

void DebrisRenderer::ReleaseInstance() {
    for (Piece& piece : pieces_) {
        // Pieces that expired in flight have already given up their handle.
        if (!piece.handle) continue;
        piece.handle->model = nullptr;  // the class's pieces stay loaded
        ReleaseModelHandle(piece.handle, false);
    }
    pieces_.clear();
    if (cloud_) {
        cloud_->model = nullptr;  // the class's cloud stays loaded; its copy goes with the node
        ReleaseModelHandle(cloud_, false);
        cloud_ = nullptr;
    }
    // Allows CreateInstance to throw a new set of pieces.
    made_ = false;
}

// Chaff.

void ChaffRenderer::LoadDefaults() { Fx().chaff.Load(kChaffList); }
void ChaffRenderer::FreeDefaults() { Fx().chaff.Free(); }

void ChaffRenderer::CreateInstance() { ShowModel(Fx().chaff.First()); }

// Out of range the node is simply left where it is; unlike explosions and debris, chaff does not
// end its owner here.
void ChaffRenderer::Update(int) {
    // Flag bit 4 pins the cloud where it was.
    if (CheckRange() && owner_ && !owner_->Flags().HasState(WOFlags::kHasRadar)) PlaceModel();
}

// Weapons.

void WeaponRenderer::LoadDefaults() {
    Fx().weapons.Load(kWeaponList);
    Fx().smoke.Load(kSmokeList);
}

void WeaponRenderer::FreeDefaults() {
    Fx().weapons.Free();
    Fx().smoke.Free();
}

// An id without a match falls back to the first model of the list, and an empty list gives null.
ModelRecord* WeaponRenderer::WeaponModelFor(int modelId) {
    const ModelList& list = Fx().weapons;
    for (int i = 0; i < list.count; ++i)
        if (list.records[i] && int(ResIdOf(list.records[i])) == modelId) return list.records[i];
    return list.First();
}

void WeaponRenderer::CreateInstance() {
    if (!owner_) return;
    ShowModel(WeaponModelFor(ModelIdsOf(owner_->Type(), nullptr)));
    ObjectScene* scene = modelres::Scene();
    const bool missile = owner_->Flags().Within(WOFlags::kWeapon, Weapon::kMissile);
    // Other weapons stop here with just their model; the light and the trail are for missiles.
    if (!missile || !scene || !handle_ || !handle_->node) return;
    // The models face +z: the tail, where the motor burns, is the box's
    // lowest z.
    const GeometryModel* tree = handle_->model ? handle_->model->tree.get() : nullptr;
    // Without a tree the offset is 0 and the light sits at the weapon's own position.
    emitterOffset_ = tree ? tree->boxMin.z : 0.0f;
    // Tested for null because ShowModel returns early on a repeated call but this code still runs;
    // one light per weapon is kept.
    if (!light_) light_ = scene->CreateLight(kLightIntensity);
    PlaceLight();
    // SetSmoke must be called before this to have an effect; the light does not depend on it.
    if (trail_ || !smoke_ || !SystemSettings::DisplaySmokeTrails()) return;
    trail_ = scene->CreateParticleSystem(handle_->node);
    if (!trail_) return;
    const WOOrient* orient = owner_->Orient();
    scene->ConfigureParticles(trail_, kTrailCount, kTrailSize, 0, orient ? orient->GetAuxA() : 0.0f);
    // The smoke model's materials, made in the flight's scene on first use.
    if (ModelRecord* smoke = Fx().smoke.First()) {
        // A missing first material is taken to mean that the model has not been linked in this
        // scene.
        if (smoke->count > 0 && !modelres::EngineMaterial(smoke, 0)) LinkModel(smoke, false);
        std::vector<Material*> materials;
        for (int i = 0; i < smoke->count; ++i)
            if (Material* m = modelres::EngineMaterial(smoke, i)) materials.push_back(m);
        if (!materials.empty()) scene->SetParticleMaterials(trail_, materials.data(), int(materials.size()), false);
    }
    scene->SetEmitterOffset(trail_, 0, 0, emitterOffset_);
}

void WeaponRenderer::PlaceLight() {
    ObjectScene* scene = modelres::Scene();
    if (!light_ || !scene || !owner_) return;
    Mat3x3 m;
    owner_->GetOrientation(m);
    const Vectort<float> forward = m.Row(0);
    const WOPosition& p = owner_->Position();
    // The offset runs along the orientation's first row. At (10, 20, 5), facing +y with an offset
    // of -2, the light stands at (10, 18, 5).
    const double at[3] = {p.x.Raw() / 256.0 + forward.x * emitterOffset_, p.y.Raw() / 256.0 + forward.y * emitterOffset_,
                          p.z.Raw() / 256.0 + forward.z * emitterOffset_};
    scene->PlaceLight(light_, at);
}

void WeaponRenderer::ReleaseInstance() {
    // The trail goes before the node it hangs on.
    if (ObjectScene* scene = modelres::Scene()) {
        if (trail_) scene->ReleaseParticleSystem(trail_);
        if (light_) scene->ReleaseLight(light_);
    }
    // Cleared even without a scene, so the pointers do not outlast what they pointed to.
    trail_ = nullptr;
    light_ = nullptr;
    ListModelRenderer::ReleaseInstance();
}

void WeaponRenderer::Update(int) {
    // The result is not used: a weapon keeps moving out of range too.
    CheckRange();
    PlaceModel();
    // The light is not attached to the node, so it has to be moved separately each frame.
    PlaceLight();
}

VEX_RENDERER_FACTORY(Create_GroundExplosionRenderer, GroundExplosionRenderer);
VEX_RENDERER_FACTORY(Create_WaterExplosionRenderer, WaterExplosionRenderer);
VEX_RENDERER_FACTORY(Create_AirExplosionRenderer, AirExplosionRenderer);
VEX_RENDERER_FACTORY(Create_FlakRenderer, FlakRenderer);
VEX_RENDERER_FACTORY(Create_DebrisRenderer, DebrisRenderer);
VEX_RENDERER_FACTORY(Create_ChaffRenderer, ChaffRenderer);
// The weapon's creator says whether it smokes.
extern "C" RenderObject* Create_WeaponRenderer(uint16_t, int* sizeOut, void* memory, WorldObject* owner, WOInit* init) {
    RenderObject* made = renderdetail::Make<WeaponRenderer>(sizeOut, memory, owner);
    // Without a WeaponInit the cast gives null and the renderer keeps its default; made is tested
    // because no object may have been built.
    if (const auto* weapon = dynamic_cast<const WeaponInit*>(init); made && weapon)
        static_cast<WeaponRenderer*>(made)->SetSmoke(weapon->armed != 0);
    return made;
}
VEX_FACTORY_MARK(kRenderer, Create_WeaponRenderer);
