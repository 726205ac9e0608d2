// The renderers of objects drawn as one model: the model of the object's
// type (the other side's when it has one), a fallback while the real model
// loads in the background, a ground shadow, and smoke or fire while the
// object is damaged. Also the ejection seat's renderer, and the class-wide
// models: the shared model table, the smoke and shadow lists.
#pragma once

#include <cstdint>

#include "render/modelres.h"
#include "render/renderobj.h"

class ObjectScene;

class ModelRenderer : public RenderObject {
public:
    // The model lists the class loads.
    static constexpr int kSmokeList = 61005, kLightSmokeList = 61041, kShadowList = 61013, kKeptList = 61011;
    static constexpr int kShadowEntries = 7;
    // The additive bit cleared on the light smoke's first material.
    static constexpr uint32_t kAdditiveMaterial = 0x400000;
    // How long a burning effect burns.
    static constexpr uint32_t kBurnMs = 60000;

    explicit ModelRenderer(WorldObject* owner) : RenderObject(owner) {}
    ~ModelRenderer() override;

    void Update(int flag) override;
    void SetActive(bool active) override;
    bool ResourcesReady() override;
    void CreateInstance() override;
    void ReleaseInstance() override;

    const ModelHandle* Handle() const { return handle_; }
    const ModelRecord* Fallback() const { return fallback_; }
    void* Smoke() const { return smoke_; }
    uint32_t SmokeExpiry() const { return smokeExpiry_; }

    // Class-wide data, loaded and released by WORenderManager.
    static void LoadDefaults();
    static void FreeDefaults();
    static int SharedCount();
    static const int* SharedIds();
    static ModelRecord* const* SharedRecords();
    static ModelRecord* ShadowModel(int entry);

    // The shadow list entry for an owner, -1 for none (night is the
    // caller's test).
    static int ShadowEntry(const WorldObject& owner, bool software);

protected:
    // Steps 5-7 of a new node: active flag, user data, placement, shadow.
    virtual void SetUpNode();
    // The node's ground shadow from the shadow list's entry, sized to the
    // owner's extent.
    void AddShadow(ObjectScene& scene, SceneNode* node, int entry, bool onGround);
    void PlaceNode();
    // The model's engine or motor sound, placed at the owner while it moves.
    void UpdateSound();
    void UpdateShadow();
    void UpdateSmoke();
    void ReleaseSmoke();

    ModelHandle* handle_ = nullptr;
    ModelRecord* fallback_ = nullptr;
    void* smoke_ = nullptr;
    int32_t smokeState_ = 0;
    uint32_t smokeExpiry_ = 0;
    SceneNode* setUpNode_ = nullptr;  // the node steps 5-7 ran for
    bool ownsFallback_ = false;       // loaded here and in no table
};

// The ejection seat: the first model of list 61015, its detail level set
// from the seat's phase.
class EjectionModelRenderer : public ModelRenderer {
public:
    static constexpr int kSeatList = 61015;
    static constexpr int kSeatShadow = 6;

    using ModelRenderer::ModelRenderer;
    ~EjectionModelRenderer() override;
    void Update(int flag) override;
    void CreateInstance() override;
    void ReleaseInstance() override;

    static void LoadDefaults();
    static void FreeDefaults();
    static const ModelRecord* SeatModel();

    // The detail level a phase selects, or -1 (phases 0 and 2 select none).
    static int PhaseLevel(int phase);
    // The level the node is drawn at, from the levels it has.
    static int LevelOf(int phase, int levels);

protected:
    void SetUpNode() override;
};
