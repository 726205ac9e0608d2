// The object property database, loaded from archives the writer builds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "shell/gameclock.h"
#include "shell/propmgr.h"
#include "shell/resource.h"
#include "tests/shell/simtest.h"
#include "tools/objprop/propwriter.h"

namespace {

// Radians in one degree. The tests write angles in degrees and expect radians after loading.
constexpr float kRadian = 0.017453293f;

// Carries one database through its whole life: the writer's archive goes into a temporary folder,
// the resource system opens that folder, and the manager loads from it. The manager and the
// resource system are global, so each test has to leave them shut down for the next.
class PropertyTest : public testing::Test {
protected:
    // Writes the database into a data folder of its own and loads it.
    // (The data set behind it gives the string table.)
    bool Load(const objprop::Database& database) {
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns bool.
        std::string error;
        EXPECT_TRUE(database.Write(data.file("objprop.nob"), &error)) << error;
        // The temporary folder comes before the data set in the search list. The manager is loaded
        // only if the resource system started.
        return Start(data.path() + ":" + simtest::DataSet()) && PropertyManager::Load();
    }
    // Tests that place their own archive, or none, call this directly. A test that starts more
    // than once calls ResTerm in between.
    bool Start(const std::string& folders) {
        settings = std::make_unique<simtest::Settings>(folders);
        return ResInit(GameClock::RealTime, false, 0x4000, 200000);
    }
    // Shuts down in reverse order of the start: the manager first, then the resources it was
    // loaded from, then the settings. Some tests have already called ResTerm, so a repeated call
    // has to be harmless.
    void TearDown() override {
        PropertyManager::Release();
        ResTerm();
        settings.reset();
    }
    // The type must be in the loaded database: EXPECT records a null pointer but does not stop the
    // function before the dereference.
    static ObjectProperty& Get(int type) {
        ObjectProperty* p = PropertyManager::Instance()->Get(type);
        EXPECT_NE(p, nullptr) << type;
        return *p;
    }

    // Declared before settings, so the folder is destroyed after them.
    vextest::TempDir data;
    std::unique_ptr<simtest::Settings> settings;
};

// One record of each layout that matters: base part at 0, 68 and 48, the
// aircraft and player-aircraft kinds, a ground unit.
objprop::Database Mixed() {
    // The first argument of Add is the kind, which is also the number of the array that holds the
    // record; the second is the type number. Type 40 is thus a record of kind 7.
    objprop::Database db;
    db.Add(1, 12).SetNames("Smoke");
    db.Add(3, 30).SetNames("Raven");
    db.Add(4, 2).SetNames("Vex");
    db.Add(5, 7).SetNames("Sabre");
    db.Add(7, 40).SetNames("Seven");
    db.Add(10, 3).SetNames("Missile");
    db.SetSpecial(PropertyManager::kDeathViewCamera, 12);
    return db;
}

TEST_F(PropertyTest, RecordsAreFoundByTypeNumberWhateverTheirLayout) {
    ASSERT_TRUE(Load(Mixed()));
    PropertyManager& m = *PropertyManager::Instance();
    // The index runs from 0 to the highest type in use, so a top type of 40 gives 41 entries
    // although only six are filled.
    EXPECT_EQ(m.TypeCount(), 41);
    EXPECT_EQ(PropertyManagerMaxType(), 40);
    for (int type : {12, 30, 2, 7, 40, 3}) EXPECT_EQ(Get(type).type, type);
    EXPECT_EQ(Get(40).kind, 7u);
    // Record() gives the start of the whole record and the ObjectProperty lies inside it: 68 bytes
    // in for kind 7, 48 for kind 10. Offsets into a record have to be counted from Record(), not
    // from the object's address.
    EXPECT_EQ(Get(40).Record() + 68, reinterpret_cast<uint8_t*>(&Get(40)));
    EXPECT_EQ(Get(3).Record() + 48, reinterpret_cast<uint8_t*>(&Get(3)));
    EXPECT_STREQ(Get(2).displayName, "Vex (2)");
    EXPECT_EQ(m.SpecialType(PropertyManager::kDeathViewCamera), 12);
    EXPECT_EQ(m.Header().indexCount, 41);
}

TEST_F(PropertyTest, UnusedAndOutOfRangeNumbersGiveNull) {
    ASSERT_TRUE(Load(Mixed()));
    PropertyManager& m = *PropertyManager::Instance();
    // 0, 1, 4 and 39 are gaps within the index, and 41 is the first number past its end. A
    // negative number must not be used as a subscript either.
    for (int type : {0, 1, 4, 39, 41, 500, 65535, 70000, -1}) EXPECT_EQ(m.Get(type), nullptr) << type;
}

TEST_F(PropertyTest, NamesComeFromTheStringTableOrFromTheLongName) {
    objprop::Database db;
    db.Add(1, 5);  // no names, no ids
    objprop::Record& named = db.Add(1, 6);
    // The third name is dropped: the display name is rebuilt from the name and the type number,
    // giving "Short (6)".
    named.SetNames("Short", "", "ignored");
    objprop::Record& ids = db.Add(1, 8);
    // The short name's string also becomes the long name. A display name that comes from the
    // string table gets no type number appended, unlike a built one.
    ids.base().shortNameId = 39001;
    ids.base().displayNameId = 39000;
    objprop::Record& longOne = db.Add(1, 9);
    longOne.SetNames(std::string(300, 'x'));
    ASSERT_TRUE(Load(db));
    EXPECT_STREQ(Get(5).displayName, " (5)");
    EXPECT_STREQ(Get(6).longName, "Short");
    EXPECT_STREQ(Get(6).displayName, "Short (6)");
    EXPECT_STREQ(Get(8).shortName, "Selecting the theatre");
    EXPECT_STREQ(Get(8).longName, "Selecting the theatre");
    EXPECT_STREQ(Get(8).displayName, "Preparing the flight");
    // A long name fills its field and the display name is cut to fit.
    EXPECT_EQ(std::strlen(Get(9).displayName), 254u);
}

TEST_F(PropertyTest, ExtentsBecomeFullExtentsAndABoundingRadius) {
    objprop::Database db;
    // Extents are stored as halves and doubled at load: 2.0, 0.5 and 1.5 become 4, 1 and 3. The
    // integer copies count 256ths, so 4 gives 1024 and the half third extent gives 1.5 * 256 =
    // 384. The radius is half the largest full extent, 4 / 2 = 2.
    objprop::Record& half = db.Add(1, 1);
    half.base().extent[0] = 2.0f;
    half.base().extent[1] = 0.5f;
    half.base().extent[2] = 1.5f;
    objprop::Record& full = db.Add(1, 2);
    full.base().extent[0] = 1.0f;
    full.base().extent[1] = 1.0f;
    full.base().extent[2] = 3.0f;
    // With this flag the third extent is already full: 3.0 is not doubled, and its half is again
    // 384. The other two become 2, so the radius comes from the third, 3 / 2 = 1.5.
    full.base().thirdIsFull = 1;
    ASSERT_TRUE(Load(db));
    const ObjectProperty& a = Get(1);
    EXPECT_EQ(a.halfThirdExtent, 384);
    EXPECT_EQ(a.fullExtent[2], 768);
    EXPECT_FLOAT_EQ(a.extent[2], 3.0f);
    EXPECT_EQ(a.fullExtent[0], 1024);
    EXPECT_EQ(a.fullExtent[1], 256);
    EXPECT_FLOAT_EQ(a.radius, 2.0f);
    EXPECT_EQ(a.radiusUnits, 2);
    const ObjectProperty& b = Get(2);
    EXPECT_EQ(b.halfThirdExtent, 384);
    EXPECT_EQ(b.fullExtent[2], 768);
    EXPECT_FLOAT_EQ(b.extent[2], 3.0f);
    EXPECT_FLOAT_EQ(b.radius, 1.5f);
    EXPECT_EQ(b.FullExtent(0), Fint(2.0f));
}

TEST_F(PropertyTest, ArcsAndAnglesAreFixedUp) {
    objprop::Database db;
    objprop::Record& aircraft = db.Add(3, 1);
    // Offsets passed to Set count from the start of the record. The performance part begins at
    // 960, so 996 to 1100 fall inside it.
    aircraft.base().largestArcRange = 5000;
    // The value 0 of this arc is replaced by 200 at load, while the 7 of arc 2 stays. Its range of
    // 70000 also exceeds the stored largest range of 5000, which is raised to match.
    aircraft.SetArc(0, 70000, 0, {90, 45, 30, 0});
    aircraft.SetArc(1, 9000, 25, {10, 10, 10, 10});
    aircraft.SetArc(2, 18000, 7, {180, 0, 0, 0});
    // This field is a whole number of degrees. 45 degrees are 0.785 radians, which an integer
    // would cut to 0, so the conversion takes place when the value is read.
    aircraft.Set(1004, int32_t{45});
    aircraft.Set(996, int32_t{600});
    // This one is a fraction of the 600 set at 996: 0.5 * 600 = 300 after loading.
    aircraft.Set(1028, 0.5f);
    aircraft.Set(1016, 90.0f);
    aircraft.Set(1100, 30.0f);
    // In this pair only the rate at 1100 is an angle and gets converted; the speed at 1096 stays
    // 150.
    aircraft.Set(1096, 150.0f);
    objprop::Record& seven = db.Add(7, 2);
    // For kind 7 these two angles lie before the base part, which starts at 68.
    seven.Set(40, 90.0f);
    seven.Set(44, 180.0f);
    objprop::Record& sensors = db.Add(13, 3);
    for (int offset = 908; offset <= 928; offset += 4) sensors.Set(offset, 60.0f);
    objprop::Record& plain = db.Add(1, 4);
    ASSERT_TRUE(Load(db));
    (void)plain;

    const ObjectProperty& a = Get(1);
    EXPECT_EQ(a.Arc(0).value, 200);
    EXPECT_NEAR(a.Arc(0).angles[0], 90 * kRadian, 1e-6);
    EXPECT_NEAR(a.Arc(0).angles[1], 45 * kRadian, 1e-6);
    EXPECT_EQ(a.Arc(1).value, 0);  // the byte at 936 is cleared after the arcs
    EXPECT_EQ(a.Arc(2).value, 7);
    EXPECT_NEAR(a.Arc(2).angles[0], 3.1415927f, 1e-5);
    EXPECT_EQ(a.largestArcRange, 70000);
    const auto* perf = reinterpret_cast<const AircraftPerformance*>(a.Record() + 960);
    EXPECT_EQ(perf->wholeDegrees, 45);  // kept; truncated radians would be 0
    EXPECT_NEAR(perf->WholeDegreesInRadians(), 0.7853982f, 1e-6);
    EXPECT_FLOAT_EQ(perf->scaled1028, 300.0f);
    EXPECT_NEAR(perf->ratePerSecond, 1.5707964f, 1e-6);
    EXPECT_NEAR(perf->rates[0].rate, 30 * kRadian, 1e-6);
    EXPECT_FLOAT_EQ(perf->rates[0].speed, 150.0f);
    EXPECT_EQ(a.Limit(0), 0);

    const ObjectProperty& s = Get(2);
    EXPECT_NEAR(*reinterpret_cast<const float*>(s.Record() + 40), 1.5707964f, 1e-6);
    EXPECT_NEAR(*reinterpret_cast<const float*>(s.Record() + 44), 3.1415927f, 1e-6);
    for (int offset = 908; offset <= 928; offset += 4)
        EXPECT_NEAR(*reinterpret_cast<const float*>(Get(3).Record() + offset), 60 * kRadian, 1e-6);

    const ObjectProperty& p = Get(4);
    // A kind without arcs reports a range of 0 for each, and its limits read as kNoLimit. The
    // aircraft above has a limit of 0, so zero and "no limit" must be kept apart.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.Arc(i).range, 0);
    EXPECT_EQ(p.Limit(0), ObjectProperty::kNoLimit);
    EXPECT_EQ(p.Limit(1), ObjectProperty::kNoLimit);
}

TEST_F(PropertyTest, HardpointsAreFoundStationByStation) {
    objprop::Database db;
    objprop::Record& r = db.Add(5, 1);
    // The fourth argument is the number within the station, and a 0 there opens a new station. The
    // six entries thus form the groups {1}, {2, 3, 4} and {5, 6}. The x positions start at 1,
    // which leaves 0 free to mean "none" in the cases below.
    r.AddHardpoint(1, 0, 0, 0, true);  // station 0
    r.AddHardpoint(2, 0, 0, 0, true);  // station 1
    r.AddHardpoint(3, 0, 0, 1, false);
    r.AddHardpoint(4, 0, 0, 2, true);
    r.AddHardpoint(5, 0, 0, 0, true);  // station 2
    r.AddHardpoint(6, 0, 0, 1, true);
    ASSERT_TRUE(Load(db));
    const ObjectProperty& p = Get(1);
    ASSERT_EQ(p.HardpointCount(), 6);
    struct Case {
        int station, number;
        float x;  // 0: none
    };
    // The last three cases ask for a number past the end of a station, in the middle and at the
    // end of the list, and for a station that does not exist. A search must not run on into the
    // next station: 0/1 gives null, not the hardpoint at x = 2.
    for (const Case c : {Case{0, 0, 1}, Case{1, 0, 2}, Case{1, 1, 3}, Case{1, 2, 4}, Case{2, 1, 6}, Case{0, 1, 0},
                         Case{2, 2, 0}, Case{3, 0, 0}}) {
        const PropertyHardpoint* h = p.FindHardpoint(c.station, c.number);
        EXPECT_EQ(h ? h->position[0] : 0.0f, c.x) << c.station << "/" << c.number;
    }
    // An unloaded hardpoint is still found and still counts in the numbering.
    EXPECT_EQ(p.FindHardpoint(1, 1)->loaded, 0);
}

TEST_F(PropertyTest, CanEngageTakesTheFirstMatchingMaskAndTheGroundLimits) {
    objprop::Database db;
    db.Add(10, 1);
    db.Add(11, 2).Set(kGroundTargetsOnlyByte, uint8_t{1});
    db.Add(12, 3).Set(kAirTargetsOnlyByte, uint8_t{1});
    ASSERT_TRUE(Load(db));
    // The second mask accepts the tank's 4 through 255 and its 1 through the mask 1, but the
    // truck's 2 has no bit in common with 1. The last argument is the number of masks to look at,
    // so with 1 the tank finds no match.
    const EngageMask masks[] = {{1, 1, 7, 0}, {2, 255, 1, 0}};
    WOFlags fighter;
    fighter.Set(1, 1, 1);
    // New flags start in the on-ground state, so the fighter has to be lifted explicitly; the
    // ground-only and air-only records tell their targets apart by this state.
    fighter.SetState(WOFlags::kOnGround, false);
    WOFlags tank;
    tank.Set(2, 4, 1);  // on the ground
    WOFlags truck;
    truck.Set(2, 4, 2);
    EXPECT_TRUE(Get(1).CanEngage(fighter, masks, 2));
    EXPECT_TRUE(Get(1).CanEngage(tank, masks, 2));
    EXPECT_FALSE(Get(1).CanEngage(truck, masks, 2));
    EXPECT_FALSE(Get(1).CanEngage(tank, masks, 1));
    EXPECT_FALSE(Get(2).CanEngage(fighter, masks, 2));
    EXPECT_TRUE(Get(2).CanEngage(tank, masks, 2));
    EXPECT_TRUE(Get(3).CanEngage(fighter, masks, 2));
    EXPECT_FALSE(Get(3).CanEngage(tank, masks, 2));
}

TEST_F(PropertyTest, ThePlayerAircraftKeepsABackupOfItsStoreBlocks) {
    objprop::Database db;
    objprop::Record& vex = db.Add(4, 1);
    vex.Set(kCurrentBlockSet.first, int32_t{11});
    // Words at the start of the first block and of the last of the following blocks are marked, so
    // a copy that stops short is noticed.
    vex.Set(kCurrentBlockSet.rest + 8 * kPropertyBlockSize, int32_t{12});
    vex.Set(kAlternativeBlockSet.first, int32_t{21});
    vex.Set(kAlternativeBlockSet.rest + 8 * kPropertyBlockSize, int32_t{22});
    ASSERT_TRUE(Load(db));
    ObjectProperty& p = Get(1);
    auto word = [&](int offset) { return *reinterpret_cast<const int32_t*>(p.Record() + offset); };
    const int last = 8 * kPropertyBlockSize;
    // The backup is taken at load. Selecting the alternative set overwrites the current one, so
    // without the backup the 11 and 12 could not be restored by SelectBlockSet(false).
    EXPECT_EQ(word(kBackupBlockSet.first), 11);
    EXPECT_EQ(word(kBackupBlockSet.rest + last), 12);
    p.SelectBlockSet(true);
    EXPECT_EQ(word(kCurrentBlockSet.first), 21);
    EXPECT_EQ(word(kCurrentBlockSet.rest + last), 22);
    p.SelectBlockSet(false);
    EXPECT_EQ(word(kCurrentBlockSet.first), 11);
    EXPECT_EQ(word(kCurrentBlockSet.rest + last), 12);
}

TEST_F(PropertyTest, TheViewScaleFollowsTheScreenAndTheFieldOfView) {
    objprop::Database db;
    objprop::Record& r = db.Add(1, 1);
    r.base().extent[0] = 3.0f;  // doubled at load: 6, 8, 0 -> length 10
    r.base().extent[1] = 4.0f;
    db.Add(1, 2);  // size 0: at least 1
    ASSERT_TRUE(Load(db));
    const double fov = 1.0, w = 640;
    const double k = std::cos(fov / 2) / (w / 2) / (1 / std::sin(fov / 2) - std::sin(fov / 2) / (w / 2));
    PropertyManager::Instance()->SetViewScale(640, 1.0f);
    // Compared as a ratio because the expected value, a squared length over k, is about 58
    // million, where an absolute tolerance would mean little.
    EXPECT_NEAR(Get(1).viewScale / ((10 / k) * (10 / k)), 1.0, 1e-5);
    EXPECT_FLOAT_EQ(Get(2).viewScale, 1.0f);
    // The length of (3, 4, 12) is 13. The half angle here is 35 degrees, not half of the field of
    // view set above, and 320 is half the screen width: 13 * 320 / tan(35°) is about 5941.
    EXPECT_NEAR(ProjectedSize(3, 4, 12), 13 / (std::tan(0.6108652353286743) / 320), 1e-2);
}

TEST_F(PropertyTest, AResourceThatDoesNotHoldItsArraysIsRefused) {
    objprop::Database db;
    db.Add(3, 1);
    nob::Blob blob = db.Build();
    // Claim a second record that the resource does not hold.
    blob.SetU32(offsetof(PropertyHeader, arrays) + 2 * sizeof(PropertyHeader::Array) + 4, 2);
    nob::Archive archive(objprop::kIdBase);
    archive.Add(ResTypeCode("OPRP"), blob);
    std::string error;
    ASSERT_TRUE(archive.Write(data.file("objprop.nob"), &error)) << error;
    ASSERT_TRUE(Start(data.path()));
    simtest::LogCapture log;
    EXPECT_FALSE(PropertyManager::Load());
    EXPECT_EQ(PropertyManager::Instance(), nullptr);
    EXPECT_TRUE(log.Has("ERROR: objprop.nob: array 3 (2 records) does not fit the resource")) << log.All();
    // Without a manager the highest type is reported as 0.
    EXPECT_EQ(PropertyManagerMaxType(), 0);
}

TEST_F(PropertyTest, WreckageListsAreReadWhateverTheLayout) {
    objprop::Database db;
    // Each pair is split over two parallel lists, types and values, that share one index. A record
    // without wreckage has a count of 0 and null lists.
    db.Add(4, 1).SetWreckage({{60, 7}, {61, 8}, {62, 9}});
    db.Add(10, 2).SetWreckage({{63, -1}});  // base part at 48
    db.Add(1, 3);
    ASSERT_TRUE(Load(db));
    const ObjectProperty& aircraft = Get(1);
    ASSERT_EQ(aircraft.wreckCount, 3);
    EXPECT_EQ(aircraft.wreckTypes.get()[2], 62);
    EXPECT_EQ(aircraft.wreckValues.get()[0], 7);
    EXPECT_EQ(Get(2).wreckTypes.get()[0], 63);
    EXPECT_EQ(Get(2).wreckValues.get()[0], -1);
    EXPECT_EQ(Get(3).wreckCount, 0);
    EXPECT_EQ(Get(3).wreckTypes.get(), nullptr);
}

// A resource whose words the writer made are changed after the fact.
class DamagedPropertyTest : public PropertyTest {
protected:
    // Overwrites one 32-bit word after the writer has finished, so the loader's own checks are
    // what the test meets. The offset at counts from the start of the resource; SetU32 ignores one
    // outside it, which would leave the database undamaged. Only the temporary folder is searched
    // here, so there is no string table.
    bool LoadChanged(const objprop::Database& db, size_t at, uint32_t word) {
        nob::Blob blob = db.Build();
        blob.SetU32(at, word);
        nob::Archive archive(objprop::kIdBase);
        archive.Add(ResTypeCode("OPRP"), blob);
        std::string error;
        EXPECT_TRUE(archive.Write(data.file("objprop.nob"), &error)) << error;
        return Start(data.path()) && PropertyManager::Load();
    }
    // The first record follows the header directly. Adding the offset of an ObjectProperty field
    // hits that field only for kinds whose base part starts at 0, such as kind 1.
    static constexpr size_t kFirstRecord = sizeof(PropertyHeader);
};

TEST_F(DamagedPropertyTest, WreckageBeyondTheResourceIsRefused) {
    objprop::Database db;
    db.Add(1, 1).SetWreckage({{2, 0}, {3, 0}});
    struct Case {
        size_t field;
        uint32_t word;
    };
    // A count past the lists, and a negative one.
    for (const Case c : {Case{offsetof(ObjectProperty, wreckCount), 100000},
                         Case{offsetof(ObjectProperty, wreckCount), 0xFFFFFFFF}}) {
        // A new capture for each case keeps an earlier message from satisfying the check.
        simtest::LogCapture log;
        EXPECT_FALSE(LoadChanged(db, kFirstRecord + c.field, c.word)) << c.word;
        EXPECT_EQ(PropertyManager::Instance(), nullptr);
        EXPECT_TRUE(log.Has("ERROR: objprop.nob: the wreckage of record 0 of array 1 does not fit the resource"))
            << log.All();
        // The next case calls Start again, so the resource system has to be closed here and not
        // only in TearDown.
        ResTerm();
    }
}

TEST_F(DamagedPropertyTest, ArraysThatOverlapTheHeaderOrEachOtherAreRefused) {
    objprop::Database db;
    db.Add(1, 1);
    db.Add(14, 2);
    const size_t arrays = offsetof(PropertyHeader, arrays);
    // Array 1 moved onto the header; array 14 onto array 1.
    for (const auto& [at, word] : {std::pair{arrays, 0u}, std::pair{arrays + 13 * sizeof(PropertyHeader::Array),
                                                                   uint32_t(kFirstRecord)}}) {
        simtest::LogCapture log;
        // The changed word is the offset of an array within the resource: 0 is where the header
        // lies, and kFirstRecord is where array 1 already lies. Array 14 is element 13 of the
        // table.
        EXPECT_FALSE(LoadChanged(db, at, word)) << at;
        EXPECT_TRUE(log.Has("array 1 (1 records) does not fit the resource") || log.Has("two arrays of records overlap"))
            << log.All();
        ResTerm();
    }
}

// Construction writes each hardpoint's slot word: a table laid over the
// header would move the arrays under the loader.
TEST_F(DamagedPropertyTest, AHardpointTableOverTheHeaderIsRefused) {
    objprop::Database db;
    db.Add(3, 1).AddHardpoint(0, 1, 0, 0, true);
    simtest::LogCapture log;
    // Byte 884 of this record holds the offset of its hardpoint table; 4 places the table inside
    // the header.
    EXPECT_FALSE(LoadChanged(db, kFirstRecord + 884, 4));
    EXPECT_EQ(PropertyManager::Instance(), nullptr);
    EXPECT_TRUE(log.Has("ERROR: objprop.nob: the hardpoints of record 0 of array 3 do not fit the resource"))
        << log.All();
    ResTerm();
}

TEST_F(PropertyTest, AMissingArchiveLeavesNoManager) {
    // The resource system starts without the archive, so the failure comes from the manager's own
    // load.
    ASSERT_TRUE(Start(data.path()));
    EXPECT_FALSE(PropertyManager::Load());
    EXPECT_EQ(PropertyManager::Instance(), nullptr);
}

TEST_F(PropertyTest, ADuplicateTypeNumberIsFatal) {
    objprop::Database db;
    db.Add(3, 9).SetNames("Raven");
    db.Add(1, 9).SetNames("Smoke");
    const std::string log = data.file("child.log");
    // The duplicate ends the process, so it runs in a child that logs to a file the parent can
    // read afterwards. An EXPECT that fails inside the child does not count in the parent, which
    // judges only the exit code and the log.
    const vextest::ChildResult result = vextest::RunInChild([&] {
        debug_open(log.c_str(), false, 0);
        Load(db);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 3);
    // Array 1 is indexed before array 3.
    EXPECT_NE(vextest::ReadFile(log).find("ERROR: object Raven (9)(9) has same id as object Smoke (9)"),
              std::string::npos)
        << vextest::ReadFile(log);
}

}  // namespace
