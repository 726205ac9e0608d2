// A scene for the object renderers' tests: it makes nodes and engine
// materials of its own, counts what is alive and keeps what each node was
// given.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/material.h"
#include "engine/matrix.h"
#include "engine/model.h"
#include "engine/wake.h"
#include "render/modelres.h"
#include "render/objview.h"
#include "platform/arena.h"

namespace objscenetest {

// What the scene was last told about one node. The defaults are the state right after CreateNode,
// so a test can tell an untouched field from a set one. The model and material pointers are
// borrowed, and nothing here frees them.
struct NodeState {
    const ModelRecord* model = nullptr;
    bool shown = false;
    double position[3] = {};
    void* user = nullptr;
    bool shadow = false;
    Material* shadowMaterial = nullptr;
    float shadowLength = 0, shadowWidth = 0;
    bool shadowOnGround = false;
    Material* frame = nullptr;  // the material drawn in place of the model's
    bool ownGeometry = false;
    float scale = 1.0f;  // the own geometry's, grown so far
};

// The object behind a particle system's void pointer: each setter casts the handle back to this
// type and overwrites fields, so only the last settings remain. A preset of -1 means
// ConfigureParticles has not been called with another value yet.
struct SmokeState {
    SceneNode* node = nullptr;
    int count = 0, preset = -1;
    float size = 0, scale = 0;
    float emitter[3] = {}, drift[3] = {};
    Material* material = nullptr;
    bool keepKey = false;
};

// Stands in for the engine's scene. Nodes, smokes, wakes and lights are handed out as opaque
// pointers that also serve as the keys of the maps below, so a test can look up what the renderer
// did to each. Most setters reach a node through states[node], which adds an entry for an unknown
// key; they must therefore get a live node from CreateNode, since the destructor deletes every key
// of that map.
class RecordingScene : public ObjectScene {
public:
    // Frees whatever the renderer did not release, each through the type it was allocated as:
    // nodes are single chars, wakes are Materials. Prepared materials are not among them; they go
    // back through ReleaseMaterial alone.
    ~RecordingScene() override {
        for (auto& [node, state] : states) delete reinterpret_cast<char*>(node);
        for (auto& [smoke, state] : smokes) delete static_cast<SmokeState*>(smoke);
        for (auto& [wake, rows] : wakeRows) delete static_cast<Material*>(wake);
        for (auto& [light, place] : lights) delete place;
    }
    Material* PrepareMaterial(const Material& description) override {
        ++materials;
        // The copy comes from the platform's low arena, so it must go back through LowFree and not
        // through delete.
        auto* made = static_cast<Material*>(platform::LowAlloc(sizeof(Material)));
        *made = description;
        return made;
    }
    void ReleaseMaterial(Material* material) override {
        --materials;
        platform::LowFree(material);
    }
    SceneNode* CreateNode() override {
        // With failNodes set the caller gets null and neither the count nor the map changes, which
        // lets a test exercise a renderer's path without a node.
        if (failNodes) return nullptr;
        ++nodes;
        // One char on the heap is enough to give a unique address. The pointer is never
        // dereferenced as a SceneNode, only compared and used as a key.
        SceneNode* node = reinterpret_cast<SceneNode*>(new char);
        states[node] = {};
        return node;
    }
    bool SetNodeModel(SceneNode* node, const ModelRecord& model) override {
        // Only the address is kept, and FindHardpoint reads through it later, so the record must
        // outlive the node's use of it.
        states[node].model = &model;
        return true;
    }
    void ReleaseNode(SceneNode* node) override {
        --nodes;
        states.erase(node);
        // A node may be hung on another or carry others itself. Both kinds of entry go, or hung
        // would keep pointers to a deleted node.
        std::erase_if(hung, [&](const auto& h) { return h.first == node || h.second.parent == node; });
        delete reinterpret_cast<char*>(node);
    }
    void ShowNode(SceneNode* node, bool shown) override { states[node].shown = shown; }
    void PlaceNode(SceneNode* node, const double position[3], const Mat3x3&) override {
        for (int i = 0; i < 3; ++i) states[node].position[i] = position[i];
        ++placements;
    }
    void SetNodeUser(SceneNode* node, void* user) override { states[node].user = user; }
    void SetPartTransform(SceneNode* node, int part, const Matrix44& m) override { partTransforms[node][part] = m; }
    void SetNodeMaterials(SceneNode* node, Material** list, int count) override {
        states[node].frame = count > 0 ? list[0] : nullptr;
    }
    // The slot of the node's model's mark at the point, as the engine
    // finds it.
    int FindHardpoint(SceneNode* node, const float point[3]) override {
        // Gives -1 when the node has no model or the model has no tree. HangNode refuses negative
        // slots, so that result can be passed straight on.
        const ModelRecord* m = states[node].model;
        const GeometryModel* tree = m ? m->tree.get() : nullptr;
        return tree ? ModelFindHardpoint(tree, {point[0], point[1], point[2]}) : -1;
    }
    bool HangNode(SceneNode* node, int slot, SceneNode* child, const float point[3]) override {
        if (!states.count(node) || !states.count(child) || slot < 0) return false;
        // Keyed by the child, so a node hangs in one place at a time and hanging it again replaces
        // the old entry. Two children may share a parent and slot; UnhangNode then drops both.
        hung[child] = {node, slot, {point[0], point[1], point[2]}};
        return true;
    }
    void UnhangNode(SceneNode* node, int slot) override {
        std::erase_if(hung, [&](const auto& h) { return h.second.parent == node && h.second.slot == slot; });
    }
    bool OwnGeometry(SceneNode* node, const ModelRecord&) override {
        states[node].ownGeometry = true;
        return true;
    }
    void ScaleGeometry(SceneNode* node, float factor) override {
        // Factors multiply up: 2 and then 1.5 leave a scale of 3. A node still on the shared model
        // ignores the call, so OwnGeometry has to come first.
        if (states[node].ownGeometry) states[node].scale *= factor;
    }
    bool AttachShadow(SceneNode* node, Material* material) override {
        states[node].shadow = true;
        states[node].shadowMaterial = material;
        return true;
    }
    bool HasShadow(SceneNode* node) const override {
        // Uses find because the method is const and must not add an entry; an unknown node simply
        // has no shadow.
        auto found = states.find(node);
        return found != states.end() && found->second.shadow;
    }
    void SetShadowSize(SceneNode* node, float length, float width) override {
        states[node].shadowLength = length;
        states[node].shadowWidth = width;
    }
    void SetShadowOnGround(SceneNode* node, bool onGround) override { states[node].shadowOnGround = onGround; }
    // Clears the flag only. The material and size stay readable after the shadow is gone.
    void RemoveShadow(SceneNode* node) override { states[node].shadow = false; }
    void* CreateParticleSystem(SceneNode* node) override {
        auto* smoke = new SmokeState;
        smoke->node = node;
        smokes[smoke] = smoke;
        ++smokeMade;
        return smoke;
    }
    void ConfigureParticles(void* smoke, int count, float size, int preset, float scale) override {
        auto* s = static_cast<SmokeState*>(smoke);
        s->count = count, s->size = size, s->preset = preset, s->scale = scale;
    }
    void SetEmitterOffset(void* smoke, float x, float y, float z) override {
        auto* s = static_cast<SmokeState*>(smoke);
        s->emitter[0] = x, s->emitter[1] = y, s->emitter[2] = z;
    }
    void SetParticleDrift(void* smoke, float x, float y, float z) override {
        auto* s = static_cast<SmokeState*>(smoke);
        s->drift[0] = x, s->drift[1] = y, s->drift[2] = z;
    }
    void SetParticleMaterials(void* smoke, Material** list, int count, bool keepKey) override {
        auto* s = static_cast<SmokeState*>(smoke);
        s->material = count > 0 ? list[0] : nullptr;
        s->keepKey = keepKey;
    }
    void ReleaseParticleSystem(void* smoke) override {
        smokes.erase(smoke);
        delete static_cast<SmokeState*>(smoke);
    }
    void* CreateWake(const Material& description) override {
        ++wakes;
        // The handle is itself the copied description, so a test can cast a key of wakeRows back
        // to Material and read it.
        auto* wake = new Material(description);
        wakeRows[wake];
        return wake;
    }
    void QueueWake(void* wake, const WakeRow* head, const WakeRow* rows, int count) override {
        std::vector<WakeRow>& kept = wakeRows[wake];
        // The head row is stored first and the count rows after it, so 5 rows leave 6 entries and
        // a count of 0 leaves just the head. Earlier rows are replaced.
        kept.assign(head, head + 1);
        kept.insert(kept.end(), rows, rows + count);
        ++wakeQueues;
    }
    void ReleaseWake(void* wake) override {
        // A handle that is not in the map, null included, is ignored, so the count falls only for
        // a live wake.
        if (!wakeRows.erase(wake)) return;
        --wakes;
        delete static_cast<Material*>(wake);
    }
    void* CreateLight(float intensity) override {
        // The first three values are the position, zero until PlaceLight, and the fourth is the
        // intensity.
        auto* light = new std::array<double, 4>{0, 0, 0, intensity};
        lights[light] = light;
        return light;
    }
    void PlaceLight(void* light, const double position[3]) override {
        auto* l = static_cast<std::array<double, 4>*>(light);
        (*l)[0] = position[0], (*l)[1] = position[1], (*l)[2] = position[2];
    }
    void ReleaseLight(void* light) override {
        if (lights.erase(light)) delete static_cast<std::array<double, 4>*>(light);
    }
    bool NightMode() const override { return night; }
    bool SoftwareMode() const override { return software; }

    // Null both when there is no smoke and when there are several, so a test using it also checks
    // that exactly one is alive.
    SmokeState* OnlySmoke() const { return smokes.size() == 1 ? smokes.begin()->second : nullptr; }

    // Releasing lowers materials, nodes and wakes, so they show what is still alive; placements,
    // smokeMade and wakeQueues only count up.
    int materials = 0, nodes = 0, placements = 0, smokeMade = 0, wakes = 0, wakeQueues = 0;
    // The last transform of each node's parts.
    std::map<SceneNode*, std::map<int, Matrix44>> partTransforms;
    // Each wake strip (its material description) with the rows queued last.
    std::map<void*, std::vector<WakeRow>> wakeRows;
    bool failNodes = false, night = false, software = false;
    std::map<SceneNode*, NodeState> states;
    // Each store hanging on a node: the node, its slot and the point.
    struct Hung {
        SceneNode* parent;
        int slot;
        std::array<float, 3> point;
    };
    std::map<SceneNode*, Hung> hung;
    // Each point light: its place and intensity.
    std::map<void*, std::array<double, 4>*> lights;
    std::map<void*, SmokeState*> smokes;
};

}  // namespace objscenetest
