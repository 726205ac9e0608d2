/*
 * Decodes and encodes run-length grids of node cells, then uses such grids to set ground groups
 * down inside their nodes. The placement tests build a theatre source in memory, load it through a
 * Fieldbook, apply the zone requests, hand groups to nodes with SetGroups and only then call
 * PlaceGroundForces. The results are read back from the groups or, where groups may have been
 * dropped, from the nodes and the theatre.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "theatre/gndgroup.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
#include "tools/theatre/thtrsrc.h"

namespace {

// Puts a 4-byte length in front of the grid data. The length is passed apart from the data so that
// a test can make the two disagree, as with a length of 3 before four data bytes.
std::vector<uint8_t> GridFile(const std::vector<uint8_t>& data, int32_t length) {
    std::vector<uint8_t> out(4 + data.size());
    std::memcpy(out.data(), &length, 4);
    std::copy(data.begin(), data.end(), out.begin() + 4);
    return out;
}

// The first byte is the starting value and the counts after it alternate between the two values.
// So 1, 5, 0, 3 reads as five cells of 1, an empty run of 0 and three more cells of 1, which makes
// 5 + 3 = 8 cells. Two 0 bytes in a row end the grid.
TEST(NodeGrid, ASingleZeroSwitchesWithoutWriting) {
    const uint8_t data[] = {1, 5, 0, 3, 0, 0};
    uint8_t cells[10] = {};
    size_t pos = 0;
    ASSERT_TRUE(TheatreMan::DecodeGrid(data, sizeof data, pos, cells, 10));
    // The position must end up behind both closing zeros, because the next grid in a file begins
    // there.
    EXPECT_EQ(pos, sizeof data);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(cells[i], 1) << i;
    EXPECT_EQ(cells[8], 0);
}

// A run of 200 into a grid of 4 still counts as success, since the closing zeros are found. What
// makes decoding fail is data that runs out before them.
TEST(NodeGrid, DecodingStopsAtTheGridAndAtTheData) {
    uint8_t cells[4] = {};
    const uint8_t runs[] = {0, 200, 0, 0};  // more cells than the grid holds
    size_t pos = 0;
    EXPECT_TRUE(TheatreMan::DecodeGrid(runs, sizeof runs, pos, cells, 4));
    const uint8_t cut[] = {1, 3, 0};  // ends before its two 0 bytes
    pos = 0;
    EXPECT_FALSE(TheatreMan::DecodeGrid(cut, sizeof cut, pos, cells, 4));
}

TEST(NodeGrid, TheWritersRunsDecodeToItsCells) {
    // The runs are 300, 20 and 380 cells long. Neither 300 nor 380 fits in a one-byte count, so
    // the writer has to split them, and the decoder must join the pieces again without a stray
    // cell.
    std::vector<uint8_t> cells(700, 1);
    for (size_t i = 300; i < 320; ++i) cells[i] = 0;
    std::vector<uint8_t> encoded;
    thtrsrc::EncodeGrid(cells, encoded);
    // Filled with 7, which is no cell value, so a cell the decoder leaves out shows up in the
    // comparison.
    std::vector<uint8_t> decoded(cells.size(), 7);
    size_t pos = 0;
    ASSERT_TRUE(TheatreMan::DecodeGrid(encoded.data(), encoded.size(), pos, decoded.data(), 700));
    EXPECT_EQ(pos, encoded.size());
    EXPECT_EQ(decoded, cells);
}

struct Placed {
    TheatreMan theatre;
    thtrsrc::Source source;
    // Indexed by side, 1 or 2; index 0 stays empty. These are plain pointers that the fixture does
    // not delete.
    std::vector<PlacedGroup*> groups[3];

    // Three columns of nodes, 4000 m, red, contested, blue; n legions a side
    // in node 4 (the contested centre) and in node 0 (red).
    // A forward-edge end node (febaEnd) is left out of the active nodes.
    explicit Placed(int n, int febaEnd = -1) : source(thtrsrc::Lattice(9)) {
        // Overwrites whatever flags the lattice came with. The default of -1 matches no node, so
        // all nine nodes then have no flag set.
        for (auto& node : source.nodes) node.flags = node.id == febaEnd ? Node::kFebaEnd : 0;
        const std::vector<uint8_t> bytes = thtrsrc::TheatreFile(source);
        Fieldbook in;
        in.SetFileName("lattice.thr");
        EXPECT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
        theatre.LoadTheatre(in, nullptr, true);
        theatre.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
        // Side 1 fills nodes 4 and 0, side 2 nodes 4 and 2, so groups[side] ends up with 2 * n
        // entries, those of node 4 first.
        for (int side = 1; side <= 2; ++side)
            for (int node : {4, side == 1 ? 0 : 2}) {
                std::vector<GroundGroup*> list;
                for (int i = 0; i < n; ++i) {
                    auto* group = new PlacedGroup;
                    group->AddMember(10);
                    theatre.AddPlacedGroup(group, true, side);
                    groups[side].push_back(group);
                    list.push_back(group);
                }
                theatre.NodeAt(node)->SetGroups(side, list.data(), n);
            }
    }
};

// The function given to NodeGrid answers true for a blocked cell. With x < 2000 blocked, node 0
// has just its eastern half left, which is why its groups are held to x >= 2000 on top of the
// bounds of the box.
TEST(GroundPlacement, LegionsStandOnFreeCellsOfTheirNode) {
    Placed placed(5);
    // Every cell of every node free but the west half of the red node.
    const std::vector<uint8_t> grid = thtrsrc::NodeGrid(placed.source, [](double x, double) { return x < 2000; });
    ASSERT_TRUE(placed.theatre.PlaceGroundForces(grid.data(), grid.size(), "nodegrid.bin"));
    for (int side = 1; side <= 2; ++side)
        for (PlacedGroup* group : placed.groups[side]) {
            const Node* node = group->Node();
            ASSERT_NE(node, nullptr);
            const Node::Box& box = node->BoundingBox();
            const int x = group->Position().x.Units(), y = group->Position().y.Units();
            // The box is half open: its minimum belongs to the node, its maximum to the neighbour,
            // so a group on a shared border counts for one node only.
            EXPECT_GE(x, box.minX);
            EXPECT_LT(x, box.maxX);
            EXPECT_GE(y, box.minY);
            EXPECT_LT(y, box.maxY);
            if (node->Id() == 0) {
                EXPECT_GE(x, 2000);
            }
            EXPECT_EQ(group->Mission(), 3);
            EXPECT_EQ(group->RadarUse(), 2);
        }
    // In the contested node each side keeps to its own half.
    for (int side = 1; side <= 2; ++side)
        for (PlacedGroup* group : placed.groups[side])
            if (group->Node()->Id() == 4) {
                // Node 4 is the middle column, x from 4000 to 8000, so the halves meet at 6000.
                // The 30 m of play is the width of one grid cell.
                if (side == 1) {
                    EXPECT_LE(group->Position().x.Units(), 6000 + 30);
                }
                if (side == 2) {
                    EXPECT_GE(group->Position().x.Units(), 6000 - 30);
                }
            }
}

// The data set's file holds a grid for every node in id order: with a node
// left out of the active ones the others still read their own grids.
TEST(GroundPlacement, AGridOfEveryNodeIsReadByIdPastAnInactiveNode) {
    Placed placed(2, 1);
    ASSERT_EQ(placed.theatre.ActiveNodes().Count(), 8);
    // Nodes 0 and 1 under water, node 2 and the rows above free.
    const std::vector<uint8_t> grid =
        thtrsrc::NodeGrid(placed.source, [](double x, double y) { return x < 8000 && y < 4000; });
    ASSERT_TRUE(placed.theatre.PlaceGroundForces(grid.data(), grid.size(), "nodegrid.bin"));
    // Node 0 had no free cell, so its two groups were taken off the node instead of being left
    // without a place.
    EXPECT_EQ(placed.theatre.NodeAt(0)->NumGroups(1), 0);
    // If grids were matched by place in the active list, node 2 would get the blocked grid of node
    // 1 and lose its groups. Two groups at x >= 8000 rule that out.
    ASSERT_EQ(placed.theatre.NodeAt(2)->NumGroups(2), 2);
    for (int i = 0; i < 2; ++i) {
        const WOPosition at = placed.theatre.NodeAt(2)->GroupAt(2, i)->Position();
        EXPECT_GE(at.x.Units(), 8000);
        EXPECT_LT(at.y.Units(), 4000);
    }
    EXPECT_EQ(placed.theatre.NodeAt(4)->NumGroups(1), 2);
    EXPECT_EQ(placed.theatre.NodeAt(4)->NumGroups(2), 2);
}

TEST(GroundPlacement, LegionsWithNoFreeCellLeaveTheTheatre) {
    Placed placed(3);
    const std::vector<uint8_t> grid = thtrsrc::NodeGrid(placed.source, [](double, double) { return true; });
    ASSERT_TRUE(placed.theatre.PlaceGroundForces(grid.data(), grid.size(), "nodegrid.bin"));
    // Accepts either an empty list or an emptied first slot; the count is asked first so that
    // index 0 is not read from an empty list. The checks go through the theatre because the groups
    // held in placed.groups have left it.
    EXPECT_EQ(placed.theatre.PlacedGroupCount(1) > 0 ? placed.theatre.PlacedGroupAt(1, 0) : nullptr, nullptr);
    EXPECT_EQ(placed.theatre.NodeAt(0)->NumGroups(1), 0);
    EXPECT_EQ(placed.theatre.NodeAt(4)->NumGroups(2), 0);
}

// The file has four data bytes. Lengths -1 and 1000000 do not fit and the call returns false.
// Length 3 fits and the call returns true, but the grid is cut to 1, 5, 0 and lacks its second
// closing zero, so the group still keeps its starting position of 0.
TEST(GroundPlacement, ABadGridLengthPlacesNothing) {
    for (int32_t length : {-1, 1000000, 3}) {
        Placed placed(1);
        const std::vector<uint8_t> file = GridFile({1, 5, 0, 0}, length);
        const bool fits = length >= 0 && static_cast<size_t>(length) <= file.size() - 4;
        EXPECT_EQ(placed.theatre.PlaceGroundForces(file.data(), file.size(), "bad.bin"), fits) << length;
        EXPECT_EQ(placed.groups[1][0]->Position().x.Raw(), 0) << length;
    }
}

}  // namespace

namespace {

TEST(GroundPlacement, AnOversizedGridIsPassedOverAndTheNextNodeReadsItsOwn) {
    thtrsrc::Source source;
    thtrsrc::NodeSource huge, small;
    huge.id = 0, huge.side = 2, huge.name = "Huge";
    huge.points = {{0, 0}, {300000, 300000}};  // 10000 x 10000 cells
    small.id = 1, small.side = 1, small.name = "Small";
    // 600 m a side at 30 m a cell gives 20 x 20, the 400 cells encoded for this node further down.
    small.points = {{400000, 0}, {400600, 600}};
    source.nodes = {huge, small};
    const std::vector<uint8_t> bytes = thtrsrc::TheatreFile(source);
    TheatreMan theatre;
    Fieldbook in;
    in.SetFileName("two.thr");
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    theatre.LoadTheatre(in, nullptr, false);
    theatre.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
    auto* legion = new PlacedGroup;
    legion->AddMember(10);
    theatre.AddPlacedGroup(legion, true, 1);
    GroundGroup* list[] = {legion};
    theatre.NodeAt(1)->SetGroups(1, list, 1);
    // The huge node's grid: 255 blocked cells; the small one's all free.
    std::vector<uint8_t> data = {0, 255, 0, 0};
    // EncodeGrid appends, so this grid follows directly behind the four bytes of the huge node's
    // grid. To reach it, the reader must get past the closing zeros of the grid it does not use.
    thtrsrc::EncodeGrid(std::vector<uint8_t>(400, 1), data);
    const std::vector<uint8_t> file = GridFile(data, static_cast<int32_t>(data.size()));
    ASSERT_TRUE(theatre.PlaceGroundForces(file.data(), file.size(), "nodegrid.bin"));
    ASSERT_EQ(theatre.NodeAt(1)->NumGroups(1), 1);
    // 400000 is the west edge of the small node; a group that was not placed would still be at 0.
    EXPECT_GE(legion->Position().x.Units(), 400000);
}

}  // namespace
