// The planner's routes: threat grids painted by the enemy's forces, the
// cheapest way across a cost grid, every route shape of the waypoint
// generator from a fixed seed, and the board's patrols set against the
// enemy flights that cross them.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "campaign/bestpath.h"
#include "campaign/board.h"
#include "tests/campaign/planfix.h"
#include "tests/support/testsupport.h"
#include "world/waypoint.h"

namespace {

using planfix::At;
using planfix::kNode;
// Checks route planning from the bottom up: painting threats into grid cells, finding a cheap way
// over a cost grid, reading the waypoint table, generating routes from these, and marking the
// patrols a route runs into. Generator and board tests get a fresh planfix::World each, add
// flights to a side, run the planner and read the waypoints back from the flight. Random numbers
// and the start height stagger carry over from one route to the next, so the order of calls
// matters. Some switches are environment variables cached by ReadSwitches, and the tests put them
// back.
constexpr float kMile = 1609.344f;

// ---- threat grids --------------------------------------------------------------

class ThreatGridTest : public testing::Test {
protected:
    // The switches are cached: clearing the variables has no effect until ReadSwitches runs, and a
    // value left over from the shell or an earlier test would change the radii.
    void SetUp() override {
        unsetenv("testThreatHigh");
        unsetenv("testThreatLow");
        ThreatGridManager::ReadSwitches();
        grids_.BuildEmpty({0, 160000, 160000, 0}, {0, 2000, 4000, 8000, 16000}, &seed_);
    }
    void TearDown() override {
        unsetenv("testThreatHigh");
        unsetenv("testThreatLow");
        ThreatGridManager::ReadSwitches();
    }
    int Cell(int level, int x, int y, int k = 0) { return grids_.Grid(level)->CellAt(x, y)[k]; }
    RandSeed seed_{3};
    ThreatGridManager grids_;
};

// Levels stand at 0, 2000, 4000, 8000 and 16000 metres and a cell is 8000 metres, so level 3 is
// one cell up and still within reach, while level 4 is two up.
TEST_F(ThreatGridTest, ASphereOfOneCellPaintsTheLevelsWithinItsReach) {
    grids_.AddThreat(2000, 10, 10, 50, 0, 0, 0);  // reach 1 cell
    for (int level = 0; level < 4; ++level) EXPECT_EQ(Cell(level, 10, 10), 50) << level;
    EXPECT_EQ(Cell(4, 10, 10), 0);
}

// Radius 16000 gives a reach n of 3 cells, with B = n * n and C = B / 2. Up to a squared distance
// d2 of C the full value is painted, then value * (1 - (d2 - C) / B), and nothing beyond B. At (2,
// 2) d2 is 8, and 100 * (1 - 3.5 / 9) is cut to 61; one cell up adds 1 to d2, so level 3 gets 50
// there.
TEST_F(ThreatGridTest, AFadesWithTheSquaredDistanceToItsReach) {
    grids_.AddThreat(16000, 10, 10, 100, 60, 30, 9);
    struct Case {
        int dx, dy, level, expected;
    };
    // n = 3, B = 9, C = 4.5; 8000 metres is one cell up.
    const Case cases[] = {
        {0, 0, 0, 100}, {2, 0, 0, 100}, {1, 1, 0, 100},
        {2, 1, 0, int(100 * (1.0f - 0.5f / 9.0f))}, {2, 2, 0, int(100 * (1.0f - 3.5f / 9.0f))},
        {3, 0, 0, 50}, {3, 1, 0, 0},
        {1, 1, 3, 100}, {2, 0, 3, int(100 * (1.0f - 0.5f / 9.0f))}, {2, 2, 3, 50}, {3, 0, 3, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Cell(c.level, 10 + c.dx, 10 + c.dy), c.expected) << c.dx << "," << c.dy;
    EXPECT_EQ(Cell(0, 10, 10, 3), 9);
    EXPECT_EQ(Cell(0, 8, 10, 1), 60);
}

// 255 marks a cell off the map, so the sum 200 + 200 has to stop at 254, or a heavily threatened
// cell would turn into an off-map one.
TEST_F(ThreatGridTest, ThreatsAddUpToTwoHundredFiftyFourAndOffMapCellsStay) {
    grids_.Grid(0)->CellAt(11, 10)[0] = ThreatGrid::kOffMap;
    grids_.AddThreat(2000, 10, 10, 200, 0, 0, 0);
    grids_.AddThreat(2000, 10, 10, 200, 0, 0, 0);
    EXPECT_EQ(Cell(0, 10, 10), 254);
    EXPECT_EQ(Cell(0, 11, 10), 255);
}

// The switch replaces the radius passed in. With reach 2, B is 4 and C is 2, so column 12, two
// cells out, gets 10 * (1 - 2 / 4) = 5.
TEST_F(ThreatGridTest, TheTestSwitchesSetEveryRadius) {
    setenv("testThreatLow", "1", 1);
    ThreatGridManager::ReadSwitches();
    grids_.AddThreat(80000, 10, 10, 10, 0, 0, 0);  // 10000 metres: reach 2
    EXPECT_EQ(Cell(0, 12, 10), 10 * 1 > 0 ? int(10 * (1.0f - (4.0f - 2.0f) / 4.0f)) : 0);
    EXPECT_EQ(Cell(0, 13, 10), 0);
    // testThreatLow is still set here, so this also shows that testThreatHigh wins. Column 16 is
    // 11 cells out, far beyond a radius of 1000 or 10000 metres.
    setenv("testThreatHigh", "1", 1);
    ThreatGridManager::ReadSwitches();
    grids_.AddThreat(1000, 5, 5, 10, 0, 0, 0);  // 80000 metres: reach 16
    EXPECT_GT(Cell(0, 5 + 11, 5), 0);
}

// Below is meant strictly: 4000 belongs to the 2000 level, and 0 has no level under it, so callers
// have to expect kNoLevel.
TEST_F(ThreatGridTest, TheLevelOfAnAltitudeIsTheHighestBelowIt) {
    EXPECT_EQ(grids_.LevelFor(50), 0);
    EXPECT_EQ(grids_.LevelFor(16001), 4);
    EXPECT_EQ(grids_.LevelFor(0), ThreatGridManager::kNoLevel);
    EXPECT_EQ(grids_.LevelFor(4000), 1);
}

// Column -4 becomes 0 and row 99 the last row, so a stray index still gives a real cell. MARL
// takes effect without ReadSwitches, unlike the threat switches.
TEST_F(ThreatGridTest, CellsOutsideTheGridAreClampedAndSaidSoUnderMarl) {
    setenv("MARL", "1", 1);
    vextest::LogCapture log;
    uint8_t* corner = grids_.Grid(0)->CellAt(-4, 99);
    unsetenv("MARL");
    EXPECT_EQ(corner, grids_.Grid(0)->CellAt(0, grids_.Height() - 1));
    EXPECT_EQ(log.With("*** WARNING *** gridX (-4) < 0").size(), 1u) << log.All();
    EXPECT_EQ(log.With("*** WARNING *** gridY (99) >= gridHeight").size(), 1u);
}

// The point is the cell's low corner plus one draw modulo 4000 for x, then one for y. The copied
// generator predicts both, and equal seeds afterwards show that exactly two numbers were drawn; a
// different count would shift the later results of a fixed seed.
TEST_F(ThreatGridTest, CellGeometryAndRandomPointsDrawTwice) {
    int c = 0, r = 0;
    grids_.CellOf(At(16500, 8100), c, r);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(grids_.CellCentre(2, 1), At(20000, 12000));
    RandSeed copy = seed_;
    const int s1 = copy.Next(), s2 = copy.Next();
    EXPECT_EQ(grids_.RandomPointInCell(2, 1), At(16000 + s1 % 4000, 8000 + s2 % 4000));
    EXPECT_EQ(seed_.Seed(), copy.Seed());
}

// Without a boundary the extents come from the nodes, after one warning. The side passed in is the
// threat, side 2, and the planning side is its opponent; the point checked is the middle of the
// centre node.
TEST(ThreatGridBoundaryTest, ATheatreWithoutBoundaryPlansOverItsNodes) {
    planfix::World world(7, false);
    vextest::LogCapture log;
    ThreatGridManager grids;
    grids.Build(world.theatre, *world.sides[1], world.manager, {0, 2000}, 100);
    EXPECT_EQ(log.With("WARNING: the theatre has no campaign boundary").size(), 1u) << log.All();
    EXPECT_GT(grids.Width(), 0);
    EXPECT_GT(grids.Height(), 0);
    EXPECT_EQ(grids.PlanningSide(), 1);
    EXPECT_EQ(grids.ThreatSide(), 2);
    // Inside the nodes the cells are on the map.
    int c = 0, r = 0;
    grids.CellOf(At(120000, 120000), c, r);
    EXPECT_NE(grids.Grid(0)->CellAt(c, r)[0], ThreatGrid::kOffMap);
}

// ---- the cheapest way ----------------------------------------------------------

struct CostGrid {
    CostGrid(int w, int h, uint8_t cost) : width(w), height(h), cells(size_t(w) * size_t(h), cost) {}
    uint8_t& at(int x, int y) { return cells[size_t(x) + size_t(y) * size_t(width)]; }
    int width, height;
    std::vector<uint8_t> cells;
};

// Find appends the corners of a way, so one without a bend adds nothing, not even its start or
// goal. Columns run from 0 to 19, which puts a goal at 20 outside. The calls share one vector, so
// a single check at the end covers them.
TEST(BestPathTest, NeighboursStraightRowsAndRefusedGridsAppendNothing) {
    BestPath path;
    CostGrid grid(20, 11, 3);
    std::vector<PathCell> out;
    path.Find(grid.cells.data(), 20, 11, 4, 4, 5, 5, out);  // neighbours: bound 0
    path.Find(grid.cells.data(), 20, 11, 2, 5, 18, 5, out);  // one straight row
    path.Find(grid.cells.data(), 20, 11, 2, 5, 2, 5, out);  // start = goal
    path.Find(grid.cells.data(), 20, 11, 2, 5, 20, 5, out);  // outside
    CostGrid wide(401, 3, 3);
    path.Find(wide.cells.data(), 401, 3, 0, 1, 300, 1, out);
    EXPECT_TRUE(out.empty());
}

// The wall stands in column 10 from row 2 to 8, leaving rows 0, 1, 9 and 10 open. The goal lies
// east, so corners in travel order don't go back in column. Find doesn't clear the vector, so a
// caller that wants a single way has to pass an empty one.
TEST(BestPathTest, AWallAcrossTheLineIsPassedByItsCornersInTravelOrder) {
    BestPath path;
    CostGrid grid(20, 11, 3);
    for (int y = 2; y <= 8; ++y) grid.at(10, y) = 255;
    std::vector<PathCell> out;
    path.Find(grid.cells.data(), 20, 11, 2, 5, 18, 5, out);
    ASSERT_FALSE(out.empty());
    for (size_t i = 1; i < out.size(); ++i) EXPECT_LE(out[i - 1].column, out[i].column);
    bool around = false;
    for (const PathCell& c : out) {
        EXPECT_NE(grid.at(c.column, c.row), 255);
        around = around || c.row <= 1 || c.row >= 9;
    }
    EXPECT_TRUE(around);
    // The same search again appends its corners after the first ones.
    const std::vector<PathCell> first = out;
    path.Find(grid.cells.data(), 20, 11, 2, 5, 18, 5, out);
    ASSERT_EQ(out.size(), 2 * first.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), out.begin()));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), out.begin() + long(first.size())));
}

// Both end cells are left out. From (0, 0) to (6, 2) five cells lie between, four of cost 1 and
// the 50 at (3, 1), which makes 54; neighbours have none between and cost 0.
TEST(BestPathTest, TheLineCostIsTheSumStrictlyBetween) {
    CostGrid grid(10, 10, 1);
    grid.at(3, 1) = 50;
    EXPECT_EQ(BestPath::LineCost(grid.cells.data(), 10, 0, 0, 6, 2), 5 + 49);
    EXPECT_EQ(BestPath::LineCost(grid.cells.data(), 10, 0, 0, 1, 1), 0);
}

// When the open entries run out, further successors are dropped and counted while the search goes
// on, and the warning comes once for the whole search. The limit of 20 seconds is wall-clock time,
// so it also depends on the machine.
TEST(BestPathTest, AFullPoolSkipsSuccessorsAndEndsInBoundedTime) {
    // A checkerboard of costs keeps many ways of equal cost open at once.
    CostGrid grid(400, 400, 3);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) grid.at(x, y) = uint8_t(3 + ((x * 7 + y * 13) % 5));
    BestPath path;
    std::vector<PathCell> out;
    vextest::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    path.Find(grid.cells.data(), 400, 400, 0, 0, 399, 399, out);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(path.SkippedLastSearch(), 0);
    EXPECT_EQ(log.With("WARNING: BestPath: all 500 open entries in use").size(), 1u);
    EXPECT_LT(seconds, 20.0);
}

// ---- the waypoint table ----------------------------------------------------------

TEST(WaypointTableTest, TheWriterRefusesSumsOtherThanAHundredAndUnknownFormations) {
    std::vector<waypwriter::Entry> entries = planfix::TableEntries();
    nob::Blob blob;
    std::string error;
    EXPECT_TRUE(waypwriter::Write(entries, 6, blob, &error)) << error;
    // 28 entries of 16 bytes, then two formations of 8 bytes for each: 448 + 448 = 896.
    EXPECT_EQ(blob.size(), 28u * 16 + 28u * 2 * 8);
    entries[5].formations[0].percent = 59;
    EXPECT_FALSE(waypwriter::Write(entries, 6, blob, &error));
    EXPECT_NE(error.find("entry 5"), std::string::npos) << error;
    // Built afresh, or the sum of 99 in entry 5 would cause the refusal instead of formation 6.
    entries = planfix::TableEntries();
    entries[2].formations[1].formation = 6;
    EXPECT_FALSE(waypwriter::Write(entries, 6, blob, &error));
    entries.pop_back();
    EXPECT_FALSE(waypwriter::Write(entries, 6, blob, &error));
}

TEST(WaypointTableTest, TheReaderRefusesListsOutsideTheBlockAndNegativeCounts) {
    const std::string good = planfix::TableBytes(planfix::TableEntries());
    WaypointTable table;
    ASSERT_TRUE(table.Read(good.data(), good.size(), false));
    EXPECT_EQ(table.At(3).formations.size(), 2u);
    EXPECT_EQ(table.At(3).formations[0].formation, 3);
    EXPECT_EQ(table.At(3).formations[1].percent, 40);
    struct Case {
        size_t at;
        int32_t value;
        const char* why;
    };
    // An entry is 16 bytes, with the offset of its formation list at byte 8 and the count at byte
    // 12. A count of 1000 needs 8000 bytes from a block of 896, and an offset equal to the block's
    // size starts right at its end.
    const Case cases[] = {{7 * 16 + 12, -1, "formations"}, {7 * 16 + 12, 1000, "leave the block"},
                          {9 * 16 + 8, int32_t(good.size()), "leave the block"}};
    for (const Case& c : cases) {
        std::string bad = good;
        std::memcpy(bad.data() + c.at, &c.value, 4);
        vextest::LogCapture log;
        EXPECT_FALSE(table.Read(bad.data(), bad.size(), false));
        // The table held good data before the loop, so a refused read also takes its readiness
        // away.
        EXPECT_FALSE(table.Ready());
        EXPECT_EQ(log.With("ERROR: waypoint table").size(), 1u) << log.All();
    }
    EXPECT_FALSE(table.Read(good.data(), 100, false));
    // A refused table leaves the generator not ready.
    WaypointGenerator generator;
    vextest::LogCapture log;
    generator.Initialise(nullptr, 1, table);
    EXPECT_FALSE(generator.IsReady());
    // The flight has neither squadron nor target; a generator that isn't ready logs and returns,
    // leaving the route empty.
    AirTaskingOrderElement flight(3, nullptr, nullptr);
    generator.GenerateWaypoints({&flight, nullptr, nullptr, true, true});
    generator.UpdateWaypointThreats(flight);
    EXPECT_EQ(log.With("ERROR: GenerateWaypoints - can't generate, generator not initialised!").size(), 1u);
    EXPECT_EQ(log.With("ERROR: UpdateWaypointThreats - can't update, generator not initialised!").size(), 1u);
    EXPECT_EQ(flight.Waypoints().Count(), 0);
}

// ---- the generator ------------------------------------------------------------

class GeneratorTest : public testing::Test {
protected:
    WOPosition Home() const { return world_.sides[0]->SquadronAt(0)->GetAirBase()->Position(); }
    static std::string Text(const AirTaskingOrderElement& flight) {
        std::string all;
        for (const Waypoint& w : flight.Waypoints()) {
            char line[200];
            std::snprintf(line, sizeof line, "  %-3s %d %d %d form %d speed %d radar %d react %d time %d threats %d %d %d %d %d %d opp %08x\n",
                          w.TypeName(), w.position.x.Raw(), w.position.y.Raw(), w.position.z.Raw(), w.formation, w.speed,
                          w.radarUsage, w.reactionRange, w.timeAtWaypoint, w.legThreats[0], w.legThreats[1],
                          w.legThreats[2], w.legThreats[3], w.legThreats[4], w.legThreats[5],
                          unsigned(w.opposition.Word()));
            all += line;
        }
        return all;
    }
    static std::string Types(const AirTaskingOrderElement& flight) {
        std::string all;
        for (const Waypoint& w : flight.Waypoints()) all += std::string(all.empty() ? "" : " ") + w.TypeName();
        return all;
    }
    // Threats in the contested middle: a SAM belt the routes go around.
    void PaintThreats() {
        int c = 0, r = 0;
        world_.grids.CellOf(At(120000, 120000), c, r);
        // Five threats two rows apart, each reaching 3 cells, so their spheres overlap and leave
        // no gap along the column.
        for (int dy = -4; dy <= 4; dy += 2) world_.grids.AddThreat(16000, c, r + dy, 200, 150, 100, 0);
    }
    // GoogleTest builds the fixture anew for each test, so random numbers, grids and stagger start
    // fresh.
    planfix::World world_;
};

// Indexed by mission number. Later tests rest on 3 for mission 3, 4 for the patrols 7 and 8, and 8
// for mission 13, whose route ends at its target.
TEST_F(GeneratorTest, TheTargetWaypointTypeFollowsTheMission) {
    const int expected[22] = {3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 3, 3, 7, 8, 4, 2, 3, 4, 3, 3, 4, 2};
    for (int m = 0; m < 22; ++m) EXPECT_EQ(WaypointGenerator::TargetWaypointType(m), expected[m]) << m;
}

// Two cells averaging 40 give 40 while a single one gives 20, so the same threat weighs more when
// it covers more cells. The result is held at 255, the most a byte can store.
TEST_F(GeneratorTest, CombinedThreatsWeighTheirSpreadByTheNumberOfCells) {
    EXPECT_EQ(WaypointGenerator::CombineThreat(40, 1, 40), 20);
    EXPECT_EQ(WaypointGenerator::CombineThreat(80, 2, 40), 40);
    EXPECT_EQ(WaypointGenerator::CombineThreat(0, 3, 0), 0);
    EXPECT_EQ(WaypointGenerator::CombineThreat(1000, 8, 200), 255);
}

TEST_F(GeneratorTest, ALegInsideOneCellTakesItsBytesWithOffMapAsNone) {
    AirTaskingOrderElement* flight = world_.Flight(1, 3, At(120000, 120000));
    // Setup has to run first: it settles the threat level, and the bytes below must go into the
    // grid of that level for LegThreats to read them.
    world_.generator.Setup(*flight);
    int c = 0, r = 0;
    world_.grids.CellOf(At(100100, 100100), c, r);
    ThreatGrid* grid = world_.grids.GridOrFirst(world_.generator.ThreatLevel());
    uint8_t* cell = grid->CellAt(c, r);
    cell[0] = 40, cell[1] = 255, cell[2] = 7, cell[3] = 1;
    int t[4];
    world_.generator.LegThreats(At(100100, 100100), At(103000, 102000), t);
    EXPECT_EQ(t[0], 40);
    EXPECT_EQ(t[1], 0);
    EXPECT_EQ(t[2], 7);
    EXPECT_EQ(t[3], 1);
}

// The margin above ground is 1000, so terrain of 11500 needs 12500 against a ceiling of 12000.
// BuildCostGrid reads the terrain anew, so lowering it to 0 takes effect without another Setup and
// leaves the plain cost of 3, checked in the middle of the first row.
TEST_F(GeneratorTest, TerrainAboveTheCeilingCostsTwoHundredFiftyFive) {
    AirTaskingOrderElement* flight = world_.Flight(1, 3, At(120000, 120000));
    world_.generator.Setup(*flight);
    world_.terrain.height = 11500;  // + 1000 tops the ceiling of 12000
    const WaypointGenerator::CostGrid grid = world_.generator.BuildCostGrid({Home(), At(120000, 120000)});
    ASSERT_FALSE(grid.cells.empty());
    for (uint8_t cost : grid.cells) EXPECT_EQ(cost, 255);
    world_.terrain.height = 0;
    const WaypointGenerator::CostGrid flat = world_.generator.BuildCostGrid({Home(), At(120000, 120000)});
    EXPECT_EQ(flat.width, grid.width);
    EXPECT_EQ(flat.cells[size_t(flat.width / 2)], 3);
}

// Each new route raises the next start by 80 metres: 1000, 1080 and 1160 above the base. The count
// lives in the generator and goes back to 0 with Initialise.
TEST_F(GeneratorTest, StartsOfOneTurnStandEightyMetresApart) {
    const int home = Home().z.Units();
    for (int i = 0; i < 3; ++i) {
        AirTaskingOrderElement* flight = world_.Flight(1, 3, At(120000, 120000));
        world_.generator.FlagRoute(*flight);
        ASSERT_EQ(flight->Waypoints().Count(), 2);
        EXPECT_EQ(flight->Waypoints()[0].position.z.Units(), home + 1000 + 80 * i) << i;
    }
}

// The distance out is the smaller of 12 miles and the leg less one mile: 15 gives 12 and 5 gives
// 4. At 0.5 the rule yields -0.5, which puts the point half a mile past the target, hence the
// positive value.
TEST_F(GeneratorTest, TheInitialPointStandsTwelveMilesOutOrAMileShortOfTheLastPoint) {
    struct Case {
        float miles, expected;
    };
    // The last point before the landing is the start, west of the target.
    const Case cases[] = {{15.0f, -12.0f}, {5.0f, -4.0f}, {0.5f, 0.5f}};
    for (const Case& c : cases) {
        world_.generator.Initialise(&world_.grids, 1, world_.waypoints);  // stagger 0 again
        const WOPosition home = Home();
        // With stagger 0 the start is 1000 above the base, so a target at that height keeps the
        // leg level.
        const WOPosition target = At(home.x.Units() + int(c.miles * kMile), home.y.Units(), home.z.Units() + 1000);
        AirTaskingOrderElement* flight = world_.Flight(1, 3, target);
        world_.generator.GenerateWaypoints({flight, nullptr, nullptr, false, false});
        ASSERT_EQ(Types(*flight), "S IP T L");
        const Waypoint& ip = flight->Waypoints()[1];
        EXPECT_NEAR((ip.position.x.Float() - target.x.Float()) / kMile, c.expected, 0.001) << c.miles;
        EXPECT_EQ(ip.position.y.Raw(), target.y.Raw());
    }
}

// The theatre is 240 km wide, about 149 miles, so its middle has room for 18 miles each way. Ten
// miles from one edge there isn't, and the orbit runs along the other axis. With 8.1 and 5.1 miles
// of room x wins and is cut to 8 whole miles. The two orbit ends lie on opposite sides of the
// patrol point.
TEST_F(GeneratorTest, APatrolOrbitsOnAnEighteenMileCircleOrAlongTheRoomierAxis) {
    struct Case {
        int x, y;
        bool circle;
        float ax, by;  // the half-orbit in miles when not a circle
    };
    const Case cases[] = {
        {120000, 120000, true, 0, 0},
        {int(10 * kMile), 120000, false, 0, 18},
        {120000, int(10 * kMile), false, 18, 0},
        {int(8.1f * kMile), int(5.1f * kMile), false, 8, 0},
    };
    for (const Case& c : cases) {
        AirTaskingOrderElement* flight = world_.Flight(1, 7, At(c.x, c.y));
        world_.generator.GenerateWaypoints({flight, nullptr, nullptr, false, false});
        ASSERT_EQ(Types(*flight), "S C C1 C2 L");
        const Waypoint& c1 = flight->Waypoints()[2];
        const Waypoint& c2 = flight->Waypoints()[3];
        const float dx = (c1.position.x.Float() - float(c.x)) / kMile, dy = (c1.position.y.Float() - float(c.y)) / kMile;
        EXPECT_NEAR(c2.position.x.Float() - float(c.x), -(c1.position.x.Float() - float(c.x)), 1.0f);
        if (c.circle) {
            EXPECT_NEAR(std::hypot(dx, dy), 18.0f, 1.0f) << c.x;
        } else {
            EXPECT_NEAR(dx, c.ax, 0.01f) << c.x << "," << c.y;
            EXPECT_NEAR(dy, c.by, 0.01f) << c.x << "," << c.y;
        }
    }
}

// Mission 13 has its target as the last waypoint, with type 1 points between. Mission 8 gets no
// such points, even though the same threats are painted and the same flags passed.
TEST_F(GeneratorTest, ARouteOutsideItsBaseHasNoLandingAndAReadyAlertNoPaths) {
    PaintThreats();
    AirTaskingOrderElement* outside = world_.Flight(1, 13, At(200000, 40000));
    world_.generator.GenerateWaypoints({outside, nullptr, nullptr, true, true});
    const WayList& route = outside->Waypoints();
    ASSERT_GE(route.Count(), 2);
    EXPECT_EQ(route[0].type, 0);
    EXPECT_EQ(route[route.Count() - 1].type, 8);  // the target
    for (int i = 1; i < route.Count() - 1; ++i) EXPECT_EQ(route[i].type, 1) << i;
    AirTaskingOrderElement* alert = world_.Flight(1, 8, At(200000, 200000));
    world_.generator.GenerateWaypoints({alert, nullptr, nullptr, true, true});
    EXPECT_EQ(Types(*alert), "S C C1 C2 L");
}

// An empty route has to leave the random numbers alone, or flights planned later from the same
// seed would come out differently. A single waypoint is both first and last, and being first
// decides its type.
TEST_F(GeneratorTest, RetypeOfNoWaypointDoesNothingAndOfOneMakesTheStart) {
    AirTaskingOrderElement* flight = world_.Flight(1, 4, At(120000, 120000));
    const uint16_t seed = world_.manager.Seed().Seed();
    world_.generator.Retype(*flight);
    EXPECT_EQ(flight->Waypoints().Count(), 0);
    EXPECT_EQ(world_.manager.Seed().Seed(), seed);
    Waypoint one;
    one.position = At(50000, 50000, 3000);
    flight->Waypoints().Append(one);
    world_.generator.Retype(*flight);
    EXPECT_EQ(Types(*flight), "S");
}

// Once the escort has joined at the end of the lead's route there is no leg left to accompany, so
// its landing follows at once. With a base on the map, the lead's own waypoints stay as they were.
TEST_F(GeneratorTest, AnEscortJoiningAtTheLastWaypointFollowsNoFurther) {
    // An escorted route that stays at home and has no target waypoint.
    AirTaskingOrderElement* lead = world_.Flight(1, 3, At(120000, 120000));
    world_.generator.OutAndBack(*lead, At(40000, 100000), At(60000, 60000));
    const int count = lead->Waypoints().Count();
    AirTaskingOrderElement* escort = world_.Flight(1, 10, At(120000, 120000));
    world_.generator.GenerateWaypoints({escort, lead, nullptr, true, true});
    EXPECT_EQ(Types(*escort), "S R L");
    EXPECT_EQ(lead->Waypoints().Count(), count);
}

TEST_F(GeneratorTest, AnEscortFromAnOffMapBaseMeetsAndLeavesItsLeadHalfWayAlongALeg) {
    PaintThreats();
    AirTaskingOrderElement* lead = world_.Flight(1, 3, At(200000, 160000));
    world_.generator.GenerateWaypoints({lead, nullptr, nullptr, true, true});
    // A copy, since planning the escort inserts waypoints into the lead's own list.
    const WayList before = lead->Waypoints();
    // The lead's base counts as off the map from here on.
    Squadron* squadron = lead->GetSquadron();
    AirBase* base = squadron->GetAirBase();
    base->SetBasing(3);
    squadron->SetAirBase(base);
    AirTaskingOrderElement* escort = world_.Flight(1, 10, At(200000, 160000));
    escort->SetSquadron(squadron);
    world_.generator.GenerateWaypoints({escort, lead, nullptr, true, true});
    const WayList& after = lead->Waypoints();
    ASSERT_EQ(after.Count(), before.Count() + 2);
    // Joined half way along the first leg, left half way along the last.
    EXPECT_EQ(after[1].type, 1);
    EXPECT_EQ(after[1].position.x.Raw(), (before[0].position.x.Raw() + before[1].position.x.Raw()) / 2);
    EXPECT_EQ(after[1].position.z.Raw(), before[1].position.z.Raw());
    // The point put into the first leg moves the rest up by one, so the second one is at last + 1.
    // With 5 waypoints before, last is 4, the new points are at 1 and 5 and the landing at 6.
    const int last = before.Count() - 1;
    EXPECT_EQ(after[last + 1].type, 1);
    EXPECT_EQ(after[last + 1].position.y.Raw(), (before[last - 1].position.y.Raw() + before[last].position.y.Raw()) / 2);
    const WayList& route = escort->Waypoints();
    ASSERT_GE(route.Count(), 4);
    EXPECT_EQ(route[0].type, 0);
    EXPECT_EQ(route[1].type, 10);
    EXPECT_EQ(route[1].position.x.Raw(), after[1].position.x.Raw());
    EXPECT_EQ(route[route.Count() - 2].type, 2);
    EXPECT_EQ(route[route.Count() - 2].position.x.Raw(), after[last + 1].position.x.Raw());
    EXPECT_EQ(route[route.Count() - 1].type, 8);
}

TEST_F(GeneratorTest, WaypointInfoDumpsEveryRoute) {
    setenv("waypointinfo", "1", 1);
    WaypointGenerator::ReadSwitches();
    AirTaskingOrderElement* flight = world_.Flight(1, 3, At(200000, 160000));
    vextest::LogCapture log;
    world_.generator.GenerateWaypoints({flight, nullptr, nullptr, false, true});
    // Switched off and read again at once, as the cached value would otherwise make later tests
    // dump their routes too.
    unsetenv("waypointinfo");
    WaypointGenerator::ReadSwitches();
    EXPECT_EQ(log.With("FLIGHT WAYPOINT INFORMATION").size(), 1u);
    EXPECT_EQ(log.With("--Waypoint").size(), size_t(flight->Waypoints().Count()));
    EXPECT_EQ(log.With("    Type: 9").size(), 1u) << log.All();
    EXPECT_EQ(log.With("    Friendly territory? 1").size(), 2u);  // take-off and landing
}

// Every route shape from seed 7, every field: tests/campaign/routes.golden
// (VEX_UPDATE_GOLDEN=1 writes it again).
TEST_F(GeneratorTest, EveryRouteShapeMatchesItsGolden) {
    // The routes share one random stream and one stagger, so adding, removing or moving a route
    // here changes the text of those after it.
    PaintThreats();
    std::string all;
    auto add = [&](const char* name, const AirTaskingOrderElement& flight) {
        all += std::string(name) + ": " + Types(flight) + "\n" + Text(flight);
    };
    AirTaskingOrderElement* strike = world_.Flight(1, 3, At(200000, 160000));
    world_.generator.GenerateWaypoints({strike, nullptr, nullptr, true, true});
    add("strike", *strike);
    AirTaskingOrderElement* patrol = world_.Flight(1, 7, At(190000, 60000));
    world_.generator.GenerateWaypoints({patrol, nullptr, nullptr, true, true});
    add("patrol", *patrol);
    AirTaskingOrderElement* outside = world_.Flight(1, 13, At(200000, 40000));
    world_.generator.GenerateWaypoints({outside, nullptr, nullptr, true, true});
    add("outside", *outside);
    AirTaskingOrderElement* alert = world_.Flight(1, 8, At(100000, 200000));
    world_.generator.GenerateWaypoints({alert, nullptr, nullptr, true, true});
    add("alert", *alert);
    const std::vector<WOPosition> path = {At(150000, 40000), At(200000, 80000), At(170000, 200000)};
    AirTaskingOrderElement* through = world_.Flight(1, 15, At(200000, 80000));
    world_.generator.GenerateWaypoints({through, nullptr, &path, true, true});
    add("positions", *through);
    AirTaskingOrderElement* out = world_.Flight(1, 9, At(150000, 150000));
    world_.generator.OutAndBack(*out, At(30000, 30000, 2000), At(150000, 150000));
    add("outandback", *out);
    AirTaskingOrderElement* cap = world_.Flight(1, 7, At(150000, 150000));
    world_.generator.CapRoute(*cap, At(60000, 60000), At(150000, 150000));
    add("caproute", *cap);
    AirTaskingOrderElement* flag = world_.Flight(1, 13, At(200000, 200000));
    world_.generator.FlagRoute(*flag);
    add("flagroute", *flag);
    AirTaskingOrderElement* retyped = world_.Flight(1, 4, At(150000, 150000));
    for (const WOPosition& p : path) {
        Waypoint w;
        w.position = p;
        retyped->Waypoints().Append(w);
    }
    world_.generator.Retype(*retyped);
    add("retype", *retyped);
    AirTaskingOrderElement* escort = world_.Flight(1, 10, At(200000, 160000));
    // Needs the strike's finished route, which the escort follows.
    world_.generator.GenerateWaypoints({escort, strike, nullptr, true, true});
    add("escort", *escort);
    world_.generator.UpdateWaypointThreats(*strike);
    add("strike threats again", *strike);

    const std::string file = std::string(VEX_SOURCE_DIR) + "/tests/campaign/routes.golden";
    // Writing a new golden skips the test instead of passing it, since nothing was compared in
    // that run.
    if (std::getenv("VEX_UPDATE_GOLDEN")) {
        std::ofstream(file, std::ios::binary) << all;
        GTEST_SKIP() << "wrote " << file;
    }
    // Binary, so line ends are compared as written. A golden that can't be opened reads as empty
    // text and fails the comparison.
    std::ifstream in(file, std::ios::binary);
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(all, golden.str());
}

TEST_F(GeneratorTest, AFullRouteKeepsItsShapeAndItsDrawsReplay) {
    PaintThreats();
    const uint16_t seed = world_.manager.Seed().Seed();
    AirTaskingOrderElement* strike = world_.Flight(1, 3, At(200000, 160000));
    world_.generator.GenerateWaypoints({strike, nullptr, nullptr, true, true});
    const std::string first = Types(*strike);
    EXPECT_EQ(first.substr(0, 2), "S ");
    EXPECT_NE(first.find("IP T"), std::string::npos) << first;
    EXPECT_EQ(first.substr(first.size() - 2), " L");
    // From the same seed and stagger the same route again.
    world_.manager.Seed().SetSeed(seed);
    // Resetting the seed alone isn't enough: without Initialise the second start would stand 80
    // metres higher.
    world_.generator.Initialise(&world_.grids, 1, world_.waypoints);
    AirTaskingOrderElement* again = world_.Flight(1, 3, At(200000, 160000));
    world_.generator.GenerateWaypoints({again, nullptr, nullptr, true, true});
    EXPECT_EQ(Text(*again), Text(*strike));
}

// ---- the board --------------------------------------------------------------

class BoardTest : public testing::Test {
protected:
    // A flight with waypoints (type, x, y, time), its reaction range 5000.
    AirTaskingOrderElement* Route(int side, int mission, std::initializer_list<std::array<int, 4>> points) {
        AirTaskingOrderElement* flight = world_.Flight(side, mission, At(0, 0));
        for (const auto& p : points) {
            Waypoint w;
            w.type = uint8_t(p[0]);
            w.position = At(p[1], p[2]);
            w.timeAtWaypoint = p[3];
            w.reactionRange = 5000;
            flight->Waypoints().Append(w);
        }
        return flight;
    }
    void Plan() {
        // Flights are listed in the order they were added to their side, and that order decides
        // between two patrols that both apply.
        Board::Flights lists[2];
        for (int s = 0; s < 2; ++s)
            for (int i = 0; i < world_.sides[s]->NumMissions(); ++i) lists[s].push_back(world_.sides[s]->MissionAt(i));
        Board(lists[0], lists[1]).Plan();
    }
    // A combat air patrol around (100000, 100000) from time 1000.
    AirTaskingOrderElement* Cap(int side) {
        // On patrol from 1000 until the landing at 3000, with the orbit's ends 10 km either side
        // of the centre along y.
        return Route(side, 7, {{0, 200000, 100000, 0}, {4, 100000, 100000, 1000}, {5, 100000, 110000, 1000},
                               {6, 100000, 90000, 1000}, {8, 200000, 100000, 3000}});
    }
    planfix::World world_;
};

// The opposition is stored on the waypoint that ends a leg. The first leg is over at 500, before
// the patrol begins at 1000; the second, 500 to 1500, overlaps it. The last overlaps in time but
// crosses x = 100000 at y = 60000, well below the patrol's end at 90000 less its 5000 reaction
// range.
TEST_F(BoardTest, LegsThatEndBeforeThePatrolKeepTheirOpposition) {
    AirTaskingOrderElement* cap = Cap(2);
    AirTaskingOrderElement* strike =
        Route(1, 3, {{0, 20000, 100000, 0}, {1, 100000, 100000, 500}, {3, 180000, 100000, 1500}, {8, 20000, 20000, 4000}});
    Plan();
    const WayList& route = strike->Waypoints();
    EXPECT_TRUE(route[1].opposition == WOID::Null());
    EXPECT_TRUE(route[2].opposition == cap->Id());  // from the patrol point out
    EXPECT_TRUE(route[3].opposition == WOID::Null());
}

// Both patrols match in place and time, so their order in the list is what decides: the later
// match replaces the earlier one.
TEST_F(BoardTest, TheLaterPatrolOfTheSideWins) {
    Cap(2);
    AirTaskingOrderElement* second = Cap(2);
    AirTaskingOrderElement* strike = Route(1, 3, {{0, 20000, 100000, 0}, {3, 180000, 100000, 2000}});
    Plan();
    EXPECT_TRUE(strike->Waypoints()[1].opposition == second->Id());
}

// Both strikes cross the line between the escort's type 2 points within its time, so the flags of
// their aircraft types decide: type 41 is met, type 42 isn't.
TEST_F(BoardTest, EscortsPatrolOnlyAgainstPlainFighters) {
    world_.types.flags[41] = WOFlags::FromObjectType(1, 1, 1, false);
    world_.types.flags[42] = WOFlags::FromObjectType(1, 2, 0, false);
    AirTaskingOrderElement* escort =
        Route(2, 10, {{0, 200000, 100000, 0}, {2, 120000, 100000, 100}, {2, 80000, 100000, 200}, {8, 200000, 100000, 900}});
    escort->SetAircraftType(42);
    AirTaskingOrderElement* plain = Route(1, 3, {{0, 100000, 20000, 0}, {3, 100000, 180000, 900}});
    plain->SetAircraftType(41);
    AirTaskingOrderElement* other = Route(1, 3, {{0, 90000, 20000, 0}, {3, 90000, 180000, 900}});
    other->SetAircraftType(42);
    Plan();
    EXPECT_TRUE(plain->Waypoints()[1].opposition == escort->Id());
    EXPECT_TRUE(other->Waypoints()[1].opposition == WOID::Null());
}

// The relation runs one way: the sweep of mission 15 takes the enemy's mission 7 patrol as
// opposition, while the patrol takes nothing from the sweep although their paths and times
// overlap.
TEST_F(BoardTest, PatrolLegsAreNeverHeldAgainstTheEnemysPatrols) {
    AirTaskingOrderElement* cap = Cap(1);
    AirTaskingOrderElement* sweep =
        Route(2, 15, {{0, 200000, 100000, 0}, {2, 120000, 100000, 1000}, {2, 80000, 100000, 1500}, {8, 200000, 100000, 3000}});
    Plan();
    // The enemy patrol's legs through the sweep keep their opposition...
    for (int i = 1; i < cap->Waypoints().Count(); ++i) EXPECT_TRUE(cap->Waypoints()[i].opposition == WOID::Null()) << i;
    // ...while the sweep meets the patrol.
    bool met = false;
    for (const Waypoint& w : sweep->Waypoints()) met = met || w.opposition == cap->Id();
    EXPECT_TRUE(met);
}

// This route has no waypoint of type 4, the patrol point. It is listed ahead of the complete
// patrol, so the strike's result shows that planning carries on past it.
TEST_F(BoardTest, APatrolWithoutItsPatrolPointIsLeftOutWithAWarning) {
    AirTaskingOrderElement* bare = Route(2, 9, {{0, 200000, 100000, 0}, {1, 100000, 100000, 1000}, {8, 200000, 100000, 3000}});
    AirTaskingOrderElement* cap = Cap(2);
    AirTaskingOrderElement* strike = Route(1, 3, {{0, 20000, 100000, 0}, {3, 180000, 100000, 2000}});
    vextest::LogCapture log;
    Plan();
    EXPECT_EQ(log.With("WARNING: flight").size(), 1u) << log.All();
    EXPECT_TRUE(strike->Waypoints()[1].opposition == cap->Id());
    (void)bare;
}

// The area is x 98000 to 102000 and y 48000 to 152000. The leg from (95000, 50000) to (99000,
// 44000) is already down to y = 45500 when it reaches x = 98000, so it misses.
TEST_F(BoardTest, ALegMeetsATallAreaOnlyWhereItCrossesTheBox) {
    Board board({}, {});
    Waypoint a, b;
    a.position = At(100000, 50000);
    b.position = At(100000, 150000);
    a.reactionRange = 2000;
    board.SetArea(a, b);  // 4 km wide, 104 km tall
    EXPECT_TRUE(board.LegCrossesArea(90000, 100000, 110000, 100000));
    EXPECT_TRUE(board.LegCrossesArea(99000, 40000, 99000, 160000));
    // Its bounding box overlaps the area but the leg passes the corner.
    EXPECT_FALSE(board.LegCrossesArea(95000, 50000, 99000, 44000));
    EXPECT_FALSE(board.LegCrossesArea(90000, 100000, 97000, 100000));
    // Touching corners count as overlap, while the box of a route without waypoints doesn't
    // overlap even a box at the origin.
    EXPECT_TRUE(Board::BoxesOverlap({0, 0, 10, 10}, {10, 10, 20, 20}));
    EXPECT_FALSE(Board::BoxesOverlap(Board::RouteBox(AirTaskingOrderElement(3, nullptr, nullptr)), {0, 0, 10, 10}));
}

}  // namespace
