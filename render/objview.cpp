/*
 * Stands between the object renderers and the 3-D engine: it makes nodes, materials, shadows,
 * trails, wakes and lights in the engine's terrain scene and records them, so that Stop can give
 * back what is still held. Handles passed in by callers are looked up in those records first, and
 * an unknown or already released one is ignored or refused. Each frame UpdateObjects steps the
 * renderers, which may queue wake rows; the frame hook BuildFrameNodes then builds these into
 * nodes for the camera. Start must come before nodes, lights or wakes can be made, for without a
 * scene their creation returns null.
 */
#include "render/objview.h"

#include <list>
#include <map>
#include <set>
#include <vector>

#include "engine/alloc.h"
#include "engine/gquad.h"
#include "engine/material.h"
#include "engine/matrix.h"
#include "engine/model.h"
#include "engine/node.h"
#include "engine/nodemodel.h"
#include "engine/trail.h"
#include "engine/tscene.h"
#include "engine/wake.h"
#include "outside/corekit/corekit.h"
#include "render/modelres.h"
#include "render/renderobj.h"
#include "world/wobject.h"
#include "world/wod.h"
#include "world/wodview.h"

namespace {

// Every object with a renderer, in the order the database made them.
class RenderedObjects : public WODView {
public:
    RenderedObjects() { mask = WOFlags::FromBytes(0, 0x70, 0x7F, 0xFF); }
    // An object without a renderer at the time it is offered is refused and not listed. The
    // renderer itself is not kept here; UpdateObjects asks the object for it again each frame.
    bool Add(WorldObject* object) override {
        if (!object->Renderer()) return false;
        objects.Append(object);
        return true;
    }
    bool Remove(WorldObject* object) override { return RemoveOrdered(object); }
};

// The call of UpdateObjects at which the one status line is logged. The counter is not set back by
// Start or Stop, so the line comes once in the life of an ObjectView.
constexpr int kCensusFrame = 100;

}  // namespace

struct ObjectView::Impl {
    // The engine holds the address of a list's buffer, not a copy. Map entries stay in place when
    // others come and go, but assigning to a list may move its buffer, so its address must then be
    // handed over again.
    std::map<SceneNode*, std::vector<Material*>> nodes;  // with their material lists
    std::set<SceneNode*> shadows;
    // The materials this scene must free. A wake's material is taken out of the set while the wake
    // lives, so that it has one owner at a time.
    std::set<Material*> materials;
    std::map<ParticleSystem*, std::vector<Material*>> smokes;  // with their material lists
    // The lists of released trails: the engine fades a trail out after its
    // release and still reads them. Kept until the scene stops.
    std::list<std::vector<Material*>> retired;
    // Wake strips with their engine materials, and the rows queued for
    // the next frame drawn (the head row first).
    std::map<SceneNode*, Material*> wakes;
    // The geometry copies nodes draw alone.
    std::map<SceneNode*, GeometryModel*> owned;
    // Stores on hardpoints: each child with the node and slot it hangs on
    // (the engine keeps only the child's address in the table).
    std::map<SceneNode*, std::pair<SceneNode*, int>> hung;
    std::set<SceneNode*> lights;
    // At most one entry for each wake node; element 0 of the rows is the head.
    std::vector<std::pair<SceneNode*, std::vector<WakeRow>>> queued;
    RenderedObjects objects;
    // The database the view was added to, null while it is in none. Stop removes the view from
    // this one, whatever g_WOD points at by then.
    WOD* database = nullptr;
    int frames = 0;
};

// Listed from the start: the mission's objects are made after the world
// renderer and before its scene is set up.
ObjectView::ObjectView() : impl_(new Impl) {
    RegisterModelUnloadHooks();
    // Without a database yet, the field stays null and Start tries again.
    if (g_WOD && g_WOD->AddView(&impl_->objects)) impl_->database = g_WOD;
}

ObjectView::~ObjectView() {
    // Stop takes the object view out of the database before the Impl that contains it is deleted.
    Stop();
    delete impl_;
}

void ObjectView::Start(EngineSystem* engine, TerrainScene* scene, bool night, bool software) {
    // Ends an earlier start. This also takes the object view off its database, which is why it is
    // added again below.
    Stop();
    engine_ = engine;
    scene_ = scene;
    night_ = night;
    software_ = software;
    // Comes after engine_ is set: PrepareMaterial leaves out the engine's preparation while
    // engine_ is null, so the model operations must not reach this scene earlier.
    modelres::SetScene(this);
    if (!impl_->database && g_WOD && g_WOD->AddView(&impl_->objects)) impl_->database = g_WOD;
}

// Gives everything back, users before what they use: trails, wakes, lights and nodes go first,
// then the geometry copies, and the materials last. A second call finds a null database and empty
// records and does no harm.
void ObjectView::Stop() {
    if (impl_->database) impl_->database->RemoveView(&impl_->objects);
    impl_->database = nullptr;
    if (modelres::Scene() == this) modelres::SetScene(nullptr);  // gives the engine materials back
    for (auto& [p, list] : impl_->smokes) ParticleSystemRelease(p);
    impl_->smokes.clear();
    impl_->retired.clear();
    impl_->queued.clear();
    for (auto& [node, material] : impl_->wakes) {
        NodeListRemove(node, &SceneNode::sceneLink);
        // The destroy call takes the address of a pointer, and a map key is const, so a copy is
        // passed.
        SceneNode* holder = node;
        WakeNodeDestroy(&holder);
        impl_->materials.insert(material);  // freed below
    }
    impl_->wakes.clear();
    for (SceneNode* light : impl_->lights) {
        NodeSetFlags(light, kNodeHidden);
        NodeRelease(light);
    }
    impl_->lights.clear();
    // Off their hardpoints first: a child outside the scene goes at once.
    for (auto& [child, place] : impl_->hung) NodeSetHardpoint(place.first, nullptr, place.second);
    impl_->hung.clear();
    for (auto& [node, list] : impl_->nodes) {
        // The quad is reached through its node, so it is freed while the node is still held.
        if (impl_->shadows.count(node)) GroundQuadFree(node);
        NodeRelease(node);
    }
    impl_->nodes.clear();
    for (auto& [node, copy] : impl_->owned) ModelFree(copy);
    impl_->owned.clear();
    impl_->shadows.clear();
    for (Material* m : impl_->materials) MaterialFree(m);
    impl_->materials.clear();
    engine_ = nullptr;
    scene_ = nullptr;
}

// Steps the renderers in list order. The count is read again on every pass, so an object appended
// during an Update is stepped in the same frame.
void ObjectView::UpdateObjects() {
    impl_->queued.clear();  // a frame not drawn shows nothing queued for it
    RenderedObjects& list = impl_->objects;
    for (int i = 0; i < list.Count(); ++i)
        if (RenderObject* r = list.At(i)->Renderer()) r->Update(0);
    // What the flight shows, once it is under way.
    if (++impl_->frames == kCensusFrame)
        debug("STATUS: Objects: %d with renderers, %zu drawn as models, %zu with shadows, %zu with wakes, %zu stores "
              "on hardpoints\n",
              list.Count(), impl_->nodes.size(), impl_->shadows.size(), impl_->wakes.size(), impl_->hung.size());
}

int ObjectView::NodeCount() const { return int(impl_->nodes.size()); }

int ObjectView::WakeCount() const { return int(impl_->wakes.size()); }

// Static because the engine calls it as a plain function; the view comes back through user. A call
// for another scene than the one bound by Start does nothing and leaves the queue as it is.
void ObjectView::BuildFrameNodes(void* user, RenderContext* context, TerrainScene* scene, SceneNode* camera) {
    auto* self = static_cast<ObjectView*>(user);
    if (!self || scene != self->scene_) return;
    for (auto& [node, rows] : self->impl_->queued) {
        if (rows.empty() || !self->impl_->wakes.count(node)) continue;
        // The copied rows still carry the caller's links, so they are linked anew inside this
        // vector. With a head and three rows, row 1 points to row 2, row 2 to row 3, and row 3 to
        // null. The head is passed on its own, and a wake with only a head passes null for the
        // rest.
        for (size_t i = 1; i < rows.size(); ++i) rows[i].next = i + 1 < rows.size() ? &rows[i + 1] : nullptr;
        // A wake that cannot be built is left out of this frame; the others still go on.
        if (WakeNodeBuild(context, node, camera, &rows[0], rows.size() > 1 ? &rows[1] : nullptr) != kStatusOk) continue;
        TerrainSceneQueueFrameNode(scene, node);
    }
    // Rows serve one frame: drawing again without another UpdateObjects or QueueWake shows no
    // wakes.
    self->impl_->queued.clear();
}

void* ObjectView::CreateWake(const Material& description) {
    if (!scene_) return nullptr;
    Material* material = PrepareMaterial(description);
    if (!material) return nullptr;
    SceneNode* node = nullptr;
    if (WakeNodeCreate(&node, material) != kStatusOk || !node) {
        // The material is still in the materials set here, as ReleaseMaterial requires before it
        // frees one.
        ReleaseMaterial(material);
        return nullptr;
    }
    // Out of the set, so that ReleaseMaterial cannot free it while the strip draws with it.
    // ReleaseWake frees it, or Stop after putting it back.
    impl_->materials.erase(material);  // the wake's own, freed with it
    impl_->wakes[node] = material;
    return node;
}

// Copies the rows, so the caller's arrays need not outlive the call. A null rows or a count of 0
// queues the head alone, and rows beyond kWakeMaxRows are dropped. A second call for the same wake
// before the frame is drawn replaces the first.
void ObjectView::QueueWake(void* wake, const WakeRow* head, const WakeRow* rows, int count) {
    auto* node = static_cast<SceneNode*>(wake);
    if (!impl_->wakes.count(node) || !head) return;
    std::vector<WakeRow> copy{*head};
    for (int i = 0; i < count && rows && i < kWakeMaxRows; ++i) copy.push_back(rows[i]);
    for (auto& [queuedNode, queuedRows] : impl_->queued)
        if (queuedNode == node) {
            queuedRows = std::move(copy);
            return;
        }
    impl_->queued.emplace_back(node, std::move(copy));
}

void ObjectView::ReleaseWake(void* wake) {
    auto* node = static_cast<SceneNode*>(wake);
    auto found = impl_->wakes.find(node);
    if (found == impl_->wakes.end()) return;
    // Queued rows go with the wake, so the frame hook finds nothing for a destroyed node.
    std::erase_if(impl_->queued, [node](const auto& q) { return q.first == node; });
    // Off a frame's list a refused frame may have left it on.
    NodeListRemove(node, &SceneNode::sceneLink);
    SceneNode* holder = node;
    WakeNodeDestroy(&holder);
    MaterialFree(found->second);
    impl_->wakes.erase(found);
}

// Copies only the five fields below into a new record. While engine_ is null the material is
// recorded without the engine's preparation; if that preparation fails, the record is freed and
// null returned.
Material* ObjectView::PrepareMaterial(const Material& description) {
    Material* m = EngineNewRecord<Material>();
    if (!m) return nullptr;
    m->flags = description.flags;
    m->colour = description.colour;
    m->ambient = description.ambient;
    m->diffuse = description.diffuse;
    m->rampSize = description.rampSize;
    if (engine_ && EngineSystemPrepareMaterial(engine_, m) != kStatusOk) {
        MaterialFree(m);
        return nullptr;
    }
    impl_->materials.insert(m);
    return m;
}

void ObjectView::ReleaseMaterial(Material* material) {
    // Only a material still in the set is freed, so a second release, or one of a wake's material,
    // does nothing.
    if (impl_->materials.erase(material)) MaterialFree(material);
}

SceneNode* ObjectView::CreateNode() {
    if (!scene_) return nullptr;
    SceneNode* node = nullptr;
    if (NodeCreate(kNodeGeometryFree, &node) != kStatusOk || !node) return nullptr;
    // Hidden before it joins the scene, so it cannot be drawn before it has a model and a place.
    NodeSetFlags(node, kNodeHidden);
    if (TerrainSceneAddNode(scene_, node) != kStatusOk) {
        NodeRelease(node);
        return nullptr;
    }
    // Makes the entry with an empty material list; this entry is what lets the other methods
    // accept the node.
    impl_->nodes[node];
    return node;
}

bool ObjectView::SetNodeModel(SceneNode* node, const ModelRecord& model) {
    auto found = impl_->nodes.find(node);
    if (found == impl_->nodes.end() || model.tree.isNull()) return false;
    // A reference to the node's own entry, not a copy: the address given to the engine below must
    // stay valid after the return.
    std::vector<Material*>& list = found->second;
    list.assign(size_t(model.count), nullptr);
    // Entry i of the list stands for material i of the model, so the order must be kept.
    for (int32_t i = 0; i < model.count; ++i) list[size_t(i)] = modelres::EngineMaterial(&model, i);
    if (NodeSetModel(node, model.tree.get()) != kStatusOk) return false;
    return NodeSetMaterialList(node, model.count, list.data()) == kStatusOk;
}

// Undoes what hangs on the node in steps: its own place on a parent, the stores it carries, its
// shadow, the node, and last its geometry copy, which the node draws until it is released.
void ObjectView::ReleaseNode(SceneNode* node) {
    if (!impl_->nodes.erase(node)) return;
    // A store leaves its hardpoint; a node's own stores stay out of the
    // scene until they are released.
    if (auto found = impl_->hung.find(node); found != impl_->hung.end()) {
        NodeSetHardpoint(found->second.first, nullptr, found->second.second);
        impl_->hung.erase(found);
    }
    // The table is keyed by child, so the node's stores are found by going through all entries;
    // each match has its slot emptied before the entry goes.
    std::erase_if(impl_->hung, [node](const auto& h) {
        if (h.second.first != node) return false;
        NodeSetHardpoint(node, nullptr, h.second.second);
        return true;
    });
    if (impl_->shadows.erase(node)) GroundQuadFree(node);
    NodeRelease(node);
    if (auto found = impl_->owned.find(node); found != impl_->owned.end()) {
        ModelFree(found->second);
        impl_->owned.erase(found);
    }
}

void* ObjectView::CreateLight(float intensity) {
    if (!scene_) return nullptr;
    SceneNode* light = nullptr;
    if (NodeCreate(kNodeLight, &light) != kStatusOk || !light) return nullptr;
    // Kind and intensity are set first, so a light that refuses them never enters the scene.
    if (LightSetKind(light, kLightPoint, intensity) != kStatusOk || TerrainSceneAddNode(scene_, light) != kStatusOk) {
        NodeRelease(light);
        return nullptr;
    }
    impl_->lights.insert(light);
    return light;
}

void ObjectView::PlaceLight(void* light, const double position[3]) {
    auto* node = static_cast<SceneNode*>(light);
    if (!impl_->lights.count(node)) return;
    NodeSetPosition(node, position);
    NodeUpdateTransform(node);
}

void ObjectView::ReleaseLight(void* light) {
    auto* node = static_cast<SceneNode*>(light);
    if (!impl_->lights.erase(node)) return;
    // A released node stays on the scene's list until it is freed: out of
    // the ground's lighting at once.
    NodeSetFlags(node, kNodeHidden);
    NodeRelease(node);
}

int ObjectView::LightCount() const { return int(impl_->lights.size()); }

// Finds the slot in the model, while the table of hung children belongs to the node; a slot beyond
// the node's table counts as not found. A node that has no model yet gives -1.
int ObjectView::FindHardpoint(SceneNode* node, const float point[3]) {
    if (!impl_->nodes.count(node) || !point) return -1;
    auto* data = static_cast<GeometryNodeData*>(node->typeData);
    if (!data || !data->model) return -1;
    if (!data->hardpoints && NodeAllocHardpoints(node, -1) != kStatusOk) return -1;
    const int32_t slot = ModelFindHardpoint(data->model, {point[0], point[1], point[2]});
    return slot >= 0 && slot < data->hardpointCount ? slot : -1;
}

bool ObjectView::HangNode(SceneNode* node, int slot, SceneNode* child, const float point[3]) {
    if (!impl_->nodes.count(node) || !impl_->nodes.count(child) || node == child || !point) return false;
    if (NodeSetHardpoint(node, child, slot) != kStatusOk) return false;
    // The new slot is filled before the old one is emptied. A child moved from slot 2 to slot 5 of
    // a node has slot 2 emptied; one hung again on slot 2 must skip this, or it would be taken off
    // the slot it was just put on.
    if (auto found = impl_->hung.find(child); found != impl_->hung.end() && found->second != std::pair{node, slot})
        NodeSetHardpoint(found->second.first, nullptr, found->second.second);
    impl_->hung[child] = {node, slot};
    // Drawn through its parent alone, in the parent's model axes.
    NodeDetach(child);
    const double at[3] = {point[0], point[1], point[2]};
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    NodeSetPosition(child, at);
    NodeSetAxes(child, x, y, z);
    NodeUpdateTransform(child);
    // Undoes the hiding from CreateNode, so a hung child needs no ShowNode.
    NodeClearFlags(child, kNodeHidden);
    return true;
}

void ObjectView::UnhangNode(SceneNode* node, int slot) {
    // Searched by place, since the table is keyed by child. A slot with no recorded child is left
    // alone, and the loop ends at the erase because the iterator is no longer valid.
    for (auto it = impl_->hung.begin(); it != impl_->hung.end(); ++it)
        if (it->second == std::pair{node, slot}) {
            NodeSetHardpoint(node, nullptr, slot);
            impl_->hung.erase(it);
            return;
        }
}

// Gives the node its own geometry once; a second call returns false and keeps the first copy.
// SetNodeModel should come first, for the material list it filled is bound again to the copy.
bool ObjectView::OwnGeometry(SceneNode* node, const ModelRecord& model) {
    auto found = impl_->nodes.find(node);
    if (found == impl_->nodes.end() || model.tree.isNull() || impl_->owned.count(node)) return false;
    GeometryModel* copy = ModelCopy(model.tree.get());
    if (!copy) return false;
    if (NodeSetModel(node, copy) != kStatusOk) {
        ModelFree(copy);
        // Back to the shared geometry, as the copy is gone.
        NodeSetModel(node, model.tree.get());
        return false;
    }
    impl_->owned[node] = copy;
    NodeSetMaterialList(node, int32_t(found->second.size()), found->second.data());
    return true;
}

void ObjectView::ScaleGeometry(SceneNode* node, float factor) {
    // Without the check, scaling would change the shared geometry and so every node that draws it.
    if (impl_->owned.count(node)) NodeScaleGeometry(node, factor);
}

void ObjectView::ShowNode(SceneNode* node, bool shown) {
    if (!impl_->nodes.count(node)) return;
    if (shown) NodeClearFlags(node, kNodeHidden);
    else NodeSetFlags(node, kNodeHidden);
}

void ObjectView::PlaceNode(SceneNode* node, const double position[3], const Mat3x3& orientation) {
    if (!impl_->nodes.count(node)) return;
    // Model x to the side, y up, z forward.
    const Vectort<float> forward = orientation.Row(0), side = orientation.Row(1), down = orientation.Row(2);
    const float x[3] = {side.x, side.y, side.z};
    // Down is negated to give up. With an identity orientation, forward is (1,0,0), side (0,1,0)
    // and down (0,0,1), so model x becomes (0,1,0), y (0,0,-1) and z (1,0,0).
    const float y[3] = {-down.x, -down.y, -down.z};
    const float z[3] = {forward.x, forward.y, forward.z};
    NodeSetPosition(node, position);
    NodeSetAxes(node, x, y, z);
    NodeUpdateTransform(node);
}

// The user pointer is not kept; the body exists because the interface demands the method.
void ObjectView::SetNodeUser(SceneNode*, void*) {}

void ObjectView::SetNodeMaterials(SceneNode* node, Material** materials, int count) {
    auto found = impl_->nodes.find(node);
    // A null list or a count of 0 leaves the present materials in place.
    if (found == impl_->nodes.end() || !materials || count <= 0) return;
    // The engine keeps the list's address: the node's own copy.
    found->second.assign(materials, materials + count);
    NodeSetMaterialList(node, count, found->second.data());
}

void ObjectView::SetPartTransform(SceneNode* node, int part, const Matrix44& m) {
    // Geometry without that part answers an index error: nothing to turn.
    if (impl_->nodes.count(node) && part >= 0) NodeSetPartTransform(node, uint32_t(part), &m);
}

// One shadow for each node: a second call returns false and leaves the first with its material.
// The node is recorded only once its quad exists, so the frees elsewhere match a real quad.
bool ObjectView::AttachShadow(SceneNode* node, Material* material) {
    if (!impl_->nodes.count(node) || !material || impl_->shadows.count(node)) return false;
    if (GroundQuadCreate(node) != kStatusOk) return false;
    GroundQuadSetMaterial(node, material);
    GroundQuadSetFollowTerrain(node, 1);
    impl_->shadows.insert(node);
    return true;
}

bool ObjectView::HasShadow(SceneNode* node) const { return impl_->shadows.count(node) != 0; }

void ObjectView::SetShadowSize(SceneNode* node, float length, float width) {
    if (!impl_->shadows.count(node)) return;
    GroundQuadSetSize(node, length, width);
    // The offset is a tenth of the size: a shadow 20 long and 12 wide is shifted by 2 and 1.2.
    GroundQuadSetOffset(node, length / 10, width / 10, 0);
}

void ObjectView::SetShadowOnGround(SceneNode* node, bool onGround) {
    if (impl_->shadows.count(node)) GroundQuadSetKeepAbove(node, onGround ? 1 : 0);
}

void ObjectView::RemoveShadow(SceneNode* node) {
    if (impl_->shadows.erase(node)) GroundQuadFree(node);
}

void* ObjectView::CreateParticleSystem(SceneNode* node) {
    if (!impl_->nodes.count(node)) return nullptr;
    ParticleSystem* p = nullptr;
    if (ParticleSystemCreate(&p) != kStatusOk || !p) return nullptr;
    if (ParticleSystemAttach(p, node) != kStatusOk) {
        ParticleSystemRelease(p);
        return nullptr;
    }
    // Starts with an empty list; SetParticleMaterials fills it.
    impl_->smokes[p];
    return p;
}

// The last argument, the scale, is not used here. Preset 1 sets an interval of 1, and every other
// preset 650.
void ObjectView::ConfigureParticles(void* smoke, int count, float size, int preset, float) {
    auto* p = static_cast<ParticleSystem*>(smoke);
    if (!impl_->smokes.count(p)) return;
    ParticleSystemSetCapacity(p, count);
    ParticleSystemSetWidth(p, size);
    ParticleSystemSetInterval(p, preset == 1 ? 1 : 650);
}

void ObjectView::SetEmitterOffset(void* smoke, float x, float y, float z) {
    if (impl_->smokes.count(static_cast<ParticleSystem*>(smoke)))
        ParticleSystemSetEmitterOffset(static_cast<ParticleSystem*>(smoke), x, y, z);
}

void ObjectView::SetParticleDrift(void* smoke, float x, float y, float z) {
    if (impl_->smokes.count(static_cast<ParticleSystem*>(smoke)))
        ParticleSystemSetDrift(static_cast<ParticleSystem*>(smoke), x, y, z);
}

void ObjectView::SetParticleMaterials(void* smoke, Material** materials, int count, bool keepKey) {
    auto* p = static_cast<ParticleSystem*>(smoke);
    auto found = impl_->smokes.find(p);
    if (found == impl_->smokes.end() || count <= 0 || !materials) return;
    // The engine keeps the list's address: the trail's own copy.
    found->second.assign(materials, materials + count);
    ParticleSystemSetMaterials(p, count, found->second.data());
    // Clears the bit in the material record itself, not in the list, so it reaches whatever else
    // draws with that material.
    if (keepKey && materials[0]) materials[0]->flags &= ~kMaterialAdditive;
}

void ObjectView::ReleaseParticleSystem(void* smoke) {
    auto* p = static_cast<ParticleSystem*>(smoke);
    auto found = impl_->smokes.find(p);
    if (found == impl_->smokes.end()) return;
    // Moving a vector hands over its buffer, and a std::list does not move its elements, so the
    // address the engine holds stays valid. An empty list was never given to the engine and need
    // not be kept.
    if (!found->second.empty()) impl_->retired.push_back(std::move(found->second));  // the buffer stays where it is
    impl_->smokes.erase(found);
    ParticleSystemRelease(p);
}
