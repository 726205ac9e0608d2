// Warheads: the armour shift and the blast fall-off, over a property
// database with one missile, one decoy and victims of several armours.
#include <gtest/gtest.h>

#include "shell/weapprop.h"
#include "tests/world/wotest.h"
#include "world/weapon.h"
#include "world/wgeom.h"

namespace {

struct ShiftCase {
    int armour, penetration, expected;
};

class ArmourShiftTest : public testing::TestWithParam<ShiftCase> {};

// Each armour level above the penetration shifts the damage right by one: 6 against 5 gives
// 0x7FFF, and 15 against 0 leaves 1. Armour at or below the penetration must not shift at all.
// Differences such as 38 or 65535 are wider than a 32-bit shift can take, so they have to be
// handled apart and give 0.
TEST_P(ArmourShiftTest, LevelsBeyondThePenetrationHalveTheDamage) {
    EXPECT_EQ(ArmourShifted(0xFFFF, GetParam().armour, GetParam().penetration), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Armour, ArmourShiftTest,
                         testing::Values(ShiftCase{0, 0, 0xFFFF}, ShiftCase{3, 5, 0xFFFF}, ShiftCase{5, 5, 0xFFFF},
                                         ShiftCase{6, 5, 0x7FFF}, ShiftCase{15, 0, 1}, ShiftCase{16, 0, 0},
                                         ShiftCase{40, 2, 0}, ShiftCase{65535, 0, 0}));

struct FalloffCase {
    float distance, radius;
    int expected;
};

class BlastFalloffTest : public testing::TestWithParam<FalloffCase> {};

// Both edges of each step belong to the nearer side. With radius 100, damage is full up to 50,
// half up to 100, a quarter up to 200 and nothing beyond. A radius of zero or less means no
// fall-off: full damage even at 5000.
TEST_P(BlastFalloffTest, FullHalfQuarterNothing) {
    EXPECT_EQ(BlastFalloff(400, GetParam().distance, GetParam().radius), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Blast, BlastFalloffTest,
                         testing::Values(FalloffCase{0, 100, 400}, FalloffCase{50, 100, 400}, FalloffCase{50.5f, 100, 200},
                                         FalloffCase{100, 100, 200}, FalloffCase{101, 100, 100},
                                         FalloffCase{200, 100, 100}, FalloffCase{200.5f, 100, 0},
                                         FalloffCase{5000, 0, 400}, FalloffCase{5000, -1, 400}));

enum : uint16_t { kMissile = 40, kDecoy = 41, kSoft = 42, kHard = 43, kBomb = 44, kFreeFall = 45, kGuidedBomb = 46 };

// All weapons get the same damage, penetration, radius and speed, so differing results come from
// the subcategory, the function or the target.
objprop::Database Warheads() {
    objprop::Database db = wotest::Properties();
    auto weapon = [&](uint16_t type, int subcategory, int function = 0) {
        objprop::Record& r = db.Add(10, type);
        r.SetNames("warhead");
        r.SetClass(WOFlags::kWeapon, subcategory, function, false);
        r.Set(WeaponProperty::kDamage, uint16_t{800});
        r.Set(WeaponProperty::kHardPenetration, uint8_t{4});
        r.Set(WeaponProperty::kSoftPenetration, uint8_t{1});
        r.Set(WeaponProperty::kBlastRadius, 60.0f);
        r.Set(WeaponProperty::kReachSpeed, int32_t{5});
    };
    weapon(kMissile, Weapon::kMissile);
    weapon(kDecoy, Weapon::kDecoy);
    weapon(kBomb, Weapon::kBomb);
    weapon(kFreeFall, Weapon::kBomb, 2);
    weapon(kGuidedBomb, Weapon::kBomb, 4);
    // Both victims have armour 3 and differ only in hardTarget, which decides whether the hard or
    // the soft penetration applies.
    auto victim = [&](uint16_t type, bool hard) {
        objprop::Record& r = db.Add(5, type);
        r.SetNames("victim");
        r.SetClass(WOFlags::kGroundForce, 1, 0, false);
        r.base().hitPoints = 1000;
        r.base().armour = 3;
        r.base().hardTarget = hard;
    };
    victim(kSoft, false);
    victim(kHard, true);
    return db;
}

class WarheadTest : public wotest::World {
protected:
    void SetUp() override { Start(Warheads(), wotest::ObjectTypes()); }

    // Create_Weapon is called twice: without memory it only reports the size, which is checked
    // against the buffer, and then it builds the weapon in the buffer. The caller must end the
    // weapon with an explicit destructor call, and only one can exist at a time.
    Weapon* Make(uint16_t type) {
        int size = 0;
        EXPECT_EQ(Create_Weapon(type, &size, nullptr, nullptr, nullptr, nullptr), nullptr);
        EXPECT_LE(size, int(sizeof memory));
        return static_cast<Weapon*>(Create_Weapon(type, nullptr, memory, nullptr, nullptr, nullptr));
    }

    alignas(16) unsigned char memory[256];
    wotest::Thing soft{kSoft, nullptr, nullptr, nullptr};
    wotest::Thing hard{kHard, nullptr, nullptr, nullptr};
};

TEST_F(WarheadTest, PenetrationDependsOnTheTargetsHardness) {
    Weapon* missile = Make(kMissile);
    EXPECT_EQ(missile->DamageAgainst(&hard, 0, 60), 800) << "armour 3 within hard penetration 4";
    // Armour 3 less penetration 1 leaves two halvings: 800, 400, 200.
    EXPECT_EQ(missile->DamageAgainst(&soft, 0, 60), 200) << "two levels beyond soft penetration 1";
    EXPECT_EQ(missile->DamageAgainst(&hard, 60, 60), 400) << "at the blast radius: half";
    // 120 is exactly twice the radius and still gets a quarter; one unit more gets nothing.
    EXPECT_EQ(missile->DamageAgainst(&hard, 120, 60), 200);
    EXPECT_EQ(missile->DamageAgainst(&hard, 121, 60), 0);
    // The storage belongs to the fixture, so the destructor is called directly and nothing is
    // deleted.
    missile->~Weapon();
}

TEST_F(WarheadTest, DecoysNeverDamage) {
    Weapon* decoy = Make(kDecoy);
    EXPECT_TRUE(decoy->IsDecoy());
    EXPECT_EQ(decoy->DamageAgainst(&hard, 0, 60), 0);
    EXPECT_FALSE(decoy->DamageComputedHere());
    // Starts as true, so HitGround itself has to clear it.
    bool hit = true;
    decoy->HitGround(hard.Position(), &hard, &hit);
    EXPECT_FALSE(hit);
    EXPECT_EQ(hard.Damage(), 0);
    decoy->~Weapon();
}

// The result is the given 2 times the record's speed of 5 times a factor. The missile and the bomb
// with function 2 use 33 and get 330; the bombs with function 0 and 4 use 400 and get 4000.
TEST_F(WarheadTest, FreeFallBombsReachFartherPerSecond) {
    EXPECT_FLOAT_EQ(TimeOfFlight(kMissile, 2), 2 * 5 * 33);
    EXPECT_FLOAT_EQ(TimeOfFlight(kBomb, 2), 2 * 5 * 400);
    // The function is a set of bits: a ballistic bomb (2) lies outside the
    // guided bomb's (4) and reaches as little per second as a missile.
    EXPECT_FLOAT_EQ(TimeOfFlight(kGuidedBomb, 2), 2 * 5 * 400);
    EXPECT_FLOAT_EQ(TimeOfFlight(kFreeFall, 2), 2 * 5 * 33);
    EXPECT_FLOAT_EQ(TimeOfFlight(999, 2), 0) << "a type without a record reaches nowhere";
}

}  // namespace
