/*
 * Draws a world object as one model in a scene node and keeps that node in step with its owner.
 * CreateInstance finds or requests the record and obtains a handle, SetUpNode dresses each new
 * node, and Update then moves it and refreshes sound, shadow and smoke until ReleaseInstance
 * undoes the work. LoadDefaults fills a table of models that the renderers share, partly in the
 * background; the table holds locks of its own beside those of the handles. The ejection seat
 * follows the same path with one class-wide model that its handles only borrow.
 */
#include "render/modelrend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "control/eject.h"
#include "engine/material.h"
#include "engine/model.h"
#include "outside/corekit/corekit.h"
#include "outside/settings/settings.h"
#include "outside/sound/sound.h"
#include "render/objview.h"
#include "render/rendman.h"
#include "shell/gameclock.h"
#include "shell/orient.h"
#include "shell/propmgr.h"
#include "world/objman.h"
#include "world/wobject.h"

namespace {

// The shared model table: ids, their records (null until loaded) and the
// count; the lists the class keeps.
struct SharedTable {
    // Once LoadDefaults has run, ids[i] and records[i] describe the same model, so the two vectors
    // must keep one length and order.
    std::vector<int> ids;
    std::vector<ModelRecord*> records;
    ModelRecord** smoke = nullptr;
    int smokeCount = 0;
    ModelRecord** lightSmoke = nullptr;
    int lightSmokeCount = 0;
    // Indexed by the result of ShadowEntry; an entry whose model did not load stays null.
    ModelRecord** shadows = nullptr;
    int shadowCount = 0;
};

SharedTable& Shared() {
    static SharedTable table;
    return table;
}

// Held with a single lock for the whole class; the handles that show it take none.
ModelRecord* g_seatModel = nullptr;

// The cell reach of the near-model scan, in units.
constexpr int32_t kNearScanUnits = 9000;

// Without a render manager the view counts as an outside one.
bool IsCockpitView() {
    return g_RenderManager && (g_RenderManager->ViewKind() == View::kCockpit ||
                               g_RenderManager->ViewKind() == View::kVirtualCockpit);
}

ObjectScene* SceneOf() { return modelres::Scene(); }

// Steps of 1/10000 from 0 to 0.9999: a rand() of 32767 leaves 2767 and gives 0.2767.
float RandomFraction() { return float(uint16_t(std::rand()) % 10000) / 10000.0f; }

// Positions are fixed point with 8 fractional bits, so a raw 640 is 2.5 units. Doubles hold every
// 32-bit raw value exactly, which floats could not far from the origin.
void WorldPosition(const WorldObject& owner, double out[3]) {
    const WOPosition& p = owner.Position();
    out[0] = p.x.Raw() / 256.0;
    out[1] = p.y.Raw() / 256.0;
    out[2] = p.z.Raw() / 256.0;
}

// The designated type of the property database, whose models load at once.
int DesignatedType() {
    // The -1 for a missing property manager makes CreateInstance skip the lookup of the designated
    // model.
    const PropertyManager* properties = PropertyManager::Instance();
    return properties ? properties->SpecialType(PropertyManager::kDesignatedType) : -1;
}

bool EffectBurning(const WOFlags& f) { return f.Within(WOFlags::kEffect, 2); }

// An engine material of a class-wide model: the lists load at the
// mission's start, before the flight's scene can make their materials.
Material* SceneMaterial(ModelRecord* m, int index) {
    // Linking with false fills in engine materials only and leaves the geometry alone. The result
    // is still null when there is no scene or the index is out of range.
    if (m && !modelres::EngineMaterial(m, index)) LinkModel(m, false);
    return modelres::EngineMaterial(m, index);
}

}  // namespace

// Virtual calls made during this destructor reach this class's versions, because the derived part
// is already gone. That is why a derived class with its own ReleaseInstance has to call Hide in
// its own destructor.
ModelRenderer::~ModelRenderer() { Hide(); }

int ModelRenderer::SharedCount() { return int(Shared().ids.size()); }
const int* ModelRenderer::SharedIds() { return Shared().ids.data(); }
ModelRecord* const* ModelRenderer::SharedRecords() { return Shared().records.data(); }

// The range test also turns ShadowEntry's -1 into null, so callers may pass its result straight
// in.
ModelRecord* ModelRenderer::ShadowModel(int entry) {
    const SharedTable& t = Shared();
    return entry >= 0 && entry < t.shadowCount ? t.shadows[entry] : nullptr;
}

// The first match decides. Ground, passive and naval owners are tested after the software exit, so
// in software mode only the aircraft and effect cases above it yield a shadow.
int ModelRenderer::ShadowEntry(const WorldObject& owner, bool software) {
    const WOFlags& f = owner.Flags();
    // Either bit of 0x60 selects the second entry: a byte of 0x1F gives 0, while 0x20 or 0x40
    // gives 1.
    if (f.Within(WOFlags::kAircraft, 1)) return (f.Byte(1) & 0x60) == 0 ? 0 : 1;
    if (f.Within(WOFlags::kAircraft, 2)) return 5;
    if (f.Within(WOFlags::kEffect, 4)) return 6;
    if (software) return -1;
    if (f.Within(WOFlags::kGroundForce, 0xFF) || f.Within(WOFlags::kPassive, 0xFF)) return 2;
    if (f.Within(WOFlags::kNaval, 1)) return 3;
    if (f.Within(WOFlags::kNaval, 0xFF)) return 4;
    return -1;
}

// Takes one of four ways: a loaded table record, a table entry loaded now, an immediate load
// outside the table, or a background request with an optional fallback. The first three end in
// AcquireModel at the bottom; the request leaves early, since its handle may still be waiting.
void ModelRenderer::CreateInstance() {
    if (handle_ || !owner_) return;
    SharedTable& t = Shared();
    const int count = int(t.ids.size());
    const int a = owner_->ModelNumber();
    const int b = owner_->FallbackModel();
    const int designated = DesignatedType();
    const int designatedModel = designated >= 0 ? ModelIdsOf(uint16_t(designated), nullptr) : 0;
    handle_ = NewModelHandle();
    int index = -1;
    // A null result has two meanings that only index separates: -1 says the id is not in the
    // table, 0 or more says its record has not been loaded yet.
    ModelRecord* found = FindModel(a, t.ids.data(), t.records.data(), count, &index);
    const bool immediate = owner_->Type() == designated || a == designatedModel;
    if (found) {
        if (!immediate) RefreshModel(found);
        // The handle gets locks of its own, so releasing it later leaves the table's locks in
        // place.
        AddModelReferences(found);
        handle_->model = found;
    } else if (index >= 0) {
        found = LoadModel(a, false, true);
        // LoadModel's own lock goes to the table, and the next call adds the handle's. A failed
        // load passes through as null and stops at AcquireModel.
        t.records[size_t(index)] = found;
        AddModelReferences(found);
        handle_->model = found;
    } else if (immediate) {
        handle_->model = LoadModel(a, false, true);
    } else {
        // RequestModelHandle creates its own handle and writes it to handle_, so the empty one has
        // to go first.
        delete handle_;
        handle_ = nullptr;
        // False means either still pending or not acquired; the fallback is tried in both cases,
        // unless its id is 0.
        if (!RequestModelHandle(&handle_, a) && b) {
            // Choice: a fallback already in the table is shown as well.
            int fallbackIndex = -1;
            ModelRecord* fallback = FindModel(b, t.ids.data(), t.records.data(), count, &fallbackIndex);
            if (!fallback) {
                fallback = LoadModel(b, false, true);
                // A fallback with a table slot belongs to the table. Only one loaded outside it is
                // marked as owned, and ReleaseInstance unloads just that one.
                if (fallbackIndex >= 0) t.records[size_t(fallbackIndex)] = fallback;
                else ownsFallback_ = fallback != nullptr;
            }
            fallback_ = fallback;
            AcquireModel(handle_, fallback);  // the pending model takes its node over
        }
        // A node present here came from the fallback or from a model that was already loaded. With
        // neither, Update sets the node up when the model arrives.
        if (handle_->node) SetUpNode();
        return;
    }
    if (!AcquireModel(handle_, handle_->model)) return;
    handle_->state = ModelHandle::kReady;
    SetUpNode();
}

void ModelRenderer::SetUpNode() {
    ObjectScene* scene = SceneOf();
    SceneNode* node = handle_ ? handle_->node : nullptr;
    if (!scene || !node) return;
    // Update compares this with the handle's node, so the set-up runs once for each node; a real
    // model that takes over the fallback's node does not repeat it.
    setUpNode_ = node;
    scene->ShowNode(node, active_ != 0);
    scene->SetNodeUser(node, owner_);
    InstanceCreated();
    PlaceNode();
    // No shadow is attached at night, and UpdateShadow then leaves at its HasShadow test.
    if (scene->NightMode()) return;
    AddShadow(*scene, node, ShadowEntry(*owner_, scene->SoftwareMode()), owner_->Flags().HasState(WOFlags::kOnGround));
}

void ModelRenderer::AddShadow(ObjectScene& scene, SceneNode* node, int entry, bool onGround) {
    ModelRecord* shadow = ShadowModel(entry);
    if (!shadow || !scene.AttachShadow(node, SceneMaterial(shadow, 0))) return;
    // Extents are in 1/256 units, so 2560 becomes 10. An owner without a property record keeps
    // whatever size the scene gave the shadow.
    if (const ObjectProperty* p = owner_->Property())
        scene.SetShadowSize(node, p->fullExtent[0] / 256.0f, p->fullExtent[1] / 256.0f);
    scene.SetShadowOnGround(node, onGround);
}

// Needs a non-null owner; a missing scene, handle or node makes it do nothing.
void ModelRenderer::PlaceNode() {
    ObjectScene* scene = SceneOf();
    if (!scene || !handle_ || !handle_->node) return;
    double position[3];
    WorldPosition(*owner_, position);
    Mat3x3 orientation;
    owner_->GetOrientation(orientation);
    scene->PlaceNode(handle_->node, position, orientation);
}

void ModelRenderer::Update(int) {
    if (!CheckRange() || !handle_) return;
    ObjectScene* scene = SceneOf();
    if (!scene) return;
    // Shown before the scene was set up (the player's aircraft, by the
    // first view): the model is held but has no node yet.
    if (!handle_->node && handle_->model && handle_->state == ModelHandle::kReady) AcquireModel(handle_, handle_->model);
    // A model that arrived since: its node is new.
    if (handle_->node && handle_->node != setUpNode_) SetUpNode();
    if (!handle_->node) return;
    // Owners in this state are not moved again and stay where SetUpNode placed them; UpdateSmoke
    // calls them pinned.
    if (!owner_->Flags().HasState(WOFlags::kHasRadar)) PlaceNode();
    UpdateSound();
    // This and UpdateSmoke use the scene and the node without testing them, so they must stay
    // behind the checks above.
    UpdateShadow();
    UpdateSmoke();
}

void ModelRenderer::UpdateSound() {
    Sound* sound = handle_->sound;
    // Covers models without a sound, hidden owners and burning effects.
    if (!sound || !active_ || EffectBurning(owner_->Flags())) return;
    const WOOrient* orient = owner_->Orient();
    // An owner without an orientation object has speed 0 but skips the parked test below, so its
    // sound still plays.
    const float speed = orient ? orient->GetAuxA() : 0.0f;
    // Parked or stopped: silent until it moves again.
    if (orient && speed < 1.0f) {
        sound->Stop();
        return;
    }
    const WOPosition& at = owner_->Position();
    const int32_t position[3] = {at.x.Raw(), at.y.Raw(), at.z.Raw()};
    Mat3x3 frame;
    owner_->GetOrientation(frame);
    sound->SetPhysics(position, frame.m[0], speed);
    // Heard through the canopy, softer.
    sound->SetVolume(IsCockpitView() ? 0.6f : 1.0f);
    sound->ApplyPhysics(0, true, true);
    // Position, volume and physics are refreshed on each update, but a sound that reports a status
    // is not started again.
    if (sound->Status()) return;
    const Sound_Data* data = modelres::SoundOf(handle_->model);
    // The length test also keeps the modulo below from dividing by zero.
    if (data && (data->flags & Sound_Data::kLooping) && data->length) {
        // Loops start at a random point so that a formation's engines do
        // not beat together.
        sound->SetPlayPosition(uint32_t(std::rand()) % data->length);
        sound->Start(false, false);
    } else {
        sound->Start(true, false);
    }
}

void ModelRenderer::UpdateShadow() {
    ObjectScene* scene = SceneOf();
    SceneNode* node = handle_->node;
    const WOFlags& f = owner_->Flags();
    if (!scene->HasShadow(node)) return;
    const int c = f.CategoryBits();
    // These categories keep the size and ground state that AddShadow gave them.
    if (c & (WOFlags::kGroundForce | WOFlags::kPassive | WOFlags::kNaval)) return;
    const ObjectProperty* p = owner_->Property();
    const WOOrient* orient = owner_->Orient();
    if (p) {
        const float pitch = orient ? orient->Pitch() : 0.0f, roll = orient ? orient->Roll() : 0.0f;
        // The shadow shortens with pitch and narrows with roll, down to a tenth: an extent of 20
        // units gives 10 at 60 degrees and 2 at 90. Beyond 90 degrees the cosine is negative, and
        // the floor keeps the size positive.
        const float cp = std::max(std::cos(pitch), 0.1f), cr = std::max(std::cos(roll), 0.1f);
        scene->SetShadowSize(node, p->fullExtent[0] / 256.0f * cp, p->fullExtent[1] / 256.0f * cr);
    }
    scene->SetShadowOnGround(node, f.HasState(WOFlags::kOnGround));
}

// Creates the particle system when damage calls for it, then steers its drift, ends it when the
// fire's time is up, and changes its materials when the damage state changes. The order matters:
// expiry is tested before the materials, so a finished system is not dressed again.
void ModelRenderer::UpdateSmoke() {
    ObjectScene* scene = SceneOf();
    const WOFlags& f = owner_->Flags();
    const uint8_t damage = owner_->GetDamageState();
    const WOOrient* orient = owner_->Orient();
    const bool pinned = f.HasState(WOFlags::kHasRadar);
    const bool burning = EffectBurning(f);
    // A set expiry marks a fire that has started or already burnt out, which keeps it from being
    // lit a second time.
    if (!smoke_ && !smokeExpiry_ && SystemSettings::DisplaySmokeTrails() && (damage == 2 || damage == 3)) {
        smoke_ = scene->CreateParticleSystem(handle_->node);
        if (smoke_) {
            const GeometryModel* tree = handle_->model ? handle_->model->tree.get() : nullptr;
            const float minY = tree ? tree->boxMin.y : 0.0f, maxZ = tree ? tree->boxMax.z : 0.0f;
            // The models face +z: a flying object trails from its tail.
            const float tailZ = tree ? tree->boxMin.z : 0.0f;
            // Whole units only: a front edge at 10.7 gives a depth of 10, from which the sizes of
            // pinned and ground objects follow.
            const float depth = std::fabs(std::trunc(maxZ));
            const float u = RandomFraction();
            const float aux = orient ? orient->GetAuxA() : 0.0f;
            int count = 10, preset = 3;
            float size, scale = 1, emitter[3] = {0, minY, 0};
            if (burning) {
                // With a depth of 10 a pinned fire has size 13; a loose one gets a random size
                // from 0.1 to just under 0.6.
                size = pinned ? depth * 1.3f : 0.5f * u + 0.1f;
                preset = pinned ? 3 : 2;
                scale = 160;
                // Only burning effects get an expiry; other smoke lasts until the damage state
                // returns to 0 or the instance is released.
                smokeExpiry_ = GameClock::GameTime() + kBurnMs;
            } else if (f.CategoryBits() == 0 || (f.Within(WOFlags::kAircraft, 0xFF) && f.HasState(WOFlags::kOnGround))) {
                size = 2 * u + 2;
            } else if (f.Within(WOFlags::kGroundForce, 0xFF) || f.Within(WOFlags::kPassive, 0xFF) || pinned) {
                // The random part adds up to half: depth 10 and u 0.5 give 12.5.
                size = depth * (1 + u / 2);
            } else {
                // What is left is treated as flying: more particles, released at the tail instead
                // of the underside, with the scale taken from the owner's speed value.
                count = 40, size = 2 * u + 2, preset = 1, scale = aux;
                emitter[1] = 0, emitter[2] = tailZ;
            }
            // The floor of 1 covers an owner that stands still or has no orientation, whose scale
            // would otherwise be 0.
            scene->ConfigureParticles(smoke_, count, size, preset, std::max(scale, 1.0f));
            scene->SetEmitterOffset(smoke_, emitter[0], emitter[1], emitter[2]);
        }
    }
    if (!smoke_) return;
    const float t = GameClock::RealSeconds();
    const bool grounded = f.Within(WOFlags::kAircraft, 0xFF) && f.HasState(WOFlags::kOnGround);
    const bool still = f.Within(WOFlags::kGroundForce, 0xFF) || f.Within(WOFlags::kPassive, 0xFF) || pinned || grounded;
    if (burning || !still) {
        // Swings between 1 and 2 over time.
        scene->SetParticleDrift(smoke_, 0.5f * std::sin(t) + 1.5f, 0, 0);
    } else {
        // The owner's x shifts the phase of the swing, so smoke columns at different places do not
        // sway in step. The drift runs from 10 to 20, with a steady -5 on the last axis.
        const float x = float(owner_->Position().x.Raw());
        scene->SetParticleDrift(smoke_, (0.5f * std::sin(x / 256.0f * 0.1f + t) + 1.5f) * 10.0f, 0, -5);
    }
    // Runs on each update and so replaces the emitter offset chosen at creation. The cockpit view
    // puts the emitter 10 units higher.
    if (owner_->Type() == 0) scene->SetEmitterOffset(smoke_, 0, IsCockpitView() ? 9.57f : -0.43f, 8.81f);
    if (smokeExpiry_ && GameClock::GameTime() >= smokeExpiry_) {
        ReleaseSmoke();  // burnt out for good: the expiry stays set
        return;
    }
    // ReleaseSmoke resets the stored state to 0, and a system is only created at damage 2 or 3, so
    // a new one always passes this test and gets its materials.
    if (damage == smokeState_) return;
    const SharedTable& table = Shared();
    if (damage == 3 && table.smokeCount > 0 && table.smoke[0]) {
        ModelRecord* m = table.smoke[0];
        std::vector<Material*> list;
        for (int i = 0; i < m->count; ++i) list.push_back(SceneMaterial(m, i));
        scene->SetParticleMaterials(smoke_, list.data(), int(list.size()), false);
    } else if (damage == 2 && table.lightSmokeCount > 0 && table.lightSmoke[0]) {
        ModelRecord* m = table.lightSmoke[0];
        std::vector<Material*> list;
        for (int i = 0; i < m->count; ++i) list.push_back(SceneMaterial(m, i));
        scene->SetParticleMaterials(smoke_, list.data(), int(list.size()), true);
    } else if (damage == 0) {
        // Clearing the expiry as well lets the object smoke again later. A fire that burnt out has
        // no system and returned above, so its expiry stays until ReleaseInstance.
        ReleaseSmoke();
        smokeExpiry_ = 0;
    }
    // Stored even when no branch applied: damage 1, or an empty material list, leaves the current
    // materials in use.
    smokeState_ = damage;
}

// Leaves the expiry alone, because callers differ: a burnt-out fire keeps it, a repair or a
// release clears it.
void ModelRenderer::ReleaseSmoke() {
    if (smoke_ && SceneOf()) SceneOf()->ReleaseParticleSystem(smoke_);
    smoke_ = nullptr;
    smokeState_ = 0;
}

void ModelRenderer::SetActive(bool active) {
    if (ObjectScene* scene = SceneOf(); scene && handle_ && handle_->node) scene->ShowNode(handle_->node, active);
    // Stops the sound only on the change from active to inactive; UpdateSound starts it again once
    // the owner is active.
    if (active_ && !active && handle_ && handle_->sound) handle_->sound->Stop();
    // Kept even when no node exists yet, since SetUpNode reads it to show or hide a later one.
    active_ = active ? 1 : 0;
}

// A fallback on show does not count; the answer turns true when the real model has replaced it.
bool ModelRenderer::ResourcesReady() { return handle_ && handle_->model && handle_->model != fallback_; }

void ModelRenderer::ReleaseInstance() {
    // The smoke was created on the handle's node, so it goes before the handle does.
    ReleaseSmoke();
    smokeExpiry_ = 0;
    if (!handle_) return;
    if (ObjectScene* scene = SceneOf(); scene && handle_->node) {
        scene->RemoveShadow(handle_->node);
        scene->ShowNode(handle_->node, false);  // a pending handle keeps its node until its model arrives
    }
    if (handle_->sound) handle_->sound->Stop();
    // The fallback's lock belongs to the table or to this renderer, not to the handle, so the
    // handle must not unload it.
    const bool showsFallback = handle_->model && handle_->model == fallback_;
    ReleaseModelHandle(handle_, !showsFallback);
    handle_ = nullptr;
    setUpNode_ = nullptr;
    // Runs whether the fallback was still showing or had been replaced, because its lock was kept
    // in both cases.
    if (ownsFallback_) UnloadModel(fallback_);
    ownsFallback_ = false;
    fallback_ = nullptr;
}

void ModelRenderer::LoadDefaults() {
    // Makes a repeated call start from an empty table.
    FreeDefaults();
    SharedTable& t = Shared();
    int* kept = nullptr;
    const int keptCount = ReadModelList(kKeptList, &kept);
    const PropertyManager* properties = PropertyManager::Instance();
    const int types = properties ? properties->TypeCount() : 0;
    t.ids.reserve(size_t(keptCount + types));
    auto add = [&t](int id) {
        if (id && std::find(t.ids.begin(), t.ids.end(), id) == t.ids.end()) t.ids.push_back(id);
    };
    // Every type of the database, the last one too.
    for (int type = 0; type < types; ++type) {
        const ObjectProperty* p = properties->Get(type);
        // Ids are pushed without the duplicate test, so types that share a model each get a slot
        // with its own locks; FindModel returns the first.
        if (p && (p->category & ~WOFlags::kEffect) && p->missionCount > 0 && p->modelId) t.ids.push_back(p->modelId);
    }
    for (int i = 0; i < keptCount; ++i) add(kept[i]);
    delete[] kept;
    // The types near the player's aircraft load at once.
    std::vector<int> near;
    if (g_ObjectManager) {
        if (const WorldObject* player = g_ObjectManager->PlayerAircraft()) {
            const std::vector<int16_t>& counts =
                g_ObjectManager->Grid().CountTypesInRange(player->Position(), kNearScanUnits, false, nullptr);
            // The index into counts is the type number, and a type with a count of 0 is skipped.
            for (size_t type = 0; type < counts.size(); ++type) {
                const int id = counts[type] ? ModelIdsOf(uint16_t(type), nullptr) : 0;
                if (!id) continue;
                add(id);
                if (std::find(near.begin(), near.end(), id) == near.end()) near.push_back(id);
            }
        }
    }
    // Sized once, before any request: RequestModel keeps the address of a slot until its model
    // arrives, and a later resize would leave that pointer dangling.
    t.records.assign(t.ids.size(), nullptr);
    for (size_t i = 0; i < t.ids.size(); ++i) {
        const bool now = std::find(near.begin(), near.end(), t.ids[i]) != near.end();
        if (now) t.records[i] = LoadModel(t.ids[i], false, true);
    }
    // Near models whose immediate load failed are left null and not requested again.
    for (size_t i = 0; i < t.ids.size(); ++i)
        if (!t.records[i] && std::find(near.begin(), near.end(), t.ids[i]) == near.end())
            RequestModel(&t.records[i], t.ids[i]);
    LoadModelList(kSmokeList, &t.smoke, &t.smokeCount);
    LoadModelList(kLightSmokeList, &t.lightSmoke, &t.lightSmokeCount);
    LoadModelList(kShadowList, &t.shadows, &t.shadowCount);
    debug("STATUS: Models: %zu in the shared table, %d shadows\n", t.ids.size(), t.shadowCount);
}

// Unloading accepts null, so slots whose model never arrived need no test.
void ModelRenderer::FreeDefaults() {
    DropModelRequests();  // nothing may fill the table once it is gone
    SharedTable& t = Shared();
    for (ModelRecord*& r : t.records) UnloadModel(r);
    t.records.clear();
    t.ids.clear();
    UnloadModelList(t.smoke, t.smokeCount);
    UnloadModelList(t.lightSmoke, t.lightSmokeCount);
    UnloadModelList(t.shadows, t.shadowCount);
    t.smoke = t.lightSmoke = t.shadows = nullptr;
    t.smokeCount = t.lightSmokeCount = t.shadowCount = 0;
}

// The ejection seat.

EjectionModelRenderer::~EjectionModelRenderer() { Hide(); }

const ModelRecord* EjectionModelRenderer::SeatModel() { return g_seatModel; }

void EjectionModelRenderer::LoadDefaults() {
    FreeDefaults();
    ModelRecord* run[1] = {nullptr};
    int* ids = nullptr;
    // Only the first id of the list is used; an empty list or an id of 0 leaves the class without
    // a seat model.
    if (ReadModelList(kSeatList, &ids) > 0 && ids[0]) run[0] = LoadModel(ids[0], false, true);
    delete[] ids;
    g_seatModel = run[0];
}

void EjectionModelRenderer::FreeDefaults() {
    UnloadModel(g_seatModel);
    g_seatModel = nullptr;
}

// Takes no lock on the seat model, so LoadDefaults must have run before and the model must outlive
// the instance. Without a model or a scene the handle stays without a node.
void EjectionModelRenderer::CreateInstance() {
    if (handle_) return;
    handle_ = NewModelHandle();
    if (!AcquireModel(handle_, g_seatModel)) return;
    handle_->state = ModelHandle::kReady;
    SetUpNode();
}

// Unlike the base version it neither calls InstanceCreated nor places the node; the next Update
// does the placing.
void EjectionModelRenderer::SetUpNode() {
    ObjectScene* scene = SceneOf();
    SceneNode* node = handle_ ? handle_->node : nullptr;
    if (!scene || !node) return;
    setUpNode_ = node;
    scene->ShowNode(node, active_ != 0);
    scene->SetNodeUser(node, owner_);
    if (scene->NightMode()) return;
    AddShadow(*scene, node, kSeatShadow, false);
}

int EjectionModelRenderer::PhaseLevel(int phase) {
    switch (phase) {
    case Ejector::kBoost: return 0;
    case Ejector::kBraking: return 1;
    case Ejector::kParachute: return 2;
    default: return -1;
    }
}

// A level the model does not have becomes -1: the parachute's level 2 needs at least three levels.
int EjectionModelRenderer::LevelOf(int phase, int levels) {
    const int level = PhaseLevel(phase);
    return level < levels ? level : -1;
}

void EjectionModelRenderer::Update(int flag) {
    // Null when the owner's controller is not an Ejector; the base update still runs then.
    const auto* seat = owner_ ? dynamic_cast<const Ejector*>(owner_->Controller()) : nullptr;
    if (seat) {
        const int phase = seat->SeatState();
        if (phase == Ejector::kWaiting) SetActive(false);
        GeometryModel* tree = handle_ && handle_->model ? handle_->model->tree.get() : nullptr;
        ModelLod* levels = tree ? tree->levels.get() : nullptr;
        // A level the model lacks is never chosen.
        const int level = levels ? LevelOf(phase, std::min(tree->levelCount, 10)) : -1;
        // Gives the chosen level the switch distance of level 0. The tree belongs to the shared
        // seat model, so the change reaches each seat drawn from it. Level 0 itself needs no
        // change.
        if (level > 0) levels[level].switchDistance = levels[0].switchDistance;
    }
    ModelRenderer::Update(flag);
}

void EjectionModelRenderer::ReleaseInstance() {
    if (handle_) handle_->model = nullptr;  // the shared seat stays loaded
    ModelRenderer::ReleaseInstance();
}

VEX_RENDERER_FACTORY(Create_ModelRenderer, ModelRenderer);
VEX_RENDERER_FACTORY(Create_EjectionModelRenderer, EjectionModelRenderer);
