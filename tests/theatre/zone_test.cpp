/*
 * Checks the zone types on their own, without a theatre: nodes, sea zone values, the random seed
 * behind them, and the two map reference records. Most tests write a few tags to a file, load an
 * object from it and look at the result, which also pins down how the order of tags matters. The
 * sea zone test relies on a campaign seed that is set for the whole program and must be taken back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/fieldbooktest.h"
#include "theatre/randseed.h"
#include "theatre/tactsea.h"
#include "theatre/utmdesc.h"
#include "theatre/zone.h"

namespace {

using vextest::WrittenFile;

// The count under tag 27 goes before the list under tag 28. An empty list is written in full too,
// with a count of 0.
void PutPoints(Fieldbook& f, std::initializer_list<std::pair<int, int>> points) {
    f.PutTag(27);
    f.PutUInt16(static_cast<uint16_t>(points.size()));
    f.PutTag(28);
    f.StartList();
    for (auto [x, y] : points) {
        f.StartList();
        f.PutInt32(x);
        f.PutInt32(y);
        f.EndList();
    }
    f.EndList();
}

// Returns the node by value, so it outlives the file it was read from.
Node LoadNode(const std::function<void(Fieldbook&)>& tags) {
    WrittenFile file("node.tag", [&](Fieldbook& f) {
        f.OpenScope(Node::Scope());
        tags(f);
        f.CloseScope();
    });
    Node node;
    EXPECT_TRUE(node.LoadWithinScope(file.in));
    return node;
}

TEST(Node, PointsGiveTheBoxCentreAndPosition) {
    Node node = LoadNode([](Fieldbook& f) { PutPoints(f, {{0, 0}, {1001, 0}, {1001, -3}}); });
    EXPECT_EQ(node.BoundingBox().minX, 0);
    EXPECT_EQ(node.BoundingBox().maxX, 1001);
    EXPECT_EQ(node.BoundingBox().minY, -3);
    EXPECT_EQ(node.BoundingBox().maxY, 0);
    // (0 + 1001) / 2 is 500 and (-3 + 0) / 2 is -1, both cut towards zero.
    EXPECT_EQ(node.CenterX(), 500);
    EXPECT_EQ(node.CenterY(), -1);
    // The position comes from the whole-number centre: 500 * 256 = 128000, where 500.5 would have
    // given 128128.
    EXPECT_EQ(node.Position().x.Raw(), 128000);
    EXPECT_EQ(node.Position().y.Raw(), -256);
}

TEST(Node, AnEmptyPointListKeepsTheBox) {
    Node node = LoadNode([](Fieldbook& f) {
        PutPoints(f, {{10, 20}, {40, 80}});
        PutPoints(f, {});
    });
    // The box is still that of the first list: (10 + 40) / 2 = 25 and (20 + 80) / 2 = 50.
    EXPECT_EQ(node.CenterX(), 25);
    EXPECT_EQ(node.CenterY(), 50);
}

TEST(Node, BaseValueAndValuesTakeWhicheverComesLast) {
    auto values = [](Fieldbook& f) {
        // Tag 15 carries eight values, one for each side, while tag 21 gives one number to all
        // eight. Neither adds to the other: the later one overwrites.
        f.PutTag(15);
        for (int i = 0; i < 8; ++i) f.PutUInt16(static_cast<uint16_t>(10 + i));
    };
    auto base = [](Fieldbook& f) {
        f.PutTag(21);
        f.PutInt32(250);
    };
    Node valuesFirst = LoadNode([&](Fieldbook& f) { values(f), base(f); });
    for (int side = 0; side < 8; ++side) EXPECT_EQ(valuesFirst.Value(side), 250);
    Node baseFirst = LoadNode([&](Fieldbook& f) { base(f), values(f); });
    for (int side = 0; side < 8; ++side) EXPECT_EQ(baseFirst.Value(side), 10 + side);
}

TEST(Node, DefaultsAndNames) {
    Node plain = LoadNode([](Fieldbook& f) {
        f.PutTag(9);  // no string table: "???"
        f.PutInt32(77);
        f.PutTag(32);  // indices of objects: dropped
        f.StartList();
        f.PutInt32(5);
        f.EndList();
    });
    // Without a side tag a node belongs to side 2.
    EXPECT_EQ(plain.Side(), 2);
    EXPECT_STREQ(plain.Name(), "???");
    Node named = LoadNode([](Fieldbook& f) {
        // The name given as text under tag 8 wins over the index under tag 9.
        f.PutTag(9);
        f.PutInt32(77);
        f.PutTag(8);
        f.PutString("Kestrel Ridge");
        f.PutTag(17);
    });
    EXPECT_STREQ(named.Name(), "Kestrel Ridge");
    EXPECT_EQ(named.Side(), 1);
    EXPECT_EQ(named.SequenceSide(), 1);
}

TEST(Node, LinksNeedTheirCountInTheSameRecord) {
    Node node = LoadNode([](Fieldbook& f) {
        f.PutTag(30);  // no count yet: nothing read
        f.StartList();
        f.PutInt32(3);
        f.EndList();
        f.PutTag(29);
        f.PutUInt16(2);
        f.PutTag(30);
        f.StartList();
        f.PutInt32(4);
        f.PutInt32(9);
        f.EndList();
    });
    ASSERT_EQ(node.Links().Count(), 2);
    // LinkIndex gives the place in the list, so 9 is found at 1. The 3 came before the count, was
    // not kept, and gives -1.
    EXPECT_EQ(node.LinkIndex(9), 1);
    EXPECT_EQ(node.LinkIndex(3), -1);
}

TEST(Node, StepTurnHalvesPersistenceAndSequenceEndRestoresTheSide) {
    Node node = LoadNode([](Fieldbook& f) {
        f.PutTag(19);
        f.PutTag(40);
        f.PutInt32(-7);
    });
    node.StepTurn();
    // -7 / 2 is -3, cut towards zero; a right shift would give -4.
    EXPECT_EQ(node.Persistence(), -3);
    // SetSide changes the current side alone, so the end of the sequence can bring back side 4
    // from the file.
    node.SetSide(1);
    node.SequenceEnd();
    EXPECT_EQ(node.Side(), 4);
}

TEST(Node, StateRecordRoundTrips) {
    Node node = LoadNode([](Fieldbook& f) {
        f.PutTag(19);
        f.PutTag(40);
        f.PutInt32(30);
        f.PutTag(41);
        f.PutByte(2);
    });
    WrittenFile state("state.tag", [&](Fieldbook& f) { node.SaveState(f); });
    // A default node is on side 2, so the values below can only have come from the record.
    Node back;
    ASSERT_TRUE(back.LoadWithinScope(state.in));
    EXPECT_EQ(back.Side(), 4);
    EXPECT_EQ(back.Persistence(), 30);
    EXPECT_TRUE(back.IsChosenLandingZone(2));
    EXPECT_FALSE(back.IsChosenLandingZone(1));
}

// The sequence from 0 is fixed, and the sea zone test below depends on its first number.
TEST(RandSeed, StepsFromZero) {
    RandSeed seed;
    EXPECT_EQ(seed.Next(), 13849);
    EXPECT_EQ(seed.Next(), 48742);
    EXPECT_EQ(seed.Next(), 31223);
}

TEST(TactSeaZone, ValuesComeFromOneDrawOfTheCampaignSeed) {
    RandSeed seed(0);
    // The campaign seed is a pointer to the local above. It must be set before the zone is made,
    // and cleared before that local goes away.
    RandSeed::SetCampaign(&seed);
    TactSeaZone zone;  // 13849 % 18000 = 13849: (4849 / 100) + 300 = 348
    RandSeed::SetCampaign(nullptr);
    // A seed still at its first step proves a single draw for all eight sides; a second draw would
    // have left 48742.
    EXPECT_EQ(seed.Seed(), 13849);
    for (int side = 0; side < 8; ++side) EXPECT_EQ(zone.Value(side), 348);
}

TEST(UTMDesc, RotationFromTheDirectionPoint) {
    // A point straight above or below the anchor gives no rotation, and neither does one on the
    // anchor itself. A point due +x gives a quarter turn, negative.
    struct Case {
        int dx, dy;
        float rotation;
    } cases[] = {{1000, 0, static_cast<float>(-M_PI / 2)}, {0, 1000, 0.0f}, {0, -1000, 0.0f}, {0, 0, 0.0f}};
    for (const Case& c : cases) {
        UTMDesc utm;
        // Raw positions count 1/256 units, so the shift by 8 turns whole units into raw ones.
        utm.anchor = WOPosition::FromRaw(5000 << 8, 7000 << 8, 0);
        utm.direction = WOPosition::FromRaw((5000 + c.dx) << 8, (7000 + c.dy) << 8, 0);
        utm.ComputeRotation();
        EXPECT_NEAR(utm.rotation, c.rotation, 1e-6) << c.dx << "," << c.dy;
        EXPECT_NEAR(utm.cosNegRotation, std::cos(-c.rotation), 1e-6);
    }
}

TEST(LatLong, PositionsAreWholeMetres) {
    LatLong ll;
    ll.position = WOPosition(Fint(1000.5f), Fint(20.0f), Fint(0.0f));
    ll.degreesLatitude = 45;
    ll.longitudeDirection = 2;
    WrittenFile file("ll.tag", [&](Fieldbook& f) { ll.SaveWithinScope(f); });
    LatLong back;
    ASSERT_TRUE(back.LoadWithinScope(file.in));
    // The half metre is lost on the way through the file: 1000.5 comes back as 1000.
    EXPECT_EQ(back.position.x.Raw(), 1000 * 256);
    EXPECT_EQ(back.position.y.Raw(), 20 * 256);
    EXPECT_EQ(back.degreesLatitude, 45);
    EXPECT_EQ(back.longitudeDirection, 2);
}

}  // namespace
