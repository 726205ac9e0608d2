// The computed flight and mission state of the player's aircraft that the
// cockpit instruments show: attitude, airspeed, the target's read-outs, the
// steering point, the elapsed time, the selected weapon with its release
// cues, the radar range texts and the approach guidance. One per flight,
// made by the cockpit renderer and updated at the start of its Calc.
//
// Update reads the world through AvionicsSources (the player's aircraft and
// controller, the stations); tests give their own.
#pragma once

#include <cstdint>
#include <vector>

#include "cockpit/radarscan.h"
#include "shell/matrix.h"
#include "shell/woflags.h"
#include "shell/wopos.h"

class ATC;
class WOGroup;
class WorldObject;

// A game-time interval timer.
class IntervalTimer {
public:
    explicit IntervalTimer(float interval) : interval_(interval) {}
    // Adds the game time since the last call; true (and back to 0) once
    // the sum exceeds the interval.
    bool Tick();
    bool Tick(float now);
    void Reset();
    void Reset(float now) { last_ = now, accumulated_ = 0.0f; }
    float Interval() const { return interval_; }

private:
    float last_ = 0.0f;
    float accumulated_ = 0.0f;
    float interval_;
};

// What the avionics know of an object they show (a target or a hooked one).
struct AvionicsObject {
    const WorldObject* object = nullptr;  // identity only
    WOPosition position;
    float speed = 0.0f;                   // m/s
    WOFlags flags;
    bool playerFlown = false;             // then callsign names it
    bool ownFlight = false;               // a member of the player's flight: callsign names it
    const char* callsign = "";
    const char* typeName = "";
    bool taskedGroup = false;             // its group is the one the flight is tasked against
    float rating = 0.0f;                  // the player's side's rating of its kind (release radius, m)
};

// The selected store as its property record gives it.
struct AvionicsStore {
    uint16_t type = 0;        // property type (its reach per second of fall)
    int count = 0;
    const char* displayName = "";
    const char* recordName = "";
    WOFlags flags;            // classification
    float speedValue = 0.0f;  // the record's reach speed: 0 for a free fall
    float speedOffset = 0.0f; // a bomb's release speed below the aircraft's
    float releaseSpeed = 0.0f;  // a gun round's or missile's own launch speed
    float rangeValue = 0.0f;
    float rangeQuery = 0.0f;
    float angle = 0.0f;       // seeker half angle, radians
    int guidance = 11;
};

struct AvionicsWaypoint {
    WOPosition position;
    int kind = 0;
    int plannedTime = 0;
};

// The world as one Update sees it.
struct AvionicsInputs {
    float gameTime = 0.0f;
    bool haveAircraft = false;
    WOPosition ownPosition;
    Mat3x3 orientation;       // rows: forward, right, down axes in world terms
    float orientationHeading = 0.0f;  // radians
    float speed = 0.0f;       // m/s
    float airDensity = 0.0023769f;
    float mach = 0.0f;
    bool onGround = false;
    float radarAltitude = 0.0f;  // metres
    int radarRange = 80;
    bool radarEmitting = false;
    int hudMode = 0;
    bool alternateSteering = false;
    int tacanStation = 0;     // non-zero: the station's id
    WOPosition tacanPosition;
    const AvionicsObject* currentTarget = nullptr;
    int targetNumber = 0;
    AvionicsStore store;
    int selectedStore = 5;
    int stationCounts[3] = {};  // stations 3, 4 and 5 (the gun's rounds)
    int fuel = 0;
    const AvionicsWaypoint* waypoints = nullptr;
    int waypointCount = 0;
    int currentWaypoint = 0;
    // The controller's attack query: unguided stores keep their reach.
    bool attack = false;
};

// The approach stations: the player's air traffic control answers.
class AvionicsStations {
public:
    virtual ~AvionicsStations() = default;
    // The station of an id; the n-th nearest one for the player's flight
    // (null past the last).
    virtual ATC* ById(int id) = 0;
    virtual ATC* Nearest(int n) = 0;
    virtual bool RequestApproach(ATC* station) = 0;
    // The approach geometry: points 0-2, the reference height (1/256 m),
    // the glide slope (radians); the deviations (radians) at a position.
    virtual void Geometry(ATC* station, WOPosition points[3], float& referenceHeight, float& glideSlope) = 0;
    virtual void Deviations(ATC* station, const WOPosition& at, float& glide, float& lineUp) = 0;
    virtual WorldObject* Carrier(ATC* station) = 0;
};

// The traffic controls of the flight's world: the player's services find
// them (by id, and the one the player's flight lands at), the mission's
// list gives the next nearest; the player's aircraft asks for its landing
// place.
class WorldStations : public AvionicsStations {
public:
    ATC* ById(int id) override;
    ATC* Nearest(int n) override;
    bool RequestApproach(ATC* station) override;
    void Geometry(ATC* station, WOPosition points[3], float& referenceHeight, float& glideSlope) override;
    void Deviations(ATC* station, const WOPosition& at, float& glide, float& lineUp) override;
    WorldObject* Carrier(ATC* station) override;
};

class Avionics {
public:
    Avionics();
    ~Avionics();
    Avionics(const Avionics&) = delete;
    Avionics& operator=(const Avionics&) = delete;

    // Every frame, before the instruments, from the flight's world.
    void Update();
    void Update(const AvionicsInputs& in, AvionicsStations* stations);
    void SetStations(AvionicsStations* stations) { stations_ = stations; }
    // The selected store and the station counts of the aircraft's load.
    static void Stores(WorldObject& aircraft, AvionicsInputs& in);
    // The player's side's rating of a kind of object from the campaign's
    // side table; 0 without a campaign or a table.
    static float SideRating(const WOFlags& flags);
    // The player's flight's route as the steering reads it (kind: the
    // waypoint's type, planned time: its time at the waypoint); the
    // current and previous indices, -1 for none.
    static void Route(const WOGroup* flight, std::vector<AvionicsWaypoint>& out, int& current, int& previous);
    // The route of the last world Update and its previous waypoint.
    const std::vector<AvionicsWaypoint>& RouteRead() const { return route_; }
    int PreviousWaypoint() const { return previousWaypoint_; }

    // The landing reference position (approach point 2); false when no
    // approach is active.
    bool LandingReference(WOPosition& out) const;

    // Queries.
    float OwnSpeed() const { return ownSpeed_; }
    float AltitudeFeet() const { return ownPosition.z.Float() * 3.28084f; }
    int RadarAltitudeFeet() const { return int(radarAltitude_ * 3.28084f); }
    int GuidanceKind() const { return storeCount_ > 0 ? store_.guidance : 11; }
    float WeaponAngle() const { return storeCount_ > 0 ? store_.angle * 57.29577951f : 0.0f; }
    bool StoreIsAirMissile() const { return storeCount_ > 0 && store_.flags.WithinFunction(4, 2, 1); }
    bool StoreIsGroundMissile() const { return storeCount_ > 0 && store_.flags.WithinFunction(4, 2, 2); }
    static bool CategoryPairWithin(const WOFlags& flags, int categoryMask, int subcategoryMask) {
        return flags.Within(categoryMask, subcategoryMask);
    }
    bool TrackedIsMissile() const { return StoreIsAirMissile(); }
    // The approach station's carrier; null without one or for an airfield.
    WorldObject* LandingShip() const {
        AvionicsStations* stations = stations_ ? stations_ : &worldStations_;
        return approachStation ? stations->Carrier(approachStation) : nullptr;
    }
    // 9: glide slope, 10: line-up (degrees); anything else 0.
    float Deviation(int which) const {
        return which == 9 ? glideSlopeDeviation : which == 10 ? lineUpDeviation : 0.0f;
    }
    bool LockFlag() const { return shootCue; }
    float LockRange() const { return releaseLimit; }
    // The approach references in metres: point 2 (pattern) and point 0.
    Vectort<float> ApproachReference(int n) const { return approachPoints[n == 0 ? 2 : 0].ToFloat(); }

    // Relative bearing (degrees, 0-360 clockwise) of a point from a
    // position looking along forward; 0 for a point on the position.
    static float RelativeBearing(const WOPosition& from, const Vectort<float>& forward, const WOPosition& point);
    // Feet per second.
    static float CalibratedAirspeed(float density, float speed, float mach);
    // The texts, bounded by their arrays.
    static void FormatElapsed(char (&out)[16], int seconds);
    static void FormatTimeToGo(char (&out)[80], float distance, float speed);
    static void FormatTimeOnTarget(char (&out)[80], float distance, float speed, float gameTime, int dueTime);

    // The player's sensor lists as this frame's Update read them (the
    // head-up display's contacts and the displays' pictures).
    RadarPicture sensors;

    // The hooked object (the MFD pages set it), kept for 5 s.
    const AvionicsObject* hooked = nullptr;

    char targetName[32] = {};
    char targetAltitudeText[32] = {};
    char targetBearingText[32] = {};
    char targetRangeText[32] = {};
    char targetSpeedText[32] = {};
    char closureText[32] = {};
    float glideSlopeDeviation = 0.0f, lineUpDeviation = 0.0f;  // degrees
    bool approachFound = false, approachActive = false;
    WOPosition approachPoints[3];
    ATC* approachStation = nullptr;
    int approachState = 0;
    char headingText[16] = {};
    char radarRangeText[16] = {};
    char halfRangeText[16] = {};
    char weaponDisplayName[32] = {};
    char weaponRecordName[32] = {};
    char weaponCountText[4] = {};
    char steeringText[64] = {};
    char targetText[64] = {};
    char timeToGoText[80] = {};
    char timeOnTargetText[80] = {};
    char elapsedText[16] = {};
    char stationText3[3] = {}, stationText4[3] = {}, stationText5[4] = {};
    char fuelText[6] = {};
    bool radarEmitting = false;
    bool targetChanged = false;
    bool firstScan = true;
    bool shootCue = false, inEnvelopeCue = false;
    int hudMode = 0;
    int weaponSubcategory = 255;
    int steerDueTime = 0, targetDueTime = 0;
    float heading = 0.0f;  // degrees
    float radarRange = 0.0f, radarRangeMetres = 0.0f;
    float headingSine = 0.0f, headingCosine = 1.0f;
    float roll = 0.0f, pitch = 0.0f, headingAngle = 0.0f;
    float targetAltitude = 0.0f, targetSpeed = 0.0f, targetRange = 0.0f, previousRange = 0.0f;
    float targetDistance = 0.0f, rangeSquared = 0.0f;
    float hookedRange = 0.0f, previousHookedRange = 0.0f;
    float targetBearing = 0.0f, steerBearing = 0.0f, steeringDistance = 0.0f;
    float weaponSpeed = 0.0f, weaponRange = 0.0f, fallValue = 0.0f;
    float releaseLimit = 0.0f, releaseRadius = 0.0f, halfReleaseRadius = 0.0f;
    float calibratedAirspeed = 0.0f;
    float closureRate = 0.0f;
    float glideSlopeTangent = 0.0f, approachHeight = 0.0f, approachDistance = 0.0f;
    float reachValue = 0.0f;
    const AvionicsObject* currentTarget = nullptr;
    WOPosition targetPosition, ownPosition, hookedPosition, steerPosition, impactPoint;
    int32_t predictedX = 0, predictedY = 0, predictedHeight = 0;
    int currentWaypoint = 0;
    int selectedStore = 5;

private:
    void Attitude(const AvionicsInputs& in);
    void ReadOuts(const AvionicsInputs& in);
    void TargetReadOuts(const AvionicsInputs& in);
    void SteeringReadOuts(const AvionicsInputs& in);
    void Envelope(const AvionicsInputs& in);
    void Approach(const AvionicsInputs& in, AvionicsStations* stations);
    void Name(const AvionicsObject& o, bool withNumber, int number);

    AvionicsStations* stations_ = nullptr;
    mutable WorldStations worldStations_;
    IntervalTimer positionTimer_{0.05f}, readOutTimer_{0.25f}, hookTimer_{5.0f};
    const AvionicsObject* previousTarget_ = nullptr;
    const AvionicsObject* previousHooked_ = nullptr;
    const WorldObject* previousTargetObject_ = nullptr;
    float targetStamp_ = 0.0f, hookedStamp_ = 0.0f, elapsedStart_ = 0.0f;
    float ownSpeed_ = 0.0f;
    float radarAltitude_ = 0.0f;
    int storeCount_ = 0;
    AvionicsStore store_;
    int stationTry_ = 0;  // the next station the approach request asks
    Vectort<float> forward_{1.0f, 0.0f, 0.0f};
    AvionicsObject worldTarget_;  // the controller's target as Update() read it
    std::vector<AvionicsWaypoint> route_;
    int previousWaypoint_ = -1;
};

// The one avionics object of a flight; null outside one.
inline Avionics* g_Avionics = nullptr;
