// The screen-effect renderers: the sky body (kind 8, the sun by day, the
// moon at night, placed just inside the camera's far plane in a fixed
// direction) and G-LOC (kind 7: blackout, redout, sun blinding and the
// death fade as ramps of 16 palettes, or fade levels in 16-bit mode).
#pragma once

#include <cstdint>
#include <vector>

#include "render/rendbase.h"
#include "shell/matrix.h"
#include "shell/wopos.h"

class ObjectScene;
class Palette;
struct ModelHandle;
struct SceneNode;

// A model of the render archive shown as one node of the object scene, for
// the renderers that place a model of their own (the sky bodies, the
// virtual cockpit). The node is made once the world's scene is there (the
// renderers start before the world does); a model that will not load is
// the loader's one ERROR and no node, not asked for again.
class SceneModel {
public:
    SceneModel() = default;
    ~SceneModel() { Release(); }
    SceneModel(const SceneModel&) = delete;
    SceneModel& operator=(const SceneModel&) = delete;

    // The node of model id with the engine's node options; true when it has one.
    bool Make(int id, uint32_t options);
    // The node goes back to the scene; the geometry is scaled back first,
    // since its block may be read again from the resource cache.
    void Release();
    bool Made() const;
    SceneNode* Node() const;
    // Position in world units; rows forward, side and down.
    void Place(const double position[3], const Mat3x3& orientation);
    void Show(bool shown);
    bool Shown() const { return shown_; }
    // The geometry scaled by factor (on the engine's scene only).
    void Scale(float factor);
    float AppliedScale() const { return scale_; }

private:
    ModelHandle* handle_ = nullptr;
    ObjectScene* scene_ = nullptr;
    float scale_ = 1.0f;
    bool shown_ = false;
    bool failed_ = false;
};

class SunRenderer final : public Renderer {
public:
    static constexpr int kSunModel = 61043, kMoonModel = 61033;
    static constexpr float kStartDistance = 40000.0f;

    explicit SunRenderer(RenderManager* manager);
    ~SunRenderer() override;

    void Start() override;
    void Stop() override;
    void Calc() override;
    void Render() override;
    void Update() override {}
    void Pause(int) override {}
    void Hook2(uint32_t, uint32_t) override {}
    void Hook1(uint32_t) override {}

    // The camera's far distance the next Calc reads (the scene's own until
    // the world renderer gives one).
    void SetFarDistance(float far) { far_ = far; }
    bool SunShown() const { return sunShown_; }
    bool MoonShown() const { return moonShown_; }
    float Distance() const { return distance_; }
    // The models' scale: D x 1.05 / 75 for the sun, D x 0.8 / 75 the moon.
    float SunScale() const { return sunScale_; }
    float MoonScale() const { return moonScale_; }
    const SceneModel& SunModel() const { return sun_; }
    const SceneModel& MoonModel() const { return moon_; }
    const WOPosition& SunPosition() const { return sunPosition_; }
    const WOPosition& MoonPosition() const { return moonPosition_; }
    // The offsets (x, y, height) from the camera at the distance.
    Vectort<float> SunOffset() const;
    Vectort<float> MoonOffset() const;

private:
    // The camera position in 24.8 fixed point.
    WOPosition CameraPosition() const;
    void Place();
    // The shown bodies' nodes, made once the scene is there and scaled to
    // the distance.
    void MakeModels();
    void PlaceModel(SceneModel& model, const WOPosition& at, float scale);

    SceneModel sun_, moon_;
    bool sunShown_ = true, moonShown_ = false;
    float distance_ = kStartDistance, appliedDistance_ = kStartDistance;
    float far_ = 0.0f;
    float sunScale_ = 0.0f, moonScale_ = 0.0f;
    float sunCosAz_, sunSinAz_, sunSinEl_, sunCosEl_;
    float moonCosAz_, moonSinAz_, moonSinEl_, moonCosEl_;
    WOPosition sunPosition_{}, moonPosition_{};
    Mat3x3 orientation_;
};

// The sun renderer of the flight, which sun blinding reads (null: none).
inline SunRenderer* g_SunRenderer = nullptr;

class GLocRenderer final : public Renderer {
public:
    static constexpr int kRampSize = 16;
    enum Ramp { kRedout = 0, kSunBlinding = 1, kBlackout = 2 };

    explicit GLocRenderer(RenderManager* manager);
    ~GLocRenderer() override;

    void Start() override;
    void Calc() override;
    void Render() override;
    void Update() override {}
    void Pause(int) override {}
    void Hook2(uint32_t, uint32_t) override {}
    void Hook1(uint32_t) override {}

    // The player's aircraft restarts: the effects are cleared.
    void Reset();

    // The g model's step with load factor n at game time t (seconds).
    void UpdateG(float n, float t);
    // The sun-blinding step for a camera looking along forward at the sun
    // in that direction (neither need be normalised).
    void UpdateSunBlinding(const Vectort<float>& forward, const Vectort<float>& toSun);
    // What Render shows for the view mode: the palette (null: the flight
    // palette) and the 16-bit fade level.
    struct Choice {
        const Palette* palette;
        int fadeLevel;
    };
    Choice Choose(int viewMode) const;

    const std::vector<Palette*>& RampOf(Ramp ramp) const { return ramps_[ramp]; }
    float GLevel() const { return gLevel_; }
    bool EffectActive() const { return gActive_; }
    void SetGLevel(float level) { gLevel_ = level, gActive_ = level > 0.07f || level < -0.07f; }
    float SunLevel() const { return sunLevel_; }
    bool SunBlinding() const { return sunActive_; }
    bool ForcedFade() const { return forcedFade_; }
    const Palette* Shown() const { return shown_; }

private:
    bool blackouts_ = false;
    bool gActive_ = false;
    bool sunSwitch_ = false;
    bool sunActive_ = false;
    bool forcedFade_ = false;
    float smoothedG_ = 1.0f;
    float lastG_ = 0.0f;
    float gLevel_ = 0.0f;
    float sunLevel_ = 0.0f;
    float deathFadeStart_ = -1.0f;
    int rampIndex_ = 0;
    std::vector<Palette*> ramps_[3];
    Palette* flight_ = nullptr;
    const Palette* shown_ = nullptr;
};
