// Weapon loads over a property database and standard loadouts built for the
// test: one aircraft type, a gun, missiles and a bomb.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "campaign/campaign.h"
#include "campaign/loadout.h"
#include "shell/gameclock.h"
#include "shell/propmgr.h"
#include "shell/resource.h"
#include "shell/weapprop.h"
#include "tests/campaign/loadfix.h"
#include "tests/shell/simtest.h"
#include "tools/objprop/propwriter.h"
#include "world/weapload.h"

namespace {

// Both aircraft types have property records, but SetUp installs loadouts only for kFighter. kRack
// gets no record, which is how the tests obtain a store that is not a weapon.
constexpr int kFighter = 30;
constexpr int kNoLoadouts = 31;
constexpr int kGun = 101;          // built-in, 0-1500
constexpr int kAirMissile = 100;   // 500-10000 against aircraft
constexpr int kBomb = 102;         // 0-0 against ground forces
constexpr int kShipMissile = 103;  // 1000-30000: ground forces first, ships second
constexpr int kRack = 105;
constexpr int kStrike = 7;         // the mission type whose loadout carries them
// SetUp adds no composition for this mission, so a load made with it holds just the built-in
// stores.
constexpr int kFerry = 8;          // a loadout with no weapons

constexpr EngageMask kAircraft = {WOFlags::kAircraft, 255, 7, 0};
constexpr EngageMask kGround = {WOFlags::kGroundForce, 255, 7, 0};
// 32 is also the target category that the SecondaryMasks case passes to ChooseWeapon.
constexpr EngageMask kShips = {32, 255, 7, 0};

// Adds one weapon record to the database, which has to happen before SetUp writes it to disk.
// Without a secondary mask the weapon can be chosen only through its primary one.
void Weapon(objprop::Database& db, int type, int subcategory, float min, float max, EngageMask primary,
            EngageMask secondary = {}) {
    objprop::Record& r = db.Add(9, uint16_t(type));
    r.SetNames("weapon");
    r.SetClass(WOFlags::kWeapon, subcategory, 0, false);
    r.Set(WeaponProperty::kMinimumRange, min);
    r.Set(WeaponProperty::kMaximumRange, max);
    r.Set(WeaponProperty::kPrimaryMasks, primary);
    r.Set(WeaponProperty::kSecondaryMasks, secondary);
}

class WeaponLoadTest : public testing::Test {
protected:
    // Each step rests on the one before: the database is written, the settings name its directory,
    // the resources open, the properties load, and the campaign and its loadouts come last. A
    // failed ASSERT ends SetUp, and the test body is then not run.
    void SetUp() override {
        objprop::Database db;
        objprop::Record& fighter = db.Add(3, kFighter);
        fighter.SetNames("Raven");
        fighter.AddHardpoint(0, 1, 0, 0, true);  // station 0: the gun
        // Four hardpoints share this station, at x = 0 to 3. The y values 1 to 4 differ by
        // station, so a position read back tells which station it came from.
        for (uint8_t n = 0; n < 4; ++n) fighter.AddHardpoint(float(n), 2, 0, n, true);  // station 1
        fighter.AddHardpoint(0, 3, -1.5f, 0, true);   // station 2
        fighter.AddHardpoint(0, 4, 0, 0, false);      // station 3, empty
        db.Add(3, kNoLoadouts).SetNames("Crow");
        Weapon(db, kGun, 4, 0, 1500, kAircraft);
        Weapon(db, kAirMissile, 2, 500, 10000, kAircraft);
        Weapon(db, kBomb, 8, 0, 0, kGround);
        Weapon(db, kShipMissile, 2, 1000, 30000, kGround, kShips);
        std::string error;
        ASSERT_TRUE(db.Write(data_.file("objprop.nob"), &error)) << error;
        settings_ = std::make_unique<simtest::Settings>(data_.path() + ":" + simtest::DataSet());
        ASSERT_TRUE(ResInit(GameClock::RealTime, false, 0x4000, 200000));
        ASSERT_TRUE(PropertyManager::Load());
        Campaign::Create();

        loadouts::TypeLoadouts standard;
        standard.type = kFighter;
        // Built-in stores take the first six indexes of an aircraft load, whether or not they are
        // filled, so the first weapon of a composition is store 6.
        standard.stores[3] = {kGun, 500, {{0, 0}}};  // accessor 4: built-in store 0
        standard.stores[5] = {106, 30, {}};          // accessor 6: built-in store 1
        loadouts::Composition strike;
        strike.mission = kStrike;
        strike.fuel = 16000;
        strike.loadoutByte = 9;
        // Each entry is a type, a round count and the station and hardpoint of its places. The two
        // ship missiles name places on station 1 that the air missiles name as well.
        strike.weapons = {{kAirMissile, 4, {{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
                          {kBomb, 1, {{2, 0}}},
                          {kShipMissile, 2, {{1, 0}, {1, 1}}}};
        strike.racks = {{kRack, 1, {{3, 0}}}};
        loadouts::Composition first;
        // Mission 0 is the composition that LoadFor uses for ground and ship loads. It stands
        // second in the list, so the strike loadout cannot be taken for it merely by position.
        first.mission = 0;
        first.weapons = {{kBomb, 2, {{2, 0}}}};
        first.racks = {{kRack, 3, {{3, 0}}}};
        standard.compositions = {strike, first};
        records_ = std::make_unique<loadfix::Records>(std::vector<loadouts::TypeLoadouts>{standard});
        records_->Install();
    }
    // Undoes SetUp in reverse order: the loadouts go before the campaign, and the properties
    // before the resources they were read from.
    void TearDown() override {
        records_.reset();
        Campaign::Destroy();
        PropertyManager::Release();
        ResTerm();
        settings_.reset();
    }

    // Declared first and so destroyed last: the directory outlives the settings that name it.
    vextest::TempDir data_;
    std::unique_ptr<simtest::Settings> settings_;
    std::unique_ptr<loadfix::Records> records_;
};

TEST_F(WeaponLoadTest, AircraftStoresAreTheBuiltInStoresThenTheLoadout) {
    AircraftWeaponLoad load;
    load.SetLoadoutFromGroup(kFighter, kStrike, 1);
    // Six built-in stores and the strike loadout's three weapons. The rack is not counted here; it
    // comes after them as store 9 and brings the total to 10.
    ASSERT_EQ(load.StoreCount(), 9);
    EXPECT_EQ(*load.StoreType(0), kGun);  // the standard stores' fourth accessor
    EXPECT_EQ(*load.StoreType(1), 106);   // their sixth
    EXPECT_EQ(*load.StoreType(6), kAirMissile);
    EXPECT_EQ(load.StoreIndexOf(kShipMissile), 8);
    // The search covers only the weapon stores, so the rack is not found even though
    // StoreTypeAt(9) returns it.
    EXPECT_EQ(load.StoreIndexOf(kRack), -1);
    EXPECT_EQ(load.TotalStores(), 10);
    EXPECT_EQ(load.StoreTypeAt(9), kRack);
    EXPECT_EQ(load.CountAt(9), 1);
    EXPECT_EQ(load.Count(0), 500);
    EXPECT_EQ(load.Count(6), 4);
    EXPECT_EQ(load.StoreRounds(6), 4);
    EXPECT_EQ(load.LoadoutByte(), 9);
    // Station 0 has one, station 1 four and station 2 one; station 3 was added as empty and does
    // not count.
    EXPECT_EQ(load.LoadedHardpoints(), 6);  // the type's loaded hardpoints
    EXPECT_NE(load.StoreWeaponProperty(6), nullptr);
    EXPECT_EQ(load.StoreWeaponProperty(9), nullptr);  // no record: not a weapon
    Vectort<Fint> at;
    // Store 7 is the bomb, whose only round hangs on station 2 at (0, 3, -1.5).
    load.HardpointPosition(at, 7, 0);
    EXPECT_EQ(at, Vectort<Fint>(Fint(0.0f), Fint(3.0f), Fint(-1.5f)));
}

// A built-in store may be selected, but without loadout stores there is no station to report. Once
// the strike load is in, store 7 leads to the bomb's station.
TEST_F(WeaponLoadTest, SelectedStationIsMinusOneWithoutLoadoutStores) {
    AircraftWeaponLoad load;
    load.SetLoadoutFromGroup(kFighter, kFerry, 1);
    EXPECT_EQ(load.StoreCount(), 6);
    load.SetSelected(0);
    EXPECT_EQ(load.SelectedStation(), -1);
    load.SetLoadoutFromGroup(kFighter, kStrike, 1);
    load.SetSelected(7);
    EXPECT_EQ(load.SelectedStation(), 2);
}

// The load stays usable when empty: queries answer with 0, -1 or false. Each attempt to load adds
// one warning, so the capture holds two after the ground load.
TEST_F(WeaponLoadTest, ATypeWithoutLoadoutsCarriesNothingAndSaysSo) {
    vextest::LogCapture log;
    AircraftWeaponLoad load;
    load.SetLoadoutFromGroup(kNoLoadouts, kStrike, 2);
    EXPECT_EQ(load.StoreCount(), 0);
    EXPECT_EQ(load.SelectedStation(), -1);
    EXPECT_FALSE(load.Remove(0));
    EXPECT_EQ(log.With("WARNING:").size(), 1u) << log.All();
    GroundWeaponLoad ground;
    ground.LoadFor(kNoLoadouts, 1);
    EXPECT_EQ(ground.StoreCount(), 0);
    EXPECT_EQ(log.With("WARNING:").size(), 2u) << log.All();
}

// HardpointSlot maps a round to its place on the station. Firing round 2 lowers the count to 3 and
// moves slot 2 behind the rest, so rounds 0 to 2 now map to slots 0, 1 and 3, which still carry
// missiles.
TEST_F(WeaponLoadTest, PlayerFiringMovesTheUsedHardpointToTheEnd) {
    PlayerWeaponLoad load;
    load.SetLoadoutFromGroup(kFighter, kStrike, 1);
    constexpr int kMissiles = 6;
    for (int r = 0; r < 4; ++r) EXPECT_EQ(load.HardpointSlot(kMissiles, r), r);
    EXPECT_TRUE(load.Fire(kMissiles, 2));
    EXPECT_EQ(load.Count(kMissiles), 3);
    EXPECT_EQ(load.LoadedHardpoints(), 5);
    // The order is now 0, 1, 3, 2: the rounds left use the others first.
    const int expected[] = {0, 1, 3, 2};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(load.HardpointSlot(kMissiles, r), expected[r]);
    // Both start at -1, so the 7 and 0 expected below must have been written by FindStation.
    int store = -1, round = -1;
    ASSERT_TRUE(load.FindStation(2, store, round));
    EXPECT_EQ(store, 7);
    EXPECT_EQ(round, 0);
    EXPECT_FALSE(load.FindStation(5, store, round));
    // Rearming restores the count and the original order of the slots.
    load.Rearm();
    EXPECT_EQ(load.Count(kMissiles), 4);
    EXPECT_EQ(load.HardpointSlot(kMissiles, 2), 2);
}

// Only the place is refused: the store still exists at index 6 and its single round can be removed
// once. A second Remove finds nothing and the count stays at 0.
TEST_F(WeaponLoadTest, AMissingHardpointIsReportedAndNotLoaded) {
    // A loadout that hangs its store on a station the type lacks.
    loadouts::TypeLoadouts fighter;
    fighter.type = kFighter;
    loadouts::Composition one;
    one.mission = 1;
    one.weapons = {{kBomb, 1, {{9, 0}}}};
    fighter.compositions = {one};
    loadfix::Records records({fighter});
    // Installed after the fixture's records, so the load below is made from this loadout.
    records.Install();
    vextest::LogCapture log;
    AircraftWeaponLoad load;
    load.SetLoadoutFromGroup(kFighter, 1, 1);
    EXPECT_FALSE(load.HardpointValid(6, 0));
    EXPECT_TRUE(log.Has("ERROR: Object Raven (30) thinks it wants hardpoint 9/0, which doesn't exist!")) << log.All();
    EXPECT_TRUE(load.Remove(6));
    EXPECT_FALSE(load.Remove(6));
    EXPECT_EQ(load.Count(6), 0);
}

// The new loadout replaces the old one: the result is 9 stores, the same as loading the strike
// directly.
TEST_F(WeaponLoadTest, ChangeLoadoutRefillsFromTheChosenLoadout) {
    AircraftWeaponLoad load;
    load.SetLoadoutFromGroup(kFighter, kFerry, 1);
    load.ChangeLoadout(kFighter, kStrike, 1);
    EXPECT_EQ(load.StoreCount(), 9);
    EXPECT_EQ(load.Count(7), 1);
}

// No built-in stores come first here, so the bomb is store 0. Ground loads keep the three racks
// outside StoreCount, as store 1 of the total; ship loads count them as an ordinary store, so both
// counts are 2.
TEST_F(WeaponLoadTest, GroundAndShipLoadsIndexTheLoadoutDirectly) {
    GroundWeaponLoad ground;
    ground.LoadFor(kFighter, 1);
    EXPECT_EQ(ground.StoreCount(), 1);
    EXPECT_EQ(*ground.StoreType(0), kBomb);
    EXPECT_EQ(ground.Count(0), 2);
    EXPECT_EQ(ground.TotalStores(), 2);
    EXPECT_EQ(ground.CountAt(1), 3);
    EXPECT_TRUE(ground.RoundAvailable(0, 1));
    EXPECT_FALSE(ground.RoundAvailable(2, 0));
    ShipWeaponLoad ship;
    ship.LoadFor(kFighter, 1);
    EXPECT_EQ(ship.StoreCount(), 2);  // its extra stores are stores of its own
    EXPECT_EQ(ship.TotalStores(), 2);
    EXPECT_EQ(ship.Count(1), 3);
}

// ChooseWeapon against the strike load: gun 0-1500 (store 0), air missile
// 500-10000 (6), bomb (7), ship missile 1000-30000 (8, ground first, ships
// second).
struct Choice {
    const char* name;
    int targetCategory;
    // Share of the range beyond the minimum that is allowed: 0.5 on 500-10000 gives 500 + 0.5 *
    // 9500 = 5250.
    float fraction;
    float distance;
    bool anyWeapon;
    bool minRangeMode;
    // -1 when no store engages the target; the ranges are then 65535 and 0.
    int index;
    float minRange;
    float maxRange;
    // True when some store's masks engage the target, even if it is out of range; result needs the
    // range as well.
    bool capable;
    bool result;
};

// Takes over the whole fixture, so the database and loadouts are built anew for each case.
class ChooseWeaponTest : public WeaponLoadTest, public testing::WithParamInterface<Choice> {};

TEST_P(ChooseWeaponTest, PicksTheStoreThePassesFavour) {
    const Choice c = GetParam();
    AircraftWeaponLoad load;
    load.SetLoadoutFromGroup(kFighter, kStrike, 1);
    // The outputs start at values that no case expects, and capable at the opposite of its
    // expected value, so ChooseWeapon has to write every one of them.
    int index = 99;
    float minRange = -1, maxRange = -1;
    bool capable = !c.capable;
    const bool result = load.ChooseWeapon(WOFlags::FromObjectType(c.targetCategory, 1, 0, false), c.fraction,
                                          c.distance, index, minRange, maxRange, capable, c.anyWeapon, c.minRangeMode);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(minRange, c.minRange);
    EXPECT_EQ(maxRange, c.maxRange);
    EXPECT_EQ(capable, c.capable);
    EXPECT_EQ(result, c.result);
}

// Where two stores fit, the one whose middle is nearer wins: at 800 the gun's 750 is 50 away and
// the missile's 5250 is 4450 away. In minimum-range mode at 700, the ship missile with its minimum
// of 1000 would count as in range, yet the bomb with minimum 0 is taken and the result is false.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseWeaponTest,
    testing::Values(
        Choice{"MissileInItsEnvelope", WOFlags::kAircraft, 1.0f, 5250, false, false, 6, 500, 10000, true, true},
        Choice{"HalfEnvelope", WOFlags::kAircraft, 0.5f, 6000, false, false, 6, 500, 5250, true, false},
        // A fraction of 0 leaves the minimum range as the whole envelope.
        Choice{"FractionZeroAtTheMinimum", WOFlags::kAircraft, 0.0f, 500, false, false, 6, 500, 500, true, true},
        Choice{"FractionZeroBeyondIt", WOFlags::kAircraft, 0.0f, 501, false, false, 6, 500, 500, true, false},
        // Only out of range in pass 0: the nearest to its envelope, and pass
        // 1 (where the ship missile's masks would not help anyway) never runs.
        Choice{"OutOfRangeKeepsTheClosest", WOFlags::kAircraft, 1.0f, 20000, false, false, 6, 500, 10000, true,
               false},
        // Guns count only when any weapon will do; closer to its middle wins.
        Choice{"AnyWeaponTakesTheGun", WOFlags::kAircraft, 1.0f, 800, true, false, 0, 0, 1500, true, true},
        // Nothing engages ships with its primary masks: pass 1 finds the
        // ship missile.
        Choice{"SecondaryMasks", 32, 1.0f, 15000, false, false, 8, 1000, 30000, true, true},
        Choice{"NothingEngagesEffects", WOFlags::kEffect, 1.0f, 1000, true, false, -1, 65535, 0, false, false},
        // Minimum-range mode: inside the minimum counts as in range, and a
        // store the target lies beyond the minimum of is preferred.
        Choice{"MinRangeInside", WOFlags::kAircraft, 1.0f, 300, false, true, 6, 500, 2147483648.0f, true, true},
        Choice{"MinRangePrefersBeyond", WOFlags::kGroundForce, 1.0f, 700, false, true, 7, 0, 2147483648.0f, true,
               false}),
    [](const testing::TestParamInfo<Choice>& info) { return std::string(info.param.name); });

// The first 20 of the 22 types are kept and the rest dropped, with one warning for the whole call.
// Index 20 lies past the kept entries and reads as type 0.
TEST(WeaponStock, KeepsTwentyTypesAtMost) {
    uint16_t types[22];
    int32_t counts[22];
    for (int i = 0; i < 22; ++i) {
        types[i] = uint16_t(200 + i);
        counts[i] = i;
    }
    vextest::LogCapture log;
    WeaponStock stock;
    stock.Set(types, counts, 22);
    EXPECT_EQ(stock.Count(), 20);
    EXPECT_EQ(stock.Type(19), 219);
    EXPECT_EQ(stock.Rounds(19), 19);
    EXPECT_EQ(stock.Type(20), 0);
    EXPECT_EQ(log.With("WARNING:").size(), 1u);
}

}  // namespace
