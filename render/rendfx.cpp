/*
 * Places the sun or moon in the scene and fades the picture for g-load, sun glare and the death
 * fade. SceneModel holds one model node and leaves it alone once the object scene it came from is
 * no longer the current one. In SunRenderer, Calc fits distance and scale to the far plane, then
 * Render makes missing nodes and places them around the camera. In GLocRenderer, Calc moves the
 * effect levels and Render turns them into a ramp palette or a fade level. Its glare test reads
 * the position SunRenderer last placed, through g_SunRenderer.
 */
#include "render/rendfx.h"

#include <cmath>

#include "control/playerctl.h"
#include "control/spirit.h"
#include "engine/model.h"
#include "engine/node.h"
#include "engine/nodemodel.h"
#include "engine/nodesort.h"
#include "flight/flightmodel.h"
#include "outside/graphics/buffer.h"
#include "outside/graphics/palette.h"
#include "outside/settings/settings.h"
#include "render/modelres.h"
#include "render/objview.h"
#include "render/rendman.h"
#include "render/rendpit.h"
#include "render/scene.h"
#include "shell/gameclock.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// Sun blinding starts within about 20 degrees of the sun.
constexpr float kBlindingCosine = 0.94f;
// Looking straight at the sun gives (1 - 0.94) x 13.33, about 0.8, which is step 13 of the 16.
constexpr float kBlindingGain = 13.33f;
// 0.07 x 16 = 1.12 rounds to 1, so an effect that counts as active already selects at least the
// first palette of its ramp.
constexpr float kActiveLevel = 0.07f;
constexpr float kDeathFadeSeconds = 7.0f;

// Units to 24.8 fixed point, to the nearest step: 1.5 units give 384.
int32_t RoundRaw(double units) { return static_cast<int32_t>(std::lround(units * 256.0)); }

WOPosition Plus(const WOPosition& at, const Vectort<float>& offset) {
    return WOPosition::FromRaw(at.x.Raw() + RoundRaw(offset.x), at.y.Raw() + RoundRaw(offset.y),
                               at.z.Raw() + RoundRaw(offset.z));
}

// One of the sixteen palettes of a ramp, step k of 16.
Palette* RampPalette(const Palette& flight, GLocRenderer::Ramp ramp, int k) {
    auto* out = new Palette(flight.Count());
    // At step 8, f is 0.5: down(200) gives 100 and up(200) gives 200 + int(27.5) = 227. Step 16
    // ends in full black, red or white. Alpha is kept as it is.
    const double f = k / 16.0;
    auto down = [f](uint8_t v) { return uint8_t(v - int(v * f)); };
    auto up = [f](uint8_t v) { return uint8_t(v + int((255 - v) * f)); };
    for (int i = 0; i < flight.Count(); ++i) {
        const PaletteEntry e = flight.GetEntry(i);
        switch (ramp) {
            case GLocRenderer::kBlackout: out->SetEntry(i, {down(e.r), down(e.g), down(e.b), e.a}); break;
            case GLocRenderer::kRedout: out->SetEntry(i, {up(e.r), down(e.g), down(e.b), e.a}); break;
            case GLocRenderer::kSunBlinding: out->SetEntry(i, {up(e.r), up(e.g), up(e.b), e.a}); break;
        }
    }
    if (flight.Format() != out->Format()) out->SwapFormat(flight.Format());
    return out;
}

int RoundHalfUp(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

}  // namespace

// ---- a model of its own

bool SceneModel::Made() const { return handle_ && handle_->node; }

SceneNode* SceneModel::Node() const { return handle_ ? handle_->node : nullptr; }

// May be called every frame: an existing node returns true at once. Without a scene it returns
// false but leaves failed_ clear, so a later call tries again; a failed load or a missing node is
// final for this object, as Release does not clear failed_.
bool SceneModel::Make(int id, uint32_t options) {
    if (Made()) return true;
    ObjectScene* scene = modelres::Scene();
    if (failed_ || !scene) return false;
    ModelRecord* record = LoadModel(id, true, true);
    if (!record) {
        // The loader said why; asked once only.
        failed_ = true;
        return false;
    }
    handle_ = NewModelHandle();
    if (!AcquireModel(handle_, record)) {
        debug("ERROR: model %d has no node in the scene: it is not shown\n", id);
        // The record is put on the handle so that Release passes it on to ReleaseModelHandle.
        // scene_ is still null at this point.
        handle_->model = record;
        Release();
        failed_ = true;
        return false;
    }
    handle_->state = ModelHandle::kReady;
    scene_ = scene;
    scale_ = 1.0f;
    shown_ = false;
    if (options && dynamic_cast<ObjectView*>(scene)) NodeSetFlags(handle_->node, options);
    return true;
}

// The factor is relative to the present size, and scale_ keeps the product: factors 2 and 3 leave
// 6, which Release undoes with 1/6. scale_ changes only when the engine reports success.
void SceneModel::Scale(float factor) {
    if (!Made() || factor <= 0.0f || !dynamic_cast<ObjectView*>(scene_) || scene_ != modelres::Scene()) return;
    if (NodeScaleGeometry(handle_->node, factor) == kStatusOk) scale_ *= factor;
}

void SceneModel::Place(const double position[3], const Mat3x3& orientation) {
    if (Made() && scene_ == modelres::Scene()) scene_->PlaceNode(handle_->node, position, orientation);
}

// The wish is kept even without a node, but Make sets it back to hidden, so a caller shows the
// model after making it.
void SceneModel::Show(bool shown) {
    shown_ = shown;
    if (Made() && scene_ == modelres::Scene()) scene_->ShowNode(handle_->node, shown);
}

void SceneModel::Release() {
    if (!handle_) return;
    if (scale_ != 1.0f && handle_->model && !handle_->model->tree.isNull())
        GeometryScale(handle_->model->tree.get(), 1.0f / scale_);
    // A scene that went first gave its nodes back already.
    if (scene_ != modelres::Scene()) handle_->node = nullptr;
    else if (handle_->node) scene_->ShowNode(handle_->node, false);
    ReleaseModelHandle(handle_, true);
    handle_ = nullptr;
    scene_ = nullptr;
    scale_ = 1.0f;
    shown_ = false;
}

// ---- the sky body

SunRenderer::SunRenderer(RenderManager* manager)
    : Renderer(manager),
      sunCosAz_(std::cos(3 * kPi / 4)),
      sunSinAz_(std::sin(3 * kPi / 4)),
      sunSinEl_(std::sin(kPi / 6)),
      sunCosEl_(std::cos(kPi / 6)),
      moonCosAz_(std::cos(5 * kPi / 4)),
      moonSinAz_(std::sin(5 * kPi / 4)),
      moonSinEl_(std::sin(kPi / 6)),
      moonCosEl_(std::cos(kPi / 6)),
      orientation_(0, 0, 1, 0, -1, 0, 1, 0, 0) {
    g_SunRenderer = this;
}

// Azimuth and elevation turned into a vector as long as the distance: at 40000, azimuth 135 and
// elevation 30 degrees give about (-24495, 24495, 20000).
Vectort<float> SunRenderer::SunOffset() const {
    return {sunCosAz_ * sunCosEl_ * distance_, sunSinAz_ * sunCosEl_ * distance_, sunSinEl_ * distance_};
}

Vectort<float> SunRenderer::MoonOffset() const {
    return {moonCosAz_ * moonCosEl_ * distance_, moonSinAz_ * moonCosEl_ * distance_, moonSinEl_ * distance_};
}

WOPosition SunRenderer::CameraPosition() const {
    const View* view = Manager();
    if (!view) return {};
    return WOPosition::FromRaw(RoundRaw(view->position[0]), RoundRaw(view->position[1]), RoundRaw(view->position[2]));
}

// Another SunRenderer may have taken the pointer over since; it is cleared only while it still
// names this one.
SunRenderer::~SunRenderer() {
    if (g_SunRenderer == this) g_SunRenderer = nullptr;
}

void SunRenderer::Start() {
    distance_ = appliedDistance_ = kStartDistance;
    const bool night = IsNightMode();
    sunShown_ = !night;
    moonShown_ = night;
    // The models themselves wait for the object renderers; the bodies'
    // places and scales are kept for sun blinding and the scene.
    if (sunShown_) sunScale_ = distance_ * 1.05f / 75.0f;
    // The scale is proportional to the distance, so a body keeps its apparent size: at 40000 the
    // sun gets 560 and the moon about 426.7.
    if (moonShown_) moonScale_ = distance_ * 0.8f / 75.0f;
    Place();
}

void SunRenderer::Stop() {
    sun_.Release();
    moon_.Release();
    sunScale_ = moonScale_ = 0.0f;
}

void SunRenderer::Calc() {
    // The world's far plane, unless one was given.
    float far = far_;
    if (far <= 0.0f && Manager() && Manager()->World()) far = Manager()->Scene().FarDistance();
    if (far <= 0.0f) return;
    // Just inside the far plane, and never on the camera.
    const float d = std::fmax(far - 1000.0f, 1.0f);
    if (std::fabs(d - distance_) < 0.01f) return;
    // The ratio needs the old distance, so the scales change before distance_ does. A far plane of
    // 51000 gives d = 50000, and the sun's 560 becomes 700.
    if (sunShown_) sunScale_ *= d / distance_;
    if (moonShown_) moonScale_ *= d / distance_;
    distance_ = appliedDistance_ = d;
}

// The nodes are asked for on each frame, since the object scene may appear only after Start; those
// already made cost one test.
void SunRenderer::Render() {
    MakeModels();
    Place();
}

void SunRenderer::MakeModels() {
    // No collision, never fogged (it stands beyond the fog), not hidden by
    // a cloud deck's layer.
    constexpr uint32_t kOptions = kNodeNoCollision | kNodeNoFog | kNodeNotBelowLayer;
    if (sunShown_ && !sun_.Made() && sun_.Make(kSunModel, kOptions)) sun_.Show(true);
    if (moonShown_ && !moon_.Made() && moon_.Make(kMoonModel, kOptions)) moon_.Show(true);
}

void SunRenderer::PlaceModel(SceneModel& model, const WOPosition& at, float scale) {
    if (!model.Made()) return;
    // Scale takes a relative factor, so the wanted scale is divided by the applied one: from 560
    // to 700 it is 1.25. A new node starts at 1 and gets the whole scale here.
    if (scale > 0.0f && std::fabs(scale - model.AppliedScale()) > 0.01f) model.Scale(scale / model.AppliedScale());
    const Vectort<double> p = at.ToDouble();
    const double position[3] = {p.x, p.y, p.z};
    model.Place(position, orientation_);
}

// The positions are stored whether or not a node exists, because sun blinding reads them and needs
// no model.
void SunRenderer::Place() {
    const WOPosition camera = CameraPosition();
    if (sunShown_) sunPosition_ = Plus(camera, SunOffset()), PlaceModel(sun_, sunPosition_, sunScale_);
    if (moonShown_) moonPosition_ = Plus(camera, MoonOffset()), PlaceModel(moon_, moonPosition_, moonScale_);
}

// ---- G-LOC

GLocRenderer::GLocRenderer(RenderManager* manager) : Renderer(manager) {
    flight_ = g_FlightPalette;
    shown_ = flight_;
    // Read here because Start uses both switches to decide which ramps to build. Without mission
    // settings both effects stay off.
    if (const MissionSettings* mission = PlayerMissionSettings()) {
        blackouts_ = mission->BlackoutsAndRedouts() == 1;
        sunSwitch_ = mission->Sunblind() == 1;
    }
}

GLocRenderer::~GLocRenderer() {
    for (std::vector<Palette*>& ramp : ramps_)
        for (Palette* p : ramp) Palette::Destroy(p);
}

void GLocRenderer::Start() {
    // Cleared before the ramps are built, so a night flight makes no blinding palettes.
    if (IsNightMode()) sunSwitch_ = false;
    flight_ = g_FlightPalette;
    shown_ = flight_;
    // The blackout ramp doubles as the mark that the ramps exist, so a second Start keeps them. It
    // is built whatever the settings say, because the death fade uses it too. Step k lies at index
    // k - 1.
    if (flight_ && ramps_[kBlackout].empty()) {
        for (int k = 1; k <= kRampSize; ++k) {
            ramps_[kBlackout].push_back(RampPalette(*flight_, kBlackout, k));
            if (blackouts_) ramps_[kRedout].push_back(RampPalette(*flight_, kRedout, k));
            if (sunSwitch_) ramps_[kSunBlinding].push_back(RampPalette(*flight_, kSunBlinding, k));
        }
    }
    // lastG_ holds a time, not a load: set here, it keeps the first dt from reaching back to time
    // 0.
    lastG_ = GameClock::GameSeconds();
}

void GLocRenderer::Reset() {
    deathFadeStart_ = -1.0f;
    gActive_ = sunActive_ = forcedFade_ = false;
    rampIndex_ = 0;
    shown_ = flight_;
}

void GLocRenderer::UpdateG(float n, float t) {
    const float dt = t - lastG_;
    // A mean of old value and new load, weighted 5 to 2 dt. From 1 with n = 8 and dt = 0.5 it
    // gives (5 + 8) / 6, about 2.17, so short peaks hardly count.
    smoothedG_ = (smoothedG_ * 5.0f + n * 2.0f * dt) / (2.0f * dt + 5.0f);
    float blackout = 0.0f, redout = 0.0f, recovery = 0.0f;
    // gLevel_ runs from -1, full redout, to 1, full blackout. Both the present and the smoothed
    // load must pass a limit: a smoothed 7 adds 0.2 in this step, a smoothed -1 takes 0.2 away.
    if (n > 6.0f && (smoothedG_ - 6.0f) * 0.2f > 0.0f) blackout = (smoothedG_ - 6.0f) * 0.2f;
    if (n < -1.0f && (smoothedG_ - 1.0f) * 0.1f <= 0.0f) redout = (smoothedG_ - 1.0f) * 0.1f;
    // The level drifts back to 0 under normal load, and also when the load has the opposite sign
    // to the level. At 0.8 with dt = 0.1 the change is -0.04.
    if ((n >= -1.0f && n <= 6.0f) || (n > 0.0f && gLevel_ < 0.0f) || (n < 0.0f && gLevel_ > 0.0f))
        recovery = -gLevel_ * dt * 0.5f;
    gLevel_ = std::fmin(1.0f, std::fmax(-1.0f, gLevel_ + recovery + redout + blackout));
    lastG_ = t;
    gActive_ = std::fabs(gLevel_) > kActiveLevel;
}

void GLocRenderer::UpdateSunBlinding(const Vectort<float>& forward, const Vectort<float>& toSun) {
    // Dividing by both lengths leaves the cosine of the angle to the sun; 0.97 gives a level of
    // about 0.4. A vector of length zero has no angle and leaves the state as it was.
    const float lf = std::sqrt(forward.Dot(forward)), ls = std::sqrt(toSun.Dot(toSun));
    if (lf <= 0.0f || ls <= 0.0f) return;
    const float c = forward.Dot(toSun) / (lf * ls);
    if (c > kBlindingCosine)
        sunLevel_ = (c - kBlindingCosine) * kBlindingGain;
    else if (sunActive_)
        sunLevel_ = 0.0f;
    sunActive_ = sunLevel_ > kActiveLevel;
}

void GLocRenderer::Calc() {
    const float t = GameClock::GameSeconds();
    // The death fade overrides g and sun: the level is the time since its start over 7, so 3.5
    // seconds give 0.5. A negative deathFadeStart_ means not begun, and forcedFade_ stays set
    // until Reset.
    if (g_CurrentSpirit) {
        if (deathFadeStart_ < 0.0f) deathFadeStart_ = t;
        forcedFade_ = true;
        gLevel_ = std::fmin(1.0f, std::fmax(0.0f, (t - deathFadeStart_) / kDeathFadeSeconds));
        return;
    }
    const float n = g_PlayerFlightModel ? g_PlayerFlightModel->GForce() : 1.0f;
    if (blackouts_) UpdateG(n, t);
    // An active blackout or redout takes precedence over the glare.
    if ((blackouts_ && gActive_) || !sunSwitch_) {
        sunActive_ = false;
        return;
    }
    if (IsNightMode() || !g_SunRenderer || !Manager()) return;
    const View& view = *Manager();
    const Vectort<double> sun = g_SunRenderer->SunPosition().ToDouble();
    const Vectort<float> toSun{float(sun.x - view.position[0]), float(sun.y - view.position[1]),
                               float(sun.z - view.position[2])};
    // The viewing direction is the camera's row 0.
    UpdateSunBlinding(view.orientation.Row(0), toSun);
}

// Outside the two cockpit views only the death fade shows. The fade level carries the kind as well
// as the step: strength 0.5 is 8 for blackout, 25 for redout and 41 for sun blinding.
GLocRenderer::Choice GLocRenderer::Choose(int viewMode) const {
    const bool cockpit = viewMode == View::kCockpit || viewMode == View::kVirtualCockpit;
    if (!cockpit && !forcedFade_) return {nullptr, 0};
    float v = 0.0f;
    int fade = 0;
    const std::vector<Palette*>* ramp = nullptr;
    if (sunActive_) {
        v = sunLevel_;
        ramp = &ramps_[kSunBlinding];
        fade = RoundHalfUp(v * 16.0f) + 33;
    } else if (gActive_ || forcedFade_) {
        v = gLevel_;
        if (v >= 0.0f) {
            ramp = &ramps_[kBlackout];
            fade = RoundHalfUp(v * 16.0f);
        } else {
            v = -v;
            ramp = &ramps_[kRedout];
            fade = RoundHalfUp(v * 16.0f) + 17;
        }
    }
    const int i = RoundHalfUp(v * 16.0f);
    // A ramp that could not be made leaves the flight palette.
    const Palette* palette = ramp && i > 0 && size_t(i) <= ramp->size() ? (*ramp)[size_t(i - 1)] : nullptr;
    return {palette, fade};
}

void GLocRenderer::Render() {
    const Choice choice = Choose(Manager() ? Manager()->mode : View::kCockpit);
    const Palette* palette = choice.palette ? choice.palette : flight_;
    // Work is done only on a change. A 16-bit screen uses the palette as its key too, since
    // palette and fade level come from the same step.
    if (palette == shown_) return;
    shown_ = palette;
    PrimaryBuffer* screen = Buffer::lastPrimary;
    if (screen && screen->Bits() == 8) {
        screen->SetPalette(const_cast<Palette*>(palette));
        return;
    }
    // A 16-bit screen fades by the world's overlay, laid under a cockpit
    // drawn anew.
    RenderManager* manager = Manager();
    if (!manager) return;
    if (auto* pit = dynamic_cast<PitRenderer*>(manager->RendererOfKind(kPitRendererKind))) pit->RedrawAll();
    if (manager->World()) manager->Scene().SetFadeLevel(choice.fadeLevel);
}
