// What the object renderers and the model operations need of the 3-D scene:
// geometry nodes, engine materials, ground shadows and smoke. The world
// renderer's scene graph provides it over the engine; the tests put a
// recording scene in its place. Main thread only.
#pragma once

#include <cstdint>

#include "shell/matrix.h"

struct Material;
struct Matrix44;
struct ModelRecord;
struct SceneNode;
struct WakeRow;

class ObjectScene {
public:
    virtual ~ObjectScene() = default;

    // The engine material made from a material description (the copy is
    // the scene's), or null when it cannot be made.
    virtual Material* PrepareMaterial(const Material& description) = 0;
    virtual void ReleaseMaterial(Material* material) = 0;

    // A geometry node in the scene, hidden until shown; null on failure.
    virtual SceneNode* CreateNode() = 0;
    // Binds a linked model's geometry and engine materials (a node already
    // bound keeps its identity); false on failure.
    virtual bool SetNodeModel(SceneNode* node, const ModelRecord& model) = 0;
    virtual void ReleaseNode(SceneNode* node) = 0;
    virtual void ShowNode(SceneNode* node, bool shown) = 0;
    // Position in world units; rows of the orientation are the object's
    // forward, side and down axes.
    virtual void PlaceNode(SceneNode* node, const double position[3], const Mat3x3& orientation) = 0;
    virtual void SetNodeUser(SceneNode* node, void* user) = 0;
    // The materials the node's model draws with, in place of its own (an
    // explosion's frame); the scene keeps a copy of the list.
    virtual void SetNodeMaterials(SceneNode* node, Material** materials, int count) {
        (void)node, (void)materials, (void)count;
    }
    // The transform of a part of the node's model (nothing for a part the
    // geometry lacks).
    virtual void SetPartTransform(SceneNode* node, int part, const Matrix44& m) {
        (void)node, (void)part, (void)m;
    }

    // Stores on hardpoints. The slot of the node's model whose mark is at
    // point (model axes, within 0.01), -1 for none; the node's table of
    // hardpoints is made on first use.
    virtual int FindHardpoint(SceneNode* node, const float point[3]) {
        (void)node, (void)point;
        return -1;
    }
    // Hangs child on the slot at point, unturned and at scale 1: it leaves
    // the scene and is drawn with the node. False when it cannot hang.
    virtual bool HangNode(SceneNode* node, int slot, SceneNode* child, const float point[3]) {
        (void)node, (void)slot, (void)child, (void)point;
        return false;
    }
    // Empties the slot; what hung there is drawn no more.
    virtual void UnhangNode(SceneNode* node, int slot) { (void)node, (void)slot; }

    // A copy of the model's geometry for this node alone, which scaling may
    // grow without touching other nodes (a smoke cloud); false when none can
    // be made. The copy goes with the node.
    virtual bool OwnGeometry(SceneNode* node, const ModelRecord& model) {
        (void)node, (void)model;
        return false;
    }
    // Scales a node's own geometry about its centre (nothing without one).
    virtual void ScaleGeometry(SceneNode* node, float factor) { (void)node, (void)factor; }

    // The ground shadow of a node, drawn with a material.
    virtual bool AttachShadow(SceneNode* node, Material* material) = 0;
    virtual bool HasShadow(SceneNode* node) const = 0;
    virtual void SetShadowSize(SceneNode* node, float length, float width) = 0;
    virtual void SetShadowOnGround(SceneNode* node, bool onGround) = 0;
    virtual void RemoveShadow(SceneNode* node) = 0;

    // The smoke trail or fire of a node (an opaque handle; null on failure).
    virtual void* CreateParticleSystem(SceneNode* node) = 0;
    virtual void ConfigureParticles(void* smoke, int count, float size, int preset, float scale) = 0;
    virtual void SetEmitterOffset(void* smoke, float x, float y, float z) = 0;
    virtual void SetParticleDrift(void* smoke, float x, float y, float z) = 0;
    // The engine materials of a model; keepKey clears the additive bit of
    // the first after the call.
    virtual void SetParticleMaterials(void* smoke, Material** materials, int count, bool keepKey) = 0;
    virtual void ReleaseParticleSystem(void* smoke) = 0;

    // A ship's wake strip, drawn with its own engine material made from the
    // description (null on failure). The rows queued (a head row at the
    // stern, then the segments' rows, newest first) are drawn in the next
    // frame drawn only.
    virtual void* CreateWake(const Material& description) {
        (void)description;
        return nullptr;
    }
    virtual void QueueWake(void* wake, const WakeRow* head, const WakeRow* rows, int count) {
        (void)wake, (void)head, (void)rows, (void)count;
    }
    virtual void ReleaseWake(void* wake) { (void)wake; }

    // A point light of an intensity, which lights the ground around it
    // (null when none can be made), its place and its end.
    virtual void* CreateLight(float intensity) {
        (void)intensity;
        return nullptr;
    }
    virtual void PlaceLight(void* light, const double position[3]) { (void)light, (void)position; }
    virtual void ReleaseLight(void* light) { (void)light; }

    virtual bool NightMode() const = 0;
    // The flight is drawn by the software path on an 8-bit screen.
    virtual bool SoftwareMode() const = 0;
};

struct EngineSystem;
struct RenderContext;
struct TerrainScene;
class WorldObject;

// The object scene over the 3-D engine's terrain scene: geometry nodes of
// the object models, ground shadows as ground quads, smoke as trails. It
// also lists the world objects with renderers, whose Update it runs once a
// frame (the world renderer's view list until that is built).
class ObjectView : public ObjectScene {
public:
    ObjectView();
    ~ObjectView() override;
    ObjectView(const ObjectView&) = delete;
    ObjectView& operator=(const ObjectView&) = delete;

    // Binds the engine's scene and becomes the model operations' scene;
    // Stop gives every node and engine material back.
    void Start(EngineSystem* engine, TerrainScene* scene, bool night, bool software);
    void Stop();
    bool Started() const { return scene_ != nullptr; }
    // Every listed object's renderer steps (flag 0); what they queue for
    // the frame is built by BuildFrameNodes.
    void UpdateObjects();
    int NodeCount() const;
    int WakeCount() const;
    // The scene graph's frame hook (user: the view): builds the queued
    // wakes for the camera and puts them on the frame's node list.
    static void BuildFrameNodes(void* user, RenderContext* context, TerrainScene* scene, SceneNode* camera);

    Material* PrepareMaterial(const Material& description) override;
    void ReleaseMaterial(Material* material) override;
    SceneNode* CreateNode() override;
    bool SetNodeModel(SceneNode* node, const ModelRecord& model) override;
    void ReleaseNode(SceneNode* node) override;
    void ShowNode(SceneNode* node, bool shown) override;
    void PlaceNode(SceneNode* node, const double position[3], const Mat3x3& orientation) override;
    void SetNodeUser(SceneNode* node, void* user) override;
    void SetPartTransform(SceneNode* node, int part, const Matrix44& m) override;
    void SetNodeMaterials(SceneNode* node, Material** materials, int count) override;
    int FindHardpoint(SceneNode* node, const float point[3]) override;
    bool HangNode(SceneNode* node, int slot, SceneNode* child, const float point[3]) override;
    void UnhangNode(SceneNode* node, int slot) override;
    bool OwnGeometry(SceneNode* node, const ModelRecord& model) override;
    void ScaleGeometry(SceneNode* node, float factor) override;
    bool AttachShadow(SceneNode* node, Material* material) override;
    bool HasShadow(SceneNode* node) const override;
    void SetShadowSize(SceneNode* node, float length, float width) override;
    void SetShadowOnGround(SceneNode* node, bool onGround) override;
    void RemoveShadow(SceneNode* node) override;
    void* CreateParticleSystem(SceneNode* node) override;
    void ConfigureParticles(void* smoke, int count, float size, int preset, float scale) override;
    void SetEmitterOffset(void* smoke, float x, float y, float z) override;
    void SetParticleDrift(void* smoke, float x, float y, float z) override;
    void SetParticleMaterials(void* smoke, Material** materials, int count, bool keepKey) override;
    void ReleaseParticleSystem(void* smoke) override;
    void* CreateWake(const Material& description) override;
    void QueueWake(void* wake, const WakeRow* head, const WakeRow* rows, int count) override;
    void ReleaseWake(void* wake) override;
    void* CreateLight(float intensity) override;
    void PlaceLight(void* light, const double position[3]) override;
    void ReleaseLight(void* light) override;
    int LightCount() const;
    bool NightMode() const override { return night_; }
    bool SoftwareMode() const override { return software_; }

private:
    struct Impl;
    Impl* impl_;
    EngineSystem* engine_ = nullptr;
    TerrainScene* scene_ = nullptr;
    bool night_ = false, software_ = false;
};
