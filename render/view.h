// The camera of the flight picture. The view manager fills in a request
// (type, objects, angles, distances) and calls SetView; every frame Update
// moves the camera for the chosen type: attached to an object, chasing it,
// from above, beside a pair of objects, or locked from the cockpit onto a
// target. The camera position is in whole units, its orientation's row 0 the
// viewing direction.
#pragma once

#include <cstdint>

#include "shell/matrix.h"
#include "shell/vectort.h"
#include "shell/woref.h"
#include "shell/wopos.h"

class PitRenderer;
class VirtualCockpitRenderer;

class View {
public:
    enum Type : int32_t { kNone = 0, kAttached = 1, kChase = 2, kAbove = 3, kPair = 4, kLocked = 5 };
    enum Mode : int32_t { kOutside = 1, kCockpit = 2, kVirtualCockpit = 3 };

    // The range of range-based visibility (units) and its square, and the
    // clearance kept above the terrain (raw units).
    static constexpr float kVisibilityRange = 8046.0f;
    static constexpr int32_t kVisibilityRangeRaw = 8046 * 256;
    static constexpr float kVisibilityRangeSquared = 64738116.0f;
    static constexpr int32_t kTerrainClearance = 768;

    View();
    ~View() { Release(); }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Drops every object reference.
    void Release();
    // Clears the request; every view command starts with it.
    void Reset();
    void SetEyeOffset(const Vectort<float>& offset);
    // Takes the request: type, kind (a flag: 0 lets the cockpit views pick
    // the panel from the direction) and mode.
    void SetView(int32_t type, int32_t kind, int32_t mode);
    // The per-frame camera step.
    void Update();
    // The terrain clamp: out.position at from, raised to the clearance when
    // from is too low (then aimed at `at` when given); true when raised.
    static bool PlaceCamera(double (&out)[3], Mat3x3& orientation, const WOPosition& from, const WOPosition* at);

    // The cockpit panel and the virtual cockpit the view switches; the
    // render manager binds its renderers of kinds 5 and 4 (null: none).
    void BindPanels(PitRenderer* pit, VirtualCockpitRenderer* virtualCockpit) {
        pit_ = pit;
        virtualCockpit_ = virtualCockpit;
    }

    // The camera.
    double position[3] = {};
    Mat3x3 orientation{0, 0, 0, 0, 0, 0, 0, 0, 0};
    float appliedAngles[3] = {};

    // What the camera uses now.
    WORef workingObjects[3];
    Vectort<Fint> workingPositions[3];
    int32_t workingCount = 0;
    float workingAngles[3] = {};  // radians: about X, elevation, azimuth
    int32_t mode = kCockpit;
    float workingDistance = 0.0f;
    float coneAngle = 0.0f;
    float coneCosine = 0.0f;
    bool trailing = false;
    bool eyeOffsetSet = false;
    Vectort<float> eyeOffset;

    // The request the view manager fills.
    WORef requestedObjects[3];
    Vectort<Fint> fixedPositions[3];
    int32_t requestedCount = 0;
    float requestedAngles[3] = {};  // degrees
    float requestedDistance = 0.0f;
    float requestedConeAngle = 0.0f;
    bool requestedTrailing = false;
    float minimumDistance = 0.0f;
    bool changed = false;
    int32_t type = kNone;

private:
    void HandOver();
    void RefreshPositions();
    // The base object's frame, identity without one.
    Mat3x3 BaseMatrix() const;
    Vectort<double> Eye(const Mat3x3& frame) const;
    void TurnByAngles(Mat3x3& m) const;
    void UpdateAttached();
    void UpdateChase(bool first);
    void UpdateAbove();
    void UpdatePair();
    void UpdateLocked();

    PitRenderer* pit_ = nullptr;
    VirtualCockpitRenderer* virtualCockpit_ = nullptr;
    // The chase camera's last frame of its object, kept while it has none.
    Mat3x3 chaseFrame_;
};
