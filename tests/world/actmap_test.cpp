// The activity map: levels around the players, clipped at the map's edges,
// and the groups' levels that follow from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "campaign/theatdesc.h"
#include "tests/support/testsupport.h"
#include "tests/world/worldtest.h"
#include "world/objman.h"

namespace {

using worldtest::At;
using worldtest::World;

constexpr int kCells = 20;
const TheatreDesc kTheatre(1, kCells * 4096, kCells * 4096);

// The centre of a cell.
WOPosition Cell(int x, int y) { return At(x * 4096 + 2048, y * 4096 + 2048, 300); }

class ActivityTest : public testing::Test {
protected:
    void SetUp() override {
        manager.UseTheatreDesc(&kTheatre);
        g_ObjectManager = &manager;
    }
    void TearDown() override {
        manager.Players().objects.Clear();
        manager.DestroyMissionObjects();
        g_ObjectManager = nullptr;
    }
    WorldObject* Player(int x, int y) {
        WorldObject* p = world.Add(WOFlags::kAircraft, Cell(x, y));
        manager.Players().objects.Append(p);
        return p;
    }
    // What every cell should hold: the highest level any player gives it.
    void ExpectLevels(const std::vector<std::pair<int, int>>& players) {
        for (int y = 0; y < kCells; ++y) {
            for (int x = 0; x < kCells; ++x) {
                int expected = 1;
                for (auto [px, py] : players) {
                    const int d = std::max(std::abs(x - px), std::abs(y - py));
                    expected = std::max(expected, d <= 2 ? 3 : d <= 12 ? 2 : 1);
                }
                ASSERT_EQ(manager.ActivityLevelAt(Cell(x, y)), expected) << "cell " << x << "," << y;
            }
        }
    }

    vextest::LogCapture log;
    World world;
    ObjectManager manager{nullptr};
};

TEST_F(ActivityTest, EveryLevelIsOneBeforeTheSimulationStarts) {
    Player(4, 4);
    for (const WOPosition& p : {Cell(4, 4), Cell(0, 0), At(-50000, 8000000)})
        EXPECT_EQ(manager.ActivityLevelAt(p), WOGroup::kActivityLow);
    manager.MarkSquare(4, 4, 2, 3);  // nothing to mark yet
    EXPECT_EQ(manager.ActivityLevelAt(Cell(4, 4)), WOGroup::kActivityLow);
    manager.StartSimulation();
    EXPECT_EQ(manager.ActivityWidth(), kCells);
    ExpectLevels({{4, 4}});
}

struct Corner {
    const char* name;
    int x, y;
};

class CornerTest : public ActivityTest, public testing::WithParamInterface<Corner> {};

TEST_P(CornerTest, SquaresAreClippedAtTheCorners) {
    const Corner c = GetParam();
    WorldObject* player = Player(c.x, c.y);
    manager.StartSimulation();
    ExpectLevels({{c.x, c.y}});
    // Crossing a cell border inside the corner re-marks what is left.
    const int nx = c.x == 0 ? 1 : c.x - 1;
    player->Position() = Cell(nx, c.y);
    manager.UpdateActivity();
    ExpectLevels({{nx, c.y}});
}

INSTANTIATE_TEST_SUITE_P(Corners, CornerTest,
                         testing::Values(Corner{"SouthWest", 0, 0}, Corner{"SouthEast", kCells - 1, 0},
                                         Corner{"NorthWest", 0, kCells - 1},
                                         Corner{"NorthEast", kCells - 1, kCells - 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActivityTest, MovingOnePlayerAwayLeavesTheOthersSquaresIntact) {
    Player(5, 5);
    WorldObject* second = Player(8, 6);
    manager.StartSimulation();
    ExpectLevels({{5, 5}, {8, 6}});
    second->Position() = Cell(18, 17);
    manager.UpdateActivity();
    ExpectLevels({{5, 5}, {18, 17}});
    // A player leaving the view: the map is built again from those left.
    manager.Players().objects.RemoveAtSwap(1);
    manager.ResetActivityMap();
    ExpectLevels({{5, 5}});
}

TEST_F(ActivityTest, ATheatreSmallerThanACellIsOneCellWideAndHigh) {
    const TheatreDesc tiny(1, 1000, 3000);
    manager.UseTheatreDesc(&tiny);
    Player(0, 0);
    manager.StartSimulation();
    EXPECT_EQ(manager.ActivityWidth(), 1);
    EXPECT_EQ(manager.ActivityHeight(), 1);
    EXPECT_EQ(manager.ActivityLevelAt(Cell(7, 9)), WOGroup::kActivityHigh);  // clamped to the one cell
    EXPECT_TRUE(log.With("WARNING:").empty()) << log.All();
}

TEST_F(ActivityTest, WithoutATheatreTheMapIsOneCell) {
    manager.UseTheatreDesc(nullptr);
    manager.StartSimulation();
    EXPECT_EQ(manager.ActivityWidth(), 1);
    EXPECT_TRUE(log.Has("WARNING: No theatre description: the activity map is one cell")) << log.All();
}

// A group is judged by its first member; the others count only once the
// first member's cell disagrees with the group's level.
TEST_F(ActivityTest, FlightsFollowTheirFirstMembersCell) {
    Player(2, 2);
    worldtest::TestFlight* flight = world.Flight({Cell(18, 18), Cell(18, 17)}, 0);
    manager.FileMissionGroup(world.Release(flight));
    manager.CreateMissionObjects(nullptr, nullptr);
    manager.StartSimulation();
    manager.StartDueFlights();
    EXPECT_EQ(flight->ActivityLevel(), WOGroup::kActivityLow);

    flight->Member(1)->Position() = Cell(3, 3);  // a wingman near the player
    manager.UpdateActivity();
    EXPECT_EQ(flight->ActivityLevel(), WOGroup::kActivityLow);

    flight->Member(0)->Position() = Cell(10, 10);  // the lead enters the ring
    manager.UpdateActivity();
    EXPECT_EQ(flight->ActivityLevel(), WOGroup::kActivityHigh);  // the wingman's cell wins

    manager.EndSimulationGroups();
    EXPECT_EQ(flight->ActivityLevel(), WOGroup::kActivityLow);
}

TEST_F(ActivityTest, LegionsAreSetAtTheStartAndWhenAPlayerChangesCell) {
    WorldObject* player = Player(2, 2);
    worldtest::TestGroup* legion = world.Group(WOGroup::kLegion, WOFlags::kGroundForce, {Cell(3, 2)}, 0);
    manager.FileMissionGroup(world.Release(legion));
    manager.CreateMissionObjects(nullptr, nullptr);
    manager.StartSimulation();
    EXPECT_EQ(legion->ActivityLevel(), WOGroup::kActivityHigh);
    player->Position() = Cell(12, 2);
    manager.UpdateActivity();
    EXPECT_EQ(legion->ActivityLevel(), WOGroup::kActivityMedium);
}

}  // namespace
