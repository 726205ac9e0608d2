// Custom loadouts: the composition's derived tables, its copy out of a
// side's stock and back, and the slot view written from and into it over
// a slot table the archive writer builds.
#include "campaign/custload.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "campaign/loadout.h"
#include "tests/campaign/loadfix.h"
#include "shell/gameclock.h"
#include "shell/resource.h"
#include "tests/support/testsupport.h"
#include "tools/nob/nobwriter.h"

namespace {

constexpr uint16_t kMissile = 20, kGun = 21, kSubstitute = 22, kRack = 105, kBomb = 30, kTank = 31;

// Two weapons, a rack that carries three guns, a bomb and a tank.
class Types : public LoadoutTypes {
public:
    int Category(int type) const override { return type >= 100 || type == kBomb || type == kTank ? 0x40 : 0x04; }
    // Subcategories repeat across categories: the missile and the tank both give 2, so neither
    // number identifies a store alone.
    int SubCategory(int type) const override {
        switch (type) {
            case kMissile: case kSubstitute: return 2;
            case kGun: case kRack: return 4;
            case kBomb: return 1;
            case kTank: return 2;
            default: return 0;
        }
    }
    int Range(int type) const override { return type == kMissile ? 5000 : type == kSubstitute ? 9000 : 800; }
    int DamageValue(int type) const override { return type == kMissile ? 10 : 3; }
    // For a missile a nonzero which gives the shift for the damage value: 10 with shift 2 counts
    // as 40. A test raises shift to force an overflow.
    int DamageScale(int type, int which) const override { return type == kMissile ? (which ? shift : 1) : 0; }
    int CarriedType(int type) const override { return type == kRack ? kGun : 0xFFFF; }
    int CarriedCount(int type) const override { return type == kRack ? 3 : 0; }
    int shift = 2;
};

// Free counts by type; a missile short of stock is made up by the substitute.
class Stock : public LoadoutStock {
public:
    // All n come from one type or none do. A missile request falls back to the substitute: with 1
    // missile and 5 substitutes free, asking for 2 returns 22 and leaves 3. The returned type is
    // what Recover must be given later, or the counts drift.
    uint16_t TakeObject(int type, int n) override {
        for (const int t : {type, type == kMissile ? int(kSubstitute) : -1}) {
            if (t < 0) continue;
            if (free[t] >= n) {
                free[t] -= n;
                return static_cast<uint16_t>(t);
            }
        }
        return kNone;
    }
    void Recover(int type, int n) override { free[type] += n; }
    std::map<int, int> free;
};

// A standard loadout (built in place): weapons then racks.
const Loadout& StandardOf(int weapons, const std::vector<loadouts::Entry>& entries, uint16_t fuel) {
    // Records are kept until the program ends because the returned reference points into them.
    // Holding them by pointer keeps their addresses fixed when the vector grows.
    static std::vector<std::unique_ptr<loadfix::Records>> kept;
    loadouts::TypeLoadouts t;
    t.type = 1;
    t.compositions = {loadfix::C(0, weapons, entries, fuel)};
    kept.push_back(std::make_unique<loadfix::Records>(std::vector<loadouts::TypeLoadouts>{t}));
    return *kept.back()->Aircraft(1)->Composition(0);
}

const Loadout& Standard() {
    // The first two entries are weapons, the last a rack. On hardpoint 3 the rack is at position 0
    // with guns at 1 and 2; a third gun sits alone on hardpoint 4.
    return StandardOf(2,
                      {loadfix::E(kMissile, 2, {{1, 0}, {7, 0}}), loadfix::E(kGun, 3, {{3, 1}, {3, 2}, {4, 0}}),
                       loadfix::E(kRack, 1, {{3, 0}})},
                      9000);
}

TEST(CustomComposition, TheHardpointTableShowsWeaponsRacksAndWhatSitsOnRacks) {
    Types types;
    CustomLoadoutComposition loadout(types);
    EXPECT_EQ(loadout.Fuel(), 16000);
    EXPECT_TRUE(loadout.HardpointTable().empty());
    loadout.AppendEntry(kGun, 2).AddPair(3, 1);
    loadout.MutableEntry(0)->AddPair(4, 0);
    loadout.AppendEntry(kRack, 1).AddPair(3, 0);
    // Weapons and racks share one list; this count marks where the racks begin, here at entry 1,
    // and has to be set before the table is built.
    loadout.SetNumWeaponTypes(1);
    loadout.BuildHardpointTable();
    // The table is indexed by hardpoint and ends at the highest one used. Hardpoint 3 shows the
    // rack at position 0, not the gun at position 1; unused hardpoints hold 0.
    EXPECT_EQ(loadout.HardpointTable(), (std::vector<uint16_t>{0, 0, 0, kRack, kGun}));
    // A weapon further out on a hardpoint no rack holds shows as on a rack.
    loadout.MutableEntry(0)->AddPair(6, 2);
    loadout.BuildHardpointTable();
    EXPECT_EQ(loadout.HardpointTable()[6], CustomLoadoutComposition::kOnRack);
}

TEST(CustomComposition, DamageIsCountedOnceAndHeldWhenTooLarge) {
    Types types;
    CustomLoadoutComposition loadout(types);
    loadout.AppendEntry(kMissile, 2);
    loadout.AppendEntry(kGun, 5);
    loadout.SetNumWeaponTypes(2);
    loadout.TotalDamageCapacity();
    EXPECT_EQ(loadout.DamageCapacity(), 2 * (10 << 2) + 5 * 3);
    loadout.SetDamageCapacity(500);  // as loaded
    loadout.TotalDamageCapacity();
    EXPECT_EQ(loadout.DamageCapacity(), 500);

    types.shift = 40;
    vextest::LogCapture log;
    // Back to zero first, since a capacity that is already set is left alone. 10 shifted by 40
    // can't fit an int32, so the total is held at the maximum with one warning.
    loadout.SetDamageCapacity(0);
    loadout.TotalDamageCapacity();
    EXPECT_EQ(loadout.DamageCapacity(), INT32_MAX);
    EXPECT_EQ(log.With("WARNING:").size(), 1u) << log.All();
}

TEST(CustomComposition, RangesComeFromMissilesAndTheOtherWeapons) {
    Types types;
    CustomLoadoutComposition loadout(types);
    loadout.AppendEntry(kGun, 1);
    loadout.AppendEntry(kMissile, 1);
    loadout.AppendEntry(kSubstitute, 1);  // a rack entry: not counted
    // Two weapon types leave the third entry among the racks. Had it counted, the missile range
    // would be 9000.
    loadout.SetNumWeaponTypes(2);
    loadout.WeaponRanges();
    EXPECT_EQ(loadout.MissileRange(), 5000);
    EXPECT_EQ(loadout.OtherRange(), 800);
    EXPECT_EQ(loadout.LongestRange(), 5000);
}

TEST(CustomComposition, CopyAndReleaseLeaveTheStockAsItWas) {
    struct Case {
        int missiles, substitutes, guns;
        int weaponEntries;
        uint16_t firstType;
    };
    // The loadout wants 2 missiles. With 4 in stock it gets them, with 1 it gets 2 substitutes
    // instead, and with neither the entry is dropped, leaving the guns as the only weapon type.
    for (const Case c : {Case{4, 0, 10, 2, kMissile}, Case{1, 5, 10, 2, kSubstitute}, Case{0, 0, 10, 1, kGun}}) {
        Types types;
        Stock stock;
        // The rack is listed with 0 because free[t] adds a missing key, which would spoil the
        // comparison of the maps.
        stock.free = {{kMissile, c.missiles}, {kSubstitute, c.substitutes}, {kGun, c.guns}, {kRack, 0}};
        const std::map<int, int> before = stock.free;
        CustomLoadoutComposition loadout(types);
        loadout.CopyFrom(Standard(), stock);
        EXPECT_EQ(loadout.Fuel(), 9000);
        ASSERT_EQ(loadout.NumWeaponTypes(), c.weaponEntries) << c.missiles;
        EXPECT_EQ(*loadout.WeaponType(0), c.firstType) << c.missiles;
        ASSERT_EQ(loadout.NumRackEntries(), 1);  // racks come whatever the stock holds
        EXPECT_EQ(*loadout.RackType(0), kRack);
        EXPECT_EQ(loadout.HardpointTable()[3], kRack);
        EXPECT_EQ(loadout.MissileRange(), c.firstType == kSubstitute ? 9000 : c.firstType == kMissile ? 5000 : 0);
        // Without this check a copy that took nothing would pass the round trip. The release has
        // to give back the type really taken: substitutes as 22, not as 20.
        EXPECT_NE(stock.free, before) << c.missiles;
        loadout.ReleaseEntries(stock);
        EXPECT_EQ(loadout.NumEntries(), 0);
        EXPECT_EQ(stock.free, before) << c.missiles;
    }
}

class SlotViewTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ResInit(GameClock::RealTime, false, 0x4000, 200000));
        // Filler entries put the slot table at index 3 of the archive.
        nob::Archive tables(60000);
        while (tables.count() < 3) tables.Add(ResTypeCode("NONE"), nob::Blob());
        nob::Blob slots;
        slots.PutRef(8);
        slots.Put(int32_t(std::size(kHardpoints)));
        for (const uint8_t h : kHardpoints) {
            slots.Put(h);
            slots.Append(std::string(3, '\0'));
            slots.Put(int32_t(0));
            slots.Put(int32_t(0));
        }
        tables.Add(ResTypeCode("HSLT"), slots);
        path_ = dir_.file("camptabl.nob");
        std::string error;
        ASSERT_TRUE(tables.Write(path_, &error)) << error;
        ASSERT_EQ(ResAdd(path_.c_str(), 1), RES_OK);
        CustomLoadout::SetTableSource(CustomLoadout::ResourceSystem());
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the slot table and its source go before the
        // archive and the resource system they come from.
        CustomLoadout::ReleaseSlotTable();
        CustomLoadout::SetTableSource(nullptr);
        ResRemove(path_.c_str());
        ResTerm();
    }
    // This is the slot order. It isn't sorted, so a slot index can't pass for a hardpoint:
    // hardpoint 3 is slot 2, hardpoint 1 is slot 3.
    static constexpr uint8_t kHardpoints[] = {5, 6, 3, 1, 7};

    vextest::TempDir dir_;
    std::string path_;
    Types types_;
};

TEST_F(SlotViewTest, EveryPairOnASlotsHardpointCountsOne) {
    CustomLoadout view;
    ASSERT_EQ(view.Slots(), 5);
    EXPECT_EQ(CustomLoadout::SlotIndexOf(3), 2);
    const Loadout& four =
        StandardOf(1, {loadfix::E(kGun, 4, {{5, 1}, {5, 0}, {6, 1}, {6, 0}}), loadfix::E(kBomb, 1, {{1, 0}})}, 0);
    view.SetFromLoadout(four, types_);
    EXPECT_EQ(view.StoreType(0), kGun);
    EXPECT_EQ(view.Count(0), 2);
    EXPECT_EQ(view.StoreType(1), kGun);
    EXPECT_EQ(view.Count(1), 2);
    EXPECT_EQ(view.StoreType(3), CustomLoadout::kEmpty);  // bombs are left out of the view
    // A rack stands for itself and its load.
    view.SetFromLoadout(Standard(), types_);
    EXPECT_EQ(view.StoreType(2), kRack);
    EXPECT_EQ(view.Count(2), 1);
}

TEST_F(SlotViewTest, AHardpointWithoutSlotIsSlotZero) {
    vextest::LogCapture log;
    CustomLoadout view;
    // Slot 0 is also the true answer for hardpoint 5, so only the logged error tells a failed
    // lookup apart.
    EXPECT_EQ(CustomLoadout::SlotIndexOf(9), 0);
    EXPECT_TRUE(log.Has("ERROR: Didn't find slot for hardpoint 9")) << log.All();
}

TEST_F(SlotViewTest, WrittenBackSlotsBecomeEntriesWithTheirPairs) {
    CustomLoadout view;
    view.SetHardpoint(0, kMissile, 3);  // hardpoint 5
    view.SetHardpoint(2, kRack, 1);     // hardpoint 3
    view.SetHardpoint(4, kMissile, 1);  // hardpoint 7
    CustomLoadoutComposition loadout(types_);
    loadout.SetFuel(0);
    view.ApplyTo(loadout, types_);
    EXPECT_EQ(loadout.Fuel(), 16000);
    ASSERT_EQ(loadout.NumEntries(), 3);
    // Slots 0 and 4 hold the same missile and merge into one entry of 3 + 1. The rack makes two
    // entries: itself, and the guns it carries among the weapons.
    EXPECT_EQ(loadout.NumWeaponTypes(), 2);  // the missiles and the rack's guns
    EXPECT_EQ(*loadout.WeaponType(0), kMissile);
    EXPECT_EQ(loadout.Count(0), 4);
    ASSERT_EQ(loadout.NumHardpoints(0), 4);
    // Each slot's pairs count down to position 0, so three missiles on hardpoint 5 give 2, 1, 0
    // before hardpoint 7 begins.
    const int expected[][2] = {{5, 2}, {5, 1}, {5, 0}, {7, 0}};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(loadout.Hardpoint(0, j)->hardpoint, expected[j][0]) << j;
        EXPECT_EQ(loadout.Hardpoint(0, j)->position, expected[j][1]) << j;
    }
    EXPECT_EQ(*loadout.WeaponType(1), kGun);
    EXPECT_EQ(loadout.Count(1), 3);
    ASSERT_EQ(loadout.NumHardpoints(1), 1);
    EXPECT_EQ(loadout.Hardpoint(1, 0)->position, 2);
    EXPECT_EQ(*loadout.RackType(0), kRack);
    EXPECT_EQ(loadout.Hardpoint(2, 0)->hardpoint, 3);
    EXPECT_EQ(loadout.Hardpoint(2, 0)->position, 0);
    EXPECT_EQ(loadout.HardpointTable()[3], kRack);
    EXPECT_EQ(loadout.HardpointTable()[5], kMissile);  // the last pair is on the hardpoint itself

    // An empty view leaves no entries and the fuel as it is.
    CustomLoadout empty;
    loadout.SetFuel(7000);
    // The entries of the earlier view are cleared even so; only the fuel's return to 16000 depends
    // on the view holding something.
    empty.ApplyTo(loadout, types_);
    EXPECT_EQ(loadout.NumEntries(), 0);
    EXPECT_EQ(loadout.Fuel(), 7000);
}

}  // namespace
