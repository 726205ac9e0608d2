/*
 * Turns one sample of the player's aircraft and its world into the numbers, texts and cues that
 * the cockpit instruments read. The world-reading Update fills an AvionicsInputs and hands it to
 * the second Update, which is the only one that does the computing, so a caller can drive that one
 * with made-up inputs. There, three game-time timers set the pace: hook expiry, attitude with
 * steering and approach about every 0.05 s, and the read-outs about every 0.25 s or at once when
 * the target changes. The read-outs work from the position and nose direction that the faster step
 * stored, so that step must come first in a frame. WorldStations, at the end, answers the approach
 * logic from the world's traffic controls.
 */
#include "cockpit/avionics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "control/playerctl.h"
#include "flight/flightmodel.h"
#include "campaign/campaign.h"
#include "campaign/sidetabl.h"
#include "control/playerseam.h"
#include "outside/corekit/corekit.h"
#include "shell/belowterr.h"
#include "shell/gameclock.h"
#include "world/objman.h"
#include "world/radio.h"
#include "world/wobject.h"
#include "shell/propmgr.h"
#include "shell/weapprop.h"
#include "world/aircraft.h"
#include "world/atc.h"
#include "world/flight.h"
#include "world/ship.h"
#include "world/waypoint.h"
#include "world/weapload.h"
#include "world/wgeom.h"
#include "world/wogroup.h"

namespace {

constexpr float kNmPerMetre = 0.00054f;
constexpr float kKnotsPerMs = 1.944f;
constexpr float kFeetPerMetre = 3.28084f;
constexpr float kDegrees = 57.29577951f;

float Horizontal(const WOPosition& a, const WOPosition& b) {
    const float dx = b.x.Float() - a.x.Float(), dy = b.y.Float() - a.y.Float();
    return std::sqrt(dx * dx + dy * dy);
}

// The precision bounds the text to both limit and the array, so long names are cut and the result
// is terminated; a null text gives an empty string.
template <size_t N>
void Copy(char (&out)[N], const char* text, size_t limit = N - 1) {
    std::snprintf(out, N, "%.*s", int(std::min(limit, N - 1)), text ? text : "");
}

}  // namespace

bool IntervalTimer::Tick() { return Tick(GameClock::GameSeconds()); }

// The first call after construction counts from 0, so a timer first ticked at game time 100 fires
// at once unless it was reset.
bool IntervalTimer::Tick(float now) {
    // Game time that steps back (a new flight's clock) adds nothing: a
    // negative sum would hold the timer for as long as the step.
    accumulated_ += std::max(0.0f, now - last_);
    last_ = now;
    // The excess over the interval is dropped, not carried over: with a 0.05 s interval and 0.03 s
    // frames the sum reaches 0.06, fires and restarts from 0. Code that needs elapsed time must
    // take it from stamps, not count ticks.
    if (accumulated_ > interval_) {
        accumulated_ = 0.0f;
        return true;
    }
    return false;
}

void IntervalTimer::Reset() { Reset(GameClock::GameSeconds()); }

Avionics::Avionics() { elapsedStart_ = GameClock::GameSeconds(); }

Avionics::~Avionics() = default;

// Works in the ground plane only; height plays no part. The arc cosine gives 0 to 180 degrees
// without a side, and the sign of the cross product then tells left from right. World y grows to
// the left of x: looking along (1, 0), a point at (0, -10) bears 90 and one at (0, 10) bears 270.
float Avionics::RelativeBearing(const WOPosition& from, const Vectort<float>& forward, const WOPosition& point) {
    const float vx = point.x.Float() - from.x.Float(), vy = point.y.Float() - from.y.Float();
    const float length = std::sqrt(vx * vx + vy * vy);
    float ax = forward.x, ay = forward.y;
    const float alength = std::sqrt(ax * ax + ay * ay);
    if (length <= 0.0f || alength <= 0.0f) return 0.0f;
    ax /= alength, ay /= alength;
    // Rounding can push the quotient just past 1, for which acos would give NaN.
    const float c = std::clamp((ax * vx + ay * vy) / length, -1.0f, 1.0f);
    float bearing = std::acos(c) * kDegrees;
    if (-ay * vx + ax * vy > 0.0f) bearing = 360.0f - bearing;
    return bearing;
}

float Avionics::CalibratedAirspeed(float density, float speed, float mach) {
    const float v = speed * kFeetPerMetre;
    const float q = density * v * v * 0.5f;
    const float cas = std::sqrt(std::max(0.0f, (std::pow(q / 2116.2f + 1.0f, 0.2857143f) - 1.0f) * 6230503.6299708482f));
    return cas * (1.0f + 0.12f * mach);
}

// Hours are dropped, so the clock wraps: 3725 s reads ET02:05.
void Avionics::FormatElapsed(char (&out)[16], int seconds) {
    std::snprintf(out, sizeof out, "ET%02d:%02d", (seconds % 3600) / 60, seconds % 60);
}

// Minutes are not split into hours: 5400 s reads :90:00. Without forward speed the time reads zero
// rather than dividing by it.
void Avionics::FormatTimeToGo(char (&out)[80], float distance, float speed) {
    int seconds = 0;
    if (speed > 1e-6f) seconds = int(distance / speed);
    std::snprintf(out, sizeof out, ":%02d:%02d", seconds / 60, seconds % 60);
}

void Avionics::FormatTimeOnTarget(char (&out)[80], float distance, float speed, float gameTime, int dueTime) {
    if (speed <= 1e-6f) {
        std::snprintf(out, sizeof out, "%c%1d:%02d:%02d", ' ', 0, 0, 0);
        return;
    }
    // Arrival time less due time, so negative means early. 30000 m at 200 m/s is 150 s; at game
    // time 1000 with 1300 due that gives -150, shown as -0:02:30.
    const int w = int(float(int(distance / speed)) + gameTime - float(dueTime));
    const int a = std::abs(w);
    std::snprintf(out, sizeof out, "%c%1d:%02d:%02d", w < 0 ? '-' : ' ', a / 3600, (a % 3600) / 60, a % 60);
}

bool Avionics::LandingReference(WOPosition& out) const {
    if (!approachActive) return false;
    out = approachPoints[2];
    return true;
}

void Avionics::Stores(WorldObject& aircraft, AvionicsInputs& in) {
    const WeaponLoad* load = aircraft.GetWeaponLoad();
    if (!load) return;
    in.selectedStore = load->Selected();
    for (int i = 0; i < 3; ++i) in.stationCounts[i] = load->Count(3 + i);
    in.store = AvionicsStore();
    const ObjectProperty* p = load->StoreWeaponProperty(in.selectedStore);
    // The store was just reset, so without a property record its count stays 0 and ReadOuts shows
    // NONE; the selection and station counts above are still filled in.
    if (!p) return;
    const WeaponProperty w(*p);
    in.store.type = load->StoreTypeAt(in.selectedStore);
    in.store.count = load->Count(in.selectedStore);
    // The names cross over here: the shown name is the record's short name, and recordName takes
    // the record's displayName.
    in.store.displayName = p->shortName;
    in.store.recordName = p->displayName;
    in.store.flags = p->Flags();
    // The speed that the reach is figured from (a free fall has none); the
    // round's or missile's own launch speed. The data set gives bombs no
    // release offset: they leave at the aircraft's speed.
    in.store.speedValue = float(w.ReachSpeed());
    in.store.releaseSpeed = float(w.ReferenceSpeed());
    in.store.rangeValue = float(w.Range());
    in.store.rangeQuery = w.MaximumRange();
    in.store.angle = w.SeekerHalfAngle();
    in.store.guidance = w.Guidance();
}

float Avionics::SideRating(const WOFlags& flags) {
    const Campaign* campaign = Campaign::Instance();
    const CampaignCache* cache = CampaignCache::Instance();
    if (!campaign || !cache) return 0.0f;
    // The cast is unchecked: what the cache holds for a side must be a SideTable.
    const auto* table = static_cast<const SideTable*>(cache->SideTable(campaign->PlayerSide()));
    return table ? table->RatingFor(flags) : 0.0f;
}

void Avionics::Route(const WOGroup* flight, std::vector<AvionicsWaypoint>& out, int& current, int& previous) {
    out.clear();
    current = previous = -1;
    // The cast also covers a null flight: it yields null, and the caller gets an empty route with
    // both indices at -1.
    const auto* force = dynamic_cast<const ForceGroup*>(flight);
    if (!force) return;
    const WayList& route = force->Route();
    for (int i = 0; i < route.Count(); ++i) out.push_back({route[i].position, route[i].type, route[i].timeAtWaypoint});
    current = force->CurrentIndex();
    previous = force->PreviousIndex();
}

void Avionics::Update() {
    // The world's side: the player's aircraft, its stores, route and
    // current target and what its controller holds; the stations are the
    // world's unless a caller set its own.
    AvionicsInputs in;
    in.gameTime = GameClock::GameSeconds();
    WorldObject* aircraft = g_ObjectManager ? g_ObjectManager->PlayerAircraft() : nullptr;
    sensors.Gather(aircraft ? g_PlayerControl : nullptr);
    // Without an aircraft nothing below runs, and the read-outs keep their last values.
    if (!aircraft) return;
    in.haveAircraft = true;
    in.ownPosition = aircraft->Position();
    aircraft->GetOrientation(in.orientation);
    // The sign follows from y growing to the left: a forward row of (0, -1, 0) gives +90 degrees.
    in.orientationHeading = std::atan2(-in.orientation.m[0][1], in.orientation.m[0][0]);
    in.speed = aircraft->Speed();
    if (const KvFlightModel* model = g_PlayerFlightModel) {
        // A model without a positive density leaves the default of AvionicsInputs in place.
        if (model->AirDensity() > 0.0f) in.airDensity = model->AirDensity();
        in.mach = model->SpeedMach();
    }
    if (PlayerControl* player = g_PlayerControl) {
        in.onGround = player->OnGround();
        in.radarAltitude = player->HeightAboveGround().Float();
        in.radarEmitting = player->SwitchOn(PlayerControl::kRadarEmitting);
        in.alternateSteering = player->SwitchOn(PlayerControl::kApproachSteering);
        in.radarRange = player->RadarRange();
        in.hudMode = player->HUDMode();
        in.fuel = player->Fuel();
        // Attacking is flying in the air-to-ground mode.
        in.attack = player->WeaponMode() == 1;
        Stores(*aircraft, in);
        int current = -1;
        Route(g_ObjectManager->PlayerFlight(), route_, current, previousWaypoint_);
        // Points into route_, so the waypoints hold only until the next Route call refills that
        // vector.
        in.waypoints = route_.data();
        in.waypointCount = int(route_.size());
        in.currentWaypoint = current;
        // The target's number is its place in the target list, from 1.
        in.targetNumber = player->TargetPosition();
        if (const WorldObject* target = player->CurrentTarget()) {
            // The record is reused for each target, so its address doesn't change when the target
            // does. That is why the second Update compares the object pointers as well.
            worldTarget_ = AvionicsObject();
            worldTarget_.object = target;
            worldTarget_.position = target->Position();
            worldTarget_.speed = target->Speed();
            worldTarget_.flags = target->Flags();
            worldTarget_.playerFlown = target->IsPlayer();
            const ObjectProperty* property = target->Property();
            worldTarget_.typeName = property ? property->displayName : "";
            worldTarget_.rating = SideRating(target->Flags());
            const char* callsign = RadioDirector::CallsignOf(target);
            worldTarget_.callsign = callsign ? callsign : "";
            const WOGroup* own = aircraft->Group();
            const WOGroup* group = target->Group();
            // Membership is looked up only for a target with a callsign, since ownFlight makes
            // Name print the callsign instead of the type.
            for (int i = 0; own && callsign && i < own->Count(); ++i)
                if (own->Member(i) == target) worldTarget_.ownFlight = true;
            const auto* flight = dynamic_cast<const Flight*>(own);
            // The null test comes first so that a flight with no target group can't match on an
            // empty id.
            worldTarget_.taskedGroup = flight && group && !flight->TargetId().IsNull() && group->Id() == flight->TargetId();
            in.currentTarget = &worldTarget_;
        }
    }
    Update(in, stations_ ? stations_ : &worldStations_);
}

// currentTarget and hooked are kept as plain pointers after the call, and previousHooked_ is read
// on the next one, so the records behind them must outlive the frame.
void Avionics::Update(const AvionicsInputs& in, AvionicsStations* stations) {
    if (!in.haveAircraft) return;
    hudMode = in.hudMode;
    currentTarget = in.currentTarget;
    radarAltitude_ = in.radarAltitude;
    // Hook: kept 5 s, dropped at once when it is the current target.
    const WorldObject* hookedObject = hooked ? hooked->object : nullptr;
    const WorldObject* previousHookedObject = previousHooked_ ? previousHooked_->object : nullptr;
    // The second test catches a hooked record whose object is null, which the object comparison
    // can't tell from no hook at all.
    if (hookedObject != previousHookedObject || (hooked == nullptr) != (previousHooked_ == nullptr)) {
        if (hooked && currentTarget && hookedObject == currentTarget->object)
            hooked = nullptr;
        else
            hookTimer_.Reset(in.gameTime);
        targetChanged = true;
        previousHooked_ = hooked;
    }
    // Both pointers are cleared together; otherwise the next frame would take the expiry for a new
    // change of hook.
    if (hooked && hookTimer_.Tick(in.gameTime)) hooked = previousHooked_ = nullptr;

    if (positionTimer_.Tick(in.gameTime)) {
        ownPosition = in.ownPosition;
        ownSpeed_ = in.speed;
        Attitude(in);
        // The order of preference is a tuned TACAN station, then a valid current waypoint, then
        // the own position, for which RelativeBearing returns 0.
        steerPosition = in.tacanStation ? in.tacanPosition
                        : in.currentWaypoint >= 0 && in.currentWaypoint < in.waypointCount
                            ? in.waypoints[in.currentWaypoint].position
                            : ownPosition;
        steerBearing = RelativeBearing(ownPosition, forward_, steerPosition);
        calibratedAirspeed = CalibratedAirspeed(in.airDensity, in.speed, in.mach);
        if (in.alternateSteering) {
            Approach(in, stations);
        } else {
            // State 0 makes the next switch-on ask for a station afresh.
            approachState = 0;
            approachStation = nullptr;
            approachActive = false;
        }
    }
    const bool tick = readOutTimer_.Tick(in.gameTime);
    const WorldObject* targetObject = currentTarget ? currentTarget->object : nullptr;
    if (tick || targetObject != previousTargetObject_ || targetChanged) ReadOuts(in);
    // Stored only after ReadOuts, because TargetReadOuts compares with the old values to see
    // whether the closure measurement must start over.
    previousTarget_ = currentTarget;
    previousTargetObject_ = targetObject;
}

// Takes the angles straight from the matrix rows (forward, right, down, with z up). Level flight
// has a right row z of 0 and a down row z of -1, so roll is 0; with the right wing 30 degrees low
// they are -0.5 and -0.866, and roll is +30 degrees.
void Avionics::Attitude(const AvionicsInputs& in) {
    const auto& r = in.orientation.m;
    headingAngle = std::atan2(-r[0][1], r[0][0]);
    pitch = std::asin(std::clamp(r[0][2], -1.0f, 1.0f));
    roll = std::atan2(-r[1][2], -r[2][2]);
    headingSine = std::sin(headingAngle);
    headingCosine = std::cos(headingAngle);
    forward_ = {r[0][0], r[0][1], r[0][2]};
    // With this variable set, the heading comes from the matrix; otherwise from
    // orientationHeading, which the world Update figures by the same formula but another caller
    // may set separately.
    if (std::getenv("USE_GAMEHEADING")) {
        heading = std::clamp(headingAngle * kDegrees, -180.0f, 180.0f);
        if (heading < 0.0f) heading += 360.0f;
    } else {
        // fmod keeps the sign of its argument, hence the shift by a full turn: -1.5708 becomes
        // 4.7124, which is 270 degrees.
        float a = std::fmod(in.orientationHeading, 6.2831853f);
        if (a < 0.0f) a += 6.2831853f;
        heading = a * kDegrees;
    }
    // Adding a full turn to a tiny negative angle can round to 360, which must read 000.
    if (heading >= 360.0f) heading = 0.0f;
    std::snprintf(headingText, sizeof headingText, "%03d", int(heading));
}

// The first match wins, so a player-flown member of the flight gets the callsign cut to 8
// characters. Other targets show the type with the list number, starred when their group is the
// tasked one, as in "(*2)".
void Avionics::Name(const AvionicsObject& o, bool withNumber, int number) {
    if (o.playerFlown) {
        Copy(targetName, o.callsign, 8);
    } else if (o.ownFlight) {
        Copy(targetName, o.callsign);
    } else if (withNumber) {
        std::snprintf(targetName, sizeof targetName, o.taskedGroup ? "%s (*%d)" : "%s (%d)", o.typeName ? o.typeName : "",
                      number);
    } else {
        Copy(targetName, o.typeName);
    }
}

void Avionics::ReadOuts(const AvionicsInputs& in) {
    radarRange = float(in.radarRange);
    std::snprintf(radarRangeText, sizeof radarRangeText, "%1d", in.radarRange);
    std::snprintf(halfRangeText, sizeof halfRangeText, "%1d", in.radarRange / 2);
    radarRangeMetres = radarRange * 1852.0f;
    radarEmitting = in.radarEmitting;

    selectedStore = in.selectedStore;
    // Must be set before TargetReadOuts runs, as Envelope there decides by this count whether the
    // store's values apply.
    storeCount_ = in.store.count;
    store_ = in.store;
    if (storeCount_ <= 0) {
        weaponSubcategory = 0;
        Copy(weaponDisplayName, "NONE");
        Copy(weaponRecordName, "NONE");
    } else {
        weaponSubcategory = in.store.flags.SubCategory();
        Copy(weaponDisplayName, in.store.displayName);
        Copy(weaponRecordName, in.store.recordName);
    }
    // The clamps here and below are fitted to the arrays: 999 fills the four characters of
    // weaponCountText and 99 the three of stationText3. Widening a range means enlarging its
    // array.
    std::snprintf(weaponCountText, sizeof weaponCountText, "%d", std::clamp(storeCount_, 0, 999));
    std::snprintf(stationText3, sizeof stationText3, "%d", std::clamp(in.stationCounts[0], 0, 99));
    std::snprintf(stationText4, sizeof stationText4, "%d", std::clamp(in.stationCounts[1], 0, 99));
    std::snprintf(stationText5, sizeof stationText5, "%d", std::clamp(in.stationCounts[2], 0, 999));
    // Shown in thousands: 12345 reads 12.3. The limits -99.0 and 999.0 each take five characters
    // plus the terminator.
    std::snprintf(fuelText, sizeof fuelText, "%2.1f", std::clamp(float(in.fuel) / 1000.0f, -99.0f, 999.0f));

    TargetReadOuts(in);
    SteeringReadOuts(in);

    // Restarting the clock at each read-out on the ground makes it count from lift-off, and
    // landing returns it to zero.
    if (in.onGround) {
        elapsedStart_ = in.gameTime;
        FormatElapsed(elapsedText, 0);
    } else {
        FormatElapsed(elapsedText, std::max(0, int(in.gameTime - elapsedStart_)));
    }
}

// One set of target texts serves three cases in order of preference: the hooked object, the
// current target, and no target at all.
void Avionics::TargetReadOuts(const AvionicsInputs& in) {
    auto altitude = [this](const WOPosition& p) {
        // In thousands of feet: 3048 m gives 10.0.
        targetAltitude = p.z.Float() * kFeetPerMetre * 0.001f;
        std::snprintf(targetAltitudeText, sizeof targetAltitudeText, "%3.1f", std::clamp(targetAltitude, -9999.0f, 9999.0f));
    };
    auto speed = [this](float ms) {
        // The field stays in metres per second; only the text is in knots, so 250 reads 486.
        targetSpeed = ms;
        std::snprintf(targetSpeedText, sizeof targetSpeedText, "%3.0f", std::clamp(ms * kKnotsPerMs, -99999.0f, 99999.0f));
    };
    auto closureText3 = [this](float rate) {
        std::snprintf(closureText, sizeof closureText, "%1.0fVC", std::clamp(rate * kKnotsPerMs, -99999.0f, 99999.0f));
    };
    auto rangeText = [this](float metres) {
        std::snprintf(targetRangeText, sizeof targetRangeText, "%3.1f", std::min(metres * kNmPerMetre, 99999.0f));
    };
    if (hooked) {
        hookedPosition = hooked->position;
        Name(*hooked, false, 0);
        float range = ownPosition.Distance(hookedPosition);
        rangeText(range);
        // On a new hook the stamp equals the present time, so elapsed is 0 and the closure reads
        // 0. The slant range stored here therefore never enters a rate; the horizontal range
        // replaces it below.
        if (targetChanged) hookedStamp_ = in.gameTime, previousHookedRange = range;
        range = Horizontal(ownPosition, hookedPosition);
        hookedRange = range;
        altitude(hookedPosition);
        std::snprintf(targetBearingText, sizeof targetBearingText, "%03d",
                      int(RelativeBearing(ownPosition, forward_, hookedPosition)));
        speed(hooked->speed);
        const float elapsed = in.gameTime - hookedStamp_;
        // Positive means closing: from 10000 m to 9950 m in 0.25 s is 200 m/s, shown as 389VC.
        const float closure = elapsed > 0.0f ? (previousHookedRange - hookedRange) / elapsed : 0.0f;
        closureText3(closure);
        previousHookedRange = hookedRange;
        hookedStamp_ = in.gameTime;
        targetChanged = false;
        Envelope(in);
        return;
    }
    if (currentTarget) {
        // The record's address alone would miss a change of target, so the object decides too. A
        // restart zeroes the elapsed time, and the new target's range is never set against the old
        // one's.
        const bool restart = !previousTarget_ || previousTargetObject_ != currentTarget->object;
        targetPosition = currentTarget->position;
        Name(*currentTarget, true, in.targetNumber);
        targetRange = ownPosition.Distance(targetPosition);
        rangeSquared = (targetRange * kNmPerMetre) * (targetRange * kNmPerMetre);
        rangeText(targetRange);
        targetDistance = Horizontal(ownPosition, targetPosition);
        altitude(targetPosition);
        targetBearing = RelativeBearing(ownPosition, forward_, targetPosition);
        std::snprintf(targetBearingText, sizeof targetBearingText, "%03d", int(targetBearing));
        speed(currentTarget->speed);
        if (restart) targetStamp_ = in.gameTime, previousRange = targetRange;
        const float elapsed = in.gameTime - targetStamp_;
        closureRate = elapsed > 0.0f ? (previousRange - targetRange) / elapsed : 0.0f;
        closureText3(closureRate);
        previousRange = targetRange;
        targetStamp_ = in.gameTime;
        Envelope(in);
        return;
    }
    targetPosition = ownPosition;
    // Puts the aim point on the ground below, in raw units of 1/256 m. Both conversions cut
    // downwards, so it ends at or slightly above the surface: 100 m becomes 328 ft, then 99 m,
    // then 25344 raw.
    const int32_t drop = int32_t(float(RadarAltitudeFeet()) * 0.3048f) * 256;
    targetPosition.z = Fint::FromRaw(ownPosition.z.Raw() - drop);
    closureRate = 0.0f;
    Envelope(in);
    shootCue = inEnvelopeCue = false;
}

// Predicts the impact point for free-falling and launched stores, then sets the two cues. The
// callers must have updated closureRate, targetPosition and targetRange for the case they handle,
// since it reads them from the members.
void Avionics::Envelope(const AvionicsInputs& in) {
    const AvionicsStore& r = in.store;
    const bool bomb = r.flags.Within(4, 1);
    const bool launched = r.flags.Within(4, 4) || r.flags.WithinFunction(4, 2, 2);
    if (r.speedValue < 0.01f || launched) {
        // Where a store let go now along the nose would meet the ground of
        // the target (or the ground below without one).
        float release = in.speed;
        // The store's own figures count only while rounds are left. A bomb leaves at the
        // aircraft's speed less its offset, a launched store at its own speed where the record
        // gives one, and everything else at the aircraft's speed.
        if (storeCount_ > 0 && bomb)
            release = in.speed - r.speedOffset;
        else if (storeCount_ > 0 && launched && r.releaseSpeed > 0.0f)
            release = r.releaseSpeed;
        Vectort<float> d = forward_;
        const float length = d.Length();
        // Normalised so that the product with release has exactly that speed; a zero vector falls
        // back to the x axis instead of dividing by zero.
        d = length > 0.0f ? d * (1.0f / length) : Vectort<float>{1.0f, 0.0f, 0.0f};
        float fall = 0.0f;
        double groundRange = 0.0;
        WOPosition impact;
        if (BallisticImpact(impact, fall, groundRange, ownPosition, targetPosition, d * release)) {
            impactPoint = impact;
            fallValue = fall;
        } else {
            // Below the ground it would meet: no fall to predict.
            impactPoint = targetPosition;
            fallValue = 0.0f;
        }
        // Extends the line from the aircraft through the impact point by 30 per cent: own x 1000
        // and impact x 2000 (raw) give 2600 - 300 = 2300. The terrain height is then read at that
        // farther point.
        predictedX = int32_t(1.3f * float(impactPoint.x.Raw())) - int32_t(0.3f * float(ownPosition.x.Raw()));
        predictedY = int32_t(1.3f * float(impactPoint.y.Raw())) - int32_t(0.3f * float(ownPosition.y.Raw()));
        predictedHeight = TerrainHeight(WOPosition{Fint::FromRaw(predictedX), Fint::FromRaw(predictedY), Fint()}).Raw();
        // A store of guidance 1 has no reach outside attack mode, and with a reach of 0 the bomb
        // test below can't give a cue.
        const bool keepsReach = !(storeCount_ > 0 && r.guidance == 1 && !in.attack);
        reachValue = storeCount_ > 0 && keepsReach ? TimeOfFlight(r.type, fallValue) : 0.0f;
        weaponSpeed = r.speedValue;
        weaponRange = r.rangeValue;
        releaseRadius = currentTarget ? currentTarget->rating : 0.0f;
        halfReleaseRadius = releaseRadius * 0.5f;
        releaseLimit = (closureRate + r.speedValue) * r.rangeQuery * 2.8f;
    }
    // Cleared first, so each early return below leaves both cues off.
    shootCue = inEnvelopeCue = false;
    if (!currentTarget || storeCount_ <= 0) return;
    if (r.flags.Within(4, 1)) {
        const float dx = impactPoint.x.Float() - currentTarget->position.x.Float();
        const float dy = impactPoint.y.Float() - currentTarget->position.y.Float();
        // Compares squares to spare a root: with a reach of 50 m, a miss of 30 m on both axes
        // gives 1800 against 2500, so both cues light.
        shootCue = inEnvelopeCue = reachValue * reachValue > dx * dx + dy * dy;
        return;
    }
    Vectort<float> to{currentTarget->position.x.Float() - ownPosition.x.Float(),
                      currentTarget->position.y.Float() - ownPosition.y.Float(),
                      currentTarget->position.z.Float() - ownPosition.z.Float()};
    const float length = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
    const float flength = std::sqrt(forward_.x * forward_.x + forward_.y * forward_.y + forward_.z * forward_.z);
    if (length <= 0.0f || flength <= 0.0f) return;
    const float dot = (to.x * forward_.x + to.y * forward_.y + to.z * forward_.z) / (length * flength);
    // A smaller angle has a larger cosine, so this is true inside the seeker cone: a half angle of
    // 0.5 rad has cosine 0.878, and a target 20 degrees off the nose 0.940. The shoot cue also
    // needs the range.
    if (std::cos(r.angle) < dot) {
        inEnvelopeCue = true;
        shootCue = targetRange <= releaseLimit;
    }
}

void Avionics::SteeringReadOuts(const AvionicsInputs& in) {
    if (currentTarget) {
        const float nm = targetRange * kNmPerMetre;
        if (currentTarget->playerFlown)
            std::snprintf(targetText, sizeof targetText, "%3.1f %8.8s", nm, currentTarget->callsign ? currentTarget->callsign : "");
        else
            std::snprintf(targetText, sizeof targetText, currentTarget->taskedGroup ? "%3.1f TGT%d*" : "%3.1f TGT%d", nm,
                          in.targetNumber);
    } else {
        targetText[0] = '\0';
    }
    // The index is -1 when the flight has no current waypoint, so both ends are checked before it
    // is used.
    const bool haveWaypoint = in.currentWaypoint >= 0 && in.currentWaypoint < in.waypointCount;
    currentWaypoint = in.currentWaypoint;
    if (in.tacanStation) {
        steerPosition = in.tacanPosition;
        steeringDistance = Horizontal(ownPosition, steerPosition);
        std::snprintf(steeringText, sizeof steeringText, "%3.1f TCN", steeringDistance * kNmPerMetre);
    } else if (haveWaypoint) {
        const AvionicsWaypoint& w = in.waypoints[in.currentWaypoint];
        steerDueTime = w.plannedTime;
        steerPosition = w.position;
        steeringDistance = Horizontal(ownPosition, steerPosition);
        // Kind 3 is labelled as the target; the others are numbered from 1, so index 0 reads W1.
        if (w.kind == 3)
            std::snprintf(steeringText, sizeof steeringText, "%3.1f TGT", steeringDistance * kNmPerMetre);
        else
            std::snprintf(steeringText, sizeof steeringText, "%3.1f W%1d", steeringDistance * kNmPerMetre,
                          in.currentWaypoint + 1);
    }
    // Runs once per object unless firstScan is set again. When several waypoints match, the last
    // one's planned time stands.
    if (firstScan) {
        firstScan = false;
        for (int i = 0; i < in.waypointCount; ++i)
            if (in.waypoints[i].kind == 3 || in.waypoints[i].kind == 4 || in.waypoints[i].kind == 10)
                targetDueTime = in.waypoints[i].plannedTime;
    }
    FormatTimeToGo(timeToGoText, steeringDistance, ownSpeed_);
    // Once the steering point is due later than the target, the text is no longer rewritten and
    // keeps its last value.
    if (targetDueTime > 0 && targetDueTime >= steerDueTime)
        FormatTimeOnTarget(timeOnTargetText, steeringDistance, ownSpeed_, in.gameTime, steerDueTime);
}

// A small state machine, stepped once per position update: 0 has no station, 1 is asking stations
// in turn, 2 has just been accepted, 3 gives guidance. Geometry and deviations are read only from
// state 2 on.
void Avionics::Approach(const AvionicsInputs& in, AvionicsStations* stations) {
    if (!stations) {
        approachStation = nullptr;
    } else if (approachState == 0) {
        // A tuned TACAN station is asked first and, if it accepts, skips state 1. Otherwise the
        // nearest station is only noted here and asked on the next update.
        ATC* tacan = in.tacanStation ? stations->ById(in.tacanStation) : nullptr;
        if (tacan && stations->RequestApproach(tacan)) {
            approachStation = tacan;
            approachState = 2;
        } else if (ATC* nearest = stations->Nearest(0)) {
            approachStation = nearest;
            approachState = 1;
            approachFound = true;
            stationTry_ = 0;
        } else {
            approachStation = nullptr;
            // stationTry_ doubles as the mark that the message was given, which is why finding a
            // station sets it back to 0.
            if (approachFound || !stationTry_) debug("Now, isn't this another fine mess...\n");
            approachFound = false;
            stationTry_ = 1;  // said once until a station turns up
        }
    } else if (approachState == 1) {
        // One station asked per update.
        if (approachStation && stations->RequestApproach(approachStation)) {
            approachState = 2;
        } else {
            // After a refusal the next nearest is tried, wrapping to the nearest past the last:
            // with two stations the order is 0, 1, 0, 1. If none is left at all, the search starts
            // over from state 0.
            ATC* next = stations->Nearest(++stationTry_);
            if (!next) stationTry_ = 0, next = stations->Nearest(0);
            approachStation = next;
            if (!next) approachState = 0;
        }
    }
    if (!approachStation || approachState < 2) {
        glideSlopeDeviation = lineUpDeviation = 0.0f;
        approachActive = false;
        return;
    }
    approachActive = true;
    float referenceHeight = 0.0f, glideSlope = 0.0f;
    // Read on every update, so the points follow a station that moves, such as a carrier.
    stations->Geometry(approachStation, approachPoints, referenceHeight, glideSlope);
    approachHeight = referenceHeight / 256.0f * kFeetPerMetre;
    // The slope's tangent is taken once, on acceptance; distance and deviations begin with the
    // following update.
    if (approachState == 2) {
        glideSlopeTangent = -std::tan(glideSlope);
        approachState = 3;
    } else {
        approachDistance = Horizontal(ownPosition, approachPoints[2]);
        float glide = 0.0f, lineUp = 0.0f;
        stations->Deviations(approachStation, ownPosition, glide, lineUp);
        glideSlopeDeviation = glide * kDegrees;
        lineUpDeviation = lineUp * kDegrees;
    }
}

// ---- the world's traffic controls

namespace {

WorldObject* PlayerAircraftNow() { return g_ObjectManager ? g_ObjectManager->PlayerAircraft() : nullptr; }

// An aircraft that is missing or no AirObject gives a default ParkID.
ParkID PlayerPark() {
    const auto* air = dynamic_cast<const AirObject*>(PlayerAircraftNow());
    return air ? air->Park() : ParkID();
}

}  // namespace

ATC* WorldStations::ById(int id) { return playerseam::Player().ById(id); }

// Station 0 is the one the player's service picks for the flight; each further one is found by
// stepping on from the station before, so n = 2 takes two steps and running out gives null.
ATC* WorldStations::Nearest(int n) {
    WorldObject* aircraft = PlayerAircraftNow();
    if (!aircraft || n < 0) return nullptr;
    auto* flight = dynamic_cast<Flight*>(g_ObjectManager->PlayerFlight());
    ATC* station = playerseam::Player().FindATCFor(flight, aircraft->Position());
    for (int i = 0; i < n && station; ++i) station = NextNearestATC(aircraft->Position(), station);
    return station;
}

bool WorldStations::RequestApproach(ATC* station) {
    WorldObject* aircraft = PlayerAircraftNow();
    return station && aircraft && station->RequestParking(aircraft, PlayerPark());
}

// Without a station the outputs are left untouched, so the caller must set them beforehand, as
// Approach does for the height and slope.
void WorldStations::Geometry(ATC* station, WOPosition points[3], float& referenceHeight, float& glideSlope) {
    if (!station) return;
    const ParkID park = PlayerPark();
    station->ApproachPoints(points, park);
    referenceHeight = float(station->Position().z.Raw());
    // Degrees to radians: a slope of 3 becomes 0.0524.
    glideSlope = station->RunwayGlideSlope(park) * 0.017453293f;
}

void WorldStations::Deviations(ATC* station, const WOPosition& at, float& glide, float& lineUp) {
    // Zeroed first so that a null station reads as no deviation.
    glide = lineUp = 0.0f;
    if (station) station->ApproachGeometry(at, PlayerPark(), glide, lineUp);
}

WorldObject* WorldStations::Carrier(ATC* station) { return station ? station->Carrier() : nullptr; }
