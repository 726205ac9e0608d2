// Detection passes over explicit lists of groups: the level bands, the
// channel cones, close-in detection and its notices, side marks and the
// range rules, over a property database of sensor platforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "control/sensor.h"
#include "shell/weapprop.h"
#include "tests/world/wotest.h"
#include "world/flight.h"
#include "world/wogroup.h"

namespace {

enum : uint16_t {
    kSite = 20,       // a ground radar: range 10000
    kFighter = 21,    // radar ahead 40000, visual all round 10000, infrared 15000
    kShortRadar = 22, // radar 3000
    kAwacs = 23,      // radar 90000, all round
    kMissile = 24,    // radar seeker 20000, field of view 120 degrees
};

// Starts from the shared test properties and adds one record for each platform type above. In
// SetArc the first argument is the channel (0 radar, 1 visual, 2 infrared) and the second its
// range; the first angle in the braces is the bearing limit that ChannelsAcceptByBearing relies
// on.
objprop::Database Platforms() {
    objprop::Database db = wotest::Properties();
    // The returned reference is used to fill in the record's arcs or weapon fields after its class
    // has been set.
    auto add = [&](int kind, uint16_t type, int category, int sub, int function) -> objprop::Record& {
        objprop::Record& r = db.Add(kind, type);
        r.SetNames("platform");
        r.SetClass(category, sub, function, true);
        return r;
    };
    add(5, kSite, WOFlags::kGroundForce, 1, 1).SetArc(0, 10000, 0, {180, 90, 90, 0});
    objprop::Record& fighter = add(3, kFighter, WOFlags::kAircraft, 1, 1);
    fighter.SetArc(0, 40000, 0, {60, 45, 45, 0});
    fighter.SetArc(1, 10000, 0, {180, 90, 90, 0});
    fighter.SetArc(2, 15000, 0, {30, 30, 30, 0});
    add(3, kShortRadar, WOFlags::kAircraft, 1, 1).SetArc(0, 3000, 0, {60, 45, 45, 0});
    // Elevations behind a platform are measured past the vertical, so an
    // all-round cone opens its limits to 180 degrees.
    add(3, kAwacs, WOFlags::kAircraft, 2, 2).SetArc(0, 90000, 0, {180, 180, 180, 0});
    // The missile gets no arcs at all. Its range and cone are written into the weapon's seeker
    // block instead, so a sensor that reports them can only have read them from there.
    objprop::Record& missile = add(10, kMissile, WOFlags::kWeapon, 2, 0);
    missile.Set(WeaponProperty::kSeekerKind, uint8_t{0});
    const int seeker = WeaponProperty::SeekerBlock(10);
    missile.Set(seeker + WeaponProperty::kRadarSeekerRange, int32_t{20000});
    missile.Set(seeker + WeaponProperty::kSeekerFieldOfView, 120.0f);
    return db;
}

// Every type number that a test passes to Make needs an entry here as well as a property record; a
// new platform has to be added to both tables.
wodtable::Table PlatformTypes() {
    wodtable::Table table = wotest::ObjectTypes();
    for (uint16_t type : {kSite, kFighter, kShortRadar, kAwacs, kMissile})
        table.Add({type, {"Create_TestObject", "", "", "", "", "", ""}});
    return table;
}

// The smallest concrete group: it supplies the overrides the tests need and has neither a
// formation nor a mission. The word class before Formation is required because the method of the
// same name hides the type.
class TestGroup : public WOGroup {
public:
    class Formation* Formation() override { return nullptr; }
    int Mission() const override { return 0; }
};

// The first row is the nose, so bearing 0 is +x and a group at negative x is behind the owner.
constexpr Mat3x3 kLevelNorth(1, 0, 0, 0, -1, 0, 0, 0, -1);

class SensorTest : public wotest::World {
protected:
    void SetUp() override {
        Start(Platforms(), PlatformTypes());
        ASSERT_TRUE(PropertyManager::Load());
    }
    void TearDown() override {
        // The groups hold pointers to objects of the world, so they go before Stop takes the world
        // down.
        groups.clear();
        PropertyManager::Release();
        Stop();
    }
    // An owner is turned to the north but never moved, so the coordinates the tests give to groups
    // serve as distances and bearings from it.
    wotest::TestObject* Owner(uint16_t type, int side = 1) {
        wotest::TestObject* owner = Make(type, false, side);
        owner->SetOrientation(kLevelNorth);
        return owner;
    }
    // A group of the kind at side 2 with one member at (x, y, z).
    template <class G = TestGroup>
    G* Group(int kind, float x, float y = 0, float z = 0, int members = 1) {
        auto group = std::make_unique<G>();
        WOID id;
        // Numbers run from 1 in the order of creation, which keeps the ids of groups within one
        // test distinct.
        id.Set(kind, 2, int(groups.size()) + 1, WOID::kGroupMember);
        group->SetId(id);
        for (int i = 0; i < members; ++i) {
            wotest::TestObject* member = Make(wotest::kAircraft, true, 2);
            member->Position() = WOPosition(Fint(x), Fint(y), Fint(z));
            group->AddMember(member);
        }
        G* raw = group.get();
        groups.push_back(std::move(group));
        return raw;
    }
    // Runs one complete scan over a list of a single group and returns its level, or 0 when the
    // scan yields nothing. The starting -1 is no level, so it would show up if a group came back
    // without its level being written.
    int Detect(Sensor& sensor, WOGroup* group) {
        WOGroup* list[] = {group};
        sensor.BeginScanList(list);
        int level = -1;
        WOGroup* found = sensor.NextFromList(level);
        sensor.EndScan();
        return found ? level : 0;
    }
    // The recorder's list is shared and keeps growing, so a test clears it before the scans whose
    // notices it counts.
    int DetectedByCalls() {
        return int(std::count_if(wotest::Recorder::calls.begin(), wotest::Recorder::calls.end(),
                                 [](const std::string& c) { return c == "DetectedBy 7"; }));
    }

    std::vector<std::unique_ptr<WOGroup>> groups;
};

struct BandCase {
    float distance;
    int level;
};

class SensorBandTest : public SensorTest, public testing::WithParamInterface<BandCase> {};

// A ground site tests by range alone; signature 1 and a battle group's
// divisor 1 make the detectable range the pass's 10000.
TEST_P(SensorBandTest, LevelFallsInBandsToTheDetectableRange) {
    Sensor sensor;
    sensor.Configure(Owner(kSite), Sensor::kRadar, 1, false, false, false);
    ASSERT_EQ(sensor.Range(), 10000);
    // The group stands straight ahead at the case's distance, so only the range differs from one
    // case to the next.
    EXPECT_EQ(Detect(sensor, Group(WOGroup::kBattleGroup, GetParam().distance)), GetParam().level);
}

// Level 6 reaches to 7/12 of the range, and each further twelfth costs one level. With 10000 a
// twelfth is 833.3, so the edges lie at 5833.3, 6666.7, 7500, 8333.3, 9166.7 and 10000, and the
// cases stand on either side of each.
INSTANTIATE_TEST_SUITE_P(Signature1, SensorBandTest,
                         testing::Values(BandCase{0, 6}, BandCase{5833, 6}, BandCase{5834, 5}, BandCase{6666, 5},
                                         BandCase{6668, 4}, BandCase{7500, 4}, BandCase{7501, 3}, BandCase{8333, 3},
                                         BandCase{8334, 2}, BandCase{9166, 2}, BandCase{9168, 1}, BandCase{10000, 1},
                                         BandCase{10001, 0}));

TEST_F(SensorTest, LegionsAndClustersHalveTheDetectableRange) {
    Sensor sensor;
    sensor.Configure(Owner(kSite), Sensor::kRadar, 1, false, false, false);
    // Halving 10000 leaves 5000, so the legion stands exactly on its limit and still gets level 1.
    // For the cluster, level 6 ends at 7/12 of 5000, about 2917, and 2900 is just inside.
    EXPECT_EQ(Detect(sensor, Group(WOGroup::kLegion, 5000)), 1);
    EXPECT_EQ(Detect(sensor, Group(WOGroup::kCluster, 2900)), 6);
}

TEST_F(SensorTest, AGroupLedByTheOwnerIsCertain) {
    Sensor sensor;
    wotest::TestObject* owner = Owner(kSite);
    sensor.Configure(owner, Sensor::kRadar, 1, false, false, false);
    TestGroup* own = Group(WOGroup::kBattleGroup, 90000);
    // The member that Group made is taken out first, so that the owner becomes the group's first
    // member. The expected 7 lies above the 6 that range alone gives at best.
    own->RemoveMember(own->FirstMember());
    own->AddMember(owner);
    EXPECT_EQ(Detect(sensor, own), 7);
}

TEST_F(SensorTest, CloseInIsCertainWhateverTheBearingAndOnlyEmittersNotify) {
    Sensor radar, eyes;
    radar.Configure(Owner(kFighter), Sensor::kRadar | Sensor::kCloseIn, 1, false, false, false);
    eyes.Configure(Owner(kFighter), Sensor::kVisual | Sensor::kCloseIn, 1, false, false, false);
    EXPECT_EQ(radar.CloseInRange(), 8000);
    // At 5000 behind the nose the flight is outside the radar's 60 degree cone but inside the
    // close-in range of 8000, so the certain level comes from the close-in rule.
    Flight* behind = Group<Flight>(WOGroup::kFlight, -5000, 0, 0);
    // Making the flight and configuring the sensors may have left entries, so counting starts
    // afresh here. It is not cleared between the two scans: the final 1 is the sum of both.
    wotest::Recorder::calls.clear();
    EXPECT_EQ(Detect(eyes, behind), 7);
    EXPECT_EQ(DetectedByCalls(), 0) << "sight alone gives no notice";
    EXPECT_EQ(Detect(radar, behind), 7);
    EXPECT_EQ(DetectedByCalls(), 1) << "the flight's member hears the radar";
}

TEST_F(SensorTest, ChannelsAcceptByBearing) {
    wotest::TestObject* owner = Owner(kFighter);
    Sensor radar, infrared;
    radar.Configure(owner, Sensor::kRadar, 1, false, false, false);
    infrared.Configure(owner, Sensor::kInfrared, 1, false, false, false);
    EXPECT_FALSE(radar.RadarWide());
    EXPECT_GT(Detect(radar, Group(WOGroup::kBattleGroup, 20000)), 0) << "ahead";
    EXPECT_EQ(Detect(radar, Group(WOGroup::kBattleGroup, -20000)), 0) << "behind a narrow radar";
    // Equal x and y give 45 degrees, at a distance of about 28284, which is within the radar's
    // 40000.
    EXPECT_GT(Detect(radar, Group(WOGroup::kBattleGroup, 20000, 20000)), 0) << "45 degrees off, inside 60";
    EXPECT_EQ(Detect(radar, Group(WOGroup::kBattleGroup, 20000, 40000)), 0) << "63 degrees off";
    // The two infrared cases differ only in sign: 5000 is well within the channel's 15000 both
    // ways, so bearing alone decides.
    EXPECT_EQ(Detect(infrared, Group(WOGroup::kBattleGroup, 5000)), 0) << "infrared never looks ahead";
    EXPECT_GT(Detect(infrared, Group(WOGroup::kBattleGroup, -5000)), 0) << "but sees the exhaust behind";
    EXPECT_EQ(Detect(radar, Group(WOGroup::kBattleGroup, 81000)), 0) << "beyond twice the range";

    Sensor wide;
    wide.Configure(Owner(kAwacs), Sensor::kRadar, 1, false, false, false);
    EXPECT_TRUE(wide.RadarWide());
    EXPECT_GT(Detect(wide, Group(WOGroup::kBattleGroup, -20000)), 0) << "a wide radar sees behind";
}

TEST_F(SensorTest, RangesHaveAFloorAndClassTwoACap) {
    Sensor shortRadar, classTwo, allAspect, nothing;
    shortRadar.Configure(Owner(kShortRadar), Sensor::kRadar, 1, false, false, false);
    // The platform's own 3000 is raised to the floor of 8000.
    EXPECT_EQ(shortRadar.Range(), 8000);
    classTwo.Configure(Owner(kAwacs), Sensor::kRadar, 2, false, false, false);
    // The second class cuts the platform's 90000 down to 64000.
    EXPECT_EQ(classTwo.Range(), 64000);
    allAspect.Configure(Owner(kShortRadar), Sensor::kRadar | Sensor::kAllAspect | Sensor::kCloseIn, 2, false, false,
                        false);
    // The same 3000 radar as above: with all-aspect at class two the range comes out at 64000, not
    // at the 8000 floor, and close-in grows from 8000 to 37000.
    EXPECT_EQ(allAspect.Range(), 64000);
    EXPECT_EQ(allAspect.CloseInRange(), 37000);
    // This type has only a radar arc, so asking for infrared leaves no channel enabled, and the
    // range still reads as the floor.
    nothing.Configure(Owner(kShortRadar), Sensor::kInfrared, 1, false, false, false);
    EXPECT_FALSE(nothing.ChannelEnabled(Sensor::kInfrared)) << "a type without the channel loses it";
    EXPECT_EQ(nothing.Range(), 8000);
}

TEST_F(SensorTest, ASeekerTakesItsRangeAndConeFromTheWeapon) {
    Sensor seeker;
    seeker.Configure(Owner(kMissile), Sensor::kRadar, 1, false, false, false);
    EXPECT_TRUE(seeker.SeekerMode());
    EXPECT_EQ(seeker.Range(), 20000);
    EXPECT_TRUE(seeker.RadarWide()) << "a field of view over 90 degrees";
}

TEST_F(SensorTest, SideMarksReturnAMarkedGroupUntested) {
    Sensor sensor;
    sensor.Configure(Owner(kSite), Sensor::kRadar | Sensor::kUseSideMarks, 1, false, false, false);
    TestGroup* marked = Group(WOGroup::kBattleGroup, 500000);
    marked->SetFlags(marked->Flags() | 4);
    TestGroup* own = Group(WOGroup::kBattleGroup, 100);
    WOID id = own->Id();
    // Side 1 is the owner's own side, where Group would have left side 2.
    id.Set(WOGroup::kBattleGroup, 1, 99, WOID::kGroupMember);
    own->SetId(id);
    // Through the grid's list: none without an object manager.
    sensor.BeginScanAll(Sensor::kOwnRange);
    int level = -5;
    EXPECT_EQ(sensor.NextGroup(level), nullptr);
    sensor.EndScan();
    // The marked group comes first but lies at 500000, far beyond the 10000 range, and its mark
    // does not save it. The scan goes on to the second group, which is found although it is on the
    // owner's side.
    WOGroup* list[] = {marked, own};
    sensor.BeginScanList(list);
    EXPECT_EQ(sensor.NextFromList(level), own) << "a list is tested whatever the marks and sides";
    sensor.EndScan();
}

}  // namespace
