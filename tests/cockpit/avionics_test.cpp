/*
 * Drives the avionics with hand-built inputs and checks what its updates leave in public fields:
 * texts, cues, approach state and predicted impact. Tests that update more than once move the game
 * time on between calls, since the read-outs, the hooked object and the station search all run on
 * that clock. Formatters, bearings and the route reader are static and are called without an
 * update. World objects are given as the address of a local int, so code under test may compare
 * such a pointer but must not read through it. One impact test also installs a global terrain
 * source and takes it out again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cockpit/avionics.h"
#include "cockpit/hud.h"
#include "shell/belowterr.h"
#include "tests/world/worldtest.h"
#include "world/waypoint.h"
#include "world/wgeom.h"

namespace {

// Metres go in as floats and are held as Fint in 256ths, so a position that is not a whole number
// reads back slightly off and needs a tolerance.
WOPosition At(float x, float y, float z = 0.0f) { return {Fint(x), Fint(y), Fint(z)}; }

// An aircraft flying north (+y is ahead at heading 0... the first axis is
// the forward one) at the origin.
AvionicsInputs Flying(float t) {
    // What is not set here keeps its default. The tests count on that for no target, no route, an
    // empty store and an aircraft off the ground.
    AvionicsInputs in;
    in.gameTime = t;
    in.haveAircraft = true;
    in.speed = 100.0f;
    return in;
}

TEST(IntervalTimer, FiresOnTheThirdTickAndAgainOnTheSixth) {
    IntervalTimer timer(0.25f);
    std::vector<int> fired;
    for (int i = 1; i <= 7; ++i)
        if (timer.Tick(0.1f * float(i))) fired.push_back(i);
    // Ticks 1 to 3 add up to 0.3 s, past the 0.25 s interval, and the sum then starts again from
    // zero. Carrying the spare 0.05 s over would bring the second firing forward to about tick 5.
    EXPECT_EQ(fired, (std::vector<int>{3, 6}));
}

TEST(IntervalTimer, GameTimeSteppingBackAddsNothing) {
    IntervalTimer timer(0.25f);
    EXPECT_TRUE(timer.Tick(99.9f));  // the first call counts from 0
    EXPECT_FALSE(timer.Tick(100.0f));
    // A new flight's clock starts again at 0: the timer goes on from there.
    EXPECT_FALSE(timer.Tick(0.0f));
    // The 0.1 s gathered up to 100.0 is kept and 0.2 s is added after the clock restarts, so 0.3 s
    // passes the interval. Adding the step of -100 s instead would silence the timer for a long
    // time.
    EXPECT_TRUE(timer.Tick(0.2f));
}

TEST(Avionics, ReadOutTextsOfRangeSpeedAndWeapons) {
    Avionics a;
    AvionicsObject target;
    int object = 0;
    // The pointer has to be non-null to count as an object. Only its address matters, as there is
    // no WorldObject behind it.
    target.object = reinterpret_cast<const WorldObject*>(&object);
    target.position = At(1852.0f, 0.0f);
    target.speed = 100.0f;
    target.typeName = "MiG-29";
    AvionicsInputs in = Flying(1.0f);
    in.currentTarget = &target;
    in.targetNumber = 3;
    a.Update(in, nullptr);
    // 1852 m is one nautical mile, and 100 m/s is 194.4 knots, shown without its fraction.
    EXPECT_STREQ(a.targetRangeText, "1.0");
    EXPECT_STREQ(a.targetSpeedText, "194");
    EXPECT_STREQ(a.targetName, "MiG-29 (3)");
    EXPECT_STREQ(a.targetText, "1.0 TGT3");
    // The store was left at its defaults, so both names fall back to NONE and the count to 0
    // instead of staying blank.
    EXPECT_STREQ(a.weaponDisplayName, "NONE");
    EXPECT_STREQ(a.weaponRecordName, "NONE");
    EXPECT_STREQ(a.weaponCountText, "0");
    EXPECT_EQ(a.weaponSubcategory, 0);
    EXPECT_STREQ(a.targetBearingText, "000");
    // A tasked group is marked by a star, placed before the number in the name but after it in the
    // short text.
    target.taskedGroup = true;
    in.gameTime = 1.3f;
    a.Update(in, nullptr);
    EXPECT_STREQ(a.targetName, "MiG-29 (*3)");
    EXPECT_STREQ(a.targetText, "1.0 TGT3*");
}

TEST(Avionics, TextsAreCutToTheirArrays) {
    Avionics a;
    const std::string longName(200, 'x');
    AvionicsObject target;
    int object = 0;
    target.object = reinterpret_cast<const WorldObject*>(&object);
    target.typeName = longName.c_str();
    target.position = At(1.0e9f, 0.0f);
    AvionicsInputs in = Flying(1.0f);
    in.currentTarget = &target;
    in.targetNumber = 123456789;
    in.store.count = 100000;
    in.store.displayName = longName.c_str();
    in.store.recordName = longName.c_str();
    in.fuel = 2000000000;
    a.Update(in, nullptr);
    // The name alone overfills the text, so the 31 characters kept are all from it and the number
    // in brackets is lost.
    EXPECT_EQ(std::string(a.targetName), std::string(31, 'x'));
    EXPECT_EQ(std::string(a.weaponDisplayName).size(), 31u);
    // 100000 has six digits and the fuel ten. The tests bound the length and leave open which
    // digits remain.
    EXPECT_LE(std::string(a.weaponCountText).size(), 3u);
    EXPECT_LE(std::string(a.fuelText).size(), 5u);
    // For a target flown by a player the callsign replaces the type name, is cut to 8 characters
    // and carries no target number.
    target.playerFlown = true;
    target.callsign = "Longcallsign";
    in.gameTime = 1.5f;
    a.Update(in, nullptr);
    EXPECT_STREQ(a.targetName, "Longcall");
}

TEST(Avionics, ElapsedTimeStartsAtTakeOffAndDropsTheHours) {
    Avionics a;
    AvionicsInputs in = Flying(10.0f);
    in.onGround = true;
    a.Update(in, nullptr);
    EXPECT_STREQ(a.elapsedText, "ET00:00");
    in.onGround = false;
    // Time runs from the last update on the ground, at 10 s. 3725 s is 1 h 2 min 5 s, and the hour
    // is dropped from the text.
    in.gameTime = 10.0f + 3725.0f;
    a.Update(in, nullptr);
    EXPECT_STREQ(a.elapsedText, "ET02:05");
}

TEST(Avionics, TimeOnTargetAheadAndBehindItsDueTime) {
    // The arrival time is the clock plus distance over speed, and the text is arrival minus due
    // time. In the first row 155 + 10 - 100 = 65 s late, shown with a leading blank; in the second
    // 25 + 10 - 100 = -65 s, shown with a minus sign. The last row shows that hours are kept here.
    const struct {
        float gameTime;
        int due;
        const char* text;
    } cases[] = {{165.0f, 100, " 0:01:05"}, {35.0f, 100, "-0:01:05"}, {100.0f, 100, " 0:00:00"}, {3700.0f, 0, " 1:01:40"}};
    for (const auto& c : cases) {
        char text[80];
        // 1000 m at 100 m/s: 10 s to go.
        Avionics::FormatTimeOnTarget(text, 1000.0f, 100.0f, c.gameTime - 10.0f, c.due);
        EXPECT_STREQ(text, c.text) << c.gameTime;
    }
    char text[80];
    // At zero speed there is no arrival time to work out, so the text is all zeros, not the 40 s
    // between clock and due time, and nothing is divided by zero.
    Avionics::FormatTimeOnTarget(text, 1000.0f, 0.0f, 50.0f, 10);
    EXPECT_STREQ(text, " 0:00:00");
    // 1000 m at 10 m/s takes 100 s, which is 1 min 40 s.
    Avionics::FormatTimeToGo(text, 1000.0f, 10.0f);
    EXPECT_STREQ(text, ":01:40");
    Avionics::FormatTimeToGo(text, 1000.0f, 0.0f);
    EXPECT_STREQ(text, ":00:00");
}

TEST(Avionics, SteeringTextsOfWaypointsAndTheTargetDueTime) {
    Avionics a;
    // Each entry holds position, kind and planned time. Kind 3 is the target waypoint, whatever
    // its place in the route.
    const AvionicsWaypoint route[] = {{At(0, 0), 1, 50}, {At(1852.0f * 2, 0), 2, 120}, {At(0, 0), 3, 600}, {At(0, 0), 5, 900}};
    AvionicsInputs in = Flying(1.0f);
    in.waypoints = route;
    in.waypointCount = 4;
    in.currentWaypoint = 1;
    a.Update(in, nullptr);
    EXPECT_STREQ(a.steeringText, "2.0 W2");
    EXPECT_EQ(a.steerDueTime, 120);
    // Waypoint 1 is being steered to, yet the target's due time already comes from the kind 3
    // entry further along.
    EXPECT_EQ(a.targetDueTime, 600);
    in.currentWaypoint = 2;
    in.gameTime = 1.3f;
    a.Update(in, nullptr);
    EXPECT_STREQ(a.steeringText, "0.0 TGT");
    // The current waypoint is still the target, so a station that is set takes over the steering
    // text from the route.
    in.tacanStation = 4;
    in.tacanPosition = At(0, 1852.0f * 3);
    in.gameTime = 1.6f;
    a.Update(in, nullptr);
    EXPECT_STREQ(a.steeringText, "3.0 TCN");
}

TEST(Avionics, AHookedObjectIsForgottenAfterFiveSeconds) {
    Avionics a;
    AvionicsObject hooked;
    int object = 0;
    hooked.object = reinterpret_cast<const WorldObject*>(&object);
    hooked.typeName = "Tanker";
    // The avionics hold a bare pointer to the caller's object, which must therefore outlive the
    // updates. With no current target it supplies the target name.
    a.hooked = &hooked;
    float t = 1.0f;
    a.Update(Flying(t), nullptr);
    EXPECT_STREQ(a.targetName, "Tanker");
    // The hooked object is first seen at 1.0 s, so its five seconds end near 6.0. The two loops
    // stop on either side of that, which leaves room for the rounding of repeated 0.1 steps.
    for (; t < 5.9f; t += 0.1f) a.Update(Flying(t), nullptr);
    EXPECT_EQ(a.hooked, &hooked);
    for (; t < 6.5f; t += 0.1f) a.Update(Flying(t), nullptr);
    EXPECT_EQ(a.hooked, nullptr);
}

TEST(Avionics, RelativeBearings) {
    const Vectort<float> north{0.0f, 1.0f, 0.0f};
    // Own position and point coincide, so there is no direction to measure; the result is defined
    // as 0.
    EXPECT_FLOAT_EQ(Avionics::RelativeBearing(At(0, 0), north, At(0, 0)), 0.0f) << "a point on the position";
    EXPECT_NEAR(Avionics::RelativeBearing(At(0, 0), north, At(0, 100)), 0.0f, 0.01f);
    EXPECT_NEAR(Avionics::RelativeBearing(At(0, 0), north, At(0, -100)), 180.0f, 0.01f);
    const float right = Avionics::RelativeBearing(At(0, 0), north, At(100, 0));
    const float left = Avionics::RelativeBearing(At(0, 0), north, At(-100, 0));
    // A sum of 360 and a gap of 180 leave just 90 and 270. The bearings thus run through a full
    // circle without a sign, and the test does not fix which side is which.
    EXPECT_NEAR(right + left, 360.0f, 0.01f);
    EXPECT_NEAR(std::fabs(right - left), 180.0f, 0.01f);
}

// Stations that accept the n-th request; each request noted.
class Stations : public AvionicsStations {
public:
    explicit Stations(int count, int accepting) : count_(count), accepting_(accepting) {}
    ATC* ById(int) override { return nullptr; }
    // Null past the last station is how a search learns that it has come to the end.
    ATC* Nearest(int n) override { return n < count_ ? Station(n) : nullptr; }
    bool RequestApproach(ATC* station) override {
        asked.push_back(Index(station));
        return Index(station) == accepting_;
    }
    void Geometry(ATC*, WOPosition points[3], float& height, float& glide) override {
        // Points 0 and 1 are equal and point 2 differs, so a reference taken from point 2 can be
        // told from the others by its x alone.
        points[0] = At(1, 2, 3), points[1] = At(1, 2, 3), points[2] = At(7, 8, 9);
        height = 256.0f * 10.0f;
        glide = 0.0610865f;
    }
    void Deviations(ATC*, const WOPosition&, float& glide, float& lineUp) override { glide = 0.01f, lineUp = -0.02f; }
    // The station's own address is returned as its ship, merely to be non-null.
    WorldObject* Carrier(ATC* station) override { return reinterpret_cast<WorldObject*>(station); }

    std::vector<int> asked;

private:
    // A station is the address of one byte in slots_, and Index gets its number back by
    // subtraction. No ATC exists there, and a number must stay below 8.
    ATC* Station(int n) { return reinterpret_cast<ATC*>(&slots_[n]); }
    int Index(ATC* station) const { return int(reinterpret_cast<const char*>(station) - slots_); }
    char slots_[8] = {};
    int count_, accepting_;
};

TEST(Avionics, TheApproachAsksOneStationPerUpdateAndTracksTheOneThatAccepts) {
    Avionics a;
    Stations stations(3, 2);
    a.SetStations(&stations);
    AvionicsInputs in = Flying(0.0f);
    // Alternate steering is what starts the search for a station; switching it off further down
    // ends the approach.
    in.alternateSteering = true;
    std::vector<size_t> asked;
    for (int i = 1; i <= 6; ++i) {
        in.gameTime = 0.06f * float(i);
        a.Update(in, &stations);
        asked.push_back(stations.asked.size());
    }
    // The first update asks nobody. The next three ask stations 0, 1 and 2 in turn, and since 2
    // accepts, later updates ask no more.
    EXPECT_EQ(asked, (std::vector<size_t>{0, 1, 2, 3, 3, 3})) << "one request per update, never a loop";
    EXPECT_EQ(stations.asked, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(a.approachState, 3);
    EXPECT_TRUE(a.approachActive);
    // The stations report radians and Deviation gives degrees: 0.01 becomes about 0.57 and -0.02
    // about -1.15. A number with no deviation behind it, such as 3, gives 0.
    EXPECT_NEAR(a.Deviation(9), 0.01f * 57.29578f, 1e-4);
    EXPECT_NEAR(a.Deviation(10), -0.02f * 57.29578f, 1e-4);
    EXPECT_EQ(a.Deviation(3), 0.0f);
    EXPECT_NE(a.LandingShip(), nullptr);
    EXPECT_EQ(a.ApproachReference(0).x, 7.0f) << "reference 1 is approach point 2";
    EXPECT_EQ(a.ApproachReference(1).x, 1.0f) << "reference 2 is approach point 0";
    // The tangent is negative because the path goes down towards the station; 0.0610865 rad is 3.5
    // degrees.
    EXPECT_NEAR(a.glideSlopeTangent, -std::tan(0.0610865f), 1e-6);
    WOPosition reference;
    // The landing reference is approach point 2, whose z is 9. The call must succeed before the
    // position can be used.
    ASSERT_TRUE(a.LandingReference(reference));
    EXPECT_EQ(reference.z.Float(), 9.0f);
    in.alternateSteering = false;
    in.gameTime = 1.0f;
    a.Update(in, &stations);
    EXPECT_EQ(a.approachState, 0);
    EXPECT_FALSE(a.LandingReference(reference));
}

TEST(Avionics, MissileCuesFollowTheSeekerAngleAndTheReleaseLimit) {
    // The store reaches 40 x rangeQuery x 2.8: 1120 m for a query of 10 and 112 m for 1. The first
    // target, at about 1000 m and 0.01 rad off the nose, passes both tests; the second is in the
    // cone but out of reach; the third is within reach but 90 degrees off, far over the 0.2 rad
    // allowed.
    const struct {
        float x, y;
        float rangeQuery;
        bool inEnvelope, shoot;
    } cases[] = {{1000, 10, 10, true, true}, {1000, 10, 1, true, false}, {0, 1000, 10, false, false}};
    for (const auto& c : cases) {
        Avionics a;
        AvionicsObject target;
        int object = 0;
        target.object = reinterpret_cast<const WorldObject*>(&object);
        target.position = At(c.x, c.y);
        AvionicsInputs in = Flying(1.0f);
        in.currentTarget = &target;
        in.store.count = 2;
        in.store.flags = WOFlags::FromBytes(0, 0x20, 4, 2);  // weapon, missile, function 2
        in.store.speedValue = 40.0f;
        in.store.rangeQuery = c.rangeQuery;
        in.store.angle = 0.2f;
        a.Update(in, nullptr);
        EXPECT_EQ(a.inEnvelopeCue, c.inEnvelope) << c.x << "," << c.y;
        EXPECT_EQ(a.shootCue, c.shoot) << c.x << "," << c.y;
        EXPECT_EQ(a.LockFlag(), a.shootCue);
        EXPECT_FLOAT_EQ(a.LockRange(), 40.0f * c.rangeQuery * 2.8f);
        // Function 2 makes this a missile against the ground, so it must not also count as one
        // against aircraft.
        EXPECT_TRUE(a.StoreIsGroundMissile());
        EXPECT_FALSE(a.StoreIsAirMissile());
        EXPECT_EQ(a.TrackedIsMissile(), a.StoreIsAirMissile());
    }
}

// Ground of one height everywhere.
class FlatGround : public TerrainHeights {
public:
    // Page maximum, overall maximum and point height agree, so the result does not depend on which
    // of them a caller asks for.
    explicit FlatGround(float metres) : height_(Fint(metres)) {}
    Fint MaxHeight() const override { return height_; }
    Fint PageMaxHeight(const WOPosition&) const override { return height_; }
    Fint Height(const WOPosition&) const override { return height_; }

private:
    Fint height_;
};

// Level at 1000 m along +x at 100 m/s over a target on the ground 2 km
// ahead: a store let go now falls for sqrt(19.6 x 1000) x 0.102 = 14.28 s.
TEST(AvionicsImpact, AStoreLetGoNowFallsAlongTheNoseOntoTheTargetsGround) {
    constexpr float kFall = 14.28f;
    const struct {
        const char* what;
        WOFlags flags;
        float speedValue, speedOffset, releaseSpeed;
        float x;  // expected impact, metres ahead
    } cases[] = {
        {"free-fall bomb", WOFlags::FromObjectType(4, 1, 2, false), 0.0f, 0.0f, 250.0f, 100.0f * kFall},
        {"bomb released slower", WOFlags::FromObjectType(4, 1, 2, false), 0.0f, 40.0f, 250.0f, 60.0f * kFall},
        {"gun round at its own speed", WOFlags::FromObjectType(4, 4, 0, false), 30.0f, 0.0f, 1000.0f, 1000.0f * kFall},
        {"no store: the aircraft's speed", WOFlags(), 0.0f, 0.0f, 0.0f, 100.0f * kFall},
    };
    FlatGround ground(50.0f);
    // The terrain source is a global pointer to this local object. It is set back to null at the
    // end, before the object goes away, or later tests would read a dead one.
    SetTerrainHeights(&ground);
    for (const auto& c : cases) {
        Avionics a;
        AvionicsObject target;
        int object = 0;
        target.object = reinterpret_cast<const WorldObject*>(&object);
        target.position = At(2000.0f, 0.0f, 0.0f);
        target.rating = 300.0f;
        AvionicsInputs in = Flying(1.0f);
        in.ownPosition = At(0.0f, 0.0f, 1000.0f);
        in.currentTarget = &target;
        // A store without category bits gets a count of 0, so the last row tests an empty station.
        in.store.count = c.flags.CategoryBits() ? 4 : 0;
        in.store.flags = c.flags;
        in.store.speedValue = c.speedValue;
        in.store.speedOffset = c.speedOffset;
        in.store.releaseSpeed = c.releaseSpeed;
        a.Update(in, nullptr);
        EXPECT_NEAR(a.fallValue, kFall, 0.01f) << c.what;
        // With speedValue 0 the store keeps the aircraft's speed less its offset: 100 x 14.28 =
        // 1428 m, or 60 x 14.28 = 857 m. With a speedValue its releaseSpeed counts instead, which
        // takes the gun round to 14280 m.
        EXPECT_NEAR(a.impactPoint.x.Float(), c.x, 0.2f) << c.what;
        EXPECT_NEAR(a.impactPoint.y.Float(), 0.0f, 0.01f) << c.what;
        EXPECT_EQ(a.impactPoint.z.Raw(), 0) << c.what << ": on the target's ground";
        // The point ahead of it, 1.3 x impact - 0.3 x own, on the terrain there.
        EXPECT_NEAR(float(a.predictedX) / 256.0f, 1.3f * c.x, 0.3f) << c.what;
        // The impact point uses the target's height of 0, while the point beyond it takes the
        // terrain's 50 m, so the two height sources cannot be mixed up unnoticed.
        EXPECT_EQ(a.predictedHeight, Fint(50.0f).Raw()) << c.what;
        EXPECT_FLOAT_EQ(a.releaseRadius, 300.0f) << c.what;
        EXPECT_FLOAT_EQ(a.halfReleaseRadius, 150.0f) << c.what;
        EXPECT_EQ(a.reachValue, 0.0f) << c.what << ": a type without a record reaches nowhere";
        EXPECT_FALSE(a.shootCue) << c.what;
    }
    SetTerrainHeights(nullptr);
}

// Below the ground it would meet a store never lands: the impact point
// stays on that ground with no fall, and nothing is read past it.
TEST(AvionicsImpact, BelowTheTargetsGroundNoFallIsPredicted) {
    Avionics a;
    AvionicsObject target;
    int object = 0;
    target.object = reinterpret_cast<const WorldObject*>(&object);
    // The target lies 1400 m above the aircraft. A negative height must not reach the square root,
    // where it would give NaN.
    target.position = At(2000.0f, 0.0f, 1500.0f);
    AvionicsInputs in = Flying(1.0f);
    in.ownPosition = At(0.0f, 0.0f, 100.0f);
    in.currentTarget = &target;
    in.store.count = 1;
    in.store.flags = WOFlags::FromObjectType(4, 1, 2, false);
    a.Update(in, nullptr);
    EXPECT_EQ(a.fallValue, 0.0f);
    EXPECT_EQ(a.impactPoint, target.position);
    EXPECT_EQ(a.releaseRadius, 0.0f) << "a target the campaign rates nothing";
}

// Without a target the store falls onto the ground below by the radar
// altitude, and there is no release radius.
TEST(AvionicsImpact, WithoutATargetTheGroundBelowIsUsed) {
    Avionics a;
    AvionicsInputs in = Flying(1.0f);
    in.ownPosition = At(0.0f, 0.0f, 600.0f);
    // 500 m read as 1640 whole feet: 499 whole metres below.
    in.radarAltitude = 500.0f;
    a.Update(in, nullptr);
    // The aircraft's 600 m less 499 m puts the ground at 101 m. The fall is then sqrt(19.6 x 499)
    // x 0.102 = 10.09, and at 100 m/s the impact lies about 1009 m ahead.
    EXPECT_EQ(a.impactPoint.z, Fint(101.0f));
    EXPECT_NEAR(a.fallValue, std::sqrt(19.6f * 499.0f) * 0.102f, 0.02f);
    EXPECT_NEAR(a.impactPoint.x.Float(), 100.0f * a.fallValue, 0.2f);
    EXPECT_EQ(a.releaseRadius, 0.0f);
    EXPECT_FALSE(a.shootCue || a.inEnvelopeCue);
}

}  // namespace

// The steering reads the flight's route: every waypoint with its type and
// time, the cursor's current and previous ones; the head-up display's leg
// runs from the previous to the current waypoint.
TEST(AvionicsRoute, TheFlightsRouteAndItsLegAreRead) {
    std::vector<AvionicsWaypoint> route;
    int current = 0, previous = 0;
    // Without a flight both indexes are -1, which no route can contain, so callers can test for
    // it.
    Avionics::Route(nullptr, route, current, previous);
    EXPECT_TRUE(route.empty());
    EXPECT_EQ(current, -1);
    EXPECT_EQ(previous, -1);

    worldtest::TestFlight flight(WOGroup::kFlight, 1, 1);
    const float xs[3] = {0.0f, 30000.0f, 30000.0f}, ys[3] = {0.0f, 0.0f, 40000.0f};
    for (int i = 0; i < 3; ++i) {
        Waypoint w;
        w.position = {Fint(xs[i]), Fint(ys[i]), Fint(3000.0f)};
        w.type = uint8_t(i == 2 ? 3 : 1);
        w.timeAtWaypoint = 100 * (i + 1);
        flight.Route().Append(w);
    }
    // Starting the route makes the second waypoint current and the first one previous, so there is
    // a leg from the outset.
    flight.StartRoute();
    Avionics::Route(&flight, route, current, previous);
    ASSERT_EQ(route.size(), 3u);
    EXPECT_EQ(route[2].kind, 3);
    EXPECT_EQ(route[1].plannedTime, 200);
    EXPECT_EQ(route[1].position.x.Units(), 30000);

    EXPECT_EQ(current, 1);
    EXPECT_EQ(previous, 0);
    HUDInputs in;
    HUD::LegInputs(route, current, -1, route[0].position, in);
    EXPECT_FALSE(in.haveLeg) << "no leg without its first waypoint";
    flight.AdvanceWaypoint();
    Avionics::Route(&flight, route, current, previous);
    ASSERT_EQ(current, 2);
    ASSERT_EQ(previous, 1);
    // This position lies off the leg, so the bearing along the leg and the bearing from the
    // aircraft differ and cannot be swapped unnoticed.
    const WOPosition own{Fint(10000.0f), Fint(10000.0f), Fint(3000.0f)};
    HUD::LegInputs(route, current, previous, own, in);
    EXPECT_TRUE(in.haveLeg);
    EXPECT_FLOAT_EQ(in.legBearing, float(WeaponBearing(route[1].position, route[2].position)));
    EXPECT_FLOAT_EQ(in.waypointBearing, float(WeaponBearing(own, route[2].position)));
    // The flag is still true from the call before, so LegInputs has to clear it when the index
    // lies outside the three waypoints.
    HUD::LegInputs(route, 7, previous, own, in);
    EXPECT_FALSE(in.haveLeg) << "a cursor past the route";
}
