// The flight envelope of both player flight models against the published
// figures of the carrier-based multi-role fighters of the Vex's class (two
// engines of about 11,000 lb military and 17,700 lb afterburner thrust,
// 400 sq ft of wing, 25,000 lb empty), with the mission's load (9,000 lb of
// fuel and four AMR-9) and clean (the same fuel). Every figure is flown
// through Execute at 30 frames a second as the player's controller does;
// where a figure is the balance of forces (the top speed, the climb, the
// sustained turn, the ceiling) it is found from the aircraft's specific
// excess power in short flights rather than by flying it out for minutes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

#include "tests/flight/testflight.h"

namespace {

using flighttest::Flight;
using flighttest::Kind;
using flighttest::kDegrees;
using flighttest::kFeet;

constexpr float kGravity = 32.174f;       // feet per second squared
constexpr float kKnots = 0.514444f;        // metres per second
constexpr float kOpenSea = -20000.0f;      // metres: no ground in the way of a sea-level flight
constexpr float kMissionFuel = 9000.0f;    // pounds
constexpr int kMissiles = 4;
constexpr float kMissileWeight = 150.0f * 2.205f;  // pounds
constexpr float kMissileDrag = 20.0f / 10000.0f;   // drag coefficient each, as the controller hands it over
constexpr float kSettle = 1.0f;   // seconds before an excess-power reading
constexpr float kReading = 2.0f;  // seconds of reading

enum class Load { Mission, Clean };
void PrintTo(Load load, std::ostream* os) { *os << (load == Load::Clean ? "clean" : "mission load"); }
enum class Power { Idle, Military, Afterburner };

struct Aircraft {
    Kind kind;
    Load load;
};

// A trimmed air start, level at the altitude (feet) and true airspeed
// (metres per second), at the power and in the configuration given, its
// weight held (no fuel burnt) so that a reading sees one aircraft.
std::unique_ptr<Flight> Start(const Aircraft& a, float feet, float speed, Power power, bool landing = false) {
    auto f = std::make_unique<Flight>(a.kind, 0.0f, 0.0f, feet / kFeet, speed, 1.0f, kMissionFuel, kOpenSea);
    if (a.load == Load::Mission)
        for (int i = 0; i < kMissiles; ++i) f->model->StoresUpdate(WEAPON{kMissileDrag, kMissileWeight, 0, 0, 0});
    f->controls.SetPercentThrust(power == Power::Idle ? 0.0f : 1.0f);
    f->controls.SetAfterburnerEngaged(power == Power::Afterburner);
    f->controls.SetGearDown(landing);
    f->controls.SetFlap(landing ? 1.0f : 0.0f);
    f->model->Reset();
    if (landing) f->model->SetPosGear(1.0f);
    f->model->SetUnlimitedFuel(true);
    return f;
}

// Metres per second at Mach 1 at the altitude, as the model's atmosphere has it.
float SpeedOfSound(float feet) {
    Flight f(Kind::Arcade, 0.0f, 0.0f, feet / kFeet, 100.0f, 1.0f, kMissionFuel, kOpenSea);
    return 100.0f / f.model->SpeedMach();
}

// Energy height, feet.
float Energy(const Flight& f) {
    float v = f.model->SpeedMeters() * kFeet;
    return f.position.z * kFeet + v * v / (2.0f * kGravity);
}

// Specific excess power (feet per second) in level flight at the Mach number.
float ExcessPower(const Aircraft& a, float feet, float mach, Power power) {
    auto f = Start(a, feet, mach * SpeedOfSound(feet), power);
    f->Run(kSettle);
    float before = Energy(*f);
    f->Run(kReading);
    return (Energy(*f) - before) / kReading;
}

// The highest Mach number the aircraft accelerates to in level flight, from
// Mach 0.7 up: where the excess power first runs out.
float TopMach(const Aircraft& a, float feet, Power power) {
    constexpr float kStep = 0.05f;
    float low = 0.7f;
    if (ExcessPower(a, feet, low, power) < 0.0f) return low;
    float high = low + kStep;
    while (high < 2.5f && ExcessPower(a, feet, high, power) >= 0.0f) {
        low = high;
        high += kStep;
    }
    for (int i = 0; i < 4; ++i) {
        float mid = 0.5f * (low + high);
        (ExcessPower(a, feet, mid, power) >= 0.0f ? low : high) = mid;
    }
    return 0.5f * (low + high);
}

// The lowest speed (knots) the aircraft flies level at one g, power idle,
// at sea level: the speed is held as in a wind tunnel, and below the stall
// the flight path falls away.
float StallKnots(const Aircraft& a, bool landing) {
    auto flies = [&](float knots) {
        auto f = Start(a, 0.0f, knots * kKnots, Power::Idle, landing);
        f->Run(2.0f, [&] { f->model->SetSpeed(knots * kKnots); });
        return f->model->VerticalSpeed() > -1.0f;
    };
    float low = 70.0f, high = 200.0f;
    for (int i = 0; i < 8; ++i) {
        float mid = 0.5f * (low + high);
        (flies(mid) ? high : low) = mid;
    }
    return 0.5f * (low + high);
}

// The best rate of climb at sea level with afterburner, feet per minute.
float ClimbRate(const Aircraft& a) {
    float best = 0.0f;
    for (float mach = 0.3f; mach < 1.01f; mach += 0.05f)
        best = std::max(best, ExcessPower(a, 0.0f, mach, Power::Afterburner) * 60.0f);
    return best;
}

// The stick, as the pilot's hand moves it: the model cubes what it reads.
float Stick(float command) {
    float s = std::cbrt(std::clamp(command, -1.0f, 1.0f));
    return std::fabs(s) < 0.1f ? 0.0f : s;
}

// The heading change (degrees) between two readings of Psi.
float Turned(float from, float to) {
    float d = to - from;
    return d > 180.0f ? d - 360.0f : d < -180.0f ? d + 360.0f : d;
}

// A level turn at the load factor with afterburner at 15,000 ft: the pilot
// banks to the angle of a level turn and holds the altitude with the pitch
// stick. Gives the turn rate (degrees per second) and the excess power.
void LevelTurn(const Aircraft& a, float knots, float load, float& rate, float& excess) {
    constexpr float kFeetUp = 15000.0f;
    auto f = Start(a, kFeetUp, knots * kKnots, Power::Afterburner);
    const JetParams& p = f->model->Params();
    float bank = std::acos(1.0f / load) * kDegrees;
    // The pull the flight-control system wants for the load factor.
    float trim = p.bankCompensation ? load : 1.0f;
    float pull = (load - trim) / (p.maxLoadFactor - trim);
    auto pilot = [&] {
        float climb = f->model->VerticalSpeed();
        float above = f->position.z * kFeet - kFeetUp;
        f->ail = Stick((bank - f->model->Phi()) / 120.0f);
        f->stab = -Stick(pull - 0.03f * climb - 0.02f * above);
    };
    // The track's heading, degrees.
    auto track = [&] { return std::atan2(f->position.y - f->previous.y, f->position.x - f->previous.x) * kDegrees; };
    f->Run(5.0f, pilot);
    float before = Energy(*f), heading = track();
    float turned = 0.0f;
    f->Run(kReading, [&] {
        pilot();
    }, [&] {
        turned += Turned(heading, track());
        heading = track();
        return false;
    });
    rate = std::fabs(turned) / kReading;
    excess = (Energy(*f) - before) / kReading;
}

// The best sustained turn rate at 15,000 ft, over 300 to 450 kt.
float SustainedTurn(const Aircraft& a) {
    float best = 0.0f;
    for (float knots : {300.0f, 375.0f, 450.0f}) {
        float low = 1.2f, high = a.kind == Kind::Arcade ? 9.0f : 7.5f;
        float lowRate = 0.0f;
        for (int i = 0; i < 7; ++i) {
            float mid = 0.5f * (low + high), rate = 0.0f, excess = 0.0f;
            LevelTurn(a, knots, mid, rate, excess);
            if (excess >= 0.0f) {
                low = mid;
                lowRate = rate;
            } else {
                high = mid;
            }
        }
        best = std::max(best, lowRate);
    }
    return best;
}

// The steady roll rate (degrees per second) with the full roll stick at
// 300 kt true airspeed.
float RollRate(const Aircraft& a, float feet) {
    auto f = Start(a, feet, 300.0f * kKnots, Power::Military);
    f->ail = 1.0f;
    f->Run(1.0f);
    float rolled = 0.0f, bank = f->model->Phi();
    constexpr float kWindow = 0.5f;
    f->Run(kWindow, [] {}, [&] {
        rolled += Turned(bank, f->model->Phi());
        bank = f->model->Phi();
        return false;
    });
    return rolled / kWindow;
}

// The highest altitude (feet) at which the aircraft still climbs at
// 100 ft/min at its best speed with afterburner: the service ceiling.
float Ceiling(const Aircraft& a) {
    auto climbs = [&](float feet) {
        for (float mach : {1.6f, 1.8f, 1.4f, 2.0f, 1.2f, 1.0f, 0.9f})
            if (ExcessPower(a, feet, mach, Power::Afterburner) * 60.0f >= 100.0f) return true;
        return false;
    };
    float low = 40000.0f, high = 80000.0f;
    for (int i = 0; i < 7; ++i) {
        float mid = 0.5f * (low + high);
        (climbs(mid) ? low : high) = mid;
    }
    return 0.5f * (low + high);
}

enum class Figure { TopMach, Stall, LandingStall, Climb, Turn, Roll, Ceiling };

struct Case {
    const char* name;
    Figure figure;
    float feet;
    Power power;
    float low, high;            // with the mission's load
    float cleanLow, cleanHigh;  // clean
    const char* why;
};

const Case kCases[] = {
    {"TopSpeedSeaLevelAfterburner", Figure::TopMach, 0, Power::Afterburner, 0.95f, 1.10f, 1.00f, 1.13f,
     "about Mach 1 low down, 700-750 KCAS clean: the transonic drag rise holds it there"},
    {"TopSpeedSeaLevelMilitary", Figure::TopMach, 0, Power::Military, 0.85f, 0.95f, 0.85f, 0.95f,
     "not supersonic without afterburner"},
    {"TopSpeed10000Afterburner", Figure::TopMach, 10000, Power::Afterburner, 1.05f, 1.30f, 1.10f, 1.35f,
     "between the sea-level and the high-altitude figures"},
    {"TopSpeed10000Military", Figure::TopMach, 10000, Power::Military, 0.85f, 0.95f, 0.85f, 0.95f,
     "not supersonic without afterburner"},
    {"TopSpeed30000Afterburner", Figure::TopMach, 30000, Power::Afterburner, 1.35f, 1.60f, 1.45f, 1.70f,
     "supersonic, short of the best speed higher up"},
    {"TopSpeed30000Military", Figure::TopMach, 30000, Power::Military, 0.85f, 0.95f, 0.85f, 0.95f,
     "not supersonic without afterburner"},
    {"TopSpeed40000Afterburner", Figure::TopMach, 40000, Power::Afterburner, 1.55f, 1.80f, 1.70f, 1.85f,
     "the class's best speed, Mach 1.7-1.8 clean"},
    {"TopSpeed40000Military", Figure::TopMach, 40000, Power::Military, 0.80f, 0.95f, 0.80f, 0.95f,
     "not supersonic without afterburner"},
    {"StallClean", Figure::Stall, 0, Power::Idle, 115, 140, 115, 140,
     "a swept wing with leading-edge extensions, at one g"},
    {"StallLandingConfiguration", Figure::LandingStall, 0, Power::Idle, 100, 125, 100, 125,
     "gear and full flaps, below the 135-145 kt of the carrier approach"},
    {"ClimbSeaLevel", Figure::Climb, 0, Power::Afterburner, 35000, 50000, 40000, 55000,
     "the class climbs at 45,000-50,000 ft/min clean"},
    {"SustainedTurn15000", Figure::Turn, 15000, Power::Afterburner, 11, 16, 11, 16,
     "13-14 degrees per second at 300-450 kt"},
    {"RollRate5000", Figure::Roll, 5000, Power::Military, 180, 220, 180, 220,
     "the class rolls at 180-220 degrees per second at 300 kt"},
    {"RollRate30000", Figure::Roll, 30000, Power::Military, 120, 200, 120, 200,
     "the thinner air at the same true airspeed gives less"},
    {"Ceiling", Figure::Ceiling, 0, Power::Afterburner, 50000, 55000, 50000, 55000,
     "the class's service ceiling of about 50,000 ft"},
};

float Measure(const Aircraft& a, const Case& c) {
    switch (c.figure) {
        case Figure::TopMach: return TopMach(a, c.feet, c.power);
        case Figure::Stall: return StallKnots(a, false);
        case Figure::LandingStall: return StallKnots(a, true);
        case Figure::Climb: return ClimbRate(a);
        case Figure::Turn: return SustainedTurn(a);
        case Figure::Roll: return RollRate(a, c.feet);
        case Figure::Ceiling: return Ceiling(a);
    }
    return 0.0f;
}

using Param = std::tuple<Kind, Load, int>;

class Envelope : public testing::TestWithParam<Param> {};

TEST_P(Envelope, InsideTheClassRange) {
    const auto [kind, load, index] = GetParam();
    const Case& c = kCases[index];
    const float value = Measure({kind, load}, c);
    const bool clean = load == Load::Clean;
    const float low = clean ? c.cleanLow : c.low, high = clean ? c.cleanHigh : c.high;
    RecordProperty("value", std::to_string(value));
    EXPECT_GE(value, low) << c.why;
    EXPECT_LE(value, high) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Vex, Envelope,
                         testing::Combine(testing::Values(Kind::Arcade, Kind::Expert),
                                          testing::Values(Load::Mission, Load::Clean),
                                          testing::Range(0, static_cast<int>(std::size(kCases)))),
                         [](const testing::TestParamInfo<Param>& info) {
                             return std::string(std::get<0>(info.param) == Kind::Arcade ? "Arcade" : "Expert") +
                                    (std::get<1>(info.param) == Load::Clean ? "Clean" : "Mission") +
                                    kCases[std::get<2>(info.param)].name;
                         });

// The best speed is high: faster at 40,000 ft than at 30,000 ft; and the
// roll rate falls with altitude.
TEST(Envelope, BestSpeedHighAndRollRateFallsWithAltitude) {
    for (Kind kind : {Kind::Arcade, Kind::Expert}) {
        const Aircraft clean{kind, Load::Clean};
        EXPECT_GT(TopMach(clean, 40000, Power::Afterburner), TopMach(clean, 30000, Power::Afterburner));
        EXPECT_LT(RollRate(clean, 30000), RollRate(clean, 5000) - 5.0f);
    }
}

}  // namespace
