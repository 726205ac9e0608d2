/*
 * Checks how a theatre's forward edge, front nodes and node values follow from which side holds
 * which node. Tests build a small lattice source, adjust it, and pass it through Load, which turns
 * it into bytes and reads them into a TheatreMan. Changes to the source must therefore come before
 * Load, while groups and front flags are set on the loaded nodes afterwards. Sides are plain
 * numbers: 1 red, 2 blue, 4 contested.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "theatre/gndgroup.h"
#include "theatre/theatrmn.h"
#include "theatre/zone.h"
#include "tools/theatre/thtrsrc.h"

namespace {

// A legion worth what the test says.
class Force : public PlacedGroup {
public:
    explicit Force(int value, int side) : value_(value) {
        WOID id;
        id.Set(kPlaced, side, 0, 0);
        SetId(id);
    }
    int LiveValue() const override { return value_; }

private:
    int value_;
};

// The bytes must outlive LoadTheatre, because the Fieldbook is opened on their address.
// ASSERT_TRUE needs a function that returns void.
void Load(TheatreMan& theatre, const thtrsrc::Source& source) {
    const std::vector<uint8_t> bytes = thtrsrc::TheatreFile(source);
    Fieldbook in;
    in.SetFileName("lattice.thr");
    ASSERT_TRUE(in.OpenForRead(bytes.data(), bytes.size()));
    theatre.LoadTheatre(in, nullptr, false);
    theatre.ApplyZoneRequests(ZoneSettings{}, nullptr, 0, nullptr, 0);
}

// Three columns of three 4000-metre nodes: red, contested, blue.
thtrsrc::Source Lattice3() {
    thtrsrc::Source source = thtrsrc::Lattice(9);
    for (auto& node : source.nodes) node.flags = 0;
    return source;
}

// The same with the contested column's ends as the forward edge's end nodes.
thtrsrc::Source Column3() {
    thtrsrc::Source source = Lattice3();
    source.nodes[1].flags = source.nodes[7].flags = Node::kFebaEnd;
    return source;
}

TEST(Feba, NoContestedNodeMeansNoForwardEdge) {
    thtrsrc::Source source = Lattice3();
    for (auto& node : source.nodes)
        if (node.side == 4) node.side = 2;
    TheatreMan theatre;
    Load(theatre, source);
    theatre.RebuildFront();
    EXPECT_EQ(theatre.NumFebaLines(), 0);
    const WOPosition somewhere(Fint(1234.0f), Fint(5678.0f), Fint(0.0f));
    EXPECT_EQ(theatre.DistanceToFeba(somewhere), 0);
    // Without an edge the nearest point is the position asked about, in keeping with the distance
    // of 0.
    EXPECT_EQ(theatre.NearestFebaPoint(somewhere).x.Raw(), somewhere.x.Raw());
    // With no edge to measure from, the distance is a fixed 100000, negative where the asking side
    // holds the node and positive where its opponent does.
    EXPECT_EQ(theatre.NodeAt(0)->FebaDistance(1), -100000);
    EXPECT_EQ(theatre.NodeAt(0)->FebaDistance(2), 100000);
    EXPECT_EQ(theatre.NodeAt(2)->FebaDistance(2), -100000);
}

TEST(Feba, TheEdgeRunsThroughTheContestedColumn) {
    TheatreMan theatre;
    Load(theatre, Column3());
    theatre.RebuildFront();
    ASSERT_EQ(theatre.NumFebaLines(), 1);
    ASSERT_EQ(theatre.NumFebaPoints(0), 3);
    // From south to north through the centres of nodes 1, 4 and 7.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(theatre.FebaPoint(0, i).y.Units(), 2000 + 4000 * i);
    // A red node's centre lies 4000 m from the edge, on the edge's own side 0.
    EXPECT_EQ(theatre.NodeAt(3)->FebaDistance(1), -4000);
    EXPECT_EQ(theatre.NodeAt(3)->FebaDistance(2), 4000);
    EXPECT_EQ(theatre.NodeAt(4)->FebaDistance(1), 0);
    // The foot of the perpendicular is a candidate.
    const WOPosition beside(Fint(6000.0f), Fint(5000.0f), Fint(0.0f));
    // The nearest node centre on the edge is at y 6000, 1000 m away, so a search over the edge's
    // points alone would miss 5000.
    EXPECT_EQ(theatre.NearestFebaPoint(beside).y.Units(), 5000);
    EXPECT_EQ(theatre.DistanceToFeba(beside), 0);
    // The three red nodes lie at exactly -4000, so the band includes its lower bound; the
    // contested nodes at 0 fall outside.
    EXPECT_EQ(theatre.NodesInFebaBand(1, -4000.0f, -1.0f).Count(), 3);
}

// Equal strength keeps the node contested, but 0 against 0 is no draw: the empty node goes to
// blue.
TEST(Feba, FrontNodesMoveByForceStrength) {
    struct Case {
        int red, blue, side;
    } cases[] = {{10, 0, 1}, {10, 10, 4}, {0, 0, 2}};
    for (const Case& c : cases) {
        TheatreMan theatre;
        Load(theatre, Lattice3());
        theatre.RebuildFront();
        Node* node = theatre.NodeAt(4);
        // RebuildFront may have picked the other contested nodes too. Clearing them leaves node 4
        // as the only contested front node, which the list counts below rely on.
        for (int n : {1, 7}) {
            theatre.NodeAt(n)->SetFrontNode(1, false);
            theatre.NodeAt(n)->SetFrontNode(2, false);
        }
        node->SetFrontNode(1, true);
        // The node is handed pointers to these groups, so they must stay alive while MoveFrontLine
        // weighs them.
        Force red(c.red, 1), blue(c.blue, 2);
        GroundGroup* reds[] = {&red};
        GroundGroup* blues[] = {&blue};
        node->SetGroups(1, reds, 1);
        node->SetGroups(2, blues, 1);
        BlockList<Node*, 20> becameRed, becameBlue, becameContested, still;
        theatre.MoveFrontLine(becameRed, becameBlue, becameContested, still);
        EXPECT_EQ(node->Side(), c.side) << c.red << " " << c.blue;
        EXPECT_EQ(still.Count(), c.side == 4 ? 1 : 0);
        EXPECT_EQ(becameRed.Count() > 0, c.side == 1);
        EXPECT_EQ(becameBlue.Count() > 0, c.side == 2);
    }
}

TEST(Feba, FrontNodesAreChosenWithinTheBudget) {
    thtrsrc::Source source = Lattice3();
    source.nodes[1].side = source.nodes[7].side = 2;  // two contested: 4 and 7 below
    source.nodes[7].side = 4;
    // Node 4 at 100 fits into a side's 150; node 7 at 80 would bring the sum to 180 and is left
    // out.
    source.nodes[4].base = 100;
    source.nodes[7].base = 80;
    TheatreMan theatre;
    Load(theatre, source);
    theatre.SetFrontBudget(300);  // 150 a side at even points
    theatre.RebuildFront();
    ASSERT_EQ(theatre.FrontNodes(1).Count(), 1);
    EXPECT_EQ(theatre.FrontNodes(1)[0], theatre.NodeAt(4));
    EXPECT_FALSE(theatre.NodeAt(7)->IsFrontNode(1));
    // A points ratio that is no number counts as even.
    theatre.SetPointsRatio([](int) { return std::nanf(""); });
    theatre.RebuildFront();
    ASSERT_EQ(theatre.FrontNodes(1).Count(), 1);
    EXPECT_EQ(theatre.FrontNodes(1)[0], theatre.NodeAt(4));
    theatre.SetPointsRatio([](int) { return 0.0f; });
    theatre.RebuildFront();
    EXPECT_EQ(theatre.FrontNodes(2).Count(), 1);
}

TEST(Feba, ASingleCandidateWithEqualBudgetsIsEverySidesFront) {
    thtrsrc::Source source = Lattice3();
    source.nodes[1].side = source.nodes[7].side = 2;
    TheatreMan theatre;
    Load(theatre, source);
    theatre.RebuildFront();
    EXPECT_TRUE(theatre.NodeAt(4)->IsFrontNode(1));
    EXPECT_TRUE(theatre.NodeAt(4)->IsFrontNode(2));
}

TEST(Feba, ObjectivesRaiseTheValuesAroundThem) {
    thtrsrc::Source source = Lattice3();
    source.nodes[3].flags = Node::kObjective;  // red, west middle
    TheatreMan theatre;
    Load(theatre, source);
    theatre.SpreadNodeValues();
    // From a plain value of 100, the holder gains 50 at the objective and the opponent 30. One
    // link away both gains are 10 smaller, hence 140 and 120 at node 4.
    EXPECT_EQ(theatre.NodeAt(3)->Value(1), 150);
    EXPECT_EQ(theatre.NodeAt(3)->Value(2), 130);
    EXPECT_EQ(theatre.NodeAt(4)->Value(1), 140);  // one link away
    EXPECT_EQ(theatre.NodeAt(4)->Value(2), 120);
    EXPECT_EQ(theatre.NodeAt(5)->Value(1), 130);  // two links
    EXPECT_EQ(theatre.NodeAt(2)->Value(2), 100);  // three links: the opponent's factor is 1
}

TEST(Feba, ALandingTakesTheNodeAndFloodsItsNeighbours) {
    thtrsrc::Source source = Lattice3();
    for (auto& node : source.nodes) node.side = 1;
    // Node 8 is the only landing zone, so the choice is certain and the checks can name its
    // neighbours 5 and 7.
    source.nodes[8].flags = Node::kLandingZone;
    TheatreMan theatre;
    Load(theatre, source);
    ASSERT_TRUE(theatre.ChooseLandingZone(2));
    theatre.LandTroops(2);
    EXPECT_EQ(theatre.NodeAt(8)->Side(), 2);
    // Its red neighbours now border blue and red: contested.
    EXPECT_EQ(theatre.NodeAt(5)->Side(), 4);
    EXPECT_EQ(theatre.NodeAt(7)->Side(), 4);
    EXPECT_GT(theatre.NumFebaLines(), 0);
}

}  // namespace
