// The sector grid: filing, upkeep, range queries and the segment test.
#include <gtest/gtest.h>

#include <algorithm>

#include "campaign/theatdesc.h"
#include "tests/support/testsupport.h"
#include "tests/world/worldtest.h"
#include "tests/world/wotest.h"
#include "world/gridmgr.h"

namespace {

using worldtest::At;

constexpr int kAir = WOFlags::kAircraft;
using worldtest::World;

constexpr int kGround = WOFlags::kGroundForce;
constexpr int kPassive = WOFlags::kPassive;
constexpr int kNaval = WOFlags::kNaval;

// A theatre of 4 x 4 sectors (16384 units a side, plus the edge column and
// row the grid adds).
const TheatreDesc kTheatre(1, 16383, 16383);

template <class List, class T>
bool Holds(const List& list, T* item) {
    // Compares pointers, so a match means the very same group or object, not one with equal
    // contents.
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A test makes its groups through the helpers first and then calls Build, which hands the four
// lists to the grid. The grid is declared last, so it is destroyed before the lists and the world
// whose groups it was built from.
class GridTest : public testing::Test {
protected:
    void Build(const TheatreDesc* theatre = &kTheatre) {
        grid.Build(theatre, flights, legions, clusters, battleGroups);
    }
    WOGroup* Legion(std::vector<WOPosition> at, int number = 0) {
        WOGroup* g = world.Group(WOGroup::kLegion, kGround, std::move(at), number);
        legions.Append(g);
        return g;
    }
    WOGroup* Cluster(std::vector<WOPosition> at, int number = 0) {
        WOGroup* g = world.Group(WOGroup::kCluster, kPassive, std::move(at), number);
        // A cluster goes in at the index of its number where the other helpers append, so two
        // clusters in one test need different numbers.
        clusters.SetAt(number, g);
        return g;
    }
    WOGroup* BattleGroup(std::vector<WOPosition> at, int number = 0) {
        WOGroup* g = world.Group(WOGroup::kBattleGroup, kNaval, std::move(at), number);
        battleGroups.Append(g);
        return g;
    }
    WOGroup* Flight(std::vector<WOPosition> at, int number = 0) {
        WOGroup* g = world.Flight(std::move(at), number);
        flights.Append(g);
        return g;
    }

    vextest::LogCapture log;
    World world;
    GroupList flights, legions, clusters, battleGroups;
    GridManager grid;
};

TEST_F(GridTest, QueryCentredOffTheMapFindsTheEdgeSectorsGroups) {
    WOGroup* west = Legion({At(100, 6000)});
    WOGroup* south = Flight({At(6000, 50, 500)});
    WOGroup* far = Legion({At(9000, 9000)}, 1);
    Build();

    // The centre is 1000 units west of the map, but a range of 1500 reaches x = 500 and so covers
    // the legion at x = 100. The southern query works the same way: -800 + 1000 reaches y = 200,
    // past the flight at y = 50.
    const auto& fromWest = grid.GroupsInRange(At(-1000, 6000), 1500, 1500, false, nullptr);
    EXPECT_TRUE(Holds(fromWest, west));
    EXPECT_FALSE(Holds(fromWest, far));
    const auto& fromSouth = grid.GroupsInRange(At(6000, -800), 1000, 1000, false, nullptr);
    EXPECT_TRUE(Holds(fromSouth, south));
    EXPECT_TRUE(log.With("WARNING:").empty()) << log.All();
}

TEST_F(GridTest, BoxAtNegativeCoordinatesIsEmptyWithAWarning) {
    Legion({At(10, 10)});
    Flight({At(20, 20)});
    Build();
    // The box runs from x = -6000 to -4000, so no part of it touches the map, unlike a query that
    // is only centred outside. The result is an empty list and a logged warning, not a clamp to
    // the edge sectors, where the legion at (10,10) is.
    EXPECT_TRUE(grid.GroupsInRange(At(-5000, 100), 1000, 1000, false, nullptr).empty());
    EXPECT_TRUE(log.Has("WARNING: Entire test area off the map in GroupsInRange!")) << log.All();
    EXPECT_TRUE(grid.FlightsInRange(At(100, -5000), 1000, false, nullptr).empty());
    EXPECT_TRUE(log.Has("WARNING: Entire test area off the map in FlightsInRange!")) << log.All();
    EXPECT_TRUE(log.Has(" - pos (100,-5000,0), range 1000")) << log.All();
}

TEST_F(GridTest, VerifyRefilesAMovedFlight) {
    WOGroup* flight = Flight({At(1000, 1000, 300)});
    Build();
    const int before = grid.RecordedSector(flight);
    EXPECT_EQ(before, grid.SectorOf(At(1000, 1000)));

    // Position() hands out a reference, so this write cannot tell the grid anything; the Verify
    // call after it does the refiling. With sectors of 4096 units the flight goes from column 0,
    // row 0 to column 2, row 1.
    flight->FirstMember()->Position() = At(9000, 5000, 300);
    grid.Verify(flights, battleGroups);
    EXPECT_EQ(grid.RecordedSector(flight), grid.SectorOf(At(9000, 5000)));
    EXPECT_TRUE(Holds(grid.FlightsInRange(At(9000, 5000, 300), 100, true, nullptr), flight));
    EXPECT_FALSE(Holds(grid.FlightsInRange(At(1000, 1000), 3000, false, nullptr), flight));
    // The record it left is gone with its last group.
    EXPECT_EQ(grid.MobileRecordCount(), 1);

    // Leaving the map files it nowhere until it comes back.
    flight->FirstMember()->Position() = At(-50, 5000, 300);
    // A flight off the map has recorded sector -1 and holds no mobile record, and no warning is
    // logged for it. It stays in the flights list, which is how the later Verify can file it
    // again.
    grid.Verify(flights, battleGroups);
    EXPECT_EQ(grid.RecordedSector(flight), -1);
    EXPECT_EQ(grid.MobileRecordCount(), 0);
    flight->FirstMember()->Position() = At(50, 50, 300);
    grid.Verify(flights, battleGroups);
    EXPECT_TRUE(Holds(grid.FlightsInRange(At(50, 50, 300), 10, true, nullptr), flight));
    EXPECT_TRUE(log.With("WARNING:").empty()) << log.All();
}

TEST_F(GridTest, AirQueryHighAboveTheTerrainFindsNoGroundGroups) {
    WOGroup* legion = Legion({At(3000, 3000)});
    WOGroup* cluster = Cluster({At(3100, 3000)});
    WOGroup* ships = BattleGroup({At(3000, 3100)});
    WOGroup* flight = Flight({At(3050, 3050, 9000)});
    Build();

    // The ground groups and ships stand at height 0, far below a query centred at 9000 with a
    // range of 500, so only the flight is left although all four are close in x and y.
    const auto& high = grid.GroupsInRange(At(3000, 3000, 9000), 500, 500, false, nullptr);
    EXPECT_TRUE(Holds(high, flight));
    EXPECT_FALSE(Holds(high, legion) || Holds(high, cluster) || Holds(high, ships));
    EXPECT_TRUE(grid.ObjectsInRange(At(3000, 3000, 9000), 500, true, nullptr).size() == 1);
    // The same question asked low finds all four, in the order of a sector.
    const auto& low = grid.GroupsInRange(At(3000, 3000, 100), 500, 500, false, nullptr);
    // The whole vector is compared, so order counts: the cluster comes first although the legion
    // was made before it. The flight at height 9000 is expected too, 8900 units above the centre,
    // so height does not leave it out here.
    EXPECT_EQ(low, (std::vector<WOGroup*>{cluster, legion, ships, flight}));
}

TEST_F(GridTest, AOneRowTheatreAnswersQueriesAtAnyHeight) {
    // 2000 units north to south is less than one 4096-unit sector, which leaves a single row,
    // while the width still spans four sectors.
    const TheatreDesc narrow(1, 16383, 2000);  // one sector row
    WOGroup* flight = Flight({At(3000, 1000, 6000)});
    Build(&narrow);
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_TRUE(Holds(grid.FlightsInRange(At(3000, 1000, 6000), 200, true, nullptr), flight));
    EXPECT_TRUE(log.With("WARNING:").empty()) << log.All();
}

// A null theatre is accepted by Build: it logs a warning and files everything in one sector, so
// queries still find their groups.
TEST_F(GridTest, WithoutATheatreTheGridIsOneSector) {
    WOGroup* flight = Flight({At(100, 100)});
    Build(nullptr);
    EXPECT_EQ(grid.SectorCount(), 1);
    EXPECT_TRUE(log.Has("WARNING: No theatre description: the sector grid is one sector")) << log.All();
    EXPECT_TRUE(Holds(grid.FlightsInRange(At(100, 100), 10, true, nullptr), flight));
}

TEST_F(GridTest, WideningFindsAGroupWhoseBoxTheQueryOnlyTouches) {
    // Filed in sector 0 by its first member, reaching well into sector 1;
    // the highest group number has its cached box too.
    Legion({At(500, 500)}, 0);
    // x = 3900 lies in sector column 0 (below 4096), while the query box from 6900 to 7500 lies
    // wholly in column 1. The group's own box reaches 7000 and overlaps the query by 100 units, so
    // it is found only if the search looks beyond the sectors the query covers. Numbers 1 to 4 are
    // unused, which leaves a gap below the highest number.
    WOGroup* spread = Legion({At(3900, 500), At(7000, 500)}, 5);
    Build();
    const auto& found = grid.GroupsInRange(At(7200, 500), 300, 300, true, nullptr);
    EXPECT_TRUE(Holds(found, spread));
    EXPECT_EQ(found.size(), 1u);
    EXPECT_TRUE(Holds(grid.ObjectsInRange(At(7200, 500), 300, true, nullptr), spread->Member(1)));
}

// A legion outside the map when the grid is built is logged as an error with its number and
// position, and gets no static record.
TEST_F(GridTest, OffMapLegionsAreReportedAndLeftOut) {
    Legion({At(-10, 500)}, 3);
    Build();
    EXPECT_TRUE(log.Has("ERROR: Legion 3 placed off map at -10,500,0")) << log.All();
    EXPECT_EQ(grid.StaticRecordCount(), 0);
}

// The legion is a static group and the flight a mobile one, so removal is checked for both kinds
// of record. A removed flight reports sector -1, the same answer as one that has left the map.
TEST_F(GridTest, RemovedGroupsAreFoundByNoQuery) {
    WOGroup* legion = Legion({At(3000, 3000)});
    WOGroup* flight = Flight({At(3000, 3000)});
    Build();
    grid.RemoveGroup(legion);
    grid.RemoveGroup(flight);
    EXPECT_TRUE(grid.GroupsInRange(At(3000, 3000), 100, 100, false, nullptr).empty());
    EXPECT_EQ(grid.RecordedSector(flight), -1);
}

// The segment test: which of the objects a path passes is hit.
struct Segment {
    const char* name;
    WOPosition start, end;
};

// Each path runs against the same three flights, so the result must not depend on the order in
// which the sectors are visited.
class CollisionTest : public GridTest, public testing::WithParamInterface<Segment> {};

// Two aircraft on the path, in different sectors; the launcher sits at the
// start in a flight of its own.
TEST_P(CollisionTest, TheNearerHitIsReturnedAndNeverTheLauncher) {
    const Segment& s = GetParam();
    // One object a quarter of the way, one three quarters: the near one is
    // in the sector the visit reaches last when the path runs west.
    const auto along = [&](int quarters) {
        // For the path West, from x = 6000 to 3000, along(1) is 5250 and along(3) is 3750. These
        // fall on either side of the sector border at 4096, as the two points do on the other
        // paths.
        return At(s.start.x.Units() + (s.end.x.Units() - s.start.x.Units()) * quarters / 4,
                  s.start.y.Units() + (s.end.y.Units() - s.start.y.Units()) * quarters / 4, 500);
    };
    // The launcher sits exactly at the start, so it would be the nearest hit of all if it were not
    // passed as the object to leave out.
    WOGroup* launcher = Flight({s.start}, 0);
    WOGroup* near = Flight({along(1)}, 1);
    WOGroup* far = Flight({along(3)}, 2);
    Build();
    // The radius is in 256ths of a unit, so 20 * 256 means 20 units.
    const WorldObject* hit = grid.CheckCollisions(s.start, s.end, 20 * 256, nullptr, launcher->FirstMember());
    EXPECT_EQ(hit, near->FirstMember());
    EXPECT_NE(hit, far->FirstMember());

    // Once the near one is gone the far one, halfway down a long path, is
    // hit too: the whole path is tested, not only its start.
    near->FirstMember()->Position() = At(15000, 15000, 500);
    // The near flight now sits in another sector, well away from every path, and must be refiled
    // before the next query.
    grid.Verify(flights, battleGroups);
    EXPECT_EQ(grid.CheckCollisions(s.start, s.end, 20 * 256, nullptr, launcher->FirstMember()), far->FirstMember());
    // Nothing beside the path within the radius: no hit.
    far->FirstMember()->Position() = along(3) + At(0, 0, 100);
    // 100 units above the path is beyond the 20-unit radius. Only the height changed, so the
    // flight is still in its recorded sector and no Verify is needed.
    EXPECT_EQ(grid.CheckCollisions(s.start, s.end, 20 * 256, nullptr, launcher->FirstMember()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothWays, CollisionTest,
                         testing::Values(Segment{"East", At(3000, 2000, 500), At(6000, 2000, 500)},
                                         Segment{"West", At(6000, 2000, 500), At(3000, 2000, 500)},
                                         Segment{"North", At(2000, 3000, 500), At(2000, 7000, 500)},
                                         Segment{"SouthWest", At(7000, 7000, 500), At(3000, 3000, 500)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridTest, CollisionTestOffTheMapIsNullWithAWarning) {
    Flight({At(100, 100, 500)});
    Build();
    // Start and end both have negative x, and the one-unit radius does not bring the path back
    // onto the map. The log prints that radius in whole units: 256 becomes 1.
    EXPECT_EQ(grid.CheckCollisions(At(-900, 100, 500), At(-500, 100, 500), 256, nullptr, nullptr), nullptr);
    EXPECT_TRUE(log.Has("WARNING: Entire test area off the map in CheckCollisions!")) << log.All();
    EXPECT_TRUE(log.Has(" - start (-900,100,500), end (-500,100,500), Collision Radius 1")) << log.All();
}

// ---- what the grid takes from the object types

class GridTypesTest : public wotest::World {
protected:
    // The property records must be in the database before Start brings up the world with it. The
    // types get different radii so that a test can tell which one the grid used.
    void SetUp() override {
        objprop::Database db;
        auto add = [&](int kind, uint16_t type, int category, float radius) {
            objprop::Record& r = db.Add(kind, type);
            r.SetNames("T");
            r.SetClass(category, 1, 0, false);
            r.base().hitPoints = 100;
            // The first extent is what the grid is expected to report and use as the type's
            // radius.
            r.base().extent[0] = radius;
        };
        add(3, wotest::kAircraft, kAir, 60.0f);
        add(10, wotest::kWeapon, WOFlags::kWeapon, 1.0f);
        add(5, wotest::kWreck, kGround, 5.0f);
        add(1, wotest::kFragile, WOFlags::kEffect, 1.0f);
        add(14, wotest::kPassive, kPassive, 20.0f);
        add(14, wotest::kNoFactory, kPassive, 150.0f);  // the highest type number
        Start(db, wotest::ObjectTypes());
    }
    GroupList none;
    GridManager grid;
};

TEST_F(GridTypesTest, CategoryRadiiIncludeEveryTypeTheHighestToo) {
    grid.Build(&kTheatre, none, none, none, none);
    // Two passive types are registered, with radii 20 and 150, and the category takes the larger.
    // The 150 belongs to the highest type number, so a scan that stopped one type short would
    // answer 20.
    EXPECT_EQ(grid.CategoryRadius(kPassive), 150);
    EXPECT_EQ(grid.CategoryRadius(kAir), 60);
    EXPECT_EQ(grid.CategoryRadius(kGround), 5);
}

TEST_F(GridTypesTest, ObjectsTouchingReachesTheLargestRadiusOfTheCategory) {
    worldtest::TestFlight flight(WOGroup::kFlight, 1, 0);
    wotest::TestObject* a = Make(wotest::kAircraft);
    wotest::TestObject* b = Make(wotest::kAircraft);
    a->Position() = At(3000, 2000, 500);
    b->Position() = At(3110, 2000, 500);  // 110 units: within 60 + 60
    flight.AddMember(a);
    flight.AddMember(b);
    GroupList flights;
    flights.Append(&flight);
    grid.Build(&kTheatre, flights, none, none, none);
    const WOFlags aircraft = WOFlags::FromBytes(0, 0x70, kAir, 0xFF);
    // The object asked about is part of its own result, so a comes back together with b.
    EXPECT_EQ(grid.ObjectsTouching(a, &aircraft), (std::vector<WorldObject*>{a, b}));
    // b is 10 units from this point and a is 100, both within the range of 500, so distance
    // decides.
    EXPECT_EQ(grid.NearestObject(At(3100, 2000, 500), 500, &aircraft), b);
    // The result is indexed by type number; both aircraft share one type and are counted together.
    EXPECT_EQ(grid.CountTypesInRange(At(3000, 2000, 500), 500, true, nullptr)[wotest::kAircraft], 2);
    // 130 units is more than the two radii together (120), so b drops out. x = 3130 is still in
    // the same sector, so the grid needs no Verify after the move.
    b->Position() = At(3130, 2000, 500);
    EXPECT_EQ(grid.ObjectsTouching(a, &aircraft), (std::vector<WorldObject*>{a}));
    // The members are destroyed by hand while the flight that holds them and the fixture's world
    // both still exist.
    flight.DestroyMembers();
}

TEST_F(GridTypesTest, APathHitsAnObjectWithinItsOwnRadius) {
    worldtest::TestFlight flight(WOGroup::kFlight, 1, 0);
    wotest::TestObject* aircraft = Make(wotest::kAircraft);
    aircraft->Position() = At(3000, 2050, 500);
    flight.AddMember(aircraft);
    GroupList flights;
    flights.Append(&flight);
    grid.Build(&kTheatre, flights, none, none, none);
    // 50 units beside the path: inside its 60-unit radius.
    EXPECT_EQ(grid.CheckCollisions(At(2000, 2000, 500), At(4000, 2000, 500), 256, nullptr, nullptr), aircraft);
    aircraft->Position() = At(3000, 2070, 500);
    // 70 units beside the path is too far even when the path's own radius of 1 unit is added to
    // the aircraft's 60. The move stays inside the sector, so the miss comes from the distance and
    // not from an outdated record.
    EXPECT_EQ(grid.CheckCollisions(At(2000, 2000, 500), At(4000, 2000, 500), 256, nullptr, nullptr), nullptr);
    flight.DestroyMembers();
}

}  // namespace
