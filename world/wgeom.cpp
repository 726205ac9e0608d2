/*
 * Turns direction vectors and pairs of positions into map headings, and finds where a released
 * weapon can come down. Headings take in the campaign's grid rotation, or 0 when there is no
 * campaign, before they are wrapped. For an impact, the ballistic fall gives a point and a time,
 * the time gives a reach for the weapon type, and the point moves towards the aim by no more than
 * that reach.
 */
#include "world/wgeom.h"

#include <cmath>

#include "campaign/campaign.h"
#include "shell/propmgr.h"
#include "shell/weapprop.h"

namespace {

// A quarter turn as the float vector headings have it, so that a direction
// along +y gives exactly 0.
constexpr double kQuarterTurn = static_cast<float>(3.14159265358979323846 / 2);
constexpr double kTwoPi = 6.28318530718;

double GridRotation() {
    const Campaign* campaign = Campaign::Instance();
    return campaign ? campaign->GridRotation() : 0.0;
}

// One correction only: callers pass values within a turn of the range.
double Wrap(double heading) {
    if (heading > kTwoPi) return heading - kTwoPi;
    if (heading < 0.0) return heading + kTwoPi;
    return heading;
}

}  // namespace

double HeadingOf(const Vectort<float>& direction) {
    return Wrap(GridRotation() + kQuarterTurn - VectorHeading(direction));
}

double NormaliseAngle(const Vectort<float>& direction) {
    return Wrap(VectorBearing(direction) + GridRotation() + kQuarterTurn);
}

double WeaponBearing(const WOPosition& from, const WOPosition& to) {
    // The raw values are subtracted in 64 bits before the change to float, so that two close
    // positions far from the origin keep their small difference. A raw difference of 640 gives 2.5
    // units.
    auto units = [](Fint a, Fint b) { return static_cast<float>(int64_t{b.Raw()} - a.Raw()) / 256.0f; };
    Vectort<float> d{units(from.x, to.x), units(from.y, to.y), units(from.z, to.z)};
    if (d.Length() > 0.0f) d = d.Normalized();
    return HeadingOf(d);
}

float TimeOfFlight(uint16_t weaponType, float t) {
    const PropertyManager* properties = PropertyManager::Instance();
    const ObjectProperty* record = properties ? properties->Get(weaponType) : nullptr;
    if (!record) return 0.0f;
    const float v = static_cast<float>(WeaponProperty(*record).ReachSpeed());
    // Bit masks, not sizes: a ballistic bomb (function 2) reaches no farther
    // per second than a missile.
    const auto within = [](int value, int mask) { return (value & ~mask) == 0; };
    const bool farReach = record->category != 0 && within(record->category, WOFlags::kWeapon) &&
                          within(record->subcategory, 1) && within(record->function, 4);
    return t * v * (farReach ? 400.0f : 33.0f);
}

WOPosition ClampTowards(const WOPosition& impact, const WOPosition& target, float reach) {
    const Vectort<float> d = target.ToFloat() - impact.ToFloat();
    const float length = d.Length();
    // With a reach of 0 or more, coinciding points leave here, so the division below never sees a
    // zero length. A target 1000 units off with a reach of 250 gives the point a quarter of the
    // way.
    if (length <= reach) return target;
    const Vectort<float> point = impact.ToFloat() + d * (reach / length);
    return WOPosition(point.ToFint());
}

WOPosition ImpactPoint(uint16_t weaponType, const WOPosition& release, const WOPosition& aim,
                       const Vectort<float>& velocity) {
    WOPosition impact;
    float time = 0.0f;
    double range = 0.0;
    if (!BallisticImpact(impact, time, range, release, aim, velocity)) return aim;
    // A type without a property record has reach 0, which leaves the impact point where the fall
    // put it.
    return ClampTowards(impact, aim, TimeOfFlight(weaponType, time));
}
