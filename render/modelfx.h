// The renderers of explosions, flak, debris, chaff and weapons.
//
// An explosion or flak burst shows one model of its list (chosen at random
// when the instance is made) at the object and plays its materials as
// frames, 8 a second; after the last frame, or once out of range, the
// effect object is deleted. Debris flies in pieces; chaff shows its cloud
// model; a weapon its model of the weapon list (no exhaust glow, light or
// smoke trail yet).
#pragma once

#include <vector>

#include "render/modelrend.h"
#include "shell/matrix.h"

// An object drawn as one model of a class-wide list, which stays loaded:
// its node shown and hidden with the object.
class ListModelRenderer : public RenderObject {
public:
    explicit ListModelRenderer(WorldObject* owner) : RenderObject(owner) {}
    ~ListModelRenderer() override { Hide(); }
    void SetActive(bool active) override;
    void ReleaseInstance() override;
    const ModelHandle* Handle() const { return handle_; }

protected:
    // A node of the model at the object (none without a scene or model).
    void ShowModel(ModelRecord* model);
    // Places the node at the object; false without one.
    bool PlaceModel();

    ModelHandle* handle_ = nullptr;
};

class DecalRenderer : public ListModelRenderer {
public:
    static constexpr float kFramesPerSecond = 8.0f;

    explicit DecalRenderer(WorldObject* owner) : ListModelRenderer(owner) {}
    ~DecalRenderer() override { Hide(); }

    void Update(int flag) override;
    void CreateInstance() override;
    // The frame drawn, -1 before the first.
    int Frame() const { return frame_; }

protected:
    // The models of the class's list.
    virtual ModelRecord** Models(int* count) const = 0;

    float startTime_ = 0;
    int frame_ = -1;
};

// One explosion class: its list and its loaded models.
template <int kList>
class ListDecalRenderer : public DecalRenderer {
public:
    static constexpr int kModelList = kList;
    using DecalRenderer::DecalRenderer;
    ~ListDecalRenderer() override { Hide(); }
    static void LoadDefaults() {
        FreeDefaults();
        LoadModelList(kList, &models_, &count_);
    }
    static void FreeDefaults() {
        UnloadModelList(models_, count_);
        models_ = nullptr;
        count_ = 0;
    }

protected:
    ModelRecord** Models(int* count) const override {
        *count = count_;
        return models_;
    }

private:
    static inline ModelRecord** models_ = nullptr;
    static inline int count_ = 0;
};

class GroundExplosionRenderer : public ListDecalRenderer<61027> {
public:
    using ListDecalRenderer::ListDecalRenderer;
};
class WaterExplosionRenderer : public ListDecalRenderer<61049> {
public:
    using ListDecalRenderer::ListDecalRenderer;
};
class AirExplosionRenderer : public ListDecalRenderer<61017> {
public:
    using ListDecalRenderer::ListDecalRenderer;
};
class FlakRenderer : public ListDecalRenderer<61019> {
public:
    using ListDecalRenderer::ListDecalRenderer;
};

// Wreckage: 5 to 14 pieces of list 61009 flung from the object, falling
// and spinning until each expires (within 4 s); the object goes with the
// last piece or once out of range. The smoke cloud is a copy of list
// 61007's first model of its own, grown while its particle count lasts
// (the count is kept; no particle moves).
class DebrisRenderer : public RenderObject {
public:
    static constexpr int kPieceList = 61009, kPieceModels = 5, kCloudList = 61007;
    static constexpr float kGravity = -9.8f;

    struct Piece {
        double position[3];
        double velocity[3];  // units a second
        Mat3x3 orientation;
        ModelHandle* handle;
        float spin;  // radians a frame
        int axis;
        uint32_t expiry;  // game time, ms
    };

    explicit DebrisRenderer(WorldObject* owner) : RenderObject(owner) {}
    ~DebrisRenderer() override;
    void Update(int flag) override;
    void SetActive(bool active) override;
    void CreateInstance() override;
    void ReleaseInstance() override;

    static void LoadDefaults();
    static void FreeDefaults();

    const std::vector<Piece>& Pieces() const { return pieces_; }
    const ModelHandle* Cloud() const { return cloud_; }
    int Expired() const { return expired_; }
    int Particles() const { return particles_; }
    float CloudGrowth() const { return growth_; }

private:
    std::vector<Piece> pieces_;
    ModelHandle* cloud_ = nullptr;
    int expired_ = 0;
    int particles_ = 0;
    float growth_ = 0;
    bool made_ = false;
};

// A chaff cloud: the first model of list 61003 at the object while it is
// shown (the particle spread is not drawn yet).
class ChaffRenderer : public ListModelRenderer {
public:
    static constexpr int kChaffList = 61003;

    explicit ChaffRenderer(WorldObject* owner) : ListModelRenderer(owner) {}
    ~ChaffRenderer() override { Hide(); }
    void Update(int flag) override;
    void CreateInstance() override;

    static void LoadDefaults();
    static void FreeDefaults();
};

// A weapon in flight: its model from the weapon list 61051 (entry 0 for a
// type the list does not name), which also holds the stores' models. A
// missile whose motor burns leaves a smoke trail from its tail in the
// materials of list 61005's first model; every missile carries a point
// light at its tail. Its exhaust glow is drawn only by the 3-D device,
// which this system has not: it is not built.
class WeaponRenderer : public ListModelRenderer {
public:
    static constexpr int kWeaponList = 61051, kSmokeList = 61005;
    static constexpr int kTrailCount = 100;
    static constexpr float kTrailSize = 0.5f;
    static constexpr float kLightIntensity = 5.0f;

    explicit WeaponRenderer(WorldObject* owner) : ListModelRenderer(owner) {}
    ~WeaponRenderer() override { Hide(); }
    void Update(int flag) override;
    void CreateInstance() override;
    void ReleaseInstance() override;

    static void LoadDefaults();
    static void FreeDefaults();
    // The list's model of that id, else its first; null for an empty list.
    static ModelRecord* WeaponModelFor(int modelId);

    // The creator's word: whether the weapon smokes (a store released
    // unarmed never lights its motor).
    void SetSmoke(bool smoke) { smoke_ = smoke; }
    void* Trail() const { return trail_; }
    void* Light() const { return light_; }
    float EmitterOffset() const { return emitterOffset_; }

private:
    void PlaceLight();

    void* trail_ = nullptr;
    void* light_ = nullptr;
    float emitterOffset_ = 0;
    bool smoke_ = true;
};
