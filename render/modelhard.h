// The renderers of models with stores and moving parts: HardpointRenderer,
// which hangs the owner's stores on the hardpoints of its model, the
// articulated HierarchicalRenderer, and its player-aircraft and propeller
// forms, whose parts turn about their pivots by the angles each class gives.
#pragma once

#include <cstdint>
#include <vector>

#include "render/modelrend.h"

struct Matrix44;
struct ModelPart;
class WeaponLoad;

class HardpointRenderer : public ModelRenderer {
public:
    // Rounds looked at per store: a pod's rounds share its few hardpoints.
    static constexpr int kMaxRounds = 64;

    // One store drawn: the load's store index and the hardpoint it hangs
    // on (station and number within it), its model's handle, and the slot
    // of the model it hangs in (-1 while not hanging).
    struct Store {
        int index = 0;
        uint8_t station = 0, number = 0;
        ModelHandle* handle = nullptr;
        int slot = -1;
    };

    using ModelRenderer::ModelRenderer;
    ~HardpointRenderer() override { Hide(); }

    void Update(int flag) override;
    void CreateInstance() override;
    void ReleaseInstance() override;
    // The transforms of the model's parts; none for plain stores.
    virtual void ApplyPartTransforms() {}

    const std::vector<Store>& Stores() const { return stores_; }

    // The stores a load shows: one per hardpoint that its rounds use, when
    // the owner type's table has it loaded; rounds (guns) are not hung.
    static std::vector<Store> DrawnStores(const WeaponLoad& load);
    // Whether a round still left in the load is served by the store's
    // hardpoint.
    static bool Carried(const WeaponLoad& load, const Store& store);
    // The model-axes point of the store's hardpoint, through the load's
    // fixed point; false when the type has no such hardpoint.
    static bool StorePoint(const WeaponLoad& load, const Store& store, float out[3]);
    // A hardpoint table's point in the object's frame (forward, right,
    // down) in the model's axes: (right, -down, forward).
    static void ModelPoint(const float frame[3], float out[3]);

protected:
    // The load whose stores are drawn (the owner's; null for none).
    virtual WeaponLoad* Load() const;
    // A handle for each store the load shows, once an instance is made in
    // a scene.
    void MakeStores();
    // Hangs the stores the load carries and takes off those it no longer
    // does.
    void HangStores();

    std::vector<Store> stores_;
    bool storesMade_ = false;
};

// A part name and the code its first byte becomes.
struct PartCode {
    const char* name;
    uint8_t code;
};

class HierarchicalRenderer : public HardpointRenderer {
public:
    using HardpointRenderer::HardpointRenderer;
    ~HierarchicalRenderer() override { Hide(); }

    void Update(int flag) override;
    void ApplyPartTransforms() override;

    // Prepares a table once (its count is negated): the axis of kind 0
    // swaps its second and third values, other kinds take the pivot-to-point
    // direction (x, z, y) normalised; the pivot's y and z swap.
    static void PrepareTable(ModelPart* parts, int32_t* count, const PartCode* names, int nameCount);
    // The code of a name in a table; a name not in it keeps its first byte.
    static uint8_t CodeOf(const char* name, const PartCode* names, int nameCount);
    // The turn by angle (radians) about a prepared part's axis and pivot,
    // moved by offset; hidden (w = 0) when not enabled.
    static void PartMatrix(const ModelPart& part, float angle, bool enabled, const float offset[3], Matrix44* out);

protected:
    // The part's angle in radians; enable false hides it.
    virtual float PartAngle(const ModelPart& part, bool* enable, float offset[3]) = 0;
    // The part names the class knows.
    virtual const PartCode* PartNames(int* count) const = 0;
};

class VexRenderer : public HierarchicalRenderer {
public:
    static constexpr float kHookSeconds = 2.5f;

    using HierarchicalRenderer::HierarchicalRenderer;
    ~VexRenderer() override { Hide(); }

    static const PartCode* Names(int* count);
    // A gear leg's and a gear door's angle (radians) for the gear position
    // g, from the part's limits in degrees; enable false below 0.011.
    static float GearLegAngle(float g, float minDegrees, float maxDegrees, bool* enable);
    static float GearDoorAngle(float g, float minDegrees, float maxDegrees, bool* enable);

    // The hook's swing: restarted over the full range on every change of
    // the input, from the end it was going to leave.
    struct Hook {
        uint8_t lastInput = 0, settled = 1;
        float angle = 0, start = 0, end = 0, startTime = 0;
        float Step(bool lowered, float now, float minDegrees, float maxDegrees);
    };
    const Hook& HookState() const { return hook_; }

protected:
    float PartAngle(const ModelPart& part, bool* enable, float offset[3]) override;
    const PartCode* PartNames(int* count) const override { return Names(count); }

private:
    Hook hook_;
};

class PropRenderer : public HierarchicalRenderer {
public:
    static constexpr uint32_t kFoldDelayMs = 5000;

    explicit PropRenderer(WorldObject* owner);
    ~PropRenderer() override { Hide(); }

    static const PartCode* Names(int* count);
    // Whole degrees turned at rate degrees a second after t seconds, in
    // 64 bits: rate t passes 2^31 within a day.
    static int SpinDegrees(double t, double rate);
    // The angle (radians) of a part code at real time t and game time now.
    float AngleOf(uint8_t code, float maxDegrees, double t, uint32_t now) const;
    // The same once folding wings are (or are not yet) folded.
    static float SpunAngle(uint8_t code, float maxDegrees, double t, bool folded);

protected:
    float PartAngle(const ModelPart& part, bool* enable, float offset[3]) override;
    const PartCode* PartNames(int* count) const override { return Names(count); }

private:
    uint32_t foldTime_;
};
