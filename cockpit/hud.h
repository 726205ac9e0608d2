// The head-up display: the flight and weapon symbology drawn into its own
// 8-bit buffer over the 3-D view. Update and Draw read the frame's world
// (flight model, player's controller, view, avionics) into HUDInputs;
// tests and benchmarks hand their own.
#pragma once

#include <cstdint>
#include <vector>

#include "cockpit/avionics.h"
#include "cockpit/instrument.h"
#include "render/rendpit.h"
#include "shell/matrix.h"
#include "shell/wopos.h"

class ShadowBuffer;
class WorldObject;
struct DrawingSurface;
struct Font;

struct HUDInputs {
    float gameTime = 0.0f;
    // The gate.
    int panelKey = 0;
    int viewMode = 2;  // 2 cockpit, 3 virtual cockpit
    bool helmet = false;
    int hudDamage = 0;  // percent of system 17
    // The controller.
    int brightness = 12;
    bool declutter = false;
    bool gearDown = false;
    bool afterburner = false;
    int autopilotWord = 0;
    bool landingSteering = false;
    int altitudeSource = 0;
    int weaponMode = 0;  // 0 air-to-air, 1 air-to-ground
    // The flight model.
    float alpha = 0.0f, beta = 0.0f;  // radians
    float gLoad = 1.0f;
    float verticalSpeed = 0.0f;  // feet per second
    float pitchRate = 0.0f, yawRate = 0.0f;
    float mach = 0.0f;
    bool onGround = false;
    // The camera of the current view and the screen.
    Vectort<double> camera;  // units
    Mat3x3 cameraOrientation;
    CockpitRect viewRect{0, 0, 1024, 768};
    float fieldOfView = 1.0471976f;
    int screenHeight = 768;
    float viewElevation = 0.0f, viewAzimuth = 0.0f;  // radians
    // The sensor contacts; the one that is the avionics' target.
    std::vector<WOPosition> contacts;
    int targetContact = -1;
    // Navigation: the current leg's bearing and the one to its waypoint.
    bool haveLeg = false;
    float legBearing = 0.0f, waypointBearing = 0.0f;
    float gunLaunchSpeed = 0.0f;  // m/s, 0 without a gun store
    // The gun's place on the aircraft, metres along the world's axes.
    Vectort<float> gunStation;
    bool rusk = false;
    // The other players' aircraft (shown while rusk is set).
    std::vector<WOPosition> players;
};

class HUD : public Instrument {
public:
    HUD(PitRenderer* owner, const CockpitRect& largest);
    ~HUD() override;

    void Activate(InstrumentPlacement& placement) override;
    void Clear(InstrumentPlacement& placement) override;
    void Update(InstrumentPlacement& placement) override;
    void Draw(InstrumentPlacement& placement) override;
    void Blit(InstrumentPlacement& placement) override;

    // The steps on given inputs.
    void Layout(const CockpitRect& rect);
    void Compute(const HUDInputs& in);
    void Render(const HUDInputs& in);
    void SetFonts(const Font* tiny, const Font* big);
    // A world point on the display (display-local); true when it is out of
    // view (then on the central box's edge).
    bool ProjectToDisplay(const HUDInputs& in, const WOPosition& point, int& x, int& y) const;
    // The gun's round speed and station on the aircraft (none without a
    // gun store).
    static constexpr int kGunStore = 5;
    static void GunInputs(const WorldObject& aircraft, HUDInputs& in);
    // The current leg's bearing and the one to its waypoint (radians); no
    // leg without both of its waypoints.
    static void LegInputs(const std::vector<AvionicsWaypoint>& route, int current, int previous, const WOPosition& own,
                          HUDInputs& in);
    ShadowBuffer* Buffer() const { return buffer_; }
    int MarkerX() const { return markerX_; }
    int MarkerY() const { return markerY_; }
    bool MarkerWithin() const { return markerWithin_; }
    int FirstLadderAngle() const { return ladderFirst_; }
    float LadderReference() const { return ladderRef_; }
    float PixelsPerDegree() const { return ppd_; }
    int CentreX() const { return cx_; }
    int CentreY() const { return cy_; }
    int ReleaseSign() const { return releaseSign_; }
    // The heading-scale, airspeed and altitude texts of a frame.
    static int AirspeedKnots(float calibratedFeet);
    static float ShownG(float g) { return g > 7.5f ? 7.5f : g; }
    // The ladder's next bar angle; from a zenith or nadir bar on (over) the
    // angles turn back.
    static int NextLadderAngle(int angle, bool& over);
    // A target bearing (degrees) on the heading scale: within +-15.
    static float BearingOnScale(float bearing);
    // The altitude box's thousands (empty from 100 on, and below 1) and
    // its last three digits.
    static void AltitudeTexts(int value, char (&thousands)[8], char (&rest)[8]);
    // The missile mark for a bearing and elevation off the nose (degrees)
    // and the seeker angle, on a circle of radius m; kept within 1.2 m
    // (else put on 1.1 m). False with no seeker angle.
    static bool MissileMark(float bearing, float elevation, float seeker, int m, int cx, int cy, int& x, int& y);
    // The nose cue's (dx, dy) and anchor x share of w for the view angles.
    static bool NoseCue(float elevation, float azimuth, float& anchorShare, int& dx, int& dy);

private:
    struct Frame;
    bool ViewShows(const HUDInputs& in) const;
    HUDInputs Gather() const;
    void DrawFrame(Frame& f, const HUDInputs& in);

    ShadowBuffer* buffer_ = nullptr;
    const Font* tiny_ = nullptr;
    const Font* big_ = nullptr;
    int tw_ = 8, th_ = 8, bw_ = 8, bh_ = 8;
    int w_ = 0, h_ = 0, x0_ = 0, y0_ = 0, cx_ = 0, cy_ = 0, u_ = 0, s_ = 0;
    float r_ = 0.0f, ppd_ = 1.0f, focal_ = 1.0f;
    CockpitRect clip_{}, box_{};
    int boxCx_ = 0, boxCy_ = 0, boxHalfW_ = 0, boxHalfH_ = 0;
    int dash_ = 0, tick_ = 0, wing_ = 0, gap_ = 0, headingPpd_ = 0, labelDistance_ = 0, missileRadius_ = 0,
        dotRadius_ = 0, aoaHalf_ = 0;
    float aoaScale_ = 0.0f;
    CockpitRect speedBox_{}, altitudeBox_{};
    int labelHalf_ = 0, headingRow_ = 0;
    int dotRing_[20][2] = {};
    IntervalTimer markerBlink_{0.5f}, bankBlink_{0.5f}, radarBlink_{0.5f}, targetBlink_{0.5f};
    bool markerShown_ = false, bankShown_ = false, radarShown_ = false, targetShown_ = false;
    int colour_ = 0;
    int markerX_ = 0, markerY_ = 0;
    bool markerWithin_ = true;
    int bankX_ = 0, bankY_ = 0;
    bool bankWithin_ = true;
    int ladderFirst_ = 0;
    float ladderRef_ = 0.0f, ladderC_ = 1.0f, ladderN_ = 0.0f;
    int horizon_ = 0;
    int outer_[2] = {}, inner_[2] = {}, horizonV_[2] = {}, rightLabel_[2] = {}, leftLabel_[2] = {};
    int headingFirst_ = 0, headingLast_ = 0;
    int sightX_ = 0, sightY_ = 0;
    int16_t releaseSign_ = 0;
    bool haveInputs_ = false;
    HUDInputs last_;
};

// The target for which the automatic release last took its sign.
inline const void* g_HUDReleaseTarget = nullptr;
// What the automatic release calls; null: the player's WeaponFire (1).
inline void (*g_HUDRelease)() = nullptr;

extern "C" Instrument* CreateHUD(PitRenderer* pit, const CockpitRect& smallest, const CockpitRect& largest);
