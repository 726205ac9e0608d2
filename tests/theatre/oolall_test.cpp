/*
 * Writes object and cluster records with oolwriter, loads them as static groups and checks what
 * the conversion keeps and what it drops. A passive object becomes a group of one; a cluster
 * becomes a single or a multi group depending on its number of members. Results are compared
 * through the group's getters or through the bytes the group saves.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/testsupport.h"
#include "tests/theatre/grouptest.h"
#include "theatre/gndgroup.h"
#include "theatre/oolall.h"
#include "tools/theatre/oolwriter.h"

namespace {

using grouptest::Written;

// Each object made here has type 20 and unique id 77, so members of one cluster differ only in
// position and heading.
oolwriter::Object Depot(float x, float y, float z, float heading = 0.5f) {
    oolwriter::Object object;
    object.type = 20;
    object.position = {x, y, z};
    object.heading = heading;
    object.uniqueId = 77;
    return object;
}

TEST(ObjectRecords, APassiveObjectBecomesASingleGroupInFixedPoint) {
    grouptest::Types types;
    Written w([](Fieldbook& f) { oolwriter::WriteObject(f, Depot(10.5f, -0.25f, 3.0f)); });
    std::unique_ptr<SingleStaticGroup> group(LoadPassiveObject(w.in));
    ASSERT_NE(group, nullptr);
    auto* member = dynamic_cast<CompositeGroundObject*>(group->Member(0));
    ASSERT_NE(member, nullptr);
    // Raw positions count 1/256 of a metre: 10.5 * 256 = 2688, -0.25 * 256 = -64 and 3 * 256 =
    // 768.
    EXPECT_EQ(member->Position(), WOPosition::FromRaw(2688, -64, 768));
    EXPECT_EQ(member->Heading(), 0.5f);
    EXPECT_EQ(member->Damage(), 0);
    EXPECT_TRUE(group->Id().IsNull());
    EXPECT_EQ(group->NodeNumber(), -1);
    EXPECT_STREQ(group->Name(), "Depot");
    // -0.3 m rounds away from zero.
    Written negative([](Fieldbook& f) { oolwriter::WriteObject(f, Depot(-0.3f, 0, 0)); });
    std::unique_ptr<SingleStaticGroup> other(LoadPassiveObject(negative.in));
    // -0.3 * 256 is -76.8, which cutting off the fraction would turn into -76. The values above
    // are exact in 1/256 and could not show the difference.
    EXPECT_EQ(other->Position().x.Raw(), -77);
}

TEST(ObjectRecords, TeamFlagsAndControlChangeNothingTheGroupKeeps) {
    oolwriter::Object plain = Depot(1, 2, 3);
    oolwriter::Object flagged = plain;
    flagged.redTeam = flagged.blueTeam = flagged.neutral = true;
    flagged.controlTag = 16;
    // Reduces an object to the bytes its converted group would save, so the comparison covers
    // whatever the group writes and not just chosen fields.
    const auto state = [](const oolwriter::Object& object) {
        Written w([&](Fieldbook& f) { oolwriter::WriteObject(f, object); });
        std::unique_ptr<SingleStaticGroup> group(LoadPassiveObject(w.in));
        return grouptest::Bytes([&](Fieldbook& f) { group->SaveByType(f); });
    };
    EXPECT_EQ(state(plain), state(flagged));
    // The record itself reads the control.
    Written w([&](Fieldbook& f) { oolwriter::WriteObject(f, flagged); });
    OOLPassiveInitData record;
    ASSERT_TRUE(record.LoadWithinScope(w.in));
    // The control tag 16 does arrive in the record as kPlayer; it is the conversion to a group
    // that leaves it behind.
    EXPECT_EQ(record.control, OOLWOInitData::kPlayer);
    EXPECT_EQ(record.uniqueId, 77);
}

TEST(ObjectRecords, ClustersOfOneAndOfManyConvertApart) {
    grouptest::Types types;
    oolwriter::Cluster one;
    one.members = {Depot(1, 1, 0)};
    one.name = "Lonely Depot";
    one.node = 12;
    Written w1([&](Fieldbook& f) { oolwriter::WriteCluster(f, one); });
    std::unique_ptr<StaticGroup> single(LoadCluster(w1.in));
    // LoadCluster returns the common base class, so the cast is what tells the two kinds of group
    // apart.
    ASSERT_NE(dynamic_cast<SingleStaticGroup*>(single.get()), nullptr);
    // A cluster of one loses its own node and name: node 12 becomes -1, and the name is that of
    // type 20 instead of "Lonely Depot". The cluster of three below keeps both.
    EXPECT_EQ(single->NodeNumber(), -1);
    EXPECT_STREQ(single->Name(), "Depot");

    oolwriter::Cluster three;
    oolwriter::Object composite = Depot(3, 3, 0);
    composite.composite = true;
    composite.points = {{{1, 2, 3}}, {{4, 5, 6}}};
    three.members = {Depot(1, 1, 0), Depot(2, 2, 0), composite};
    three.name = "Harbour Works";
    three.node = 12;
    three.side = 2;
    Written w3([&](Fieldbook& f) { oolwriter::WriteCluster(f, three); });
    std::unique_ptr<StaticGroup> multi(LoadCluster(w3.in));
    ASSERT_NE(dynamic_cast<MultiStaticGroup*>(multi.get()), nullptr);
    EXPECT_EQ(multi->NumMembers(), 3);
    EXPECT_EQ(multi->NodeNumber(), 12);
    EXPECT_STREQ(multi->Name(), "Harbour Works");
    // A composite member's points do not reach the group.
    auto* third = dynamic_cast<const CompositeGroundObject*>(multi->Member(2));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->Points().Count(), 0);
    EXPECT_EQ(third->Position(), WOPosition(Fint(3.0f), Fint(3.0f), Fint(0.0f)));
}

TEST(ObjectRecords, UnknownMembersAndTagsAreSkipped) {
    vextest::LogCapture log;
    Written w([](Fieldbook& f) {
        f.OpenScope(OOLCluster::Scope());
        f.PutTag(8);
        f.PutByte(1);  // placed data: not a member the factory makes
        f.OpenScope(OOLPlacedInitData::Scope());
        f.PutTag(8);
        f.PutUInt16(20);
        f.CloseScope();
        // WriteObjectByType does not write the member tag, so each member needs its own tag 8 in
        // front.
        f.PutTag(8);
        oolwriter::WriteObjectByType(f, Depot(1, 2, 3));
        f.PutTag(8);
        oolwriter::WriteObjectByType(f, Depot(4, 5, 6));
        f.PutTag(30);
        f.CloseScope();
    });
    std::unique_ptr<StaticGroup> group(LoadCluster(w.in));
    ASSERT_NE(group, nullptr);
    // Only the two depots count. The placed record has to be passed over as a whole, since its
    // inner tag 8 would otherwise look like one more member.
    EXPECT_EQ(group->NumMembers(), 2);
    // No name was written to this cluster, and with several members the group does not borrow the
    // name of their type.
    EXPECT_STREQ(group->Name(), "");
    EXPECT_EQ(log.With("ERROR:").size(), 1u) << log.All();
    EXPECT_TRUE(log.Has("Unknown tag: tag 30")) << log.All();
}

// Takes the same cluster along two paths: the writer puts out a static group directly, and
// LoadCluster converts the record and saves the result. Both are framed by the same scope and tag,
// so the bytes must be equal. A change to what SaveByType writes therefore needs the same change
// in the writer.
TEST(ObjectRecords, TheWrittenStaticGroupIsTheConvertedOne) {
    oolwriter::Cluster three;
    three.members = {Depot(1, 1, 0), Depot(2, 2, 0), Depot(3, 3, 0)};
    three.name = "Works";
    three.node = 9;
    const std::vector<uint8_t> bytes = grouptest::Bytes([&](Fieldbook& f) {
        f.OpenScope(CampaignGroup::Scope());
        f.PutTag(8);
        oolwriter::WriteStaticGroupByType(f, three);
        f.CloseScope();
    });
    Written converted([&](Fieldbook& f) { oolwriter::WriteCluster(f, three); });
    std::unique_ptr<StaticGroup> fromRecord(LoadCluster(converted.in));
    const std::vector<uint8_t> saved = grouptest::Bytes([&](Fieldbook& f) {
        f.OpenScope(CampaignGroup::Scope());
        f.PutTag(8);
        fromRecord->SaveByType(f);
        f.CloseScope();
    });
    EXPECT_EQ(bytes, saved) << grouptest::Dump(bytes);
}

}  // namespace
