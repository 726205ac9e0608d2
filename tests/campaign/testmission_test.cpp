// The test mission's source reader: what each line makes, and a line that
// cannot be read failing the whole mission with its line number.
#include <gtest/gtest.h>

#include <string>

#include "campaign/testmission.h"
#include "tests/support/testsupport.h"

namespace {

// Feeds mission text to ReadMissionSource and checks either the mission it returns or the null
// result and the logged error. The long source kGood is read back field by field through the
// mission's accessors, while a table of short broken sources pins the line number and reason
// logged for each. Where a test inspects messages, its LogCapture is made before the read so that
// it catches them. Each test builds its own mission, so the tests depend on no order among
// themselves.
const char* kGood = R"(# a comment
theatre 4096 40 30
squadron 3 1 5
base 5 1 0 1000 2000 0 "Kestrel Field"
flight 1 2 2 7 2 10 squadron 3 flags 5 value 9
pilot 0 park 0x800001
pilot 1
waypoint 0 1000 2000 3000 200
waypoint 6 4000 2000 3000 0 radar 0 reaction 12000 opposition 4 threat 3
waypoint 3 5000 2000 3000 0 legion 1
waypoint 3 5000 2000 3000 0 cluster 1
waypoint 3 5000 2000 3000 0 group 3
legion 2 1 1 3000 3000 0 90 "Sabre battery" mission 4 radar 3 types 30 31
legion 1 7 1 3000 3000 0 90 "Dagger battery" types 30
cluster 2 1 "Markers" value 2
object 53 3500 3600 0 45 damage 100
node 4 group 2 1 group 1 7
battlegroup 1 3 1 5000 6000 0 90 4 2 "Vanguard group" value 7
ship 40
ship 41 damage 300
)";

TEST(MissionSource, EveryLineMakesItsRecord) {
    vextest::LogCapture log;
    auto mission = ReadMissionSource(kGood, "good.txt");
    ASSERT_NE(mission, nullptr) << log.All();
    // Every group takes the slot of its number in the registry.
    ASSERT_EQ(mission->FlightCount(1), 3);
    // The flight's number is 2, so it sits in slot 2 and the count is 2 + 1 = 3. The slots below
    // it stay null, which is why loops over these counts must test each pointer.
    EXPECT_EQ(mission->FlightAt(1, 0), nullptr);
    const AirTaskingOrderElement* e = mission->FlightAt(1, 2);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Id().GroupType(), 1);
    EXPECT_EQ(e->Id().GroupNumber(), 2);
    EXPECT_EQ(e->Assigned(), 2);
    EXPECT_EQ(e->NumMembers(), 2);
    EXPECT_EQ(e->Mission(), 7);
    EXPECT_EQ(e->StartPosition(), 2);
    // The source's 10 reads back as 10000: the reader multiplies the start time by 1000.
    EXPECT_EQ(e->StartTime(), 10000);
    // Only the low three bits are compared, so other bits in the flags cannot fail the test.
    EXPECT_EQ(e->Flags() & 7, 5);
    EXPECT_EQ(mission->ExtraOf(e->Id()).value, 9);
    // The flight line gives no type. The 1 comes from the line of squadron 3, which the flight
    // names.
    EXPECT_EQ(e->AircraftType(), 1);
    EXPECT_TRUE(e->HasPlayerLineout());
    EXPECT_EQ(e->Lineout(0)->ParkingPlace().Value(), 0x800001);
    // The number after "pilot" is the owner, not an index: the one-aircraft flight in the error
    // table below has "pilot 1" as its only pilot. The order of the lines gives the index, so the
    // second line fills lineout 1.
    EXPECT_EQ(e->Lineout(1)->Owner(), AircraftLineout::kLocalAI);
    ASSERT_EQ(e->Waypoints().Count(), 5);
    const Waypoint& w = e->Waypoints()[1];
    EXPECT_EQ(w.type, 6);
    EXPECT_EQ(w.position.x.Units(), 4000);
    EXPECT_EQ(w.speed, 0);
    EXPECT_EQ(w.radarUsage, 0);
    EXPECT_EQ(w.reactionRange, 12000);
    // The waypoint gives only the number 4. The side is the one opposing the flight's own, so a
    // flight of side 1 gets side 2.
    EXPECT_EQ(w.opposition.Side(), 2);
    EXPECT_EQ(w.opposition.GroupNumber(), 4);
    EXPECT_EQ(w.legThreats[1], 3);
    // The targets of bombing runs: a legion, a cluster and a battle group of
    // the other side.
    for (int i = 2; i < 5; ++i) {
        // The last three waypoints name a legion, a cluster and a battle group in that order, so
        // the index 2, 3 or 4 is also the expected group type. Reordering them in kGood breaks
        // this.
        const WOID& target = e->Waypoints()[i].opposition;
        EXPECT_EQ(target.GroupType(), i) << i;
        EXPECT_EQ(target.Side(), 2) << i;
        // A waypoint's target need not exist: battle group 3 in the text belongs to side 1, yet
        // the ID for group 3 of side 2 is accepted.
        EXPECT_EQ(target.GroupNumber(), i == 4 ? 3 : 1) << i;
    }
    ASSERT_NE(mission->Description(), nullptr);
    EXPECT_EQ(mission->Description()->Scale(), 4096);
    EXPECT_EQ(mission->Description()->Width(), 40);
    EXPECT_EQ(mission->Description()->Height(), 30);
    ASSERT_EQ(mission->CATCCount(), 1);
    // The squadron line ends in 5, the base's number, and stands before the base line, so the link
    // must hold for a base that is read later. The base itself is found at index 0, not at its
    // number.
    EXPECT_TRUE(mission->CATCAt(0)->IsHomeOf(e->GetSquadron()));
    EXPECT_STREQ(mission->CATCAt(0)->Name(), "Kestrel Field");
    ASSERT_EQ(mission->PlacedGroupCount(2), 2);
    const PlacedGroup* legion = mission->PlacedGroupAt(2, 1);
    ASSERT_NE(legion, nullptr);
    EXPECT_STREQ(legion->Name(), "Sabre battery");
    EXPECT_EQ(legion->Mission(), 4);
    EXPECT_EQ(legion->RadarUse(), 3);
    ASSERT_EQ(legion->NumMembers(), 2);
    EXPECT_EQ(legion->MemberType(0), 30);
    EXPECT_EQ(legion->MemberType(1), 31);
    // Clusters are counted without a side, so their numbers are shared by both sides. Cluster 1
    // fills slot 1 and makes the count 2.
    ASSERT_EQ(mission->StaticGroupCount(), 2);
    const StaticGroup* cluster = mission->StaticGroupAt(1);
    ASSERT_NE(cluster, nullptr);
    EXPECT_STREQ(cluster->Name(), "Markers");
    EXPECT_EQ(cluster->Id().Side(), 2);
    EXPECT_EQ(cluster->NumMembers(), 1);
    EXPECT_EQ(cluster->MemberDamage(0), 100);
    EXPECT_EQ(mission->ExtraOf(cluster->Id()).value, 2);
    ASSERT_EQ(mission->NodeCount(), 1);
    const Node* node = mission->NodeAt(0);
    EXPECT_EQ(node->Side(), 4);
    EXPECT_EQ(node->NumGroups(2), 1);
    EXPECT_EQ(node->GroupIdAt(1, 0).GroupNumber(), 7);
    // Side 1 has one group on the node, so index 1 is just past the end and gives a null ID.
    EXPECT_TRUE(node->GroupIdAt(1, 1).IsNull());
    // Each legion knows its node.
    EXPECT_EQ(mission->PlacedGroupAt(1, 7)->Node(), node);
    EXPECT_EQ(TestMissionPlayerId(mission.get()).Member(), 0);
    EXPECT_EQ(TestMissionPlayerId(mission.get()).GroupNumber(), 2);
    // Out of range look-ups answer null.
    EXPECT_EQ(mission->FlightAt(8, 0), nullptr);
    // Flight numbers end at 2, so 3 is the first slot past the end.
    EXPECT_EQ(mission->FlightAt(1, 3), nullptr);
    EXPECT_EQ(mission->BattleGroupAt(1, 4), nullptr);
    ASSERT_EQ(mission->BattleGroupCount(1), 4);
    const StdBattleGroup* group = mission->BattleGroupAt(1, 3);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->Name(), "Vanguard group");
    EXPECT_EQ(group->Id().GroupType(), 4);
    EXPECT_EQ(group->Id().GroupNumber(), 3);
    // The battlegroup line names no owner, so this is the reader's default.
    EXPECT_EQ(group->owner, AircraftLineout::kLocalAI);
    EXPECT_EQ(group->Position().y.Units(), 6000);
    // The source gives headings in degrees and the mission keeps radians: 90 becomes about 1.5708.
    EXPECT_NEAR(mission->ExtraOf(group->Id()).heading, 1.5708f, 1e-4f);
    EXPECT_EQ(group->functionalRadius, 4);
    EXPECT_EQ(group->radiusBuffer, 2);
    EXPECT_EQ(mission->ExtraOf(group->Id()).value, 7);
    ASSERT_EQ(group->NumMembers(), 2);
    EXPECT_EQ(group->MemberType(1), 41);
    // 300 does not fit in a byte, so this also guards the width of the stored damage. The reader's
    // limit is 65535.
    EXPECT_EQ(group->MemberDamage(1), 300);
}

// The registry's rules hold for the mission's numbers: a group number is
// one group's.
TEST(MissionSource, AGroupNumberTakenTwiceFailsTheMission) {
    // The legions clash within one side, while the clusters clash across sides 1 and 2 because
    // both take number 4.
    for (const char* text : {"legion 2 1 1 0 0 0 0 \"A\" types 30\nlegion 2 1 1 0 0 0 0 \"B\" types 30\n",
                             "cluster 1 4 \"A\"\nobject 53 0 0 0 0\ncluster 2 4 \"B\"\n"}) {
        vextest::LogCapture log;
        EXPECT_EQ(ReadMissionSource(text, "twice.txt"), nullptr) << text;
        EXPECT_TRUE(log.Has("twice")) << log.All();
    }
}

// One broken source, the line number counted from 1 that the error must give, and a piece of text
// the message must contain.
struct BadCase {
    std::string text;
    int line;
    std::string reason;
};

TEST(MissionSource, ALineThatCannotBeReadFailsTheMissionWithItsLineNumber) {
    const std::string flight = "squadron 1 1 1\nflight 1 1 1 7 2 0 squadron 1\npilot 1\n";
    const BadCase cases[] = {
        {"hello 1\n", 1, "unknown line \"hello\""},
        {"squadron 1 x 1\n", 1, "\"x\" is not a number"},
        {"squadron 1 1\n", 1, "missing value"},
        {"squadron 1 1 1 7\n", 1, "too many values"},
        {"squadron 1 1 1\nsquadron 1 2 1\n", 2, "squadron 1 twice"},
        {"flight 9 1 1 7 2 0 type 1\n", 1, "outside 0 to 7"},
        {"flight 1 1 5 7 2 0 type 1\n", 1, "outside 1 to 4"},
        {"flight 1 1 1 7 2 0 squadron 4\n", 1, "no squadron 4"},
        {"flight 1 1 1 7 2 0\n", 1, "a flight needs a squadron or a type"},
        {flight + "waypoint 1 0 0 0 200 colour 3\n", 4, "unknown word \"colour\""},
        {flight + "waypoint 1 0 0 0 200 radar\n", 4, "missing value"},
        {flight + "waypoint 1 0 0 0 200 radar 7\n", 4, "radar usage outside 0 to 3"},
        {flight + "waypoint 14 0 0 0 200\n", 4, "outside 0 to 13"},
        {flight + "pilot 1\n", 4, "more pilots than aircraft"},
        {flight + "\n\n", 6, "has no waypoints"},
        {"squadron 1 1 1\nflight 1 1 2 7 2 0 squadron 1\npilot 1\nwaypoint 1 0 0 0 1\ncluster 1 1 \"c\"\n", 5,
         "1 pilot lines for 2 aircraft"},
        {"pilot 1\n", 1, "pilot outside a flight"},
        {"object 1 0 0 0 0\n", 1, "object outside a cluster"},
        {"legion 1 1 1 0 0 0 0 \"l\"\n", 1, "needs \"types\""},
        {"cluster 1 1 \"open\n", 1, "unterminated text"},
        {std::string("squadron 1 1 1\nsquad\0ron", 24), 2, "a zero byte"},
        {"squadron 99999999999999999999 1 1\n", 1, "is not a number"},
        {"ship 40\n", 1, "ship outside a battle group"},
        {"base 3 1 4 0 0 0 \"c\" group -1\n", 1, "group outside 0 to 32767"},
        {"base 3 1 4 0 0 0 \"c\" deck 1\n", 1, "unknown word \"deck\""},
        {"battlegroup 1 1 1 0 0 0 0 4 256 \"g\"\n", 1, "outside 0 to 255"},
        {"battlegroup 1 1 1 0 0 0 0 4 2\n", 1, "missing name"},
        {"battlegroup 1 1 1 0 0 0 0 4 2 \"g\"\nbattlegroup 1 1 1 0 0 0 0 4 2 \"h\"\n", 2, "battle group 1 twice"},
        {"battlegroup 1 1 1 0 0 0 0 4 2 \"g\"\nship 40 damage 70000\n", 2, "damage outside 0 to 65535"},
        {"battlegroup 1 1 1 0 0 0 0 4 2 \"g\"\ncluster 1 1 \"c\"\nship 40\n", 3, "ship outside a battle group"},
        {flight + "waypoint 3 0 0 0 200 legion 2 cluster 4\n", 4, "a waypoint names one opposition"},
        {flight + "waypoint 3 0 0 0 200 group 40000\n", 4, "opposition outside 0 to 32767"},
        {"theatre 4096 40\n", 1, "missing value"},
        {"theatre 0 40 40\n", 1, "outside 1 to"},
        {"theatre 4096 256 16\n", 1, "a map of 1048576 units a side or more"},
        {"theatre 4096 40 40\ntheatre 4096 40 40\n", 2, "theatre twice"},
        {"theatre 4096 40 40 1\n", 1, "too many values"},
        {"legion 2 1 1 0 0 0 0 \"l\" types 30\nnode 4 group 2 1 group 1 1\n", 2, "no legion 1 of side 1 before"},
        {"node 8\n", 1, "outside 0 to 7"},
    };
    for (const BadCase& c : cases) {
        vextest::LogCapture log;
        EXPECT_EQ(ReadMissionSource(c.text, "bad.txt"), nullptr) << c.text;
        const auto errors = log.With("ERROR: bad.txt line " + std::to_string(c.line) + ": ");
        // Exactly one error may carry this prefix, so a reader that reports the same line twice
        // fails here. The assertion also protects errors[0] below, and it ends the whole test,
        // leaving later cases unchecked.
        ASSERT_EQ(errors.size(), 1u) << c.text << "\n" << log.All();
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
    }
}

TEST(MissionSource, ACarrierBaseNamesItsBattleGroup) {
    auto mission = ReadMissionSource("base 3 1 4 30000 12000 0 \"Vanguard\" group 7\n", "carrier.txt");
    ASSERT_NE(mission, nullptr);
    ASSERT_EQ(mission->CATCCount(), 1);
    // Halving drops the lowest bit, so 14 and 15 both pass as group 7.
    EXPECT_EQ(mission->CATCAt(0)->ShipGroup()[1] / 2, 7);
}

TEST(MissionSource, TheDataSetsTestMissionReads) {
    const std::string text = vextest::ReadFile(vextest::SourceDir() + "/data/campaign/mission.txt");
    ASSERT_FALSE(text.empty());
    vextest::LogCapture log;
    auto mission = ReadMissionSource(text, "mission.txt");
    ASSERT_NE(mission, nullptr) << log.All();
    EXPECT_GT(mission->FlightCount(1) + mission->FlightCount(2), 0);
    EXPECT_GT(mission->BattleGroupCount(1), 0);
    // Every group stands on the map the mission names.
    const TheatreDesc* map = mission->Description();
    ASSERT_NE(map, nullptr);
    // The map's extent in units is its cell count times the scale, for example 40 * 4096 = 163840.
    // Widening the first factor makes the product 64-bit.
    const int64_t width = int64_t{map->Width()} * map->Scale(), height = int64_t{map->Height()} * map->Scale();
    auto onMap = [&](const WOPosition& p) {
        // The far edges are excluded: on a map 163840 wide, x may be at most 163839.
        return p.x.Units() >= 0 && p.y.Units() >= 0 && p.x.Units() < width && p.y.Units() < height;
    };
    for (int side = 0; side < Theatre::kSides; ++side) {
        for (int i = 0; i < mission->PlacedGroupCount(side); ++i)
            if (const PlacedGroup* g = mission->PlacedGroupAt(side, i)) {
                EXPECT_TRUE(onMap(g->Position())) << g->Name();
            }
        for (int i = 0; i < mission->BattleGroupCount(side); ++i)
            if (const StdBattleGroup* g = mission->BattleGroupAt(side, i)) {
                EXPECT_TRUE(onMap(g->Position())) << g->Name();
            }
    }
    for (int i = 0; i < mission->StaticGroupCount(); ++i)
        if (const StaticGroup* g = mission->StaticGroupAt(i))
            for (int m = 0; m < g->NumMembers(); ++m)
                if (const auto* o = dynamic_cast<const PermanentGroundObject*>(g->Member(m))) {
                    // Clusters are checked member by member, and members of other classes are
                    // skipped by the cast.
                    EXPECT_TRUE(onMap(o->Position())) << g->Name();
                }
}

TEST(MissionSource, WithoutATheatreLineTheMissionNamesNoMap) {
    auto mission = ReadMissionSource("squadron 1 1 1\n", "plain.txt");
    ASSERT_NE(mission, nullptr);
    // The theatre line is optional, so users of a mission must expect a null description.
    EXPECT_EQ(mission->Description(), nullptr);
}

}  // namespace
